#ifndef ruvoGUIComboBox_h
#define ruvoGUIComboBox_h

#include <wx/arrstr.h>
#include <wx/combobox.h>

class ruvoObserver;

// Combo box that tells its listener when the user picks another entry: a
// ruvoEvent with this control's window id and the new index as argument.
// Choosing the entry already selected, and selections made from code, tell
// nobody. The listener is borrowed and may be null.
class ruvoGUIComboBox : public wxComboBox
{
public:
  ruvoGUIComboBox(wxWindow* parent,
                  wxWindowID id,
                  const wxArrayString& choices,
                  const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize,
                  long style = 0);

  void SetListener(ruvoObserver* listener) { m_Listener = listener; }
  ruvoObserver* GetListener() const { return m_Listener; }

  // Selects natively and remembers the selection, so it is never reported.
  void SetSelection(int n) override;
  using wxComboBox::SetSelection;

  int GetLastSelection() const { return m_LastSelection; }

protected:
  // The selection-change notification, after the library's own handling.
  void OnSelectionChanged(wxCommandEvent& event);

  ruvoObserver* m_Listener;
  int m_LastSelection;
};

#endif
