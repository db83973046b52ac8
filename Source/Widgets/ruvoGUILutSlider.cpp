/*
 * Converts two values into button positions on a track and back again. LayoutButtons goes from
 * values to pixels and DragButton from pixels to values; both compute the same track length, so a
 * change to the geometry in one must be made in the other. Typed numbers come through AskNumber,
 * are checked or clamped by the asking method, and are then stored with the public setters. Those
 * setters send no event: the drag and typing methods call SendChange after the new state is
 * stored.
 */
#include "ruvoGUILutSlider.h"

#include "ruvoEvent.h"
#include "ruvoGUILutButt.h"
#include "ruvoLog.h"
#include "ruvoObserver.h"
#include "ruvoUtilities.h"

#include <wx/stattext.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <cmath>

namespace {
double Clamp(double value, double low, double high)
{
  return std::min(std::max(value, low), high);
}
}

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoGUILutSlider, wxPanel)
  EVT_SIZE(ruvoGUILutSlider::OnSize)
wxEND_EVENT_TABLE()
  // clang-format on

  ruvoGUILutSlider::ruvoGUILutSlider(wxWindow* parent,
                                     wxWindowID id,
                                     const wxPoint& pos,
                                     const wxSize& size,
                                     long style,
                                     const char* text)
  : wxPanel(parent, id, pos, size, style, "panel")
  , m_Lower(0)
  , m_Upper(100)
  , m_Low(0)
  , m_High(100)
  , m_Decimal(false)
  , m_FixedLabels(false)
  , m_Listener(nullptr)
{
  SetMinSize(size);
  m_LowButton = new ruvoGUILutButt(this, ID_LOW_BUTTON, "0", wxPoint(0, 0), wxSize(50, 20));
  m_MiddleButton = new ruvoGUILutButt(
    this, ID_MIDDLE_BUTTON, wxString::FromUTF8(text ? text : ""), wxPoint(25, 0), wxSize(100, 20));
  m_HighButton = new ruvoGUILutButt(this, ID_HIGH_BUTTON, "100", wxPoint(125, 0), wxSize(50, 20));
  m_LowSpacer = new wxStaticText(this, wxID_ANY, "", wxPoint(0, 0), wxSize(35, 20));
  m_HighSpacer = new wxStaticText(this, wxID_ANY, "", wxPoint(0, 0), wxSize(35, 20));
  // Moves all five children, so it must follow the creation of the last one. The end buttons'
  // width of 50 matters, because the layout reads it back.
  LayoutButtons();
}

ruvoGUILutButt* ruvoGUILutSlider::GetButton(int buttonId) const
{
  switch (buttonId) {
    case ID_LOW_BUTTON:
      return m_LowButton;
    case ID_HIGH_BUTTON:
      return m_HighButton;
    case ID_MIDDLE_BUTTON:
      return m_MiddleButton;
    default:
      return nullptr;
  }
}

bool ruvoGUILutSlider::SetRangeLimits(double lower, double upper)
{
  // From 2^53 on, lower + 1 may equal lower and the span be 0; a limit that
  // is not a number has no span at all.
  constexpr double kLargest = 9007199254740992.0; // 2^53
  // Written as !(x < limit) because a comparison with NaN is false, so NaN is refused along with
  // values that are too large.
  if (!(std::fabs(lower) < kLargest) || !(std::fabs(upper) < kLargest)) {
    ruvoLogWarning("Source\\Widgets\\ruvoGUILutSlider",
                   __LINE__,
                   "The slider limits are refused: each must be a number of magnitude below "
                   "2^53.");
    return false;
  }
  m_Lower = lower;
  m_Upper = upper <= lower ? lower + 1 : upper;
  // The low value is settled first, since the high one is then held at or above it. Values 20..80
  // under new limits 30..50 become 30..50. The labels keep the old numbers until SetSelectedRange
  // or SetEndLabels runs.
  m_Low = Clamp(m_Low, m_Lower, m_Upper);
  m_High = std::max(Clamp(m_High, m_Lower, m_Upper), m_Low);
  LayoutButtons();
  return true;
}

void ruvoGUILutSlider::SetSelectedRange(double low, double high)
{
  m_Low = Clamp(low, m_Lower, m_Upper);
  m_High = std::max(Clamp(high, m_Lower, m_Upper), m_Low);
  if (!m_FixedLabels) {
    m_LowButton->SetLabel(FormatValue(m_Low, m_Decimal && m_Low < 10000));
    m_HighButton->SetLabel(FormatValue(m_High, m_Decimal && m_High < 10000));
  }
  LayoutButtons();
}

void ruvoGUILutSlider::GetRangeLimits(double* lower, double* upper) const
{
  *lower = m_Lower;
  *upper = m_Upper;
}

void ruvoGUILutSlider::GetSelectedRange(double* low, double* high) const
{
  *low = m_Low;
  *high = m_High;
}

wxString ruvoGUILutSlider::FormatValue(double value, bool decimals) const
{
  return wxString::FromCDouble(value, decimals ? 2 : 0);
}

void ruvoGUILutSlider::SetEndLabels(bool decimals)
{
  if (!m_FixedLabels) {
    m_LowButton->SetLabel(FormatValue(m_Low, decimals));
    m_HighButton->SetLabel(FormatValue(m_High, decimals));
  }
}

double ruvoGUILutSlider::RoundDragged(double value) const
{
  return m_Decimal ? value : std::round(value);
}

void ruvoGUILutSlider::LayoutButtons()
{
  const int w = GetSize().GetWidth() - 6;
  const int b = m_HighButton->GetSize().GetWidth();
  const int a = m_LowButton->GetSize().GetWidth();
  // The high button is shifted right by b + 5, so that shift and its own width are taken off the
  // travel. A width of 216 gives w = 210 and, with b = 50, track = 105. Values at the limits then
  // put the low button at 0 and the high one at 160, with its right edge at w.
  const int track = w - 2 * b - 5;
  const double span = m_Upper - m_Lower;
  // Positions stay on the track, so they always fit an int.
  const auto place = [&](double value) {
    const double x = (value - m_Lower) * track / span;
    return static_cast<int>(std::clamp(x, 0.0, static_cast<double>(std::max(0, track))));
  };
  const int x1 = place(m_Low);
  const int x2 = place(m_High) + b + 5;
  m_LowButton->Move(x1, 0);
  m_HighButton->Move(x2, 0);
  // A slider narrower than its buttons gets empty, not negative, sizes.
  m_MiddleButton->SetSize(x1 + a, 0, std::max(0, x2 - x1 - a), 20);
  m_LowSpacer->SetSize(0, 0, std::max(0, x1), 20);
  m_HighSpacer->SetSize(x2 + b, 0, std::max(0, w - x2 - b), 20);
  Refresh(false);
}

void ruvoGUILutSlider::OnSize(wxSizeEvent& event)
{
  LayoutButtons();
  event.Skip();
}

void ruvoGUILutSlider::DragButton(int buttonId, int x)
{
  const int w = GetSize().GetWidth() - 6;
  const int b = m_HighButton->GetSize().GetWidth();
  const int a = m_LowButton->GetSize().GetWidth();
  const int m = m_MiddleButton->GetSize().GetWidth();
  const int track = w - 2 * b - 5;
  if (track <= 0) {
    // No track to map a position onto.
    return;
  }
  const double span = m_Upper - m_Lower;
  if (buttonId == ID_LOW_BUTTON) {
    x = std::max(x, 0);
    // With track = 105 and limits 0..100, x = 21 gives 100 * 21 / 105 = 20. A position beyond the
    // high value stops there instead of pushing it along.
    const double low = RoundDragged(span * x / track + m_Lower);
    if (low > m_High) {
      SetSelectedRange(m_High, m_High);
    } else {
      SetSelectedRange(low, m_High);
    }
  } else if (buttonId == ID_HIGH_BUTTON) {
    x = std::min(x, w - b);
    // Takes the layout's shift of b + 5 off again: at the rightmost x = w - b the difference
    // equals track, which gives the upper limit.
    const double high = RoundDragged((x - b - 5) * span / track + m_Lower);
    if (high < m_Low) {
      SetSelectedRange(m_Low, m_Low);
    } else {
      SetSelectedRange(m_Low, high);
    }
  } else if (buttonId == ID_MIDDLE_BUTTON) {
    // This branch stores the values without SetSelectedRange, so the position is limited here,
    // leaving room for the low button on the left and the high one on the right.
    x = std::max(x, a);
    x = std::min(x, w - m - b);
    m_MiddleButton->Move(x, 0);
    m_LowButton->Move(x - a, 0);
    m_HighButton->Move(x + m, 0);
    // The gap in pixels is what stays constant, so the width in values can shift slightly. With a
    // = b = 50, track = 105, m = 36 and limits 0..100, x = 92 gives 42 * 100 / 105 = 40 and 73 *
    // 100 / 105 = 69.52, rounded to 70 without the decimal flag.
    m_Low = RoundDragged((x - a) * span / track + m_Lower);
    m_High = RoundDragged((x + m - b - 5) * span / track + m_Lower);
    SetEndLabels(m_Decimal);
    m_LowSpacer->SetSize(0, 0, std::max(0, x - a), 20);
    m_HighSpacer->SetSize(x + m + b, 0, std::max(0, w - b - x - m), 20);
  } else {
    return;
  }
  if (buttonId != ID_MIDDLE_BUTTON) {
    // A drag labels with two decimals whatever the size.
    SetEndLabels(m_Decimal);
  }
  ruvoYield();
  SendChange(1);
}

void ruvoGUILutSlider::SendChange(int arg)
{
  if (m_Listener) {
    // The event lives on the stack and is gone once OnEvent returns, so a listener must not keep
    // its address.
    ruvoEvent e(static_cast<void*>(this), ID_SUBRANGE_CHANGED, arg);
    m_Listener->OnEvent(&e);
  }
}

bool ruvoGUILutSlider::AskNumber(const wxString& caption,
                                 const wxString& message,
                                 double initial,
                                 double* value)
{
  wxTextEntryDialog dialog(
    this, message, caption, wxString::FromCDouble(initial), wxOK | wxCANCEL | wxCENTRE);
  dialog.CentreOnParent();
  if (dialog.ShowModal() != wxID_OK) {
    return false;
  }
  wxString text = dialog.GetValue();
  // ToCDouble needs the whole text to be a number, so a trailing blank would make it fail. Like
  // FromCDouble above, it uses a decimal point whatever the locale.
  text.Trim(true).Trim(false);
  double number = 0;
  // Not a number, or not a finite one, changes nothing.
  if (!text.ToCDouble(&number) || !std::isfinite(number)) {
    return false;
  }
  *value = number;
  return true;
}

void ruvoGUILutSlider::AskRangeLimit(int buttonId)
{
  if (m_FixedLabels || (buttonId != ID_LOW_BUTTON && buttonId != ID_HIGH_BUTTON)) {
    return;
  }
  const bool low = buttonId == ID_LOW_BUTTON;
  const double shown = low ? m_Upper : m_Lower;
  const wxString format = m_Decimal ? (low ? "Enter a value < %s" : "Enter a value > %s")
                                    : (low ? "Enter a value < %s]" : "Enter a value > %s]");
  const wxString message = wxString::Format(format, FormatValue(shown, m_Decimal));
  double v = 0;
  if (!AskNumber(low ? "Lookup Table Limit Minimum" : "Lookup Table Limit Maximum",
                 message,
                 low ? m_Lower : m_Upper,
                 &v)) {
    return;
  }
  // An equal limit is refused here, so typing does not reach the lower + 1 correction in
  // SetRangeLimits.
  if (low ? !(v < m_Upper) : !(v > m_Lower)) {
    return;
  }
  if (!(low ? SetRangeLimits(v, m_Upper) : SetRangeLimits(m_Lower, v))) {
    return;
  }
  // SetRangeLimits may have moved the values without relabelling, so they are set again to renew
  // the labels. Values 20..80 with a typed minimum of 30 end as 30..80.
  SetSelectedRange(m_Low, m_High);
  SendChange(0);
}

void ruvoGUILutSlider::AskSubRangeValue(int buttonId)
{
  if (m_FixedLabels || (buttonId != ID_LOW_BUTTON && buttonId != ID_HIGH_BUTTON)) {
    return;
  }
  const bool low = buttonId == ID_LOW_BUTTON;
  const double from = low ? m_Lower : m_Low;
  const double to = low ? m_High : m_Upper;
  const wxString message = wxString::Format(
    "Enter a value in [%s .. %s]", FormatValue(from, m_Decimal), FormatValue(to, m_Decimal));
  double v = 0;
  if (!AskNumber(
        low ? "Lookup Table Minimum" : "Lookup Table Maximum", message, low ? m_Low : m_High, &v)) {
    return;
  }
  // Input outside the interval is pulled in, not refused. It is not rounded as a drag is: without
  // the decimal flag a typed 2.7 is stored as 2.7 while the button reads 3.
  v = Clamp(v, from, to);
  if (low) {
    SetSelectedRange(v, m_High);
  } else {
    SetSelectedRange(m_Low, v);
  }
  SendChange(0);
}
