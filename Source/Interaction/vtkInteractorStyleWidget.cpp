/*
 * Lets the mouse select and reshape widgets in the value/gradient graph. A press picks a widget
 * through the graph actor, makes it the editor's selection and saves a copy of it with the handle
 * and the position. Moves then go to DragSelectedWidget, which derives new ranges from that copy,
 * writes them into the transfer function and refreshes the editor; with no button held, a move
 * only updates the hover highlight. IsActive, the button flags and the release handling are
 * inherited, so the graph responds only while the slice preview is shown.
 */
#include "vtkInteractorStyleWidget.h"

#include "ruvoTransferFunction2DEditor.h"
#include "vtkWidgetActor.h"

#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include <algorithm>
#include <cmath>

#include <wx/intl.h>

vtkInteractorStyleWidget* vtkInteractorStyleWidget::New()
{
  vtkInteractorStyleWidget* style = new vtkInteractorStyleWidget;
  style->InitializeObjectBase();
  return style;
}

void vtkInteractorStyleWidget::OnLeftButtonDown()
{
  if (!this->IsActive()) {
    return;
  }
  vtkWidgetActor* actor = this->Dialog->GetGraphActor();
  vtkRUVOTransferFunction2D* function = this->Dialog->GetTransferFunction();
  if (!actor || !function) {
    return;
  }
  const int* position = this->Interactor->GetEventPosition();
  int handle = -1;
  const int picked =
    actor->PickWidget(this->Dialog->GetGraphRenderer(), position[0], position[1], handle);
  // The actor's index is checked against the function before it is used to read a widget.
  if (picked < 0 || picked >= function->GetNumberOfWidgets()) {
    return;
  }
  // Selection must come before the drag starts, because DragSelectedWidget edits whatever index
  // the editor reports as selected. A press on the widget already selected skips the refresh.
  if (picked != this->Dialog->GetSelectedWidget()) {
    this->Dialog->SetSelectedWidget(picked);
    this->Dialog->UpdateWidgetList();
    this->Dialog->UpdateControls();
    this->Dialog->UpdateViews();
  }
  this->Dialog->SetStatusText(wxGetTranslation("Drag to change widget range").utf8_str(), 1);
  this->DragWidget = function->GetWidget(picked);
  this->DragHandle = handle;
  this->LeftButtonDown = true;
  this->LeftPressPosition[0] = position[0];
  this->LeftPressPosition[1] = position[1];
}

void vtkInteractorStyleWidget::OnMouseMove()
{
  if (!this->IsActive()) {
    return;
  }
  const int* position = this->Interactor->GetEventPosition();
  if (this->LeftButtonDown) {
    this->DragSelectedWidget(position[0], position[1]);
    return;
  }
  if (this->MiddleButtonDown || this->RightButtonDown) {
    return;
  }
  vtkWidgetActor* actor = this->Dialog->GetGraphActor();
  if (!actor) {
    return;
  }
  int handle = -1;
  const int picked =
    actor->PickWidget(this->Dialog->GetGraphRenderer(), position[0], position[1], handle);
  // The converted text is a temporary that lives until the end of this statement, so its pointer
  // must not be kept in a variable.
  this->Dialog->SetStatusText(
    picked >= 0 ? wxGetTranslation("Click to select the widget").utf8_str().data() : "", 1);
  actor->SetHighlightedWidget(picked);
  actor->SetHighlightedHandle(handle);
  this->Dialog->RenderGraph();
}

void vtkInteractorStyleWidget::DragSelectedWidget(int x, int y)
{
  vtkWidgetActor* actor = this->Dialog->GetGraphActor();
  vtkRUVOTransferFunction2D* function = this->Dialog->GetTransferFunction();
  vtkRenderer* renderer = this->Dialog->GetGraphRenderer();
  const int index = this->Dialog->GetSelectedWidget();
  if (!actor || !function || !renderer || index < 0 || index >= function->GetNumberOfWidgets()) {
    return;
  }
  const int* size = renderer->GetSize();
  if (size[0] <= 0 || size[1] <= 0) {
    return;
  }
  const double a0 = actor->GetValueAxis()[0], a1 = actor->GetValueAxis()[1];
  const double b0 = actor->GetGradientAxis()[0], b1 = actor->GetGradientAxis()[1];
  const TransferFunction2DWidget& d = this->DragWidget;
  double vlo = d.ValueMin, vhi = d.ValueMax, p = d.ValuePeak;
  double glo = d.GradientMin, ghi = d.GradientMax, gp = d.GradientPeak;
  // Maps the view linearly onto the axes: on an axis from -40 to 1040 in a view 540 pixels wide, x
  // = 270 gives 0.5 * 1080 - 40 = 500.
  const double v = double(x) / size[0] * (a1 - a0) + a0;
  const double g = double(y) / size[1] * (b1 - b0) + b0;
  // Unlike std::clamp, this stays defined when low exceeds high, and then returns low.
  auto limit = [](double value, double low, double high) {
    return std::max(low, std::min(value, high));
  };
  // The ratio that puts a bottom corner under the cursor; none when the top
  // corner sits on the peak.
  auto setRatio = [&](double corner) {
    if (corner != p) {
      // With the peak at 500 and the corner at 600, a cursor at 550 gives 0.5; one left of the
      // peak gives 0 and one beyond the corner gives 1.
      function->SetWidgetRatio(index, limit((v - p) / (corner - p), 0.0, 1.0));
    }
  };

  switch (this->DragHandle) {
    // The body moves by the travel since the press. Each bound is limited on its own, so a widget
    // pushed against an axis end is squeezed: on 0 to 1000, 800 to 950 moved by 100 becomes 900 to
    // 1000. Moving back restores the width, as the saved copy is unchanged.
    case -1: {
      const double dv = double(x - this->LeftPressPosition[0]) / size[0] * (a1 - a0);
      function->SetWidgetValueRange(
        index, limit(vlo + dv, a0, a1), limit(vhi + dv, a0, a1), limit(p + dv, a0, a1));
      const double dg = double(y - this->LeftPressPosition[1]) / size[1] * (b1 - b0);
      function->SetWidgetGradientRange(
        index, limit(glo + dg, b0, b1), limit(ghi + dg, b0, b1), limit(gp + dg, b0, b1));
      break;
    }
    // A top corner sets one value bound and the upper gradient bound together; the peak is the
    // limit for both, so the ranges cannot invert.
    case 0:
    case 1:
      if (this->DragHandle == 0) {
        vlo = limit(v, a0, p);
      } else {
        vhi = limit(v, p, a1);
      }
      function->SetWidgetValueRange(index, vlo, vhi, p);
      function->SetWidgetGradientRange(index, glo, limit(g, gp, b1), gp);
      break;
    // The bottom corners leave the value range alone: sideways travel changes the ratio, measured
    // from the peak towards the maximum for handle 2 and the minimum for handle 3.
    case 2:
    case 3:
      setRatio(this->DragHandle == 2 ? vhi : vlo);
      function->SetWidgetGradientRange(index, limit(g, 0.0, gp), ghi, gp);
      break;
    // The peak moves only inside the ranges saved at the press.
    case 4:
      function->SetWidgetValueRange(index, vlo, vhi, limit(v, vlo, vhi));
      function->SetWidgetGradientRange(index, glo, ghi, limit(g, glo, ghi));
      break;
    default:
      break;
  }
  this->Dialog->UpdateControls();
  this->Dialog->UpdateViews();
}
