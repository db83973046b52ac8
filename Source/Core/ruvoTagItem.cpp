/*
 * Holds a named value as a list of texts with one type for the whole item, turning numbers into
 * text on the way in and back on request. The numeric setters use the same text list, and the last
 * setter that writes a value decides the type. Storing writes name, component count and type as
 * attributes and the texts as nested children; restoring reads them back in stages and checks the
 * count before it sizes the list.
 */
#include "ruvoTagItem.h"

#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoStorageElement.h"

#include <string>

namespace {
// Sixteen significant digits can drop the last bits of a double: 0.1 + 0.2 becomes "0.3", which
// reads back as a slightly different number.
ruvoString NumberText(double value)
{
  // ruvoString writes numbers with "%.16g" in the C locale.
  return ruvoString(value);
}

const char* TypeWord(int type)
{
  switch (type) {
    case RUVO_MISSING_TAG:
      return "MISSING";
    case RUVO_NUMERIC_TAG:
      return "NUMERIC";
    case RUVO_STRING_TAG:
      return "STRING";
    default:
      return "UNKNOWN";
  }
}

// InternalRestore matches the three known codes literally, so both places must change together,
// and documents already written still carry the present codes.
const char* StoredType(int type)
{
  switch (type) {
    case RUVO_MISSING_TAG:
      return "MIS";
    case RUVO_NUMERIC_TAG:
      return "NUM";
    case RUVO_STRING_TAG:
      return "STR";
    default:
      return "UNK";
  }
}

const char* const Source = "Source\\Core\\ruvoTagItem";
}

ruvoTagItem::ruvoTagItem() = default;

ruvoTagItem::ruvoTagItem(const char* name, const char* value, int type)
  : m_Name(name)
{
  SetValue(value, 0);
  // SetValue has just set the string type, so the caller's type has to be assigned after it.
  m_Type = type;
}

ruvoTagItem::ruvoTagItem(const char* name, double value)
  : m_Name(name)
{
  SetValue(value, 0);
}

ruvoTagItem::ruvoTagItem(const char* name, const double* values, int count)
  : m_Name(name)
{
  SetComponents(values, count);
}

ruvoTagItem::ruvoTagItem(const ruvoTagItem& other)
  : ruvoUtility()
  , ruvoStorable(other)
  , m_Name(other.m_Name)
  , m_Type(other.m_Type)
  , m_Components(other.m_Components)
{
}

ruvoTagItem& ruvoTagItem::operator=(const ruvoTagItem& other)
{
  if (this != &other) {
    ruvoStorable::operator=(other);
    m_Name = other.m_Name;
    m_Type = other.m_Type;
    m_Components = other.m_Components;
  }
  return *this;
}

ruvoTagItem::~ruvoTagItem() = default;

void ruvoTagItem::Initialize()
{
  m_Name = "";
  m_Type = RUVO_MISSING_TAG;
  m_Components.clear();
}

void ruvoTagItem::SetNumberOfComponents(int n)
{
  m_Components.resize(n > 0 ? static_cast<size_t>(n) : 0);
}

void ruvoTagItem::SetValue(const char* value, int i)
{
  if (i < 0) {
    return;
  }
  // Writing past the end grows the list: index 3 on an item with one component gives four, with 1
  // and 2 left empty.
  if (i >= GetNumberOfComponents()) {
    m_Components.resize(static_cast<size_t>(i) + 1);
  }
  m_Components[i] = value != nullptr ? value : "";
  m_Type = RUVO_STRING_TAG;
}

void ruvoTagItem::SetValue(double value, int i)
{
  if (i < 0) {
    return;
  }
  SetValue(NumberText(value).GetCStr(), i);
  // The text overload marks the item as a string, so the numeric type must be set last.
  m_Type = RUVO_NUMERIC_TAG;
}

void ruvoTagItem::SetComponents(const double* values, int n)
{
  if (n < 0) {
    n = 0;
  }
  if (n != GetNumberOfComponents()) {
    m_Components.resize(static_cast<size_t>(n));
  }
  // With null values only the number of components changes; the type stays as it was.
  if (n == 0 || values == nullptr) {
    return;
  }
  for (int i = 0; i < n; ++i) {
    m_Components[i] = NumberText(values[i]);
  }
  m_Type = RUVO_NUMERIC_TAG;
}

const char* ruvoTagItem::GetValue(int i) const
{
  if (i < 0 || i >= GetNumberOfComponents()) {
    return nullptr;
  }
  return m_Components[i].GetCStr();
}

double ruvoTagItem::GetValueAsDouble(int i) const
{
  // atof in the C locale: the leading number of the text, else 0.
  return ruvoStorageElement::ParseDouble(GetValue(i));
}

// Components 1 and 2.5 come out as ("1","2.5"), while an item without components gives an empty
// text rather than empty parentheses.
void ruvoTagItem::GetValueAsSingleString(ruvoString& text) const
{
  if (m_Components.empty()) {
    text = "";
    return;
  }
  std::string out = "(";
  for (size_t i = 0; i < m_Components.size(); ++i) {
    if (i > 0) {
      out += ",";
    }
    out += "\"";
    out += m_Components[i].GetCStr() != nullptr ? m_Components[i].GetCStr() : "";
    out += "\"";
  }
  out += ")";
  text = out;
}

// Later components move down one index, so a loop that removes several should run from the end.
// The type stays even when the last component goes.
void ruvoTagItem::RemoveValue(int i)
{
  if (i < 0 || i >= GetNumberOfComponents()) {
    return;
  }
  m_Components.erase(m_Components.begin() + i);
}

// Copies name, components and type only; unlike assignment it leaves the ruvoStorable base alone.
void ruvoTagItem::DeepCopy(const ruvoTagItem* other)
{
  if (other == nullptr || other == this) {
    return;
  }
  m_Name = other->m_Name;
  m_Components = other->m_Components;
  m_Type = other->m_Type;
}

bool ruvoTagItem::Equals(const ruvoTagItem* other) const
{
  if (other == nullptr) {
    return false;
  }
  // Numbers are compared as their texts, so "1" and "1.0" differ.
  if (m_Name != other->m_Name || m_Type != other->m_Type ||
      m_Components.size() != other->m_Components.size()) {
    return false;
  }
  for (size_t i = 0; i < m_Components.size(); ++i) {
    // A missing (null) text equals the empty one.
    const char* a = m_Components[i].GetCStr();
    const char* b = other->m_Components[i].GetCStr();
    if (ruvoString::Compare(a != nullptr ? a : "", b != nullptr ? b : "") != 0) {
      return false;
    }
  }
  return true;
}

void ruvoTagItem::Print(std::ostream& os, const int indent) const
{
  const char* name = m_Name.GetCStr();
  os << ruvoIndent(indent) << "Name: \"" << (name != nullptr && *name ? name : "(NULL)") << "\""
     << " Type: " << TypeWord(m_Type) << " (" << m_Type << ") "
     << " Components: ";
  if (!m_Components.empty()) {
    ruvoString single;
    GetValueAsSingleString(single);
    os << single.GetCStr() << " NumComp: " << m_Components.size();
  }
  os << "\n";
}

int ruvoTagItem::InternalStore(ruvoStorageElement* element)
{
  element->SetAttribute("Name", m_Name.GetCStr());
  element->SetAttributeAsInteger("Mult", GetNumberOfComponents());
  element->SetAttribute("Type", StoredType(m_Type));
  int result = element->StoreVectorN("TItem", m_Components, GetNumberOfComponents(), "TC");
  return result == 1 ? 1 : 0;
}

// Fields are assigned as they are read, so a failure part-way can leave the new name and type
// beside the old components.
int ruvoTagItem::InternalRestore(ruvoStorageElement* element)
{
  ruvoString name;
  if (!element->GetAttribute("Name", name)) {
    return 1;
  }
  m_Name = name;

  ruvoString typeText;
  if (!element->GetAttribute("Type", typeText)) {
    return 1;
  }
  if (typeText == "NUM") {
    m_Type = RUVO_NUMERIC_TAG;
  } else if (typeText == "STR") {
    m_Type = RUVO_STRING_TAG;
  } else if (typeText == "MIS") {
    m_Type = RUVO_MISSING_TAG;
  } else {
    // Other texts count as numbers ("UNK" gives MISSING); a number outside
    // the known types is refused rather than kept.
    double type = ruvoStorageElement::ParseDouble(typeText.GetCStr());
    // The open range holds the values that truncation maps to a known type, so -0.5 becomes 0. The
    // negated form also refuses NaN, and the test must precede the cast, which is undefined for
    // values an int cannot hold.
    if (!(type > -1.0 && type < RUVO_STRING_TAG + 1.0)) {
      std::string message = "Error restoring tag \"";
      message += m_Name.GetCStr();
      message += "\": unknown type ";
      message += typeText.GetCStr();
      ruvoLogError(Source, 287, message.c_str());
      return 1;
    }
    m_Type = static_cast<int>(type);
  }

  int count = 0;
  if (!element->GetAttributeAsInteger("Mult", count)) {
    return 1;
  }
  // The count must match what the document holds before anything is sized
  // after it.
  ruvoStorageElement* values = element->FindNestedElement("TItem");
  if (values == nullptr) {
    // Reports the missing element.
    return element->RestoreVectorN("TItem", m_Components, count, "TC");
  }
  std::vector<ruvoStorageElement*> items;
  values->GetNestedElementsByName("TC", items);
  int available = static_cast<int>(items.size());
  // A "Mult" of 1000000 with two TC children ends here, before memory is taken for it; a value
  // below the number of children is accepted.
  if (count < 0 || count > available) {
    std::string message = "Error restoring tag \"";
    message += m_Name.GetCStr();
    message += "\": wrong number of components ";
    message += std::to_string(count);
    message += ", found ";
    message += std::to_string(available);
    ruvoLogError(Source, 305, message.c_str());
    return 1;
  }
  // Drops the old texts, so the restore starts from exactly count empty entries.
  m_Components.assign(static_cast<size_t>(count), ruvoString());
  return element->RestoreVectorN("TItem", m_Components, count, "TC");
}
