#ifndef ruvoTestObjectPointer_h
#define ruvoTestObjectPointer_h

#include <memory>

// Sole holder of a framework object that New made and that is not reference
// counted (time maps, vectors, storages): Delete frees it with the holder.
struct ruvoTestObjectDelete
{
  template<class T>
  void operator()(T* object) const
  {
    object->Delete();
  }
};

template<class T>
using ruvoTestObjectPointer = std::unique_ptr<T, ruvoTestObjectDelete>;

#endif
