#ifndef ruvoScancoFields_h
#define ruvoScancoFields_h

// The byte-level reading of a Scanco header that the importer's header and
// voxel reading share: little-endian and VAX fields read only when they lie
// inside the buffer, fixed-width texts, the Scanco time stamp, the numbers
// of the AIM processing log, and the opening and measuring of the file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ruvoScancoFields {

// Little-endian fields; false (the value untouched) when the field does not
// lie inside the buffer.
bool ReadU32(const std::vector<unsigned char>& buffer, std::size_t offset, std::uint32_t& value);
bool ReadI32(const std::vector<unsigned char>& buffer, std::size_t offset, int& value);
// A signed field of `width` bytes (4 or 8), read whole.
bool ReadSigned(const std::vector<unsigned char>& buffer,
                std::size_t offset,
                std::size_t width,
                std::int64_t& value);

// VAX G-format double: four 16-bit words, the first most significant, as an
// IEEE double divided by 4.
bool ReadVaxG(const std::vector<unsigned char>& buffer, std::size_t offset, double& value);
// VAX F-format float: two 16-bit words, the first most significant, as an
// IEEE single divided by 4.
bool ReadVaxF(const std::vector<unsigned char>& buffer, std::size_t offset, double& value);

// Removes the trailing run of `characters`.
void TrimTrailing(std::string& text, const char* characters);
// Copies at most `size` - 1 characters and a NUL.
void StoreText(char* dest, std::size_t size, const std::string& text);
// Text of at most `count` bytes at `offset`, up to the first NUL, without
// trailing blanks.
void ReadText(const std::vector<unsigned char>& buffer,
              std::size_t offset,
              std::size_t count,
              char* dest,
              std::size_t destSize);

// Scanco creation time (100 ns units since 17 November 1858) as
// "17-NOV-1858 00:00:00.000".
std::string FormatScancoDate(std::uint64_t stamp);

// The number at the start of a log value, in the C locale with strtod's
// forms; 0 when there is none or it is out of range.
long ParseInteger(const std::string& text);
double ParseReal(const std::string& text);

// An open file, closed when the pointer goes.
using FilePointer = std::unique_ptr<std::FILE, void (*)(std::FILE*)>;

FilePointer OpenForReading(const char* name);
// The length of the file (-1 when it cannot be measured), the position put
// back at the start.
std::int64_t FileSize(std::FILE* file);
// Reads the bytes [from, to) of the header into `buffer` (already `from`
// long). False on a short read.
bool ReadRest(std::FILE* file, std::vector<unsigned char>& buffer, std::size_t to);

} // namespace ruvoScancoFields

#endif
