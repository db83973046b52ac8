#ifndef ruvoGUINamedPanel_h
#define ruvoGUINamedPanel_h

#include "ruvoGUIPanel.h"

#include <wx/colour.h>

class ruvoGUILab;
class wxBoxSizer;

// Panel with a coloured title bar (a clickable title and an optional close
// picture button) above its content. A click on the title reaches the
// parent windows as a button click with ID_LABEL_CLICK, a click on the close
// button as one with ID_CLOSE_SASH; the panel handles neither. Users set the
// title through m_Label and add content to m_Sizer. Every window here is a
// child window and dies with its parent.
class ruvoGUINamedPanel : public ruvoGUIPanel
{
public:
  ruvoGUINamedPanel(wxWindow* parent,
                    wxWindowID id = wxID_ANY,
                    bool closeButton = false,
                    bool hideTitle = false);

  // Title bar and title (null when the title is hidden), the panel's sizer
  // (title bar, then content) and the title bar's sizer.
  wxPanel* m_Top;
  ruvoGUILab* m_Label;
  wxBoxSizer* m_Sizer;
  wxBoxSizer* m_TopSizer;

  const wxColour& GetTitleColour() const { return m_Color; }

protected:
  wxColour m_Color;

private:
  wxDECLARE_EVENT_TABLE();
};

#endif
