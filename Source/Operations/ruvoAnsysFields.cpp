#include "ruvoAnsysFields.h"

#include "ruvoTextFileReaderHelper.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ruvoAnsysFields {

namespace {

// Reads the digits at `p` (none: 0) into `value` and moves past them; false
// when the number exceeds 1000.
bool ReadSmallNumber(const char*& p, int& value)
{
  value = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    value = value * 10 + (*p - '0');
    ++p;
    // Tested after every digit, so the value is at most 10009 on return and a long run of digits
    // cannot overflow the int.
    if (value > 1000) {
      return false;
    }
  }
  return true;
}

bool IsBlank(char c)
{
  return c == ' ' || c == '\t';
}

// Parses an integer that fills [begin, end) but for blanks.
bool ParseIntField(const char* begin, const char* end, long long& value)
{
  while (begin < end && IsBlank(*begin)) {
    ++begin;
  }
  while (end > begin && IsBlank(end[-1])) {
    --end;
  }
  if (begin == end) {
    return false;
  }
  // std::from_chars takes a leading minus but no plus, so the plus is stepped over first.
  if (*begin == '+') {
    ++begin;
  }
  auto result = std::from_chars(begin, end, value);
  // Both tests are needed: a number too large sets the error code, while "12a" converts without
  // error but stops at the letter.
  return result.ec == std::errc() && result.ptr == end;
}

// Parses a real that fills [begin, end) but for blanks; a Fortran "D"
// exponent is accepted.
bool ParseRealField(const char* begin, const char* end, double& value)
{
  while (begin < end && IsBlank(*begin)) {
    ++begin;
  }
  while (end > begin && IsBlank(end[-1])) {
    --end;
  }
  // 63 characters is what fits in `copy`.
  if (begin == end || end - begin > 63) {
    return false;
  }
  const size_t n = static_cast<size_t>(end - begin);
  const char* text = begin;
  char copy[64];
  // Text without a D exponent is parsed in place; "1.5D+03" is copied as "1.5E+03" first.
  if (std::memchr(begin, 'd', n) || std::memchr(begin, 'D', n)) {
    for (size_t i = 0; i < n; ++i) {
      copy[i] = (begin[i] == 'd' || begin[i] == 'D') ? 'E' : begin[i];
    }
    text = copy;
  }
  const char* stop = ruvoTextFileReaderHelper::ParseReal(text, text + n, value);
  // "nan" and "inf" are no coordinates or properties.
  return stop == text + n && std::isfinite(value);
}

// No format: free-format fields.
const std::vector<Field> kFreeFormat;

// std::isspace, with the ASCII characters answered without the call (no
// locale makes other ASCII characters space).
bool IsSpace(char c)
{
  // std::isspace is undefined for negative values, which a plain char can hold.
  const unsigned char u = static_cast<unsigned char>(c);
  if (u < 0x80) {
    return u == ' ' || (u >= '\t' && u <= '\r');
  }
  return std::isspace(u) != 0;
}

// The result points into the caller's characters and must not outlive them.
std::string_view Trim(std::string_view text)
{
  size_t b = 0;
  size_t e = text.size();
  while (b < e && IsSpace(text[b])) {
    ++b;
  }
  while (e > b && IsSpace(text[e - 1])) {
    --e;
  }
  return text.substr(b, e - b);
}
} // namespace

// Expands repeats into one entry per field: "(3i9,6e21.13e3)" gives three integer fields of width
// 9 and six real fields of width 21. Text after the closing parenthesis is ignored. A line that
// does not parse gives an empty list, which ReadFields takes as free format.
std::vector<Field> ParseFormatLine(const char* line)
{
  std::vector<Field> fields;
  const char* p = line;
  while (*p == ' ' || *p == '\t') {
    ++p;
  }
  if (*p != '(') {
    return fields;
  }
  ++p;
  for (;;) {
    while (*p == ' ') {
      ++p;
    }
    int repeat = 0;
    if (!ReadSmallNumber(p, repeat)) {
      return {};
    }
    // A missing repeat count, as in "(i9)", means one field.
    if (repeat == 0) {
      repeat = 1;
    }
    const char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    if (kind != 'i' && kind != 'e' && kind != 'g' && kind != 'f' && kind != 'd') {
      return {};
    }
    ++p;
    int width = 0;
    if (!ReadSmallNumber(p, width)) {
      return {};
    }
    if (width == 0) {
      return {};
    }
    // Decimals and exponent digits do not change the field width.
    while (*p == '.' || std::isdigit(static_cast<unsigned char>(*p)) || *p == 'e' || *p == 'E') {
      ++p;
    }
    for (int i = 0; i < repeat; ++i) {
      fields.push_back({ width, kind != 'i' });
    }
    while (*p == ' ') {
      ++p;
    }
    if (*p == ',') {
      ++p;
      continue;
    }
    if (*p == ')') {
      return fields;
    }
    return {};
  }
}

// One real field rejects the whole format, so a caller gets either integer fields alone or an
// empty list.
std::vector<Field> ParseIntegerFormatLine(const char* line)
{
  std::vector<Field> fields = ParseFormatLine(line);
  for (const Field& f : fields) {
    if (f.Real) {
      return {};
    }
  }
  return fields;
}

size_t ContentLength(const char* line)
{
  size_t n = std::strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) {
    --n;
  }
  return n;
}

bool StartsWith(const char* line, const char* prefix)
{
  return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// `malformed` tells of the last attempt: a line that fails by columns but reads well as free
// format is not malformed. The second attempt zeroes `values` again, so nothing of the first is
// left in them.
int ReadFields(const char* line,
               const std::vector<Field>& format,
               int wanted,
               double* values,
               bool* malformed)
{
  if (malformed) {
    *malformed = false;
  }
  if (!format.empty()) {
    bool fixedMalformed = false;
    const int read = ReadFixedFields(line, format, wanted, values, fixedMalformed);
    if (!fixedMalformed) {
      return read;
    }
  }
  bool freeMalformed = false;
  const int read = ReadFixedFields(line, kFreeFormat, wanted, values, freeMalformed);
  if (malformed) {
    *malformed = freeMalformed;
  }
  return read;
}

// Returns how many leading values were stored, at most `wanted`; the rest are 0. `malformed` is
// not cleared on success, so the caller sets it to false beforehand.
int ReadFixedFields(const char* line,
                    const std::vector<Field>& format,
                    int wanted,
                    double* values,
                    bool& malformed)
{
  for (int i = 0; i < wanted; ++i) {
    values[i] = 0.0;
  }
  const size_t length = ContentLength(line);
  const char* end = line + length;
  int read = 0;
  if (!format.empty()) {
    const char* p = line;
    // On past the wanted fields to the end of the line, in the format's
    // fields, which repeat.
    for (int i = 0; p < end; ++i) {
      const Field& f = format[static_cast<size_t>(i) % format.size()];
      // The last field may be cut short by the end of the line.
      const char* fieldEnd = std::min(end, p + f.Width);
      double value = 0.0;
      bool ok = false;
      if (f.Real) {
        ok = ParseRealField(p, fieldEnd, value);
      } else {
        long long v = 0;
        ok = ParseIntField(p, fieldEnd, v);
        value = static_cast<double>(v);
      }
      if (!ok) {
        // Blanks up to the end of the line just end the data.
        const char* q = p;
        while (q < end && IsBlank(*q)) {
          ++q;
        }
        malformed = q < end;
        break;
      }
      // Fields past `wanted` are still parsed, so that damage further along the line is noticed.
      if (i < wanted) {
        values[i] = value;
        read = i + 1;
      }
      p = fieldEnd;
    }
    return read;
  }
  const char* p = line;
  for (int i = 0;; ++i) {
    // A run of blanks and commas separates once: "1,,2" gives two values.
    while (p < end && (IsBlank(*p) || *p == ',')) {
      ++p;
    }
    if (p >= end) {
      break;
    }
    double v = 0.0;
    const char* stop = ruvoTextFileReaderHelper::ParseReal(p, end, v);
    if (stop == p || !std::isfinite(v)) {
      malformed = true;
      break;
    }
    if (i < wanted) {
      values[i] = v;
      read = i + 1;
    }
    p = stop;
  }
  return read;
}

// On success `p` stands behind the integer; otherwise it stands at the start of the token, past
// the separators.
bool NextTokenIsInteger(const char*& p, const char* end)
{
  while (p < end && (IsBlank(*p) || *p == ',')) {
    ++p;
  }
  const char* start = p;
  if (p < end && (*p == '-' || *p == '+')) {
    ++p;
  }
  bool digits = false;
  while (p < end && std::isdigit(static_cast<unsigned char>(*p))) {
    ++p;
    digits = true;
  }
  // A sign also ends an integer, so "12-34" reads as 12 and then -34, while "1.5" and "1e3" are
  // refused.
  const bool integer = digits && (p == end || IsBlank(*p) || *p == ',' || *p == '-' || *p == '+');
  if (!integer) {
    p = start;
  }
  return integer;
}

bool ToIntInRange(double value, IntRange range, int& out)
{
  const double low = range == IntRange::Positive      ? 1.0
                     : range == IntRange::NonNegative ? 0.0
                                                      : -static_cast<double>(INT32_MAX);
  // The negated comparison makes NaN fail as well. `out` is left alone on failure.
  if (!(value >= low && value <= static_cast<double>(INT32_MAX)) || std::trunc(value) != value) {
    return false;
  }
  out = static_cast<int>(value);
  return true;
}

std::string NumberText(double value)
{
  if (std::isnan(value)) {
    return "nan";
  }
  if (std::isinf(value)) {
    return value < 0 ? "-inf" : "inf";
  }
  // Below 1e15 a whole double is exact and fits a long long, so 5.0 prints as "5"; other values
  // get the shortest text that reads back the same.
  if (std::trunc(value) == value && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  char text[64];
  const auto r = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, r.ptr);
}

// The bounds written here must stay the same as those ToIntInRange tests.
std::string RangeMessage(const std::string& what, const std::string& value, IntRange range)
{
  const char* low = range == IntRange::Positive      ? "1"
                    : range == IntRange::NonNegative ? "0"
                                                     : "-2147483647";
  return what + " " + value + " is not a whole number from " + low + " to 2147483647";
}

// Reads through a double, so "1e3" and "1D3" give 1000. A number with a fraction, such as "1.5",
// counts as OutOfRange, and `value` is set only on Valid.
IntText ReadIntText(std::string_view text, IntRange range, int& value)
{
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 63 || text[0] == '+') {
    return IntText::NotANumber;
  }
  char number[64];
  for (size_t i = 0; i < text.size(); ++i) {
    number[i] = text[i] == 'd' || text[i] == 'D' ? 'E' : text[i];
  }
  double v = 0.0;
  const char* end = number + text.size();
  const auto r = std::from_chars(number, end, v);
  if (r.ec == std::errc::result_out_of_range && r.ptr == end) {
    return IntText::OutOfRange;
  }
  if (r.ec != std::errc() || r.ptr != end) {
    return IntText::NotANumber;
  }
  return ToIntInRange(v, range, value) ? IntText::Valid : IntText::OutOfRange;
}

bool ToDouble(std::string_view text, double& value)
{
  return !text.empty() && ParseRealField(text.data(), text.data() + text.size(), value);
}

// The views point into `text`. There is one field more than there are commas, so "A, ,3 ! x" gives
// "A", "" and "3", and an empty text gives one empty field.
void SplitFields(std::string_view text, std::vector<std::string_view>& fields)
{
  fields.clear();
  text = text.substr(0, text.find('!'));
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    fields.push_back(
      Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) {
      break;
    }
    start = comma + 1;
  }
}

void SplitFields(const char* line, std::vector<std::string_view>& fields)
{
  SplitFields(std::string_view(line, ContentLength(line)), fields);
}

// Copies the fields, so the result may outlive `line`.
std::vector<std::string> SplitCommand(const char* line)
{
  std::vector<std::string_view> views;
  SplitFields(line, views);
  return std::vector<std::string>(views.begin(), views.end());
}

} // namespace ruvoAnsysFields
