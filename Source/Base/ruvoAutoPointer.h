#ifndef ruvoAutoPointer_h
#define ruvoAutoPointer_h

// Smart pointer holding one reference to a reference-counted framework
// object: it registers what it is given and unregisters what it held. A
// copy takes a reference of its own; a move hands the reference over and
// leaves the source empty.
template<class T>
class ruvoAutoPointer
{
public:
  ruvoAutoPointer() = default;
  ruvoAutoPointer(T* object) { Set(object); }
  ruvoAutoPointer(const ruvoAutoPointer& other) { Set(other.m_Object); }
  ruvoAutoPointer(ruvoAutoPointer&& other) noexcept
    : m_Object(other.m_Object)
  {
    other.m_Object = nullptr;
  }
  ~ruvoAutoPointer() { UnRef(); }

  ruvoAutoPointer& operator=(const ruvoAutoPointer& other)
  {
    Set(other.m_Object);
    return *this;
  }
  ruvoAutoPointer& operator=(ruvoAutoPointer&& other) noexcept
  {
    if (this != &other) {
      T* taken = other.m_Object;
      other.m_Object = nullptr;
      UnRef();
      m_Object = taken;
    }
    return *this;
  }
  ruvoAutoPointer& operator=(T* object)
  {
    Set(object);
    return *this;
  }

  // Takes a reference to `object` (null allowed) and releases the old one.
  void Set(T* object)
  {
    if (object == m_Object) {
      return;
    }
    if (object) {
      object->Register(nullptr);
    }
    UnRef();
    m_Object = object;
  }

  // Releases the held reference, if any.
  void UnRef()
  {
    T* old = m_Object;
    m_Object = nullptr;
    if (old) {
      old->UnRegister(nullptr);
    }
  }

  T* GetPointer() const { return m_Object; }
  T* operator->() const { return m_Object; }
  T& operator*() const { return *m_Object; }
  operator T*() const { return m_Object; }

private:
  T* m_Object = nullptr;
};

#endif
