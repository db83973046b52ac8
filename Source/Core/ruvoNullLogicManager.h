#ifndef ruvoNullLogicManager_h
#define ruvoNullLogicManager_h

#include "ruvoAbsLogicManager.h"

// A logic manager that does nothing: notifications are dropped, queries
// answer false, null or the empty text. ruvoServiceClient hands out the
// process-wide instance while the application has set no manager, so
// framework code runs without one; applications and tests may derive from
// it to answer only what they need.
class ruvoNullLogicManager : public ruvoAbsLogicManager
{
public:
  ruvoNullLogicManager() = default;
  virtual ~ruvoNullLogicManager() = default;

  // The instance used while no manager is set; lives until the process ends.
  static ruvoNullLogicManager* GetInstance();

  void VmeSelect(ruvoVME*) override {}
  void VmeShow(ruvoVME*, bool) override {}
  void VmeRemove(ruvoVME*) override {}
  void VmeRemoved() override {}
  void VmeModified(ruvoVME*) override {}
  void VmeVisualModeChanged(ruvoVME*) override {}
  void CameraUpdate() override {}
  void CameraReset() override {}
  const char* GetApplicationCode() override { return ""; }
  bool IsVMEExpanded(ruvoVME*) override { return false; }
  ruvoObject* GetManagerObject() override { return nullptr; }
  const char* GetBuildName() override { return ""; }
  const char* GetFrameworkBuildName() override { return ""; }
};

#endif
