/*
 * Cuts comma-separated lines into fields and reads numbers from them, independent of the locale.
 * IsKeywordLine and IsCommentOrBlank sort the lines, the splitting functions yield fields, and the
 * number parsers trim what they are given. Fields are views into the caller's text and last only
 * as long as it does. SimpleIntegerFields and FieldsWithoutQuotes fill arrays of the caller and
 * return -1 for a line outside their narrow form, which DataFields may still be able to split.
 */
#include "ruvoAbaqusFields.h"

#include <charconv>
#include <cmath>

namespace ruvoAbaqusFields {

std::string_view Trim(std::string_view text)
{
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Drops blanks outside quotes and the quote characters themselves: NAME = "Part 1" becomes
// NAME=Part 1. After an unclosed quote the blanks are kept to the end.
std::string Compact(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted || !IsBlank(c)) {
      out.push_back(c);
    }
  }
  return out;
}

// Yields one field more than there are commas outside quotes, so empty text gives one empty field.
// Quotes and blanks stay in the fields.
void SplitFields(std::string_view text, std::vector<std::string_view>& fields)
{
  fields.clear();
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      quoted = !quoted;
    } else if (text[i] == ',' && !quoted) {
      fields.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  fields.push_back(text.substr(start));
}

bool IsCommentOrBlank(std::string_view line)
{
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) {
    ++i;
  }
  return i == line.size() || (line[i] == '*' && i + 1 < line.size() && line[i + 1] == '*');
}

// A single star opens a keyword, two stars a comment; a star alone on its line counts as a
// keyword.
bool IsKeywordLine(std::string_view line)
{
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) {
    ++i;
  }
  return i < line.size() && line[i] == '*' && !(i + 1 < line.size() && line[i + 1] == '*');
}

bool ParseInt(std::string_view text, int& value)
{
  text = Trim(text);
  // std::from_chars does not accept a leading plus, so it is taken off first.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return false;
  }
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole field must be used up, so "12a" and "1.5" fail; `value` may have been overwritten by
  // then.
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool IsNumberText(std::string_view text)
{
  text = Trim(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for a double, such as 1e999, is still number text.
  return !text.empty() && result.ptr == text.data() + text.size() &&
         (result.ec == std::errc() || result.ec == std::errc::result_out_of_range);
}

bool ParseId(std::string_view text, const char* what, int& value, std::string& message)
{
  if (ParseInt(text, value) && value > 0) {
    return true;
  }
  const std::string field(Trim(text));
  // The message is filled only for numbers, such as 0, 1.5 or 3000000000. For text like "abc" it
  // is left empty, by which the caller can tell the two failures apart.
  message = IsNumberText(text) || ParseInt(text, value)
              ? std::string(what) + " " + field + " is not an integer from 1 to 2147483647"
              : std::string();
  return false;
}

bool ParseDouble(std::string_view text, double& value)
{
  text = Trim(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  // The limit of 64 characters keeps the copy within the buffer.
  if (text.empty() || text.size() > 64) {
    return false;
  }
  char buffer[72];
  size_t n = 0;
  for (char c : text) {
    // Fortran-style exponents are put into the form from_chars knows: 1.5D3 is read as 1.5E3,
    // which is 1500.
    buffer[n++] = (c == 'D' || c == 'd') ? 'E' : c;
  }
  const char* begin = buffer;
  if (n > 1 && buffer[0] == '-' && buffer[1] == '+') {
    return false;
  }
  const auto result = std::from_chars(begin, buffer + n, value);
  // from_chars also accepts "inf" and "nan"; isfinite turns them away.
  return result.ec == std::errc() && result.ptr == buffer + n && std::isfinite(value);
}

void DataFields(std::string_view line, std::vector<std::string_view>& fields)
{
  SplitFields(Trim(line), fields);
  // Empty fields are dropped only at the end: "1, 2, ," gives two fields, ",5" keeps its empty
  // first one, and a blank line gives none.
  while (fields.size() > 1 && Trim(fields.back()).empty()) {
    fields.pop_back();
  }
  if (fields.size() == 1 && Trim(fields[0]).empty()) {
    fields.clear();
  }
}

int SimpleIntegerFields(std::string_view line, int* values, int room)
{
  const char* p = line.data();
  const char* const end = p + line.size();
  int n = 0;
  while (true) {
    while (p < end && IsBlank(*p)) {
      ++p;
    }
    // One comma at the end is allowed: "4, 5," returns 2.
    if (p == end) {
      // The end of the line, or an empty field after a last comma.
      return n > 0 ? n : -1;
    }
    if (*p < '0' || *p > '9' || n == room) {
      return -1;
    }
    int value = 0;
    int digits = 0;
    while (p < end && *p >= '0' && *p <= '9') {
      // Nine digits reach at most 999999999, which fits an int, so the sum below cannot overflow.
      if (++digits > 9) {
        return -1;
      }
      value = value * 10 + (*p - '0');
      ++p;
    }
    values[n++] = value;
    while (p < end && IsBlank(*p)) {
      ++p;
    }
    if (p < end && *p == ',') {
      ++p;
      // Two commas in a row make an empty field.
      const char* q = p;
      while (q < end && IsBlank(*q)) {
        ++q;
      }
      if (q < end && *q == ',') {
        return -1;
      }
    } else if (p < end) {
      return -1;
    }
  }
}

int FieldsWithoutQuotes(std::string_view line, std::string_view* fields, int room)
{
  const std::string_view text = Trim(line);
  if (text.find('"') != std::string_view::npos) {
    return -1;
  }
  int n = 0;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    if (n == room) {
      // Empty fields at the end take up room before they are dropped: "1,2,," with room for 3
      // gives -1, though only two fields would remain.
      return -1;
    }
    fields[n++] = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
  while (n > 1 && Trim(fields[n - 1]).empty()) {
    --n;
  }
  if (n == 1 && Trim(fields[0]).empty()) {
    n = 0;
  }
  return n;
}

} // namespace ruvoAbaqusFields
