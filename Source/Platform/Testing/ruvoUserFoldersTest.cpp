/*
 * Tests the per-user folders and the settings store against a throwaway home. The fixture points
 * HOME at a new temporary folder, clears the two XDG variables and resets the store, so no test
 * sees real settings or those of another test. The tests then change the variables, check
 * permission bits, and reset the store to read back what reached the disk.
 */
#include "ruvoUserFolders.h"
#include "ruvoSettingsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <stdlib.h>
#include <sys/stat.h>

#include <wx/config.h>

namespace fs = std::filesystem;

namespace {
// A private HOME without XDG overrides, and a fresh settings store.
class PrivateHome : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/ruvoHomeXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Home = pattern;
    const char* home = getenv("HOME");
    // Copied before setenv, which may invalidate the pointer from getenv.
    m_OldHome = home ? home : "";
    setenv("HOME", m_Home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    ruvoSettingsStoreReset();
  }
  void TearDown() override
  {
    // The store is dropped while its folder still exists and HOME still points there.
    ruvoSettingsStoreReset();
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", m_OldHome.c_str(), 1);
    fs::remove_all(m_Home);
  }

  static int Mode(const fs::path& p)
  {
    struct stat st;
    // Keeps only the permission bits; -1 for a path that cannot be read equals no mode, so the
    // comparison fails.
    return stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  }

  fs::path m_Home;
  std::string m_OldHome;
};
} // namespace

TEST_F(PrivateHome, FoldersFollowXdgAndIgnoreRelativeOverrides)
{
  // No application object in this program.
  EXPECT_EQ(ruvoUserFolders::GetAppName(), "Quorvel");
  EXPECT_EQ(ruvoUserFolders::GetHome(), m_Home.string());
  EXPECT_EQ(ruvoUserFolders::GetAppDataFolder(), m_Home.string() + "/.local/share/Quorvel");
  EXPECT_EQ(ruvoUserFolders::GetConfigFolder(), m_Home.string() + "/.config");

  // The trailing slash must not be doubled in the result.
  setenv("XDG_DATA_HOME", (m_Home / "data/").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (m_Home / "conf").c_str(), 1);
  EXPECT_EQ(ruvoUserFolders::GetAppDataFolder(), (m_Home / "data" / "Quorvel").string());
  EXPECT_EQ(ruvoUserFolders::GetConfigFolder(), (m_Home / "conf").string());
  // A relative path and an empty value both count as unset, so the defaults under HOME return.
  setenv("XDG_DATA_HOME", "relative", 1);
  setenv("XDG_CONFIG_HOME", "", 1);
  EXPECT_EQ(ruvoUserFolders::GetAppDataFolder(), m_Home.string() + "/.local/share/Quorvel");
  EXPECT_EQ(ruvoUserFolders::GetConfigFolder(), m_Home.string() + "/.config");
}

TEST_F(PrivateHome, MakeFolderCreatesMissingParentsPrivately)
{
  const fs::path deep = m_Home / "a" / "b" / "c";
  EXPECT_TRUE(ruvoUserFolders::MakeFolder(deep.string() + "/"));
  EXPECT_TRUE(ruvoUserFolders::IsFolder(deep.string()));
  // The parents made on the way must be as private as the last folder.
  EXPECT_EQ(Mode(m_Home / "a"), 0700);
  EXPECT_EQ(Mode(deep), 0700);
  EXPECT_TRUE(ruvoUserFolders::MakeFolder(deep.string())); // exists: fine

  // The temporary stream closes at the end of this statement, so a regular file stands where the
  // next call needs a folder.
  std::ofstream(m_Home / "file") << "x";
  EXPECT_FALSE(ruvoUserFolders::MakeFolder((m_Home / "file" / "sub").string()));
  EXPECT_FALSE(ruvoUserFolders::MakeFolder(""));
  EXPECT_FALSE(ruvoUserFolders::IsFolder((m_Home / "file").string()));
}

TEST_F(PrivateHome, SettingsPersistAtOnceInOnePrivateFileApartFromTheData)
{
  const fs::path file = m_Home / ".config" / "Quorvel.conf";
  EXPECT_EQ(ruvoSettingsStorePath(), file.string());
  wxConfigBase& store = ruvoSettingsStore();
  EXPECT_EQ(&store, &ruvoSettingsStore()); // one store for every user

  EXPECT_TRUE(store.Write("/Importer Dicom/AcquisitionNumberStrategy", 0L));
  // The two escaped bytes are one non-ASCII character in UTF-8, which must survive the trip
  // through the file.
  EXPECT_TRUE(store.Write("/Text", wxString::FromUTF8("caf\xc3\xa9")));
  EXPECT_TRUE(store.Write("/Number", 0.25));
  // Written without a flush, into a private file in a private folder.
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(Mode(file), 0600);
  EXPECT_EQ(Mode(file.parent_path()), 0700);
  EXPECT_FALSE(fs::exists(m_Home / ".local" / "share" / "Quorvel" / "Quorvel.conf"));

  // A new store (a new run) reads the values back.
  ruvoSettingsStoreReset();
  wxConfigBase& again = ruvoSettingsStore();
  // Starts at -1, so a Read that stores nothing cannot pass for the saved 0.
  long strategy = -1;
  EXPECT_TRUE(again.Read("/Importer Dicom/AcquisitionNumberStrategy", &strategy));
  EXPECT_EQ(strategy, 0);
  EXPECT_EQ(again.Read("/Text", wxString()).utf8_string(), "caf\xc3\xa9");
  EXPECT_DOUBLE_EQ(again.ReadDouble("/Number", 0), 0.25);

  EXPECT_TRUE(again.DeleteEntry("/Text"));
  // Reset again, so the check sees the file's contents and not the memory of the store that
  // deleted the entry.
  ruvoSettingsStoreReset();
  EXPECT_FALSE(ruvoSettingsStore().HasEntry("/Text"));
}
