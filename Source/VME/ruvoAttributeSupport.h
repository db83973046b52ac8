#ifndef ruvoAttributeSupport_h
#define ruvoAttributeSupport_h

#include "ruvoVME.h"

// The node's attribute `name` as a T; when the node has none of that class
// under the name, a new T is made and set there (replacing any other).
template<class T>
T* ruvoFindOrAddAttribute(ruvoVME* node, const char* name)
{
  T* attribute = T::SafeDownCast(node->GetAttribute(name));
  if (attribute == nullptr) {
    attribute = T::New();
    node->SetAttribute(name, attribute);
  }
  return attribute;
}

#endif
