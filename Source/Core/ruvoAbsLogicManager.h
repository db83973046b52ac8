#ifndef ruvoAbsLogicManager_h
#define ruvoAbsLogicManager_h

class ruvoObject;
class ruvoVME;

// The application's side of the framework: operations, nodes and dialogs
// tell the application through this interface that a node was selected,
// shown, modified or removed, or that the views need redrawing. An
// application makes one implementation the process-wide manager
// (ruvoSetLogicManager) and keeps it alive until the process ends;
// framework objects reach it through their ruvoServiceClient part and never
// delete it, so the destructor is protected and not virtual.
//
// The Reserved slots have no caller in the framework; they answer
// trivially unless an application gives them a meaning.
class ruvoAbsLogicManager
{
public:
  // Node notifications.
  virtual void VmeSelect(ruvoVME* node) = 0;
  virtual void Reserved2() {}
  virtual void VmeShow(ruvoVME* node, bool show) = 0;
  virtual void Reserved4() {}
  // The node is to leave the application's tree.
  virtual void VmeRemove(ruvoVME* node) = 0;
  // A node was removed from its parent.
  virtual void VmeRemoved() = 0;
  virtual void VmeModified(ruvoVME* node) = 0;
  virtual void VmeVisualModeChanged(ruvoVME* node) = 0;

  // Views.
  virtual void CameraUpdate() = 0;
  virtual void CameraReset() = 0;
  virtual void Reserved11() {}
  virtual void Reserved12() {}
  virtual bool Reserved13() { return false; }

  // Application queries.
  virtual const char* GetApplicationCode() = 0;
  virtual void Reserved15() {}
  virtual bool IsVMEExpanded(ruvoVME* node) = 0;
  virtual void Reserved17() {}
  virtual void Reserved18() {}
  // An optional helper object of the application; null when there is none.
  virtual ruvoObject* GetManagerObject() = 0;
  virtual ruvoObject* Reserved20() { return nullptr; }
  virtual ruvoObject* Reserved21() { return nullptr; }
  virtual const char* GetBuildName() = 0;
  virtual void Reserved23() {}
  virtual const char* GetFrameworkBuildName() = 0;
  virtual void Reserved25() {}

protected:
  ruvoAbsLogicManager() = default;
  ~ruvoAbsLogicManager() = default;
};

#endif
