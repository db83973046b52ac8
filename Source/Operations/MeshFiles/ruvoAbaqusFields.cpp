/*
 * Tells comment, keyword and data lines apart, splits them at commas and turns single fields into
 * ints, ids and doubles. Data lines go through a general splitter that knows quotes, or through
 * one of two narrower readers that return -1 for a line they do not take. The number readers trim
 * their field with Number first, so they agree on white space and signs. Field views point into
 * the line given, which must outlive them.
 */
#include "ruvoAbaqusFields.h"

#include "ruvoScan.h"

#include <cmath>

namespace ruvoAbaqusFields {

namespace {

// A field without white space around it; a '+' before a '-' is passed
// over, as these files have always been read ("+-5" is -5).
std::string_view Number(std::string_view text)
{
  text = ruvoScan::TrimSpaces(text);
  // Trimming comes first so that the pair is seen at the start; just the '+' goes, and the '-'
  // stays for the number scan.
  if (ruvoScan::StartsWith(text, "+-")) {
    text.remove_prefix(1);
  }
  return text;
}

// The line from its first character that is not white space.
std::string_view FromFirstCharacter(std::string_view line)
{
  const char* const end = line.data() + line.size();
  const char* p = ruvoScan::SkipSpaces(line.data(), end);
  return std::string_view(p, static_cast<size_t>(end - p));
}

} // namespace

std::string Compact(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  // An unclosed quote keeps the rest of the text with its white space; A = "B C" gives A=B C.
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted || !ruvoScan::IsSpace(c)) {
      out.push_back(c);
    }
  }
  return out;
}

void SplitFields(std::string_view text, std::vector<std::string_view>& fields)
{
  fields.clear();
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      quoted = !quoted;
    } else if (text[i] == ',' && !quoted) {
      // The text A,"B,C",D gives three fields, the second still with its quotes.
      fields.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  fields.push_back(text.substr(start));
}

bool IsCommentOrBlank(std::string_view line)
{
  const std::string_view text = FromFirstCharacter(line);
  return text.empty() || ruvoScan::StartsWith(text, "**");
}

bool IsKeywordLine(std::string_view line)
{
  const std::string_view text = FromFirstCharacter(line);
  return ruvoScan::StartsWith(text, "*") && !ruvoScan::StartsWith(text, "**");
}

bool ParseInt(std::string_view text, int& value)
{
  return ruvoScan::ReadInteger(Number(text), value);
}

bool IsNumberText(std::string_view text)
{
  text = Number(text);
  const char* const end = text.data() + text.size();
  // Hexadecimal numbers are no numbers of these files.
  const size_t sign = ruvoScan::StartsWith(text, "-") || ruvoScan::StartsWith(text, "+") ? 1 : 0;
  if (ruvoScan::StartsWithNoCase(text.substr(sign), "0x")) {
    return false;
  }
  double value = 0.0;
  const ruvoScan::Result r = ruvoScan::Real(text.data(), end, value, ruvoScan::CForms);
  // A value out of range still counts as a number, but one with text after it, such as 12abc, does
  // not.
  return r.State != ruvoScan::Status::NoNumber && r.Stop == end;
}

bool ParseId(std::string_view text, const char* what, int& value, std::string& message)
{
  if (ParseInt(text, value) && value > 0) {
    return true;
  }
  const std::string field(ruvoScan::TrimSpaces(text));
  // 0 and 9999999999 are numbers outside the range and get a message; abc gets an empty one, so
  // the caller can tell the two cases apart.
  message = IsNumberText(text) || ParseInt(text, value)
              ? std::string(what) + " " + field + " is not an integer from 1 to 2147483647"
              : std::string();
  return false;
}

bool ParseDouble(std::string_view text, double& value)
{
  // Read into a local, so a failed field leaves value as it was.
  double read = 0.0;
  if (!ruvoScan::ReadReal(Number(text), read, ruvoScan::FortranExponent) || !std::isfinite(read)) {
    return false;
  }
  value = read;
  return true;
}

void DataFields(std::string_view line, std::vector<std::string_view>& fields)
{
  SplitFields(ruvoScan::TrimSpaces(line), fields);
  while (fields.size() > 1 && ruvoScan::TrimSpaces(fields.back()).empty()) {
    fields.pop_back();
  }
  // The loop above keeps one field, so a line that is blank or holds just commas is emptied here.
  if (fields.size() == 1 && ruvoScan::TrimSpaces(fields[0]).empty()) {
    fields.clear();
  }
}

int SimpleIntegerFields(std::string_view line, int* values, int room)
{
  const char* p = line.data();
  const char* const end = p + line.size();
  int n = 0;
  while (true) {
    p = ruvoScan::SkipSpaces(p, end);
    if (p == end) {
      // The end of the line, or an empty field after a last comma.
      return n > 0 ? n : -1;
    }
    // Testing n against room before the read keeps values[n] within the array; numbers already
    // written stay there when -1 is returned.
    if (!ruvoScan::IsDigit(*p) || n == room) {
      return -1;
    }
    const ruvoScan::Result r = ruvoScan::Integer(p, end, values[n]);
    if (!r.Ok()) {
      return -1;
    }
    ++n;
    p = ruvoScan::SkipSpaces(r.Stop, end);
    if (p < end && *p == ',') {
      // Two commas in a row make an empty field.
      const char* q = ruvoScan::SkipSpaces(p + 1, end);
      if (q < end && *q == ',') {
        return -1;
      }
      p = q;
    } else if (p < end) {
      return -1;
    }
  }
}

int FieldsWithoutQuotes(std::string_view line, std::string_view* fields, int room)
{
  const std::string_view text = ruvoScan::TrimSpaces(line);
  if (text.find('"') != std::string_view::npos) {
    return -1;
  }
  int n = 0;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    if (n == room) {
      return -1;
    }
    fields[n++] = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
  while (n > 1 && ruvoScan::TrimSpaces(fields[n - 1]).empty()) {
    --n;
  }
  if (n == 1 && ruvoScan::TrimSpaces(fields[0]).empty()) {
    n = 0;
  }
  return n;
}

} // namespace ruvoAbaqusFields
