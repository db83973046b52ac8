/*
 * Parses an unstructured grid in the legacy VTK format from memory and returns it, or null as soon
 * as something does not fit the accepted grammar. Read hands the bytes to a Parser, whose Run
 * takes the header, points, cells and attributes in file order through one shared cursor, m_Pos.
 * ASCII text is first indexed in blocks of whole lines, so that Values can parse a run of numbers
 * on several threads; binary sections are converted straight from their bytes. Array joins the two
 * paths and also handles the metadata that may follow an array. Cells needs the grid's points
 * already set, and Attributes needs both points and cells.
 */
#include "ruvoVTKLegacyMeshReader.h"

#include "ruvoThreads.h"
#include "ruvoVTKLegacyMeshTypes.h"

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCharArray.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkIdTypeArray.h>
#include <vtkIntArray.h>
#include <vtkLongArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkShortArray.h>
#include <vtkTypeInt64Array.h>
#include <vtkTypeUInt64Array.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnsignedIntArray.h>
#include <vtkUnsignedLongArray.h>
#include <vtkUnsignedShortArray.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using ruvoVTKLegacyMeshTypes::FromBigEndian;
using ruvoVTKLegacyMeshTypes::PointsOfCell;

// Longest name or keyword taken (VTK's reader cuts words at 255 bytes).
constexpr std::size_t kMaxWord = 200;
// Longest title line taken (VTK's reader keeps 255 bytes of it).
constexpr std::size_t kMaxTitle = 200;
// Longest line VTK's reader takes whole where it reads lines.
constexpr std::size_t kMaxLine = 254;
// Values converted per task in binary sections.
constexpr std::size_t kBinaryGrain = 1 << 16;

// Blanks of a line that counts as empty.
inline bool IsBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\r';
}

// White space as the C locale's streams see it.
inline bool IsSpace(char c)
{
  // The range runs from tab to carriage return, so it also takes line feed, vertical tab and form
  // feed, which IsBlank does not.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Compares only the first eight bytes, with ASCII capitals folded, so "MetaData" and "metadata_x"
// both match.
bool StartsWithMetadata(std::string_view word)
{
  static const char kWord[] = "metadata";
  if (word.size() < 8) {
    return false;
  }
  for (std::size_t i = 0; i < 8; ++i) {
    const char c = word[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kWord[i]) {
      return false;
    }
  }
  return true;
}

// Data types of the format, as VTK's reader turns them into arrays.
enum class Kind
{
  UChar,
  Char,
  Short,
  UShort,
  Int,
  UInt,
  Long,
  ULong,
  Int64,
  UInt64,
  IdType,
  Float,
  Double,
  None
};

// The match is exact, case included. An unknown name gives None, for which NewArray returns null,
// so Array refuses the section.
Kind KindOf(std::string_view name)
{
  static const struct
  {
    const char* Name;
    Kind Value;
  } kinds[] = { { "unsigned_char", Kind::UChar },   { "char", Kind::Char },
                { "signed_char", Kind::Char },      { "short", Kind::Short },
                { "unsigned_short", Kind::UShort }, { "int", Kind::Int },
                { "unsigned_int", Kind::UInt },     { "long", Kind::Long },
                { "unsigned_long", Kind::ULong },   { "vtktypeint64", Kind::Int64 },
                { "vtktypeuint64", Kind::UInt64 },  { "vtkIdType", Kind::IdType },
                { "float", Kind::Float },           { "double", Kind::Double } };
  for (const auto& k : kinds) {
    if (name == k.Name) {
      return k.Value;
    }
  }
  return Kind::None;
}

// Whole-token integer: an optional sign and decimal digits.
bool ParseInteger(const char* b, const char* e, bool& negative, std::uint64_t& magnitude)
{
  negative = false;
  if (b < e && (*b == '+' || *b == '-')) {
    negative = *b == '-';
    ++b;
  }
  if (b == e) {
    return false;
  }
  // The largest 19-digit number, 9999999999999999999, is below 2^64 (about 1.8e19), so this loop
  // needs no overflow check. Longer tokens, including those padded with zeros, go to from_chars,
  // which reports overflow.
  if (e - b < 20) {
    // Fewer than 20 digits always fit.
    std::uint64_t v = 0;
    for (; b < e; ++b) {
      // Bytes below '0' become huge when converted to unsigned, so the one comparison with 9
      // refuses bytes on both sides of the digits.
      const unsigned d = static_cast<unsigned char>(*b) - '0';
      if (d > 9) {
        return false;
      }
      v = v * 10 + d;
    }
    magnitude = v;
    return true;
  }
  const auto result = std::from_chars(b, e, magnitude);
  return result.ec == std::errc() && result.ptr == e;
}

template<class T>
bool ParseSigned(const char* b, const char* e, T& value)
{
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!ParseInteger(b, e, negative, magnitude)) {
    return false;
  }
  using Limits = std::numeric_limits<T>;
  if (negative) {
    if (magnitude > static_cast<std::uint64_t>(Limits::max()) + 1) {
      return false;
    }
    // Negating in two steps reaches the minimum without overflow: for a 32-bit int, magnitude
    // 2147483648 becomes 2147483647, then -2147483647, then -2147483648. Zero is handled apart
    // because magnitude - 1 would wrap.
    value = magnitude == 0 ? T(0) : static_cast<T>(-static_cast<T>(magnitude - 1) - 1);
  } else {
    if (magnitude > static_cast<std::uint64_t>(Limits::max())) {
      return false;
    }
    value = static_cast<T>(magnitude);
  }
  return true;
}

template<class T>
bool ParseUnsigned(const char* b, const char* e, T& value)
{
  bool negative = false;
  std::uint64_t magnitude = 0;
  // A minus sign is refused even before zero, so "-0" is no unsigned value.
  if (!ParseInteger(b, e, negative, magnitude) || negative ||
      magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
    return false;
  }
  value = static_cast<T>(magnitude);
  return true;
}

// Whole-token decimal number: [+-] digits [. digits] [e [+-] digits], at
// least one mantissa digit; the value correctly rounded, as the C
// locale's streams read it. Out of range gives false.
template<class T>
bool ParseReal(const char* b, const char* e, T& value)
{
  const char* p = b;
  // from_chars takes no leading plus, so the start moves past it. A second sign, as in "+-5", then
  // fails for want of a digit.
  if (p < e && *p == '+') {
    ++p;
    b = p;
  } else if (p < e && *p == '-') {
    ++p;
  }
  // The token is walked by hand first because from_chars would also accept words such as "inf" and
  // "nan".
  std::size_t digits = 0;
  while (p < e && *p >= '0' && *p <= '9') {
    ++p;
    ++digits;
  }
  if (p < e && *p == '.') {
    ++p;
    while (p < e && *p >= '0' && *p <= '9') {
      ++p;
      ++digits;
    }
  }
  if (digits == 0) {
    return false;
  }
  if (p < e && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < e && (*p == '+' || *p == '-')) {
      ++p;
    }
    const char* exponent = p;
    while (p < e && *p >= '0' && *p <= '9') {
      ++p;
    }
    if (p == exponent) {
      return false;
    }
  }
  if (p != e) {
    return false;
  }
  const auto result = std::from_chars(b, e, value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != e) {
    return false;
  }
  if constexpr (std::is_same_v<T, float>) {
    // Rounded down to the largest float, but beyond it.
    if (std::abs(value) == std::numeric_limits<float>::max()) {
      // Reading the text again as a double shows which side of the limit it was on: 3.4028234e38
      // is kept, while 3.4028235e38 rounds to the same float but lies above it and is refused. The
      // inner call is for double, so it does not recurse further.
      double wide = 0.0;
      return ParseReal(b, e, wide) && std::abs(wide) <= std::numeric_limits<float>::max();
    }
  }
  return true;
}

// One value of an ASCII section into an array element of type T.
template<class T>
bool ParseText(Kind kind, const char* b, const char* e, T& out)
{
  if constexpr (std::is_floating_point_v<T>) {
    return ParseReal(b, e, out);
  } else {
    if (kind == Kind::UChar || kind == Kind::Char || kind == Kind::IdType) {
      // VTK's reader takes an int (and narrows it to the bytes); values
      // beyond the type are refused.
      int v = 0;
      // Ids take this path too, so a text id must fit an int even where vtkIdType is wider.
      if (!ParseSigned(b, e, v) || (kind == Kind::UChar && (v < 0 || v > 255)) ||
          (kind == Kind::Char && (v < -128 || v > 127))) {
        return false;
      }
      out = static_cast<T>(v);
      return true;
    }
    if constexpr (std::is_signed_v<T>) {
      return ParseSigned(b, e, out);
    } else {
      return ParseUnsigned(b, e, out);
    }
  }
}

// A half-open range of text that ends after a line feed or at the end of the data, so no word is
// split between two blocks.
struct Block
{
  const char* Begin;
  const char* End;
};

// Skips `skip` words of [p, end), then parses `count` words into `out`.
template<class T>
bool ParseWords(Kind kind,
                const char* p,
                const char* end,
                std::size_t skip,
                std::size_t count,
                T* out)
{
  for (;;) {
    while (p < end && IsSpace(*p)) {
      ++p;
    }
    if (p == end) {
      // Running out of text is a success only when all the words asked for were parsed; otherwise
      // the block held fewer than the caller expected.
      return count == 0;
    }
    const char* w = p;
    while (p < end && !IsSpace(*p)) {
      ++p;
    }
    if (skip > 0) {
      --skip;
      continue;
    }
    if (count == 0) {
      return true;
    }
    if (!ParseText(kind, w, p, *out)) {
      return false;
    }
    ++out;
    --count;
  }
}

inline unsigned SpaceBit(char c)
{
  const auto u = static_cast<unsigned char>(c);
  // The subtraction is cut back to a byte, so tab to carriage return give 0 to 4 and bytes below
  // tab wrap to large values. Both tests are joined without a branch, which keeps the loop of
  // CountWords simple.
  return static_cast<unsigned>(u == ' ') |
         static_cast<unsigned>(static_cast<unsigned char>(u - '\t') < 5);
}

// Words that start in [p, end) (p at a word start counts).
std::size_t CountWords(const char* p, const char* end)
{
  if (p >= end) {
    return 0;
  }
  // A word starts at the first byte if that is no white space, and afterwards wherever white space
  // is followed by something else. "a bc" counts 1 for 'a' and 1 for 'b'.
  std::size_t n = SpaceBit(*p) ^ 1u;
  const std::size_t size = static_cast<std::size_t>(end - p);
  for (std::size_t i = 1; i < size; ++i) {
    n += SpaceBit(p[i - 1]) & (SpaceBit(p[i]) ^ 1u);
  }
  return n;
}

// Holds the state of one parse over bytes that must outlive it. A method that returns false may
// already have moved the cursor, so a failure ends the whole parse and nothing is tried again from
// there.
class Parser
{
public:
  Parser(const char* data, std::size_t size, std::size_t blockSize)
    : m_Pos(data)
    , m_End(data + size)
    , m_BlockSize(std::max<std::size_t>(blockSize, 1))
  {
  }

  vtkSmartPointer<vtkUnstructuredGrid> Run();

private:
  bool Header();
  bool Word(std::string_view& word);
  bool Keyword(const char* expected);
  bool Count(long long& value, long long min);
  bool Name(std::string& name);
  // Rest of the current line blank, then past its line feed.
  bool SkipRestOfLine();
  void Index();
  std::size_t WordIndexAt(const char* p) const;
  std::size_t BlockOfWord(std::size_t word) const;
  template<class T>
  bool Values(Kind kind, std::size_t count, T* out);
  template<class FileT, class T>
  bool BinaryValues(std::size_t count, T* out);
  // Reads an array of `kind` and the METADATA that may follow it.
  vtkSmartPointer<vtkDataArray> Array(Kind kind, long long tuples, long long components);
  bool Metadata(vtkDataArray* array);
  bool Cells(vtkUnstructuredGrid* grid, vtkSmartPointer<vtkCellArray>& cells);
  bool Attributes(vtkUnstructuredGrid* grid);

  // The cursor shared by the methods. Between calls it stands outside a word, as WordIndexAt
  // requires in text files.
  const char* m_Pos;
  const char* m_End;
  std::size_t m_BlockSize;
  // Chooses the cell layout: 5 has separate offsets and connectivity, lower versions one list with
  // the counts mixed in.
  int m_Major = 0;
  bool m_Binary = false;
  // ASCII: the text after the title in blocks of lines, with the number of
  // words before each block.
  std::vector<Block> m_Blocks;
  // Runs parallel to m_Blocks. Equal neighbours mean that the earlier block has no words.
  std::vector<std::size_t> m_WordsBefore;
  std::size_t m_Words = 0;
};

bool Parser::Header()
{
  const char* nl = static_cast<const char*>(std::memchr(m_Pos, '\n', m_End - m_Pos));
  if (nl == nullptr) {
    return false;
  }
  const std::string_view first(m_Pos, nl - m_Pos);
  static const char* const kVersions[] = { "2.0", "3.0", "4.0", "4.1", "4.2", "5.1" };
  const std::string_view prefix = "# vtk DataFile Version ";
  if (first.substr(0, prefix.size()) != prefix) {
    return false;
  }
  // The rest of the line must equal a listed version exactly, so a trailing blank or carriage
  // return is refused.
  const std::string_view version = first.substr(prefix.size());
  if (std::none_of(
        std::begin(kVersions), std::end(kVersions), [&](const char* v) { return version == v; })) {
    return false;
  }
  // The listed versions all begin with a single digit, so the first character is the whole major
  // number.
  m_Major = version[0] - '0';
  m_Pos = nl + 1;
  nl = static_cast<const char*>(std::memchr(m_Pos, '\n', m_End - m_Pos));
  if (nl == nullptr || static_cast<std::size_t>(nl - m_Pos) > kMaxTitle) {
    return false;
  }
  m_Pos = nl + 1;
  std::string_view word;
  if (!Word(word)) {
    return false;
  }
  if (word == "BINARY") {
    m_Binary = true;
  } else if (word != "ASCII") {
    return false;
  }
  return Keyword("DATASET") && Keyword("UNSTRUCTURED_GRID");
}

// Returns false both when no word is left and when the word found is not acceptable, with the
// cursor past it in the second case. A caller that must tell these apart has to test for the end
// itself, as Attributes does.
bool Parser::Word(std::string_view& word)
{
  while (m_Pos < m_End && IsSpace(*m_Pos)) {
    ++m_Pos;
  }
  if (m_Pos == m_End) {
    return false;
  }
  const char* begin = m_Pos;
  while (m_Pos < m_End && !IsSpace(*m_Pos)) {
    ++m_Pos;
  }
  word = std::string_view(begin, m_Pos - begin);
  // VTK's reader takes such a word after an array for a METADATA block.
  return word.size() <= kMaxWord && !StartsWithMetadata(word) &&
         std::none_of(word.begin(), word.end(), [](char c) {
           return static_cast<unsigned char>(c) < ' ' || c == 0x7f;
         });
}

bool Parser::Keyword(const char* expected)
{
  std::string_view word;
  return Word(word) && word == expected;
}

bool Parser::Count(long long& value, long long min)
{
  std::string_view word;
  // A number too large for long long fails in ParseSigned, so a huge count is refused rather than
  // wrapped.
  return Word(word) && ParseSigned(word.data(), word.data() + word.size(), value) && value >= min;
}

// A name as VTK's writer encodes it: %XX for a byte.
bool Parser::Name(std::string& name)
{
  std::string_view word;
  if (!Word(word)) {
    return false;
  }
  name.clear();
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%') {
      name += word[i];
      continue;
    }
    // Both digits must be inside the word: "a%20b" gives "a b", while "a%2" is refused. The index
    // then moves by 2 here and by 1 in the loop.
    if (i + 2 >= word.size() || !std::isxdigit(static_cast<unsigned char>(word[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(word[i + 2]))) {
      return false;
    }
    const char hex[3] = { word[i + 1], word[i + 2], 0 };
    const char c = static_cast<char>(std::strtol(hex, nullptr, 16));
    // A zero byte would cut the name short where it is passed on as a C string to SetName.
    if (c == 0) {
      return false;
    }
    name += c;
    i += 2;
  }
  return !name.empty();
}

bool Parser::SkipRestOfLine()
{
  const char* start = m_Pos;
  while (m_Pos < m_End && *m_Pos != '\n') {
    if (!IsBlank(*m_Pos) || static_cast<std::size_t>(m_Pos - start) >= kMaxLine) {
      return false;
    }
    ++m_Pos;
  }
  if (m_Pos == m_End) {
    return false;
  }
  // Exactly one line feed is passed. Binary values start at the next byte, which may itself look
  // like white space and must not be skipped.
  ++m_Pos;
  return true;
}

void Parser::Index()
{
  const char* p = m_Pos;
  while (p < m_End) {
    const char* stop = m_End;
    if (static_cast<std::size_t>(m_End - p) > m_BlockSize) {
      // The search starts at the last byte of the nominal size, so a block has at least
      // m_BlockSize bytes unless it is the last, and grows to the end of its line.
      const char* nl = static_cast<const char*>(
        std::memchr(p + m_BlockSize - 1, '\n', m_End - (p + m_BlockSize - 1)));
      stop = nl != nullptr ? nl + 1 : m_End;
    }
    m_Blocks.push_back({ p, stop });
    p = stop;
  }
  std::vector<std::size_t> counts(m_Blocks.size());
  // Each task writes only the slots of its own blocks. The running totals depend on all earlier
  // blocks and are therefore summed afterwards on one thread.
  ruvoThreads::For(m_Blocks.size(), 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t b = begin; b < end; ++b) {
      counts[b] = CountWords(m_Blocks[b].Begin, m_Blocks[b].End);
    }
  });
  m_WordsBefore.resize(m_Blocks.size());
  for (std::size_t b = 0; b < m_Blocks.size(); ++b) {
    m_WordsBefore[b] = m_Words;
    m_Words += counts[b];
  }
}

// Words that start before `p`, which is not inside a word.
std::size_t Parser::WordIndexAt(const char* p) const
{
  // Finds the first block that begins after p; the one before it holds p. Only that block's words
  // up to p are counted, so the cost stays near one block. At the end of the data this gives the
  // total number of words.
  auto it = std::upper_bound(
    m_Blocks.begin(), m_Blocks.end(), p, [](const char* q, const Block& b) { return q < b.Begin; });
  if (it == m_Blocks.begin()) {
    return 0;
  }
  --it;
  const std::size_t b = static_cast<std::size_t>(it - m_Blocks.begin());
  return m_WordsBefore[b] + CountWords(it->Begin, p);
}

// The block that holds word `word` (< m_Words).
std::size_t Parser::BlockOfWord(std::size_t word) const
{
  // Upper bound lands after all equal entries, so a block without words is never chosen: with 0,
  // 4, 4, word 4 is in block 2.
  const auto it = std::upper_bound(m_WordsBefore.begin(), m_WordsBefore.end(), word);
  return static_cast<std::size_t>(it - m_WordsBefore.begin()) - 1;
}

template<class T>
bool Parser::Values(Kind kind, std::size_t count, T* out)
{
  if (count == 0) {
    return true;
  }
  if (m_Binary) {
    switch (kind) {
      // Signed and unsigned types of one width share an unsigned file type; the cast to T in
      // BinaryValues then gives back the sign.
      case Kind::UChar:
      case Kind::Char:
        return BinaryValues<std::uint8_t>(count, out);
      case Kind::Short:
      case Kind::UShort:
        return BinaryValues<std::uint16_t>(count, out);
      case Kind::Int:
      case Kind::UInt:
        return BinaryValues<std::uint32_t>(count, out);
      case Kind::IdType:
        // VTK writes ids as 32-bit ints.
        return BinaryValues<std::int32_t>(count, out);
      case Kind::Float:
        return BinaryValues<float>(count, out);
      case Kind::Double:
        return BinaryValues<double>(count, out);
      // The kinds left are the long and 64-bit integers, which take eight bytes per value in the
      // file.
      default:
        return BinaryValues<std::uint64_t>(count, out);
    }
  }
  const std::size_t first = WordIndexAt(m_Pos);
  // The index of the cursor is at most m_Words, so the subtraction cannot wrap, whereas first +
  // count could for a huge count.
  if (count > m_Words - first) {
    return false;
  }
  // Say 6 values start at word 5 and the blocks start at words 0, 4 and 9 of 12. The last word is
  // 10, so blocks 1 and 2 are used: block 1 skips one word and fills out[0] to out[3], block 2
  // fills out[4] and out[5].
  const std::size_t last = first + count - 1;
  const std::size_t firstBlock = BlockOfWord(first);
  const std::size_t lastBlock = BlockOfWord(last);
  std::atomic<bool> good{ true };
  // The tasks write to separate parts of out, so the flag is all they share. Once it is cleared,
  // no further blocks are begun, and out may be left partly filled.
  ruvoThreads::For(lastBlock - firstBlock + 1, 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end && good; ++i) {
      const std::size_t b = firstBlock + i;
      const std::size_t blockFirst = m_WordsBefore[b];
      const std::size_t blockEnd = b + 1 < m_Blocks.size() ? m_WordsBefore[b + 1] : m_Words;
      const std::size_t from = std::max(first, blockFirst);
      const std::size_t to = std::min(last + 1, blockEnd);
      if (from < to && !ParseWords(kind,
                                   m_Blocks[b].Begin,
                                   m_Blocks[b].End,
                                   from - blockFirst,
                                   to - from,
                                   out + (from - first))) {
        good = false;
      }
    }
  });
  if (!good) {
    return false;
  }
  // Past the last word.
  const char* p = m_Blocks[lastBlock].Begin;
  // The tasks do not report where they stopped, so the last block is walked once more. With the
  // last word 10 and a block starting at word 9, one word is skipped and the cursor ends right
  // behind the next.
  std::size_t skip = last - m_WordsBefore[lastBlock];
  for (;;) {
    while (p < m_End && IsSpace(*p)) {
      ++p;
    }
    while (p < m_End && !IsSpace(*p)) {
      ++p;
    }
    if (skip == 0) {
      break;
    }
    --skip;
  }
  m_Pos = p;
  return true;
}

template<class FileT, class T>
bool Parser::BinaryValues(std::size_t count, T* out)
{
  // The rest of the line has to go first, since the room is measured from the moved cursor.
  // Dividing the room avoids the overflow that count * sizeof(FileT) could have.
  if (!SkipRestOfLine() || count > static_cast<std::size_t>(m_End - m_Pos) / sizeof(FileT)) {
    return false;
  }
  const char* from = m_Pos;
  ruvoThreads::For(count, kBinaryGrain, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      out[i] = static_cast<T>(FromBigEndian<FileT>(from + i * sizeof(FileT)));
    }
  });
  m_Pos += count * sizeof(FileT);
  return true;
}

vtkSmartPointer<vtkDataArray> NewArray(Kind kind)
{
  switch (kind) {
    case Kind::UChar:
      return vtkSmartPointer<vtkUnsignedCharArray>::New();
    case Kind::Char:
      return vtkSmartPointer<vtkCharArray>::New();
    case Kind::Short:
      return vtkSmartPointer<vtkShortArray>::New();
    case Kind::UShort:
      return vtkSmartPointer<vtkUnsignedShortArray>::New();
    case Kind::Int:
      return vtkSmartPointer<vtkIntArray>::New();
    case Kind::UInt:
      return vtkSmartPointer<vtkUnsignedIntArray>::New();
    case Kind::Long:
      return vtkSmartPointer<vtkLongArray>::New();
    case Kind::ULong:
      return vtkSmartPointer<vtkUnsignedLongArray>::New();
    case Kind::Int64:
      return vtkSmartPointer<vtkTypeInt64Array>::New();
    case Kind::UInt64:
      return vtkSmartPointer<vtkTypeUInt64Array>::New();
    case Kind::IdType:
      return vtkSmartPointer<vtkIdTypeArray>::New();
    case Kind::Float:
      return vtkSmartPointer<vtkFloatArray>::New();
    case Kind::Double:
      return vtkSmartPointer<vtkDoubleArray>::New();
    default:
      return nullptr;
  }
}

vtkSmartPointer<vtkDataArray> Parser::Array(Kind kind, long long tuples, long long components)
{
  vtkSmartPointer<vtkDataArray> array = NewArray(kind);
  // Dividing by tuples tests the product without computing it. The factor 16 leaves room for later
  // sizes in bytes, with values of at most eight bytes.
  if (array == nullptr || tuples < 0 || components < 1 ||
      components > std::numeric_limits<int>::max() ||
      (tuples > 0 && components > (std::numeric_limits<long long>::max() / 16) / tuples)) {
    return nullptr;
  }
  const std::size_t count = static_cast<std::size_t>(tuples * components);
  // Comes before the allocation, so a file that declares 1000000 points but has 500 bytes left is
  // refused without reserving memory for them.
  if (count > static_cast<std::size_t>(m_End - m_Pos)) {
    // Every value needs at least one byte.
    return nullptr;
  }
  array->SetNumberOfComponents(static_cast<int>(components));
  array->SetNumberOfTuples(tuples);
  bool good = false;
  // The switch goes by the array's own type because a kind does not fix it: the 64-bit VTK arrays
  // are long or long long depending on the platform.
  switch (array->GetDataType()) {
    case VTK_UNSIGNED_CHAR:
      good = Values(kind, count, static_cast<unsigned char*>(array->GetVoidPointer(0)));
      break;
    case VTK_CHAR:
      good = Values(kind, count, static_cast<char*>(array->GetVoidPointer(0)));
      break;
    case VTK_SHORT:
      good = Values(kind, count, static_cast<short*>(array->GetVoidPointer(0)));
      break;
    case VTK_UNSIGNED_SHORT:
      good = Values(kind, count, static_cast<unsigned short*>(array->GetVoidPointer(0)));
      break;
    case VTK_INT:
      good = Values(kind, count, static_cast<int*>(array->GetVoidPointer(0)));
      break;
    case VTK_UNSIGNED_INT:
      good = Values(kind, count, static_cast<unsigned int*>(array->GetVoidPointer(0)));
      break;
    case VTK_LONG:
      good = Values(kind, count, static_cast<long*>(array->GetVoidPointer(0)));
      break;
    case VTK_UNSIGNED_LONG:
      good = Values(kind, count, static_cast<unsigned long*>(array->GetVoidPointer(0)));
      break;
    case VTK_LONG_LONG:
      good = Values(kind, count, static_cast<long long*>(array->GetVoidPointer(0)));
      break;
    case VTK_ID_TYPE:
      good = Values(kind, count, static_cast<vtkIdType*>(array->GetVoidPointer(0)));
      break;
    case VTK_UNSIGNED_LONG_LONG:
      good = Values(kind, count, static_cast<unsigned long long*>(array->GetVoidPointer(0)));
      break;
    case VTK_FLOAT:
      good = Values(kind, count, static_cast<float*>(array->GetVoidPointer(0)));
      break;
    case VTK_DOUBLE:
      good = Values(kind, count, static_cast<double*>(array->GetVoidPointer(0)));
      break;
    default:
      good = false;
      break;
  }
  if (!good || !Metadata(array)) {
    return nullptr;
  }
  return array;
}

// After an array, VTK's reader takes the next non-blank line for a METADATA
// block when it starts so. Only the empty block VTK writes for an array
// with information but no keys it can write is taken here.
bool Parser::Metadata(vtkDataArray* array)
{
  // Looks ahead with its own pointer; m_Pos moves only when a block is taken. The first line seen
  // is what remains of the one holding the last value, which is normally blank.
  const char* p = m_Pos;
  for (;;) {
    const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', m_End - p));
    if (lineEnd == nullptr) {
      lineEnd = m_End;
    }
    const std::string_view line(p, lineEnd - p);
    if (std::all_of(line.begin(), line.end(), IsBlank)) {
      // Nothing but blanks up to the end of the data is a valid end of the file.
      if (lineEnd == m_End) {
        return true;
      }
      p = lineEnd + 1;
      continue;
    }
    if (line.size() > kMaxLine) {
      return false;
    }
    if (!StartsWithMetadata(line)) {
      return true;
    }
    static const std::string_view kEmptyBlock = "METADATA\nINFORMATION 0\n\n";
    // The block is compared byte for byte, so a block with keys, other line ends or other capitals
    // is refused although its first word was recognised.
    if (std::string_view(p, m_End - p).substr(0, kEmptyBlock.size()) != kEmptyBlock) {
      return false;
    }
    // Called for its side effect: VTK creates the array's information object on the first request.
    array->GetInformation();
    m_Pos = p + kEmptyBlock.size();
    return true;
  }
}

// Brings both cell layouts into 64-bit offsets and connectivity, then runs the same checks on
// either before the grid gets its cells. Cell c owns the ids from off[c] up to but not including
// off[c + 1].
bool Parser::Cells(vtkUnstructuredGrid* grid, vtkSmartPointer<vtkCellArray>& cells)
{
  const vtkIdType points = grid->GetNumberOfPoints();
  long long first = 0;
  long long second = 0;
  if (!Count(first, 0) || !Count(second, 0)) {
    return false;
  }
  vtkSmartPointer<vtkDataArray> offsets;
  vtkSmartPointer<vtkDataArray> connectivity;
  if (m_Major >= 5) {
    // In this layout the first number counts offsets, one more than the cells, so 2 is the least
    // for a grid with one cell. The fixed type name is what allows the casts to vtkTypeInt64
    // below.
    if (first < 2 || !Keyword("OFFSETS") || !Keyword("vtktypeint64")) {
      return false;
    }
    offsets = Array(Kind::Int64, first, 1);
    if (offsets == nullptr || !Keyword("CONNECTIVITY") || !Keyword("vtktypeint64")) {
      return false;
    }
    connectivity = Array(Kind::Int64, second, 1);
    if (connectivity == nullptr) {
      return false;
    }
  } else {
    // "n size": for each cell its point count and points, as ints.
    // Every value needs at least one byte.
    if (first < 1 || second < 2 * first || second > std::numeric_limits<int>::max() ||
        second > m_End - m_Pos) {
      return false;
    }
    auto legacy = vtkSmartPointer<vtkIntArray>::New();
    legacy->SetNumberOfValues(second);
    if (!Values(Kind::Int, static_cast<std::size_t>(second), legacy->GetPointer(0))) {
      return false;
    }
    offsets = vtkSmartPointer<vtkTypeInt64Array>::New();
    offsets->SetNumberOfValues(first + 1);
    connectivity = vtkSmartPointer<vtkTypeInt64Array>::New();
    connectivity->SetNumberOfValues(second - first);
    const int* in = legacy->GetPointer(0);
    auto* off = static_cast<vtkTypeInt64*>(offsets->GetVoidPointer(0));
    auto* conn = static_cast<vtkTypeInt64*>(connectivity->GetVoidPointer(0));
    // Each cell takes its count and its points; a count may not take the
    // room of the counts still to come (the connectivity holds
    // second - first ids).
    const long long room = second - first;
    // For "2 7" and the list 3 0 1 2 2 2 3, room is 5. The first cell takes 3 ids and the second
    // 2, which gives offsets 0, 3, 5 and ids 0 1 2 2 3.
    long long at = 0;
    long long used = 0;
    for (long long c = 0; c < first; ++c) {
      off[c] = used;
      // At this point at equals c + used. Keeping used within room therefore keeps at below
      // second, so both the count and its points are inside the list.
      if (in[at] < 0 || in[at] > room - used) {
        return false;
      }
      const int n = in[at++];
      for (int k = 0; k < n; ++k) {
        conn[used++] = in[at++];
      }
    }
    // Holds only if the cells used up the whole list; ids left over mean that the declared size
    // and the counts disagree.
    if (at != second) {
      return false;
    }
    off[first] = used;
  }
  const auto* off = static_cast<const vtkTypeInt64*>(offsets->GetVoidPointer(0));
  const auto* conn = static_cast<const vtkTypeInt64*>(connectivity->GetVoidPointer(0));
  const vtkIdType n = offsets->GetNumberOfTuples() - 1;
  const vtkIdType size = connectivity->GetNumberOfTuples();
  // With the ends fixed at 0 and size, the rising order tested next puts every offset between
  // them, so no cell reaches outside the connectivity.
  if (off[0] != 0 || off[n] != size) {
    return false;
  }
  for (vtkIdType c = 0; c < n; ++c) {
    if (off[c + 1] < off[c]) {
      return false;
    }
  }
  std::atomic<bool> good{ true };
  ruvoThreads::For(static_cast<std::size_t>(size), kBinaryGrain, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) {
      if (conn[i] < 0 || conn[i] >= points) {
        // The return leaves only this task's range; others may still run, but the flag is never
        // set back to true.
        good = false;
        return;
      }
    }
  });
  if (!good) {
    return false;
  }
  cells = vtkSmartPointer<vtkCellArray>::New();
  cells->SetData(offsets, connectivity);

  // The types, each fitting its cell's point count.
  long long count = 0;
  if (!Keyword("CELL_TYPES") || !Count(count, 0) || count != n) {
    return false;
  }
  // Types stay ints until they are checked. Narrowed to a byte first, 261 would turn into 5 and
  // pass as another type.
  std::vector<int> types(static_cast<std::size_t>(n));
  if (m_Binary ? !BinaryValues<std::int32_t>(types.size(), types.data())
               : !Values(Kind::Int, types.size(), types.data())) {
    return false;
  }
  auto typeArray = vtkSmartPointer<vtkUnsignedCharArray>::New();
  typeArray->SetNumberOfValues(n);
  for (vtkIdType c = 0; c < n; ++c) {
    const int points = PointsOfCell(types[c]);
    // A point count of 0 refuses the type. Otherwise the difference of the offsets must match
    // exactly, so a cell with 4 ids fails where its type needs 3.
    if (points == 0 || off[c + 1] - off[c] != points) {
      return false;
    }
    typeArray->SetValue(c, static_cast<unsigned char>(types[c]));
  }
  grid->SetCells(typeArray, cells);
  return true;
}

bool Parser::Attributes(vtkUnstructuredGrid* grid)
{
  vtkDataSetAttributes* current = nullptr;
  long long tuples = 0;
  bool seenPoint = false;
  bool seenCell = false;
  std::set<std::string> names[2];
  std::set<std::string>* currentNames = nullptr;
  // False means that the name is already taken in the current section. Point and cell data have
  // separate sets, so both may use the same name.
  const auto add = [&](const std::string& name) { return currentNames->insert(name).second; };
  std::string_view word;
  for (;;) {
    // The white space is skipped here so that the regular end of the file is not mistaken for a
    // word that Word refuses.
    while (m_Pos < m_End && IsSpace(*m_Pos)) {
      ++m_Pos;
    }
    if (m_Pos == m_End) {
      return true;
    }
    if (!Word(word)) {
      return false;
    }
    if (word == "POINT_DATA" || word == "CELL_DATA") {
      const bool point = word == "POINT_DATA";
      bool& seen = point ? seenPoint : seenCell;
      // Each section may come once, and its count must match the grid. The count stays in tuples
      // and sizes the arrays that follow until the next section.
      if (seen || !Count(tuples, 0) ||
          tuples != (point ? grid->GetNumberOfPoints() : grid->GetNumberOfCells())) {
        return false;
      }
      seen = true;
      current = point ? static_cast<vtkDataSetAttributes*>(grid->GetPointData())
                      : static_cast<vtkDataSetAttributes*>(grid->GetCellData());
      currentNames = &names[point ? 0 : 1];
    } else if (current == nullptr) {
      return false;
    } else if (word == "SCALARS") {
      std::string name;
      std::string_view type;
      long long components = 1;
      if (!Name(name) || !Word(type) || !Word(word)) {
        return false;
      }
      // The component count is optional: the word after the type is either LOOKUP_TABLE, which
      // leaves components at 1, or the number that must stand before it.
      if (word != "LOOKUP_TABLE") {
        if (word[0] == '+' || !ParseSigned(word.data(), word.data() + word.size(), components) ||
            components < 1 || !Keyword("LOOKUP_TABLE")) {
          return false;
        }
      }
      if (!Keyword("default")) {
        return false;
      }
      vtkSmartPointer<vtkDataArray> array = Array(KindOf(type), tuples, components);
      if (array == nullptr) {
        return false;
      }
      // Later scalars are dropped, as by VTK's reader.
      if (current->GetScalars() == nullptr) {
        array->SetName(name.c_str());
        // Only scalars that are kept claim their name. A dropped array has still been parsed,
        // because the cursor has to get past its values.
        if (!add(name)) {
          return false;
        }
        current->SetScalars(array);
      }
    } else if (word == "VECTORS") {
      std::string name;
      std::string_view type;
      if (!Name(name) || !Word(type)) {
        return false;
      }
      vtkSmartPointer<vtkDataArray> array = Array(KindOf(type), tuples, 3);
      if (array == nullptr) {
        return false;
      }
      if (current->GetVectors() == nullptr) {
        array->SetName(name.c_str());
        if (!add(name)) {
          return false;
        }
        current->SetVectors(array);
      }
    } else if (word == "FIELD") {
      long long arrays = 0;
      // The field's own name is read and not used; its arrays go straight into the current
      // section.
      if (!Word(word) || !Count(arrays, 0)) {
        return false;
      }
      for (long long a = 0; a < arrays; ++a) {
        std::string name;
        std::string_view type;
        long long components = 0;
        long long count = 0;
        // Each array repeats the tuple count, which must equal that of the section. The name is
        // compared after its %XX codes are decoded.
        if (!Name(name) || name == "NULL_ARRAY" || !Count(components, 1) || !Count(count, 0) ||
            count != tuples || !Word(type)) {
          return false;
        }
        vtkSmartPointer<vtkDataArray> array = Array(KindOf(type), count, components);
        // AddArray replaces an array that has the same name, so a repeated name is refused before
        // it could displace an earlier one.
        if (array == nullptr || !add(name)) {
          return false;
        }
        array->SetName(name.c_str());
        current->AddArray(array);
      }
    } else {
      return false;
    }
  }
}

vtkSmartPointer<vtkUnstructuredGrid> Parser::Run()
{
  if (!Header()) {
    return nullptr;
  }
  // The cursor stands right behind the last header keyword, so no word is cut by the start of the
  // first block. Binary data has no words to count and is read without an index.
  if (!m_Binary) {
    Index();
  }
  auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  std::string_view type;
  long long points = 0;
  if (!Keyword("POINTS") || !Count(points, 1) || !Word(type) ||
      (type != "float" && type != "double")) {
    return nullptr;
  }
  vtkSmartPointer<vtkDataArray> coordinates = Array(KindOf(type), points, 3);
  if (coordinates == nullptr) {
    return nullptr;
  }
  auto xyz = vtkSmartPointer<vtkPoints>::New();
  xyz->SetData(coordinates);
  // Must come before Cells, which takes the number of points from the grid to check the ids.
  grid->SetPoints(xyz);

  vtkSmartPointer<vtkCellArray> cells;
  if (!Keyword("CELLS") || !Cells(grid, cells) || !Attributes(grid)) {
    return nullptr;
  }
  return grid;
}

} // namespace

namespace ruvoVTKLegacyMeshReader {

vtkSmartPointer<vtkUnstructuredGrid> Read(const char* data, std::size_t size, std::size_t blockSize)
{
  if (data == nullptr || size == 0) {
    return nullptr;
  }
  // The pages of a mapped file mapped in one call rather than one fault at
  // a time (much cheaper on virtual machines); memory that is no mapping
  // is left as it is.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // The address given to madvise must lie on a page boundary. With pages of 4096, data at 10000
  // and 5000 bytes, first is 8192 and the length 6808, which still ends at 15000.
  const std::uintptr_t first = begin & ~(page - 1);
  // The result is not looked at because the call only saves time; when it fails, the pages are
  // mapped on first access as usual.
  madvise(reinterpret_cast<void*>(first), begin + size - first, MADV_POPULATE_READ);
  Parser parser(data, size, blockSize);
  return parser.Run();
}

} // namespace ruvoVTKLegacyMeshReader
