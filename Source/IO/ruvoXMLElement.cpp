/*
 * Wraps a Xerces DOM element so that text, matrices and vectors can be stored as child elements
 * and read back from an element's own content. Storing formats the values as text and appends a
 * child through AppendChild, which keeps the DOM tree and the lazily built m_Children list in
 * step. Restoring takes the element's text as UTF-8, parses it in order and gives 0, or logs a
 * warning and gives 1 when the content does not fit the request. Numbers are separated by white
 * space, so rows and line breaks matter only to a human reader.
 */
#include "ruvoXMLElement.h"

#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoScan.h"
#include "ruvoUtilities.h"
#include "ruvoXMLStorage.h"
#include "ruvoXMLString.h"

#include <xercesc/dom/DOM.hpp>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

XERCES_CPP_NAMESPACE_USE

namespace {

// Goes to the log with a fixed number per kind of restore (448 for a matrix, 460 to 496 for number
// lists, 521 and 530 for item lists); these are literals and do not follow the position of the
// code.
const char* const kSource = "Source\\IO\\ruvoXMLElement";

// Constructing a std::string from a null pointer is undefined, so null becomes empty here.
std::string Text(const char* text)
{
  return text != nullptr ? std::string(text) : std::string();
}

void AppendNumber(std::string& text, double value)
{
  // Sixteen significant digits keep common decimals short: 0.1 is written as 0.1, where seventeen
  // would give 0.10000000000000001.
  ruvoString number;
  number.Printf("%.16g", value);
  text += number.GetCStr();
}

// Number-list text: each value "%.16g" followed by one blank.
template<class T>
std::string NumberList(const T* values, int count)
{
  // The values 1 and 2.5 give "1 2.5 ". With a count of 0 the pointer is not read, so it may then
  // be null.
  std::string text;
  for (int i = 0; i < count; ++i) {
    AppendNumber(text, static_cast<double>(values[i]));
    text += ' ';
  }
  return text;
}

// Reads up to `count` numbers separated by white space, stopping at the
// first token that is not a number of the target type; returns how many
// were stored. Reals are read as strtod reads them.
int ReadNumbers(const char* text, double* out, int count)
{
  if (text == nullptr) {
    return 0;
  }
  int read = 0;
  const char* cursor = text;
  const char* const end = text + std::strlen(text);
  while (read < count) {
    cursor = ruvoScan::SkipSpaces(cursor, end);
    double value = 0.0;
    const ruvoScan::Result r = ruvoScan::Real(cursor, end, value, ruvoScan::CForms);
    // Only NoNumber ends the list here; a value reported with another state is still stored. The
    // int overload is stricter and stops at whatever is not Ok.
    if (r.State == ruvoScan::Status::NoNumber) {
      break;
    }
    out[read++] = value;
    cursor = r.Stop;
  }
  return read;
}

// Values stored before the stop stay in `out`, so a caller must compare the returned count with
// the one it asked for.
int ReadNumbers(const char* text, int* out, int count)
{
  if (text == nullptr) {
    return 0;
  }
  int read = 0;
  const char* cursor = text;
  const char* const end = text + std::strlen(text);
  while (read < count) {
    cursor = ruvoScan::SkipSpaces(cursor, end);
    int value = 0;
    const ruvoScan::Result r = ruvoScan::Integer(cursor, end, value);
    if (!r.Ok()) {
      break;
    }
    out[read++] = value;
    cursor = r.Stop;
  }
  return read;
}

// Upper bound of the numbers a text can hold (each needs a character and a
// separator, the last one no separator).
int MaxNumbersIn(const char* text)
{
  std::size_t length = text != nullptr ? std::strlen(text) : 0;
  // "1 2 3" has 5 characters, and 5 / 2 + 1 = 3. The bound may be too high ("12" gives 2) but not
  // too low.
  std::size_t bound = length / 2 + 1;
  return bound > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(bound);
}

void WarnFields(int line, ruvoXMLElement* element, bool fullStop)
{
  std::string message = "XML Parse Error while parsing <" + Text(element->GetName()) +
                        "> element: wrong number of fields inside XML element";
  if (fullStop) {
    message += ".";
  }
  ruvoLogWarning(kSource, line, message.c_str());
}

// Values that begin with "zok" name classes of the framework's predecessor:
// every "zok" in them reads as "ruvo".
std::string RenamePredecessorClasses(const std::string& value)
{
  // For a value shorter than three characters compare sees only what is there, so it counts as
  // different. "a zokB" is left alone because the prefix is not at its start.
  if (value.compare(0, 3, "zok") != 0) {
    return value;
  }
  std::string renamed;
  std::size_t start = 0;
  // Each search resumes behind the match in the source text, so inserted text is not searched
  // again. "zokAzokB" matches at 0 and 4, and the tail "B" is appended after the loop:
  // "ruvoAruvoB".
  for (std::size_t at = value.find("zok"); at != std::string::npos; at = value.find("zok", start)) {
    renamed.append(value, start, at - start);
    renamed.append("ruvo");
    start = at + 3;
  }
  renamed.append(value, start, std::string::npos);
  return renamed;
}

// The text content of a DOM element as UTF-8.
std::string ContentOf(DOMElement* element)
{
  const XMLCh* content = element != nullptr ? element->getTextContent() : nullptr;
  if (content == nullptr) {
    return std::string();
  }
  // ToUTF8 hands over a new char array, which the unique_ptr frees; the DOM's own string is not
  // freed here.
  std::unique_ptr<char[]> text(ruvoXMLString::ToUTF8(content));
  return Text(text.get());
}

// Parses straight into the caller's array, so a text that is too short has already overwritten the
// leading values when 1 is returned. Surplus numbers are ignored: "1 2 3" with a count of 2
// succeeds.
template<class T>
int RestoreNumberArray(ruvoXMLElement* element, T* values, int count, int line)
{
  if (values == nullptr || count < 0) {
    WarnFields(line, element, true);
    return 1;
  }
  std::string text = ContentOf(element->GetXMLElement());
  if (ReadNumbers(text.c_str(), values, count) < count) {
    WarnFields(line, element, true);
    return 1;
  }
  return 0;
}

// For "10 20" (5 characters, bound 3) a count of 4 is refused with the vector untouched. A count
// of 3 passes the bound but finds two numbers, so 1 is returned with the vector left as 10, 20, 0.
template<class T>
int RestoreNumberVector(ruvoXMLElement* element, std::vector<T>& vector, int count, int line)
{
  std::string text = ContentOf(element->GetXMLElement());
  // A count that the text cannot possibly hold is refused before the
  // vector is sized to it.
  if (count < 0 || count > MaxNumbersIn(text.c_str())) {
    WarnFields(line, element, true);
    return 1;
  }
  vector.assign(static_cast<std::size_t>(count), T(0));
  if (ReadNumbers(text.c_str(), vector.data(), count) < count) {
    WarnFields(line, element, true);
    return 1;
  }
  return 0;
}

} // namespace

ruvoXMLElement::ruvoXMLElement(DOMElement* element, ruvoXMLElement* parent, ruvoXMLStorage* storage)
  : ruvoStorageElement(parent, storage)
  , m_XMLElement(element)
  , m_Name(std::make_unique<ruvoXMLString>(element != nullptr ? element->getTagName() : nullptr))
{
}

// Defined where ruvoXMLString is a complete type, which the unique_ptr in m_Name needs to delete
// it.
ruvoXMLElement::~ruvoXMLElement() = default;

ruvoXMLStorage* ruvoXMLElement::GetXMLStorage() const
{
  return ruvoXMLStorage::SafeDownCast(m_Storage);
}

const char* ruvoXMLElement::GetName()
{
  const char* name = m_Name->GetCStr();
  return name != nullptr ? name : "";
}

void ruvoXMLElement::SetAttribute(const char* name, const char* value)
{
  ruvoXMLString xmlName(name);
  // A null value is stored as an empty attribute, which GetAttribute still finds.
  ruvoXMLString xmlValue(value != nullptr ? value : "");
  m_XMLElement->setAttribute(xmlName, xmlValue);
}

bool ruvoXMLElement::GetAttribute(const char* name, ruvoString& value)
{
  ruvoXMLString xmlName(name);
  // Asking for the node tells a missing attribute from an empty one; getAttribute would give an
  // empty string for both. When it is missing, `value` is left as it was.
  DOMAttr* attribute = m_XMLElement->getAttributeNode(xmlName);
  if (attribute == nullptr) {
    return false;
  }
  std::unique_ptr<char[]> text(ruvoXMLString::ToUTF8(attribute->getValue()));
  value = RenamePredecessorClasses(Text(text.get())).c_str();
  return true;
}

DOMElement* ruvoXMLElement::AppendTextChild(const char* name, const char* text)
{
  // The cast holds because AppendChild creates ruvoXMLElement objects only.
  ruvoXMLElement* child = static_cast<ruvoXMLElement*>(AppendChild(name));
  DOMDocument* document = m_XMLElement->getOwnerDocument();
  ruvoXMLString xmlText(text != nullptr ? text : "");
  // A DOM node can only be inserted into the document that created it, hence the factory call on
  // the owner document.
  child->m_XMLElement->appendChild(document->createTextNode(xmlText));
  return child->m_XMLElement;
}

int ruvoXMLElement::StoreText(const char* name, const char* text)
{
  AppendTextChild(name, text);
  return 0;
}

int ruvoXMLElement::StoreMatrix(const char* name, ruvoMatrix* matrix)
{
  // A null matrix still yields a child, with empty text and a time stamp of 0; RestoreMatrix
  // refuses such an element because it finds no numbers.
  std::string text;
  double timeStamp = 0.0;
  if (matrix != nullptr) {
    const double* elements = matrix->GetElements();
    for (int row = 0; row < 4; ++row) {
      // Elements are laid out row by row: row 2 starts at index 8.
      text += NumberList(elements + 4 * row, 4);
      text += '\n';
    }
    timeStamp = matrix->GetTimeStamp();
  }
  DOMElement* child = AppendTextChild(name, text.c_str());
  ruvoString stamp;
  stamp.Printf("%.16g", timeStamp);
  child->setAttribute(ruvoXMLString("TimeStamp"), ruvoXMLString(stamp.GetCStr()));
  return 0;
}

int ruvoXMLElement::StoreVectorN(const char* name,
                                 const std::vector<ruvoString>& vector,
                                 int numElements,
                                 const char* itemName)
{
  ruvoStorageElement* child = AppendChild(name);
  int count = numElements < 0 ? 0 : numElements;
  // Negative counts are already 0 here, so the cast to an unsigned type cannot turn them into huge
  // ones. Asking for 5 items of a vector of 3 stores 3.
  if (static_cast<std::size_t>(count) > vector.size()) {
    count = static_cast<int>(vector.size());
  }
  for (int i = 0; i < count; ++i) {
    child->StoreText(itemName, vector[i].GetCStr());
  }
  return 0;
}

int ruvoXMLElement::StoreVectorN(const char* name, const std::vector<int>& vector, int numElements)
{
  int count = numElements < 0 ? 0 : numElements;
  if (static_cast<std::size_t>(count) > vector.size()) {
    count = static_cast<int>(vector.size());
  }
  AppendTextChild(name, NumberList(vector.data(), count).c_str());
  return 0;
}

int ruvoXMLElement::StoreVectorN(const char* name,
                                 const std::vector<double>& vector,
                                 int numElements)
{
  int count = numElements < 0 ? 0 : numElements;
  if (static_cast<std::size_t>(count) > vector.size()) {
    count = static_cast<int>(vector.size());
  }
  AppendTextChild(name, NumberList(vector.data(), count).c_str());
  return 0;
}

int ruvoXMLElement::StoreVectorN(const char* name, const int* vector, int numElements)
{
  // A bare pointer carries no length to clamp to, so the caller must provide at least
  // `numElements` values.
  int count = (vector == nullptr || numElements < 0) ? 0 : numElements;
  AppendTextChild(name, NumberList(vector, count).c_str());
  return 0;
}

int ruvoXMLElement::StoreVectorN(const char* name, const double* vector, int numElements)
{
  int count = (vector == nullptr || numElements < 0) ? 0 : numElements;
  AppendTextChild(name, NumberList(vector, count).c_str());
  return 0;
}

int ruvoXMLElement::RestoreMatrix(ruvoMatrix* matrix)
{
  if (matrix == nullptr) {
    WarnFields(448, this, false);
    return 1;
  }
  double* elements = matrix->GetElements();
  // Clearing first means that a text that is too short leaves the numbers it held followed by
  // zeros, not a mix with the former matrix.
  for (int i = 0; i < 16; ++i) {
    elements[i] = 0.0;
  }
  matrix->Modified();
  std::string text = ContentOf(m_XMLElement);
  if (ReadNumbers(text.c_str(), elements, 16) < 16) {
    matrix->Modified();
    WarnFields(448, this, false);
    return 1;
  }
  // The elements were written through the raw pointer, so the matrix has to be told of the change,
  // as on the failure path above.
  matrix->Modified();
  double timeStamp = 0.0;
  if (GetAttributeAsDouble("TimeStamp", timeStamp) &&
      !ruvoNearlyEqual(matrix->GetTimeStamp(), timeStamp)) {
    matrix->SetTimeStamp(timeStamp);
    matrix->Modified();
  }
  return 0;
}

int ruvoXMLElement::RestoreVectorN(std::vector<ruvoString>& vector,
                                   int /*numElements*/,
                                   const char* itemName)
{
  ChildrenVector& children = GetChildren();
  std::size_t index = 0;
  for (ruvoStorageElement* child : children) {
    const char* childName = child->GetName();
    // The name is checked before the capacity, so a wrongly named child just past the vector's end
    // is reported as a wrong sub-element, not as a wrong number of items. Items restored before it
    // stay in the vector.
    if (itemName == nullptr || childName == nullptr || std::strcmp(childName, itemName) != 0) {
      std::string message = "XML Parse Error while parsing <" + Text(GetName()) +
                            "> item_node: wrong sub-element inside nested XML element <" +
                            Text(itemName) + ">";
      ruvoLogWarning(kSource, 521, message.c_str());
      return 1;
    }
    // Prevents writing past the vector; the size comparison after the loop then reports the
    // surplus.
    if (index >= vector.size()) {
      break;
    }
    ruvoString text;
    child->RestoreText(text);
    vector[index++] = text;
  }
  // The caller sized the vector to the number of items the document
  // announced; a different number of items means the document is wrong.
  if (children.size() != vector.size()) {
    std::string message = "XML Parse Error while parsing <" + Text(GetName()) +
                          "> element: wrong number of <" + Text(itemName) +
                          "> items inside XML element.";
    ruvoLogWarning(kSource, 530, message.c_str());
    return 1;
  }
  return 0;
}

int ruvoXMLElement::RestoreVectorN(std::vector<int>& vector, int numElements)
{
  return RestoreNumberVector(this, vector, numElements, 496);
}

int ruvoXMLElement::RestoreVectorN(std::vector<double>& vector, int numElements)
{
  return RestoreNumberVector(this, vector, numElements, 484);
}

int ruvoXMLElement::RestoreVectorN(int* vector, int numElements)
{
  return RestoreNumberArray(this, vector, numElements, 472);
}

int ruvoXMLElement::RestoreVectorN(double* vector, int numElements)
{
  return RestoreNumberArray(this, vector, numElements, 460);
}

int ruvoXMLElement::RestoreText(ruvoString& text)
{
  text = ContentOf(m_XMLElement);
  return 0;
}

ruvoStorageElement* ruvoXMLElement::AppendChild(const char* name)
{
  DOMDocument* document = m_XMLElement->getOwnerDocument();
  ruvoXMLString xmlName(name);
  DOMElement* element = document->createElement(xmlName);
  m_XMLElement->appendChild(element);
  // The new element is already in the DOM, so the walk in GetChildren wraps it too. Pushing
  // another wrapper after that would list it twice.
  if (m_Children == nullptr) {
    // Made now from the existing children, the new one included.
    GetChildren();
    return m_Children->back();
  }
  ruvoXMLElement* child = new ruvoXMLElement(element, this, GetXMLStorage());
  m_Children->push_back(child);
  return child;
}

// Walks the DOM once, skipping text and comment nodes, and afterwards returns the same list.
// Elements added to the DOM other than through AppendChild after that do not show up. The
// reference is to the live list, so calling AppendChild while iterating over it can invalidate the
// iterators.
ruvoStorageElement::ChildrenVector& ruvoXMLElement::GetChildren()
{
  if (m_Children == nullptr) {
    m_Children = std::make_unique<ChildrenVector>();
    for (DOMNode* node = m_XMLElement->getFirstChild(); node != nullptr;
         node = node->getNextSibling()) {
      if (node->getNodeType() == DOMNode::ELEMENT_NODE) {
        m_Children->push_back(
          new ruvoXMLElement(static_cast<DOMElement*>(node), this, GetXMLStorage()));
      }
    }
  }
  return *m_Children;
}
