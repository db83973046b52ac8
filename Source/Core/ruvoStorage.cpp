/*
 * Does the file housekeeping for concrete storages: it makes a private temporary folder on
 * construction, hands out unique names in the current temporary folder, and removes the private
 * one on destruction. Store and Restore delegate to the derived class's InternalStore and
 * InternalRestore. SetTmpFolder only redirects later names; the destructor still removes just the
 * folder made by the constructor, so files put elsewhere need ReleaseTmpFile.
 */
#include "ruvoStorage.h"

#include "ruvoLog.h"
#include "ruvoTemporaryPaths.h"
#include "ruvoUserFolders.h"
#include "ruvoUtilities.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

const char* const kSource = "Source\\Core\\ruvoStorage";

// Creates `folder` (owner-only) when it does not exist; true when it is a
// folder afterwards.
bool EnsureFolder(const std::string& folder)
{
  // The error_code overloads report a failure as a value, so the constructor can fall back to a
  // warning instead of throwing.
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) {
    return true;
  }
  std::filesystem::create_directories(folder, error);
  if (error) {
    return false;
  }
  ::chmod(folder.c_str(), S_IRWXU);
  return std::filesystem::is_directory(folder, error);
}

} // namespace

ruvoStorage::ruvoStorage()
{
  std::string base = ruvoUserFolders::GetTempFolder();
  if (EnsureFolder(base)) {
    // A private folder per storage, so that concurrent runs never share
    // temporary names and nothing is left in the user's folders.
    std::string pattern = base + "/quorvel-storage.XXXXXX";
    // The final name is read back from this buffer, so MakeFolder needs a writable, terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (ruvoTemporaryPaths::MakeFolder(buffer.data()) != nullptr) {
      m_OwnedTmpFolder = buffer.data();
    }
  }
  if (m_OwnedTmpFolder.empty()) {
    std::string message = "Cannot create a private temporary folder under " + base;
    ruvoLogWarning(kSource, 60, message.c_str());
  }
  m_TmpFolder = m_OwnedTmpFolder;
}

ruvoStorage::~ruvoStorage()
{
  if (!m_OwnedTmpFolder.empty()) {
    std::error_code error;
    std::filesystem::remove_all(m_OwnedTmpFolder, error);
    ruvoTemporaryPaths::Unregister(m_OwnedTmpFolder);
  }
}

int ruvoStorage::Store()
{
  return InternalStore();
}

int ruvoStorage::Restore()
{
  // The copy stays: after a first Restore, a later SetURL no longer changes where Restore reads,
  // until SetParserURL is called.
  if (m_ParserURL.IsEmpty()) {
    m_ParserURL = m_URL;
  }
  return InternalRestore();
}

void ruvoStorage::SetURL(const char* name)
{
  m_URL = name != nullptr ? name : "";
}

void ruvoStorage::GetTmpFile(ruvoString& filename)
{
  std::string candidate;
  const char* folder = GetTmpFolder();
  if (folder != nullptr) {
    candidate = folder;
  }
  if (!candidate.empty() && candidate.back() != '/' && candidate.back() != '\\') {
    candidate += '/';
  }
  candidate += "#tmp.";
  auto appendCounter = [this, &candidate]() {
    ruvoString number;
    number.Printf("%.16g", static_cast<double>(m_TmpFileCounter));
    candidate += number.GetCStr();
    ++m_TmpFileCounter;
  };
  appendCounter();
  // Only listed names are compared, not the disk. A clash appends the next number instead of
  // replacing the last: "#tmp.5" becomes "#tmp.56".
  while (m_TmpFileNames.count(candidate) != 0) {
    appendCounter();
  }
  m_TmpFileNames.insert(candidate);
  filename = candidate;
}

void ruvoStorage::SetTmpFolder(const char* folder)
{
  m_TmpFolder = folder != nullptr ? folder : "";
}

const char* ruvoStorage::GetTmpFolder()
{
  return m_TmpFolder.GetCStr();
}

void ruvoStorage::ReleaseTmpFile(const char* filename)
{
  if (filename == nullptr) {
    return;
  }
  m_TmpFileNames.erase(filename);
  std::error_code error;
  // Applies to unlisted names too; a folder of that name is left alone.
  if (std::filesystem::is_regular_file(filename, error)) {
    std::filesystem::remove(filename, error);
  }
}

bool ruvoStorage::IsFileInDirectory(const char* filename) const
{
  return filename != nullptr && m_DirectoryDictionary.count(filename) != 0;
}

std::string ruvoStorage::GetFolderPart(const char* name)
{
  if (name == nullptr) {
    return std::string();
  }
  std::string text(name);
  // "/a.txt" gives "/", "C:\data\x" gives "C:\data", "C:x" gives "C:" and "x.txt" the empty text.
  std::size_t separator = text.find_last_of("/\\");
  if (separator != std::string::npos) {
    return separator == 0 ? text.substr(0, 1) : text.substr(0, separator);
  }
  if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
    return text.substr(0, 2);
  }
  return std::string();
}
