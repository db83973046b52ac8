#ifndef ruvoVMEItemTestSupport_h
#define ruvoVMEItemTestSupport_h

// Fixture pieces the data-item tests share.

#include "ruvoEventIO.h"
#include "ruvoIds.h"
#include "ruvoObserver.h"
#include "ruvoTestFolderSupport.h"
#include "ruvoVMEItem.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace ruvoVMETesting {

// A private folder "/tmp/<prefix>.XXXXXX" that is also HOME (with
// XDG_DATA_HOME below it), so that storages and copies keep their temporary
// folders in it; removed, and the variables put back, at the end.
class ItemFolder
{
public:
  explicit ItemFolder(const char* prefix)
  {
    std::string pattern = std::string("/tmp/") + prefix + ".XXXXXX";
    const char* made = ::mkdtemp(&pattern[0]);
    m_Path = made != nullptr ? made : "";
    Save("HOME", m_OldHome, m_HadHome);
    Save("XDG_DATA_HOME", m_OldData, m_HadData);
    ::setenv("HOME", m_Path.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (m_Path + "/.local/share").c_str(), 1);
  }
  ~ItemFolder()
  {
    Restore("HOME", m_OldHome, m_HadHome);
    Restore("XDG_DATA_HOME", m_OldData, m_HadData);
    std::error_code error;
    std::filesystem::remove_all(m_Path, error);
  }
  ItemFolder(const ItemFolder&) = delete;
  ItemFolder& operator=(const ItemFolder&) = delete;

  std::string File(const std::string& name) const { return m_Path + "/" + name; }
  const std::string& Path() const { return m_Path; }

  static void Save(const char* name, std::string& value, bool& had)
  {
    const char* v = std::getenv(name);
    had = v != nullptr;
    value = had ? v : "";
  }
  static void Restore(const char* name, const std::string& value, bool had)
  {
    if (had) {
      ::setenv(name, value.c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

private:
  std::string m_Path;
  std::string m_OldHome;
  std::string m_OldData;
  bool m_HadHome = false;
  bool m_HadData = false;
};

// An item listener that counts data-modified events and answers storage
// requests with `Storage`.
class ItemStorageListener : public ruvoObserver
{
public:
  void OnEvent(ruvoEventBase* event) override
  {
    if (event->GetId() == ruvoVMEItem::VME_ITEM_DATA_MODIFIED) {
      ++ModifiedEvents;
    }
    if (event->GetId() == NODE_GET_STORAGE) {
      if (ruvoEventIO* io = dynamic_cast<ruvoEventIO*>(event)) {
        io->SetStorage(Storage);
      }
    }
  }
  ruvoStorage* Storage = nullptr;
  int ModifiedEvents = 0;
};

} // namespace ruvoVMETesting

#endif
