#ifndef ruvoGUIRollOut_h
#define ruvoGUIRollOut_h

#include "ruvoString.h"

#include <wx/panel.h>

class ruvoGUI;
class ruvoGUIPicButton;
class ruvoObserver;

// Collapsible section of a settings panel: a title line with an open/close
// picture button that shows or hides another settings panel nested right
// below it. The roll-out puts itself and the content into the parent panel;
// the content is a child of the parent panel and dies with it. A click on
// the button toggles the content and tells the listener (bool payload: the
// content is now shown) with the roll-out's window id.
class ruvoGUIRollOut : public wxPanel
{
public:
  ruvoGUIRollOut(ruvoGUI* parent,
                 const ruvoString& title,
                 ruvoGUI* content,
                 int id = wxID_ANY,
                 bool open = false);

  // Shows or hides the content and re-fits the parent panel (and the window
  // holding it).
  void RollOutOpen(bool open);
  // Whether the content is shown.
  bool IsOpen() const;

  void SetListener(ruvoObserver* listener) { m_Listener = listener; }
  ruvoObserver* GetListener() const { return m_Listener; }

  ruvoGUIPicButton* GetRollButton() const { return m_RollButton; }
  ruvoGUI* GetRollPanel() const { return m_RollPanel; }

protected:
  void OnRollOut(wxCommandEvent& event);

  ruvoGUI* m_Gui;
  ruvoGUI* m_RollPanel;
  ruvoGUIPicButton* m_RollButton;
  ruvoObserver* m_Listener;

private:
  wxDECLARE_EVENT_TABLE();
};

#endif
