#ifndef ruvoTestDialogRecorder_h
#define ruvoTestDialogRecorder_h

#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

// Records every modal dialog opened while it lives (caption, message and
// style of message boxes) and answers OK without showing it, or, when told
// to let dialogs open, shows it and keeps it as Current while it is open.
class ruvoTestDialogRecorder : public wxModalDialogHook
{
public:
  struct Seen
  {
    std::string Caption;
    std::string Message;
    long Style = 0;
  };

  explicit ruvoTestDialogRecorder(bool letOpen = false)
    : m_LetOpen(letOpen)
  {
    Register();
  }
  ~ruvoTestDialogRecorder() override { Unregister(); }
  ruvoTestDialogRecorder(const ruvoTestDialogRecorder&) = delete;
  ruvoTestDialogRecorder& operator=(const ruvoTestDialogRecorder&) = delete;

  std::vector<Seen> Dialogs;
  wxDialog* Current = nullptr;

protected:
  int Enter(wxDialog* dialog) override
  {
    Seen seen;
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
      seen.Caption = box->GetCaption().utf8_string();
      seen.Message = box->GetMessage().utf8_string();
      seen.Style = box->GetMessageDialogStyle();
    }
    Dialogs.push_back(seen);
    Current = dialog;
    return m_LetOpen ? wxID_NONE : wxID_OK;
  }
  void Exit(wxDialog*) override { Current = nullptr; }

private:
  bool m_LetOpen;
};

#endif
