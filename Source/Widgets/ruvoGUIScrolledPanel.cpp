#include "ruvoGUIScrolledPanel.h"

#include <wx/sizer.h>

ruvoGUIScrolledPanel::ruvoGUIScrolledPanel(wxWindow* parent, wxWindowID id)
  : wxScrolledWindow(parent,
                     id,
                     wxDefaultPosition,
                     wxDefaultSize,
                     wxVSCROLL | wxHSCROLL | wxBORDER_NONE,
                     wxPanelNameStr)
  , m_Sizer(new wxBoxSizer(wxVERTICAL))
{
  SetScrollbars(0, 10, 0, 100, 0, 0);
  EnableScrolling(false, true);
  SetAutoLayout(true);
  SetSizer(m_Sizer);
  m_Sizer->Fit(this);
  m_Sizer->SetSizeHints(this);
}

void ruvoGUIScrolledPanel::Add(wxWindow* window, int proportion, int flag, int border)
{
  m_Sizer->Add(window, proportion, flag, border);
  FitInside();
}

void ruvoGUIScrolledPanel::Remove(wxWindow* window)
{
  m_Sizer->Detach(window);
}

int ruvoGUIScrolledPanel::ScaledPosition(int p, int r, int u)
{
  // Nothing could be scrolled before: start at the top.
  if (r <= 0) {
    return 0;
  }
  return static_cast<int>(static_cast<long long>(p) * u / r);
}

void ruvoGUIScrolledPanel::FitInside()
{
  // The scroll helper's position: the native scrollbar of a window that is
  // not on screen may lag behind it.
  int x = 0;
  int p = 0;
  GetViewStart(&x, &p);
  const int r = GetScrollRange(wxVERTICAL);
  const int u = m_Sizer->GetMinSize().GetHeight() / 10;
  SetScrollbars(0, 10, 0, u, 0, ScaledPosition(p, r, u), false);
  Layout();
}

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoGUIScrolledPanel, wxScrolledWindow)
wxEND_EVENT_TABLE()
