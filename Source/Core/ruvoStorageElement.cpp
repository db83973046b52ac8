/*
 * Turns numbers, vectors and whole objects into nested elements of a document tree and back again.
 * Storing an object appends a child, records the type name in its "Type" attribute and lets the
 * object fill the child; restoring reads that name, has the factory create the object and lets it
 * read the same element. Objects that hold other objects call back into these methods, so both
 * directions recurse along the tree. Besides the return values, failures are noted in the shared
 * storage: a flag for a failed store, error code 2 for a vector item that could not be restored.
 */
#include "ruvoStorageElement.h"

#include "ruvoLog.h"
#include "ruvoObject.h"
#include "ruvoObjectFactory.h"
#include "ruvoScan.h"
#include "ruvoStorable.h"
#include "ruvoStorage.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

const char* const kSource = "Source\\IO\\ruvoStorageElement";

// Deepest element that RestoreObject still descends into; a deeper
// document is refused rather than allowed to exhaust the stack.
const int kMaxObjectDepth = 1024;

// Names and attribute texts may be null, and building a std::string from a null pointer is
// undefined, so the messages below pass such texts through here.
std::string Text(const char* text)
{
  return text != nullptr ? std::string(text) : std::string();
}

void WarnMissingChild(int line, ruvoStorageElement* element, const char* name)
{
  std::string message = "Parse Error while parsing <" + Text(element->GetName()) +
                        "> element: cannot find nested XML element <" + Text(name) + ">";
  ruvoLogWarning(kSource, line, message.c_str());
}

// Sixteen significant digits write a 32-bit integer exactly and without an exponent, but can alter
// the last bit of a double: the sum 0.1 + 0.2 is written as 0.3.
std::string FormatNumber(double value)
{
  ruvoString text;
  text.Printf("%.16g", value);
  return Text(text.GetCStr());
}

// Counts the element itself, so the root has depth 1.
int Depth(const ruvoStorageElement* element)
{
  int depth = 0;
  for (; element != nullptr; element = element->GetParent()) {
    ++depth;
  }
  return depth;
}

} // namespace

ruvoStorageElement::ruvoStorageElement(ruvoStorageElement* parent, ruvoStorage* storage)
  : m_Storage(storage)
  , m_Parent(parent)
{
}

ruvoStorageElement::~ruvoStorageElement()
{
  // Deleting a child deletes its own children in turn. Pointers returned by the searches and by
  // StoreObject are therefore borrowed and end with the parent.
  if (m_Children != nullptr) {
    for (ruvoStorageElement* child : *m_Children) {
      delete child;
    }
    m_Children.reset();
  }
}

// Null gives 0.0, and the outcome of Real is not examined, so callers receive a number in every
// case and no sign of a failed parse.
double ruvoStorageElement::ParseDouble(const char* text)
{
  if (text == nullptr) {
    return 0.0;
  }
  const char* end = text + std::strlen(text);
  double value = 0.0;
  ruvoScan::Real(ruvoScan::SkipSpaces(text, end), end, value, ruvoScan::CForms);
  return value;
}

// On false, value keeps what it held. The range is tested on the double, because converting an
// out-of-range double to int is undefined.
bool ruvoStorageElement::ParseInteger(const char* text, int& value)
{
  double number = ParseDouble(text);
  // Written so that NaN fails too.
  if (!(number > static_cast<double>(INT_MIN) - 1.0 &&
        number < static_cast<double>(INT_MAX) + 1.0)) {
    return false;
  }
  // Truncates toward zero, which is why the limits above lie one beyond the int range:
  // 2147483647.9 is accepted as 2147483647, while 2147483648 is refused.
  value = static_cast<int>(number);
  return true;
}

// The pointer is assigned only once the copy is complete, so on failure the caller's text is
// unchanged. An earlier buffer held by text is not freed here.
int ruvoStorageElement::RestoreText(char*& text)
{
  ruvoString buffer;
  if (RestoreText(buffer) != 0) {
    return 1;
  }
  const char* content = buffer.GetCStr() != nullptr ? buffer.GetCStr() : "";
  std::size_t length = std::strlen(content);
  auto copy = std::make_unique<char[]>(length + 1);
  std::memcpy(copy.get(), content, length + 1);
  text = copy.release(); // the caller's, freed with delete[]
  return 0;
}

// Looks at direct children only and compares case-sensitively. With duplicate names the first one
// wins; GetNestedElementsByName collects them all.
ruvoStorageElement* ruvoStorageElement::FindNestedElement(const char* name)
{
  if (name == nullptr) {
    return nullptr;
  }
  for (ruvoStorageElement* child : GetChildren()) {
    const char* childName = child->GetName();
    if (childName != nullptr && std::strcmp(childName, name) == 0) {
      return child;
    }
  }
  return nullptr;
}

bool ruvoStorageElement::GetNestedElementsByName(const char* name,
                                                 std::vector<ruvoStorageElement*>& list)
{
  // Cleared before the name is checked, so earlier contents are gone even when the answer is
  // false.
  list.clear();
  if (name == nullptr) {
    return false;
  }
  for (ruvoStorageElement* child : GetChildren()) {
    const char* childName = child->GetName();
    if (childName != nullptr && std::strcmp(childName, name) == 0) {
      list.push_back(child);
    }
  }
  return !list.empty();
}

int ruvoStorageElement::StoreInteger(const char* name, int value)
{
  // The detour through double loses nothing, since a double holds each 32-bit integer exactly.
  return StoreText(name, FormatNumber(static_cast<double>(value)).c_str());
}

int ruvoStorageElement::StoreDouble(const char* name, double value)
{
  return StoreText(name, FormatNumber(value).c_str());
}

void ruvoStorageElement::SetAttributeAsInteger(const char* name, int value)
{
  SetAttribute(name, FormatNumber(static_cast<double>(value)).c_str());
}

void ruvoStorageElement::SetAttributeAsDouble(const char* name, double value)
{
  SetAttribute(name, FormatNumber(value).c_str());
}

// False means either a missing attribute or one out of range, and only the second is logged. In
// both cases value is left alone, so a caller may preload a default. A fraction is cut off: "12.9"
// gives 12.
bool ruvoStorageElement::GetAttributeAsInteger(const char* name, int& value)
{
  ruvoString text;
  if (!GetAttribute(name, text)) {
    return false;
  }
  int number = 0;
  if (!ParseInteger(text.GetCStr(), number)) {
    std::string message = "Attribute \"" + Text(name) + "\" of element <" + Text(GetName()) +
                          "> is out of the integer range: " + Text(text.GetCStr());
    ruvoLogWarning(kSource, 102, message.c_str());
    return false;
  }
  value = number;
  return true;
}

// No range check is made here, so false means only that the attribute is missing.
bool ruvoStorageElement::GetAttributeAsDouble(const char* name, double& value)
{
  ruvoString text;
  if (!GetAttribute(name, text)) {
    return false;
  }
  value = ParseDouble(text.GetCStr());
  return true;
}

// The named restore methods share this pattern: find the first child of that name, warn and return
// 1 when there is none, otherwise let the child's unnamed counterpart read its own content.
int ruvoStorageElement::RestoreText(const char* name, ruvoString& text)
{
  ruvoStorageElement* child = FindNestedElement(name);
  if (child == nullptr) {
    WarnMissingChild(564, this, name);
    return 1;
  }
  return child->RestoreText(text);
}

int ruvoStorageElement::RestoreInteger(const char* name, int& value)
{
  ruvoStorageElement* child = FindNestedElement(name);
  if (child == nullptr) {
    WarnMissingChild(564, this, name);
    return 1;
  }
  ruvoString text;
  if (child->RestoreText(text) != 0) {
    return 1;
  }
  // Parsed into a local first, so that a text out of range leaves the caller's value as it was.
  int number = 0;
  if (!ParseInteger(text.GetCStr(), number)) {
    std::string message = "Element <" + Text(name) + "> of <" + Text(GetName()) +
                          "> is out of the integer range: " + Text(text.GetCStr());
    ruvoLogWarning(kSource, 570, message.c_str());
    return 1;
  }
  value = number;
  return 0;
}

int ruvoStorageElement::RestoreDouble(const char* name, double& value)
{
  ruvoStorageElement* child = FindNestedElement(name);
  if (child == nullptr) {
    WarnMissingChild(564, this, name);
    return 1;
  }
  ruvoString text;
  if (child->RestoreText(text) != 0) {
    return 1;
  }
  // Reached only after the child's text was read, so a missing or unreadable child leaves value
  // unchanged.
  value = ParseDouble(text.GetCStr());
  return 0;
}

int ruvoStorageElement::RestoreMatrix(const char* name, ruvoMatrix* matrix)
{
  ruvoStorageElement* child = FindNestedElement(name);
  if (child == nullptr) {
    WarnMissingChild(464, this, name);
    return 1;
  }
  // The matrix pointer is handed on unchecked; only the lookup of the child is settled here.
  return child->RestoreMatrix(matrix);
}

int ruvoStorageElement::RestoreVectorN(const char* name, std::vector<int>& vector, int numElements)
{
  ruvoStorageElement* child = FindNestedElement(name);
  if (child == nullptr) {
    WarnMissingChild(521, this, name);
    return 1;
  }
  return child->RestoreVectorN(vector, numElements);
}

int ruvoStorageElement::RestoreVectorN(const char* name,
                                       std::vector<double>& vector,
                                       int numElements)
{
  ruvoStorageElement* child = FindNestedElement(name);
  if (child == nullptr) {
    WarnMissingChild(507, this, name);
    return 1;
  }
  return child->RestoreVectorN(vector, numElements);
}

int ruvoStorageElement::RestoreVectorN(const char* name,
                                       std::vector<ruvoString>& vector,
                                       int numElements,
                                       const char* itemName)
{
  ruvoStorageElement* child = FindNestedElement(name);
  if (child == nullptr) {
    WarnMissingChild(535, this, name);
    return 1;
  }
  return child->RestoreVectorN(vector, numElements, itemName);
}

// Unlike the std::vector forms, a plain array cannot grow, so the caller must provide room for
// numElements values.
int ruvoStorageElement::RestoreVectorN(const char* name, int* vector, int numElements)
{
  ruvoStorageElement* child = FindNestedElement(name);
  if (child == nullptr) {
    WarnMissingChild(493, this, name);
    return 1;
  }
  return child->RestoreVectorN(vector, numElements);
}

int ruvoStorageElement::RestoreVectorN(const char* name, double* vector, int numElements)
{
  ruvoStorageElement* child = FindNestedElement(name);
  if (child == nullptr) {
    WarnMissingChild(479, this, name);
    return 1;
  }
  return child->RestoreVectorN(vector, numElements);
}

// Null has two meanings: the object was skipped, being null or marked as not storable, or its
// Store failed. Only a failure is logged and marked in the storage.
ruvoStorageElement* ruvoStorageElement::StoreObject(const char* name,
                                                    ruvoStorable* object,
                                                    const char* typeName)
{
  if (object == nullptr || !object->IsStorable()) {
    return nullptr;
  }
  ruvoStorageElement* child = AppendChild(name);
  // RestoreObject later hands this text to the factory, so it must be a name under which the
  // factory can create the object.
  child->SetAttribute("Type", typeName != nullptr ? typeName : "");
  if (object->Store(child) == 0) {
    return child;
  }
  std::string message = "Failed to store object of type \"" + Text(typeName) + "\"";
  ruvoLogError(kSource, 216, message.c_str());
  // The partly filled child stays in the tree, so this flag is what tells the storage that the
  // document is incomplete.
  if (m_Storage != nullptr) {
    m_Storage->SetStoreFailed(true);
  }
  return nullptr;
}

ruvoStorageElement* ruvoStorageElement::StoreObject(const char* name, ruvoObject* object)
{
  if (object == nullptr) {
    ruvoLogWarning(kSource, 240, "NULL object in a vector being stored");
    return nullptr;
  }
  // A plain ruvoObject does not have to implement ruvoStorable, so the interface is looked up at
  // run time; null means that this object's class lacks it.
  ruvoStorable* storable = dynamic_cast<ruvoStorable*>(object);
  if (storable == nullptr) {
    ruvoLogError(kSource, 245, "Cannot store the given object because it's not a storable object");
    if (m_Storage != nullptr) {
      m_Storage->SetStoreFailed(true);
    }
    return nullptr;
  }
  return StoreObject(name, storable, object->GetTypeName());
}

int ruvoStorageElement::StoreObjectVector(const char* name,
                                          const std::vector<ruvoObject*>& objects,
                                          const char* itemName)
{
  ruvoStorageElement* child = AppendChild(name);
  // Null entries are left out of the count because the loop below skips them, and
  // RestoreObjectVector compares the count with the elements it finds. A vector of a, null and b
  // gets NumberOfItems 2 and two items.
  int stored = 0;
  for (ruvoObject* object : objects) {
    if (object != nullptr) {
      ++stored;
    }
  }
  child->SetAttributeAsInteger("NumberOfItems", stored);
  for (ruvoObject* object : objects) {
    if (object == nullptr) {
      ruvoLogWarning(kSource, 123, "NULL object in a vector being stored");
      continue;
    }
    // The first failure ends the loop. Items appended before it remain in the tree, where
    // NumberOfItems already announces the full count.
    if (child->StoreObject(itemName, object) == nullptr) {
      std::string message = "Failed to store object of type \"" + Text(object->GetTypeName()) +
                            "\" in vector of objects";
      ruvoLogError(kSource, 117, message.c_str());
      if (m_Storage != nullptr) {
        m_Storage->SetStoreFailed(true);
      }
      return 1;
    }
  }
  return 0;
}

// Restored objects are appended to whatever the vector already holds, and they stay there even
// when 1 is returned, so the caller has to deal with them in both cases.
int ruvoStorageElement::RestoreObjectVector(ruvoStorageElement* element,
                                            std::vector<ruvoObject*>& objects,
                                            const char* itemName)
{
  if (element == nullptr || itemName == nullptr) {
    return 1;
  }
  // Stays at -1 when the attribute is absent, which only causes a warning and turns off the count
  // check at the end. An unusable or negative count is refused before any object is created.
  int expected = -1;
  ruvoString countText;
  if (!element->GetAttribute("NumberOfItems", countText)) {
    std::string message = "Warning while restoring vector of objects from element <" +
                          Text(GetName()) + ">: cannot find \"NumberOfItems\" attribute...";
    ruvoLogWarning(kSource, 158, message.c_str());
  } else if (!ParseInteger(countText.GetCStr(), expected) || expected < 0) {
    std::string message = "Error while restoring <" + Text(GetName()) +
                          "> element: wrong number of items in Objects vector";
    ruvoLogWarning(kSource, 192, message.c_str());
    return 1;
  }

  bool failed = false;
  int counted = 0;
  for (ruvoStorageElement* item : element->GetChildren()) {
    const char* childName = item->GetName();
    // Children with other names are passed over and not counted, so they cannot upset the
    // comparison with NumberOfItems.
    if (childName == nullptr || std::strcmp(childName, itemName) != 0) {
      continue;
    }
    ++counted;
    ruvoObject* object = item->RestoreObject();
    if (object != nullptr) {
      objects.push_back(object);
      continue;
    }
    ruvoString type;
    item->GetAttribute("Type", type);
    std::string message = "Error while restoring vector of objects from element <" +
                          Text(GetName()) + ">: cannot restore object from element <" +
                          Text(itemName) + ">, object's Type=\"" + Text(type.GetCStr()) + "\".";
    ruvoLogWarning(kSource, 178, message.c_str());
    if (m_Storage != nullptr) {
      m_Storage->SetErrorCode(2);
    }
    // The loop goes on after a failed item, so its siblings are still restored and each failure
    // gets its own warning; the call as a whole then returns 1.
    failed = true;
  }

  if (failed) {
    return 1;
  }
  // With NumberOfItems 3 and two matching elements the result is 1, although both objects were
  // restored and added.
  if (expected >= 0 && expected != counted) {
    std::string message = "Error while restoring <" + Text(GetName()) +
                          "> element: wrong number of items in Objects vector";
    ruvoLogWarning(kSource, 192, message.c_str());
    return 1;
  }
  return 0;
}

int ruvoStorageElement::RestoreObjectVector(const char* name,
                                            std::vector<ruvoObject*>& objects,
                                            const char* itemName)
{
  ruvoStorageElement* child = FindNestedElement(name);
  if (child == nullptr) {
    std::string message = "Error while restoring <" + Text(GetName()) +
                          "> element: cannot find nested element <" + Text(name) + ">";
    ruvoLogWarning(kSource, 142, message.c_str());
    return 1;
  }
  return RestoreObjectVector(child, objects, itemName);
}

// Fills an object the caller already has, so the "Type" attribute is not consulted and nothing is
// created. A missing child returns 1 without a log entry.
int ruvoStorageElement::RestoreObject(const char* name, ruvoStorable* object)
{
  ruvoStorageElement* child = FindNestedElement(name);
  if (child == nullptr || object == nullptr) {
    return 1;
  }
  return object->Restore(child);
}

// Creates the object named by "Type" and lets it read this element. The caller receives the new
// object; when it turns out not to be storable, or its Restore fails, it is released here and null
// is returned.
ruvoObject* ruvoStorageElement::RestoreObject()
{
  ruvoString type;
  if (!GetAttribute("Type", type) || type.IsEmpty()) {
    std::string message = "Cannot restore object from element <" + Text(GetName()) +
                          "> since no 'Type' attribute is present";
    ruvoLogError(kSource, 341, message.c_str());
    return nullptr;
  }
  // Must come before the factory call, which would otherwise be asked for the outdated name.
  if (m_Storage != nullptr && m_Storage->NeedsUpgrade()) {
    type = UpgradeTypeName("Type");
  }
  // An object's Restore may call this method again for nested elements, so the recursion follows
  // the document's nesting. An element at depth 1024 is still restored, one at 1025 is refused.
  if (Depth(this) > kMaxObjectDepth) {
    std::string message = "Cannot restore object of type " + Text(type.GetCStr()) +
                          " from element <" + Text(GetName()) +
                          "> since the document is nested too deeply";
    ruvoLogError(kSource, 330, message.c_str());
    return nullptr;
  }

  ruvoObject* object = ruvoObjectFactory::CreateInstance(type.GetCStr());
  if (object == nullptr) {
    std::string message = "Cannot restore object of type \"" + Text(type.GetCStr()) +
                          "\" from element <" + Text(GetName()) +
                          "> since this object type is unknown.";
    ruvoLogError(kSource, 335, message.c_str());
    return nullptr;
  }
  ruvoStorable* storable = dynamic_cast<ruvoStorable*>(object);
  if (storable == nullptr) {
    std::string message = "Cannot restore object of type " + Text(object->GetTypeName()) +
                          " from element <" + Text(GetName()) +
                          "> since it's a not a restorable object";
    ruvoLogError(kSource, 323, message.c_str());
    object->Delete();
    return nullptr;
  }
  // The object reads the element that carries its "Type", the counterpart of the child that
  // StoreObject gave to Store.
  if (storable->Restore(this) != 0) {
    std::string message = "Problems restoring object of type " + Text(object->GetTypeName()) +
                          " from element <" + Text(GetName()) + ">";
    ruvoLogError(kSource, 318, message.c_str());
    object->Delete();
    return nullptr;
  }
  return object;
}

// Besides returning the current name, this rewrites the attribute in the tree, so later reads see
// the new one. Names that match no rule come back unchanged, and a missing attribute gives the
// empty text.
ruvoString ruvoStorageElement::UpgradeTypeName(const char* attributeName)
{
  ruvoString value;
  GetAttribute(attributeName, value);
  std::string text = Text(value.GetCStr());

  bool nestedRule = false;
  // The two exact names are tested before the search for "ruvoVME", which would match them as well
  // and leave them without their new names.
  if (text == "ruvoVMEItemScalar") {
    text = "ruvoVMEItemScalarMatrix";
    SetAttribute(attributeName, text.c_str());
  } else if (text == "ruvoVMEScalar") {
    text = "ruvoVMEScalarMatrix";
    SetAttribute(attributeName, text.c_str());
    nestedRule = true;
  } else if (text.find("ruvoVME") != std::string::npos) {
    nestedRule = true;
  }

  // A node's items are described by its DataVector child, which has to change with the node. This
  // happens before the node's Restore runs, so the node already reads the new item type. For
  // "ruvoVMEScalar" both names change; another type containing "ruvoVME" keeps its own name and
  // only has ItemTypeName replaced, if that is "ruvoVMEItemScalar".
  if (nestedRule) {
    ruvoStorageElement* dataVector = FindNestedElement("DataVector");
    ruvoString itemType;
    if (dataVector != nullptr && dataVector->GetAttribute("ItemTypeName", itemType)) {
      if (Text(itemType.GetCStr()) == "ruvoVMEItemScalar") {
        dataVector->SetAttribute("ItemTypeName", "ruvoVMEItemScalarMatrix");
      }
    }
  }
  return ruvoString(text);
}
