#ifndef ruvoVTKLegacyCheck_h
#define ruvoVTKLegacyCheck_h

// The structural check of a legacy VTK data file made before VTK's legacy
// readers see it: the grammar of ruvoVTKLegacyReader without building
// anything. What it cannot vouch for is refused.

#include <cstddef>
#include <string>

// 0 when the file's structure is sound; 1 with `reason` telling what is
// wrong and where (line, section) when it is not or cannot be read.
int ruvoCheckVTKLegacyFile(const char* fileName, std::string& reason);

// The same check over the bytes of a file held in memory.
int ruvoCheckVTKLegacyBuffer(const char* data, std::size_t size, std::string& reason);

#endif
