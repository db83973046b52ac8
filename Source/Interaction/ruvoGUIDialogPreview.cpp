/*
 * Builds the dialog's content once, in the constructor, as a horizontal row holding the optional
 * view and panel, added to the base dialog's sizer.
 */
#include "ruvoGUIDialogPreview.h"

#include "ruvoGUI.h"
#include "ruvoRWI.h"

#include <wx/sizer.h>

ruvoGUIDialogPreview::ruvoGUIDialogPreview(const wxString& title, long style)
  : ruvoGUIDialog(title, style, nullptr)
  , m_Rwi(nullptr)
  , m_Gui(nullptr)
  , m_PreviewSizer(nullptr)
  , m_PreviewRowSizer(nullptr)
{
  // Without a window the members all stay null, so callers must check them before use.
  if (!HasWindow()) {
    return;
  }
  m_PreviewRowSizer = new wxBoxSizer(wxHORIZONTAL);
  m_PreviewSizer = new wxBoxSizer(wxVERTICAL);

  if (style & ruvoDIALOG_USE_RWI) {
    m_Rwi = new ruvoRWI(this, 0, false, false, 0, false, 0);
    m_Rwi->SetSize(0, 0, 500, 500);
    m_Rwi->Show(true);
    m_PreviewSizer->Add(m_Rwi->GetWindow(), 1, wxEXPAND);
    m_PreviewRowSizer->Add(m_PreviewSizer, 1, wxEXPAND);
  } else {
    // Not yet added to any sizer, so nothing else would free it.
    delete m_PreviewSizer;
    m_PreviewSizer = nullptr;
  }

  if (style & ruvoDIALOG_USE_GUI) {
    m_Gui = new ruvoGUI(nullptr);
    m_Gui->SetListener(this);
    m_Gui->ReparentTo(this);
    m_PreviewRowSizer->Add(m_Gui, 0, wxEXPAND);
  }

  m_GuiSizer->Add(m_PreviewRowSizer, 1, wxEXPAND);
}

ruvoGUIDialogPreview::~ruvoGUIDialogPreview()
{
  // Runs before the base destructors, while the dialog window that hosts the view still exists.
  delete m_Rwi;
  m_Rwi = nullptr;
}
