#ifndef ruvoGUIRangeSlider_h
#define ruvoGUIRangeSlider_h

#include <wx/control.h>

class ruvoObserver;
class wxStaticText;

// Owner-drawn horizontal track with one, two or three ordered values over an
// adjustable range. A value's thumb is dragged to change it; the round
// handles at the track's ends stretch the range. Every step of a thumb drag
// sends the listener (not owned, may be null) an event with the control's
// id; range changes send nothing. The owner sets the value count and reads
// the values, the range and the drag state directly.
class ruvoGUIRangeSlider : public wxControl
{
public:
  ruvoGUIRangeSlider(wxWindow* parent,
                     int id,
                     const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize,
                     long style = 0);

  // The range; the values are brought into it. Repaints. Limits that are
  // not numbers or of magnitude 2^53 or more are refused (false, a warning
  // logged, nothing changed).
  bool SetRange(const double range[2]);
  // One value; the others move to keep the order, and the value itself is
  // limited to the range. Repaints.
  void SetValue(int index, double value);
  double GetValue(int index) const { return m_Values[index]; }

  void SetListener(ruvoObserver* listener) { m_Listener = listener; }

  // Whether a value has a thumb with the current value count (two values
  // use values 0 and 2 as the bounds).
  bool HasThumb(int index) const;
  // The apex of a thumb, from the current client width and values.
  wxPoint GetThumbPosition(int index);
  // The centre of a range handle (0 left, 1 right).
  wxPoint GetEndPosition(int end);
  // The drag's value label (a child window).
  wxStaticText* GetValueLabel() const { return m_ValueLabel; }

  double m_Range[2] = { 0.0, 1.0 };
  double m_Values[3] = { 0.0, 0.5, 1.0 };
  int m_NumberOfValues = 3;
  int m_DraggedThumb = -1;
  int m_DraggedEnd = -1;

protected:
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnSlider(wxCommandEvent& event);

  // Track geometry from the client width.
  void UpdateTrack();
  void UpdateThumbPositions();
  void DrawThumbs(wxDC& dc);
  void ShowValueLabel(int x, int y, double value);
  void SendSliderEvent();

  ruvoObserver* m_Listener = nullptr;
  int m_TrackX = 0;
  int m_TrackY = 0;
  int m_TrackWidth = 0;
  int m_EndRadius = 3;
  wxPoint m_ThumbPositions[3];
  wxPoint m_LastMouse;
  wxStaticText* m_ValueLabel = nullptr;
  wxString m_LabelText;

private:
  wxDECLARE_EVENT_TABLE();
};

#endif
