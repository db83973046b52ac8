/*
 * Tests a crop rectangle that is drawn and dragged with the mouse on a slice preview. Tests speak
 * in slice coordinates; the fixture projects them to display pixels and sends them through a mouse
 * to the interactor, which has to map them back. The results are read from the plane's bounds, the
 * mode, the hit-test handle and the cursors asked for. The rectangle starts as the whole slice and
 * keeps its shape between gestures, so the order of gestures within a test matters.
 */
#include "ruvoInteractorDICOMImporter.h"
#include "ruvoDeviceButtonsPadMouse.h"
#include "ruvoEventInteraction.h"
#include "ruvoIds.h"
#include "ruvoInteractorView.h"

#include <gtest/gtest.h>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkPlaneSource.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>

#include <cmath>
#include <vector>

#include <wx/cursor.h>

namespace {
class TestView : public ruvoInteractorView
{
public:
  bool IsCameraRollAllowed() const override { return true; }
};

// Keeps the cursors it is asked to show.
class CursorRecorder : public ruvoInteractorDICOMImporter
{
public:
  // Recording replaces the showing of a cursor, so the hover test can compare the sequence of
  // requests.
  ruvoObjectMacro(CursorRecorder, ruvoInteractorDICOMImporter);
  std::vector<int> Cursors;

protected:
  void ApplyCursor(int cursor) override { Cursors.push_back(cursor); }
};

// A 512 x 512 slice preview that never draws: a parallel camera looking
// along +z with the view-up (0, -1, 0), one pixel per slice unit. A mouse
// feeds the crop interactor.
class DICOMCropTest : public testing::Test
{
protected:
  void SetUp() override
  {
    Window = vtkSmartPointer<vtkGenericOpenGLRenderWindow>::New();
    Window->SetReadyForRendering(false);
    Window->SetSize(512, 512);
    Renderer = vtkSmartPointer<vtkRenderer>::New();
    vtkCamera* camera = Renderer->GetActiveCamera();
    camera->ParallelProjectionOn();
    camera->SetFocalPoint(256, 256, 0);
    camera->SetPosition(256, 256, -100);
    camera->SetViewUp(0, -1, 0);
    // The parallel scale is half the visible height: 256 units up and down fill 512 pixels, one
    // unit each. With the view-up pointing to -y, slice y grows downwards, so slice point (200,
    // 300) lands near display (200, 212).
    camera->SetParallelScale(256);
    Renderer->ResetCameraClippingRange(-10, 600, -10, 600, -1, 1);
    // The renderer takes its size from the window, which the projection in ToDisplay depends on.
    Window->AddRenderer(Renderer);
    Interactor = vtkSmartPointer<vtkRenderWindowInteractor>::New();
    Interactor->SetRenderWindow(Window);

    Mouse = ruvoDeviceButtonsPadMouse::New();
    Mouse->Register(nullptr);
    Mouse->RegisterRWI(&Host, Interactor, &View);
    Crop = CursorRecorder::New();
    Crop->Register(nullptr);
    // This also puts the outline actor into the renderer.
    Crop->SetRendererAndView(Renderer, &View);
    Mouse->AddObserver(Crop, MCH_INPUT);
    double bounds[4] = { 0, 511, 0, 511 };
    bounds[1] = 512;
    bounds[3] = 512;
    // The bounds are x0, x1, y0, y1. Setting them makes the rectangle cover the whole slice and
    // fixes the hit tolerance.
    Crop->SetSliceBounds(bounds);
    // A hidden rectangle refuses presses, so it has to be shown before any gesture.
    Crop->PlaneVisibilityOn();
  }
  void TearDown() override
  {
    Mouse->RemoveObserver(Crop);
    Crop->UnRegister(nullptr);
    Mouse->UnRegister(nullptr);
  }

  // Display position of a slice point.
  void ToDisplay(double x, double y, double display[2])
  {
    Renderer->SetWorldPoint(x, y, 0, 1);
    Renderer->WorldToDisplay();
    // Rounded to whole pixels, as a mouse would report them; this is why ExpectBounds allows an
    // error of about one unit.
    display[0] = std::round(Renderer->GetDisplayPoint()[0]);
    display[1] = std::round(Renderer->GetDisplayPoint()[1]);
  }
  void Send(int id, double x, double y)
  {
    double d[2];
    ToDisplay(x, y, d);
    ruvoEventInteraction e;
    e.SetSender(&Host);
    e.SetId(id);
    e.SetButton(0);
    e.Set2DPosition(d[0], d[1]);
    e.SetChannel(MCH_OUTPUT);
    Mouse->OnEvent(&e);
  }
  void Press(double x, double y) { Send(ruvoDeviceButtonsPadMouse::GetButtonDownId(), x, y); }
  void MoveTo(double x, double y) { Send(ruvoDeviceButtonsPadMouse::GetMouse2DMoveId(), x, y); }
  void Release(double x, double y) { Send(ruvoDeviceButtonsPadMouse::GetButtonUpId(), x, y); }
  // Draws the rectangle (200, 300) x (200, 300).
  void DrawSmall()
  {
    // The press must land inside the whole-slice rectangle to start a new one. With the small
    // rectangle already in place, (200, 200) would grab its corner instead, so reset the slice
    // bounds before drawing again.
    Press(200, 200);
    MoveTo(300, 300);
    Release(300, 300);
  }
  void ExpectBounds(double x0, double x1, double y0, double y1)
  {
    // Values are compared loosely with the expected ones, but exactly with the plane's own points,
    // since both describe the same rectangle.
    double b[6];
    Crop->GetPlaneBounds(b);
    EXPECT_NEAR(b[0], x0, 1.01);
    EXPECT_NEAR(b[1], x1, 1.01);
    EXPECT_NEAR(b[2], y0, 1.01);
    EXPECT_NEAR(b[3], y1, 1.01);
    // Normalised: the origin is the minimum corner.
    const double* o = Crop->GetPlane()->GetOrigin();
    EXPECT_DOUBLE_EQ(o[0], b[0]);
    EXPECT_DOUBLE_EQ(o[1], b[2]);
    EXPECT_DOUBLE_EQ(Crop->GetPlane()->GetPoint1()[0], b[1]);
    EXPECT_DOUBLE_EQ(Crop->GetPlane()->GetPoint2()[1], b[3]);
  }

  int Host = 0;
  TestView View;
  vtkSmartPointer<vtkGenericOpenGLRenderWindow> Window;
  vtkSmartPointer<vtkRenderer> Renderer;
  vtkSmartPointer<vtkRenderWindowInteractor> Interactor;
  ruvoDeviceButtonsPadMouse* Mouse = nullptr;
  CursorRecorder* Crop = nullptr;
};

TEST_F(DICOMCropTest, HitTestsOfTheWholeSliceAndASmallRectangle)
{
  // The tolerance is the square root of the slice area divided by 30, here 512 / 30, or about
  // 17.07.
  EXPECT_NEAR(Crop->GetTolerance(), 512.0 / 30, 1e-12);
  struct Case
  {
    double X, Y;
    int Handle;
  };
  // Handles: 0 is a miss, 1 the area for drawing, 2, 4, 6 and 8 the top, right, bottom and left
  // edges, and 3, 5, 7 and 9 the corners between them. At -17 the left edge is still within 17.07,
  // at -18 no longer; (18, 17) has left the corner but is still near the top edge.
  const Case whole[] = {
    { -17, 256, 8 }, { -18, 256, 0 }, { 256, 256, 1 }, { 0, 0, 9 },     { 512, 0, 3 },
    { 0, 512, 7 },   { 512, 512, 5 }, { 256, -10, 2 }, { 256, 529, 6 }, { 529, 256, 4 },
    { 530, 256, 0 }, { 600, 600, 0 }, { 17, 17, 9 },   { 18, 17, 2 },
  };
  for (const Case& c : whole) {
    SCOPED_TRACE(testing::Message() << "whole slice at " << c.X << ", " << c.Y);
    EXPECT_EQ(Crop->HitTest(c.X, c.Y), c.Handle);
  }
  DrawSmall();
  ExpectBounds(200, 300, 200, 300);
  // The tolerance still comes from the slice, not from the smaller rectangle: 200 - 17.07 is
  // 182.93, so 183 grabs the left edge and 182 does not. Away from the edges, a point inside the
  // slice gives 1 whether in or out of the rectangle, while x = 0 and x = 512 count as outside the
  // slice.
  const Case small[] = {
    { 0, 250, 0 },   { 1, 250, 1 },   { 200, 250, 8 }, { 183, 250, 8 }, { 182, 250, 1 },
    { 300, 300, 5 }, { 250, 200, 2 }, { 250, 310, 6 }, { 310, 250, 4 }, { 300, 200, 3 },
    { 200, 300, 7 }, { 250, 250, 1 }, { 512, 250, 0 },
  };
  for (const Case& c : small) {
    SCOPED_TRACE(testing::Message() << "small rectangle at " << c.X << ", " << c.Y);
    EXPECT_EQ(Crop->HitTest(c.X, c.Y), c.Handle);
  }
}

TEST_F(DICOMCropTest, GesturesDrawDragAndNormaliseTheRectangle)
{
  struct Point
  {
    double X, Y;
  };
  struct Case
  {
    const char* Name;
    bool Small;
    Point From;
    std::vector<Point> Moves;
    int Mode;
    double Bounds[4];
  };
  // Mode 1 draws, 2 drags an edge or corner, and 0 means the press was refused. A rectangle
  // without area, from a click or a drag ending level with its start, becomes the whole slice.
  // Points past the border are clamped, as (700, -50) to (512, 0). A left edge dragged from 200 to
  // 400 passes the right one at 300, and the two swap to give 300 to 400.
  const Case cases[] = {
    { "draw", false, { 100, 150 }, { { 200, 300 }, { 300, 400 } }, 1, { 100, 300, 150, 400 } },
    { "draw backwards", false, { 300, 400 }, { { 100, 150 } }, 1, { 100, 300, 150, 400 } },
    { "draw past the border", false, { 100, 100 }, { { 700, -50 } }, 1, { 100, 512, 0, 100 } },
    { "click", true, { 250, 250 }, {}, 1, { 0, 512, 0, 512 } },
    { "drag back to the start line",
      false,
      { 100, 100 },
      { { 200, 200 }, { 200, 100 } },
      1,
      { 0, 512, 0, 512 } },
    { "left edge past the right", true, { 200, 250 }, { { 400, 250 } }, 2, { 300, 400, 200, 300 } },
    { "top edge", true, { 250, 200 }, { { 250, 100 } }, 2, { 200, 300, 100, 300 } },
    { "corner x1 y1", true, { 300, 300 }, { { 350, 420 } }, 2, { 200, 350, 200, 420 } },
    { "corner x0 y0", true, { 200, 200 }, { { 150, 120 } }, 2, { 150, 300, 120, 300 } },
    { "corner x1 y0", true, { 300, 200 }, { { 320, 150 } }, 2, { 200, 320, 150, 300 } },
    { "corner x0 y1 past the border",
      true,
      { 200, 300 },
      { { -40, 900 } },
      2,
      { 0, 300, 200, 512 } },
    { "outside the slice", true, { 600, 600 }, { { 100, 100 } }, 0, { 200, 300, 200, 300 } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    double whole[4] = { 0, 512, 0, 512 };
    // Back to the whole slice, so a rectangle left by the row before cannot be grabbed by this
    // row's press.
    Crop->SetSliceBounds(whole);
    if (c.Small) {
      DrawSmall();
    }
    Press(c.From.X, c.From.Y);
    EXPECT_EQ(Crop->GetMode(), c.Mode);
    // The release repeats the last pointer position, or the press position when there were no
    // moves, so it adds no motion of its own.
    Point last = c.From;
    for (const Point& p : c.Moves) {
      MoveTo(p.X, p.Y);
      last = p;
    }
    Release(last.X, last.Y);
    EXPECT_EQ(Crop->GetMode(), 0);
    ExpectBounds(c.Bounds[0], c.Bounds[1], c.Bounds[2], c.Bounds[3]);
    EXPECT_TRUE(Crop->GetActor()->GetVisibility());
  }
}

TEST_F(DICOMCropTest, HiddenRectangleIgnoresPressesButReleaseStillNormalises)
{
  DrawSmall();
  Crop->PlaneVisibilityOff();
  EXPECT_FALSE(Crop->GetActor()->GetVisibility());
  // The point lies inside the slice and would start a new rectangle if the outline were visible;
  // the small rectangle must survive the whole gesture.
  Press(100, 100);
  EXPECT_EQ(Crop->GetMode(), 0);
  MoveTo(400, 400);
  Release(400, 400);
  ExpectBounds(200, 300, 200, 300);
  EXPECT_TRUE(Crop->Cursors.empty() || Crop->Cursors.size() == 1u);
  Crop->PlaneVisibilityOn();
  EXPECT_TRUE(Crop->GetActor()->GetVisibility());
}

TEST_F(DICOMCropTest, HoverSetsEachCursorOnce)
{
  Crop->Cursors.clear();
  // Eight hover points give six cursors: the second point of each neighbouring pair asks for the
  // cursor already shown. The horizontal sizing cursor comes twice because others were shown in
  // between.
  const double points[][2] = { { 256, 256 }, { 257, 256 }, { -5, 256 },  { -5, 250 },
                               { 600, 600 }, { 0, 0 },     { 512, 256 }, { 256, 512 } };
  for (const auto& p : points) {
    MoveTo(p[0], p[1]);
  }
  EXPECT_EQ(Crop->Cursors,
            (std::vector<int>{ wxCURSOR_PENCIL,
                               wxCURSOR_SIZEWE,
                               wxCURSOR_ARROW,
                               wxCURSOR_SIZENWSE,
                               wxCURSOR_SIZEWE,
                               wxCURSOR_SIZENS }));
  EXPECT_EQ(Crop->GetCursor(), wxCURSOR_SIZENS);
  // Handles 3 and 7 lie on the other diagonal, which the hover points do not reach, so they are
  // asked for directly.
  EXPECT_EQ(ruvoInteractorDICOMImporter::GetCursorForHandle(3), wxCURSOR_SIZENESW);
  EXPECT_EQ(ruvoInteractorDICOMImporter::GetCursorForHandle(7), wxCURSOR_SIZENESW);
}

TEST_F(DICOMCropTest, OutlineLivesInOneRendererAndLeavesWithTheInteractor)
{
  EXPECT_TRUE(Renderer->HasViewProp(Crop->GetActor()));
  auto other = vtkSmartPointer<vtkRenderer>::New();
  // Changing the renderer has to take the outline out of the old one, or it would be shown in
  // both.
  Crop->SetRendererAndView(other, &View);
  EXPECT_FALSE(Renderer->HasViewProp(Crop->GetActor()));
  EXPECT_TRUE(other->HasViewProp(Crop->GetActor()));
  Crop->SetRendererAndView(Renderer, &View);

  // Half the height gives a tolerance of sqrt(512 * 256) / 30, about 12.07, and the rectangle is
  // reset to the new slice.
  double slice[4] = { 0, 512, 0, 256 };
  Crop->SetSliceBounds(slice);
  EXPECT_NEAR(Crop->GetTolerance(), std::sqrt(512.0 * 256) / 30, 1e-12);
  ExpectBounds(0, 512, 0, 256);

  // Kept only as an address to look up in the renderer after the interactor has been let go.
  vtkActor* actor = Crop->GetActor();
  Mouse->RemoveObserver(Crop);
  Crop->UnRegister(nullptr);
  Crop = nullptr;
  EXPECT_FALSE(Renderer->HasViewProp(actor));
  // TearDown detaches and releases Crop without a null check, so it needs a live object here.
  Crop = CursorRecorder::New();
  Crop->Register(nullptr);
}
} // namespace
