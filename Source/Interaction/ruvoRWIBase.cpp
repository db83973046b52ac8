/*
 * Connects wx windowing to VTK rendering and interaction. Input lands on the OpenGL canvas, is
 * re-sent to the host as copies, and passes through the event table to handlers that end in either
 * a VTK interactor event or a framework event, chosen by m_UseVTKEvents. Painting drives the other
 * path: the first paint initialises the interactor and attaches the render window, later paints
 * start OpenGL once the canvas is on screen, and VTK calls back through observers to make the
 * context current and to swap buffers. The render window's graphics resources must be released
 * before m_Context goes.
 */
#include "ruvoRWIBase.h"

#include "ruvoDeviceButtonsPadMouse.h"
#include "ruvoEvent.h"
#include "ruvoEventInteraction.h"
#include "ruvoGLCurrentContext.h"
#include "ruvoIds.h"
#include "ruvoLog.h"
#include "vtkRUVOLogOutputWindow.h"

#include <vtkAutoInit.h>
#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkImageAppend.h>
#include <vtkInteractorObserver.h>
#include <vtkPNGWriter.h>
#include <vtkRenderWindow.h>
#include <vtkWindowToImageFilter.h>

#include <cstdio>
#include <string>

#include <wx/dcclient.h>
#include <wx/filefn.h>
#include <wx/glcanvas.h>

// The OpenGL renderers and the interactor styles register their factory
// overrides with VTK wherever a host is linked in.
VTK_MODULE_INIT(vtkRenderingOpenGL2);
VTK_MODULE_INIT(vtkInteractionStyle);

namespace {
// The event table routes this id to OnTimer. Ids handed out for VTK timers start one above it.
constexpr int kTimerId = 1001;
// Initialize uses this for a width or height that the render window reports as zero or less.
constexpr int kDefaultSize = 300;
} // namespace

// A wx timer that fires one VTK timer.
class ruvoRWIBase::VTKTimer : public wxTimer
{
public:
  // The host pointer stays valid because the host owns these timers in m_VTKTimers and clears the
  // map in its destructor.
  VTKTimer(ruvoRWIBase* host, int vtkTimerId)
    : m_Host(host)
    , m_VTKTimerId(vtkTimerId)
  {
  }
  // Overriding Notify bypasses the wx event queue, so these ticks do not reach OnTimer or need an
  // event table entry.
  void Notify() override { m_Host->OnVTKTimer(m_VTKTimerId); }

private:
  ruvoRWIBase* m_Host;
  int m_VTKTimerId;
};

wxIMPLEMENT_DYNAMIC_CLASS(ruvoRWIBase, wxWindow);

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoRWIBase, wxWindow)
  EVT_PAINT(ruvoRWIBase::OnPaint)
  EVT_ERASE_BACKGROUND(ruvoRWIBase::OnEraseBackground)
  EVT_LEFT_DCLICK(ruvoRWIBase::OnLeftMouseDoubleClick)
  EVT_LEFT_DOWN(ruvoRWIBase::OnLeftMouseButtonDown)
  EVT_LEFT_UP(ruvoRWIBase::OnLeftMouseButtonUp)
  EVT_MIDDLE_DOWN(ruvoRWIBase::OnMiddleMouseButtonDown)
  EVT_MIDDLE_UP(ruvoRWIBase::OnMiddleMouseButtonUp)
  EVT_MOUSEWHEEL(ruvoRWIBase::OnMouseWheel)
  EVT_RIGHT_DOWN(ruvoRWIBase::OnRightMouseButtonDown)
  EVT_RIGHT_UP(ruvoRWIBase::OnRightMouseButtonUp)
  EVT_MOTION(ruvoRWIBase::OnMouseMotion)
  EVT_TIMER(kTimerId, ruvoRWIBase::OnTimer)
  EVT_KEY_DOWN(ruvoRWIBase::OnKeyDown)
  EVT_KEY_UP(ruvoRWIBase::OnKeyUp)
  EVT_CHAR(ruvoRWIBase::OnChar)
  EVT_SIZE(ruvoRWIBase::OnSize)
  EVT_IDLE(ruvoRWIBase::OnIdle)
  EVT_MOUSE_CAPTURE_LOST(ruvoRWIBase::OnMouseCaptureLost)
wxEND_EVENT_TABLE()
  // clang-format on

  ruvoRWIBase* ruvoRWIBase::New()
{
  // The default constructor already initialised the VTK object base.
  return new ruvoRWIBase;
}

// Without a window m_Canvas stays null, so AttachRenderWindow returns early and CanMakeCurrent is
// false.
ruvoRWIBase::ruvoRWIBase()
  : m_Timer(this, kTimerId)
{
  // Done in the constructor so that hosts made by plain new or by wx's dynamic class creation are
  // covered as well as those from New.
  InitializeObjectBase();
  SetDefaults();
  m_OwnedByWindow = false;
}

ruvoRWIBase::ruvoRWIBase(wxWindow* parent,
                         wxWindowID id,
                         const wxPoint& position,
                         const wxSize& size,
                         long style,
                         const wxString& name)
  : wxWindow(parent, id, position, size, style, name)
  , m_Timer(this, kTimerId)
{
  InitializeObjectBase();
  // Must come before the canvas is created, because it sets m_Canvas to null.
  SetDefaults();
  // The wx parent owns this host; its VTK reference is that owner's.
  m_OwnedByWindow = true;

  wxGLAttributes display;
  display.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
  // Falls back to the platform's default attributes when a double-buffered RGBA format with 24
  // depth bits is not available. Reset is needed first, since the list has already been ended.
  if (!wxGLCanvas::IsDisplaySupported(display)) {
    display.Reset();
    display.PlatformDefaults().Defaults().EndList();
  }
  // The canvas is a wx child and is destroyed with the host, so m_Canvas is not an owning pointer.
  // wxWANTS_CHARS lets it receive keys such as Tab and the arrows that wx would otherwise use for
  // navigation.
  m_Canvas = new wxGLCanvas(this, display, wxID_ANY, wxPoint(0, 0), GetClientSize(), wxWANTS_CHARS);
  // The canvas covers the host: its input is the host's input.
  for (const wxEventTypeTag<wxMouseEvent>& type : { wxEVT_LEFT_DOWN,
                                                    wxEVT_LEFT_UP,
                                                    wxEVT_LEFT_DCLICK,
                                                    wxEVT_MIDDLE_DOWN,
                                                    wxEVT_MIDDLE_UP,
                                                    wxEVT_RIGHT_DOWN,
                                                    wxEVT_RIGHT_UP,
                                                    wxEVT_MOTION,
                                                    wxEVT_MOUSEWHEEL }) {
    m_Canvas->Bind(type, &ruvoRWIBase::ForwardCanvasMouse, this);
  }
  for (const wxEventTypeTag<wxKeyEvent>& type : { wxEVT_KEY_DOWN, wxEVT_KEY_UP, wxEVT_CHAR }) {
    m_Canvas->Bind(type, &ruvoRWIBase::ForwardCanvasKey, this);
  }
  // The canvas hides the host's own surface, so most repaints arrive here rather than at OnPaint.
  m_Canvas->Bind(wxEVT_PAINT, &ruvoRWIBase::OnCanvasPaint, this);
  // Handling the event without Skip stops the default background erase, which would flicker under
  // the OpenGL image.
  m_Canvas->Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  // The owner has to show the host. Until then CanMakeCurrent is false and OpenGL does not start.
  Hide();
}

// Shared by both constructors. It leaves m_OwnedByWindow alone, which each constructor sets
// afterwards. The size of 10 by 10 holds only until the first size event.
void ruvoRWIBase::SetDefaults()
{
  vtkRUVOLogOutputWindow::Install();
  m_Width = 10;
  m_Height = 10;
  m_FrameCounter = 0;
  m_Recording = false;
  m_ButtonHeld = false;
  m_Mouse = nullptr;
  m_View = nullptr;
  m_UseVTKEvents = false;
  m_LastMotion[0] = m_LastMotion[1] = 0;
  m_Canvas = nullptr;
  m_NativeContext = nullptr;
  m_ObserverTags[0] = m_ObserverTags[1] = m_ObserverTags[2] = 0;
  m_GLStarted = false;
  // The first VTK timer gets platform id 1002, clear of kTimerId at 1001.
  m_NextPlatformTimerId = kTimerId + 1;
  // Framework mode until a style is set: the default VTK style goes.
  vtkRenderWindowInteractor::SetInteractorStyle(nullptr);
}

// The order matters: timers stop before anything they could call into is torn down, the capture
// filters drop their inputs, the render window is detached while its context exists, and the
// context goes last.
ruvoRWIBase::~ruvoRWIBase()
{
  m_Timer.Stop();
  m_VTKTimers.clear();
  if (GetHandle() != nullptr && HasCapture()) {
    ReleaseMouse();
  }
  if (ruvoDeviceButtonsPadMouse* mouse = LiveMouse()) {
    mouse->UnregisterRWI(this);
  }
  m_LeftFilter = nullptr;
  m_RightFilter = nullptr;
  m_Append = nullptr;
  m_Writer = nullptr;
  DetachRenderWindow();
  // Extra reference: the render window lets go of this interactor without
  // destroying it a second time.
  Register(nullptr);
  if (RenderWindow != nullptr && RenderWindow->GetInteractor() == this) {
    RenderWindow->SetInteractor(nullptr);
  }
  SetRenderWindow(nullptr);
  // Takes back the extra reference added above. For a window-owned host still set on its render
  // window the count runs 1 for the owner, 2 with the render window, 3 with the extra one, 2 after
  // SetInteractor(nullptr), 1 here and 0 after the owner's share. VTK warns when an object is
  // destroyed with a count above 0.
  int count = GetReferenceCount() - 1;
  if (m_OwnedByWindow && count > 0) {
    // The wx owner's reference ends with the window.
    --count;
  }
  SetReferenceCount(count);
  m_Context.reset();
}

// This render window class creates no native window or context. It asks for them through events,
// which the observers added in AttachRenderWindow answer.
vtkRenderWindow* ruvoRWIBase::NewRenderWindow()
{
  return vtkGenericOpenGLRenderWindow::New();
}

// m_Mouse is borrowed and may outlast its device, so calls to the device go through this lookup
// instead of the raw pointer. Null means no device was set or it is no longer known.
ruvoDeviceButtonsPadMouse* ruvoRWIBase::LiveMouse() const
{
  if (m_Mouse == nullptr) {
    return nullptr;
  }
  return ruvoDevice::FromSender(static_cast<ruvoDevice*>(m_Mouse)) != nullptr ? m_Mouse : nullptr;
}

void ruvoRWIBase::SetMouse(ruvoDeviceButtonsPadMouse* mouse)
{
  // The old device lets go of the host before the new one is registered. Passing null just
  // disconnects.
  if (ruvoDeviceButtonsPadMouse* old = LiveMouse()) {
    old->UnregisterRWI(this);
  }
  m_Mouse = mouse;
  if (mouse != nullptr) {
    mouse->RegisterRWI(this, this, m_View);
  }
}

void ruvoRWIBase::SetInteractorView(ruvoInteractorView* view)
{
  m_View = view;
  // Registers again so the device learns the new view. Together with SetMouse, which passes the
  // current view, this lets the two setters be called in either order.
  if (ruvoDeviceButtonsPadMouse* mouse = LiveMouse()) {
    mouse->RegisterRWI(this, this, m_View);
  }
}

bool ruvoRWIBase::SetCursor(const wxCursor& cursor)
{
  if (m_Canvas != nullptr) {
    m_Canvas->SetCursor(cursor);
  }
  return wxWindow::SetCursor(cursor);
}

// ---------------------------------------------------------------------------
// Render window binding

bool ruvoRWIBase::CanMakeCurrent() const
{
  // The context exists only after AttachRenderWindow has run. IsShownOnScreen also checks the
  // parents, so a hidden parent holds back drawing even if the canvas itself is shown.
  return m_Canvas != nullptr && m_Context != nullptr && m_Context->IsOK() &&
         m_Canvas->IsShownOnScreen();
}

void ruvoRWIBase::AttachRenderWindow()
{
  // Also returns when both are null, so a host with nothing to bind does no work.
  if (RenderWindow == m_AttachedWindow.GetPointer() || m_Canvas == nullptr) {
    return;
  }
  // The old window's observers must go first, because m_ObserverTags has room for one window only.
  DetachRenderWindow();
  vtkGenericOpenGLRenderWindow* window = vtkGenericOpenGLRenderWindow::SafeDownCast(RenderWindow);
  if (window == nullptr) {
    ruvoLogMessage("ruvoRWIBase: the render window must be a vtkGenericOpenGLRenderWindow "
                   "(ruvoRWIBase::NewRenderWindow); it is not drawn.");
    return;
  }
  // The context belongs to the host and is reused when another render window is attached. A 3.2
  // core profile is tried first, then the canvas's default. If both fail the window is still
  // attached, but CanMakeCurrent stays false.
  if (m_Context == nullptr) {
    wxGLContextAttrs core;
    core.PlatformDefaults().CoreProfile().OGLVersion(3, 2).EndList();
    m_Context = std::make_unique<wxGLContext>(m_Canvas, nullptr, &core);
    if (!m_Context->IsOK()) {
      m_Context = std::make_unique<wxGLContext>(m_Canvas);
    }
    if (!m_Context->IsOK()) {
      ruvoLogMessage("ruvoRWIBase: no OpenGL context for the render window.");
    }
  }
  m_AttachedWindow = window;
  // Nothing is drawn until the canvas is on screen with a current context.
  window->SetReadyForRendering(false);
  window->SetSupportsOpenGL(1);
  window->SetIsDirect(1);
  window->SetOwnContext(1);
  // The tags are kept so that DetachRenderWindow can remove these three observers from a window
  // that may outlive the host.
  m_ObserverTags[0] = window->AddObserver(
    vtkCommand::WindowMakeCurrentEvent, this, &ruvoRWIBase::MakeCurrentCallback);
  m_ObserverTags[1] =
    window->AddObserver(vtkCommand::WindowIsCurrentEvent, this, &ruvoRWIBase::IsCurrentCallback);
  m_ObserverTags[2] =
    window->AddObserver(vtkCommand::WindowFrameEvent, this, &ruvoRWIBase::FrameCallback);
  // A window-backed render window has the window's size.
  const wxSize client = GetClientSize();
  if (client.x > 0 && client.y > 0) {
    window->SetSize(client.x, client.y);
  }
}

void ruvoRWIBase::DetachRenderWindow()
{
  // A weak pointer, so it is null both when nothing was attached and when the window has already
  // been destroyed.
  vtkGenericOpenGLRenderWindow* window = m_AttachedWindow.GetPointer();
  if (window == nullptr) {
    m_AttachedWindow = nullptr;
    return;
  }
  // Finalize frees OpenGL objects, which works only with the context they were created in current.
  if (m_GLStarted && CanMakeCurrent()) {
    // Its graphics resources go while their context still exists.
    m_Context->SetCurrent(*m_Canvas);
    // Refreshed before Finalize so that IsCurrentCallback answers yes while the resources are
    // released.
    m_NativeContext = ruvoGetCurrentGLContext();
    window->Finalize();
  }
  window->SetReadyForRendering(false);
  for (unsigned long tag : m_ObserverTags) {
    window->RemoveObserver(tag);
  }
  m_ObserverTags[0] = m_ObserverTags[1] = m_ObserverTags[2] = 0;
  m_AttachedWindow = nullptr;
  m_GLStarted = false;
}

// Can be called repeatedly: it does nothing once started. When the canvas is not yet on screen or
// the context cannot be made current, m_GLStarted stays false and the next paint tries again.
void ruvoRWIBase::StartRenderingIfReady()
{
  vtkGenericOpenGLRenderWindow* window = m_AttachedWindow.GetPointer();
  if (window == nullptr || m_GLStarted || !CanMakeCurrent()) {
    return;
  }
  if (!m_Context->SetCurrent(*m_Canvas)) {
    return;
  }
  // Recorded before VTK initialises, because IsCurrentCallback compares against it.
  m_NativeContext = ruvoGetCurrentGLContext();
  window->SetReadyForRendering(true);
  window->InitializeFromCurrentContext();
  window->Start();
  m_GLStarted = true;
}

void ruvoRWIBase::MakeCurrentCallback(vtkObject* /*caller*/,
                                      unsigned long /*event*/,
                                      void* /*data*/)
{
  // On failure m_NativeContext keeps its old value, and IsCurrentCallback then reports whether
  // that context is current.
  if (CanMakeCurrent() && m_Context->SetCurrent(*m_Canvas)) {
    m_NativeContext = ruvoGetCurrentGLContext();
  }
}

void ruvoRWIBase::IsCurrentCallback(vtkObject* /*caller*/, unsigned long /*event*/, void* data)
{
  // VTK passes a bool to be filled in. The null test matters: with no context recorded and none
  // current, both handles would be null and compare equal.
  bool* current = static_cast<bool*>(data);
  *current = m_NativeContext != nullptr && ruvoGetCurrentGLContext() == m_NativeContext;
}

void ruvoRWIBase::FrameCallback(vtkObject* /*caller*/, unsigned long /*event*/, void* /*data*/)
{
  // The render window does not own the canvas, so the finished frame has to be shown by the host.
  if (CanMakeCurrent()) {
    m_Canvas->SwapBuffers();
  }
}

// ---------------------------------------------------------------------------
// vtkRenderWindowInteractor

void ruvoRWIBase::Initialize()
{
  // Initialized stays 0 here, so the next paint with a render window comes back to this method.
  if (RenderWindow == nullptr) {
    return;
  }
  // The only place that attaches. After Initialized is set, PaintRender no longer calls
  // Initialize, so a render window set later needs an explicit Initialize.
  AttachRenderWindow();
  int* size = RenderWindow->GetSize();
  // Each dimension falls back on its own: a reported 640 by 0 becomes 640 by 300.
  int width = size[0] > 0 ? size[0] : kDefaultSize;
  int height = size[1] > 0 ? size[1] : kDefaultSize;
  RenderWindow->SetSize(width, height);
  Enable();
  StartRenderingIfReady();
  Size[0] = width;
  Size[1] = height;
  Initialized = 1;
}

void ruvoRWIBase::Start()
{
  // The wx main loop dispatches the events, so this returns at once instead of blocking as VTK's
  // own interactors do.
  ruvoLogMessage("ruvoRWIBase::Start() interactor cannot control event loop.");
}

void ruvoRWIBase::Enable()
{
  // Changes only VTK's flag. The wx window stays enabled, and the input and timer handlers test
  // the flag themselves.
  Enabled = 1;
  Modified();
}

void ruvoRWIBase::Disable()
{
  Enabled = 0;
  Modified();
}

void ruvoRWIBase::UpdateSize(int width, int height)
{
  if (width == Size[0] && height == Size[1]) {
    return;
  }
  // Without a render window Size is left unchanged, so the same size is not mistaken for already
  // applied later on.
  if (RenderWindow != nullptr) {
    Size[0] = width;
    Size[1] = height;
    RenderWindow->SetSize(width, height);
  }
}

int ruvoRWIBase::CreateTimer(int /*timerType*/)
{
  // One tick after 10 ms, delivered to OnTimer. It does not repeat, so continued ticks need
  // another call, and DestroyTimer has nothing to stop.
  m_Timer.StartOnce(10);
  return 1;
}

int ruvoRWIBase::DestroyTimer()
{
  return 1;
}

int ruvoRWIBase::InternalCreateTimer(int timerId, int timerType, unsigned long duration)
{
  // Two ids are in play: the platform id returned here keys the map, as in 1002 then 1003, while
  // the VTK id stays in the timer and is reported with each tick. A one-shot timer keeps its map
  // entry until it is destroyed.
  const int platformId = m_NextPlatformTimerId++;
  auto timer = std::make_unique<VTKTimer>(this, timerId);
  timer->Start(static_cast<int>(duration), timerType == OneShotTimer);
  m_VTKTimers[platformId] = std::move(timer);
  return platformId;
}

int ruvoRWIBase::InternalDestroyTimer(int platformTimerId)
{
  // Erasing the entry destroys the wx timer, which also stops it. An unknown id returns 0.
  return m_VTKTimers.erase(platformTimerId) > 0 ? 1 : 0;
}

void ruvoRWIBase::OnVTKTimer(int vtkTimerId)
{
  // In framework mode the ticks are dropped, but the wx timers keep running.
  if (!Enabled || !m_UseVTKEvents) {
    return;
  }
  int id = vtkTimerId;
  // Observers get the address of a local, valid only during this call.
  InvokeEvent(vtkCommand::TimerEvent, &id);
}

void ruvoRWIBase::SetInteractorStyle(vtkInteractorObserver* style)
{
  vtkRenderWindowInteractor::SetInteractorStyle(style);
  // Setting a style switches to VTK mode, and setting null returns to framework mode.
  m_UseVTKEvents = style != nullptr;
}

// ---------------------------------------------------------------------------
// Stereo movie

void ruvoRWIBase::SetStereoMovieDirectory(const char* folder)
{
  m_StereoMovieDirectory.Copy(folder);
}

void ruvoRWIBase::SetStereoMovieRecording(bool on)
{
  m_Recording = on;
  // The pipeline is built once and kept when recording stops, so a non-null m_Writer means all
  // four objects exist. The append filter joins along x by default: two 640 by 480 grabs give one
  // 1280 by 480 image, left eye first.
  if (on && m_Writer == nullptr) {
    m_LeftFilter = vtkSmartPointer<vtkWindowToImageFilter>::New();
    m_LeftFilter->SetInput(RenderWindow);
    m_RightFilter = vtkSmartPointer<vtkWindowToImageFilter>::New();
    m_RightFilter->SetInput(RenderWindow);
    m_Append = vtkSmartPointer<vtkImageAppend>::New();
    m_Append->AddInputConnection(m_LeftFilter->GetOutputPort());
    m_Append->AddInputConnection(m_RightFilter->GetOutputPort());
    m_Writer = vtkSmartPointer<vtkPNGWriter>::New();
    m_Writer->SetInputConnection(m_Append->GetOutputPort());
  }
}

void ruvoRWIBase::SaveStereoFrame()
{
  // Before recording has been switched on for the first time there is no pipeline, and the frame
  // counter does not move.
  if (m_Writer == nullptr || RenderWindow == nullptr) {
    return;
  }
  // The capture follows the render window the host has now.
  m_LeftFilter->SetInput(RenderWindow);
  m_RightFilter->SetInput(RenderWindow);
  const int userStereoType = RenderWindow->GetStereoType();
  RenderWindow->SetStereoType(VTK_STEREO_LEFT);
  RenderWindow->Render();
  // The filter cannot tell that the window's contents changed. Without Modified, Update would
  // return the previous frame. The left image is also grabbed before the right one is rendered, as
  // both come from the same window.
  m_LeftFilter->Modified();
  m_LeftFilter->Update();
  RenderWindow->SetStereoType(VTK_STEREO_RIGHT);
  RenderWindow->Render();
  m_RightFilter->Modified();
  m_RightFilter->Update();
  m_Append->Update();

  std::string folder = m_StereoMovieDirectory.GetCStr();
  // Trailing slashes go so the name has a single separator: "frames/" with counter 7 gives
  // "frames/movie_00007.png".
  while (folder.size() > 1 && folder.back() == '/') {
    folder.pop_back();
  }
  char number[16];
  std::snprintf(number, sizeof(number), "%05d", m_FrameCounter);
  const std::string name = folder + "/movie_" + number + ".png";
  if (wxDirExists(folder.empty() ? "." : folder.c_str())) {
    m_Writer->SetFileName(name.c_str());
    m_Writer->Write();
  } else {
    // The PNG writer would report it too, but leaks its state each time.
    ruvoLogMessage("ruvoRWIBase: cannot write %s: the folder does not exist.", name.c_str());
  }
  // Advances even when the folder was missing, so the numbers count attempts and not files.
  ++m_FrameCounter;

  // The user's stereo mode comes back, and the window shows it again.
  RenderWindow->SetStereoType(userStereoType);
  RenderWindow->Render();
}

// ---------------------------------------------------------------------------
// Events

void ruvoRWIBase::SendMouse(const wxMouseEvent& event,
                            int id,
                            int button,
                            void (vtkRenderWindowInteractor::*vtk)(),
                            void* data)
{
  const int x = event.GetX();
  // wx counts y down from the top, VTK up from the bottom. With a height of 480, y 0 becomes 479
  // and y 479 becomes 0. The result relies on OnSize having updated m_Height.
  const int y = m_Height - event.GetY() - 1;
  if (m_UseVTKEvents) {
    // A null method means the action has no VTK counterpart and nothing is sent. Position and
    // modifiers must be set before the call, since VTK press and move events carry no data of
    // their own.
    if (vtk != nullptr) {
      SetEventInformation(x, y, event.ControlDown() ? 1 : 0, event.ShiftDown() ? 1 : 0, 0, 0);
      (this->*vtk)();
    }
    return;
  }
  ruvoDeviceButtonsPadMouse* mouse = LiveMouse();
  if (mouse == nullptr) {
    return;
  }
  ruvoEventInteraction e;
  e.SetSender(this);
  e.SetId(id);
  e.SetData(data);
  e.SetButton(button);
  e.Set2DPosition(x, y);
  e.SetModifier(0, event.ShiftDown());
  e.SetModifier(1, event.ControlDown());
  e.SetModifier(2, event.AltDown());
  e.SetChannel(MCH_OUTPUT);
  mouse->OnEvent(&e);
}

void ruvoRWIBase::PressSteps(wxMouseEvent& event,
                             int id,
                             int button,
                             void (vtkRenderWindowInteractor::*vtk)())
{
  if (!Enabled) {
    return;
  }
  // A window that is not on screen cannot take the pointer.
  if (IsShownOnScreen() && !HasCapture()) {
    // The capture keeps motion and release events coming when the pointer leaves the window. The
    // HasCapture test prevents a second capture when another button goes down during a drag.
    CaptureMouse();
  }
  // Taken at the press: switching recording on in the middle of a drag saves no motion frames
  // until the next press.
  m_ButtonHeld = m_Recording;
  wxCommandEvent click(wxEVT_BUTTON, VIEW_CLICKED);
  click.SetEventObject(this);
  click.ResumePropagation(wxEVENT_PROPAGATE_MAX);
  // The click is announced before the mouse event is sent, so its listeners run first.
  GetEventHandler()->ProcessEvent(click);
  SendMouse(event, id, button, vtk);
}

void ruvoRWIBase::ReleaseSteps(wxMouseEvent& event,
                               int id,
                               int button,
                               void (vtkRenderWindowInteractor::*vtk)())
{
  if (!Enabled) {
    return;
  }
  m_ButtonHeld = false;
  if (GetHandle() != nullptr && HasCapture()) {
    ReleaseMouse();
  }
  SendMouse(event, id, button, vtk);
}

void ruvoRWIBase::OnLeftMouseDoubleClick(wxMouseEvent& event)
{
  // wx sends this in place of the second press, so it has to take the capture that the following
  // release gives up. In VTK mode only the click command goes out.
  PressSteps(event, ruvoDeviceButtonsPadMouse::GetMouseDClickId(), 0, nullptr);
}

void ruvoRWIBase::OnLeftMouseButtonDown(wxMouseEvent& event)
{
  // The three buttons share the same down and up ids and are told apart by number: 0 left, 1
  // middle, 2 right.
  PressSteps(event,
             ruvoDeviceButtonsPadMouse::GetButtonDownId(),
             0,
             &vtkRenderWindowInteractor::LeftButtonPressEvent);
}

void ruvoRWIBase::OnLeftMouseButtonUp(wxMouseEvent& event)
{
  ReleaseSteps(event,
               ruvoDeviceButtonsPadMouse::GetButtonUpId(),
               0,
               &vtkRenderWindowInteractor::LeftButtonReleaseEvent);
}

void ruvoRWIBase::OnMiddleMouseButtonDown(wxMouseEvent& event)
{
  PressSteps(event,
             ruvoDeviceButtonsPadMouse::GetButtonDownId(),
             1,
             &vtkRenderWindowInteractor::MiddleButtonPressEvent);
}

void ruvoRWIBase::OnMiddleMouseButtonUp(wxMouseEvent& event)
{
  ReleaseSteps(event,
               ruvoDeviceButtonsPadMouse::GetButtonUpId(),
               1,
               &vtkRenderWindowInteractor::MiddleButtonReleaseEvent);
}

void ruvoRWIBase::OnRightMouseButtonDown(wxMouseEvent& event)
{
  PressSteps(event,
             ruvoDeviceButtonsPadMouse::GetButtonDownId(),
             2,
             &vtkRenderWindowInteractor::RightButtonPressEvent);
}

void ruvoRWIBase::OnRightMouseButtonUp(wxMouseEvent& event)
{
  ReleaseSteps(event,
               ruvoDeviceButtonsPadMouse::GetButtonUpId(),
               2,
               &vtkRenderWindowInteractor::RightButtonReleaseEvent);
}

void ruvoRWIBase::OnMouseMotion(wxMouseEvent& event)
{
  if (!Enabled) {
    return;
  }
  // wx can report motion without movement. Letting it through would also save duplicate movie
  // frames.
  if (event.GetX() == m_LastMotion[0] && event.GetY() == m_LastMotion[1]) {
    return;
  }
  m_LastMotion[0] = event.GetX();
  m_LastMotion[1] = event.GetY();
  if (m_Recording && m_ButtonHeld) {
    // Saved before the motion is sent, so the frame shows the scene as the previous motion left
    // it.
    SaveStereoFrame();
  }
  SendMouse(event,
            ruvoDeviceButtonsPadMouse::GetMouse2DMoveId(),
            0,
            &vtkRenderWindowInteractor::MouseMoveEvent);
}

void ruvoRWIBase::OnMouseWheel(wxMouseEvent& event)
{
  if (!Enabled || m_UseVTKEvents) {
    return;
  }
  // Valid only while the event is dispatched.
  double rotation = event.GetWheelRotation();
  // The device receives a pointer to a double, so its receivers must read the data as that type.
  SendMouse(event, ruvoDeviceButtonsPadMouse::GetMouseWheelId(), 0, nullptr, &rotation);
}

void ruvoRWIBase::OnTimer(wxTimerEvent& /*event*/)
{
  if (!Enabled || !m_UseVTKEvents) {
    return;
  }
  // Carries no timer id, unlike the ticks from OnVTKTimer.
  InvokeEvent(vtkCommand::TimerEvent, nullptr);
}

void ruvoRWIBase::OnKeyDown(wxKeyEvent& event)
{
  if (Enabled && m_UseVTKEvents) {
    SetKeyEventInformation(event.ControlDown() ? 1 : 0,
                           event.ShiftDown() ? 1 : 0,
                           static_cast<char>(event.GetKeyCode() & 0xff),
                           1,
                           "none");
    KeyPressEvent();
  }
  // Skip is needed for wx to go on and generate the character event that OnChar handles.
  event.Skip();
}

void ruvoRWIBase::OnKeyUp(wxKeyEvent& event)
{
  if (Enabled && m_UseVTKEvents) {
    SetKeyEventInformation(event.ControlDown() ? 1 : 0,
                           event.ShiftDown() ? 1 : 0,
                           static_cast<char>(event.GetKeyCode() & 0xff),
                           1,
                           "none");
    KeyReleaseEvent();
  }
  event.Skip();
}

void ruvoRWIBase::OnChar(wxKeyEvent& event)
{
  if (Enabled) {
    if (m_UseVTKEvents) {
      SetControlKey(event.ControlDown() ? 1 : 0);
      SetShiftKey(event.ShiftDown() ? 1 : 0);
      SetKeyCode(static_cast<char>(event.GetKeyCode() & 0xff));
      SetRepeatCount(1);
      CharEvent();
    } else if (ruvoDeviceButtonsPadMouse* mouse = LiveMouse()) {
      // Framework mode passes the whole key code, while the VTK branch keeps only the low byte to
      // fit VTK's char.
      ruvoEvent e(this, ruvoDeviceButtonsPadMouse::GetMouseCharEventId(), event.GetKeyCode());
      e.SetChannel(MCH_OUTPUT);
      mouse->OnEvent(&e);
    }
  }
  event.Skip();
}

void ruvoRWIBase::OnSize(wxSizeEvent& event)
{
  const wxSize size = event.GetSize();
  m_Width = size.x;
  m_Height = size.y;
  // The canvas and the render window follow the window.
  if (m_Canvas != nullptr) {
    m_Canvas->SetSize(0, 0, size.x, size.y);
  }
  // A zero size, as when the window is collapsed, updates the canvas and m_Height but is kept from
  // the render window.
  if (size.x > 0 && size.y > 0) {
    UpdateSize(size.x, size.y);
  }
  if (m_UseVTKEvents) {
    // Sent after UpdateSize so observers read the new size.
    ConfigureEvent();
  }
}

void ruvoRWIBase::OnIdle(wxIdleEvent& event)
{
  event.Skip();
}

void ruvoRWIBase::OnMouseCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
  // wx requires this event to be handled once the mouse has been captured. The made-up release, at
  // the last known pointer position, ends the drag and clears m_ButtonHeld.
  wxMouseEvent release(wxEVT_LEFT_UP);
  release.SetEventObject(this);
  release.m_x = m_LastMotion[0];
  release.m_y = m_LastMotion[1];
  OnLeftMouseButtonUp(release);
}

void ruvoRWIBase::PaintRender()
{
  if (RenderWindow == nullptr) {
    return;
  }
  if (!Initialized) {
    Initialize();
  } else {
    // Covers a host that was initialised while hidden: OpenGL starts on the first paint after it
    // is shown.
    StartRenderingIfReady();
  }
  Render();
}

void ruvoRWIBase::OnPaint(wxPaintEvent& /*event*/)
{
  // The paint DC must exist even though nothing is drawn with it. On some platforms the region
  // otherwise stays invalid and paint events repeat without end.
  wxPaintDC dc(this);
  PaintRender();
}

void ruvoRWIBase::OnCanvasPaint(wxPaintEvent& /*event*/)
{
  wxPaintDC dc(m_Canvas);
  PaintRender();
}

void ruvoRWIBase::OnEraseBackground(wxEraseEvent& /*event*/) {}

void ruvoRWIBase::ForwardCanvasMouse(wxMouseEvent& event)
{
  // The coordinates need no conversion, because the canvas sits at 0,0 of the host. The copy goes
  // through the host's event handler, so its event table sees an event that appears to be its own.
  wxMouseEvent forwarded(event);
  forwarded.SetEventObject(this);
  forwarded.SetId(GetId());
  GetEventHandler()->ProcessEvent(forwarded);
  // The canvas keeps its own handling (focus on a click).
  event.Skip();
}

void ruvoRWIBase::ForwardCanvasKey(wxKeyEvent& event)
{
  wxKeyEvent forwarded(event);
  forwarded.SetEventObject(this);
  forwarded.SetId(GetId());
  GetEventHandler()->ProcessEvent(forwarded);
  // Hands the host's decision back to the canvas event. Without it the Skip in OnKeyDown would
  // affect only the copy and no character event would follow.
  event.Skip(forwarded.GetSkipped());
}
