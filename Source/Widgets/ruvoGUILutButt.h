#ifndef ruvoGUILutButt_h
#define ruvoGUILutButt_h

#include <wx/button.h>

class wxMouseCaptureLostEvent;
class wxMouseEvent;

// One of the three buttons of a range slider (ruvoGUILutSlider, its
// parent): it turns its mouse gestures into the slider's drags, typed
// limits and typed values. Left press captures the mouse and remembers the
// pointer's x inside the button; motion with the left button drags; the
// release ends the drag and tells the slider's listener; right click asks
// for a range limit, double click for a value. A lost capture ends the drag
// silently. Interface thread only.
class ruvoGUILutButt : public wxButton
{
public:
  ruvoGUILutButt(wxWindow* parent,
                 wxWindowID id,
                 const wxString& label = wxEmptyString,
                 const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize,
                 long style = 0);

  // The pointer's x inside the button at the last left press.
  int GetPressOffset() const { return m_PressOffset; }

protected:
  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
  // The end of a drag: only while this button holds the capture.
  void LeftUp();

  int m_PressOffset;

private:
  wxDECLARE_EVENT_TABLE();
};

#endif
