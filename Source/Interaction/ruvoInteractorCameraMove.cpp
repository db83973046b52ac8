/*
 * Turns mouse gestures and wheel turns into camera changes. A press binds the renderer, view and
 * active camera and picks a gesture state; each later move goes through MoveTo to OnMouseMove,
 * which runs the step for that state on the difference between m_CurrentPosition and
 * m_LastPosition. The wheel needs no state and works between gestures. Every step that changes the
 * camera ends in CameraChanged, which must come last because it announces and draws the result.
 */
#include "ruvoInteractorCameraMove.h"

#include "ruvoDeviceButtonsPadMouse.h"
#include "ruvoEventInteraction.h"
#include "ruvoIds.h"
#include "ruvoInteractorView.h"

#include <vtkCamera.h>
#include <vtkMath.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkRendererCollection.h>

#include <algorithm>
#include <cmath>

namespace {
// Empty visible-prop bounds: VTK's large-float marker, or bounds that were
// never initialised (nothing visible).
bool IsEmptyBounds(const double b[6])
{
  // The marker is a float widened to double, which differs from the double literal 1.0e38, hence
  // the cast. The negated test catches inverted bounds such as 1, -1 and also NaN, which b[0] >
  // b[1] would let through.
  return b[0] == static_cast<double>(1.0e38f) || !(b[0] <= b[1]);
}

bool IsUnitBox(const double b[6])
{
  return b[0] == -1 && b[1] == 1 && b[2] == -1 && b[3] == 1 && b[4] == -1 && b[5] == 1;
}

void Unite(double box[6], const double b[6])
{
  for (int i = 0; i < 3; ++i) {
    box[2 * i] = std::min(box[2 * i], b[2 * i]);
    box[2 * i + 1] = std::max(box[2 * i + 1], b[2 * i + 1]);
  }
}
} // namespace

ruvoInteractorCameraMove::ruvoInteractorCameraMove()
{
  // Any button may start, since OnButtonDown chooses the gesture by button; the base class default
  // of 0 would admit the left one alone.
  m_StartButton = -1;
}

ruvoInteractorCameraMove::~ruvoInteractorCameraMove() = default;

void ruvoInteractorCameraMove::OnEvent(ruvoEventBase* event)
{
  if (event == nullptr) {
    return;
  }
  const int id = event->GetId();
  // During an interaction the mouse's moves are consumed here, even without a camera. Other input
  // goes to the base class, which acts on start and stop ids, so a wheel turn does not zoom in the
  // middle of a gesture.
  if (event->GetChannel() == MCH_INPUT && IsInteracting()) {
    if (ruvoDeviceButtonsPadMouse::SafeDownCast(m_Device) != nullptr &&
        id == ruvoDeviceButtonsPadMouse::GetMouse2DMoveId()) {
      ruvoEventInteraction* e = ruvoEventInteraction::SafeDownCast(event);
      if (m_Camera != nullptr && e != nullptr) {
        MoveTo(e);
      }
      return;
    }
    ruvoInteractor::OnEvent(event);
    return;
  }
  if (id == ruvoDeviceButtonsPadMouse::GetMouseWheelId()) {
    OnMouseWheel(event);
    return;
  }
  ruvoInteractor::OnEvent(event);
}

void ruvoInteractorCameraMove::MoveTo(ruvoEventInteraction* event)
{
  m_CurrentPosition[0] = static_cast<int>(event->GetX());
  m_CurrentPosition[1] = static_cast<int>(event->GetY());
  OnMouseMove();
  // Copied after OnMouseMove, not before: the steps need the difference, and Spin may set the
  // current position back to hold its reference point.
  m_LastPosition[0] = m_CurrentPosition[0];
  m_LastPosition[1] = m_CurrentPosition[1];
}

// The renderer is fixed here at a press or wheel turn; moves do not call this, so a gesture keeps
// its camera when the pointer crosses into another renderer.
int ruvoInteractorCameraMove::BindToMouse(ruvoDeviceButtonsPadMouse* mouse)
{
  if (mouse == nullptr) {
    return 0;
  }
  SetRendererAndView(mouse->GetRenderer(), mouse->GetView());
  if (m_Renderer == nullptr) {
    return 0;
  }
  m_Camera = m_Renderer->GetActiveCamera();
  return 1;
}

void ruvoInteractorCameraMove::OnButtonDown(ruvoEventInteraction* event)
{
  m_PressedButton = event->GetButton();
  // Both positions start at the press point, so the first move is measured from there and not from
  // the end of the previous gesture.
  m_CurrentPosition[0] = m_LastPosition[0] = static_cast<int>(event->GetX());
  m_CurrentPosition[1] = m_LastPosition[1] = static_cast<int>(event->GetY());
  BindToMouse(ruvoDeviceButtonsPadMouse::SafeDownCast(ruvoDevice::FromSender(event->GetSender())));
  switch (m_PressedButton) {
    case 0:
      OnLeftButtonDown(event);
      break;
    case 1:
      OnMiddleButtonDown(event);
      break;
    case 2:
      OnRightButtonDown(event);
      break;
    default:
      break;
  }
}

void ruvoInteractorCameraMove::OnButtonUp(ruvoEventInteraction* event)
{
  m_PressedButton = event->GetButton();
  switch (m_PressedButton) {
    case 0:
      OnLeftButtonUp(event);
      break;
    case 1:
      OnMiddleButtonUp(event);
      break;
    case 2:
      OnRightButtonUp(event);
      break;
    default:
      break;
  }
  if (m_Renderer != nullptr && m_Renderer->GetRenderWindow() != nullptr) {
    // Full quality once the gesture is over.
    m_Renderer->GetRenderWindow()->SetDesiredUpdateRate(0.001);
    // The new update rate shows only in a new frame, so one is drawn even if the camera did not
    // move.
    m_Renderer->GetRenderWindow()->Render();
  }
}

void ruvoInteractorCameraMove::OnLeftButtonDown(ruvoEventInteraction* event)
{
  const bool shift = event->GetModifier(0);
  const bool control = event->GetModifier(1);
  // Both keys are tested first, since the shift branch would otherwise take that case. The keys
  // are read at the press alone; changing them later does not switch the gesture.
  if (shift && control) {
    StartDolly();
  } else if (shift) {
    StartPan();
  } else if (control) {
    StartSpin();
  } else {
    StartRotate();
  }
}

void ruvoInteractorCameraMove::OnLeftButtonUp(ruvoEventInteraction* /*event*/)
{
  // Chosen by the state and not by the modifiers, which may have been released before the button.
  switch (m_State) {
    case STATE_ROTATE:
      EndRotate();
      break;
    case STATE_PAN:
      EndPan();
      break;
    case STATE_SPIN:
      EndSpin();
      break;
    case STATE_DOLLY:
      EndDolly();
      break;
    default:
      break;
  }
}

void ruvoInteractorCameraMove::OnMiddleButtonDown(ruvoEventInteraction* /*event*/)
{
  StartPan();
}

void ruvoInteractorCameraMove::OnMiddleButtonUp(ruvoEventInteraction* /*event*/)
{
  EndPan();
}

void ruvoInteractorCameraMove::OnRightButtonDown(ruvoEventInteraction* /*event*/)
{
  StartDolly();
}

void ruvoInteractorCameraMove::OnRightButtonUp(ruvoEventInteraction* /*event*/)
{
  EndDolly();
}

void ruvoInteractorCameraMove::StartState(int state)
{
  if (m_State == STATE_NONE) {
    m_State = state;
  }
}

void ruvoInteractorCameraMove::StopState()
{
  m_State = STATE_NONE;
}

void ruvoInteractorCameraMove::EndStateIf(int state)
{
  if (m_State == state) {
    StopState();
  }
}

void ruvoInteractorCameraMove::OnMouseMove()
{
  // Set before the step runs, because the step itself renders through CameraChanged.
  if (m_Renderer != nullptr && m_Renderer->GetRenderWindow() != nullptr) {
    // Interactive rate while the gesture runs.
    m_Renderer->GetRenderWindow()->SetDesiredUpdateRate(15);
  }
  switch (m_State) {
    case STATE_ROTATE:
      Rotate();
      break;
    case STATE_PAN:
      Pan();
      break;
    case STATE_SPIN:
      Spin();
      break;
    case STATE_DOLLY:
      Dolly();
      break;
    default:
      break;
  }
}

void ruvoInteractorCameraMove::Rotate()
{
  if (m_Camera == nullptr || m_Renderer == nullptr || m_Renderer->GetRenderWindow() == nullptr ||
      m_Camera->GetParallelProjection()) {
    return;
  }
  const int* size = m_Renderer->GetRenderWindow()->GetSize();
  if (size[0] <= 0 || size[1] <= 0) {
    return;
  }
  const double dx = m_CurrentPosition[0] - m_LastPosition[0];
  const double dy = m_CurrentPosition[1] - m_LastPosition[1];
  // A drag over the full window width turns 20 * m_MotionFactor degrees. With width 400, dx 40 and
  // factor 10 this is -20 / 400 * 40 * 10 = -20 degrees. Parallel projection and an empty window
  // have returned above, the latter to avoid a division by zero.
  m_Camera->Azimuth(-20.0 / size[0] * dx * m_MotionFactor);
  m_Camera->Elevation(-20.0 / size[1] * dy * m_MotionFactor);
  // Elevation leaves the view-up vector unchanged, so without this it could drift towards the
  // viewing direction and make the view degenerate.
  m_Camera->OrthogonalizeViewUp();
  CameraChanged();
}

// Converts the last and current pointer positions to world points at the focal point's depth and
// shifts the camera by last minus current, so what lies at that depth follows the pointer. Focal
// point and position get the same shift, which keeps direction and distance.
void ruvoInteractorCameraMove::Pan()
{
  if (m_Camera == nullptr || m_Renderer == nullptr) {
    return;
  }
  double focal[3];
  m_Camera->GetFocalPoint(focal);
  m_Renderer->SetWorldPoint(focal[0], focal[1], focal[2], 1.0);
  m_Renderer->WorldToDisplay();
  // Read before toWorld is used, since that overwrites the renderer's display point.
  const double depth = m_Renderer->GetDisplayPoint()[2];

  auto toWorld = [this, depth](const int display[2], double world[3]) {
    m_Renderer->SetDisplayPoint(display[0], display[1], depth);
    m_Renderer->DisplayToWorld();
    double p[4];
    m_Renderer->GetWorldPoint(p);
    const double w = p[3] != 0.0 ? p[3] : 1.0;
    for (int i = 0; i < 3; ++i) {
      world[i] = p[i] / w;
    }
  };
  double current[3];
  double last[3];
  toWorld(m_CurrentPosition, current);
  toWorld(m_LastPosition, last);

  double position[3];
  m_Camera->GetPosition(position);
  for (int i = 0; i < 3; ++i) {
    const double motion = last[i] - current[i];
    focal[i] += motion;
    position[i] += motion;
  }
  m_Camera->SetFocalPoint(focal);
  m_Camera->SetPosition(position);
  CameraChanged();
}

void ruvoInteractorCameraMove::Spin()
{
  if (m_Camera == nullptr || m_Renderer == nullptr || m_View == nullptr ||
      !m_View->IsCameraRollAllowed()) {
    return;
  }
  const double* centre = m_Renderer->GetCenter();
  const double toDegrees = 57.29578;
  const double a = (std::atan2(m_CurrentPosition[1] - centre[1], m_CurrentPosition[0] - centre[0]) -
                    std::atan2(m_LastPosition[1] - centre[1], m_LastPosition[0] - centre[0])) *
                   toDegrees;
  // Roll is shifted by 180 so that t, the roll aimed at, falls in 0 to 360 for the snap tests.
  // When the pointer crosses the cut of atan2, a jumps by a full turn and the wrap below corrects
  // t: a 359 and r 180 give 539, then 179.
  const double r = m_Camera->GetRoll() + 180.0;
  double t = a + r;
  if (t > 360.0) {
    t -= 360.0;
  } else if (t < 0.0) {
    t += 360.0;
  }
  // Snap to the quarter turns; while snapped the reference point stays put.
  double angle = a;
  bool snapped = true;
  // Within 2 degrees of a quarter turn, the angle is replaced by what is left to reach it. A roll
  // of 85 gives r 265; a pointer turn of 4 gives t 269, so the camera rolls by 270 - 265 = 5.
  if (t > 88.0 && t < 92.0) {
    angle = 90.0 - r;
  } else if (t > 178.0 && t < 182.0) {
    angle = 180.0 - r;
  } else if (t > 268.0 && t < 272.0) {
    angle = 270.0 - r;
  } else if (t > 358.0) {
    angle = 360.0 - r;
  } else if (t < 2.0) {
    angle = -r;
  } else {
    snapped = false;
  }
  // MoveTo then stores the unchanged reference, so small moves add up until they leave the snap
  // zone. Otherwise slow turning, a degree at a time, would never get away from a quarter turn.
  if (snapped) {
    m_CurrentPosition[0] = m_LastPosition[0];
    m_CurrentPosition[1] = m_LastPosition[1];
  }
  m_Camera->Roll(angle);
  m_Camera->OrthogonalizeViewUp();
  CameraChanged();
}

void ruvoInteractorCameraMove::Dolly()
{
  if (m_Camera == nullptr || m_Renderer == nullptr) {
    return;
  }
  const double* centre = m_Renderer->GetCenter();
  if (centre[1] == 0.0) {
    return;
  }
  const double dy = m_CurrentPosition[1] - m_LastPosition[1];
  // The exponent makes equal drags multiply the zoom equally, and opposite drags cancel. With
  // centre[1] 200, dy 20 and factor 10 the exponent is 1 and the factor 1.1.
  const double factor = std::pow(1.1, m_MotionFactor * dy / centre[1]);
  // Under parallel projection the camera's distance does not change the image size, so the scale
  // is divided instead.
  if (m_Camera->GetParallelProjection()) {
    m_Camera->SetParallelScale(m_Camera->GetParallelScale() / factor);
  } else {
    m_Camera->Dolly(factor);
  }
  CameraChanged();
}

void ruvoInteractorCameraMove::OnMouseWheel(ruvoEventBase* event)
{
  ruvoDeviceButtonsPadMouse* mouse =
    ruvoDeviceButtonsPadMouse::SafeDownCast(ruvoDevice::FromSender(event->GetSender()));
  if (mouse != nullptr) {
    BindToMouse(mouse);
  }
  if (m_Renderer == nullptr || event->GetData() == nullptr) {
    return;
  }
  // Fetched again in case the renderer was given another camera since the last binding. The
  // event's data must point to a double.
  m_Camera = m_Renderer->GetActiveCamera();
  const double rotation = *static_cast<const double*>(event->GetData());
  // A rotation of 120 gives 1.1 and -120 gives 0.9. From -1200 down the factor would be zero or
  // negative, which no scale or distance can take, so such events are dropped.
  const double factor = rotation / 1200.0 + 1.0;
  if (factor <= 0.0) {
    return;
  }
  if (m_Camera->GetParallelProjection()) {
    m_Camera->SetParallelScale(m_Camera->GetParallelScale() / factor);
  } else {
    m_Camera->Dolly(factor);
  }
  CameraChanged();
}

void ruvoInteractorCameraMove::CameraChanged()
{
  m_MTime.Modified();
  // The range is reset before the event and the frame, so observers and the render both meet a
  // camera whose range fits its new place.
  if (m_AutoResetClippingRange) {
    ResetClippingRangeOverLayers();
  }
  InvokeEvent(this, CAMERA_MOVED, MCH_UP, m_Camera);
  if (m_Renderer != nullptr && m_Renderer->GetRenderWindow() != nullptr) {
    m_Renderer->GetRenderWindow()->Render();
  }
}

void ruvoInteractorCameraMove::ResetClippingRangeOverLayers()
{
  if (m_Renderer == nullptr || m_Renderer->GetRenderWindow() == nullptr) {
    return;
  }
  vtkRenderWindow* window = m_Renderer->GetRenderWindow();
  vtkRendererCollection* renderers = window->GetRenderers();
  if (renderers->GetNumberOfItems() < 2) {
    return;
  }
  vtkRenderer* base = vtkRenderer::SafeDownCast(renderers->GetItemAsObject(0));
  vtkRenderer* main = vtkRenderer::SafeDownCast(renderers->GetItemAsObject(1));
  vtkRenderer* top = window->GetNumberOfLayers() == 3 && renderers->GetNumberOfItems() > 2
                       ? vtkRenderer::SafeDownCast(renderers->GetItemAsObject(2))
                       : nullptr;
  double baseBounds[6];
  double mainBounds[6];
  base->ComputeVisiblePropBounds(baseBounds);
  main->ComputeVisiblePropBounds(mainBounds);

  // The box starts inverted so that Unite yields exactly the top layer's bounds when neither of
  // the others has any.
  double box[6] = { VTK_DOUBLE_MAX,  -VTK_DOUBLE_MAX, VTK_DOUBLE_MAX,
                    -VTK_DOUBLE_MAX, VTK_DOUBLE_MAX,  -VTK_DOUBLE_MAX };
  bool haveBox = false;
  if (!IsEmptyBounds(mainBounds)) {
    std::copy(mainBounds, mainBounds + 6, box);
    // A base layer of exactly -1 to 1 on every axis does not widen the main layer's box; it counts
    // only when the main layer is empty.
    if (!IsEmptyBounds(baseBounds) && !IsUnitBox(baseBounds)) {
      Unite(box, baseBounds);
    }
    haveBox = true;
  } else if (!IsEmptyBounds(baseBounds)) {
    std::copy(baseBounds, baseBounds + 6, box);
    haveBox = true;
  }
  if (top != nullptr) {
    double topBounds[6];
    top->ComputeVisiblePropBounds(topBounds);
    if (!IsEmptyBounds(topBounds)) {
      Unite(box, topBounds);
      haveBox = true;
    }
  }
  if (haveBox) {
    main->ResetCameraClippingRange(box);
  } else {
    main->ResetCameraClippingRange();
  }
}
