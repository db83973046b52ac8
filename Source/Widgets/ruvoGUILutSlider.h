#ifndef ruvoGUILutSlider_h
#define ruvoGUILutSlider_h

#include <wx/panel.h>

class ruvoGUILutButt;
class ruvoObserver;
class wxSizeEvent;
class wxStaticText;

// A two-ended range slider: a horizontal track over [lower limit, upper
// limit] on which a sub-range [low value, high value] is picked by dragging
// the low (id 1) or high (id 2) end button, both ends at once with the
// middle button (id 3, labelled with the slider's text), or by typing a
// value (double click on an end) or a new limit (right click). Every change
// of the sub-range reaches the borrowed listener as ID_SUBRANGE_CHANGED with
// the slider as sender, argument 1 while a drag goes on and 0 when a change
// is done. The end buttons show the values ("%.0f", "%.2f" with the decimal
// flag) unless the fixed-label flag is on, which also turns typing off.
// Kept: lower limit < upper limit, lower limit <= low value <= high value
// <= upper limit. The buttons are child windows. Interface thread only.
class ruvoGUILutSlider : public wxPanel
{
public:
  enum
  {
    ID_SUBRANGE_CHANGED = 12600
  };
  // Button ids.
  enum
  {
    ID_LOW_BUTTON = 1,
    ID_HIGH_BUTTON = 2,
    ID_MIDDLE_BUTTON = 3
  };

  ruvoGUILutSlider(wxWindow* parent,
                   wxWindowID id,
                   const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize,
                   long style = 0,
                   const char* text = "");

  void SetListener(ruvoObserver* listener) { m_Listener = listener; }
  ruvoObserver* GetListener() const { return m_Listener; }

  // Range: an upper limit not above the lower one becomes lower + 1; the
  // values are brought into it. No event, no label change. Limits that are
  // not numbers or of magnitude 2^53 or more are refused (false, a warning
  // logged, nothing changed).
  bool SetRangeLimits(double lower, double upper);
  // Sub-range, clamped into the range (high raised to low); labels the end
  // buttons. No event.
  void SetSelectedRange(double low, double high);
  void GetRangeLimits(double* lower, double* upper) const;
  void GetSelectedRange(double* low, double* high) const;

  // Value format flags (both off by default).
  void SetDecimal(bool on) { m_Decimal = on; }
  bool GetDecimal() const { return m_Decimal; }
  void SetFixedLabels(bool on) { m_FixedLabels = on; }
  bool GetFixedLabels() const { return m_FixedLabels; }

  // A drag of button `buttonId` to left edge x (slider coordinates): the
  // values follow, then the listener hears of it with argument 1.
  void DragButton(int buttonId, int x);
  // Typed range limit (right click) and typed value (double click) of an
  // end button; nothing for the middle button or with fixed labels.
  void AskRangeLimit(int buttonId);
  void AskSubRangeValue(int buttonId);
  // Places the buttons for the current values and width.
  void LayoutButtons();
  // Tells the listener that the sub-range changed (arg 1: dragging).
  void SendChange(int arg);

  ruvoGUILutButt* GetButton(int buttonId) const;

protected:
  void OnSize(wxSizeEvent& event);
  // "%.2f" or "%.0f", in the C locale.
  wxString FormatValue(double value, bool decimals) const;
  void SetEndLabels(bool decimals);
  // Rounds a dragged value unless the decimal flag is on.
  double RoundDragged(double value) const;
  // Asks for a number; false when cancelled or not a finite number.
  bool AskNumber(const wxString& caption, const wxString& message, double initial, double* value);

  ruvoGUILutButt* m_LowButton;
  ruvoGUILutButt* m_MiddleButton;
  ruvoGUILutButt* m_HighButton;
  wxStaticText* m_LowSpacer;
  wxStaticText* m_HighSpacer;
  double m_Lower;
  double m_Upper;
  double m_Low;
  double m_High;
  bool m_Decimal;
  bool m_FixedLabels;
  ruvoObserver* m_Listener;

private:
  wxDECLARE_EVENT_TABLE();
};

#endif
