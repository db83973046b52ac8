#include "vtkRUVOGridActor.h"

#include "vtkRUVOTestRendering.h"

#include <gtest/gtest.h>

#include <vtkCamera.h>
#include <vtkNew.h>
#include <vtkTextActor.h>

#include <cmath>
#include <string>

namespace {
// Puts the camera on the +Z side of `focal`, looking down, parallel with
// the given scale (0 = perspective at `distance`).
void PlaceCamera(vtkCamera* camera, const double focal[3], double parallelScale, double distance)
{
  camera->SetFocalPoint(focal[0], focal[1], focal[2]);
  camera->SetPosition(focal[0], focal[1], focal[2] + distance);
  camera->SetViewUp(0, 1, 0);
  camera->SetParallelProjection(parallelScale > 0 ? 1 : 0);
  if (parallelScale > 0) {
    camera->SetParallelScale(parallelScale);
  }
}
} // namespace

TEST(vtkRUVOGridActor, SpacingIsOneTwoOrFiveTimesAPowerOfTen)
{
  struct Case
  {
    double extentPerCell;
    float spacing;
  };
  const Case cases[] = {
    { 0.0, 1.0f },   { 0.37, 0.2f },   { 7.0, 5.0f }, { 12.0, 10.0f },     { 0.05, 0.05f },
    { 1.0, 1.0f },   { 1.99, 1.0f },   { 2.0, 2.0f }, { 4.99, 2.0f },      { 5.0, 5.0f },
    { 9.99, 5.0f },  { 10.0, 10.0f },  { 0.1, 0.1f }, { 0.0009, 0.0005f }, { 123456.0, 100000.0f },
    { -7.0, -5.0f }, { -0.37, -0.2f },
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(vtkRUVOGridActor::ComputeSpacing(c.extentPerCell), c.spacing)
      << "extent per cell " << c.extentPerCell;
  }
}

TEST(vtkRUVOGridActor, CameraGivesSpacingLabelAndPlacement)
{
  // Parallel: extent = (scale + F[k]) x 16; perspective: 2 tan(angle in
  // degrees) x (|P - F| + F[k]); 50 cells; the origin is
  // (trunc(F / s) - 25) x s, with the normal axis at the grid position 0.
  struct Case
  {
    const char* name;
    int normal;
    double focal[3];
    bool parallel;
    double parallelScale;
    double viewAngle;
    float spacing;
    const char* label;
    double origin[3];
  };
  const Case cases[] = {
    // 10 x 16 / 50 = 3.2 -> 2.
    { "parallel", 2, { 0, 0, 0 }, true, 10, 30, 2.0f, "2", { -50, -50, 0 } },
    { "zero extent", 2, { 0, 0, 0 }, true, 0, 30, 1.0f, "1", { -25, -25, 0 } },
    // trunc(-2.5) - 25 = -27.
    { "truncation", 2, { -2.5, 0, 0 }, true, 4, 30, 1.0f, "1", { -27, -25, 0 } },
    // (1 - 101) x 16 / 50 = -32 -> -20; (0 - 25) x -20 = 500.
    { "negative", 2, { 0, 0, -101 }, true, 1, 30, -20.0f, "-20", { 500, 500, 0 } },
    // 2 tan(20 deg) x 100 / 50 = 1.46 -> 1.
    { "perspective", 2, { 0, 0, 0 }, false, 0, 20, 1.0f, "1", { -25, -25, 0 } },
    // VTK's default 30 deg: 2.31 -> 2 (taken as radians it would be -25.6).
    { "perspective 30", 2, { 0, 0, 0 }, false, 0, 30, 2.0f, "2", { -50, -50, 0 } },
    // Normal X: the extent takes F[0]; (10 + 40) x 16 / 50 = 16 -> 10.
    { "normal x", 0, { 40, 33, -12 }, true, 10, 30, 10.0f, "10", { 0, -220, -260 } },
    // Normal Y: (10 + 33) x 16 / 50 = 13.76 -> 10.
    { "normal y", 1, { 40, 33, -12 }, true, 10, 30, 10.0f, "10", { -210, 0, -260 } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vtkNew<vtkRUVOGridActor> grid;
    grid->SetGridNormal(c.normal);
    vtkNew<vtkCamera> camera;
    PlaceCamera(camera, c.focal, c.parallel ? 1 : 0, 100);
    camera->SetParallelScale(c.parallelScale);
    camera->SetViewAngle(c.viewAngle);
    grid->UpdateFromCamera(camera);
    EXPECT_FLOAT_EQ(grid->GetSpacing(), c.spacing);
    EXPECT_EQ(std::string(grid->GetLabelActor()->GetInput()), c.label);
    const double* position = grid->GetPosition();
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(position[j], c.origin[j], 1e-4) << "axis " << j;
    }
    EXPECT_DOUBLE_EQ(grid->GetScale()[0], c.spacing);
  }
}

TEST(vtkRUVOGridActor, BoundsFollowTheVisibleGridInItsPlane)
{
  struct Case
  {
    int normal;
    double position;
    double bounds[6];
  };
  // Parallel scale 10, focal point at the origin: spacing 2, 50 cells from
  // -50; the grid plane at the position along the normal.
  const Case cases[] = {
    { 2, 3.0, { -50, 50, -50, 50, 3, 3 } },
    { 1, -4.0, { -50, 50, -4, -4, -50, 50 } },
    { 0, 7.0, { 7, 7, -50, 50, -50, 50 } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.normal);
    vtkNew<vtkRUVOGridActor> grid;
    grid->SetGridNormal(c.normal);
    grid->SetGridPosition(c.position);
    vtkNew<vtkCamera> camera;
    const double focal[3] = { 0, 0, 0 };
    PlaceCamera(camera, focal, 10, 100);
    grid->UpdateFromCamera(camera);
    const double* b = grid->GetBounds();
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(b[i], c.bounds[i], 1e-4) << "bound " << i;
    }
  }
}

TEST(vtkRUVOGridActor, UnknownNormalAxisChangesNothing)
{
  vtkNew<vtkRUVOGridActor> grid;
  grid->SetGridNormal(1);
  grid->SetGridNormal(3);
  grid->SetGridNormal(-1);
  EXPECT_EQ(grid->GetGridNormal(), 1);
  EXPECT_DOUBLE_EQ(grid->GetOrientation()[0], 90.0);
  EXPECT_DOUBLE_EQ(grid->GetOrientation()[1], 0.0);
  grid->SetGridNormal(0);
  EXPECT_DOUBLE_EQ(grid->GetOrientation()[0], 0.0);
  EXPECT_DOUBLE_EQ(grid->GetOrientation()[1], -90.0);
}

TEST(vtkRUVOGridActor, RenderUpdatesOnlyAfterCameraChanges)
{
  VTKRUVO_REQUIRE_DISPLAY();
  vtkRUVOTestView view(200, 200);
  vtkNew<vtkRUVOGridActor> grid;
  view.Renderer->AddActor(grid);
  vtkCamera* camera = view.Renderer->GetActiveCamera();
  const double focal[3] = { 0, 0, 0 };
  PlaceCamera(camera, focal, 10, 100);
  view.Render();
  EXPECT_FLOAT_EQ(grid->GetSpacing(), 2.0f);
  const vtkMTimeType afterFirst = grid->GetMTime();

  // A new plane position waits for the next camera change.
  grid->SetGridPosition(4.0);
  view.Render();
  EXPECT_EQ(grid->GetMTime(), afterFirst);
  EXPECT_DOUBLE_EQ(grid->GetPosition()[2], 0.0);

  camera->SetParallelScale(40); // 40 x 16 / 50 = 12.8 -> 10
  view.Render();
  EXPECT_FLOAT_EQ(grid->GetSpacing(), 10.0f);
  EXPECT_DOUBLE_EQ(grid->GetPosition()[2], 4.0);
  EXPECT_STREQ(grid->GetLabelActor()->GetInput(), "10");
}

TEST(vtkRUVOGridActor, DrawsLinesAtTheSpacingAndTheLabelInTheCorner)
{
  VTKRUVO_REQUIRE_DISPLAY();
  // 300 pixels for 20 world units: 15 pixels per unit; spacing 2 puts a
  // line every 30 pixels from the centre (150, 150).
  vtkRUVOTestView view(300, 300, 0.0, 0.0, 0.3);
  vtkNew<vtkRUVOGridActor> grid;
  grid->SetGridColor(0, 1, 0);
  view.Renderer->AddActor(grid);
  view.Renderer->AddActor2D(grid->GetLabelActor());
  const double focal[3] = { 0, 0, 0 };
  PlaceCamera(view.Renderer->GetActiveCamera(), focal, 10, 100);
  view.Renderer->ResetCameraClippingRange(-60, 60, -60, 60, -1, 1);
  view.Render();
  ASSERT_FLOAT_EQ(grid->GetSpacing(), 2.0f);

  const auto green = vtkRUVOTestNear({ 0, 255, 0 }, 60);
  // The two thick axes cross at the centre.
  EXPECT_GT(view.Count(148, 148, 153, 153, green), 0);
  // Vertical lines at x = 180 and 120 (world +-2), none half-way at 165.
  EXPECT_GT(view.Count(178, 160, 183, 161, green), 0);
  EXPECT_GT(view.Count(118, 160, 123, 161, green), 0);
  EXPECT_EQ(view.Count(163, 160, 168, 161, green), 0);
  // Horizontal line at y = 210 (world +4).
  EXPECT_GT(view.Count(160, 208, 161, 213, green), 0);

  // The label "2" in white from (5, 5); nothing white elsewhere.
  const auto white = vtkRUVOTestNear({ 255, 255, 255 }, 80);
  EXPECT_GT(view.Count(5, 5, 25, 25, white), 3);
  EXPECT_EQ(view.Count(40, 40, 300, 300, white), 0);
}
