#ifndef ruvoAbaqusFields_h
#define ruvoAbaqusFields_h

#include <string>
#include <string_view>
#include <vector>

// The field scanner of Abaqus input files: what kind a line is (comment or
// blank, keyword line, data line), the fields of a line (split at commas
// outside double quotes) and the numbers in them, read in the C locale.
// Nothing here keeps state, so the block parsers call it on every thread.
namespace ruvoAbaqusFields {

// `text` without white space outside double quotes, and without the quotes.
std::string Compact(std::string_view text);
// Splits `text` at commas outside double quotes into `fields` (one field
// at least).
void SplitFields(std::string_view text, std::vector<std::string_view>& fields);
// The fields of a data line, the empty fields after the last comma
// dropped; none for a blank line.
void DataFields(std::string_view line, std::vector<std::string_view>& fields);
// DataFields without the list, for lines without quotes: up to `room`
// fields into `fields`; -1 for a line with a quote or more fields.
int FieldsWithoutQuotes(std::string_view line, std::string_view* fields, int room);

// A comment line ("**" after white space) or a blank one.
bool IsCommentOrBlank(std::string_view line);
// A keyword line: '*', not "**", after white space.
bool IsKeywordLine(std::string_view line);

// An integer field within int (white space around it, an optional sign).
bool ParseInt(std::string_view text, int& value);
// Whether the field is a number of any kind (nan, inf and numbers beyond
// the range of double too), as opposed to a name or garbage.
bool IsNumberText(std::string_view text);
// A node or element number: an integer from 1 to INT_MAX. Otherwise false,
// with `message` naming `what` and the field when the field is a number,
// else empty.
bool ParseId(std::string_view text, const char* what, int& value, std::string& message);
// A finite real field (white space around it, an optional sign; Fortran
// "D" exponents too). An empty field is false.
bool ParseDouble(std::string_view text, double& value);
// The common data line of whole numbers only: "12, 7, 9,   10" (white
// space around the fields, an optional comma at the end), each number of
// one to nine digits without a sign. Returns how many numbers it read into
// `values` (at most `room`), or -1 when the line has any other form; such
// lines go through DataFields and ParseInt, which read the same numbers
// from the lines taken here.
int SimpleIntegerFields(std::string_view line, int* values, int room);

} // namespace ruvoAbaqusFields

#endif
