#ifndef ruvoScan_h
#define ruvoScan_h

#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

// The scanner of numbers and fields that every reader and check shares: one
// rule for what a real or an integer is, the blank and white-space classes,
// and prefix tests. Everything works in the C locale whatever the process
// locale is, on the text [begin, end) (nothing past `end` is read, no NUL is
// needed), allocates nothing on the usual forms and keeps no state, so it
// runs on any thread.
//
// A scan starts at `begin` itself: leading blanks are the caller's
// (SkipBlanks, SkipSpaces), so that each format says which blanks it has.
namespace ruvoScan {

// What a number scan found.
enum class Status
{
  // A number within the range of the type.
  Ok,
  // No number starts at `begin`: Stop is `begin`, the value is untouched.
  NoNumber,
  // Beyond the range of the type. Reals: the value is an infinity of its
  // sign (as strtod gives); integers: the type's limit of its sign (as
  // strtol gives).
  Overflow,
  // A real that is not zero but rounds to zero: the value is a zero of its
  // sign. Subnormal values are Ok.
  Underflow
};

struct Result
{
  // Past the last character of the number; `begin` when there is none.
  const char* Stop;
  Status State;
  bool Ok() const { return State == Status::Ok; }
};

// Spellings of reals beyond the decimal one, combined with '|'. Decimal:
// an optional sign, then digits with an optional point, or a point and
// digits, then an optional exponent (e or E, an optional sign, digits; an
// exponent letter without digits ends the number before it). The value is
// correctly rounded (to nearest), as strtod and std::from_chars give it.
enum Forms : unsigned
{
  Decimal = 0,
  // The exponent letter may also be d or D ("1.5D+03"), as Fortran writes
  // double precision: the solver decks (Ansys, Abaqus).
  FortranExponent = 1u << 0,
  // The other forms strtod takes: hexadecimal ("0x1.8p3", "0X10"), "inf",
  // "infinity", "nan" and "nan(chars)" in any case, signed or not; for
  // texts whose stored rule is atof's or strtod's. Each is read exactly as
  // strtod reads it.
  CForms = 1u << 1
};

constexpr bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

namespace Detail {
Result Real(const char* begin, const char* end, double& value, unsigned forms);
Result Real(const char* begin, const char* end, float& value, unsigned forms);
// The rest of the number at `begin` ('-' or a digit) after its whole
// digits, up to `p`, read as `whole`.
Result Fraction(const char* begin,
                const char* p,
                const char* end,
                std::uint64_t whole,
                unsigned forms,
                double& value);
Result Fraction(const char* begin,
                const char* p,
                const char* end,
                std::uint64_t whole,
                unsigned forms,
                float& value);

// Whole numbers of up to 19 digits without '+', the most of many files,
// are read inline, and their fractions and exponents continue out of line;
// the other forms are read out of line from the start.
template<class T>
Result QuickReal(const char* begin, const char* end, T& value, unsigned forms)
{
  const bool negative = begin < end && *begin == '-';
  const char* p = begin + (negative ? 1 : 0);
  const char* const digits = p;
  std::uint64_t whole = 0;
  for (; p < end && IsDigit(*p); ++p) {
    whole = whole * 10 + static_cast<unsigned>(*p - '0');
  }
  if (p < end) {
    const char c = static_cast<char>(*p | 0x20);
    if (c == '.' || c == 'e' || c == 'd') {
      return p - digits <= 19 ? Fraction(begin, p, end, whole, forms, value)
                              : Real(begin, end, value, forms);
    }
    if (c == 'x') {
      return Real(begin, end, value, forms);
    }
  }
  if (p == digits || p - digits > 19) {
    return Real(begin, end, value, forms);
  }
  // Anything else after the digits ends the number in every form.
  const T v = static_cast<T>(whole);
  value = negative ? -v : v;
  return { p, Status::Ok };
}
} // namespace Detail

// Reads the real at `begin`.
inline Result Real(const char* begin, const char* end, double& value, unsigned forms = Decimal)
{
  return Detail::QuickReal(begin, end, value, forms);
}
// The same rounded once to single precision (no double rounding); the range
// is that of float.
inline Result Real(const char* begin, const char* end, float& value, unsigned forms = Decimal)
{
  return Detail::QuickReal(begin, end, value, forms);
}

namespace Detail {
Result Integer(const char* begin, const char* end, int& value);
Result Integer(const char* begin, const char* end, unsigned& value);
Result Integer(const char* begin, const char* end, long& value);
Result Integer(const char* begin, const char* end, unsigned long& value);
Result Integer(const char* begin, const char* end, long long& value);
Result Integer(const char* begin, const char* end, unsigned long long& value);

// Up to 18 digits without '+' within the type, inline (always: most
// numbers of a mesh file are read here, and the compiler would otherwise
// call it); the rest (signs, long numbers, range) out of line.
template<class T>
inline __attribute__((always_inline)) Result QuickInteger(const char* begin,
                                                          const char* end,
                                                          T& value)
{
  const bool negative = std::is_signed_v<T> && begin < end && *begin == '-';
  const char* p = begin + (negative ? 1 : 0);
  const char* const digits = p;
  std::uint64_t magnitude = 0;
  for (; p < end && IsDigit(*p); ++p) {
    magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
  }
  if (p == digits || p - digits > 18 ||
      magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
    return Integer(begin, end, value);
  }
  const T v = static_cast<T>(magnitude);
  value = negative ? static_cast<T>(-v) : v;
  return { p, Status::Ok };
}
} // namespace Detail

// Reads the integer at `begin`: an optional sign and decimal digits
// (leading zeros allowed). An unsigned type takes no '-' ("-0" is no
// number there).
inline Result Integer(const char* begin, const char* end, int& value)
{
  return Detail::QuickInteger(begin, end, value);
}
inline Result Integer(const char* begin, const char* end, unsigned& value)
{
  return Detail::QuickInteger(begin, end, value);
}
inline Result Integer(const char* begin, const char* end, long& value)
{
  return Detail::QuickInteger(begin, end, value);
}
inline Result Integer(const char* begin, const char* end, unsigned long& value)
{
  return Detail::QuickInteger(begin, end, value);
}
inline Result Integer(const char* begin, const char* end, long long& value)
{
  return Detail::QuickInteger(begin, end, value);
}
inline Result Integer(const char* begin, const char* end, unsigned long long& value)
{
  return Detail::QuickInteger(begin, end, value);
}

// Whether `text` is one number, in range, with nothing before or after it
// (no blanks either). The value is set only when true.
bool ReadReal(std::string_view text, double& value, unsigned forms = Decimal);
bool ReadReal(std::string_view text, float& value, unsigned forms = Decimal);
template<class T>
bool ReadInteger(std::string_view text, T& value)
{
  const char* end = text.data() + text.size();
  T read{};
  const Result r = Integer(text.data(), end, read);
  if (!r.Ok() || r.Stop != end) {
    return false;
  }
  value = read;
  return true;
}

// C's isblank in the C locale: ' ' and '\t'.
constexpr bool IsBlank(char c)
{
  return c == ' ' || c == '\t';
}
// C's isspace in the C locale: ' ', '\t', '\n', '\v', '\f' and '\r'.
constexpr bool IsSpace(char c)
{
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The first character at or after `p` that is not a blank (SkipBlanks) or
// not white space (SkipSpaces); `end` when there is none.
inline const char* SkipBlanks(const char* p, const char* end)
{
  while (p < end && IsBlank(*p)) {
    ++p;
  }
  return p;
}
inline const char* SkipSpaces(const char* p, const char* end)
{
  while (p < end && IsSpace(*p)) {
    ++p;
  }
  return p;
}

// `text` without blanks (TrimBlanks) or white space (TrimSpaces) at either
// end.
std::string_view TrimBlanks(std::string_view text);
std::string_view TrimSpaces(std::string_view text);

// Whether `text` begins with `prefix`. The second form takes a
// NUL-terminated text (null is false) and reads no further into it than the
// prefix's length. NoCase compares ASCII letters in either case.
constexpr bool StartsWith(std::string_view text, std::string_view prefix)
{
  return text.substr(0, prefix.size()) == prefix;
}
bool StartsWith(const char* text, std::string_view prefix);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

} // namespace ruvoScan

#endif
