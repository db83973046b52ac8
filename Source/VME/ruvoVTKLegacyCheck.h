#ifndef ruvoVTKLegacyCheck_h
#define ruvoVTKLegacyCheck_h

// The structural check of a legacy VTK data file (versions up to 5.1, ASCII
// or binary, the five data-set kinds) made before VTK's legacy readers see
// it: those readers trust the counts, sizes and cell lists they are given
// and fail badly on a file that lies. The check walks the whole file the way
// the readers do: header, data-set keyword, each section with its counts,
// types and data (binary data exactly as long as counts and types say, ASCII
// data with enough well-formed values), cell lists and offsets consistent and
// naming existing points, attribute counts matching the points and cells,
// array metadata blocks. What it cannot vouch for is refused.

#include <cstddef>
#include <string>

// 0 when the file's structure is sound; 1 with `reason` telling what is
// wrong and where (line, section) when it is not or cannot be read.
int ruvoCheckVTKLegacyFile(const char* fileName, std::string& reason);

// The same check over the bytes of a file held in memory.
int ruvoCheckVTKLegacyBuffer(const char* data, std::size_t size, std::string& reason);

#endif
