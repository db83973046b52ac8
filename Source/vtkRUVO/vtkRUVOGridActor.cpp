/*
 * Draws a grid whose line geometry is built once, in the constructor, and afterwards only scaled,
 * moved and turned. On each opaque pass the camera's modification time is compared with the grid's
 * own; if the camera is newer, UpdateFromCamera picks a spacing, places the three line actors and
 * rewrites the label. SetGridNormal and SetGridPosition leave values that this update reads. The
 * grid's own modification time therefore acts as the record of the last update.
 */
#include "vtkRUVOGridActor.h"

#include <vtkAutoInit.h>
#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkLineSource.h>
#include <vtkNew.h>
#include <vtkObjectFactory.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkProperty2D.h>
#include <vtkRenderer.h>
#include <vtkTextActor.h>
#include <vtkTextProperty.h>
#include <vtkViewport.h>

#include <vtkMath.h>

#include <cmath>
#include <cstdio>

// The label is a text actor: it needs the text renderer.
VTK_MODULE_INIT(vtkRenderingFreeType);

vtkObjectFactoryNewMacro(vtkRUVOGridActor);

namespace {
// Flat, unlit wireframe lines in the grid's default grey.
void SetUpLineProperty(vtkProperty* property)
{
  property->SetColor(0.5, 0.5, 0.5);
  // Full ambient with no diffuse or specular part shows the set colour whatever the lights are.
  property->SetAmbient(1.0);
  property->SetDiffuse(0.0);
  property->SetSpecular(0.0);
  property->SetInterpolationToFlat();
  property->SetRepresentationToWireframe();
}

// One thick line from the origin to `end`, drawn by `actor`.
void SetUpAxis(vtkActor* actor, double endX, double endY, vtkProperty* property)
{
  vtkNew<vtkLineSource> line;
  line->SetPoint1(0, 0, 0);
  line->SetPoint2(endX, endY, 0);
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputConnection(line->GetOutputPort());
  actor->SetMapper(mapper);
  actor->SetProperty(property);
  actor->PickableOff();
}
} // namespace

vtkRUVOGridActor::vtkRUVOGridActor()
  : NumberOfCells(50)
  , Spacing(1.0f)
  , GridNormal(2)
  , GridPosition(0.0)
  , GridActor(vtkActor::New())
  , Axis1Actor(vtkActor::New())
  , Axis2Actor(vtkActor::New())
  , Label(vtkTextActor::New())
{
  const int n = this->NumberOfCells;

  // Lines at the integer coordinates 0..n of the local XY plane; the actors'
  // scale and position make the world grid.
  vtkNew<vtkPoints> points;
  // Each index i owns four points: two ends of the line x = i, then two ends of the line y = i.
  // With n = 50 that makes 204 points.
  points->SetNumberOfPoints(4 * (n + 1));
  for (int i = 0; i <= n; ++i) {
    points->SetPoint(4 * i, i, 0, 0);
    points->SetPoint(4 * i + 1, i, n, 0);
    points->SetPoint(4 * i + 2, 0, i, 0);
    points->SetPoint(4 * i + 3, n, i, 0);
  }
  vtkNew<vtkCellArray> lines;
  lines->AllocateExact(2 * (n + 1), 4 * (n + 1));
  for (int i = 0; i <= n; ++i) {
    // For i = 3, points 12 and 13 join (3, 0) to (3, n), and points 14 and 15 join (0, 3) to (n,
    // 3).
    lines->InsertNextCell({ 4 * i, 4 * i + 1 });
    lines->InsertNextCell({ 4 * i + 2, 4 * i + 3 });
  }
  vtkNew<vtkPolyData> grid;
  grid->SetPoints(points);
  grid->SetLines(lines);
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputData(grid);
  this->GridActor->SetMapper(mapper);
  this->SetMapper(mapper);

  vtkNew<vtkProperty> gridProperty;
  SetUpLineProperty(gridProperty);
  this->GridActor->SetProperty(gridProperty);
  this->GridActor->PickableOff();

  vtkNew<vtkProperty> axisProperty;
  SetUpLineProperty(axisProperty);
  axisProperty->SetLineWidth(3.0);
  // Both axis actors share one property, so a change of colour or width through either one shows
  // on both.
  SetUpAxis(this->Axis1Actor, n, 0, axisProperty);
  SetUpAxis(this->Axis2Actor, 0, n, axisProperty);

  this->Label->GetProperty()->SetColor(1, 1, 1);
  this->Label->SetTextScaleModeToNone();
  this->Label->SetDisplayPosition(5, 5);
  // The label stays empty until the first camera update writes the spacing.
  this->Label->SetInput("");
  vtkTextProperty* text = this->Label->GetTextProperty();
  text->SetFontSize(12);
  text->SetFontFamilyToArial();
  text->SetJustificationToLeft();

  this->PickableOff();
}

vtkRUVOGridActor::~vtkRUVOGridActor()
{
  this->GridActor->Delete();
  this->Axis1Actor->Delete();
  this->Axis2Actor->Delete();
  this->Label->Delete();
}

void vtkRUVOGridActor::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "NumberOfCells: " << this->NumberOfCells << "\n";
  os << indent << "Spacing: " << this->Spacing << "\n";
  os << indent << "GridNormal: " << this->GridNormal << "\n";
  os << indent << "GridPosition: " << this->GridPosition << "\n";
}

// Each rotation sends the local axes to positive world axes, because UpdateFromCamera places the
// grid by its lowest corner. For normal 0 local X becomes world Z and Y stays; for normal 1 X
// stays and local Y becomes world Z.
void vtkRUVOGridActor::SetGridNormal(int axis)
{
  switch (axis) {
    case 0:
      this->GridActor->SetOrientation(0, -90, 0);
      break;
    case 1:
      this->GridActor->SetOrientation(90, 0, 0);
      break;
    case 2:
      this->GridActor->SetOrientation(0, 0, 0);
      break;
    default:
      return;
  }
  this->GridNormal = axis;
  double* orientation = this->GridActor->GetOrientation();
  this->Axis1Actor->SetOrientation(orientation);
  this->Axis2Actor->SetOrientation(orientation);
  this->SetOrientation(orientation);
}

void vtkRUVOGridActor::SetGridPosition(double position)
{
  // Calling Modified here would not apply the value sooner: a newer grid time makes the camera
  // look older, which puts the update off.
  this->GridPosition = position;
}

void vtkRUVOGridActor::SetGridColor(double r, double g, double b)
{
  this->GridActor->GetProperty()->SetColor(r, g, b);
  this->Axis1Actor->GetProperty()->SetColor(r, g, b);
  this->Axis2Actor->GetProperty()->SetColor(r, g, b);
}

float vtkRUVOGridActor::ComputeSpacing(double extentPerCell)
{
  // Zero has no logarithm, so it is answered before the exponent is taken.
  if (extentPerCell == 0.0) {
    return 1.0f;
  }
  const double sign = extentPerCell > 0 ? 1.0 : -1.0;
  const double a = std::fabs(extentPerCell);
  // The cast truncates toward zero, so below 1 the exponent can come out one too high, which the
  // next test corrects. For 0.03, log10 is about -1.52 and gives -1, so c is 0.3; it becomes 3
  // with exponent -2, and the result is 0.02.
  int exponent = static_cast<int>(std::log10(a));
  double c = a / std::pow(10.0, exponent);
  if (c < 1.0) {
    c *= 10.0;
    --exponent;
  }
  // The mantissa is rounded down to 1, 2 or 5: 73 has c = 7.3 and gives 50.
  const double e = c < 2.0 ? 1.0 : (c < 5.0 ? 2.0 : 5.0);
  return static_cast<float>(std::pow(10.0, exponent) * sign * e);
}

void vtkRUVOGridActor::UpdateFromCamera(vtkCamera* camera)
{
  double p[3];
  double f[3];
  camera->GetPosition(p);
  camera->GetFocalPoint(f);
  const int k = this->GridNormal;
  const int n = this->NumberOfCells;

  // The visible extent at the focal distance: the view angle is in degrees.
  double extent;
  if (camera->GetParallelProjection()) {
    extent = (camera->GetParallelScale() + f[k]) * 16.0;
  } else {
    const double distance =
      std::sqrt((p[0] - f[0]) * (p[0] - f[0]) + (p[1] - f[1]) * (p[1] - f[1]) +
                (p[2] - f[2]) * (p[2] - f[2]));
    extent =
      2.0 * std::tan(vtkMath::RadiansFromDegrees(camera->GetViewAngle())) * (distance + f[k]);
  }
  // With a perspective view angle of 30 degrees, distance 10 and f[k] = 0, the extent is about
  // 11.55, or 0.231 per cell, and the spacing becomes 0.2.
  this->Spacing = ComputeSpacing(extent / n);
  const float s = this->Spacing;
  this->GridActor->SetScale(s, s, s);
  this->Axis1Actor->SetScale(s, s, s);
  this->Axis2Actor->SetScale(s, s, s);

  double origin[3];
  for (int j = 0; j < 3; ++j) {
    // The corner is a whole number of spacings, so the lines stay at fixed world positions while
    // the camera moves, and zero falls on a grid step. With s = 0.2, n = 50 and f = 3.3 this is
    // (16 - 25) * 0.2 = -1.8, so the grid runs to 8.2.
    origin[j] = static_cast<float>(std::trunc(f[j] / s) - n / 2) * s;
  }
  // This has to come after the loop, which also filled the component along the normal.
  origin[k] = this->GridPosition;
  this->GridActor->SetPosition(origin);

  // Each thick line lies on a world axis of the grid plane.
  switch (k) {
    case 0:
      this->Axis1Actor->SetPosition(origin[0], 0, origin[2]);
      this->Axis2Actor->SetPosition(origin[0], origin[1], 0);
      break;
    case 1:
      this->Axis1Actor->SetPosition(origin[0], origin[1], 0);
      this->Axis2Actor->SetPosition(0, origin[1], origin[2]);
      break;
    default:
      this->Axis1Actor->SetPosition(origin[0], 0, origin[2]);
      this->Axis2Actor->SetPosition(0, origin[1], origin[2]);
      break;
  }

  char text[64];
  std::snprintf(text, sizeof(text), "%g", static_cast<double>(this->Spacing));
  this->Label->SetInput(text);

  this->SetPosition(this->GridActor->GetPosition());
  this->SetScale(this->GridActor->GetScale());
}

int vtkRUVOGridActor::RenderOpaqueGeometry(vtkViewport* viewport)
{
  vtkRenderer* renderer = vtkRenderer::SafeDownCast(viewport);
  // A viewport that is not a renderer, or has no camera, still gets the grid, at its last
  // placement.
  vtkCamera* camera = renderer ? renderer->GetActiveCamera() : nullptr;
  if (camera && camera->GetMTime() > this->GetMTime()) {
    this->UpdateFromCamera(camera);
    // The update may leave this actor's placement unchanged and so its time too; without this call
    // each later render would repeat the update.
    this->Modified();
  }
  this->GridActor->RenderOpaqueGeometry(viewport);
  this->Axis1Actor->RenderOpaqueGeometry(viewport);
  this->Axis2Actor->RenderOpaqueGeometry(viewport);
  return 1;
}

void vtkRUVOGridActor::ReleaseGraphicsResources(vtkWindow* window)
{
  this->GridActor->ReleaseGraphicsResources(window);
  this->Axis1Actor->ReleaseGraphicsResources(window);
  this->Axis2Actor->ReleaseGraphicsResources(window);
  this->Label->ReleaseGraphicsResources(window);
  this->Superclass::ReleaseGraphicsResources(window);
}
