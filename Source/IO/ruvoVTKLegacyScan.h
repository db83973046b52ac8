#ifndef ruvoVTKLegacyScan_h
#define ruvoVTKLegacyScan_h

// How the legacy VTK parser tells characters, words and numbers apart, in
// the C locale as VTK's legacy readers do: white space, blank lines,
// integers and decimal numbers, the prefixes of keywords. The numbers and
// character classes are the Base scanner's; this adds the format's words.

#include "ruvoScan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace ruvoVTKLegacyScan {

// White space between words, as the C locale's streams see it.
inline bool IsSpace(char c)
{
  return ruvoScan::IsSpace(c);
}

// The blanks of a line that counts as empty.
inline bool IsBlank(char c)
{
  return ruvoScan::IsBlank(c) || c == '\r';
}

inline bool IsBlank(std::string_view text)
{
  return std::all_of(text.begin(), text.end(), [](char c) { return IsBlank(c); });
}

inline std::string Lower(std::string_view text)
{
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower;
}

inline bool StartsWith(std::string_view text, std::string_view prefix)
{
  return ruvoScan::StartsWith(text, prefix);
}

// Whether `text` starts with "metadata" in any case (VTK's reader takes
// such a line after an array for a METADATA block).
inline bool StartsWithMetadata(std::string_view text)
{
  return ruvoScan::StartsWithNoCase(text, "metadata");
}

// 1 for white space, 0 for a word byte, without a branch.
inline unsigned SpaceBit(char c)
{
  const auto u = static_cast<unsigned char>(c);
  return static_cast<unsigned>(u == ' ') |
         static_cast<unsigned>(static_cast<unsigned char>(u - '\t') < 5);
}

// Words that start in [p, end) (p at a word start counts).
inline std::size_t CountWords(const char* p, const char* end)
{
  if (p >= end) {
    return 0;
  }
  std::size_t n = SpaceBit(*p) ^ 1u;
  const std::size_t size = static_cast<std::size_t>(end - p);
  for (std::size_t i = 1; i < size; ++i) {
    n += SpaceBit(p[i - 1]) & (SpaceBit(p[i]) ^ 1u);
  }
  return n;
}

// A whole word as an integer: an optional sign and decimal digits, the
// magnitude within 64 bits.
inline bool ParseInteger(const char* b, const char* e, bool& negative, std::uint64_t& magnitude)
{
  negative = b < e && *b == '-';
  if (b < e && (*b == '+' || *b == '-')) {
    ++b;
  }
  // One sign only: the digits follow it.
  if (b == e || !ruvoScan::IsDigit(*b)) {
    return false;
  }
  unsigned long long value = 0;
  if (!ruvoScan::ReadInteger(std::string_view(b, static_cast<std::size_t>(e - b)), value)) {
    return false;
  }
  magnitude = value;
  return true;
}

inline bool ParseInteger(std::string_view word, bool& negative, std::uint64_t& magnitude)
{
  return ParseInteger(word.data(), word.data() + word.size(), negative, magnitude);
}

// Whether the signed value of `negative` and `magnitude` lies in [min, max].
inline bool InRange(bool negative, std::uint64_t magnitude, long long min, std::uint64_t max)
{
  if (!negative || magnitude == 0) {
    return magnitude <= max;
  }
  if (min >= 0) {
    return false;
  }
  const std::uint64_t limit = static_cast<std::uint64_t>(-(min + 1)) + 1;
  return magnitude <= limit;
}

// The signed value of `negative` and `magnitude` (which InRange took).
inline long long SignedValue(bool negative, std::uint64_t magnitude)
{
  return negative && magnitude > 0 ? -static_cast<long long>(magnitude - 1) - 1
                                   : static_cast<long long>(magnitude);
}

// A whole word as a decimal number of type T ([+-] digits [. digits]
// [e [+-] digits], at least one mantissa digit), correctly rounded as the C
// locale's streams read it; out of range (overflow or underflow of T, or
// beyond the largest float for a float) gives false.
template<class T>
bool ParseReal(const char* b, const char* e, T& value)
{
  T read{};
  if (!ruvoScan::ReadReal(std::string_view(b, static_cast<std::size_t>(e - b)), read)) {
    return false;
  }
  if constexpr (std::is_same_v<T, float>) {
    // Rounded down to the largest float, but beyond it.
    if (std::abs(read) == std::numeric_limits<float>::max()) {
      double wide = 0.0;
      if (!ParseReal(b, e, wide) || std::abs(wide) > std::numeric_limits<float>::max()) {
        return false;
      }
    }
  }
  value = read;
  return true;
}

// A decimal number that is finite as a double and, when `single`, within
// the range of a float.
inline bool IsReal(const char* b, const char* e, bool single)
{
  double value = 0.0;
  return ParseReal(b, e, value) &&
         (!single || std::abs(value) <= std::numeric_limits<float>::max());
}

inline bool IsReal(std::string_view word, bool single)
{
  return IsReal(word.data(), word.data() + word.size(), single);
}

// A short, printable copy of a word for a message.
inline std::string Quoted(std::string_view word)
{
  std::string text = "'";
  for (char c : word.substr(0, 40)) {
    text += c > ' ' && c < 0x7f ? c : '?';
  }
  return text + (word.size() > 40 ? "...'" : "'");
}

} // namespace ruvoVTKLegacyScan

#endif
