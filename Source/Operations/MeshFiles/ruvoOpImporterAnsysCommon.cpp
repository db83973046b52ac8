#include "ruvoOpImporterAnsysCommon.h"

#include "ruvoCacheLineWriter.h"
#include "ruvoEvent.h"
#include "ruvoGUIBusyInfo.h"
#include "ruvoHugePages.h"
#include "ruvoIds.h"
#include "ruvoLineBlocks.h"
#include "ruvoLog.h"
#include "ruvoMeshReaderCache.h"
#include "ruvoTagArray.h"
#include "ruvoTextMode.h"
#include "ruvoThreads.h"
#include "ruvoUtilities.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEMeshAnsysTextImporter.h"
#include "ruvoVMEOutput.h"

#include <vtkDataSet.h>
#include <vtkUnstructuredGrid.h>

#include <wx/msgdlg.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace {
const char* const kSource = "Source\\Operations\\ruvoOpImporterAnsysCommon";

// Ansys element types that are three-dimensional solids: their elements are
// read by their number of nodes. Elements of any other type declared by an
// "ET" command are skipped. Nodes: the nodes of an element of the type, for
// the types with midside nodes (10-node tetrahedra, 20-node bricks), whose
// elements may leave trailing midside nodes out (dropped); 0 for the others.
struct ElementTypeName
{
  int Number;
  const char* Name;
  int Nodes = 0;
};
const ElementTypeName kSolidTypes[] = {
  { 5, "SOLID5" },         { 45, "SOLID45" },       { 46, "SOLID46" },
  { 62, "SOLID62" },       { 64, "SOLID64" },       { 65, "SOLID65" },
  { 69, "SOLID69" },       { 70, "SOLID70" },       { 72, "SOLID72" },
  { 73, "SOLID73" },       { 87, "SOLID87", 10 },   { 90, "SOLID90", 20 },
  { 92, "SOLID92", 10 },   { 95, "SOLID95", 20 },   { 96, "SOLID96" },
  { 97, "SOLID97" },       { 98, "SOLID98", 10 },   { 117, "SOLID117", 20 },
  { 122, "SOLID122", 20 }, { 123, "SOLID123", 10 }, { 147, "SOLID147", 20 },
  { 148, "SOLID148", 10 }, { 164, "SOLID164" },     { 168, "SOLID168", 10 },
  { 185, "SOLID185" },     { 186, "SOLID186", 20 }, { 187, "SOLID187", 10 },
  { 190, "SOLSH190" },     { 191, "SOLID191", 20 }, { 215, "CPT215" },
  { 216, "CPT216", 20 },   { 217, "CPT217", 10 },   { 226, "SOLID226", 20 },
  { 227, "SOLID227", 10 }, { 231, "SOLID231", 20 }, { 232, "SOLID232", 10 },
  { 236, "SOLID236", 20 }, { 237, "SOLID237", 10 }, { 272, "SOLID272" },
  { 273, "SOLID273" },     { 278, "SOLID278" },     { 279, "SOLID279", 20 },
  { 285, "SOLID285" },
};
// Names of common types that are not solids, for the warnings.
const ElementTypeName kOtherTypes[] = {
  { 1, "LINK1" },      { 3, "BEAM3" },      { 4, "BEAM4" },      { 8, "LINK8" },
  { 13, "PLANE13" },   { 14, "COMBIN14" },  { 21, "MASS21" },    { 25, "PLANE25" },
  { 33, "LINK33" },    { 39, "COMBIN39" },  { 40, "COMBIN40" },  { 41, "SHELL41" },
  { 42, "PLANE42" },   { 43, "SHELL43" },   { 55, "PLANE55" },   { 63, "SHELL63" },
  { 77, "PLANE77" },   { 82, "PLANE82" },   { 83, "PLANE83" },   { 93, "SHELL93" },
  { 131, "SHELL131" }, { 132, "SHELL132" }, { 151, "SURF151" },  { 152, "SURF152" },
  { 153, "SURF153" },  { 154, "SURF154" },  { 156, "SURF156" },  { 159, "SURF159" },
  { 169, "TARGE169" }, { 170, "TARGE170" }, { 171, "CONTA171" }, { 172, "CONTA172" },
  { 173, "CONTA173" }, { 174, "CONTA174" }, { 175, "CONTA175" }, { 176, "CONTA176" },
  { 177, "CONTA177" }, { 178, "CONTA178" }, { 179, "PRETS179" }, { 180, "LINK180" },
  { 181, "SHELL181" }, { 182, "PLANE182" }, { 183, "PLANE183" }, { 184, "MPC184" },
  { 188, "BEAM188" },  { 189, "BEAM189" },  { 200, "MESH200" },  { 208, "SHELL208" },
  { 209, "SHELL209" }, { 223, "PLANE223" }, { 230, "PLANE230" }, { 233, "PLANE233" },
  { 281, "SHELL281" }, { 288, "PIPE288" },  { 289, "PIPE289" },  { 290, "ELBOW290" },
};

// The entry of `number` in `table`, or null.
template<size_t N>
const ElementTypeName* FindType(const ElementTypeName (&table)[N], int number)
{
  for (const ElementTypeName& t : table) {
    if (t.Number == number) {
      return &t;
    }
  }
  return nullptr;
}

// What a number read for an integer field may hold. Signed fields leave out
// INT_MIN, so that every value can be negated.
enum class IntRange
{
  Signed,
  NonNegative,
  Positive
};

// `value` as an int when it is finite, whole and within `range`.
bool ToIntInRange(double value, IntRange range, int& out)
{
  const double low = range == IntRange::Positive      ? 1.0
                     : range == IntRange::NonNegative ? 0.0
                                                      : -static_cast<double>(INT32_MAX);
  if (!(value >= low && value <= static_cast<double>(INT32_MAX)) || std::trunc(value) != value) {
    return false;
  }
  out = static_cast<int>(value);
  return true;
}

// A number as it reads in a message: whole numbers in digits, others in the
// shortest text that gives them back.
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

// "<what> <value> is not a whole number from <low> to 2147483647".
std::string RangeMessage(const std::string& what, const std::string& value, IntRange range)
{
  const char* low = range == IntRange::Positive      ? "1"
                    : range == IntRange::NonNegative ? "0"
                                                     : "-2147483647";
  return what + " " + value + " is not a whole number from " + low + " to 2147483647";
}

// Items of a block announced by its header that the rest of the file can
// hold, each taking at least `bytesPerItem` bytes: the room to reserve.
size_t ReservableItems(int64_t count, int64_t bytesLeft, int64_t bytesPerItem)
{
  const int64_t fit = std::max<int64_t>(bytesLeft, 0) / bytesPerItem + 1;
  return static_cast<size_t>(std::max<int64_t>(0, std::min(count, fit)));
}

// Largest number of nodes of an element kept.
const int kMaxElementNodes = 20;

// Node counts of the solid elements read.
bool IsReadNodeCount(int count)
{
  return count == 4 || count == 6 || count == 8 || count == 10 || count == 20;
}

// Corner nodes of an element of `count` nodes: the first four of a 10-node
// tetrahedron, the first eight of a 20-node brick, all of a linear one. The
// others are midside nodes, which an element may drop (node number 0): the
// node is then at the middle of its straight edge.
int CornerCount(int count)
{
  return count == 10 ? 4 : count == 20 ? 8 : count;
}

// Whether the nodes at `positions` are pairwise different; dropped midside
// nodes (0) differ from each other.
template<size_t N>
bool Distinct(const int* nodes, const int (&positions)[N])
{
  for (size_t a = 0; a < N; ++a) {
    for (size_t b = a + 1; b < N; ++b) {
      if (nodes[positions[a]] == nodes[positions[b]] && nodes[positions[a]] != 0) {
        return false;
      }
    }
  }
  return true;
}

// Whether every node at `positions` is node `node`; with `midside`, a
// dropped node (0) counts as any node of its collapsed edge.
bool AllAre(const int* nodes, std::initializer_list<int> positions, int node, bool midside = false)
{
  for (int p : positions) {
    if (nodes[p] != node && !(midside && nodes[p] == 0)) {
      return false;
    }
  }
  return true;
}

// Whether midside nodes `a` and `b` of one collapsed edge agree (either
// may be dropped).
bool SameMidside(int a, int b)
{
  return a == b || a == 0 || b == 0;
}

template<size_t N>
int Take(const int* nodes, const int (&positions)[N], int* cell)
{
  for (size_t k = 0; k < N; ++k) {
    cell[k] = nodes[positions[k]];
  }
  return static_cast<int>(N);
}

// The cell a degenerate brick stands for, in VTK node order: the forms of
// 8- and 20-node bricks with repeated nodes (prism: K = L, O = P;
// tetrahedron: K = L and M = N = O = P; with the matching midside nodes of
// the 20-node brick, each of which may be dropped: prism S = K, W = O,
// A = B; tetrahedron U = V = W = X = M, A = B). A pyramid (M = N = O = P
// alone) stays a brick, as the mapping integrates bricks and has no
// pyramid. Any other element keeps its nodes. Returns the node count of
// `cell`.
int CollapseDegenerateBrick(const int* n, int count, int* cell)
{
  if (count == 8) {
    static const int tetra[] = { 0, 1, 2, 4 };
    // The wedge's triangles run the other way round in VTK.
    static const int wedge[] = { 0, 2, 1, 4, 6, 5 };
    const bool apex = AllAre(n, { 5, 6, 7 }, n[4]);
    if (apex && n[2] == n[3] && Distinct(n, tetra)) {
      return Take(n, tetra, cell);
    }
    if (n[2] == n[3] && n[6] == n[7] && Distinct(n, wedge)) {
      return Take(n, wedge, cell);
    }
  } else if (count == 20) {
    static const int tetra[] = { 0, 1, 2, 4, 8, 9, 11, 16, 17, 18 };
    // VTK turns the quadratic wedge as a brick is turned.
    static const int wedge[] = { 0, 1, 2, 4, 5, 6, 8, 9, 11, 12, 13, 15, 16, 17, 18 };
    const bool apex = AllAre(n, { 5, 6, 7 }, n[4]) && AllAre(n, { 12, 13, 14, 15 }, n[4], true);
    const bool edge = n[2] == n[3] && SameMidside(n[18], n[19]);
    // S lies on the collapsed edge K-L: archives give it as K or as the apex.
    // A and B name one edge: the one that is not dropped is taken.
    const int edgeMidside = n[18] != 0 ? n[18] : n[19];
    if (apex && edge && Distinct(n, tetra)) {
      Take(n, tetra, cell);
      cell[9] = edgeMidside;
      return 10;
    }
    if (edge && (n[10] == n[2] || n[10] == 0) && n[7] == n[6] && (n[14] == n[6] || n[14] == 0) &&
        Distinct(n, wedge)) {
      Take(n, wedge, cell);
      cell[14] = edgeMidside;
      return 15;
    }
  }
  std::copy(n, n + count, cell);
  return count;
}

// One field of a Fortran format line: its width and whether it is a real.
struct Field
{
  int Width = 0;
  bool Real = false;
};

// Reads the digits at `p` (none: 0) into `value` and moves past them; false
// when the number exceeds 1000.
bool ReadSmallNumber(const char*& p, int& value)
{
  value = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    value = value * 10 + (*p - '0');
    ++p;
    if (value > 1000) {
      return false;
    }
  }
  return true;
}

// The fields of a format line such as "(3i8,6e20.13)" or "(19i10)";
// empty when the line is not a plain list of repeated i, e, g, f or d
// descriptors.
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

// The fields of a format line of integers only; empty otherwise.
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

// Length of the line without its line end.
size_t ContentLength(const char* line)
{
  size_t n = std::strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) {
    --n;
  }
  return n;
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
  if (*begin == '+') {
    ++begin;
  }
  auto result = std::from_chars(begin, end, value);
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
  if (begin == end || end - begin > 63) {
    return false;
  }
  const size_t n = static_cast<size_t>(end - begin);
  const char* text = begin;
  char copy[64];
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

// Reads the fields of a data line into `values` (missing fields are 0).
// With a format, by field widths; without, in free format (numbers
// separated by blanks, commas, or the sign of a negative number). Returns
// how many leading fields were read before the first missing or malformed
// one. Fields after the `wanted` ones are not kept but must be numbers all
// the same. A line that does not follow its format (a field holding
// something other than one number) is read again in free format;
// `malformed`, when given, tells whether that read met something other
// than a number anywhere in the line.
int ReadFixedFields(const char* line,
                    const std::vector<Field>& format,
                    int wanted,
                    double* values,
                    bool& malformed);

int ReadFields(const char* line,
               const std::vector<Field>& format,
               int wanted,
               double* values,
               bool* malformed = nullptr)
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

// Whether the free-format field at `p` is an integer (no decimal point or
// exponent), and moves past it. Fields are told apart as ReadFields tells
// them apart: by blanks, commas, or the sign of the number that follows.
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
  const bool integer = digits && (p == end || IsBlank(*p) || *p == ',' || *p == '-' || *p == '+');
  if (!integer) {
    p = start;
  }
  return integer;
}

// The usual "EN," command: element number and up to eight node numbers,
// each of one to nine digits without a sign, blanks (' ', '\t') around
// them, empty node fields allowed. Fills `id` and `nodes` and returns the
// node count, or -1 for any other form (read by the general path, which
// reads the same numbers from the lines taken here).
int SimpleElementCommand(const char* line, int& id, int* nodes)
{
  const char* p = line + 3;
  int field = 0;
  int count = 0;
  while (true) {
    while (*p == ' ' || *p == '\t') {
      ++p;
    }
    const bool hasDigits = *p >= '0' && *p <= '9';
    int value = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      if (++digits > 9) {
        return -1;
      }
      value = value * 10 + (*p - '0');
      ++p;
    }
    while (*p == ' ' || *p == '\t') {
      ++p;
    }
    const bool last = *p == '\n' || *p == '\0';
    if (!last && *p != ',') {
      return -1;
    }
    if (field == 0) {
      if (!hasDigits || value == 0) {
        return -1;
      }
      id = value;
    } else if (hasDigits) {
      if (count == 8) {
        return -1;
      }
      nodes[count++] = value;
    }
    ++field;
    if (last) {
      return *p == '\n' && p[1] != '\0' ? -1 : count;
    }
    ++p;
  }
}

bool StartsWith(const char* line, const char* prefix)
{
  return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// The "N,R5" or "-1" line that closes an NBLOCK.
bool IsNBlockEnd(const char* line)
{
  return StartsWith(line, "N,R5") || StartsWith(line, "n,r5") || StartsWith(line, "-1");
}

// What ReadNBlockNode found on a node line of an NBLOCK.
enum class NodeLine
{
  Node,
  // Fewer than two numbers: the end of a block without counts.
  Short,
  Malformed,
  // The node number is not a positive int.
  Range
};

// Reads a node line of an NBLOCK by the block's format (empty: free
// format); `counted`: the header gave the number of nodes. Node: `id` and
// `xyz` are set; Range: `number` is the node number read.
NodeLine ReadNBlockNode(const char* line,
                        const std::vector<Field>& format,
                        bool counted,
                        int& id,
                        double xyz[3],
                        double& number)
{
  double v[6];
  int n = -1;
  // Set when the free-format read stopped at something that is no number.
  bool garbage = false;
  if (!format.empty()) {
    bool malformed = false;
    n = ReadFixedFields(line, format, std::min(static_cast<int>(format.size()), 6), v, malformed);
    if (malformed) {
      n = -1;
    }
  }
  if (n < 0) {
    // Free format: node, solid-model entity, line location, X, Y, Z; or
    // node, X, Y, Z when the second and third items are not integers.
    const char* end = line + ContentLength(line);
    const char* q = line;
    const bool i1 = NextTokenIsInteger(q, end);
    const bool i2 = i1 && NextTokenIsInteger(q, end);
    const bool i3 = i2 && NextTokenIsInteger(q, end);
    if (i1 && !i3) {
      double w[4];
      n = ReadFields(line, {}, 4, w, &garbage);
      v[0] = w[0];
      v[1] = 0.0;
      v[2] = 0.0;
      v[3] = w[1];
      v[4] = w[2];
      v[5] = w[3];
      n = n >= 2 ? n + 2 : std::min(n, 1);
    } else {
      n = ReadFields(line, {}, 6, v, &garbage);
    }
  }
  if (!counted && n < 2) {
    return NodeLine::Short;
  }
  if (n < 1 || garbage) {
    return NodeLine::Malformed;
  }
  number = v[0];
  if (!ToIntInRange(v[0], IntRange::Positive, id)) {
    return NodeLine::Range;
  }
  xyz[0] = v[3];
  xyz[1] = v[4];
  xyz[2] = v[5];
  return NodeLine::Node;
}

// One line of the nodes cache into `line`; its length.
size_t FormatNode(char* line, size_t size, int id, const double xyz[3])
{
  char* p = line;
  char* end = line + size;
  p = std::to_chars(p, end, id).ptr;
  for (int c = 0; c < 3; ++c) {
    *p++ = '\t';
    p = std::to_chars(p, end, xyz[c]).ptr;
  }
  *p++ = '\n';
  return static_cast<size_t>(p - line);
}

// std::isspace, with the ASCII characters answered without the call (no
// locale makes other ASCII characters space).
bool IsSpace(char c)
{
  const unsigned char u = static_cast<unsigned char>(c);
  if (u < 0x80) {
    return u == ' ' || (u >= '\t' && u <= '\r');
  }
  return std::isspace(u) != 0;
}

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

// The comma-separated fields of the command `text`, blanks trimmed,
// without a trailing "!" comment, as views into it.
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

// The same of a command line, without its line end.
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

// Reads the commands between the dollar signs of a "TYPE, t $ MAT, m $
// REAL, r" line, in order, into `type` and `material` (left as they are
// where not given). OutOfRange: `command` ("TYPE" or "MAT") gives a
// number, `number`, that is no type or material number; NotANumber: the
// TYPE command gives none.
IntText ReadTypeLine(const char* line,
                     int& type,
                     int& material,
                     std::vector<std::string_view>& f,
                     std::string_view& command,
                     std::string_view& number)
{
  std::string_view text(line, ContentLength(line));
  for (;;) {
    const size_t dollar = text.find('$');
    SplitFields(text.substr(0, dollar), f);
    int value = 0;
    const bool attribute = f[0] == "TYPE" || f[0] == "MAT";
    const IntText read = attribute && f.size() > 1 ? ReadIntText(f[1], IntRange::NonNegative, value)
                                                   : IntText::NotANumber;
    if (read == IntText::OutOfRange) {
      command = f[0];
      number = f[1];
      return read;
    }
    if (read == IntText::Valid) {
      (f[0] == "TYPE" ? type : material) = value;
    } else if (f[0] == "TYPE") {
      return read;
    }
    if (dollar == std::string::npos) {
      return IntText::Valid;
    }
    text.remove_prefix(dollar + 1);
  }
}

// Lines that start a command of the input file grammar
// (ruvoOpImporterAnsysInputFile) other than the element commands.
bool StartsInputFileCommand(const char* line)
{
  for (const char* command : { "N,",
                               "NBLOCK,",
                               "MP,",
                               "MPDATA,",
                               "ET,",
                               "EBLOCK,",
                               "CMBLOCK,",
                               "TYPE,",
                               "EN,",
                               "MAT," }) {
    if (StartsWith(line, command)) {
      return true;
    }
  }
  return false;
}

std::string BaseNameWithoutExtension(const std::string& path)
{
  std::string name = ruvoString::BaseName(path.c_str());
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    name.erase(dot);
  }
  return name;
}

// Where the walk over the lines of a block stopped: the line (null: none)
// and its line in the block (from 0); the lines walked.
struct BlockWalk
{
  const char* StopAt = nullptr;
  int StopLine = 0;
  int Lines = 0;
};

// Calls take(line, index, at) for the lines of [begin, end) in order, each
// as GetLine delivers it (NUL-terminated, CR LF as LF), until it returns
// false. A line that GetLine would cut, or that holds a NUL, stops the walk
// too: it is left to the line-by-line reading.
template<class Take>
BlockWalk WalkBlockLines(const char* begin, const char* end, Take&& take)
{
  const char* nul = static_cast<const char*>(std::memchr(begin, '\0', end - begin));
  BlockWalk walk;
  int index = 0;
  for (const char* p = begin; p < end; ++index) {
    const char* nl = ruvoLineBlocks::LineEnd(p, end);
    size_t n = static_cast<size_t>(nl - p);
    char line[ruvoTextFileReaderHelper::MaxLineLength];
    bool go = ruvoTextFileReaderHelper::DeliversWhole(p, nl, nul);
    if (go) {
      std::memcpy(line, p, n);
      if (nl < end) {
        if (n > 0 && line[n - 1] == '\r') {
          line[n - 1] = '\n';
        } else {
          line[n++] = '\n';
        }
      }
      line[n] = '\0';
      go = take(static_cast<const char*>(line), index, p);
    }
    if (!go) {
      walk.StopAt = p;
      walk.StopLine = index;
      break;
    }
    p = nl < end ? nl + 1 : end;
  }
  walk.Lines = index;
  return walk;
}

// What a worker read from the lines of a block: a record of each line,
// with the numbers of the lines in order, Count of them for each.
template<class Line>
struct LinesOfBlock
{
  std::vector<Line> Lines;
  std::vector<int> Values;
  BlockWalk Walk;
};

// Runs parse(block, part) for every block on the worker threads, with a
// part of its own for each block.
template<class Part, class Parse>
void ParseEachBlock(const std::vector<ruvoLineBlocks::Block>& blocks,
                    std::vector<Part>& parts,
                    Parse&& parse)
{
  if (parts.size() < blocks.size()) {
    parts.resize(blocks.size());
  }
  ruvoLineBlocks::ForEach(blocks.size(), [&](size_t b) { parse(blocks[b], parts[b]); });
}

// Shows or prints that a part could not be read.
void ReportPartFailure(bool textMode)
{
  if (textMode) {
    std::printf("Error parsing input files!\n");
    std::fflush(stdout);
  } else if (ruvoCanShowDialogs()) {
    ruvoGUIBusyInfo::HideAll();
    wxMessageBox(wxGetTranslation("Error parsing input files! See log window for details..."),
                 wxGetTranslation("Error"),
                 wxOK | wxICON_ERROR);
    ruvoGUIBusyInfo::ShowAll();
  } else {
    ruvoPrintErrorBlock("Error parsing input files! See log window for details...");
  }
}
} // namespace

ruvoOpImporterAnsysCommon::ruvoOpImporterAnsysCommon(const char* label)
  : ruvoOp(label)
{
  Init();
  m_OpType = OPTYPE_IMPORTER;
  m_Canundo = true;
}

ruvoOpImporterAnsysCommon::~ruvoOpImporterAnsysCommon()
{
  if (m_NodesFile) {
    std::fclose(m_NodesFile);
    m_NodesFile = nullptr;
  }
  CloseFile();
}

void ruvoOpImporterAnsysCommon::SetFileName(const char* name)
{
  m_FileName = name ? name : "";
}

const int* ruvoOpImporterAnsysCommon::GetElementNodes(int index) const
{
  if (index < 0 || index >= static_cast<int>(m_Elements.size())) {
    return nullptr;
  }
  return m_ElementNodes.data() + m_Elements[static_cast<size_t>(index)].FirstNode;
}

void ruvoOpImporterAnsysCommon::OnEvent(ruvoEventBase* event)
{
  if (!event) {
    return;
  }
  switch (event->GetId()) {
    case 4: // OK button
      Import();
      OpStop(OP_RUN_OK);
      break;
    case 16: // Cancel button
      OpStop(OP_RUN_CANCEL);
      break;
    default:
      SendToListener(event);
      break;
  }
}

void ruvoOpImporterAnsysCommon::OpRun()
{
  const ruvoString wildcard = GetWildcard();
  m_FileName.clear();
  // Text mode opens no dialog: nothing is chosen.
  const std::string chosen =
    m_TestMode ? std::string() : ruvoGetOpenFile("", wildcard.GetCStr(), "Open File", nullptr);
  int result = OP_RUN_CANCEL;
  struct stat info;
  if (!chosen.empty() && ::stat(chosen.c_str(), &info) == 0) {
    m_FileName = chosen;
    Import();
    result = OP_RUN_OK;
  }
  ruvoEvent e(this, result);
  SendToListener(&e);
}

void ruvoOpImporterAnsysCommon::ResetParse()
{
  m_Elements.clear();
  m_ElementNodes.clear();
  m_Parts.clear();
  m_Materials.clear();
  m_NodeIds.clear();
  m_ElementTypeNames.clear();
  m_SkippedTypes.clear();
  m_MidsideTypes.clear();
  m_UnreadElementIds.clear();
  m_SortedNodeIds.clear();
  m_NodeDefined.clear();
  m_LastMaterialId = -1;
  m_LinePending = false;
  m_CurrentType = 1;
  m_CurrentMaterial = 1;
}

int ruvoOpImporterAnsysCommon::Import()
{
  if (!m_Input) {
    ruvoLogError(kSource, 180, "No input node to attach the imported meshes to.");
    return 1;
  }
  m_Cache = ruvoMeshReaderCache::CreateIn("AnsysReaderCache", m_CacheDataFolder);
  if (!m_Cache) {
    return 1;
  }
  m_NodesCacheName = m_Cache->GetFilePath("nodes.lis");
  m_MaterialsCacheName = m_Cache->GetFilePath("materials.lis");

  ResetParse();
  m_FileNotOpened = false;
  if (ParseAnsysFile(ruvoString(m_FileName.c_str())) != 0) {
    // A file that could not be opened has had its message already.
    if (!m_FileNotOpened) {
      ReportPartFailure(m_TestMode);
    }
    m_Cache.reset();
    return 1;
  }

  {
    ruvoGUIBusyInfo busy(wxGetTranslation("Please wait importing VME Mesh AnsysText..."),
                         m_TestMode ? 1 : 0);
  }

  const std::string baseName = BaseNameWithoutExtension(m_FileName);
  if (m_Parts.empty()) {
    PartRecord whole;
    whole.Name = baseName;
    whole.AllElements = true;
    m_Parts.push_back(whole);
  }

  // Elements of declared types that are not solids are left out, with one
  // warning per type. A type whose name carries no number is read as the
  // types without an "ET" command are: by its number of nodes.
  // Elements of a solid type with midside nodes may leave trailing ones out.
  m_SkippedTypes.clear();
  m_MidsideTypes.clear();
  for (const auto& typeName : m_ElementTypeNames) {
    const std::string& name = typeName.second;
    size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) {
      --digits;
    }
    int number = 0;
    if (digits == name.size() ||
        ReadIntText(name.substr(digits), IntRange::NonNegative, number) != IntText::Valid) {
      continue;
    }
    if (const ElementTypeName* solid = FindType(kSolidTypes, number)) {
      if (solid->Nodes > 0) {
        m_MidsideTypes.push_back({ typeName.first, solid->Nodes, solid->Name });
      }
      continue;
    }
    m_SkippedTypes.push_back(typeName.first);
    const auto skipped =
      std::count_if(m_Elements.begin(), m_Elements.end(), [&](const ElementRecord& e) {
        return e.Type == typeName.first;
      });
    if (skipped > 0) {
      const ElementTypeName* known = FindType(kOtherTypes, number);
      const std::string label = digits > 0 ? name : known ? known->Name : name;
      ReportWarning(200,
                    "element type " + std::to_string(typeName.first) + " (" + label +
                      ") is not a three-dimensional solid type; its " + std::to_string(skipped) +
                      (skipped == 1 ? " element is" : " elements are") + " skipped");
    }
  }
  std::sort(m_SkippedTypes.begin(), m_SkippedTypes.end());
  std::sort(m_MidsideTypes.begin(),
            m_MidsideTypes.end(),
            [](const MidsideType& a, const MidsideType& b) { return a.Number < b.Number; });

  // Defined nodes: a table by node number when the numbers are small
  // enough, else a sorted list.
  m_NodeDefined.clear();
  m_SortedNodeIds.clear();
  if (!m_NodeIds.empty()) {
    const auto range = std::minmax_element(m_NodeIds.begin(), m_NodeIds.end());
    if (*range.first >= 0 && *range.second < (1 << 26)) {
      m_NodeDefined.assign(static_cast<size_t>(*range.second) + 1, 0);
      for (int id : m_NodeIds) {
        m_NodeDefined[static_cast<size_t>(id)] = 1;
      }
    } else {
      m_SortedNodeIds = m_NodeIds;
      std::sort(m_SortedNodeIds.begin(), m_SortedNodeIds.end());
      m_SortedNodeIds.erase(std::unique(m_SortedNodeIds.begin(), m_SortedNodeIds.end()),
                            m_SortedNodeIds.end());
    }
  }

  int result = 0;
  int attached = 0;
  for (size_t i = 0; i < m_Parts.size(); ++i) {
    ruvoVMEMeshAnsysTextImporter reader;
    reader.SetDroppedMidsideNodes(true);
    reader.SetNodesFileName(m_NodesCacheName);
    if (m_Materials.empty()) {
      reader.SetMaterialsMissing(1);
    } else {
      reader.SetMaterialsFileName(m_MaterialsCacheName);
    }
    std::vector<ruvoVMEMeshAnsysTextImporter::ElementsFile> files;
    std::vector<unsigned char> order;
    int partResult = WritePartElements(static_cast<int>(i), files, order);
    if (partResult == 2) {
      continue;
    }
    if (partResult == 0) {
      reader.SetElementsFiles(std::move(files), std::move(order));
      partResult = reader.Read();
    }
    if (partResult != 0 || !reader.GetMesh()) {
      ReportPartFailure(m_TestMode);
      result = 1;
      continue;
    }
    vtkDataSet* data =
      reader.GetMesh()->GetOutput() ? reader.GetMesh()->GetOutput()->GetVTKData() : nullptr;
    vtkUnstructuredGrid* grid = vtkUnstructuredGrid::SafeDownCast(data);
    if (!grid) {
      ruvoLogError(kSource, 250, ("No mesh was read for part " + m_Parts[i].Name).c_str());
      ReportPartFailure(m_TestMode);
      result = 1;
      continue;
    }
    ruvoVMEMesh* mesh = ruvoVMEMesh::New();
    mesh->Register(this);
    mesh->SetName(m_Parts[i].Name.c_str());
    mesh->SetData(grid, 0.0, ruvoVMEGeneric::VME_DETACH_DATA);
    mesh->GetTagArray()->SetTag("VME_NATURE", "NATURAL", RUVO_STRING_TAG);
    mesh->ReparentTo(m_Input);
    mesh->Update();
    mesh->UnRegister(this);
    ++attached;
  }
  if (result == 0 && attached == 0) {
    ruvoLogError(
      kSource, 262, ("File " + m_FileName + ": no part holds a solid element to import").c_str());
    ReportPartFailure(m_TestMode);
    result = 1;
  }
  m_Cache.reset();
  return result;
}

int ruvoOpImporterAnsysCommon::BeginParse(const ruvoString& fileName, const char* label)
{
  if (OpenFile(fileName, m_TestMode ? 1 : 0, 1, ruvoString(label), m_Listener) != 0) {
    m_FileNotOpened = true;
    ruvoLogMessage("Cannot Open: %s", fileName.GetCStr());
    return 1;
  }
  m_NodesFile = ruvoOpenFileWithRetry(m_NodesCacheName.c_str(), "w");
  if (!m_NodesFile) {
    ruvoLogMessage("Cannot Open: %s", m_NodesCacheName.c_str());
    CloseFile();
    return 1;
  }
  m_LastMaterialId = -1;
  return 0;
}

int ruvoOpImporterAnsysCommon::EndParse(int result)
{
  // A line that could not be read (logged) ended the reading early.
  if (GetLineRefused()) {
    result = 1;
  }
  if (m_NodesFile) {
    const bool writeFailed = std::ferror(m_NodesFile) != 0;
    if (std::fclose(m_NodesFile) != 0 || writeFailed) {
      ruvoLogError(kSource, 290, ("Cannot write the node cache file " + m_NodesCacheName).c_str());
      result = 1;
    }
    m_NodesFile = nullptr;
  }
  CloseFile();
  if (result == 0) {
    AddMaterialsWithoutProperties();
  }
  if (result == 0 && WriteMaterials() != 0) {
    result = 1;
  }
  return result;
}

void ruvoOpImporterAnsysCommon::ReportError(int sourceLine, const std::string& message)
{
  // After a line that could not be read the file reads as ended there:
  // what that cuts short is no fault of its own.
  if (GetLineRefused()) {
    return;
  }
  const std::string text =
    "File " + m_FileName + ", line " + std::to_string(GetLineNumber()) + ": " + message;
  ruvoLogError(kSource, sourceLine, text.c_str());
}

void ruvoOpImporterAnsysCommon::ReportFileError(int sourceLine, const std::string& message)
{
  ruvoLogError(kSource, sourceLine, ("File " + m_FileName + ": " + message).c_str());
}

void ruvoOpImporterAnsysCommon::ReportWarning(int sourceLine, const std::string& message)
{
  const std::string text = "File " + m_FileName + ": " + message;
  ruvoLogWarning(kSource, sourceLine, text.c_str());
}

bool ruvoOpImporterAnsysCommon::IsNodeDefined(int id) const
{
  if (m_SortedNodeIds.empty()) {
    return id >= 0 && static_cast<size_t>(id) < m_NodeDefined.size() &&
           m_NodeDefined[static_cast<size_t>(id)] != 0;
  }
  return std::binary_search(m_SortedNodeIds.begin(), m_SortedNodeIds.end(), id);
}

void ruvoOpImporterAnsysCommon::WriteNode(FILE* nodesFile, int id, double x, double y, double z)
{
  m_NodeIds.push_back(id);
  char line[128];
  const double xyz[3] = { x, y, z };
  std::fwrite(line, 1, FormatNode(line, sizeof(line), id, xyz), nodesFile);
}

void ruvoOpImporterAnsysCommon::AddElement(int id,
                                           int type,
                                           int material,
                                           const int* nodes,
                                           int count,
                                           int line)
{
  ElementRecord e;
  e.Id = id;
  e.NodeCount = count;
  e.Type = type;
  e.Material = material;
  e.Line = line;
  e.FirstNode = static_cast<int64_t>(m_ElementNodes.size());
  m_ElementNodes.insert(m_ElementNodes.end(), nodes, nodes + count);
  m_Elements.push_back(e);
}

ruvoOpImporterAnsysCommon::MaterialRecord& ruvoOpImporterAnsysCommon::GetMaterial(int id)
{
  if (m_LastMaterialId == id && !m_Materials.empty() && m_Materials.back().Id == id) {
    return m_Materials.back();
  }
  m_LastMaterialId = id;
  for (auto& m : m_Materials) {
    if (m.Id == id) {
      return m;
    }
  }
  MaterialRecord record;
  record.Id = id;
  m_Materials.push_back(record);
  return m_Materials.back();
}

int ruvoOpImporterAnsysCommon::ParseBlockCount(const std::vector<std::string>& header,
                                               const char* block,
                                               const char* item,
                                               int sourceLine,
                                               int& count)
{
  count = -1;
  if (header.size() > 4 && !header[4].empty()) {
    const IntText read = ReadIntText(header[4], IntRange::Signed, count);
    if (read == IntText::NotANumber) {
      ReportError(sourceLine, std::string("malformed ") + block + " header");
      return 1;
    }
    if (read == IntText::OutOfRange) {
      ReportError(sourceLine,
                  RangeMessage(std::string("the ") + item + " count of the " + block + " header",
                               header[4],
                               IntRange::NonNegative));
      return 1;
    }
  }
  if (count < -1) {
    ReportError(sourceLine + 4, std::string("negative ") + item + " count in " + block + " header");
    return 1;
  }
  return 0;
}

void ruvoOpImporterAnsysCommon::ReportBlockEnd(const char* block,
                                               const char* items,
                                               int sourceLine,
                                               int headerLine,
                                               int count,
                                               int read)
{
  const std::string opened = std::string(block) + " of line " + std::to_string(headerLine);
  if (count >= 0) {
    ReportError(sourceLine,
                opened + " announces " + std::to_string(count) + " " + items +
                  " but the file ends after " + std::to_string(read));
  } else {
    ReportError(sourceLine + 4, opened + " is not closed");
  }
}

int ruvoOpImporterAnsysCommon::ParseNBlock(FILE* nodesFile)
{
  const std::vector<std::string> header = SplitCommand(m_Line);
  const int headerLine = GetLineNumber();
  // NBLOCK, fields, SOLID, largest node number, number of node lines.
  int count = -1;
  if (ParseBlockCount(header, "NBLOCK", "node", 340, count) != 0) {
    return 1;
  }
  if (GetLine() == 0) {
    ReportError(348, "NBLOCK without its format line");
    return 1;
  }
  // Three integer fields, then up to six reals: only X, Y, Z are read.
  std::vector<Field> format = ParseFormatLine(m_Line);
  if (format.size() < 4 || format[0].Real || format[1].Real || format[2].Real) {
    format.clear();
  }
  if (count > 0) {
    // A node line takes at least a number and three coordinates.
    m_NodeIds.reserve(m_NodeIds.size() +
                      ReservableItems(count, GetFileSize() - GetBytesConsumed(), 8));
  }
  int read = 0;
  ParseNBlockLines(nodesFile, count, read, [&](const char* line, int& id, double* xyz) {
    double number = 0.0;
    return !IsNBlockEnd(line) &&
           ReadNBlockNode(line, format, count >= 0, id, xyz, number) == NodeLine::Node;
  });
  for (;;) {
    if (count >= 0 && read == count) {
      break;
    }
    if (GetLine() == 0) {
      ReportBlockEnd("NBLOCK", "nodes", 362, headerLine, count, read);
      return 1;
    }
    if (IsNBlockEnd(m_Line)) {
      if (count >= 0) {
        ReportError(372,
                    "NBLOCK of line " + std::to_string(headerLine) + " announces " +
                      std::to_string(count) + " nodes but holds " + std::to_string(read));
        return 1;
      }
      return 0;
    }
    if (GetLineTruncated()) {
      ReportError(379, "node line too long");
      return 1;
    }
    int id = 0;
    double xyz[3];
    double number = 0.0;
    const NodeLine node = ReadNBlockNode(m_Line, format, count >= 0, id, xyz, number);
    if (node == NodeLine::Short) {
      // A line that is no node line ends a block without counts; the
      // grammar examines it again.
      m_LinePending = true;
      return 0;
    }
    if (node == NodeLine::Malformed) {
      ReportError(405, "malformed node line in NBLOCK of line " + std::to_string(headerLine));
      return 1;
    }
    if (node == NodeLine::Range) {
      ReportError(407, RangeMessage("node number", NumberText(number), IntRange::Positive));
      return 1;
    }
    WriteNode(nodesFile, id, xyz[0], xyz[1], xyz[2]);
    ++read;
  }
  return 0;
}

void ruvoOpImporterAnsysCommon::ParseNBlockLines(
  FILE* nodesFile,
  int count,
  int& read,
  const std::function<bool(const char*, int&, double*)>& readNode)
{
  struct NodeRecord
  {
    int Id;
    int Line;
    const char* At;
    size_t TextEnd;
  };
  struct NodeBlock
  {
    std::vector<NodeRecord> Nodes;
    std::string Text;
    BlockWalk Walk;
  };
  std::vector<NodeBlock> parts;
  const char* begin = nullptr;
  const char* end = nullptr;
  while (!(count >= 0 && read == count) && PeekLines(ruvoLineBlocks::GetWindowSize(), begin, end)) {
    const std::vector<ruvoLineBlocks::Block> blocks = ruvoLineBlocks::Cut(begin, end);
    ParseEachBlock(blocks, parts, [&](const ruvoLineBlocks::Block& block, NodeBlock& part) {
      part.Nodes.clear();
      part.Text.clear();
      part.Walk =
        WalkBlockLines(block.Begin, block.End, [&](const char* line, int index, const char* at) {
          int id = 0;
          double xyz[3];
          if (!readNode(line, id, xyz)) {
            return false;
          }
          char text[128];
          part.Text.append(text, FormatNode(text, sizeof(text), id, xyz));
          part.Nodes.push_back({ id, index, at, part.Text.size() });
          return true;
        });
    });

    // In file order, up to the announced count or the first block that
    // stopped; the line-by-line reading goes on from there.
    int lines = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
      const NodeBlock& part = parts[b];
      size_t taken = part.Nodes.size();
      if (count >= 0) {
        taken = std::min<size_t>(taken, static_cast<size_t>(count - read));
      }
      for (size_t i = 0; i < taken; ++i) {
        m_NodeIds.push_back(part.Nodes[i].Id);
      }
      read += static_cast<int>(taken);
      const size_t bytes = taken > 0 ? part.Nodes[taken - 1].TextEnd : 0;
      if (bytes > 0) {
        std::fwrite(part.Text.data(), 1, bytes, nodesFile);
      }
      if (taken < part.Nodes.size()) {
        SkipLines(part.Nodes[taken].At, lines + part.Nodes[taken].Line);
        return;
      }
      if (part.Walk.StopAt != nullptr) {
        SkipLines(part.Walk.StopAt, lines + part.Walk.StopLine);
        return;
      }
      lines += part.Walk.Lines;
    }
    SkipLines(end, lines);
  }
}

int ruvoOpImporterAnsysCommon::ParseEBlock()
{
  const std::vector<std::string> header = SplitCommand(m_Line);
  const int headerLine = GetLineNumber();
  // EBLOCK, fields, SOLID, largest element number, number of elements.
  int count = -1;
  if (ParseBlockCount(header, "EBLOCK", "element", 420, count) != 0) {
    return 1;
  }
  const bool solid = header.size() > 2 && (header[2] == "SOLID" || header[2] == "solid");
  if (GetLine() == 0) {
    ReportError(429, "EBLOCK without its format line");
    return 1;
  }
  std::vector<Field> format = ParseIntegerFormatLine(m_Line);
  if (!format.empty()) {
    format.resize(1);
  }
  if (!solid) {
    // Element records of the other layout (contact, surface elements) are
    // not read; the block runs to its "-1" line.
    ReportWarning(440,
                  "the EBLOCK of line " + std::to_string(headerLine) +
                    " is not in the solid layout; its elements are not imported");
    while (GetLine() != 0) {
      double v[2];
      if (ReadFields(m_Line, format, 2, v) < 2 && v[0] == -1.0) {
        std::sort(m_UnreadElementIds.begin(), m_UnreadElementIds.end());
        return 0;
      }
      // The element number leads the record; components may name it.
      int id = 0;
      if (ToIntInRange(v[0], IntRange::Positive, id)) {
        m_UnreadElementIds.push_back(id);
      }
    }
    ReportError(447, "EBLOCK of line " + std::to_string(headerLine) + " is not closed");
    return 1;
  }
  double v[19];
  int nodes[kMaxElementNodes];
  int read = 0;
  ParseEBlockLines(count, read, [&format](const char* line, double* values, int& fewestMore) {
    // As ReadFields reads it; a line that breaks its format is read in free
    // format, and so is the second line of an element when the fields it
    // takes go beyond the break.
    fewestMore = 0;
    bool malformed = false;
    if (!format.empty()) {
      const int fixed = ReadFixedFields(line, format, 19, values, malformed);
      if (!malformed) {
        return fixed;
      }
      fewestMore = fixed + 1;
    }
    // Anything but numbers in the line is left to the line-by-line reading.
    const int read = ReadFixedFields(line, kFreeFormat, 19, values, malformed);
    return malformed ? 0 : read;
  });
  for (;;) {
    if (count >= 0 && read == count) {
      break;
    }
    if (GetLine() == 0) {
      ReportBlockEnd("EBLOCK", "elements", 458, headerLine, count, read);
      return 1;
    }
    const int elementLine = GetLineNumber();
    bool garbage = false;
    const int n = ReadFields(m_Line, format, 19, v, &garbage);
    if (n < 2) {
      if (count < 0) {
        // "-1" closes a block without counts; any other line ends it too
        // and is examined again by the grammar.
        m_LinePending = !(n == 1 && v[0] == -1.0);
        return 0;
      }
      ReportError(471,
                  garbage
                    ? "malformed element line in EBLOCK of line " + std::to_string(headerLine)
                    : "EBLOCK of line " + std::to_string(headerLine) + " announces " +
                        std::to_string(count) + " elements but holds " + std::to_string(read));
      return 1;
    }
    if (GetLineTruncated() || n < 11 || garbage) {
      ReportError(477, "malformed element line in EBLOCK of line " + std::to_string(headerLine));
      return 1;
    }
    // Material, type, ..., node count, ..., element number, nodes.
    int id = 0;
    if (!ToIntInRange(v[10], IntRange::Positive, id)) {
      ReportError(480, RangeMessage("element number", NumberText(v[10]), IntRange::Positive));
      return 1;
    }
    const std::string element = "element " + std::to_string(id);
    int material = 0;
    int type = 0;
    if (!ToIntInRange(v[0], IntRange::NonNegative, material)) {
      ReportError(481,
                  RangeMessage("the material number", NumberText(v[0]), IntRange::NonNegative) +
                    " (" + element + ")");
      return 1;
    }
    if (!ToIntInRange(v[1], IntRange::NonNegative, type)) {
      ReportError(482,
                  RangeMessage("the type number", NumberText(v[1]), IntRange::NonNegative) + " (" +
                    element + ")");
      return 1;
    }
    int nodeCount = 0;
    if (!ToIntInRange(v[8], IntRange::Positive, nodeCount) || nodeCount > kMaxElementNodes) {
      ReportError(483, element + " has " + NumberText(v[8]) + " nodes; 1 to 20 are read");
      return 1;
    }
    const int onFirst = std::min(nodeCount, 8);
    if (n < 11 + onFirst) {
      ReportError(488, element + " lists fewer nodes than its node count");
      return 1;
    }
    // Node numbers: one that is not defined is reported by the part writer.
    auto readNodes = [&](const double* values, int first, int number) {
      for (int k = 0; k < number; ++k) {
        if (!ToIntInRange(values[k], IntRange::Signed, nodes[first + k])) {
          ReportError(492,
                      RangeMessage("node number", NumberText(values[k]), IntRange::Signed) +
                        " of " + element);
          return false;
        }
      }
      return true;
    };
    if (!readNodes(v + 11, 0, onFirst)) {
      return 1;
    }
    if (nodeCount > 8) {
      if (GetLine() == 0) {
        ReportError(497, "the file ends inside " + element);
        return 1;
      }
      double w[12];
      const int more = ReadFields(m_Line, format, nodeCount - 8, w, &garbage);
      if (garbage) {
        ReportError(502, "malformed element line in EBLOCK of line " + std::to_string(headerLine));
        return 1;
      }
      if (more < nodeCount - 8) {
        ReportError(504, element + " lists fewer nodes than its node count");
        return 1;
      }
      if (!readNodes(w, 8, nodeCount - 8)) {
        return 1;
      }
    }
    if (read == 0) {
      ReserveEBlock(count, nodeCount);
    }
    AddElement(id, type, material, nodes, nodeCount, elementLine);
    ++read;
  }
  return 0;
}

void ruvoOpImporterAnsysCommon::ReserveEBlock(int count, int nodeCount)
{
  if (count > 0) {
    // An element line holds at least eleven numbers and its nodes.
    const size_t room = ReservableItems(
      count, GetFileSize() - GetBytesConsumed(), 2 * (11 + static_cast<int64_t>(nodeCount)));
    m_Elements.reserve(m_Elements.size() + room);
    m_ElementNodes.reserve(m_ElementNodes.size() + room * static_cast<size_t>(nodeCount));
    ruvoAdviseHugePages(m_Elements.data(), m_Elements.capacity() * sizeof(ElementRecord));
    ruvoAdviseHugePages(m_ElementNodes.data(), m_ElementNodes.capacity() * sizeof(int));
  }
}

void ruvoOpImporterAnsysCommon::ParseEBlockLines(
  int count,
  int& read,
  const std::function<int(const char*, double*, int&)>& readLine)
{
  // A line read without knowing whether it starts an element or holds the
  // nodes 9 to 20 of the element before it.
  struct ElementLine
  {
    const char* At;
    int Index;
    // Fields read; bit k: field k is a whole number within int.
    int Count;
    uint32_t Whole;
    // Fewest nodes the line may give as a second line (see readLine).
    int FewestMore;
  };
  // Values: the fields of the lines (0 where not whole).
  using ElementBlock = LinesOfBlock<ElementLine>;
  std::vector<ElementBlock> parts;
  size_t want = ruvoLineBlocks::GetWindowSize();
  const char* begin = nullptr;
  const char* end = nullptr;
  while (!(count >= 0 && read == count) && PeekLines(want, begin, end)) {
    const std::vector<ruvoLineBlocks::Block> blocks = ruvoLineBlocks::Cut(begin, end);
    ParseEachBlock(blocks, parts, [&](const ruvoLineBlocks::Block& block, ElementBlock& part) {
      part.Lines.clear();
      part.Values.clear();
      part.Walk =
        WalkBlockLines(block.Begin, block.End, [&](const char* line, int index, const char* at) {
          double v[19];
          ElementLine l{ at, index, 0, 0, 0 };
          l.Count = readLine(line, v, l.FewestMore);
          // No element line, nor the second line of one.
          if (l.Count == 0) {
            return false;
          }
          for (int k = 0; k < l.Count; ++k) {
            int value = 0;
            if (ToIntInRange(v[k], IntRange::Signed, value)) {
              l.Whole |= 1u << k;
            }
            part.Values.push_back(value);
          }
          part.Lines.push_back(l);
          return true;
        });
    });

    // In file order: an element starts on the line after the one that
    // completes the element before it. Where anything is not plainly right,
    // the line-by-line reading takes over from the first line of the
    // element, and reports as it always has.
    const int firstLine = GetLineNumber() + 1;
    int lines = 0;
    // The element whose nodes 9 to 20 come on the next line.
    bool open = false;
    int id = 0;
    int type = 0;
    int material = 0;
    int nodeCount = 0;
    int elementLine = 0;
    int nodes[kMaxElementNodes];
    const char* elementAt = nullptr;
    int elementLines = 0;
    const char* resume = nullptr;
    int resumeLines = 0;
    for (size_t b = 0; b < blocks.size() && !resume; ++b) {
      const ElementBlock& part = parts[b];
      const int* v = part.Values.data();
      for (const ElementLine& line : part.Lines) {
        if (!open && count >= 0 && read == count) {
          resume = line.At;
          resumeLines = lines + line.Index;
          break;
        }
        if (!open) {
          // Material, type, ..., node count, ..., element number, nodes.
          const uint32_t head = 1u << 0 | 1u << 1 | 1u << 8 | 1u << 10;
          bool plain = line.Count >= 11 && (line.Whole & head) == head && v[0] >= 0 && v[1] >= 0 &&
                       v[8] >= 1 && v[8] <= kMaxElementNodes && v[10] >= 1;
          const int onFirst = plain ? std::min(v[8], 8) : 0;
          const uint32_t first = ((1u << onFirst) - 1) << 11;
          plain = plain && line.Count >= 11 + onFirst && (line.Whole & first) == first;
          if (!plain) {
            resume = line.At;
            resumeLines = lines + line.Index;
            break;
          }
          id = v[10];
          type = v[1];
          material = v[0];
          nodeCount = v[8];
          elementLine = firstLine + lines + line.Index;
          std::copy(v + 11, v + 11 + onFirst, nodes);
          open = nodeCount > 8;
          elementAt = line.At;
          elementLines = lines + line.Index;
        } else {
          const int more = nodeCount - 8;
          const uint32_t second = (1u << more) - 1;
          if (more < line.FewestMore || line.Count < more || (line.Whole & second) != second) {
            resume = elementAt;
            resumeLines = elementLines;
            break;
          }
          std::copy(v, v + more, nodes + 8);
          open = false;
        }
        if (!open) {
          if (read == 0) {
            ReserveEBlock(count, nodeCount);
          }
          AddElement(id, type, material, nodes, nodeCount, elementLine);
          ++read;
        }
        v += line.Count;
      }
      if (!resume && part.Walk.StopAt != nullptr) {
        resume = open ? elementAt : part.Walk.StopAt;
        resumeLines = open ? elementLines : lines + part.Walk.StopLine;
      }
      lines += part.Walk.Lines;
    }
    if (!resume) {
      if (!open) {
        SkipLines(end, lines);
        want = ruvoLineBlocks::GetWindowSize();
        continue;
      }
      if (static_cast<size_t>(end - begin) >= want) {
        // The last element goes on past the window: the next window starts
        // with it (a larger one when it is the window's only line).
        if (elementAt == begin) {
          want *= 2;
        } else {
          SkipLines(elementAt, elementLines);
          want = ruvoLineBlocks::GetWindowSize();
        }
        continue;
      }
      resume = elementAt;
      resumeLines = elementLines;
    }
    SkipLines(resume, resumeLines);
    return;
  }
}

int ruvoOpImporterAnsysCommon::ParseCMBlock()
{
  const std::vector<std::string> header = SplitCommand(m_Line);
  // CMBLOCK, name, kind, number of entries.
  int count = 0;
  const IntText counted = header.size() < 4 || header[1].empty()
                            ? IntText::NotANumber
                            : ReadIntText(header[3], IntRange::Signed, count);
  if (counted == IntText::OutOfRange) {
    ReportError(
      525,
      RangeMessage("the entry count of CMBLOCK " + header[1], header[3], IntRange::NonNegative));
    return 1;
  }
  if (counted == IntText::NotANumber || count < 0) {
    ReportError(525, "malformed CMBLOCK header");
    return 1;
  }
  const int headerLine = GetLineNumber();
  std::string kind = header[2];
  std::transform(
    kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return std::toupper(c); });
  if (GetLine() == 0) {
    ReportError(532, "CMBLOCK without its format line");
    return 1;
  }
  std::vector<Field> format = ParseIntegerFormatLine(m_Line);
  std::vector<int> entries;
  // An entry takes at least one character.
  entries.reserve(ReservableItems(count, GetFileSize() - GetBytesConsumed(), 1));
  const int perLine = format.empty() ? 64 : static_cast<int>(format.size());
  std::vector<double> v(static_cast<size_t>(perLine));
  while (static_cast<int>(entries.size()) < count) {
    if (GetLine() == 0) {
      ReportError(547,
                  "CMBLOCK " + header[1] + " of line " + std::to_string(headerLine) +
                    " announces " + std::to_string(count) + " entries but the file ends after " +
                    std::to_string(entries.size()));
      return 1;
    }
    const int wanted = std::min(perLine, count - static_cast<int>(entries.size()));
    bool garbage = false;
    const int n = ReadFields(m_Line, format, wanted, v.data(), &garbage);
    if (garbage && n > 0) {
      ReportError(553, "malformed entry line in CMBLOCK " + header[1]);
      return 1;
    }
    if (n == 0 || (!format.empty() && n < wanted)) {
      ReportError(555,
                  "CMBLOCK " + header[1] + " of line " + std::to_string(headerLine) +
                    " announces " + std::to_string(count) + " entries but holds " +
                    std::to_string(entries.size() + n));
      return 1;
    }
    for (int k = 0; k < n; ++k) {
      const double value = v[static_cast<size_t>(k)];
      int entry = 0;
      if (!ToIntInRange(value, IntRange::Signed, entry)) {
        ReportError(559,
                    RangeMessage("entry", NumberText(value), IntRange::Signed) + " of CMBLOCK " +
                      header[1]);
        return 1;
      }
      entries.push_back(entry);
    }
  }
  if (kind != "ELEM") {
    return 0;
  }
  if (!entries.empty() && entries[0] < 0) {
    ReportError(566, "CMBLOCK " + header[1] + " starts with a range end");
    return 1;
  }
  PartRecord part;
  part.Name = BaseNameWithoutExtension(m_FileName) + "-" + header[1];
  part.Entries = std::move(entries);
  part.Line = headerLine;
  m_Parts.push_back(std::move(part));
  return 0;
}

int ruvoOpImporterAnsysCommon::ParseMPData()
{
  const std::vector<std::string> f = SplitCommand(m_Line);
  std::string label;
  std::string materialText;
  std::string valueText;
  const bool archiveForm = f.size() > 1 && f[1].size() > 1 && (f[1][0] == 'R' || f[1][0] == 'r') &&
                           std::isdigit(static_cast<unsigned char>(f[1][1]));
  if (archiveForm) {
    // MPDATA, R5.0, length, label, material, temperature index, value
    if (f.size() > 6) {
      label = f[3];
      materialText = f[4];
      valueText = f[6];
    }
  } else if (!f.empty() && (f[0] == "MPDATA" || f[0] == "mpdata")) {
    // MPDATA, label, material, start location, value
    if (f.size() > 4) {
      label = f[1];
      materialText = f[2];
      valueText = f[4];
    }
  } else if (f.size() > 3) {
    // MP, label, material, value
    label = f[1];
    materialText = f[2];
    valueText = f[3];
  }
  int material = 0;
  const IntText materialRead = label.empty()
                                 ? IntText::NotANumber
                                 : ReadIntText(materialText, IntRange::NonNegative, material);
  if (materialRead == IntText::OutOfRange) {
    ReportError(603, RangeMessage("material number", materialText, IntRange::NonNegative));
    return 1;
  }
  if (materialRead != IntText::Valid) {
    ReportWarning(605,
                  "line " + std::to_string(GetLineNumber()) +
                    ": material property line not understood; it is skipped");
    return 0;
  }
  std::transform(
    label.begin(), label.end(), label.begin(), [](unsigned char c) { return std::toupper(c); });
  MaterialRecord& record = GetMaterial(material);
  double value = 0.0;
  const bool known = label == "EX" || label == "NUXY" || label == "DENS";
  if (!known) {
    return 0;
  }
  if (!ToDouble(valueText, value)) {
    ReportWarning(615,
                  "line " + std::to_string(GetLineNumber()) + ": the value \"" + valueText +
                    "\" of " + label + " of material " + std::to_string(material) +
                    " is not a number; the property is left unset");
    return 0;
  }
  if (label == "EX") {
    record.EX = value;
  } else if (label == "NUXY") {
    record.NUXY = value;
  } else {
    record.DENS = value;
  }
  return 0;
}

int ruvoOpImporterAnsysCommon::ParseETCommand()
{
  const std::vector<std::string> f = SplitCommand(m_Line);
  int type = 0;
  const IntText read =
    f.size() > 2 ? ReadIntText(f[1], IntRange::NonNegative, type) : IntText::NotANumber;
  if (read == IntText::OutOfRange) {
    ReportError(640, RangeMessage("element type number", f[1], IntRange::NonNegative));
    return 1;
  }
  if (read == IntText::Valid) {
    std::string name = f[2];
    std::transform(
      name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    for (auto& entry : m_ElementTypeNames) {
      if (entry.first == type) {
        entry.second = name;
        return 0;
      }
    }
    m_ElementTypeNames.emplace_back(type, name);
  }
  return 0;
}

int ruvoOpImporterAnsysCommon::ParseNodeCommand(FILE* nodesFile)
{
  const std::vector<std::string> f = SplitCommand(m_Line);
  int id = 0;
  const IntText read =
    f.size() < 2 ? IntText::NotANumber : ReadIntText(f[1], IntRange::Positive, id);
  if (read == IntText::OutOfRange) {
    ReportError(648, RangeMessage("node number", f[1], IntRange::Positive));
    return 1;
  }
  if (read == IntText::NotANumber) {
    // "N,R5.3,LOC,-1," closing a node block, or a node number given by a
    // parameter: nothing is added.
    return 0;
  }
  double xyz[3] = { 0.0, 0.0, 0.0 };
  for (int k = 0; k < 3; ++k) {
    const size_t i = static_cast<size_t>(k) + 2;
    if (i < f.size() && !f[i].empty() && !ToDouble(f[i], xyz[k])) {
      ReportError(655, "malformed coordinate \"" + f[i] + "\" of node " + std::to_string(id));
      return 1;
    }
  }
  WriteNode(nodesFile, id, xyz[0], xyz[1], xyz[2]);
  ParseNodeCommandLines(nodesFile);
  return 0;
}

void ruvoOpImporterAnsysCommon::ParseNodeCommandLines(FILE* nodesFile)
{
  struct NodeBlock
  {
    std::vector<int> Ids;
    std::string Text;
    BlockWalk Walk;
  };
  std::vector<NodeBlock> parts;
  size_t want = ruvoLineBlocks::GetBlockSize();
  const char* begin = nullptr;
  const char* end = nullptr;
  while (PeekLines(want, begin, end) && end - begin >= 2 && begin[0] == 'N' && begin[1] == ',') {
    const std::vector<ruvoLineBlocks::Block> blocks = ruvoLineBlocks::Cut(begin, end);
    ParseEachBlock(blocks, parts, [&](const ruvoLineBlocks::Block& block, NodeBlock& part) {
      part.Ids.clear();
      part.Text.clear();
      std::vector<std::string_view> f;
      part.Walk = WalkBlockLines(block.Begin, block.End, [&](const char* line, int, const char*) {
        if (!StartsWith(line, "N,")) {
          return false;
        }
        // As ParseNodeCommand reads it; a line that adds no node is passed.
        SplitFields(line, f);
        int id = 0;
        const IntText read =
          f.size() < 2 ? IntText::NotANumber : ReadIntText(f[1], IntRange::Positive, id);
        if (read != IntText::Valid) {
          return read == IntText::NotANumber;
        }
        double xyz[3] = { 0.0, 0.0, 0.0 };
        for (size_t k = 0; k < 3; ++k) {
          if (k + 2 < f.size() && !f[k + 2].empty() && !ToDouble(f[k + 2], xyz[k])) {
            return false;
          }
        }
        char text[128];
        part.Text.append(text, FormatNode(text, sizeof(text), id, xyz));
        part.Ids.push_back(id);
        return true;
      });
    });
    // In file order, up to the first line that is no plain node command.
    int lines = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
      const NodeBlock& part = parts[b];
      m_NodeIds.insert(m_NodeIds.end(), part.Ids.begin(), part.Ids.end());
      std::fwrite(part.Text.data(), 1, part.Text.size(), nodesFile);
      if (part.Walk.StopAt != nullptr) {
        SkipLines(part.Walk.StopAt, lines + part.Walk.StopLine);
        return;
      }
      lines += part.Walk.Lines;
    }
    SkipLines(end, lines);
    want = std::min(want * 2, ruvoLineBlocks::GetWindowSize());
  }
}

int ruvoOpImporterAnsysCommon::ParseMatCommand()
{
  const std::vector<std::string> f = SplitCommand(m_Line);
  int m = 0;
  const IntText read =
    f.size() > 1 ? ReadIntText(f[1], IntRange::NonNegative, m) : IntText::NotANumber;
  if (read == IntText::OutOfRange) {
    ReportError(668, RangeMessage("material number", f[1], IntRange::NonNegative));
    return 1;
  }
  if (read == IntText::Valid) {
    m_CurrentMaterial = m;
  }
  return 0;
}

int ruvoOpImporterAnsysCommon::ParseTypeBlock()
{
  std::vector<std::string_view> f;
  std::string_view command;
  std::string_view number;
  const IntText read = ReadTypeLine(m_Line, m_CurrentType, m_CurrentMaterial, f, command, number);
  if (read == IntText::OutOfRange) {
    ReportError(688,
                RangeMessage(command == "TYPE" ? "type number" : "material number",
                             std::string(number),
                             IntRange::NonNegative));
    return 1;
  }
  if (read == IntText::NotANumber) {
    ReportError(690, "malformed TYPE command");
    return 1;
  }
  if (GetLine() == 0) {
    return 0;
  }
  if (StartsWith(m_Line, "EBLOCK,")) {
    return ParseEBlock();
  }
  return ParseElementCommands();
}

int ruvoOpImporterAnsysCommon::ParseElementCommands()
{
  int nodes[kMaxElementNodes];
  bool blocksRead = false;
  for (;;) {
    if (StartsWith(m_Line, "EN,")) {
      int elementLine = GetLineNumber();
      if (m_Elements.empty()) {
        // Room for what the rest of the file may hold (EN lines are rarely
        // shorter than 16 bytes); memory is only touched as it is used.
        const size_t room =
          static_cast<size_t>(std::max<int64_t>(0, GetFileSize() - GetBytesConsumed()) / 16);
        m_Elements.reserve(room);
        m_ElementNodes.reserve(room * 8);
        ruvoAdviseHugePages(m_Elements.data(), m_Elements.capacity() * sizeof(ElementRecord));
        ruvoAdviseHugePages(m_ElementNodes.data(), m_ElementNodes.capacity() * sizeof(int));
      }
      int id = 0;
      const int quickCount = SimpleElementCommand(m_Line, id, nodes);
      std::vector<std::string> f;
      IntText read = IntText::Valid;
      if (quickCount < 0) {
        id = 0;
        f = SplitCommand(m_Line);
        read = f.size() < 2 ? IntText::NotANumber : ReadIntText(f[1], IntRange::Positive, id);
      }
      if (read == IntText::OutOfRange) {
        ReportError(708, RangeMessage("element number", f[1], IntRange::Positive));
        return 1;
      }
      if (read != IntText::Valid) {
        ReportError(710, "malformed EN command");
        return 1;
      }
      // A node number that is not defined is reported by the part writer.
      auto readNode = [&](const std::string& text, int& node) {
        const IntText nodeRead = ReadIntText(text, IntRange::Signed, node);
        if (nodeRead == IntText::OutOfRange) {
          ReportError(718,
                      RangeMessage("node number", text, IntRange::Signed) + " of element " +
                        std::to_string(id));
        } else if (nodeRead == IntText::NotANumber) {
          ReportError(720,
                      "malformed node number \"" + text + "\" of element " + std::to_string(id));
        }
        return nodeRead == IntText::Valid;
      };
      int count = quickCount < 0 ? 0 : quickCount;
      for (size_t i = 2; i < f.size(); ++i) {
        if (f[i].empty()) {
          continue;
        }
        if (count == 8) {
          ReportError(716,
                      "element " + std::to_string(id) + " lists more than 8 nodes on its EN line");
          return 1;
        }
        if (!readNode(f[i], nodes[count])) {
          return 1;
        }
        ++count;
      }
      if (!blocksRead) {
        // The lines after the first element, in blocks.
        blocksRead = true;
        bool open = true;
        ParseElementCommandLines(open, id, nodes, count, elementLine);
        if (!open) {
          if (GetLine() == 0) {
            return 0;
          }
          continue;
        }
      }
      // "EMORE," lines continue the element.
      for (;;) {
        if (GetLine() == 0) {
          AddElement(id, m_CurrentType, m_CurrentMaterial, nodes, count, elementLine);
          return 0;
        }
        if (!StartsWith(m_Line, "EMORE,")) {
          break;
        }
        const std::vector<std::string> g = SplitCommand(m_Line);
        for (size_t i = 1; i < g.size(); ++i) {
          if (g[i].empty()) {
            continue;
          }
          if (count == kMaxElementNodes) {
            ReportError(737, "element " + std::to_string(id) + " has more than 20 nodes");
            return 1;
          }
          if (!readNode(g[i], nodes[count])) {
            return 1;
          }
          ++count;
        }
      }
      AddElement(id, m_CurrentType, m_CurrentMaterial, nodes, count, elementLine);
      // The line after the element is examined without reading a new one.
      continue;
    }
    if (StartsWith(m_Line, "MAT,")) {
      if (ParseMatCommand() != 0) {
        return 1;
      }
    } else if (!(StartsWith(m_Line, "ESYS,") || StartsWith(m_Line, "REAL,") ||
                 StartsWith(m_Line, "SECNUM,") || ContentLength(m_Line) == 0)) {
      m_LinePending = true;
      return 0;
    }
    if (GetLine() == 0) {
      return 0;
    }
  }
}

void ruvoOpImporterAnsysCommon::ParseElementCommandLines(bool& open,
                                                         int& id,
                                                         int* nodes,
                                                         int& count,
                                                         int& elementLine)
{
  enum class Kind : unsigned char
  {
    Element,
    More,
    Material,
    Type,
    // A line that ends the element before it and changes nothing else.
    Other
  };
  // A line as the element commands or the grammar read it: Count node
  // numbers (in Values); A the element, material or type number; B the
  // material of a TYPE line (A, B -1 where the TYPE line gives none).
  struct CommandLine
  {
    const char* At;
    int Index;
    Kind What;
    int Count;
    int A;
    int B;
  };
  using CommandBlock = LinesOfBlock<CommandLine>;
  std::vector<CommandBlock> parts;
  // Element sections are often short: the windows grow from one block.
  size_t want = ruvoLineBlocks::GetBlockSize();
  const char* begin = nullptr;
  const char* end = nullptr;
  while (PeekLines(want, begin, end)) {
    const std::vector<ruvoLineBlocks::Block> blocks = ruvoLineBlocks::Cut(begin, end);
    ParseEachBlock(blocks, parts, [&](const ruvoLineBlocks::Block& block, CommandBlock& part) {
      part.Lines.clear();
      part.Values.clear();
      std::vector<std::string_view> f;
      // Node numbers of the line; false when one is not plainly right.
      auto readNodes = [&](size_t from, int most, CommandLine& c) {
        for (size_t i = from; i < f.size(); ++i) {
          if (f[i].empty()) {
            continue;
          }
          int node = 0;
          if (c.Count == most || ReadIntText(f[i], IntRange::Signed, node) != IntText::Valid) {
            return false;
          }
          part.Values.push_back(node);
          ++c.Count;
        }
        return true;
      };
      part.Walk =
        WalkBlockLines(block.Begin, block.End, [&](const char* line, int index, const char* at) {
          CommandLine c{ at, index, Kind::Other, 0, -1, -1 };
          if (StartsWith(line, "EN,")) {
            c.What = Kind::Element;
            int quick[kMaxElementNodes];
            c.Count = SimpleElementCommand(line, c.A, quick);
            if (c.Count >= 0) {
              part.Values.insert(part.Values.end(), quick, quick + c.Count);
            } else {
              c.Count = 0;
              SplitFields(line, f);
              if (f.size() < 2 || ReadIntText(f[1], IntRange::Positive, c.A) != IntText::Valid ||
                  !readNodes(2, 8, c)) {
                return false;
              }
            }
          } else if (StartsWith(line, "EMORE,")) {
            c.What = Kind::More;
            SplitFields(line, f);
            if (!readNodes(1, kMaxElementNodes, c)) {
              return false;
            }
          } else if (StartsWith(line, "MAT,")) {
            SplitFields(line, f);
            const IntText read =
              f.size() > 1 ? ReadIntText(f[1], IntRange::NonNegative, c.A) : IntText::NotANumber;
            if (read == IntText::OutOfRange) {
              return false;
            }
            c.What = read == IntText::Valid ? Kind::Material : Kind::Other;
          } else if (StartsWith(line, "TYPE,")) {
            c.What = Kind::Type;
            std::string_view command;
            std::string_view number;
            if (ReadTypeLine(line, c.A, c.B, f, command, number) != IntText::Valid) {
              return false;
            }
          } else if (StartsInputFileCommand(line)) {
            return false;
          }
          part.Lines.push_back(c);
          return true;
        });
    });

    // In file order, as ParseElementCommands and the grammar take the lines:
    // an element ends at the first line that is no "EMORE," line and takes
    // the attributes of that moment. A TYPE line counts only when no
    // EBLOCK follows it: it is taken with the line after it, else the
    // line-by-line reading goes on from it.
    const int firstLine = GetLineNumber() + 1;
    int lines = 0;
    const char* stop = nullptr;
    int stopLines = 0;
    const CommandLine* type = nullptr;
    int typeLines = 0;
    auto close = [&] {
      if (open) {
        AddElement(id, m_CurrentType, m_CurrentMaterial, nodes, count, elementLine);
        open = false;
      }
    };
    for (size_t b = 0; b < blocks.size() && !stop; ++b) {
      const CommandBlock& part = parts[b];
      const int* v = part.Values.data();
      for (const CommandLine& c : part.Lines) {
        if (type) {
          m_CurrentType = type->A >= 0 ? type->A : m_CurrentType;
          m_CurrentMaterial = type->B >= 0 ? type->B : m_CurrentMaterial;
          type = nullptr;
        }
        switch (c.What) {
          case Kind::Element:
            close();
            id = c.A;
            std::copy(v, v + c.Count, nodes);
            count = c.Count;
            elementLine = firstLine + lines + c.Index;
            open = true;
            break;
          case Kind::More:
            // Without an element the grammar passes the line over.
            if (open && count + c.Count > kMaxElementNodes) {
              stop = c.At;
              stopLines = lines + c.Index;
            } else if (open) {
              std::copy(v, v + c.Count, nodes + count);
              count += c.Count;
            }
            break;
          case Kind::Material:
            close();
            m_CurrentMaterial = c.A;
            break;
          case Kind::Type:
            close();
            type = &c;
            typeLines = lines + c.Index;
            break;
          case Kind::Other:
            close();
            break;
        }
        if (stop) {
          break;
        }
        v += c.Count;
      }
      if (!stop && part.Walk.StopAt != nullptr) {
        stop = part.Walk.StopAt;
        stopLines = lines + part.Walk.StopLine;
      }
      lines += part.Walk.Lines;
    }
    if (type) {
      if (!stop && static_cast<size_t>(end - begin) >= want) {
        // The line after it is in the next window, which starts with it.
        if (type->At == begin) {
          want *= 2;
        } else {
          SkipLines(type->At, typeLines);
        }
        continue;
      }
      stop = type->At;
      stopLines = typeLines;
    }
    if (!stop) {
      SkipLines(end, lines);
      want = std::min(want * 2, ruvoLineBlocks::GetWindowSize());
      continue;
    }
    SkipLines(stop, stopLines);
    return;
  }
}

int ruvoOpImporterAnsysCommon::WritePartElements(
  int partIndex,
  std::vector<ruvoVMEMeshAnsysTextImporter::ElementsFile>& files,
  std::vector<unsigned char>& order)
{
  PartRecord& part = m_Parts[static_cast<size_t>(partIndex)];
  part.ElementsFileName = m_Cache->GetPartElementsFilePath(partIndex);

  // Membership: a number is one element; a number followed by a negative
  // one is the inclusive range up to its absolute value.
  std::vector<std::pair<int, int>> ranges;
  if (!part.AllElements) {
    for (size_t k = 0; k < part.Entries.size(); ++k) {
      const int first = part.Entries[k];
      int last = first;
      if (k + 1 < part.Entries.size() && part.Entries[k + 1] < 0) {
        last = -part.Entries[k + 1];
        ++k;
      }
      if (first < 0) {
        continue;
      }
      ranges.emplace_back(std::min(first, last), std::max(first, last));
    }
    // Sorted and merged into disjoint ranges for a binary search.
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& r : ranges) {
      if (!merged.empty() &&
          static_cast<long long>(r.first) <= static_cast<long long>(merged.back().second) + 1) {
        merged.back().second = std::max(merged.back().second, r.second);
      } else {
        merged.push_back(r);
      }
    }
    ranges.swap(merged);
  }
  auto belongs = [&](int id) {
    if (part.AllElements) {
      return true;
    }
    auto it = std::upper_bound(ranges.begin(), ranges.end(), std::make_pair(id, INT32_MAX));
    if (it == ranges.begin()) {
      return false;
    }
    --it;
    return it->first <= id && id <= it->second;
  };

  auto fail = [&](int line, const std::string& message) {
    const std::string text =
      "File " + m_FileName + ", line " + std::to_string(line) + ": " + message;
    ruvoLogError(kSource, 800, text.c_str());
    return 1;
  };

  // The type of `e` when its "ET" command names a solid with midside nodes.
  auto midsideTypeOf = [&](const ElementRecord& e) -> const MidsideType* {
    auto it = std::lower_bound(m_MidsideTypes.begin(),
                               m_MidsideTypes.end(),
                               e.Type,
                               [](const MidsideType& t, int number) { return t.Number < number; });
    return it != m_MidsideTypes.end() && it->Number == e.Type ? &*it : nullptr;
  };
  // The nodes of `e` and their count: an element of such a type listing
  // fewer nodes than it has, but every corner node, leaves out trailing
  // midside nodes, which are dropped (0) as those the file gives as 0.
  auto nodesOf = [&](const ElementRecord& e, int* room, int& count) {
    const int* nodes = m_ElementNodes.data() + e.FirstNode;
    count = e.NodeCount;
    const MidsideType* type = midsideTypeOf(e);
    if (type && count < type->Nodes && count >= CornerCount(type->Nodes)) {
      std::copy(nodes, nodes + count, room);
      std::fill(room + count, room + type->Nodes, 0);
      count = type->Nodes;
      return static_cast<const int*>(room);
    }
    return nodes;
  };

  // Why element `e` cannot be written; empty when it can.
  auto faultOf = [&](const ElementRecord& e) {
    if (const MidsideType* type = midsideTypeOf(e)) {
      if (e.NodeCount < CornerCount(type->Nodes)) {
        return "element " + std::to_string(e.Id) + " lists " + std::to_string(e.NodeCount) +
               " nodes, fewer than the " + std::to_string(CornerCount(type->Nodes)) +
               " corner nodes of its type " + std::to_string(e.Type) + " (" + type->Name + ", " +
               std::to_string(type->Nodes) + " nodes)";
      }
    }
    int room[kMaxElementNodes];
    int count = 0;
    const int* nodes = nodesOf(e, room, count);
    const int corners = IsReadNodeCount(count) ? CornerCount(count) : count;
    for (int k = 0; k < count; ++k) {
      if (nodes[k] == 0 && k >= corners) {
        continue; // a dropped midside node
      }
      if (nodes[k] == 0 && corners < e.NodeCount) {
        return "element " + std::to_string(e.Id) + " drops its corner node " +
               std::to_string(k + 1) + " (node number 0); only midside nodes can be dropped";
      }
      if (!IsNodeDefined(nodes[k])) {
        return "element " + std::to_string(e.Id) + " names node " + std::to_string(nodes[k]) +
               ", which is not defined";
      }
    }
    if (!IsReadNodeCount(count)) {
      return "element " + std::to_string(e.Id) + " has " + std::to_string(count) +
             " nodes; solid elements of 4, 6, 8, 10 or 20 nodes are read (fewer where its "
             "type's ET command names a 10- or 20-node solid)";
    }
    return std::string();
  };

  // One cache file per node count, opened when its first element comes;
  // `order` keeps the file of every element in file order.
  struct CountFile
  {
    int Nodes = 0;
    std::string Name;
    FILE* File = nullptr;
    bool Failed = false;
  };
  std::vector<CountFile> outputs;
  int fileOfCount[kMaxElementNodes + 1];
  std::fill(std::begin(fileOfCount), std::end(fileOfCount), -1);
  order.clear();
  int result = 0;
  int written = 0;
  int64_t skipped = 0;

  // The lines of runs of elements, formatted on the worker threads a window
  // at a time, then written in file order up to the first element that
  // cannot be written.
  struct Run
  {
    // Lines by node count, and the node count of every element written.
    std::unique_ptr<std::string[]> Text;
    std::vector<unsigned char> Counts;
    int64_t Skipped = 0;
    const ElementRecord* Fault = nullptr;
  };
  const bool withMaterials = !m_Materials.empty();
  // About a block of text a run (an element line takes some 32 bytes).
  const size_t perRun = std::max<size_t>(ruvoLineBlocks::GetBlockSize() / 32, 1);
  const size_t perWindow = perRun * 4 * static_cast<size_t>(std::max(ruvoThreads::GetCount(), 1));
  std::vector<Run> runs;
  for (size_t first = 0; first < m_Elements.size() && result == 0; first += perWindow) {
    const size_t last = std::min(m_Elements.size(), first + perWindow);
    const size_t count = (last - first + perRun - 1) / perRun;
    if (runs.size() < count) {
      runs.resize(count);
    }
    ruvoLineBlocks::ForEach(count, [&](size_t r) {
      Run& run = runs[r];
      if (!run.Text) {
        run.Text = std::make_unique<std::string[]>(kMaxElementNodes + 1);
      }
      for (int k = 0; k <= kMaxElementNodes; ++k) {
        run.Text[k].clear();
      }
      run.Counts.clear();
      run.Skipped = 0;
      run.Fault = nullptr;
      std::unique_ptr<ruvoCacheLineWriter> out[kMaxElementNodes + 1];
      int cell[kMaxElementNodes];
      const size_t end = std::min(last, first + (r + 1) * perRun);
      for (size_t i = first + r * perRun; i < end; ++i) {
        const ElementRecord& e = m_Elements[i];
        if (!belongs(e.Id)) {
          continue;
        }
        if (std::binary_search(m_SkippedTypes.begin(), m_SkippedTypes.end(), e.Type)) {
          ++run.Skipped;
          continue;
        }
        if (!faultOf(e).empty()) {
          run.Fault = &e;
          break;
        }
        int room[kMaxElementNodes];
        int count = 0;
        const int* given = nodesOf(e, room, count);
        const int nodes = CollapseDegenerateBrick(given, count, cell);
        if (!out[nodes]) {
          out[nodes] = std::make_unique<ruvoCacheLineWriter>(run.Text[nodes]);
        }
        ruvoCacheLineWriter& line = *out[nodes];
        line.Int(e.Id);
        if (withMaterials) {
          line.Char('\t');
          line.Int(e.Material);
        }
        for (int k = 0; k < nodes; ++k) {
          line.Char('\t');
          line.Int(cell[k]);
        }
        line.Char('\n');
        run.Counts.push_back(static_cast<unsigned char>(nodes));
      }
      for (auto& o : out) {
        if (o) {
          o->Flush();
        }
      }
    });
    for (size_t r = 0; r < count && result == 0; ++r) {
      const Run& run = runs[r];
      skipped += run.Skipped;
      for (const unsigned char nodes : run.Counts) {
        if (fileOfCount[nodes] < 0) {
          CountFile output;
          output.Nodes = nodes;
          output.Name = m_Cache->GetPartElementsFilePath(partIndex, nodes);
          output.File = ruvoOpenFileWithRetry(output.Name.c_str(), "w");
          if (!output.File) {
            ruvoLogMessage("Cannot Open: %s", output.Name.c_str());
            result = 1;
            break;
          }
          fileOfCount[nodes] = static_cast<int>(outputs.size());
          outputs.push_back(std::move(output));
        }
        order.push_back(static_cast<unsigned char>(fileOfCount[nodes]));
      }
      if (result != 0) {
        break;
      }
      for (int k = 0; k <= kMaxElementNodes; ++k) {
        const std::string& text = run.Text[k];
        if (!text.empty()) {
          CountFile& output = outputs[static_cast<size_t>(fileOfCount[k])];
          if (std::fwrite(text.data(), 1, text.size(), output.File) != text.size()) {
            output.Failed = true;
          }
        }
      }
      written += static_cast<int>(run.Counts.size());
      if (run.Fault) {
        result = fail(run.Fault->Line, faultOf(*run.Fault));
      }
    }
  }
  for (CountFile& output : outputs) {
    if ((std::fclose(output.File) != 0 || output.Failed) && result == 0) {
      ruvoLogError(kSource, 840, ("Cannot write " + output.Name).c_str());
      result = 1;
    }
  }
  // A part of one node count keeps the single file name.
  files.clear();
  if (result == 0 && outputs.size() == 1) {
    if (std::rename(outputs.front().Name.c_str(), part.ElementsFileName.c_str()) != 0) {
      ruvoLogError(kSource, 845, ("Cannot write " + part.ElementsFileName).c_str());
      result = 1;
    }
    outputs.front().Name = part.ElementsFileName;
    order.clear();
  } else if (!outputs.empty()) {
    part.ElementsFileName = outputs.front().Name;
  }
  for (const CountFile& output : outputs) {
    ruvoVMEMeshAnsysTextImporter::ElementsFile file;
    file.FileName = output.Name;
    file.NodesPerElement = output.Nodes;
    file.CellType = ruvoVMEMeshAnsysTextImporter::CellTypeOfNodeCount(output.Nodes);
    files.push_back(file);
  }
  // A part without a solid element is skipped (2), with the reason.
  if (result == 0 && written == 0) {
    int64_t unread = part.AllElements ? static_cast<int64_t>(m_UnreadElementIds.size()) : 0;
    for (const auto& r : ranges) {
      unread += std::upper_bound(m_UnreadElementIds.begin(), m_UnreadElementIds.end(), r.second) -
                std::lower_bound(m_UnreadElementIds.begin(), m_UnreadElementIds.end(), r.first);
    }
    const auto elements = [](int64_t n) {
      return std::to_string(n) + (n == 1 ? " element is" : " elements are");
    };
    std::string why;
    if (skipped > 0) {
      why = "its " + elements(skipped) + " of types that are not three-dimensional solids";
    } else if (unread > 0) {
      why = "its " + elements(unread) + " in element blocks that are not in the solid layout";
    } else {
      why = "none of its element numbers is in the file";
    }
    ReportWarning(847, "part " + part.Name + " has no solid element (" + why + "); it is skipped");
    result = 2;
  }
  return result;
}

void ruvoOpImporterAnsysCommon::AddMaterialsWithoutProperties()
{
  if (m_Materials.empty()) {
    return;
  }
  std::vector<int> known;
  for (const MaterialRecord& m : m_Materials) {
    known.push_back(m.Id);
  }
  std::sort(known.begin(), known.end());
  std::vector<int> missing;
  for (const ElementRecord& e : m_Elements) {
    if (!std::binary_search(known.begin(), known.end(), e.Material)) {
      missing.push_back(e.Material);
    }
  }
  std::sort(missing.begin(), missing.end());
  missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
  for (int id : missing) {
    MaterialRecord record;
    record.Id = id;
    m_Materials.push_back(record);
  }
}

int ruvoOpImporterAnsysCommon::WriteMaterials()
{
  FILE* file = ruvoOpenFileWithRetry(m_MaterialsCacheName.c_str(), "w");
  if (!file) {
    ruvoLogMessage("Cannot Open: %s", m_MaterialsCacheName.c_str());
    return 1;
  }
  bool ok = true;
  {
    ruvoCacheLineWriter out(file);
    for (const MaterialRecord& m : m_Materials) {
      out.MaterialLine(m.Id, m.EX, m.NUXY, m.DENS);
    }
    ok = out.Flush();
  }
  if (std::fclose(file) != 0) {
    ok = false;
  }
  if (!ok) {
    ruvoLogError(kSource, 877, ("Cannot write " + m_MaterialsCacheName).c_str());
    return 1;
  }
  return 0;
}
