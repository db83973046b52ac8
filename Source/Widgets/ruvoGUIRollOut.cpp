/*
 * Builds a title line whose picture button shows or hides a content panel placed right after it in
 * the parent. No open flag is stored: the state is read back from the content's own visibility. A
 * click flips that state through RollOutOpen, which re-fits the parent, and then passes the new
 * state to the listener if one is set.
 */
#include "ruvoGUIRollOut.h"

#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoGUIPicButton.h"
#include "ruvoIds.h"
#include "ruvoObserver.h"

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {
const char* PictureFor(bool open)
{
  return open ? "ROLLOUT_OPEN" : "ROLLOUT_CLOSE";
}
}

ruvoGUIRollOut::ruvoGUIRollOut(ruvoGUI* parent,
                               const ruvoString& title,
                               ruvoGUI* content,
                               int id,
                               bool open)
  : wxPanel(parent,
            id,
            wxDefaultPosition,
            wxDefaultSize,
            wxTAB_TRAVERSAL | wxBORDER_NONE,
            wxPanelNameStr)
  , m_Gui(parent)
  , m_RollPanel(content)
  , m_RollButton(nullptr)
  , m_Listener(nullptr)
{
  wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
  m_RollButton = new ruvoGUIPicButton(this, PictureFor(open), ID_CLOSE_SASH, nullptr, 0);
  sizer->Add(m_RollButton, 0, wxLEFT, 2);

  wxStaticText* text = new wxStaticText(
    this, wxID_ANY, title.ToWxString(), wxDefaultPosition, wxDefaultSize, 0, wxStaticTextNameStr);
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetPointSize(9);
  font.SetWeight(wxFONTWEIGHT_BOLD);
  text->SetFont(font);
  sizer->Add(text, 1, wxEXPAND | wxALL, 0);

  SetAutoLayout(true);
  SetSizer(sizer);
  sizer->Fit(this);
  sizer->SetSizeHints(this);

  Show();
  m_Gui->Add(this, 0, wxEXPAND, 0);
  if (m_RollPanel) {
    m_Gui->AddGui(m_RollPanel, 0, wxEXPAND, 0);
    m_RollPanel->Show(open);
  }
  m_Gui->FitGui();
}

bool ruvoGUIRollOut::IsOpen() const
{
  // Without a content panel this is false, so RollOutOpen(true) leaves the closed picture in
  // place.
  return m_RollPanel && m_RollPanel->IsShown();
}

void ruvoGUIRollOut::RollOutOpen(bool open)
{
  if (m_RollPanel) {
    m_RollPanel->Show(open);
  }
  // The picture follows IsOpen, not the argument, so Show must run first.
  m_RollButton->SetBitmap(PictureFor(IsOpen()), ID_CLOSE_SASH);
  m_Gui->Update();
  m_Gui->FitGui();
  // FitInside recomputes the holder's virtual size, so a scrolling holder covers the new height.
  if (wxWindow* holder = m_Gui->GetParent()) {
    holder->FitInside();
  }
}

void ruvoGUIRollOut::OnRollOut(wxCommandEvent& /*event*/)
{
  RollOutOpen(!IsOpen());
  if (m_Listener) {
    // Built after the toggle, so the event carries the new state.
    ruvoEvent e(this, GetId(), IsOpen(), 0);
    m_Listener->OnEvent(&e);
  }
}

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoGUIRollOut, wxPanel)
  EVT_COMMAND_RANGE(WIDGETS_START, WIDGETS_END, wxEVT_BUTTON, ruvoGUIRollOut::OnRollOut)
wxEND_EVENT_TABLE()
