#ifndef ruvoGUIDialogPreview_h
#define ruvoGUIDialogPreview_h

#include "ruvoGUIDialog.h"

class ruvoGUI;
class ruvoRWI;
class wxBoxSizer;

// Style bits of the preview dialog, beside those of ruvoGUIDialog.
enum ruvoDialogPreviewStyle
{
  ruvoDIALOG_USE_GUI = 0x20,
  ruvoDIALOG_USE_RWI = 0x40
};

// A modal dialog that shows a 500 x 500 view (style bit 0x40), a settings
// panel (0x20), or both side by side (view left, panel right). The caller
// fills them through m_Rwi and m_Gui; everything else is the dialog base's.
// The dialog owns the view (deleted first in the destructor); the panel is
// a child window, destroyed with the dialog. The panel reports to the
// dialog, whose Ok and Cancel close it. Without a running GUI there is no
// window and so neither view nor panel.
class ruvoGUIDialogPreview : public ruvoGUIDialog
{
public:
  ruvoGUIDialogPreview(const wxString& title, long style);
  ~ruvoGUIDialogPreview() override;

  // The view (null unless 0x40) and the panel (null unless 0x20); callers
  // use them directly.
  ruvoRWI* m_Rwi;
  ruvoGUI* m_Gui;

protected:
  wxBoxSizer* m_PreviewSizer;
  wxBoxSizer* m_PreviewRowSizer;
};

#endif
