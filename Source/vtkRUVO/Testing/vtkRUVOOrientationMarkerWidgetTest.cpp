/*
 * Drives an orientation marker widget with made-up mouse events and checks how its state, viewport
 * and outline respond. A scene struct joins window, renderer, interactor and widget, and converts
 * between pixels and the viewport fractions the widget works with. A press picks a state from the
 * position, moves then shift or resize the viewport by that state, and the release makes it square
 * and resets the state. An extra observer counts the presses the widget lets through. Further
 * tests cover enabling, disabling and destroying the widget and the marker camera; only the last
 * test draws.
 */
#include "vtkRUVOOrientationMarkerWidget.h"

#include "vtkRUVOTestErrorCatcher.h"
#include "vtkRUVOTestRendering.h"

#include <gtest/gtest.h>

#include <vtkActor.h>
#include <vtkActor2D.h>
#include <vtkActor2DCollection.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkMapper2D.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkPolyDataMapper2D.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkRendererCollection.h>
#include <vtkSphereSource.h>

#include <array>
#include <vector>

namespace {
using Corners = std::array<double, 4>; // x0, y0, x1, y1 in pixels

// A 400 x 400 view (never drawn) with an interactor that only dispatches
// the events it is given, and an enabled marker widget over it.
struct Scene
{
  // With false, the marker and interactor are set but the widget stays off, for tests of what
  // happens before or during enabling.
  explicit Scene(bool enable = true)
  {
    Window->SetSize(400, 400);
    Window->AddRenderer(Renderer);
    Interactor->SetRenderWindow(Window);
    // Without a style nothing else reacts to the mouse events, so a change in the scene comes from
    // the widget.
    Interactor->SetInteractorStyle(nullptr);
    // Render requests through the interactor then draw nothing, so these tests need no display.
    Interactor->EnableRenderOff();
    vtkNew<vtkSphereSource> sphere;
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->SetInputConnection(sphere->GetOutputPort());
    Marker->SetMapper(mapper);
    Widget->SetOrientationMarker(Marker);
    Widget->SetInteractor(Interactor);
    if (enable) {
      // Has to come after the marker and the interactor are set, as enabling is refused without
      // either.
      Widget->SetEnabled(1);
    }
    // Counts the presses that reach observers behind the widget.
    Behind->SetClientData(this);
    Behind->SetCallback([](vtkObject*, unsigned long, void* client, void*) {
      ++static_cast<Scene*>(client)->PressesBehind;
    });
    Interactor->AddObserver(vtkCommand::LeftButtonPressEvent, Behind, 0.0f);
  }

  void Event(unsigned long id, int x, int y)
  {
    // The event itself carries no position. Observers ask the interactor for it, so it has to be
    // stored before the event is invoked.
    Interactor->SetEventInformation(x, y);
    Interactor->InvokeEvent(id);
  }
  void Press(int x, int y) { Event(vtkCommand::LeftButtonPressEvent, x, y); }
  void Move(int x, int y) { Event(vtkCommand::MouseMoveEvent, x, y); }
  void Release(int x, int y) { Event(vtkCommand::LeftButtonReleaseEvent, x, y); }

  void SetCorners(const Corners& c)
  {
    // The viewport is held in fractions of the 400 pixel window: pixel 100 becomes 0.25.
    Widget->SetViewport(c[0] / 400, c[1] / 400, c[2] / 400, c[3] / 400);
  }
  Corners GetCorners()
  {
    const double* v = Widget->GetViewport();
    return { v[0] * 400, v[1] * 400, v[2] * 400, v[3] * 400 };
  }
  // The outline actor the widget put into the view renderer.
  vtkActor2D* Outline()
  {
    vtkActor2DCollection* actors = Renderer->GetActors2D();
    actors->InitTraversal();
    // Null when the renderer has no 2D actor, which the test of disabling relies on.
    return actors->GetNextActor2D();
  }

  vtkNew<vtkRenderWindow> Window;
  vtkNew<vtkRenderer> Renderer;
  vtkNew<vtkRenderWindowInteractor> Interactor;
  vtkNew<vtkActor> Marker;
  vtkNew<vtkRUVOOrientationMarkerWidget> Widget;
  vtkNew<vtkCallbackCommand> Behind;
  int PressesBehind = 0;
};

void ExpectCorners(const Corners& actual, const Corners& expected, const char* what)
{
  for (int i = 0; i < 4; ++i) {
    // Pixels pass through fractions and back, so the corners can be off by a rounding error.
    EXPECT_NEAR(actual[i], expected[i], 1e-6) << what << ", corner value " << i;
  }
}
} // namespace

TEST(vtkRUVOOrientationMarkerWidget, StateOfAPositionAgainstTheViewport)
{
  using W = vtkRUVOOrientationMarkerWidget;
  struct Case
  {
    // The value `inside` is what to report for a position within reach of the viewport but at no
    // corner: Translating for a press, Inside for mere hovering.
    int x, y, inside, state;
  };
  // Viewport (0, 0)-(100, 100), tolerance 7.
  const Case cases[] = {
    { 105, 50, W::Translating, W::Translating },
    { 107, 50, W::Translating, W::Translating },
    { 108, 50, W::Translating, W::Outside },
    { 50, -8, W::Inside, W::Outside },
    { 50, 50, W::Inside, W::Inside },
    { 3, 3, W::Translating, W::ResizingBottomLeft },
    { 3, 97, W::Translating, W::ResizingTopLeft },
    { 97, 3, W::Translating, W::ResizingBottomRight },
    { 97, 97, W::Translating, W::ResizingTopRight },
    { -6, -6, W::Inside, W::ResizingBottomLeft },
    { 3, 50, W::Translating, W::Translating }, // an edge, not a corner
    { 7, 7, W::Translating, W::Translating },  // exactly the tolerance away
  };
  for (const Case& c : cases) {
    // The outer limit includes the tolerance, so 100 + 7 = 107 still counts and 108 does not. A
    // corner needs both distances strictly below 7, so (3, 3) is one and (7, 7) is not.
    // ComputeState takes all it needs as arguments, so no widget is set up here.
    EXPECT_EQ(W::ComputeState(c.x, c.y, 0, 0, 100, 100, 7, c.inside), c.state)
      << "(" << c.x << ", " << c.y << ")";
  }
}

TEST(vtkRUVOOrientationMarkerWidget, PressInsidePicksAndKeepsThePressFromOthers)
{
  struct Case
  {
    int x, y, state;
  };
  const Case cases[] = {
    { 105, 50, vtkRUVOOrientationMarkerWidget::Translating },
    { 108, 50, vtkRUVOOrientationMarkerWidget::Outside },
    { 3, 3, vtkRUVOOrientationMarkerWidget::ResizingBottomLeft },
    { 3, 97, vtkRUVOOrientationMarkerWidget::ResizingTopLeft },
    { 97, 97, vtkRUVOOrientationMarkerWidget::ResizingTopRight },
    { 200, 200, vtkRUVOOrientationMarkerWidget::Outside },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // A new scene for each case, so that neither a held state nor the press count carries over.
    Scene scene;
    scene.SetCorners({ 0, 0, 100, 100 });
    // The default tolerance of 7 applies: x = 105 grabs the viewport although that ends at 100.
    scene.Press(c.x, c.y);
    EXPECT_EQ(scene.Widget->GetState(), c.state);
    EXPECT_EQ(scene.PressesBehind, c.state == vtkRUVOOrientationMarkerWidget::Outside ? 1 : 0);
  }
}

TEST(vtkRUVOOrientationMarkerWidget, ViewportCornersCountAsWholePixelsDespiteRounding)
{
  // 201 / 400 x 400 comes back as 200.99999999999997: still pixel 201, so
  // the edge plus the tolerance of 7 is 208.
  struct Case
  {
    int x, state;
  };
  // Cutting the right corner down to 200 would put the limit at 207 and lose the press at 208. On
  // the left the first pixel that counts is 113 - 7 = 106.
  const Case cases[] = { { 208, vtkRUVOOrientationMarkerWidget::Translating },
                         { 209, vtkRUVOOrientationMarkerWidget::Outside },
                         { 106, vtkRUVOOrientationMarkerWidget::Translating },
                         { 105, vtkRUVOOrientationMarkerWidget::Outside } };
  for (const Case& c : cases) {
    Scene scene;
    scene.SetCorners({ 113, 113, 201, 201 });
    // y = 150 is well away from the corners at 113 and 201, so x alone decides.
    scene.Press(c.x, 150);
    EXPECT_EQ(scene.Widget->GetState(), c.state) << "x " << c.x;
  }
}

TEST(vtkRUVOOrientationMarkerWidget, DragsMoveAndResizeTheViewportWithinTheView)
{
  struct Case
  {
    const char* name;
    Corners start;
    // A resize moves the held corner by the mean of the x and y steps, so a square stays square.
    // From (50, 50) to (40, 44) the steps are -10 and -6, so the corner goes from 50 to 42.
    std::array<int, 2> press;
    // A step that goes outwards on one axis and inwards on the other changes nothing, and is not
    // taken as a new starting point. After (70, 40) the move to (60, 64) is still measured from
    // the press at (50, 50): +10 and +14 give 12, hence 62.
    std::vector<std::array<int, 2>> moves;
    // An inward resize stops one tolerance short of the opposite corner, at 100 - 7 = 93. An
    // outward one stops at the edge of the view: 390 + 30 ends at 400.
    Corners dragged;
  };
  // Moving shifts both corners by the mouse step: from (150, 150) to (170, 140) is +20 and -10, so
  // (100, 100)-(200, 200) becomes (120, 90)-(220, 190). At a border the viewport stops with its
  // size kept: a step of -150 leaves x at 0 to 100, not at -50 to 50.
  const Case cases[] = {
    { "move", { 100, 100, 200, 200 }, { 150, 150 }, { { 170, 140 } }, { 120, 90, 220, 190 } },
    { "move in steps",
      { 100, 100, 200, 200 },
      { 150, 150 },
      { { 160, 150 }, { 160, 170 } },
      { 110, 120, 210, 220 } },
    { "beyond the left",
      { 100, 100, 200, 200 },
      { 150, 150 },
      { { 0, 150 } },
      { 0, 100, 100, 200 } },
    { "beyond the bottom",
      { 100, 100, 200, 200 },
      { 150, 150 },
      { { 150, 10 } },
      { 100, 0, 200, 100 } },
    { "beyond the right",
      { 100, 100, 200, 200 },
      { 150, 150 },
      { { 390, 150 } },
      { 300, 100, 400, 200 } },
    { "beyond the top",
      { 100, 100, 200, 200 },
      { 150, 150 },
      { { 150, 399 } },
      { 100, 300, 200, 400 } },
    { "top right, mixed then outwards",
      { 0, 0, 50, 50 },
      { 50, 50 },
      { { 70, 40 }, { 60, 64 } },
      { 0, 0, 62, 62 } },
    { "top right, mixed", { 0, 0, 50, 50 }, { 50, 50 }, { { 70, 40 } }, { 0, 0, 50, 50 } },
    { "top right, inwards", { 0, 0, 50, 50 }, { 50, 50 }, { { 40, 44 } }, { 0, 0, 42, 42 } },
    { "bottom left, outwards to the edge",
      { 10, 10, 110, 110 },
      { 12, 12 },
      { { 0, 0 } },
      { 0, 0, 110, 110 } },
    { "bottom left, inwards past the tolerance",
      { 0, 0, 100, 100 },
      { 3, 3 },
      { { 200, 200 } },
      { 93, 93, 100, 100 } },
    { "bottom right, outwards",
      { 100, 100, 200, 200 },
      { 198, 102 },
      { { 208, 92 } },
      { 100, 90, 210, 200 } },
    { "top left, outwards",
      { 100, 100, 200, 200 },
      { 102, 198 },
      { { 92, 208 } },
      { 90, 100, 200, 210 } },
    { "top right, outwards to the window",
      { 300, 300, 390, 390 },
      { 390, 390 },
      { { 420, 420 } },
      { 300, 300, 400, 400 } },
    { "pressed outside", { 0, 0, 100, 100 }, { 150, 150 }, { { 50, 50 } }, { 0, 0, 100, 100 } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    scene.SetCorners(c.start);
    scene.Press(c.press[0], c.press[1]);
    for (const auto& m : c.moves) {
      scene.Move(m[0], m[1]);
    }
    // The button is still down here, so the squaring done on release has no part in the result.
    ExpectCorners(scene.GetCorners(), c.dragged, "after the drag");
  }
}

TEST(vtkRUVOOrientationMarkerWidget, ReleaseMakesTheViewportSquareByTheCornerHeld)
{
  struct Case
  {
    const char* name;
    std::array<int, 2> press;
    // Moving takes the mean side, (120 + 100) / 2 = 110, around the old centre (160, 150), which
    // gives 105 to 215 and 95 to 205. With a corner held, the side is the shorter one, 100, and
    // the held corner stays put: on the left x runs from 100 to 200, on the right from 120 to 220.
    Corners released;
  };
  // The viewport is 120 x 100 from (100, 100) when the button goes up.
  const Case cases[] = {
    { "moving: same centre", { 160, 150 }, { 105, 95, 215, 205 } },
    { "bottom left held", { 102, 102 }, { 100, 100, 200, 200 } },
    { "bottom right held", { 218, 102 }, { 120, 100, 220, 200 } },
    { "top right held", { 218, 198 }, { 120, 100, 220, 200 } },
    { "top left held", { 102, 198 }, { 100, 100, 200, 200 } },
    { "pressed outside", { 300, 300 }, { 100, 100, 220, 200 } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    scene.SetCorners({ 100, 100, 220, 200 });
    scene.Press(c.press[0], c.press[1]);
    // Released where it was pressed, with no move between, so the squaring is the only change to
    // the viewport.
    scene.Release(c.press[0], c.press[1]);
    ExpectCorners(scene.GetCorners(), c.released, "after the release");
    // The state is reset even though the mouse may still be over the viewport; the next move works
    // it out again.
    EXPECT_EQ(scene.Widget->GetState(), vtkRUVOOrientationMarkerWidget::Outside);
  }
}

TEST(vtkRUVOOrientationMarkerWidget, OutlineShowsOnePixelInsideWhileTheMouseIsOver)
{
  Scene scene;
  scene.SetCorners({ 100, 100, 200, 200 });
  vtkActor2D* outline = scene.Outline();
  // Enabling has already put the outline into the view renderer. It is just hidden until the mouse
  // comes over the viewport.
  ASSERT_NE(outline, nullptr);
  EXPECT_FALSE(outline->GetVisibility());
  scene.Move(150, 150);
  EXPECT_TRUE(outline->GetVisibility());
  EXPECT_EQ(scene.Widget->GetState(), vtkRUVOOrientationMarkerWidget::Inside);
  scene.Move(300, 300);
  EXPECT_FALSE(outline->GetVisibility());

  scene.Press(150, 150);
  // The drag of +10 in x moves the viewport to (110, 100)-(210, 200), and the outline has to
  // follow at once. One pixel inside that is 111 to 209 and 101 to 199, listed from the bottom
  // left corner counter-clockwise.
  scene.Move(160, 150);
  auto* mapper = vtkPolyDataMapper2D::SafeDownCast(outline->GetMapper());
  ASSERT_NE(mapper, nullptr);
  vtkPoints* points = mapper->GetInput()->GetPoints();
  const double expected[4][2] = { { 111, 101 }, { 209, 101 }, { 209, 199 }, { 111, 199 } };
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(points->GetPoint(i)[0], expected[i][0], 1e-6) << "point " << i;
    EXPECT_NEAR(points->GetPoint(i)[1], expected[i][1], 1e-6) << "point " << i;
  }
}

TEST(vtkRUVOOrientationMarkerWidget, NonInteractiveWidgetIgnoresTheMouse)
{
  Scene scene;
  scene.SetCorners({ 0, 0, 100, 100 });
  scene.Widget->InteractiveOff();
  EXPECT_EQ(scene.Widget->GetInteractive(), 0);
  scene.Press(50, 50);
  scene.Move(80, 80);
  scene.Release(80, 80);
  // The press goes through to the observer behind, although it lies within the viewport.
  EXPECT_EQ(scene.PressesBehind, 1);
  ExpectCorners(scene.GetCorners(), { 0, 0, 100, 100 }, "not interactive");

  scene.Widget->InteractiveOn();
  scene.Press(50, 50);
  // Switching interaction back on is enough, without enabling again: the step of +30 moves the
  // viewport.
  scene.Move(80, 80);
  ExpectCorners(scene.GetCorners(), { 30, 30, 130, 130 }, "interactive again");
}

TEST(vtkRUVOOrientationMarkerWidget, SettingsNeedAnInteractorAndAMarker)
{
  {
    SCOPED_TRACE("interaction before enabling");
    vtkRUVOTestOutputCatcher output;
    Scene scene(false);
    scene.Widget->SetInteractive(0);
    // The refused call leaves the setting at its initial 1.
    EXPECT_EQ(scene.Widget->GetInteractive(), 1);
    // This message is looked for in the general output, while the two refusals below are read from
    // the errors of the widget.
    EXPECT_NE(output.Text().find("Set interactor and Enabled before changing interaction."),
              std::string::npos)
      << output.Text();
  }
  {
    SCOPED_TRACE("no interactor");
    vtkNew<vtkRUVOOrientationMarkerWidget> widget;
    vtkRUVOTestErrorCatcher errors(widget);
    widget->SetEnabled(1);
    EXPECT_EQ(widget->GetEnabled(), 0);
    EXPECT_NE(errors.Text.find("The interactor must be set prior to enabling/disabling widget"),
              std::string::npos);
  }
  {
    SCOPED_TRACE("no marker");
    Scene scene(false);
    // Takes away the marker that the scene has set, so that just the interactor is left.
    scene.Widget->SetOrientationMarker(nullptr);
    vtkRUVOTestErrorCatcher errors(scene.Widget);
    scene.Widget->SetEnabled(1);
    // A refused request leaves the widget off, with no half-enabled state.
    EXPECT_EQ(scene.Widget->GetEnabled(), 0);
    EXPECT_NE(errors.Text.find("An orientation marker must be set prior to enabling"),
              std::string::npos);
  }
  vtkNew<vtkRUVOOrientationMarkerWidget> widget;
  EXPECT_EQ(widget->GetTolerance(), 7);
  // The tolerance is clamped to 1 to 10: 0 and -3 become 1, 25 becomes 10, and 5 stays.
  const int tolerances[][2] = { { 0, 1 }, { 25, 10 }, { 5, 5 }, { -3, 1 } };
  for (const auto& t : tolerances) {
    widget->SetTolerance(t[0]);
    EXPECT_EQ(widget->GetTolerance(), t[1]);
  }
}

TEST(vtkRUVOOrientationMarkerWidget, EnablingAddsTheMarkerViewAndDisablingTakesItAway)
{
  Scene scene(false);
  // Set before enabling, so that the marker camera can be seen to take over the projection of the
  // view.
  scene.Renderer->GetActiveCamera()->ParallelProjectionOn();
  scene.Widget->SetEnabled(1);
  // The pointer is used again after disabling, so the widget has to keep its renderer while it is
  // off.
  vtkRenderer* marker = scene.Widget->GetMarkerRenderer();
  EXPECT_EQ(scene.Widget->GetCurrentRenderer(), scene.Renderer.Get());
  EXPECT_TRUE(scene.Window->GetRenderers()->IsItemPresent(marker));
  EXPECT_TRUE(marker->HasViewProp(scene.Marker));
  // A renderer that is not interactive is passed over when the interactor looks for the one under
  // the mouse, so events there still belong to the main view.
  EXPECT_FALSE(marker->GetInteractive());
  EXPECT_TRUE(scene.Marker->GetVisibility());
  EXPECT_TRUE(marker->GetActiveCamera()->GetParallelProjection());
  // Through this observer the marker camera is brought into line at the start of each render of
  // the view.
  EXPECT_TRUE(scene.Renderer->HasObserver(vtkCommand::StartEvent));
  ASSERT_NE(scene.Outline(), nullptr);

  scene.Widget->SetEnabled(0);
  EXPECT_FALSE(scene.Window->GetRenderers()->IsItemPresent(marker));
  EXPECT_FALSE(marker->HasViewProp(scene.Marker));
  // Disabling also hides the marker itself, on top of taking it out of the renderer.
  EXPECT_FALSE(scene.Marker->GetVisibility());
  EXPECT_FALSE(scene.Renderer->HasObserver(vtkCommand::StartEvent));
  EXPECT_EQ(scene.Outline(), nullptr);
  EXPECT_EQ(scene.Widget->GetCurrentRenderer(), nullptr);
  // No longer listening to the mouse.
  scene.Press(10, 10);
  EXPECT_EQ(scene.PressesBehind, 1);
}

TEST(vtkRUVOOrientationMarkerWidget, MarkerCameraFollowsTheViewBeforeEachRender)
{
  Scene scene;
  vtkCamera* view = scene.Renderer->GetActiveCamera();
  view->SetPosition(30, -40, 50);
  view->SetFocalPoint(1, 2, 3);
  view->SetViewUp(0, 0, 1);
  // The up vector (0, 0, 1) is not perpendicular to this line of sight. Once it is, the up vectors
  // of the two cameras can be compared element by element.
  view->OrthogonalizeViewUp();
  // Invoked by hand in place of a real render, so the camera update runs without a display.
  scene.Renderer->InvokeEvent(vtkCommand::StartEvent);
  vtkCamera* marker = scene.Widget->GetMarkerRenderer()->GetActiveCamera();
  double a[3];
  double b[3];
  view->GetDirectionOfProjection(a);
  marker->GetDirectionOfProjection(b);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(a[i], b[i], 1e-9);
    EXPECT_NEAR(view->GetViewUp()[i], marker->GetViewUp()[i], 1e-9);
  }
  // Fitted to the marker (a unit sphere at the origin), not to the view.
  EXPECT_NEAR(marker->GetFocalPoint()[0], 0, 1e-9);
}

TEST(vtkRUVOOrientationMarkerWidget, DestroyingAnEnabledWidgetLeavesTheViewClean)
{
  Scene scene(false);
  {
    // Goes out of scope while still enabled, so its destructor has to undo what enabling did.
    vtkNew<vtkRUVOOrientationMarkerWidget> widget;
    widget->SetOrientationMarker(scene.Marker);
    widget->SetInteractor(scene.Interactor);
    widget->SetEnabled(1);
    // The view renderer and the one for the marker.
    EXPECT_EQ(scene.Window->GetRenderers()->GetNumberOfItems(), 2);
  }
  EXPECT_EQ(scene.Window->GetRenderers()->GetNumberOfItems(), 1);
  EXPECT_FALSE(scene.Renderer->HasObserver(vtkCommand::StartEvent));
  // An observer left behind would now call into the destroyed widget. Both the render event and
  // the mouse press are tried for that reason.
  scene.Renderer->InvokeEvent(vtkCommand::StartEvent);
  scene.Press(10, 10);
  EXPECT_EQ(scene.PressesBehind, 1);
}

TEST(vtkRUVOOrientationMarkerWidget, MarkerIsDrawnInItsViewportOnly)
{
  VTKRUVO_REQUIRE_DISPLAY();
  vtkRUVOTestView view(300, 300, 0.6, 0.0, 0.0);
  vtkNew<vtkRenderWindowInteractor> interactor;
  interactor->SetRenderWindow(view.Window);
  vtkNew<vtkSphereSource> sphere;
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputConnection(sphere->GetOutputPort());
  vtkNew<vtkActor> marker;
  marker->SetMapper(mapper);
  vtkNew<vtkRUVOOrientationMarkerWidget> widget;
  widget->SetOrientationMarker(marker);
  widget->SetInteractor(interactor);
  widget->SetEnabled(1);
  // Allowed only now that the widget is enabled, and it keeps the interactor from moving the
  // viewport.
  widget->InteractiveOff();

  const auto red = vtkRUVOTestNear({ 153, 0, 0 }, 20);
  // The red background has no green or blue, so it cannot pass as lit.
  const auto lit = [](const vtkRUVOTestColor& c) { return c[0] > 100 && c[1] > 100 && c[2] > 100; };
  struct Case
  {
    double viewport[4];
    int x0, y0, x1, y1; // in pixels
  };
  // The pixels are the fractions times 300: 0.4 gives 120 and 0.75 gives 225.
  const Case cases[] = { { { 0, 0, 0.4, 0.4 }, 0, 0, 120, 120 },
                         { { 0.75, 0, 1, 0.25 }, 225, 0, 300, 75 } };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x0);
    // The same widget is moved for the second case, so the area it held before must show the view
    // again.
    widget->SetViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
    view.Render();
    const int inside = (c.x1 - c.x0) * (c.y1 - c.y0);
    EXPECT_EQ(view.Count(c.x0, c.y0, c.x1, c.y1, red), 0);
    // All pixels outside the viewport keep the exact background: 90000 - 120 x 120 = 75600 for the
    // first case and 90000 - 75 x 75 = 84375 for the second. A marker drawn past its viewport
    // would lower the count.
    EXPECT_EQ(view.Count(0, 0, 300, 300, red), 300 * 300 - inside);
    EXPECT_TRUE(lit(view.Pixel((c.x0 + c.x1) / 2, (c.y0 + c.y1) / 2)));
    // The marker must fill more than an eighth of its viewport, 1800 of 14400 pixels in the first
    // case, so a few bright pixels are not enough.
    EXPECT_GT(view.Count(c.x0, c.y0, c.x1, c.y1, lit), inside / 8);
  }
}
