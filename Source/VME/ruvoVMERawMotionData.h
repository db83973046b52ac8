#ifndef ruvoVMERawMotionData_h
#define ruvoVMERawMotionData_h

#include "ruvoVMEGroup.h"

// A group that holds raw motion data: a type of its own, everything else is
// the group's.
class ruvoVMERawMotionData : public ruvoVMEGroup
{
public:
  ruvoTypeMacro(ruvoVMERawMotionData, ruvoVMEGroup);

  static ruvoVMERawMotionData* New()
  {
    ruvoVMERawMotionData* o = new ruvoVMERawMotionData;
    ruvoObject::MarkHeapObject(o);
    return o;
  }
  ruvoObject* NewObjectInstance() const override { return ruvoVMERawMotionData::New(); }

  ~ruvoVMERawMotionData() override = default;

  // The group's picture.
  static const char* const* GetIcon() { return ruvoVMEGroup::GetIcon(); }

protected:
  ruvoVMERawMotionData() = default;
};

#endif
