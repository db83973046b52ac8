#ifndef ruvoObjectPointer_h
#define ruvoObjectPointer_h

#include <memory>

// Sole holder of a framework object that New made and that one owner frees
// (time maps, vectors, storages, samplers): Delete frees it with the holder.
// Reference-counted objects shared by several holders use ruvoAutoPointer;
// operations, made with new, use a plain std::unique_ptr.
struct ruvoObjectDelete
{
  template<class T>
  void operator()(T* object) const
  {
    object->Delete();
  }
};

template<class T>
using ruvoObjectPointer = std::unique_ptr<T, ruvoObjectDelete>;

#endif
