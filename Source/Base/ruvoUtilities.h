#ifndef ruvoUtilities_h
#define ruvoUtilities_h

#include <cstdio>
#include <string>
#include <vector>

class wxWindow;

// Free helpers shared across the framework: rounding, the tolerant equality
// of poses, bounds and time stamps, the zero a message writes, the cycle of
// preset colours, the user's folders and the last folder chosen in a file
// dialog (kept in the settings store, ruvoSettingsStore.h), the file dialogs
// and a file open that offers a retry. Texts are UTF-8; paths use '/'.

// Rounds x to n decimals, halves away from zero (x * 10^n, plus or minus
// 0.5, the fraction dropped, divided by 10^n). The float form works through
// a float product. A product too large to carry a fraction, or not finite,
// gives x unchanged.
float ruvoRoundToDecimals(float x, int n);
double ruvoRoundToPrecision(double x, int n);

// True when |a - b| <= |a / 1e15|: relative to the first value only, so 0
// equals only 0 and NaN equals nothing.
bool ruvoNearlyEqual(double a, double b);

// `value` as a message writes it: a zero of either sign is 0, since the sign
// of a zero says nothing there; every other value is unchanged.
double ruvoWithoutZeroSign(double value);

// Lets the widget library process its pending events once, without
// waiting. Nothing when no application object exists or a yield is in
// progress (a call from inside a yield returns at once).
void ruvoYield();

// An opaque colour of the preset cycle.
struct ruvoPresetColour
{
  unsigned char Red;
  unsigned char Green;
  unsigned char Blue;
  unsigned char Alpha;
};
// The next colour of the 16-colour cycle (process-wide, no lock).
ruvoPresetColour ruvoNextPresetColour();

// The application's per-user data folder (~/.local/share/<app name>), with
// no trailing separator; neither checked nor created.
std::string ruvoGetAppDataDirectory();
// The user's home folder followed by "/Documents".
std::string ruvoGetDocumentsDirectory();

// The folder stored under "LastUserFolder" in the settings store, or the
// documents folder when none was stored.
std::string ruvoGetLastUserFolder();
// Stores the path when it is a folder, else its folder part when that is an
// existing folder; nothing for an empty path or a missing folder.
void ruvoSetLastUserFolder(const char* path);

// Modal file dialogs named "filedlg". Each appends "|All Files (*.*)|*.*" to
// the wildcard and remembers the chosen folder. When no dialog may be shown
// (text mode, no GUI) they open nothing and give the empty text.
// Open: starts in `initial` when it is a folder, else in its folder part.
std::string ruvoGetOpenFile(const char* initial,
                            const char* wildcard,
                            const char* message = "Open File",
                            wxWindow* parent = nullptr);
// Several files; the chosen paths are appended to `files` (left as it was
// on cancel).
void ruvoGetOpenMultiFiles(const char* initialFolder,
                           const char* wildcard,
                           std::vector<std::string>& files,
                           const char* message = "Open Files",
                           wxWindow* parent = nullptr);
// Save: starts in the folder of `initial` (or in it, when it is a folder)
// with its name preset when it has a name and an extension, else "NewFile".
std::string ruvoGetSaveFile(const char* initial,
                            const char* wildcard,
                            const char* message = "Save File",
                            wxWindow* parent = nullptr,
                            bool overwritePrompt = true);

// Opens `path` with the C library's `mode`. A read mode (one beginning with
// 'r') on a missing file gives null at once. While opening fails a yes/no
// box offers a retry; when no box may be shown the console error block is
// printed instead and null returned.
FILE* ruvoOpenFileWithRetry(const char* path, const char* mode);

#endif
