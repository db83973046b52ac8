#ifndef ruvoAnsysLineWalk_h
#define ruvoAnsysLineWalk_h

#include "ruvoLineBlocks.h"
#include "ruvoTextFileReaderHelper.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

// How the Ansys block steps walk the lines after the reader's current line.
// A window of lines is cut into blocks (ruvoLineBlocks); on the worker
// threads, `scan` reads every line a block holds whole into a record of the
// block's part; then, on the calling thread and in file order, `take`
// rules on each record: the line is taken into the block (Take), the block
// ends before it (Stop: the line stays for the grammar), or the line
// settles the block (Read: the reader delivers it, so that its number and
// text are current, and `decide` gives the result, reporting any fault).
// A line that a block cannot take whole (longer than the line field, or
// holding a NUL) is delivered by the reader, which cuts or refuses it, and
// read by `scan` from the reader's line field; `take` and `decide` rule on
// it as on any other. Every line thus passes one scan and one ruling,
// whatever the thread count and block size.
namespace ruvoAnsysLineWalk {

enum class Step
{
  Take,
  Stop,
  Read
};

// The lines of one block read by a worker: one record of `Read` per line,
// in order (Part::Clear empties it), from the block's first line to its
// end or to StopAt: a line the block cannot take whole (NotWhole), or the
// line after one that `scan` ended the block's reading at.
template<class Part>
struct Block
{
  Part Read;
  std::vector<const char*> Starts;
  const char* StopAt = nullptr;
  int StopLine = 0;
  bool NotWhole = false;
  int Walked = 0;
};

// Reads the lines of `range` into `block` as the reader would deliver them
// (NUL-terminated, CR LF as LF).
template<class Part, class Scan>
void ReadBlock(const ruvoLineBlocks::Block& range, Block<Part>& block, Scan& scan)
{
  block.Read.Clear();
  block.Starts.clear();
  block.StopAt = nullptr;
  block.StopLine = 0;
  block.NotWhole = false;
  const char* const end = range.End;
  // The first NUL of the block, looked for a few kilobytes ahead of the
  // lines read (a step may read only the first lines of a block).
  const char* nul = nullptr;
  const char* searched = range.Begin;
  int index = 0;
  for (const char* p = range.Begin; p < end;) {
    const char* nl = ruvoLineBlocks::LineEnd(p, end);
    if (nul == nullptr && searched <= nl) {
      const char* to = std::min(end, std::max(nl + 1, searched + 4096));
      nul = static_cast<const char*>(
        std::memchr(searched, '\0', static_cast<std::size_t>(to - searched)));
      searched = to;
    }
    if (!ruvoTextFileReaderHelper::DeliversWhole(p, nl, end, nul)) {
      block.StopAt = p;
      block.StopLine = index;
      block.NotWhole = true;
      break;
    }
    char line[ruvoTextFileReaderHelper::MaxLineLength];
    std::size_t n = static_cast<std::size_t>(nl - p);
    std::memcpy(line, p, n);
    if (nl < end) {
      if (n > 0 && line[n - 1] == '\r') {
        line[n - 1] = '\n';
      } else {
        line[n++] = '\n';
      }
    }
    line[n] = '\0';
    block.Starts.push_back(p);
    const bool more = scan(std::string_view(line, n), false, block.Read);
    p = nl < end ? nl + 1 : end;
    ++index;
    if (!more && p < end) {
      block.StopAt = p;
      block.StopLine = index;
      break;
    }
  }
  block.Walked = index;
}

// Walks the lines after the reader's current line (with `fromCurrentLine`,
// from the current line itself, which the reader has delivered) in windows
// of at least `window` bytes, growing to ruvoLineBlocks::GetWindowSize().
//   scan(line, truncated, part) -> bool: appends the record of `line` (a
//     std::string_view of the line with its line end, NUL-terminated) to
//     `part`; false when the line ends the block, whatever came before it
//     (the worker reads no further). Runs on the worker threads; must not
//     throw.
//   take(part, record, lineNumber) -> Step: takes record `record` of `part`
//     (the line numbered `lineNumber`) or tells why not; changes nothing
//     when it leaves the line to `decide` (Read), and may close what the
//     block holds when it ends before the line (Stop).
//   decide(part, record) -> int: the result for the line that ends the
//     walk, which the reader holds (0, or 1 after a reported fault).
//   finished() -> bool: the block has all it announced; the walk ends
//     before the next line.
//   atEnd() -> int: the result when the file ends (or the reader refused a
//     line) before the block did.
// Returns the result of `decide` or `atEnd`, or 0 when the block ended
// before a line.
template<class Part, class Scan, class Take, class Decide, class Finished, class AtEnd>
int Walk(ruvoTextFileReaderHelper& reader,
         std::vector<Block<Part>>& blocks,
         std::size_t window,
         bool fromCurrentLine,
         Scan&& scan,
         Take&& take,
         Decide&& decide,
         Finished&& finished,
         AtEnd&& atEnd)
{
  // The line the reader holds: -1 when it was taken.
  Part current;
  auto readCurrent = [&]() {
    current.Clear();
    scan(std::string_view(reader.GetLineText()), reader.GetLineTruncated(), current);
    if (take(static_cast<const Part&>(current), 0, reader.GetLineNumber()) == Step::Take) {
      return -1;
    }
    return decide(static_cast<const Part&>(current), 0);
  };
  if (fromCurrentLine) {
    const int result = readCurrent();
    if (result >= 0) {
      return result;
    }
  }
  std::size_t want = window;
  for (;;) {
    if (finished()) {
      return 0;
    }
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!reader.PeekLines(want, begin, end)) {
      return atEnd();
    }
    const std::vector<ruvoLineBlocks::Block> ranges = ruvoLineBlocks::Cut(begin, end);
    if (blocks.size() < ranges.size()) {
      blocks.resize(ranges.size());
    }
    ruvoLineBlocks::ForEach(ranges.size(),
                            [&](std::size_t b) { ReadBlock(ranges[b], blocks[b], scan); });

    const int firstLine = reader.GetLineNumber() + 1;
    int lines = 0;
    bool walked = true;
    for (std::size_t b = 0; b < ranges.size() && walked; ++b) {
      const Block<Part>& block = blocks[b];
      for (std::size_t i = 0; i < block.Starts.size(); ++i) {
        const int at = lines + static_cast<int>(i);
        if (finished()) {
          reader.SkipLines(block.Starts[i], at);
          return 0;
        }
        const Step step = take(block.Read, i, firstLine + at);
        if (step == Step::Take) {
          continue;
        }
        reader.SkipLines(block.Starts[i], at);
        if (step == Step::Stop) {
          return 0;
        }
        reader.GetLine();
        return decide(block.Read, i);
      }
      if (block.StopAt != nullptr) {
        reader.SkipLines(block.StopAt, lines + block.StopLine);
        if (finished()) {
          return 0;
        }
        if (block.NotWhole) {
          if (reader.GetLine() == 0) {
            return atEnd();
          }
          const int result = readCurrent();
          if (result >= 0) {
            return result;
          }
        }
        walked = false;
      }
      lines += block.Walked;
    }
    if (walked) {
      reader.SkipLines(end, lines);
    }
    want = std::min(want * 2, std::max(window, ruvoLineBlocks::GetWindowSize()));
  }
}

} // namespace ruvoAnsysLineWalk

#endif
