/*
 * Drives a camera interactor through a simulated mouse and checks what happens to a real VTK
 * camera. Tests hand host events to the mouse, which the interactor observes on MCH_INPUT; the
 * interactor changes the camera shared by the renderers and reports to a recorder. Expected
 * positions, scales and clipping ranges follow from the 400 x 300 window and the starting distance
 * of 100. The fixture is rebuilt for each test, but a test that loops over a table has to restore
 * the camera itself between rows.
 */
#include "ruvoInteractorCameraMove.h"
#include "ruvoDeviceButtonsPadMouse.h"
#include "ruvoEventInteraction.h"
#include "ruvoIds.h"
#include "ruvoInteractorView.h"

#include "ruvoInteractionTestRecorder.h"

#include <gtest/gtest.h>

#include <vtkActor.h>
#include <vtkAutoInit.h>
#include <vtkCamera.h>
#include <vtkCubeSource.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkMath.h>
#include <vtkPolyDataMapper.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>

#include <algorithm>
#include <cmath>

// Registers the OpenGL2 classes with VTK's object factory; without it New() of classes such as
// vtkRenderer and vtkPolyDataMapper has no implementation to return.
VTK_MODULE_INIT(vtkRenderingOpenGL2);

namespace {
class TestView : public ruvoInteractorView
{
public:
  // Reads a plain field, so a test can forbid rolling and allow it again on the same view.
  bool IsCameraRollAllowed() const override { return RollAllowed; }
  bool RollAllowed = true;
};

vtkSmartPointer<vtkActor> Cube(double x, double y, double z, double length)
{
  auto cube = vtkSmartPointer<vtkCubeSource>::New();
  cube->SetCenter(x, y, z);
  cube->SetXLength(length);
  cube->SetYLength(length);
  cube->SetZLength(length);
  auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
  mapper->SetInputConnection(cube->GetOutputPort());
  auto actor = vtkSmartPointer<vtkActor>::New();
  actor->SetMapper(mapper);
  return actor;
}

// A 400 x 300 view of two layers (base, main) sharing one camera that looks
// from (0, 0, 100) at the origin; it never draws (no context), so only the
// camera is watched. A mouse feeds the camera interactor.
class CameraMoveTest : public testing::Test
{
protected:
  void SetUp() override
  {
    Window = vtkSmartPointer<vtkGenericOpenGLRenderWindow>::New();
    Window->SetReadyForRendering(false);
    Window->SetSize(400, 300);
    Window->SetNumberOfLayers(3);
    Camera = vtkSmartPointer<vtkCamera>::New();
    Camera->SetPosition(0, 0, 100);
    Camera->SetFocalPoint(0, 0, 0);
    Camera->SetViewUp(0, 1, 0);
    Camera->SetViewAngle(30);
    // The three layers share the camera but hold their own actors, which lets the clipping tests
    // fill or empty each layer separately.
    for (int layer = 0; layer < 3; ++layer) {
      Layers[layer] = vtkSmartPointer<vtkRenderer>::New();
      Layers[layer]->SetLayer(layer);
      Layers[layer]->SetActiveCamera(Camera);
      Window->AddRenderer(Layers[layer]);
    }
    Layers[1]->AddActor(Cube(0, 0, 0, 10));
    Interactor = vtkSmartPointer<vtkRenderWindowInteractor>::New();
    Interactor->SetRenderWindow(Window);

    Mouse = ruvoDeviceButtonsPadMouse::New();
    // The fixture takes its own reference to the mouse, and below to the interactor; TearDown
    // gives both back with UnRegister.
    Mouse->Register(nullptr);
    Mouse->RegisterRWI(&Host, Interactor, &View);
    Move = ruvoInteractorCameraMove::New();
    Move->Register(nullptr);
    Mouse->AddObserver(Move, MCH_INPUT);
    Move->AddObserver(&Up);
  }
  void TearDown() override
  {
    // Unsubscribe first, while the fixture still holds both objects.
    Mouse->RemoveObserver(Move);
    Move->UnRegister(nullptr);
    Mouse->UnRegister(nullptr);
  }

  void Send(int id, double x, double y, int button = 0, int modifiers = 0, void* data = nullptr)
  {
    // The event lives on the stack and goes straight into the mouse's OnEvent, posing as one the
    // host sent on MCH_OUTPUT.
    ruvoEventInteraction e;
    e.SetSender(&Host);
    e.SetId(id);
    e.SetButton(button);
    e.SetModifiers(modifiers);
    e.Set2DPosition(x, y);
    e.SetData(data);
    e.SetChannel(MCH_OUTPUT);
    Mouse->OnEvent(&e);
  }
  void Press(double x, double y, int button, int modifiers = 0)
  {
    Send(ruvoDeviceButtonsPadMouse::GetButtonDownId(), x, y, button, modifiers);
  }
  void MoveTo(double x, double y) { Send(ruvoDeviceButtonsPadMouse::GetMouse2DMoveId(), x, y); }
  void Release(double x, double y, int button)
  {
    Send(ruvoDeviceButtonsPadMouse::GetButtonUpId(), x, y, button);
  }
  void Drag(int button, int modifiers, double dx, double dy)
  {
    // The press is at the window's centre and the release repeats the last position, so the whole
    // motion lies in the single move between them.
    Press(200, 150, button, modifiers);
    MoveTo(200 + dx, 150 + dy);
    Release(200 + dx, 150 + dy, button);
  }
  void Wheel(double rotation)
  {
    // The rotation travels as a pointer to this parameter, valid only until Send returns; a
    // recorded Data pointer of a wheel event must not be read later.
    Send(ruvoDeviceButtonsPadMouse::GetMouseWheelId(), 200, 150, 0, 0, &rotation);
  }
  double CameraDistance() const { return Camera->GetDistance(); }

  int Host = 0;
  TestView View;
  vtkSmartPointer<vtkGenericOpenGLRenderWindow> Window;
  vtkSmartPointer<vtkCamera> Camera;
  vtkSmartPointer<vtkRenderer> Layers[3];
  vtkSmartPointer<vtkRenderWindowInteractor> Interactor;
  ruvoDeviceButtonsPadMouse* Mouse = nullptr;
  ruvoInteractorCameraMove* Move = nullptr;
  ruvoInteractionRecorder Up;
};

TEST_F(CameraMoveTest, DragGesturesMoveTheCamera)
{
  // World size of one pixel at the focal depth: 2 * 100 * tan(15 deg) / 300.
  const double pixel = 200.0 * std::tan(vtkMath::RadiansFromDegrees(15.0)) / 300.0;
  // A 10 degree orbit at distance 100 puts the camera about 17.36 sideways and 98.48 in front of
  // the focal point. A pixel is about 0.179 units, so a pan of 20 pixels shifts camera and focal
  // point by about 3.57.
  const double s10 = 100 * std::sin(vtkMath::RadiansFromDegrees(10.0));
  const double c10 = 100 * std::cos(vtkMath::RadiansFromDegrees(10.0));
  struct Case
  {
    const char* Gesture;
    int Button;
    int Modifiers;
    double Dx, Dy;
    double Position[3];
    double Focal[3];
  };
  const Case cases[] = {
    // Azimuth -20 / 400 * 20 * 10 = -10 degrees; elevation -20 / 300 * 15 * 10.
    { "rotate x", 0, 0, 20, 0, { -s10, 0, c10 }, { 0, 0, 0 } },
    { "rotate y", 0, 0, 0, 15, { 0, -s10, c10 }, { 0, 0, 0 } },
    // The scene follows the pointer: the camera moves the other way.
    { "pan middle",
      1,
      0,
      20,
      -10,
      { -20 * pixel, 10 * pixel, 100 },
      { -20 * pixel, 10 * pixel, 0 } },
    { "pan shift",
      0,
      1,
      20,
      -10,
      { -20 * pixel, 10 * pixel, 100 },
      { -20 * pixel, 10 * pixel, 0 } },
    // 1.1 ^ (10 * 30 / 150) = 1.21 closer.
    { "dolly right", 2, 0, 0, 30, { 0, 0, 100 / 1.21 }, { 0, 0, 0 } },
    { "dolly shift control", 0, 3, 0, 30, { 0, 0, 100 / 1.21 }, { 0, 0, 0 } },
    { "dolly away", 2, 4, 5, -30, { 0, 0, 121 }, { 0, 0, 0 } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Gesture);
    // Each row's expected values assume this start. The view-up is restored too, since an orbit
    // may leave it tilted and the next row would turn about another axis.
    Camera->SetPosition(0, 0, 100);
    Camera->SetFocalPoint(0, 0, 0);
    Camera->SetViewUp(0, 1, 0);
    Drag(c.Button, c.Modifiers, c.Dx, c.Dy);
    double position[3];
    double focal[3];
    Camera->GetPosition(position);
    Camera->GetFocalPoint(focal);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(position[i], c.Position[i], 1e-6) << i;
      EXPECT_NEAR(focal[i], c.Focal[i], 1e-6) << i;
    }
    EXPECT_EQ(Move->GetState(), ruvoInteractorCameraMove::STATE_NONE);
    EXPECT_FALSE(Move->IsInteracting());
  }
}

TEST_F(CameraMoveTest, ParallelViewsScaleInsteadOfMovingAndDoNotRotate)
{
  Camera->ParallelProjectionOn();
  Camera->SetParallelScale(10);
  // In perspective this drag would orbit the camera. Here the position is compared exactly,
  // because a parallel view must not be touched at all.
  Drag(0, 0, 40, 30);
  double position[3];
  Camera->GetPosition(position);
  EXPECT_EQ(position[0], 0);
  EXPECT_EQ(position[1], 0);
  EXPECT_EQ(position[2], 100);
  Drag(2, 0, 0, 30);
  // The same 30 pixel drag that brings a perspective camera 1.21 times closer divides the scale
  // instead: 10 / 1.21 is about 8.26. The wheel step below divides that by 1.1, giving about 7.51,
  // with the camera still at z = 100.
  EXPECT_NEAR(Camera->GetParallelScale(), 10 / 1.21, 1e-9);
  Wheel(120);
  EXPECT_NEAR(Camera->GetParallelScale(), 10 / 1.21 / 1.1, 1e-9);
  Camera->GetPosition(position);
  EXPECT_EQ(position[2], 100);
}

TEST_F(CameraMoveTest, WheelZoomsOutsideADragOnly)
{
  struct Case
  {
    double Rotation;
    double Distance;
  };
  // The factor is 1 + rotation / 1200 and divides the distance: 120 gives 1.1, -120 gives 0.9 and
  // 600 gives 1.5. At -1200 it reaches 0 and at -2400 it is -1, so those rows keep the distance of
  // 100.
  const Case cases[] = {
    { 120, 100 / 1.1 }, { -120, 100 / 0.9 }, { 600, 100 / 1.5 }, { -1200, 100 }, { -2400, 100 }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rotation);
    // Zooming scales the current distance, so without this reset the rows would multiply up.
    Camera->SetPosition(0, 0, 100);
    Up.Events.clear();
    Wheel(c.Rotation);
    EXPECT_NEAR(CameraDistance(), c.Distance, 1e-9);
    // A factor of 0 or less changes nothing and tells nobody.
    EXPECT_EQ(Up.Count(CAMERA_MOVED), c.Distance == 100 ? 0 : 1);
  }
  Camera->SetPosition(0, 0, 100);
  // While the button is held the wheel is ignored, so the distance stays at 100.
  Press(200, 150, 0);
  Wheel(120);
  EXPECT_NEAR(CameraDistance(), 100, 1e-9);
  Release(200, 150, 0);
}

TEST_F(CameraMoveTest, MovesOutsideAnInteractionDoNothing)
{
  MoveTo(300, 200);
  MoveTo(100, 100);
  double position[3];
  Camera->GetPosition(position);
  EXPECT_EQ(position[2], 100);
  // Without a press the moves are not even passed on: the recorder sees no event of any kind.
  EXPECT_TRUE(Up.Events.empty());
}

TEST_F(CameraMoveTest, EveryChangeIsAnnouncedAndTheReleaseAsksForFullQuality)
{
  Press(200, 150, 0);
  MoveTo(210, 150);
  // During the drag the window asks for 15 frames per second, which lets VTK trade detail for
  // speed; after the release the rate of 0.001 leaves it practically unlimited time for a still
  // picture.
  EXPECT_EQ(Window->GetDesiredUpdateRate(), 15);
  MoveTo(220, 160);
  Release(220, 160, 0);
  EXPECT_EQ(Window->GetDesiredUpdateRate(), 0.001);
  // One announcement per move: the release at the position of the last move adds none.
  ASSERT_EQ(Up.Count(CAMERA_MOVED), 2);
  for (const ruvoInteractionRecord& r : Up.Events) {
    if (r.Id == CAMERA_MOVED) {
      EXPECT_EQ(r.Data, static_cast<void*>(Camera.GetPointer()));
      EXPECT_EQ(r.Channel, MCH_UP);
    }
  }
  // The camera interactor reports the start and stop, not the button events.
  EXPECT_EQ(Up.Count(ruvoInteractor::INTERACTION_STARTED), 1);
  EXPECT_EQ(Up.Count(ruvoInteractor::INTERACTION_STOPPED), 1);
  EXPECT_EQ(Up.Count(ruvoInteractor::BUTTON_DOWN), 0);
}

TEST_F(CameraMoveTest, RollSnapsToQuarterTurnsUntilThePointerTurnsTwoDegrees)
{
  // Pointer positions on a circle of radius 1000 about the view centre.
  auto at = [this](double degrees, double* x, double* y) {
    *x = 200 + 1000 * std::cos(vtkMath::RadiansFromDegrees(degrees));
    *y = 150 + 1000 * std::sin(vtkMath::RadiansFromDegrees(degrees));
  };
  double x;
  double y;
  // Button 0 with modifier 2 starts a roll. At this radius one pixel of travel is about 0.06
  // degrees, so the 0.05 degree tolerance below is finer than a pixel.
  at(0, &x, &y);
  Press(x, y, 0, 2);
  struct Step
  {
    double Pointer;
    double Roll;
  };
  // From roll 0 the pointer turns: within 2 degrees the roll stays at 0 and
  // the reference stays at 0 degrees; past it the roll follows.
  const Step steps[] = { { 1.0, 0 }, { 1.9, 0 }, { -1.5, 0 }, { 3.0, 3.0 }, { 10.0, 10.0 } };
  // The step from 1.9 to -1.5 turns the pointer by 3.4 degrees, yet the roll stays at 0, because
  // the angle is measured from the reference at 0 and not from the previous move. At 3.0 the roll
  // takes the full 3 degrees, not just the part past the limit.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Pointer);
    at(s.Pointer, &x, &y);
    MoveTo(x, y);
    EXPECT_NEAR(std::fabs(Camera->GetRoll()), s.Roll, 0.05);
  }
  Release(x, y, 0);

  // Near a quarter turn the roll lands on it exactly.
  Camera->SetRoll(0);
  at(0, &x, &y);
  Press(x, y, 0, 2);
  // 89 is one degree short of the quarter turn, so the roll must jump to 90; the tight tolerance
  // tells that apart from merely following the pointer.
  at(89, &x, &y);
  MoveTo(x, y);
  EXPECT_NEAR(std::fabs(Camera->GetRoll()), 90, 1e-9);
  Release(x, y, 0);
}

TEST_F(CameraMoveTest, RollNeedsAViewThatAllowsIt)
{
  View.RollAllowed = false;
  // Seen from the centre (200, 150) the pointer goes from 0 to 90 degrees, which would be a
  // quarter roll if the view allowed it.
  Press(1200, 150, 0, 2);
  MoveTo(200, 1150);
  Release(200, 1150, 0);
  EXPECT_NEAR(Camera->GetRoll(), 0, 1e-9);
  // The same view object is asked again, so changing its answer is enough and nothing has to be
  // registered anew.
  View.RollAllowed = true;
  Press(1200, 150, 0, 2);
  MoveTo(200, 1150);
  Release(200, 1150, 0);
  EXPECT_NEAR(std::fabs(Camera->GetRoll()), 90, 1e-9);
}

TEST_F(CameraMoveTest, ClippingRangeCoversTheLayersThatCount)
{
  // Cubes of edge 2 (x, y, z of the centre; no cube when z is NaN); the
  // range must be VTK's range for the box of the layers that count.
  const double none = std::nan("");
  struct Case
  {
    const char* Scene;
    double BaseZ, MainZ, TopZ;
    double Box[6];
  };
  const Case cases[] = {
    { "main only", none, 40, none, { -1, 1, -1, 1, 39, 41 } },
    // The base layer's unit box (the axes) does not count.
    { "unit base", 0, 40, none, { -1, 1, -1, 1, 39, 41 } },
    { "far base", -30, 40, none, { -1, 1, -1, 1, -31, 41 } },
    { "base only", -30, none, none, { -1, 1, -1, 1, -31, -29 } },
    { "top", none, 40, 10, { -1, 1, -1, 1, 9, 41 } },
    { "top only", none, none, 10, { -1, 1, -1, 1, 9, 11 } },
  };
  // The expected box is the union of the cubes that count. For the far base it spans z -31 to 41,
  // which from z = 100 is a depth of 59 to 131 before VTK adds its margin.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Scene);
    const double z[3] = { c.BaseZ, c.MainZ, c.TopZ };
    for (int layer = 0; layer < 3; ++layer) {
      // Removes the cubes of the row before, and in the first row the cube from SetUp, which would
      // widen the box.
      Layers[layer]->RemoveAllViewProps();
      if (!std::isnan(z[layer])) {
        Layers[layer]->AddActor(Cube(0, 0, z[layer], 2));
      }
    }
    Camera->SetPosition(0, 0, 100);
    // A range far too wide for every row, so an update that did not happen shows up as a failure.
    Camera->SetClippingRange(0.01, 10000);
    // A rotation this small moves the camera by about 1e-10, yet still counts as a change and
    // makes the interactor set the clipping range.
    Wheel(1e-9);

    auto reference = vtkSmartPointer<vtkCamera>::New();
    // Copied after the wheel, so both cameras stand at exactly the same place and only the way the
    // range was computed can differ.
    reference->DeepCopy(Camera);
    auto renderer = vtkSmartPointer<vtkRenderer>::New();
    renderer->SetActiveCamera(reference);
    double box[6];
    std::copy(c.Box, c.Box + 6, box);
    renderer->ResetCameraClippingRange(box);
    double range[2];
    double expected[2];
    Camera->GetClippingRange(range);
    reference->GetClippingRange(expected);
    EXPECT_DOUBLE_EQ(range[0], expected[0]);
    EXPECT_DOUBLE_EQ(range[1], expected[1]);
  }
}

TEST_F(CameraMoveTest, AnEmptySceneGetsVTKsOwnClippingRange)
{
  for (auto& layer : Layers) {
    layer->RemoveAllViewProps();
  }
  Camera->SetClippingRange(5, 6);
  Wheel(1e-9);
  // The copy carries over the range found after the wheel, and a renderer without props leaves it
  // as it is. Equality with it alone would therefore hold for any range; the last two checks pin
  // it to the 5 and 6 set above.
  auto reference = vtkSmartPointer<vtkCamera>::New();
  reference->DeepCopy(Camera);
  auto renderer = vtkSmartPointer<vtkRenderer>::New();
  renderer->SetActiveCamera(reference);
  renderer->ResetCameraClippingRange();
  double range[2];
  double expected[2];
  Camera->GetClippingRange(range);
  reference->GetClippingRange(expected);
  EXPECT_DOUBLE_EQ(range[0], expected[0]);
  EXPECT_DOUBLE_EQ(range[1], expected[1]);
  EXPECT_EQ(range[0], 5);
  EXPECT_EQ(range[1], 6);
}
} // namespace
