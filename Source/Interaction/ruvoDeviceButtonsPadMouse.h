#ifndef ruvoDeviceButtonsPadMouse_h
#define ruvoDeviceButtonsPadMouse_h

#include "ruvoDevice.h"

#include <vector>

class ruvoInteractorView;
class vtkRenderWindowInteractor;
class vtkRenderer;

// The mouse: a device fed by render-window hosts. Each host registers
// itself with the interactor it drives and the view it belongs to; the
// mouse remembers which registered host sent the latest event and where
// (display coordinates), so interactors can ask for the renderer under the
// pointer and for the view. The device event ids live here. Interface
// thread only; hosts unregister before they go.
class ruvoDeviceButtonsPadMouse : public ruvoDevice
{
public:
  ruvoObjectMacro(ruvoDeviceButtonsPadMouse, ruvoDevice);

  // The device event ids, allocated by name on first use: "BUTTON_DOWN",
  // "BUTTON_UP", "MOUSE_WHEEL" (data: the rotation, a double),
  // "MOUSE_2D_MOVE", "MOUSE_CHAR_EVENT" (a ruvoEvent, argument the key
  // code) and "MOUSE_DCLICK".
  static int GetButtonDownId();
  static int GetButtonUpId();
  static int GetMouseWheelId();
  static int GetMouse2DMoveId();
  static int GetMouseCharEventId();
  static int GetMouseDClickId();

  ~ruvoDeviceButtonsPadMouse() override;

  // Sources: `sender` is the pointer the host puts in its events. Registering
  // a sender again replaces its interactor and view.
  void RegisterRWI(void* sender, vtkRenderWindowInteractor* rwi, ruvoInteractorView* view);
  void UnregisterRWI(void* sender);

  // The host of the latest event (null when its sender is not registered),
  // that event's position and the host's view.
  vtkRenderWindowInteractor* GetRWI() const { return m_CurrentRWI; }
  ruvoInteractorView* GetView() const { return m_CurrentView; }
  void GetLastPosition(double position[2]) const;
  // The renderer under the latest position (coordinates truncated), null
  // without a host.
  vtkRenderer* GetRenderer() const;

  // Remembers the source and position of MCH_OUTPUT events, then passes
  // them on as input.
  void OnEvent(ruvoEventBase* event) override;

protected:
  ruvoDeviceButtonsPadMouse();

  struct Source
  {
    void* Sender;
    vtkRenderWindowInteractor* RWI;
    ruvoInteractorView* View;
  };
  std::vector<Source> m_Sources;
  vtkRenderWindowInteractor* m_CurrentRWI = nullptr;
  ruvoInteractorView* m_CurrentView = nullptr;
  void* m_CurrentSender = nullptr;
  double m_LastPosition[2] = { 0.0, 0.0 };
};

#endif
