/*
 * Lets the user draw and adjust a rectangle on an image slice with the left button. Three corners,
 * m_Origin, m_Point1 and m_Point2, hold it, and ApplyCorners passes them to the plane whose
 * outline is shown. A press chooses through HitTest between drawing and dragging, moves change the
 * corners, and the release sorts them and returns to hovering. SetSliceBounds must come first, as
 * it supplies the limits and the hit tolerance. Mouse handlers also call the camera-moving base
 * class.
 */
#include "ruvoInteractorDICOMImporter.h"

#include "ruvoDeviceButtonsPadMouse.h"
#include "ruvoEventInteraction.h"
#include "ruvoIds.h"
#include "ruvoRWI.h"
#include "ruvoRWIBase.h"

#include <vtkActor.h>
#include <vtkOutlineFilter.h>
#include <vtkPlaneSource.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>

#include <algorithm>
#include <cmath>

#include <wx/cursor.h>

namespace {
bool Near(double value, double line, double tolerance)
{
  return std::fabs(value - line) <= tolerance;
}

double Clamp(double value, double high)
{
  return std::min(std::max(value, 0.0), high);
}

void Set(double point[3], double x, double y)
{
  point[0] = x;
  point[1] = y;
  point[2] = 0;
}
} // namespace

ruvoInteractorDICOMImporter::ruvoInteractorDICOMImporter()
  : m_Mode(MODE_HOVER)
  , m_Visible(false)
  , m_Handle(HANDLE_NONE)
  , m_SliceWidth(0)
  , m_SliceHeight(0)
  , m_Tolerance(0)
  , m_CursorWindow(nullptr)
  , m_Cursor(0)
  , m_Origin{ 0, 0, 0 }
  , m_Point1{ 0, 0, 0 }
  , m_Point2{ 0, 0, 0 }
{
  m_Plane = vtkSmartPointer<vtkPlaneSource>::New();
  m_Plane->SetOrigin(0, 0, 0);
  m_Plane->SetPoint1(1, 0, 0);
  m_Plane->SetPoint2(0, 1, 0);
  auto outline = vtkSmartPointer<vtkOutlineFilter>::New();
  // The filters are connected as a pipeline, so new corners on the plane reach the outline at the
  // next render without further calls.
  outline->SetInputConnection(m_Plane->GetOutputPort());
  auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
  mapper->SetInputConnection(outline->GetOutputPort());
  m_Actor = vtkSmartPointer<vtkActor>::New();
  m_Actor->SetMapper(mapper);
  m_Actor->GetProperty()->SetColor(0.8, 0, 0);
  m_Actor->VisibilityOff();
}

ruvoInteractorDICOMImporter::~ruvoInteractorDICOMImporter()
{
  // The renderer keeps its own reference to the actor and would go on drawing the outline after
  // this object is gone.
  if (m_Renderer != nullptr && m_Actor != nullptr) {
    m_Renderer->RemoveActor(m_Actor);
  }
}

vtkPlaneSource* ruvoInteractorDICOMImporter::GetPlane() const
{
  return m_Plane;
}

vtkActor* ruvoInteractorDICOMImporter::GetActor() const
{
  return m_Actor;
}

void ruvoInteractorDICOMImporter::SetRWI(ruvoRWI* view)
{
  if (view == nullptr) {
    return;
  }
  SetRendererAndView(view->GetFrontRenderer(), m_View);
  m_CursorWindow = view->GetRwiBase();
}

void ruvoInteractorDICOMImporter::SetRendererAndView(vtkRenderer* renderer,
                                                     ruvoInteractorView* view)
{
  // The outline lives in one renderer only.
  if (m_Renderer != nullptr && m_Renderer != renderer) {
    m_Renderer->RemoveActor(m_Actor);
  }
  // The old renderer must be dealt with before this call, which overwrites m_Renderer. The base
  // class comes here at presses and wheel turns too; adding an actor the renderer already has does
  // nothing, so the outline is not doubled.
  Superclass::SetRendererAndView(renderer, view);
  if (renderer != nullptr) {
    renderer->AddActor(m_Actor);
  }
}

void ruvoInteractorDICOMImporter::SetSliceBounds(double bounds[4])
{
  // Only the size is kept: the slice is taken to start at 0, 0 whatever the bounds' minimum.
  m_SliceWidth = bounds[1] - bounds[0];
  m_SliceHeight = bounds[3] - bounds[2];
  // The tolerance follows the slice's size in world units, not pixels: 400 by 225 gives
  // sqrt(90000) / 30 = 10.
  m_Tolerance = std::sqrt(m_SliceWidth * m_SliceHeight) / 30;
  ResetToSlice();
}

void ruvoInteractorDICOMImporter::ResetToSlice()
{
  Set(m_Origin, 0, 0);
  Set(m_Point1, m_SliceWidth, 0);
  Set(m_Point2, 0, m_SliceHeight);
  ApplyCorners();
}

void ruvoInteractorDICOMImporter::ApplyCorners()
{
  const double ax = m_Point1[0] - m_Origin[0], ay = m_Point1[1] - m_Origin[1];
  const double bx = m_Point2[0] - m_Origin[0], by = m_Point2[1] - m_Origin[1];
  // The cross product of the two edges is zero when the rectangle has no area. A plane source
  // cannot take such corners, so it keeps its previous ones and the outline is hidden meanwhile.
  const bool spans = ax * by - ay * bx != 0;
  if (spans) {
    m_Plane->SetOrigin(m_Origin);
    m_Plane->SetPoint1(m_Point1);
    m_Plane->SetPoint2(m_Point2);
  }
  m_Actor->SetVisibility(m_Visible && spans ? 1 : 0);
}

void ruvoInteractorDICOMImporter::PlaneVisibilityOn()
{
  m_Visible = true;
  // Goes through ApplyCorners so that a rectangle without area stays hidden. m_Visible also
  // switches the mouse editing on.
  ApplyCorners();
}

void ruvoInteractorDICOMImporter::PlaneVisibilityOff()
{
  m_Visible = false;
  m_Actor->VisibilityOff();
}

void ruvoInteractorDICOMImporter::GetPlaneBounds(double bounds[6])
{
  // The plane is computed on demand, so without Update the output could still hold earlier
  // corners.
  m_Plane->Update();
  m_Plane->GetOutput()->GetBounds(bounds);
}

// Expects sorted corners, with point 1 at the high x and point 2 at the high y, as the release
// leaves them. Corners are tested before sides because a point near a corner is near two sides as
// well.
int ruvoInteractorDICOMImporter::HitTest(double x, double y) const
{
  const double x0 = m_Point2[0], y1 = m_Point2[1];
  const double x1 = m_Point1[0], y0 = m_Point1[1];
  const double t = m_Tolerance;
  const bool nearX0 = Near(x, x0, t), nearX1 = Near(x, x1, t);
  const bool nearY0 = Near(y, y0, t), nearY1 = Near(y, y1, t);
  const bool betweenX = x0 < x && x < x1;
  const bool betweenY = y0 < y && y < y1;
  if (nearX0 && nearY0) {
    return HANDLE_X0_Y0;
  }
  if (nearX1 && nearY0) {
    return HANDLE_X1_Y0;
  }
  if (nearX0 && nearY1) {
    return HANDLE_X0_Y1;
  }
  if (nearX1 && nearY1) {
    return HANDLE_X1_Y1;
  }
  if (nearY0 && betweenX) {
    return HANDLE_Y0;
  }
  if (nearY1 && betweenX) {
    return HANDLE_Y1;
  }
  if (nearX0 && betweenY) {
    return HANDLE_X0;
  }
  if (nearX1 && betweenY) {
    return HANDLE_X1;
  }
  // Inside means within the slice, not within the rectangle, so a press anywhere on the slice away
  // from the lines begins a new rectangle.
  if (0 < x && x < m_SliceWidth && 0 < y && y < m_SliceHeight) {
    return HANDLE_INSIDE;
  }
  return HANDLE_NONE;
}

int ruvoInteractorDICOMImporter::GetCursorForHandle(int handle)
{
  switch (handle) {
    case HANDLE_INSIDE:
      return wxCURSOR_PENCIL;
    case HANDLE_Y0:
    case HANDLE_Y1:
      return wxCURSOR_SIZENS;
    // The diagonal cursors fit a view where x grows to the right and y downwards, with X0_Y0 at
    // the top left.
    case HANDLE_X1_Y0:
    case HANDLE_X0_Y1:
      return wxCURSOR_SIZENESW;
    case HANDLE_X1:
    case HANDLE_X0:
      return wxCURSOR_SIZEWE;
    case HANDLE_X1_Y1:
    case HANDLE_X0_Y0:
      return wxCURSOR_SIZENWSE;
    default:
      return wxCURSOR_ARROW;
  }
}

void ruvoInteractorDICOMImporter::DisplayToSlice(const int display[2], double point[2]) const
{
  point[0] = display[0];
  point[1] = display[1];
  if (m_Renderer == nullptr) {
    return;
  }
  // Only x and y of the world point are used, so this matches the slice when the camera looks
  // straight along z in parallel projection; the display depth then does not matter.
  m_Renderer->SetDisplayPoint(display[0], display[1], -1);
  m_Renderer->DisplayToWorld();
  double world[4];
  m_Renderer->GetWorldPoint(world);
  if (world[3] != 0) {
    world[0] /= world[3];
    world[1] /= world[3];
  }
  point[0] = world[0];
  point[1] = world[1];
}

void ruvoInteractorDICOMImporter::Render()
{
  if (m_Renderer != nullptr && m_Renderer->GetRenderWindow() != nullptr) {
    m_Renderer->GetRenderWindow()->Render();
  }
}

void ruvoInteractorDICOMImporter::ApplyCursor(int cursor)
{
  if (m_CursorWindow != nullptr) {
    m_CursorWindow->SetCursor(wxCursor(static_cast<wxStockCursor>(cursor)));
  }
}

void ruvoInteractorDICOMImporter::OnEvent(ruvoEventBase* event)
{
  // The base class handles moves only during an interaction. Taking them here as well lets the
  // cursor change while no button is held.
  if (event != nullptr && event->GetChannel() == MCH_INPUT &&
      event->GetId() == ruvoDeviceButtonsPadMouse::GetMouse2DMoveId()) {
    ruvoEventInteraction* e = ruvoEventInteraction::SafeDownCast(event);
    if (e != nullptr) {
      MoveTo(e);
      return;
    }
  }
  Superclass::OnEvent(event);
}

void ruvoInteractorDICOMImporter::OnLeftButtonDown(ruvoEventInteraction* event)
{
  if (m_Visible) {
    double p[2];
    // OnButtonDown has just set m_LastPosition to the press point.
    DisplayToSlice(m_LastPosition, p);
    m_Handle = HitTest(p[0], p[1]);
    if (m_Handle == HANDLE_INSIDE) {
      m_Mode = MODE_DRAW;
      // All corners coincide at first, so ApplyCorners hides the outline until the pointer has
      // moved along both axes.
      Set(m_Origin, p[0], p[1]);
      Set(m_Point1, p[0], p[1]);
      Set(m_Point2, p[0], p[1]);
      ApplyCorners();
    } else if (m_Handle != HANDLE_NONE) {
      m_Mode = MODE_DRAG;
    }
    Render();
  }
  // The camera gesture starts too; for a plain left press that is a rotation, which has no effect
  // under parallel projection.
  Superclass::OnLeftButtonDown(event);
}

void ruvoInteractorDICOMImporter::OnMouseMove()
{
  if (m_Visible) {
    double p[2];
    DisplayToSlice(m_CurrentPosition, p);
    if (m_Mode == MODE_HOVER) {
      m_Handle = HitTest(p[0], p[1]);
      const int cursor = GetCursorForHandle(m_Handle);
      if (cursor != m_Cursor) {
        ApplyCursor(cursor);
        m_Cursor = cursor;
      }
    } else {
      // Drawing and dragging stop at the slice's edges even when the pointer leaves it.
      const double x = Clamp(p[0], m_SliceWidth);
      const double y = Clamp(p[1], m_SliceHeight);
      if (m_Mode == MODE_DRAW) {
        // While drawing, point 1 runs along y and point 2 along x, the reverse of the sorted
        // layout. From origin 20, 30 to pointer 120, 80 they are 20, 80 and 120, 30; the release
        // swaps them.
        Set(m_Point1, m_Origin[0], y);
        Set(m_Point2, x, m_Origin[1]);
      } else {
        // The origin holds x0 and y0, point 1 x1 and y0, point 2 x0 and y1. Each case must update
        // every corner on the moved line, or the sides would no longer be parallel to the axes.
        switch (m_Handle) {
          case HANDLE_Y0:
            m_Origin[1] = m_Point1[1] = y;
            break;
          case HANDLE_X1_Y0:
            m_Origin[1] = y;
            Set(m_Point1, x, y);
            break;
          case HANDLE_X1:
            m_Point1[0] = x;
            break;
          case HANDLE_X1_Y1:
            m_Point1[0] = x;
            m_Point2[1] = y;
            break;
          case HANDLE_Y1:
            m_Point2[1] = y;
            break;
          case HANDLE_X0_Y1:
            m_Origin[0] = x;
            Set(m_Point2, x, y);
            break;
          case HANDLE_X0:
            m_Origin[0] = m_Point2[0] = x;
            break;
          case HANDLE_X0_Y0:
            Set(m_Origin, x, y);
            m_Point1[1] = y;
            m_Point2[0] = x;
            break;
          default:
            break;
        }
      }
      ApplyCorners();
    }
    Render();
  }
  Superclass::OnMouseMove();
}

void ruvoInteractorDICOMImporter::OnLeftButtonUp(ruvoEventInteraction* event)
{
  m_Mode = MODE_HOVER;
  // Bounds of the corners and the fourth corner (point 1 + point 2 - origin).
  double b[4] = { m_Origin[0], m_Origin[0], m_Origin[1], m_Origin[1] };
  // Needed because a side may have been dragged past its opposite: with x1 at 120 and x0 pulled to
  // 150, the sorted range is 120 to 150, as HitTest requires.
  const double fourth[2] = { m_Point1[0] + m_Point2[0] - m_Origin[0],
                             m_Point1[1] + m_Point2[1] - m_Origin[1] };
  for (const double* q : { static_cast<const double*>(m_Point1),
                           static_cast<const double*>(m_Point2),
                           static_cast<const double*>(fourth) }) {
    b[0] = std::min(b[0], q[0]);
    b[1] = std::max(b[1], q[0]);
    b[2] = std::min(b[2], q[1]);
    b[3] = std::max(b[3], q[1]);
  }
  // A click without a drag, or one along a single axis, leaves no area and selects the whole slice
  // again.
  if (b[0] == b[1] || b[2] == b[3]) {
    ResetToSlice();
  } else {
    Set(m_Origin, b[0], b[2]);
    Set(m_Point1, b[1], b[2]);
    Set(m_Point2, b[0], b[3]);
    ApplyCorners();
  }
  // No render is needed here, since OnButtonUp of the base class draws a frame after this handler.
  Superclass::OnLeftButtonUp(event);
}
