// appCLILogic: the logic manager of the console tool. It answers every request
// of the framework without windows; only the removal of a node has an effect
// (the node leaves its tree).
#ifndef appCLILogic_h
#define appCLILogic_h

#include "ruvoAbsLogicManager.h"

class appCLILogic : public ruvoAbsLogicManager
{
public:
  appCLILogic() = default;

  void VmeSelect(ruvoVME*) override {}
  void VmeShow(ruvoVME*, bool) override {}
  void VmeRemove(ruvoVME* node) override;
  void VmeRemoved() override {}
  void VmeModified(ruvoVME*) override {}
  void VmeVisualModeChanged(ruvoVME*) override {}
  void CameraUpdate() override {}
  void CameraReset() override {}
  const char* GetApplicationCode() override { return "qvl"; }
  bool IsVMEExpanded(ruvoVME*) override { return true; }
  ruvoObject* GetManagerObject() override { return nullptr; }
  const char* GetBuildName() override { return "CLI_BUILD"; }
  const char* GetFrameworkBuildName() override { return "RUVO_BUILD"; }
};

#endif
