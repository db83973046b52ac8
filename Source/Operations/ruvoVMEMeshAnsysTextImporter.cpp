/*
 * Builds a VTK unstructured grid from text tables of nodes, elements and materials and hands it to
 * a mesh object. Nodes come first, because element rows are turned into point indices through the
 * id lookup that the node step fills; the elements then set the cells and may append points, and
 * material rows are last spread over the cells. RowFile counts rows before it parses them, so
 * arrays are sized once and worker threads write each row straight to its own index. ParseRows
 * reads in windows instead, for files not read in blocks and for tables whose rows must arrive in
 * order. A step that fails returns non-zero, which ends Read before the mesh is given any data.
 */
#include "ruvoVMEMeshAnsysTextImporter.h"

#include "ruvoHugePages.h"
#include "ruvoLineBlocks.h"
#include "ruvoLog.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTextFileReaderHelper.h"
#include "ruvoThreads.h"
#include "ruvoVMEMesh.h"

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkDoubleArray.h>
#include <vtkFieldData.h>
#include <vtkIdTypeArray.h>
#include <vtkIntArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <utility>

namespace {
const char* const kSource = "Source\\Operations\\ruvoVMEMeshAnsysTextImporter";

// Node count -> element kind, VTK cell type, element order.
struct ElementShape
{
  int nodes;
  int kind;
  int cellType;
  int order;
};
// Searched by node count in DetectElementType and by cell type in ParseElementsFiles. The 5, 13
// and 15 node shapes have no entry, so detection refuses them; with SetElementsFiles they can
// still be read, because the caller then gives node count and cell type, and only the kind stays
// UNSUPPORTED_ELEMENT.
const ElementShape kShapes[] = {
  { 4, ruvoVMEMeshAnsysTextImporter::LINEAR_TETRA, VTK_TETRA, 0 },
  { 6, ruvoVMEMeshAnsysTextImporter::LINEAR_WEDGE, VTK_WEDGE, 0 },
  { 8, ruvoVMEMeshAnsysTextImporter::LINEAR_HEXAHEDRON, VTK_HEXAHEDRON, 0 },
  { 10, ruvoVMEMeshAnsysTextImporter::PARABOLIC_TETRA, VTK_QUADRATIC_TETRA, 1 },
  { 20, ruvoVMEMeshAnsysTextImporter::PARABOLIC_HEXAHEDRON, VTK_QUADRATIC_HEXAHEDRON, 1 },
};

// The line feed is left out on purpose: CountBlock skips blanks up to a line end and must not run
// on into the next line. The carriage return counts as blank, so lines ending in CR LF parse like
// the others.
bool IsBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// One failed read: the file line and what was wrong there. `stopped`: the
// row consumer refused a row (and has logged why).
struct MatrixError
{
  // Counted from 1 in the file, except inside BlockRows, where ParseRows still has to add the line
  // of the block.
  int line = 0;
  bool notANumber = false;
  bool cannotOpen = false;
  bool stopped = false;
  std::string reason;
};

// Appends the numbers of one line to `values`; false (error filled) when
// a token is not a finite number.
bool ParseLine(const char* p,
               const char* end,
               int line,
               std::vector<double>& values,
               MatrixError& error)
{
  // Numbers ahead of a bad token stay in `values` when the line fails, so a caller must not take
  // its size as a row after false. An all-blank line returns true and appends nothing.
  while (p < end) {
    if (IsBlank(*p)) {
      ++p;
      continue;
    }
    // Whole numbers of up to 18 digits read in one pass (ids, the most of
    // every file); anything else as below.
    {
      // Works on copies and moves `p` only on success, so a token such as "1.5", where the digits
      // stop at the point, is read again from its start below.
      const bool negative = *p == '-';
      const char* const d = p + (negative ? 1 : 0);
      const char* q = d;
      uint64_t whole = 0;
      // The cast folds both range tests into one: '.' lies 2 below '0', which becomes 254 and
      // fails the test against 10. Eighteen digits stay below 10^18 and cannot overflow 64 bits.
      while (q < end && q - d < 18 && static_cast<unsigned char>(*q - '0') < 10) {
        whole = whole * 10 + static_cast<uint64_t>(*q - '0');
        ++q;
      }
      // A 19th digit leaves `q` on a character that is not blank, so longer numbers fall through
      // to the general path. `q > d` keeps a lone "-" from being read as zero.
      if (q > d && (q == end || IsBlank(*q))) {
        const double magnitude = static_cast<double>(whole);
        values.push_back(negative ? -magnitude : magnitude);
        p = q;
        continue;
      }
    }
    const char* token = p;
    while (p < end && !IsBlank(*p)) {
      ++p;
    }
    const char* start = token;
    // std::from_chars accepts no leading plus, so one is dropped: "+12" is read as 12. With "+-5"
    // or a lone "+" the sign stays in place, and the token is refused below.
    if (*start == '+' && start + 1 < p && start[1] != '-' && start[1] != '+') {
      ++start;
    }
    // Whole numbers of up to 18 digits (ids, the most of every file): the
    // conversion of the integer rounds as the decimal read would.
    {
      // Unsigned whole numbers were already taken above; what still arrives here as a whole number
      // is one whose plus sign was just dropped, such as "+12".
      const bool negative = *start == '-';
      const char* d = start + (negative ? 1 : 0);
      if (d < p && p - d <= 18) {
        uint64_t whole = 0;
        const char* q = d;
        while (q < p && *q >= '0' && *q <= '9') {
          whole = whole * 10 + static_cast<uint64_t>(*q - '0');
          ++q;
        }
        if (q == p) {
          const double magnitude = static_cast<double>(whole);
          values.push_back(negative ? -magnitude : magnitude);
          continue;
        }
      }
    }
    double value = 0.0;
    const auto result = std::from_chars(start, p, value);
    // The whole token must be consumed, so "1.5abc" fails although its start is a number. The
    // finite test is needed because from_chars accepts "inf" and "nan".
    if (result.ec != std::errc() || result.ptr != p || !std::isfinite(value)) {
      error.line = line;
      error.notANumber = true;
      error.reason = "\"" + std::string(token, p - token) + "\" is not a number";
      return false;
    }
    values.push_back(value);
  }
  return true;
}

// Lines of [begin, end) that hold more than blanks, and the lines that
// start there.
void CountBlock(const char* begin, const char* end, size_t& rows, size_t& lines)
{
  // `lines` counts blank lines too, for numbering lines in messages, while `rows` counts what
  // ParseLine will see as rows, a header included. Both must agree with the later parse, since row
  // indices are derived from them.
  rows = 0;
  lines = 0;
  if (begin == end) {
    return;
  }
  // Most lines start with a printable character: those are counted with
  // the line feeds in stretches of fixed length (which the compiler turns
  // into vector code); where any line starts otherwise, every line is
  // looked at.
  {
    const unsigned char* const u = reinterpret_cast<const unsigned char*>(begin);
    const size_t size = static_cast<size_t>(end - begin);
    // The block's first character starts a line without a line feed before it, hence the 1.
    // Reading as unsigned keeps bytes above 127 printable; as signed characters they could compare
    // below the space.
    size_t starts = 1, printable = u[0] > ' ' ? 1 : 0;
    size_t at = 1;
    // The sums of a stretch are held in unsigned chars, and each grows by at most 1 a step, so 240
    // stays under their limit of 255. A stretch above 255 could wrap and lose lines.
    const int stretch = 240;
    for (; at + stretch <= size; at += stretch) {
      unsigned char s = 0, n = 0;
      const unsigned char* const q = u + at;
      for (int i = 0; i < stretch; ++i) {
        // Looking one character back is valid because `at` starts at 1. A line feed at the very
        // end of the block starts no further line: "1 2\n3 4\n" gives 2 starts, not 3.
        const unsigned char start = q[i - 1] == '\n' ? 1 : 0;
        s += start;
        n += start & (q[i] > ' ' ? 1 : 0);
      }
      starts += s;
      printable += n;
    }
    for (; at < size; ++at) {
      const size_t start = u[at - 1] == '\n' ? 1 : 0;
      starts += start;
      printable += start & (u[at] > ' ' ? 1 : 0);
    }
    // If each line starts with a printable character, none is blank and rows equal lines. One
    // indented or blank line makes the two differ, and the exact count below runs instead.
    if (printable == starts) {
      rows = printable;
      lines = starts;
      return;
    }
  }
  // Tests for blanks just as ParseLine does, so a line starting with some other control character
  // counts as a row here and is also parsed as a token there.
  for (const char* p = begin; p < end;) {
    ++lines;
    while (p < end && *p != '\n' && IsBlank(*p)) {
      ++p;
    }
    // The last line held blanks only and had no line feed: it counts as a line but not as a row.
    if (p == end) {
      break;
    }
    rows += *p != '\n' ? 1 : 0;
    p = ruvoLineBlocks::LineEnd(p, end) + 1;
  }
}

// Number of lines of the file that hold more than blanks (an upper bound
// of its rows, so that room for the rows follows the size of the file).
bool CountLines(const std::string& fileName, size_t& lines)
{
  // Used for files read in windows, where no per-block counts are kept. Each worker writes only
  // its own slot of `counts`, and the sum is taken after they finish.
  lines = 0;
  ruvoLineBlocks::Reader reader;
  if (!reader.Open(fileName)) {
    return false;
  }
  const char* begin = nullptr;
  const char* end = nullptr;
  std::vector<size_t> counts;
  while (reader.Next(begin, end)) {
    const std::vector<ruvoLineBlocks::Block> blocks = ruvoLineBlocks::Cut(begin, end);
    counts.assign(blocks.size(), 0);
    ruvoLineBlocks::ForEach(blocks.size(), [&](size_t b) {
      size_t starts = 0;
      CountBlock(blocks[b].Begin, blocks[b].End, counts[b], starts);
    });
    for (size_t n : counts) {
      lines += n;
    }
  }
  return true;
}

// What a row consumer found wrong with a row: logged, with its code, when
// it is the first failure of the file.
struct RowFailure
{
  int code = 0;
  std::string message;
};

// The rows of one block of lines: their numbers, row after row, and the
// block's line of each (from 0); parsing stops at the first line in error.
struct BlockRows
{
  // Row r starts at r * width. That holds because the numbers of a row of another width are cut
  // off again before parsing stops.
  std::vector<double> values;
  std::vector<int> lines;
  size_t width = 0;
  int lineCount = 0;
  bool failed = false;
  MatrixError error; // its line counted from the block's first line
  // The first row the consumer refused, and why.
  bool stopped = false;
  size_t stoppedRow = 0;
  RowFailure failure;

  size_t Rows() const { return lines.size(); }

  // Clears the vectors rather than building new ones, so their memory serves the blocks of the
  // next window. With `skipFirst` the line is still counted, which keeps later line numbers right.
  void Parse(const char* p, const char* end, bool skipFirst)
  {
    values.clear();
    lines.clear();
    width = 0;
    lineCount = 0;
    failed = false;
    stopped = false;
    error = MatrixError();
    for (; p < end; ++lineCount) {
      const char* nl = ruvoLineBlocks::LineEnd(p, end);
      if (!(skipFirst && lineCount == 0)) {
        // Where the numbers of this line start, both to count them and to remove them again if the
        // width is wrong.
        const size_t before = values.size();
        if (!ParseLine(p, nl, lineCount, values, error)) {
          failed = true;
          ++lineCount;
          return;
        }
        const size_t n = values.size() - before;
        // A blank line adds to lineCount but makes no row, which is why each row records its own
        // line.
        if (n > 0) {
          if (width == 0) {
            width = n;
          } else if (n != width) {
            error.line = lineCount;
            error.reason =
              "the row holds " + std::to_string(n) + " numbers instead of " + std::to_string(width);
            // Drops the odd row, so that the good rows ahead of it can still be handed on.
            values.resize(before);
            failed = true;
            ++lineCount;
            return;
          }
          lines.push_back(lineCount);
        }
      }
      p = nl < end ? nl + 1 : end;
    }
  }
};

// Reads a numeric text file in windows of whole lines and hands every
// non-blank line to onRow(index, values, columns, line, failure) as one
// row; every row must be as wide as the first. onRow returns false (and
// fills `failure`) to stop the read. The lines of a window are parsed in
// blocks on the worker threads; with `parallelRows` onRow is called on
// them too (for rows of distinct indices), else in row order on this
// thread. Whatever is found wrong first in the file is the error, as in a
// read line by line. With `skipFirstLine` the first line is not read.
template<class OnRow>
bool ParseRows(const std::string& fileName,
               bool skipFirstLine,
               bool parallelRows,
               OnRow& onRow,
               size_t& rows,
               size_t& columns,
               MatrixError& error,
               RowFailure& failure)
{
  rows = 0;
  columns = 0;
  ruvoLineBlocks::Reader reader;
  if (!reader.Open(fileName)) {
    error.cannotOpen = true;
    error.reason = "cannot be opened";
    return false;
  }
  // Kept outside the loop and only ever grown, so a window with fewer blocks leaves spare entries;
  // loops below must run to the number of blocks, not to parts.size().
  std::vector<BlockRows> parts;
  std::vector<size_t> firstRow;
  std::vector<int> firstLine;
  const char* begin = nullptr;
  const char* end = nullptr;
  int line = 1;
  while (reader.Next(begin, end)) {
    const std::vector<ruvoLineBlocks::Block> blocks = ruvoLineBlocks::Cut(begin, end);
    // `line` moves on while the blocks are numbered, so the test for the file's first line uses
    // this copy.
    const int windowLine = line;
    if (parts.size() < blocks.size()) {
      parts.resize(blocks.size());
    }
    ruvoLineBlocks::ForEach(blocks.size(), [&](size_t b) {
      parts[b].Parse(blocks[b].Begin, blocks[b].End, skipFirstLine && windowLine == 1 && b == 0);
    });

    // Rows and lines before each block; the first block in error ends the
    // read after the rows ahead of its error.
    firstRow.assign(blocks.size(), 0);
    firstLine.assign(blocks.size(), 0);
    // On an error this becomes the faulty block plus one, and lastRows says how many of that
    // block's rows still come ahead of the error.
    size_t blocksToDeliver = blocks.size();
    size_t lastRows = 0;
    bool failed = false;
    for (size_t b = 0; b < blocks.size(); ++b) {
      BlockRows& part = parts[b];
      firstRow[b] = rows;
      firstLine[b] = line;
      // Each block has compared widths only within itself, so blocks are compared with one another
      // here. The fault is at the block's first row, ahead of an error found further down in it,
      // so none of its rows is delivered.
      if (part.Rows() > 0 && columns != 0 && part.width != columns) {
        error = MatrixError();
        error.line = line + part.lines.front();
        error.reason = "the row holds " + std::to_string(part.width) + " numbers instead of " +
                       std::to_string(columns);
        failed = true;
        blocksToDeliver = b + 1;
        lastRows = 0;
        break;
      }
      if (part.Rows() > 0 && columns == 0) {
        columns = part.width;
      }
      rows += part.Rows();
      if (part.failed) {
        error = part.error;
        error.line += line;
        failed = true;
        blocksToDeliver = b + 1;
        lastRows = part.Rows();
        break;
      }
      // Added in 64 bits and held at INT_MAX, so the number stops growing in an enormous file
      // instead of overflowing.
      line = std::min<int64_t>(static_cast<int64_t>(line) + part.lineCount, INT_MAX);
    }

    auto deliver = [&](size_t b) {
      BlockRows& part = parts[b];
      // The faulty block delivers only the rows ahead of its fault; the blocks before it deliver
      // in full.
      const size_t count = b + 1 == blocksToDeliver && failed ? lastRows : part.Rows();
      for (size_t r = 0; r < count; ++r) {
        const int at = static_cast<int>(
          std::min<int64_t>(static_cast<int64_t>(firstLine[b]) + part.lines[r], INT_MAX));
        if (!onRow(
              firstRow[b] + r, part.values.data() + r * part.width, part.width, at, part.failure)) {
          part.stopped = true;
          part.stoppedRow = r;
          return;
        }
      }
    };
    // In parallel, blocks after a refusing one still run, so a consumer may be given rows beyond
    // the one it refused. In row order the loop ends after the block that stopped.
    if (parallelRows) {
      ruvoLineBlocks::ForEach(blocksToDeliver, deliver);
    } else {
      for (size_t b = 0; b < blocksToDeliver && !(b > 0 && parts[b - 1].stopped); ++b) {
        deliver(b);
      }
    }
    // Walks the blocks in file order, so the earliest refusal wins even if a later block hit its
    // own first. This precedes the test of `failed`, because delivered rows lie ahead of the parse
    // error.
    for (size_t b = 0; b < blocksToDeliver; ++b) {
      if (parts[b].stopped) {
        error = MatrixError();
        error.line = firstLine[b] + parts[b].lines[parts[b].stoppedRow];
        error.stopped = true;
        failure = std::move(parts[b].failure);
        rows = firstRow[b] + parts[b].stoppedRow;
        return false;
      }
    }
    if (failed) {
      return false;
    }
  }
  // Next returns false at the end of the file as well as on a read error; this tells them apart.
  if (reader.Failed()) {
    error.line = line;
    error.reason = "read error";
    return false;
  }
  if (columns == 0) {
    // `line` is the number the next line would have, so one less is the last line: three blank
    // lines leave it at 4 and report 3.
    error.line = line - 1;
    error.reason = "no numbers found";
    return false;
  }
  return true;
}

// A numeric text file for the row readers. A regular file is read in
// blocks on the worker threads (ruvoLineBlocks::BlockFile): their rows and
// lines are counted first, so that every block then knows the index of its
// first row and the number of its first line, and the blocks are parsed
// and their rows handed on in one pass. Any other file is read in windows.
class RowFile
{
public:
  explicit RowFile(const std::string& fileName)
    : m_FileName(fileName)
  {
  }
  const std::string& FileName() const { return m_FileName; }

  // Opens the file, and counts the rows and lines of the blocks of a
  // regular one; false when it cannot be opened.
  bool Open()
  {
    // Count, Parse and FirstLineIsText each call Open, so the file is opened and counted once and
    // later calls repeat the first answer.
    if (m_Opened) {
      return !m_OpenFailed;
    }
    m_Opened = true;
    if (!ruvoLineBlocks::GetReadInBlocks() || !m_File.Open(m_FileName)) {
      // Opened here just to learn whether it can be read; CountLines and ParseRows open the file
      // again for themselves.
      ruvoLineBlocks::Reader reader;
      m_OpenFailed = !reader.Open(m_FileName);
      return !m_OpenFailed;
    }
    m_InBlocks = true;
    const size_t count = m_File.GetNumberOfBlocks();
    // Block b stores its count at b + 1, so the running sum below leaves at [b] what lies before
    // block b, and the total at the end. Counts 3, 5 and 2 become 0, 3, 8, 10.
    m_RowsBefore.assign(count + 1, 0);
    m_LinesBefore.assign(count + 1, 0);
    // A read error does not make Open fail. It is kept for ParseBlocks, which reports it with the
    // line at which the failed block starts.
    m_ReadFailed = !m_File.ForEach(
      [&](size_t b, const char* begin, const char* end) {
        CountBlock(begin, end, m_RowsBefore[b + 1], m_LinesBefore[b + 1]);
        // Only block 0 enters here, so a single worker sets m_FirstLineIsText and no lock is
        // needed.
        if (b == 0 && begin < end) {
          std::vector<double> values;
          MatrixError error;
          m_FirstLineIsText =
            !ParseLine(begin, ruvoLineBlocks::LineEnd(begin, end), 1, values, error) &&
            error.notANumber;
        }
      },
      m_FailedBlock);
    for (size_t b = 0; b < count; ++b) {
      m_RowsBefore[b + 1] += m_RowsBefore[b];
      m_LinesBefore[b + 1] += m_LinesBefore[b];
    }
    return true;
  }

  // Number of lines that hold more than blanks (the rows, and a header
  // line if there is one); false when the file cannot be opened.
  bool Count(size_t& rows)
  {
    if (!Open()) {
      return false;
    }
    if (m_InBlocks) {
      // Includes a header line, so callers use it for room and take the true number of rows from
      // Parse.
      rows = m_RowsBefore.back();
      return true;
    }
    return CountLines(m_FileName, rows);
  }

  // ParseRows for this file, in its blocks when it has them (rows handed
  // on in parallel).
  template<class OnRow>
  bool Parse(bool skipFirstLine,
             OnRow& onRow,
             size_t& rows,
             size_t& columns,
             MatrixError& error,
             RowFailure& failure)
  {
    if (!Open()) {
      error.cannotOpen = true;
      error.reason = "cannot be opened";
      return false;
    }
    if (!m_InBlocks) {
      return ParseRows(m_FileName, skipFirstLine, true, onRow, rows, columns, error, failure);
    }
    return ParseBlocks(skipFirstLine, onRow, rows, columns, error, failure);
  }

  // Whether the first line holds a field that is not a number (a text
  // header), known before the rows are read; false when that cannot be
  // told so (the file is read in windows).
  bool FirstLineIsText() { return Open() && m_InBlocks && m_FirstLineIsText; }

private:
  // What a block found: the width of its rows, and its first fault.
  struct BlockResult
  {
    // 0 means the block held no row and takes no part in the comparison of widths.
    size_t width = 0;
    // The line reported when this block's width differs from that of the blocks before it.
    int firstRowLine = 0;
    bool failed = false;
    MatrixError error;
    bool stopped = false;
    RowFailure failure;
  };

  // Lines are counted in 64 bits but reported as int, so larger numbers are held at INT_MAX.
  static int LineNumber(int64_t line) { return static_cast<int>(std::min<int64_t>(line, INT_MAX)); }

  template<class OnRow>
  bool ParseBlocks(bool skipFirstLine,
                   OnRow& onRow,
                   size_t& rows,
                   size_t& columns,
                   MatrixError& error,
                   RowFailure& failure)
  {
    rows = 0;
    columns = 0;
    const size_t count = m_File.GetNumberOfBlocks();
    // The skipped first line is a row of the count (it holds a field).
    const size_t skipped = skipFirstLine && count > 0 ? 1 : 0;
    // One result for each block, written only by the worker that parses it and read after ForEach
    // returns.
    std::vector<BlockResult> results(count);
    size_t failedBlock = count;
    // Rows go to onRow before widths are compared across blocks, so a consumer can be given rows
    // of differing widths and must check `columns` itself before it reads a row.
    const bool read = !m_ReadFailed && m_File.ForEach(
                                         [&](size_t b, const char* p, const char* end) {
                                           ParseBlock(b, p, end, skipped, onRow, results[b]);
                                         },
                                         failedBlock);
    if (!read) {
      // If the count already hit a read error nothing was parsed, and the block that failed then
      // is taken. Otherwise it is the one ForEach reported now.
      failedBlock = std::min(failedBlock, m_ReadFailed ? m_FailedBlock : count);
    }

    // The first fault in the file is the one reported.
    for (size_t b = 0; b < count; ++b) {
      // Tested ahead of the block's result, which is incomplete or empty after a failed read.
      // Faults of earlier blocks have already returned by this point.
      if (b == failedBlock) {
        error = MatrixError();
        error.line = LineNumber(static_cast<int64_t>(m_LinesBefore[b]) + 1);
        error.reason = "read error";
        return false;
      }
      const BlockResult& result = results[b];
      if (result.width > 0 && columns != 0 && result.width != columns) {
        error = MatrixError();
        error.line = result.firstRowLine;
        error.reason = "the row holds " + std::to_string(result.width) + " numbers instead of " +
                       std::to_string(columns);
        return false;
      }
      if (result.width > 0 && columns == 0) {
        columns = result.width;
      }
      if (result.failed) {
        error = result.error;
        return false;
      }
      if (result.stopped) {
        error = MatrixError();
        error.stopped = true;
        failure = result.failure;
        return false;
      }
    }
    // Taken from the count, which is exact here: ParseBlock fails a block that holds more or fewer
    // rows than were counted.
    rows = m_RowsBefore.back() - skipped;
    if (columns == 0) {
      error.line = LineNumber(static_cast<int64_t>(m_LinesBefore.back()) + 1) - 1;
      error.reason = "no numbers found";
      return false;
    }
    return true;
  }

  // Parses the rows of block `b`, [p, end), and hands them on.
  template<class OnRow>
  void ParseBlock(size_t b,
                  const char* p,
                  const char* end,
                  size_t skipped,
                  OnRow& onRow,
                  BlockResult& result) const
  {
    // The header sits in block 0, so later blocks move down by one. With a header and counts of 4
    // and 5, block 0 fills rows 0 to 2 and block 1 starts at 4 - 1 = 3.
    size_t row = m_RowsBefore[b] - (b > 0 ? skipped : 0);
    int64_t line = static_cast<int64_t>(m_LinesBefore[b]) + 1;
    std::vector<double> values;
    values.reserve(32);
    // The skipped line still advances `line`, so that messages name the true line of the file.
    if (b == 0 && skipped != 0 && p < end) {
      const char* nl = ruvoLineBlocks::LineEnd(p, end);
      p = nl < end ? nl + 1 : end;
      ++line;
    }
    // The rows counted in this block: a block holding others (the file
    // changed since) fails rather than write where other rows go.
    const size_t last = m_RowsBefore[b + 1] - skipped;
    // Records the mismatch as an ordinary parse failure, so it is ranked by file position with the
    // other faults.
    auto changed = [&](int at) {
      result.error.line = at;
      result.error.reason = "the file changed while it was read";
      result.failed = true;
    };
    for (; p < end; ++line) {
      const char* nl = ruvoLineBlocks::LineEnd(p, end);
      const int at = LineNumber(line);
      values.clear();
      // Gets the line of the file directly, so unlike in ParseRows nothing is added to the error
      // later.
      if (!ParseLine(p, nl, at, values, result.error)) {
        result.failed = true;
        return;
      }
      const size_t n = values.size();
      if (n > 0) {
        // Must come before onRow: the consumer writes at `row`, and an index from `last` on
        // belongs to the next block or lies past the arrays.
        if (row >= last) {
          changed(at);
          return;
        }
        if (result.width == 0) {
          result.width = n;
          result.firstRowLine = at;
        } else if (n != result.width) {
          result.error.line = at;
          result.error.reason = "the row holds " + std::to_string(n) + " numbers instead of " +
                                std::to_string(result.width);
          result.failed = true;
          return;
        }
        if (!onRow(row, values.data(), n, at, result.failure)) {
          result.stopped = true;
          return;
        }
        ++row;
      }
      p = nl < end ? nl + 1 : end;
    }
    // Fewer rows than counted would leave entries of the consumer's arrays unfilled while the
    // total still included them.
    if (row != last) {
      changed(LineNumber(line - 1));
    }
  }

  std::string m_FileName;
  ruvoLineBlocks::BlockFile m_File;
  bool m_Opened = false;
  bool m_OpenFailed = false;
  // False means the block counts are empty and both Count and Parse go through the windowed
  // readers.
  bool m_InBlocks = false;
  bool m_ReadFailed = false;
  // Has a meaning only while m_ReadFailed is set.
  size_t m_FailedBlock = 0;
  bool m_FirstLineIsText = false;
  // One entry more than there are blocks: the rows ahead of each block, then the total.
  // m_LinesBefore is laid out the same way and includes blank lines.
  std::vector<size_t> m_RowsBefore;
  std::vector<size_t> m_LinesBefore;
};

// Logs the first thing that went wrong in reading `fileName`.
void LogRowsError(const std::string& fileName, const MatrixError& error, const RowFailure& failure)
{
  // A refused row carries the consumer's own code and a message that already names file and line;
  // other faults get their text put together here.
  if (error.stopped) {
    ruvoLogError(kSource, failure.code, failure.message.c_str());
  } else {
    const std::string text =
      error.cannotOpen ? "Cannot open " + fileName
                       : fileName + ", line " + std::to_string(error.line) + ": " + error.reason;
    ruvoLogError(kSource, 232, text.c_str());
  }
}

// ParseRows, read once more without its first line when that line is a
// text header. Logs the first thing that went wrong.
template<class OnRow>
bool ReadRows(const std::string& fileName,
              OnRow&& onRow,
              size_t& rows,
              size_t& columns,
              bool parallelRows = true)
{
  MatrixError error;
  RowFailure failure;
  bool ok = ParseRows(fileName, false, parallelRows, onRow, rows, columns, error, failure);
  if (!ok && error.line == 1 && error.notANumber) {
    error = MatrixError();
    ok = ParseRows(fileName, true, parallelRows, onRow, rows, columns, error, failure);
  }
  if (!ok) {
    LogRowsError(fileName, error, failure);
  }
  return ok;
}

// The same for a RowFile, its rows handed on in parallel. The header of a
// file read in blocks is known before its rows are read.
template<class OnRow>
bool ReadRows(RowFile& file, OnRow&& onRow, size_t& rows, size_t& columns)
{
  MatrixError error;
  RowFailure failure;
  const bool header = file.FirstLineIsText();
  bool ok = file.Parse(header, onRow, rows, columns, error, failure);
  // Reached for files read in windows, where FirstLineIsText answers false whatever the first line
  // holds.
  if (!ok && !header && error.line == 1 && error.notANumber) {
    error = MatrixError();
    ok = file.Parse(true, onRow, rows, columns, error, failure);
  }
  if (!ok) {
    LogRowsError(file.FileName(), error, failure);
  }
  return ok;
}

// `value` as an int when it is a whole number that fits a 32-bit int.
bool ToInt(double value, int& out)
{
  // The range is tested before the cast, since converting a double outside the range of int is
  // undefined. Written as a negated condition it refuses NaN as well, for which both comparisons
  // are false. 7.0 gives 7, while 2.5 and 3000000000 are refused.
  if (!(value >= static_cast<double>(INT_MIN) && value <= static_cast<double>(INT_MAX)) ||
      std::trunc(value) != value) {
    return false;
  }
  out = static_cast<int>(value);
  return true;
}

// Huge pages for the arrays of `cells` cells about to be filled (the
// connectivity of `nodes` nodes a cell, when given).
template<class Lines>
void AdviseHugePages(size_t cells,
                     int nodes,
                     vtkIdType* conn,
                     vtkIdType* offset,
                     int* ids,
                     int* materials,
                     Lines& lines)
{
  // Called before the arrays are written, because the choice of page size takes effect when memory
  // is first touched.
  ruvoAdviseHugePages(conn, cells * static_cast<size_t>(nodes) * sizeof(vtkIdType));
  ruvoAdviseHugePages(offset, (cells + 1) * sizeof(vtkIdType));
  ruvoAdviseHugePages(ids, cells * sizeof(int));
  ruvoAdviseHugePages(materials, cells * sizeof(int));
  // The address of the first element is formed only when there is one.
  ruvoAdviseHugePages(cells > 0 ? &lines[0] : nullptr, cells * sizeof(int));
}

std::string Location(const std::string& fileName, int line)
{
  return fileName + ", line " + std::to_string(line);
}
} // namespace

ruvoVMEMeshAnsysTextImporter::ruvoVMEMeshAnsysTextImporter() = default;

ruvoVMEMeshAnsysTextImporter::~ruvoVMEMeshAnsysTextImporter()
{
  if (m_Mesh) {
    m_Mesh->UnRegister(nullptr);
    m_Mesh = nullptr;
  }
  m_NodeIndexTable.clear();
  m_NodeIndexMap.clear();
}

// Returns 0 on success and 1 on failure. The new grid is local, so a failed read leaves the data
// of an existing m_Mesh as it was.
int ruvoVMEMeshAnsysTextImporter::Read()
{
  vtkNew<vtkUnstructuredGrid> readGrid;
  readGrid->Initialize();
  // ReadElementRow adds to this counter, and a read that broke off may have left it above zero.
  m_DroppedNodes = 0;

  // Must precede the elements: it fills the id lookup and gives the grid the points to which
  // dropped midside nodes are appended.
  if (ParseNodesFile(readGrid) != 0) {
    return 1;
  }
  // Files given through SetElementsFiles take precedence; a single file has its element type
  // detected from its columns.
  if ((m_ElementsFiles.empty() ? ParseElementsFile(readGrid) : ParseElementsFiles(readGrid)) != 0) {
    return 1;
  }
  if (!m_MaterialsMissing && ParseMaterialsFile(readGrid, m_MaterialsFileName) != 0) {
    return 1;
  }

  vtkSmartPointer<vtkUnstructuredGrid> result;
  if (m_MaterialsMissing) {
    ruvoLogMessage("Materials file not found! Not building attribute data from materials info...");
    result = readGrid.GetPointer();
  } else {
    ruvoLogMessage("Materials file found. Building mesh attribute data from materials info...");
    result = vtkSmartPointer<vtkUnstructuredGrid>::New();
    // Also the place where cells naming an undefined material are found, so the import fails
    // before the mesh is changed.
    if (FEMDataToCellData(readGrid, result) != 0) {
      return 1;
    }
  }

  // A second Read on the same importer replaces the data of the mesh made by the first.
  if (!m_Mesh) {
    m_Mesh = ruvoVMEMesh::New();
    m_Mesh->Register(nullptr);
    m_Mesh->GetTagArray()->SetTag("VME_NATURE", "NATURAL", RUVO_STRING_TAG);
    m_Mesh->SetName("imported mesh");
  }
  if (m_Mesh->SetData(result.GetPointer(), 0.0, ruvoVMEGeneric::VME_DETACH_DATA) != 0) {
    ruvoLogError(kSource, 140, "The mesh refused the grid read from the text files.");
    return 1;
  }
  return 0;
}

int ruvoVMEMeshAnsysTextImporter::ReadMatrix(Table& table,
                                             const std::string& fileName,
                                             std::vector<int>* rowLines)
{
  // Filled apart from `table`, which therefore keeps its old contents if the read fails.
  // `rowLines` is cleared in either case.
  std::vector<double> values;
  if (rowLines) {
    rowLines->clear();
  }
  auto onRow = [&](size_t index, const double* row, size_t columns, int line, RowFailure&) {
    // Index 0 marks the start of a pass, so a second pass without the header does not append to a
    // first one.
    if (index == 0) {
      values.clear();
      if (rowLines) {
        rowLines->clear();
      }
    }
    values.insert(values.end(), row, row + columns);
    if (rowLines) {
      rowLines->push_back(line);
    }
    return true;
  };
  size_t rows = 0, columns = 0;
  // The last argument asks for rows in order on this thread: the consumer appends to vectors and
  // ignores the index apart from 0, so parallel calls would mix up the rows.
  if (!ReadRows(fileName, onRow, rows, columns, false)) {
    return -1;
  }
  table.Rows = rows;
  table.Columns = columns;
  table.Values = std::move(values);
  return 0;
}

int ruvoVMEMeshAnsysTextImporter::LookupNode(int64_t nodeId) const
{
  // ParseNodesFile fills either the table or the map, so an empty table means the ids were spread
  // too widely for one.
  if (!m_NodeIndexTable.empty()) {
    // With ids starting at 100, id 103 looks at entry 3. Ids in a gap find the -1 the table was
    // filled with, the same answer as for ids outside it.
    const int64_t k = nodeId - m_NodeIdOffset;
    return (k >= 0 && k < static_cast<int64_t>(m_NodeIndexTable.size())) ? m_NodeIndexTable[k] : -1;
  }
  const auto it = m_NodeIndexMap.find(static_cast<int>(nodeId));
  return it == m_NodeIndexMap.end() ? -1 : it->second;
}

int ruvoVMEMeshAnsysTextImporter::ParseNodesFile(vtkUnstructuredGrid* grid)
{
  if (m_NodesFileName.empty()) {
    ruvoLogMessage("Nodes filename not specified!");
    return -1;
  }
  const std::string wrongFile = "Wrong Node file! File:" + m_NodesFileName + "\n";
  RowFile file(m_NodesFileName);
  // An upper bound: a header line is included, and the arrays are cut to the true number of rows
  // after the read.
  size_t lines = 0;
  if (!file.Count(lines)) {
    ruvoLogError(kSource, 276, ("Cannot open " + m_NodesFileName).c_str());
    ruvoLogError(kSource, 277, wrongFile.c_str());
    return -1;
  }
  // Point indices are ints.
  if (lines > static_cast<size_t>(INT_MAX)) {
    ruvoLogError(kSource, 281, (m_NodesFileName + ": more rows than a mesh can hold.").c_str());
    ruvoLogError(kSource, 282, wrongFile.c_str());
    return -1;
  }

  // Sized in full before the read, because the workers write through raw pointers and nothing may
  // reallocate meanwhile.
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  points->SetNumberOfPoints(static_cast<vtkIdType>(lines));
  double* xyz = static_cast<double*>(points->GetVoidPointer(0));
  ruvoAdviseHugePages(xyz, lines * 3 * sizeof(double));
  vtkNew<vtkIntArray> ids;
  ids->SetName("Id");
  ids->SetNumberOfValues(static_cast<vtkIdType>(lines));
  int* idValues = ids->GetPointer(0);
  ruvoAdviseHugePages(idValues, lines * sizeof(int));
  // Runs on several threads at once. It writes only to the entries of row `i`, which no other call
  // shares.
  auto onRow = [&](size_t i, const double* row, size_t columns, int line, RowFailure& failure) {
    // Also guards the reads of row[1] to row[3] below. Columns beyond the fourth are accepted and
    // ignored.
    if (columns < 4) {
      failure = { 291,
                  m_NodesFileName + ", line " + std::to_string(line) +
                    ": every row needs a node id and three coordinates." };
      return false;
    }
    int id = 0;
    if (!ToInt(row[0], id)) {
      failure = {
        298, m_NodesFileName + ", line " + std::to_string(line) + ": the node id is out of range."
      };
      return false;
    }
    xyz[3 * i] = row[1];
    xyz[3 * i + 1] = row[2];
    xyz[3 * i + 2] = row[3];
    idValues[i] = id;
    return true;
  };
  size_t count = 0, columns = 0;
  if (!ReadRows(file, onRow, count, columns)) {
    ruvoLogError(kSource, 313, wrongFile.c_str());
    return -1;
  }
  const int rows = static_cast<int>(count);
  // Cuts off the room counted for a header line; left in, it would become points with undefined
  // coordinates.
  points->SetNumberOfPoints(rows);
  ids->SetNumberOfValues(rows);
  points->Modified();
  int64_t minId = 0, maxId = 0;
  if (rows > 0) {
    // The values may have moved when the array shrank to the rows read.
    const int* read = ids->GetPointer(0);
    const auto range = std::minmax_element(read, read + rows);
    minId = *range.first;
    maxId = *range.second;
  }

  // Later rows with the same id replace the mapping.
  m_NodeIndexTable.clear();
  m_NodeIndexMap.clear();
  // Computed in 64 bits, since ids from INT_MIN to INT_MAX span more than an int can hold.
  const int64_t span = maxId - minId + 1;
  // The table may be about four times as long as there are nodes. With 1000 nodes the limit is
  // 5024, so ids 1 to 5000 use the table and ids 1 to 6000 the map.
  if (rows > 0 && span <= 4 * static_cast<int64_t>(rows) + 1024) {
    m_NodeIdOffset = minId;
    m_NodeIndexTable.assign(static_cast<size_t>(span), -1);
    for (int i = 0; i < rows; ++i) {
      m_NodeIndexTable[ids->GetValue(i) - minId] = i;
    }
  } else {
    m_NodeIndexMap.reserve(rows);
    for (int i = 0; i < rows; ++i) {
      m_NodeIndexMap[ids->GetValue(i)] = i;
    }
  }

  grid->SetPoints(points);
  grid->GetPointData()->AddArray(ids);
  return 0;
}

// Sets kind, cell type, order and nodes per element from the width of one row and
// m_FirstNodeColumn, which the caller must set first. Returns -1 if the file cannot be opened and
// UNSUPPORTED_ELEMENT if no shape fits; callers test for both.
int ruvoVMEMeshAnsysTextImporter::DetectElementType()
{
  std::ifstream in(m_ElementsFileName);
  if (!in) {
    ruvoLogError(kSource, 300, ("File: " + m_ElementsFileName + " does not exist").c_str());
    m_ElementKind = UNSUPPORTED_ELEMENT;
    m_CellType = -1;
    m_ElementOrder = NO_ORDER;
    return -1;
  }
  // The first line that holds a number; one text header line is passed
  // over, as the table reader does. Its fields are counted as the table
  // reader reads them: a row holding a field that is no number keeps its
  // width, so that the row reader names the field and its line.
  int count = 0;
  bool headerSkipped = false;
  std::string line;
  std::vector<double> values;
  while (std::getline(in, line)) {
    if (line.size() > 999) {
      line.resize(999);
    }
    if (line.find_first_not_of(" \t\r") == std::string::npos) {
      continue;
    }
    const char* const end = line.data() + line.size();
    MatrixError error;
    values.clear();
    if (ParseLine(line.data(), end, 0, values, error)) {
      count = static_cast<int>(values.size());
      break;
    }
    // The line holds something that is no number, so its fields are counted one by one without
    // being converted, apart from the first.
    count = 0;
    bool firstIsNumber = false;
    for (const char* p = line.data(); p < end;) {
      if (IsBlank(*p)) {
        ++p;
        continue;
      }
      const char* token = p;
      while (p < end && !IsBlank(*p)) {
        ++p;
      }
      if (count == 0) {
        values.clear();
        // The first field decides: "Elem Mat N1" counts as a header, while "5 1 x 4" is a data row
        // with a bad field and keeps its width of 4.
        firstIsNumber = ParseLine(token, p, 0, values, error);
      }
      ++count;
    }
    // Only one header line is passed over, in step with ReadRows; a second line of text ends the
    // search with its own field count.
    if (!firstIsNumber && !headerSkipped) {
      headerSkipped = true;
      continue;
    }
    break;
  }

  // What is left after the id, and after the material if there is one: 10 fields with the first
  // node in column 2 make 8 nodes, a hexahedron.
  const int d = count - m_FirstNodeColumn;
  for (const ElementShape& shape : kShapes) {
    if (shape.nodes == d) {
      m_ElementKind = shape.kind;
      m_CellType = shape.cellType;
      m_NodesPerElement = shape.nodes;
      m_ElementOrder = shape.order;
      return m_ElementKind;
    }
  }
  ruvoLogError(
    kSource, 344, ("Element type with " + std::to_string(d) + " not supported!").c_str());
  m_ElementKind = UNSUPPORTED_ELEMENT;
  m_CellType = -1;
  m_ElementOrder = NO_ORDER;
  return m_ElementKind;
}

// Turns one row into a cell: column 0 is the id, column 1 the material if wanted, and `nodes` node
// ids start at `first`. The caller must have checked the width of the row. `codes` gives the log
// codes for a bad id, a bad material and an unknown node, in that order.
bool ruvoVMEMeshAnsysTextImporter::ReadElementRow(const double* row,
                                                  int first,
                                                  int nodes,
                                                  const std::string& fileName,
                                                  int line,
                                                  const int codes[3],
                                                  int& id,
                                                  int* material,
                                                  vtkIdType* cell,
                                                  int& code,
                                                  std::string& message) const
{
  auto where = [&]() { return Location(fileName, line); };
  int elementId = 0;
  if (!ToInt(row[0], elementId)) {
    code = codes[0];
    message = where() + ": the element id is out of range.";
    return false;
  }
  id = elementId;
  if (material != nullptr && !ToInt(row[1], *material)) {
    code = codes[1];
    message = where() + ": the material id is out of range.";
    return false;
  }
  // If dropped nodes are not allowed, every place counts as a corner, and a 0 is then looked up
  // like any other id.
  const int corners = m_DroppedMidsideNodes ? CornerCount(nodes) : nodes;
  for (int k = 0; k < nodes; ++k) {
    const double value = row[first + k];
    // A 0 stands for a dropped node only beyond the corners: places 8 to 19 of a 20 node element.
    // A corner of 0 goes to the lookup and fails unless the nodes file defines node 0.
    if (value == 0.0 && k >= corners) {
      // Placed by PlaceDroppedNodes once every cell is read.
      cell[k] = -1;
      ++m_DroppedNodes;
      continue;
    }
    int nodeId = 0;
    // Fractions and values beyond an int are no node ids, so they end in the same message as an
    // unknown node.
    const int point = ToInt(value, nodeId) ? LookupNode(nodeId) : -1;
    if (point < 0) {
      char number[64];
      // Printed from the double, so that a value such as 12.5 shows up as it was read and not cut
      // to a whole number.
      std::snprintf(number, sizeof(number), "%.16g", value);
      code = codes[2];
      message = where() + ": element " + std::to_string(elementId) + " names node " + number +
                ", which the nodes file " + m_NodesFileName + " does not define.";
      return false;
    }
    cell[k] = point;
  }
  return true;
}

int ruvoVMEMeshAnsysTextImporter::ParseElementsFile(vtkUnstructuredGrid* grid)
{
  if (m_ElementsFileName.empty()) {
    ruvoLogMessage("Elements filename not specified!");
    return -1;
  }
  // Column 0 is the element id; with a materials table column 1 is the material, which moves the
  // nodes to column 2.
  m_FirstNodeColumn = m_MaterialsMissing ? 1 : 2;
  int kind = DetectElementType();
  if (kind == -1 || kind == UNSUPPORTED_ELEMENT) {
    if (m_FirstNodeColumn == 2) {
      return -1;
    }
    // Without a materials table the file may still carry a material column.
    m_FirstNodeColumn = 2;
    // No two node counts in kShapes differ by one, so a width fits only one of the two layouts.
    // Ten columns would be 9 nodes in the first try, which no shape has, and are 8 nodes in this
    // one; the material column is then not read.
    kind = DetectElementType();
    if (kind == -1 || kind == UNSUPPORTED_ELEMENT) {
      return -1;
    }
  }

  const std::string wrongFile = "Wrong Elements file! File:" + m_ElementsFileName + "\n";
  RowFile file(m_ElementsFileName);
  size_t lines = 0;
  if (!file.Count(lines)) {
    ruvoLogError(kSource, 386, wrongFile.c_str());
    return -1;
  }
  const int npe = m_NodesPerElement;
  const int first = m_FirstNodeColumn;
  const bool withMaterials = !m_MaterialsMissing;

  // Room for one cell per counted line, a header included; workers fill it by row index and it is
  // cut to size afterwards.
  vtkNew<vtkIdTypeArray> offsets;
  offsets->SetNumberOfValues(static_cast<vtkIdType>(lines) + 1);
  vtkNew<vtkIdTypeArray> connectivity;
  connectivity->SetNumberOfValues(static_cast<vtkIdType>(lines) * npe);
  vtkNew<vtkIntArray> ids;
  ids->SetName("Id");
  ids->SetNumberOfValues(static_cast<vtkIdType>(lines));
  vtkNew<vtkIntArray> materials;
  materials->SetName("Material");
  if (withMaterials) {
    materials->SetNumberOfValues(static_cast<vtkIdType>(lines));
  }
  m_ElementLines.Allocate(lines);

  vtkIdType* conn = connectivity->GetPointer(0);
  vtkIdType* offset = offsets->GetPointer(0);
  int* idValues = ids->GetPointer(0);
  int* materialValues = withMaterials ? materials->GetPointer(0) : nullptr;
  AdviseHugePages(lines, npe, conn, offset, idValues, materialValues, m_ElementLines);
  auto where = [&](int line) { return m_ElementsFileName + ", line " + std::to_string(line); };
  auto onRow = [&](size_t r, const double* row, size_t columns, int line, RowFailure& failure) {
    // Keeps ReadElementRow from reading past the row, and from writing a cell wider than the npe
    // places reserved for it.
    if (static_cast<int>(columns) != first + npe) {
      failure = { 414,
                  where(line) + ": the row holds " +
                    std::to_string(static_cast<int>(columns) - first) +
                    " node columns, the first line " + std::to_string(npe) + "." };
      return false;
    }
    // Kept after the read so that FEMDataToCellData can name the line of a cell with an unknown
    // material.
    m_ElementLines[r] = line;
    offset[r] = static_cast<vtkIdType>(r) * npe;
    static const int codes[] = { 424, 431, 443 };
    return ReadElementRow(row,
                          first,
                          npe,
                          m_ElementsFileName,
                          line,
                          codes,
                          idValues[r],
                          withMaterials ? &materialValues[r] : nullptr,
                          conn + static_cast<vtkIdType>(r) * npe,
                          failure.code,
                          failure.message);
  };
  size_t count = 0, columns = 0;
  if (!ReadRows(file, onRow, count, columns)) {
    ruvoLogError(kSource, 455, wrongFile.c_str());
    return -1;
  }
  const vtkIdType rows = static_cast<vtkIdType>(count);
  m_ElementLines.Shrink(count);
  offsets->SetNumberOfValues(rows + 1);
  // Rows write only where they start, so the closing offset is set here: three cells of 8 nodes
  // give 0, 8, 16 and 24.
  offsets->SetValue(rows, rows * npe);
  connectivity->SetNumberOfValues(rows * npe);
  ids->SetNumberOfValues(rows);
  if (withMaterials) {
    materials->SetNumberOfValues(rows);
  }

  // Must run before the cells are built, while dropped nodes are still -1 in the connectivity. The
  // pointers are fetched anew, since shrinking may have moved the arrays.
  if (PlaceDroppedNodes(
        grid, connectivity->GetPointer(0), offsets->GetPointer(0), count, ids->GetPointer(0)) !=
      0) {
    return -1;
  }
  vtkNew<vtkCellArray> cells;
  cells->SetData(offsets, connectivity);
  grid->SetCells(m_CellType, cells);
  grid->GetCellData()->AddArray(ids);
  if (!m_MaterialsMissing) {
    grid->GetCellData()->AddArray(materials);
  }
  return 0;
}

// Midside nodes follow the corners in VTK order, so this is also the first place that may be
// dropped. Linear shapes return their full node count and thus have none.
int ruvoVMEMeshAnsysTextImporter::CornerCount(int nodes)
{
  switch (nodes) {
    case 10:
      return 4;
    case 13:
      return 5;
    case 15:
      return 6;
    case 20:
      return 8;
    default:
      return nodes;
  }
}

// Replaces each -1 in the connectivity by a new point halfway between the two corners of its edge.
// Runs on one thread, as it appends to the points and ids of the grid.
int ruvoVMEMeshAnsysTextImporter::PlaceDroppedNodes(vtkUnstructuredGrid* grid,
                                                    vtkIdType* conn,
                                                    const vtkIdType* offset,
                                                    size_t cells,
                                                    const int* elementIds)
{
  if (m_DroppedNodes == 0) {
    return 0;
  }
  m_DroppedNodes = 0;
  // The corners of each midside place, in VTK order.
  static const int tetra[][2] = { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 0, 3 }, { 1, 3 }, { 2, 3 } };
  static const int pyramid[][2] = { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 },
                                    { 0, 4 }, { 1, 4 }, { 2, 4 }, { 3, 4 } };
  static const int wedge[][2] = { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 3, 4 }, { 4, 5 },
                                  { 5, 3 }, { 0, 3 }, { 1, 4 }, { 2, 5 } };
  static const int hexahedron[][2] = { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 }, { 4, 5 }, { 5, 6 },
                                       { 6, 7 }, { 7, 4 }, { 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 } };
  vtkPoints* points = grid->GetPoints();
  vtkIntArray* ids = vtkIntArray::SafeDownCast(grid->GetPointData()->GetArray("Id"));
  if (points == nullptr || ids == nullptr) {
    return -1;
  }
  // New nodes get ids above the largest one read, and at least 1. Kept in 64 bits so that passing
  // INT_MAX can be noticed.
  int64_t next = 1;
  for (vtkIdType p = 0; p < ids->GetNumberOfValues(); ++p) {
    next = std::max<int64_t>(next, static_cast<int64_t>(ids->GetValue(p)) + 1);
  }
  // Points from this index on are the ones made here, which is how they are marked at the end.
  const vtkIdType existing = points->GetNumberOfPoints();
  // Elements sharing an edge share the new point too; without this each would get its own, and the
  // mesh would come apart along that edge.
  std::map<std::pair<vtkIdType, vtkIdType>, vtkIdType> made;
  for (size_t c = 0; c < cells; ++c) {
    const vtkIdType begin = offset[c];
    const int nodes = static_cast<int>(offset[c + 1] - begin);
    const int corners = CornerCount(nodes);
    const int(*edges)[2] = nodes == 10   ? tetra
                           : nodes == 13 ? pyramid
                           : nodes == 15 ? wedge
                           : nodes == 20 ? hexahedron
                                         : nullptr;
    for (int k = corners; edges != nullptr && k < nodes; ++k) {
      vtkIdType& point = conn[begin + k];
      if (point >= 0) {
        continue;
      }
      // Both ends are valid point indices, because ReadElementRow stores -1 only beyond the
      // corners. In a 20 node element place 16 uses entry 16 - 8 = 8, the edge from corner 0 to
      // corner 4.
      const vtkIdType a = conn[begin + edges[k - corners][0]];
      const vtkIdType b = conn[begin + edges[k - corners][1]];
      // Neighbours may run along an edge in opposite directions, so the smaller index goes first:
      // 7 to 3 and 3 to 7 both become (3, 7).
      const auto key = std::make_pair(std::min(a, b), std::max(a, b));
      const auto found = made.find(key);
      if (found != made.end()) {
        point = found->second;
        continue;
      }
      // The "Id" array holds ints, so a larger id could not be stored.
      if (next > INT_MAX) {
        ruvoLogError(kSource,
                     610,
                     ("Element " + std::to_string(elementIds[c]) +
                      " drops a midside node, and no node id above the largest is left for it.")
                       .c_str());
        return -1;
      }
      double x[3], y[3];
      points->GetPoint(a, x);
      points->GetPoint(b, y);
      point =
        points->InsertNextPoint(0.5 * (x[0] + y[0]), 0.5 * (x[1] + y[1]), 0.5 * (x[2] + y[2]));
      // Added together with the point, so that "Id" keeps one value for each point.
      ids->InsertNextValue(static_cast<int>(next++));
      made.emplace(key, point);
    }
  }
  // One flag per point: 1 for those made here, 0 for those from the nodes file. The array exists
  // only when a node was dropped.
  vtkNew<vtkUnsignedCharArray> dropped;
  dropped->SetName(DroppedNodesArrayName());
  dropped->SetNumberOfValues(points->GetNumberOfPoints());
  for (vtkIdType p = 0; p < points->GetNumberOfPoints(); ++p) {
    dropped->SetValue(p, p < existing ? 0 : 1);
  }
  grid->GetPointData()->AddArray(dropped);
  points->Modified();
  return 0;
}

// Knows the 5, 13 and 15 node shapes that kShapes lacks; -1 means no cell type has that many nodes
// here.
int ruvoVMEMeshAnsysTextImporter::CellTypeOfNodeCount(int nodes)
{
  switch (nodes) {
    case 4:
      return VTK_TETRA;
    case 5:
      return VTK_PYRAMID;
    case 6:
      return VTK_WEDGE;
    case 8:
      return VTK_HEXAHEDRON;
    case 10:
      return VTK_QUADRATIC_TETRA;
    case 13:
      return VTK_QUADRATIC_PYRAMID;
    case 15:
      return VTK_QUADRATIC_WEDGE;
    case 20:
      return VTK_QUADRATIC_HEXAHEDRON;
    default:
      return -1;
  }
}

// `order` holds for each cell, in grid order, the index of the file its row comes from. It may be
// empty only when there is one file, whose rows are then the cells in turn. An empty `files` sends
// Read back to the single-file path.
void ruvoVMEMeshAnsysTextImporter::SetElementsFiles(std::vector<ElementsFile> files,
                                                    std::vector<unsigned char> order)
{
  m_ElementsFiles = std::move(files);
  m_ElementFileOrder = std::move(order);
  m_ElementsFileName = m_ElementsFiles.empty() ? std::string() : m_ElementsFiles.front().FileName;
}

// Each file holds elements of one node count, and the order weaves their rows into one sequence of
// cells. Places are worked out before a row is read, so rows can be written in parallel straight
// to their cells.
int ruvoVMEMeshAnsysTextImporter::ParseElementsFiles(vtkUnstructuredGrid* grid)
{
  const std::vector<ElementsFile>& files = m_ElementsFiles;
  const std::vector<unsigned char>& order = m_ElementFileOrder;
  // An entry of the order is one byte, which can tell 256 files apart; the array of 256 row
  // counters below relies on this limit too.
  if (files.size() > 256 || (order.empty() && files.size() != 1)) {
    ruvoLogError(kSource, 480, "The elements files and the order of their cells do not agree.");
    return -1;
  }
  for (const ElementsFile& file : files) {
    if (file.NodesPerElement < 1 || file.FileName.empty()) {
      ruvoLogError(kSource, 484, ("Wrong Elements file! File:" + file.FileName).c_str());
      return -1;
    }
  }
  m_FirstNodeColumn = m_MaterialsMissing ? 1 : 2;
  m_NodesPerElement = files.front().NodesPerElement;
  m_CellType = files.front().CellType;
  m_ElementKind = UNSUPPORTED_ELEMENT;
  m_ElementOrder = NO_ORDER;
  // These members describe the first file only. A cell type that is not in the table leaves the
  // kind unsupported, but reading goes on.
  for (const ElementShape& shape : kShapes) {
    if (shape.cellType == m_CellType) {
      m_ElementKind = shape.kind;
      m_ElementOrder = shape.order;
    }
  }
  const int first = m_FirstNodeColumn;
  const bool withMaterials = !m_MaterialsMissing;

  // Cells and their offsets: from the order, or the rows of the one file.
  std::vector<std::unique_ptr<RowFile>> rowFiles;
  for (const ElementsFile& file : files) {
    rowFiles.push_back(std::make_unique<RowFile>(file.FileName));
  }
  size_t cells = order.size();
  if (order.empty() && !rowFiles.front()->Count(cells)) {
    ruvoLogError(kSource, 496, ("Cannot open " + files.front().FileName).c_str());
    return -1;
  }
  // The order in stretches of cells: for each, its cells of every file and
  // its nodes, so that offsets and the cell of every row follow from sums
  // over the stretches before it.
  const size_t stretch = 1 << 16;
  // Rounded up, so a shorter last stretch counts as well: 70000 cells make 2 stretches of up to
  // 65536.
  const size_t stretches = order.empty() ? 0 : (cells + stretch - 1) / stretch;
  std::vector<size_t> fileCells(stretches * files.size(), 0);
  std::vector<vtkIdType> nodesBefore(stretches + 1, 0);
  std::atomic<bool> unknownFile{ false };
  ruvoThreads::For(order.size(), stretch, [&](size_t begin, size_t end) {
    // begin / stretch is used as the number of the stretch, so each call has to cover exactly one,
    // starting at a multiple of it. Every stretch has its own row of counters, so the workers do
    // not share any.
    size_t* count = &fileCells[begin / stretch * files.size()];
    vtkIdType nodes = 0;
    for (size_t c = begin; c < end; ++c) {
      const size_t f = order[c];
      if (f >= files.size()) {
        // Only flagged here and logged once after the loop; the sums left incomplete are not used.
        unknownFile = true;
        return;
      }
      ++count[f];
      nodes += files[f].NodesPerElement;
    }
    // Stored one place on, so that the running sum below turns it into the nodes before each
    // stretch.
    nodesBefore[begin / stretch + 1] = nodes;
  });
  if (unknownFile) {
    ruvoLogError(kSource, 505, "The order of the cells names an elements file not given.");
    return -1;
  }
  std::vector<size_t> expected(files.size(), 0);
  if (order.empty()) {
    expected[0] = cells;
  }
  // From here on fileCells holds the rows of each file before a stretch.
  for (size_t s = 0; s < stretches; ++s) {
    nodesBefore[s + 1] += nodesBefore[s];
    for (size_t f = 0; f < files.size(); ++f) {
      const size_t n = fileCells[s * files.size() + f];
      // If a file has 40000 cells in the first stretch and 30000 in the second, its entries become
      // 0 and 40000, and `expected` ends at 70000.
      fileCells[s * files.size() + f] = expected[f];
      expected[f] += n;
    }
  }
  const vtkIdType totalNodes = order.empty()
                                 ? static_cast<vtkIdType>(cells) * files.front().NodesPerElement
                                 : nodesBefore[stretches];

  vtkNew<vtkIdTypeArray> offsets;
  offsets->SetNumberOfValues(static_cast<vtkIdType>(cells) + 1);
  vtkIdType* offset = offsets->GetPointer(0);
  ruvoAdviseHugePages(offset, (cells + 1) * sizeof(vtkIdType));
  vtkNew<vtkIdTypeArray> connectivity;
  connectivity->SetNumberOfValues(totalNodes);
  vtkIdType* conn = connectivity->GetPointer(0);
  ruvoAdviseHugePages(conn, static_cast<size_t>(totalNodes) * sizeof(vtkIdType));
  vtkNew<vtkIntArray> ids;
  ids->SetName("Id");
  ids->SetNumberOfValues(static_cast<vtkIdType>(cells));
  int* idValues = ids->GetPointer(0);
  vtkNew<vtkIntArray> materials;
  materials->SetName("Material");
  if (withMaterials) {
    materials->SetNumberOfValues(static_cast<vtkIdType>(cells));
  }
  int* materialValues = withMaterials ? materials->GetPointer(0) : nullptr;
  m_ElementLines.Allocate(cells);
  AdviseHugePages(cells, 0, nullptr, nullptr, idValues, materialValues, m_ElementLines);

  // Offsets, and the cell of each row of each file (its places in the
  // order).
  std::vector<std::unique_ptr<size_t[]>> cellOfRow(order.empty() ? 0 : files.size());
  for (size_t f = 0; f < cellOfRow.size(); ++f) {
    // new[] leaves the entries unset; the loop below writes each of the expected[f] ones, because
    // they were counted from the same order.
    cellOfRow[f].reset(new size_t[std::max<size_t>(expected[f], 1)]);
  }
  offset[cells] = totalNodes;
  ruvoThreads::For(cells, stretch, [&](size_t begin, size_t end) {
    if (order.empty()) {
      const vtkIdType npe = files.front().NodesPerElement;
      for (size_t c = begin; c < end; ++c) {
        offset[c] = static_cast<vtkIdType>(c) * npe;
      }
      return;
    }
    const size_t s = begin / stretch;
    size_t next[256];
    // For each file, the row its next cell in this stretch takes. Starting from the sums lets the
    // stretches run independently of one another.
    std::copy(&fileCells[s * files.size()], &fileCells[s * files.size()] + files.size(), next);
    vtkIdType at = nodesBefore[s];
    for (size_t c = begin; c < end; ++c) {
      const size_t f = order[c];
      offset[c] = at;
      at += files[f].NodesPerElement;
      // With the order 0, 1, 0, 1, 1 the rows of file 0 go to cells 0 and 2 and those of file 1 to
      // cells 1, 3 and 4. At 4 and 8 nodes the offsets are 0, 4, 12, 16 and 24, with 32 at the
      // end.
      cellOfRow[f][next[f]++] = c;
    }
  });

  size_t rowsRead = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    const std::string& name = files[f].FileName;
    const int npe = files[f].NodesPerElement;
    auto where = [&](int line) { return name + ", line " + std::to_string(line); };
    const size_t* cellOf = order.empty() ? nullptr : cellOfRow[f].get();
    auto onRow = [&](size_t r, const double* row, size_t columns, int line, RowFailure& failure) {
      // Must come first: `r` indexes cellOf, which has just expected[f] entries.
      if (r >= expected[f]) {
        failure = { 530,
                    where(line) + ": the file holds more than its " + std::to_string(expected[f]) +
                      " elements." };
        return false;
      }
      if (static_cast<int>(columns) != first + npe) {
        failure = { 537,
                    where(line) + ": the row holds " +
                      std::to_string(static_cast<int>(columns) - first) + " node columns, not " +
                      std::to_string(npe) + "." };
        return false;
      }
      // Without an order, row and cell number are the same.
      const size_t c = cellOf ? cellOf[r] : r;
      m_ElementLines[c] = line;
      static const int codes[] = { 553, 560, 574 };
      return ReadElementRow(row,
                            first,
                            npe,
                            name,
                            line,
                            codes,
                            idValues[c],
                            withMaterials ? &materialValues[c] : nullptr,
                            conn + offset[c],
                            failure.code,
                            failure.message);
    };
    size_t count = 0, columns = 0;
    if (!ReadRows(*rowFiles[f], onRow, count, columns)) {
      ruvoLogError(kSource, 586, ("Wrong Elements file! File:" + name + "\n").c_str());
      return -1;
    }
    // Releases the file and its block counts before the next one is read.
    rowFiles[f].reset();
    // Too many rows were refused above; too few would leave cells whose connectivity was never
    // written.
    if (!order.empty() && count != expected[f]) {
      ruvoLogError(kSource,
                   591,
                   (name + ": the file holds " + std::to_string(count) + " elements, not " +
                    std::to_string(expected[f]) + ".")
                     .c_str());
      return -1;
    }
    rowsRead += count;
  }
  // Blank lines of a single file were counted as room only.
  if (rowsRead < cells) {
    cells = rowsRead;
    // Read before the array is resized, which may move it. It is the start of the first cell
    // without a row, and so the end of the last real one.
    const vtkIdType used = offset[cells];
    offsets->SetNumberOfValues(static_cast<vtkIdType>(cells) + 1);
    offsets->SetValue(static_cast<vtkIdType>(cells), used);
    connectivity->SetNumberOfValues(used);
    ids->SetNumberOfValues(static_cast<vtkIdType>(cells));
    if (withMaterials) {
      materials->SetNumberOfValues(static_cast<vtkIdType>(cells));
    }
    m_ElementLines.Shrink(cells);
  }

  if (PlaceDroppedNodes(
        grid, connectivity->GetPointer(0), offsets->GetPointer(0), cells, ids->GetPointer(0)) !=
      0) {
    return -1;
  }
  vtkNew<vtkCellArray> cellArray;
  cellArray->SetData(offsets, connectivity);
  if (files.size() == 1) {
    grid->SetCells(files.front().CellType, cellArray);
  } else {
    // Several files may mean several cell types, so each cell gets its own. The order is not empty
    // here, since the check at the top allows that for one file only.
    vtkNew<vtkUnsignedCharArray> types;
    types->SetNumberOfValues(static_cast<vtkIdType>(cells));
    unsigned char* type = types->GetPointer(0);
    ruvoThreads::For(cells, stretch, [&](size_t begin, size_t end) {
      for (size_t c = begin; c < end; ++c) {
        type[c] = static_cast<unsigned char>(files[order[c]].CellType);
      }
    });
    grid->SetCells(types, cellArray);
  }
  grid->GetCellData()->AddArray(ids);
  if (withMaterials) {
    grid->GetCellData()->AddArray(materials);
  }
  return 0;
}

// Stores the table as field data, one array per column. FEMDataToCellData then looks up the ids
// and copies the properties to the cells.
int ruvoVMEMeshAnsysTextImporter::ParseMaterialsFile(vtkUnstructuredGrid* grid,
                                                     const std::string& fileName)
{
  if (fileName.empty()) {
    ruvoLogMessage("Materials filename not specified!");
    return -1;
  }
  Table table;
  if (ReadMatrix(table, fileName) != 0) {
    ruvoLogError(
      kSource, 470, ("Wrong Materials file!\nCannot read matrix, File:" + fileName).c_str());
    return -1;
  }
  if (table.Columns != 4) {
    ruvoLogMessage("Wrong Materials file!\nWrong column number, File:%s", fileName.c_str());
    return -1;
  }
  if (table.Rows == 0) {
    ruvoLogMessage("Wrong Materials file!\nNo entries found, File:%s", fileName.c_str());
    return -1;
  }

  // Columns are named by position; header text in the file is skipped and has no influence on the
  // names.
  static const char* const names[4] = { "material_id", "EX", "NUXY", "DENS" };
  const int rows = static_cast<int>(table.Rows);
  vtkNew<vtkFieldData> fieldData;
  for (int c = 0; c < 4; ++c) {
    vtkNew<vtkDoubleArray> column;
    column->SetName(names[c]);
    column->SetNumberOfValues(rows);
    // A property left out here gets no cell array later either, since FEMDataToCellData goes
    // through the arrays present.
    bool allZero = true;
    for (int r = 0; r < rows; ++r) {
      const double value = table.At(static_cast<size_t>(r), static_cast<size_t>(c));
      column->SetValue(r, value);
      allZero = allZero && value == 0.0;
    }
    // A property column of zeros only is left out; the ids always stay (a
    // single material may well be number 0).
    if (c == 0 || !allZero) {
      fieldData->AddArray(column);
    }
  }
  grid->SetFieldData(fieldData);
  return 0;
}

// Serves messages about a cell. Without an order, or for a cell outside it, the answer is the
// single file, which SetElementsFiles sets to the first of its list.
const std::string& ruvoVMEMeshAnsysTextImporter::CellFileName(vtkIdType cell) const
{
  if (!m_ElementFileOrder.empty() && cell >= 0 &&
      cell < static_cast<vtkIdType>(m_ElementFileOrder.size()) &&
      m_ElementFileOrder[cell] < m_ElementsFiles.size()) {
    return m_ElementsFiles[m_ElementFileOrder[cell]].FileName;
  }
  return m_ElementsFileName;
}

// Joins cells and materials: "Material" gives each cell an id, the id a row, and the row one value
// per property. Every cell is resolved before `output` is touched, so an unknown material leaves
// it empty.
int ruvoVMEMeshAnsysTextImporter::FEMDataToCellData(vtkUnstructuredGrid* input,
                                                    vtkUnstructuredGrid* output)
{
  if (!input || !output) {
    return -1;
  }
  vtkIntArray* material = vtkIntArray::SafeDownCast(input->GetCellData()->GetArray("Material"));
  if (!material) {
    ruvoLogError(kSource, 517, "material cell data not found!");
    return -1;
  }
  vtkFieldData* fieldData = input->GetFieldData();
  if (!fieldData || fieldData->GetNumberOfArrays() == 0) {
    ruvoLogError(kSource, 523, "field data not found!");
    return -1;
  }
  vtkDoubleArray* ids = vtkDoubleArray::SafeDownCast(fieldData->GetArray("material_id"));
  if (!ids) {
    ruvoLogError(kSource, 529, "materials_id field data data not found!");
    return -1;
  }

  std::unordered_map<int, vtkIdType> rowOf;
  for (vtkIdType r = 0; r < ids->GetNumberOfValues(); ++r) {
    int id = 0;
    if (!ToInt(ids->GetValue(r), id)) {
      ruvoLogError(kSource,
                   539,
                   (Location(m_MaterialsFileName, static_cast<int>(r) + 1) +
                    ": the material id is out of range.")
                     .c_str());
      return -1;
    }
    rowOf[id] = r; // a later row with the same id wins
  }

  // The same lookup as a table when the ids are few and close together.
  std::vector<vtkIdType> rowTable;
  int64_t firstId = 0;
  if (!rowOf.empty()) {
    int64_t low = rowOf.begin()->first, high = low;
    for (const auto& entry : rowOf) {
      low = std::min<int64_t>(low, entry.first);
      high = std::max<int64_t>(high, entry.first);
    }
    // Keeps the table to at most 1048576 entries, whatever the ids are. The bounds are 64-bit, so
    // their difference cannot overflow for ids at both ends of the int range.
    if (high - low < (1 << 20)) {
      firstId = low;
      rowTable.assign(static_cast<size_t>(high - low + 1), -1);
      for (const auto& entry : rowOf) {
        rowTable[static_cast<size_t>(entry.first - low)] = entry.second;
      }
    }
  }
  // Gives -1 for an id that is not defined, whether it falls in a gap of the table, outside it, or
  // is missing from the map.
  auto rowOfMaterial = [&](int id) -> vtkIdType {
    if (!rowTable.empty()) {
      const int64_t k = static_cast<int64_t>(id) - firstId;
      return k >= 0 && k < static_cast<int64_t>(rowTable.size()) ? rowTable[k] : -1;
    }
    const auto it = rowOf.find(id);
    return it == rowOf.end() ? -1 : it->second;
  };

  const vtkIdType cells = input->GetNumberOfCells();
  std::vector<vtkIdType> cellRow;
  // Reserving first gives an address to advise on before resize writes the zeros; resizing at once
  // would touch the memory before the advice.
  cellRow.reserve(static_cast<size_t>(cells));
  ruvoAdviseHugePages(cellRow.data(), static_cast<size_t>(cells) * sizeof(vtkIdType));
  cellRow.resize(static_cast<size_t>(cells));
  vtkIntArray* elementIds = vtkIntArray::SafeDownCast(input->GetCellData()->GetArray("Id"));
  const int* materialValues = material->GetPointer(0);
  for (vtkIdType c = 0; c < cells; ++c) {
    const vtkIdType row = rowOfMaterial(materialValues[c]);
    if (row < 0) {
      const std::string element =
        elementIds ? std::to_string(elementIds->GetValue(c)) : std::to_string(c);
      // Names the element by its id if there is one, else by its cell number; the line comes from
      // m_ElementLines, with the cell number plus one as a fallback.
      ruvoLogError(
        kSource,
        556,
        (Location(CellFileName(c),
                  c < static_cast<vtkIdType>(m_ElementLines.Size()) ? m_ElementLines[c]
                                                                    : static_cast<int>(c) + 1) +
         ": element " + element + " has material " + std::to_string(material->GetValue(c)) +
         ", which the materials file " + m_MaterialsFileName + " does not define.")
          .c_str());
      return -1;
    }
    cellRow[c] = row;
  }

  // The read grid is not used afterwards: its arrays are shared.
  output->ShallowCopy(input);
  for (int a = 0; a < fieldData->GetNumberOfArrays(); ++a) {
    // The id column is passed over because the cells already carry "Material"; arrays that are not
    // doubles or have no name are passed over too.
    vtkDoubleArray* property = vtkDoubleArray::SafeDownCast(fieldData->GetArray(a));
    if (!property || !property->GetName() || std::string(property->GetName()) == "material_id") {
      continue;
    }
    vtkNew<vtkDoubleArray> values;
    values->SetName(property->GetName());
    values->SetNumberOfValues(cells);
    double* out = values->GetPointer(0);
    ruvoAdviseHugePages(out, static_cast<size_t>(cells) * sizeof(double));
    const double* in = property->GetPointer(0);
    for (vtkIdType c = 0; c < cells; ++c) {
      // A cell whose material sits in row 2 of the table takes entry 2 of each property column.
      // cellRow holds no -1 at this point.
      out[c] = in[cellRow[c]];
    }
    output->GetCellData()->AddArray(values);
  }
  return 0;
}
