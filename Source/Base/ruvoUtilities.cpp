/*
 * Rounds and compares numbers, hands out preset colours, and runs the file dialogs and the
 * retrying file open. The dialog functions share one path: they give up when dialogs are not
 * allowed, turn UTF-8 into wx strings, show the dialog modally and pass the choice to
 * ruvoSetLastUserFolder, which writes the key ruvoGetLastUserFolder reads. They do not read that
 * key themselves, so a caller wanting to start there passes the folder in. The yield flag and the
 * colour counter are plain statics without a lock.
 */
#include "ruvoUtilities.h"

#include "ruvoGetFrame.h"
#include "ruvoLog.h"
#include "ruvoSettingsStore.h"
#include "ruvoTextMode.h"
#include "ruvoUserFolders.h"

#include <cmath>

#include <sys/stat.h>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

// After wx/msgdlg.h, which it needs.
#include <wx/generic/msgdlgg.h>

namespace {
const char* const kDialogName = "filedlg";
const char* const kLastUserFolderKey = "/LastUserFolder";

// Products at or beyond these magnitudes carry no fraction.
constexpr double kDoubleIntegral = 4503599627370496.0; // 2^52
constexpr double kFloatIntegral = 8388608.0;           // 2^23

// Moves half a unit away from zero and drops the fraction: 2.5 becomes 3 and -2.5 becomes -3.
// Callers keep the product below 2^52, where a double can still hold the added half.
double RoundProduct(double product)
{
  return std::trunc(product >= 0 ? product + 0.5 : product - 0.5);
}

std::string Text(const char* s)
{
  return s ? s : "";
}

// The folder part of a path: everything before the last '/', "/" for a
// path directly under the root, empty without a '/'.
std::string FolderPart(const std::string& path)
{
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) {
    return std::string();
  }
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The part after the last '/': the whole path when there is none, empty when the path ends in one.
std::string NamePart(const std::string& path)
{
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

wxString Wildcard(const char* wildcard)
{
  const wxString own = wxString::FromUTF8(Text(wildcard));
  // wx expects pairs of description and pattern split by '|', so an empty wildcard must not leave
  // a leading bar.
  return own.empty() ? wxString("All Files (*.*)|*.*") : own + "|All Files (*.*)|*.*";
}

// The native dialog does not take the name from its constructor.
void Name(wxFileDialog& dialog)
{
  dialog.SetName(kDialogName);
}

std::string FromWx(const wxString& s)
{
  return s.utf8_string();
}
} // namespace

float ruvoRoundToDecimals(float x, int n)
{
  const double scale = std::pow(10.0, n);
  // An extreme n makes the scale useless: 400 overflows to infinity and -400 underflows to 0,
  // which would then be a divisor. A modest negative n is fine: 17 with n = -1 gives 20.
  if (!(scale > 0) || !std::isfinite(scale)) {
    return x;
  }
  // Narrowing to float before rounding absorbs the error of the float input. 1.005f is really
  // 1.00499999..., and its product with 100 is 100.4999995; as a float that is 100.5, so the
  // result is 1.01 and not 1.
  const float product = static_cast<float>(x * scale);
  if (!std::isfinite(product) || std::fabs(product) >= kFloatIntegral) {
    return x;
  }
  return static_cast<float>(RoundProduct(product) / scale);
}

double ruvoRoundToPrecision(double x, int n)
{
  const double scale = std::pow(10.0, n);
  if (!(scale > 0) || !std::isfinite(scale)) {
    return x;
  }
  // No narrowing here: 1.005 with n = 2 gives 100.49999999999999 and so 1, unlike the float form.
  const double product = x * scale;
  if (!std::isfinite(product) || std::fabs(product) >= kDoubleIntegral) {
    return x;
  }
  return RoundProduct(product) / scale;
}

bool ruvoNearlyEqual(double a, double b)
{
  // For a = 1000 the allowed gap is 1e-12. Swapping the arguments changes the tolerance slightly,
  // which can decide a borderline case.
  return std::fabs(a - b) <= std::fabs(a / 1e15);
}

double ruvoWithoutZeroSign(double value)
{
  // -0.0 compares equal to 0, so the literal replaces it; NaN fails the comparison and passes
  // through.
  return value == 0 ? 0.0 : value;
}

void ruvoYield()
{
  // Handlers run by Yield may call back into this function; the flag makes such a nested call
  // return.
  static bool yielding = false;
  if (!wxTheApp || yielding) {
    return;
  }
  yielding = true;
  wxTheApp->Yield(true);
  yielding = false;
}

ruvoPresetColour ruvoNextPresetColour()
{
  static const ruvoPresetColour table[16] = {
    { 229, 166, 215, 255 }, { 224, 86, 86, 255 },  { 224, 143, 87, 255 },  { 224, 198, 87, 255 },
    { 198, 224, 87, 255 },  { 143, 224, 87, 255 }, { 87, 224, 87, 255 },   { 87, 224, 143, 255 },
    { 87, 224, 198, 255 },  { 88, 199, 195, 255 }, { 87, 224, 198, 255 },  { 88, 88, 225, 255 },
    { 140, 88, 225, 255 },  { 196, 88, 225, 255 }, { 225, 188, 199, 255 }, { 224, 87, 143, 255 },
  };
  static int counter = 117;
  // Since 13 shares no factor with 16, stepping from index to (index + 1) * 13 % 16 visits all 16
  // entries before repeating. The start value 117 gives index 1, then 10, 15, 0 and so on.
  const int index = (counter * 13) % 16;
  counter = index + 1;
  return table[index];
}

std::string ruvoGetAppDataDirectory()
{
  return ruvoUserFolders::GetAppDataFolder();
}

std::string ruvoGetDocumentsDirectory()
{
  std::string home = ruvoUserFolders::GetHome();
  // Without this a home of "/" would give "//Documents".
  if (home == "/") {
    home.clear();
  }
  return home + "/Documents";
}

std::string ruvoGetLastUserFolder()
{
  wxString folder;
  if (ruvoSettingsStore().Read(kLastUserFolderKey, &folder)) {
    return FromWx(folder);
  }
  return ruvoGetDocumentsDirectory();
}

void ruvoSetLastUserFolder(const char* path)
{
  const std::string p = Text(path);
  if (p.empty()) {
    return;
  }
  std::string folder = p;
  // For "/data/scan.vtk", which is not a folder, "/data" is tried next. When neither is a folder
  // the stored value stays as it was.
  if (!ruvoUserFolders::IsFolder(folder)) {
    folder = FolderPart(p);
    if (!ruvoUserFolders::IsFolder(folder)) {
      return;
    }
  }
  ruvoSettingsStore().Write(kLastUserFolderKey, wxString::FromUTF8(folder));
}

std::string ruvoGetOpenFile(const char* initial,
                            const char* wildcard,
                            const char* message,
                            wxWindow* parent)
{
  if (!ruvoCanShowDialogs()) {
    return std::string();
  }
  const std::string start = Text(initial);
  const std::string folder = ruvoUserFolders::IsFolder(start) ? start : FolderPart(start);
  wxFileDialog dialog(parent,
                      wxString::FromUTF8(Text(message)),
                      wxString::FromUTF8(folder),
                      wxEmptyString,
                      Wildcard(wildcard),
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST,
                      wxDefaultPosition,
                      wxDefaultSize,
                      kDialogName);
  Name(dialog);
  // Cancelling gives the same empty text as text mode, so a caller cannot tell the two apart.
  if (dialog.ShowModal() != wxID_OK) {
    return std::string();
  }
  const std::string chosen = FromWx(dialog.GetPath());
  ruvoSetLastUserFolder(chosen.c_str());
  return chosen;
}

void ruvoGetOpenMultiFiles(const char* initialFolder,
                           const char* wildcard,
                           std::vector<std::string>& files,
                           const char* message,
                           wxWindow* parent)
{
  if (!ruvoCanShowDialogs()) {
    return;
  }
  wxFileDialog dialog(parent,
                      wxString::FromUTF8(Text(message)),
                      wxString::FromUTF8(Text(initialFolder)),
                      wxEmptyString,
                      Wildcard(wildcard),
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE,
                      wxDefaultPosition,
                      wxDefaultSize,
                      kDialogName);
  Name(dialog);
  if (dialog.ShowModal() != wxID_OK) {
    return;
  }
  wxArrayString paths;
  dialog.GetPaths(paths);
  for (const wxString& path : paths) {
    files.push_back(FromWx(path));
  }
  // The first path alone sets the remembered folder; the check keeps paths[0] from being read on
  // an empty list.
  if (!paths.empty()) {
    ruvoSetLastUserFolder(FromWx(paths[0]).c_str());
  }
}

std::string ruvoGetSaveFile(const char* initial,
                            const char* wildcard,
                            const char* message,
                            wxWindow* parent,
                            bool overwritePrompt)
{
  if (!ruvoCanShowDialogs()) {
    return std::string();
  }
  const std::string start = Text(initial);
  std::string folder = start;
  std::string name = "NewFile";
  if (!ruvoUserFolders::IsFolder(start)) {
    folder = FolderPart(start);
    const std::string own = NamePart(start);
    // The dot must have text on both sides: "scan.vtk" is kept, while "scan", "scan." and ".scan"
    // fall back to "NewFile".
    const std::string::size_type dot = own.rfind('.');
    if (dot != std::string::npos && dot > 0 && dot + 1 < own.size()) {
      name = own;
    }
  }
  long style = wxFD_SAVE;
  if (overwritePrompt) {
    style |= wxFD_OVERWRITE_PROMPT;
  }
  wxFileDialog dialog(parent,
                      wxString::FromUTF8(Text(message)),
                      wxString::FromUTF8(folder),
                      wxString::FromUTF8(name),
                      Wildcard(wildcard),
                      style,
                      wxDefaultPosition,
                      wxDefaultSize,
                      kDialogName);
  Name(dialog);
  if (dialog.ShowModal() != wxID_OK) {
    return std::string();
  }
  const std::string chosen = FromWx(dialog.GetPath());
  ruvoSetLastUserFolder(chosen.c_str());
  return chosen;
}

FILE* ruvoOpenFileWithRetry(const char* path, const char* mode)
{
  if (path == nullptr || path[0] == '\0' || mode == nullptr) {
    return nullptr;
  }
  struct stat st;
  // Retrying cannot help a read of a file that is not there. Other modes skip this test because
  // "w" and "a" create the file.
  if (mode[0] == 'r' && stat(path, &st) != 0) {
    return nullptr;
  }
  const std::string p = path;
  const std::string text = "File: " + NamePart(p) + "\nIn: " + FolderPart(p) +
                           "\n\nThe file can be opened in another application.\n\nTry Again ?";
  for (;;) {
    // Each pass tries to open before it asks, so the box appears only after a failure. The caller
    // owns the returned stream and must close it.
    if (FILE* file = std::fopen(path, mode)) {
      return file;
    }
    if (!ruvoCanShowDialogs()) {
      ruvoPrintErrorBlock(text.c_str());
      return nullptr;
    }
    // The generic box runs wx's own modal loop (the native GTK one does
    // not), so it behaves the same under any toolkit theme and can be
    // answered from the event loop.
    wxGenericMessageDialog box(ruvoGetFrame(),
                               wxString::FromUTF8(text),
                               wxGetTranslation("File opening failed."),
                               wxYES_NO | wxICON_QUESTION);
    if (box.ShowModal() != wxID_YES) {
      return nullptr;
    }
  }
}
