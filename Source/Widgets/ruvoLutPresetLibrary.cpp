/*
 * Keeps named colour tables in memory and mirrors each one as a text file in a single folder.
 * SetDirectory has to come first: without a folder, Load leaves the library empty and Add refuses.
 * Add copies the caller's table, writes the file and only then changes the map, while Load
 * rebuilds the map from the folder. BuildPath turns a name into a path for Add and RemoveLutFile;
 * WriteLut and ReadLut take a path as given. Refusals are logged and returned as 1.
 */
#include "ruvoLutPresetLibrary.h"

#include "ruvoLog.h"
#include "ruvoScan.h"
#include "ruvoTemporaryPaths.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vtkLookupTable.h>
#include <vtkUnsignedCharArray.h>

namespace {
const char* const kSource = "Source\\Widgets\\ruvoLutPresetLibrary";
const char* const kSuffix = ".lut";
// WriteLut cuts to this limit and ReadLut refuses more, so the count in a written file is one that
// can be read back.
constexpr int kMaxEntries = 256;

// The caller passes its own __LINE__, so the log entry points at the check that failed and not at
// this helper.
void LogError(int line, const std::string& message)
{
  ruvoLogError(kSource, line, message.c_str());
}

// Shortest "%g" form (6 significant digits), C locale.
void AppendNumber(std::string& out, double value)
{
  char buffer[64];
  // to_chars ignores the locale. Six digits turn 123456.789 into 123457, yet a colour byte
  // survives: 128 is 128/255, written as 0.501961, and times 255 that is 128.00006, so 128 again.
  const std::to_chars_result r =
    std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
  // to_chars writes no terminating NUL, so the end of the number must come from r.ptr.
  out.append(buffer, r.ptr);
}

// Loops because write may accept fewer bytes than asked; data and size then move on by the
// accepted count.
bool WriteAll(int fd, const std::string& text)
{
  const char* data = text.data();
  std::size_t size = text.size();
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      // A signal that interrupts the call before any byte is written is no failure; the same bytes
      // are tried again.
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Writes `text` to a private temporary file beside `path`, then renames it
// over `path`.
bool ReplaceFile(const std::string& path, const std::string& text)
{
  // The temporary file must share the folder, since rename works only within one file system.
  // "x.lut" gives ".", "/x.lut" gives "/" and "/a/x.lut" gives "/a".
  const std::string::size_type slash = path.find_last_of('/');
  const std::string folder =
    slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : path.substr(0, slash));
  // Load passes over a leftover temporary file: it finds ".lut" at 0, and 0 + 4 is not the length
  // of the name.
  const std::string pattern = folder + "/.lut-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // Created with the mode of a new file (the umask applies), so the table
  // reads as any other file the user saves.
  const int fd = ruvoTemporaryPaths::MakeFile(name.data(), 0666);
  if (fd < 0) {
    return false;
  }
  // The data is flushed before the rename, so that after a crash the final name does not stand for
  // contents that never reached the disk.
  bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
  // close stands left of && so that the descriptor is released even after a failed write; its own
  // error also counts as failure.
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(name.data(), path.c_str()) == 0) {
    ruvoTemporaryPaths::Unregister(name.data());
    return true;
  }
  ::unlink(name.data());
  ruvoTemporaryPaths::Unregister(name.data());
  return false;
}

// Reads white-space-separated words ('\r' counts as white space).
class WordReader
{
public:
  // Only a reference is kept, so the stream must outlive the reader.
  explicit WordReader(std::istream& in)
    : m_In(in)
  {
  }
  bool Word(std::string& word) { return static_cast<bool>(m_In >> word); }
  bool Skip(int count)
  {
    std::string word;
    for (int i = 0; i < count; ++i) {
      if (!Word(word)) {
        return false;
      }
    }
    return true;
  }
  bool Real(double& value)
  {
    std::string word;
    if (!Word(word)) {
      return false;
    }
    return ruvoScan::ReadReal(word, value);
  }
  bool Integer(int& value)
  {
    std::string word;
    if (!Word(word)) {
      return false;
    }
    return ruvoScan::ReadInteger(word, value);
  }

private:
  std::istream& m_In;
};
} // namespace

ruvoLutPresetLibrary::ruvoLutPresetLibrary() = default;

ruvoLutPresetLibrary::~ruvoLutPresetLibrary()
{
  // The folder and its files stay; only the tables in memory are released.
  Clear(false);
}

// A null folder becomes the empty string, which means no folder. Tables already held stay until
// Load or Clear runs.
void ruvoLutPresetLibrary::SetDirectory(const char* folder)
{
  std::string text = folder ? folder : "";
  if (!text.empty() && text.back() != '/') {
    text += '/';
  }
  m_Directory = text.c_str();
}

// The explicit length 3 puts the NUL into the searched set; without it the string would end before
// that character.
bool ruvoLutPresetLibrary::IsValidName(const std::string& name)
{
  // A name holding ".lut" would be written to a file that Load skips.
  return !name.empty() && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
         name.find("..") == std::string::npos && name.find(kSuffix) == std::string::npos;
}

int ruvoLutPresetLibrary::BuildPath(const std::string& name, std::string& path) const
{
  const std::string folder = m_Directory.GetCStr();
  if (!IsValidName(name)) {
    LogError(__LINE__,
             "The lookup-table name \"" + std::string(name.c_str()) +
               "\" is refused: a name is not empty and holds no '/', '\\', \"..\", "
               "\".lut\" or NUL.");
    return 1;
  }
  if (folder.empty()) {
    LogError(__LINE__, "The lookup-table library has no folder.");
    return 1;
  }
  namespace fs = std::filesystem;
  // The comparison is on text alone and follows no links. For "/data/luts/" and "warm" both
  // parents are "/data/luts", because parent_path drops the trailing slash of the base.
  const fs::path candidate = fs::path(folder + name + kSuffix).lexically_normal();
  const fs::path base = fs::path(folder).lexically_normal();
  if (candidate.parent_path() != base.parent_path() || candidate.filename().empty()) {
    LogError(__LINE__, "The lookup-table file of \"" + name + "\" would lie outside " + folder);
    return 1;
  }
  path = folder + name + kSuffix;
  return 0;
}

void ruvoLutPresetLibrary::Load()
{
  // Clearing first means that a missing or unreadable folder leaves an empty library, not the
  // tables of an earlier load.
  Clear(false);
  const std::string folder = m_Directory.GetCStr();
  if (folder.empty()) {
    return;
  }
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<std::string> entries;
  // With the error code, a folder that cannot be listed ends the loop instead of throwing.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path().filename().string());
  }
  for (const std::string& entry : entries) {
    // The first ".lut" must end the name: a.lut.lut and a.lut.bak are not taken.
    const std::size_t at = entry.find(kSuffix);
    // "warm.lut" has the suffix at 4, and 4 + 4 is its length 8, so the name is "warm". For
    // "a.lut.bak", 1 + 4 is not 9.
    if (at == std::string::npos || at + std::char_traits<char>::length(kSuffix) != entry.size()) {
      continue;
    }
    const std::string name = entry.substr(0, at);
    // A file called just ".lut" passes the test above with an empty name and is dropped here, as
    // is a subfolder whose name ends in the suffix.
    if (!IsValidName(name) || !fs::is_regular_file(folder + entry, error)) {
      continue;
    }
    std::printf("found .lut at: %zu in %s\n", at, entry.c_str());
    std::fflush(stdout);
    vtkSmartPointer<vtkLookupTable> lut = vtkSmartPointer<vtkLookupTable>::New();
    // A file that ReadLut refuses is logged there and left out; the remaining files still load.
    if (ReadLut((folder + entry).c_str(), lut) == 0) {
      m_Tables[name] = lut;
    }
  }
  for (const auto& item : m_Tables) {
    ruvoLogMessage("%s", item.first.c_str());
  }
}

int ruvoLutPresetLibrary::Add(vtkLookupTable* lut, const std::string& name)
{
  std::string path;
  if (BuildPath(name, path) != 0) {
    return 1;
  }
  if (lut == nullptr) {
    LogError(__LINE__, "No lookup table to keep under \"" + name + "\".");
    return 1;
  }
  vtkSmartPointer<vtkLookupTable> copy = vtkSmartPointer<vtkLookupTable>::New();
  copy->DeepCopy(lut);
  KeepEntries(copy);
  // The map changes only after the file is written, so a failure keeps the previous table. The
  // copy in memory keeps all its entries even when the file is cut to 256.
  if (WriteLut(copy, path.c_str()) != 0) {
    return 1;
  }
  m_Tables[name] = copy;
  return 0;
}

int ruvoLutPresetLibrary::Remove(const std::string& name)
{
  auto it = m_Tables.find(name);
  if (it == m_Tables.end()) {
    // Called only for the message it prints about the absent name.
    HasLut(name);
    return 1;
  }
  std::printf("removing element: %s\n", name.c_str());
  std::fflush(stdout);
  m_Tables.erase(it);
  // The result is not used: 0 from Remove tells that the name was held, and a failed deletion is
  // logged by RemoveLutFile.
  RemoveLutFile(name);
  return 0;
}

bool ruvoLutPresetLibrary::HasLut(const std::string& name) const
{
  if (m_Tables.count(name) != 0) {
    return true;
  }
  std::printf("The LUT lib doesn't have an element with key: %s\n", name.c_str());
  std::fflush(stdout);
  return false;
}

vtkLookupTable* ruvoLutPresetLibrary::GetLut(const std::string& name) const
{
  if (!HasLut(name)) {
    return nullptr;
  }
  // HasLut has just found the name, so find cannot return end here.
  return m_Tables.find(name)->second;
}

void ruvoLutPresetLibrary::GetNames(std::vector<std::string>& names) const
{
  for (const auto& item : m_Tables) {
    names.push_back(item.first);
  }
}

void ruvoLutPresetLibrary::Clear(bool removeFolder)
{
  m_Tables.clear();
  const std::string folder = m_Directory.GetCStr();
  if (removeFolder && !folder.empty()) {
    ::rmdir(folder.c_str());
  }
}

// Works on the file alone: a table held under the name stays in the map.
int ruvoLutPresetLibrary::RemoveLutFile(const std::string& name)
{
  std::string path;
  if (BuildPath(name, path) != 0) {
    return 1;
  }
  if (::unlink(path.c_str()) != 0) {
    LogError(__LINE__, "Could not delete the lookup-table file " + path);
    return 1;
  }
  return 0;
}

int ruvoLutPresetLibrary::GetStoredEntryCount(vtkLookupTable* lut)
{
  if (lut == nullptr || lut->GetTable() == nullptr) {
    return 0;
  }
  const vtkIdType stored = lut->GetTable()->GetNumberOfTuples();
  const vtkIdType count = lut->GetNumberOfTableValues();
  // The smaller number wins: a table that declares 256 values but stores 0 tuples counts as 0, so
  // callers do not read entries without storage.
  return static_cast<int>(count < stored ? count : stored);
}

void ruvoLutPresetLibrary::KeepEntries(vtkLookupTable* lut)
{
  // Build regenerates the ramp when the table changed after its last build
  // and no entry was set since; setting one entry to itself counts as set.
  if (GetStoredEntryCount(lut) < 1) {
    return;
  }
  double rgba[4];
  lut->GetTableValue(0, rgba);
  lut->SetTableValue(0, rgba);
}

int ruvoLutPresetLibrary::WriteLut(vtkLookupTable* lut, const char* path)
{
  if (lut == nullptr || path == nullptr || path[0] == '\0') {
    LogError(__LINE__, "No lookup table or no path to write it to.");
    return 1;
  }
  int n = GetStoredEntryCount(lut);
  if (n > kMaxEntries) {
    n = kMaxEntries;
  }
  if (n < 1) {
    LogError(__LINE__, std::string("The lookup table has no entries; nothing written to ") + path);
    return 1;
  }
  const double* range = lut->GetTableRange();
  std::string text = "TableRange\t";
  AppendNumber(text, range[0]);
  text += '\t';
  AppendNumber(text, range[1]);
  text += "\n\nNumberOfTableValues\t" + std::to_string(n) + "\n\nId\tred\tgreen\tblue\talpha\n";
  for (int i = 0; i < n; ++i) {
    double rgba[4];
    lut->GetTableValue(i, rgba);
    text += std::to_string(i);
    for (double c : rgba) {
      text += '\t';
      AppendNumber(text, c);
    }
    text += '\n';
  }
  // The whole text is built before the disk is touched, so the checks above leave an existing file
  // as it was.
  if (!ReplaceFile(path, text)) {
    LogError(__LINE__, std::string("Could not write the lookup-table file ") + path);
    return 1;
  }
  return 0;
}

int ruvoLutPresetLibrary::ReadLut(const char* path, vtkLookupTable* lut)
{
  if (lut == nullptr || path == nullptr) {
    LogError(__LINE__, "No lookup table or no path to read it from.");
    return 1;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LogError(__LINE__, std::string("Could not open the lookup-table file ") + path);
    return 1;
  }
  in.imbue(std::locale::classic());
  WordReader reader(in);
  double range[2] = { 0, 0 };
  int n = 0;
  // The word counts mirror WriteLut: one label, two range numbers, one label, the entry count,
  // then five column titles. The skipped words are not compared with anything.
  if (!reader.Skip(1) || !reader.Real(range[0]) || !reader.Real(range[1]) || !reader.Skip(1) ||
      !reader.Integer(n) || !reader.Skip(5)) {
    LogError(__LINE__, std::string("The lookup-table file is malformed: ") + path);
    return 1;
  }
  // Must come before the vector is sized: a negative count cast to size_t would ask for an
  // enormous allocation.
  if (n < 1 || n > kMaxEntries) {
    LogError(__LINE__,
             std::string("The lookup-table file holds ") + std::to_string(n) +
               " entries (1 to 256 are read): " + path);
    return 1;
  }
  // Values are collected here first, so a bad row leaves the caller's table untouched. Component c
  // of entry i sits at i * 4 + c, so alpha of entry 2 is at 11.
  std::vector<double> entries(static_cast<std::size_t>(n) * 4);
  for (int i = 0; i < n; ++i) {
    int id = 0;
    // The id must be an integer but is not used further; the order of the rows decides the index.
    if (!reader.Integer(id)) {
      LogError(__LINE__,
               std::string("The lookup-table file ends early or is malformed at entry ") +
                 std::to_string(i) + ": " + path);
      return 1;
    }
    for (int c = 0; c < 4; ++c) {
      double& value = entries[static_cast<std::size_t>(i) * 4 + c];
      if (!reader.Real(value) || value < 0.0 || value > 1.0) {
        LogError(__LINE__,
                 std::string("The lookup-table file ends early or holds a bad component at "
                             "entry ") +
                   std::to_string(i) + ": " + path);
        return 1;
      }
    }
  }
  if (range[1] < range[0]) {
    // The entries are read all the same; the table keeps the range it had.
    ruvoLogWarning(kSource,
                   __LINE__,
                   (std::string("The lookup-table file's range is reversed; the table keeps its "
                                "range: ") +
                    path)
                     .c_str());
  } else {
    lut->SetTableRange(range);
  }
  // The resize comes first so that each index exists when it is set. Setting the values also marks
  // them as set by hand, so Load needs no KeepEntries.
  lut->SetNumberOfTableValues(n);
  for (int i = 0; i < n; ++i) {
    lut->SetTableValue(i, &entries[static_cast<std::size_t>(i) * 4]);
  }
  return 0;
}
