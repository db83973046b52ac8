/*
 * Checks that unpacking an archive puts its files into a new folder beside the archive, reports
 * the outcome through a result value and can be undone completely. Each test builds its archive in
 * a temporary folder, usually with WriteZip, calls ExtractZipArchive and compares names and bytes.
 * RemoveExtractedFiles then takes the returned list and removes the files together with their
 * folder. Several tests compare Tree before and after to show that nothing else was left or
 * changed.
 */
#include "ruvoZipUtility.h"

#include "ruvoTestFolderSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/wfstream.h>
#include <wx/zipstrm.h>

namespace {
using ruvoVMETesting::ReadFile;
using ruvoVMETesting::ruvoTestFolderFixture;
using ruvoVMETesting::WriteFile;

typedef std::vector<std::pair<std::string, std::string>> Entries;

class ZipUtilityTest : public ruvoTestFolderFixture
{
protected:
  ZipUtilityTest()
    : ruvoTestFolderFixture("ruvoZipTest")
  {
  }

  // Writes a zip archive as the data vector does; `stored` writes the
  // entries uncompressed.
  void WriteZip(const std::string& path, const Entries& entries, bool stored = false)
  {
    wxFFileOutputStream file(wxString::FromUTF8(path), "wb");
    ASSERT_TRUE(file.IsOk());
    // Level 0 stores the bytes as they are and -1 asks for the default compression. Entry names
    // are written as UTF-8.
    wxZipOutputStream zip(file, stored ? 0 : -1, wxConvUTF8);
    for (const auto& entry : entries) {
      ASSERT_TRUE(zip.PutNextEntry(wxString::FromUTF8(entry.first)));
      zip.Write(entry.second.data(), entry.second.size());
    }
    // The zip stream is closed before the file, because closing it writes the archive's directory
    // to the file.
    ASSERT_TRUE(zip.Close());
    ASSERT_TRUE(file.Close());
  }

  // Every path below the test folder.
  std::set<std::string> Tree() const
  {
    // nftw takes a plain function pointer, so the lambda cannot capture anything and reaches the
    // set through this static pointer. It is valid only during the call. The test folder itself is
    // in the result as well.
    static std::set<std::string>* found;
    std::set<std::string> result;
    found = &result;
    nftw(
      m_Folder.c_str(),
      [](const char* path, const struct stat*, int, struct FTW*) {
        found->insert(path);
        return 0;
      },
      16,
      FTW_PHYS);
    return result;
  }

  static std::string Folder(const ruvoString& path)
  {
    std::string p = path.GetCStr();
    return p.substr(0, p.find_last_of('/'));
  }
  static std::string Name(const ruvoString& path) { return ruvoString::BaseName(path.GetCStr()); }
};

// The length is given because the text holds a zero byte after the first 27 characters, where a
// plain C string would end: 27 + 3 + 6 = 36.
const std::string VTK_BYTES("# vtk DataFile Version 3.0\n\0\1\2binary", 36);
} // namespace

TEST_F(ZipUtilityTest, RootEntriesGoIntoAPrivateFolderLeavingTheDocumentFolderAlone)
{
  WriteZip(Path("scene.7.zvtk"), { { "scene.12.vtk", VTK_BYTES }, { "scene.13.vtk", "second" } });
  // A file of the same name as an entry beside the archive is never touched.
  WriteFile(Path("scene.12.vtk"), "user file");

  // Starts at -1, which is neither of the expected results 0 and 1, so a value that was never
  // written shows up.
  int result = -1;
  std::vector<ruvoString> files = ExtractZipArchive(Path("scene.7.zvtk"), &result);
  EXPECT_EQ(0, result);
  ASSERT_EQ(2u, files.size());
  EXPECT_EQ("scene.12.vtk", Name(files[0]));
  EXPECT_EQ("scene.13.vtk", Name(files[1]));
  EXPECT_EQ(VTK_BYTES, ReadFile(files[0].GetCStr()));
  EXPECT_EQ("second", ReadFile(files[1].GetCStr()));
  EXPECT_EQ("user file", ReadFile(Path("scene.12.vtk")));

  const std::string folder = Folder(files[0]);
  EXPECT_EQ(folder, Folder(files[1]));
  EXPECT_NE(m_Folder, folder);
  EXPECT_EQ(m_Folder, folder.substr(0, folder.find_last_of('/')));
  struct stat st;
  ASSERT_EQ(0, stat(folder.c_str(), &st));
  // Only the owner may read, write or enter the folder.
  EXPECT_EQ(0700u, st.st_mode & 0777u);

  RemoveExtractedFiles(files);
  EXPECT_NE(0, access(folder.c_str(), F_OK));
  EXPECT_EQ((std::set<std::string>{ m_Folder, Path("scene.7.zvtk"), Path("scene.12.vtk") }),
            Tree());
}

TEST_F(ZipUtilityTest, EntriesInAFolderNamedLikeTheArchiveWinOverRootEntries)
{
  // The archive scene.7.zvtk goes with the folder scene.7. Only entries directly in it are taken,
  // in archive order: the root, the other folder and the deeper level are left out, so 2 of 5
  // remain.
  WriteZip(Path("scene.7.zvtk"),
           { { "root.vtk", "root" },
             { "scene.7/scene.1.vtk", "one" },
             { "other/scene.2.vtk", "elsewhere" },
             { "scene.7/deeper/scene.3.vtk", "deeper" },
             { "scene.7/scene.4.vtk", "four" } });
  std::vector<ruvoString> files = ExtractZipArchive(Path("scene.7.zvtk"));
  ASSERT_EQ(2u, files.size());
  EXPECT_EQ("scene.1.vtk", Name(files[0]));
  EXPECT_EQ("four", ReadFile(files[1].GetCStr()));
  RemoveExtractedFiles(files);
}

TEST_F(ZipUtilityTest, EntryNamesNeverLeadOutOfThePrivateFolder)
{
  // The archive lies one level down, so a file written outside its folder would still land inside
  // the test folder and show up in Tree.
  mkdir(Path("doc").c_str(), 0700);
  WriteZip(Path("doc/a.zvtk"),
           { { "../escape.vtk", "up" },
             { "/etc/abs.vtk", "absolute" },
             { "sub/../../up.vtk", "dots" },
             { "ok.vtk", "fine" },
             { "back\\slash.vtk", "flat" } });
  const std::set<std::string> before = Tree();
  std::vector<ruvoString> files = ExtractZipArchive(Path("doc/a.zvtk"));
  for (const ruvoString& file : files) {
    const std::string folder = Folder(file);
    // The folder of each file must be a direct child of doc and not doc itself.
    EXPECT_EQ(Path("doc"), folder.substr(0, folder.find_last_of('/'))) << file.GetCStr();
    EXPECT_NE(Path("doc"), folder) << file.GetCStr();
  }
  std::set<std::string> names;
  for (const ruvoString& file : files) {
    names.insert(Name(file));
  }
  EXPECT_EQ(1u, names.count("ok.vtk"));
  EXPECT_EQ(0u, names.count("up.vtk"));
  EXPECT_EQ(0u, names.count("escape.vtk"));
  RemoveExtractedFiles(files);
  EXPECT_EQ(before, Tree());
}

TEST_F(ZipUtilityTest, NothingToExtractGivesAnEmptyListAndLeavesNoFolder)
{
  WriteZip(Path("empty.zvtk"), {});
  WriteFile(Path("notzip.zvtk"), "this is not a zip archive at all");
  const std::set<std::string> before = Tree();
  struct Case
  {
    std::string archive;
    int result;
  };
  const Case cases[] = {
    { Path("empty.zvtk"), 0 }, { Path("notzip.zvtk"), 1 }, { Path("missing.zvtk"), 1 },
    { "scene.7.zvtk", 1 }, // no folder part
    { m_Folder, 1 },
  };
  for (const Case& c : cases) {
    int result = -1;
    EXPECT_TRUE(ExtractZipArchive(c.archive, &result).empty()) << c.archive;
    EXPECT_EQ(c.result, result) << c.archive;
  }
  EXPECT_EQ(before, Tree());
}

TEST_F(ZipUtilityTest, ADamagedEntryIsAFailureAndItsFileIsNotKept)
{
  const std::string good = "good entry";
  const std::string bad(200, 'x');
  // Stored without compression, so that the 200 letters can be found in the archive's bytes and
  // one of them changed without altering any size.
  WriteZip(Path("scene.7.zvtk"), { { "scene.1.vtk", good }, { "scene.2.vtk", bad } }, true);
  std::string bytes = ReadFile(Path("scene.7.zvtk"));
  std::size_t at = bytes.find(bad);
  ASSERT_NE(std::string::npos, at);
  bytes[at + 100] = 'y'; // CRC no longer matches
  WriteFile(Path("scene.7.zvtk"), bytes);

  int result = -1;
  std::vector<ruvoString> files = ExtractZipArchive(Path("scene.7.zvtk"), &result);
  EXPECT_EQ(1, result);
  // The entry before the damaged one is kept and returned although the call reports a failure, so
  // the caller still has files to remove.
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ(good, ReadFile(files[0].GetCStr()));
  EXPECT_NE(0, access((Folder(files[0]) + "/scene.2.vtk").c_str(), F_OK));
  RemoveExtractedFiles(files);
}

// Archives made by the standard zip tool are read as well.
TEST_F(ZipUtilityTest, ArchivesOfTheZipToolAreExtracted)
{
  if (access("/usr/bin/zip", X_OK) != 0) {
    GTEST_SKIP() << "zip is not installed";
  }
  WriteFile(Path("scene.1.vtk"), VTK_BYTES);
  // The original is deleted after zipping, so the file read back below can only come from the
  // archive. The && chain makes a failure of any step fail the command.
  const std::string command =
    "cd '" + m_Folder + "' && /usr/bin/zip -q scene.3.zvtk scene.1.vtk && rm scene.1.vtk";
  ASSERT_EQ(0, std::system(command.c_str()));
  int result = -1;
  std::vector<ruvoString> files = ExtractZipArchive(Path("scene.3.zvtk"), &result);
  EXPECT_EQ(0, result);
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ(VTK_BYTES, ReadFile(files[0].GetCStr()));
  RemoveExtractedFiles(files);
}
