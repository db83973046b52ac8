/*
 * Installs itself as the logic manager on construction and tallies removals, node modifications
 * and camera updates in public fields that start empty with each instance. Destruction sets the
 * manager to null and does not bring back an earlier one, so two instances must not overlap.
 */
#ifndef ruvoTestLogicManager_h
#define ruvoTestLogicManager_h

#include "ruvoAbsLogicManager.h"
#include "ruvoSetLogicManager.h"

#include <vector>

// A logic manager counting the notifications; set for one test's life.
class ruvoTestLogicManager : public ruvoAbsLogicManager
{
public:
  ruvoTestLogicManager() { ruvoSetLogicManager(this); }
  ~ruvoTestLogicManager() { ruvoSetLogicManager(nullptr); }
  ruvoTestLogicManager(const ruvoTestLogicManager&) = delete;
  ruvoTestLogicManager& operator=(const ruvoTestLogicManager&) = delete;

  void VmeSelect(ruvoVME*) override {}
  void VmeShow(ruvoVME*, bool) override {}
  void VmeRemove(ruvoVME*) override {}
  void VmeRemoved() override { ++Removed; }
  // Keeps one entry per call in call order, so a node modified twice appears twice; the pointers
  // are not owned.
  void VmeModified(ruvoVME* node) override { Modified.push_back(node); }
  void VmeVisualModeChanged(ruvoVME*) override {}
  void CameraUpdate() override { ++CameraUpdates; }
  void CameraReset() override {}
  const char* GetApplicationCode() override { return ""; }
  bool IsVMEExpanded(ruvoVME*) override { return Expanded; }
  ruvoObject* GetManagerObject() override { return nullptr; }
  const char* GetBuildName() override { return ""; }
  const char* GetFrameworkBuildName() override { return ""; }

  int Removed = 0;
  int CameraUpdates = 0;
  bool Expanded = false;
  std::vector<ruvoVME*> Modified;
};

#endif
