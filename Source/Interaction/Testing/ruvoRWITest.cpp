/*
 * Checks the view class that sits on top of the host window: its renderer layers, camera presets
 * and fitting, option panel, event forwarding and stereo recording. Most tests call Make for a
 * shown view of a given size, add simple geometry, set a camera by id and compare the camera's
 * numbers or captured pixels with values worked out by hand. Panel tests write to the view's
 * stored fields and then send the matching event, which is the order the view needs. Tests that
 * loop over several views take the fixture down themselves and clear Frame before the next Make.
 */
#include "ruvoRWI.h"
#include "ruvoAxes.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoGUIPicButton.h"
#include "ruvoIds.h"
#include "ruvoRWIBase.h"
#include "vtkRUVOGridActor.h"
#include "vtkRUVOProfilingActor.h"
#include "vtkRUVOTextOrientator.h"

#include "ruvoViewTestSupport.h"

#include <gtest/gtest.h>

#include <vtkActor.h>
#include <vtkActor2D.h>
#include <vtkCamera.h>
#include <vtkImageActor.h>
#include <vtkImageData.h>
#include <vtkImageMapper3D.h>
#include <vtkImageProperty.h>
#include <vtkLight.h>
#include <vtkLightCollection.h>
#include <vtkMath.h>
#include <vtkPlaneSource.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkRendererCollection.h>
#include <vtkSmartPointer.h>
#include <vtkSphereSource.h>
#include <vtkTextActor.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

using namespace ruvoViewTesting;

namespace {
// Observer that keeps the ids (and VTK objects) of the events it gets.
struct Recorder : ruvoObserver
{
  // A plain event base has no VTK object, so null is stored for it. That keeps the two lists the
  // same length, with one index for one event.
  void OnEvent(ruvoEventBase* event) override
  {
    Ids.push_back(event->GetId());
    ruvoEvent* e = ruvoEvent::SafeDownCast(event);
    Objects.push_back(e != nullptr ? e->GetVtkObj() : nullptr);
  }
  std::vector<int> Ids;
  // Borrowed pointers, meant for comparison only.
  std::vector<vtkObject*> Objects;
};

// The panel's stored values, as the panel would leave them.
class PanelView : public ruvoRWI
{
public:
  using ruvoRWI::m_CameraFocalPoint;
  using ruvoRWI::m_CameraPosition;
  using ruvoRWI::m_GridColour;
  using ruvoRWI::m_GridNormal;
  using ruvoRWI::m_GridPosition;
  using ruvoRWI::m_LeftRightAccumulation;
  using ruvoRWI::m_ParallelView;
  using ruvoRWI::m_ShowAxes;
  using ruvoRWI::m_ShowGrid;
  using ruvoRWI::m_ShowOrientator;
  using ruvoRWI::m_ShowProfiling;
  using ruvoRWI::m_StepCameraOrientation;
  using ruvoRWI::m_StereoMovieEnable;
  using ruvoRWI::m_TopBottomAccumulation;
  using ruvoRWI::ruvoRWI;
};

// A shown view of 400 x 400 in a frame, ready to draw.
class RWITest : public testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(StartGUI()); }
  // The view goes before the frame that holds it. Some tests also call this between two views and
  // then set Frame to null, so that the frame is not destroyed a second time at the end.
  void TearDown() override
  {
    View.reset();
    if (Frame != nullptr) {
      Frame->Destroy();
      ruvoTestYield();
    }
  }
  // Returns only when the host can render and has the requested size. Fitting depends on the
  // aspect ratio, so a camera set before that could be fitted to another shape.
  void Make(int layers = 0, int stereo = 0, int width = 400, int height = 400)
  {
    Frame = new wxFrame(nullptr, wxID_ANY, "view", wxDefaultPosition, wxSize(600, 600));
    // A panel does not stretch its only child as a frame would.
    wxPanel* panel = new wxPanel(Frame);
    View = std::make_unique<PanelView>(panel, layers, false, false, stereo);
    View->SetSize(0, 0, width, height);
    View->Show(true);
    Frame->Show();
    ruvoRWIBase* host = View->GetRwiBase();
    ASSERT_TRUE(PumpUntil([host, width, height] {
      return host->IsRenderingReady() && host->GetWindowWidth() == width &&
             host->GetWindowHeight() == height;
    }));
  }
  // An actor showing the poly data of `source`, flat coloured.
  template<class Source>
  vtkSmartPointer<vtkActor> AddSurface(Source* source, double r, double g, double b)
  {
    auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
    // The connection keeps the source alive through the pipeline, so callers may let their own
    // pointer to it go.
    mapper->SetInputConnection(source->GetOutputPort());
    auto actor = vtkSmartPointer<vtkActor>::New();
    actor->SetMapper(mapper);
    actor->GetProperty()->SetColor(r, g, b);
    // Ambient light only: the surface shows its plain colour from every side, which the pixel
    // checks rely on.
    actor->GetProperty()->SetAmbient(1);
    actor->GetProperty()->SetDiffuse(0);
    View->GetFrontRenderer()->AddActor(actor);
    return actor;
  }
  // The plane (0, 10) x (0, 20) at z = 0.
  vtkSmartPointer<vtkActor> AddBox()
  {
    // The fit tests depend on these numbers: 10 wide in x, 20 in y, flat in z, with its centre at
    // (5, 10, 0).
    auto plane = vtkSmartPointer<vtkPlaneSource>::New();
    plane->SetOrigin(0, 0, 0);
    plane->SetPoint1(10, 0, 0);
    plane->SetPoint2(0, 20, 0);
    return AddSurface(plane.GetPointer(), 1, 1, 1);
  }
  // Direction of projection (unit).
  std::array<double, 3> Direction() const
  {
    double d[3];
    View->GetCamera()->GetDirectionOfProjection(d);
    return { d[0], d[1], d[2] };
  }
  // Display position of a world point in the front renderer.
  std::array<int, 2> ToDisplay(double x, double y, double z) const
  {
    // The conversion goes through points stored in the renderer and uses its present camera, so it
    // is only valid after the camera has been set. Display y counts from the bottom.
    vtkRenderer* r = View->GetFrontRenderer();
    r->SetWorldPoint(x, y, z, 1);
    r->WorldToDisplay();
    const double* d = r->GetDisplayPoint();
    // Rounds to the nearest pixel, where a plain cast would cut towards zero.
    return { static_cast<int>(std::lround(d[0])), static_cast<int>(std::lround(d[1])) };
  }

  // The cast holds because each view of this fixture is created as a PanelView, though it is kept
  // as its base class.
  PanelView* Probe() const { return static_cast<PanelView*>(View.get()); }

  wxFrame* Frame = nullptr;
  std::unique_ptr<ruvoRWI> View;
};

// Runs once with layer option 0 and once with 1. All renderers must share one camera and one
// light, so that moving the camera moves every layer together.
TEST_F(RWITest, LayersShareOneCameraAndLight)
{
  for (int layers : { 0, 1 }) {
    SCOPED_TRACE(layers);
    Make(layers);
    vtkRenderWindow* window = View->GetRenderWindow();
    vtkRendererCollection* renderers = window->GetRenderers();
    // The order matters: the index in this list is also the expected layer number, with the base
    // renderer at 0, the front one at 1 and the back one, if there is one, at 2.
    std::vector<vtkRenderer*> expected = { View->GetBaseRenderer(), View->GetFrontRenderer() };
    if (layers == 1) {
      ASSERT_NE(View->GetBackRenderer(), nullptr);
      expected.push_back(View->GetBackRenderer());
    } else {
      EXPECT_EQ(View->GetBackRenderer(), nullptr);
    }
    EXPECT_EQ(window->GetNumberOfLayers(), static_cast<int>(expected.size()));
    ASSERT_EQ(renderers->GetNumberOfItems(), static_cast<int>(expected.size()));
    for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
      vtkRenderer* r = vtkRenderer::SafeDownCast(renderers->GetItemAsObject(i));
      EXPECT_EQ(r, expected[i]);
      EXPECT_EQ(r->GetLayer(), i);
      EXPECT_EQ(r->GetActiveCamera(), View->GetCamera());
      EXPECT_TRUE(r->GetLights()->IsItemPresent(View->GetLight()));
      EXPECT_TRUE(r->GetLightFollowCamera());
      EXPECT_DOUBLE_EQ(r->GetBackground()[0], 0.28);
    }
    EXPECT_EQ(window->GetInteractor(), View->GetRwiBase());
    EXPECT_EQ(View->GetRwiBase()->GetInteractorView(), View.get());
    EXPECT_TRUE(View->GetLight()->LightTypeIsCameraLight());
    EXPECT_TRUE(View->GetCamera()->GetParallelProjection());
    EXPECT_DOUBLE_EQ(View->GetCamera()->GetViewAngle(), 20);
    EXPECT_EQ(View->GetAxes()->GetType(), 0);

    // wx colours run from 0 to 255 and VTK's from 0 to 1, so 255 becomes 1.0 and 51 becomes 51 /
    // 255 = 0.2.
    View->SetBackgroundColour(wxColour(255, 0, 51));
    for (vtkRenderer* r : expected) {
      EXPECT_DOUBLE_EQ(r->GetBackground()[0], 1.0);
      EXPECT_DOUBLE_EQ(r->GetBackground()[2], 0.2);
    }
    // Ends this view before the next round makes another. Frame must then be null, or the final
    // TearDown would use a destroyed frame.
    TearDown();
    Frame = nullptr;
  }
}

// The presets run one after another on the same view, so each has to set the projection itself:
// 10139 leaves a perspective camera, and CAMERA_RXFEM_ZPOS after it must return to parallel.
TEST_F(RWITest, CameraPresetsLookAlongTheirAxisWithTheirViewUp)
{
  Make();
  AddBox();
  struct Case
  {
    int Id;
    double Direction[3];
    // All zeros means that the view up is not checked for this row, as with the diagonal
    // perspective preset.
    double Up[3];
    bool Parallel;
  };
  const Case cases[] = {
    { CAMERA_FRONT, { 0, 1, 0 }, { 0, 0, 1 }, true },
    { CAMERA_BACK, { 0, -1, 0 }, { 0, 0, 1 }, true },
    { CAMERA_LEFT, { 1, 0, 0 }, { 0, 0, 1 }, true },
    { CAMERA_RIGHT, { -1, 0, 0 }, { 0, 0, 1 }, true },
    { CAMERA_TOP, { 0, 0, -1 }, { 0, -1, 0 }, true },
    { CAMERA_CT, { 0, 0, 1 }, { 0, -1, 0 }, true },
    { 10126, { 0, 1, 0 }, { 0, 0, 1 }, false },
    { 10139, { 0, 0, 1 }, { 0, -1, 0 }, false },
    { CAMERA_RXFEM_ZPOS, { 0, 0, -1 }, { 1, 0, 0 }, true },
    { CAMERA_PERSPECTIVE,
      { 1 / std::sqrt(3.0), 1 / std::sqrt(3.0), -1 / std::sqrt(3.0) },
      { 0, 0, 0 },
      false },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Id);
    View->CameraSet(c.Id);
    EXPECT_EQ(View->GetCameraPositionId(), c.Id);
    EXPECT_EQ(View->GetCamera()->GetParallelProjection() != 0, c.Parallel);
    const std::array<double, 3> d = Direction();
    const double* up = View->GetCamera()->GetViewUp();
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(d[i], c.Direction[i], 1e-9);
      if (c.Up[0] != 0 || c.Up[1] != 0 || c.Up[2] != 0) {
        EXPECT_NEAR(up[i], c.Up[i], 1e-9);
      }
    }
    // Fitted: the focal point is the box's centre, the camera behind it.
    const double* f = View->GetCamera()->GetFocalPoint();
    // The centre of the box, (5, 10, 0), whichever side the camera looks from.
    EXPECT_NEAR(f[0], 5, 1e-9);
    EXPECT_NEAR(f[1], 10, 1e-9);
    EXPECT_NEAR(f[2], 0, 1e-9);
    // The panel fields follow the camera.
    EXPECT_DOUBLE_EQ(View->GetCameraPosition()[2], View->GetCamera()->GetPosition()[2]);
  }
}

// An id without a preset is stored, but the direction and view up of CAMERA_LEFT stay. The fit
// still runs and puts the focal point on the box.
TEST_F(RWITest, UnknownCameraIdKeepsTheDirectionAndStillFits)
{
  Make();
  AddBox();
  View->CameraSet(CAMERA_LEFT);
  View->CameraSet(12345);
  EXPECT_EQ(View->GetCameraPositionId(), 12345);
  EXPECT_TRUE(View->GetCamera()->GetParallelProjection());
  const std::array<double, 3> d = Direction();
  EXPECT_NEAR(d[0], 1, 1e-9);
  EXPECT_NEAR(View->GetCamera()->GetViewUp()[2], 1, 1e-9);
  EXPECT_NEAR(View->GetCamera()->GetFocalPoint()[1], 10, 1e-9);
  // Guards against a fit that divides by zero or normalizes an empty vector, which would leave NaN
  // in the position.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(std::isfinite(View->GetCamera()->GetPosition()[i]));
  }
}

// The box is 10 across, so the scale is 10 * 0.52 = 5.2 in a square view. At 400 x 200 the view is
// twice as wide as high, so half of that, 2.6, is enough.
TEST_F(RWITest, FitUsesProjectedExtentsZoomAndAspect)
{
  // Tangent of half the 20 degree view angle. The float value of pi matters: with pi in full
  // double precision the expected distance would shift by about 1.4e-6, more than the tolerance of
  // 1e-6.
  const double t = std::tan(20 * static_cast<double>(3.1415926f) / 360.0);
  struct Case
  {
    int Width, Height;
    // Divides the camera distance but leaves the parallel scale alone: zoom 2 brings 34.69 down to
    // 17.35. Zoom 0 must act like 1 and not divide by zero.
    double Zoom;
    double Scale;
    // Scale / t is how far back the camera must stand to see the scale as half height. The 5.2
    // added to it stays the same when the aspect changes.
    double Distance;
  };
  // Box (0, 10) x (0, 20) seen from the front: 10 across, 0 up, 20 deep.
  const Case cases[] = {
    { 400, 400, 1, 5.2, 5.2 / t + 5.2 },
    { 400, 400, 2, 5.2, (5.2 / t + 5.2) / 2 },
    { 400, 400, 0, 5.2, 5.2 / t + 5.2 },
    { 400, 200, 1, 2.6, 2.6 / t + 5.2 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " zoom " << c.Zoom);
    Make(0, 0, c.Width, c.Height);
    AddBox();
    View->CameraSet(CAMERA_FRONT, c.Zoom);
    vtkCamera* camera = View->GetCamera();
    EXPECT_NEAR(camera->GetParallelScale(), c.Scale, 1e-9);
    EXPECT_NEAR(camera->GetDistance(), c.Distance, 1e-6);
    // The front camera looks along +y at a centre of y = 10, so it stands at 10 - distance, about
    // -24.69 in the first row.
    EXPECT_NEAR(camera->GetPosition()[1], 10 - c.Distance, 1e-6);
    TearDown();
    Frame = nullptr;
  }
}

// The grid is on, yet the scale must be that of the box alone, 20 * 0.52 = 10.4. The grid also has
// to be visible again after the reset.
TEST_F(RWITest, ResetIgnoresTheGridAndTellsTheListener)
{
  Make();
  AddBox();
  Recorder listener;
  View->SetListener(&listener);
  View->SetGridVisibility(true);
  EXPECT_TRUE(View->GetGrid()->GetVisibility());
  View->CameraSet(CAMERA_TOP);
  EXPECT_TRUE(View->GetGrid()->GetVisibility());
  // Seen from the top: 10 across, 20 up, so the height rules.
  EXPECT_NEAR(View->GetCamera()->GetParallelScale(), 10.4, 1e-9);
  // Exactly one pair for one CameraSet, the announcement before the reset first. The size is
  // asserted because both elements are read next.
  ASSERT_EQ(listener.Ids.size(), 2u);
  EXPECT_EQ(listener.Ids[0], CAMERA_PRE_RESET);
  EXPECT_EQ(listener.Ids[1], CAMERA_POST_RESET);
  EXPECT_EQ(listener.Objects[0], View->GetFrontRenderer());
  // The listener is a local and the view lives until TearDown, so the link has to be cut before
  // the test ends.
  View->SetListener(nullptr);
}

TEST_F(RWITest, ViewShowsAVolumeSliceAndASurface)
{
  Make();
  // A 10 x 10 x 10 volume: 200 for x < 5, 50 beyond; slice z = 5 shown.
  auto volume = vtkSmartPointer<vtkImageData>::New();
  // With the default origin and spacing the points run from 0 to 9 on each axis, which puts the
  // middle at 4.5.
  volume->SetDimensions(10, 10, 10);
  volume->AllocateScalars(VTK_UNSIGNED_CHAR, 1);
  for (int z = 0; z < 10; ++z) {
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        *static_cast<unsigned char*>(volume->GetScalarPointer(x, y, z)) = x < 5 ? 200 : 50;
      }
    }
  }
  auto slice = vtkSmartPointer<vtkImageActor>::New();
  slice->GetMapper()->SetInputData(volume);
  slice->SetDisplayExtent(0, 9, 0, 9, 5, 5);
  // A window of 255 around a level of 127.5 maps 0 to 255 onto itself, so the voxel values 200 and
  // 50 can be looked for directly as grey levels.
  slice->GetProperty()->SetColorWindow(255);
  slice->GetProperty()->SetColorLevel(127.5);
  // Nearest keeps the two halves at exactly 200 and 50; linear interpolation would blend them
  // where they meet.
  slice->GetProperty()->SetInterpolationTypeToNearest();
  View->GetFrontRenderer()->AddActor(slice);
  // A red ball in front of the slice, seen from the CT camera (-z side).
  auto ball = vtkSmartPointer<vtkSphereSource>::New();
  // The ball spans z from -2 to 2. The CT camera looks along +z, so it meets the ball before the
  // slice at z = 5.
  ball->SetCenter(4.5, 4.5, 0);
  ball->SetRadius(2);
  ball->SetThetaResolution(64);
  ball->SetPhiResolution(64);
  AddSurface(ball.GetPointer(), 1, 0, 0);

  // Called once both actors are in, so that the fit includes them. The slice is 9 units across,
  // which gives a scale of 9 * 0.52 = 4.68.
  View->CameraSet(CAMERA_CT);
  View->CameraUpdate();
  Capture image(View->GetRenderWindow());
  ASSERT_EQ(image.Width(), 400);
  ASSERT_EQ(image.Height(), 400);

  // Worked out after the camera was set, so that the display positions belong to the captured
  // picture.
  const std::array<int, 2> centre = ToDisplay(4.5, 4.5, 0);
  const std::array<int, 2> bright = ToDisplay(1, 1, 5);
  const std::array<int, 2> dark = ToDisplay(8, 8, 5);
  EXPECT_TRUE(IsRed(image.At(centre[0], centre[1])));
  EXPECT_TRUE(IsGrey(image.At(bright[0], bright[1]), 200));
  EXPECT_TRUE(IsGrey(image.At(dark[0], dark[1]), 50));
  // x grows to the right, y downward on the CT camera.
  EXPECT_LT(bright[0], dark[0]);
  EXPECT_GT(bright[1], dark[1]);
  // Background in the corners (grey 0.28).
  EXPECT_TRUE(IsGrey(image.At(2, 2), 71));
  // A background of 0.28 * 255 is 71.4, drawn as grey 71.
  EXPECT_TRUE(IsGrey(image.At(397, 397), 71));
  // The ball's area: radius 2 of the view's 2 x 4.68 height.
  const double radius = 2 * 400 / (2 * 4.68);
  // The radius is 2 * 400 / 9.36 = 85.5 pixels, an area of about 22950. The 5 percent tolerance is
  // some 1150 pixels, enough for the ball's faceted outline and its edge pixels.
  const int red = image.Count(0, 0, 400, 400, IsRed);
  EXPECT_NEAR(red, vtkMath::Pi() * radius * radius, 0.05 * vtkMath::Pi() * radius * radius);
}

// Each round asks for the panel after the projection is set and counts its picture buttons. A
// second GetGui call must return the same panel, not build another.
TEST_F(RWITest, PanelHasCameraSectionOnlyInPerspective)
{
  for (bool perspective : { false, true }) {
    SCOPED_TRACE(perspective);
    Make();
    if (perspective) {
      View->CameraSet(CAMERA_PERSPECTIVE);
    }
    ruvoGUI* gui = View->GetGui();
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(View->GetGui(), gui);
    int pictures = 0;
    for (wxWindow* child : gui->GetChildren()) {
      pictures += dynamic_cast<ruvoGUIPicButton*>(child) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(pictures, perspective ? 6 : 0);
    // The panel goes with the view.
    wxWeakRef<wxWindow> alive = gui;
    // The weak reference turns null when the window is really destroyed, so the next check shows
    // that the panel went together with the view.
    View.reset();
    EXPECT_FALSE(alive);
    TearDown();
    Frame = nullptr;
  }
}

// Buttons reach the view as events whose id is the button. They always lead to a perspective
// camera, though the view starts out parallel, and store a position id from 10134 to 10139.
TEST_F(RWITest, CameraButtonsPlaceAPerspectiveCamera)
{
  Make();
  AddBox();
  struct Case
  {
    int Button;
    int PositionId;
    double Direction[3];
    double Up[3];
  };
  const Case cases[] = {
    { ruvoRWI::ID_CAMERA_FRONT, 10134, { 0, 1, 0 }, { 0, 0, 1 } },
    { ruvoRWI::ID_CAMERA_BACK, 10135, { 0, -1, 0 }, { 0, 0, 1 } },
    { ruvoRWI::ID_CAMERA_LEFT, 10136, { 1, 0, 0 }, { 0, 0, 1 } },
    { ruvoRWI::ID_CAMERA_RIGHT, 10137, { -1, 0, 0 }, { 0, 0, 1 } },
    { ruvoRWI::ID_CAMERA_TOP, 10138, { 0, 0, -1 }, { 0, -1, 0 } },
    { ruvoRWI::ID_CAMERA_BOTTOM, 10139, { 0, 0, 1 }, { 0, -1, 0 } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Button);
    ruvoEvent e(nullptr, c.Button);
    View->OnEvent(&e);
    EXPECT_EQ(View->GetCameraPositionId(), c.PositionId);
    EXPECT_FALSE(View->GetCamera()->GetParallelProjection());
    const std::array<double, 3> d = Direction();
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(d[i], c.Direction[i], 1e-9);
      EXPECT_NEAR(View->GetCamera()->GetViewUp()[i], c.Up[i], 1e-9);
    }
    // A new direction alone is not enough: the camera must also be aimed at the box, whose centre
    // has y = 10.
    EXPECT_NEAR(View->GetCamera()->GetFocalPoint()[1], 10, 1e-9);
  }
}

// Three outcomes are told apart: dropped without a listener, forwarded if the view does not handle
// it, and kept if it does. The listener's list must hold only the forwarded ids.
TEST_F(RWITest, UnhandledEventsGoToTheListenerUnchanged)
{
  Make();
  Recorder listener;
  ruvoEvent other(nullptr, 13999, 7);
  // Without a listener the event is dropped.
  View->OnEvent(&other);
  View->SetListener(&listener);
  View->OnEvent(&other);
  // The same id as the grid event below, but as a plain event base. The view handles this id only
  // as a ruvoEvent, so this one must be passed on.
  ruvoEventBase plain(nullptr, ruvoRWI::ID_SHOW_GRID);
  View->OnEvent(&plain);
  EXPECT_EQ(listener.Ids, (std::vector<int>{ 13999, ruvoRWI::ID_SHOW_GRID }));
  // Handled ids stay here.
  ruvoEvent grid(nullptr, ruvoRWI::ID_SHOW_GRID);
  View->OnEvent(&grid);
  // Still 2: the grid event was used up by the view and not forwarded as well.
  EXPECT_EQ(listener.Ids.size(), 2u);
  View->SetListener(nullptr);
}

// The record control follows the folder in both directions and starts disabled, as no folder has
// been set yet. Recording is not started here, so no frames are written.
TEST_F(RWITest, StereoMovieRecordingNeedsAFolder)
{
  Make(0, VTK_STEREO_RED_BLUE);
  EXPECT_EQ(View->GetStereoType(), VTK_STEREO_RED_BLUE);
  EXPECT_TRUE(View->GetRenderWindow()->GetStereoRender());
  ruvoGUI* gui = View->GetGui();
  // Panel widgets have ids of their own, which the panel maps back to the id of the option they
  // belong to. Static texts are skipped, so a label with the same owner is not taken for the
  // control.
  auto findOwned = [gui](int ownerId) -> wxWindow* {
    for (wxWindow* child : gui->GetChildren()) {
      if (gui->GetOwnerId(child->GetId()) == ownerId &&
          !child->IsKindOf(wxCLASSINFO(wxStaticText))) {
        return child;
      }
    }
    return nullptr;
  };
  wxWindow* record = findOwned(ruvoRWI::ID_STEREO_MOVIE);
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->IsEnabled());
  struct Step
  {
    const char* Folder;
    bool Enabled;
  };
  const Step steps[] = { { "/tmp/frames", true }, { "", false } };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Folder);
    View->SetStereoMovieDirectory(s.Folder);
    EXPECT_EQ(record->IsEnabled(), s.Enabled);
    EXPECT_STREQ(View->GetRwiBase()->GetStereoMovieDirectory(), s.Folder);
  }
}
// Every step follows the path of a real panel change: the value is stored in the field first, then
// the event tells the view to apply it. An event sent before its field is set would apply the old
// value.
TEST_F(RWITest, PanelEventsApplyTheStoredValues)
{
  Frame = new wxFrame(nullptr, wxID_ANY, "view", wxDefaultPosition, wxSize(600, 600));
  wxPanel* parent = new wxPanel(Frame);
  // Built by hand because the constructor arguments differ from those in Make. View takes
  // ownership on the next line, and this pointer is kept to reach the fields.
  auto* view = new PanelView(parent, 0, false, true, 0, false, 0);
  View.reset(view);
  View->SetSize(0, 0, 400, 400);
  View->Show(true);
  Frame->Show();
  ruvoRWIBase* host = View->GetRwiBase();
  ASSERT_TRUE(
    PumpUntil([host] { return host->IsRenderingReady() && host->GetWindowWidth() == 400; }));
  AddBox();
  View->CameraSet(CAMERA_FRONT);
  auto send = [this](int id) {
    ruvoEvent e(nullptr, id);
    View->OnEvent(&e);
  };

  view->m_ShowGrid = 1;
  send(ruvoRWI::ID_SHOW_GRID);
  EXPECT_TRUE(View->GetGrid()->GetVisibility());
  // The labels are a separate actor, which has to be switched on together with the grid.
  EXPECT_TRUE(View->GetGrid()->GetLabelActor()->GetVisibility());
  view->m_GridNormal = 0;
  send(ruvoRWI::ID_GRID_NORMAL);
  EXPECT_EQ(View->GetGrid()->GetGridNormal(), 0);
  view->m_GridPosition = 3.5;
  send(ruvoRWI::ID_GRID_POS);
  EXPECT_DOUBLE_EQ(View->GetGrid()->GetGridPosition(), 3.5);
  view->m_ShowAxes = 0;
  send(ruvoRWI::ID_SHOW_AXES);
  EXPECT_FALSE(View->GetAxes()->GetAxesActor()->GetVisibility());
  view->m_ShowAxes = 1;
  send(ruvoRWI::ID_SHOW_AXES);
  EXPECT_TRUE(View->GetAxes()->GetAxesActor()->GetVisibility());
  view->m_ShowOrientator = 1;
  send(ruvoRWI::ID_SHOW_ORIENTATOR);
  EXPECT_TRUE(View->GetOrientator()->GetVisibility());
  view->m_ShowProfiling = 1;
  send(ruvoRWI::ID_SHOW_PROFILING);
  EXPECT_TRUE(View->GetProfiling()->GetVisibility());
  view->m_ParallelView = 0;
  send(ruvoRWI::ID_PROJECTION);
  EXPECT_FALSE(View->GetCamera()->GetParallelProjection());

  // Looks along +y from 50 units away, off the origin in x and z, so that swapped or dropped
  // components would show.
  const double position[3] = { 1, -50, 2 };
  const double focal[3] = { 1, 0, 2 };
  std::copy(position, position + 3, view->m_CameraPosition);
  std::copy(focal, focal + 3, view->m_CameraFocalPoint);
  send(ruvoRWI::ID_POSITION);
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(View->GetCamera()->GetPosition()[i], position[i]);
    EXPECT_DOUBLE_EQ(View->GetCamera()->GetFocalPoint()[i], focal[i]);
  }

  // Arrows: 2 steps right turn the camera by -20 / 400 * 2 * 10 = -1 degree.
  double before[3];
  View->GetCamera()->GetDirectionOfProjection(before);
  view->m_StepCameraOrientation = 10;
  // Only whole steps count: 2.7 gives 2 steps, and 20 / 400 * 2 * 10 = 1 degree. Without the cut
  // it would be 1.35 degrees.
  view->m_LeftRightAccumulation = 2.7;
  send(ruvoRWI::ID_ROTATE);
  double after[3];
  View->GetCamera()->GetDirectionOfProjection(after);
  // Rounding can lift the dot product of two unit vectors just above 1, where acos gives NaN, so
  // it is capped first.
  const double angle =
    vtkMath::DegreesFromRadians(std::acos(std::min(1.0, vtkMath::Dot(before, after))));
  EXPECT_NEAR(angle, 1.0, 1e-6);
  // The same values again do nothing.
  send(ruvoRWI::ID_ROTATE);
  double again[3];
  View->GetCamera()->GetDirectionOfProjection(again);
  EXPECT_NEAR(vtkMath::Dot(after, again), 1.0, 1e-12);
}

// The box spans x from 0 to 10 in the front layer, this plane 30 to 40 in the back one. Together
// they are 40 wide with the centre at 20; a fit to the front layer alone would give a centre of 5
// and a scale of 5.2.
TEST_F(RWITest, TwoLayerResetFitsBothSceneLayers)
{
  Make(1);
  AddBox();
  auto plane = vtkSmartPointer<vtkPlaneSource>::New();
  plane->SetOrigin(30, 0, 0);
  plane->SetPoint1(40, 0, 0);
  plane->SetPoint2(30, 20, 0);
  auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
  mapper->SetInputConnection(plane->GetOutputPort());
  auto actor = vtkSmartPointer<vtkActor>::New();
  actor->SetMapper(mapper);
  View->GetBackRenderer()->AddActor(actor);
  View->CameraSet(CAMERA_FRONT);
  // 0 to 40 across.
  EXPECT_NEAR(View->GetCamera()->GetFocalPoint()[0], 20, 1e-9);
  EXPECT_NEAR(View->GetCamera()->GetParallelScale(), 40 * 0.52, 1e-9);
  View->CameraUpdate();
  // The near and far planes hold both layers' props.
  const double* range = View->GetCamera()->GetClippingRange();
  const double distance = View->GetCamera()->GetDistance();
  // Both planes run from y = 0 to 20, so seen from the front they reach 10 units before and behind
  // the focal point. A tighter range would cut them off.
  EXPECT_LT(range[0], distance - 10);
  EXPECT_GT(range[1], distance + 10);
}
// The folder is set first, then the switch is stored and its event sent. From then on each
// CameraUpdate writes one numbered file, so two updates give 00000 and 00001.
TEST_F(RWITest, RecordingSavesAStereoFramePerCameraUpdate)
{
  Make(0, VTK_STEREO_RED_BLUE);
  AddBox();
  char pattern[] = "/tmp/quorvel-movie-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  View->SetStereoMovieDirectory(folder.c_str());
  Probe()->m_StereoMovieEnable = 1;
  ruvoEvent start(nullptr, ruvoRWI::ID_STEREO_MOVIE);
  View->OnEvent(&start);
  EXPECT_TRUE(View->GetRwiBase()->GetStereoMovieRecording());
  View->CameraUpdate();
  View->CameraUpdate();
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/movie_00000.png"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/movie_00001.png"));
  // The user's stereo mode is kept.
  EXPECT_EQ(View->GetRenderWindow()->GetStereoType(), VTK_STEREO_RED_BLUE);
  Probe()->m_StereoMovieEnable = 0;
  // The same event object serves for both directions, because the view takes the new state from
  // the stored field and not from the event.
  View->OnEvent(&start);
  View->CameraUpdate();
  // One more update after the stop must not add a third file.
  EXPECT_FALSE(std::filesystem::exists(folder + "/movie_00002.png"));
  std::filesystem::remove_all(folder);
}
// The layout is asked for the captured size of 400 x 400, so its positions can be used directly as
// pixel positions in the image.
TEST_F(RWITest, LettersShowOnTheirBoxesAtTheMiddleOfEachSide)
{
  Make();
  Probe()->m_ShowOrientator = 1;
  ruvoEvent show(nullptr, ruvoRWI::ID_SHOW_ORIENTATOR);
  View->OnEvent(&show);
  Capture image(View->GetRenderWindow());
  // Four boxes as x, y pairs: box i has its corner at elements 2 * i and 2 * i + 1.
  int positions[8];
  vtkRUVOTextOrientator::ComputeLayout(400, 400, positions);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const int x = positions[2 * i], y = positions[2 * i + 1];
    // Boxes at the right or top edge may reach past the picture, so the far corner is cut at 400
    // to stay inside the image.
    const int x1 = std::min(x + 16, 400), y1 = std::min(y + 16, 400);
    // Both near-black and near-white pixels must be found, since a box without its letter, or the
    // reverse, would miss one of them. The limits are low because a letter covers few pixels.
    EXPECT_GT(image.Count(x, y, x1, y1, [](std::array<int, 3> c) { return IsGrey(c, 0, 10); }), 10);
    EXPECT_GT(image.Count(x, y, x1, y1, [](std::array<int, 3> c) { return IsGrey(c, 255, 60); }),
              3);
  }
  // Elsewhere the background.
  EXPECT_TRUE(IsGrey(image.At(100, 100), 71));
  EXPECT_TRUE(IsGrey(image.At(300, 300), 71));
}
// With nothing to fit, the camera must stay where the front preset puts it, 100 units before the
// origin and looking at it.
TEST_F(RWITest, EmptyViewKeepsThePresetCamera)
{
  Make();
  View->CameraSet(CAMERA_FRONT);
  const double* position = View->GetCamera()->GetPosition();
  EXPECT_DOUBLE_EQ(position[0], 0);
  EXPECT_DOUBLE_EQ(position[1], -100);
  EXPECT_DOUBLE_EQ(position[2], 0);
  EXPECT_DOUBLE_EQ(View->GetCamera()->GetFocalPoint()[1], 0);
  // An empty scene has no valid bounds, so the clipping range must still come out finite and in
  // the right order.
  View->CameraUpdate();
  const double* range = View->GetCamera()->GetClippingRange();
  EXPECT_TRUE(std::isfinite(range[0]) && std::isfinite(range[1]));
  EXPECT_LT(range[0], range[1]);
}
} // namespace
