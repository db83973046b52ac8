/*
 * Decodes single values from a header held in memory and loads that header from disk. The number
 * readers check the bounds, put the value together from bytes and report whether it fitted, with
 * ReadU32 beneath most of them; the VAX readers rearrange 16-bit words instead. Text goes through
 * ReadText, which trims it and hands it to StoreText for the bounded copy. No state is kept
 * between calls apart from the position of the open file.
 */
#include "ruvoScancoFields.h"

#include "ruvoScan.h"

#include <algorithm>
#include <cstring>

namespace ruvoScancoFields {

bool ReadU32(const std::vector<unsigned char>& buffer, std::size_t offset, std::uint32_t& value)
{
  // The offset is tested first so that the subtraction cannot wrap around, as offset + 4 could for
  // a huge offset.
  if (offset > buffer.size() || buffer.size() - offset < 4) {
    return false;
  }
  const unsigned char* p = buffer.data() + offset;
  // Shifting bytes gives the same result on any host byte order: 14 00 00 00 in hexadecimal is 20.
  value = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
          (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return true;
}

bool ReadI32(const std::vector<unsigned char>& buffer, std::size_t offset, int& value)
{
  std::uint32_t u = 0;
  if (!ReadU32(buffer, offset, u)) {
    return false;
  }
  value = static_cast<int>(static_cast<std::int32_t>(u));
  return true;
}

namespace {

// A field of `width` bytes (4 or 8) of which the low 32 bits are used.
bool ReadLow32(const std::vector<unsigned char>& buffer,
               std::size_t offset,
               std::size_t width,
               std::uint32_t& value)
{
  if (offset > buffer.size() || buffer.size() - offset < width) {
    return false;
  }
  return ReadU32(buffer, offset, value);
}

} // namespace

bool ReadSigned(const std::vector<unsigned char>& buffer,
                std::size_t offset,
                std::size_t width,
                std::int64_t& value)
{
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  if (!ReadLow32(buffer, offset, width, low)) {
    return false;
  }
  if (width == 4) {
    // Passing through int32 carries the sign into the upper half, so FFFFFFFF becomes -1 and not
    // 4294967295.
    value = static_cast<std::int32_t>(low);
    return true;
  }
  // ReadLow32 has already checked all eight bytes, so this read cannot fail.
  ReadU32(buffer, offset + 4, high);
  value = static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
  return true;
}

namespace {

std::uint16_t Word(const unsigned char* p)
{
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

bool ReadVaxG(const std::vector<unsigned char>& buffer, std::size_t offset, double& value)
{
  if (offset > buffer.size() || buffer.size() - offset < 8) {
    return false;
  }
  const unsigned char* p = buffer.data() + offset;
  const std::uint64_t bits =
    (static_cast<std::uint64_t>(Word(p)) << 48) | (static_cast<std::uint64_t>(Word(p + 2)) << 32) |
    (static_cast<std::uint64_t>(Word(p + 4)) << 16) | static_cast<std::uint64_t>(Word(p + 6));
  double d;
  std::memcpy(&d, &bits, 8);
  // A VAX exponent is biased by one more than the IEEE one and its fraction starts at 0.5 instead
  // of 1, which makes a factor of 4. The first word of 1.0 is 4010 hexadecimal, which IEEE reads
  // as 4.0. An exponent of all ones comes out as infinity or NaN, so callers must test for that.
  value = d / 4.0;
  return true;
}

bool ReadVaxF(const std::vector<unsigned char>& buffer, std::size_t offset, double& value)
{
  if (offset > buffer.size() || buffer.size() - offset < 4) {
    return false;
  }
  const unsigned char* p = buffer.data() + offset;
  const std::uint32_t bits =
    (static_cast<std::uint32_t>(Word(p)) << 16) | static_cast<std::uint32_t>(Word(p + 2));
  float f;
  std::memcpy(&f, &bits, 4);
  // The same factor as for the G format: 1.0 has the first word 4080 hexadecimal, which reads as
  // 4.0.
  value = static_cast<double>(f) / 4.0;
  return true;
}

void TrimTrailing(std::string& text, const char* characters)
{
  const std::size_t last = text.find_last_not_of(characters);
  // Text made up of nothing but these characters becomes empty.
  text.erase(last == std::string::npos ? 0 : last + 1);
}

void StoreText(char* dest, std::size_t size, const std::string& text)
{
  // The size must be at least 1, since size - 1 would wrap around for 0.
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(dest, text.data(), n);
  dest[n] = '\0';
}

void ReadText(const std::vector<unsigned char>& buffer,
              std::size_t offset,
              std::size_t count,
              char* dest,
              std::size_t destSize)
{
  std::string text;
  // Unlike the number readers this cannot fail: a field that runs past the buffer gives the part
  // that is there, possibly nothing.
  for (std::size_t i = 0; i < count && offset + i < buffer.size(); ++i) {
    const char c = static_cast<char>(buffer[offset + i]);
    if (c == '\0') {
      break;
    }
    text += c;
  }
  TrimTrailing(text, " ");
  StoreText(dest, destSize, text);
}

std::string FormatScancoDate(std::uint64_t stamp)
{
  static const char* const kMonths[] = { "JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC" };
  const std::uint64_t ms = stamp / 10000;
  // 2400001 is the Julian day number of 17 November 1858, the day of stamp 0. A stamp of
  // 36000000000 is 3600000 ms, still day 0, and prints as 17-NOV-1858 01:00:00.000.
  const std::int64_t julian = static_cast<std::int64_t>(ms / 86400000) + 2400001;
  std::int64_t dayMs = static_cast<std::int64_t>(ms % 86400000);

  // Fliegel-Van Flandern: Julian day number to Gregorian date.
  std::int64_t l = julian + 68569;
  const std::int64_t n = 4 * l / 146097;
  l = l - (146097 * n + 3) / 4;
  const std::int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const std::int64_t j = 80 * l / 2447;
  const std::int64_t day = l - 2447 * j / 80;
  l = j / 11;
  const std::int64_t month = j + 2 - 12 * l;
  const std::int64_t year = 100 * (n - 49) + i + l;

  const int hours = static_cast<int>(dayMs / 3600000);
  dayMs %= 3600000;
  const int minutes = static_cast<int>(dayMs / 60000);
  dayMs %= 60000;
  const int seconds = static_cast<int>(dayMs / 1000);
  const int millis = static_cast<int>(dayMs % 1000);

  char text[64];
  // The remainders bound the width of the text: the largest stamps lie beyond the year 9999 and
  // show only its last four digits.
  std::snprintf(text,
                sizeof(text),
                "%d-%s-%d %02d:%02d:%02d.%03d",
                static_cast<int>(day % 100),
                (month >= 1 && month <= 12) ? kMonths[month - 1] : "XXX",
                static_cast<int>(year % 10000),
                hours,
                minutes,
                seconds,
                millis);
  return text;
}

long ParseInteger(const std::string& text)
{
  long value = 0;
  return ruvoScan::Integer(text.data(), text.data() + text.size(), value).Ok() ? value : 0;
}

double ParseReal(const std::string& text)
{
  double value = 0.0;
  const char* end = text.data() + text.size();
  return ruvoScan::Real(text.data(), end, value, ruvoScan::CForms).Ok() ? value : 0.0;
}

FilePointer OpenForReading(const char* name)
{
  // When the open fails the pointer is null, and unique_ptr does not call its deleter for null.
  return FilePointer(std::fopen(name, "rb"), [](std::FILE* file) { std::fclose(file); });
}

std::int64_t FileSize(std::FILE* file)
{
  if (std::fseek(file, 0, SEEK_END) != 0) {
    return -1;
  }
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  return size;
}

bool ReadRest(std::FILE* file, std::vector<unsigned char>& buffer, std::size_t to)
{
  // The buffer's length tells where to resume, and the explicit seek makes the current file
  // position irrelevant. A buffer already longer than asked is left uncut.
  const std::size_t from = buffer.size();
  if (to <= from) {
    return true;
  }
  buffer.resize(to);
  if (std::fseek(file, static_cast<long>(from), SEEK_SET) != 0) {
    return false;
  }
  return std::fread(buffer.data() + from, 1, to - from, file) == to - from;
}

} // namespace ruvoScancoFields
