/*
 * Keeps one mutex-guarded map of temporary paths, filled by the functions that make or register
 * them and emptied as paths are renamed, discarded or removed in bulk. RenameIntoPlace either
 * renames at once or, while the registry points at a HeldRenames, adds the pair to that object.
 * RenameAll later stops the holding, checks all pairs, renames them in order and discards what is
 * left. The mutex is not recursive, so code that already holds it must not call Register,
 * Unregister or IsRegistered.
 */
#include "ruvoTemporaryPaths.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Made on first use and never destroyed, so a path can still be removed
// while static objects are being destroyed at exit.
struct Registry
{
  std::mutex lock;
  std::map<std::string, bool> paths; // path -> is a folder
  // The renames being held, or null.
  ruvoTemporaryPaths::HeldRenames* held = nullptr;
};

Registry& TheRegistry()
{
  static Registry* registry = new Registry;
  return *registry;
}

void RemovePath(const std::string& path, bool isFolder)
{
  if (!isFolder) {
    ::unlink(path.c_str());
    return;
  }
  // remove_all does not follow symbolic links. Another thread may still be
  // writing into the folder: a name made after the listing leaves the folder
  // not empty, so the removal is tried again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    // symlink_status looks at the path itself, so a link whose target is gone still counts as
    // present.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
      return;
    }
  }
}

// The caller holds the lock.
void RemoveEverything(Registry& registry)
{
  for (const auto& entry : registry.paths) {
    RemovePath(entry.first, entry.second);
  }
  registry.paths.clear();
}
} // namespace

char* ruvoTemporaryPaths::MakeFolder(char* pattern)
{
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  char* made = ::mkdtemp(pattern);
  if (made != nullptr) {
    registry.paths[made] = true;
  }
  return made;
}

int ruvoTemporaryPaths::MakeFile(char* pattern)
{
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  const int fd = ::mkstemp(pattern);
  if (fd >= 0) {
    // mkstemp has written the chosen name into pattern, so this key is the real path.
    registry.paths[pattern] = false;
  }
  return fd;
}

int ruvoTemporaryPaths::MakeFile(char* pattern, mode_t mode)
{
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::size_t length = pattern != nullptr ? std::strlen(pattern) : 0;
  // A null pattern has length 0, and testing the length first keeps the pointer arithmetic inside
  // the string.
  if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return -1;
  }
  char* tail = pattern + length - 6;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  // The generator is shared by all callers; the registry lock taken above guards it too.
  static std::mt19937_64 random{ std::random_device{}() };
  // The array holds 62 characters and a terminating zero, so sizeof gives 63 and the inclusive
  // upper bound is 61, the index of the last character.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    for (int i = 0; i < 6; ++i) {
      tail[i] = kLetters[pick(random)];
    }
    // O_EXCL makes open fail with EEXIST when the name is taken, even by a symbolic link, so an
    // existing file is never opened and another name is drawn.
    const int fd = ::open(pattern, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      registry.paths[pattern] = false;
      return fd;
    }
    // Any other error, such as a missing folder, would not be cured by a new name.
    if (errno != EEXIST) {
      break;
    }
  }
  std::memcpy(tail, "XXXXXX", 6);
  return -1;
}

void ruvoTemporaryPaths::Register(const std::string& path, bool isFolder)
{
  if (path.empty()) {
    return;
  }
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.paths[path] = isFolder;
}

void ruvoTemporaryPaths::Unregister(const std::string& path)
{
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.paths.erase(path);
}

bool ruvoTemporaryPaths::IsRegistered(const std::string& path)
{
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  return registry.paths.count(path) != 0;
}

void ruvoTemporaryPaths::RemoveAll()
{
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  RemoveEverything(registry);
}

void ruvoTemporaryPaths::RemoveAllAndExit(int status)
{
  Registry& registry = TheRegistry();
  registry.lock.lock(); // kept until the process ends
  RemoveEverything(registry);
  ::_exit(status);
}

int ruvoTemporaryPaths::RenameIntoPlace(const std::string& temp, const std::string& target)
{
  Registry& registry = TheRegistry();
  {
    // The guard's scope ends before the rename below, because Unregister takes the same mutex.
    std::lock_guard<std::mutex> guard(registry.lock);
    if (registry.held != nullptr) {
      registry.held->m_Pairs.emplace_back(temp, target);
      return 0;
    }
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    return -1;
  }
  Unregister(temp);
  return 0;
}

ruvoTemporaryPaths::HeldRenames::~HeldRenames()
{
  // Stop has to come first: after it no other thread can add a pair while Discard walks the list.
  Stop();
  Discard();
}

void ruvoTemporaryPaths::HeldRenames::Hold()
{
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.held = this;
}

void ruvoTemporaryPaths::HeldRenames::Stop()
{
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  // Another HeldRenames may have called Hold since, and its holding must not be ended from here.
  if (registry.held == this) {
    registry.held = nullptr;
  }
}

// Walks m_Pairs without the lock, which Unregister takes for each pair; the destructor and
// RenameAll therefore call Stop beforehand.
void ruvoTemporaryPaths::HeldRenames::Discard()
{
  for (const auto& pair : m_Pairs) {
    ::unlink(pair.first.c_str());
    Unregister(pair.first);
  }
  m_Pairs.clear();
}

bool ruvoTemporaryPaths::HeldRenames::RenameAll(std::string& report)
{
  Stop();
  report.clear();
  // What rename would refuse, found before any target is replaced.
  std::size_t failed = m_Pairs.size();
  int error = 0;
  for (std::size_t k = 0; k < m_Pairs.size() && error == 0; ++k) {
    struct stat info;
    // lstat does not follow links, which matches rename: a target that is a link to a folder is
    // itself replaced, so only a real folder is refused.
    if (::lstat(m_Pairs[k].first.c_str(), &info) != 0) {
      error = errno;
    } else if (::lstat(m_Pairs[k].second.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      error = EISDIR;
    }
    failed = error != 0 ? k : failed;
  }
  std::size_t renamed = 0;
  if (error == 0) {
    for (; renamed < m_Pairs.size(); ++renamed) {
      if (::rename(m_Pairs[renamed].first.c_str(), m_Pairs[renamed].second.c_str()) != 0) {
        error = errno;
        failed = renamed;
        break;
      }
      Unregister(m_Pairs[renamed].first);
    }
  }
  if (error != 0) {
    report = "Cannot replace " + m_Pairs[failed].second + ": " + std::strerror(error);
    if (renamed > 0) {
      std::string replaced, kept;
      // With targets a, b and c and a failure on b, renamed is 1, so replaced becomes "a" and kept
      // becomes "b, c".
      for (std::size_t k = 0; k < m_Pairs.size(); ++k) {
        std::string& list = k < renamed ? replaced : kept;
        list += (list.empty() ? "" : ", ") + m_Pairs[k].second;
      }
      report += "\nReplaced before the failure: " + replaced + "\nLeft as they were: " + kept;
    }
  }
  // Drops the pairs already renamed, so Discard unlinks only temporaries still waiting; after full
  // success the list is empty.
  m_Pairs.erase(m_Pairs.begin(), m_Pairs.begin() + static_cast<std::ptrdiff_t>(renamed));
  Discard();
  return error == 0;
}
