/*
 * Turns a click into a ruvoEvent for the listener, using an event id that starts as the window id
 * and can be replaced without touching it.
 */
#include "ruvoGUIButton.h"

#include "ruvoEvent.h"
#include "ruvoIds.h"
#include "ruvoObserver.h"

ruvoGUIButton::ruvoGUIButton(wxWindow* parent,
                             wxWindowID id,
                             const wxString& label,
                             const wxPoint& pos,
                             const wxSize& size,
                             long style)
  : wxButton(parent, id, label, pos, size, style, wxDefaultValidator, wxButtonNameStr)
  , m_EventId(id)
  , m_Listener(nullptr)
{
}

void ruvoGUIButton::Command(wxCommandEvent& /*event*/)
{
  // The event is not skipped, so a click handled here does not travel on to the parent, even when
  // there is no listener.
  if (m_Listener) {
    ruvoEvent e(this, m_EventId, 0);
    m_Listener->OnEvent(&e);
  }
}

void ruvoGUIButton::OnSetFocus(wxFocusEvent& /*event*/) {}

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoGUIButton, wxButton)
  EVT_SET_FOCUS(ruvoGUIButton::OnSetFocus)
  EVT_COMMAND_RANGE(MINID, MAXID, wxEVT_BUTTON, ruvoGUIButton::Command)
wxEND_EVENT_TABLE()
