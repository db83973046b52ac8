/*
 * Checks the geometry, text handling and drawing of a cube marker with a letter on each of its six
 * faces. The Faces table ties a face index to its axis, its side and its text getter, and that
 * index also selects the letter's actor, so the loops depend on the order of the table. Texts and
 * rotations are set first and then laid out by UpdateProps, while a changed scale lays out by
 * itself. The tests before the last one read actor bounds, matrices and poly data without drawing;
 * the last one renders and counts pixels.
 */
#include "vtkRUVOAnnotatedCubeActor.h"
#include "vtkRUVOOrientationMarkerWidget.h"

#include "vtkRUVOTestRendering.h"

#include <gtest/gtest.h>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkMapper.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkPropCollection.h>
#include <vtkProperty.h>
#include <vtkRenderWindowInteractor.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {
// Describes one cube face by the axis it is perpendicular to (0 to 2 for x, y, z) and the side of
// the origin it lies on (1 or -1).
struct Face
{
  const char* name;
  char* (vtkRUVOAnnotatedCubeActor::*text)();
  int axis;
  int sign;
};
// The position in this table is the face index passed to GetFaceTextActor, so entries must not be
// reordered: -Y is index 3, with axis 1 and sign -1.
const Face Faces[6] = {
  { "+X", &vtkRUVOAnnotatedCubeActor::GetXPlusFaceText, 0, 1 },
  { "-X", &vtkRUVOAnnotatedCubeActor::GetXMinusFaceText, 0, -1 },
  { "+Y", &vtkRUVOAnnotatedCubeActor::GetYPlusFaceText, 1, 1 },
  { "-Y", &vtkRUVOAnnotatedCubeActor::GetYMinusFaceText, 1, -1 },
  { "+Z", &vtkRUVOAnnotatedCubeActor::GetZPlusFaceText, 2, 1 },
  { "-Z", &vtkRUVOAnnotatedCubeActor::GetZMinusFaceText, 2, -1 },
};

// The outline poly data the cube draws (its last actor's input).
vtkPolyData* Outlines(vtkRUVOAnnotatedCubeActor* cube)
{
  vtkNew<vtkPropCollection> actors;
  cube->GetActors(actors);
  auto* last = vtkActor::SafeDownCast(actors->GetItemAsObject(actors->GetNumberOfItems() - 1));
  // The mapper must be updated before its input is read, or the outline may not have been
  // generated yet. The returned data is borrowed from the cube's pipeline, so the caller has to
  // keep the cube alive.
  last->GetMapper()->Update();
  return vtkPolyData::SafeDownCast(last->GetMapper()->GetInput());
}
} // namespace

TEST(vtkRUVOAnnotatedCubeActor, EachLetterLiesFlatOnItsFaceCentredAndReadableFromOutside)
{
  const char* letters[6] = { "L", "R", "P", "A", "S", "I" };
  for (const bool wireframe : { false, true }) {
    SCOPED_TRACE(wireframe ? "wireframe cube" : "surface cube");
    vtkNew<vtkRUVOAnnotatedCubeActor> cube;
    if (wireframe) {
      cube->GetCubeProperty()->SetRepresentationToWireframe();
    }
    cube->UpdateProps();
    // On a surface cube the letters stand 0.001 in front of the face at 0.5, so the filled face
    // does not compete with them for depth. A wireframe cube has no filled face, and the letters
    // lie exactly at 0.5.
    const double d = wireframe ? 0.5 : 0.501;
    for (int i = 0; i < 6; ++i) {
      const Face& f = Faces[i];
      SCOPED_TRACE(f.name);
      // The getter is a member pointer, and vtkNew has no operator for those, hence the raw
      // pointer from Get().
      EXPECT_STREQ((cube.Get()->*f.text)(), letters[i]);
      vtkActor* letter = cube->GetFaceTextActor(i);
      const double* b = letter->GetBounds();
      // Bounds come as min and max pairs per axis. Equal values on the face's own axis mean the
      // letter is flat: for -Y, b[2] and b[3] must both be -0.501.
      EXPECT_NEAR(b[2 * f.axis], f.sign * d, 1e-9);
      EXPECT_NEAR(b[2 * f.axis + 1], f.sign * d, 1e-9);
      for (int other = 0; other < 3; ++other) {
        if (other != f.axis) {
          // A minimum and maximum that cancel out mean the letter is centred on this axis.
          EXPECT_NEAR(b[2 * other] + b[2 * other + 1], 0.0, 1e-6) << "axis " << other;
          // Half size: a letter is about 0.55 high (an I 0.07 wide).
          EXPECT_GT(b[2 * other + 1] - b[2 * other], 0.05) << "axis " << other;
          EXPECT_LT(b[2 * other + 1] - b[2 * other], 0.6) << "axis " << other;
        }
      }
      // The letter's front (its +z side, the one not culled) faces out.
      vtkMatrix4x4* m = letter->GetMatrix();
      // Column 2 of the matrix is where the letter's local +z ends up, still multiplied by the
      // text scale. With scale 0.5 the -Y letter has -0.5 in row 1, and the division gives -1, its
      // sign.
      EXPECT_NEAR(m->GetElement(f.axis, 2) / cube->GetFaceTextScale(), f.sign, 1e-9);
    }
  }
}

TEST(vtkRUVOAnnotatedCubeActor, OutlinesTraceTheLettersOnTheFaces)
{
  vtkNew<vtkRUVOAnnotatedCubeActor> cube;
  // No UpdateProps call comes before this, so the outlines have to be there straight after
  // construction.
  vtkPolyData* outlines = Outlines(cube);
  ASSERT_NE(outlines, nullptr);
  ASSERT_GT(outlines->GetNumberOfLines(), 6);
  // Every outline point is on a face: its largest coordinate is 0.501.
  int onFace[3][2] = {};
  for (vtkIdType i = 0; i < outlines->GetNumberOfPoints(); ++i) {
    const double* p = outlines->GetPoint(i);
    int axis = 0;
    for (int k = 1; k < 3; ++k) {
      // The coordinate with the largest magnitude tells which face a point belongs to: (0.1,
      // -0.501, 0.2) gives axis 1 and is counted in onFace[1][1], the -Y face.
      if (std::fabs(p[k]) > std::fabs(p[axis])) {
        axis = k;
      }
    }
    EXPECT_NEAR(std::fabs(p[axis]), 0.501, 1e-6) << "point " << i;
    ++onFace[axis][p[axis] > 0 ? 0 : 1];
  }
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_GT(onFace[axis][0], 0) << "axis " << axis;
    EXPECT_GT(onFace[axis][1], 0) << "axis " << axis;
  }
  // The whole marker: the cube with the letters just outside it.
  double bounds[6];
  cube->GetBounds(bounds);
  for (int i = 0; i < 6; ++i) {
    // Even entries are minima and odd ones maxima, so the signs alternate.
    EXPECT_NEAR(bounds[i], i % 2 ? 0.501 : -0.501, 1e-6) << "bound " << i;
  }
}

TEST(vtkRUVOAnnotatedCubeActor, AxisRotationTurnsBothLettersOfThatAxisOnly)
{
  vtkNew<vtkRUVOAnnotatedCubeActor> cube;
  cube->SetXFaceTextRotation(90);
  cube->UpdateProps();
  // +X letter: its writing direction (u) was +Y and turns to +Z about X;
  // it stays on its face.
  vtkMatrix4x4* plus = cube->GetFaceTextActor(0)->GetMatrix();
  // Column 0 is the letter's writing direction times the scale. A quarter turn about X takes (0,
  // 0.5, 0) to (0, 0, 0.5), so row 1 becomes 0 and row 2 becomes 0.5.
  EXPECT_NEAR(plus->GetElement(1, 0), 0, 1e-9);
  EXPECT_NEAR(plus->GetElement(2, 0), 0.5, 1e-9);
  EXPECT_NEAR(cube->GetFaceTextActor(0)->GetBounds()[0], 0.501, 1e-9);
  // The rotation is applied as a user transform on both X letters; the other four actors must not
  // have one at all.
  EXPECT_NE(cube->GetFaceTextActor(1)->GetUserTransform(), nullptr);
  for (int i = 2; i < 6; ++i) {
    EXPECT_EQ(cube->GetFaceTextActor(i)->GetUserTransform(), nullptr) << "face " << i;
  }
}

TEST(vtkRUVOAnnotatedCubeActor, ScaleLaysOutAtOnceOnlyWhenItChanges)
{
  vtkNew<vtkRUVOAnnotatedCubeActor> cube;
  // The width is kept as a number because the pointer from GetBounds refers to storage that a
  // later call overwrites. On the +X face the letter is written along Y, hence entries 2 and 3.
  const double widthL =
    cube->GetFaceTextActor(0)->GetBounds()[3] - cube->GetFaceTextActor(0)->GetBounds()[2];
  // Setting a text only stores it; the actor keeps showing the L until the next layout.
  cube->SetXPlusFaceText("W");
  // The same scale: not laid out, the old letter stays.
  cube->SetFaceTextScale(0.5);
  EXPECT_DOUBLE_EQ(
    cube->GetFaceTextActor(0)->GetBounds()[3] - cube->GetFaceTextActor(0)->GetBounds()[2], widthL);
  // A different scale triggers the layout, which also picks up the W stored earlier.
  cube->SetFaceTextScale(0.25);
  const double* b = cube->GetFaceTextActor(0)->GetBounds();
  EXPECT_NEAR(b[0], 0.501, 1e-9);
  EXPECT_GT(b[3] - b[2], widthL / 2 * 1.2) << "a W at half the size is still wider than an L";
  EXPECT_NEAR(b[2] + b[3], 0, 1e-6);
}

TEST(vtkRUVOAnnotatedCubeActor, ShallowCopyTakesTextsAndScaleButNotRotations)
{
  vtkNew<vtkRUVOAnnotatedCubeActor> source;
  source->SetXPlusFaceText("X+");
  source->SetZMinusFaceText(nullptr);
  source->SetFaceTextScale(0.3);
  source->SetYFaceTextRotation(45);
  vtkNew<vtkRUVOAnnotatedCubeActor> cube;
  // Set on the target before the copy, to show that its own rotation survives while the source's
  // 45 degrees about Y are not taken over.
  cube->SetZFaceTextRotation(10);
  cube->ShallowCopy(source);
  EXPECT_STREQ(cube->GetXPlusFaceText(), "X+");
  EXPECT_EQ(cube->GetZMinusFaceText(), nullptr);
  EXPECT_STREQ(cube->GetYPlusFaceText(), "P");
  EXPECT_DOUBLE_EQ(cube->GetFaceTextScale(), 0.3);
  EXPECT_DOUBLE_EQ(cube->GetYFaceTextRotation(), 0);
  EXPECT_DOUBLE_EQ(cube->GetZFaceTextRotation(), 10);
  // A cleared text shows no letter, and laying out and printing cope with it.
  cube->UpdateProps();
  // Index 5 is the -Z face, whose null text came over with the copy and has to give empty geometry
  // rather than a failure.
  EXPECT_EQ(cube->GetFaceTextActor(5)->GetMapper()->GetInput()->GetNumberOfPoints(), 0);
  std::ostringstream printed;
  cube->Print(printed);
  EXPECT_NE(printed.str().find("XPlusFaceText: X+\n"), std::string::npos);
  EXPECT_NE(printed.str().find("ZMinusFaceText: (none)\n"), std::string::npos);
  EXPECT_NE(printed.str().find("FaceTextScale: 0.3\n"), std::string::npos);
}

TEST(vtkRUVOAnnotatedCubeActor, CubeAndOutlinesAreDrawnInTheLowerLeftCorner)
{
  VTKRUVO_REQUIRE_DISPLAY();
  vtkRUVOTestView view(300, 300, 0.0, 0.0, 0.6);
  vtkNew<vtkRenderWindowInteractor> interactor;
  interactor->SetRenderWindow(view.Window);
  vtkCamera* camera = view.Renderer->GetActiveCamera();
  camera->SetPosition(0, -10, 0); // looking at the anterior face, "A"
  camera->SetViewUp(0, 0, 1);
  vtkNew<vtkRUVOAnnotatedCubeActor> cube;
  cube->GetCubeProperty()->SetColor(0.2, 0.2, 0.2);
  vtkNew<vtkRUVOOrientationMarkerWidget> widget;
  widget->SetOrientationMarker(cube);
  widget->SetInteractor(interactor);
  widget->SetEnabled(1);
  widget->InteractiveOff();
  // The viewport is given in fractions of the window: 0.4 of 300 pixels makes a corner of 120 x
  // 120.
  widget->SetViewport(0, 0, 0.4, 0.4);
  view.Render();

  const auto orange = vtkRUVOTestNear({ 255, 128, 0 }, 50);
  const auto white = vtkRUVOTestNear({ 255, 255, 255 }, 30);
  // This is the background of the main view, 0.6 * 255 = 153 in blue.
  const auto blue = vtkRUVOTestNear({ 0, 0, 153 }, 10);
  EXPECT_GT(view.Count(0, 0, 120, 120, orange), 10);
  EXPECT_GT(view.Count(0, 0, 120, 120, white), 10);
  EXPECT_EQ(view.Count(0, 0, 120, 120, blue), 0);
  // An exact count: 90000 - 14400 = 75600 pixels. The widget covers its whole corner, and nothing
  // is drawn outside it.
  EXPECT_EQ(view.Count(0, 0, 300, 300, blue), 300 * 300 - 120 * 120);
  // The grey face fills the middle of the corner; the letter sits on it.
  EXPECT_TRUE(vtkRUVOTestNear({ 51, 51, 51 }, 30)(view.Pixel(30, 60)));
  // This pixel is in the corner but beside the cube, so it shows the marker's black background.
  EXPECT_TRUE(vtkRUVOTestNear({ 0, 0, 0 }, 10)(view.Pixel(10, 60)));
}
