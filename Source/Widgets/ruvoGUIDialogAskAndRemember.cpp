/*
 * Fills the base dialog with a question, a combo box and a check box, all in the constructor.
 * Running and closing the dialog is left to the base class, and the answer travels through the two
 * int pointers handed to the rows.
 */
#include "ruvoGUIDialogAskAndRemember.h"

#include "ruvoGUI.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

ruvoGUIDialogAskAndRemember::ruvoGUIDialogAskAndRemember(const wxString& title,
                                                         const wxString& message,
                                                         const wxString choices[],
                                                         int count,
                                                         int* choice,
                                                         int* remember)
  : ruvoGUIDialog(title, ruvoDIALOG_OK_BUTTON, nullptr)
  , m_Gui(nullptr)
{
  // Without a window nothing is asked; the caller's values stand.
  if (!HasWindow()) {
    return;
  }
  m_Gui = new ruvoGUI(this);
  m_Gui->Label(ruvoString(message), true, true);
  m_Gui->Divider(0);
  m_Gui->Combo(ID_CHOICE, "", choice, count, choices, "", 1.0);
  m_Gui->Label(ruvoString(""));
  m_Gui->Bool(ID_REMEMBER, "Remember choice", remember, true, "");

  // The panel becomes a child of the dialog before the sizer takes it, since a sizer manages
  // windows that share its own window as parent.
  m_Gui->ReparentTo(this);
  m_GuiSizer->Add(m_Gui, 1, wxEXPAND);

  // Without auto-resizing the note keeps its width of 500, which also sets a lower bound for the
  // dialog's fitted width.
  wxStaticText* note = new wxStaticText(this,
                                        wxID_ANY,
                                        " (You can change this options from Edit->Settings...)",
                                        wxDefaultPosition,
                                        wxSize(500, -1),
                                        wxST_NO_AUTORESIZE,
                                        wxStaticTextNameStr);
  m_GuiSizer->Add(note, 0, wxEXPAND);
}
