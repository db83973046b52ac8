#include "ruvoSettingsStore.h"

#include "ruvoUserFolders.h"

#include <memory>
#include <mutex>

#include <wx/fileconf.h>
#include <wx/strconv.h>

namespace {
// A file config that writes itself out after every change.
class FlushingConfig : public wxFileConfig
{
public:
  // The path is absolute already: "relative" keeps wxFileConfig from asking
  // wxStandardPaths for a folder to prepend, which needs an application.
  FlushingConfig(const wxString& appName, const wxString& localFile)
    : wxFileConfig(appName,
                   wxEmptyString,
                   localFile,
                   wxEmptyString,
                   wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_RELATIVE_PATH,
                   wxConvUTF8)
  {
    SetUmask(0077);
  }

  bool RenameEntry(const wxString& oldName, const wxString& newName) override
  {
    return Saved(wxFileConfig::RenameEntry(oldName, newName));
  }
  bool RenameGroup(const wxString& oldName, const wxString& newName) override
  {
    return Saved(wxFileConfig::RenameGroup(oldName, newName));
  }
  bool DeleteEntry(const wxString& key, bool groupIfEmptyAlso = true) override
  {
    return Saved(wxFileConfig::DeleteEntry(key, groupIfEmptyAlso));
  }
  bool DeleteGroup(const wxString& key) override { return Saved(wxFileConfig::DeleteGroup(key)); }

protected:
  bool DoWriteString(const wxString& key, const wxString& value) override
  {
    return Saved(wxFileConfig::DoWriteString(key, value));
  }
  bool DoWriteLong(const wxString& key, long value) override
  {
    return Saved(wxFileConfig::DoWriteLong(key, value));
  }
  bool DoWriteBinary(const wxString& key, const wxMemoryBuffer& buf) override
  {
    return Saved(wxFileConfig::DoWriteBinary(key, buf));
  }

private:
  bool Saved(bool changed)
  {
    if (!changed) {
      return false;
    }
    ruvoUserFolders::MakeFolder(ruvoUserFolders::GetConfigFolder());
    return Flush();
  }
};

std::mutex g_StoreMutex;
// Never destroyed at exit: every change is already on disk, and wx may be
// shut down before static clean-up runs.
FlushingConfig* g_Store = nullptr;
}

std::string ruvoSettingsStorePath()
{
  return ruvoUserFolders::GetConfigFolder() + "/" + ruvoUserFolders::GetAppName() + ".conf";
}

wxConfigBase& ruvoSettingsStore()
{
  std::lock_guard<std::mutex> lock(g_StoreMutex);
  if (g_Store == nullptr) {
    g_Store = new FlushingConfig(wxString::FromUTF8(ruvoUserFolders::GetAppName()),
                                 wxString::FromUTF8(ruvoSettingsStorePath()));
  }
  return *g_Store;
}

void ruvoSettingsStoreReset()
{
  std::lock_guard<std::mutex> lock(g_StoreMutex);
  delete g_Store;
  g_Store = nullptr;
}
