#include "vtkWidgetActor.h"

#include "vtkRUVOTestRendering.h"
#include "vtkRUVOTransferFunction2D.h"

#include <vtkNew.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

// Constant over the gradient range, tent over the value range.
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

// A graph of 200 x 100 pixels over values 0..200 and gradients 0..100: one
// pixel per unit. Widget 0: values 20..80 (peak 50), gradients 10..60;
// widget 1: values 60..140 (peak 100), same gradients.
struct Graph
{
  Graph()
  {
    Window->SetSize(200, 100);
    Window->AddRenderer(Renderer);
    Function->AddWidget(MakeWidget(20, 80, 50, 10, 60));
    Function->AddWidget(MakeWidget(60, 140, 100, 10, 60));
    Actor->SetTransferFunction(Function);
    Actor->SetValueAxis(0, 200);
    Actor->SetGradientAxis(0, 100);
  }
  vtkNew<vtkRenderWindow> Window;
  vtkNew<vtkRenderer> Renderer;
  vtkNew<vtkRUVOTransferFunction2D> Function;
  vtkNew<vtkWidgetActor> Actor;
};

} // namespace

TEST(vtkWidgetActor, HandlesFollowTheRangesAndTheRatio)
{
  TransferFunction2DWidget w = MakeWidget(20, 80, 50, 10, 60);
  w.Ratio = 0.5;
  double h[5][2];
  vtkWidgetActor::GetHandles(w, h);
  const double expected[5][2] = { { 20, 60 }, { 80, 60 }, { 65, 10 }, { 35, 10 }, { 50, 35 } };
  for (int i = 0; i < 5; ++i) {
    EXPECT_DOUBLE_EQ(h[i][0], expected[i][0]) << i;
    EXPECT_DOUBLE_EQ(h[i][1], expected[i][1]) << i;
  }
}

TEST(vtkWidgetActor, PickFindsHandlesFirstThenBodiesWithTheSelectedWidgetFirst)
{
  struct Case
  {
    const char* name;
    int selected;
    bool firstVisible;
    int x, y;
    int widget, handle;
  };
  const Case cases[] = {
    { "peak handle", -1, true, 52, 33, 0, 4 },
    { "corner handle", -1, true, 21, 59, 0, 0 },
    { "bottom corner", -1, true, 139, 12, 1, 2 },
    { "overlap of bodies: lower index", -1, true, 70, 40, 0, -1 },
    { "overlap of bodies: selected first", 1, true, 70, 40, 1, -1 },
    // Beside widget 0's handle 1 and inside widget 1's body.
    { "handle against a selected body", 1, true, 79, 59, 1, -1 },
    { "handle of the selected widget", 0, true, 79, 59, 0, 1 },
    { "outside every widget", -1, true, 190, 95, -1, -1 },
    { "hidden widget: handle still picks", -1, false, 50, 35, 0, 4 },
    { "hidden widget: body does not", -1, false, 40, 40, -1, -1 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Graph graph;
    TransferFunction2DWidget first = graph.Function->GetWidget(0);
    first.Visible = c.firstVisible;
    graph.Function->SetWidget(0, first);
    graph.Actor->SetSelectedWidget(c.selected);
    int handle = 99;
    EXPECT_EQ(graph.Actor->PickWidget(graph.Renderer, c.x, c.y, handle), c.widget);
    EXPECT_EQ(handle, c.handle);
  }
}

TEST(vtkWidgetActor, DrawsTheFunctionImageAndTheSelectedOutline)
{
  VTKRUVO_REQUIRE_DISPLAY();
  vtkRUVOTestView view(200, 100, 0, 0, 0);
  vtkNew<vtkRUVOTransferFunction2D> function;
  TransferFunction2DWidget w = MakeWidget(20, 80, 50, 10, 60);
  w.Color[1] = w.Color[2] = 0.0; // red
  function->AddWidget(w);
  vtkNew<vtkWidgetActor> actor;
  EXPECT_EQ(actor->RenderOverlay(view.Renderer), 0); // no function yet
  actor->SetTransferFunction(function);
  actor->SetValueAxis(0, 200);
  actor->SetGradientAxis(0, 100);
  actor->SetSelectedWidget(0);
  view.Renderer->AddViewProp(actor);
  view.Render();
  // Value 35 weighs (35 - 20) / 30 = 0.5, drawn unscaled by opacity.
  EXPECT_TRUE(vtkRUVOTestNear({ 127, 0, 0 }, 3)(view.Pixel(35, 35)));
  EXPECT_EQ(view.Pixel(150, 80), (vtkRUVOTestColor{ 0, 0, 0 }));
  // The top edge at gradient 60 in the selected colour.
  EXPECT_GT(view.Count(40, 58, 45, 62, vtkRUVOTestNear({ 255, 76, 76 }, 10)), 0);
}

namespace {
const vtkRUVOTestColor Black{ 0, 0, 0 };
const vtkRUVOTestColor Red{ 255, 76, 76 };     // the selected widget
const vtkRUVOTestColor Grey{ 76, 76, 76 };     // the others
const vtkRUVOTestColor DashGrey{ 51, 51, 51 }; // their dashes

// A black graph of 200 x 100 pixels over values and gradients of one unit
// per pixel; widgets on pixel centres, black themselves, so that only the
// outlines, handles and marks show.
struct DrawnGraph
{
  DrawnGraph()
  {
    Actor->SetTransferFunction(Function);
    Actor->SetValueAxis(0, 200);
    Actor->SetGradientAxis(0, 100);
    View.Renderer->AddViewProp(Actor);
  }
  void Add(double lo, double hi, double glo, double ghi)
  {
    TransferFunction2DWidget w = MakeWidget(lo, hi, 0.5 * (lo + hi), glo, ghi);
    w.Color[0] = w.Color[1] = w.Color[2] = 0.0;
    Function->AddWidget(w);
  }
  int Count(int x0, int y0, int x1, int y1, vtkRUVOTestColor c) const
  {
    return View.Count(x0, y0, x1, y1, vtkRUVOTestNear(c, 3));
  }
  // The longest run of `c` along row y from x0 to x1.
  int LongestRun(int y, int x0, int x1, vtkRUVOTestColor c) const
  {
    int longest = 0;
    for (int x = x0, run = 0; x < x1; ++x) {
      run = vtkRUVOTestNear(c, 3)(View.Pixel(x, y)) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    return longest;
  }

  vtkRUVOTestView View{ 200, 100, 0, 0, 0 };
  vtkNew<vtkRUVOTransferFunction2D> Function;
  vtkNew<vtkWidgetActor> Actor;
};
} // namespace

// Widget 0 (values 60..140, gradients 30..90) crosses the selected widget 1
// (values 20..80, gradients 10..60). Inside the selected widget widget 0's
// solid lines and handles are kept off; its hidden edges show as dashes of
// 4 pixels with gaps of 4, and the selected outline stays red.
TEST(vtkWidgetActor, HiddenPartsOfOtherWidgetsShowAsDashesBehindTheSelectedOne)
{
  VTKRUVO_REQUIRE_DISPLAY();
  DrawnGraph graph;
  graph.Add(60.5, 140.5, 30.5, 90.5);
  graph.Add(20.5, 80.5, 10.5, 60.5);
  graph.Actor->SetSelectedWidget(1);
  graph.View.Render();

  // Inside the selected widget, beside its peak handle: only dashes.
  const int inside = 24 * 47;
  EXPECT_EQ(graph.Count(55, 12, 79, 59, Black) + graph.Count(55, 12, 79, 59, DashGrey), inside);
  EXPECT_EQ(graph.Count(55, 12, 79, 59, Grey), 0);
  EXPECT_EQ(graph.Count(55, 12, 79, 59, Red), 0);
  // Widget 0's bottom edge (row 30) and left edge (column 60) there.
  for (const auto& [x0, y0, x1, y1] :
       { std::array<int, 4>{ 62, 30, 79, 31 }, std::array<int, 4>{ 60, 32, 61, 59 } }) {
    SCOPED_TRACE(testing::Message() << x0 << " " << y0);
    const int length = std::max(x1 - x0, y1 - y0);
    const int dashes = graph.Count(x0, y0, x1, y1, DashGrey);
    EXPECT_GE(dashes, length / 2 - 2);
    EXPECT_LE(dashes, length / 2 + 2);
  }
  EXPECT_EQ(graph.LongestRun(30, 62, 79, DashGrey), 4);
  EXPECT_EQ(graph.LongestRun(30, 62, 79, Black), 4);

  // Outside it widget 0's edges are solid, and the selected outline is red.
  EXPECT_EQ(graph.Count(100, 30, 139, 31, Grey), 39);
  EXPECT_EQ(graph.Count(62, 90, 139, 91, Grey), 77);
  EXPECT_EQ(graph.Count(22, 60, 58, 61, Red), 36);
  EXPECT_EQ(graph.Count(80, 12, 81, 28, Red), 16);
  EXPECT_EQ(graph.Count(80, 32, 81, 59, Red), 27);
}

// Handles are squares of 3 pixels, 9 for the highlighted one; the cursor
// mark (green with a dark centre) shows for one render only.
TEST(vtkWidgetActor, HandlesAndTheCursorMark)
{
  VTKRUVO_REQUIRE_DISPLAY();
  DrawnGraph graph;
  graph.Add(50.5, 150.5, 20.5, 80.5);
  graph.Actor->SetHighlightedWidget(0);
  graph.Actor->SetHighlightedHandle(4);
  graph.Actor->SetCursorMark(170.5, 10.5);
  graph.View.Render();
  EXPECT_EQ(graph.Count(96, 46, 105, 55, Grey), 81); // the peak (100, 50)
  EXPECT_EQ(graph.Count(94, 40, 107, 61, Grey), 81);
  EXPECT_EQ(graph.Count(49, 79, 52, 82, Grey), 9); // handle 0 at (50, 80)
  EXPECT_EQ(graph.View.Pixel(48, 78), Black);
  EXPECT_EQ(graph.View.Pixel(52, 82), Black);
  EXPECT_TRUE(vtkRUVOTestNear(DashGrey, 3)(graph.View.Pixel(170, 10)));
  EXPECT_EQ(graph.Count(169, 9, 172, 12, vtkRUVOTestColor{ 51, 255, 51 }), 8);

  graph.View.Render();
  EXPECT_EQ(graph.Count(165, 5, 176, 16, Black), 121);
}
