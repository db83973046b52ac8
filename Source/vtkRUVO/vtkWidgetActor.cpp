#include "vtkWidgetActor.h"

#include "vtkRUVOTransferFunction2D.h"

#include <vtkActor2D.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkImageData.h>
#include <vtkImageMapper.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper2D.h>
#include <vtkProperty2D.h>
#include <vtkRenderer.h>
#include <vtkUnsignedCharArray.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
const double NoMark = -1e299;

// Cells of one colour class appended to the outline geometry.
struct Geometry
{
  vtkPoints* Points;
  vtkCellArray* Lines;
  vtkCellArray* Polys;
  std::vector<unsigned char> LineColors;
  std::vector<unsigned char> PolyColors;

  vtkIdType Add(double x, double y) { return Points->InsertNextPoint(x, y, 0.0); }
  void Loop(const double (&p)[4][2], const unsigned char rgb[3])
  {
    const vtkIdType ids[4] = {
      Add(p[0][0], p[0][1]), Add(p[1][0], p[1][1]), Add(p[2][0], p[2][1]), Add(p[3][0], p[3][1])
    };
    const vtkIdType loop[5] = { ids[0], ids[1], ids[2], ids[3], ids[0] };
    Lines->InsertNextCell(5, loop);
    LineColors.insert(LineColors.end(), rgb, rgb + 3);
  }
  // A filled square of `size` pixels centred on (x, y).
  void Square(double x, double y, int size, const unsigned char rgb[3])
  {
    const double h = 0.5 * size;
    const vtkIdType ids[4] = {
      Add(x - h, y - h), Add(x + h, y - h), Add(x + h, y + h), Add(x - h, y + h)
    };
    Polys->InsertNextCell(4, ids);
    PolyColors.insert(PolyColors.end(), rgb, rgb + 3);
  }
};
} // namespace

vtkWidgetActor* vtkWidgetActor::New()
{
  vtkWidgetActor* actor = new vtkWidgetActor;
  actor->InitializeObjectBase();
  return actor;
}

vtkWidgetActor::vtkWidgetActor()
{
  this->Background = vtkSmartPointer<vtkImageData>::New();
  this->BackgroundMapper = vtkSmartPointer<vtkImageMapper>::New();
  this->BackgroundMapper->SetInputData(this->Background);
  this->BackgroundMapper->SetColorWindow(255.0);
  this->BackgroundMapper->SetColorLevel(127.5);
  this->BackgroundActor = vtkSmartPointer<vtkActor2D>::New();
  this->BackgroundActor->SetMapper(this->BackgroundMapper);

  this->Outlines = vtkSmartPointer<vtkPolyData>::New();
  this->OutlinesMapper = vtkSmartPointer<vtkPolyDataMapper2D>::New();
  this->OutlinesMapper->SetInputData(this->Outlines);
  this->OutlinesMapper->SetScalarModeToUseCellData();
  this->OutlinesMapper->SetColorModeToDirectScalars();
  this->OutlinesActor = vtkSmartPointer<vtkActor2D>::New();
  this->OutlinesActor->SetMapper(this->OutlinesMapper);
  this->OutlinesActor->GetProperty()->SetLineWidth(1.0f);
}

vtkWidgetActor::~vtkWidgetActor()
{
  this->SetTransferFunction(nullptr);
}

void vtkWidgetActor::SetTransferFunction(vtkRUVOTransferFunction2D* function)
{
  if (this->TransferFunction == function) {
    return;
  }
  if (this->TransferFunction) {
    this->TransferFunction->UnRegister(this);
  }
  this->TransferFunction = function;
  if (function) {
    function->Register(this);
  }
  this->Modified();
}

void vtkWidgetActor::GetHandles(const TransferFunction2DWidget& w, double handles[5][2])
{
  const double p = w.ValuePeak;
  handles[0][0] = w.ValueMin;
  handles[0][1] = w.GradientMax;
  handles[1][0] = w.ValueMax;
  handles[1][1] = w.GradientMax;
  handles[2][0] = p + w.Ratio * (w.ValueMax - p);
  handles[2][1] = w.GradientMin;
  handles[3][0] = p + w.Ratio * (w.ValueMin - p);
  handles[3][1] = w.GradientMin;
  handles[4][0] = p;
  handles[4][1] = w.GradientPeak;
}

int vtkWidgetActor::PickWidget(vtkRenderer* renderer, int x, int y, int& handle)
{
  handle = -1;
  if (!this->TransferFunction || !renderer) {
    return -1;
  }
  const int* size = renderer->GetSize();
  if (size[0] <= 0 || size[1] <= 0) {
    return -1;
  }
  const double a0 = this->ValueAxis[0], a1 = this->ValueAxis[1];
  const double b0 = this->GradientAxis[0], b1 = this->GradientAxis[1];
  const double v = double(x) / size[0] * (a1 - a0) + a0;
  const double g = double(y) / size[1] * (b1 - b0) + b0;
  const double dv = 7.0 * (a1 - a0) / size[0];
  const double dg = 7.0 * (b1 - b0) / size[1];

  const int n = this->TransferFunction->GetNumberOfWidgets();
  std::vector<int> order;
  if (this->SelectedWidget >= 0 && this->SelectedWidget < n) {
    order.push_back(this->SelectedWidget);
  }
  for (int i = 0; i < n; ++i) {
    if (i != this->SelectedWidget) {
      order.push_back(i);
    }
  }
  for (int index : order) {
    const TransferFunction2DWidget& w = this->TransferFunction->GetWidget(index);
    double handles[5][2];
    GetHandles(w, handles);
    for (int h = 4; h >= 0; --h) {
      if (std::abs(handles[h][0] - v) < std::abs(dv) &&
          std::abs(handles[h][1] - g) < std::abs(dg)) {
        handle = h;
        return index;
      }
    }
    if (vtkRUVOTransferFunction2D::EvaluateWidget(w, v, g) != 0.0) {
      return index;
    }
  }
  return -1;
}

void vtkWidgetActor::UpdateBackground(int width, int height)
{
  const double a0 = this->ValueAxis[0], a1 = this->ValueAxis[1];
  const double b0 = this->GradientAxis[0], b1 = this->GradientAxis[1];
  std::vector<double> values(static_cast<size_t>(width));
  std::vector<double> gradients(static_cast<size_t>(height));
  for (int i = 0; i < width; ++i) {
    values[size_t(i)] = a0 + i * (a1 - a0) / width;
  }
  for (int j = 0; j < height; ++j) {
    gradients[size_t(j)] = b0 + j * (b1 - b0) / height;
  }
  const size_t cells = size_t(width) * size_t(height);
  std::vector<double> weights(cells);
  std::vector<unsigned char> colors(4 * cells);
  this->TransferFunction->Rasterize(
    width, values.data(), height, gradients.data(), weights.data(), colors.data(), false);

  int* dims = this->Background->GetDimensions();
  if (dims[0] != width || dims[1] != height || !this->Background->GetPointData()->GetScalars()) {
    this->Background->SetDimensions(width, height, 1);
    this->Background->AllocateScalars(VTK_UNSIGNED_CHAR, 3);
  }
  unsigned char* out = static_cast<unsigned char*>(this->Background->GetScalarPointer());
  for (size_t c = 0; c < cells; ++c) {
    for (int k = 0; k < 3; ++k) {
      // Overlapping widgets sum to weights above 1: saturate.
      const double value = std::floor(colors[4 * c + size_t(k)] * weights[c]);
      out[3 * c + size_t(k)] = static_cast<unsigned char>(std::clamp(value, 0.0, 255.0));
    }
  }
  this->Background->Modified();
}

void vtkWidgetActor::UpdateOutlines(int width, int height)
{
  auto points = vtkSmartPointer<vtkPoints>::New();
  auto lines = vtkSmartPointer<vtkCellArray>::New();
  auto polys = vtkSmartPointer<vtkCellArray>::New();
  Geometry geometry{ points, lines, polys, {}, {} };
  const double a0 = this->ValueAxis[0], a1 = this->ValueAxis[1];
  const double b0 = this->GradientAxis[0], b1 = this->GradientAxis[1];
  auto toPixel = [&](const double in[2], double out[2]) {
    out[0] = a1 != a0 ? (in[0] - a0) / (a1 - a0) * width : 0.0;
    out[1] = b1 != b0 ? (in[1] - b0) / (b1 - b0) * height : 0.0;
  };

  const int n = this->TransferFunction->GetNumberOfWidgets();
  std::vector<int> order;
  for (int i = 0; i < n; ++i) {
    if (i != this->SelectedWidget) {
      order.push_back(i);
    }
  }
  // The selected widget last, so that its outline lies on top.
  if (this->SelectedWidget >= 0 && this->SelectedWidget < n) {
    order.push_back(this->SelectedWidget);
  }
  const unsigned char selected[3] = { 255, 76, 76 };
  const unsigned char other[3] = { 76, 76, 76 };
  for (int index : order) {
    double handles[5][2];
    GetHandles(this->TransferFunction->GetWidget(index), handles);
    double pixels[5][2];
    for (int h = 0; h < 5; ++h) {
      toPixel(handles[h], pixels[h]);
    }
    const unsigned char* rgb = index == this->SelectedWidget ? selected : other;
    const double loop[4][2] = { { pixels[0][0], pixels[0][1] },
                                { pixels[1][0], pixels[1][1] },
                                { pixels[2][0], pixels[2][1] },
                                { pixels[3][0], pixels[3][1] } };
    geometry.Loop(loop, rgb);
    for (int h = 0; h < 5; ++h) {
      const bool big = index == this->HighlightedWidget && h == this->HighlightedHandle;
      geometry.Square(pixels[h][0], pixels[h][1], big ? 9 : 3, rgb);
    }
  }
  if (this->CursorMark[0] != NoMark) {
    double p[2];
    toPixel(this->CursorMark, p);
    const unsigned char green[3] = { 51, 255, 51 };
    const unsigned char dark[3] = { 51, 51, 51 };
    geometry.Square(p[0], p[1], 3, green);
    geometry.Square(p[0], p[1], 1, dark);
    this->CursorMark[0] = this->CursorMark[1] = NoMark;
  }

  auto colors = vtkSmartPointer<vtkUnsignedCharArray>::New();
  colors->SetNumberOfComponents(3);
  for (const std::vector<unsigned char>* part : { &geometry.LineColors, &geometry.PolyColors }) {
    for (size_t i = 0; i < part->size(); i += 3) {
      colors->InsertNextTypedTuple(part->data() + i);
    }
  }
  this->Outlines->Initialize();
  this->Outlines->SetPoints(points);
  this->Outlines->SetLines(lines);
  this->Outlines->SetPolys(polys);
  this->Outlines->GetCellData()->SetScalars(colors);
}

int vtkWidgetActor::RenderOverlay(vtkViewport* viewport)
{
  if (!this->TransferFunction || !viewport) {
    return 0;
  }
  const int* size = viewport->GetSize();
  if (size[0] <= 0 || size[1] <= 0) {
    return 0;
  }
  this->UpdateBackground(size[0], size[1]);
  this->UpdateOutlines(size[0], size[1]);
  this->BackgroundActor->RenderOverlay(viewport);
  this->OutlinesActor->RenderOverlay(viewport);
  return 1;
}

void vtkWidgetActor::ReleaseGraphicsResources(vtkWindow* window)
{
  this->BackgroundActor->ReleaseGraphicsResources(window);
  this->OutlinesActor->ReleaseGraphicsResources(window);
}

void vtkWidgetActor::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "TransferFunction: " << this->TransferFunction << "\n";
  os << indent << "ValueAxis: " << this->ValueAxis[0] << " " << this->ValueAxis[1] << "\n";
  os << indent << "GradientAxis: " << this->GradientAxis[0] << " " << this->GradientAxis[1] << "\n";
  os << indent << "SelectedWidget: " << this->SelectedWidget << "\n";
}
