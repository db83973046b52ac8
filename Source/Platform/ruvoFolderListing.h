#ifndef ruvoFolderListing_h
#define ruvoFolderListing_h

#include <string>
#include <vector>

// Lists the entries of a folder: every name, "." and ".." included, sorted
// byte-wise so the result never depends on the file system's order.
namespace ruvoFolderListing {
// Appends the names of `folder` to `names`; false (and `names` untouched)
// when the folder cannot be opened or read.
bool List(const char* folder, std::vector<std::string>& names);
}

#endif
