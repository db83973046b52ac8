#ifndef ruvoFileDialogAnswer_h
#define ruvoFileDialogAnswer_h

// Answers the next file dialogs as a user would: records what each one
// proposes, then either types `Path` and accepts or cancels. A dialog that
// does not come up ready is cancelled after a few seconds, so a test never
// hangs.

#include "ruvoTestGUI.h"

#include <dlfcn.h>

#include <string>

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>

class ruvoFileDialogAnswer : public wxModalDialogHook
{
public:
  // An empty path cancels.
  explicit ruvoFileDialogAnswer(const std::string& path)
    : Path(path)
  {
    Register();
  }
  ~ruvoFileDialogAnswer() override { Unregister(); }
  ruvoFileDialogAnswer(const ruvoFileDialogAnswer&) = delete;
  ruvoFileDialogAnswer& operator=(const ruvoFileDialogAnswer&) = delete;

  std::string Path;
  // What the last dialog proposed.
  std::string Title;
  std::string Wildcard;
  std::string Folder;
  std::string Name;
  bool OverwritePrompt = false;
  int Dialogs = 0;

protected:
  int Enter(wxDialog* dialog) override
  {
    // The toolkit's file dialog may pass through the hook twice.
    if (dialog == m_Last) {
      return wxID_NONE;
    }
    m_Last = dialog;
    ++Dialogs;
    wxFileDialog* file = dynamic_cast<wxFileDialog*>(dialog);
    if (file == nullptr) {
      return wxID_CANCEL;
    }
    Title = file->GetMessage().utf8_string();
    Wildcard = file->GetWildcard().utf8_string();
    Folder = file->GetDirectory().utf8_string();
    Name = file->GetFilename().utf8_string();
    OverwritePrompt = file->HasFlag(wxFD_OVERWRITE_PROMPT);
    if (Path.empty()) {
      ruvoTestCallFromEventLoop([file] { file->EndModal(wxID_CANCEL); });
      return wxID_NONE;
    }
    file->SetPath(wxString::FromUTF8(Path));
    Accept(file, 0);
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

private:
  wxDialog* m_Last = nullptr;

  void Accept(wxFileDialog* file, int tries)
  {
    const std::string path = Path;
    ruvoTestCallFromEventLoop([this, file, tries, path] {
      if (file->IsShown() && file->GetPath().utf8_string() == path) {
        using Response = void (*)(void*, int);
        Response respond = reinterpret_cast<Response>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
        if (respond != nullptr) {
          respond(file->GetHandle(), -3); // accept
          return;
        }
      }
      if (tries > 100) {
        file->EndModal(wxID_CANCEL);
        return;
      }
      Accept(file, tries + 1);
    });
  }
};

#endif
