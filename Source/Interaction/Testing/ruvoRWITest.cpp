#include "ruvoRWI.h"
#include "ruvoAxes.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoGUIPicButton.h"
#include "ruvoIds.h"
#include "ruvoRWIBase.h"
#include "vtkRUVOGridActor.h"

#include "ruvoViewTestSupport.h"

#include <gtest/gtest.h>

#include <vtkActor.h>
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

#include <cmath>
#include <memory>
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
  void OnEvent(ruvoEventBase* event) override
  {
    Ids.push_back(event->GetId());
    ruvoEvent* e = ruvoEvent::SafeDownCast(event);
    Objects.push_back(e != nullptr ? e->GetVtkObj() : nullptr);
  }
  std::vector<int> Ids;
  std::vector<vtkObject*> Objects;
};

// A shown view of 400 x 400 in a frame, ready to draw.
class RWITest : public testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(StartGUI()); }
  void TearDown() override
  {
    View.reset();
    if (Frame != nullptr) {
      Frame->Destroy();
      ruvoTestYield();
    }
  }
  void Make(int layers = 0, int stereo = 0, int width = 400, int height = 400)
  {
    Frame = new wxFrame(nullptr, wxID_ANY, "view", wxDefaultPosition, wxSize(600, 600));
    // A panel does not stretch its only child as a frame would.
    wxPanel* panel = new wxPanel(Frame);
    View = std::make_unique<ruvoRWI>(panel, layers, false, false, stereo);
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
    mapper->SetInputConnection(source->GetOutputPort());
    auto actor = vtkSmartPointer<vtkActor>::New();
    actor->SetMapper(mapper);
    actor->GetProperty()->SetColor(r, g, b);
    actor->GetProperty()->SetAmbient(1);
    actor->GetProperty()->SetDiffuse(0);
    View->GetFrontRenderer()->AddActor(actor);
    return actor;
  }
  // The plane (0, 10) x (0, 20) at z = 0.
  vtkSmartPointer<vtkActor> AddBox()
  {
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
    vtkRenderer* r = View->GetFrontRenderer();
    r->SetWorldPoint(x, y, z, 1);
    r->WorldToDisplay();
    const double* d = r->GetDisplayPoint();
    return { static_cast<int>(std::lround(d[0])), static_cast<int>(std::lround(d[1])) };
  }

  wxFrame* Frame = nullptr;
  std::unique_ptr<ruvoRWI> View;
};

TEST_F(RWITest, LayersShareOneCameraAndLight)
{
  for (int layers : { 0, 1 }) {
    SCOPED_TRACE(layers);
    Make(layers);
    vtkRenderWindow* window = View->GetRenderWindow();
    vtkRendererCollection* renderers = window->GetRenderers();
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

    View->SetBackgroundColour(wxColour(255, 0, 51));
    for (vtkRenderer* r : expected) {
      EXPECT_DOUBLE_EQ(r->GetBackground()[0], 1.0);
      EXPECT_DOUBLE_EQ(r->GetBackground()[2], 0.2);
    }
    TearDown();
    Frame = nullptr;
  }
}

TEST_F(RWITest, CameraPresetsLookAlongTheirAxisWithTheirViewUp)
{
  Make();
  AddBox();
  struct Case
  {
    int Id;
    double Direction[3];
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
    EXPECT_NEAR(f[0], 5, 1e-9);
    EXPECT_NEAR(f[1], 10, 1e-9);
    EXPECT_NEAR(f[2], 0, 1e-9);
    // The panel fields follow the camera.
    EXPECT_DOUBLE_EQ(View->GetCameraPosition()[2], View->GetCamera()->GetPosition()[2]);
  }
}

TEST_F(RWITest, FitUsesProjectedExtentsZoomAndAspect)
{
  const double t = std::tan(20 * static_cast<double>(3.1415926f) / 360.0);
  struct Case
  {
    int Width, Height;
    double Zoom;
    double Scale;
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
    EXPECT_NEAR(camera->GetPosition()[1], 10 - c.Distance, 1e-6);
    TearDown();
    Frame = nullptr;
  }
}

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
  ASSERT_EQ(listener.Ids.size(), 2u);
  EXPECT_EQ(listener.Ids[0], CAMERA_PRE_RESET);
  EXPECT_EQ(listener.Ids[1], CAMERA_POST_RESET);
  EXPECT_EQ(listener.Objects[0], View->GetFrontRenderer());
  View->SetListener(nullptr);
}

TEST_F(RWITest, ViewShowsAVolumeSliceAndASurface)
{
  Make();
  // A 10 x 10 x 10 volume: 200 for x < 5, 50 beyond; slice z = 5 shown.
  auto volume = vtkSmartPointer<vtkImageData>::New();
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
  slice->GetProperty()->SetColorWindow(255);
  slice->GetProperty()->SetColorLevel(127.5);
  slice->GetProperty()->SetInterpolationTypeToNearest();
  View->GetFrontRenderer()->AddActor(slice);
  // A red ball in front of the slice, seen from the CT camera (-z side).
  auto ball = vtkSmartPointer<vtkSphereSource>::New();
  ball->SetCenter(4.5, 4.5, 0);
  ball->SetRadius(2);
  ball->SetThetaResolution(64);
  ball->SetPhiResolution(64);
  AddSurface(ball.GetPointer(), 1, 0, 0);

  View->CameraSet(CAMERA_CT);
  View->CameraUpdate();
  Capture image(View->GetRenderWindow());
  ASSERT_EQ(image.Width(), 400);
  ASSERT_EQ(image.Height(), 400);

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
  EXPECT_TRUE(IsGrey(image.At(397, 397), 71));
  // The ball's area: radius 2 of the view's 2 x 4.68 height.
  const double radius = 2 * 400 / (2 * 4.68);
  const int red = image.Count(0, 0, 400, 400, IsRed);
  EXPECT_NEAR(red, vtkMath::Pi() * radius * radius, 0.05 * vtkMath::Pi() * radius * radius);
}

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
    View.reset();
    EXPECT_FALSE(alive);
    TearDown();
    Frame = nullptr;
  }
}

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
    EXPECT_NEAR(View->GetCamera()->GetFocalPoint()[1], 10, 1e-9);
  }
}

TEST_F(RWITest, UnhandledEventsGoToTheListenerUnchanged)
{
  Make();
  Recorder listener;
  ruvoEvent other(nullptr, 13999, 7);
  // Without a listener the event is dropped.
  View->OnEvent(&other);
  View->SetListener(&listener);
  View->OnEvent(&other);
  ruvoEventBase plain(nullptr, ruvoRWI::ID_SHOW_GRID);
  View->OnEvent(&plain);
  EXPECT_EQ(listener.Ids, (std::vector<int>{ 13999, ruvoRWI::ID_SHOW_GRID }));
  // Handled ids stay here.
  ruvoEvent grid(nullptr, ruvoRWI::ID_SHOW_GRID);
  View->OnEvent(&grid);
  EXPECT_EQ(listener.Ids.size(), 2u);
  View->SetListener(nullptr);
}

TEST_F(RWITest, StereoMovieRecordingNeedsAFolder)
{
  Make(0, VTK_STEREO_RED_BLUE);
  EXPECT_EQ(View->GetStereoType(), VTK_STEREO_RED_BLUE);
  EXPECT_TRUE(View->GetRenderWindow()->GetStereoRender());
  ruvoGUI* gui = View->GetGui();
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
} // namespace
