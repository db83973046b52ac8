/*
 * Replaces a file by writing a temporary one in the same folder and renaming it over the target,
 * which keeps the rename within one file system. The bytes are written and synced before the
 * rename, so the new name does not appear on half-written content. On failure the temporary file
 * is unlinked and unregistered.
 */
#include "QuorvelReplaceFile.h"

#include "ruvoTemporaryPaths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool WriteAllBytes(int fd, const char* data, std::size_t size)
{
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      if (written == 0) {
        // A write of zero bytes sets no errno, so one is supplied for the caller's message.
        errno = EIO;
      }
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

} // namespace

bool QuorvelReplaceFile(const std::string& path,
                        const char* bytes,
                        std::size_t size,
                        std::string& reason)
{
  std::string folder = ".";
  std::string::size_type slash = path.find_last_of('/');
  if (slash != std::string::npos) {
    folder = slash == 0 ? "/" : path.substr(0, slash);
  }
  std::string pattern = folder + "/.qvlconf-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ruvoTemporaryPaths::MakeFile(name.data(), 0666);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    ::fchmod(fd, info.st_mode & 07777);
  }
  bool ok = WriteAllBytes(fd, bytes, size) && ::fsync(fd) == 0;
  // Saved now because close may overwrite errno.
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ruvoTemporaryPaths::RenameIntoPlace(name.data(), path) == 0) {
    return true;
  }
  if (ok) {
    error = errno;
  }
  reason = std::strerror(error);
  ::unlink(name.data());
  ruvoTemporaryPaths::Unregister(name.data());
  return false;
}
