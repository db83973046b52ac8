#ifndef ruvoVTKLegacyScan_h
#define ruvoVTKLegacyScan_h

// How the legacy VTK parser tells characters, words and numbers apart, in
// the C locale as VTK's legacy readers do: white space, blank lines,
// integers and decimal numbers, the prefixes of keywords. Every number of
// the format is scanned here.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace ruvoVTKLegacyScan {

// White space between words, as the C locale's streams see it.
inline bool IsSpace(char c)
{
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The blanks of a line that counts as empty.
inline bool IsBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\r';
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
  return text.substr(0, prefix.size()) == prefix;
}

// Whether `text` starts with "metadata" in any case (VTK's reader takes
// such a line after an array for a METADATA block).
inline bool StartsWithMetadata(std::string_view text)
{
  static const char kWord[] = "metadata";
  if (text.size() < 8) {
    return false;
  }
  for (std::size_t i = 0; i < 8; ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kWord[i]) {
      return false;
    }
  }
  return true;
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
  negative = false;
  if (b < e && (*b == '+' || *b == '-')) {
    negative = *b == '-';
    ++b;
  }
  if (b == e) {
    return false;
  }
  if (e - b < 20) {
    // Fewer than 20 digits always fit.
    std::uint64_t v = 0;
    for (; b < e; ++b) {
      const unsigned d = static_cast<unsigned char>(*b) - '0';
      if (d > 9) {
        return false;
      }
      v = v * 10 + d;
    }
    magnitude = v;
    return true;
  }
  for (const char* p = b; p < e; ++p) {
    if (*p < '0' || *p > '9') {
      return false;
    }
  }
  const auto result = std::from_chars(b, e, magnitude);
  return result.ec == std::errc() && result.ptr == e;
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

// Whether [b, e) is a decimal number: [+-] digits [. digits] [e [+-]
// digits], with at least one mantissa digit.
inline bool IsDecimal(const char* b, const char* e)
{
  const char* p = b;
  if (p < e && (*p == '+' || *p == '-')) {
    ++p;
  }
  std::size_t digits = 0;
  while (p < e && *p >= '0' && *p <= '9') {
    ++p;
    ++digits;
  }
  if (p < e && *p == '.') {
    ++p;
    while (p < e && *p >= '0' && *p <= '9') {
      ++p;
      ++digits;
    }
  }
  if (digits == 0) {
    return false;
  }
  if (p < e && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < e && (*p == '+' || *p == '-')) {
      ++p;
    }
    const char* exponent = p;
    while (p < e && *p >= '0' && *p <= '9') {
      ++p;
    }
    if (p == exponent) {
      return false;
    }
  }
  return p == e;
}

// A whole word as a decimal number of type T, correctly rounded as the C
// locale's streams read it; out of range (overflow or underflow of T, or
// beyond the largest float for a float) gives false.
template<class T>
bool ParseReal(const char* b, const char* e, T& value)
{
  if (!IsDecimal(b, e)) {
    return false;
  }
  if (*b == '+') {
    ++b;
  }
  const auto result = std::from_chars(b, e, value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != e) {
    return false;
  }
  if constexpr (std::is_same_v<T, float>) {
    // Rounded down to the largest float, but beyond it.
    if (std::abs(value) == std::numeric_limits<float>::max()) {
      double wide = 0.0;
      return ParseReal(b, e, wide) && std::abs(wide) <= std::numeric_limits<float>::max();
    }
  }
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
