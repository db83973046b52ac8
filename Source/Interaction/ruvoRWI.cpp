/*
 * Builds a 3-D view out of a wx host window, a VTK render window and two or three stacked
 * renderers that share one camera and one light, and keeps a settings panel in step with them.
 * CreateRenderingScene must run first, since the other methods use the objects it makes. Camera
 * placement goes from a named position or a panel button to CameraReset, which measures the
 * visible props, lets FitCamera place the camera and renders. Panel rows write straight into
 * members of the view; OnEvent then carries the new value to the camera or actor and in most cases
 * ends in CameraUpdate. Both CameraReset and CameraUpdate finish by copying the camera back into
 * the members shown by the panel.
 */
#include "ruvoRWI.h"

#include "ruvoAxes.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoGUICrossIncremental.h"
#include "ruvoGUIPicButton.h"
#include "ruvoIds.h"
#include "ruvoRWIBase.h"
#include "vtkRUVOGridActor.h"
#include "vtkRUVOProfilingActor.h"
#include "vtkRUVOTextOrientator.h"

#include <vtkAutoInit.h>
#include <vtkCamera.h>
#include <vtkLight.h>
#include <vtkMath.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkTextActor.h>

#include <algorithm>
#include <cmath>

#include <wx/sizer.h>

namespace {
// Scales v to length 1 in place. A zero vector stays as it is, which avoids a division by zero and
// NaNs in the camera position.
void Normalize(double v[3])
{
  const double length = vtkMath::Norm(v);
  if (length != 0) {
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
  }
}

// Grows box in place until it also encloses other. Both must hold real bounds, so callers test
// them with VisibleBounds first; the inverted bounds of an empty renderer would spoil the minima
// and maxima.
void Unite(double box[6], const double other[6])
{
  for (int i = 0; i < 3; ++i) {
    box[2 * i] = std::min(box[2 * i], other[2 * i]);
    box[2 * i + 1] = std::max(box[2 * i + 1], other[2 * i + 1]);
  }
}
} // namespace

ruvoRWI::ruvoRWI(wxWindow* parent,
                 int layers,
                 bool showGrid,
                 bool showAxes,
                 int stereo,
                 bool showOrientator,
                 int axesType)
  : m_SceneGraph(nullptr)
  , m_RwiBase(nullptr)
  , m_FrontRenderer(nullptr)
  , m_BackRenderer(nullptr)
  , m_BaseRenderer(nullptr)
  , m_RenderWindow(nullptr)
  , m_Light(nullptr)
  , m_Camera(nullptr)
  , m_CameraPositionId(0)
  , m_CameraPosition{ 0, 0, 0 }
  , m_CameraFocalPoint{ 0, 0, 0 }
  , m_StepCameraOrientation(10.0)
  , m_TopBottomAccumulation(0)
  , m_LeftRightAccumulation(0)
  , m_TopBottomAccumulationLast(0)
  , m_LeftRightAccumulationLast(0)
  , m_Gui(nullptr)
  , m_BGColour(71, 71, 71)
  , m_GridColour(127, 127, 127)
  , m_GridPosition(0)
  , m_CameraButtonSizer(nullptr)
  , m_Axes(nullptr)
  , m_Grid(nullptr)
  , m_ShowGrid(showGrid ? 1 : 0)
  , m_GridNormal(2)
  , m_ShowAxes(showAxes ? 1 : 0)
  , m_ParallelView(0)
  , m_StereoType(stereo)
  , m_Orientator(nullptr)
  , m_ShowProfiling(0)
  , m_ShowOrientator(showOrientator ? 1 : 0)
  , m_Listener(nullptr)
  , m_Profiling(nullptr)
  , m_StereoMovieEnable(0)
  , m_AxesType(axesType)
  , m_CameraRollAllowed(true)
{
  // The pointers must be null by now: CreateRenderingScene takes a non-null m_Light as the sign
  // that the scene already exists.
  CreateRenderingScene(parent, layers, stereo, axesType);
}

// Takes the scene apart from the outside in: the panel, the props, the camera and light, the
// renderers, then the render window and its host. Each object is detached from its user before the
// view gives up its own reference.
ruvoRWI::~ruvoRWI()
{
  // The weak reference turns null when the panel's holder has destroyed it, so m_Gui is touched
  // only behind this test. The listener is cleared first so that the dying panel has no view to
  // report to.
  if (m_GuiWindow) {
    m_Gui->SetListener(nullptr);
    m_GuiWindow->Destroy();
  }
  if (m_FrontRenderer != nullptr) {
    if (m_Grid != nullptr) {
      m_FrontRenderer->RemoveActor(m_Grid);
      m_FrontRenderer->RemoveActor2D(m_Grid->GetLabelActor());
    }
    if (m_Orientator != nullptr) {
      m_FrontRenderer->RemoveActor2D(m_Orientator);
    }
    if (m_Profiling != nullptr) {
      m_FrontRenderer->RemoveActor2D(m_Profiling);
    }
  }
  if (m_Grid != nullptr) {
    m_Grid->Delete();
  }
  if (m_Orientator != nullptr) {
    m_Orientator->Delete();
  }
  if (m_Profiling != nullptr) {
    m_Profiling->Delete();
  }
  // The axes were built on the base renderer, so they go while that renderer still exists.
  delete m_Axes;
  if (m_Light != nullptr) {
    m_Light->Delete();
  }
  if (m_Camera != nullptr) {
    m_Camera->Delete();
  }
  // The back renderer is null in a view without the third layer, hence the test inside the loop.
  for (vtkRenderer* renderer : { m_FrontRenderer, m_BackRenderer, m_BaseRenderer }) {
    if (renderer == nullptr) {
      continue;
    }
    renderer->RemoveAllViewProps();
    if (m_RenderWindow != nullptr) {
      m_RenderWindow->RemoveRenderer(renderer);
    }
    renderer->Delete();
  }
  // The host outlives the render window by a few lines, so it must let go of both the view and the
  // window before the window is released.
  if (m_RwiBase != nullptr) {
    m_RwiBase->SetInteractorView(nullptr);
    m_RwiBase->SetRenderWindow(nullptr);
  }
  if (m_RenderWindow != nullptr) {
    m_RenderWindow->SetInteractor(nullptr);
    m_RenderWindow->Delete();
  }
  delete m_RwiBase;
}

// Gives a renderer the shared camera and light, so m_Camera and m_Light must exist before the
// call. The grey 0.28 is close to the initial m_BGColour, as 71 / 255 is about 0.278.
void ruvoRWI::SetUpRenderer(vtkRenderer* renderer)
{
  renderer->SetBackground(0.28, 0.28, 0.28);
  renderer->SetActiveCamera(m_Camera);
  renderer->AddLight(m_Light);
  renderer->BackingStoreOff();
  renderer->LightFollowCameraOn();
}

void ruvoRWI::CreateRenderingScene(wxWindow* parent, int layers, int stereo, int axesType)
{
  // A second call would leak the whole first scene, so it does nothing.
  if (m_Light != nullptr) {
    return;
  }
  m_AxesType = axesType;
  // A negative stereo type counts as 0, which means no stereo.
  m_StereoType = std::max(stereo, 0);

  m_Light = vtkLight::New();
  // Type 2 is VTK's camera light: its position is relative to the camera, so the lighting follows
  // every camera move.
  m_Light->SetLightType(2);
  m_Camera = vtkCamera::New();
  m_Camera->SetViewAngle(20);
  m_Camera->ParallelProjectionOn();
  CopyCameraToPanel();

  m_FrontRenderer = vtkRenderer::New();
  SetUpRenderer(m_FrontRenderer);

  m_RwiBase = new ruvoRWIBase(parent, -1, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "panel");
  m_RenderWindow = ruvoRWIBase::NewRenderWindow();
  // VTK wants the stereo capability requested before the native window is created, so this stands
  // ahead of Initialize.
  if (m_StereoType != 0) {
    m_RenderWindow->StereoCapableWindowOn();
    m_RenderWindow->StereoRenderOn();
    m_RenderWindow->SetStereoType(m_StereoType);
  }

  // VTK draws layers in rising order, so the base layer lies underneath and the back renderer,
  // when there is one, is drawn over the front one. The layer count must exceed the highest layer
  // number: 3 for layers 0 to 2, otherwise 2.
  m_BaseRenderer = vtkRenderer::New();
  SetUpRenderer(m_BaseRenderer);
  m_BaseRenderer->SetLayer(0);
  m_FrontRenderer->SetLayer(1);
  if (layers == 1) {
    m_BackRenderer = vtkRenderer::New();
    SetUpRenderer(m_BackRenderer);
    m_BackRenderer->SetLayer(2);
    m_RenderWindow->SetNumberOfLayers(3);
    m_RenderWindow->AddRenderer(m_BaseRenderer);
    m_RenderWindow->AddRenderer(m_FrontRenderer);
    m_RenderWindow->AddRenderer(m_BackRenderer);
  } else {
    m_RenderWindow->SetNumberOfLayers(2);
    m_RenderWindow->AddRenderer(m_BaseRenderer);
    m_RenderWindow->AddRenderer(m_FrontRenderer);
  }
  // The host gets its render window and its view before it is initialised.
  m_RwiBase->SetRenderWindow(m_RenderWindow);
  m_RwiBase->SetInteractorView(this);
  m_RwiBase->Initialize();

  m_Orientator = vtkRUVOTextOrientator::New();
  m_Orientator->SetTextUp("U");
  m_Orientator->SetTextDown("D");
  m_Orientator->SetTextLeft("L");
  m_Orientator->SetTextRight("R");
  m_FrontRenderer->AddActor2D(m_Orientator);
  m_Orientator->SetVisibility(m_ShowOrientator);
  m_Orientator->SetTextColor(1, 1, 1);
  m_Orientator->SetBackgroundColor(0, 0, 0);

  m_Profiling = vtkRUVOProfilingActor::New();
  m_FrontRenderer->AddActor2D(m_Profiling);
  m_Profiling->SetVisibility(0);

  m_GridNormal = 2;
  m_Grid = vtkRUVOGridActor::New();
  m_FrontRenderer->AddActor(m_Grid);
  m_FrontRenderer->AddActor2D(m_Grid->GetLabelActor());
  m_Grid->SetGridNormal(m_GridNormal);
  m_Grid->SetVisibility(m_ShowGrid);
  m_Grid->GetLabelActor()->SetVisibility(m_ShowGrid);

  // The axes live in the base layer, whose bounds CameraReset does not measure, so showing them
  // does not alter the fit.
  m_Axes = new ruvoAxes(m_BaseRenderer, nullptr, m_AxesType);
  m_Axes->SetVisibility(m_ShowAxes != 0);
}

wxWindow* ruvoRWI::GetWindow() const
{
  return m_RwiBase;
}

void ruvoRWI::SetSize(int x, int y, int width, int height)
{
  m_RwiBase->SetSize(x, y, width, height, wxSIZE_AUTO);
  m_RwiBase->SetMinSize(wxSize(width, height));
}

void ruvoRWI::Show(bool show)
{
  m_RwiBase->Show(show);
}

// Refreshes the two arrays the panel's vector rows are bound to. The rows show the new numbers
// only after UpdatePanel.
void ruvoRWI::CopyCameraToPanel()
{
  m_Camera->GetPosition(m_CameraPosition);
  m_Camera->GetFocalPoint(m_CameraFocalPoint);
}

// Does nothing while no panel exists, so the other methods may call it at any time.
void ruvoRWI::UpdatePanel()
{
  if (m_GuiWindow) {
    m_Gui->Update();
  }
}

// Turns an id into a viewing side (a, b, c) and a view-up, then leaves distance and centre to
// CameraReset. CAMERA_FRONT, for example, gives b = -1 and up z: the camera stands at (0, -100, 0)
// and looks along +y with z upwards.
void ruvoRWI::CameraSet(int cameraId, double zoom)
{
  m_CameraPositionId = cameraId;
  // The ids 10134 to 10139 are the ones the panel's camera buttons store through ButtonPreset,
  // which also uses perspective.
  const bool perspective =
    cameraId == CAMERA_PERSPECTIVE || (cameraId >= 10134 && cameraId <= 10139);
  m_Camera->SetParallelProjection(perspective ? 0 : 1);
  m_ParallelView = m_Camera->GetParallelProjection();

  double a = 0, b = 0, c = 0;
  double up[3] = { 0, 0, 0 };
  switch (cameraId) {
    case CAMERA_FRONT:
    case CAMERA_RX_FRONT:
    case CAMERA_OS_Y:
    case 10134:
    case CAMERA_RXFEM_YNEG:
    case 10126:
      b = -1;
      up[2] = 1;
      break;
    case CAMERA_BACK:
    case 10135:
    case CAMERA_RXFEM_YPOS:
      b = 1;
      up[2] = 1;
      break;
    case CAMERA_LEFT:
    case CAMERA_RX_RIGHT:
    case 10136:
    case CAMERA_RXFEM_XNEG:
    case 10128:
      a = -1;
      up[2] = 1;
      break;
    case CAMERA_RIGHT:
    case CAMERA_RX_LEFT:
    case CAMERA_OS_X:
    case 10137:
    case CAMERA_RXFEM_XPOS:
    case 10127:
      a = 1;
      up[2] = 1;
      break;
    case CAMERA_TOP:
    case 10138:
    case CAMERA_BLEND:
      c = 1;
      up[1] = -1;
      break;
    // Seen from -z with view-up -y, the right-hand direction is (0, -1, 0) x (0, 0, -1) = (1, 0,
    // 0), so x runs to the right and y downwards. From the top the same view-up makes x run to the
    // left.
    case CAMERA_BOTTOM:
    case CAMERA_CT:
    case CAMERA_OS_Z:
    case 10139:
      c = -1;
      up[1] = -1;
      break;
    case CAMERA_PERSPECTIVE:
    case 10140:
    case CAMERA_OS_P:
      a = -1;
      b = -1;
      c = 1;
      up[2] = 1;
      break;
    case CAMERA_RXFEM_ZNEG:
      c = -1;
      up[0] = 1;
      break;
    case CAMERA_RXFEM_ZPOS:
      c = 1;
      up[0] = 1;
      break;
    default:
      // An unknown id keeps the camera where it is: a camera on its own
      // focal point with no view-up has no view.
      CameraReset(nullptr, zoom);
      return;
  }
  if (cameraId == 10126 || cameraId == 10127 || cameraId == 10128 || cameraId == 10133 ||
      cameraId == 10140) {
    m_Camera->ParallelProjectionOff();
  }
  // Only the direction from the origin matters once a fit succeeds, as FitCamera replaces focal
  // point and distance. The distance 100 remains when there is nothing visible to fit or the host
  // has no native window yet.
  m_Camera->SetFocalPoint(0, 0, 0);
  m_Camera->SetPosition(100 * a, 100 * b, 100 * c);
  m_Camera->SetViewUp(up);
  m_Camera->SetClippingRange(0.1, 1000);
  CameraReset(nullptr, zoom);
}

// Accepts a null renderer and reports no bounds for it, so callers can pass m_BackRenderer without
// a test. When it returns false the contents of bounds must not be used.
bool ruvoRWI::VisibleBounds(vtkRenderer* renderer, double bounds[6])
{
  if (renderer == nullptr) {
    return false;
  }
  renderer->ComputeVisiblePropBounds(bounds);
  // VTK marks "no visible prop" with uninitialised bounds (or its large float).
  return bounds[0] <= bounds[1] && bounds[0] < static_cast<double>(VTK_FLOAT_MAX);
}

void ruvoRWI::CameraReset(ruvoVME* /*node*/, double zoom)
{
  // Without a native window there is nothing to render into; the camera stays as it is and the
  // listener gets no notice.
  if (!m_RwiBase->HasNativeWindow()) {
    return;
  }
  // The grid is hidden while the bounds are taken, so that the fit follows the scene and not the
  // extent of the grid.
  const bool hideGrid = m_Grid != nullptr && m_ShowGrid != 0;
  if (hideGrid) {
    m_Grid->SetVisibility(0);
  }
  // Sent before the bounds are measured, so a listener can still change which props count for the
  // fit. The event lives on the stack and ends with this block.
  if (m_Listener != nullptr) {
    ruvoEvent e(this, CAMERA_PRE_RESET, static_cast<vtkObject*>(m_FrontRenderer), 0);
    m_Listener->OnEvent(&e);
  }
  // No scene graph is set in this system: the visible props give the bounds.
  double bounds[6];
  bool found = VisibleBounds(m_FrontRenderer, bounds);
  double back[6];
  if (VisibleBounds(m_BackRenderer, back)) {
    if (found) {
      Unite(bounds, back);
    } else {
      std::copy(back, back + 6, bounds);
      found = true;
    }
  }
  // With nothing visible the camera keeps its place, but the notice, the render and the panel
  // refresh below still happen.
  if (found) {
    FitCamera(bounds, zoom);
  }
  // Shown again before the clipping range is computed, or the range could cut the grid off.
  if (hideGrid) {
    m_Grid->SetVisibility(1);
  }
  if (m_Listener != nullptr) {
    ruvoEvent e(this, CAMERA_POST_RESET, static_cast<vtkObject*>(m_FrontRenderer), 0);
    m_Listener->OnEvent(&e);
  }
  m_FrontRenderer->ResetCameraClippingRange();
  m_RenderWindow->Render();
  CopyCameraToPanel();
  UpdatePanel();
}

// Keeps the viewing direction and moves the camera along it. Example: a box of 100 x 20 x 50 seen
// from the front in a square window gives w = 52, h = 26, d = 10.4; h is raised to 52, and with
// the 20 degree view angle the distance is 52 / 0.1763 + 5.2, about 300.
void ruvoRWI::FitCamera(const double b[6], double zoom)
{
  m_Camera->OrthogonalizeViewUp();
  m_Camera->ComputeViewPlaneNormal();
  double u[3], n[3], r[3];
  m_Camera->GetViewUp(u);
  Normalize(u);
  m_Camera->GetViewPlaneNormal(n);
  // View-up cross view normal gives the direction to the right on the screen; n points from the
  // focal point towards the camera.
  vtkMath::Cross(u, n, r);
  Normalize(r);

  const double centre[3] = { (b[0] + b[1]) / 2, (b[2] + b[3]) / 2, (b[4] + b[5]) / 2 };
  const double extent[3] = { b[1] - b[0], b[3] - b[2], b[5] - b[4] };
  double w, h, d;
  // The factor 0.52 is half the extent plus a margin of 4 percent. Perspective uses the radius of
  // the sphere around the box, which fits from any direction.
  if (m_Camera->GetParallelProjection()) {
    w = std::fabs(vtkMath::Dot(extent, r)) * 0.52;
    h = std::fabs(vtkMath::Dot(extent, u)) * 0.52;
    d = std::fabs(vtkMath::Dot(extent, n)) * 0.52;
  } else {
    w = h = d = vtkMath::Norm(extent) / 2;
  }
  // A box with no height in this view would otherwise divide by zero below and give a parallel
  // scale of 0.
  if (h == 0) {
    h = 1;
  }
  const int hostWidth = m_RwiBase->GetWindowWidth();
  const int hostHeight = m_RwiBase->GetWindowHeight();
  // A host without a size yet counts as square.
  const double aspect =
    hostWidth > 0 && hostHeight > 0 ? static_cast<double>(hostWidth) / hostHeight : 1.0;
  // The camera is set by half the height alone, so a box too wide for the window raises h until h
  // * aspect equals w.
  if (w / h > aspect) {
    h = w / aspect;
  }
  // Dividing by 360 instead of 180 converts to radians and halves the angle in one step: h / t is
  // the distance at which h fills half the view height.
  const double t = std::tan(m_Camera->GetViewAngle() * static_cast<double>(3.1415926f) / 360.0);
  if (zoom <= 0) {
    zoom = 1;
  }
  const double distance = (1 / zoom) * (h / t + d / 2);
  m_Camera->SetFocalPoint(centre[0], centre[1], centre[2]);
  m_Camera->SetPosition(
    centre[0] + distance * n[0], centre[1] + distance * n[1], centre[2] + distance * n[2]);
  // VTK's parallel scale is half the visible height in world units, which is what h holds.
  m_Camera->SetParallelScale(h);
}

// Unlike CameraReset this leaves the camera's position alone: it adapts the clipping range to what
// is visible, renders and brings the panel up to date.
void ruvoRWI::CameraUpdate()
{
  if (!m_RwiBase->HasNativeWindow()) {
    return;
  }
  double front[6], base[6], back[6], box[6];
  bool haveBox = false;
  const bool frontFound = VisibleBounds(m_FrontRenderer, front);
  const bool baseFound = VisibleBounds(m_BaseRenderer, base);
  // A base layer with bounds of exactly -1 to 1 on every axis is left out when the front layer
  // shows something, so it does not stretch the clipping range. It still counts when the front
  // layer is empty.
  const bool unitBase = baseFound && base[0] == -1 && base[1] == 1 && base[2] == -1 &&
                        base[3] == 1 && base[4] == -1 && base[5] == 1;
  if (frontFound) {
    std::copy(front, front + 6, box);
    haveBox = true;
    if (baseFound && !unitBase) {
      Unite(box, base);
    }
  } else if (baseFound) {
    std::copy(base, base + 6, box);
    haveBox = true;
  }
  if (VisibleBounds(m_BackRenderer, back)) {
    if (haveBox) {
      Unite(box, back);
    } else {
      std::copy(back, back + 6, box);
      haveBox = true;
    }
  }
  // The layers share one camera, so setting the range through the front renderer serves them all.
  if (haveBox) {
    m_FrontRenderer->ResetCameraClippingRange(box);
  } else {
    m_FrontRenderer->ResetCameraClippingRange();
  }
  m_RenderWindow->Render();
  // Comes after the render, so the frame belongs to the camera position just drawn.
  if (m_StereoMovieEnable != 0) {
    m_RwiBase->SaveStereoFrame();
  }
  CopyCameraToPanel();
  UpdatePanel();
}

// Sets the colour on every layer but does not render; a colour chosen in the panel is drawn by the
// CameraUpdate at the end of OnEvent. That path passes m_BGColour itself as the argument.
void ruvoRWI::SetBackgroundColour(const wxColour& colour)
{
  m_BGColour = colour;
  UpdatePanel();
  const double r = colour.Red() / 255.0, g = colour.Green() / 255.0, b = colour.Blue() / 255.0;
  m_FrontRenderer->SetBackground(r, g, b);
  m_BaseRenderer->SetBackground(r, g, b);
  if (m_BackRenderer != nullptr) {
    m_BackRenderer->SetBackground(r, g, b);
  }
}

void ruvoRWI::SetStereoMovieDirectory(const char* folder)
{
  // Copied before the assignment because OnEvent passes the characters of m_StereoMovieDir itself,
  // which the assignment could free while they are being read. Null counts as an empty folder.
  const ruvoString value(folder != nullptr ? folder : "");
  m_StereoMovieDir = value;
  if (m_GuiWindow) {
    m_Gui->Enable(ID_STEREO_MOVIE, !m_StereoMovieDir.IsEmpty());
  }
  m_RwiBase->SetStereoMovieDirectory(m_StereoMovieDir.GetCStr());
}

// The axis is the index of the panel's combo: 0 for x, 1 for y, 2 for z. Nothing is rendered here.
void ruvoRWI::SetGridNormal(int axis)
{
  if (m_Grid == nullptr) {
    return;
  }
  m_GridNormal = axis;
  m_Grid->SetGridNormal(axis);
  UpdatePanel();
}

void ruvoRWI::SetGridVisibility(bool show)
{
  if (m_Grid == nullptr) {
    return;
  }
  m_ShowGrid = show ? 1 : 0;
  m_Grid->SetVisibility(m_ShowGrid);
  m_Grid->GetLabelActor()->SetVisibility(m_ShowGrid);
  // Showing or hiding the grid changes the visible extent, so the old clipping range could cut
  // into it.
  m_FrontRenderer->ResetCameraClippingRange();
  UpdatePanel();
}

// Builds the panel once and returns the same one until its holder destroys it; the next call then
// builds a new one. The rows hold the addresses of members of this view, so a change in the panel
// is in the member before OnEvent acts on it.
ruvoGUI* ruvoRWI::GetGui()
{
  if (m_GuiWindow) {
    return m_Gui;
  }
  m_Gui = new ruvoGUI(this);
  m_GuiWindow = m_Gui;
  m_ParallelView = m_Camera->GetParallelProjection();
  // Decided only while building: a panel made under parallel projection has no camera rows, and
  // switching the projection later does not add them.
  if (m_ParallelView == 0) {
    struct Button
    {
      const char* Picture;
      int Id;
      const char* Tip;
    };
    const Button buttons[] = {
      { "PIC_BOTTOM", ID_CAMERA_BOTTOM, "Bottom" }, { "PIC_TOP", ID_CAMERA_TOP, "Top" },
      { "PIC_BACK", ID_CAMERA_BACK, "Back" },       { "PIC_FRONT", ID_CAMERA_FRONT, "Front" },
      { "PIC_LEFT", ID_CAMERA_LEFT, "Left" },       { "PIC_RIGHT", ID_CAMERA_RIGHT, "Right" },
    };
    m_CameraButtonSizer = new wxBoxSizer(wxHORIZONTAL);
    for (const Button& button : buttons) {
      auto* picture = new ruvoGUIPicButton(m_Gui, button.Picture, button.Id, this);
      picture->SetToolTip(button.Tip);
      m_CameraButtonSizer->Add(picture, 0, 0);
    }
    m_Gui->Add(m_CameraButtonSizer, 1, wxEXPAND);
    m_Gui->Bool(ID_PROJECTION, "Orthographic Projection", &m_ParallelView, true);
    m_Gui->Divider();
    m_Gui->Label("Camera parameters", true);
    m_Gui->Vector(ID_FOCAL_POINT, "Focal pnt.", m_CameraFocalPoint, -1.0e38, 1.0e38);
    m_Gui->Vector(ID_POSITION, "Position", m_CameraPosition, -1.0e38, 1.0e38);
    ruvoGUICrossIncremental* arrows =
      m_Gui->CrossIncremental(ID_ROTATE,
                              "Orientation",
                              &m_StepCameraOrientation,
                              &m_TopBottomAccumulation,
                              &m_LeftRightAccumulation,
                              2,
                              "Change the rotation step value from the entry.");
    if (arrows != nullptr) {
      arrows->EnableStep(true);
    }
    m_Gui->Divider();
  }
  m_Gui->Bool(ID_SHOW_GRID, "Grid", &m_ShowGrid, false, "Turn On/Off the grid");
  const wxString normals[] = { "X axes", "Y axes", "Z axes" };
  m_Gui->Combo(
    ID_GRID_NORMAL, "Grid norm", &m_GridNormal, 3, normals, "orientation axes for the grid");
  m_Gui->Double(ID_GRID_POS, "Grid pos", &m_GridPosition, -1e299, 1e299);
  m_Gui->Color(ID_GRID_COLOR, "Grid color", &m_GridColour);
  m_Gui->Divider();
  m_Gui->Bool(ID_SHOW_AXES, "Show axes", &m_ShowAxes);
  m_Gui->Color(ID_BG_COLOR, "Back color", &m_BGColour);
  // Recording starts out disabled, and SetStereoMovieDirectory enables it once a folder is set.
  if (m_StereoType != 0) {
    m_Gui->Divider();
    m_Gui->Label("Stereo movie");
    m_Gui->DirOpen(ID_STEREO_MOVIE_DIR, "Dir", &m_StereoMovieDir);
    m_Gui->Bool(ID_STEREO_MOVIE, "Start rec", &m_StereoMovieEnable);
    m_Gui->Enable(ID_STEREO_MOVIE_DIR, true);
    m_Gui->Enable(ID_STEREO_MOVIE, false);
  }
  m_Gui->Divider();
  m_Gui->Bool(ID_SHOW_ORIENTATOR, "Orientation", &m_ShowOrientator);
  m_Gui->Bool(ID_SHOW_PROFILING, "fps", &m_ShowProfiling);
  m_Gui->Divider();
  return m_Gui;
}

// Positions and view-ups passed in by OnEvent match what CameraSet uses for the same ids, such as
// 10134 with (0, -100, 0) and z up.
void ruvoRWI::ButtonPreset(int cameraId, const double position[3], const double viewUp[3])
{
  m_CameraPositionId = cameraId;
  m_Camera->ParallelProjectionOff();
  m_Camera->SetFocalPoint(0, 0, 0);
  m_Camera->SetPosition(position[0], position[1], position[2]);
  m_Camera->SetViewUp(viewUp[0], viewUp[1], viewUp[2]);
  m_Camera->SetClippingRange(0.1, 1000);
  CameraReset(nullptr, 1);
}

// Cases that break share the CameraUpdate at the end. Cases that return have already rendered, as
// the camera buttons do through CameraReset, or need no new picture.
void ruvoRWI::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  // An event of another class carries no id to switch on, so it goes to the listener unchanged.
  if (e == nullptr) {
    if (m_Listener != nullptr) {
      m_Listener->OnEvent(event);
    }
    return;
  }
  static const double sideUp[3] = { 0, 0, 1 };
  static const double topUp[3] = { 0, -1, 0 };
  switch (e->GetId()) {
    case ID_SHOW_GRID:
      SetGridVisibility(m_ShowGrid != 0);
      break;
    case ID_GRID_NORMAL:
      SetGridNormal(m_GridNormal);
      break;
    case ID_GRID_POS:
      m_Grid->SetGridPosition(m_GridPosition);
      UpdatePanel();
      break;
    case ID_GRID_COLOR:
      m_Grid->SetGridColor(
        m_GridColour.Red() / 255.0, m_GridColour.Green() / 255.0, m_GridColour.Blue() / 255.0);
      UpdatePanel();
      break;
    case ID_SHOW_AXES:
      m_Axes->SetVisibility(m_ShowAxes != 0);
      UpdatePanel();
      break;
    case ID_BG_COLOR:
      SetBackgroundColour(m_BGColour);
      break;
    case ID_STEREO_MOVIE_DIR:
      SetStereoMovieDirectory(m_StereoMovieDir.GetCStr());
      return;
    case ID_STEREO_MOVIE:
      m_RwiBase->SetStereoMovieRecording(m_StereoMovieEnable != 0);
      return;
    case ID_CAMERA_FRONT: {
      const double p[3] = { 0, -100, 0 };
      ButtonPreset(10134, p, sideUp);
      return;
    }
    case ID_CAMERA_BACK: {
      const double p[3] = { 0, 100, 0 };
      ButtonPreset(10135, p, sideUp);
      return;
    }
    case ID_CAMERA_LEFT: {
      const double p[3] = { -100, 0, 0 };
      ButtonPreset(10136, p, sideUp);
      return;
    }
    case ID_CAMERA_RIGHT: {
      const double p[3] = { 100, 0, 0 };
      ButtonPreset(10137, p, sideUp);
      return;
    }
    case ID_CAMERA_TOP: {
      const double p[3] = { 0, 0, 100 };
      ButtonPreset(10138, p, topUp);
      return;
    }
    case ID_CAMERA_BOTTOM: {
      const double p[3] = { 0, 0, -100 };
      ButtonPreset(10139, p, topUp);
      return;
    }
    case ID_FOCAL_POINT:
    case ID_POSITION:
      // Either row applies both arrays. They agree with the camera apart from the edited value,
      // because each update copies the camera back into them.
      m_Camera->SetPosition(m_CameraPosition);
      m_Camera->SetFocalPoint(m_CameraFocalPoint);
      break;
    case ID_PROJECTION:
      m_Camera->SetParallelProjection(m_ParallelView);
      break;
    // The arrows keep running totals, so only the difference from the last handled totals is
    // turned. One step to the side at step size 10 in a window 400 wide gives an azimuth of -20 /
    // 400 * 1 * 10 = -0.5 degrees. A size of 0 counts as 1 to avoid dividing by zero.
    case ID_ROTATE: {
      const int* size = m_RenderWindow->GetSize();
      const int width = size[0] > 0 ? size[0] : 1;
      const int height = size[1] > 0 ? size[1] : 1;
      const int leftRight = static_cast<int>(m_LeftRightAccumulation - m_LeftRightAccumulationLast);
      const int topBottom = static_cast<int>(m_TopBottomAccumulation - m_TopBottomAccumulationLast);
      m_Camera->Azimuth(-20.0 / width * leftRight * m_StepCameraOrientation);
      m_Camera->Elevation(-20.0 / height * topBottom * m_StepCameraOrientation);
      // Elevation moves the camera but not its view-up; without this, repeated steps would bring
      // the two into line and leave the view undefined.
      m_Camera->OrthogonalizeViewUp();
      CameraUpdate();
      // Stored after use, so the next event turns by its own steps only.
      m_TopBottomAccumulationLast = m_TopBottomAccumulation;
      m_LeftRightAccumulationLast = m_LeftRightAccumulation;
      return;
    }
    case ID_SHOW_ORIENTATOR:
      m_Orientator->SetVisibility(m_ShowOrientator);
      UpdatePanel();
      break;
    case ID_SHOW_PROFILING:
      m_Profiling->SetVisibility(m_ShowProfiling);
      break;
    default:
      if (m_Listener != nullptr) {
        m_Listener->OnEvent(event);
      }
      return;
  }
  CameraUpdate();
}
