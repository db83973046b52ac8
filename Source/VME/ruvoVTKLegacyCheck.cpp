#include "ruvoVTKLegacyCheck.h"

#include "ruvoMappedFile.h"

#include "ruvoMeshConnectivity.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using Int = long long;

// The readers take lines and words into 256-byte buffers; longer ones are
// cut or split, so they are refused.
constexpr std::size_t kMaxLine = 254;
constexpr std::size_t kMaxWord = 255;
constexpr Int kMaxComponents = INT_MAX;

enum class Class
{
  Bit,
  Signed,
  Unsigned,
  Real,
  String
};

// A data type keyword of the legacy format as VTK 9.1's reader takes it.
struct Type
{
  const char* Name;
  int Bytes; // binary size of one value; 0 for bit and string
  Class Kind;
  Int Min;                // ASCII range of an integer value
  unsigned long long Max; //
};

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

const Type* FindType(const std::string& name)
{
  for (const Type& type : kTypes) {
    if (name == type.Name) {
      return &type;
    }
  }
  return nullptr;
}

bool IsSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsBlank(std::string_view text)
{
  return std::all_of(
    text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

std::string Lower(std::string_view text)
{
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
  return text.substr(0, prefix.size()) == prefix;
}

// An integer word: optional sign and decimal digits, its magnitude within
// 64 bits.
bool ParseInteger(std::string_view word, bool& negative, unsigned long long& magnitude)
{
  negative = false;
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  if (word.empty() ||
      !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  const auto result = std::from_chars(word.data(), word.data() + word.size(), magnitude);
  return result.ec == std::errc() && result.ptr == word.data() + word.size();
}

bool InRange(bool negative, unsigned long long magnitude, Int min, unsigned long long max)
{
  if (!negative || magnitude == 0) {
    return magnitude <= max;
  }
  if (min >= 0) {
    return false;
  }
  const unsigned long long limit = static_cast<unsigned long long>(-(min + 1)) + 1;
  return magnitude <= limit;
}

// A decimal number as the stream extraction of the readers takes it, finite
// and within range of the type.
bool ParseReal(std::string_view word, bool single, double& value)
{
  std::string_view body = word;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    body.remove_prefix(1);
  }
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
    ++i;
    ++digits;
  }
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
      ++i;
      ++digits;
    }
  }
  if (digits == 0) {
    return false;
  }
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
      ++i;
    }
    std::size_t exponent = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
      ++i;
      ++exponent;
    }
    if (exponent == 0) {
      return false;
    }
  }
  if (i != body.size()) {
    return false;
  }
  const char* begin = word.data() + (word[0] == '+' ? 1 : 0);
  const auto result = std::from_chars(begin, word.data() + word.size(), value);
  if (result.ec != std::errc() || result.ptr != word.data() + word.size()) {
    return false;
  }
  return !single || (value <= FLT_MAX && value >= -FLT_MAX);
}

// A short, printable copy of a word for a message.
std::string Quoted(std::string_view word)
{
  std::string text = "'";
  for (char c : word.substr(0, 40)) {
    text += c > ' ' && c < 0x7f ? c : '?';
  }
  return text + (word.size() > 40 ? "...'" : "'");
}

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
  double value = 0.0;
  for (std::string_view word : words) {
    if (!ParseReal(word, false, value)) {
      return false;
    }
  }
  if (words.size() == 1) {
    return true;
  }
  bool negative = false;
  unsigned long long count = 0;
  return !words.empty() && ParseInteger(words[0], negative, count) && !negative &&
         count == words.size() - 1;
}

bool MultiplyFits(Int a, Int b, Int& product)
{
  return !__builtin_mul_overflow(a, b, &product) && product >= 0;
}

enum class Kind
{
  PolyData,
  StructuredPoints,
  StructuredGrid,
  RectilinearGrid,
  UnstructuredGrid
};

// Walks a legacy file the way VTK's readers do, refusing on the first fault.
class Checker
{
public:
  Checker(const char* data, std::size_t size)
    : m_Data(data)
    , m_Size(size)
  {
  }

  bool Run();
  std::string Reason() const;

private:
  bool Fail(const std::string& what);

  // Reading in the readers' units.
  bool Word(std::string_view& word);
  bool Keyword(std::string& keyword, const char* what);
  bool Name(const char* what);
  bool Integer(Int& value, Int min, Int max, const char* what);
  bool Real(const char* what);
  bool Line(std::string_view& line);
  bool BlankRestOfLine(bool needNewline);
  bool Skip(unsigned long long bytes);

  // Sections.
  bool Header();
  bool Geometry();
  bool EndGeometry();
  bool Attributes(bool pointData);
  bool Array(const std::string& typeName,
             Int tuples,
             Int components,
             const std::function<bool(Int)>* values = nullptr);
  bool Metadata(Int components);
  bool Peek(Int components);
  bool TypedArray(Int tuples, Int components, bool allowBit, bool allowString);
  bool DataArray(Int tuples, Int components, bool allowBit, bool allowString);
  bool Field(Int tuples);
  bool CellList(Int& cells, std::vector<int>* counts, Int minimum);
  bool CellTypes();
  bool LookupTable();
  bool Dimensions();

  const char* m_Data;
  std::size_t m_Size;
  std::size_t m_Pos = 0;
  bool m_Binary = false;
  int m_Major = 0;
  Kind m_Kind = Kind::PolyData;
  std::string m_Section = "header";
  std::string m_Error;
  std::size_t m_ErrorPos = 0;

  // What the geometry declared.
  Int m_Points = -1;
  Int m_Cells = 0;
  Int m_MaxId = -1;
  Int m_Dims[3] = { -1, -1, -1 };
  Int m_Coordinates[3] = { -1, -1, -1 };
  bool m_CellsRead = false;
  std::vector<int> m_CellSizes;
  std::vector<unsigned char> m_CellTypes;
  bool m_TypesRead = false;
  std::vector<std::string> m_Seen;
};

bool Checker::Fail(const std::string& what)
{
  if (m_Error.empty()) {
    m_Error = what;
    m_ErrorPos = std::min(m_Pos, m_Size);
  }
  return false;
}

std::string Checker::Reason() const
{
  const long long line = 1 + std::count(m_Data, m_Data + m_ErrorPos, '\n');
  return "legacy VTK file, " + m_Section + " (line " + std::to_string(line) + "): " + m_Error;
}

bool Checker::Word(std::string_view& word)
{
  while (m_Pos < m_Size && IsSpace(m_Data[m_Pos])) {
    ++m_Pos;
  }
  if (m_Pos >= m_Size) {
    return false;
  }
  const std::size_t begin = m_Pos;
  while (m_Pos < m_Size && !IsSpace(m_Data[m_Pos])) {
    ++m_Pos;
  }
  word = std::string_view(m_Data + begin, m_Pos - begin);
  return true;
}

bool Checker::Keyword(std::string& keyword, const char* what)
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
  return true;
}

bool Checker::Name(const char* what)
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
  return true;
}

bool Checker::Integer(Int& value, Int min, Int max, const char* what)
{
  std::string_view word;
  if (!Word(word)) {
    return Fail(std::string("the file ends before the ") + what);
  }
  bool negative = false;
  unsigned long long magnitude = 0;
  if (!ParseInteger(word, negative, magnitude) ||
      !InRange(negative, magnitude, min, static_cast<unsigned long long>(max))) {
    return Fail(std::string("the ") + what + " " + Quoted(word) + " is not an integer from " +
                std::to_string(min) + " to " + std::to_string(max));
  }
  value = negative ? -static_cast<Int>(magnitude - 1) - 1 : static_cast<Int>(magnitude);
  return true;
}

bool Checker::Real(const char* what)
{
  std::string_view word;
  double value = 0.0;
  if (!Word(word)) {
    return Fail(std::string("the file ends before the ") + what);
  }
  if (!ParseReal(word, false, value)) {
    return Fail(std::string("the ") + what + " is not a number");
  }
  return true;
}

bool Checker::Line(std::string_view& line)
{
  if (m_Pos >= m_Size) {
    return false;
  }
  const void* found = std::memchr(m_Data + m_Pos, '\n', m_Size - m_Pos);
  const std::size_t end =
    found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - m_Data) : m_Size;
  line = std::string_view(m_Data + m_Pos, end - m_Pos);
  m_Pos = end < m_Size ? end + 1 : m_Size;
  return true;
}

// The readers drop the rest of a header line before binary data and string
// values; here it must hold nothing but blanks.
bool Checker::BlankRestOfLine(bool needNewline)
{
  const std::size_t start = m_Pos;
  std::string_view rest;
  if (!Line(rest)) {
    return needNewline ? Fail("the file ends where data should follow") : true;
  }
  if (!IsBlank(rest) || rest.size() > kMaxLine) {
    m_Pos = start;
    return Fail("unexpected text after the section header");
  }
  if (needNewline && m_Pos == m_Size && (m_Size == 0 || m_Data[m_Size - 1] != '\n')) {
    return Fail("the file ends where data should follow");
  }
  return true;
}

bool Checker::Skip(unsigned long long bytes)
{
  if (bytes > m_Size - m_Pos) {
    return Fail("the binary data stops short: " + std::to_string(bytes) + " bytes needed, " +
                std::to_string(m_Size - m_Pos) + " left");
  }
  m_Pos += static_cast<std::size_t>(bytes);
  return true;
}

bool Checker::Header()
{
  std::string_view line;
  if (!Line(line) || line.size() > kMaxLine) {
    return Fail("the first line is missing or too long");
  }
  const std::string_view prefix = "# vtk DataFile Version";
  if (!StartsWith(line, prefix)) {
    return Fail("the file does not start with '# vtk DataFile Version'");
  }
  std::string_view version = line.substr(prefix.size());
  while (!version.empty() && (version.front() == ' ' || version.front() == '\t')) {
    version.remove_prefix(1);
  }
  while (!version.empty() && IsSpace(version.back())) {
    version.remove_suffix(1);
  }
  const std::size_t dot = version.find('.');
  bool negative = false;
  unsigned long long major = 0;
  unsigned long long minor = 0;
  if (dot == std::string_view::npos || !ParseInteger(version.substr(0, dot), negative, major) ||
      negative || !ParseInteger(version.substr(dot + 1), negative, minor) || negative ||
      version[0] == '+' || version[dot + 1] == '+' || major < 1 || major > 5 ||
      (major == 5 && minor > 1)) {
    return Fail("unsupported file version " + Quoted(version) + " (1.0 to 5.1 are read)");
  }
  m_Major = static_cast<int>(major);
  if (!Line(line) || line.size() > kMaxLine) {
    return Fail("the title line is missing or too long");
  }
  std::string keyword;
  if (!Keyword(keyword, "file type")) {
    return false;
  }
  if (keyword != "ascii" && keyword != "binary") {
    return Fail("the file type is neither ASCII nor BINARY");
  }
  m_Binary = keyword == "binary";
  if (!Keyword(keyword, "DATASET keyword")) {
    return false;
  }
  if (keyword != "dataset") {
    return Fail("DATASET expected, found '" + keyword.substr(0, 40) + "'");
  }
  if (!Keyword(keyword, "data-set kind")) {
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
      return true;
    }
  }
  return Fail("unknown data-set kind '" + keyword.substr(0, 40) + "'");
}

bool Checker::Run()
{
  if (m_Data == nullptr || m_Size == 0) {
    return Fail("the file is empty");
  }
  return Header() && Geometry();
}

// After an array, the readers look for a METADATA block on the following
// non-blank line and put everything back when there is none.
bool Checker::Peek(Int components)
{
  const std::size_t start = m_Pos;
  std::string_view line;
  while (Line(line)) {
    if (IsBlank(line)) {
      continue;
    }
    if (line.size() > kMaxLine) {
      return Fail("a line after the data is too long");
    }
    const std::string lower = Lower(line);
    if (StartsWith(lower, "metadata")) {
      if (!IsBlank(line.substr(8))) {
        return Fail("unexpected text after METADATA");
      }
      return Metadata(components);
    }
    break;
  }
  m_Pos = start;
  return true;
}

// COMPONENT_NAMES (one line per component) and INFORMATION (a NAME and a
// DATA line per key) up to an empty line or the end of the file.
bool Checker::Metadata(Int components)
{
  std::string_view line;
  while (Line(line)) {
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (line.empty()) {
      return true;
    }
    if (line.size() > kMaxLine) {
      return Fail("a METADATA line is too long");
    }
    const std::string lower = Lower(line);
    if (StartsWith(lower, "component_names") && IsBlank(line.substr(15))) {
      for (Int c = 0; c < components; ++c) {
        std::string_view name;
        if (!Line(name) || name.size() > kMaxLine) {
          return Fail("the component names stop short or are too long");
        }
      }
    } else if (StartsWith(lower, "information")) {
      std::string_view count = line.substr(11);
      while (!count.empty() && (count.front() == ' ' || count.front() == '\t')) {
        count.remove_prefix(1);
      }
      while (!count.empty() && IsSpace(count.back())) {
        count.remove_suffix(1);
      }
      bool negative = false;
      unsigned long long keys = 0;
      if (!ParseInteger(count, negative, keys) || negative || count[0] == '+' || keys > 100000) {
        return Fail("bad INFORMATION count");
      }
      for (unsigned long long k = 0; k < keys; ++k) {
        std::string_view name;
        std::string_view data;
        if (!Line(name) || !StartsWith(name, "NAME ") || name.size() > kMaxLine || !Line(data) ||
            !StartsWith(data, "DATA ") || data.size() > kMaxLine) {
          return Fail("an INFORMATION key is not a NAME line and a DATA line");
        }
        const std::vector<std::string_view> key = SplitWords(name);
        if (key.size() != 4 || key[2] != "LOCATION" || !NumericData(data.substr(5))) {
          return Fail("an INFORMATION key is not 'NAME <key> LOCATION <class>' with a number or a "
                      "counted list of numbers");
        }
      }
    } else {
      return Fail("unknown METADATA line");
    }
  }
  return true;
}

bool Checker::Array(const std::string& typeName,
                    Int tuples,
                    Int components,
                    const std::function<bool(Int)>* values)
{
  const Type* type = FindType(typeName);
  if (type == nullptr) {
    return Fail("unknown data type '" + typeName.substr(0, 40) + "'");
  }
  if (tuples < 0 || components < 1 || components > kMaxComponents) {
    return Fail("bad tuple or component count");
  }
  Int count = 0;
  if (!MultiplyFits(tuples, components, count)) {
    return Fail("the value count overflows");
  }
  if (count == 0 || m_Binary || type->Kind == Class::String) {
    if (!BlankRestOfLine(count > 0)) {
      return false;
    }
  }
  if (count > 0) {
    if (m_Binary) {
      if (type->Kind == Class::Bit) {
        if (!Skip(static_cast<unsigned long long>(count / 8 + (count % 8 != 0 ? 1 : 0)))) {
          return false;
        }
      } else if (type->Kind == Class::String) {
        for (Int i = 0; i < count; ++i) {
          if (m_Pos >= m_Size) {
            return Fail("the binary strings stop short");
          }
          const auto first = static_cast<unsigned char>(m_Data[m_Pos]);
          const int header = first >> 6;
          const int bytes = header == 3 ? 1 : header == 2 ? 2 : header == 1 ? 4 : 8;
          if (static_cast<std::size_t>(bytes) > m_Size - m_Pos) {
            return Fail("the binary strings stop short");
          }
          unsigned long long length = 0;
          for (int b = 0; b < bytes; ++b) {
            length = (length << 8) | static_cast<unsigned char>(m_Data[m_Pos + b]);
          }
          if (bytes < 8) {
            length &= (1ULL << (8 * bytes - 2)) - 1;
          }
          m_Pos += static_cast<std::size_t>(bytes);
          if (!Skip(length)) {
            return false;
          }
        }
      } else {
        Int bytes = 0;
        if (!MultiplyFits(count, type->Bytes, bytes)) {
          return Fail("the data size overflows");
        }
        if (static_cast<unsigned long long>(bytes) > m_Size - m_Pos) {
          return Skip(static_cast<unsigned long long>(bytes));
        }
        if (values != nullptr) {
          const auto* p = reinterpret_cast<const unsigned char*>(m_Data + m_Pos);
          for (Int i = 0; i < count; ++i, p += type->Bytes) {
            unsigned long long raw = 0;
            for (int b = 0; b < type->Bytes; ++b) {
              raw = (raw << 8) | p[b];
            }
            Int value = 0;
            if (type->Bytes == 4) {
              value = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
            } else {
              value = static_cast<Int>(raw);
            }
            if (!(*values)(value)) {
              return false;
            }
          }
        }
        m_Pos += static_cast<std::size_t>(bytes);
      }
    } else if (type->Kind == Class::String) {
      for (Int i = 0; i < count; ++i) {
        std::string_view line;
        if (!Line(line) || line.size() > kMaxLine) {
          return Fail("the strings stop short or a string line is too long");
        }
      }
    } else {
      for (Int i = 0; i < count; ++i) {
        std::string_view word;
        if (!Word(word)) {
          return Fail("the data stops short: " + std::to_string(count) + " values declared, " +
                      std::to_string(i) + " found");
        }
        bool good = false;
        Int value = 0;
        if (type->Kind == Class::Real) {
          double real = 0.0;
          good = ParseReal(word, type->Bytes == 4, real);
        } else {
          bool negative = false;
          unsigned long long magnitude = 0;
          good = ParseInteger(word, negative, magnitude) &&
                 InRange(negative, magnitude, type->Min, type->Max);
          if (good && values != nullptr) {
            value = negative ? -static_cast<Int>(magnitude - 1) - 1 : static_cast<Int>(magnitude);
          }
        }
        if (!good) {
          return Fail("value " + std::to_string(i) + " " + Quoted(word) + " is not a " +
                      type->Name + " value");
        }
        if (values != nullptr && !(*values)(value)) {
          return false;
        }
      }
    }
  }
  return Peek(components);
}

// "<type>" and the data of an array.
bool Checker::TypedArray(Int tuples, Int components, bool allowBit, bool allowString)
{
  std::string type;
  if (!Keyword(type, "data type")) {
    return false;
  }
  const Type* found = FindType(type);
  if (found != nullptr && ((found->Kind == Class::Bit && !allowBit) ||
                           (found->Kind == Class::String && !allowString))) {
    return Fail("data type '" + type + "' is not allowed here");
  }
  return Array(type, tuples, components);
}

// "<name> <type>" and the data of an attribute array.
bool Checker::DataArray(Int tuples, Int components, bool allowBit, bool allowString)
{
  return Name("array name") && TypedArray(tuples, components, allowBit, allowString);
}

// FIELD <name> <arrays>, each "<name> <components> <tuples> <type>" and its
// data, or NULL_ARRAY. In point or cell data every array has `tuples`
// tuples (negative: any count).
bool Checker::Field(Int tuples)
{
  Int arrays = 0;
  if (!Name("field name") || !Integer(arrays, 0, INT_MAX, "array count")) {
    return false;
  }
  for (Int a = 0; a < arrays; ++a) {
    std::string_view name;
    if (!Word(name)) {
      return Fail("the file ends before field array " + std::to_string(a));
    }
    if (name == "NULL_ARRAY") {
      continue;
    }
    m_Pos -= name.size();
    Int components = 0;
    Int count = 0;
    std::string type;
    if (!Name("field array name") ||
        !Integer(components, 1, kMaxComponents, "field array component count") ||
        !Integer(count, 0, LLONG_MAX, "field array tuple count") ||
        !Keyword(type, "field array data type")) {
      return false;
    }
    if (tuples >= 0 && count != tuples) {
      return Fail("field array " + std::to_string(a) + " has " + std::to_string(count) +
                  " tuples, but the section has " + std::to_string(tuples));
    }
    if (!Array(type, count, components)) {
      return false;
    }
  }
  return true;
}

// One cell list (VERTICES, LINES, POLYGONS, TRIANGLE_STRIPS, CELLS) in the
// layout of the file's version; `counts` receives each cell's size.
// Cells of fewer than `minimum` points are refused.
bool Checker::CellList(Int& cells, std::vector<int>* counts, Int minimum)
{
  Int first = 0;
  Int second = 0;
  if (m_Major >= 5) {
    if (!Integer(first, 0, LLONG_MAX, "offsets count") ||
        !Integer(second, 0, LLONG_MAX, "connectivity size")) {
      return false;
    }
    if (first == 0) {
      if (second != 0) {
        return Fail("connectivity without offsets");
      }
      cells = 0;
      return true;
    }
    std::string keyword;
    std::string offsetsType;
    if (!Keyword(keyword, "OFFSETS keyword")) {
      return false;
    }
    if (keyword != "offsets") {
      return Fail("OFFSETS expected");
    }
    if (!Keyword(offsetsType, "offsets data type")) {
      return false;
    }
    if (offsetsType != "int" && offsetsType != "long" && offsetsType != "vtkidtype" &&
        offsetsType != "vtktypeint64") {
      return Fail("offsets of data type '" + offsetsType + "' cannot be read");
    }
    Int index = 0;
    Int previous = 0;
    const Int connectivity = second;
    std::function<bool(Int)> offset = [&](Int value) {
      if ((index == 0 && value != 0) || value < previous || value > connectivity ||
          (index > 0 && value - previous < minimum)) {
        return Fail("offset " + std::to_string(index) + " (" + std::to_string(value) +
                    ") is out of order, beyond the connectivity size " +
                    std::to_string(connectivity) + " or makes a cell of too few points");
      }
      if (index > 0 && counts != nullptr) {
        if (value - previous > INT_MAX) {
          return Fail("a cell is too large");
        }
        counts->push_back(static_cast<int>(value - previous));
      }
      previous = value;
      ++index;
      return true;
    };
    m_Section += " OFFSETS";
    if (counts != nullptr) {
      counts->clear();
    }
    if (!Array(offsetsType, first, 1, &offset)) {
      return false;
    }
    if (previous != connectivity) {
      return Fail("the last offset " + std::to_string(previous) + " is not the connectivity size " +
                  std::to_string(connectivity));
    }
    m_Section.resize(m_Section.size() - 8);
    std::string connectivityType;
    if (!Keyword(keyword, "CONNECTIVITY keyword")) {
      return false;
    }
    if (keyword != "connectivity") {
      return Fail("CONNECTIVITY expected");
    }
    if (!Keyword(connectivityType, "connectivity data type")) {
      return false;
    }
    if (connectivityType != offsetsType) {
      return Fail("offsets and connectivity differ in data type");
    }
    Int position = 0;
    std::function<bool(Int)> id = [&](Int value) {
      if (value < 0) {
        return Fail("connectivity entry " + std::to_string(position) + " names point " +
                    std::to_string(value));
      }
      m_MaxId = std::max(m_MaxId, value);
      ++position;
      return true;
    };
    m_Section += " CONNECTIVITY";
    if (!Array(connectivityType, connectivity, 1, &id)) {
      return false;
    }
    m_Section.resize(m_Section.size() - 13);
    cells = first - 1;
    return true;
  }

  if (!Integer(first, 0, INT_MAX, "cell count") || !Integer(second, 0, INT_MAX, "list size")) {
    return false;
  }
  if (counts != nullptr) {
    counts->clear();
  }
  Int found = 0;
  Int left = -1; // ids still to come in the current cell; -1 between cells
  Int position = 0;
  auto take = [&](Int value) {
    if (left < 0) {
      if (value < minimum || value > second) {
        return Fail("cell " + std::to_string(found) + " has " + std::to_string(value) + " points");
      }
      if (counts != nullptr) {
        counts->push_back(static_cast<int>(value));
      }
      ++found;
      left = value;
    } else {
      if (value < 0) {
        return Fail("cell " + std::to_string(found - 1) + " names point " + std::to_string(value));
      }
      m_MaxId = std::max(m_MaxId, value);
      --left;
    }
    if (left == 0) {
      left = -1;
    }
    ++position;
    return true;
  };
  if (m_Binary || second == 0) {
    if (!BlankRestOfLine(second > 0)) {
      return false;
    }
  }
  if (m_Binary) {
    if (static_cast<unsigned long long>(second) * 4 > m_Size - m_Pos) {
      return Skip(static_cast<unsigned long long>(second) * 4);
    }
    const auto* p = reinterpret_cast<const unsigned char*>(m_Data + m_Pos);
    for (Int i = 0; i < second; ++i, p += 4) {
      const std::uint32_t raw = (static_cast<std::uint32_t>(p[0]) << 24) |
                                (static_cast<std::uint32_t>(p[1]) << 16) |
                                (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
      if (!take(static_cast<std::int32_t>(raw))) {
        return false;
      }
    }
    m_Pos += static_cast<std::size_t>(second) * 4;
  } else {
    for (Int i = 0; i < second; ++i) {
      Int value = 0;
      if (!Integer(value, INT_MIN, INT_MAX, "cell list entry") || !take(value)) {
        return false;
      }
    }
  }
  if (left >= 0 || found != first) {
    return Fail(std::to_string(first) + " cells declared, the list of " + std::to_string(second) +
                " entries holds " + std::to_string(found) + (left >= 0 ? " and a cut cell" : ""));
  }
  cells = first;
  return true;
}

bool Checker::CellTypes()
{
  Int count = 0;
  if (!Integer(count, 0, INT_MAX, "cell type count")) {
    return false;
  }
  m_CellTypes.clear();
  auto take = [&](Int type) {
    if (type < 0 || type > 255 || ruvoCellTypeNodeCount(static_cast<int>(type)) < 0) {
      return Fail("cell " + std::to_string(m_CellTypes.size()) + " has the unsupported type " +
                  std::to_string(type));
    }
    m_CellTypes.push_back(static_cast<unsigned char>(type));
    return true;
  };
  if (m_Binary || count == 0) {
    if (!BlankRestOfLine(count > 0)) {
      return false;
    }
  }
  if (m_Binary) {
    if (static_cast<unsigned long long>(count) * 4 > m_Size - m_Pos) {
      return Skip(static_cast<unsigned long long>(count) * 4);
    }
    const auto* p = reinterpret_cast<const unsigned char*>(m_Data + m_Pos);
    for (Int i = 0; i < count; ++i, p += 4) {
      const std::uint32_t raw = (static_cast<std::uint32_t>(p[0]) << 24) |
                                (static_cast<std::uint32_t>(p[1]) << 16) |
                                (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
      if (!take(static_cast<std::int32_t>(raw))) {
        return false;
      }
    }
    m_Pos += static_cast<std::size_t>(count) * 4;
  } else {
    for (Int i = 0; i < count; ++i) {
      Int value = 0;
      if (!Integer(value, INT_MIN, INT_MAX, "cell type") || !take(value)) {
        return false;
      }
    }
  }
  m_TypesRead = true;
  return true;
}

// LOOKUP_TABLE <name> <size> and its RGBA values; no metadata follows.
bool Checker::LookupTable()
{
  Int size = 0;
  if (!Name("table name") || !Integer(size, 1, INT_MAX / 4, "table size")) {
    return false;
  }
  const Int values = size * 4;
  if (m_Binary) {
    return BlankRestOfLine(true) && Skip(static_cast<unsigned long long>(values));
  }
  for (Int i = 0; i < values; ++i) {
    std::string_view word;
    double value = 0.0;
    if (!Word(word) || !ParseReal(word, true, value)) {
      return Fail("table value " + std::to_string(i) + " is missing or not a number");
    }
  }
  return true;
}

bool Checker::Dimensions()
{
  for (Int& dim : m_Dims) {
    if (!Integer(dim, 0, INT_MAX, "dimension")) {
      return false;
    }
  }
  Int product = 0;
  if (!MultiplyFits(m_Dims[0], m_Dims[1], product) || !MultiplyFits(product, m_Dims[2], product)) {
    return Fail("the dimensions overflow");
  }
  return true;
}

bool Checker::Geometry()
{
  std::string keyword;
  while (true) {
    m_Section = "data set";
    std::string_view peek;
    const std::size_t start = m_Pos;
    if (!Word(peek)) {
      return EndGeometry();
    }
    m_Pos = start;
    if (!Keyword(keyword, "section keyword")) {
      return false;
    }
    m_Section = keyword;
    for (char& c : m_Section) {
      c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    if (keyword == "point_data" || keyword == "cell_data") {
      return EndGeometry() && Attributes(keyword == "point_data");
    }
    if (std::find(m_Seen.begin(), m_Seen.end(), keyword) != m_Seen.end()) {
      return Fail("the section appears twice");
    }
    m_Seen.push_back(keyword);
    const bool structured = m_Kind == Kind::StructuredPoints || m_Kind == Kind::StructuredGrid ||
                            m_Kind == Kind::RectilinearGrid;
    const bool pointSet = m_Kind == Kind::PolyData || m_Kind == Kind::UnstructuredGrid ||
                          m_Kind == Kind::StructuredGrid;
    bool good = false;
    if (keyword == "field") {
      good = Field(-1);
    } else if (keyword == "points" && pointSet) {
      good =
        Integer(m_Points, 0, LLONG_MAX, "point count") && TypedArray(m_Points, 3, false, false);
    } else if (structured && keyword == "dimensions") {
      good = Dimensions();
    } else if (m_Kind == Kind::StructuredPoints &&
               (keyword == "spacing" || keyword == "aspect_ratio" || keyword == "origin")) {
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
      Int& count = m_Coordinates[keyword[0] - 'x'];
      good = Integer(count, 0, INT_MAX, "coordinate count") && TypedArray(count, 1, false, false);
    } else if (m_Kind == Kind::PolyData &&
               (keyword == "vertices" || keyword == "lines" || keyword == "polygons" ||
                keyword == "triangle_strips")) {
      Int cells = 0;
      const Int minimum = keyword == "vertices" ? 1 : keyword == "lines" ? 2 : 3;
      good = CellList(cells, nullptr, minimum);
      m_Cells += cells;
    } else if (m_Kind == Kind::UnstructuredGrid && keyword == "cells") {
      Int cells = 0;
      good = CellList(cells, &m_CellSizes, 0);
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

bool Checker::EndGeometry()
{
  m_Section = "data set";
  if (m_Kind == Kind::PolyData || m_Kind == Kind::UnstructuredGrid) {
    if (m_Points < 0) {
      m_Points = 0;
    }
    if (m_MaxId >= m_Points) {
      return Fail("a cell names point " + std::to_string(m_MaxId) + ", but there are " +
                  std::to_string(m_Points) + " points");
    }
    if (m_Kind == Kind::UnstructuredGrid) {
      if (m_CellsRead != m_TypesRead) {
        return Fail("CELLS and CELL_TYPES come only together");
      }
      if (m_CellsRead) {
        if (static_cast<Int>(m_CellTypes.size()) != m_Cells ||
            m_CellSizes.size() != m_CellTypes.size()) {
          return Fail(std::to_string(m_Cells) + " cells, but " +
                      std::to_string(m_CellTypes.size()) + " cell types");
        }
        for (std::size_t c = 0; c < m_CellTypes.size(); ++c) {
          const int expected = ruvoCellTypeNodeCount(m_CellTypes[c]);
          const int minimum = ruvoCellTypeMinimumNodeCount(m_CellTypes[c]);
          if ((expected > 0 && m_CellSizes[c] != expected) || m_CellSizes[c] < minimum ||
              (m_CellTypes[c] == 0 && m_CellSizes[c] != 0)) {
            return Fail("cell " + std::to_string(c) + " of type " + std::to_string(m_CellTypes[c]) +
                        " has " + std::to_string(m_CellSizes[c]) + " points");
          }
        }
      }
    }
    return true;
  }
  if (m_Dims[0] < 0) {
    return Fail("no DIMENSIONS");
  }
  Int points = m_Dims[0] * m_Dims[1] * m_Dims[2];
  Int cells = points == 0 ? 0 : 1;
  for (Int dim : m_Dims) {
    cells *= dim > 1 ? dim - 1 : 1;
  }
  if (m_Kind == Kind::StructuredGrid) {
    if (points > 0 || m_Points >= 0) {
      if (m_Points != points) {
        return Fail("the dimensions give " + std::to_string(points) + " points, POINTS has " +
                    std::to_string(std::max<Int>(m_Points, 0)));
      }
    }
  } else if (m_Kind == Kind::RectilinearGrid) {
    for (int a = 0; a < 3; ++a) {
      if ((points > 0 || m_Coordinates[a] >= 0) && m_Coordinates[a] != m_Dims[a]) {
        return Fail(std::string("the ") + static_cast<char>('X' + a) +
                    " coordinates do not match the dimensions");
      }
    }
  }
  m_Points = points;
  m_Cells = cells;
  return true;
}

bool Checker::Attributes(bool pointData)
{
  bool seen[2] = { false, false };
  while (true) {
    const int which = pointData ? 0 : 1;
    if (seen[which]) {
      return Fail("the section appears twice");
    }
    seen[which] = true;
    const Int expected = pointData ? m_Points : m_Cells;
    Int tuples = 0;
    m_Section = pointData ? "POINT_DATA" : "CELL_DATA";
    if (!Integer(tuples, 0, LLONG_MAX, "count")) {
      return false;
    }
    if (tuples != expected) {
      return Fail("the count " + std::to_string(tuples) + " is not the number of " +
                  (pointData ? "points" : "cells") + " (" + std::to_string(expected) + ")");
    }
    const std::string data = m_Section;
    bool switched = false;
    while (!switched) {
      m_Section = data;
      std::string_view peek;
      const std::size_t start = m_Pos;
      if (!Word(peek)) {
        return true;
      }
      m_Pos = start;
      std::string keyword;
      if (!Keyword(keyword, "attribute keyword")) {
        return false;
      }
      m_Section = data + " " + keyword;
      for (std::size_t c = data.size(); c < m_Section.size(); ++c) {
        char& ch = m_Section[c];
        ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
      }
      bool good = false;
      if (keyword == "point_data" || keyword == "cell_data") {
        pointData = keyword == "point_data";
        switched = true;
        good = true;
      } else if (keyword == "scalars") {
        std::string type;
        std::string key;
        Int components = 1;
        good = Name("array name") && Keyword(type, "data type") && Keyword(key, "LOOKUP_TABLE");
        if (good && key != "lookup_table") {
          bool negative = false;
          unsigned long long value = 0;
          if (!ParseInteger(key, negative, value) || negative || key[0] == '+' || value < 1 ||
              value > static_cast<unsigned long long>(kMaxComponents)) {
            return Fail("bad component count");
          }
          components = static_cast<Int>(value);
          good = Keyword(key, "LOOKUP_TABLE");
        }
        if (good && key != "lookup_table") {
          return Fail("LOOKUP_TABLE expected");
        }
        const Type* found = good ? FindType(type) : nullptr;
        if (found != nullptr && found->Kind == Class::String) {
          return Fail("string scalars");
        }
        good = good && Name("table name") && Array(type, tuples, components);
      } else if (keyword == "color_scalars") {
        Int components = 0;
        good = Name("array name") && Integer(components, 1, kMaxComponents, "component count") &&
               Array(m_Binary ? "unsigned_char" : "float", tuples, components);
      } else if (keyword == "lookup_table") {
        good = LookupTable();
      } else if (keyword == "vectors" || keyword == "normals") {
        good = DataArray(tuples, 3, false, false);
      } else if (keyword == "texture_coordinates") {
        Int dim = 0;
        std::string type;
        good = Name("array name") && Integer(dim, 1, 3, "dimension") && Keyword(type, "data type");
        const Type* found = good ? FindType(type) : nullptr;
        if (found != nullptr && (found->Kind == Class::String || found->Kind == Class::Bit)) {
          return Fail("data type '" + type + "' is not allowed here");
        }
        good = good && Array(type, tuples, dim);
      } else if (keyword == "tensors" || keyword == "tensors6") {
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

} // namespace

int ruvoCheckVTKLegacyBuffer(const char* data, std::size_t size, std::string& reason)
{
  reason.clear();
  Checker checker(data, size);
  if (checker.Run()) {
    return 0;
  }
  reason = checker.Reason();
  return 1;
}

int ruvoCheckVTKLegacyFile(const char* fileName, std::string& reason)
{
  reason.clear();
  const ruvoMappedFile file(fileName);
  if (file.Data() == nullptr) {
    reason = file.Error();
    return 1;
  }
  return ruvoCheckVTKLegacyBuffer(file.Data(), file.Size(), reason);
}
