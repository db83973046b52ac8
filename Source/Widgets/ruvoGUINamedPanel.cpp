/*
 * Builds the title bar and the vertical sizer once, in the constructor; content added to m_Sizer
 * afterwards lands below the bar.
 */
#include "ruvoGUINamedPanel.h"

#include "ruvoGUILab.h"
#include "ruvoGUIPicButton.h"
#include "ruvoIds.h"

#include <wx/settings.h>
#include <wx/sizer.h>

ruvoGUINamedPanel::ruvoGUINamedPanel(wxWindow* parent,
                                     wxWindowID id,
                                     bool closeButton,
                                     bool hideTitle)
  : ruvoGUIPanel(parent,
                 id,
                 wxDefaultPosition,
                 wxDefaultSize,
                 wxCLIP_CHILDREN | wxBORDER_NONE,
                 wxPanelNameStr)
  , m_Top(nullptr)
  , m_Label(nullptr)
  , m_Sizer(new wxBoxSizer(wxVERTICAL))
  , m_TopSizer(nullptr)
  , m_Color(110, 150, 200)
{
  // With a hidden title m_Top, m_Label and m_TopSizer stay null, so users must check them before
  // use; m_Sizer exists either way.
  if (!hideTitle) {
    m_Top = new wxPanel(this,
                        wxID_ANY,
                        wxDefaultPosition,
                        wxDefaultSize,
                        wxTAB_TRAVERSAL | wxBORDER_NONE,
                        wxPanelNameStr);
    m_TopSizer = new wxBoxSizer(wxHORIZONTAL);
    m_Label = new ruvoGUILab(m_Top,
                             ID_LABEL_CLICK,
                             " Panel Title:",
                             wxDefaultPosition,
                             wxDefaultSize,
                             0,
                             wxStaticTextNameStr);
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(10);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    m_Label->SetFont(font);
    // Proportion 1 gives the label all the spare width, which keeps the close button, with
    // proportion 0, at the right edge.
    m_TopSizer->Add(m_Label, 1, wxEXPAND, 0);
    if (closeButton) {
      ruvoGUIPicButton* close =
        new ruvoGUIPicButton(m_Top, "CLOSE_SASH", ID_CLOSE_SASH, nullptr, 0);
      m_TopSizer->Add(close, 0, wxRIGHT, 2);
    }
    m_Top->SetAutoLayout(true);
    m_Top->SetSizer(m_TopSizer);
    m_TopSizer->Fit(m_Top);
    m_TopSizer->SetSizeHints(m_Top);
    m_Sizer->Add(m_Top, 0, wxEXPAND | wxBOTTOM, 2);

    // The label is a window with its own background, so the bar's colour is set on both.
    m_Top->SetBackgroundColour(m_Color);
    m_Label->SetBackgroundColour(m_Color);
  }
  SetAutoLayout(true);
  SetSizer(m_Sizer);
  // The size and minimum size set here cover the title bar at most, because the content comes
  // later; users who add some need a new layout.
  m_Sizer->Fit(this);
  m_Sizer->SetSizeHints(this);
}

// clang-format off
wxBEGIN_EVENT_TABLE(ruvoGUINamedPanel, ruvoGUIPanel)
wxEND_EVENT_TABLE()
