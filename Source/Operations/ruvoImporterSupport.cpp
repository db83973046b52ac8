/*
 * Small helpers for importers: they show an error as a box or on the console, depending on test
 * mode and on whether dialogs may open, run a one-file import from file choice to result code, and
 * release the nodes an importer made.
 */
#include "ruvoImporterSupport.h"

#include "ruvoGUIBusyInfo.h"
#include "ruvoIds.h"
#include "ruvoLog.h"
#include "ruvoString.h"
#include "ruvoTextMode.h"
#include "ruvoUtilities.h"
#include "ruvoVME.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <string>

namespace {

const char* g_VTKIcon[] = { "11 11 2 1",   ". c None",    "# c #1f4e8c", "...........",
                            "#.#.###.#.#", "#.#..#..#.#", "#.#..#..##.", "#.#..#..#.#",
                            ".#...#..#.#", "...........", "###########", "...........",
                            "###########", "..........." };

} // namespace

wxString ruvoImporterTranslate(const char* text)
{
  return wxGetTranslation(wxString::FromUTF8(text));
}

void ruvoImporterReportIOError(const char* message, bool testMode)
{
  if (!testMode && ruvoCanShowDialogs()) {
    // The busy display is hidden while the modal box is open and comes back once the user has
    // closed it.
    ruvoGUIBusyInfo::HideAll();
    wxMessageBox(ruvoImporterTranslate(message),
                 ruvoImporterTranslate("I/O Error"),
                 wxOK | wxICON_ERROR,
                 nullptr);
    ruvoGUIBusyInfo::ShowAll();
  } else {
    ruvoPrintErrorBlock(ruvoImporterTranslate(message).utf8_string().c_str());
  }
}

void ruvoImporterShowErrorBox(const char* message)
{
  const wxString text = ruvoImporterTranslate(message ? message : "");
  if (ruvoCanShowDialogs()) {
    wxMessageBox(text, wxGetTranslation("Error"), wxOK | wxICON_ERROR, nullptr);
  } else {
    ruvoPrintErrorBlock(text.utf8_string().c_str());
  }
}

void ruvoImporterShowError(const char* message, bool testMode)
{
  if (testMode) {
    std::printf("%s\n", ruvoImporterTranslate(message ? message : "").utf8_string().c_str());
    std::fflush(stdout);
  } else {
    ruvoImporterShowErrorBox(message);
  }
}

int ruvoImporterRunOnFile(ruvoString& file,
                          const char* folder,
                          const char* wildcard,
                          const char* title,
                          bool testMode,
                          const std::function<int()>& import)
{
  if (file.IsEmpty()) {
    // The chosen name is stored in the caller's `file`, which is where `import` can find it, as
    // the callback takes no arguments.
    file = ruvoGetOpenFile(folder, wildcard, ruvoImporterTranslate(title).utf8_string().c_str());
  }
  if (file.IsEmpty()) {
    return OP_RUN_CANCEL;
  }
  if (import() == 0) {
    return OP_RUN_OK;
  }
  // In test mode or without dialogs nothing is printed here; the result code alone tells of the
  // failure.
  if (!testMode && ruvoCanShowDialogs()) {
    ruvoImporterReportIOError("Unsupported file format", testMode);
  }
  return OP_RUN_CANCEL;
}

void ruvoImporterReleaseNode(ruvoVME* node, ruvoVME*& output, void* owner)
{
  if (node != nullptr) {
    if (output == node) {
      // Cleared before the reference is dropped, since UnRegister may delete the node and would
      // leave `output` dangling.
      output = nullptr;
    }
    node->UnRegister(owner);
  }
}

const char** ruvoVTKFileIcon()
{
  return g_VTKIcon;
}
