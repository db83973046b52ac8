/*
 * Passes its arguments unchanged to wxPanel and adds an empty event table, so events are handled
 * as in wxPanel.
 */
#include "ruvoGUIPanel.h"

wxBEGIN_EVENT_TABLE(ruvoGUIPanel, wxPanel) wxEND_EVENT_TABLE()

  ruvoGUIPanel::ruvoGUIPanel(wxWindow* parent,
                             wxWindowID id,
                             const wxPoint& pos,
                             const wxSize& size,
                             long style,
                             const wxString& name)
  : wxPanel(parent, id, pos, size, style, name)
{
}
