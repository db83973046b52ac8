#include "ruvoAbaqusDataLines.h"

#include "ruvoAbaqusCacheWriter.h"
#include "ruvoAbaqusFields.h"
#include "ruvoCacheLineWriter.h"
#include "ruvoHugePages.h"
#include "ruvoLineBlocks.h"
#include "ruvoScan.h"
#include "ruvoTextFileReaderHelper.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

using ruvoAbaqusFields::DataFields;
using ruvoAbaqusFields::FieldsWithoutQuotes;
using ruvoAbaqusFields::IsCommentOrBlank;
using ruvoAbaqusFields::IsKeywordLine;
using ruvoAbaqusFields::IsNumberText;
using ruvoAbaqusFields::ParseDouble;
using ruvoAbaqusFields::ParseId;
using ruvoAbaqusFields::ParseInt;
using ruvoAbaqusFields::SimpleIntegerFields;
using ruvoAbaqusRecords::ElementRecord;
using ruvoAbaqusRecords::List;
using ruvoAbaqusRecords::PartRecord;

namespace {

// Largest node count of one element.
const int kMaxElementNodes = 20;

// What the line reader makes of the line [begin, lineEnd) of a text that
// ends at `end` (`firstNul`: the first NUL at or after `begin`, or null).
// It delivers a line that fits its line field (line feed included) as it
// stands; it cuts a longer one to the field, and refuses one holding a NUL
// byte.
enum class ReaderLine
{
  Whole,
  // Cut, and then a comment or blank line.
  CutComment,
  // Refused, or cut and then a keyword or data line.
  Odd
};
ReaderLine HowTheReaderTakes(const char* begin,
                             const char* lineEnd,
                             const char* end,
                             const char* firstNul)
{
  if (ruvoTextFileReaderHelper::DeliversWhole(begin, lineEnd, end, firstNul)) {
    return ReaderLine::Whole;
  }
  if (firstNul && firstNul < lineEnd) {
    return ReaderLine::Odd;
  }
  // What the cut line keeps before its line end.
  const size_t kept = ruvoTextFileReaderHelper::MaxLineLength - (lineEnd < end ? 2 : 1);
  return IsCommentOrBlank(std::string_view(begin, kept)) ? ReaderLine::CutComment : ReaderLine::Odd;
}

// The line as the reader delivers it (upper-cased), for the reports that
// quote its fields.
std::string Delivered(std::string_view line)
{
  std::string text(line);
  for (char& c : text) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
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
  bool ok = n > 0 && n <= 7 && ParseId(fields[0], "node number", id, range);
  if (!range.empty()) {
    return 2;
  }
  for (int i = 1; ok && i < n; ++i) {
    double value = 0.0;
    if (ruvoScan::TrimSpaces(fields[i]).empty()) {
      continue;
    }
    ok = ParseDouble(fields[i], value);
    if (i <= 3) {
      xyz[i - 1] = value;
    }
  }
  return ok ? 0 : 1;
}

// The report on a node line that is not read.
std::string NodeLineFault(std::string_view line)
{
  std::vector<std::string_view> list;
  int id = 0;
  double xyz[3];
  std::string range;
  if (ParseNodeLine(line, list, id, xyz, range) == 2) {
    return range;
  }
  return "malformed node line (expected: number, x, y, z)";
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
      values.resize(before);
      return -1;
    }
    values.push_back(value);
  }
  return static_cast<int>(list.size());
}

// The report on an element line that is not read: after `have` numbers of
// element `id` (0: the line starts an element), fields are taken until one
// is not what the element needs there.
std::string ElementLineFault(std::string_view line, int nodeCount, int have, int id)
{
  std::vector<std::string_view> fields;
  DataFields(line, fields);
  size_t next = 0;
  int read = have - 1;
  if (have == 0) {
    std::string range;
    if (fields.empty() || !ParseId(fields[0], "element number", id, range)) {
      return range.empty() ? "malformed element line (expected: number, nodes)" : range;
    }
    next = 1;
    read = 0;
  }
  const std::string element = std::to_string(id);
  for (; next < fields.size(); ++next, ++read) {
    int node = 0;
    if (read == nodeCount) {
      return "element " + element + " has more than " + std::to_string(nodeCount) + " nodes";
    }
    if (!ParseInt(fields[next], node)) {
      return IsNumberText(fields[next])
               ? "node number " + std::string(ruvoScan::TrimSpaces(fields[next])) + " of element " +
                   element + " is not an integer from -2147483648 to 2147483647"
               : "malformed node number in element " + element;
    }
  }
  // Not reached for the lines the scan stops at; kept for safety.
  return "malformed element line (expected: number, nodes)";
}

// How the walk over the lines of a block ended: at its end, before a
// keyword line, before a line the reader refuses or cuts (other than a
// comment), or at a data line that is not read.
enum class WalkStop
{
  None,
  Keyword,
  OddLine,
  Data
};

struct BlockWalk
{
  WalkStop Stop = WalkStop::None;
  // The line the walk stopped at, and its line in the block (from 0).
  const char* StopAt = nullptr;
  int StopLine = 0;
  // Lines walked over (all of them without a stop).
  int Lines = 0;
  // The comment and blank lines the reader cuts: where they start and
  // their lines in the block.
  std::vector<std::pair<const char*, int>> Cut;
};

// Walks the lines of [begin, end): comments and blank lines are passed
// over; onData(line, index, start) takes each data line (index: its line
// in the block, from 0) and returns false to stop there.
template<class OnData>
BlockWalk WalkDataLines(const char* begin, const char* end, OnData&& onData)
{
  const char* nul = static_cast<const char*>(std::memchr(begin, '\0', end - begin));
  BlockWalk walk;
  int index = 0;
  for (const char* p = begin; p < end; ++index) {
    const char* nl = ruvoLineBlocks::LineEnd(p, end);
    const std::string_view line(p, static_cast<size_t>(nl - p));
    const ReaderLine taken = HowTheReaderTakes(p, nl, end, nul);
    WalkStop stop = WalkStop::None;
    if (taken == ReaderLine::CutComment) {
      walk.Cut.emplace_back(p, index);
    } else if (taken == ReaderLine::Odd) {
      stop = WalkStop::OddLine;
    } else if (IsCommentOrBlank(line)) {
    } else if (IsKeywordLine(line)) {
      stop = WalkStop::Keyword;
    } else if (!onData(line, index, p)) {
      stop = WalkStop::Data;
    }
    if (stop != WalkStop::None) {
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

// The reader's place in a window of lines: the lines of it passed so far.
class WindowCursor
{
public:
  explicit WindowCursor(ruvoTextFileReaderHelper& reader)
    : m_Reader(reader)
  {
  }
  // Passes over the lines up to `to`, the start of line `line` of the
  // window (or its end).
  void MoveTo(const char* to, int line)
  {
    if (line > m_Line) {
      m_Reader.SkipLines(to, line - m_Line);
      m_Line = line;
    }
  }
  // Reads the cut lines of a block, `before` lines into the window, that
  // come before its line `upTo` through the reader, which warns of each.
  void ReadCutLines(const BlockWalk& walk, int before, int upTo)
  {
    for (const auto& cut : walk.Cut) {
      if (cut.second >= upTo) {
        break;
      }
      MoveTo(cut.first, before + cut.second);
      m_Reader.GetLine(1);
      ++m_Line;
    }
  }

private:
  ruvoTextFileReaderHelper& m_Reader;
  int m_Line = 0;
};

// The line that starts at `at` in the window that ends at `end`, and the
// start of the line after it.
std::string_view LineAt(const char* at, const char* end, const char*& next)
{
  const char* nl = ruvoLineBlocks::LineEnd(at, end);
  next = nl < end ? nl + 1 : end;
  return std::string_view(at, static_cast<size_t>(nl - at));
}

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
  // The same at the end of the block, or at the line where the scan stops.
  int Have = 0;
  // Data lines taken, elements started and node numbers taken in them.
  int Used = 0;
  int Starts = 0;
  int64_t Values = 0;
  enum Stop
  {
    None,
    // At data line Used: not a line the element in progress (or a new
    // one) can take.
    AtLine,
    // Where the walk over the block's lines stopped.
    AtWalk
  } Stop = None;
  // Where the block's elements and node numbers go in the part's lists,
  // and the lines of the window before the block.
  size_t ElementAt = 0;
  size_t NodeAt = 0;
  int LinesBefore = 0;
};

// How the data lines of a block are taken in order, from `have` numbers
// of an element already read; `numbers`: the numbers of an element (its
// number and its nodes).
ElementScan ScanElementLines(const std::vector<ElementDataLine>& lines,
                             const int* values,
                             WalkStop walkStop,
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
      if (line.Count == 0 || v[0] <= 0) {
        scan.Stop = ElementScan::AtLine;
        break;
      }
      ++scan.Starts;
      scan.Values += line.Count - 1;
    } else if (have + line.Count > numbers) {
      scan.Stop = ElementScan::AtLine;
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
  if (scan.Stop == ElementScan::None && walkStop != WalkStop::None) {
    scan.Stop = ElementScan::AtWalk;
  }
  scan.Have = have;
  return scan;
}

} // namespace

ruvoAbaqusDataLines::ruvoAbaqusDataLines(ruvoTextFileReaderHelper& reader, Report error)
  : m_Reader(reader)
  , m_Error(std::move(error))
{
}

ruvoAbaqusDataLines::OddLine ruvoAbaqusDataLines::TakeOddLine()
{
  if (m_Reader.GetLine(1) == 0) {
    return OddLine::Refused;
  }
  const char* text = m_Reader.GetLineText();
  if (IsCommentOrBlank(text)) {
    return OddLine::Skipped;
  }
  return IsKeywordLine(text) ? OddLine::Keyword : OddLine::Data;
}

bool ruvoAbaqusDataLines::NextWindow(size_t& bytes, const char*& begin, const char*& end)
{
  // A block of data lines is often short (a file may hold thousands of
  // them): windows start small and grow to the full size.
  const size_t full = ruvoLineBlocks::GetWindowSize();
  bytes = bytes == 0 ? std::min<size_t>(4096, full) : std::min(bytes * 4, full);
  if (!m_Reader.PeekLines(bytes, begin, end)) {
    return false;
  }
  if (static_cast<size_t>(end - begin) > bytes) {
    const char* nl = ruvoLineBlocks::LineEnd(begin + bytes - 1, end);
    end = nl < end ? nl + 1 : end;
  }
  return true;
}

int ruvoAbaqusDataLines::ReadNodes(PartRecord& part, FILE* file, End& end)
{
  struct NodeBlock
  {
    std::vector<int> Ids;
    // Runs of nodes on lines one after another: the node's place in Ids
    // and its line in the block.
    std::vector<std::pair<int, int>> Runs;
    std::string Text;
    BlockWalk Walk;
  };
  std::vector<int>& ids = part.NodeIds;
  std::vector<NodeBlock> parsed;
  const char* begin = nullptr;
  const char* windowEnd = nullptr;
  size_t want = 0;
  while (NextWindow(want, begin, windowEnd)) {
    const std::vector<ruvoLineBlocks::Block> blocks = ruvoLineBlocks::Cut(begin, windowEnd);
    if (parsed.size() < blocks.size()) {
      parsed.resize(blocks.size());
    }
    ruvoLineBlocks::ForEach(blocks.size(), [&](size_t b) {
      NodeBlock& block = parsed[b];
      block.Ids.clear();
      block.Runs.clear();
      block.Text.clear();
      std::vector<std::string_view> list;
      ruvoCacheLineWriter out(block.Text);
      block.Walk = WalkDataLines(
        blocks[b].Begin, blocks[b].End, [&](std::string_view line, int index, const char*) {
          int id = 0;
          double xyz[3];
          std::string range;
          if (ParseNodeLine(line, list, id, xyz, range) != 0) {
            return false;
          }
          const int k = static_cast<int>(block.Ids.size());
          if (block.Runs.empty() ||
              block.Runs.back().second + (k - block.Runs.back().first) != index) {
            block.Runs.emplace_back(k, index);
          }
          block.Ids.push_back(id);
          ruvoAbaqusCacheWriter::WriteNodeLine(out, id, xyz);
          return true;
        });
      out.Flush();
    });

    // In file order, up to the first block that stopped.
    const int firstLine = m_Reader.GetLineNumber() + 1;
    WindowCursor cursor(m_Reader);
    int lines = 0;
    const BlockWalk* stopped = nullptr;
    for (size_t b = 0; b < blocks.size() && !stopped; ++b) {
      const NodeBlock& block = parsed[b];
      cursor.ReadCutLines(block.Walk, lines, block.Walk.Lines);
      for (const std::pair<int, int>& run : block.Runs) {
        ruvoAbaqusRecords::AddNodeLine(
          part, ids.size() + static_cast<size_t>(run.first), firstLine + lines + run.second);
      }
      ids.insert(ids.end(), block.Ids.begin(), block.Ids.end());
      if (!block.Text.empty() &&
          std::fwrite(block.Text.data(), 1, block.Text.size(), file) != block.Text.size()) {
        m_Error("cannot write the nodes cache", -1);
        return 1;
      }
      if (block.Walk.Stop != WalkStop::None) {
        stopped = &block.Walk;
      } else {
        lines += block.Walk.Lines;
      }
    }
    if (!stopped) {
      cursor.MoveTo(windowEnd, lines);
      continue;
    }
    const int stopLine = lines + stopped->StopLine;
    cursor.MoveTo(stopped->StopAt, stopLine);
    if (stopped->Stop == WalkStop::Keyword) {
      end = End::Keyword;
      return 0;
    }
    if (stopped->Stop == WalkStop::Data) {
      const char* next = nullptr;
      const std::string text = Delivered(LineAt(stopped->StopAt, windowEnd, next));
      cursor.MoveTo(next, stopLine + 1);
      m_Error(NodeLineFault(text), m_Reader.GetLineNumber());
      return 1;
    }
    switch (TakeOddLine()) {
      case OddLine::Skipped:
        break;
      case OddLine::Keyword:
        end = End::KeywordRead;
        return 0;
      case OddLine::Refused:
        end = End::File;
        return 0;
      case OddLine::Data:
        m_Error("data line too long", -1);
        return 1;
    }
  }
  end = End::File;
  return 0;
}

int ruvoAbaqusDataLines::ReadElements(PartRecord& part, int nodeCount, int setIndex, End& end)
{
  List<int>* members = setIndex >= 0 ? &part.ElementSets[setIndex].Elements : nullptr;
  if (part.Elements.empty()) {
    // Room for what the rest of the file may hold (element lines are rarely
    // shorter than 24 bytes), in the lists of the part and of the set of
    // its first block (a file may hold thousands of sets: those of later
    // blocks grow as they fill); memory is only touched as it is used.
    const int64_t guess =
      std::max<int64_t>(0, m_Reader.GetFileSize() - m_Reader.GetBytesConsumed()) / 24;
    part.Elements.reserve(static_cast<size_t>(guess));
    part.ElementNodes.reserve(static_cast<size_t>(guess) * nodeCount);
    ruvoAdviseHugePages(part.Elements.data(), part.Elements.capacity() * sizeof(ElementRecord));
    ruvoAdviseHugePages(part.ElementNodes.data(), part.ElementNodes.capacity() * sizeof(int));
    if (members && members->empty()) {
      members->reserve(static_cast<size_t>(guess));
      ruvoAdviseHugePages(members->data(), members->capacity() * sizeof(int));
    }
  }

  struct ElementBlock
  {
    std::vector<int> Values;
    std::vector<ElementDataLine> Lines;
    BlockWalk Walk;
    ElementScan Scan;
  };
  const int numbers = nodeCount + 1;
  // Numbers of the element in progress read so far (0: none). Such an
  // element is the last of the part, its node numbers so far at the end of
  // the part's list.
  int have = 0;
  // The report on an element that ends before its last node.
  auto unfinished = [&]() {
    const ElementRecord& open = part.Elements.back();
    m_Error("element " + std::to_string(open.Id) + " has " + std::to_string(have - 1) + " of its " +
              std::to_string(nodeCount) + " nodes",
            open.Line);
    return 1;
  };
  std::vector<ElementBlock> parsed;
  const char* begin = nullptr;
  const char* windowEnd = nullptr;
  size_t want = 0;
  while (NextWindow(want, begin, windowEnd)) {
    const std::vector<ruvoLineBlocks::Block> blocks = ruvoLineBlocks::Cut(begin, windowEnd);
    if (parsed.size() < blocks.size()) {
      parsed.resize(blocks.size());
    }
    // The numbers of every line, and the elements of each block as if it
    // started with an element (as nearly all blocks do).
    ruvoLineBlocks::ForEach(blocks.size(), [&](size_t b) {
      ElementBlock& block = parsed[b];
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
    // inside an element is scanned again from there), up to the first
    // block that stopped.
    const int firstLine = m_Reader.GetLineNumber() + 1;
    const size_t firstElement = part.Elements.size();
    const size_t firstMember = members ? members->size() : 0;
    int lines = 0;
    size_t elements = firstElement;
    size_t nodes = part.ElementNodes.size();
    const ElementBlock* stopped = nullptr;
    size_t used = 0;
    for (size_t b = 0; b < blocks.size() && !stopped; ++b, ++used) {
      ElementBlock& block = parsed[b];
      if (have != 0) {
        block.Scan =
          ScanElementLines(block.Lines, block.Values.data(), block.Walk.Stop, numbers, have);
      }
      ElementScan& scan = block.Scan;
      scan.ElementAt = elements;
      scan.NodeAt = nodes;
      scan.LinesBefore = lines;
      elements += static_cast<size_t>(scan.Starts);
      nodes += static_cast<size_t>(scan.Values);
      have = scan.Have;
      if (scan.Stop != ElementScan::None) {
        stopped = &block;
      } else {
        lines += block.Walk.Lines;
      }
    }
    part.Elements.resize(elements);
    part.ElementNodes.resize(nodes);
    if (members) {
      members->resize(firstMember + (elements - firstElement));
    }
    // The elements and node numbers into their places, block by block.
    ruvoLineBlocks::ForEach(used, [&](size_t b) {
      const ElementBlock& block = parsed[b];
      const ElementScan& scan = block.Scan;
      const int* v = block.Values.data();
      int state = scan.EntryHave;
      size_t e = scan.ElementAt;
      size_t n = scan.NodeAt;
      for (size_t i = 0; i < static_cast<size_t>(scan.Used); ++i) {
        const ElementDataLine& line = block.Lines[i];
        int from = 0;
        if (state == 0) {
          part.Elements[e] = ruvoAbaqusRecords::MakeElement(
            v[0], nodeCount, static_cast<int64_t>(n), firstLine + scan.LinesBefore + line.Line);
          if (members) {
            (*members)[firstMember + (e - firstElement)] = v[0];
          }
          ++e;
          from = 1;
        }
        std::copy(v + from, v + line.Count, part.ElementNodes.data() + n);
        n += static_cast<size_t>(line.Count - from);
        state += line.Count;
        v += line.Count;
        if (state == numbers) {
          state = 0;
        }
      }
    });

    // Where the blocks taken stop: at a data line the element in progress
    // (or a new one) cannot take, or where the walk stopped.
    const char* stopAt = nullptr;
    int stopLine = 0;
    bool fault = false;
    if (stopped) {
      const ElementScan& scan = stopped->Scan;
      if (scan.Stop == ElementScan::AtLine) {
        stopAt = stopped->Lines[static_cast<size_t>(scan.Used)].At;
        stopLine = stopped->Lines[static_cast<size_t>(scan.Used)].Line;
        fault = true;
      } else {
        stopAt = stopped->Walk.StopAt;
        stopLine = stopped->Walk.StopLine;
        fault = stopped->Walk.Stop == WalkStop::Data;
      }
    }
    WindowCursor cursor(m_Reader);
    for (size_t b = 0; b < used; ++b) {
      const ElementBlock& block = parsed[b];
      cursor.ReadCutLines(
        block.Walk, block.Scan.LinesBefore, &block == stopped ? stopLine : block.Walk.Lines);
    }
    if (!stopped) {
      cursor.MoveTo(windowEnd, lines);
      continue;
    }
    stopLine += lines;
    cursor.MoveTo(stopAt, stopLine);
    if (fault) {
      const char* next = nullptr;
      const std::string text = Delivered(LineAt(stopAt, windowEnd, next));
      cursor.MoveTo(next, stopLine + 1);
      m_Error(ElementLineFault(text, nodeCount, have, have != 0 ? part.Elements.back().Id : 0),
              m_Reader.GetLineNumber());
      return 1;
    }
    if (stopped->Walk.Stop == WalkStop::Keyword) {
      end = End::Keyword;
      return have != 0 ? unfinished() : 0;
    }
    switch (TakeOddLine()) {
      case OddLine::Skipped:
        break;
      case OddLine::Keyword:
        end = End::KeywordRead;
        return have != 0 ? unfinished() : 0;
      case OddLine::Refused:
        end = End::File;
        return have != 0 ? unfinished() : 0;
      case OddLine::Data:
        m_Error("data line too long", -1);
        return 1;
    }
  }
  end = End::File;
  return have != 0 ? unfinished() : 0;
}
