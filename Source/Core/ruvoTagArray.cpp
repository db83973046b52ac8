/*
 * Keeps tag items in a map under their names and moves them to and from a storage element. The
 * setters, the merging copy and the restore all feed the map through SetTag(item), so a name
 * occurs at most once. Storing writes a count and then one child per tag; restoring checks that
 * count against the children it could read.
 */
#include "ruvoTagArray.h"

#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoStorageElement.h"

#include <string>

// An existing item is overwritten in place, so a pointer obtained earlier from GetTag stays valid
// and shows the new content. A null name is filed under the empty key.
void ruvoTagArray::SetTag(const ruvoTagItem& item)
{
  const char* name = item.GetName();
  std::string key = name != nullptr ? name : "";
  auto found = m_Tags.find(key);
  if (found != m_Tags.end()) {
    found->second.DeepCopy(&item);
  } else {
    m_Tags.emplace(key, item);
  }
}

void ruvoTagArray::SetTag(const char* name, const char* value, int type)
{
  SetTag(ruvoTagItem(name, value, type));
}

void ruvoTagArray::SetTag(const char* name, double value)
{
  SetTag(ruvoTagItem(name, value));
}

ruvoTagItem* ruvoTagArray::GetTag(const char* name)
{
  // The map lookup builds a std::string from the name, which is undefined for null.
  if (name == nullptr) {
    return nullptr;
  }
  auto found = m_Tags.find(name);
  return found != m_Tags.end() ? &found->second : nullptr;
}

const ruvoTagItem* ruvoTagArray::GetTag(const char* name) const
{
  return const_cast<ruvoTagArray*>(this)->GetTag(name);
}

bool ruvoTagArray::IsTagPresent(const char* name) const
{
  return GetTag(name) != nullptr;
}

void ruvoTagArray::DeleteTag(const char* name)
{
  if (name != nullptr) {
    m_Tags.erase(name);
  }
}

void ruvoTagArray::GetTagList(std::vector<std::string>& list) const
{
  list.clear();
  for (const auto& tag : m_Tags) {
    list.push_back(tag.first);
  }
}

void ruvoTagArray::DeepCopy(const ruvoAttribute* other)
{
  const ruvoTagArray* tags = ruvoTagArray::SafeDownCast(other);
  if (tags != nullptr) {
    DeepCopy(tags);
  }
}

void ruvoTagArray::DeepCopy(const ruvoTagArray* other)
{
  if (other == nullptr || other == this) {
    return;
  }
  ruvoAttribute::DeepCopy(other);
  // Merging {a, b} with {b, c} gives {a, b, c}, with b taken from the other array.
  for (const auto& tag : other->m_Tags) {
    SetTag(tag.second);
  }
}

bool ruvoTagArray::Equals(const ruvoTagArray* other) const
{
  if (other == nullptr || m_Tags.size() != other->m_Tags.size()) {
    return false;
  }
  auto mine = m_Tags.begin();
  auto theirs = other->m_Tags.begin();
  // The equal sizes checked above let one end test serve both iterators. Keys need no comparison
  // because the items compare their names.
  for (; mine != m_Tags.end(); ++mine, ++theirs) {
    if (!mine->second.Equals(&theirs->second)) {
      return false;
    }
  }
  return true;
}

void ruvoTagArray::Print(std::ostream& os, const int indent) const
{
  ruvoAttribute::Print(os, indent);
  ruvoIndent level(indent);
  os << level << "Tags:\n";
  for (const auto& tag : m_Tags) {
    tag.second.Print(os, level.GetNextIndent());
  }
}

int ruvoTagArray::InternalStore(ruvoStorageElement* element)
{
  int result = ruvoAttribute::InternalStore(element);
  if (result != 0) {
    return result;
  }
  element->SetAttributeAsInteger("NumberOfTags", GetNumberOfTags());
  for (auto& tag : m_Tags) {
    ruvoStorageElement* child = element->AppendChild("TItem");
    if (child == nullptr || tag.second.Store(child) != 0) {
      return 1;
    }
  }
  return 0;
}

int ruvoTagArray::InternalRestore(ruvoStorageElement* element)
{
  if (ruvoAttribute::InternalRestore(element) != 0) {
    return 1;
  }
  ruvoString countText;
  // Without a count the restore succeeds and leaves the present tags as they are.
  if (!element->GetAttribute("NumberOfTags", countText)) {
    return 0;
  }
  int count = -1;
  bool countValid = ruvoStorageElement::ParseInteger(countText.GetCStr(), count);

  // The walk follows the children, never the announced count.
  int read = 0;
  int result = 0;
  ruvoStorageElement::ChildrenVector& children = element->GetChildren();
  for (ruvoStorageElement* child : children) {
    // With a count of 2 and three TItem children the third stays unread; an unparsable or negative
    // count reads none.
    if (!countValid || read >= count || result != 0) {
      break;
    }
    if (child == nullptr || ruvoString::Compare(child->GetName(), "TItem") != 0) {
      continue;
    }
    ruvoTagItem item;
    result = item.Restore(child);
    SetTag(item);
    ++read;
  }
  // A failure in the last announced tag returns here without the message below. A count of 3 with
  // two TItem children falls through to it.
  if (countValid && read == count) {
    return result;
  }
  std::string message = "Error Restoring TagArray: wrong number of restored items, should be ";
  message += countValid ? std::to_string(count) : std::string(countText.GetCStr());
  message += ", found ";
  message += std::to_string(children.size());
  ruvoLogError("Source\\Core\\ruvoTagArray", 172, message.c_str());
  return 1;
}
