#ifndef ruvoTimeMapScalar_h
#define ruvoTimeMapScalar_h

#include "ruvoIndent.h"
#include "ruvoMTime.h"
#include "ruvoObject.h"

#include <cstring>
#include <iterator>
#include <map>
#include <ostream>
#include <vector>

// Ordered map from a time stamp to a plain value (the values of a scalar
// history). Keys compare exactly, one entry per time; the lookup rule is
// that of ruvoTimeMap. Every change marks the map modified. Not reference
// counted: its owner deletes it.
template<class T>
class ruvoTimeMapScalar
  : public ruvoObject
  , public ruvoTimeStamped
{
public:
  typedef ruvoObject Superclass;
  typedef std::map<double, T> TimeMap;
  typedef typename TimeMap::iterator TimeMapIterator;
  typedef typename TimeMap::const_iterator TimeMapConstIterator;

  // Type operations (written out: the type macros do not take templates).
  static const char* GetStaticTypeName() { return "ruvoTimeMapScalar"; }
  const char* GetTypeName() const override { return "ruvoTimeMapScalar"; }
  static bool IsTypeOf(const std::type_info& type)
  {
    return type == typeid(ruvoTimeMapScalar<T>) || ruvoObject::IsTypeOf(type);
  }
  static bool IsTypeOf(const char* name)
  {
    return (name != nullptr && std::strcmp(name, "ruvoTimeMapScalar") == 0) ||
           ruvoObject::IsTypeOf(name);
  }
  bool IsA(const std::type_info& type) const override
  {
    return ruvoTimeMapScalar<T>::IsTypeOf(type);
  }
  bool IsA(const char* name) const override { return ruvoTimeMapScalar<T>::IsTypeOf(name); }
  const std::type_info& GetTypeId() const override { return typeid(ruvoTimeMapScalar<T>); }
  static ruvoTimeMapScalar<T>* SafeDownCast(ruvoObject* o)
  {
    return dynamic_cast<ruvoTimeMapScalar<T>*>(o);
  }
  static ruvoTimeMapScalar<T>* New()
  {
    ruvoTimeMapScalar<T>* o = new ruvoTimeMapScalar<T>;
    ruvoObject::MarkHeapObject(o);
    return o;
  }
  ruvoObject* NewObjectInstance() const override { return ruvoTimeMapScalar<T>::New(); }

  ~ruvoTimeMapScalar() override = default;

  // "Number of Items:" with the count, then "Time Stamps: {t0, t1}".
  void Print(std::ostream& os, const int indent = 0) const override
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

  // Adds (t, value) unless an entry is at exactly t (the old value stays).
  virtual void AppendItem(double t, const T& value)
  {
    m_TimeMap.insert(m_TimeMap.end(), typename TimeMap::value_type(t, value));
    Modified();
  }
  virtual void PrependItem(double t, const T& value)
  {
    m_TimeMap.insert(m_TimeMap.begin(), typename TimeMap::value_type(t, value));
    Modified();
  }
  // Creates or overwrites the entry at t.
  virtual void InsertItem(double t, const T& value)
  {
    m_TimeMap[t] = value;
    Modified();
  }
  virtual void RemoveItem(TimeMapIterator it)
  {
    if (it == m_TimeMap.end()) {
      return;
    }
    m_TimeMap.erase(it);
    Modified();
  }
  virtual void RemoveAllItems()
  {
    m_TimeMap.clear();
    Modified();
  }

  int GetNumberOfItems() const { return static_cast<int>(m_TimeMap.size()); }

  // The entry at exactly t, End() when none.
  TimeMapIterator FindByTimeStamp(double t) { return m_TimeMap.find(t); }
  // The entry the lookup rule selects, End() for an empty map.
  TimeMapIterator FindItemBefore(double t)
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
  // The value the lookup rule selects; false (value untouched) when empty.
  bool GetItemBefore(double t, T& value)
  {
    auto it = FindItemBefore(t);
    if (it == m_TimeMap.end()) {
      return false;
    }
    value = it->second;
    return true;
  }

  TimeMapIterator Begin() { return m_TimeMap.begin(); }
  TimeMapIterator End() { return m_TimeMap.end(); }
  TimeMapConstIterator Begin() const { return m_TimeMap.begin(); }
  TimeMapConstIterator End() const { return m_TimeMap.end(); }

  // Clears the vector and fills it with the entry times in increasing order.
  void GetTimeStamps(std::vector<double>& timeStamps) const
  {
    timeStamps.clear();
    for (const auto& entry : m_TimeMap) {
      timeStamps.push_back(entry.first);
    }
  }

protected:
  ruvoTimeMapScalar() = default;

  TimeMap m_TimeMap;
};

#endif
