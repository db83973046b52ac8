#ifndef ruvoTagArray_h
#define ruvoTagArray_h

#include "ruvoAttribute.h"
#include "ruvoTagItem.h"

#include <map>
#include <string>
#include <vector>

// The attribute that holds a node's (or a data item's) tags, by name in
// byte-wise order (upper-case names before lower-case ones). The array owns
// copies of its items. Stored after the attribute's "Name" as the attribute
// "NumberOfTags" and one "TItem" child per tag.
class ruvoTagArray : public ruvoAttribute
{
public:
  ruvoObjectMacro(ruvoTagArray, ruvoAttribute);

  // Replaces the tag of the item's name (deep copy) or inserts a copy.
  void SetTag(const ruvoTagItem& item);
  void SetTag(const char* name, const char* value, int type);
  void SetTag(const char* name, double value);

  // The stored item, or null.
  ruvoTagItem* GetTag(const char* name);
  const ruvoTagItem* GetTag(const char* name) const;
  bool IsTagPresent(const char* name) const;
  // Nothing when absent.
  void DeleteTag(const char* name);
  // Clears `list` and fills it with every tag name in order.
  void GetTagList(std::vector<std::string>& list) const;
  int GetNumberOfTags() const { return static_cast<int>(m_Tags.size()); }

  // A tag array merges the other's tags in (tags the other lacks stay);
  // another attribute class is ignored.
  void DeepCopy(const ruvoAttribute* other) override;
  void DeepCopy(const ruvoTagArray* other);
  // Same number of tags, pairwise equal in order (names of the arrays
  // not compared); the attribute form compares class and name.
  bool Equals(const ruvoTagArray* other) const;
  using ruvoAttribute::Equals;

  void Print(std::ostream& os, const int indent = 0) const override;

  // Restore fails (1) on a failing tag or when fewer tags than announced
  // were read; the tags read are kept.
  int InternalStore(ruvoStorageElement* element) override;
  int InternalRestore(ruvoStorageElement* element) override;

protected:
  ruvoTagArray() = default;
  ~ruvoTagArray() override = default;

  std::map<std::string, ruvoTagItem> m_Tags;
};

#endif
