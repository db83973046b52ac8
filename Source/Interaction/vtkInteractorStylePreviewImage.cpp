/*
 * Turns mouse events over the slice preview into a voxel readout and into edits of the editor's
 * widget record. A move first probes the voxel under the cursor for the status bar and the graph
 * mark; if a left press on the image has started a drag, it then resizes the widget. The press
 * keeps its position and the widget it wrote, and later moves work from these, so the ranges
 * follow the total mouse travel and no rounding builds up. Edits go back through SetEditedWidget.
 * The handlers do not call the base class, so its own interactions stay off.
 */
#include "vtkInteractorStylePreviewImage.h"

#include "ruvoTransferFunction2DEditor.h"
#include "vtkRUVOImageMapToWidgetColors.h"
#include "vtkWidgetActor.h"

#include <vtkActor2D.h>
#include <vtkCoordinate.h>
#include <vtkImageData.h>
#include <vtkImageMapper.h>
#include <vtkImageResample.h>
#include <vtkPointData.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

vtkInteractorStylePreviewImage* vtkInteractorStylePreviewImage::New()
{
  // InitializeObjectBase completes VTK's set-up of an object made with plain new. The caller owns
  // the returned reference and releases it with Delete.
  vtkInteractorStylePreviewImage* style = new vtkInteractorStylePreviewImage;
  style->InitializeObjectBase();
  return style;
}

bool vtkInteractorStylePreviewImage::IsActive() const
{
  // Callers dereference Dialog and Interactor without further tests once this returns true.
  return this->Dialog && this->Interactor && this->Dialog->GetSliceState() == 2;
}

// Works back from a display position to a pixel of the resampled slice, then to a voxel of the
// colour filter's input. On false, value and gradient keep what the caller had in them.
bool vtkInteractorStylePreviewImage::ProbeSlice(int x, int y, double& value, double& gradient)
{
  vtkRenderer* renderer = this->Dialog ? this->Dialog->GetSliceRenderer() : nullptr;
  vtkActor2D* actor = this->Dialog ? this->Dialog->GetSliceActor() : nullptr;
  vtkImageResample* resample = this->Dialog ? this->Dialog->GetSliceResample() : nullptr;
  vtkImageMapper* mapper = this->Dialog ? this->Dialog->GetSliceMapper() : nullptr;
  vtkRUVOImageMapToWidgetColors* colors = this->Dialog ? this->Dialog->GetSliceColors() : nullptr;
  if (!renderer || !actor || !resample || !mapper || !colors) {
    return false;
  }
  vtkImageData* image = vtkImageData::SafeDownCast(colors->GetInput());
  vtkImageData* shown = resample->GetOutput();
  if (!image || !shown || !image->GetPointData()->GetScalars()) {
    return false;
  }
  const int* corner = actor->GetPositionCoordinate()->GetComputedDisplayValue(renderer);
  const int dx = x - corner[0];
  const int dy = y - corner[1];
  int size[3];
  shown->GetDimensions(size);
  // Rejects the background around the image. An empty image fails here too, so the divisions below
  // never see a zero size.
  if (dx < 0 || dx >= size[0] || dy < 0 || dy >= size[1]) {
    return false;
  }
  int dims[3];
  image->GetDimensions(dims);
  // VTK addresses voxels by extent indices, which need not start at 0; the
  // mapper's z slice is one already.
  const int* extent = image->GetExtent();
  // Scales the shown pixel back to the source grid and rounds. The cap is needed at the far edge:
  // with 512 shown pixels for 256 voxels, dx = 511 gives 255.5 + 0.5 = 256, one past the last
  // index 255.
  const int i =
    extent[0] + std::min(int(std::floor(double(dx) / size[0] * dims[0] + 0.5)), dims[0] - 1);
  const int j =
    extent[2] + std::min(int(std::floor(double(dy) / size[1] * dims[1] + 0.5)), dims[1] - 1);
  const int k = std::clamp(mapper->GetZSlice(), extent[4], extent[5]);
  value = image->GetScalarComponentAsDouble(i, j, k, 0);
  double g[3];
  // The gradient comes from the source voxels, not the resampled picture, and only its length is
  // reported.
  image->GetPointGradient(i, j, k, image->GetPointData()->GetScalars(), g);
  gradient = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  return true;
}

void vtkInteractorStylePreviewImage::OnMouseMove()
{
  if (!this->IsActive()) {
    return;
  }
  const int* position = this->Interactor->GetEventPosition();
  const int x = position[0];
  const int y = position[1];
  double value = 0.0;
  double gradient = 0.0;
  if (this->ProbeSlice(x, y, value, gradient)) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.0f %.0f", value, gradient);
    this->Dialog->SetStatusText(text, 0);
    if (vtkWidgetActor* graph = this->Dialog->GetGraphActor()) {
      graph->SetCursorMark(value, gradient);
    }
    this->Dialog->RenderGraph();
  } else {
    this->Dialog->SetStatusText("", 0);
  }

  // A drag goes on even when the probe failed, so the cursor may leave the image while resizing.
  vtkRenderer* renderer = this->Dialog->GetSliceRenderer();
  if (!this->LeftButtonDown || !renderer) {
    return;
  }
  const double* data = this->Dialog->GetDataRange();
  const double* grad = this->Dialog->GetGradientRange();
  const double r = data[1] - data[0];
  const double R = grad[1] - grad[0];
  const int* size = renderer->GetSize();
  if (size[0] <= 0 || size[1] <= 0) {
    return;
  }
  // Travel across the whole view moves each bound by half the range. With a range of 4000 and a
  // view 400 pixels wide, 50 pixels to the right give s = 50 * 2000 / 400 = 250, so the minimum
  // drops and the maximum rises by 250.
  const double s = (x - this->LeftPressPosition[0]) * (r / 2) / size[0];
  const double t = (y - this->LeftPressPosition[1]) * (R / 2) / size[1];
  const TransferFunction2DWidget& d = this->DragWidget;
  TransferFunction2DWidget w = this->Dialog->GetEditedWidget();
  // Bounds may pass the data range by 4% but never cross the peak: with a minimum of 460, a peak
  // of 500 and s = -100, 560 is cut to 500. The inner min and max keep each lower limit at or
  // below its upper one, which std::clamp requires.
  w.ValueMin = std::clamp(d.ValueMin - s, std::min(data[0] - 0.04 * r, w.ValuePeak), w.ValuePeak);
  w.ValueMax = std::clamp(d.ValueMax + s, w.ValuePeak, std::max(data[1] + 0.04 * r, w.ValuePeak));
  w.GradientMin =
    std::clamp(d.GradientMin - t, std::min(grad[0] - 0.04 * R, w.GradientPeak), w.GradientPeak);
  w.GradientMax =
    std::clamp(d.GradientMax + t, w.GradientPeak, std::max(grad[1] + 0.04 * R, w.GradientPeak));
  this->Dialog->SetEditedWidget(w);
}

void vtkInteractorStylePreviewImage::OnLeftButtonDown()
{
  if (!this->IsActive()) {
    return;
  }
  const int* position = this->Interactor->GetEventPosition();
  double value = 0.0;
  double gradient = 0.0;
  // A press beside the image starts no drag.
  if (!this->ProbeSlice(position[0], position[1], value, gradient)) {
    return;
  }
  this->LeftButtonDown = true;
  this->LeftPressPosition[0] = position[0];
  this->LeftPressPosition[1] = position[1];
  const double* data = this->Dialog->GetDataRange();
  const double* grad = this->Dialog->GetGradientRange();
  const double share = 0.04f;
  const double r = data[1] - data[0];
  const double R = grad[1] - grad[0];
  TransferFunction2DWidget w = this->Dialog->GetEditedWidget();
  w.ValuePeak = value;
  // The new widget reaches 4% of each range to both sides of the voxel: with data from 0 to 1000,
  // a press on value 500 gives 460 to 540. Nothing is clamped here, so a press on value 0 starts
  // at -40.
  w.ValueMin = value - share * r;
  w.ValueMax = value + share * r;
  w.GradientPeak = gradient;
  w.GradientMin = gradient - share * R;
  w.GradientMax = gradient + share * R;
  this->DragWidget = w;
  this->Dialog->SetEditedWidget(w);
}

void vtkInteractorStylePreviewImage::OnLeftButtonUp()
{
  // Cleared without asking IsActive, so a drag also ends if the preview stopped being shown
  // meanwhile. vtkInteractorStyleWidget relies on this handler too.
  this->LeftButtonDown = false;
}

void vtkInteractorStylePreviewImage::OnMiddleButtonDown()
{
  if (this->Interactor) {
    // vtkInteractorStyleWidget reads this flag to suspend hover highlighting while the button is
    // held.
    this->MiddleButtonDown = true;
    this->MiddlePressPosition[0] = this->Interactor->GetEventPosition()[0];
    this->MiddlePressPosition[1] = this->Interactor->GetEventPosition()[1];
  }
}

void vtkInteractorStylePreviewImage::OnMiddleButtonUp()
{
  this->MiddleButtonDown = false;
}

void vtkInteractorStylePreviewImage::OnRightButtonDown()
{
  if (this->Interactor) {
    this->RightButtonDown = true;
    this->RightPressPosition[0] = this->Interactor->GetEventPosition()[0];
    this->RightPressPosition[1] = this->Interactor->GetEventPosition()[1];
  }
}

void vtkInteractorStylePreviewImage::OnRightButtonUp()
{
  this->RightButtonDown = false;
}
