#ifndef ruvoGUILab_h
#define ruvoGUILab_h

#include <wx/stattext.h>

// Static text that behaves like a button: a left press on it sends a button
// click with the label's window id, the label as event object, up through
// the parent windows.
class ruvoGUILab : public wxStaticText
{
public:
  // An empty label, for creation by class name.
  ruvoGUILab();
  ruvoGUILab(wxWindow* parent,
             wxWindowID id,
             const wxString& label,
             const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize,
             long style = 0,
             const wxString& name = wxStaticTextNameStr);

protected:
  void OnLeftMouseButtonDown(wxMouseEvent& event);

private:
  wxDECLARE_DYNAMIC_CLASS(ruvoGUILab);
  wxDECLARE_EVENT_TABLE();
};

#endif
