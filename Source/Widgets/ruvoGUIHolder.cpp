/*
 * Swaps settings panels in and out of one scrolled area, parking the outgoing panel under another
 * window before the incoming one is fitted, moved in and shown.
 */
#include "ruvoGUIHolder.h"

#include "ruvoGUI.h"
#include "ruvoGUILab.h"
#include "ruvoGUIScrolledPanel.h"
#include "ruvoGetFrame.h"

#include <wx/sizer.h>

ruvoGUIHolder::ruvoGUIHolder(wxWindow* parent, wxWindowID id, bool closeButton, bool hideTitle)
  : ruvoGUINamedPanel(parent, id, closeButton, hideTitle)
  , m_Panel(nullptr)
{
  if (m_Label) {
    m_Label->SetLabel(" module controls area:");
  }
  m_Panel = new ruvoGUIScrolledPanel(this, wxID_ANY);
  m_Sizer->Add(m_Panel, 1, wxEXPAND, 0);
}

wxWindow* ruvoGUIHolder::GetCurrentPanel() const
{
  const wxWindowList& children = m_Panel->GetChildren();
  // The shown panel is not stored but read from the child list, so parking must move a panel out;
  // any child count other than one reads as none.
  return children.size() == 1 ? children.front() : nullptr;
}

bool ruvoGUIHolder::Put(ruvoGUI* panel)
{
  wxWindow* current = GetCurrentPanel();
  if (panel != nullptr && static_cast<wxWindow*>(panel) == current) {
    return false;
  }
  if (current) {
    // The sizer lets go of the panel while it is still a child here.
    m_Panel->Remove(current);
    current->Hide();
    // Parked, not destroyed: its owner deletes it.
    wxWindow* frame = ruvoGetFrame();
    current->Reparent(frame ? frame : ruvoGUI::GetParkingWindow());
    m_Panel->Layout();
  }
  if (!panel) {
    return false;
  }
  panel->FitGui();
  panel->ReparentTo(m_Panel);
  m_Panel->Add(panel, 1, wxEXPAND, 0);
  panel->Show();
  panel->Update();
  m_Panel->Layout();
  panel->SetFocus();
  return true;
}

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoGUIHolder, ruvoGUINamedPanel)
wxEND_EVENT_TABLE()
