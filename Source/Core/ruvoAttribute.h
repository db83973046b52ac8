#ifndef ruvoAttribute_h
#define ruvoAttribute_h

#include "ruvoReferenceCounted.h"
#include "ruvoStorable.h"
#include "ruvoString.h"

class ruvoStorageElement;

// Base of the named, persistent data a node carries besides its own data
// (tags, materials, ...). A node keeps its attributes by name, copies them
// with MakeCopy and compares them with Equals. The attribute stores its name
// as the nested text element "Name"; subclasses add their content after it.
// Only subclasses are created: NewObjectInstance of the base gives null.
class ruvoAttribute
  : public ruvoReferenceCounted
  , public ruvoStorable
{
  ruvoTypeMacro(ruvoAttribute, ruvoReferenceCounted);

public:
  ruvoObject* NewObjectInstance() const override { return nullptr; }

  // The attribute's name.
  void SetName(const char* name) { m_Name = name; }
  const char* GetName() const { return m_Name.GetCStr(); }

  // Copies the other's name; subclasses copy their content and call it.
  virtual void DeepCopy(const ruvoAttribute* other);
  // A new attribute of this class that deep-copied this one (count 0;
  // the caller registers or deletes it); null when the class cannot be
  // created.
  ruvoAttribute* MakeCopy() const;
  // True when `other` is of this attribute's class (or derived from it) and
  // has the same name.
  bool Equals(const ruvoAttribute* other) const;

  void Print(std::ostream& os, const int indent = 0) const override;

  // The nested "Name" element; restore gives 1 (name kept) when it is missing.
  int InternalStore(ruvoStorageElement* element) override;
  int InternalRestore(ruvoStorageElement* element) override;

protected:
  ruvoAttribute() = default;
  ~ruvoAttribute() override = default;

  ruvoString m_Name;
};

#endif
