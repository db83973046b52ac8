/*
 * Works out the user's folders from environment variables, with fallbacks, and creates folders on
 * request. The data and config folders go through XdgFolder, which falls back to a path under
 * GetHome; GetHome in turn tries HOME, then the password database, then "/". The lookups create
 * nothing, so a caller that needs the folder to exist calls MakeFolder.
 */
#include "ruvoUserFolders.h"

#include <cerrno>
#include <cstdlib>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/app.h>

namespace {
std::string StripTrailingSlashes(std::string path)
{
  // The size test keeps the root: "/data//" becomes "/data", but "//" stops at "/".
  while (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  return path;
}

// An XDG variable counts only when it holds an absolute path.
std::string XdgFolder(const char* variable, const char* fallbackUnderHome)
{
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') {
    return StripTrailingSlashes(value);
  }
  std::string home = ruvoUserFolders::GetHome();
  // Clearing a root home gives "/.config" rather than "//.config".
  if (home == "/") {
    home.clear();
  }
  return home + "/" + fallbackUnderHome;
}
}

std::string ruvoUserFolders::GetAppName()
{
  wxAppConsole* app = wxAppConsole::GetInstance();
  if (app != nullptr) {
    const wxString name = app->GetAppName();
    if (!name.empty()) {
      return name.utf8_string();
    }
  }
  return "Quorvel";
}

std::string ruvoUserFolders::GetHome()
{
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    return StripTrailingSlashes(home);
  }
  const passwd* pw = getpwuid(getuid());
  if (pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] != '\0') {
    return StripTrailingSlashes(pw->pw_dir);
  }
  return "/";
}

std::string ruvoUserFolders::GetAppDataFolder()
{
  // Composed here: wxStandardPaths::GetUserDataDir of this wx series gives
  // ~/.<app> whatever the file layout, and it needs an application object.
  return XdgFolder("XDG_DATA_HOME", ".local/share") + "/" + GetAppName();
}

std::string ruvoUserFolders::GetTempFolder()
{
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr && tmp[0] == '/' && IsFolder(tmp)) {
    std::string folder = tmp;
    while (folder.size() > 1 && folder.back() == '/') {
      folder.pop_back();
    }
    return folder;
  }
  return "/tmp";
}

std::string ruvoUserFolders::GetConfigFolder()
{
  return XdgFolder("XDG_CONFIG_HOME", ".config");
}

bool ruvoUserFolders::IsFolder(const std::string& path)
{
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ruvoUserFolders::MakeFolder(const std::string& path)
{
  if (path.empty()) {
    return false;
  }
  std::string::size_type pos = 0;
  while (pos != std::string::npos) {
    // Each pass takes a longer prefix: for "/a/b" the search from 1 finds the slash at 2 and
    // yields "/a", then finds none, so the part is the whole path and the loop ends.
    pos = path.find('/', pos + 1);
    const std::string part = path.substr(0, pos);
    if (part.empty() || part.back() == '/' || IsFolder(part)) {
      continue;
    }
    // EEXIST is let through because another process may have just made the folder; if something
    // else has that name, the final IsFolder returns false.
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      return false;
    }
  }
  return IsFolder(path);
}
