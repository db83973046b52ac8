/*
 * Checks the life of a reader cache's folder on the real file system: Create makes it, the path
 * getters build names inside it, and Remove, a second Create or the end of the object deletes it.
 * Each test works inside a TempFolder declared before its caches, so it outlives them. The last
 * test also changes TMPDIR, which the whole process shares, and has to put it back.
 */
#include "ruvoMeshReaderCache.h"

#include "ruvoMeshTestSupport.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

using ruvoMeshTest::FileExists;
using ruvoMeshTest::TempFolder;
using ruvoMeshTest::WriteText;

TEST(MeshReaderCache, IsAPrivateFolderUnderTheDataFolderRemovedAfterwards)
{
  TempFolder home;
  std::string folder;
  {
    ruvoMeshReaderCache cache("AnsysReaderCache");
    cache.SetDataFolder(home.File("Quorvel/Data"));
    EXPECT_FALSE(cache.IsCreated());
    ASSERT_EQ(cache.Create(), 0);
    folder = cache.GetFolder();
    // rfind from position 0 can match only at the start, so 0 means the folder begins with this
    // prefix; the rest of the name is left open.
    EXPECT_EQ(folder.rfind(home.File("Quorvel/Data/quorvel-AnsysReaderCache-"), 0), 0u) << folder;
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(cache.GetFilePath("nodes.lis"), folder + "/nodes.lis");
    EXPECT_EQ(cache.GetPartElementsFilePath(12), folder + "/elements_part12.lis");
    EXPECT_EQ(cache.GetPartElementsFilePath(12, 10), folder + "/elements_part12_10.lis");
    EXPECT_EQ(cache.GetPartNodesFilePath(0), folder + "/nodes_part0.lis");
    ASSERT_TRUE(WriteText(cache.GetFilePath("nodes.lis"), "1 0 0 0\n"));
    ASSERT_TRUE(WriteText(cache.GetPartElementsFilePath(0), "1 1 1 1 1\n"));
  }
  // The cache went with the block above, taking its folder and the two files written there, while
  // the data folder stays.
  EXPECT_FALSE(FileExists(folder));
  EXPECT_TRUE(FileExists(home.File("Quorvel/Data")));
}

TEST(MeshReaderCache, TwoCachesNeverShareAFolder)
{
  TempFolder home;
  ruvoMeshReaderCache first("AbaqusReaderCache");
  ruvoMeshReaderCache second("AbaqusReaderCache");
  first.SetDataFolder(home.Path());
  second.SetDataFolder(home.Path());
  ASSERT_EQ(first.Create(), 0);
  ASSERT_EQ(second.Create(), 0);
  EXPECT_NE(first.GetFolder(), second.GetFolder());
  // A second Create replaces the folder made before.
  const std::string old = first.GetFolder();
  ASSERT_EQ(first.Create(), 0);
  EXPECT_FALSE(FileExists(old));
  first.Remove();
  EXPECT_FALSE(first.IsCreated());
  EXPECT_TRUE(FileExists(second.GetFolder()));
}

TEST(MeshReaderCache, DataFolderThatCannotBeMadeFails)
{
  TempFolder home;
  // A regular file as parent makes the data folder impossible to create, whatever the user's
  // rights.
  ASSERT_TRUE(WriteText(home.File("plainfile"), "x"));
  ruvoTestLog log;
  ruvoMeshReaderCache cache("AnsysReaderCache");
  cache.SetDataFolder(home.File("plainfile/Data"));
  EXPECT_EQ(cache.Create(), 1);
  EXPECT_TRUE(log.Contains("Cloud not create \"Data\" Directory"));
  EXPECT_FALSE(cache.IsCreated());
  EXPECT_EQ(nullptr,
            ruvoMeshReaderCache::CreateIn("AnsysReaderCache", home.File("plainfile/Data")));
}

TEST(MeshReaderCache, DefaultDataFolderIsTheSystemTemporaryFolder)
{
  TempFolder tmp;
  const char* old = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer getenv returned.
  const std::string saved = old ? old : "";
  setenv("TMPDIR", tmp.Path().c_str(), 1);
  ruvoMeshReaderCache cache("Abaqus");
  EXPECT_EQ(tmp.Path(), ruvoMeshReaderCache::GetDefaultDataFolder());
  // EXPECT, not ASSERT: an early return would skip restoring TMPDIR below.
  EXPECT_EQ(0, cache.Create());
  const std::string folder = cache.GetFolder();
  EXPECT_EQ(0u, folder.rfind(tmp.Path() + "/quorvel-Abaqus-", 0)) << folder;
  cache.Remove();
  // An empty data folder keeps the default one.
  auto made = ruvoMeshReaderCache::CreateIn("Abaqus", "");
  EXPECT_NE(nullptr, made);
  if (made) {
    EXPECT_EQ(0u, made->GetFolder().rfind(tmp.Path() + "/quorvel-Abaqus-", 0));
  }
  made.reset();
  // The pointer tells an unset TMPDIR from an empty one, which saved cannot.
  if (old) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}
