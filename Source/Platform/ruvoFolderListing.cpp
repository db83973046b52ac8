/*
 * Collects the names in a local list and appends them only after reading and closing both
 * succeeded.
 */
#include "ruvoFolderListing.h"

#include <algorithm>
#include <cerrno>

#include <dirent.h>

bool ruvoFolderListing::List(const char* folder, std::vector<std::string>& names)
{
  if (folder == nullptr) {
    return false;
  }
  DIR* dir = opendir(folder);
  if (dir == nullptr) {
    return false;
  }
  std::vector<std::string> found;
  bool sawDot = false;
  bool sawDotDot = false;
  bool ok = true;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      ok = (errno == 0);
      break;
    }
    std::string name = entry->d_name;
    sawDot = sawDot || name == ".";
    sawDotDot = sawDotDot || name == "..";
    found.push_back(std::move(name));
  }
  if (closedir(dir) != 0) {
    ok = false;
  }
  if (!ok) {
    return false;
  }
  if (!sawDot) {
    found.emplace_back(".");
  }
  if (!sawDotDot) {
    found.emplace_back("..");
  }
  // std::string compares as unsigned bytes.
  std::sort(found.begin(), found.end());
  // Only the new names were sorted; those already in the caller's list keep their place.
  names.insert(names.end(), found.begin(), found.end());
  return true;
}
