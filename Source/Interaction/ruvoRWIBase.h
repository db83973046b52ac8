#ifndef ruvoRWIBase_h
#define ruvoRWIBase_h

#include "ruvoString.h"

#include <vtkRenderWindowInteractor.h>
#include <vtkSmartPointer.h>
#include <vtkWeakPointer.h>

#include <map>
#include <memory>

#include <wx/timer.h>
#include <wx/window.h>

class ruvoDeviceButtonsPadMouse;
class ruvoInteractorView;
class vtkGenericOpenGLRenderWindow;
class vtkImageAppend;
class vtkPNGWriter;
class vtkRenderWindow;
class vtkWindowToImageFilter;
class wxGLCanvas;
class wxGLContext;

// The window a view renders in: a wx child window that is also the VTK
// interactor of the view's render window. The render window draws into an
// OpenGL canvas that fills the window, through a context the host owns; the
// render window must be a vtkGenericOpenGLRenderWindow (NewRenderWindow
// makes one). The host turns mouse, key, size, paint and timer events into
// framework interaction events for its mouse device (framework mode) or
// into VTK interactor events for the interactor style (VTK mode, while a
// style is set); display y grows upward from the bottom row. It drives VTK
// timers with wx timers and records stereo movie frames as PNG files.
//
// A host made with the window constructor belongs to its wx parent (or to
// whoever deletes it); its VTK reference count starts at 1 for that owner.
// One made by New has no window and is released with Delete. The mouse
// device and the view are borrowed. Interface thread only.
class ruvoRWIBase
  : public wxWindow
  , public vtkRenderWindowInteractor
{
public:
  vtkTypeMacro(ruvoRWIBase, vtkRenderWindowInteractor);
  static ruvoRWIBase* New();

  // A host without a window.
  ruvoRWIBase();
  // The child window, created hidden.
  ruvoRWIBase(wxWindow* parent,
              wxWindowID id = -1,
              const wxPoint& position = wxDefaultPosition,
              const wxSize& size = wxDefaultSize,
              long style = wxWANTS_CHARS,
              const wxString& name = "panel");
  ~ruvoRWIBase() override;

  // A render window this host can draw into (the caller owns it).
  static vtkRenderWindow* NewRenderWindow();

  // The mouse device that receives the framework events (borrowed).
  void SetMouse(ruvoDeviceButtonsPadMouse* mouse);
  ruvoDeviceButtonsPadMouse* GetMouse() const { return m_Mouse; }
  // The view the host belongs to, handed to interactors through the mouse.
  void SetInteractorView(ruvoInteractorView* view);
  ruvoInteractorView* GetInteractorView() const { return m_View; }

  // Whether the render window has been bound to this host's window.
  bool HasNativeWindow() const { return m_AttachedWindow != nullptr; }
  // Whether the render window can draw now (its context is ready).
  bool IsRenderingReady() const { return m_GLStarted; }
  // Height and width from the last size event (y of VTK = Height - y - 1).
  int GetWindowWidth() const { return m_Width; }
  int GetWindowHeight() const { return m_Height; }
  bool GetUseVTKEvents() const { return m_UseVTKEvents; }

  // Stereo movie: frames "movie_%05d.png" in the folder, one per pointer
  // motion while a button is held during recording and one per
  // SaveStereoFrame; the counter is never reset. A frame leaves the render
  // window's stereo type as it was.
  void SetStereoMovieDirectory(const char* folder);
  const char* GetStereoMovieDirectory() const { return m_StereoMovieDirectory.GetCStr(); }
  void SetStereoMovieRecording(bool on);
  bool GetStereoMovieRecording() const { return m_Recording; }
  void SaveStereoFrame();
  int GetStereoFrameCounter() const { return m_FrameCounter; }

  // vtkRenderWindowInteractor.
  void Initialize() override;
  void Start() override;
  void Enable() override;
  void Disable() override;
  void UpdateSize(int width, int height) override;
  int CreateTimer(int timerType) override;
  int DestroyTimer() override;
  using vtkRenderWindowInteractor::DestroyTimer;
  void SetInteractorStyle(vtkInteractorObserver* style) override;

  // The cursor shows over the canvas too.
  bool SetCursor(const wxCursor& cursor) override;

  // Both bases have sizes; the window's are meant unless qualified.
  using wxWindow::GetSize;
  using wxWindow::SetSize;

  // Event handlers.
  virtual void OnLeftMouseDoubleClick(wxMouseEvent& event);
  virtual void OnLeftMouseButtonDown(wxMouseEvent& event);
  virtual void OnLeftMouseButtonUp(wxMouseEvent& event);
  virtual void OnMiddleMouseButtonDown(wxMouseEvent& event);
  virtual void OnMiddleMouseButtonUp(wxMouseEvent& event);
  virtual void OnRightMouseButtonDown(wxMouseEvent& event);
  virtual void OnRightMouseButtonUp(wxMouseEvent& event);
  virtual void OnMouseMotion(wxMouseEvent& event);
  virtual void OnMouseWheel(wxMouseEvent& event);
  virtual void OnTimer(wxTimerEvent& event);
  virtual void OnKeyDown(wxKeyEvent& event);
  virtual void OnKeyUp(wxKeyEvent& event);
  virtual void OnChar(wxKeyEvent& event);
  virtual void OnSize(wxSizeEvent& event);
  virtual void OnIdle(wxIdleEvent& event);
  virtual void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);

protected:
  class VTKTimer;

  int InternalCreateTimer(int timerId, int timerType, unsigned long duration) override;
  int InternalDestroyTimer(int platformTimerId) override;
  void OnVTKTimer(int vtkTimerId);

  void SetDefaults();
  // The mouse when it is still alive.
  ruvoDeviceButtonsPadMouse* LiveMouse() const;
  void PressSteps(wxMouseEvent& event,
                  int id,
                  int button,
                  void (vtkRenderWindowInteractor::*vtk)());
  void ReleaseSteps(wxMouseEvent& event,
                    int id,
                    int button,
                    void (vtkRenderWindowInteractor::*vtk)());
  // The VTK event (when given) in VTK mode, the framework event otherwise.
  void SendMouse(const wxMouseEvent& event,
                 int id,
                 int button,
                 void (vtkRenderWindowInteractor::*vtk)(),
                 void* data = nullptr);

  // Binding of the render window to the canvas and its context.
  void AttachRenderWindow();
  void DetachRenderWindow();
  void StartRenderingIfReady();
  bool CanMakeCurrent() const;
  void MakeCurrentCallback(vtkObject* caller, unsigned long event, void* data);
  void IsCurrentCallback(vtkObject* caller, unsigned long event, void* data);
  void FrameCallback(vtkObject* caller, unsigned long event, void* data);
  void ForwardCanvasMouse(wxMouseEvent& event);
  void ForwardCanvasKey(wxKeyEvent& event);
  void OnCanvasPaint(wxPaintEvent& event);
  void PaintRender();

  int m_Width;
  int m_Height;
  wxTimer m_Timer;
  ruvoString m_StereoMovieDirectory;
  int m_FrameCounter;
  bool m_Recording;
  bool m_ButtonHeld;
  vtkSmartPointer<vtkWindowToImageFilter> m_LeftFilter;
  vtkSmartPointer<vtkWindowToImageFilter> m_RightFilter;
  vtkSmartPointer<vtkImageAppend> m_Append;
  vtkSmartPointer<vtkPNGWriter> m_Writer;
  ruvoDeviceButtonsPadMouse* m_Mouse;
  ruvoInteractorView* m_View;
  bool m_UseVTKEvents;
  int m_LastMotion[2];

  wxGLCanvas* m_Canvas;
  std::unique_ptr<wxGLContext> m_Context;
  void* m_NativeContext;
  vtkWeakPointer<vtkGenericOpenGLRenderWindow> m_AttachedWindow;
  unsigned long m_ObserverTags[3];
  bool m_GLStarted;
  bool m_OwnedByWindow;

  std::map<int, std::unique_ptr<VTKTimer>> m_VTKTimers;
  int m_NextPlatformTimerId;

private:
  wxDECLARE_DYNAMIC_CLASS(ruvoRWIBase);
  wxDECLARE_EVENT_TABLE();
  ruvoRWIBase(const ruvoRWIBase&) = delete;
  void operator=(const ruvoRWIBase&) = delete;
};

#endif
