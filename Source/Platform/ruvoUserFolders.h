#ifndef ruvoUserFolders_h
#define ruvoUserFolders_h

#include <string>

// The user's folders, following the XDG base-directory layout. Paths are
// UTF-8, use '/' and carry no trailing separator. Nothing here creates a
// folder except MakeFolder.
namespace ruvoUserFolders {
// The application name: the running application object's name when there
// is one, else "Quorvel".
std::string GetAppName();

// The user's home folder ($HOME, else the password database).
std::string GetHome();

// The per-user data folder of the application: $XDG_DATA_HOME (when it is
// an absolute path) or ~/.local/share, followed by the application name.
std::string GetAppDataFolder();

// The per-user settings folder: $XDG_CONFIG_HOME (when absolute) or
// ~/.config. The settings file lies directly in it, beside (never inside)
// the data folders.
std::string GetConfigFolder();

// Creates `path` and any missing parent folders with mode 0700; folders
// that exist are left as they are. True when `path` is a folder afterwards.
bool MakeFolder(const std::string& path);

// Whether `path` names an existing folder.
bool IsFolder(const std::string& path);

// The system folder for temporary files: $TMPDIR when it names a folder,
// else /tmp. Private folders of a run are made in it (mkdtemp), so nothing
// lingers in the user's folders.
std::string GetTempFolder();
}

#endif
