#ifndef ruvoReferenceCounted_h
#define ruvoReferenceCounted_h

#include "ruvoObject.h"

// A framework object with a reference count. New gives count 0; each holder
// calls Register when it takes the object and UnRegister when it lets it go;
// the UnRegister that brings the count to 0 or below frees it. Delete is
// UnRegister(nullptr). Objects not made by New refuse reference counting.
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
