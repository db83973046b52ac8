#ifndef ruvoGUIPanel_h
#define ruvoGUIPanel_h

#include <wx/panel.h>

// Panel base of the widget toolkit: a plain widget-library panel created
// with exactly the given arguments. The panel builder, named panels and the
// composite controls derive from it.
class ruvoGUIPanel : public wxPanel
{
public:
  ruvoGUIPanel(wxWindow* parent,
               wxWindowID id = wxID_ANY,
               const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize,
               long style = wxTAB_TRAVERSAL,
               const wxString& name = wxPanelNameStr);

private:
  wxDECLARE_EVENT_TABLE();
};

#endif
