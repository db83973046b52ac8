/*
 * Checks two coordinate classes that place an axis triad in a 2D overlay, turning a triad point
 * into display pixels for a given renderer. The local one scales the point by the size of a data
 * set, moves it by a pose matrix and projects it with the view's camera. The global one ignores
 * position and zoom and shows the directions of the world axes in a 40 pixel corner. Most checks
 * use a view that is not rendered and compare numbers; the last test puts the coordinate into a 2D
 * mapper and counts coloured pixels.
 */
#include "vtkRUVOGlobalAxisCoordinate.h"
#include "vtkRUVOLocalAxisCoordinate.h"

#include "vtkRUVOTestRendering.h"

#include <gtest/gtest.h>

#include <vtkActor2D.h>
#include <vtkAxes.h>
#include <vtkCamera.h>
#include <vtkImageData.h>
#include <vtkLookupTable.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkPolyDataMapper2D.h>
#include <vtkProperty2D.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkTransform.h>

#include <array>

namespace {
// A 300 x 300 view (never drawn) whose camera looks at the origin.
struct Viewport
{
  // Size and renderer are set because the projection depends on the viewport's pixels and aspect
  // ratio, even though nothing is rendered.
  Viewport()
  {
    Window->SetSize(300, 300);
    Window->AddRenderer(Renderer);
    vtkCamera* camera = Renderer->GetActiveCamera();
    camera->SetPosition(40, -150, 90);
    camera->SetFocalPoint(0, 0, 0);
    camera->SetViewUp(0, 0, 1);
    // Without a render nobody fits the clipping range, and it affects the depth of a display
    // point. The camera is about 179 units from the origin, well inside 1 to 1000.
    camera->SetClippingRange(1, 1000);
  }
  // Display position of a world point, as the renderer computes it.
  std::array<double, 3> Display(double x, double y, double z)
  {
    // The renderer keeps the point as state between these three calls, so they have to run in this
    // order.
    Renderer->SetWorldPoint(x, y, z, 1.0);
    Renderer->WorldToDisplay();
    std::array<double, 3> d;
    Renderer->GetDisplayPoint(d.data());
    return d;
  }
  vtkNew<vtkRenderWindow> Window;
  vtkNew<vtkRenderer> Renderer;
};

// Builds a pose that rotates first and translates afterwards, since vtkTransform applies the
// operation added last to the point first. Pose(90, 1, 2, 3) takes (100, 0, 0) to (0, 100, 0) and
// then to (1, 102, 3).
vtkSmartPointer<vtkMatrix4x4> Pose(double angleZ, double tx, double ty, double tz)
{
  vtkNew<vtkTransform> t;
  t->Translate(tx, ty, tz);
  t->RotateZ(angleZ);
  auto m = vtkSmartPointer<vtkMatrix4x4>::New();
  // Copied because the transform, which owns its matrix, is gone when the function returns.
  m->DeepCopy(t->GetMatrix());
  return m;
}
} // namespace

TEST(vtkRUVOLocalAxisCoordinate, MapsTheTriadIntoTheNodePoseSizedByItsData)
{
  // A 0..10 cube of data: diagonal 17.32, triad length 2.165.
  auto cube = vtkSmartPointer<vtkImageData>::New();
  // Eleven points at the default spacing of 1 span 0 to 10. The diagonal is 10 * sqrt(3) = 17.32,
  // and an eighth of it gives the triad length 2.165.
  cube->SetDimensions(11, 11, 11);
  struct Case
  {
    const char* name;
    bool data;
    vtkSmartPointer<vtkMatrix4x4> matrix;
    double value[3];
    double world[3];
  };
  // Without data the triad length is 100, and without a matrix the pose is the identity. In the
  // last case (0, 2, 0) is scaled to (0, 4.330, 0), turned to (-4.330, 0, 0) and moved to (1 -
  // 4.330, 2, 3).
  const Case cases[] = {
    { "neither", false, nullptr, { 1, 0, 0 }, { 100, 0, 0 } },
    { "neither, z", false, nullptr, { 0, 0, 1 }, { 0, 0, 100 } },
    { "data, identity", true, Pose(0, 0, 0, 0), { 1, 0, 0 }, { 2.1650635, 0, 0 } },
    { "translation", true, Pose(0, 5, 0, 0), { 0, 0, 0 }, { 5, 0, 0 } },
    { "translation, no data", false, Pose(0, 5, 0, 0), { 0, 0, 0 }, { 5, 0, 0 } },
    { "rotation", false, Pose(90, 1, 2, 3), { 1, 0, 0 }, { 1, 102, 3 } },
    { "rotation, data", true, Pose(90, 1, 2, 3), { 0, 2, 0 }, { 1 - 4.330127, 2, 3 } },
  };
  Viewport view;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vtkNew<vtkRUVOLocalAxisCoordinate> coordinate;
    // With this coordinate system vtkCoordinate takes its display value from
    // GetComputedUserDefinedValue, which is how the override reaches a 2D mapper.
    EXPECT_EQ(coordinate->GetCoordinateSystem(), VTK_USERDEFINED);
    // Null is a valid argument here and for the matrix, and selects the defaults.
    coordinate->SetDataSet(c.data ? cube.Get() : nullptr);
    coordinate->SetMatrix(c.matrix);
    coordinate->SetValue(c.value[0], c.value[1], c.value[2]);
    const std::array<double, 3> expected = view.Display(c.world[0], c.world[1], c.world[2]);
    const double* computed = coordinate->GetComputedUserDefinedValue(view.Renderer);
    for (int i = 0; i < 3; ++i) {
      // Component 2 is the depth, so the comparison covers more than the pixel position.
      EXPECT_NEAR(computed[i], expected[i], 1e-6) << "component " << i;
    }
    // What a 2D mapper reads: the same position in display pixels.
    const double* display = coordinate->GetComputedDoubleDisplayValue(view.Renderer);
    EXPECT_NEAR(display[0], expected[0], 1e-6);
    EXPECT_NEAR(display[1], expected[1], 1e-6);
  }
}

TEST(vtkRUVOLocalAxisCoordinate, HoldsReferencesOnItsDataAndMatrix)
{
  vtkNew<vtkRUVOLocalAxisCoordinate> coordinate;
  auto data = vtkSmartPointer<vtkImageData>::New();
  auto matrix = vtkSmartPointer<vtkMatrix4x4>::New();
  coordinate->SetDataSet(data);
  coordinate->SetMatrix(matrix);
  // One reference belongs to the local smart pointer and one to the coordinate.
  EXPECT_EQ(data->GetReferenceCount(), 2);
  EXPECT_EQ(matrix->GetReferenceCount(), 2);
  const vtkMTimeType before = coordinate->GetMTime();
  coordinate->SetMatrix(matrix);
  // Setting the matrix it already has must not count as a change, or whatever depends on the
  // coordinate would be rebuilt for nothing.
  EXPECT_EQ(coordinate->GetMTime(), before);
  coordinate->SetDataSet(nullptr);
  // Clearing the data gives the reference back and counts as a change.
  EXPECT_EQ(data->GetReferenceCount(), 1);
  EXPECT_GT(coordinate->GetMTime(), before);
}

TEST(vtkRUVOGlobalAxisCoordinate, DrawsTheWorldAxesInTheFortyPixelCornerAsTheCameraSees)
{
  // Per camera: where the three unit points go from the origin (20, 20):
  // +1 right/up, -1 left/down, 0 towards the viewer (stays at the centre).
  struct Case
  {
    const char* name;
    double position[3];
    double viewUp[3];
    bool parallel;
    int x[3][2]; // signs of (dx, dy) for the x, y and z unit points
  };
  // The camera distances run from 3 to 500 with the same expected result, so distance must not
  // affect the triad. For the last case the camera looks along +z with -y up, which makes its
  // right side +x: x points right and y points down.
  const Case cases[] = {
    { "from +z", { 0, 0, 10 }, { 0, 1, 0 }, true, { { 1, 0 }, { 0, 1 }, { 0, 0 } } },
    { "from +z, perspective", { 0, 0, 10 }, { 0, 1, 0 }, false, { { 1, 0 }, { 0, 1 }, { 0, 0 } } },
    { "from +x", { 500, 0, 0 }, { 0, 0, 1 }, true, { { 0, 0 }, { 1, 0 }, { 0, 1 } } },
    { "from -y", { 0, -3, 0 }, { 0, 0, 1 }, false, { { 1, 0 }, { 0, 0 }, { 0, 1 } } },
    { "from -z, y down", { 0, 0, -7 }, { 0, -1, 0 }, true, { { 1, 0 }, { 0, -1 }, { 0, 0 } } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Viewport view;
    vtkCamera* camera = view.Renderer->GetActiveCamera();
    camera->SetPosition(c.position);
    camera->SetFocalPoint(0, 0, 0);
    camera->SetViewUp(c.viewUp);
    camera->SetParallelProjection(c.parallel);
    // An unusual value that is easy to recognise when it is read back at the end of the loop.
    camera->SetParallelScale(123);
    vtkNew<vtkRUVOGlobalAxisCoordinate> coordinate;
    coordinate->SetValue(0, 0, 0);
    const double* origin = coordinate->GetComputedUserDefinedValue(view.Renderer);
    EXPECT_NEAR(origin[0], 20, 1e-6);
    EXPECT_NEAR(origin[1], 20, 1e-6);
    for (int axis = 0; axis < 3; ++axis) {
      double value[3] = { 0, 0, 0 };
      value[axis] = 1;
      coordinate->SetValue(value);
      const double* p = coordinate->GetComputedUserDefinedValue(view.Renderer);
      for (int k = 0; k < 2; ++k) {
        // Offset from the triad's origin, which sits in the middle of the 40 pixel frame.
        const double d = p[k] - 20;
        // The unit cube fills the frame; the unit points reach a little past.
        EXPECT_GE(p[k], -5) << "axis " << axis;
        EXPECT_LE(p[k], 45) << "axis " << axis;
        if (c.x[axis][k] > 0) {
          // Asking for more than 5 pixels makes sure the axis really points this way and is not
          // just off by rounding.
          EXPECT_GT(d, 5) << "axis " << axis << " component " << k;
        } else if (c.x[axis][k] < 0) {
          EXPECT_LT(d, -5) << "axis " << axis << " component " << k;
        } else {
          // A point on the line of sight through the origin projects onto the centre, in
          // perspective as well.
          EXPECT_NEAR(d, 0, 1e-6) << "axis " << axis << " component " << k;
        }
      }
    }
    // The view's camera is only read.
    EXPECT_DOUBLE_EQ(camera->GetParallelScale(), 123);
  }
}

TEST(vtkRUVOGlobalAxisCoordinate, TriadIsDrawnInTheLowerLeftCorner)
{
  VTKRUVO_REQUIRE_DISPLAY();
  vtkRUVOTestView view(300, 300, 0.0, 0.0, 0.0);
  vtkCamera* camera = view.Renderer->GetActiveCamera();
  camera->SetPosition(0, 0, 10);
  camera->SetViewUp(0, 1, 0);

  vtkNew<vtkAxes> axes;
  axes->SetScaleFactor(1);
  vtkNew<vtkLookupTable> colours;
  colours->SetNumberOfTableValues(3);
  colours->SetTableValue(0, 1, 0, 0, 1);
  colours->SetTableValue(1, 0, 1, 0, 1);
  colours->SetTableValue(2, 0, 0, 1, 1);
  vtkNew<vtkRUVOGlobalAxisCoordinate> coordinate;
  vtkNew<vtkPolyDataMapper2D> mapper;
  mapper->SetInputConnection(axes->GetOutputPort());
  mapper->SetScalarModeToUsePointData();
  // The mapper passes its points through this coordinate, so the unit axes from vtkAxes land in
  // the corner.
  mapper->SetTransformCoordinate(coordinate);
  mapper->SetLookupTable(colours);
  // vtkAxes gives its x, y and z lines the scalars 0, 0.25 and 0.5. Over this range the three
  // table entries make them red, green and blue.
  mapper->SetScalarRange(0, 0.5);
  mapper->ScalarVisibilityOn();
  vtkNew<vtkActor2D> actor;
  actor->SetMapper(mapper);
  actor->GetProperty()->SetLineWidth(2);
  view.Renderer->AddViewProp(actor);
  view.Render();

  const auto red = vtkRUVOTestNear({ 255, 0, 0 }, 60);
  const auto green = vtkRUVOTestNear({ 0, 255, 0 }, 60);
  // x to the right of (20, 20), y above it, nothing beyond the 40 pixels.
  EXPECT_GT(view.Count(25, 17, 38, 23, red), 10);
  EXPECT_GT(view.Count(17, 25, 23, 38, green), 10);
  EXPECT_EQ(view.Count(0, 25, 300, 300, red), 0);
  EXPECT_EQ(view.Count(25, 0, 300, 300, green), 0);
  // 45 is the 40 pixel frame plus the same 5 pixels of tolerance as in the test above.
  EXPECT_EQ(view.Count(45, 0, 300, 300, red), 0);
}
