/*
 * Draws a track with up to three thumbs and turns mouse drags into changes of the values or of the
 * range. A press picks either a thumb or an end handle, stored in m_DraggedThumb or m_DraggedEnd;
 * motion moves it by the distance from m_LastMouse, and the release ends the drag. Thumb drags
 * send a wxEVT_SLIDER event through the control's own handler, where OnSlider passes it to the
 * listener. Thumb positions are derived from the track geometry, so UpdateTrack has to run before
 * UpdateThumbPositions.
 */
#include "ruvoGUIRangeSlider.h"

#include "ruvoEvent.h"
#include "ruvoIds.h"
#include "ruvoLog.h"
#include "ruvoObserver.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>

wxBEGIN_EVENT_TABLE(ruvoGUIRangeSlider, wxControl) EVT_LEFT_DOWN(ruvoGUIRangeSlider::OnLeftDown)
  EVT_LEFT_UP(ruvoGUIRangeSlider::OnLeftUp) EVT_MOTION(ruvoGUIRangeSlider::OnMotion)
    EVT_PAINT(ruvoGUIRangeSlider::OnPaint) EVT_MOUSE_CAPTURE_LOST(ruvoGUIRangeSlider::OnCaptureLost)
      EVT_COMMAND_RANGE(MINID, MAXID, wxEVT_SLIDER, ruvoGUIRangeSlider::OnSlider)
        wxEND_EVENT_TABLE()

          namespace
{
  // Offsets from the apex, which points up at the track: the base lies 10 pixels lower and is 10
  // pixels wide.
  const wxPoint ThumbShape[3] = { wxPoint(0, 0), wxPoint(5, 10), wxPoint(-5, 10) };

  double Distance(const wxPoint& a, const wxPoint& b)
  {
    return std::hypot(double(a.x - b.x), double(a.y - b.y));
  }
} // namespace

ruvoGUIRangeSlider::ruvoGUIRangeSlider(wxWindow* parent,
                                       int id,
                                       const wxPoint& pos,
                                       const wxSize& size,
                                       long style)
  : wxControl(parent, id, pos, size, style, wxDefaultValidator, "control")
{
  m_ValueLabel =
    new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "staticText");
  m_ValueLabel->Hide();
}

bool ruvoGUIRangeSlider::HasThumb(int index) const
{
  switch (m_NumberOfValues) {
    case 1:
      return index == 0;
    case 2:
      return index == 0 || index == 2;
    default:
      return index >= 0 && index <= 2;
  }
}

bool ruvoGUIRangeSlider::SetRange(const double range[2])
{
  // Limits that are not numbers would place the thumbs nowhere; from 2^53
  // on, the track no longer tells neighbouring values apart.
  constexpr double kLargest = 9007199254740992.0; // 2^53
  // Written as a negated "less than" because a comparison with NaN is false, so NaN is refused
  // along with the infinities.
  if (!(std::fabs(range[0]) < kLargest) || !(std::fabs(range[1]) < kLargest)) {
    ruvoLogWarning("Source\\Widgets\\ruvoGUIRangeSlider",
                   __LINE__,
                   "The slider range is refused: each limit must be a number of magnitude below "
                   "2^53.");
    return false;
  }
  m_Range[0] = range[0];
  m_Range[1] = range[1];
  // The order matters: the low value is settled first, the high one is kept at or above it, and
  // the middle one is then fitted between the two. Moving from [0, 1] to [0.2, 0.6] turns 0, 0.5,
  // 1 into 0.2, 0.5, 0.6.
  m_Values[0] = std::min(std::max(m_Values[0], m_Range[0]), m_Range[1]);
  m_Values[2] = std::max(std::min(m_Values[2], m_Range[1]), m_Values[0]);
  m_Values[1] = std::max(std::min(m_Values[1], m_Values[2]), m_Values[0]);
  Refresh();
  return true;
}

// Pushes the neighbours along instead of stopping at them: with 0.2, 0.5 and 0.8, setting value 0
// to 0.6 gives 0.6, 0.6 and 0.8. An unchanged value or a bad index does nothing, and no event is
// sent.
void ruvoGUIRangeSlider::SetValue(int index, double value)
{
  if (index < 0 || index > 2 || m_Values[index] == value) {
    return;
  }
  m_Values[index] = value;
  switch (index) {
    case 0:
      m_Values[1] = std::max(m_Values[1], value);
      m_Values[2] = std::max(m_Values[2], value);
      break;
    case 1:
      m_Values[0] = std::min(m_Values[0], value);
      m_Values[2] = std::max(m_Values[2], value);
      break;
    default:
      m_Values[0] = std::min(m_Values[0], value);
      m_Values[1] = std::min(m_Values[1], value);
  }
  m_Values[index] = std::min(std::max(value, m_Range[0]), m_Range[1]);
  Refresh();
}

// Leaves room on both sides for a handle of diameter 2 * r and a 5-pixel margin. With r = 3 and a
// client width of 200 the track starts at 11 and is 178 wide, ending at 189.
void ruvoGUIRangeSlider::UpdateTrack()
{
  const int r = m_EndRadius;
  m_TrackX = (4 * r + 10) / 2;
  m_TrackWidth = GetClientSize().GetWidth() - 4 * r - 10;
  m_TrackY = r + 6;
}

void ruvoGUIRangeSlider::UpdateThumbPositions()
{
  const double span = m_Range[1] - m_Range[0];
  for (int i = 0; i < 3; ++i) {
    // An empty range puts every thumb at the track's start.
    const double offset =
      span != 0.0 ? std::floor(m_TrackWidth / span * (m_Values[i] - m_Range[0]) + 0.5) : 0.0;
    // Adding 0.5 before the floor rounds to the nearest pixel. On a 178-pixel track from 11, value
    // 0.5 of [0, 1] gives offset 89 and x = 100.
    m_ThumbPositions[i] = wxPoint(int(offset) + m_TrackX, m_TrackY + 1);
  }
}

wxPoint ruvoGUIRangeSlider::GetThumbPosition(int index)
{
  UpdateTrack();
  UpdateThumbPositions();
  return m_ThumbPositions[index];
}

wxPoint ruvoGUIRangeSlider::GetEndPosition(int end)
{
  UpdateTrack();
  // The handles sit outside the track, touching its ends: for a track from 11 to 189 and radius 3
  // their centres are at 8 and 192.
  const int x = end == 0 ? m_TrackX - m_EndRadius : m_TrackX + m_TrackWidth + m_EndRadius;
  return wxPoint(x, m_TrackY);
}

void ruvoGUIRangeSlider::OnPaint(wxPaintEvent& /*event*/)
{
  wxPaintDC dc(this);
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  // Recomputed on each paint, so the drawing follows a changed client width without a size
  // handler.
  UpdateTrack();
  const int r = m_EndRadius;
  const int x0 = m_TrackX;
  const int x1 = x0 + m_TrackWidth;
  const wxPen dark(wxColour(64, 64, 64), 1, wxPENSTYLE_SOLID);
  dc.SetPen(*wxGREY_PEN);
  dc.DrawLine(x0, r + 3, x1, r + 3);
  dc.DrawLine(x0, r + 4, x0, r + 5);
  dc.SetPen(dark);
  dc.DrawLine(x0 + 1, r + 4, x1 - 2, r + 4);
  dc.SetPen(*wxWHITE_PEN);
  dc.DrawLine(x0, r + 6, x1, r + 6);
  dc.DrawLine(x1, r + 4, x1, r + 5);
  dc.SetPen(*wxGREY_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawEllipse(x0 - 2 * r, 5, 2 * r, 2 * r);
  dc.DrawEllipse(x1, 5, 2 * r, 2 * r);
  DrawThumbs(dc);
}

void ruvoGUIRangeSlider::DrawThumbs(wxDC& dc)
{
  // Uses the track geometry that OnPaint has just updated.
  UpdateThumbPositions();
  const wxPen dark(wxColour(64, 64, 64), 1, wxPENSTYLE_SOLID);
  for (int i = 0; i < 3; ++i) {
    if (!HasThumb(i)) {
      continue;
    }
    const wxPoint& p = m_ThumbPositions[i];
    dc.SetPen(*wxGREY_PEN);
    // The middle thumb is white, the two bounds are grey.
    dc.SetBrush(i == 1 ? *wxWHITE_BRUSH : *wxLIGHT_GREY_BRUSH);
    dc.DrawPolygon(3, ThumbShape, p.x, p.y);
    dc.SetPen(dark);
    dc.DrawLine(p, p + ThumbShape[1]);
    dc.DrawLine(p + ThumbShape[1], p + ThumbShape[2]);
    dc.SetPen(*wxWHITE_PEN);
    dc.DrawLine(p, p + ThumbShape[2]);
  }
}

void ruvoGUIRangeSlider::OnLeftDown(wxMouseEvent& event)
{
  const wxPoint pos = event.GetPosition();
  m_LastMouse = pos;
  m_DraggedThumb = -1;
  m_DraggedEnd = -1;
  UpdateTrack();
  UpdateThumbPositions();

  double best = 99.0;
  const double span = m_Range[1] - m_Range[0];
  for (int i = 0; i < 3; ++i) {
    if (!HasThumb(i)) {
      continue;
    }
    // Measured to the middle of the triangle, 5 pixels below its apex.
    const double d = Distance(pos, m_ThumbPositions[i] + wxPoint(0, 5));
    // Near the start of the range a later thumb wins over a close earlier
    // one, so that stacked thumbs can be pulled apart.
    const bool nearStart = i > 0 && m_Values[i] - m_Range[0] < 0.05 * span;
    // A thumb must be within 5 pixels, and a later one normally has to be less than half as far as
    // the best so far. Near the start, three stacked thumbs 3.6 pixels away set best to 3; each
    // later one passes 3.6 < 4.5, so thumb 2 is taken.
    if (d < 5.0 && (d < best / 2.0 || (nearStart && d < 1.5 * best))) {
      m_DraggedThumb = i;
      best = std::floor(d);
    }
  }
  if (m_DraggedThumb >= 0) {
    // Thumbs take precedence over the end handles, which are tried only when no thumb was hit.
    ShowValueLabel(pos.x, pos.y, m_Values[m_DraggedThumb]);
    return;
  }
  for (int end = 0; end < 2; ++end) {
    if (std::lround(Distance(pos, GetEndPosition(end))) < m_EndRadius) {
      m_DraggedEnd = end;
    }
  }
  if (m_DraggedEnd >= 0 && !HasCapture()) {
    CaptureMouse();
  }
}

void ruvoGUIRangeSlider::OnMotion(wxMouseEvent& event)
{
  const wxPoint pos = event.GetPosition();
  // The width check also protects the division below when the control is too narrow for a track.
  if (!event.Dragging() || m_TrackWidth <= 0) {
    m_LastMouse = pos;
    return;
  }
  // Converts pixels to range units: 89 pixels on a 178-pixel track over [0, 10] are a step of 5.
  // While an end is dragged the span itself changes, so the next step uses the new scale.
  const double step = double(pos.x - m_LastMouse.x) / m_TrackWidth * (m_Range[1] - m_Range[0]);
  if (m_DraggedThumb >= 0) {
    const int i = m_DraggedThumb;
    double low = m_Range[0];
    double high = m_Range[1];
    // A thumb stops at its visible neighbours. With two values, 0 and 2 limit each other and the
    // middle value is passed over; a single value has the whole range.
    if (m_NumberOfValues > 1) {
      const int next = m_NumberOfValues == 2 ? 2 : 1;
      if (i == 0) {
        high = m_Values[next];
      } else if (i == 1) {
        low = m_Values[0];
        high = m_Values[2];
      } else {
        low = m_Values[m_NumberOfValues == 2 ? 0 : 1];
      }
    }
    const double v = std::min(std::max(m_Values[i] + step, low), high);
    // m_LastMouse stays where it was, so a thumb held at its limit moves again only once the
    // pointer has come back past that point.
    if (v == m_Values[i]) {
      return;
    }
    m_Values[i] = v;
    Refresh();
    ShowValueLabel(pos.x, pos.y, v);
    SendSliderEvent();
    m_LastMouse = pos;
  } else if (m_DraggedEnd >= 0) {
    const int e = m_DraggedEnd;
    double end = m_Range[e] + step;
    // An end cannot cross the outer values: with value 0 at 0.2, the left end stops at 0.2. This
    // keeps the values inside the range without changing them.
    end = e == 0 ? std::min(end, m_Values[0]) : std::max(end, m_Values[2]);
    if (end == m_Range[e]) {
      return;
    }
    m_Range[e] = end;
    Refresh();
    m_LastMouse = pos;
  } else {
    m_LastMouse = pos;
  }
}

void ruvoGUIRangeSlider::OnLeftUp(wxMouseEvent& /*event*/)
{
  if (m_DraggedThumb >= 0) {
    // Sent before m_DraggedThumb is cleared, so the listener can still see which thumb was
    // dragged. It also goes out after a press without movement.
    SendSliderEvent();
    m_DraggedThumb = -1;
    Refresh();
  } else if (m_DraggedEnd >= 0) {
    // Only a drag of an end takes the capture, so only this branch gives it back.
    if (HasCapture()) {
      ReleaseMouse();
    }
    m_DraggedEnd = -1;
    Refresh();
  }
  m_ValueLabel->Hide();
}

void ruvoGUIRangeSlider::OnCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
  // The range drag ends where it is; the capture is already gone.
  m_DraggedEnd = -1;
  Refresh();
}

void ruvoGUIRangeSlider::ShowValueLabel(int x, int y, double value)
{
  m_LabelText = wxString::Format("%g", value);
  m_ValueLabel->SetLabel(m_LabelText);
  const wxSize size = m_ValueLabel->GetBestSize();
  int lx = x + 10;
  // The label moves to the pointer's left when it would pass the right handle's centre. With that
  // centre at 192, a 30-pixel label at x = 170 would reach 200, so it goes to 170 - 30 - 10 = 130.
  if (x + size.GetWidth() > m_EndRadius + m_TrackWidth + m_TrackX) {
    lx = x - size.GetWidth() - 10;
  }
  m_ValueLabel->SetSize(lx, y - size.GetHeight() / 2, wxDefaultCoord, wxDefaultCoord);
  m_ValueLabel->Show();
}

// Processed at once, so the listener has run by the time this returns. An id outside MINID to
// MAXID misses OnSlider, and the command event goes on to the parent windows.
void ruvoGUIRangeSlider::SendSliderEvent()
{
  wxCommandEvent e(wxEVT_SLIDER, GetId());
  e.SetEventObject(this);
  GetEventHandler()->ProcessEvent(e);
}

// Without Skip the event ends here, whether or not a listener is set.
void ruvoGUIRangeSlider::OnSlider(wxCommandEvent& /*event*/)
{
  if (m_Listener) {
    ruvoEvent e(this, GetId());
    m_Listener->OnEvent(&e);
  }
}
