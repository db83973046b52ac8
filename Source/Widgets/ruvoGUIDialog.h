#ifndef ruvoGUIDialog_h
#define ruvoGUIDialog_h

#include "ruvoObserver.h"

#include <wx/dialog.h>

class wxBoxSizer;
class wxButton;

// Style bits of ruvoGUIDialog (higher bits are free for subclasses).
enum ruvoDialogStyle
{
  ruvoDIALOG_RESIZE = 1,
  ruvoDIALOG_CLOSE_BOX = 2,
  ruvoDIALOG_OK_BUTTON = 4,
  ruvoDIALOG_CANCEL_BUTTON = 8,
  ruvoDIALOG_CLOSE_BUTTON = 16
};

// Modal dialog of the widget toolkit: a content area (m_GuiSizer) for
// settings panels, an optional row of "ok", "cancel" and "close" buttons, and
// a borrowed listener told how the dialog was closed (5100, 5101 or 5001).
// Panels inside the dialog report to it: their Ok (4) and Cancel (16) close
// it, other events go on to the listener. Closing only hides the dialog; its
// creator deletes it. The dialog grows to fit new content, never shrinks.
//
// When no dialog may be shown (text mode, no GUI running), no window is
// opened: ShowModal returns 5100 at once, leaving every bound value as it
// is; without a running GUI the window is not even created.
class ruvoGUIDialog
  : public wxDialog
  , public ruvoObserver
{
public:
  ruvoGUIDialog(const wxString& title, long style, ruvoObserver* listener = nullptr);
  ~ruvoGUIDialog() override;

  void SetListener(ruvoObserver* listener) { m_Listener = listener; }
  ruvoObserver* GetListener() const { return m_Listener; }

  // Runs the modal loop with the busy boxes taken down; returns 5100 (ok),
  // 5101 (cancel), 5001 (close) or a subclass's code.
  int ShowModal() override;

  // Observer entry for the panels inside: 4 and 5100 act as "ok", 16 and
  // 5101 as "cancel", 5001 closes; other ruvoEvents go to the listener.
  void OnEvent(ruvoEventBase* event) override;

  // Fits to the sizer without ever getting smaller than the current size.
  void WXSetInitialFittingClientSize(int flags, wxSizer* sizer = nullptr) override;

  // Whether the dialog's window exists (not when the GUI is not running).
  bool HasWindow() const { return m_DialogSizer != nullptr; }

  // The content area and the buttons (null when not asked for).
  wxBoxSizer* GetGuiSizer() const { return m_GuiSizer; }
  wxButton* GetOkButton() const { return m_OkButton; }
  wxButton* GetCancelButton() const { return m_CancelButton; }
  wxButton* GetCloseButton() const { return m_CloseButton; }

  // Closing handlers; subclasses may override them.
  virtual void OnOK(wxCommandEvent& event);
  virtual void OnCancel(wxCommandEvent& event);
  virtual void OnCloseWindow(wxCloseEvent& event);
  virtual void OnSize(wxSizeEvent& event);

protected:
  ruvoObserver* m_Listener;
  wxBoxSizer* m_DialogSizer;
  wxBoxSizer* m_GuiSizer;
  wxBoxSizer* m_ButtonsSizer;
  wxButton* m_OkButton;
  wxButton* m_CancelButton;
  wxButton* m_CloseButton;

private:
  // The "close" button: a close request, which reaches OnCloseWindow.
  void OnCloseButton(wxCommandEvent& event);
  // Ends the modal run with `code` and tells the listener.
  void EndWith(int code);

  wxDECLARE_EVENT_TABLE();
};

#endif
