/*
 * Prints the type name, and lets Delete() free only objects that carry the heap flag.
 */
#include "ruvoObject.h"

#include "ruvoIndent.h"
#include "ruvoLog.h"

#include <cstdlib>
#include <new>

ruvoObject::~ruvoObject() = default;

void ruvoObject::Delete()
{
  if (!m_HeapFlag) {
    ruvoLogError(
      "Source\\Base\\ruvoObject", 46, "Trying to Delete a non-dynamically allocated object.");
    return;
  }
  delete this;
}

void ruvoObject::Print(std::ostream& os, const int indent) const
{
  os << ruvoIndent(indent) << "Object Type Name: " << GetTypeName() << std::endl;
}

void* ruvoObject::operator new(std::size_t size)
{
  // malloc(0) may return null, which would be mistaken for exhausted memory, so at least one byte
  // is requested.
  void* p = std::malloc(size ? size : 1);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  return p;
}

void ruvoObject::operator delete(void* p)
{
  std::free(p);
}
