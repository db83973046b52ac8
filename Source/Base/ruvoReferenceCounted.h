#ifndef ruvoReferenceCounted_h
#define ruvoReferenceCounted_h

#include "ruvoObject.h"

// A framework object with a reference count. New gives count 0; each holder
// calls Register when it takes the object and UnRegister when it lets it go;
// the UnRegister that brings the count to 0 or below frees it. Delete is
// UnRegister(nullptr). Objects not made by New refuse reference counting.
//
// Ownership: a reference-counted heap object is made by New and never freed
// with delete (a plain member, such as a box's pose, is not counted and
// dies with its owner). Code that keeps one holds it in a ruvoAutoPointer
// (or, for VTK objects, a vtkSmartPointer), or pairs Register with
// UnRegister; an object made by New that nobody took is released with
// Delete. Framework containers (a node's children, attributes and pipes)
// register what they are given: an object handed straight from New to one
// needs no release of its own, and one held meanwhile by a ruvoAutoPointer
// is left to the container when the pointer goes.
class ruvoReferenceCounted : public ruvoObject
{
  ruvoTypeMacro(ruvoReferenceCounted, ruvoObject);

public:
  ~ruvoReferenceCounted() override;

  void Delete() override { UnRegister(nullptr); }
  virtual void UnRegister(void* owner);
  void Register(void* owner);

  int GetReferenceCount() const { return m_ReferenceCount; }

protected:
  ruvoReferenceCounted() = default;

  int m_ReferenceCount = 0;
};

#endif
