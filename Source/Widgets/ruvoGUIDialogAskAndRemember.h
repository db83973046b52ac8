#ifndef ruvoGUIDialogAskAndRemember_h
#define ruvoGUIDialogAskAndRemember_h

#include "ruvoGUIDialog.h"

class ruvoGUI;

// Small modal dialog that asks the user to choose one of `count`
// alternatives, with a "Remember choice" box. The combo box and the check
// box are bound to the caller's two ints (the index chosen, 0 or 1), which
// must outlive the modal run; "ok" is the only button. Where no dialog may
// be shown (text mode, no GUI), ShowModal returns 5100 at once and both
// ints keep the values the caller put in (the remembered or default answer).
class ruvoGUIDialogAskAndRemember : public ruvoGUIDialog
{
public:
  ruvoGUIDialogAskAndRemember(const wxString& title,
                              const wxString& message,
                              const wxString choices[],
                              int count,
                              int* choice,
                              int* remember);

  // The panel with the question (null without a running GUI).
  ruvoGUI* GetGui() const { return m_Gui; }

  // Owner ids of the two rows.
  enum
  {
    ID_CHOICE = 13233,
    ID_REMEMBER
  };

protected:
  ruvoGUI* m_Gui;
};

#endif
