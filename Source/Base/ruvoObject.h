#ifndef ruvoObject_h
#define ruvoObject_h

#include <cstddef>
#include <cstring>
#include <ostream>
#include <typeinfo>

// Root of the framework classes: type name, type identity, type tests by
// identity and by name, virtual creation of a sibling and a printout.
//
// Creation and ownership, for every framework class:
// - Copy and assignment are deleted here, so no subclass can be copied;
//   subclasses need not say it again. Copies are made by the class's own
//   operations (DeepCopy, Copy, NewInstance).
// - A class's static New (and NewObjectInstance, NewInstance) makes a heap
//   object and sets its heap flag; nothing else sets it. Objects built in
//   place (members, locals) have no heap flag.
// - Reference-counted objects (ruvoReferenceCounted) on the heap are made
//   by New and released by their holders, never deleted; see that header.
// - Operations (ruvoOp) are not reference counted and have one owner; see
//   that header.
// - Other framework objects (node outputs, storages) are made by New and
//   have exactly one owner, which frees them, usually a ruvoObjectPointer.
//   Delete frees a heap object and refuses (and logs) one without the heap
//   flag.
// - Buffers are std::vector or std::unique_ptr<T[]>, never bare new T[n].
//
// Every class declares its type operations with ruvoTypeMacro (abstract
// classes) or ruvoObjectMacro (concrete classes, which adds New).
class ruvoObject
{
public:
  static const char* GetStaticTypeName() { return "ruvoObject"; }

  virtual ~ruvoObject();

  // Destroys and frees a heap object; an object not made by New is left
  // alone and the misuse is logged.
  virtual void Delete();

  virtual const char* GetTypeName() const { return "ruvoObject"; }
  virtual bool IsA(const std::type_info& type) const { return IsTypeOf(type); }
  virtual bool IsA(const char* name) const { return IsTypeOf(name); }
  virtual ruvoObject* NewObjectInstance() const = 0;
  virtual const std::type_info& GetTypeId() const { return typeid(ruvoObject); }
  virtual void Print(std::ostream& os, const int indent = 0) const;

  static bool IsTypeOf(const std::type_info& type) { return type == typeid(ruvoObject); }
  static bool IsTypeOf(const char* name)
  {
    return name != nullptr && std::strcmp(name, "ruvoObject") == 0;
  }
  static ruvoObject* SafeDownCast(ruvoObject* o) { return o; }

  bool GetHeapFlag() const { return m_HeapFlag; }

  // Framework objects live on the C heap.
  static void* operator new(std::size_t size);
  static void operator delete(void* p);
  static void* operator new(std::size_t /*size*/, void* where) { return where; }
  static void operator delete(void*, void*) {}

  ruvoObject(const ruvoObject&) = delete;
  ruvoObject& operator=(const ruvoObject&) = delete;

protected:
  ruvoObject() = default;

  // Marks an object made by New; nothing else sets the flag.
  static void MarkHeapObject(ruvoObject* o) { o->m_HeapFlag = true; }

  bool m_HeapFlag = false;
};

// Type operations of a framework class whose single framework base is
// `superclass`.
#define ruvoTypeMacro(thisClass, superclass)                                                       \
public:                                                                                            \
  typedef superclass Superclass;                                                                   \
  static const char* GetStaticTypeName()                                                           \
  {                                                                                                \
    return #thisClass;                                                                             \
  }                                                                                                \
  const char* GetTypeName() const override                                                         \
  {                                                                                                \
    return #thisClass;                                                                             \
  }                                                                                                \
  static bool IsTypeOf(const std::type_info& type)                                                 \
  {                                                                                                \
    return type == typeid(thisClass) || superclass::IsTypeOf(type);                                \
  }                                                                                                \
  static bool IsTypeOf(const char* name)                                                           \
  {                                                                                                \
    return (name != nullptr && std::strcmp(name, #thisClass) == 0) || superclass::IsTypeOf(name);  \
  }                                                                                                \
  bool IsA(const std::type_info& type) const override                                              \
  {                                                                                                \
    return thisClass::IsTypeOf(type);                                                              \
  }                                                                                                \
  bool IsA(const char* name) const override                                                        \
  {                                                                                                \
    return thisClass::IsTypeOf(name);                                                              \
  }                                                                                                \
  const std::type_info& GetTypeId() const override                                                 \
  {                                                                                                \
    return typeid(thisClass);                                                                      \
  }                                                                                                \
  static thisClass* SafeDownCast(ruvoObject* o)                                                    \
  {                                                                                                \
    return dynamic_cast<thisClass*>(o);                                                            \
  }                                                                                                \
  static const thisClass* SafeDownCast(const ruvoObject* o)                                        \
  {                                                                                                \
    return dynamic_cast<const thisClass*>(o);                                                      \
  }                                                                                                \
  thisClass* NewInstance() const                                                                   \
  {                                                                                                \
    return static_cast<thisClass*>(this->NewObjectInstance());                                     \
  }

// Type operations plus the static creator of a concrete class.
#define ruvoObjectMacro(thisClass, superclass)                                                     \
  ruvoTypeMacro(thisClass, superclass);                                                            \
  static thisClass* New()                                                                          \
  {                                                                                                \
    thisClass* o = new thisClass;                                                                  \
    ruvoObject::MarkHeapObject(o);                                                                 \
    return o;                                                                                      \
  }                                                                                                \
  ruvoObject* NewObjectInstance() const override                                                   \
  {                                                                                                \
    return thisClass::New();                                                                       \
  }

#endif
