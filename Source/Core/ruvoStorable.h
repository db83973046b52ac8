#ifndef ruvoStorable_h
#define ruvoStorable_h

class ruvoStorageElement;

// Interface of everything that writes itself into, and reads itself back
// from, one element of a storage document. Callers use Store / Restore;
// implementing classes provide InternalStore / InternalRestore (0 success,
// non-zero failure) and may call their base class's versions from them.
// An object whose storable flag is cleared is skipped by the element's
// object-store operations. The interface owns nothing and is never deleted
// through: owners delete implementing objects through their own classes.
class ruvoStorable
{
public:
  int Store(ruvoStorageElement* element) { return InternalStore(element); }
  int Restore(ruvoStorageElement* element) { return InternalRestore(element); }

  // Whether the object-store operations write this object (true by default).
  bool IsStorable() const { return m_Storable; }
  void SetStorable(bool storable) { m_Storable = storable; }

  virtual int InternalStore(ruvoStorageElement* element) = 0;
  virtual int InternalRestore(ruvoStorageElement* element) = 0;

protected:
  ruvoStorable() = default;
  ruvoStorable(const ruvoStorable&) = default;
  ruvoStorable& operator=(const ruvoStorable&) = default;
  // Not virtual on purpose: nobody deletes through this interface.
  ~ruvoStorable() = default;

  bool m_Storable = true;
};

#endif
