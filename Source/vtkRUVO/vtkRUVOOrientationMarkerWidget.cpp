/*
 * Draws a prop in a second renderer of the view's window and lets the mouse move or resize that
 * renderer's viewport. SetEnabled hooks everything up: the marker renderer, the outline, the mouse
 * callbacks and a StartEvent observer that copies the view's camera before each render. Mouse
 * events arrive in ProcessEvents; a press picks a state, moves act on it, and the release squares
 * the viewport and clears it. The box is stored just once, as the marker renderer's normalised
 * viewport, and GetCorners and SetCorners translate it to and from pixels for the drag code.
 * State, Moving and StartPosition carry a drag from one event to the next.
 */
#include "vtkRUVOOrientationMarkerWidget.h"

#include <vtkActor2D.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkCommand.h>
#include <vtkCoordinate.h>
#include <vtkObjectFactory.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper2D.h>
#include <vtkProp.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Keeps the marker's camera in step with the view's before every render.
class vtkRUVOOrientationMarkerWidgetObserver : public vtkCommand
{
public:
  static vtkRUVOOrientationMarkerWidgetObserver* New();
  vtkTypeMacro(vtkRUVOOrientationMarkerWidgetObserver, vtkCommand);

  void Execute(vtkObject* /*caller*/, unsigned long /*event*/, void* /*calldata*/) override
  {
    if (this->Widget) {
      this->Widget->ExecuteCameraUpdateEvent();
    }
  }

  // Not counted: the widget owns the observer and clears this when it goes.
  vtkRUVOOrientationMarkerWidget* Widget = nullptr;

protected:
  vtkRUVOOrientationMarkerWidgetObserver() = default;
  ~vtkRUVOOrientationMarkerWidgetObserver() override = default;
};

vtkStandardNewMacro(vtkRUVOOrientationMarkerWidgetObserver);
vtkObjectFactoryNewMacro(vtkRUVOOrientationMarkerWidget);
vtkCxxSetObjectMacro(vtkRUVOOrientationMarkerWidget, OrientationMarker, vtkProp);

namespace {
// Pixel of a display coordinate, truncated towards zero; values within a
// rounding error of a whole pixel (from the normalised viewport) count as it.
int TruncatePixel(double value)
{
  // Plain truncation would turn 28.9999999999 into 28, one pixel off; here it gives 29, while 28.7
  // still gives 28.
  const double nearest = std::round(value);
  if (std::fabs(value - nearest) < 1e-6) {
    return static_cast<int>(nearest);
  }
  return static_cast<int>(value);
}
} // namespace

vtkRUVOOrientationMarkerWidget::vtkRUVOOrientationMarkerWidget()
  : Renderer(vtkRenderer::New())
  , OrientationMarker(nullptr)
  , Outline(vtkPolyData::New())
  , OutlineActor(vtkActor2D::New())
  , StartEventObserverId(0)
  , Observer(vtkRUVOOrientationMarkerWidgetObserver::New())
  , Interactive(1)
  , Tolerance(7)
  , Moving(0)
  , StartPosition{ 0, 0 }
  , State(Outside)
{
  // The observer and the callback command both reach the widget through raw pointers, so neither
  // keeps it alive.
  this->Observer->Widget = this;
  this->EventCallbackCommand->SetClientData(this);
  this->EventCallbackCommand->SetCallback(vtkRUVOOrientationMarkerWidget::ProcessEvents);
  // Observers with a higher priority are called first, so the widget sees a press before an
  // interactor style at the default 0 and can abort it.
  this->Priority = 0.55f;

  this->Renderer->SetViewport(0.0, 0.0, 0.2, 0.2);
  this->Renderer->SetLayer(0);
  // When looking for the renderer under the pointer, the interactor prefers interactive ones, so
  // the view is found even where the marker covers it.
  this->Renderer->InteractiveOff();

  vtkNew<vtkPoints> points;
  points->SetNumberOfPoints(4);
  // All four corners start at the origin; UpdateOutline gives them their real positions.
  for (int i = 0; i < 4; ++i) {
    points->SetPoint(i, 0, 0, 0);
  }
  vtkNew<vtkCellArray> lines;
  // The first point is repeated to close the rectangle.
  lines->InsertNextCell({ 0, 1, 2, 3, 0 });
  this->Outline->SetPoints(points);
  this->Outline->SetLines(lines);

  // The mapper takes the outline's points as display pixels, the unit in which UpdateOutline
  // writes them.
  vtkNew<vtkCoordinate> display;
  display->SetCoordinateSystemToDisplay();
  vtkNew<vtkPolyDataMapper2D> mapper;
  mapper->SetInputData(this->Outline);
  mapper->SetTransformCoordinate(display);
  this->OutlineActor->SetMapper(mapper);
  this->OutlineActor->SetPosition(0, 0);
  this->OutlineActor->SetPosition2(1, 1);
}

vtkRUVOOrientationMarkerWidget::~vtkRUVOOrientationMarkerWidget()
{
  // A widget destroyed while enabled leaves nothing behind in the view.
  if (this->Enabled && this->Interactor) {
    // Must come before the releases below, because disabling still uses the marker, its renderer
    // and the outline.
    this->SetEnabled(0);
  }
  // Without an interactor the disabling above is skipped and the view's renderer may still hold
  // the observer; with a null Widget its Execute does nothing.
  this->Observer->Widget = nullptr;
  this->Observer->Delete();
  this->Renderer->Delete();
  this->SetOrientationMarker(nullptr);
  this->OutlineActor->Delete();
  this->Outline->Delete();
}

void vtkRUVOOrientationMarkerWidget::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "OrientationMarker: " << static_cast<void*>(this->OrientationMarker) << "\n";
  os << indent << "Interactive: " << this->Interactive << "\n";
  os << indent << "Tolerance: " << this->Tolerance << "\n";
}

// Changes the same viewport that dragging changes. No render is requested, so the new place shows
// with the next one.
void vtkRUVOOrientationMarkerWidget::SetViewport(double minX, double minY, double maxX, double maxY)
{
  this->Renderer->SetViewport(minX, minY, maxX, maxY);
}

double* vtkRUVOOrientationMarkerWidget::GetViewport()
{
  return this->Renderer->GetViewport();
}

// Needs a non-null Interactor. The three registrations share one command, so a single
// RemoveObserver call with that command undoes them all; calling this twice would deliver each
// event twice.
void vtkRUVOOrientationMarkerWidget::AddMouseObservers()
{
  vtkRenderWindowInteractor* i = this->Interactor;
  i->AddObserver(vtkCommand::MouseMoveEvent, this->EventCallbackCommand, this->Priority);
  i->AddObserver(vtkCommand::LeftButtonPressEvent, this->EventCallbackCommand, this->Priority);
  i->AddObserver(vtkCommand::LeftButtonReleaseEvent, this->EventCallbackCommand, this->Priority);
}

// Both directions do nothing when the widget is already in the wanted state, so observers and
// props are not added or removed twice. Enabling can fail without an interactor, a marker or a
// view renderer, and Enabled then stays 0.
void vtkRUVOOrientationMarkerWidget::SetEnabled(int enabling)
{
  if (!this->Interactor) {
    vtkErrorMacro("The interactor must be set prior to enabling/disabling widget");
    return;
  }

  if (enabling) {
    if (this->Enabled) {
      return;
    }
    if (!this->OrientationMarker) {
      vtkErrorMacro("An orientation marker must be set prior to enabling/disabling widget");
      return;
    }
    // A renderer set beforehand is kept; otherwise the last event position decides which view the
    // marker joins.
    if (!this->CurrentRenderer) {
      int* position = this->Interactor->GetLastEventPosition();
      this->SetCurrentRenderer(this->Interactor->FindPokedRenderer(position[0], position[1]));
      if (!this->CurrentRenderer) {
        return;
      }
    }

    // Set only after every check has passed, since the disabling branch relies on it to know there
    // is something to undo.
    this->Enabled = 1;
    if (vtkRenderWindow* window = this->CurrentRenderer->GetRenderWindow()) {
      window->AddRenderer(this->Renderer);
    }
    this->CurrentRenderer->AddViewProp(this->OutlineActor);
    // The outline stays hidden until OnMouseMove finds the pointer over the viewport.
    this->OutlineActor->VisibilityOff();
    this->Renderer->AddViewProp(this->OrientationMarker);
    this->OrientationMarker->VisibilityOn();

    // Interactive may already be 0 here; SetInteractive then adds the mouse observers later.
    if (this->Interactive) {
      this->AddMouseObservers();
    }

    vtkCamera* viewCamera = this->CurrentRenderer->GetActiveCamera();
    vtkCamera* markerCamera = this->Renderer->GetActiveCamera();
    if (viewCamera && markerCamera) {
      // The projection mode is copied here once; ExecuteCameraUpdateEvent copies position, focal
      // point and view-up but not this.
      markerCamera->SetParallelProjection(viewCamera->GetParallelProjection());
    }

    // The id is kept so that disabling removes exactly this observer; 0 means none is registered.
    this->StartEventObserverId =
      this->CurrentRenderer->AddObserver(vtkCommand::StartEvent, this->Observer, 1);
    this->InvokeEvent(vtkCommand::EnableEvent, nullptr);
    return;
  }

  if (!this->Enabled) {
    return;
  }
  this->Enabled = 0;
  this->Interactor->RemoveObserver(this->EventCallbackCommand);
  this->OrientationMarker->VisibilityOff();
  this->Renderer->RemoveViewProp(this->OrientationMarker);
  this->OutlineActor->VisibilityOff();
  if (this->CurrentRenderer) {
    this->CurrentRenderer->RemoveViewProp(this->OutlineActor);
    if (vtkRenderWindow* window = this->CurrentRenderer->GetRenderWindow()) {
      window->RemoveRenderer(this->Renderer);
    }
    if (this->StartEventObserverId != 0) {
      this->CurrentRenderer->RemoveObserver(this->StartEventObserverId);
      this->StartEventObserverId = 0;
    }
  }
  this->InvokeEvent(vtkCommand::DisableEvent, nullptr);
  // Comes last, because the steps above need the view renderer to detach the outline, the marker
  // renderer and the observer.
  this->SetCurrentRenderer(nullptr);
}

void vtkRUVOOrientationMarkerWidget::SetInteractive(int interact)
{
  if (!this->Interactor || !this->Enabled) {
    vtkGenericWarningMacro("Set interactor and Enabled before changing interaction.");
    return;
  }
  // Returning on an unchanged value keeps AddMouseObservers from registering the callbacks a
  // second time.
  if (this->Interactive == interact) {
    return;
  }
  if (interact) {
    this->AddMouseObservers();
  } else {
    this->Interactor->RemoveObserver(this->EventCallbackCommand);
  }
  this->Interactive = interact;
  this->Modified();
  this->Interactor->Render();
}

void vtkRUVOOrientationMarkerWidget::ProcessEvents(vtkObject* /*object*/,
                                                   unsigned long event,
                                                   void* clientdata,
                                                   void* /*calldata*/)
{
  // The client data is the widget pointer given in the constructor, which lets a static function
  // reach the instance.
  auto* self = static_cast<vtkRUVOOrientationMarkerWidget*>(clientdata);
  if (!self->Interactive) {
    return;
  }
  switch (event) {
    case vtkCommand::LeftButtonPressEvent:
      self->OnLeftButtonDown();
      break;
    case vtkCommand::LeftButtonReleaseEvent:
      self->OnLeftButtonUp();
      break;
    case vtkCommand::MouseMoveEvent:
      self->OnMouseMove();
      break;
    default:
      break;
  }
}

// Tests the outer margin first, then the four corners. For a box from (0, 0) to (100, 100) with
// tolerance 7, (3, 3) is the bottom-left corner, (3, 50) gives `inside` because an edge alone does
// not resize, (-7, 50) still gives `inside`, and (-8, 50) is Outside.
int vtkRUVOOrientationMarkerWidget::ComputeState(int x,
                                                 int y,
                                                 int x0,
                                                 int y0,
                                                 int x1,
                                                 int y1,
                                                 int tolerance,
                                                 int inside)
{
  const int t = tolerance;
  if (x < x0 - t || x > x1 + t || y < y0 - t || y > y1 + t) {
    return Outside;
  }
  // Distances inward from each side; they are negative in the margin just outside the box, which
  // also counts as near.
  const int dl = x - x0;
  const int dr = x1 - x;
  const int db = y - y0;
  const int dt = y1 - y;
  int state = inside;
  if (dl < t) {
    if (db < t) {
      state = ResizingBottomLeft;
    }
    if (dt < t) {
      state = ResizingTopLeft;
    }
  }
  // In a box too small to keep the corners apart, later tests win: right over left and top over
  // bottom.
  if (dr < t) {
    if (db < t) {
      state = ResizingBottomRight;
    }
    if (dt < t) {
      state = ResizingTopRight;
    }
  }
  return state;
}

int vtkRUVOOrientationMarkerWidget::StateAt(int x, int y, int inside)
{
  double lower[2];
  double upper[2];
  this->GetCorners(lower, upper);
  return ComputeState(x,
                      y,
                      TruncatePixel(lower[0]),
                      TruncatePixel(lower[1]),
                      TruncatePixel(upper[0]),
                      TruncatePixel(upper[1]),
                      this->Tolerance,
                      inside);
}

// The viewport is stored as fractions of the window, so pixel corners are worked out afresh on
// each call and follow a resized window. Without a view renderer the fractions are returned
// unconverted.
void vtkRUVOOrientationMarkerWidget::GetCorners(double lower[2], double upper[2])
{
  const double* viewport = this->Renderer->GetViewport();
  lower[0] = viewport[0];
  lower[1] = viewport[1];
  upper[0] = viewport[2];
  upper[1] = viewport[3];
  if (this->CurrentRenderer) {
    this->CurrentRenderer->NormalizedDisplayToDisplay(lower[0], lower[1]);
    this->CurrentRenderer->NormalizedDisplayToDisplay(upper[0], upper[1]);
  }
}

// Inverse of GetCorners. It works on copies, so the caller's pixel values survive the conversion.
void vtkRUVOOrientationMarkerWidget::SetCorners(const double lower[2], const double upper[2])
{
  double l[2] = { lower[0], lower[1] };
  double u[2] = { upper[0], upper[1] };
  if (this->CurrentRenderer) {
    this->CurrentRenderer->DisplayToNormalizedDisplay(l[0], l[1]);
    this->CurrentRenderer->DisplayToNormalizedDisplay(u[0], u[1]);
  }
  this->Renderer->SetViewport(l[0], l[1], u[0], u[1]);
}

// Starts a drag when the press hits the viewport or its margin. A press elsewhere leaves the event
// unaborted, so the view's own interaction gets it.
void vtkRUVOOrientationMarkerWidget::OnLeftButtonDown()
{
  if (!this->CurrentRenderer) {
    return;
  }
  const int x = this->Interactor->GetEventPosition()[0];
  const int y = this->Interactor->GetEventPosition()[1];
  this->StartPosition[0] = x;
  this->StartPosition[1] = y;
  this->Moving = 1;

  // Passing Translating as the inside state makes a press away from the corners a move of the
  // whole viewport.
  const int state = this->StateAt(x, y, Translating);
  if (state == Outside) {
    this->State = Outside;
    this->Moving = 0;
    return;
  }
  this->State = state;
  // Stops observers of lower priority from also acting on this press, such as a style that would
  // rotate the camera.
  this->EventCallbackCommand->SetAbortFlag(1);
  // Paired with EndInteraction in OnLeftButtonUp.
  this->StartInteraction();
  this->InvokeEvent(vtkCommand::StartInteractionEvent, nullptr);
}

// Without a drag this only tracks hovering and shows or hides the outline; during one it moves or
// resizes the viewport. Either way it ends with a render.
void vtkRUVOOrientationMarkerWidget::OnMouseMove()
{
  if (!this->CurrentRenderer) {
    return;
  }
  const int x = this->Interactor->GetEventPosition()[0];
  const int y = this->Interactor->GetEventPosition()[1];

  const int state = this->StateAt(x, y, this->Moving ? Translating : Inside);
  // During a drag the state chosen at the press is kept, so a pointer that outruns the corner or
  // leaves the viewport continues the same operation.
  if (!this->Moving) {
    this->State = state;
  }
  this->OutlineActor->SetVisibility(this->State != Outside);

  if (this->State != Outside && this->Moving) {
    if (this->State == Translating) {
      this->MoveWidget(x, y);
    } else if (this->State >= ResizingBottomLeft) {
      this->ResizeCorner(this->State, x, y);
    }
    this->UpdateOutline();
    // Reached only while dragging, so plain hovering still gets through to other observers.
    this->EventCallbackCommand->SetAbortFlag(1);
    this->InvokeEvent(vtkCommand::InteractionEvent, nullptr);
  }
  this->Interactor->Render();
}

void vtkRUVOOrientationMarkerWidget::OnLeftButtonUp()
{
  // No drag and no hover: the release belongs to something else.
  if (this->State == Outside) {
    return;
  }
  // Has to run before State is reset, because the state decides which part of the viewport stays
  // in place.
  this->SquareRenderer();
  this->UpdateOutline();
  this->State = Outside;
  this->Moving = 0;
  this->EndInteraction();
  this->InvokeEvent(vtkCommand::EndInteractionEvent, nullptr);
  this->Interactor->Render();
}

// Shifts the viewport by the pointer's movement since the last event, keeping its size, then
// pushes it back if it crossed a border of the view.
void vtkRUVOOrientationMarkerWidget::MoveWidget(int x, int y)
{
  const int dx = x - this->StartPosition[0];
  const int dy = y - this->StartPosition[1];
  this->StartPosition[0] = x;
  this->StartPosition[1] = y;

  double lower[2];
  double upper[2];
  this->GetCorners(lower, upper);
  const double width = upper[0] - lower[0];
  const double height = upper[1] - lower[1];
  double newLower[2] = { lower[0] + dx, lower[1] + dy };
  double newUpper[2] = { upper[0] + dx, upper[1] + dy };

  // Kept inside the view.
  const int* size = this->CurrentRenderer->GetSize();
  // At a border the reference point jumps to the viewport's middle, so the box stays put until the
  // pointer passes that middle again. With width 100 and the left side at 10, a move of -30 would
  // give -20; the box becomes 0 to 100 and the reference x 50.
  if (newLower[0] < 0) {
    newLower[0] = 0;
    newUpper[0] = width;
    this->StartPosition[0] = static_cast<int>(width * 0.5);
  }
  if (newLower[1] < 0) {
    newLower[1] = 0;
    newUpper[1] = height;
    this->StartPosition[1] = static_cast<int>(height * 0.5);
  }
  if (newUpper[0] >= size[0]) {
    newUpper[0] = size[0];
    newLower[0] = size[0] - width;
    this->StartPosition[0] = static_cast<int>(newLower[0] + width * 0.5);
  }
  if (newUpper[1] >= size[1]) {
    newUpper[1] = size[1];
    newLower[1] = size[1] - height;
    this->StartPosition[1] = static_cast<int>(newLower[1] + height * 0.5);
  }
  this->SetCorners(newLower, newUpper);
}

// Moves one corner by the same amount on both axes, the mean of the two pointer distances, while
// the opposite corner stays fixed. Dragging the bottom-left corner at (20, 20) by (-6, -4) gives d
// = 5 and puts it at (15, 15).
void vtkRUVOOrientationMarkerWidget::ResizeCorner(int state, int x, int y)
{
  const int dx = x - this->StartPosition[0];
  const int dy = y - this->StartPosition[1];
  const int d = (std::abs(dx) + std::abs(dy)) / 2;
  const double t = this->Tolerance;
  const int* size = this->CurrentRenderer->GetSize();

  double lower[2];
  double upper[2];
  this->GetCorners(lower, upper);
  // The moved corner's coordinates, and which way each grows.
  double* cx = nullptr;
  double* cy = nullptr;
  int growX = 0;
  int growY = 0;
  switch (state) {
    case ResizingBottomLeft:
      cx = &lower[0];
      cy = &lower[1];
      growX = -1;
      growY = -1;
      break;
    case ResizingBottomRight:
      cx = &upper[0];
      cy = &lower[1];
      growX = 1;
      growY = -1;
      break;
    case ResizingTopRight:
      cx = &upper[0];
      cy = &upper[1];
      growX = 1;
      growY = 1;
      break;
    case ResizingTopLeft:
      cx = &lower[0];
      cy = &upper[1];
      growX = -1;
      growY = 1;
      break;
    default:
      return;
  }

  // A drag outwards on both axes grows the corner by d, inwards on both
  // shrinks it; mixed directions change nothing.
  const bool grows = dx * growX >= 0 && dy * growY >= 0;
  // Multiplying by the growth direction makes outward movement positive for every corner, so one
  // pair of tests serves all four.
  const bool shrinks = dx * growX <= 0 && dy * growY <= 0;
  if (grows) {
    *cx += growX * d;
    *cy += growY * d;
  } else if (shrinks) {
    *cx -= growX * d;
    *cy -= growY * d;
  }

  // Each moved side is held within the view first and then at least Tolerance pixels from the
  // opposite side; the second limit wins if they conflict. Clamping one axis alone can leave the
  // box oblong, which SquareRenderer evens out on release.
  if (growX < 0) {
    lower[0] = std::min(std::max(lower[0], 0.0), upper[0] - t);
  } else {
    upper[0] = std::max(std::min(upper[0], static_cast<double>(size[0])), lower[0] + t);
  }
  if (growY < 0) {
    lower[1] = std::min(std::max(lower[1], 0.0), upper[1] - t);
  } else {
    upper[1] = std::max(std::min(upper[1], static_cast<double>(size[1])), lower[1] + t);
  }

  // The next movement is measured from the clamped corner, not from the pointer.
  this->StartPosition[0] = static_cast<int>(*cx);
  this->StartPosition[1] = static_cast<int>(*cy);
  this->SetCorners(lower, upper);
}

// Makes the viewport square according to the drag that just ended. After a move the side becomes
// the mean of both sides about the same centre, so 100 by 60 turns into 80 by 80. After a resize
// the shorter side is used.
void vtkRUVOOrientationMarkerWidget::SquareRenderer()
{
  const int* size = this->Renderer->GetSize();
  if (size[0] == 0 || size[1] == 0) {
    return;
  }
  double lower[2];
  double upper[2];
  this->GetCorners(lower, upper);
  const double dx = upper[0] - lower[0];
  const double dy = upper[1] - lower[1];
  if (dx == dy) {
    return;
  }
  // Using the shorter side for resizes only ever shrinks the box, so it cannot grow past the
  // view's borders.
  const double m = std::min(dx, dy);
  switch (this->State) {
    case Translating: {
      const double side = (dx + dy) / 2;
      const double cx = (lower[0] + upper[0]) / 2;
      const double cy = (lower[1] + upper[1]) / 2;
      lower[0] = cx - side / 2;
      lower[1] = cy - side / 2;
      upper[0] = cx + side / 2;
      upper[1] = cy + side / 2;
      break;
    }
    // In each resize case the dragged corner keeps its place and the opposite one moves. For the
    // bottom-right corner, (50, 0)-(150, 60) becomes (90, 0)-(150, 60).
    case ResizingBottomLeft:
      upper[0] = lower[0] + m;
      upper[1] = lower[1] + m;
      break;
    case ResizingBottomRight:
      lower[0] = upper[0] - m;
      upper[1] = lower[1] + m;
      break;
    case ResizingTopRight:
      lower[0] = upper[0] - m;
      lower[1] = upper[1] - m;
      break;
    case ResizingTopLeft:
      upper[0] = lower[0] + m;
      lower[1] = upper[1] - m;
      break;
    default:
      return;
  }
  this->SetCorners(lower, upper);
}

void vtkRUVOOrientationMarkerWidget::UpdateOutline()
{
  if (!this->CurrentRenderer) {
    return;
  }
  double lower[2];
  double upper[2];
  this->GetCorners(lower, upper);
  vtkPoints* points = this->Outline->GetPoints();
  // Inset by one pixel on every side so the lines fall inside the viewport.
  points->SetPoint(0, lower[0] + 1, lower[1] + 1, 0);
  points->SetPoint(1, upper[0] - 1, lower[1] + 1, 0);
  points->SetPoint(2, upper[0] - 1, upper[1] - 1, 0);
  points->SetPoint(3, lower[0] + 1, upper[1] - 1, 0);
  // SetPoint does not mark the points as changed, so without these calls the mapper could go on
  // drawing the old rectangle.
  points->Modified();
  this->Outline->Modified();
}

void vtkRUVOOrientationMarkerWidget::ExecuteCameraUpdateEvent()
{
  if (!this->CurrentRenderer) {
    return;
  }
  vtkCamera* viewCamera = this->CurrentRenderer->GetActiveCamera();
  vtkCamera* markerCamera = this->Renderer->GetActiveCamera();
  markerCamera->SetPosition(viewCamera->GetPosition());
  markerCamera->SetFocalPoint(viewCamera->GetFocalPoint());
  markerCamera->SetViewUp(viewCamera->GetViewUp());
  // Keeps the copied viewing direction but sets the distance to fit the marker, so zooming or
  // panning the view does not change the marker's size or place.
  this->Renderer->ResetCamera();
  // Refreshed on every render, since a resized window moves the pixel corners.
  this->UpdateOutline();
}
