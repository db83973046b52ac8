#include "vtkWidgetActor.h"

#include "vtkRUVOTestRendering.h"
#include "vtkRUVOTransferFunction2D.h"

#include <vtkNew.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>

#include <gtest/gtest.h>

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
