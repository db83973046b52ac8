#ifndef ruvoTimeMap_h
#define ruvoTimeMap_h

#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoMTime.h"
#include "ruvoObject.h"
#include "ruvoString.h"

#include <cstring>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// Ordered map from a time stamp to a reference-counted item that carries
// its own time stamp (poses, data items). Each entry holds one reference to
// its item; keys compare exactly, one entry per time. When ItemTypeName is
// set, only items that answer IsA with it are taken.
//
// Lookup rule of every history (GetItemBefore): the entry at t, else the
// last entry before t; before the first entry the first, after the last the
// last; none for an empty map.
//
// T needs Register/UnRegister, GetTimeStamp/SetTimeStamp, IsA by name,
// GetTypeName, NewObjectInstance and DeepCopy. The map is not reference
// counted: its owner deletes it.
template<class T>
class ruvoTimeMap
  : public ruvoObject
  , public ruvoTimeStamped
{
public:
  typedef ruvoObject Superclass;
  typedef std::map<double, T*> TimeMap;
  typedef typename TimeMap::iterator TimeMapIterator;
  typedef typename TimeMap::const_iterator TimeMapConstIterator;

  // Type operations (written out: the type macros do not take templates).
  static const char* GetStaticTypeName() { return "ruvoTimeMap"; }
  const char* GetTypeName() const override { return "ruvoTimeMap"; }
  static bool IsTypeOf(const std::type_info& type)
  {
    return type == typeid(ruvoTimeMap<T>) || ruvoObject::IsTypeOf(type);
  }
  static bool IsTypeOf(const char* name)
  {
    return (name != nullptr && std::strcmp(name, "ruvoTimeMap") == 0) || ruvoObject::IsTypeOf(name);
  }
  bool IsA(const std::type_info& type) const override { return ruvoTimeMap<T>::IsTypeOf(type); }
  bool IsA(const char* name) const override { return ruvoTimeMap<T>::IsTypeOf(name); }
  const std::type_info& GetTypeId() const override { return typeid(ruvoTimeMap<T>); }
  static ruvoTimeMap<T>* SafeDownCast(ruvoObject* o) { return dynamic_cast<ruvoTimeMap<T>*>(o); }
  static ruvoTimeMap<T>* New()
  {
    ruvoTimeMap<T>* o = new ruvoTimeMap<T>;
    ruvoObject::MarkHeapObject(o);
    return o;
  }
  ruvoObject* NewObjectInstance() const override { return ruvoTimeMap<T>::New(); }

  // Releases every item.
  ~ruvoTimeMap() override { ReleaseAll(); }

  // "Number of Items:" with the count, then "Time Stamps: {t0, t1}".
  void Print(std::ostream& os, const int indent = 0) const override;

  // Adds an entry at the item's time; an existing entry at exactly that
  // time stays and the new item is released. Append searches from the end,
  // Prepend from the beginning; the map stays ordered either way.
  virtual void AppendItem(T* item);
  // Gives the item the time 0 (empty map) or the last time + 1, then
  // appends it.
  virtual void AppendAndSetItemTime(T* item);
  virtual void PrependItem(T* item);
  // Creates or replaces the entry at the item's time.
  virtual void InsertItem(T* item);
  // Removes one entry (an iterator of this map) and releases its item.
  virtual void RemoveItem(TimeMapIterator it);
  virtual void RemoveAllItems();

  int GetNumberOfItems() const { return static_cast<int>(m_TimeMap.size()); }

  // The type filter; empty accepts every item.
  void SetItemTypeName(const char* name) { m_ItemTypeName = name != nullptr ? name : ""; }
  const char* GetItemTypeName() const { return m_ItemTypeName.GetCStr(); }

  // Items are returned without an added reference; null when none.
  T* GetItemByIndex(int i) const;
  T* GetItemBefore(double t) const;
  // The item at exactly t, or null.
  T* GetItemByTimeStamp(double t) const;

  // The entry at exactly t, End() when none.
  TimeMapIterator FindByTimeStamp(double t) { return m_TimeMap.find(t); }
  // The entry the lookup rule selects, End() for an empty map.
  TimeMapIterator FindItemBefore(double t);

  TimeMapIterator Begin() { return m_TimeMap.begin(); }
  TimeMapIterator End() { return m_TimeMap.end(); }
  TimeMapConstIterator Begin() const { return m_TimeMap.begin(); }
  TimeMapConstIterator End() const { return m_TimeMap.end(); }
  // The last entry, End() for an empty map.
  TimeMapIterator Last()
  {
    return m_TimeMap.empty() ? m_TimeMap.end() : std::prev(m_TimeMap.end());
  }

  // Clears the vector and fills it with the entry times in increasing order.
  void GetTimeStamps(std::vector<double>& timeStamps) const;

  // Replaces the entries by new copies of the other's items, in time order.
  void DeepCopy(const ruvoTimeMap<T>* other);

protected:
  ruvoTimeMap() = default;

  // True when the filter takes the item; otherwise logs the refusal
  // ("cannot <action> item!") at `line`.
  bool CheckItemType(T* item, const char* action, int line) const;
  // Adds the item unless its time is taken; `hint` is where the search
  // starts. Releases the item when it is not stored.
  void AddItem(T* item, TimeMapIterator hint);
  void ReleaseAll();

  TimeMap m_TimeMap;
  ruvoString m_ItemTypeName;
};

// ---------------------------------------------------------------------------

template<class T>
void ruvoTimeMap<T>::Print(std::ostream& os, const int indent) const
{
  os << ruvoIndent(indent) << "Number of Items:" << GetNumberOfItems() << "\n";
  os << ruvoIndent(indent) << "Time Stamps: {";
  bool first = true;
  for (const auto& entry : m_TimeMap) {
    if (!first) {
      os << ", ";
    }
    os << entry.first;
    first = false;
  }
  os << "}\n";
}

template<class T>
bool ruvoTimeMap<T>::CheckItemType(T* item, const char* action, int line) const
{
  if (m_ItemTypeName.IsEmpty() || item->IsA(m_ItemTypeName.GetCStr())) {
    return true;
  }
  std::string message = "Unsupported Item type \"";
  message += item->GetTypeName();
  message += "\", allowed type is \"";
  message += m_ItemTypeName.GetCStr();
  message += "\": cannot ";
  message += action;
  message += " item!";
  ruvoLogError("Source\\Core\\ruvoTimeMapWIN", line, message.c_str());
  return false;
}

template<class T>
void ruvoTimeMap<T>::AddItem(T* item, TimeMapIterator hint)
{
  const double t = item->GetTimeStamp();
  item->Register(this);
  const std::size_t before = m_TimeMap.size();
  m_TimeMap.insert(hint, typename TimeMap::value_type(t, item));
  if (m_TimeMap.size() == before) {
    // Time already taken: the old entry stays.
    item->UnRegister(this);
  }
}

template<class T>
void ruvoTimeMap<T>::AppendItem(T* item)
{
  if (item == nullptr) {
    return;
  }
  if (CheckItemType(item, "Append", 217)) {
    AddItem(item, m_TimeMap.end());
  } else {
    item->Register(this);
    item->UnRegister(this);
  }
  Modified();
}

template<class T>
void ruvoTimeMap<T>::AppendAndSetItemTime(T* item)
{
  if (item == nullptr) {
    return;
  }
  item->SetTimeStamp(m_TimeMap.empty() ? 0.0 : m_TimeMap.rbegin()->first + 1.0);
  AppendItem(item);
}

template<class T>
void ruvoTimeMap<T>::PrependItem(T* item)
{
  if (item == nullptr) {
    return;
  }
  if (CheckItemType(item, "Prepend", 236)) {
    AddItem(item, m_TimeMap.begin());
  } else {
    item->Register(this);
    item->UnRegister(this);
  }
  Modified();
}

template<class T>
void ruvoTimeMap<T>::InsertItem(T* item)
{
  if (item == nullptr) {
    return;
  }
  if (!CheckItemType(item, "Insert", 254)) {
    item->Register(this);
    item->UnRegister(this);
    return;
  }
  item->Register(this);
  T*& slot = m_TimeMap[item->GetTimeStamp()];
  T* old = slot;
  slot = item;
  if (old != nullptr) {
    old->UnRegister(this);
  }
  Modified();
}

template<class T>
void ruvoTimeMap<T>::RemoveItem(TimeMapIterator it)
{
  if (it == m_TimeMap.end()) {
    return;
  }
  T* item = it->second;
  m_TimeMap.erase(it);
  if (item != nullptr) {
    item->UnRegister(this);
  }
  Modified();
}

template<class T>
void ruvoTimeMap<T>::ReleaseAll()
{
  TimeMap entries;
  entries.swap(m_TimeMap);
  for (auto& entry : entries) {
    if (entry.second != nullptr) {
      entry.second->UnRegister(this);
    }
  }
}

template<class T>
void ruvoTimeMap<T>::RemoveAllItems()
{
  ReleaseAll();
  Modified();
}

template<class T>
T* ruvoTimeMap<T>::GetItemByIndex(int i) const
{
  if (i < 0 || i >= GetNumberOfItems()) {
    return nullptr;
  }
  auto it = m_TimeMap.begin();
  std::advance(it, i);
  return it->second;
}

template<class T>
typename ruvoTimeMap<T>::TimeMapIterator ruvoTimeMap<T>::FindItemBefore(double t)
{
  if (m_TimeMap.empty()) {
    return m_TimeMap.end();
  }
  auto it = m_TimeMap.lower_bound(t);
  if (it == m_TimeMap.end()) {
    return std::prev(it);
  }
  if (it->first == t || it == m_TimeMap.begin()) {
    return it;
  }
  return std::prev(it);
}

template<class T>
T* ruvoTimeMap<T>::GetItemBefore(double t) const
{
  auto* self = const_cast<ruvoTimeMap<T>*>(this);
  auto it = self->FindItemBefore(t);
  return it != self->m_TimeMap.end() ? it->second : nullptr;
}

template<class T>
T* ruvoTimeMap<T>::GetItemByTimeStamp(double t) const
{
  auto it = m_TimeMap.find(t);
  return it != m_TimeMap.end() ? it->second : nullptr;
}

template<class T>
void ruvoTimeMap<T>::GetTimeStamps(std::vector<double>& timeStamps) const
{
  timeStamps.clear();
  timeStamps.reserve(m_TimeMap.size());
  for (const auto& entry : m_TimeMap) {
    timeStamps.push_back(entry.first);
  }
}

template<class T>
void ruvoTimeMap<T>::DeepCopy(const ruvoTimeMap<T>* other)
{
  RemoveAllItems();
  if (other == nullptr) {
    return;
  }
  for (const auto& entry : other->m_TimeMap) {
    T* source = entry.second;
    if (source == nullptr) {
      continue;
    }
    ruvoObject* instance = source->NewObjectInstance();
    T* copy = dynamic_cast<T*>(instance);
    if (copy == nullptr) {
      if (instance != nullptr) {
        instance->Delete();
      }
      continue;
    }
    copy->DeepCopy(source);
    AppendItem(copy);
  }
  Modified();
}

#endif
