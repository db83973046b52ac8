/*
 * Turns a left press on static text into an ordinary button click event, so owners can handle the
 * label with EVT_BUTTON.
 */
#include "ruvoGUILab.h"

wxIMPLEMENT_DYNAMIC_CLASS(ruvoGUILab, wxStaticText);

ruvoGUILab::ruvoGUILab() = default;

ruvoGUILab::ruvoGUILab(wxWindow* parent,
                       wxWindowID id,
                       const wxString& label,
                       const wxPoint& pos,
                       const wxSize& size,
                       long style,
                       const wxString& name)
  : wxStaticText(parent, id, label, pos, size, style, name)
{
}

void ruvoGUILab::OnLeftMouseButtonDown(wxMouseEvent& /*event*/)
{
  wxCommandEvent click(wxEVT_BUTTON, GetId());
  click.SetEventObject(this);
  // Sending through GetEventHandler lets handlers pushed onto the label see the click first.
  GetEventHandler()->ProcessEvent(click);
}

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoGUILab, wxStaticText)
  EVT_LEFT_DOWN(ruvoGUILab::OnLeftMouseButtonDown)
wxEND_EVENT_TABLE()
