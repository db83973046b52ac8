/*
 * Drives the two mouse styles of the 2D transfer function editor with synthetic events and checks
 * what they write back. FakeEditor stands in for the dialog: it holds a small slice pipeline, a
 * graph actor and the edited record, and counts the calls made to it. Driver binds one style to
 * one of the editor's windows and turns Move, Press and Release into interactor events, which
 * reach the style synchronously. The editor is declared before the driver in each test because the
 * style is handed its address. Expected numbers follow from the geometry fixed in the editor's
 * constructor.
 */
#include "vtkInteractorStylePreviewImage.h"
#include "vtkInteractorStyleWidget.h"

#include "ruvoTransferFunction2DEditor.h"
#include "vtkRUVOImageMapToWidgetColors.h"
#include "vtkRUVOTransferFunction2D.h"
#include "vtkWidgetActor.h"

#include <gtest/gtest.h>

#include <vtkActor2D.h>
#include <vtkCommand.h>
#include <vtkCoordinate.h>
#include <vtkImageData.h>
#include <vtkImageMapper.h>
#include <vtkImageResample.h>
#include <vtkNew.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include <string>

namespace {

// The gradient peak is the midpoint of its range, so 10..60 gives 35. Fields not set here, such as
// Ratio, keep the defaults of the struct.
TransferFunction2DWidget MakeWidget(double lo, double hi, double peak, double glo, double ghi)
{
  TransferFunction2DWidget w;
  w.ValueMin = lo;
  w.ValueMax = hi;
  w.ValuePeak = peak;
  w.GradientMin = glo;
  w.GradientMax = ghi;
  w.GradientPeak = 0.5 * (glo + ghi);
  return w;
}

// The editor's side of the styles, with the dialog's rules for the edited
// record: a slice 20 x 10 (value 10 i, gradient 10 everywhere) shown at
// twice its size in a 100 x 100 view, and a graph of 200 x 100 pixels over
// values 0..200 and gradients 0..100. The slice's extent starts at `first`.
class FakeEditor : public ruvoTransferFunction2DEditor
{
public:
  // Without `first` the extent starts at 0 on all axes. No test renders, so the constructor has to
  // leave the pipeline far enough along for the styles to query it.
  explicit FakeEditor(const int first[3] = nullptr)
  {
    const int o[3] = { first ? first[0] : 0, first ? first[1] : 0, first ? first[2] : 0 };
    // Extents are inclusive, hence + 19 and + 9 for 20 x 10 voxels. The single slice lies at o[2].
    Image->SetExtent(o[0], o[0] + 19, o[1], o[1] + 9, o[2], o[2]);
    Image->AllocateScalars(VTK_SHORT, 1);
    for (int j = 0; j < 10; ++j) {
      for (int i = 0; i < 20; ++i) {
        // Voxels are addressed by extent, not from 0, so the offset is added to each index. Values
        // run from 0 to 190 along x, a slope of 10 per voxel.
        Image->SetScalarComponentFromDouble(o[0] + i, o[1] + j, o[2], 0, 10 * i);
      }
    }
    Colors->SetInputData(Image);
    Colors->SetTransferFunction(Function);
    // Window 190 around level 95 spans 0..190, exactly the values in the image.
    Colors->SetWindow(190);
    Colors->SetLevel(95);
    Resample->SetInputConnection(Colors->GetOutputPort());
    Resample->SetAxisMagnificationFactor(0, 2);
    Resample->SetAxisMagnificationFactor(1, 2);
    // The output has no dimensions until the filter has run, and they are read below to centre the
    // actor.
    Resample->Update();
    Mapper->SetInputConnection(Resample->GetOutputPort());
    SliceActor->SetMapper(Mapper);
    int dims[3];
    Resample->GetOutput()->GetDimensions(dims);
    vtkNew<vtkCoordinate> centre;
    centre->SetCoordinateSystemToNormalizedViewport();
    centre->SetValue(0.5, 0.5);
    // The position is an offset in pixels from the middle of the viewport. The slice is shown as
    // 40 x 20 pixels, so in the 100 x 100 view its corner is at 50 - 20 = 30 and 50 - 10 = 40.
    SliceActor->GetPositionCoordinate()->SetReferenceCoordinate(centre);
    SliceActor->GetPositionCoordinate()->SetCoordinateSystemToDisplay();
    SliceActor->GetPositionCoordinate()->SetValue(-0.5 * dims[0], -0.5 * dims[1]);
    SliceWindow->SetSize(100, 100);
    SliceWindow->AddRenderer(SliceRenderer);
    SliceRenderer->AddViewProp(SliceActor);
    GraphWindow->SetSize(200, 100);
    GraphWindow->AddRenderer(GraphRenderer);
    GraphActor->SetTransferFunction(Function);
    // One pixel of the 200 x 100 graph is one unit on either axis, so the graph tests can read
    // mouse positions directly as value and gradient.
    GraphActor->SetValueAxis(0, 200);
    GraphActor->SetGradientAxis(0, 100);
  }

  int GetSliceState() const override { return SliceState; }
  const double* GetDataRange() const override { return DataRange; }
  const double* GetGradientRange() const override { return GradientRange; }
  const TransferFunction2DWidget& GetEditedWidget() const override { return Edited; }
  int GetSelectedWidget() const override { return Selected; }
  void SetSelectedWidget(int index) override { Selected = index; }
  vtkRUVOTransferFunction2D* GetTransferFunction() const override { return Function; }
  vtkRenderer* GetSliceRenderer() const override { return SliceRenderer; }
  vtkRenderer* GetGraphRenderer() const override { return GraphRenderer; }
  vtkActor2D* GetSliceActor() const override { return SliceActor; }
  vtkImageResample* GetSliceResample() const override { return Resample; }
  vtkImageMapper* GetSliceMapper() const override { return Mapper; }
  vtkRUVOImageMapToWidgetColors* GetSliceColors() const override { return Colors; }
  vtkWidgetActor* GetGraphActor() const override { return GraphActor; }
  // `field` indexes an array of two, so it must be 0 or 1. The tests find the voxel readout in
  // field 0 and the drag hints in field 1.
  void SetStatusText(const char* text, int field) override { Status[field] = text; }
  void RenderGraph() override { ++GraphRenders; }
  // With no selection only the record changes. Otherwise the function is written first and
  // UpdateControls then reads it back, so Edited ends up as what the function stored.
  void SetEditedWidget(const TransferFunction2DWidget& widget) override
  {
    Edited = widget;
    if (Selected >= 0) {
      Function->SetWidget(Selected, widget);
      UpdateControls();
      UpdateViews();
    }
  }
  void UpdateWidgetList() override { ++ListUpdates; }
  void UpdateControls() override
  {
    // An index past the last widget leaves Edited as it was.
    if (Selected >= 0 && Selected < Function->GetNumberOfWidgets()) {
      Edited = Function->GetWidget(Selected);
    }
  }
  void UpdateViews() override { ++ViewUpdates; }

  // The slice's lower-left corner on the display.
  const int* Corner()
  {
    // The returned array belongs to the coordinate and a later call may overwrite it, so callers
    // copy the two numbers out.
    return SliceActor->GetPositionCoordinate()->GetComputedDisplayValue(SliceRenderer);
  }

  // State 2 is the one in which the slice style reacts; the tests lower it to 1 to see it stay
  // idle.
  int SliceState = 2;
  double DataRange[2] = { 0, 190 };
  // The constant gradient of 10 lies in the middle of this range, leaving equal room for a widget
  // to grow both ways.
  double GradientRange[2] = { 0, 20 };
  TransferFunction2DWidget Edited;
  int Selected = -1;
  // "unset" differs from the empty text a style writes on a miss, so a test can tell "cleared"
  // from "never called".
  std::string Status[2] = { "unset", "unset" };
  int GraphRenders = 0, ListUpdates = 0, ViewUpdates = 0;

  vtkNew<vtkImageData> Image;
  vtkNew<vtkRUVOTransferFunction2D> Function;
  vtkNew<vtkRUVOImageMapToWidgetColors> Colors;
  vtkNew<vtkImageResample> Resample;
  vtkNew<vtkImageMapper> Mapper;
  vtkNew<vtkActor2D> SliceActor;
  vtkNew<vtkRenderWindow> SliceWindow;
  vtkNew<vtkRenderer> SliceRenderer;
  vtkNew<vtkRenderWindow> GraphWindow;
  vtkNew<vtkRenderer> GraphRenderer;
  vtkNew<vtkWidgetActor> GraphActor;
};

// An interactor that only carries events to the style (never started).
template<class Style>
struct Driver
{
  explicit Driver(FakeEditor& editor, vtkRenderWindow* window)
  {
    Interactor->SetRenderWindow(window);
    StyleObject->SetDialog(&editor);
    Interactor->SetInteractorStyle(StyleObject);
  }
  // Detaches the style while both objects still exist, before the members are released.
  ~Driver() { Interactor->SetInteractorStyle(nullptr); }
  void Send(unsigned long event, int x, int y)
  {
    // The position must be stored first, since the style reads it from the interactor while
    // handling the event.
    Interactor->SetEventInformation(x, y);
    Interactor->InvokeEvent(event, nullptr);
  }
  void Move(int x, int y) { Send(vtkCommand::MouseMoveEvent, x, y); }
  void Press(int x, int y) { Send(vtkCommand::LeftButtonPressEvent, x, y); }
  void Release(int x, int y) { Send(vtkCommand::LeftButtonReleaseEvent, x, y); }
  vtkNew<vtkRenderWindowInteractor> Interactor;
  vtkNew<Style> StyleObject;
};

// `expected` lists value min, max, peak, then gradient min, max, peak.
void ExpectRanges(const TransferFunction2DWidget& w, const double expected[6])
{
  EXPECT_NEAR(w.ValueMin, expected[0], 1e-6);
  EXPECT_NEAR(w.ValueMax, expected[1], 1e-6);
  EXPECT_NEAR(w.ValuePeak, expected[2], 1e-6);
  EXPECT_NEAR(w.GradientMin, expected[3], 1e-6);
  EXPECT_NEAR(w.GradientMax, expected[4], 1e-6);
  EXPECT_NEAR(w.GradientPeak, expected[5], 1e-6);
}

} // namespace

// Covers the readout at a voxel, just outside the image and at its last pixel, for extents
// starting at zero, above it and below it.
TEST(vtkInteractorStylePreviewImage, HoverShowsTheVoxelAndMarksTheGraph)
{
  // Images whose extent starts elsewhere than at 0 read the same voxels.
  const int firsts[][3] = { { 0, 0, 0 }, { 5, 3, 2 }, { -7, -4, -1 } };
  for (const auto& first : firsts) {
    SCOPED_TRACE(std::to_string(first[0]) + " " + std::to_string(first[1]) + " " +
                 std::to_string(first[2]));
    FakeEditor editor(first);
    Driver<vtkInteractorStylePreviewImage> drive(editor, editor.SliceWindow);
    const int* c = editor.Corner();
    const int x0 = c[0], y0 = c[1];
    // The position depends on the dimensions alone, so shifting the extent must not move the
    // corner.
    EXPECT_EQ(x0, 30);
    EXPECT_EQ(y0, 40);
    drive.Move(x0 + 10, y0 + 3); // voxel (5, 2)
    // Column 5 holds 10 * 5 = 50, and the gradient is 10. The same pair becomes the cursor mark of
    // the graph.
    EXPECT_EQ(editor.Status[0], "50 10");
    EXPECT_EQ(editor.GraphRenders, 1);
    EXPECT_DOUBLE_EQ(editor.GraphActor->GetCursorMark()[0], 50);
    EXPECT_DOUBLE_EQ(editor.GraphActor->GetCursorMark()[1], 10);

    drive.Move(x0 - 1, y0); // left of the image
    EXPECT_EQ(editor.Status[0], "");
    // Leaving the image clears the text without drawing the graph again.
    EXPECT_EQ(editor.GraphRenders, 1);
    int shown[3];
    editor.Resample->GetOutput()->GetDimensions(shown);
    // Pixel 39 at magnification 2 falls at 19.5, which must still read column 19 with value 190.
    drive.Move(x0 + shown[0] - 1, y0 + shown[1] - 1); // last pixel: the last voxel, not past it
    EXPECT_EQ(editor.Status[0], "190 10");
    drive.Move(x0 + shown[0], y0);
    EXPECT_EQ(editor.Status[0], "");
  }
}

TEST(vtkInteractorStylePreviewImage, PressCentresTheEditedWidgetAndDragResizesTheSelectedOne)
{
  FakeEditor editor;
  ASSERT_EQ(editor.Function->AddWidget(MakeWidget(0, 100, 20, 0, 10)), 0);
  Driver<vtkInteractorStylePreviewImage> drive(editor, editor.SliceWindow);
  const int x0 = editor.Corner()[0], y0 = editor.Corner()[1];
  // The half widths given by a press: 4 % of each range, about 7.6 in value and 0.8 in gradient. A
  // press on value 50 thus gives about 42.4..57.6.
  const double dv = 0.04f * 190, dg = 0.04f * 20;

  // Outside the image: no drag.
  drive.Press(x0 - 5, y0);
  EXPECT_FALSE(drive.StyleObject->GetLeftButtonDown());

  // No selection: only the edited record changes.
  drive.Press(x0 + 10, y0 + 3);
  EXPECT_TRUE(drive.StyleObject->GetLeftButtonDown());
  const double centred[6] = { 50 - dv, 50 + dv, 50, 10 - dg, 10 + dg, 10 };
  ExpectRanges(editor.Edited, centred);
  // The stored widget keeps its peak of 20, as nothing is selected.
  EXPECT_DOUBLE_EQ(editor.Function->GetWidget(0).ValuePeak, 20);
  drive.Release(x0 + 10, y0 + 3);
  EXPECT_FALSE(drive.StyleObject->GetLeftButtonDown());

  // From here the same press also writes through to widget 0 of the function.
  editor.Selected = 0;
  drive.Press(x0 + 10, y0 + 3);
  ExpectRanges(editor.Function->GetWidget(0), centred);
  struct Step
  {
    const char* name;
    int dx, dy;
    double expected[6];
  };
  // s = dx * 95 / 100, t = dy * 10 / 100.
  const Step steps[] = {
    { "wider", 50, 20, { 50 - dv - 47.5, 50 + dv + 47.5, 50, 10 - dg - 2, 10 + dg + 2, 10 } },
    { "past the data range", 400, 400, { -dv, 190 + dv, 50, -dg, 20 + dg, 10 } },
    { "narrowed to the peak", -400, -400, { 50, 50, 50, 10, 10, 10 } },
  };
  // Offsets count from the press point. For "wider", dx = 50 gives s = 47.5, so 42.4..57.6 grows
  // to -5.1..105.1. Large drags stop at the data range plus the half width, -7.6..197.6, and
  // inward ones collapse onto the peak.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    drive.Move(x0 + 10 + s.dx, y0 + 3 + s.dy);
    ExpectRanges(editor.Function->GetWidget(0), s.expected);
  }
  drive.Release(x0, y0);
}

// In state 1 both hover and press must be ignored: the status text is not even cleared, no drag
// begins and the edited record keeps its initial peak of 0.
TEST(vtkInteractorStylePreviewImage, NothingHappensUntilTheSliceIsShown)
{
  FakeEditor editor;
  editor.SliceState = 1;
  Driver<vtkInteractorStylePreviewImage> drive(editor, editor.SliceWindow);
  const int x0 = editor.Corner()[0], y0 = editor.Corner()[1];
  drive.Move(x0 + 10, y0 + 3);
  drive.Press(x0 + 10, y0 + 3);
  EXPECT_EQ(editor.Status[0], "unset");
  EXPECT_FALSE(drive.StyleObject->GetLeftButtonDown());
  EXPECT_DOUBLE_EQ(editor.Edited.ValuePeak, 0);
}

// Each case runs a full press, drag and release on a new editor. Handle -1 is the body, 0 to 3 are
// the corners clockwise from top left, and 4 is the peak. A body drag shifts all values by the
// mouse offset: 40 to 50 turns 20..80 into 30..90. A bottom corner leaves the value range alone
// and sets Ratio: at x = 35 it is (50 - 35) / (50 - 20) = 0.5.
TEST(vtkInteractorStyleWidget, ClickSelectsAndDragsEditTheSelectedWidget)
{
  // Widget 0: values 20..80 (peak 50), gradients 10..60 (peak 35);
  // widget 1: values 60..140 (peak 100), the same gradients.
  struct Case
  {
    const char* name;
    int selected;
    int px, py; // press
    int mx, my; // drag to
    int widget, handle;
    double expected[6];
    double ratio;
  };
  const Case cases[] = {
    { "body moved", 0, 40, 40, 50, 45, 0, -1, { 30, 90, 60, 15, 65, 40 }, 1 },
    { "body squeezed at the axis end",
      1,
      120,
      40,
      220,
      40,
      1,
      -1,
      { 160, 200, 200, 10, 60, 35 },
      1 },
    { "another widget is selected first",
      0,
      120,
      40,
      130,
      40,
      1,
      -1,
      { 70, 150, 110, 10, 60, 35 },
      1 },
    { "top-left corner", 0, 20, 60, 10, 90, 0, 0, { 10, 80, 50, 10, 90, 35 }, 1 },
    { "top-right corner held at the peak", 0, 80, 60, 30, 20, 0, 1, { 20, 50, 50, 10, 35, 35 }, 1 },
    { "bottom corner left of the peak", 0, 80, 10, 30, 5, 0, 2, { 20, 80, 50, 5, 60, 35 }, 0 },
    { "bottom-left corner", 0, 20, 10, 35, 0, 0, 3, { 20, 80, 50, 0, 60, 35 }, 0.5 },
    { "peak inside the ranges", 0, 50, 35, 300, 200, 0, 4, { 20, 80, 80, 10, 60, 60 }, 1 },
  };
  // The press at (80, 60) also lies within the ranges of widget 1, yet must take the corner of
  // widget 0, which is selected.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEditor editor;
    ASSERT_EQ(editor.Function->AddWidget(MakeWidget(20, 80, 50, 10, 60)), 0);
    ASSERT_EQ(editor.Function->AddWidget(MakeWidget(60, 140, 100, 10, 60)), 1);
    editor.Selected = c.selected;
    // The fake does not pass its selection on to the actor, so both are set by hand to agree.
    editor.GraphActor->SetSelectedWidget(c.selected);
    Driver<vtkInteractorStyleWidget> drive(editor, editor.GraphWindow);
    drive.Press(c.px, c.py);
    ASSERT_TRUE(drive.StyleObject->GetLeftButtonDown());
    EXPECT_EQ(editor.Selected, c.widget);
    EXPECT_EQ(drive.StyleObject->GetDragHandle(), c.handle);
    // The list is refreshed just once, and only when the press changes the selection.
    EXPECT_EQ(editor.ListUpdates, c.widget != c.selected ? 1 : 0);
    EXPECT_EQ(editor.Status[1], "Drag to change widget range");
    drive.Move(c.mx, c.my);
    ExpectRanges(editor.Function->GetWidget(c.widget), c.expected);
    EXPECT_DOUBLE_EQ(editor.Function->GetWidget(c.widget).Ratio, c.ratio);
    drive.Release(c.mx, c.my);
    EXPECT_FALSE(drive.StyleObject->GetLeftButtonDown());
  }
}

// Hovering one pixel off the corner at (80, 60) must still find handle 1, while (180, 90) is clear
// of the widget and removes the highlight. A press there leaves the selection at -1.
TEST(vtkInteractorStyleWidget, HoverHighlightsTheHandleAndAMissStartsNoDrag)
{
  FakeEditor editor;
  ASSERT_EQ(editor.Function->AddWidget(MakeWidget(20, 80, 50, 10, 60)), 0);
  Driver<vtkInteractorStyleWidget> drive(editor, editor.GraphWindow);
  drive.Move(81, 59);
  EXPECT_EQ(editor.GraphActor->GetHighlightedWidget(), 0);
  EXPECT_EQ(editor.GraphActor->GetHighlightedHandle(), 1);
  EXPECT_EQ(editor.Status[1], "Click to select the widget");
  EXPECT_EQ(editor.GraphRenders, 1);
  drive.Move(180, 90);
  EXPECT_EQ(editor.GraphActor->GetHighlightedWidget(), -1);
  EXPECT_EQ(editor.Status[1], "");

  drive.Press(180, 90);
  EXPECT_FALSE(drive.StyleObject->GetLeftButtonDown());
  EXPECT_EQ(editor.Selected, -1);
}
