#ifndef QuorvelReplaceFile_h
#define QuorvelReplaceFile_h

#include <cstddef>
#include <string>

// Writes `size` bytes to a private temporary file beside `path` and renames
// it over `path`, so the file is either the old one or the whole new one. A
// file that was there keeps its permissions. On failure nothing is left
// behind, `reason` holds the system's words and the result is false.
bool QuorvelReplaceFile(const std::string& path,
                        const char* bytes,
                        std::size_t size,
                        std::string& reason);

#endif
