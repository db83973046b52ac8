// Store and restore of the node keys of ruvoVME.
#include "ruvoVME.h"

#include "ruvoAbsLogicManager.h"
#include "ruvoAttribute.h"
#include "ruvoLog.h"
#include "ruvoScan.h"
#include "ruvoStorage.h"
#include "ruvoStorageElement.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Passed as the source name with each log call here; the number after it tells the messages apart.
const char* const kSource = "Source\\Core\\ruvoVME";

// Nesting of node elements being restored; a deeper document is refused
// before it can exhaust the stack.
constexpr int kMaxRestoreDepth = 1000;
// Each thread counts its own nesting, so restores running in parallel do not add to one another.
thread_local int g_RestoreDepth = 0;

// Counts one restore level for as long as it lives. The destructor gives the level back on each
// early return of InternalRestore, so a failed restore does not leave the count raised. Copying is
// disabled because a copy would lower the count without having raised it.
class RestoreDepthGuard
{
public:
  RestoreDepthGuard() { ++g_RestoreDepth; }
  ~RestoreDepthGuard() { --g_RestoreDepth; }
  RestoreDepthGuard(const RestoreDepthGuard&) = delete;
  RestoreDepthGuard& operator=(const RestoreDepthGuard&) = delete;
};

// A stored whole number ("%.16g" text): the C locale, blanks around it, a
// fraction truncated toward zero. False for empty or non-numeric text,
// trailing characters, infinities and NaN, and for values outside lo..hi.
bool ParseStoredInteger(const char* text, int lo, int hi, int& value)
{
  // On failure value is left untouched, so callers can preload it with a default and still have it
  // when the text is refused.
  double number = 0;
  if (text == nullptr || !ruvoScan::ReadReal(ruvoScan::TrimSpaces(text), number)) {
    return false;
  }
  // Truncation comes before the range test: with lo 0, "-0.9" becomes 0 and passes, while "-1" is
  // refused. The bounds are compared as doubles because casting a double outside the int range is
  // undefined behaviour.
  const double whole = std::trunc(number);
  if (whole < static_cast<double>(lo) || whole > static_cast<double>(hi)) {
    return false;
  }
  value = static_cast<int>(whole);
  return true;
}

// Gives 0 when the element or its storage is missing. The restore code tolerates only code 2, so
// an error without a storage counts as a full failure.
int StorageErrorCode(ruvoStorageElement* element)
{
  ruvoStorage* storage = element != nullptr ? element->GetStorage() : nullptr;
  return storage != nullptr ? storage->GetErrorCode() : 0;
}

// Deletes the objects from index from onwards, then empties the whole vector. Entries before from
// are dropped without being deleted, because by then they belong to a node.
void ReleaseObjects(std::vector<ruvoObject*>& objects, std::size_t from = 0)
{
  for (std::size_t i = from; i < objects.size(); ++i) {
    if (objects[i] != nullptr) {
      objects[i]->Delete();
    }
  }
  objects.clear();
}

} // namespace

// ---------------------------------------------------------------------------
// Store

int ruvoVME::InternalStore(ruvoStorageElement* parent)
{
  if (parent == nullptr) {
    return 1;
  }
  parent->SetAttribute("Name", m_Name.GetCStr());
  parent->SetAttributeAsInteger("Id", m_Id);

  // The map's values are copied as plain pointers, without taking references, because
  // StoreObjectVector wants a vector of ruvoObject.
  std::vector<ruvoObject*> attributes;
  attributes.reserve(m_Attributes.size());
  for (const auto& entry : m_Attributes) {
    attributes.push_back(entry.second);
  }
  parent->StoreObjectVector("Attributes", attributes, "Item");

  ruvoStorageElement* links = parent->AppendChild("Links");
  int written = 0;
  if (links != nullptr) {
    for (const auto& entry : m_Links) {
      const ruvoVMELink& link = entry.second;
      // A link with no node pointer has no Id to write, so it is skipped and not counted. With
      // three links of which one is unresolved, NumberOfLinks becomes 2, which matches the Link
      // elements that RestoreLinks will count.
      if (link.m_Node == nullptr) {
        continue;
      }
      ruvoStorageElement* element = links->AppendChild("Link");
      if (element == nullptr) {
        continue;
      }
      element->SetAttribute("Name", entry.first.c_str());
      element->SetAttributeAsInteger("NodeId", link.m_Node->GetId());
      element->SetAttributeAsInteger("linkType", link.m_Type);
      ++written;
    }
    links->SetAttributeAsInteger("NumberOfLinks", written);
  }

  // Hidden and non-storable children are left out.
  std::vector<ruvoObject*> children;
  for (ruvoVME* child : m_Children) {
    if (child->IsVisible() && child->IsStorable()) {
      children.push_back(child);
    }
  }
  parent->StoreObjectVector("Children", children, "Node");

  parent->SetAttributeAsInteger("Crypting", m_Crypting);
  // The expanded state is asked of the logic manager, not taken from m_ExpandedVME, and is written
  // as 1 or 0.
  parent->SetAttributeAsInteger("ExpandedVME", GetLogicManager()->IsVMEExpanded(this) ? 1 : 0);
  return 0;
}

// ---------------------------------------------------------------------------
// Restore

int ruvoVME::InternalRestore(ruvoStorageElement* node)
{
  if (node == nullptr) {
    return 1;
  }
  // The guard is created before the test, so this level is included: level 1000 is still accepted
  // and level 1001 is refused.
  RestoreDepthGuard depth;
  if (g_RestoreDepth > kMaxRestoreDepth) {
    std::string msg = "I/O error restoring node of type ";
    msg += GetTypeName();
    msg += " : the tree is nested more than ";
    msg += std::to_string(kMaxRestoreDepth);
    msg += " levels deep.";
    ruvoLogError(kSource, 840, msg.c_str());
    return 1;
  }

  ruvoString text;
  if (!node->GetAttribute("Name", text)) {
    std::string msg = "I/O error restoring node of type ";
    msg += GetTypeName();
    msg += " : cannot found Name attribute.";
    ruvoLogError(kSource, 844, msg.c_str());
    return 1;
  }
  // The name is set before the Id is read, so that the later error messages can name the node.
  m_Name = text;
  m_GuiName = text;

  if (!node->GetAttribute("Id", text)) {
    std::string msg = "I/O error restoring node ";
    msg += GetName();
    msg += " of type ";
    msg += GetTypeName();
    msg += " : cannot found Id attribute.";
    ruvoLogError(kSource, 853, msg.c_str());
    return 1;
  }
  // -1 is accepted as the Id of a node that has none; anything lower or above INT_MAX fails the
  // restore.
  int id = -1;
  if (!ParseStoredInteger(text.GetCStr(), -1, INT_MAX, id)) {
    std::string msg = "I/O error restoring node ";
    msg += GetName();
    msg += " of type ";
    msg += GetTypeName();
    msg += " : Id attribute out of range: ";
    msg += text.GetCStr();
    ruvoLogError(kSource, 855, msg.c_str());
    return 1;
  }
  m_Id = id;
  Modified();

  // The old attributes go first, so the node ends up with only those that were stored.
  RemoveAllAttributes();
  std::vector<ruvoObject*> objects;
  if (node->RestoreObjectVector("Attributes", objects, "Item") != 0) {
    std::string msg = "Problems restoring attributes for node ";
    msg += GetName();
    ruvoLogError(kSource, 863, msg.c_str());
    // Storage error code 2 marks a partial result: the problem is logged and the attributes that
    // were read are still used. With another code they are deleted and the node fails.
    if (StorageErrorCode(node) != 2) {
      ReleaseObjects(objects);
      return 1;
    }
  }
  for (ruvoObject* object : objects) {
    ruvoAttribute* attribute = ruvoAttribute::SafeDownCast(object);
    if (attribute != nullptr) {
      // SetAttribute holds it; the restore's own reference is given back.
      attribute->Register(this);
      SetAttribute(attribute->GetName(), attribute);
      attribute->UnRegister(this);
    } else if (object != nullptr) {
      object->Delete();
    }
  }
  objects.clear();

  // Both link lists are emptied before reading, since RestoreLinks only adds to them.
  RemoveAllLinks();
  m_PendingSubIdLinks.clear();
  if (RestoreLinks(node) != 0) {
    return 1;
  }

  m_BackLinks.clear();

  // Children come last, when the node's own name, Id, attributes and links are in place. Their
  // result is the result of the whole restore.
  RemoveAllChildren();
  return RestoreChildren(node);
}

// Reads the links as Ids only, because the nodes they point to may not be restored yet. A missing
// "Links" element means no links and is no error. An unreadable number fails the restore, while an
// entry without a target is passed over.
int ruvoVME::RestoreLinks(ruvoStorageElement* node)
{
  ruvoStorageElement* linksElement = node->FindNestedElement("Links");
  if (linksElement == nullptr) {
    return 0;
  }

  // Logs the offending key and text and returns 1, so callers can report and fail in one
  // statement.
  auto outOfRange = [this](const char* key, const char* value) {
    std::string msg = "I/O error restoring links of node ";
    msg += GetName();
    msg += " : ";
    msg += key;
    msg += " out of range: ";
    msg += value != nullptr ? value : "";
    ruvoLogError(kSource, 880, msg.c_str());
    return 1;
  };

  ruvoString text;
  int declared = 0;
  if (linksElement->GetAttribute("NumberOfLinks", text) &&
      !ParseStoredInteger(text.GetCStr(), 0, INT_MAX, declared)) {
    return outOfRange("NumberOfLinks", text.GetCStr());
  }

  ruvoStorageElement::ChildrenVector& elements = linksElement->GetChildren();
  const std::size_t count = elements.size();
  // A wrong count only warns, and the loop follows the elements really present: with 3 declared
  // and 2 found, both are read. A missing count stays 0, so it warns as soon as there is one
  // element.
  if (static_cast<std::size_t>(declared) != count) {
    ruvoShowWarningMessage("There is a problem with this file.\nThe link number of %s is wrong, "
                           "this may lead in loosing of data.\n",
                           GetName());
  }

  for (std::size_t i = 0; i < count; ++i) {
    ruvoStorageElement* element = elements[i];
    if (element == nullptr) {
      continue;
    }
    ruvoString name;
    element->GetAttribute("Name", name);

    if (!element->GetAttribute("NodeId", text)) {
      continue;
    }
    int nodeId = -1;
    if (!ParseStoredInteger(text.GetCStr(), -1, INT_MAX, nodeId)) {
      return outOfRange("NodeId", text.GetCStr());
    }
    // -1 stands for no target node, so there is nothing to link to.
    if (nodeId == -1) {
      continue;
    }

    // Stays NORMAL_LINK when the key is missing.
    int type = NORMAL_LINK;
    if (element->GetAttribute("linkType", text) &&
        !ParseStoredInteger(text.GetCStr(), NORMAL_LINK, MANDATORY_LINK, type)) {
      return outOfRange("linkType", text.GetCStr());
    }

    int subId = -1;
    if (element->GetAttribute("NodeSubId", text) &&
        !ParseStoredInteger(text.GetCStr(), -1, INT_MAX, subId)) {
      return outOfRange("NodeSubId", text.GetCStr());
    }

    const std::string key = name.GetCStr() != nullptr ? name.GetCStr() : "";
    // A link with a sub-Id is put aside in m_PendingSubIdLinks and does not enter m_Links. The
    // others are entered with their target Id and a null node pointer; if a name occurs twice, the
    // later element replaces the earlier one.
    if (subId != -1) {
      ruvoVMESubIdLink pending;
      pending.m_Name = key;
      pending.m_NodeId = nodeId;
      pending.m_SubId = subId;
      m_PendingSubIdLinks.push_back(pending);
    } else {
      m_Links[key] = ruvoVMELink(nodeId, nullptr, type);
    }
  }
  return 0;
}

namespace {

// Names every stored child whose Id no restored child carries: the nodes a
// partial restore leaves out.
void LogChildrenLeftOut(const char* parentName,
                        ruvoStorageElement* children,
                        const std::vector<ruvoObject*>& restored)
{
  if (children == nullptr) {
    return;
  }
  std::unordered_set<int> ids;
  // An object that is not a ruvoVME adds no Id here, so its element is reported as left out.
  for (ruvoObject* object : restored) {
    if (ruvoVME* child = ruvoVME::SafeDownCast(object)) {
      ids.insert(child->GetId());
    }
  }
  for (ruvoStorageElement* item : children->GetChildren()) {
    if (item->GetName() == nullptr || std::strcmp(item->GetName(), "Node") != 0) {
      continue;
    }
    ruvoString name;
    ruvoString type;
    ruvoString idText;
    item->GetAttribute("Name", name);
    item->GetAttribute("Type", type);
    int id = -1;
    // Elements are matched to restored nodes by Id alone, so one whose Id is missing or unreadable
    // is reported too.
    if (item->GetAttribute("Id", idText) && ParseStoredInteger(idText.GetCStr(), -1, INT_MAX, id) &&
        ids.count(id) != 0) {
      continue;
    }
    std::string msg = "The node \"";
    msg += name.GetCStr() != nullptr ? name.GetCStr() : "";
    msg += "\" (Id ";
    msg += idText.GetCStr() != nullptr ? idText.GetCStr() : "";
    msg += ", type \"";
    msg += type.GetCStr() != nullptr ? type.GetCStr() : "";
    msg += "\") under \"";
    msg += parentName != nullptr ? parentName : "";
    msg += "\" could not be restored and is left out of the tree.";
    ruvoLogWarning(kSource, 931, msg.c_str());
  }
}

} // namespace

// Attaches the stored children, sets the two flags and then checks the Ids of the whole subtree.
// Until a child is attached, the objects vector is what holds it, so each early return before that
// has to release the vector.
int ruvoVME::RestoreChildren(ruvoStorageElement* node)
{
  std::vector<ruvoObject*> objects;
  if (node->RestoreObjectVector("Children", objects, "Node") != 0) {
    // As with the attributes, code 2 keeps the children that could be read, and the ones left out
    // are named in the log.
    if (StorageErrorCode(node) != 2) {
      std::string msg = "Problems restoring children for node ";
      msg += GetName();
      ruvoLogError(kSource, 929, msg.c_str());
      ReleaseObjects(objects);
      return 1;
    }
    LogChildrenLeftOut(GetName(), node->FindNestedElement("Children"), objects);
  }

  auto outOfRange = [this](const char* key, const char* value) {
    std::string msg = "I/O error restoring node ";
    msg += GetName();
    msg += " : ";
    msg += key;
    msg += " attribute out of range: ";
    msg += value != nullptr ? value : "";
    ruvoLogError(kSource, 935, msg.c_str());
    return 1;
  };

  // Both flags are checked before anything is attached.
  ruvoString text;
  // Starting from the current value lets a missing key leave the flag as it is.
  int expanded = m_ExpandedVME;
  if (node->GetAttribute("ExpandedVME", text) &&
      !ParseStoredInteger(text.GetCStr(), INT_MIN, INT_MAX, expanded)) {
    ReleaseObjects(objects);
    return outOfRange("ExpandedVME", text.GetCStr());
  }
  bool hasCrypting = node->GetAttribute("Crypting", text);
  int crypting = m_Crypting;
  if (hasCrypting && !ParseStoredInteger(text.GetCStr(), INT_MIN, INT_MAX, crypting)) {
    ReleaseObjects(objects);
    return outOfRange("Crypting", text.GetCStr());
  }

  m_ExpandedVME = expanded;

  for (std::size_t i = 0; i < objects.size(); ++i) {
    ruvoObject* object = objects[i];
    ruvoVME* child = ruvoVME::SafeDownCast(object);
    if (child == nullptr) {
      // An object that is not a node cannot be attached, so it is deleted here and the loop goes
      // on.
      if (object != nullptr) {
        object->Delete();
      }
      continue;
    }
    // The parent link first, so that AddChild keeps the stored Id.
    child->m_Parent = this;
    if (AddChild(child) != 0) {
      // The parent link was set by hand, so it is cleared by hand before the child is deleted.
      child->m_Parent = nullptr;
      std::string msg = "I/O error restoring node ";
      msg += GetName();
      msg += " : cannot attach the restored child of type ";
      msg += child->GetTypeName();
      ruvoLogError(kSource, 940, msg.c_str());
      child->Delete();
      // Children before i already belong to this node and child i has just been deleted, so only
      // the rest is released. If the second of three fails, i is 1 and only index 2 is deleted.
      ReleaseObjects(objects, i + 1);
      return 1;
    }
  }
  // The nodes are now held by the child list; only the pointers are dropped.
  objects.clear();

  if (hasCrypting && crypting != m_Crypting) {
    SetCrypting(crypting);
  }

  // Ids must be unique in the restored subtree, or links and new Ids would
  // go to the wrong nodes.
  std::unordered_set<int> ids;
  // Walks the subtree with its own stack instead of recursion, starting at this node, so a child
  // carrying its parent's Id is caught too.
  std::vector<ruvoVME*> stack{ this };
  while (!stack.empty()) {
    ruvoVME* current = stack.back();
    stack.pop_back();
    // Negative Ids mean no Id and may repeat. Two nodes with Id 5 make the second insert fail, and
    // the restore with it.
    if (current->m_Id >= 0 && !ids.insert(current->m_Id).second) {
      std::string msg = "I/O error restoring node ";
      msg += GetName();
      msg += " : the Id ";
      msg += std::to_string(current->m_Id);
      msg += " is used by more than one node.";
      ruvoLogError(kSource, 945, msg.c_str());
      return 1;
    }
    for (ruvoVME* child : current->m_Children) {
      stack.push_back(child);
    }
  }
  return 0;
}
