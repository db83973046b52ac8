/*
 * Exercises the preset library against real files in a private temporary folder that is made
 * before each test and deleted after it. Tests put files there by hand or through Add, then
 * compare return codes, the tables held in memory, and the bytes and names on disk. Throughout, 0
 * means success and 1 means refusal, and a refused call must leave both memory and disk as they
 * were. Tables are compared by their stored RGBA bytes, because the text format rounds the
 * components. A process-wide umask wrapper counts calls for the file mode test.
 */
#include "ruvoLutPresetLibrary.h"

#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>

#include <vtkLookupTable.h>
#include <vtkSmartPointer.h>

namespace fs = std::filesystem;

// Every umask call of the process is counted: the writer must never change
// the process's umask, which would race with any other thread creating a
// file at the same moment.
namespace {
// Atomic because the wrapper below can be entered from whichever thread calls umask.
std::atomic<int> g_UmaskCalls{ 0 };
}
// A definition in the test program is found before the C library's, so umask calls made by the
// code under test land here too. The noexcept matches the system header's declaration.
extern "C" mode_t umask(mode_t mask) noexcept
{
  using Umask = mode_t (*)(mode_t);
  // RTLD_NEXT looks up the next definition after this one. Calling umask by name here would
  // recurse without end.
  static const Umask real = reinterpret_cast<Umask>(dlsym(RTLD_NEXT, "umask"));
  ++g_UmaskCalls;
  return real(mask);
}

namespace {
// A private folder tree: <root>/lib/ is the library, <root> holds the
// neighbours that nothing may touch.
class LutLibraryTest : public testing::Test
{
protected:
  // Must succeed before a test body runs, since the tests build their paths from Root and Folder.
  void SetUp() override
  {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string, and afterwards it holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "lutlib-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Root = pattern;
    // The trailing slash matters: tests form file paths as Folder + "name.lut" with no separator
    // of their own.
    Folder = Root + "/lib/";
    fs::create_directory(Folder);
    Library.SetDirectory(Folder.c_str());
  }
  void TearDown() override { fs::remove_all(Root); }

  void Write(const std::string& path, const std::string& text)
  {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  std::string Read(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Every path under the root with its content.
  std::map<std::string, std::string> Snapshot()
  {
    // Two snapshots differ if a file was added, removed or altered. Folders are entered as
    // "<dir>", so a stray empty folder shows up as well.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(Root)) {
      files[e.path().string()] = e.is_regular_file() ? Read(e.path().string()) : "<dir>";
    }
    return files;
  }
  // Gives one "r,g,b,a" string per entry, which makes a failed comparison readable. to_string
  // takes the unsigned char as an int, so 255 prints as a number and not as a character.
  static std::vector<std::string> Bytes(vtkLookupTable* lut)
  {
    std::vector<std::string> rows;
    for (int i = 0; i < lut->GetNumberOfTableValues(); ++i) {
      const unsigned char* c = lut->GetPointer(i);
      rows.push_back(std::to_string(c[0]) + "," + std::to_string(c[1]) + "," +
                     std::to_string(c[2]) + "," + std::to_string(c[3]));
    }
    return rows;
  }
  // Red counts up with the index, so the first 256 entries all differ and a swapped or lost row is
  // noticed. Entry 2 is stored as 2,14,128,253; the blue 0.5 scales to 127.5 and is rounded up to
  // 128. From entry 256 on the pattern repeats.
  static vtkSmartPointer<vtkLookupTable> Ramp(int n)
  {
    auto lut = vtkSmartPointer<vtkLookupTable>::New();
    lut->SetNumberOfTableValues(n);
    for (int i = 0; i < n; ++i) {
      lut->SetTableValue(
        i, (i % 256) / 255.0, ((7 * i) % 256) / 255.0, 0.5, (255 - i % 256) / 255.0);
    }
    return lut;
  }

  std::string Root;
  std::string Folder;
  ruvoLutPresetLibrary Library;
};

// Read back, these rows become the bytes 255,0,0,255 and 0,128,255,51: 0.501961 * 255 is about 128
// and 0.2 * 255 is 51.
const char* const kTwoEntries = "TableRange\t-10\t20\n"
                                "\n"
                                "NumberOfTableValues\t2\n"
                                "\n"
                                "Id\tred\tgreen\tblue\talpha\n"
                                "0\t1\t0\t0\t1\n"
                                "1\t0\t0.501961\t1\t0.2\n";

std::string WithCRLF(const std::string& text)
{
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += '\r';
    }
    out += c;
  }
  return out;
}
} // namespace

// Files differ only in name and line end, so a name missing from the result was turned down
// because of its suffix and not its content.
TEST_F(LutLibraryTest, LoadTakesExactlyTheLutFilesWrittenByHandWithEitherLineEnd)
{
  Write(Folder + "b.lut", kTwoEntries);
  Write(Folder + "a.lut", WithCRLF(kTwoEntries));
  Write(Folder + "notes.txt", kTwoEntries);
  Write(Folder + "c.lut.old", kTwoEntries);
  // The suffix is matched with case: neither "d.LUT" nor "e.Lut" counts as a preset.
  Write(Folder + "d.LUT", kTwoEntries);
  Write(Folder + "e.Lut", kTwoEntries);
  Write(Folder + "f.lut.lut", kTwoEntries); // the first ".lut" must end the name
  Library.Load();

  std::vector<std::string> names;
  Library.GetNames(names);
  // Names come back without the suffix and in sorted order, although b.lut was written first.
  EXPECT_EQ(names, (std::vector<std::string>{ "a", "b" }));
  for (const char* name : { "a", "b" }) {
    SCOPED_TRACE(name);
    vtkLookupTable* lut = Library.GetLut(name);
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->GetTableRange()[0], -10);
    EXPECT_EQ(lut->GetTableRange()[1], 20);
    EXPECT_EQ(Bytes(lut), (std::vector<std::string>{ "255,0,0,255", "0,128,255,51" }));
  }
  EXPECT_EQ(Library.GetLut("d"), nullptr);
  EXPECT_EQ(Library.GetLut("c"), nullptr);
  EXPECT_EQ(Library.GetLut("f.lut"), nullptr);
}

TEST_F(LutLibraryTest, WrittenFileHasTheTabSeparatedLayoutAndReadsBackByteExact)
{
  auto lut = Ramp(3);
  // The upper limit is chosen to need seven digits. The writer keeps six significant digits, so it
  // appears as 1.23457e+06 and is read back as 1234570.
  lut->SetTableRange(0, 1234567);
  ASSERT_EQ(Library.Add(lut, "warm"), 0);
  EXPECT_EQ(Read(Folder + "warm.lut"),
            "TableRange\t0\t1.23457e+06\n\nNumberOfTableValues\t3\n\nId\tred\tgreen\tblue\talpha\n"
            "0\t0\t0\t0.501961\t1\n"
            "1\t0.00392157\t0.027451\t0.501961\t0.996078\n"
            "2\t0.00784314\t0.054902\t0.501961\t0.992157\n");
  auto back = vtkSmartPointer<vtkLookupTable>::New();
  ASSERT_EQ(ruvoLutPresetLibrary::ReadLut((Folder + "warm.lut").c_str(), back), 0);
  // The entries survive the same rounding: neighbouring byte values lie 1/255, about 0.0039,
  // apart, far more than an error in the sixth digit.
  EXPECT_EQ(Bytes(back), Bytes(lut));
  EXPECT_EQ(back->GetTableRange()[1], 1234570);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 1);
}

TEST_F(LutLibraryTest, AWrittenFileHasTheModeOfANewFileAndTheUmaskIsNeverChanged)
{
  // A new file asks for 0666, and with mask 027 that leaves 0640. A temporary file from mkstemp
  // starts as 0600, so a writer that renamed one without adjusting its mode would fail here.
  const mode_t saved = ::umask(027);
  // The baseline is taken after the test's own umask call, and the check below comes before the
  // mask is restored, since both of those calls are counted too.
  const int calls = g_UmaskCalls;
  ASSERT_EQ(Library.Add(Ramp(2), "warm"), 0);
  EXPECT_EQ(g_UmaskCalls, calls);
  ::umask(saved);
  struct stat info;
  ASSERT_EQ(::stat((Folder + "warm.lut").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// Entries 256 to 299 of the source are dropped without an error. The count in the file must be the
// shortened one, or the reader would look for 300 rows.
TEST_F(LutLibraryTest, ALongTableIsWrittenAsItsFirst256Entries)
{
  auto lut = Ramp(300);
  const std::string path = Folder + "long.lut";
  ASSERT_EQ(ruvoLutPresetLibrary::WriteLut(lut, path.c_str()), 0);
  EXPECT_NE(Read(path).find("NumberOfTableValues\t256\n"), std::string::npos);
  auto back = vtkSmartPointer<vtkLookupTable>::New();
  ASSERT_EQ(ruvoLutPresetLibrary::ReadLut(path.c_str(), back), 0);
  std::vector<std::string> first = Bytes(lut);
  first.resize(256);
  EXPECT_EQ(Bytes(back), first);
}

// Reading goes by position: the words in the key places are skipped whatever they say, and rows
// fill the table in file order. The ids 5, 9, 1 therefore end up as entries 0, 1, 2.
TEST_F(LutLibraryTest, ReadingIgnoresTheKeyWordsAndTheIdColumn)
{
  const std::string path = Folder + "x.lut";
  Write(path, "Range 0 1 Count 3 a b c d e\n5 1 0 0 1\n9 0 1 0 1\n1 0 0 1 1\n");
  auto lut = vtkSmartPointer<vtkLookupTable>::New();
  ASSERT_EQ(ruvoLutPresetLibrary::ReadLut(path.c_str(), lut), 0);
  EXPECT_EQ(Bytes(lut), (std::vector<std::string>{ "255,0,0,255", "0,255,0,255", "0,0,255,255" }));
}

TEST_F(LutLibraryTest, AShortOrMalformedFileIsRefusedAndLeavesTheTableAsItWas)
{
  const std::string head = "TableRange 0 1\nNumberOfTableValues ";
  const std::string cols = "\nId red green blue alpha\n";
  // The cases cover missing data, text that is not wholly a number, counts outside 1 to 256,
  // components outside 0 to 1, and values that are not finite.
  const struct
  {
    const char* what;
    std::string text;
  } cases[] = {
    { "empty", "" },
    { "no count", "TableRange 0 1\n" },
    { "one entry short", head + "2" + cols + "0 1 0 0 1\n" },
    { "component cut", head + "1" + cols + "0 1 0 0\n" },
    { "a word for a number", head + "1" + cols + "0 1 zero 0 1\n" },
    { "a number with trailing text", head + "1" + cols + "0 1 0x 0 1\n" },
    { "count 0", head + "0" + cols },
    { "count 257", head + "257" + cols + "0 1 0 0 1\n" },
    { "negative count", head + "-3" + cols },
    { "component above 1", head + "1" + cols + "0 1.5 0 0 1\n" },
    { "component below 0", head + "1" + cols + "0 1 -0.1 0 1\n" },
    { "not a number", head + "1" + cols + "0 nan 0 0 1\n" },
    { "range not a number", "TableRange inf 1\nNumberOfTableValues 1" + cols + "0 1 0 0 1\n" },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Folder + "bad.lut";
    Write(path, c.text);
    // The table starts with known entries and a known range, so a reader that stored anything
    // before checking the whole file would be caught.
    auto lut = Ramp(4);
    lut->SetTableRange(-3, 3);
    const std::vector<std::string> before = Bytes(lut);
    EXPECT_EQ(ruvoLutPresetLibrary::ReadLut(path.c_str(), lut), 1);
    EXPECT_EQ(Bytes(lut), before);
    EXPECT_EQ(lut->GetTableRange()[0], -3);
    EXPECT_EQ(lut->GetTableRange()[1], 3);
  }
  auto lut = Ramp(4);
  // A file that does not exist gives the same code as a malformed one and also leaves the table
  // alone.
  EXPECT_EQ(ruvoLutPresetLibrary::ReadLut((Folder + "missing.lut").c_str(), lut), 1);
  EXPECT_EQ(lut->GetNumberOfTableValues(), 4);

  // A refused file is not loaded; the good one beside it is.
  Write(Folder + "bad.lut", head + "3" + cols + "0 1 0 0 1\n");
  Write(Folder + "good.lut", kTwoEntries);
  Library.Load();
  std::vector<std::string> names;
  Library.GetNames(names);
  EXPECT_EQ(names, std::vector<std::string>{ "good" });
}

// A range whose minimum is above its maximum is not a reason to refuse the file: the call returns
// 0 and takes the colours, keeps the old range of -3 to 3, and logs a warning.
TEST_F(LutLibraryTest, AReversedRangeKeepsTheEntriesAndTheRangeHeldBefore)
{
  const std::string path = Folder + "reversed.lut";
  Write(path,
        "TableRange 5 1\nNumberOfTableValues 2\nId red green blue alpha\n"
        "0 1 0 0 1\n1 0 0 1 1\n");
  auto lut = Ramp(4);
  lut->SetTableRange(-3, 3);
  ruvoTestLog log;
  ASSERT_EQ(ruvoLutPresetLibrary::ReadLut(path.c_str(), lut), 0);
  EXPECT_EQ(Bytes(lut), (std::vector<std::string>{ "255,0,0,255", "0,0,255,255" }));
  EXPECT_EQ(lut->GetTableRange()[0], -3);
  EXPECT_EQ(lut->GetTableRange()[1], 3);
  EXPECT_TRUE(log.Contains("Warning in: "));
  EXPECT_TRUE(log.Contains("reversed"));
}

TEST_F(LutLibraryTest, HostileNamesNeverReachOutsideTheFolder)
{
  // These neighbours are real, valid preset files, so a name such as "../victim" that slipped
  // through would find something to delete or overwrite, and the snapshot would show it.
  Write(Root + "/victim.lut", kTwoEntries);
  Write(Root + "/lib.lut", kTwoEntries);
  fs::create_directory(Root + "/other");
  Write(Root + "/other/x.lut", kTwoEntries);
  Write(Folder + "kept.lut", kTwoEntries);
  Library.Load();
  const auto before = Snapshot();
  // The explicit length 15 keeps the embedded NUL and what follows it. Built as a plain C string
  // the name would end at "kept", which is a preset the library really holds.
  const std::string names[] = { "",
                                "..",
                                "../victim",
                                "../other/x",
                                "a/b",
                                "/tmp/abs",
                                Root + "/victim",
                                "..\\victim",
                                "a\\b",
                                "x..y",
                                "...",
                                std::string("kept\0../victim", 15),
                                std::string("\0", 1),
                                "old.lut",
                                "a.lut.b" };
  auto lut = Ramp(2);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ruvoLutPresetLibrary::IsValidName(name));
    EXPECT_EQ(Library.Add(lut, name), 1);
    EXPECT_EQ(Library.Remove(name), 1);
    EXPECT_EQ(Library.RemoveLutFile(name), 1);
    // Compared after each name, so the trace names the one that caused a change.
    EXPECT_EQ(Snapshot(), before);
  }
  std::vector<std::string> held;
  Library.GetNames(held);
  EXPECT_EQ(held, std::vector<std::string>{ "kept" });
  // Single dots, a leading dot, spaces and capitals are allowed; two dots in a row are not, as
  // "x..y" above shows.
  for (const char* good : { "warm", "a.b", ".hidden", "with space", "Kept" }) {
    SCOPED_TRACE(good);
    EXPECT_TRUE(ruvoLutPresetLibrary::IsValidName(good));
  }
}

TEST_F(LutLibraryTest, AddReplacesRemoveDeletesAndNamesKeepTheirCase)
{
  ASSERT_EQ(Library.Add(Ramp(2), "warm"), 0);
  ASSERT_EQ(Library.Add(Ramp(5), "warm"), 0);
  ASSERT_EQ(Library.Add(Ramp(3), "Warm"), 0);
  std::vector<std::string> names;
  Library.GetNames(names);
  // The order is by character code, so capitals come first: "Warm" sorts before "cold" and "warm".
  // The two spellings are separate presets and need a file system that tells case apart.
  EXPECT_EQ(names, (std::vector<std::string>{ "Warm", "warm" }));
  EXPECT_EQ(Library.GetLut("warm")->GetNumberOfTableValues(), 5);

  // The copy is the library's own: changing the source changes nothing.
  auto source = Ramp(2);
  ASSERT_EQ(Library.Add(source, "cold"), 0);
  // Entry 0 turns from 0,0,128,255 to opaque white in the source, while the held table must keep
  // the old bytes.
  source->SetTableValue(0, 1, 1, 1, 1);
  EXPECT_NE(Bytes(Library.GetLut("cold")), Bytes(source));

  // What is on disk loads back as what is held.
  ruvoLutPresetLibrary other;
  other.SetDirectory(Folder.c_str());
  other.Load();
  names.clear();
  other.GetNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{ "Warm", "cold", "warm" }));
  EXPECT_EQ(Bytes(other.GetLut("warm")), Bytes(Library.GetLut("warm")));

  EXPECT_EQ(Library.Remove("absent"), 1);
  EXPECT_EQ(Library.Remove("warm"), 0);
  EXPECT_FALSE(fs::exists(Folder + "warm.lut"));
  EXPECT_TRUE(fs::exists(Folder + "Warm.lut"));
  EXPECT_EQ(Library.GetLut("warm"), nullptr);
  // The first Remove dropped both the file and the table, so a second one finds nothing and
  // reports 1.
  EXPECT_EQ(Library.Remove("warm"), 1);

  // A name holding the suffix would be written where no load finds it.
  EXPECT_EQ(Library.Add(Ramp(2), "old.lut"), 1);
  EXPECT_FALSE(fs::exists(Folder + "old.lut.lut"));
}

TEST_F(LutLibraryTest, AFileThatCannotBeWrittenKeepsTheTableHeldBefore)
{
  ASSERT_EQ(Library.Add(Ramp(2), "warm"), 0);
  // A folder in the file's place: the new file cannot be renamed over it.
  fs::remove(Folder + "warm.lut");
  fs::create_directory(Folder + "warm.lut");
  // The file inside makes the folder non-empty and shows that the failed Add did not clear it
  // away.
  Write(Folder + "warm.lut/keep", "x");
  EXPECT_EQ(Library.Add(Ramp(7), "warm"), 1);
  // Still 2 entries and not 7: the table in memory may be replaced only once the file is in place,
  // or memory and disk would disagree.
  EXPECT_EQ(Library.GetLut("warm")->GetNumberOfTableValues(), 2);
  EXPECT_EQ(Read(Folder + "warm.lut/keep"), "x");
  // Only the folder and its file remain: no temporary file is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 1);
}
