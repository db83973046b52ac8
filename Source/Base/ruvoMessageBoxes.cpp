#include "ruvoLog.h"

#include "ruvoGUIBusyInfo.h"
#include "ruvoTextMode.h"

#include <cstdio>
#include <string>

#include <wx/msgdlg.h>

namespace {
enum class BoxKind
{
  Error,
  Warning,
  Information
};

// Shows one box: busy windows come down first and back afterwards. Without
// dialogs (text mode, no GUI, or a thread other than the interface thread)
// no window opens: an error becomes the console block on standard output, a
// warning or information is logged.
void ShowBox(BoxKind kind, const char* format, va_list args)
{
  ruvoGUIBusyInfo::HideAll();
  // The text is copied out of the shared buffer, so the log lock is not kept
  // while the user reads the box and other threads can go on logging.
  const std::string text = ruvoFormatLogText(format, args);
  const char* title = "Error Message";
  long style = wxOK | wxICON_ERROR;
  if (kind == BoxKind::Warning) {
    title = "Warning Message";
    style = wxOK | wxICON_EXCLAMATION;
  } else if (kind == BoxKind::Information) {
    title = "Information";
    style = wxOK | wxICON_INFORMATION;
  }

  if (ruvoCanShowDialogs()) {
    wxMessageBox(wxString::FromUTF8(text), title, style, nullptr);
  } else if (kind == BoxKind::Error) {
    ruvoPrintErrorBlock(text.c_str());
  } else {
    ruvoLogMessage("%s: %s", title, text.c_str());
  }
  ruvoGUIBusyInfo::ShowAll();
}
} // namespace

namespace {
void PrintBlock(const char* title, const char* message)
{
  std::string text = message != nullptr ? message : "";
  if (text.empty() || text.back() != '\n') {
    text += '\n';
  }
  const std::string head = std::string("-----") + title + "-----";
  std::printf("%s\n%s%s\n", head.c_str(), text.c_str(), std::string(head.size(), '-').c_str());
  std::fflush(stdout);
}
} // namespace

void ruvoPrintErrorBlock(const char* message)
{
  PrintBlock("ERROR", message);
}

void ruvoPrintWarningBlock(const char* message)
{
  PrintBlock("WARNING", message);
}

void ruvoShowErrorMessage(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  ShowBox(BoxKind::Error, format, args);
  va_end(args);
}

void ruvoShowWarningMessage(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  ShowBox(BoxKind::Warning, format, args);
  va_end(args);
}

void ruvoShowInformation(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  ShowBox(BoxKind::Information, format, args);
  va_end(args);
}
