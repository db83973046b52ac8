/*
 * Unpacks one folder level of a zip archive into a new folder beside the archive, and later
 * deletes what was unpacked. Extraction makes two passes over one stream: the first lists the
 * entries and picks a set, the second goes back to each chosen entry and copies it out, so no
 * folder is made until there is something to write. The returned paths are the only link to the
 * clean-up, which works out the folder from them. ruvoTemporaryPaths makes the folder and is told
 * when it is given up.
 */
#include "ruvoZipUtility.h"

#include "ruvoTemporaryPaths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>
#include <wx/strconv.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

namespace {
// Prefix of the private extraction folders, so that clean-up removes only
// folders made here.
const char* const EXTRACT_FOLDER_PREFIX = ".ruvoExtract.";

// "/a/b.zip" gives "/a" and "/b.zip" gives "/", but a bare "b.zip" gives an empty string, which
// ExtractZipArchive refuses.
std::string FolderOf(const std::string& path)
{
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return std::string();
  }
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string LastComponent(const std::string& path)
{
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The entry's folder inside the archive and its own name.
void SplitEntryName(const std::string& internal, std::string& folder, std::string& name)
{
  std::size_t slash = internal.find_last_of('/');
  if (slash == std::string::npos) {
    folder.clear();
    name = internal;
  } else {
    folder = internal.substr(0, slash);
    name = internal.substr(slash + 1);
  }
  // The folder was cut at '/' only, so the name may still hold backslashes: "scene/x\y.vtk" ends
  // as folder "scene" and name "y.vtk".
  name = LastComponent(name);
}

bool IsUsableName(const std::string& name)
{
  return !name.empty() && name != "." && name != "..";
}

// write() may take fewer bytes than it was given, so the loop moves on by what was taken and tries
// again after an interrupting signal.
bool WriteAll(int fd, const char* data, std::size_t size)
{
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies the open entry into `path` (created; never through a link). False
// on a damaged entry or a failed write; the partial file is removed.
bool CopyEntry(wxZipInputStream& zip, const wxZipEntry& entry, const std::string& path)
{
  // O_TRUNC empties an earlier entry of the same name, so with duplicates the last one wins.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  bool ok = true;
  wxFileOffset total = 0;
  std::vector<char> chunk(1 << 16);
  while (ok) {
    zip.Read(chunk.data(), chunk.size());
    std::size_t n = zip.LastRead();
    if (n > 0) {
      ok = WriteAll(fd, chunk.data(), n);
      total += static_cast<wxFileOffset>(n);
    }
    // Looked at only after the bytes are written, because the last data and the end of the entry
    // can come with the same read.
    wxStreamError error = zip.GetLastError();
    if (error == wxSTREAM_EOF) {
      break;
    }
    if (error != wxSTREAM_NO_ERROR) {
      ok = false;
    } else if (n == 0) {
      // No progress without an error or the end: treat as damaged.
      ok = false;
    }
  }
  // A negative size means the entry does not state one; otherwise a count that differs from it
  // fails the copy.
  if (ok && entry.GetSize() >= 0 && total != entry.GetSize()) {
    ok = false;
  }
  // close() stands first so that it runs even after a failure; it can also report a late write
  // error.
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    ::unlink(path.c_str());
  }
  return ok;
}
} // namespace

std::vector<ruvoString> ExtractZipArchive(const ruvoString& archive, int* result)
{
  std::vector<ruvoString> written;
  int status = 0;
  auto finish = [&]() {
    if (result != nullptr) {
      *result = status;
    }
    return written;
  };

  const std::string path = archive.GetCStr() != nullptr ? archive.GetCStr() : "";
  const std::string folder = FolderOf(path);
  const std::string archiveName = LastComponent(path);
  if (folder.empty() || archiveName.empty()) {
    status = 1;
    return finish();
  }
  // Only the last extension is cut. A name whose only dot comes first, such as ".zvtk", leaves an
  // empty stem, which the root entries then match.
  std::string stem = archiveName;
  std::size_t dot = stem.find_last_of('.');
  if (dot != std::string::npos) {
    stem.erase(dot);
  }

  // Failures are reported by the result, not by the stream classes' log.
  wxLogNull quiet;
  // Refuses folders and pipes before the open, which could block on a pipe.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    status = 1;
    return finish();
  }
  wxFFileInputStream file(wxString::FromUTF8(path), "rb");
  if (!file.IsOk()) {
    status = 1;
    return finish();
  }
  wxZipInputStream zip(file, wxConvUTF8);
  if (!zip.IsOk()) {
    status = 1;
    return finish();
  }

  // The entries in the folder named like the archive when there are any,
  // else those at the root.
  std::vector<std::unique_ptr<wxZipEntry>> inFolder;
  std::vector<std::unique_ptr<wxZipEntry>> atRoot;
  for (;;) {
    std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
    if (!entry) {
      break;
    }
    if (entry->IsDir()) {
      continue;
    }
    std::string entryFolder, name;
    SplitEntryName(entry->GetInternalName().utf8_string(), entryFolder, name);
    // The whole folder path must match: "scene.7/sub/a.vtk" has the folder "scene.7/sub" and goes
    // into neither list.
    if (entryFolder == stem) {
      inFolder.push_back(std::move(entry));
    } else if (entryFolder.empty()) {
      atRoot.push_back(std::move(entry));
    }
  }
  // GetNextEntry returns null both after the last entry and on a read error, so only the stream's
  // state tells them apart.
  if (zip.GetLastError() != wxSTREAM_EOF && zip.GetLastError() != wxSTREAM_NO_ERROR) {
    status = 1;
    return finish();
  }
  std::vector<std::unique_ptr<wxZipEntry>>& chosen = inFolder.empty() ? atRoot : inFolder;
  if (chosen.empty()) {
    return finish();
  }

  std::string pattern = folder + "/" + EXTRACT_FOLDER_PREFIX + "XXXXXX";
  // The X's are replaced in place, which needs a writable, null-terminated buffer; the real folder
  // name is read back from it below.
  std::vector<char> tmp(pattern.begin(), pattern.end());
  tmp.push_back('\0');
  if (ruvoTemporaryPaths::MakeFolder(tmp.data()) == nullptr) {
    status = 1;
    return finish();
  }
  const std::string outFolder = tmp.data();

  std::set<std::string> names;
  for (const auto& entry : chosen) {
    std::string entryFolder, name;
    SplitEntryName(entry->GetInternalName().utf8_string(), entryFolder, name);
    if (!IsUsableName(name)) {
      continue;
    }
    // The listing pass has run to the end of the archive, so the stream must go back to this
    // entry, which a file stream can do.
    if (!zip.OpenEntry(*entry)) {
      status = 1;
      break;
    }
    const std::string out = outFolder + "/" + name;
    if (!CopyEntry(zip, *entry, out)) {
      status = 1;
      if (names.count(name) != 0) {
        // The earlier entry of that name was written over and is gone.
        for (auto it = written.begin(); it != written.end(); ++it) {
          if (out == it->GetCStr()) {
            written.erase(it);
            break;
          }
        }
      }
      break;
    }
    // A repeated name was written to the same path, which is listed once.
    if (names.insert(name).second) {
      written.emplace_back(out);
    }
    zip.CloseEntry();
  }
  // Nothing was written, so the caller gets no path from which to find the folder, and it has to
  // go here.
  if (written.empty()) {
    ::rmdir(outFolder.c_str());
    ruvoTemporaryPaths::Unregister(outFolder);
  }
  return finish();
}

void RemoveExtractedFiles(const std::vector<ruvoString>& files)
{
  std::set<std::string> folders;
  for (const ruvoString& file : files) {
    const std::string path = file.GetCStr() != nullptr ? file.GetCStr() : "";
    if (path.empty()) {
      continue;
    }
    ::unlink(path.c_str());
    std::string folder = FolderOf(path);
    // True only when the folder's name starts with the prefix; a file lying elsewhere is deleted
    // but its folder stays.
    if (LastComponent(folder).rfind(EXTRACT_FOLDER_PREFIX, 0) == 0) {
      folders.insert(folder);
    }
  }
  // Runs after all the unlinks, since rmdir fails on a folder that still holds files; the set
  // gives each folder one turn.
  for (const std::string& folder : folders) {
    ::rmdir(folder.c_str());
    ruvoTemporaryPaths::Unregister(folder);
  }
}
