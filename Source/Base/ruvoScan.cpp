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

// The quick conversions below round once, in the type itself.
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

// A real type's quick conversion: a mantissa of at most Exact and a power
// of ten up to MaxPower are both exact, so one product or quotient rounds
// correctly.
template<class T>
struct RealType;

template<>
struct RealType<double>
{
  static constexpr std::uint64_t Exact = std::uint64_t(1) << 53;
  static constexpr int MaxPower = 22;
  static constexpr double Powers[] = { 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
  static double FromText(const char* text, char** stop)
  {
    const locale_t c = CLocale();
    return c != static_cast<locale_t>(nullptr) ? strtod_l(text, stop, c) : std::strtod(text, stop);
  }
};

template<>
struct RealType<float>
{
  static constexpr std::uint64_t Exact = std::uint64_t(1) << 24;
  static constexpr int MaxPower = 10;
  static constexpr float Powers[] = { 1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                      1e6f, 1e7f, 1e8f, 1e9f, 1e10f };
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
      m_Heap.resize(n);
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

template<class T>
Result ScanReal(const char* begin, const char* end, T& value, unsigned forms)
{
  using Type = RealType<T>;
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
  // The first 19 significant digits fit the mantissa; `scale` is the power
  // of ten of its last digit.
  std::uint64_t mantissa = 0;
  int taken = 0;
  bool exact = true;
  bool digits = false;
  std::int64_t scale = 0;
  for (; p < end && IsDigit(*p); ++p) {
    digits = true;
    const unsigned d = static_cast<unsigned>(*p - '0');
    if (mantissa == 0 && d == 0) {
      continue;
    }
    if (taken < 19) {
      mantissa = mantissa * 10 + d;
      ++taken;
    } else {
      exact = false;
    }
  }
  if (p < end && *p == '.') {
    ++p;
    for (; p < end && IsDigit(*p); ++p) {
      digits = true;
      const unsigned d = static_cast<unsigned>(*p - '0');
      if (mantissa == 0 && d == 0) {
        --scale;
      } else if (taken < 19) {
        mantissa = mantissa * 10 + d;
        ++taken;
        --scale;
      } else {
        exact = false;
      }
    }
  }
  if (!digits) {
    return { begin, Status::NoNumber };
  }
  bool fortran = false;
  std::int64_t exponent = 0;
  if (p < end) {
    const char c = *p;
    const bool letter = c == 'e' || c == 'E';
    const bool d = (forms & ruvoScan::FortranExponent) != 0 && (c == 'd' || c == 'D');
    if (letter || d) {
      const char* q = p + 1;
      bool below = false;
      if (q < end && (*q == '+' || *q == '-')) {
        below = *q == '-';
        ++q;
      }
      if (q < end && IsDigit(*q)) {
        for (; q < end && IsDigit(*q); ++q) {
          // A larger exponent goes to the library, which saturates it.
          if (exponent < 100000000) {
            exponent = exponent * 10 + (*q - '0');
          } else {
            exact = false;
          }
        }
        exponent = below ? -exponent : exponent;
        fortran = d;
        p = q;
      }
    }
  }
  if (exact) {
    if (mantissa == 0) {
      value = negative ? -T(0) : T(0);
      return { p, Status::Ok };
    }
    const std::int64_t power = scale + exponent;
    if (power == 0 ||
        (mantissa <= Type::Exact && power >= -Type::MaxPower && power <= Type::MaxPower)) {
      T v = static_cast<T>(mantissa);
      if (power < 0) {
        v /= Type::Powers[-power];
      } else if (power > 0) {
        v *= Type::Powers[power];
      }
      value = negative ? -v : v;
      return { p, Status::Ok };
    }
  }
  // Long mantissas and far exponents: correctly rounded by the library.
  T v{};
  std::from_chars_result r;
  if (fortran) {
    TextCopy copy(number, p, true);
    r = std::from_chars(copy.Text(), copy.Text() + (p - number), v, std::chars_format::general);
  } else {
    r = std::from_chars(number, p, v, std::chars_format::general);
  }
  if (r.ec == std::errc()) {
    value = negative ? -v : v;
    return { p, Status::Ok };
  }
  // Out of range: strtod tells which way, with its value.
  return FromText(begin, p, fortran, value);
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
  // Up to 19 digits always fit 64 bits.
  const char* const quick = end - p > 19 ? p + 19 : end;
  std::uint64_t magnitude = 0;
  for (; p < quick && IsDigit(*p); ++p) {
    magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
  }
  if (p == digits) {
    return { begin, Status::NoNumber };
  }
  bool over = false;
  for (; p < end && IsDigit(*p); ++p) {
    const unsigned d = static_cast<unsigned>(*p - '0');
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
      over = true;
    } else if (!over) {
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

Result Real(const char* begin, const char* end, double& value, unsigned forms)
{
  return ScanReal(begin, end, value, forms);
}

Result Real(const char* begin, const char* end, float& value, unsigned forms)
{
  return ScanReal(begin, end, value, forms);
}

Result Integer(const char* begin, const char* end, int& value)
{
  return ScanInteger(begin, end, value);
}

Result Integer(const char* begin, const char* end, unsigned& value)
{
  return ScanInteger(begin, end, value);
}

Result Integer(const char* begin, const char* end, long& value)
{
  return ScanInteger(begin, end, value);
}

Result Integer(const char* begin, const char* end, unsigned long& value)
{
  return ScanInteger(begin, end, value);
}

Result Integer(const char* begin, const char* end, long long& value)
{
  return ScanInteger(begin, end, value);
}

Result Integer(const char* begin, const char* end, unsigned long long& value)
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
