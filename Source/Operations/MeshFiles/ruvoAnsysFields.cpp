#include "ruvoAnsysFields.h"

#include "ruvoScan.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ruvoAnsysFields {

namespace {

using ruvoScan::IsBlank;

// The field [begin, end) without blanks at either end: its new start, and
// `end` moved back. (Fields are short and read by the million.)
inline const char* TrimBlanks(const char* begin, const char*& end)
{
  begin = ruvoScan::SkipBlanks(begin, end);
  while (end > begin && IsBlank(end[-1])) {
    --end;
  }
  return begin;
}

// Reads the digits at `p` (none: 0) into `value` and moves past them; false
// when the number exceeds 1000.
bool ReadSmallNumber(const char*& p, const char* end, int& value)
{
  value = 0;
  if (p == end || !ruvoScan::IsDigit(*p)) {
    return true;
  }
  const ruvoScan::Result r = ruvoScan::Integer(p, end, value);
  p = r.Stop;
  return r.Ok() && value <= 1000;
}

// Parses an integer that fills [begin, end) but for blanks; one '+' may
// lead a '-'.
bool ParseIntField(const char* begin, const char* end, long long& value)
{
  const char* p = TrimBlanks(begin, end);
  if (p < end && *p == '+') {
    ++p;
    if (p < end && *p == '+') {
      return false;
    }
  }
  const ruvoScan::Result r = ruvoScan::Integer(p, end, value);
  return r.Ok() && r.Stop == end;
}

// Reads the real at `p` as strtod reads it (white space before it skipped;
// hexadecimal numbers, inf and nan; beyond the range of double an
// infinity, below it zero), with `forms` besides; false when there is no
// number there or it is not finite.
bool ScanReal(const char*& p, const char* end, unsigned forms, double& value)
{
  const char* q = ruvoScan::SkipSpaces(p, end);
  double v = 0.0;
  const ruvoScan::Result r = ruvoScan::Real(q, end, v, forms | ruvoScan::CForms);
  if (r.State == ruvoScan::Status::NoNumber || !std::isfinite(v)) {
    return false;
  }
  value = v;
  p = r.Stop;
  return true;
}

// Parses a real that fills [begin, end) but for blanks; a Fortran "D"
// exponent is accepted. "nan" and "inf" are no coordinates or properties.
bool ParseRealField(const char* begin, const char* end, double& value)
{
  const char* p = TrimBlanks(begin, end);
  double v = 0.0;
  if (p == end || !ScanReal(p, end, ruvoScan::FortranExponent, v) || p != end) {
    return false;
  }
  value = v;
  return true;
}

// No format: free-format fields.
const std::vector<Field> kFreeFormat;

// Whether a number that ends before `c` would run on into it.
inline bool RunsOn(char c)
{
  return !IsBlank(c) && c != '-' && c != '+';
}

// Whether field `index` of `line` (`length` characters) ends in its last
// column, which is inside the line, without a number running on after it.
bool EndsInLastColumn(const char* line,
                      std::size_t length,
                      const std::vector<Field>& format,
                      int index)
{
  if (index < 0) {
    return false;
  }
  const std::size_t end = FieldStart(format, index + 1);
  return end <= length && !IsBlank(line[end - 1]) && (end == length || !RunsOn(line[end]));
}
} // namespace

std::vector<Field> ParseFormatLine(const char* line)
{
  std::vector<Field> fields;
  const char* const end = line + std::strlen(line);
  const char* p = ruvoScan::SkipBlanks(line, end);
  if (*p != '(') {
    return fields;
  }
  ++p;
  for (;;) {
    while (*p == ' ') {
      ++p;
    }
    int repeat = 0;
    if (!ReadSmallNumber(p, end, repeat)) {
      return {};
    }
    if (repeat == 0) {
      repeat = 1;
    }
    const char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    if (kind != 'i' && kind != 'e' && kind != 'g' && kind != 'f' && kind != 'd') {
      return {};
    }
    ++p;
    int width = 0;
    if (!ReadSmallNumber(p, end, width)) {
      return {};
    }
    if (width == 0) {
      return {};
    }
    // Decimals and exponent digits do not change the field width.
    while (*p == '.' || ruvoScan::IsDigit(*p) || *p == 'e' || *p == 'E') {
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

int ReadFixedFields(const char* line,
                    const std::vector<Field>& format,
                    int wanted,
                    double* values,
                    bool& malformed,
                    int* firstBad)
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
    std::size_t next = 0;
    for (int i = 0; p < end; ++i) {
      const Field& f = format[next];
      next = next + 1 < format.size() ? next + 1 : 0;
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
        malformed = ruvoScan::SkipBlanks(p, end) < end;
        if (malformed && firstBad) {
          *firstBad = i;
        }
        break;
      }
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
    while (p < end && (IsBlank(*p) || *p == ',')) {
      ++p;
    }
    if (p >= end) {
      break;
    }
    double v = 0.0;
    if (!ScanReal(p, end, ruvoScan::Decimal, v)) {
      malformed = true;
      break;
    }
    if (i < wanted) {
      values[i] = v;
      read = i + 1;
    }
  }
  return read;
}

std::size_t FieldStart(const std::vector<Field>& format, int index)
{
  if (format.empty()) {
    return 0;
  }
  // Whole repeats of the format, then the fields before `index` in its last.
  std::size_t repeat = 0;
  for (const Field& f : format) {
    repeat += static_cast<std::size_t>(f.Width);
  }
  const std::size_t i = static_cast<std::size_t>(index);
  std::size_t start = i / format.size() * repeat;
  for (std::size_t k = 0; k < i % format.size(); ++k) {
    start += static_cast<std::size_t>(format[k].Width);
  }
  return start;
}

bool ReadWholeField(const char* line, const std::vector<Field>& format, int index, double& value)
{
  const std::size_t length = ContentLength(line);
  const std::size_t start = FieldStart(format, index);
  const Field& f = format[static_cast<std::size_t>(index) % format.size()];
  const std::size_t end = start + static_cast<std::size_t>(f.Width);
  if (end > length) {
    return false;
  }
  // Not cut from a number that runs on before or after it.
  if ((start > 0 && !IsBlank(line[start - 1]) && RunsOn(line[start])) ||
      (end < length && !IsBlank(line[end - 1]) && RunsOn(line[end]))) {
    return false;
  }
  if (f.Real) {
    return ParseRealField(line + start, line + end, value);
  }
  long long v = 0;
  if (!ParseIntField(line + start, line + end, v)) {
    return false;
  }
  value = static_cast<double>(v);
  return true;
}

bool AgreesWithColumns(const char* line,
                       const std::vector<Field>& format,
                       const int* fields,
                       int count,
                       const double* values,
                       ColumnCheck check,
                       int numbers)
{
  const std::size_t length = ContentLength(line);
  int spanned = 0;
  while (FieldStart(format, spanned) < length) {
    ++spanned;
  }
  const bool surplus = numbers > spanned;
  for (int i = 0; i < count; ++i) {
    const int k = fields[i];
    double value = 0.0;
    if (!ReadWholeField(line, format, k, value)) {
      continue;
    }
    const bool aligned =
      EndsInLastColumn(line, length, format, k) && (EndsInLastColumn(line, length, format, k - 1) ||
                                                    EndsInLastColumn(line, length, format, k + 1));
    if ((surplus && aligned) || (value != values[k] && (check == ColumnCheck::Whole || aligned))) {
      return false;
    }
  }
  return true;
}

std::string ColumnsFault(const char* line,
                         const std::vector<Field>& format,
                         int index,
                         const std::string& formatText)
{
  const Field& f = format[static_cast<std::size_t>(index) % format.size()];
  const std::size_t start = FieldStart(format, index);
  const std::string_view text(line, ContentLength(line));
  return "field " + std::to_string(index + 1) + " (columns " + std::to_string(start + 1) + " to " +
         std::to_string(start + f.Width) + " of the format " + formatText + ") holds \"" +
         std::string(text.substr(std::min(start, text.size()), f.Width)) + "\", which is not " +
         (f.Real ? "a number" : "an integer");
}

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
  while (p < end && ruvoScan::IsDigit(*p)) {
    ++p;
    digits = true;
  }
  const bool integer = digits && (p == end || IsBlank(*p) || *p == ',' || *p == '-' || *p == '+');
  if (!integer) {
    p = start;
  }
  return integer;
}

std::string NumberText(double value)
{
  if (std::isnan(value)) {
    return "nan";
  }
  if (std::isinf(value)) {
    return value < 0 ? "-inf" : "inf";
  }
  if (std::trunc(value) == value && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  char text[64];
  const auto r = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, r.ptr);
}

std::string RangeMessage(const std::string& what, const std::string& value, IntRange range)
{
  const char* low = range == IntRange::Positive      ? "1"
                    : range == IntRange::NonNegative ? "0"
                                                     : "-2147483647";
  return what + " " + value + " is not a whole number from " + low + " to 2147483647";
}

IntText ReadIntText(std::string_view text, IntRange range, int& value)
{
  // One '+' may lead the number, and a '-' may follow it; no hexadecimal
  // number; inf and nan are numbers out of range.
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
  }
  if (text.empty() || text[0] == '+') {
    return IntText::NotANumber;
  }
  const char* p = text.data();
  const char* const end = p + text.size();
  const char* digits = p + (*p == '-' ? 1 : 0);
  if (end - digits > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    return IntText::NotANumber;
  }
  double v = 0.0;
  const ruvoScan::Result r =
    ruvoScan::Real(p, end, v, ruvoScan::FortranExponent | ruvoScan::CForms);
  if (r.State == ruvoScan::Status::NoNumber || r.Stop != end) {
    return IntText::NotANumber;
  }
  if (!r.Ok()) {
    return IntText::OutOfRange;
  }
  return ToIntInRange(v, range, value) ? IntText::Valid : IntText::OutOfRange;
}

bool ToDouble(std::string_view text, double& value)
{
  return !text.empty() && ParseRealField(text.data(), text.data() + text.size(), value);
}

void SplitFields(std::string_view text, std::vector<std::string_view>& fields)
{
  fields.clear();
  text = text.substr(0, text.find('!'));
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    fields.push_back(ruvoScan::TrimSpaces(
      text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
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

std::vector<std::string> SplitCommand(const char* line)
{
  std::vector<std::string_view> views;
  SplitFields(line, views);
  return std::vector<std::string>(views.begin(), views.end());
}

} // namespace ruvoAnsysFields
