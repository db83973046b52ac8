/*
 * Imports an Abaqus input file: each part with solid elements becomes one mesh node under the
 * input node. Import has ParseAbaqusFile walk the keyword lines, and HandleKeyword passes each
 * known one to a handler that fills the part, material and instance records. Node coordinates go
 * to cache files during the parse, while elements stay in memory until WriteElements has checked
 * them and given them materials. Node and element data are first read in parallel blocks; the line
 * reader takes over at the first line the blocks leave, and it makes the error reports. Import
 * then lets a mesh reader load the cache files, so the cache must live until the last part is
 * read.
 */
#include "ruvoOpImporterAbaqusFile.h"

#include "ruvoCacheLineWriter.h"
#include "ruvoEventBase.h"
#include "ruvoHugePages.h"
#include "ruvoIds.h"
#include "ruvoLineBlocks.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoMeshReaderCache.h"
#include "ruvoOpExporterTextBlocks.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTextMode.h"
#include "ruvoThreads.h"
#include "ruvoUtilities.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEMeshAnsysTextImporter.h"
#include "ruvoVMEOutput.h"

#include <vtkUnstructuredGrid.h>

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>
#include <unistd.h>

namespace {

const char* const kSource = "Source\\Operations\\ruvoOpImporterAbaqusFile";

// Largest node count of one element.
const int kMaxElementNodes = 20;

wxString Translated(const char* text)
{
  return wxGetTranslation(wxString::FromUTF8(text));
}

// A carriage return counts as a blank, so lines ending in CR LF read like lines ending in LF.
bool IsBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The result is a view into the caller's text and holds no longer than that text does.
std::string_view TrimView(std::string_view text)
{
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Removes blanks outside double quotes and the quotes themselves.
std::string Compact(std::string_view text)
{
  // For example * SOLID SECTION becomes *SOLIDSECTION, while a quoted "My Part" keeps its inner
  // blank and loses the quotes. Upper and lower case are left as they are.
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

// Splits `text` at commas outside double quotes.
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
  // The rest after the last comma is added even when it is empty, so there is at least one field,
  // which Keyword::Parse relies on when it takes the first. "a,,b," gives four fields: a, empty,
  // b, empty.
  fields.push_back(text.substr(start));
}

// Whether the trimmed text is a comment line ("**") or blank.
bool IsCommentOrBlank(std::string_view line)
{
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) {
    ++i;
  }
  return i == line.size() || (line[i] == '*' && i + 1 < line.size() && line[i + 1] == '*');
}

// True when the first character after blanks is a star not followed by a second one. A lone star
// at the end of the line counts as a keyword line too.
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
  text = TrimView(text);
  // std::from_chars does not accept a leading plus sign, so it is taken off first.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return false;
  }
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "12a" and "1.5" fail although they begin with digits, and so
  // does a number beyond the range of int.
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Whether the field is a number of any kind (nan, inf and numbers beyond
// the range of double too), as opposed to a name or garbage.
bool IsNumberText(std::string_view text)
{
  text = TrimView(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  double value = 0.0;
  // For a number outside the range of double, from_chars still moves its pointer past the whole
  // number, so 1e999 is recognised here and told apart from garbage.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && result.ptr == text.data() + text.size() &&
         (result.ec == std::errc() || result.ec == std::errc::result_out_of_range);
}

// Reads a node or element number: an integer from 1 to INT_MAX. False with
// `message` set otherwise.
bool ParseId(std::string_view text, const char* what, int& value, std::string& message)
{
  if (ParseInt(text, value) && value > 0) {
    return true;
  }
  const std::string field(TrimView(text));
  // A number that cannot be an id, such as 0, 1.5 or 3000000000, gets its own text. For a name or
  // garbage the message is left empty, which tells the caller to report a malformed line instead.
  message = IsNumberText(text) || ParseInt(text, value)
              ? std::string(what) + " " + field + " is not an integer from 1 to 2147483647"
              : std::string();
  return false;
}

// A number in the C locale; Fortran "D" exponents are accepted. An empty
// field is false.
bool ParseDouble(std::string_view text, double& value)
{
  text = TrimView(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  // The length limit keeps the copy below within the 72 bytes of `buffer`.
  if (text.empty() || text.size() > 64) {
    return false;
  }
  char buffer[72];
  size_t n = 0;
  for (char c : text) {
    // from_chars knows no D exponent, so 1.5D3 is read as 1.5E3.
    buffer[n++] = (c == 'D' || c == 'd') ? 'E' : c;
  }
  const char* begin = buffer;
  if (n > 1 && buffer[0] == '-' && buffer[1] == '+') {
    return false;
  }
  const auto result = std::from_chars(begin, buffer + n, value);
  // from_chars would take the words inf and nan as numbers; the test for a finite value refuses
  // them.
  return result.ec == std::errc() && result.ptr == buffer + n && std::isfinite(value);
}

// Fields of a data line with the empty fields after the last comma dropped.
void DataFields(std::string_view line, std::vector<std::string_view>& fields)
{
  SplitFields(TrimView(line), fields);
  // For example "1, 2, ," gives two fields, while the empty middle field of "1, , 3" stays. A node
  // line depends on that, as an empty coordinate there means 0.
  while (fields.size() > 1 && TrimView(fields.back()).empty()) {
    fields.pop_back();
  }
  // A line holding nothing but commas ends up here with one empty field and gives an empty list.
  if (fields.size() == 1 && TrimView(fields[0]).empty()) {
    fields.clear();
  }
}

// The common data line of whole numbers only: "12, 7, 9,   10" (blanks
// around the fields, an optional comma at the end), each number of one to
// nine digits without a sign. Returns how many numbers it read into
// `values` (at most `room`), or -1 when the line has any other form; such
// lines go through DataFields and ParseInt, which read the same numbers
// from the lines taken here.
int SimpleIntegerFields(std::string_view line, int* values, int room)
{
  const char* p = line.data();
  const char* const end = p + line.size();
  int n = 0;
  while (true) {
    while (p < end && IsBlank(*p)) {
      ++p;
    }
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
      // Nine digits give at most 999999999, which fits an int, so the sum below cannot overflow.
      // Longer numbers go to ParseInt, which checks the range.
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
      // A comma with nothing but blanks behind it is the optional last one: the next turn of the
      // loop reaches the end of the line and returns the count. "5, 7," gives 2, while "5,,7" is
      // refused so that DataFields can see the empty field.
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

// DataFields without the list, for lines without quotes: up to `room`
// fields into `fields`; -1 for a line with a quote or more fields.
int FieldsWithoutQuotes(std::string_view line, std::string_view* fields, int room)
{
  const std::string_view text = TrimView(line);
  if (text.find('"') != std::string_view::npos) {
    return -1;
  }
  int n = 0;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    // Tested before storing, so a line with exactly `room` fields still fits; one more gives -1.
    // An empty field after a last comma counts here, as it is dropped only afterwards.
    if (n == room) {
      return -1;
    }
    fields[n++] = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
  while (n > 1 && TrimView(fields[n - 1]).empty()) {
    --n;
  }
  if (n == 1 && TrimView(fields[0]).empty()) {
    n = 0;
  }
  return n;
}

// Node count of a three-dimensional continuum element type, or 0 when the
// type is not one (beams, shells, springs, network elements, ...).
int SolidNodeCount(const std::string& type)
{
  static const char* const prefixes[] = { "C3D", "DC3D", "AC3D", "F3D" };
  for (const char* prefix : prefixes) {
    const size_t length = std::strlen(prefix);
    if (type.compare(0, length, prefix) != 0) {
      continue;
    }
    size_t end = length;
    // At most nine digits are taken, so the number always fits an int.
    while (end < type.size() && end - length < 9 && type[end] >= '0' && type[end] <= '9') {
      ++end;
    }
    int count = 0;
    if (end == length ||
        std::from_chars(type.data() + length, type.data() + end, count).ec != std::errc()) {
      return 0;
    }
    return count;
  }
  return 0;
}

bool IsSupportedNodeCount(int count)
{
  return count == 4 || count == 6 || count == 8 || count == 10 || count == 15 || count == 20;
}

// Keywords that belong to a material definition: they do not end it.
bool IsMaterialOption(const std::string& name)
{
  static const char* const options[] = { "*DENSITY",
                                         "*ELASTIC",
                                         "*EXPANSION",
                                         "*CONDUCTIVITY",
                                         "*SPECIFICHEAT",
                                         "*PLASTIC",
                                         "*CYCLICHARDENING",
                                         "*CREEP",
                                         "*HYPERELASTIC",
                                         "*HYPERFOAM",
                                         "*DAMPING",
                                         "*DEFORMATIONPLASTICITY",
                                         "*USERMATERIAL",
                                         "*DEPVAR",
                                         "*ELECTRICALCONDUCTIVITY",
                                         "*MAGNETICPERMEABILITY",
                                         "*FLUIDCONSTANTS",
                                         "*SPECIFICGASCONSTANT",
                                         "*VISCOELASTIC",
                                         "*VISCOPLASTIC",
                                         "*NOANALYSIS",
                                         "*LATENTHEAT",
                                         "*FAILCRITERIA" };
  for (const char* option : options) {
    if (name == option) {
      return true;
    }
  }
  return false;
}

// Reads a node line: node number, up to three coordinates (missing ones are
// 0), then optionally the direction cosines of a normal, which are not
// kept. 0: read; 1: malformed; 2: a number out of range (`range` says
// which).
int ParseNodeLine(std::string_view line,
                  std::vector<std::string_view>& list,
                  int& id,
                  double xyz[3],
                  std::string& range)
{
  // Seven fields are the most a node line may have; the eighth place is for the empty field after
  // a last comma. Lines with quotes or more commas take the slower way through `list`.
  std::string_view quick[8];
  const std::string_view* fields = quick;
  int n = FieldsWithoutQuotes(line, quick, 8);
  if (n < 0) {
    DataFields(line, list);
    fields = list.data();
    n = static_cast<int>(list.size());
  }
  id = 0;
  xyz[0] = xyz[1] = xyz[2] = 0.0;
  // `range` must be empty on entry, since any text in it afterwards is taken as the report of a
  // number out of range.
  bool ok = n > 0 && n <= 7 && ParseId(fields[0], "node number", id, range);
  if (!range.empty()) {
    return 2;
  }
  for (int i = 1; ok && i < n; ++i) {
    double value = 0.0;
    // An empty coordinate keeps its 0: "5, , 2.5" is node 5 at (0, 2.5, 0).
    if (TrimView(fields[i]).empty()) {
      continue;
    }
    ok = ParseDouble(fields[i], value);
    // The fields after the third coordinate are still parsed, so garbage in them makes the line
    // malformed, but their values are dropped.
    if (i <= 3) {
      xyz[i - 1] = value;
    }
  }
  return ok ? 0 : 1;
}

// One line of the nodes cache.
void WriteNodeLine(ruvoCacheLineWriter& out, int id, const double xyz[3])
{
  out.Int(id);
  for (int c = 0; c < 3; ++c) {
    out.Char('\t');
    out.Scientific(xyz[c]);
  }
  out.Char('\n');
}

// The whole numbers of an element line (the element number and nodes, or
// the nodes of a continuation line) appended to `values`, at most `room`
// of them: how many, or -1 for a line that holds anything else or more.
int ElementLineNumbers(std::string_view line,
                       int room,
                       std::vector<int>& values,
                       std::vector<std::string_view>& list)
{
  int quick[kMaxElementNodes + 1];
  // The smaller of the two limits keeps the numbers within `quick`, whatever room the caller
  // gives.
  const int n = SimpleIntegerFields(line, quick, std::min(room, kMaxElementNodes + 1));
  if (n >= 0) {
    values.insert(values.end(), quick, quick + n);
    return n;
  }
  DataFields(line, list);
  if (static_cast<int>(list.size()) > room) {
    return -1;
  }
  const size_t before = values.size();
  for (const std::string_view field : list) {
    int value = 0;
    if (!ParseInt(field, value)) {
      // Takes back what this line had added. A refused line must leave no numbers behind, because
      // ScanElementLines walks `values` by the counts of the accepted lines.
      values.resize(before);
      return -1;
    }
    values.push_back(value);
  }
  return static_cast<int>(list.size());
}

// How the walk over the data lines of a block ended: at its end, at a
// keyword line, or at a line left to the line-by-line reading (one the
// line reader would cut or stop inside, or one the block parser refused).
enum class BlockStop
{
  None,
  Keyword,
  Other
};

// The result of a walk in the form SkipLines needs: the start of the stop line and the number of
// lines before it. Comments and blank lines are counted as well, so that line numbers in reports
// stay right.
struct BlockWalk
{
  BlockStop Stop = BlockStop::None;
  // The line the walk stopped at, and its line in the block (from 0).
  const char* StopAt = nullptr;
  int StopLine = 0;
  // Lines walked over (all of them without a stop).
  int Lines = 0;
};

// Walks the lines of [begin, end) as NextDataLine reads them: comments and
// blank lines are passed over; onData(line, index, start) takes each data
// line (index: its line in the block, from 0) and returns false to stop
// there.
template<class OnData>
BlockWalk WalkDataLines(const char* begin, const char* end, OnData&& onData)
{
  const char* nul = static_cast<const char*>(std::memchr(begin, '\0', end - begin));
  BlockWalk walk;
  int index = 0;
  for (const char* p = begin; p < end; ++index) {
    const char* nl = ruvoLineBlocks::LineEnd(p, end);
    const std::string_view line(p, static_cast<size_t>(nl - p));
    BlockStop stop = BlockStop::None;
    // Tested before the content of the line, so that even a comment the line reader would not
    // deliver whole is left to that reader.
    if (!ruvoTextFileReaderHelper::DeliversWhole(p, nl, nul)) {
      stop = BlockStop::Other;
    } else if (IsCommentOrBlank(line)) {
    } else if (IsKeywordLine(line)) {
      stop = BlockStop::Keyword;
    } else if (!onData(line, index, p)) {
      stop = BlockStop::Other;
    }
    if (stop != BlockStop::None) {
      walk.Stop = stop;
      walk.StopAt = p;
      walk.StopLine = index;
      walk.Lines = index;
      return walk;
    }
    p = nl < end ? nl + 1 : end;
  }
  walk.Lines = index;
  return walk;
}

// Position of each number (node or element number) in a list: a direct
// table when the numbers are dense, else a sorted list. The first position
// of a number that repeats is kept.
class NumberIndex
{
public:
  explicit NumberIndex(const std::vector<int>& numbers)
  {
    if (numbers.empty()) {
      return;
    }
    const auto range = std::minmax_element(numbers.begin(), numbers.end());
    m_Min = *range.first;
    const int64_t span = static_cast<int64_t>(*range.second) - m_Min + 1;
    // Up to four slots per number, and 1024 more, are accepted for the direct table. With 1000
    // numbers from 1 to 5000 the span is 5000, within 5024, and the table is used; from 1 to 6000
    // the sorted list is. The span is computed in 64 bits because the distance between two ints
    // may not fit an int.
    if (span <= 4 * static_cast<int64_t>(numbers.size()) + 1024) {
      m_Table.assign(static_cast<size_t>(span), -1);
      for (size_t i = 0; i < numbers.size(); ++i) {
        int& slot = m_Table[static_cast<size_t>(static_cast<int64_t>(numbers[i]) - m_Min)];
        // The slot keeps the position of the first occurrence; the first later one found is the
        // repeat, as the positions are visited in rising order.
        if (slot < 0) {
          slot = static_cast<int>(i);
        } else if (m_Repeat < 0) {
          m_Repeat = static_cast<int>(i);
        }
      }
      m_Direct = true;
      return;
    }
    m_Sorted.reserve(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
      m_Sorted.emplace_back(numbers[i], static_cast<int>(i));
    }
    std::sort(m_Sorted.begin(), m_Sorted.end());
    // Pairs sort by number and then by position, so each equal neighbour is a repeat and the
    // lowest position among them is wanted. The numbers 7, 3, 7, 3 sort to (3,1), (3,3), (7,0),
    // (7,2): the repeat is first 3 and then 2.
    for (size_t i = 1; i < m_Sorted.size(); ++i) {
      if (m_Sorted[i].first == m_Sorted[i - 1].first &&
          (m_Repeat < 0 || m_Sorted[i].second < m_Repeat)) {
        m_Repeat = m_Sorted[i].second;
      }
    }
  }
  // The first position of `number`, or -1.
  int Find(int number) const
  {
    if (m_Direct) {
      const int64_t at = static_cast<int64_t>(number) - m_Min;
      return at >= 0 && at < static_cast<int64_t>(m_Table.size()) ? m_Table[static_cast<size_t>(at)]
                                                                  : -1;
    }
    // Positions start at 0, so searching for the pair with -1 lands on the first occurrence of the
    // number.
    const auto it = std::lower_bound(m_Sorted.begin(), m_Sorted.end(), std::make_pair(number, -1));
    return it != m_Sorted.end() && it->first == number ? it->second : -1;
  }
  // Position of the first number that repeats an earlier one, or -1.
  int Repeat() const { return m_Repeat; }

private:
  bool m_Direct = false;
  int64_t m_Min = 0;
  std::vector<int> m_Table;
  std::vector<std::pair<int, int>> m_Sorted;
  int m_Repeat = -1;
};

// Position of each element number of a part. The numbers themselves when
// they rise, as they nearly always do (a look-up by subtraction when they
// are consecutive, else by bisection); else a NumberIndex of them.
class ElementIndex
{
public:
  using Elements = ruvoOpImporterAbaqusFile::List<ruvoOpImporterAbaqusFile::ElementRecord>;

  // Keeps a reference to the list, and the look-ups read it, so the list must outlive the index
  // and stay unchanged.
  explicit ElementIndex(const Elements& elements)
    : m_Elements(elements)
  {
    const size_t n = elements.size();
    std::atomic<bool> rising{ true };
    ruvoThreads::For(n, 1 << 16, [&](size_t first, size_t last) {
      // Each element is compared with the one before it, across the borders of the thread ranges
      // too; element 0 has none and is left out. The shared flag also lets the other threads stop
      // early.
      for (size_t e = std::max<size_t>(first, 1); e < last && rising.load(); ++e) {
        if (elements[e].Id <= elements[e - 1].Id) {
          rising = false;
        }
      }
    });
    // Strictly rising numbers cannot repeat, so Repeat may answer -1 without an index.
    if (rising.load()) {
      // Rising numbers whose span equals their count have no gaps: for 101 to 150 the span is 50,
      // and Find(120) is simply 120 - 101 = 19.
      m_Consecutive =
        n == 0 || static_cast<int64_t>(elements[n - 1].Id) - elements[0].Id + 1 == int64_t(n);
      return;
    }
    std::vector<int> ids(n);
    ruvoThreads::For(n, 1 << 16, [&](size_t first, size_t last) {
      for (size_t e = first; e < last; ++e) {
        ids[e] = elements[e].Id;
      }
    });
    m_Index = std::make_unique<NumberIndex>(ids);
  }
  // The first position of `number`, or -1.
  int Find(int number) const
  {
    if (m_Index) {
      return m_Index->Find(number);
    }
    if (m_Elements.empty()) {
      return -1;
    }
    if (m_Consecutive) {
      const int64_t at = static_cast<int64_t>(number) - m_Elements.front().Id;
      return at >= 0 && at < static_cast<int64_t>(m_Elements.size()) ? static_cast<int>(at) : -1;
    }
    const auto it = std::lower_bound(
      m_Elements.begin(),
      m_Elements.end(),
      number,
      [](const ruvoOpImporterAbaqusFile::ElementRecord& e, int id) { return e.Id < id; });
    return it != m_Elements.end() && it->Id == number ? static_cast<int>(it - m_Elements.begin())
                                                      : -1;
  }
  // Position of the first number that repeats an earlier one, or -1.
  int Repeat() const { return m_Index ? m_Index->Repeat() : -1; }

private:
  const Elements& m_Elements;
  bool m_Consecutive = false;
  std::unique_ptr<NumberIndex> m_Index;
};

// Closes `file` and tells whether everything was written.
bool CloseChecked(FILE*& file)
{
  if (!file) {
    return true;
  }
  // Errors of earlier writes are asked for before the close, and the close is checked as well
  // because it writes out what is still buffered. The pointer becomes null, so that calling again
  // does no harm and gives true.
  const bool ok = std::ferror(file) == 0;
  const bool closed = std::fclose(file) == 0;
  file = nullptr;
  return ok && closed;
}

} // namespace

// The keyword without blanks ("*SOLIDSECTION") and its parameters by name.
struct ruvoOpImporterAbaqusFile::Keyword
{
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Parameters;

  // "*ELEMENT, TYPE=C3D8, ELSET=Bone 1" gives the name *ELEMENT and the pairs TYPE, C3D8 and
  // ELSET, Bone1. A parameter without an equals sign, such as GENERATE, is stored with an empty
  // value, so Has finds it. Parameters with an empty name are passed over.
  void Parse(std::string_view text)
  {
    std::vector<std::string_view> fields;
    SplitFields(text, fields);
    Name = Compact(fields[0]);
    Parameters.clear();
    for (size_t i = 1; i < fields.size(); ++i) {
      const std::string_view field = fields[i];
      const size_t eq = field.find('=');
      std::string name = Compact(eq == std::string_view::npos ? field : field.substr(0, eq));
      if (name.empty()) {
        continue;
      }
      std::string value =
        eq == std::string_view::npos ? std::string() : Compact(field.substr(eq + 1));
      Parameters.emplace_back(std::move(name), std::move(value));
    }
  }
  bool Has(const char* name) const
  {
    for (const auto& p : Parameters) {
      if (p.first == name) {
        return true;
      }
    }
    return false;
  }
  // The value of parameter `name`; false when it is absent.
  bool Get(const char* name, std::string& value) const
  {
    // When a parameter is given twice, the first one counts.
    for (const auto& p : Parameters) {
      if (p.first == name) {
        value = p.second;
        return true;
      }
    }
    return false;
  }
};

ruvoOpImporterAbaqusFile::ruvoOpImporterAbaqusFile(const char* label)
  : ruvoOp(label)
{
  Init();
  m_OpType = OPTYPE_IMPORTER;
  m_Canundo = true;
}

ruvoOpImporterAbaqusFile::~ruvoOpImporterAbaqusFile()
{
  CloseFile();
  // CloseChecked sets these pointers to null in ParseAbaqusFile, so a file closed there is not
  // closed a second time.
  if (m_NodeFile) {
    std::fclose(m_NodeFile);
  }
  if (m_PartNodeFile) {
    std::fclose(m_PartNodeFile);
  }
}

ruvoOp* ruvoOpImporterAbaqusFile::Copy()
{
  return new ruvoOpImporterAbaqusFile(m_Label.GetCStr());
}

void ruvoOpImporterAbaqusFile::OnEvent(ruvoEventBase* event)
{
  if (!event) {
    return;
  }
  switch (event->GetId()) {
    case wxOK:
      Import();
      OpStop(OP_RUN_OK);
      break;
    case wxCANCEL:
      OpStop(OP_RUN_CANCEL);
      break;
    default:
      SendToListener(event);
      break;
  }
}

void ruvoOpImporterAbaqusFile::OpRun()
{
  const std::string wildcard = "inp files (*.inp)|*.inp";
  m_FileName = "";
  const std::string chosen =
    ruvoGetOpenFile("", wildcard.c_str(), Translated("Open File").utf8_string().c_str());
  int result = OP_RUN_CANCEL;
  // A cancelled dialog leaves the name empty. That, or a name with no file behind it, ends the
  // operation as cancelled without starting an import.
  if (!chosen.empty() && access(chosen.c_str(), F_OK) == 0) {
    m_FileName = chosen;
    Import();
    result = OP_RUN_OK;
  }
  OpStop(result);
}

// Builds "file:line: message". A negative `line` stands for the line the reader is at, so a caller
// that has read on must pass the line it means.
std::string ruvoOpImporterAbaqusFile::Located(const std::string& message, int line) const
{
  const int at = line < 0 ? GetLineNumber() : line;
  return std::string(m_FileName.GetCStr()) + ":" + std::to_string(at) + ": " + message;
}

void ruvoOpImporterAbaqusFile::ReportError(const std::string& message, int line)
{
  // After a line that could not be read the file reads as ended there:
  // what that cuts short is no fault of its own.
  if (GetLineRefused()) {
    return;
  }
  ruvoLogError(kSource, 220, Located(message, line).c_str());
}

void ruvoOpImporterAbaqusFile::ReportWarning(const std::string& message, int line)
{
  ruvoLogWarning(kSource, 230, Located(message, line).c_str());
}

// Clears what an earlier import left, so that the same object can read another file without mixing
// the records.
void ruvoOpImporterAbaqusFile::ResetParse()
{
  m_MaterialMap.clear();
  m_Materials.clear();
  // Numbering starts at 1 because 0 means "no such material" in FindMaterial and "no material" in
  // WriteElements.
  m_NextMaterialIndex = 1;
  m_CurrentMaterial = -1;
  m_Parts.clear();
  m_CurrentPart = 0;
  m_Instances.clear();
  m_PendingLine = false;
  m_EndOfFile = false;
}

int ruvoOpImporterAbaqusFile::FindMaterial(const std::string& name) const
{
  const auto it = m_MaterialMap.find(name);
  return it == m_MaterialMap.end() ? 0 : it->second;
}

int ruvoOpImporterAbaqusFile::FindElementSet(const PartRecord& part, const std::string& name)
{
  for (size_t s = 0; s < part.ElementSets.size(); ++s) {
    if (part.ElementSets[s].Name == name) {
      return static_cast<int>(s);
    }
  }
  return -1;
}

// Finds or makes the set in the current part. Several blocks naming the same set therefore add to
// one record, which keeps the line of its first mention. An index is returned, as a reference
// would not survive a later growth of the list.
int ruvoOpImporterAbaqusFile::ElementSetOf(const std::string& name, int line)
{
  PartRecord& part = m_Parts[m_CurrentPart];
  const int index = FindElementSet(part, name);
  if (index >= 0) {
    return index;
  }
  part.ElementSets.emplace_back();
  part.ElementSets.back().Name = name;
  part.ElementSets.back().Line = line;
  return static_cast<int>(part.ElementSets.size()) - 1;
}

// An index of -1 appends a new part and selects it; a valid index selects that part and renames it
// only when `name` is not empty. Any other index changes nothing and gives -1.
int ruvoOpImporterAbaqusFile::SelectPart(const std::string& name, int index)
{
  if (index == -1) {
    m_Parts.emplace_back();
    m_Parts.back().Name = name;
    m_CurrentPart = static_cast<int>(m_Parts.size()) - 1;
    return m_CurrentPart;
  }
  if (index >= 0 && index < static_cast<int>(m_Parts.size())) {
    if (!name.empty()) {
      m_Parts[index].Name = name;
    }
    m_CurrentPart = index;
    return index;
  }
  return -1;
}

bool ruvoOpImporterAbaqusFile::NextLine()
{
  // NextDataLine sets this flag when it meets a keyword line. That line is still in m_Line and is
  // handed out here once more, or the keyword ending a data block would be lost.
  if (m_PendingLine) {
    m_PendingLine = false;
    return true;
  }
  if (m_EndOfFile) {
    return false;
  }
  if (GetLine(1) == 0) {
    m_EndOfFile = true;
    return false;
  }
  return true;
}

// Reads on to the next data line: 1 when m_Line holds one, 0 at a keyword line or the end of the
// file, -1 when the line was too long, which is reported here already.
int ruvoOpImporterAbaqusFile::NextDataLine()
{
  // The keyword line that ended the block is still waiting, so further calls keep giving 0 and do
  // not read past it.
  if (m_PendingLine) {
    return 0;
  }
  while (true) {
    if (m_EndOfFile || GetLine(1) == 0) {
      m_EndOfFile = true;
      return 0;
    }
    if (IsCommentOrBlank(m_Line)) {
      continue;
    }
    if (IsKeywordLine(m_Line)) {
      m_PendingLine = true;
      return 0;
    }
    // Asked after the tests above, so a comment cut short does no harm. Keyword lines are tested
    // for this in ParseAbaqusFile.
    if (GetLineTruncated()) {
      ReportError("data line too long");
      return -1;
    }
    return 1;
  }
}

// Gives 0 when all parts with elements became meshes and 1 otherwise. An error while parsing ends
// the import before any mesh is made; an error while loading one part leaves the others to be
// tried.
int ruvoOpImporterAbaqusFile::Import()
{
  ResetParse();
  m_LastMesh = nullptr;

  char cwd[4096];
  ruvoLogMessage("Current working directory is: '%s' ", getcwd(cwd, sizeof(cwd)) ? cwd : "");

  if (!m_Input) {
    ruvoLogError(kSource, 120, "No input node to attach the meshes to");
    return 1;
  }

  m_Cache = ruvoMeshReaderCache::CreateIn("AbaqusReaderCache", m_CacheDataFolder);
  if (!m_Cache) {
    return 1;
  }

  if (ParseAbaqusFile(m_FileName) != 0) {
    m_Cache.reset();
    return 1;
  }

  std::string baseName = ruvoString::BaseName(m_FileName.GetCStr());
  const size_t dot = baseName.find_last_of('.');
  // A dot at the very start is part of the name: "model.inp" becomes "model", while ".inp" stays
  // as it is.
  if (dot != std::string::npos && dot > 0) {
    baseName.erase(dot);
  }

  int result = 0;
  int meshes = 0;
  for (size_t j = 0; j < m_Parts.size(); ++j) {
    PartRecord& part = m_Parts[j];
    // Parts without solid elements give no mesh. The part for data outside *PART is one of them
    // when the file defines everything inside parts.
    if (part.Elements.empty()) {
      continue;
    }
    ++meshes;
    ruvoVMEMeshAnsysTextImporter reader;
    reader.SetNodesFileName(part.NodesFileName);
    reader.SetElementsFiles(std::move(part.ElementsFiles), std::move(part.ElementOrder));
    // Must agree with WriteElements, which writes a material column into the elements files only
    // when HasMaterials is set.
    if (part.HasMaterials) {
      reader.SetMaterialsFileName(m_MaterialsFileName);
    } else {
      reader.SetMaterialsMissing(1);
    }
    if (reader.Read() != 0) {
      result = 1;
      ruvoLogError(
        kSource,
        160,
        (std::string(m_FileName.GetCStr()) + ": part \"" + part.Name + "\" could not be read")
          .c_str());
      if (m_TestMode || !ruvoCanShowDialogs()) {
        std::printf("%s", "Error parsing input files!\n");
        std::fflush(stdout);
      } else {
        wxMessageBox(Translated("Error parsing input files! See log window for details..."),
                     Translated("Error"),
                     wxOK | wxICON_ERROR,
                     nullptr);
      }
      continue;
    }

    vtkUnstructuredGrid* grid = nullptr;
    if (reader.GetMesh() && reader.GetMesh()->GetOutput()) {
      grid = vtkUnstructuredGrid::SafeDownCast(reader.GetMesh()->GetOutput()->GetVTKData());
    }
    if (!grid) {
      result = 1;
      ruvoLogError(
        kSource,
        170,
        (std::string(m_FileName.GetCStr()) + ": part \"" + part.Name + "\" gave no mesh").c_str());
      continue;
    }
    m_LastMesh = ruvoVMEMesh::New();
    ruvoVMEMesh* mesh = m_LastMesh;
    std::string name = baseName;
    if (!part.Name.empty()) {
      name += "-";
      name += part.Name;
    }
    mesh->SetName(name.c_str());
    mesh->SetData(grid, 0.0, ruvoVMEGeneric::VME_DETACH_DATA);
    mesh->GetTagArray()->SetTag(ruvoTagItem("VME_NATURE", "NATURAL", RUVO_STRING_TAG));
    mesh->ReparentTo(m_Input);

    const InstanceRecord* instance = nullptr;
    int instances = 0;
    // Instances are matched by part name. The part for data outside *PART has an empty name, and
    // ParseInstance refuses an empty PART, so that part never gets a placement.
    for (const InstanceRecord& candidate : m_Instances) {
      if (candidate.PartName == part.Name) {
        if (!instance) {
          instance = &candidate;
        }
        ++instances;
      }
    }
    if (instances > 1) {
      ReportWarning("part \"" + part.Name + "\" has " + std::to_string(instances) +
                      " instances; the mesh takes the placement of the first",
                    instance->Line);
    }
    // Without an instance the mesh is left where it is, with no placement set.
    if (instance) {
      ruvoMatrix pose;
      std::copy(instance->Pose, instance->Pose + 16, pose.GetElements());
      pose.Modified();
      mesh->SetAbsMatrix(pose);
    }
    mesh->Update();
  }

  // The readers have finished with the cache files by now; releasing the cache earlier would take
  // the files from under them.
  m_Cache.reset();
  if (meshes == 0) {
    ruvoLogError(kSource,
                 180,
                 (std::string(m_FileName.GetCStr()) +
                  ": no three-dimensional solid elements found (C3D, DC3D, AC3D, F3D types)")
                   .c_str());
    return 1;
  }
  return result;
}

int ruvoOpImporterAbaqusFile::ParseAbaqusFile(ruvoString fileName)
{
  if (OpenFile(fileName, m_TestMode ? 1 : 0, 1, "Please wait parsing Abaqus File...", m_Listener) !=
      0) {
    ruvoLogMessage("Cannot Open: %s", fileName.GetCStr());
    return 1;
  }

  m_MaterialsFileName = m_Cache->GetFilePath("materials.lis");
  // Part 0 takes everything outside *PART. Its node file stays open for the whole parse, beside
  // m_PartNodeFile, which belongs to the *PART being read.
  SelectPart("", -1);
  m_Parts[0].NodesFileName = m_Cache->GetPartNodesFilePath(0);
  m_NodeFile = ruvoOpenFileWithRetry(m_Parts[0].NodesFileName.c_str(), "w");
  if (!m_NodeFile) {
    ruvoLogMessage("Cannot Open: %s", m_Parts[0].NodesFileName.c_str());
    CloseFile();
    return 1;
  }

  int result = 0;
  Keyword keyword;
  while (result == 0 && NextLine()) {
    if (IsCommentOrBlank(m_Line) || !IsKeywordLine(m_Line)) {
      // Comments and the data lines of keywords that are not read.
      continue;
    }
    // A keyword line ending in a comma continues on the next line.
    std::string text = std::string(TrimView(m_Line));
    // Taken before the continuation lines are read, so that reports name the line where the
    // keyword starts.
    const int keywordLine = GetLineNumber();
    if (GetLineTruncated()) {
      ReportError("keyword line too long", keywordLine);
      result = 1;
      break;
    }
    // The size limit ends the joining when line after line ends in a comma.
    while (!text.empty() && text.back() == ',' && text.size() < 4096) {
      if (GetLine(1) == 0) {
        m_EndOfFile = true;
        break;
      }
      text += std::string(TrimView(m_Line));
    }
    keyword.Parse(text);
    // The handler reads the keyword's data lines itself and leaves the next keyword line pending
    // for NextLine.
    result = HandleKeyword(keyword, keywordLine);
  }
  // A line that could not be read (logged) ended the reading early.
  if (GetLineRefused()) {
    result = 1;
  }

  if (result == 0) {
    result = WriteElements();
  }
  if (result == 0) {
    result = WriteMaterials();
  }
  // CloseChecked stands first so that the file is closed after a failure as well; the message is
  // given only when no earlier error has been reported.
  if (!CloseChecked(m_NodeFile) && result == 0) {
    ReportError("cannot write the nodes cache");
    result = 1;
  }
  // Still open when the last *PART had no *END PART, or when an error ended the parse inside a
  // part.
  if (m_PartNodeFile) {
    if (!CloseChecked(m_PartNodeFile) && result == 0) {
      ReportError("cannot write the nodes cache");
      result = 1;
    }
  }
  CloseFile();
  return result;
}

int ruvoOpImporterAbaqusFile::HandleKeyword(const Keyword& keyword, int line)
{
  using Handler = int (ruvoOpImporterAbaqusFile::*)(const Keyword&, int);
  // The keywords read. A keyword without a handler is refused; so is
  // INPUT= (data lines in another file) where `NoInput` is set.
  static const struct
  {
    const char* Name;
    Handler Handle;
    bool NoInput;
  } kKeywords[] = {
    { "*INCLUDE", nullptr, false },
    { "*PART", &ruvoOpImporterAbaqusFile::ParsePart, false },
    { "*ENDPART", &ruvoOpImporterAbaqusFile::ParseEndPart, false },
    { "*INSTANCE", &ruvoOpImporterAbaqusFile::ParseInstance, false },
    { "*NODE", &ruvoOpImporterAbaqusFile::ParseNodes, true },
    { "*ELEMENT", &ruvoOpImporterAbaqusFile::ParseElements, true },
    { "*ELSET", &ruvoOpImporterAbaqusFile::ParseElementSet, true },
    { "*SOLIDSECTION", &ruvoOpImporterAbaqusFile::ParseSolidSection, false },
    { "*MATERIAL", &ruvoOpImporterAbaqusFile::ParseMaterial, false },
    { "*DENSITY", &ruvoOpImporterAbaqusFile::ParseDensity, false },
    { "*ELASTIC", &ruvoOpImporterAbaqusFile::ParseElastic, false },
  };

  // The first keyword that is no material option ends the definition, so a later *DENSITY or
  // *ELASTIC is not credited to the wrong material.
  if (m_CurrentMaterial >= 0 && !IsMaterialOption(keyword.Name)) {
    m_CurrentMaterial = -1;
  }
  for (const auto& entry : kKeywords) {
    if (keyword.Name != entry.Name) {
      continue;
    }
    if (entry.NoInput && keyword.Has("INPUT")) {
      ReportError(keyword.Name + " with INPUT= (data in another file) is not supported", line);
      return 1;
    }
    // Leaving out an included file would drop part of the model unnoticed, so the import stops
    // here.
    if (!entry.Handle) {
      ReportError(keyword.Name + " is not supported", line);
      return 1;
    }
    return (this->*entry.Handle)(keyword, line);
  }
  // Unknown keywords are no error: the loop in ParseAbaqusFile passes over their data lines.
  return 0;
}

int ruvoOpImporterAbaqusFile::ParsePart(const Keyword& keyword, int line)
{
  std::string partName;
  if (!keyword.Get("NAME", partName) || partName.empty()) {
    ReportError("*PART without NAME", line);
    return 1;
  }
  // A *PART may follow another without *END PART between them. The old file is closed before
  // SelectPart, while m_CurrentPart still names the part the message is about.
  if (m_PartNodeFile && !CloseChecked(m_PartNodeFile)) {
    ReportError("cannot write the nodes of part \"" + m_Parts[m_CurrentPart].Name + "\"");
    return 1;
  }
  // With -1 a new part is made even when the name was used before.
  const int index = SelectPart(partName, -1);
  PartRecord& part = m_Parts[index];
  part.NodesFileName = m_Cache->GetPartNodesFilePath(index);
  m_PartNodeFile = ruvoOpenFileWithRetry(part.NodesFileName.c_str(), "w");
  if (!m_PartNodeFile) {
    ruvoLogMessage("Cannot Open: %s", part.NodesFileName.c_str());
    return 1;
  }
  return 0;
}

int ruvoOpImporterAbaqusFile::ParseEndPart(const Keyword& /*keyword*/, int /*line*/)
{
  int result = 0;
  if (m_PartNodeFile && !CloseChecked(m_PartNodeFile)) {
    ReportError("cannot write the nodes of part \"" + m_Parts[m_CurrentPart].Name + "\"");
    result = 1;
  }
  // Back to part 0, for data that follows outside any part.
  SelectPart("", 0);
  return result;
}

int ruvoOpImporterAbaqusFile::ParseSolidSection(const Keyword& keyword, int line)
{
  SectionRecord section;
  if (!keyword.Get("ELSET", section.SetName) || section.SetName.empty() ||
      !keyword.Get("MATERIAL", section.MaterialName) || section.MaterialName.empty()) {
    ReportError("*SOLID SECTION needs ELSET and MATERIAL", line);
    return 1;
  }
  section.Line = line;
  // The names are kept as text and looked up in WriteElements, once the whole file is read, so a
  // section may come before its set or its material.
  m_Parts[m_CurrentPart].Sections.push_back(section);
  return 0;
}

int ruvoOpImporterAbaqusFile::ParseMaterial(const Keyword& keyword, int line)
{
  std::string materialName;
  if (!keyword.Get("NAME", materialName) || materialName.empty()) {
    ReportError("*MATERIAL without NAME", line);
    return 1;
  }
  if (m_MaterialMap.count(materialName)) {
    ReportWarning(
      "material \"" + materialName + "\" is defined again; the first definition is kept", line);
    // No material is current now, so the options of the second definition do not overwrite the
    // values of the first; ParseDensity and ParseElastic warn and skip them.
    m_CurrentMaterial = -1;
    return 0;
  }
  MaterialRecord material;
  material.Name = materialName;
  material.Index = m_NextMaterialIndex++;
  material.Line = line;
  m_MaterialMap[materialName] = material.Index;
  m_Materials.push_back(material);
  // This is the position in m_Materials, from 0, whereas Index counts from 1: the first material
  // has position 0 and Index 1.
  m_CurrentMaterial = static_cast<int>(m_Materials.size()) - 1;
  return 0;
}

int ruvoOpImporterAbaqusFile::ParseNodes(const Keyword& keyword, int line)
{
  std::string system;
  if (keyword.Get("SYSTEM", system) && system != "R") {
    ReportError("*NODE with SYSTEM=" + system + " is not supported", line);
    return 1;
  }
  PartRecord& part = m_Parts[m_CurrentPart];
  // Inside a *PART the nodes go to that part's own file, otherwise to the file of part 0.
  FILE* file = m_CurrentPart != 0 && m_PartNodeFile ? m_PartNodeFile : m_NodeFile;
  // Takes the bulk of the nodes in parallel. The loop below goes on from the line where that
  // stopped, and it is the one to report a bad line.
  if (!ParseNodeBlocks(file)) {
    ReportError("cannot write the nodes cache");
    return 1;
  }
  // Created after the block parser has written straight to `file`, so the lines from here on
  // follow those of the blocks.
  ruvoCacheLineWriter out(file);
  std::vector<std::string_view> list;
  int r;
  while ((r = NextDataLine()) == 1) {
    int id = 0;
    double xyz[3];
    std::string range;
    const int read = ParseNodeLine(m_Line, list, id, xyz, range);
    if (read == 2) {
      ReportError(range);
      return 1;
    }
    if (read != 0) {
      ReportError("malformed node line (expected: number, x, y, z)");
      return 1;
    }
    part.NodeIds.push_back(id);
    WriteNodeLine(out, id, xyz);
  }
  if (!out.Flush()) {
    ReportError("cannot write the nodes cache");
    return 1;
  }
  return r < 0 ? 1 : 0;
}

// Reads windows of node lines, formats them on the worker threads and appends numbers and text in
// file order. False means a failed write. A line it cannot take is no failure: the reader is left
// just before it.
bool ruvoOpImporterAbaqusFile::ParseNodeBlocks(FILE* file)
{
  struct NodeBlock
  {
    std::vector<int> Ids;
    std::string Text;
    BlockWalk Walk;
  };
  std::vector<int>& ids = m_Parts[m_CurrentPart].NodeIds;
  std::vector<NodeBlock> parts;
  const char* begin = nullptr;
  const char* end = nullptr;
  while (PeekLines(ruvoLineBlocks::GetWindowSize(), begin, end)) {
    const std::vector<ruvoLineBlocks::Block> blocks = ruvoLineBlocks::Cut(begin, end);
    // Grows and never shrinks, so the vectors and strings of the blocks keep their memory from one
    // window to the next.
    if (parts.size() < blocks.size()) {
      parts.resize(blocks.size());
    }
    // Each job touches its own NodeBlock alone; the shared list and the file wait for the serial
    // loop below.
    ruvoLineBlocks::ForEach(blocks.size(), [&](size_t b) {
      NodeBlock& part = parts[b];
      part.Ids.clear();
      part.Text.clear();
      std::vector<std::string_view> list;
      ruvoCacheLineWriter out(part.Text);
      part.Walk =
        WalkDataLines(blocks[b].Begin, blocks[b].End, [&](std::string_view line, int, const char*) {
          int id = 0;
          double xyz[3];
          std::string range;
          if (ParseNodeLine(line, list, id, xyz, range) != 0) {
            return false;
          }
          part.Ids.push_back(id);
          WriteNodeLine(out, id, xyz);
          return true;
        });
      // Text still held by the writer must be in part.Text before the serial loop writes it out.
      out.Flush();
    });
    // In file order, up to the first block that stopped.
    int lines = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
      const NodeBlock& part = parts[b];
      ids.insert(ids.end(), part.Ids.begin(), part.Ids.end());
      if (!part.Text.empty() &&
          std::fwrite(part.Text.data(), 1, part.Text.size(), file) != part.Text.size()) {
        return false;
      }
      if (part.Walk.Stop != BlockStop::None) {
        SkipLines(part.Walk.StopAt, lines + part.Walk.StopLine);
        return true;
      }
      lines += part.Walk.Lines;
    }
    SkipLines(end, lines);
  }
  return true;
}

namespace {

// A data line of an element block: where it starts, its line in the block
// (from 0) and how many numbers it holds.
struct ElementDataLine
{
  const char* At;
  int Line;
  int Count;
};

// The elements of a block's data lines, read from a given state.
struct ElementScan
{
  // Numbers of the element in progress read before the block (0: the
  // block starts with an element).
  int EntryHave = 0;
  // The same at the end of the block (or where the reading stops).
  int Have = 0;
  // Data lines taken, elements started and node numbers taken in them.
  int Used = 0;
  int Starts = 0;
  int64_t Values = 0;
  // The data line of the last start (-1: none) and the node numbers
  // taken in the block before it.
  int LastStart = -1;
  int64_t LastStartValues = 0;
  enum Stop
  {
    None,
    // At data line Used: not the start of an element.
    AtLine,
    // At the start of the element in progress.
    AtElement,
    // Where the walk over the block's lines stopped.
    AtWalk
  } Stop = None;
  // Where the block's elements and node numbers go in the part's lists,
  // and the lines of the window before the block.
  size_t ElementAt = 0;
  size_t NodeAt = 0;
  int LinesBefore = 0;
};

// How ParseElementBlocks takes the data lines of a block in order, from
// `have` numbers of an element already read; `numbers`: the numbers of an
// element (its number and its nodes).
ElementScan ScanElementLines(const std::vector<ElementDataLine>& lines,
                             const int* values,
                             BlockStop walkStop,
                             int numbers,
                             int have)
{
  ElementScan scan;
  scan.EntryHave = have;
  const int* v = values;
  size_t i = 0;
  for (; i < lines.size(); ++i) {
    const ElementDataLine& line = lines[i];
    if (have == 0) {
      // A line without numbers, or with an element number that is not positive, cannot start an
      // element. The count is tested first because v[0] does not exist for an empty line.
      if (line.Count == 0 || v[0] <= 0) {
        scan.Stop = ElementScan::AtLine;
        break;
      }
      scan.LastStart = static_cast<int>(i);
      scan.LastStartValues = scan.Values;
      ++scan.Starts;
      // One less than the count, as the first number is the element's own. The line cannot hold
      // too many, since ElementLineNumbers refused lines of more than `numbers`.
      scan.Values += line.Count - 1;
    } else if (have + line.Count > numbers) {
      // The line would overfill the element. The stop goes back to the element's start, so that
      // the line reader sees all of it and can name it.
      scan.Stop = ElementScan::AtElement;
      break;
    } else {
      scan.Values += line.Count;
    }
    have += line.Count;
    v += line.Count;
    if (have == numbers) {
      have = 0;
    }
  }
  scan.Used = static_cast<int>(i);
  if (scan.Stop == ElementScan::None && walkStop != BlockStop::None) {
    // A keyword or an unreadable line inside an unfinished element also sends the reader back to
    // that element's start; after a complete one the stop line itself is enough.
    scan.Stop = have == 0 ? ElementScan::AtWalk : ElementScan::AtElement;
  }
  scan.Have = have;
  return scan;
}

} // namespace

// Parses windows of element lines in three steps: the threads turn lines into numbers, a serial
// pass gives each block its place in the lists, and the threads copy the numbers there. It returns
// with the reader before the first line it did not take, or at the end of the data.
void ruvoOpImporterAbaqusFile::ParseElementBlocks(int nodeCount, int setIndex)
{
  struct ElementBlock
  {
    std::vector<int> Values;
    std::vector<ElementDataLine> Lines;
    BlockWalk Walk;
    ElementScan Scan;
  };
  PartRecord& part = m_Parts[m_CurrentPart];
  List<int>* members = setIndex >= 0 ? &part.ElementSets[setIndex].Elements : nullptr;
  const int numbers = nodeCount + 1;
  std::vector<ElementBlock> parts;
  size_t want = ruvoLineBlocks::GetWindowSize();
  const char* begin = nullptr;
  const char* end = nullptr;
  while (PeekLines(want, begin, end)) {
    const std::vector<ruvoLineBlocks::Block> blocks = ruvoLineBlocks::Cut(begin, end);
    if (parts.size() < blocks.size()) {
      parts.resize(blocks.size());
    }
    // The numbers of every line, and the elements of each block as if it
    // started with an element (as nearly all blocks do).
    ruvoLineBlocks::ForEach(blocks.size(), [&](size_t b) {
      ElementBlock& block = parts[b];
      block.Values.clear();
      block.Lines.clear();
      std::vector<std::string_view> list;
      block.Walk = WalkDataLines(
        blocks[b].Begin, blocks[b].End, [&](std::string_view line, int index, const char* at) {
          const int n = ElementLineNumbers(line, numbers, block.Values, list);
          if (n < 0) {
            return false;
          }
          block.Lines.push_back({ at, index, n });
          return true;
        });
      block.Scan = ScanElementLines(block.Lines, block.Values.data(), block.Walk.Stop, numbers, 0);
    });

    // In file order: an element starts at the line after the one where the
    // numbers of the element before it are complete (a block that starts
    // inside an element is read again from there). Where anything is not
    // plainly right, the line-by-line reading takes over from the first
    // line of the element, and reports as it always has.
    const int firstLine = GetLineNumber() + 1;
    const size_t firstElement = part.Elements.size();
    const size_t firstMember = members ? members->size() : 0;
    int lines = 0;
    int have = 0;
    size_t elements = firstElement;
    size_t nodes = part.ElementNodes.size();
    // The element in progress: its first line, the lines before it in the
    // window, and its first node number in the part's list.
    const char* elementAt = nullptr;
    int elementLines = 0;
    size_t elementNodes = 0;
    const char* resume = nullptr;
    int resumeLines = 0;
    size_t used = 0;
    for (size_t b = 0; b < blocks.size() && !resume; ++b, ++used) {
      ElementBlock& block = parts[b];
      // The parallel scan assumed a fresh start. If the block before ended with 16 of 21 numbers,
      // this one is scanned again from 16; the numbers are already parsed, so that is cheap.
      if (have != 0) {
        block.Scan =
          ScanElementLines(block.Lines, block.Values.data(), block.Walk.Stop, numbers, have);
      }
      ElementScan& scan = block.Scan;
      scan.ElementAt = elements;
      scan.NodeAt = nodes;
      scan.LinesBefore = lines;
      // Remembers where the latest element starts. A block made up of continuation lines has no
      // start, and the values from an earlier block stay valid.
      if (scan.LastStart >= 0) {
        const ElementDataLine& start = block.Lines[static_cast<size_t>(scan.LastStart)];
        elementAt = start.At;
        elementLines = lines + start.Line;
        elementNodes = nodes + static_cast<size_t>(scan.LastStartValues);
      }
      elements += static_cast<size_t>(scan.Starts);
      nodes += static_cast<size_t>(scan.Values);
      have = scan.Have;
      switch (scan.Stop) {
        case ElementScan::None:
          break;
        case ElementScan::AtLine:
          resume = block.Lines[static_cast<size_t>(scan.Used)].At;
          resumeLines = lines + block.Lines[static_cast<size_t>(scan.Used)].Line;
          break;
        case ElementScan::AtElement:
          resume = elementAt;
          resumeLines = elementLines;
          break;
        case ElementScan::AtWalk:
          resume = block.Walk.StopAt;
          resumeLines = lines + block.Walk.StopLine;
          break;
      }
      lines += block.Walk.Lines;
    }
    // The element in progress at the stop or the end of the window is not
    // taken.
    if (have != 0) {
      --elements;
      nodes = elementNodes;
    }
    // Sized before the threads start: each block then writes to its own range, and no list moves
    // in memory meanwhile.
    part.Elements.resize(elements);
    part.ElementNodes.resize(nodes);
    if (members) {
      members->resize(firstMember + (elements - firstElement));
    }
    // The elements and node numbers into their places, block by block.
    ruvoLineBlocks::ForEach(used, [&](size_t b) {
      const ElementBlock& block = parts[b];
      const ElementScan& scan = block.Scan;
      const int* v = block.Values.data();
      int state = scan.EntryHave;
      size_t e = scan.ElementAt;
      size_t n = scan.NodeAt;
      for (size_t i = 0; i < static_cast<size_t>(scan.Used); ++i) {
        const ElementDataLine& line = block.Lines[i];
        int from = 0;
        if (state == 0) {
          // This is the start of the unfinished element that was left out, and nothing after it is
          // to be stored.
          if (e >= elements) {
            break;
          }
          part.Elements[e] = MakeElement(
            v[0], nodeCount, static_cast<int64_t>(n), firstLine + scan.LinesBefore + line.Line);
          if (members) {
            (*members)[firstMember + (e - firstElement)] = v[0];
          }
          ++e;
          from = 1;
        }
        // Cuts off node numbers of the element left out, which may reach into further blocks. The
        // inner minimum keeps the difference from going below zero once `n` has passed `nodes`.
        const size_t take =
          std::min(static_cast<size_t>(line.Count - from), nodes - std::min(n, nodes));
        if (take > 0) {
          std::copy(v + from, v + from + take, part.ElementNodes.data() + n);
        }
        n += static_cast<size_t>(line.Count - from);
        state += line.Count;
        v += line.Count;
        if (state == numbers) {
          state = 0;
        }
      }
    });

    // A window smaller than asked for is taken to be the last of the file.
    const bool fileEnds = static_cast<size_t>(end - begin) < want;
    if (!resume) {
      if (have == 0) {
        SkipLines(end, lines);
        want = ruvoLineBlocks::GetWindowSize();
        continue;
      }
      if (!fileEnds) {
        // The last element runs on past the window: the next one starts
        // with it (a larger window when it is the window's only element).
        if (elementAt == begin) {
          want *= 2;
        } else {
          SkipLines(elementAt, elementLines);
          want = ruvoLineBlocks::GetWindowSize();
        }
        continue;
      }
      // The file ends inside an element. The line reader gets it from its first line and reports
      // how many nodes are there.
      resume = elementAt;
      resumeLines = elementLines;
    }
    SkipLines(resume, resumeLines);
    return;
  }
}

int ruvoOpImporterAbaqusFile::ParseElements(const Keyword& keyword, int line)
{
  std::string type;
  if (!keyword.Get("TYPE", type) || type.empty()) {
    ReportError("*ELEMENT without TYPE", line);
    return 1;
  }
  const int count = SolidNodeCount(type);
  std::string set;
  keyword.Get("ELSET", set);
  // The set is made even when the elements are then skipped, so a *SOLID SECTION naming it still
  // finds it instead of failing.
  const int setIndex = set.empty() ? -1 : ElementSetOf(set, line);
  if (count == 0) {
    ReportWarning("elements of type " + type +
                    " are not three-dimensional solid elements and are not read",
                  line);
    // The warning has been given, so the data lines are skipped silently.
    return SkipFurtherDataLines(true, std::string());
  }
  if (!IsSupportedNodeCount(count)) {
    ReportError("element type " + type + " (" + std::to_string(count) +
                  " nodes) is not supported; solid elements of 4, 6, 8, 10, 15 or 20 nodes are",
                line);
    return 1;
  }
  return ParseElementLines(count, setIndex);
}

int ruvoOpImporterAbaqusFile::ParseElementLines(int nodeCount, int setIndex)
{
  PartRecord& part = m_Parts[m_CurrentPart];
  if (part.Elements.empty()) {
    // Room for what the rest of the file may hold (element lines are rarely
    // shorter than 24 bytes); memory is only touched as it is used.
    const int64_t guess = std::max<int64_t>(0, GetFileSize() - GetBytesConsumed()) / 24;
    part.Elements.reserve(static_cast<size_t>(guess));
    part.ElementNodes.reserve(static_cast<size_t>(guess) * nodeCount);
    ruvoAdviseHugePages(part.Elements.data(), part.Elements.capacity() * sizeof(ElementRecord));
    ruvoAdviseHugePages(part.ElementNodes.data(), part.ElementNodes.capacity() * sizeof(int));
  }
  if (setIndex >= 0 && part.ElementSets[setIndex].Elements.empty()) {
    List<int>& members = part.ElementSets[setIndex].Elements;
    members.reserve(part.Elements.capacity() - part.Elements.size());
    ruvoAdviseHugePages(members.data(), members.capacity() * sizeof(int));
  }
  // The loop below takes what the blocks left, if anything, down to the next keyword.
  ParseElementBlocks(nodeCount, setIndex);
  std::vector<std::string_view> fields;
  int r;
  while ((r = NextDataLine()) == 1) {
    // The usual line, the element number and all its nodes, read at once.
    int quick[kMaxElementNodes + 1];
    // Lines of any other form, including faulty ones, fall through to the field-by-field reading,
    // which can tell what is wrong.
    if (SimpleIntegerFields(m_Line, quick, nodeCount + 1) == nodeCount + 1 && quick[0] > 0) {
      const ElementRecord element = MakeElement(
        quick[0], nodeCount, static_cast<int64_t>(part.ElementNodes.size()), GetLineNumber());
      part.ElementNodes.insert(part.ElementNodes.end(), quick + 1, quick + 1 + nodeCount);
      part.Elements.push_back(element);
      if (setIndex >= 0) {
        part.ElementSets[setIndex].Elements.push_back(element.Id);
      }
      continue;
    }
    DataFields(m_Line, fields);
    ElementRecord element =
      MakeElement(0, nodeCount, static_cast<int64_t>(part.ElementNodes.size()), GetLineNumber());
    std::string range;
    if (fields.empty() || !ParseId(fields[0], "element number", element.Id, range)) {
      ReportError(range.empty() ? "malformed element line (expected: number, nodes)" : range);
      return 1;
    }
    int read = 0;
    // Field 0 of the first line is the element number; on continuation lines the nodes start at
    // field 0, hence the reset to 0 below.
    size_t next = 1;
    // The element continues on the following lines until all its nodes
    // are read.
    while (true) {
      for (; next < fields.size(); ++next) {
        int node = 0;
        // Tested before the field is read, so any field beyond the last node is an error, even one
        // that is no number.
        if (read == nodeCount) {
          ReportError("element " + std::to_string(element.Id) + " has more than " +
                      std::to_string(nodeCount) + " nodes");
          return 1;
        }
        if (!ParseInt(fields[next], node)) {
          ReportError(IsNumberText(fields[next])
                        ? "node number " + std::string(TrimView(fields[next])) + " of element " +
                            std::to_string(element.Id) +
                            " is not an integer from -2147483648 to 2147483647"
                        : "malformed node number in element " + std::to_string(element.Id));
          return 1;
        }
        part.ElementNodes.push_back(node);
        ++read;
      }
      if (read == nodeCount) {
        break;
      }
      const int more = NextDataLine();
      if (more != 1) {
        // For -1 NextDataLine has already reported the line. The message here names the line where
        // the element starts, not the one where its nodes ran out.
        if (more == 0) {
          ReportError("element " + std::to_string(element.Id) + " has " + std::to_string(read) +
                        " of its " + std::to_string(nodeCount) + " nodes",
                      element.Line);
        }
        return 1;
      }
      DataFields(m_Line, fields);
      next = 0;
    }
    // Added once all nodes are there, so FirstNode and NodeCount describe a full run in
    // ElementNodes.
    part.Elements.push_back(element);
    if (setIndex >= 0) {
      part.ElementSets[setIndex].Elements.push_back(element.Id);
    }
  }
  return r < 0 ? 1 : 0;
}

// Adds to a set of the current part: single numbers, names of sets defined before, or with
// GENERATE ranges. Numbers need not belong to known elements; WriteElements passes over those it
// does not find.
int ruvoOpImporterAbaqusFile::ParseElementSet(const Keyword& keyword, int line)
{
  std::string name;
  if (!keyword.Get("ELSET", name) || name.empty()) {
    ReportError("*ELSET without ELSET", line);
    return 1;
  }
  const bool generate = keyword.Has("GENERATE");
  PartRecord& part = m_Parts[m_CurrentPart];
  const int index = ElementSetOf(name, line);
  std::vector<std::string_view> fields;
  int r;
  while ((r = NextDataLine()) == 1) {
    // Taken anew for each line from the index, and none of the calls in the loop adds a set.
    ElementSetRecord& set = part.ElementSets[index];
    DataFields(m_Line, fields);
    if (generate) {
      RangeRecord range;
      if (fields.size() < 2 || fields.size() > 3 || !ParseInt(fields[0], range.First) ||
          !ParseInt(fields[1], range.Last) ||
          (fields.size() == 3 && !TrimView(fields[2]).empty() &&
           !ParseInt(fields[2], range.Increment))) {
        ReportError("malformed GENERATE line of element set " + name +
                    " (expected: first, last, increment)");
        return 1;
      }
      if (range.Increment <= 0 || range.Last < range.First) {
        ReportError("GENERATE line of element set " + name +
                    " needs first <= last and a positive increment");
        return 1;
      }
      // Stored as a range and not spelled out: "1, 9, 2" stands for 1, 3, 5, 7 and 9 but takes one
      // record however long the range is.
      set.Ranges.push_back(range);
      continue;
    }
    for (const std::string_view field : fields) {
      const std::string_view item = TrimView(field);
      if (item.empty()) {
        continue;
      }
      int id = 0;
      if (ParseInt(item, id)) {
        set.Elements.push_back(id);
        continue;
      }
      const std::string other = Compact(item);
      const int found = FindElementSet(part, other);
      // A set may not name itself. Two sets can still include each other when one is extended
      // later, which the walk in WriteElements has to allow for.
      if (found < 0 || found == index) {
        ReportError("element set " + name + " names \"" + other +
                    "\", which is neither an element number nor an element set defined before");
        return 1;
      }
      part.ElementSets[index].Sets.push_back(found);
    }
  }
  return r < 0 ? 1 : 0;
}

int ruvoOpImporterAbaqusFile::ParseDensity(const Keyword& /*keyword*/, int /*line*/)
{
  std::vector<std::string_view> fields;
  const int r = NextDataLine();
  if (r < 0) {
    return 1;
  }
  if (r == 0) {
    ReportError("*DENSITY without a data line");
    return 1;
  }
  // The fields are views into m_Line, so they are used up before the next line is read.
  DataFields(m_Line, fields);
  double density = 0.0;
  // An empty first field is accepted and gives a density of 0.
  if (fields.empty() || (!TrimView(fields[0]).empty() && !ParseDouble(fields[0], density))) {
    ReportError("malformed *DENSITY data line");
    return 1;
  }
  if (m_CurrentMaterial < 0) {
    ReportWarning("*DENSITY outside a material definition is not read");
  } else {
    m_Materials[m_CurrentMaterial].Density = density;
  }
  return SkipFurtherDataLines(false, "temperature-dependent density: the first value is used");
}

int ruvoOpImporterAbaqusFile::ParseElastic(const Keyword& keyword, int /*line*/)
{
  std::string type;
  keyword.Get("TYPE", type);
  const bool isotropic = type.empty() || type == "ISO" || type == "ISOTROPIC";
  // Reports name the last line of a continued keyword line.
  const int keywordLine = GetLineNumber();
  std::vector<std::string_view> fields;
  const int r = NextDataLine();
  if (r < 0) {
    return 1;
  }
  if (r == 0) {
    ReportError("*ELASTIC without a data line", keywordLine);
    return 1;
  }
  // The data line has been read in any case, so outside a material or for another TYPE it is
  // passed over like the lines after it.
  if (m_CurrentMaterial < 0) {
    ReportWarning("*ELASTIC outside a material definition is not read", keywordLine);
  } else if (!isotropic) {
    ReportWarning("elasticity of TYPE=" + type + " of material \"" +
                    m_Materials[m_CurrentMaterial].Name +
                    "\" is not isotropic: its modulus is taken as 0 and its ratio as 0.3",
                  keywordLine);
  } else {
    DataFields(m_Line, fields);
    double modulus = 0.0;
    double ratio = 0.0;
    if (fields.empty() || (!TrimView(fields[0]).empty() && !ParseDouble(fields[0], modulus)) ||
        (fields.size() > 1 && !TrimView(fields[1]).empty() && !ParseDouble(fields[1], ratio))) {
      ReportError("malformed *ELASTIC data line (expected: modulus, ratio)");
      return 1;
    }
    m_Materials[m_CurrentMaterial].Modulus = modulus;
    m_Materials[m_CurrentMaterial].Ratio = ratio;
  }
  // A warning was already given in the two skipped cases, so the further lines cause no second
  // one.
  return SkipFurtherDataLines(!isotropic || m_CurrentMaterial < 0,
                              "temperature-dependent elasticity: the first line is used");
}

// Reads to the end of the data block and gives `warning` at the first line found, unless `warned`
// is set. The result is 1 when a line was too long, else 0.
int ruvoOpImporterAbaqusFile::SkipFurtherDataLines(bool warned, const std::string& warning)
{
  int more;
  while ((more = NextDataLine()) == 1) {
    if (!warned) {
      ReportWarning(warning);
      warned = true;
    }
  }
  return more < 0 ? 1 : 0;
}

// Takes up to two data lines, a translation and then a rotation about an axis, and stores them as
// one matrix. With neither line the placement is the identity.
int ruvoOpImporterAbaqusFile::ParseInstance(const Keyword& keyword, int line)
{
  std::string partName;
  if (!keyword.Get("PART", partName) || partName.empty()) {
    ReportError("*INSTANCE without PART", line);
    return 1;
  }
  InstanceRecord instance;
  instance.PartName = partName;
  instance.Line = line;
  ruvoMatrix::Identity(instance.Pose);
  std::vector<std::string_view> fields;
  int r = NextDataLine();
  if (r == 1) {
    DataFields(m_Line, fields);
    double t[3] = { 0.0, 0.0, 0.0 };
    bool ok = fields.size() == 3;
    for (size_t i = 0; ok && i < 3; ++i) {
      ok = TrimView(fields[i]).empty() || ParseDouble(fields[i], t[i]);
    }
    if (!ok) {
      ReportError("malformed translation line of instance of part " + partName +
                  " (expected: x, y, z)");
      return 1;
    }
    // The matrix is stored row by row, so elements 3, 7 and 11 are the translation column.
    instance.Pose[3] = t[0];
    instance.Pose[7] = t[1];
    instance.Pose[11] = t[2];
    r = NextDataLine();
    if (r == 1) {
      DataFields(m_Line, fields);
      double v[7] = { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 };
      ok = fields.size() == 7;
      for (size_t i = 0; ok && i < 7; ++i) {
        ok = TrimView(fields[i]).empty() || ParseDouble(fields[i], v[i]);
      }
      if (!ok) {
        ReportError("malformed rotation line of instance of part " + partName +
                    " (expected: point a, point b, angle)");
        return 1;
      }
      const double a[3] = { v[0], v[1], v[2] };
      const double b[3] = { v[3], v[4], v[5] };
      // The squared length of the axis divides the rotation: it must be a
      // positive, finite number.
      const double length = (b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                            (b[2] - a[2]) * (b[2] - a[2]);
      if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) {
        ReportError("rotation axis of instance of part " + partName + " has two equal points");
        return 1;
      }
      // Written as a negation so that NaN fails too. Points 1e-200 apart differ, yet their squared
      // distance underflows to 0; at 1e200 it overflows to infinity.
      if (!(length > 0.0) || !std::isfinite(length)) {
        ReportError("rotation axis of instance of part " + partName +
                    " is too short or too long to be used");
        return 1;
      }
      double rotation[16];
      AxisRotationMatrix(a, b, v[6], rotation);
      // The point is translated first, then rotated.
      ruvoMatrix::Multiply4x4(rotation, instance.Pose, instance.Pose);
      // Asks for what follows the rotation: a third data line is an error, reported below.
      r = NextDataLine();
    }
    if (r == 1) {
      ReportError("unexpected data line in instance of part " + partName);
      return 1;
    }
  }
  if (r < 0) {
    return 1;
  }
  // Finite input can still overflow in the products above, so the finished matrix is checked.
  for (double value : instance.Pose) {
    if (!std::isfinite(value)) {
      ReportError("the placement of the instance of part " + partName + " is not finite", line);
      return 1;
    }
  }
  m_Instances.push_back(instance);
  return 0;
}

// Fills a row-by-row 4x4 matrix that turns points by `angle` degrees about the line from a to b.
// The points must differ, as `l` is a divisor. With a = (0,0,0), b = (0,0,1) and 90 degrees, c = 0
// and s = 1 give pose[1] = -1 and pose[4] = 1, so (1,0,0) goes to (0,1,0).
void ruvoOpImporterAbaqusFile::AxisRotationMatrix(const double a[3],
                                                  const double b[3],
                                                  double angle,
                                                  double pose[16])
{
  const double dx = b[0] - a[0];
  const double dy = b[1] - a[1];
  const double dz = b[2] - a[2];
  const double l = dx * dx + dy * dy + dz * dz;
  const double r = std::sqrt(l);
  const double theta = angle * (M_PI / 180.0);
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const double v = 1.0 - c;
  const double ax = a[0], ay = a[1], az = a[2];
  pose[0] = ((dy * dy + dz * dz) * c + dx * dx) / l;
  pose[1] = (dx * dy * v - r * dz * s) / l;
  pose[2] = (dx * dz * v + r * dy * s) / l;
  // The translation keeps the axis in place when it does not pass through the origin. For a =
  // (1,0,0), b = (1,0,1) and 180 degrees it is 2 while pose[0] is -1, so x = 1 maps to -1 + 2 = 1.
  pose[3] =
    ((ax * (dy * dy + dz * dz) - dx * (ay * dy + az * dz)) * v + (ay * dz - az * dy) * r * s) / l;
  pose[4] = (dx * dy * v + r * dz * s) / l;
  pose[5] = ((dx * dx + dz * dz) * c + dy * dy) / l;
  pose[6] = (dy * dz * v - r * dx * s) / l;
  pose[7] =
    ((ay * (dx * dx + dz * dz) - dy * (ax * dx + az * dz)) * v + (az * dx - ax * dz) * r * s) / l;
  pose[8] = (dx * dz * v - r * dy * s) / l;
  pose[9] = (dy * dz * v + r * dx * s) / l;
  pose[10] = ((dx * dx + dy * dy) * c + dz * dz) / l;
  pose[11] =
    ((az * (dx * dx + dy * dy) - dz * (ax * dx + ay * dy)) * v + (ax * dy - ay * dx) * r * s) / l;
  pose[12] = 0.0;
  pose[13] = 0.0;
  pose[14] = 0.0;
  pose[15] = 1.0;
}

void ruvoOpImporterAbaqusFile::AxisRotationMatrix(const double a[3],
                                                  const double b[3],
                                                  double angle,
                                                  ruvoMatrix& pose)
{
  AxisRotationMatrix(a, b, angle, pose.GetElements());
  // The elements were written through the raw pointer, so the matrix has to be told of the change.
  pose.Modified();
}

// Checks and writes one part after another: nodes defined, element numbers unique, materials
// assigned, then the elements files. It needs the whole input parsed, since sections refer to sets
// and materials by name. The first error ends it with 1.
int ruvoOpImporterAbaqusFile::WriteElements()
{
  for (size_t p = 0; p < m_Parts.size(); ++p) {
    PartRecord& part = m_Parts[p];
    part.ElementsFileName = m_Cache->GetPartElementsFilePath(static_cast<int>(p));
    if (part.Elements.empty()) {
      continue;
    }
    const std::string partLabel =
      part.Name.empty() ? std::string("of the file") : "\"" + part.Name + "\"";

    // Every node an element names must be defined in the part.
    const NumberIndex nodeIndex(part.NodeIds);
    // Holds the lowest index of an element with an undefined node; the element count means none
    // was found.
    std::atomic<size_t> undefined{ part.Elements.size() };
    ruvoThreads::For(part.Elements.size(), 1 << 14, [&](size_t first, size_t last) {
      // Elements behind the lowest fault found so far need no check. Those before it are still
      // checked, so the reported element is the first in the file for any number of threads.
      for (size_t e = first; e < last && e < undefined.load(); ++e) {
        const ElementRecord& element = part.Elements[e];
        const int* nodes = part.ElementNodes.data() + element.FirstNode;
        for (int k = 0; k < element.NodeCount; ++k) {
          if (nodeIndex.Find(nodes[k]) < 0) {
            size_t seen = undefined.load();
            // Lowers the shared index unless another thread has set a smaller one; a failed
            // exchange loads the current value into `seen` for the next try.
            while (e < seen && !undefined.compare_exchange_weak(seen, e)) {
            }
            return;
          }
        }
      }
    });
    if (undefined.load() < part.Elements.size()) {
      const ElementRecord& element = part.Elements[undefined.load()];
      const int* nodes = part.ElementNodes.data() + element.FirstNode;
      for (int k = 0; k < element.NodeCount; ++k) {
        if (nodeIndex.Find(nodes[k]) < 0) {
          ReportError("element " + std::to_string(element.Id) + " names node " +
                        std::to_string(nodes[k]) + ", which is not defined in part " + partLabel,
                      element.Line);
          return 1;
        }
      }
    }

    // Element number -> index; a number given twice is an error.
    const ElementIndex indexOf(part.Elements);
    // Sets refer to elements by number, so a repeated number would make the material assignment
    // ambiguous.
    if (indexOf.Repeat() >= 0) {
      const ElementRecord& again = part.Elements[indexOf.Repeat()];
      ReportError("element number " + std::to_string(again.Id) +
                    " is defined again (first at line " +
                    std::to_string(part.Elements[indexOf.Find(again.Id)].Line) + ")",
                  again.Line);
      return 1;
    }

    // Materials through the solid sections, in file order (a later
    // section wins).
    const size_t count = part.Elements.size();
    const size_t grain = 1 << 16;
    // Several threads may store to one element when a set lists it twice. They store the same
    // value, so relaxed atomics are enough and no order is needed.
    std::unique_ptr<std::atomic<int>[]> material(new std::atomic<int>[count]);
    ruvoThreads::For(count, grain, [&](size_t first, size_t last) {
      for (size_t e = first; e < last; ++e) {
        material[e].store(0, std::memory_order_relaxed);
      }
    });
    auto give = [&](size_t e, int materialIndex) {
      material[e].store(materialIndex, std::memory_order_relaxed);
    };
    // Each parallel loop ends before the next section starts, which is what lets the later section
    // win.
    for (const SectionRecord& section : part.Sections) {
      const int setIndex = FindElementSet(part, section.SetName);
      if (setIndex < 0) {
        ReportError("*SOLID SECTION names element set " + section.SetName +
                      ", which is not defined in part " + partLabel,
                    section.Line);
        return 1;
      }
      const int materialIndex = FindMaterial(section.MaterialName);
      if (materialIndex == 0) {
        ReportError("*SOLID SECTION names material " + section.MaterialName +
                      ", which is not defined",
                    section.Line);
        return 1;
      }
      // The set and the sets it includes, each once. Every element they
      // name gets the one material, so the order within a section does not
      // matter.
      std::vector<char> visited(part.ElementSets.size(), 0);
      std::vector<int> pending(1, setIndex);
      while (!pending.empty()) {
        const int s = pending.back();
        pending.pop_back();
        // Beyond saving work, this ends the walk when two sets include each other.
        if (visited[s]) {
          continue;
        }
        visited[s] = 1;
        const ElementSetRecord& set = part.ElementSets[s];
        ruvoThreads::For(set.Elements.size(), grain, [&](size_t first, size_t last) {
          for (size_t i = first; i < last; ++i) {
            const int at = indexOf.Find(set.Elements[i]);
            // Numbers in a set that the part has no element for are ignored.
            if (at >= 0) {
              give(static_cast<size_t>(at), materialIndex);
            }
          }
        });
        for (const RangeRecord& range : set.Ranges) {
          // From 1 to 9 in steps of 2 this is (9 - 1) / 2 + 1 = 5 numbers.
          const int64_t ids =
            (static_cast<int64_t>(range.Last) - range.First) / range.Increment + 1;
          // Takes the smaller job: looking up each number of the range, or testing each element
          // against it. A range of 1 to 2000000000 over 1000 elements costs 1000 tests.
          if (ids <= static_cast<int64_t>(count)) {
            ruvoThreads::For(static_cast<size_t>(ids), grain, [&](size_t first, size_t last) {
              for (size_t k = first; k < last; ++k) {
                // Computed in 64 bits; the result does not exceed range.Last, so the cast back to
                // int is exact.
                const int64_t id = range.First + static_cast<int64_t>(k) * range.Increment;
                const int at = indexOf.Find(static_cast<int>(id));
                if (at >= 0) {
                  give(static_cast<size_t>(at), materialIndex);
                }
              }
            });
          } else {
            // A range wider than the part: test each element instead.
            ruvoThreads::For(count, grain, [&](size_t first, size_t last) {
              for (size_t e = first; e < last; ++e) {
                const int64_t id = part.Elements[e].Id;
                if (id >= range.First && id <= range.Last &&
                    (id - range.First) % range.Increment == 0) {
                  give(e, materialIndex);
                }
              }
            });
          }
        }
        for (int other : set.Sets) {
          pending.push_back(other);
        }
      }
    }

    // Per block of elements: the elements with a material, and the first
    // element of each node count (slot 0: of a count out of range).
    const size_t chunks = (count + grain - 1) / grain;
    // The largest value of the type, so that std::min below prefers any real index to it.
    constexpr size_t kNone = static_cast<size_t>(-1);
    std::vector<size_t> withMaterial(chunks, 0);
    std::vector<std::array<size_t, 21>> firstOfCount(chunks);
    ruvoThreads::For(count, grain, [&](size_t first, size_t last) {
      size_t with = 0;
      // Works only if each call gets one block of `grain` elements that starts at a multiple of
      // `grain`; then no two threads share a slot.
      std::array<size_t, 21>& firstOf = firstOfCount[first / grain];
      firstOf.fill(kNone);
      for (size_t e = first; e < last; ++e) {
        with += material[e].load(std::memory_order_relaxed) != 0 ? 1 : 0;
        const int n = part.Elements[e].NodeCount;
        const size_t slot = n >= 1 && n <= 20 ? static_cast<size_t>(n) : 0;
        if (firstOf[slot] == kNone) {
          firstOf[slot] = e;
        }
      }
      withMaterial[first / grain] = with;
    });
    size_t assigned = 0;
    std::array<size_t, 21> firstOf;
    firstOf.fill(kNone);
    for (size_t c = 0; c < chunks; ++c) {
      assigned += withMaterial[c];
      for (size_t slot = 0; slot < firstOf.size(); ++slot) {
        firstOf[slot] = std::min(firstOf[slot], firstOfCount[c][slot]);
      }
    }
    part.HasMaterials = assigned != 0;
    // Materials are given to all elements or to none, because the elements file either has the
    // material column or lacks it.
    if (assigned != 0 && assigned != count) {
      for (size_t e = 0; e < count; ++e) {
        if (material[e].load(std::memory_order_relaxed) == 0) {
          ReportError("element " + std::to_string(part.Elements[e].Id) + " of part " + partLabel +
                        " has no material: no *SOLID SECTION covers it",
                      part.Elements[e].Line);
          return 1;
        }
      }
    }
    if (!m_Materials.empty() && assigned == 0) {
      ReportWarning("no *SOLID SECTION gives the elements of part " + partLabel +
                      " a material; the part is read without materials",
                    part.Elements.front().Line);
    }

    // One file per node count, in the order the counts first appear; the
    // order keeps the file of every element.
    if (firstOf[0] != kNone) {
      const ElementRecord& element = part.Elements[firstOf[0]];
      ReportError("element " + std::to_string(element.Id) + " has " +
                    std::to_string(element.NodeCount) + " nodes",
                  element.Line);
      return 1;
    }
    // If ten-node elements come first in the file and four-node ones later, `counts` becomes 10, 4
    // and fileOfCount gives 0 for 10 and 1 for 4.
    std::vector<int> counts;
    for (int n = 1; n <= 20; ++n) {
      if (firstOf[static_cast<size_t>(n)] != kNone) {
        counts.push_back(n);
      }
    }
    std::sort(counts.begin(), counts.end(), [&](int a, int b) {
      return firstOf[static_cast<size_t>(a)] < firstOf[static_cast<size_t>(b)];
    });
    int fileOfCount[21];
    std::fill(std::begin(fileOfCount), std::end(fileOfCount), -1);
    for (size_t f = 0; f < counts.size(); ++f) {
      fileOfCount[counts[f]] = static_cast<int>(f);
    }
    part.ElementsFiles.clear();
    part.ElementOrder.clear();
    // Inside this loop `count` is a node count and hides the element count of the same name.
    for (int count : counts) {
      ruvoVMEMeshAnsysTextImporter::ElementsFile elementsFile;
      elementsFile.FileName = counts.size() == 1
                                ? part.ElementsFileName
                                : m_Cache->GetPartElementsFilePath(static_cast<int>(p), count);
      elementsFile.NodesPerElement = count;
      elementsFile.CellType = ruvoVMEMeshAnsysTextImporter::CellTypeOfNodeCount(count);
      part.ElementsFiles.push_back(elementsFile);
    }
    // With a single file the order of the elements is that of its lines, so the list stays empty.
    if (counts.size() > 1) {
      part.ElementOrder.resize(count);
      ruvoThreads::For(count, grain, [&](size_t first, size_t last) {
        for (size_t e = first; e < last; ++e) {
          part.ElementOrder[e] =
            static_cast<unsigned char>(fileOfCount[part.Elements[e].NodeCount]);
        }
      });
    }

    // Each file is made in a pass over all elements that skips those of other node counts. A block
    // may thus give empty text, which Put accepts.
    for (size_t f = 0; f < counts.size(); ++f) {
      const std::string& name = part.ElementsFiles[f].FileName;
      FILE* file = ruvoOpenFileWithRetry(name.c_str(), "w");
      if (!file) {
        ruvoLogMessage("Cannot Open: %s", name.c_str());
        return 1;
      }
      // Formatted in blocks on the worker threads, written in order.
      auto format = [&](size_t first, size_t last, std::string& text) {
        ruvoCacheLineWriter out(text);
        for (size_t e = first; e < last; ++e) {
          const ElementRecord& element = part.Elements[e];
          if (element.NodeCount != counts[f]) {
            continue;
          }
          out.Int(element.Id);
          // The same flag decides in Import whether the reader is given a materials file, so the
          // column and the file go together.
          if (part.HasMaterials) {
            out.Char('\t');
            out.Int(material[e].load(std::memory_order_relaxed));
          }
          const int* nodes = part.ElementNodes.data() + element.FirstNode;
          // A wedge's triangles run the other way round in VTK (C3D6, C3D15).
          static const int wedge[6] = { 0, 2, 1, 3, 5, 4 };
          static const int wedge15[15] = { 0, 2, 1, 3, 5, 4, 8, 7, 6, 11, 10, 9, 12, 14, 13 };
          // order[k] is the position in the input of the node written at place k, so the second
          // corner written is the third one read. The mid-edge nodes move along with the corners
          // they lie between.
          const int* order =
            element.NodeCount == 6 ? wedge : (element.NodeCount == 15 ? wedge15 : nullptr);
          for (int k = 0; k < element.NodeCount; ++k) {
            out.Char('\t');
            out.Int(nodes[order != nullptr ? order[k] : k]);
          }
          out.Char('\n');
        }
      };
      const bool ok = ruvoOpExporterTextBlocks::WriteInOrder(
        part.Elements.size(),
        format,
        [file](const std::string& text) { return ruvoOpExporterTextBlocks::Put(file, text); },
        [](size_t, size_t) { return true; });
      // CloseChecked comes first, so the file is closed after a failed write too.
      if (!CloseChecked(file) || !ok) {
        ReportError("cannot write " + name);
        return 1;
      }
    }
  }
  return 0;
}

// Writes one line per material, with the Index that the elements files refer to. The file is made
// even when there are no materials, and is then empty.
int ruvoOpImporterAbaqusFile::WriteMaterials()
{
  FILE* file = ruvoOpenFileWithRetry(m_MaterialsFileName.c_str(), "w");
  if (!file) {
    ruvoLogMessage("Cannot Open: %s", m_MaterialsFileName.c_str());
    return 1;
  }
  bool ok;
  {
    ruvoCacheLineWriter out(file);
    for (const MaterialRecord& material : m_Materials) {
      out.MaterialLine(material.Index, material.Modulus, material.Ratio, material.Density);
    }
    ok = out.Flush();
  }
  if (!CloseChecked(file) || !ok) {
    ReportError("cannot write " + m_MaterialsFileName);
    return 1;
  }
  return 0;
}
