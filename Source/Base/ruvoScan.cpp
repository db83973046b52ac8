#include "ruvoScan.h"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>
#include <system_error>
#include <type_traits>

// The quick conversion rounds once, in the type itself.
static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must round in its own type");

namespace {

using ruvoScan::IsDigit;
using ruvoScan::Result;
using ruvoScan::Status;

locale_t CLocale()
{
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// The quick conversion of a real type, and strtod or strtof in the C
// locale. Quick rounds mantissa * 10^power when one operation on exact
// operands rounds it correctly, and is false otherwise.
template<class T>
struct RealType;

constexpr double kPowers[] = { 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
// Powers of ten exact in x87 extended precision (5^27 < 2^63).
constexpr long double kLongPowers[] = { 1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                        1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                        1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L,
                                        1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L };
constexpr bool kExtended = std::numeric_limits<long double>::digits == 64;

template<>
struct RealType<double>
{
  static bool Quick(std::uint64_t mantissa, std::int64_t power, double& value)
  {
    if (mantissa <= (std::uint64_t(1) << 53) && power >= -22 && power <= 22) {
      const double v = static_cast<double>(mantissa);
      value = power < 0 ? v / kPowers[-power] : v * kPowers[power];
      return true;
    }
    if constexpr (kExtended) {
      // Up to 19 digits round once to 64 bits, and that rounds to the
      // double nearest the text unless it lies on a midpoint between two
      // doubles (its 11 bits below double precision 10000000000).
      if (power >= -27 && power <= 27) {
        long double v = static_cast<long double>(mantissa);
        v = power < 0 ? v / kLongPowers[-power] : v * kLongPowers[power];
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        if ((bits & 0x7ff) != 0x400) {
          value = static_cast<double>(v);
          return true;
        }
      }
    }
    return false;
  }
  static double FromText(const char* text, char** stop)
  {
    const locale_t c = CLocale();
    return c != static_cast<locale_t>(nullptr) ? strtod_l(text, stop, c) : std::strtod(text, stop);
  }
};

template<>
struct RealType<float>
{
  // Through one double rounding, then to the float nearest the text unless
  // the double lies on a midpoint between two floats. The results lie
  // between 1e-27 and 1e46: normal floats up to the largest.
  static bool Quick(std::uint64_t mantissa, std::int64_t power, float& value)
  {
    if (mantissa <= (std::uint64_t(1) << 53) && power >= -22 && power <= 22) {
      double v = static_cast<double>(mantissa);
      v = power < 0 ? v / kPowers[-power] : v * kPowers[power];
      std::uint64_t bits = 0;
      std::memcpy(&bits, &v, sizeof bits);
      if ((bits & 0x1fffffff) == 0x10000000) {
        return false;
      }
      value = static_cast<float>(v);
      return true;
    }
    if constexpr (kExtended) {
      // The same through 64 bits; beyond the largest float is the library's.
      if (power >= -27 && power <= 27) {
        long double v = static_cast<long double>(mantissa);
        v = power < 0 ? v / kLongPowers[-power] : v * kLongPowers[power];
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        if ((bits & 0xffffffffff) == 0x8000000000 || v > FLT_MAX) {
          return false;
        }
        value = static_cast<float>(v);
        return true;
      }
    }
    return false;
  }
  static float FromText(const char* text, char** stop)
  {
    const locale_t c = CLocale();
    return c != static_cast<locale_t>(nullptr) ? strtof_l(text, stop, c) : std::strtof(text, stop);
  }
};

// A NUL-terminated copy of [begin, end), on the stack when short; an
// exponent letter d or D becomes 'e' when `fortran`.
class TextCopy
{
public:
  TextCopy(const char* begin, const char* end, bool fortran)
  {
    const std::size_t n = static_cast<std::size_t>(end - begin);
    if (n >= sizeof(m_Local)) {
      m_Heap.resize(n + 1);
      m_Text = &m_Heap[0];
    }
    for (std::size_t i = 0; i < n; ++i) {
      const char c = begin[i];
      m_Text[i] = fortran && (c == 'd' || c == 'D') ? 'e' : c;
    }
    m_Text[n] = '\0';
  }
  TextCopy(const TextCopy&) = delete;
  TextCopy& operator=(const TextCopy&) = delete;
  char* Text() { return m_Text; }

private:
  char m_Local[128];
  std::string m_Heap;
  char* m_Text = m_Local;
};

// strtod (strtof) on [begin, end), in the C locale; errno is kept.
template<class T>
Result FromText(const char* begin, const char* end, bool fortran, T& value)
{
  TextCopy copy(begin, end, fortran);
  const int saved = errno;
  errno = 0;
  char* stop = nullptr;
  const T v = RealType<T>::FromText(copy.Text(), &stop);
  const bool range = errno == ERANGE;
  errno = saved;
  if (stop == copy.Text()) {
    return { begin, Status::NoNumber };
  }
  value = v;
  Status state = Status::Ok;
  if (range && std::isinf(v)) {
    state = Status::Overflow;
  } else if (range && v == 0) {
    state = Status::Underflow;
  }
  return { begin + (stop - copy.Text()), state };
}

// The extent of a hexadecimal number, "inf", "infinity", "nan" or
// "nan(chars)" at `p` (after the sign), for strtod to read: it stops where
// the form ends.
const char* CFormExtent(const char* p, const char* end)
{
  auto isHex = [](char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  auto isWord = [](char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  if (*p == '0') {
    p += 2;
    while (p < end && (isHex(*p) || *p == '.')) {
      ++p;
    }
    if (p < end && (*p == 'p' || *p == 'P')) {
      ++p;
      if (p < end && (*p == '+' || *p == '-')) {
        ++p;
      }
      while (p < end && IsDigit(*p)) {
        ++p;
      }
    }
    return p;
  }
  // "infinity" is the longest word; "nan" may be followed by "(chars)".
  const char* const word = p;
  while (p < end && p - word < 8 && isWord(*p)) {
    ++p;
  }
  if (p - word == 3 && p < end && *p == '(') {
    ++p;
    while (p < end && isWord(*p)) {
      ++p;
    }
    if (p < end && *p == ')') {
      ++p;
    }
  }
  return p;
}

// The decimal number at `number` (after the sign at `begin`, if any; it
// starts with a digit or a point), correctly rounded by the library.
template<class T>
Result Library(const char* begin,
               const char* number,
               const char* end,
               bool negative,
               bool fortran,
               T& value)
{
  T v{};
  std::from_chars_result r = std::from_chars(number, end, v, std::chars_format::general);
  if (r.ec == std::errc::invalid_argument) {
    return { begin, Status::NoNumber };
  }
  const char* stop = r.ptr;
  bool letterD = false;
  if (fortran && stop < end && (*stop == 'd' || *stop == 'D')) {
    // A d or D right after the mantissa, with digits: read as 'e'.
    const char* q = stop + 1;
    if (q < end && (*q == '+' || *q == '-')) {
      ++q;
    }
    if (q < end && IsDigit(*q)) {
      while (q < end && IsDigit(*q)) {
        ++q;
      }
      TextCopy copy(number, q, true);
      const char* const copyEnd = copy.Text() + (q - number);
      T withE{};
      const std::from_chars_result e =
        std::from_chars(copy.Text(), copyEnd, withE, std::chars_format::general);
      if (e.ptr == copyEnd) {
        r.ec = e.ec;
        v = withE;
        stop = q;
        letterD = true;
      }
    }
  }
  if (r.ec == std::errc()) {
    value = negative ? -v : v;
    return { stop, Status::Ok };
  }
  // Out of range: strtod tells which way, with its value.
  return FromText(begin, stop, letterD, value);
}

// Whether the eight characters at `p` are digits, and their value.
inline bool EightDigits(const char* p, std::uint64_t& value)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::uint64_t chunk = 0;
  std::memcpy(&chunk, p, sizeof chunk);
  // A byte below '0' borrows into its top bit, one above '9' carries into it.
  if ((((chunk + 0x4646464646464646) | (chunk - 0x3030303030303030)) & 0x8080808080808080) != 0) {
    return false;
  }
  chunk -= 0x3030303030303030;
  // Pairs, then fours, then all eight digits (the first is the lowest byte).
  chunk = (chunk * 10) + (chunk >> 8);
  chunk = (((chunk & 0x000000ff000000ff) * 0x000f424000000064) +
           (((chunk >> 16) & 0x000000ff000000ff) * 0x0000271000000001)) >>
          32;
  value = chunk;
  return true;
#else
  (void)p;
  (void)value;
  return false;
#endif
}

// The decimal number at `number` (after the sign at `begin`, if any) once
// its whole digits, up to `p`, have been read into `mantissa`. The digits
// before and after the point make one mantissa; it holds 19 digits, longer
// ones go to the library.
template<class T>
Result Finish(const char* begin,
              const char* number,
              const char* p,
              const char* end,
              std::uint64_t mantissa,
              bool negative,
              unsigned forms,
              T& value)
{
  using Type = RealType<T>;
  const bool fortran = (forms & ruvoScan::FortranExponent) != 0;
  auto isExponent = [fortran](char c) {
    return c == 'e' || c == 'E' || (fortran && (c == 'd' || c == 'D'));
  };
  std::ptrdiff_t digits = p - number;
  if (p == end || (*p != '.' && !isExponent(*p))) {
    // A whole number rounds once to the real type.
    if (digits == 0) {
      return { begin, Status::NoNumber };
    }
    if (digits > 19) {
      return Library(begin, number, end, negative, fortran, value);
    }
    const T v = static_cast<T>(mantissa);
    value = negative ? -v : v;
    return { p, Status::Ok };
  }
  std::int64_t power = 0;
  if (*p == '.') {
    const char* const fraction = ++p;
    for (std::uint64_t eight = 0; end - p >= 8 && EightDigits(p, eight); p += 8) {
      mantissa = mantissa * 100000000 + eight;
    }
    for (; p < end && IsDigit(*p); ++p) {
      mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    power = fraction - p;
    digits += p - fraction;
  }
  if (digits == 0) {
    return { begin, Status::NoNumber };
  }
  if (digits > 19) {
    return Library(begin, number, end, negative, fortran, value);
  }
  if (p < end && isExponent(*p)) {
    const char* q = p + 1;
    bool below = false;
    if (q < end && (*q == '+' || *q == '-')) {
      below = *q == '-';
      ++q;
    }
    if (q < end && IsDigit(*q)) {
      // Past 10^5 the power is far out of the quick range below.
      std::int64_t exponent = 0;
      for (; q < end && IsDigit(*q); ++q) {
        if (exponent < 100000) {
          exponent = exponent * 10 + (*q - '0');
        }
      }
      power += below ? -exponent : exponent;
      p = q;
    }
  }
  if (mantissa == 0) {
    value = negative ? -T(0) : T(0);
    return { p, Status::Ok };
  }
  T v{};
  if (Type::Quick(mantissa, power, v)) {
    value = negative ? -v : v;
    return { p, Status::Ok };
  }
  return Library(begin, number, end, negative, fortran, value);
}

template<class T>
Result ScanReal(const char* begin, const char* end, T& value, unsigned forms)
{
  const char* p = begin;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  const char* const number = p;
  if ((forms & ruvoScan::CForms) != 0 && p < end) {
    const char c = *p;
    const bool hex = c == '0' && end - p > 1 && (p[1] == 'x' || p[1] == 'X');
    if (hex || c == 'i' || c == 'I' || c == 'n' || c == 'N') {
      return FromText(begin, CFormExtent(p, end), false, value);
    }
  }
  std::uint64_t mantissa = 0;
  for (; p < end && IsDigit(*p); ++p) {
    mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
  }
  return Finish(begin, number, p, end, mantissa, negative, forms, value);
}

template<class T>
Result ScanInteger(const char* begin, const char* end, T& value)
{
  const char* p = begin;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (negative && std::is_unsigned_v<T>) {
    return { begin, Status::NoNumber };
  }
  const char* const digits = p;
  std::uint64_t magnitude = 0;
  for (; p < end && IsDigit(*p); ++p) {
    magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
  }
  if (p == digits) {
    return { begin, Status::NoNumber };
  }
  // Up to 19 digits always fit 64 bits; longer ones are read again.
  bool over = false;
  if (p - digits > 19) {
    magnitude = 0;
    for (const char* q = digits; q < p; ++q) {
      const unsigned d = static_cast<unsigned>(*q - '0');
      if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
        over = true;
        break;
      }
      magnitude = magnitude * 10 + d;
    }
  }
  using Limits = std::numeric_limits<T>;
  const std::uint64_t limit = negative ? static_cast<std::uint64_t>(Limits::max()) + 1
                                       : static_cast<std::uint64_t>(Limits::max());
  if (over || magnitude > limit) {
    value = negative ? Limits::min() : Limits::max();
    return { p, Status::Overflow };
  }
  if (negative && magnitude != 0) {
    value = static_cast<T>(-static_cast<T>(magnitude - 1) - 1);
  } else {
    value = static_cast<T>(magnitude);
  }
  return { p, Status::Ok };
}

template<class T>
bool ReadWholeReal(std::string_view text, T& value, unsigned forms)
{
  const char* end = text.data() + text.size();
  T read{};
  const Result r = ScanReal(text.data(), end, read, forms);
  if (!r.Ok() || r.Stop != end) {
    return false;
  }
  value = read;
  return true;
}

} // namespace

namespace ruvoScan {

Result Detail::Real(const char* begin, const char* end, double& value, unsigned forms)
{
  return ScanReal(begin, end, value, forms);
}

Result Detail::Real(const char* begin, const char* end, float& value, unsigned forms)
{
  return ScanReal(begin, end, value, forms);
}

Result Detail::Fraction(const char* begin,
                        const char* p,
                        const char* end,
                        std::uint64_t whole,
                        unsigned forms,
                        double& value)
{
  const bool negative = *begin == '-';
  return Finish(begin, begin + (negative ? 1 : 0), p, end, whole, negative, forms, value);
}

Result Detail::Fraction(const char* begin,
                        const char* p,
                        const char* end,
                        std::uint64_t whole,
                        unsigned forms,
                        float& value)
{
  const bool negative = *begin == '-';
  return Finish(begin, begin + (negative ? 1 : 0), p, end, whole, negative, forms, value);
}

Result Detail::Integer(const char* begin, const char* end, int& value)
{
  return ScanInteger(begin, end, value);
}

Result Detail::Integer(const char* begin, const char* end, unsigned& value)
{
  return ScanInteger(begin, end, value);
}

Result Detail::Integer(const char* begin, const char* end, long& value)
{
  return ScanInteger(begin, end, value);
}

Result Detail::Integer(const char* begin, const char* end, unsigned long& value)
{
  return ScanInteger(begin, end, value);
}

Result Detail::Integer(const char* begin, const char* end, long long& value)
{
  return ScanInteger(begin, end, value);
}

Result Detail::Integer(const char* begin, const char* end, unsigned long long& value)
{
  return ScanInteger(begin, end, value);
}

bool ReadReal(std::string_view text, double& value, unsigned forms)
{
  return ReadWholeReal(text, value, forms);
}

bool ReadReal(std::string_view text, float& value, unsigned forms)
{
  return ReadWholeReal(text, value, forms);
}

std::string_view TrimBlanks(std::string_view text)
{
  const char* b = SkipBlanks(text.data(), text.data() + text.size());
  const char* e = text.data() + text.size();
  while (e > b && IsBlank(e[-1])) {
    --e;
  }
  return std::string_view(b, static_cast<std::size_t>(e - b));
}

std::string_view TrimSpaces(std::string_view text)
{
  const char* b = SkipSpaces(text.data(), text.data() + text.size());
  const char* e = text.data() + text.size();
  while (e > b && IsSpace(e[-1])) {
    --e;
  }
  return std::string_view(b, static_cast<std::size_t>(e - b));
}

bool StartsWith(const char* text, std::string_view prefix)
{
  if (text == nullptr) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (text[i] != prefix[i]) {
      return false;
    }
    if (text[i] == '\0') {
      break;
    }
  }
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
  if (text.size() < prefix.size()) {
    return false;
  }
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[i]) != lower(prefix[i])) {
      return false;
    }
  }
  return true;
}

} // namespace ruvoScan
