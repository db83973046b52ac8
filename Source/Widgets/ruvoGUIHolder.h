#ifndef ruvoGUIHolder_h
#define ruvoGUIHolder_h

#include "ruvoGUINamedPanel.h"

class ruvoGUI;
class ruvoGUIScrolledPanel;

// Named panel whose content area is a scrolled panel that shows one
// settings panel at a time. The holder never owns the panels it shows: a
// panel it stops showing survives hidden, moved to the main frame (or, with
// no main frame, to the panel builder's hidden parking window).
class ruvoGUIHolder : public ruvoGUINamedPanel
{
public:
  ruvoGUIHolder(wxWindow* parent,
                wxWindowID id = wxID_ANY,
                bool closeButton = false,
                bool hideTitle = false);

  // Shows `panel` instead of the current one, fitted, updated and focused.
  // False, changing nothing, when it is already shown; false after parking
  // the current panel when it is null.
  bool Put(ruvoGUI* panel);

  // The panel shown now (null when none).
  wxWindow* GetCurrentPanel() const;
  ruvoGUIScrolledPanel* GetScrolledPanel() const { return m_Panel; }

protected:
  ruvoGUIScrolledPanel* m_Panel;

private:
  wxDECLARE_EVENT_TABLE();
};

#endif
