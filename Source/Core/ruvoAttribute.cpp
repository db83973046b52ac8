/*
 * Copies, compares, prints and stores an attribute's name. MakeCopy creates the object through
 * NewObjectInstance and fills it through the virtual DeepCopy, so content that a subclass adds
 * there is copied too.
 */
#include "ruvoAttribute.h"

#include "ruvoIndent.h"
#include "ruvoStorageElement.h"

void ruvoAttribute::DeepCopy(const ruvoAttribute* other)
{
  if (other != nullptr && other != this) {
    m_Name = other->m_Name;
  }
}

ruvoAttribute* ruvoAttribute::MakeCopy() const
{
  ruvoObject* object = NewObjectInstance();
  ruvoAttribute* copy = ruvoAttribute::SafeDownCast(object);
  if (copy == nullptr) {
    // An object of another kind is deleted here, because the caller only sees null.
    if (object != nullptr) {
      object->Delete();
    }
    return nullptr;
  }
  copy->DeepCopy(this);
  return copy;
}

bool ruvoAttribute::Equals(const ruvoAttribute* other) const
{
  // The test is one-sided: a derived `other` can match, while the same pair compared the other way
  // round does not.
  return other != nullptr && other->IsA(GetTypeId()) && m_Name == other->m_Name;
}

void ruvoAttribute::Print(std::ostream& os, const int indent) const
{
  Superclass::Print(os, indent);
  os << ruvoIndent(indent) << "Name: " << m_Name.GetCStr() << "\n";
}

int ruvoAttribute::InternalStore(ruvoStorageElement* element)
{
  return element->StoreText("Name", m_Name.GetCStr());
}

int ruvoAttribute::InternalRestore(ruvoStorageElement* element)
{
  // Read into a local so that a failed restore keeps the old name.
  ruvoString name;
  int result = element->RestoreText("Name", name);
  if (result == 0) {
    m_Name = name;
  }
  return result;
}
