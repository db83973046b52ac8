#ifndef ruvoAnsysFields_h
#define ruvoAnsysFields_h

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// The field scanner of the Ansys mesh files: Fortran format lines, data
// lines read by field widths or in free format, comma-separated command
// fields, and the rules for a number that must be a whole number within
// int. Numbers, blanks and white space are scanned by ruvoScan: reals as
// strtod reads them (hexadecimal numbers too), with a Fortran "D" exponent
// in fixed-width fields and command fields, not in free-format lines.
// Messages about a number use NumberText and RangeMessage, so that every
// reader of the format words them alike.
namespace ruvoAnsysFields {

// One field of a Fortran format line: its width and whether it is a real.
struct Field
{
  int Width = 0;
  bool Real = false;
};

// The fields of a format line such as "(3i8,6e20.13)" or "(19i10)"; empty
// when the line is not a plain list of repeated i, e, g, f or d
// descriptors.
std::vector<Field> ParseFormatLine(const char* line);
// The same for a format line of integers only; empty otherwise.
std::vector<Field> ParseIntegerFormatLine(const char* line);

// Length of the line without its line end.
inline std::size_t ContentLength(const char* line)
{
  std::size_t n = std::strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) {
    --n;
  }
  return n;
}

// Reads the fields of a data line into `values` (missing fields are 0).
// With a format, by field widths; with an empty one, in free format
// (numbers separated by blanks, commas, or the sign of a negative number).
// Returns how many leading fields were read before the first missing or
// malformed one, at most `wanted`. Fields after the `wanted` ones are not
// kept but must be numbers all the same. A line that does not follow its
// format (a field holding something other than one number) is read again
// in free format; `malformed`, when given, tells whether that read met
// something other than a number anywhere in the line.
int ReadFields(const char* line,
               const std::vector<Field>& format,
               int wanted,
               double* values,
               bool* malformed = nullptr);
// One read of ReadFields: by the format, or in free format when it is
// empty, without the second read; `malformed` as above, and `firstBad`,
// when given and the line is malformed in a format's columns, the index of
// the field that does not read.
int ReadFixedFields(const char* line,
                    const std::vector<Field>& format,
                    int wanted,
                    double* values,
                    bool& malformed,
                    int* firstBad = nullptr);

// The column (from 0) where field `index` of `format` starts; the fields
// repeat.
std::size_t FieldStart(const std::vector<Field>& format, int index);
// Reads field `index` of `line` by the columns of `format` (not empty):
// false unless the line holds the whole field, no number runs on into it
// from either side (only blanks or a sign stand at its ends where it
// touches another character), and it is one number of its kind (blanks
// around it allowed).
bool ReadWholeField(const char* line, const std::vector<Field>& format, int index, double& value);

// Which fields of a line in a format's columns a free-format reading of it
// must agree with.
enum class ColumnCheck
{
  // Every field that reads whole (ReadWholeField).
  Whole,
  // Every field that reads whole and ends in its last column, as a field
  // beside it does (integers are written at the right of their fields; a
  // lone field that ends in its last column is where a line in another
  // width meets the columns by chance).
  Aligned
};

// Whether `values`, read from `line` in free format (values[k] for field
// k), agree with those of its fields `fields` (`count` indices) in the
// columns of `format` (not empty) that `check` names. When `numbers` (how
// many numbers the free format read; -1: not known) is more than the
// fields the line spans, they agree only when none of these fields reads
// as Aligned asks: else a field of a line in the columns holds two
// numbers.
bool AgreesWithColumns(const char* line,
                       const std::vector<Field>& format,
                       const int* fields,
                       int count,
                       const double* values,
                       ColumnCheck check,
                       int numbers = -1);

// "field <index + 1> (columns <a> to <b> of the format <formatText>) holds
// "<text>", which is not an integer" ("a number" for a real field).
std::string ColumnsFault(const char* line,
                         const std::vector<Field>& format,
                         int index,
                         const std::string& formatText);

// Whether the free-format field at `p` is an integer (no decimal point or
// exponent), and moves past it. Fields are told apart as ReadFields tells
// them apart: by blanks, commas, or the sign of the number that follows.
bool NextTokenIsInteger(const char*& p, const char* end);

// What a number read for an integer field may hold. Signed fields leave out
// INT_MIN, so that every value can be negated.
enum class IntRange
{
  Signed,
  NonNegative,
  Positive
};

// `value` as an int when it is finite, whole and within `range`.
inline bool ToIntInRange(double value, IntRange range, int& out)
{
  const double low = range == IntRange::Positive      ? 1.0
                     : range == IntRange::NonNegative ? 0.0
                                                      : -2147483647.0;
  if (!(value >= low && value <= 2147483647.0) || std::trunc(value) != value) {
    return false;
  }
  out = static_cast<int>(value);
  return true;
}

// How a text field meant to hold an integer reads.
enum class IntText
{
  Valid,
  // No number at all: a parameter name, a label.
  NotANumber,
  // A number (nan and inf too) that is not a whole number within range.
  OutOfRange
};

// Reads the integer field `text` (a leading "+" and a Fortran "D" exponent
// allowed) into `value`.
IntText ReadIntText(std::string_view text, IntRange range, int& value);
// Reads the real field `text` (a Fortran "D" exponent allowed; nan and inf
// are no values).
bool ToDouble(std::string_view text, double& value);

// A number as it reads in a message: whole numbers in digits, others in the
// shortest text that gives them back.
std::string NumberText(double value);
// "<what> <value> is not a whole number from <low> to 2147483647".
std::string RangeMessage(const std::string& what, const std::string& value, IntRange range);

// The comma-separated fields of the command `text`, blanks trimmed,
// without a trailing "!" comment, as views into it.
void SplitFields(std::string_view text, std::vector<std::string_view>& fields);
// The same of a command line, without its line end.
void SplitFields(const char* line, std::vector<std::string_view>& fields);
std::vector<std::string> SplitCommand(const char* line);

} // namespace ruvoAnsysFields

#endif
