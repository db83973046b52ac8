#ifndef ruvoScan_h
#define ruvoScan_h

#include <cstdint>
#include <string_view>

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

// Reads the real at `begin`.
Result Real(const char* begin, const char* end, double& value, unsigned forms = Decimal);
// The same rounded once to single precision (no double rounding); the range
// is that of float.
Result Real(const char* begin, const char* end, float& value, unsigned forms = Decimal);

// Reads the integer at `begin`: an optional sign and decimal digits
// (leading zeros allowed). An unsigned type takes no '-' ("-0" is no
// number there).
Result Integer(const char* begin, const char* end, int& value);
Result Integer(const char* begin, const char* end, unsigned& value);
Result Integer(const char* begin, const char* end, long& value);
Result Integer(const char* begin, const char* end, unsigned long& value);
Result Integer(const char* begin, const char* end, long long& value);
Result Integer(const char* begin, const char* end, unsigned long long& value);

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
constexpr bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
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
