#ifndef ruvoTestDialogRecorder_h
#define ruvoTestDialogRecorder_h

#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

// Records every modal dialog opened while it lives (caption and message of
// message boxes) and answers OK without showing it.
class ruvoTestDialogRecorder : public wxModalDialogHook
{
public:
  struct Seen
  {
    std::string Caption;
    std::string Message;
  };

  ruvoTestDialogRecorder() { Register(); }
  ~ruvoTestDialogRecorder() override { Unregister(); }
  ruvoTestDialogRecorder(const ruvoTestDialogRecorder&) = delete;
  ruvoTestDialogRecorder& operator=(const ruvoTestDialogRecorder&) = delete;

  std::vector<Seen> Dialogs;

protected:
  int Enter(wxDialog* dialog) override
  {
    Seen seen;
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
      seen.Caption = box->GetCaption().utf8_string();
      seen.Message = box->GetMessage().utf8_string();
    }
    Dialogs.push_back(seen);
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}
};

#endif
