/*
 * Reports a user's pick to the listener by comparing the native selection with the remembered one,
 * which both SetSelection and the event handler keep up to date.
 */
#include "ruvoGUIComboBox.h"

#include "ruvoEvent.h"
#include "ruvoObserver.h"

ruvoGUIComboBox::ruvoGUIComboBox(wxWindow* parent,
                                 wxWindowID id,
                                 const wxArrayString& choices,
                                 const wxPoint& pos,
                                 const wxSize& size,
                                 long style)
  : wxComboBox(parent,
               id,
               wxEmptyString,
               pos,
               size,
               choices,
               style,
               wxDefaultValidator,
               wxComboBoxNameStr)
  , m_Listener(nullptr)
  , m_LastSelection(-1)
{
  Bind(wxEVT_COMBOBOX, &ruvoGUIComboBox::OnSelectionChanged, this, GetId());
}

void ruvoGUIComboBox::SetSelection(int n)
{
  wxComboBox::SetSelection(n);
  // Read back rather than copied from n, so it holds what the control really selected.
  m_LastSelection = wxComboBox::GetSelection();
}

void ruvoGUIComboBox::OnSelectionChanged(wxCommandEvent& event)
{
  // The notification goes on as the library would send it.
  event.Skip();
  if (event.GetEventObject() != this) {
    return;
  }
  const int current = wxComboBox::GetSelection();
  // With 2 remembered, picking 2 again is silent and picking 3 sends argument 3.
  if (current != m_LastSelection && m_Listener) {
    ruvoEvent e(this, GetId(), current);
    m_Listener->OnEvent(&e);
  }
  // Stored even without a listener, so one attached later is compared with the true selection.
  m_LastSelection = current;
}
