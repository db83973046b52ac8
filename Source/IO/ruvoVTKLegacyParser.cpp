/*
 * Reads a legacy VTK file from front to back, checks its structure section by section and, where
 * the file has a narrow enough form, fills an unstructured grid on the way. Run calls Header and
 * then Geometry, which hands over to Attributes at the first POINT_DATA or CELL_DATA; they share
 * one cursor, m_Text, so sections must be read in file order. There are two ways down from the
 * full result: Fail stores the first error and sends false up the call chain, while NoGrid gives
 * up the grid and lets the checking go on. A type VTK does not read ends the parse early through
 * m_Ended, which Run counts as success.
 */
#include "ruvoVTKLegacyParser.h"

#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkPointData.h>
#include <vtkTypeInt64Array.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace ruvoVTKLegacy {

using namespace ruvoVTKLegacyScan;

namespace {

// The readers take words into 256-byte buffers; longer ones are split, so
// they are refused.
constexpr std::size_t kMaxWord = 255;
// The grid builder takes shorter names and titles (VTK keeps 255 bytes).
constexpr std::size_t kMaxPlainWord = 200;
constexpr std::size_t kMaxTitle = 200;

// Each row gives the name, the size in bytes, the class, and the smallest and largest value. Names
// are in lower case because Keyword lowers the word before FindType compares it. Bit and string
// have no whole-byte size and carry 0, and the 0, 0 range of the real and string rows is no limit.
// The sizes and ranges of long and unsigned_long follow the platform the program is built for.
const Type kTypes[] = {
  { "bit", 0, Class::Bit, LLONG_MIN, LLONG_MAX },
  { "char", 1, Class::Signed, -128, 127 },
  { "signed_char", 1, Class::Signed, -128, 127 },
  { "unsigned_char", 1, Class::Unsigned, 0, 255 },
  { "short", 2, Class::Signed, -32768, 32767 },
  { "unsigned_short", 2, Class::Unsigned, 0, 65535 },
  { "int", 4, Class::Signed, INT_MIN, INT_MAX },
  { "unsigned_int", 4, Class::Unsigned, 0, UINT_MAX },
  { "long", static_cast<int>(sizeof(long)), Class::Signed, LONG_MIN, LONG_MAX },
  { "unsigned_long", static_cast<int>(sizeof(unsigned long)), Class::Unsigned, 0, ULONG_MAX },
  // Written and read as int.
  { "vtkidtype", 4, Class::Signed, INT_MIN, INT_MAX },
  { "vtktypeint64", 8, Class::Signed, LLONG_MIN, LLONG_MAX },
  { "vtktypeuint64", 8, Class::Unsigned, 0, ULLONG_MAX },
  { "float", 4, Class::Real, 0, 0 },
  { "double", 8, Class::Real, 0, 0 },
  { "string", 0, Class::String, 0, 0 },
};

// Changes a to z and nothing else, whatever the locale, so section names in messages come out the
// same everywhere.
std::string Upper(std::string text)
{
  for (char& c : text) {
    c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return text;
}

// The words are views into `text`, so they are valid only as long as its bytes are. Empty or blank
// text gives an empty list.
std::vector<std::string_view> SplitWords(std::string_view text)
{
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSpace(text[i])) {
      ++i;
    }
    const std::size_t begin = i;
    while (i < text.size() && !IsSpace(text[i])) {
      ++i;
    }
    // After trailing white space the second loop does not move, and without this test an empty
    // word would be added at the end.
    if (i > begin) {
      words.push_back(text.substr(begin, i - begin));
    }
  }
  return words;
}

// The values of an INFORMATION DATA line as the reader takes them: one
// number, or a count followed by that many numbers.
bool NumericData(std::string_view text)
{
  const std::vector<std::string_view> words = SplitWords(text);
  for (std::string_view word : words) {
    if (!IsReal(word, false)) {
      return false;
    }
  }
  // A lone number is a plain value and is not taken as a count, so "7" is good although no seven
  // numbers follow.
  if (words.size() == 1) {
    return true;
  }
  bool negative = false;
  std::uint64_t count = 0;
  // With more words the first must be the count of the others: "2 0 1.5" has three words and 2 ==
  // 3 - 1, while "3 1 2" is refused. A line without words is refused too.
  return !words.empty() && ParseInteger(words[0], negative, count) && !negative &&
         count == words.size() - 1;
}

// A word of decimal digits only (no sign), within 64 bits.
bool Digits(std::string_view word, std::uint64_t& value)
{
  return !word.empty() && ruvoScan::IsDigit(word[0]) && ruvoScan::ReadInteger(word, value);
}

// `text` without the blanks before it and the white space after it.
std::string_view Trim(std::string_view text)
{
  text.remove_prefix(static_cast<std::size_t>(
    ruvoScan::SkipBlanks(text.data(), text.data() + text.size()) - text.data()));
  while (!text.empty() && IsSpace(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// The line break and blank lines of an empty METADATA block, which VTK
// writes for an array with information but no keys it can write.
const std::string_view kEmptyMetadata = "METADATA\nINFORMATION 0\n\n";

// Tells AddToGrid how to attach an array: as active scalars, as active vectors or as a plain field
// array.
enum Attribute
{
  kScalars,
  kVectors,
  kField
};

} // namespace

// The match is exact, so callers pass the lowered name. The pointer leads into the static table
// and needs no release; an unknown name gives nullptr.
const Type* FindType(const std::string& name)
{
  for (const Type& type : kTypes) {
    if (name == type.Name) {
      return &type;
    }
  }
  return nullptr;
}

// `build` is a wish: NoGrid clears m_Build as soon as the file leaves the form the grid builder
// takes, and parsing then goes on as a check alone.
Parser::Parser(const char* data, std::size_t size, bool build, std::size_t blockSize)
  : m_Text(data, size, blockSize)
  , m_Build(build)
{
}

Parser::~Parser() = default;

// Keeps the first error only, so a message from deep inside is not replaced by a caller's more
// general one. It returns false so that callers can write "return Fail(...)". The position is held
// within the text because Where counts line breaks up to it.
bool Parser::Fail(const std::string& what)
{
  if (m_Error.empty()) {
    m_Error = what;
    m_ErrorPos = std::min(m_Text.Pos(), m_Text.Size());
  }
  return false;
}

// Ends the parse without an error: Fail is not called, and the false returned unwinds the callers
// up to Run, which sees m_Ended and reports success. What was left out is told in m_LeftOut.
bool Parser::EndAtUnreadType(const std::string& typeName, std::string_view raw)
{
  m_Ended = true;
  // `raw` must be a view into the parsed text, as the pointer difference is its offset. When it is
  // empty the cursor stands in for it.
  const std::size_t at = raw.empty() ? std::min(m_Text.Pos(), m_Text.Size())
                                     : static_cast<std::size_t>(raw.data() - m_Text.Data());
  m_LeftOut = Where(at) + ": VTK reads no data of type '" + typeName +
              "'; this array and the rest of the file are left out";
  return false;
}

std::string Parser::Where(std::size_t pos) const
{
  const char* data = m_Text.Data();
  const long long line = 1 + (data != nullptr ? std::count(data, data + pos, '\n') : 0);
  return "legacy VTK file, " + m_Section + " (line " + std::to_string(line) + ")";
}

// The line comes from the stored position but the section from m_Section as it stands now. The two
// agree because parsing stops at the first failure and leaves m_Section alone.
std::string Parser::Reason() const
{
  return Where(m_ErrorPos) + ": " + m_Error;
}

// Gives -1 until Header has recognised the data-set kind.
int Parser::KindCode() const
{
  return m_KindRead ? static_cast<int>(m_Kind) : -1;
}

// Null when no grid was asked for, when NoGrid was called on the way, or when Run failed.
vtkSmartPointer<vtkUnstructuredGrid> Parser::Grid() const
{
  return m_Build ? m_Grid : nullptr;
}

// Not an error: the caller goes on parsing. Since m_Current becomes null here, code that adds to
// the grid must test m_Build first, and again after any call that may end up here. A second call
// changes nothing.
void Parser::NoGrid()
{
  m_Build = false;
  m_PointArray = nullptr;
  m_Connectivity = nullptr;
  m_Grid = nullptr;
  m_Current = nullptr;
}

// A word that is not plain is still valid in the file; callers answer with NoGrid, not with Fail.
bool Parser::Plain(std::string_view word)
{
  return word.size() <= kMaxPlainWord && !StartsWithMetadata(word) &&
         std::none_of(word.begin(), word.end(), [](char c) {
           // Without the cast, bytes from 0x80 up would be negative where char is signed and would
           // count as control bytes, so names in UTF-8 would lose the grid.
           return static_cast<unsigned char>(c) < ' ' || c == 0x7f;
         });
}

// Turns %XX into the byte it stands for, so "a%20b" becomes "a b". False means that the grid
// builder cannot take the name; callers then drop the grid and keep parsing.
bool Parser::DecodeName(std::string_view word, std::string& name)
{
  if (!Plain(word)) {
    return false;
  }
  name.clear();
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%') {
      name += word[i];
      continue;
    }
    // Both hex digits must lie inside the word: in "a%2" the sign is at 1, and 1 + 2 >= 3 ends the
    // decoding before a byte past the end is read.
    if (i + 2 >= word.size() || !std::isxdigit(static_cast<unsigned char>(word[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(word[i + 2]))) {
      return false;
    }
    const char hex[3] = { word[i + 1], word[i + 2], 0 };
    const char c = static_cast<char>(std::strtol(hex, nullptr, 16));
    // The name later goes to SetName as a C string, where a zero byte would cut it short.
    if (c == 0) {
      return false;
    }
    name += c;
    i += 2;
  }
  return !name.empty();
}

// Gives the word twice: lowered in `keyword`, for comparing without regard to case, and as written
// in `raw`, by which callers decide whether the spelling is one the grid builder takes.
bool Parser::Keyword(std::string& keyword, const char* what, std::string_view* raw)
{
  std::string_view word;
  if (!Word(word)) {
    return Fail(std::string("the file ends before the ") + what);
  }
  if (word.size() > kMaxWord ||
      !std::all_of(word.begin(), word.end(), [](char c) { return c > ' ' && c < 0x7f; })) {
    return Fail(std::string("the ") + what + " is not a keyword");
  }
  keyword = Lower(word);
  if (raw != nullptr) {
    *raw = word;
  }
  return true;
}

// Unlike Keyword it lets bytes from 0x80 up through and keeps the case. `raw` is a view into the
// text, still in its encoded form; DecodeName makes the real name of it.
bool Parser::Name(const char* what, std::string_view* raw)
{
  std::string_view word;
  if (!Word(word)) {
    return Fail(std::string("the file ends before the ") + what);
  }
  if (word.size() > kMaxWord || !std::all_of(word.begin(), word.end(), [](char c) {
        return static_cast<unsigned char>(c) > ' ' && c != 0x7f;
      })) {
    return Fail(std::string("the ") + what + " is too long or holds control bytes");
  }
  if (raw != nullptr) {
    *raw = word;
  }
  return true;
}

// Sign and magnitude are kept apart until the range is checked, so a number too large for Int is
// refused before it is converted. `max` must not be negative, since it is compared as unsigned.
// `value` is left as it was on failure.
bool Parser::Integer(Int& value, Int min, Int max, const char* what)
{
  std::string_view word;
  if (!Word(word)) {
    return Fail(std::string("the file ends before the ") + what);
  }
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!ParseInteger(word, negative, magnitude) ||
      !InRange(negative, magnitude, min, static_cast<std::uint64_t>(max))) {
    return Fail(std::string("the ") + what + " " + Quoted(word) + " is not an integer from " +
                std::to_string(min) + " to " + std::to_string(max));
  }
  value = SignedValue(negative, magnitude);
  return true;
}

// Checks that a number is there and drops its value, which is enough for the sections that never
// reach the grid.
bool Parser::Real(const char* what)
{
  std::string_view word;
  if (!Word(word)) {
    return Fail(std::string("the file ends before the ") + what);
  }
  if (!IsReal(word, false)) {
    return Fail(std::string("the ") + what + " is not a number");
  }
  return true;
}

// The readers drop the rest of a header line before binary data and string
// values; here it must hold nothing but blanks.
bool Parser::BlankRestOfLine(bool needNewline)
{
  const std::size_t start = m_Text.Pos();
  std::string_view rest;
  if (!Line(rest)) {
    return needNewline ? Fail("the file ends where data should follow") : true;
  }
  // Goes back to the start of the line first, so that the error names the header line and not the
  // one after it.
  if (!IsBlank(rest) || rest.size() > kMaxLine) {
    m_Text.SetPos(start);
    return Fail("unexpected text after the section header");
  }
  // Line also succeeds on a last line without a line break. If data must follow, a header that
  // runs straight into the end of the file is refused here.
  const std::size_t size = m_Text.Size();
  if (needNewline && m_Text.Pos() == size && (size == 0 || m_Text.Data()[size - 1] != '\n')) {
    return Fail("the file ends where data should follow");
  }
  return true;
}

// The size is compared as 64-bit unsigned before it is narrowed and added, so a huge count cannot
// wrap the cursor round. Skipping exactly to the end is allowed.
bool Parser::Skip(std::uint64_t bytes)
{
  if (bytes > m_Text.Left()) {
    return Fail("the binary data stops short: " + std::to_string(bytes) + " bytes needed, " +
                std::to_string(m_Text.Left()) + " left");
  }
  m_Text.SetPos(m_Text.Pos() + static_cast<std::size_t>(bytes));
  return true;
}

bool Parser::Run()
{
  bool sound = false;
  if (m_Text.Data() == nullptr || m_Text.Size() == 0) {
    Fail("the file is empty");
  } else {
    sound = Header() && Geometry();
  }
  // Before attribute data VTK does not read the file is VTK's to the end
  // of its reading; what the grid holds then is VTK's grid.
  sound = sound || m_Ended;
  // Drops a partly filled grid, so Grid never returns one from a failed parse. After an early end
  // through m_Ended the grid keeps what was added before it.
  if (!sound) {
    NoGrid();
  }
  return sound;
}

// Reads the version, the title, the file type and the data-set kind, in that order. A value that
// cannot be read fails; one that is readable but spelt otherwise than the grid builder expects,
// such as "ascii" in lower case, only calls NoGrid.
bool Parser::Header()
{
  std::string_view line;
  if (!Line(line) || line.size() > kMaxLine) {
    return Fail("the first line is missing or too long");
  }
  const std::string_view prefix = "# vtk DataFile Version";
  if (!StartsWith(line, prefix)) {
    return Fail("the file does not start with '# vtk DataFile Version'");
  }
  const std::string_view written = line.substr(prefix.size());
  // The grid builder takes the versions VTK's writers write, spelt so.
  static const char* const kBuilt[] = { " 2.0", " 3.0", " 4.0", " 4.1", " 4.2", " 5.1" };
  // The comparison takes in the blank before the number and whatever follows it, so " 3.0 " with a
  // blank at the end is parsed but not built, and so is version 5.0.
  if (std::none_of(
        std::begin(kBuilt), std::end(kBuilt), [&](const char* v) { return written == v; })) {
    NoGrid();
  }
  const std::string_view version = Trim(written);
  const std::size_t dot = version.find('.');
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  // Needs digits on both sides of the first dot. The minor number is limited for major 5 only: 4.7
  // passes, 5.2 does not.
  if (dot == std::string_view::npos || !Digits(version.substr(0, dot), major) ||
      !Digits(version.substr(dot + 1), minor) || major < 1 || major > 5 ||
      (major == 5 && minor > 1)) {
    return Fail("unsupported file version " + Quoted(version) + " (1.0 to 5.1 are read)");
  }
  m_Major = static_cast<int>(major);
  if (!Line(line) || line.size() > kMaxLine) {
    return Fail("the title line is missing or too long");
  }
  if (line.size() > kMaxTitle) {
    NoGrid();
  }
  std::string keyword;
  std::string_view raw;
  if (!Keyword(keyword, "file type", &raw)) {
    return false;
  }
  if (keyword != "ascii" && keyword != "binary") {
    return Fail("the file type is neither ASCII nor BINARY");
  }
  m_Binary = keyword == "binary";
  if (raw != (m_Binary ? "BINARY" : "ASCII")) {
    NoGrid();
  }
  if (!Keyword(keyword, "DATASET keyword", &raw)) {
    return false;
  }
  if (keyword != "dataset") {
    return Fail("DATASET expected, found '" + keyword.substr(0, 40) + "'");
  }
  if (raw != "DATASET") {
    NoGrid();
  }
  if (!Keyword(keyword, "data-set kind", &raw)) {
    return false;
  }
  const struct
  {
    const char* Name;
    Kind Value;
  } kinds[] = { { "polydata", Kind::PolyData },
                { "structured_points", Kind::StructuredPoints },
                { "structured_grid", Kind::StructuredGrid },
                { "rectilinear_grid", Kind::RectilinearGrid },
                { "unstructured_grid", Kind::UnstructuredGrid } };
  for (const auto& kind : kinds) {
    if (keyword == kind.Name) {
      m_Kind = kind.Value;
      m_KindRead = true;
      // The other data-set kinds are read to the end as a check, but no grid is made of them.
      if (raw != "UNSTRUCTURED_GRID") {
        NoGrid();
      }
      if (!m_Binary) {
        m_Text.Index();
      }
      return true;
    }
  }
  return Fail("unknown data-set kind '" + keyword.substr(0, 40) + "'");
}

// Takes one section per turn until the file ends or attribute data begins. Attributes reads on to
// the end of the file, so no data-set section can follow it.
bool Parser::Geometry()
{
  std::string keyword;
  while (true) {
    m_Section = "data set";
    std::string_view peek;
    // The word is read once as a trial and put back, because the file may properly end here,
    // whereas Keyword would report the missing word as an error.
    const std::size_t start = m_Text.Pos();
    if (!Word(peek)) {
      return EndGeometry();
    }
    m_Text.SetPos(start);
    std::string_view raw;
    if (!Keyword(keyword, "section keyword", &raw)) {
      return false;
    }
    m_Section = Upper(keyword);
    if (keyword == "point_data" || keyword == "cell_data") {
      return EndGeometry() && Attributes(keyword == "point_data", raw);
    }
    if (std::find(m_Seen.begin(), m_Seen.end(), keyword) != m_Seen.end()) {
      return Fail("the section appears twice");
    }
    m_Seen.push_back(keyword);
    const bool structured = m_Kind == Kind::StructuredPoints || m_Kind == Kind::StructuredGrid ||
                            m_Kind == Kind::RectilinearGrid;
    const bool pointSet = m_Kind == Kind::PolyData || m_Kind == Kind::UnstructuredGrid ||
                          m_Kind == Kind::StructuredGrid;
    // The grid builder takes POINTS, CELLS and CELL_TYPES in this order.
    static const char* const kSteps[] = { "POINTS", "CELLS", "CELL_TYPES" };
    // m_Step counts the sections so far: POINTS must come at 0, CELLS at 1 and CELL_TYPES at 2.
    // The test for more than 2 comes first, so a fourth section drops the grid without reading
    // past the end of kSteps.
    if (m_Step > 2 || raw != kSteps[m_Step]) {
      NoGrid();
    }
    ++m_Step;
    bool good = false;
    if (keyword == "field") {
      // The -1 lets the arrays have any tuple count. FIELD is not among kSteps, so the grid has
      // been dropped by now and Field adds nothing to it.
      good = Field(-1);
    } else if (keyword == "points" && pointSet) {
      good = Integer(m_Points, 0, LLONG_MAX, "point count");
      // A file without points is valid but is not built.
      if (good && m_Points < 1) {
        NoGrid();
      }
      good = good && TypedArray(m_Points, 3, false, false, &m_PointArray);
      if (good && m_Build && m_PointArray->GetDataType() != VTK_FLOAT &&
          m_PointArray->GetDataType() != VTK_DOUBLE) {
        NoGrid();
      }
      if (!m_Build) {
        m_PointArray = nullptr;
      }
    } else if (structured && keyword == "dimensions") {
      good = Dimensions();
    } else if (m_Kind == Kind::StructuredPoints &&
               (keyword == "spacing" || keyword == "aspect_ratio" || keyword == "origin")) {
      // Both keywords set the same thing, so the test for a repeated keyword above would not catch
      // the pair.
      if ((keyword == "spacing" &&
           std::find(m_Seen.begin(), m_Seen.end(), "aspect_ratio") != m_Seen.end()) ||
          (keyword == "aspect_ratio" &&
           std::find(m_Seen.begin(), m_Seen.end(), "spacing") != m_Seen.end())) {
        return Fail("both SPACING and ASPECT_RATIO");
      }
      good = Real("first value") && Real("second value") && Real("third value");
    } else if (m_Kind == Kind::RectilinearGrid &&
               (keyword == "x_coordinates" || keyword == "y_coordinates" ||
                keyword == "z_coordinates")) {
      // Maps x, y and z to the places 0, 1 and 2.
      Int& count = m_Coordinates[keyword[0] - 'x'];
      good = Integer(count, 0, INT_MAX, "coordinate count") && TypedArray(count, 1, false, false);
    } else if (m_Kind == Kind::PolyData &&
               (keyword == "vertices" || keyword == "lines" || keyword == "polygons" ||
                keyword == "triangle_strips")) {
      Int cells = 0;
      const Int minimum = keyword == "vertices" ? 1 : keyword == "lines" ? 2 : 3;
      good = CellList(cells, false, minimum);
      // Adds up over the cell lists, as CELL_DATA covers them together: 2 vertices and 5 polygons
      // need a count of 7.
      m_Cells += cells;
    } else if (m_Kind == Kind::UnstructuredGrid && keyword == "cells") {
      Int cells = 0;
      good = CellList(cells, true, 0);
      m_CellsRead = good;
      m_Cells = cells;
    } else if (m_Kind == Kind::UnstructuredGrid && keyword == "cell_types") {
      good = CellTypes();
    } else {
      return Fail("unknown or misplaced section keyword");
    }
    if (!good) {
      return false;
    }
  }
}

// The outer loop runs once for each POINT_DATA or CELL_DATA, the inner one once for each attribute
// in it. On a switch the inner loop stores the new section in `pointData` and `raw`, so the
// parameters double as loop state. Each of the two may appear once, in either order.
bool Parser::Attributes(bool pointData, std::string_view raw)
{
  bool seen[2] = { false, false };
  while (true) {
    const int which = pointData ? 0 : 1;
    if (seen[which]) {
      return Fail("the section appears twice");
    }
    seen[which] = true;
    if (raw != (pointData ? "POINT_DATA" : "CELL_DATA")) {
      NoGrid();
    }
    const Int expected = pointData ? m_Points : m_Cells;
    Int tuples = 0;
    m_Section = pointData ? "POINT_DATA" : "CELL_DATA";
    if (!Integer(tuples, 0, LLONG_MAX, "count")) {
      return false;
    }
    // Needs the point and cell counts from the geometry, which is why Geometry finishes with
    // EndGeometry before it calls this method.
    if (tuples != expected) {
      return Fail("the count " + std::to_string(tuples) + " is not the number of " +
                  (pointData ? "points" : "cells") + " (" + std::to_string(expected) + ")");
    }
    m_InAttributes = true;
    // Names are kept apart for points and cells, so one name may be used in both without costing
    // the grid.
    if (m_Build) {
      m_Current = pointData ? static_cast<vtkDataSetAttributes*>(m_Grid->GetPointData())
                            : static_cast<vtkDataSetAttributes*>(m_Grid->GetCellData());
      m_CurrentNames = &m_Names[which];
    }
    // m_Section gets the attribute keyword added for messages, as in "POINT_DATA SCALARS"; this
    // copy restores the plain name on each turn.
    const std::string data = m_Section;
    bool switched = false;
    while (!switched) {
      m_Section = data;
      std::string_view peek;
      const std::size_t start = m_Text.Pos();
      // The end of the file between two attributes is the normal way out.
      if (!Word(peek)) {
        return true;
      }
      m_Text.SetPos(start);
      std::string keyword;
      std::string_view rawKeyword;
      if (!Keyword(keyword, "attribute keyword", &rawKeyword)) {
        return false;
      }
      m_Section = data + " " + Upper(keyword);
      // The grid builder takes SCALARS, VECTORS and FIELD, spelt so.
      if ((keyword != "scalars" || rawKeyword != "SCALARS") &&
          (keyword != "vectors" || rawKeyword != "VECTORS") &&
          (keyword != "field" || rawKeyword != "FIELD") && keyword != "point_data" &&
          keyword != "cell_data") {
        NoGrid();
      }
      bool good = false;
      // The keyword has been consumed, so the outer loop goes straight on to the count.
      if (keyword == "point_data" || keyword == "cell_data") {
        pointData = keyword == "point_data";
        raw = rawKeyword;
        switched = true;
        good = true;
      } else if (keyword == "scalars") {
        good = Scalars(tuples);
      } else if (keyword == "color_scalars") {
        Int components = 0;
        // The file names no type here: binary files hold a byte per component, ASCII files real
        // numbers.
        good = Name("array name") && Integer(components, 1, kMaxComponents, "component count") &&
               Array(m_Binary ? "unsigned_char" : "float", "", tuples, components);
      } else if (keyword == "lookup_table") {
        good = LookupTable();
      } else if (keyword == "vectors") {
        std::string_view name;
        std::string decoded;
        vtkSmartPointer<vtkDataArray> array;
        good = Name("array name", &name);
        if (good && !DecodeName(name, decoded)) {
          NoGrid();
        }
        good = good && TypedArray(tuples, 3, false, false, &array);
        // Later vectors are dropped, as by VTK's reader.
        if (good && m_Build && m_Current->GetVectors() == nullptr) {
          AddToGrid(array, decoded, kVectors);
        }
      } else if (keyword == "normals") {
        good = DataArray(tuples, 3, false, false);
      } else if (keyword == "texture_coordinates") {
        Int dim = 0;
        std::string type;
        good = Name("array name") && Integer(dim, 1, 3, "dimension") && Keyword(type, "data type");
        const Type* found = good ? FindType(type) : nullptr;
        if (found != nullptr && (found->Kind == Class::String || found->Kind == Class::Bit)) {
          return Fail("data type '" + type + "' is not allowed here");
        }
        good = good && Array(type, "", tuples, dim);
      } else if (keyword == "tensors" || keyword == "tensors6") {
        // A full tensor has 3 x 3 = 9 components, a symmetric one 6.
        good = DataArray(tuples, keyword == "tensors" ? 9 : 6, false, false);
      } else if (keyword == "global_ids" || keyword == "edge_flags") {
        good = DataArray(tuples, 1, false, false);
      } else if (keyword == "pedigree_ids") {
        good = DataArray(tuples, 1, false, true);
      } else if (keyword == "field") {
        good = Field(tuples);
      } else {
        return Fail("unknown attribute keyword");
      }
      if (!good) {
        return false;
      }
    }
  }
}

// SCALARS <name> <type> [<components>] LOOKUP_TABLE <table> and the data.
bool Parser::Scalars(Int tuples)
{
  std::string type;
  std::string key;
  std::string_view name;
  std::string_view rawType;
  std::string_view rawKey;
  Int components = 1;
  bool good = Name("array name", &name) && Keyword(type, "data type", &rawType) &&
              Keyword(key, "LOOKUP_TABLE", &rawKey);
  // The third word is either the component count or already LOOKUP_TABLE. For "SCALARS t float 3"
  // the key is "3", so components becomes 3 and the next word must be LOOKUP_TABLE; without a
  // count it stays 1.
  if (good && key != "lookup_table") {
    std::uint64_t value = 0;
    if (!Digits(key, value) || value < 1 || value > static_cast<std::uint64_t>(kMaxComponents)) {
      return Fail("bad component count");
    }
    components = static_cast<Int>(value);
    good = Keyword(key, "LOOKUP_TABLE", &rawKey);
  }
  if (good && key != "lookup_table") {
    return Fail("LOOKUP_TABLE expected");
  }
  const Type* found = good ? FindType(type) : nullptr;
  if (found != nullptr && found->Kind == Class::String) {
    return Fail("string scalars");
  }
  std::string_view table;
  std::string decoded;
  good = good && Name("table name", &table);
  // The grid builder attaches no lookup table, so a table name other than "default" drops the
  // grid.
  if (good && (rawKey != "LOOKUP_TABLE" || table != "default" || !DecodeName(name, decoded))) {
    NoGrid();
  }
  vtkSmartPointer<vtkDataArray> array;
  good = good && Array(type, rawType, tuples, components, &array);
  // Later scalars are dropped, as by VTK's reader.
  if (good && m_Build && m_Current->GetScalars() == nullptr) {
    AddToGrid(array, decoded, kScalars);
  }
  return good;
}

// Call it only while m_Build is true, as m_Current and m_CurrentNames are used unchecked. A name
// already used drops the grid, because VTK would replace the earlier array of that name.
void Parser::AddToGrid(vtkDataArray* array, const std::string& name, int attribute)
{
  if (!m_CurrentNames->insert(name).second) {
    NoGrid();
    return;
  }
  array->SetName(name.c_str());
  if (attribute == kScalars) {
    m_Current->SetScalars(array);
  } else if (attribute == kVectors) {
    m_Current->SetVectors(array);
  } else {
    m_Current->AddArray(array);
  }
}

// After an array, the readers look for a METADATA block on the following
// non-blank line and put everything back when there is none. The grid
// builder takes only the empty block (`built` then gets its information).
bool Parser::Peek(Int components, vtkDataArray* built)
{
  // Remembers the end of the data, so that blank lines and a line belonging to the next section
  // can be given back.
  const std::size_t start = m_Text.Pos();
  std::string_view line;
  while (Line(line)) {
    if (IsBlank(line)) {
      continue;
    }
    if (line.size() > kMaxLine) {
      return Fail("a line after the data is too long");
    }
    if (StartsWithMetadata(line)) {
      if (!IsBlank(line.substr(8))) {
        return Fail("unexpected text after METADATA");
      }
      // Compares the raw bytes from the METADATA line on. Near the end of the file substr gives a
      // shorter piece, which does not match, so a block without its closing empty line also drops
      // the grid.
      const std::size_t at = static_cast<std::size_t>(line.data() - m_Text.Data());
      if (std::string_view(line.data(), m_Text.Size() - at).substr(0, kEmptyMetadata.size()) ==
          kEmptyMetadata) {
        if (built != nullptr) {
          // Called for its effect: VTK creates the information object on the first request, and
          // with it the array is marked as having one.
          built->GetInformation();
        }
      } else {
        NoGrid();
      }
      // The cursor already stands after the METADATA line. The block is checked in full whether or
      // not the grid was kept.
      return Metadata(components);
    }
    break;
  }
  m_Text.SetPos(start);
  return true;
}

// COMPONENT_NAMES (one line per component) and INFORMATION (a NAME and a
// DATA line per key) up to an empty line or the end of the file.
bool Parser::Metadata(Int components)
{
  std::string_view line;
  while (Line(line)) {
    // In a file with CRLF line ends the empty closing line still holds '\r'; without this it would
    // be taken for an unknown line.
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (line.empty()) {
      return true;
    }
    if (line.size() > kMaxLine) {
      return Fail("a METADATA line is too long");
    }
    if (ruvoScan::StartsWithNoCase(line, "component_names") && IsBlank(line.substr(15))) {
      // The names are not interpreted and may be blank; they only have to be there, one line for
      // each component of the array just read.
      for (Int c = 0; c < components; ++c) {
        std::string_view name;
        if (!Line(name) || name.size() > kMaxLine) {
          return Fail("the component names stop short or are too long");
        }
      }
    } else if (ruvoScan::StartsWithNoCase(line, "information")) {
      std::uint64_t keys = 0;
      if (!Digits(Trim(line.substr(11)), keys) || keys > 100000) {
        return Fail("bad INFORMATION count");
      }
      for (std::uint64_t k = 0; k < keys; ++k) {
        std::string_view name;
        std::string_view data;
        if (!Line(name) || !StartsWith(name, "NAME ") || name.size() > kMaxLine || !Line(data) ||
            !StartsWith(data, "DATA ") || data.size() > kMaxLine) {
          return Fail("an INFORMATION key is not a NAME line and a DATA line");
        }
        const std::vector<std::string_view> key = SplitWords(name);
        // The four words are NAME, the key, LOCATION and the class, as in "NAME L2_NORM_RANGE
        // LOCATION vtkDataArray" followed by "DATA 2 0 1.5". Data that is not numeric is refused.
        if (key.size() != 4 || key[2] != "LOCATION" || !NumericData(data.substr(5))) {
          return Fail("an INFORMATION key is not 'NAME <key> LOCATION <class>' with a number or a "
                      "counted list of numbers");
        }
      }
    } else {
      return Fail("unknown METADATA line");
    }
  }
  // The end of the file closes the block as well as an empty line does.
  return true;
}

// FIELD <name> <arrays>, each "<name> <components> <tuples> <type>" and its
// data, or NULL_ARRAY. In point or cell data every array has `tuples`
// tuples (negative: any count).
bool Parser::Field(Int tuples)
{
  Int arrays = 0;
  std::string_view fieldName;
  if (!Name("field name", &fieldName) || !Integer(arrays, 0, INT_MAX, "array count")) {
    return false;
  }
  if (!Plain(fieldName)) {
    NoGrid();
  }
  // VTK's reader adds the arrays of a field once all of them are read.
  const int before = m_Build && m_Current != nullptr ? m_Current->GetNumberOfArrays() : 0;
  for (Int a = 0; a < arrays; ++a) {
    std::string_view name;
    if (!Word(name)) {
      return Fail("the file ends before field array " + std::to_string(a));
    }
    // A NULL_ARRAY entry is this one word, without counts, type or data.
    if (name == "NULL_ARRAY") {
      NoGrid();
      continue;
    }
    // The cursor stands just after the word, so going back by its length lets Name read it again
    // with its checks.
    m_Text.SetPos(m_Text.Pos() - name.size());
    Int components = 0;
    Int count = 0;
    std::string type;
    std::string_view rawType;
    if (!Name("field array name", &name) ||
        !Integer(components, 1, kMaxComponents, "field array component count") ||
        !Integer(count, 0, LLONG_MAX, "field array tuple count") ||
        !Keyword(type, "field array data type", &rawType)) {
      return false;
    }
    if (tuples >= 0 && count != tuples) {
      return Fail("field array " + std::to_string(a) + " has " + std::to_string(count) +
                  " tuples, but the section has " + std::to_string(tuples));
    }
    std::string decoded;
    if (!DecodeName(name, decoded)) {
      NoGrid();
    }
    vtkSmartPointer<vtkDataArray> array;
    if (!Array(type, rawType, count, components, &array)) {
      // When an unread type ends the parse inside a field, the arrays this field has added are
      // taken off again. They are the last ones, since AddToGrid refuses repeated names: with 2
      // arrays before and 2 added, the count goes from 4 back to 2.
      while (m_Ended && m_Build && m_Current != nullptr &&
             m_Current->GetNumberOfArrays() > before) {
        m_Current->RemoveArray(m_Current->GetNumberOfArrays() - 1);
      }
      return false;
    }
    if (m_Build) {
      AddToGrid(array, decoded, kField);
    }
  }
  return true;
}

// LOOKUP_TABLE <name> <size> and its RGBA values; no metadata follows.
bool Parser::LookupTable()
{
  // The limit INT_MAX / 4 keeps the four values per entry within INT_MAX.
  Int size = 0;
  if (!Name("table name") || !Integer(size, 1, INT_MAX / 4, "table size")) {
    return false;
  }
  const Int values = size * 4;
  // Binary tables hold one byte per value, so 256 entries skip 1024 bytes. The values are not kept
  // in either format.
  if (m_Binary) {
    return BlankRestOfLine(true) && Skip(static_cast<std::uint64_t>(values));
  }
  for (Int i = 0; i < values; ++i) {
    std::string_view word;
    if (!Word(word) || !IsReal(word, true)) {
      return Fail("table value " + std::to_string(i) + " is missing or not a number");
    }
  }
  return true;
}

} // namespace ruvoVTKLegacy
