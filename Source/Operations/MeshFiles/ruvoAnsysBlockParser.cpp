/*
 * Reads the node, element, component, material and element type commands of an Ansys input file
 * into m_Model, while the node coordinates go as text to a cache file. BeginParse opens both
 * files, the Parse methods each start with their command in m_Line, and EndParse has to come last
 * because it writes the node text still buffered and settles the result. NBLOCK and EBLOCK run
 * through ruvoAnsysLineWalk::Walk: one function turns lines into records without touching the
 * parser, and others apply these records in file order. A step that had to read one line too far
 * leaves it in m_Line and sets m_LinePending, so that the grammar examines it. The Parse methods
 * return 0 to go on and 1 to fail.
 */
#include "ruvoAnsysBlockParser.h"

#include "ruvoAnsysBlockLines.h"
#include "ruvoAnsysFields.h"
#include "ruvoAnsysLineWalk.h"
#include "ruvoHugePages.h"
#include "ruvoLineBlocks.h"
#include "ruvoLog.h"
#include "ruvoScan.h"
#include "ruvoUtilities.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

using namespace ruvoAnsysFields;
using namespace ruvoAnsysBlockLines;
using ruvoAnsysLineWalk::Step;

namespace {
const char* const kSource = ruvoAnsysModel::LogSource;

// Node lines buffered before they go to the nodes cache.
const std::size_t kNodeTextBuffer = 1 << 20;

// Items of a block announced by its header that the rest of the file can
// hold, each taking at least `bytesPerItem` bytes: the room to reserve.
size_t ReservableItems(int64_t count, int64_t bytesLeft, int64_t bytesPerItem)
{
  // The count comes from the file and may be far too large, so the bytes left limit it: 1000000
  // items of at least 8 bytes with 800 bytes left give 800 / 8 + 1 = 101. The 1 makes up for the
  // division rounding down. A negative count gives 0.
  const int64_t fit = std::max<int64_t>(bytesLeft, 0) / bytesPerItem + 1;
  return static_cast<size_t>(std::max<int64_t>(0, std::min(count, fit)));
}
} // namespace

// Writes "id, x, y, z" separated by tabs and ended by a newline, and returns the length; no NUL is
// added. Node 12 at (0, 1.5, -2) gives 12 characters. std::to_chars writes the shortest text that
// reads back to the same double and ignores the locale, so the decimal sign is a point everywhere.
// `line` must have room for the whole text, as its end is not checked here.
std::size_t ruvoAnsysBlockParser::FormatNode(char* line,
                                             std::size_t size,
                                             int id,
                                             const double xyz[3])
{
  char* p = line;
  char* end = line + size;
  p = std::to_chars(p, end, id).ptr;
  for (int c = 0; c < 3; ++c) {
    *p++ = '\t';
    p = std::to_chars(p, end, xyz[c]).ptr;
  }
  *p++ = '\n';
  return static_cast<std::size_t>(p - line);
}

ruvoAnsysBlockParser::ruvoAnsysBlockParser() = default;

// Closes what a parse left open when EndParse did not run; node text still in m_NodeText is then
// dropped, not written.
ruvoAnsysBlockParser::~ruvoAnsysBlockParser()
{
  if (m_NodesFile) {
    std::fclose(m_NodesFile);
    m_NodesFile = nullptr;
  }
  CloseFile();
}

// Returns the object to its state before a parse. The files are not touched, so this belongs
// before BeginParse or after EndParse.
void ruvoAnsysBlockParser::ResetParse()
{
  m_Model.Clear();
  m_NodeText.clear();
  m_LastMaterialId = -1;
  m_LinePending = false;
  m_FileNotOpened = false;
}

// Opens the input and then the nodes cache. Both failures return 1, but m_FileNotOpened is set for
// the input alone, which lets a caller tell the two apart; ResetParse clears it again.
int ruvoAnsysBlockParser::BeginParse(const ruvoString& fileName,
                                     const char* label,
                                     bool textMode,
                                     ruvoObserver* listener,
                                     const std::string& nodesCacheName)
{
  m_NodesCacheName = nodesCacheName;
  if (OpenFile(fileName, textMode ? 1 : 0, 1, ruvoString(label), listener) != 0) {
    m_FileNotOpened = true;
    ruvoLogMessage("Cannot Open: %s", fileName.GetCStr());
    return 1;
  }
  m_NodesFile = ruvoOpenFileWithRetry(m_NodesCacheName.c_str(), "w");
  if (!m_NodesFile) {
    ruvoLogMessage("Cannot Open: %s", m_NodesCacheName.c_str());
    // The input is already open here and must not stay so after a failed start.
    CloseFile();
    return 1;
  }
  m_LastMaterialId = -1;
  return 0;
}

// Takes the result of the parse and returns the final one, which can turn from 0 to 1 but not
// back: a refused line or a failed write of the cache fails a parse that was good until then.
int ruvoAnsysBlockParser::EndParse(int result)
{
  // A line that could not be read (logged) ended the reading early.
  if (GetLineRefused()) {
    result = 1;
  }
  if (m_NodesFile) {
    if (!m_NodeText.empty()) {
      std::fwrite(m_NodeText.data(), 1, m_NodeText.size(), m_NodesFile);
    }
    // Swapping with an empty string gives the buffer's memory back, which clear() would keep.
    std::string().swap(m_NodeText);
    // The error flag of the stream stays set after a failed fwrite, so this one test covers the
    // writes of WriteNodeText too, which do not look at their result. It must be read before
    // fclose, after which the stream is gone; fclose itself can fail as it flushes the last bytes.
    const bool writeFailed = std::ferror(m_NodesFile) != 0;
    if (std::fclose(m_NodesFile) != 0 || writeFailed) {
      ruvoLogError(kSource, 290, ("Cannot write the node cache file " + m_NodesCacheName).c_str());
      result = 1;
    }
    m_NodesFile = nullptr;
  }
  CloseFile();
  // Only a parse that succeeded has its materials completed; after a failure the model stays as it
  // was.
  if (result == 0) {
    m_Model.AddMaterialsWithoutProperties();
  }
  return result;
}

// Logs an error with the file and a line number: `line` when it is positive, else the line the
// reader is at. `sourceLine` is passed on to the log and is not a line of the input file.
void ruvoAnsysBlockParser::ReportError(int sourceLine, const std::string& message, int line)
{
  // The refused line has been logged already; what a block step then finds, such as a block that
  // is not closed, only follows from it.
  if (GetLineRefused()) {
    return;
  }
  const std::string text = "File " + m_FileName + ", line " +
                           std::to_string(line > 0 ? line : GetLineNumber()) + ": " + message;
  ruvoLogError(kSource, sourceLine, text.c_str());
}

void ruvoAnsysBlockParser::ReportFileError(int sourceLine, const std::string& message)
{
  ruvoLogError(kSource, sourceLine, ("File " + m_FileName + ": " + message).c_str());
}

void ruvoAnsysBlockParser::ReportWarning(int sourceLine, const std::string& message)
{
  const std::string text = "File " + m_FileName + ": " + message;
  ruvoLogWarning(kSource, sourceLine, text.c_str());
}

// Adds the node to the model and its text to the buffer in one call, so the cache file lists the
// nodes in the order in which AddNode got them.
void ruvoAnsysBlockParser::WriteNodeText(int id, int line, const char* text, std::size_t size)
{
  m_Model.AddNode(id, line);
  // The buffer is written before the text that would overfill it is added, so a node's text is not
  // split between two writes and the buffer keeps its first allocation.
  if (m_NodeText.size() + size > kNodeTextBuffer && m_NodesFile) {
    std::fwrite(m_NodeText.data(), 1, m_NodeText.size(), m_NodesFile);
    m_NodeText.clear();
  }
  if (m_NodeText.capacity() < kNodeTextBuffer) {
    m_NodeText.reserve(kNodeTextBuffer);
  }
  m_NodeText.append(text, size);
}

ruvoAnsysModel::MaterialRecord& ruvoAnsysBlockParser::GetMaterial(int id)
{
  std::vector<ruvoAnsysModel::MaterialRecord>& materials = m_Model.Materials;
  // Property lines of one material usually follow each other, so the record added last is tried
  // before the search. The id is compared with the record as well, since the material asked for
  // last may lie earlier in the list.
  if (m_LastMaterialId == id && !materials.empty() && materials.back().Id == id) {
    return materials.back();
  }
  m_LastMaterialId = id;
  for (auto& m : materials) {
    if (m.Id == id) {
      return m;
    }
  }
  ruvoAnsysModel::MaterialRecord record;
  record.Id = id;
  materials.push_back(record);
  return materials.back();
}

// Reads the fifth field of a block header into `count`, which stays -1 when the field is missing
// or empty. Returns 1 once an error is reported.
int ruvoAnsysBlockParser::ParseBlockCount(const std::vector<std::string>& header,
                                          const char* block,
                                          const char* item,
                                          int sourceLine,
                                          int& count)
{
  count = -1;
  if (header.size() > 4 && !header[4].empty()) {
    // Read as a signed number so that a negative count reaches its own message below and -1 can
    // pass as "no count": "-1" is accepted, "-5" is refused.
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

// Reports a block that the file ends in. With a count the message gives both numbers, as in 100
// nodes announced and 40 read; without one, the missing closing line is the fault.
void ruvoAnsysBlockParser::ReportBlockEnd(const char* block,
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

// Expects the header in m_Line and reads the format line and the node lines after it. Lines become
// records that already hold their cache text, and the step in file order only copies that text and
// counts. `read` also counts node lines past the announced number, which makes the block fail at
// the end with the true total.
int ruvoAnsysBlockParser::ParseNBlock()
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
  // The columns are used only if they start with three integer fields and at least one more
  // follows. Otherwise the empty format makes ReadNBlockLine read in free format; a third field
  // that is real, for example, has this effect.
  if (format.size() < 4 || format[0].Real || format[1].Real || format[2].Real) {
    format.clear();
  }
  // Copied now because the next line read replaces m_Line; the message for a field off its columns
  // quotes it.
  const std::string formatText(
    ruvoScan::TrimBlanks(std::string_view(m_Line, ContentLength(m_Line))));
  if (count > 0) {
    // A node line takes at least a number and three coordinates.
    m_Model.NodeIds.reserve(m_Model.NodeIds.size() +
                            ReservableItems(count, GetFileSize() - GetBytesConsumed(), 8));
  }
  // A count of 0 is a count too: the first node line is then already one too many.
  const bool counted = count >= 0;

  // The node lines of a block: what each holds, and the cache lines of its
  // nodes (the text of line k ends at TextEnd of record k).
  struct NodeRecord
  {
    NodeLine What;
    int Id;
    double Number;
    std::size_t TextEnd;
  };
  struct NodePart
  {
    std::vector<NodeRecord> Records;
    std::string Text;
    void Clear()
    {
      Records.clear();
      Text.clear();
    }
  };
  std::vector<ruvoAnsysLineWalk::Block<NodePart>> blocks;
  int read = 0;
  const int result = ruvoAnsysLineWalk::Walk(
    *this,
    blocks,
    ruvoLineBlocks::GetWindowSize(),
    false,
    [&format, counted](std::string_view line, bool truncated, NodePart& part) {
      // This function captures just the format and a flag, both unchanged during the walk, and
      // writes to its own part, so parts can be filled at the same time. Anything that depends on
      // earlier lines belongs in the next function.
      NodeRecord r{ NodeLine::Malformed, 0, 0.0, 0 };
      double xyz[3];
      r.What = ReadNBlockLine(line.data(), truncated, format, counted, r.Id, xyz, r.Number);
      if (r.What == NodeLine::Node) {
        // An int takes at most 11 characters and a double in its shortest form at most 24, so a
        // node needs no more than 11 + 3 * 25 + 1 = 87.
        char text[128];
        part.Text.append(text, FormatNode(text, sizeof(text), r.Id, xyz));
      }
      // Set for lines that are no node as well, with nothing added to the text, since the next
      // record takes its start from here.
      r.TextEnd = part.Text.size();
      part.Records.push_back(r);
      return r.What == NodeLine::Node;
    },
    [&](const NodePart& part, std::size_t i, int line) {
      const NodeRecord& r = part.Records[i];
      if (counted && read >= count) {
        // Node lines past the count are counted for the refusal, and one
        // off its columns is refused; any other line ends the block and is
        // the grammar's, as the closing line is.
        if (r.What == NodeLine::Columns) {
          return Step::Read;
        }
        if (r.What != NodeLine::Node) {
          return Step::Stop;
        }
        // Counted but not added: with a count of 3 and 5 node lines, the model gets 3 nodes and
        // `read` ends at 5.
        ++read;
        return Step::Take;
      }
      // Faults and closing lines are left to the next function, which decides between an error and
      // the end of the block.
      if (r.What != NodeLine::Node) {
        return Step::Read;
      }
      // A record's text starts where that of the record before it ends: with ends at 12 and 25,
      // record 1 is the 13 bytes from 12 on.
      const std::size_t from = i > 0 ? part.Records[i - 1].TextEnd : 0;
      WriteNodeText(r.Id, line, part.Text.data() + from, r.TextEnd - from);
      ++read;
      return Step::Take;
    },
    [&](const NodePart& part, std::size_t i) {
      const NodeRecord& r = part.Records[i];
      switch (r.What) {
        case NodeLine::End:
          // The step above stops at a closing line once the count is reached, so in a counted
          // block this one came too early.
          if (counted) {
            ReportError(372,
                        "NBLOCK of line " + std::to_string(headerLine) + " announces " +
                          std::to_string(count) + " nodes but holds " + std::to_string(read));
            return 1;
          }
          return 0;
        case NodeLine::TooLong:
          ReportError(379, "node line too long");
          return 1;
        case NodeLine::Short:
          // A line that is no node line ends a block without counts; the
          // grammar examines it again.
          m_LinePending = true;
          return 0;
        case NodeLine::Malformed:
          ReportError(405, "malformed node line in NBLOCK of line " + std::to_string(headerLine));
          return 1;
        case NodeLine::Range:
          ReportError(407, RangeMessage("node number", NumberText(r.Number), IntRange::Positive));
          return 1;
        case NodeLine::Columns: {
          // The field that does not read, from the line the reader holds.
          int id = 0;
          double xyz[3];
          double number = 0.0;
          int bad = 0;
          // The record does not keep which field failed, so the line is read once more to get its
          // index for the message.
          ReadNBlockLine(m_Line, false, format, counted, id, xyz, number, &bad);
          ReportError(409,
                      "malformed node line in NBLOCK of line " + std::to_string(headerLine) + ": " +
                        ColumnsFault(m_Line, format, bad, formatText));
          return 1;
        }
        case NodeLine::Node:
          break;
      }
      return 0;
    },
    [] { return false; },
    [&] {
      // A counted block may end with the file.
      if (counted && read >= count && !GetLineRefused()) {
        return 0;
      }
      // Also reached when a refused line ended the reading. ReportError then logs nothing more,
      // but the block still fails.
      ReportBlockEnd("NBLOCK", "nodes", 362, headerLine, count, read);
      return 1;
    });
  // Checked after the walk, when the extra node lines have all been counted; a walk that failed
  // has reported its own error.
  if (result == 0 && counted && read > count) {
    ReportError(374,
                "NBLOCK of line " + std::to_string(headerLine) + " announces " +
                  std::to_string(count) + " nodes but holds " + std::to_string(read));
    return 1;
  }
  return result;
}

// Reads an EBLOCK from its header in m_Line. Elements with more than 8 nodes take two lines, and
// which of the two a line is depends on the lines before it. So each line is read in both roles
// without that knowledge, and the step in file order picks the reading that applies.
int ruvoAnsysBlockParser::ParseEBlock()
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
  // Just the first field of the format is kept, and the readers below still ask for several
  // numbers of a line with it.
  if (!format.empty()) {
    format.resize(1);
  }
  const std::string formatText(
    ruvoScan::TrimBlanks(std::string_view(m_Line, ContentLength(m_Line))));
  if (!solid) {
    // Element records of the other layout (contact, surface elements) are
    // not read; the block runs to its "-1" line.
    ReportWarning(440,
                  "the EBLOCK of line " + std::to_string(headerLine) +
                    " is not in the solid layout; its elements are not imported");
    while (GetLine() != 0) {
      double v[2];
      // A lone -1 closes the block; a record that starts with -1 and goes on with other numbers
      // does not.
      if (ReadFields(m_Line, format, 2, v) < 2 && v[0] == -1.0) {
        // The list is shared by the blocks of the file, so the sort puts the numbers of this block
        // in order with those of earlier ones. Duplicates stay.
        std::sort(m_Model.UnreadElementIds.begin(), m_Model.UnreadElementIds.end());
        return 0;
      }
      // The element number leads the record; components may name it.
      int id = 0;
      if (ToIntInRange(v[0], IntRange::Positive, id)) {
        m_Model.UnreadElementIds.push_back(id);
      }
    }
    ReportError(447, "EBLOCK of line " + std::to_string(headerLine) + " is not closed");
    return 1;
  }
  const bool counted = count >= 0;
  const std::string block = "EBLOCK of line " + std::to_string(headerLine);

  // The element lines of a block, each read as the first and as the second
  // line of an element.
  struct ElementLine
  {
    ElementStart Start;
    ElementMore More;
  };
  struct ElementPart
  {
    std::vector<ElementLine> Records;
    void Clear() { Records.clear(); }
  };
  std::vector<ruvoAnsysLineWalk::Block<ElementPart>> blocks;
  int read = 0;
  int result = 0;
  // The element whose nodes 9 to 20 come on the next line.
  bool open = false;
  // A copy rather than a reference to the record, as the second line may come in another part than
  // the first.
  ElementStart element;
  // An element of two lines is added under the number of its first line.
  int elementLine = 0;
  // Joins the nodes of both lines and adds the element. With 20 nodes, 8 come from the first line
  // and 12 from `more`; with 4 nodes `more` is null. The caller must have checked that `more`
  // holds NodeCount - 8 valid numbers.
  auto add = [&](const ElementStart& e, const int* more, int line) {
    int nodes[ruvoAnsysElementTypes::kMaxElementNodes];
    const int onFirst = std::min(e.NodeCount, 8);
    std::copy(e.Nodes, e.Nodes + onFirst, nodes);
    if (more) {
      std::copy(more, more + (e.NodeCount - onFirst), nodes + onFirst);
    }
    // Room is reserved at the first element and not at the header, because the estimate needs a
    // node count.
    if (read == 0) {
      ReserveEBlock(count, e.NodeCount);
    }
    // The last argument has the bit set whose index is the first node taken from the second line,
    // so 1 << 8 = 256 for an element of two lines and 0 for one of a single line.
    m_Model.AddElement(
      e.Id, e.Type, e.Material, nodes, e.NodeCount, line, more ? 1u << onFirst : 0u);
    ++read;
  };
  result = ruvoAnsysLineWalk::Walk(
    *this,
    blocks,
    ruvoLineBlocks::GetWindowSize(),
    false,
    [&format, counted](std::string_view line, bool truncated, ElementPart& part) {
      // A record is added even for a line without numbers, so that records and lines keep the same
      // index.
      part.Records.emplace_back();
      ElementLine& l = part.Records.back();
      // A line without numbers ends the block, whatever it is read as.
      return ReadEBlockLine(line.data(), truncated, format, counted, l.Start, l.More) > 0;
    },
    [&](const ElementPart& part, std::size_t i, int line) {
      const ElementLine& l = part.Records[i];
      // An open element has to get its second line even past the count: with a count of 2, a third
      // element of 20 nodes opens while `read` is 2, and its second line need not look like a
      // first line.
      if (counted && read >= count && !open && l.Start.What != ElementHead::Element &&
          l.Start.What != ElementHead::Columns) {
        // Past the count only element records are taken (and counted for
        // the refusal), and one off its columns is refused; any other line
        // ends the block and is the grammar's, as the closing line is.
        return Step::Stop;
      }
      if (open) {
        const int more = element.NodeCount - 8;
        // Only the numbers the element needs must be valid. With 10 nodes `more` is 2, so a bad
        // third number (FirstBad 2) does no harm, while a bad second one (FirstBad 1) refuses the
        // line. The three messages for an open element below follow the same conditions.
        if (l.More.Garbage || l.More.Columns || l.More.Count < more || l.More.FirstBad < more) {
          return Step::Read;
        }
        open = false;
        add(element, l.More.Nodes, elementLine);
        return Step::Take;
      }
      if (l.Start.What != ElementHead::Element) {
        return Step::Read;
      }
      // The element is neither added nor counted until its second line has been accepted.
      if (l.Start.NodeCount > 8) {
        open = true;
        element = l.Start;
        elementLine = line;
      } else {
        add(l.Start, nullptr, line);
      }
      return Step::Take;
    },
    [&](const ElementPart& part, std::size_t i) {
      const ElementLine& l = part.Records[i];
      // Tested before `open`, since a line off its columns is refused in both roles.
      if (l.Start.What == ElementHead::Columns) {
        // The field that does not read, from the line the reader holds.
        ElementStart start;
        ElementMore more;
        int bad = 0;
        ReadEBlockLine(m_Line, false, format, counted, start, more, &bad);
        ReportError(478,
                    "malformed element line in " + block + ": " +
                      ColumnsFault(m_Line, format, bad, formatText));
        return 1;
      }
      // The line was due as a second line, so its reading as a first line does not matter. A "-1"
      // after the first line of a 20-node element gives 1 number where 12 are needed and is
      // reported as too few nodes.
      if (open) {
        const std::string name = "element " + std::to_string(element.Id);
        if (l.More.Garbage) {
          ReportError(502, "malformed element line in " + block);
        } else if (l.More.Count < element.NodeCount - 8) {
          ReportError(504, name + " lists fewer nodes than its node count");
        } else {
          ReportError(492,
                      RangeMessage("node number", NumberText(l.More.Bad), IntRange::Signed) +
                        " of " + name);
        }
        return 1;
      }
      const ElementStart& s = l.Start;
      const std::string name = "element " + std::to_string(s.Id);
      switch (s.What) {
        case ElementHead::Close:
          return 0;
        case ElementHead::End:
          // Any line but "-1" ends a block without counts too and is
          // examined again by the grammar.
          m_LinePending = true;
          return 0;
        case ElementHead::Short:
          // A "-1" that comes too early in a counted block ends up here: with 10 elements
          // announced and 7 read, the message gives both numbers.
          ReportError(471,
                      s.Garbage ? "malformed element line in " + block
                                : block + " announces " + std::to_string(count) +
                                    " elements but holds " + std::to_string(read));
          return 1;
        case ElementHead::Malformed:
          ReportError(477, "malformed element line in " + block);
          return 1;
        case ElementHead::BadId:
          ReportError(480, RangeMessage("element number", NumberText(s.Bad), IntRange::Positive));
          return 1;
        case ElementHead::BadMaterial:
          ReportError(
            481,
            RangeMessage("the material number", NumberText(s.Bad), IntRange::NonNegative) + " (" +
              name + ")");
          return 1;
        case ElementHead::BadType:
          ReportError(482,
                      RangeMessage("the type number", NumberText(s.Bad), IntRange::NonNegative) +
                        " (" + name + ")");
          return 1;
        case ElementHead::BadNodeCount:
          ReportError(483, name + " has " + NumberText(s.Bad) + " nodes; 1 to 20 are read");
          return 1;
        case ElementHead::FewNodes:
          ReportError(488, name + " lists fewer nodes than its node count");
          return 1;
        case ElementHead::BadNode:
          // A node number that is not defined is reported by the part writer.
          ReportError(
            492, RangeMessage("node number", NumberText(s.Bad), IntRange::Signed) + " of " + name);
          return 1;
        case ElementHead::Element:
        case ElementHead::Columns:
          break;
      }
      return 0;
    },
    [] { return false; },
    [&] {
      // This must come before the test of the count: the count may be reached while one more
      // element has just its first line, and the block would then pass.
      if (open) {
        ReportError(497, "the file ends inside element " + std::to_string(element.Id));
        return 1;
      }
      // A counted block may end with the file.
      if (counted && read >= count && !GetLineRefused()) {
        return 0;
      }
      ReportBlockEnd("EBLOCK", "elements", 458, headerLine, count, read);
      return 1;
    });
  // `read` includes the elements past the count. Unlike extra node lines they were also added to
  // the model, but the parse fails here.
  if (result == 0 && counted && read > count) {
    ReportError(472,
                block + " announces " + std::to_string(count) + " elements but holds " +
                  std::to_string(read));
    return 1;
  }
  return result;
}

// Reserves room for the elements of a block and their nodes from the node count of its first
// element. With 20 nodes an element takes at least 2 * (11 + 20) = 62 bytes, a digit and a
// separator for each number. This is an estimate: if later elements have more nodes, the vectors
// grow as usual. Without a positive count nothing is reserved.
void ruvoAnsysBlockParser::ReserveEBlock(int count, int nodeCount)
{
  if (count > 0) {
    // An element line holds at least eleven numbers and its nodes.
    const std::size_t room = ReservableItems(
      count, GetFileSize() - GetBytesConsumed(), 2 * (11 + static_cast<int64_t>(nodeCount)));
    std::vector<ruvoAnsysModel::ElementRecord>& elements = m_Model.Elements;
    std::vector<int>& nodes = m_Model.ElementNodes;
    elements.reserve(elements.size() + room);
    nodes.reserve(nodes.size() + room * static_cast<std::size_t>(nodeCount));
    // The advice is for an address range, so it has to follow the reserve calls, which may move
    // the data; it covers the capacity, not just the elements present.
    ruvoAdviseHugePages(elements.data(),
                        elements.capacity() * sizeof(ruvoAnsysModel::ElementRecord));
    ruvoAdviseHugePages(nodes.data(), nodes.capacity() * sizeof(int));
  }
}

// Reads the entries of a component and keeps them as a part if its kind is ELEM; other kinds are
// checked the same way and then dropped. A negative entry is the end of a range, so 1, -5 stands
// for 1 to 5. Since the block has no closing line, its end shows only when a line without numbers
// is read.
int ruvoAnsysBlockParser::ParseCMBlock()
{
  const std::vector<std::string> header = SplitCommand(m_Line);
  // CMBLOCK, name, kind, number of entries.
  int count = 0;
  // The size is tested first, so past the two checks below header[1] to header[3] exist and the
  // name is not empty.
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
  // This matters for lines in columns alone; in free format a line may hold any number of entries
  // from one up.
  const int perLine = format.empty() ? 64 : static_cast<int>(format.size());
  // Every number of a line is read, so that none past the count is passed
  // over.
  const int onLine = MaxLineLength;
  std::vector<double> v(static_cast<size_t>(onLine));
  const std::string block = "CMBLOCK " + header[1] + " of line " + std::to_string(headerLine);
  auto countMessage = [&](std::size_t held) {
    return block + " announces " + std::to_string(count) + " entries but holds " +
           std::to_string(held);
  };
  while (static_cast<int>(entries.size()) < count) {
    if (GetLine() == 0) {
      ReportError(547,
                  block + " announces " + std::to_string(count) +
                    " entries but the file ends after " + std::to_string(entries.size()));
      return 1;
    }
    // With 8 fields on a line and a count of 20, the lines must hold at least 8, 8 and 4 entries.
    const int wanted = std::min(perLine, count - static_cast<int>(entries.size()));
    bool garbage = false;
    const int n = ReadFields(m_Line, format, onLine, v.data(), &garbage);
    if (garbage && n > 0) {
      ReportError(553, "malformed entry line in CMBLOCK " + header[1]);
      return 1;
    }
    if (n == 0 || (!format.empty() && n < wanted)) {
      ReportError(555, countMessage(entries.size() + n));
      return 1;
    }
    // Entries past the count on the last line are stored too: a full third line of 8 in that
    // example makes 24, which the comparison after the loops refuses.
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
  // Entries past the count, on the last line read or on lines of numbers
  // after it, are refused with the number the block holds.
  std::size_t held = entries.size();
  // Kept so that the error names the last line of entries and not the line read after it.
  int lastLine = GetLineNumber();
  while (GetLine() != 0) {
    bool garbage = false;
    const int n = ReadFields(m_Line, format, onLine, v.data(), &garbage);
    // Tested before `garbage`, because the command after the block is itself a line that holds no
    // numbers and must not be reported as a bad entry line.
    if (n == 0) {
      // The next command: the grammar's.
      m_LinePending = true;
      break;
    }
    if (garbage) {
      ReportError(553, "malformed entry line in CMBLOCK " + header[1]);
      return 1;
    }
    held += static_cast<std::size_t>(n);
    lastLine = GetLineNumber();
  }
  if (held > static_cast<std::size_t>(count)) {
    ReportError(557, countMessage(held), lastLine);
    return 1;
  }
  if (kind != "ELEM") {
    return 0;
  }
  // A range end needs an entry before it to start from.
  if (!entries.empty() && entries[0] < 0) {
    ReportError(566, "CMBLOCK " + header[1] + " starts with a range end");
    return 1;
  }
  ruvoAnsysModel::PartRecord part;
  part.Name = ruvoAnsysModel::FileBaseName(m_FileName) + "-" + header[1];
  part.Entries = std::move(entries);
  part.Line = headerLine;
  m_Model.Parts.push_back(std::move(part));
  return 0;
}

// Reads one property of one material from any of three layouts, which differ in where label,
// material and value stand. "MPDATA,R5.0,1,EX,1,1,2.1e11" sets EX of material 1 to 2.1e11, as
// "MP,EX,1,2.1e11" does. A line with too few fields leaves the label empty and is skipped with a
// warning; a material number out of range fails the parse.
int ruvoAnsysBlockParser::ParseMPData()
{
  const std::vector<std::string> f = SplitCommand(m_Line);
  std::string label;
  std::string materialText;
  std::string valueText;
  // The digit after the R tells a revision such as R5.0 from a property label that starts with R.
  const bool archiveForm = f.size() > 1 && f[1].size() > 1 && (f[1][0] == 'R' || f[1][0] == 'r') &&
                           ruvoScan::IsDigit(f[1][1]);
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
  // Fetched before the label is checked, so a material whose properties are all of other kinds
  // still gets its record.
  ruvoAnsysModel::MaterialRecord& record = GetMaterial(material);
  double value = 0.0;
  const bool known = label == "EX" || label == "NUXY" || label == "DENS";
  if (!known) {
    return 0;
  }
  // A value that does not read leaves the record alone, so one set by an earlier line stays.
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

// Records the name of an element type, in capitals, under its number. A line with too few fields
// or a number that does not read is passed over without a message; a number out of range fails the
// parse.
int ruvoAnsysBlockParser::ParseETCommand()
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
    // A type number given again replaces its name, so the list holds one entry for each number and
    // the last command counts.
    for (auto& entry : m_Model.ElementTypeNames) {
      if (entry.first == type) {
        entry.second = name;
        return 0;
      }
    }
    m_Model.ElementTypeNames.emplace_back(type, name);
  }
  return 0;
}
