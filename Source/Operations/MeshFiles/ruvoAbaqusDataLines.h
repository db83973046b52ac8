#ifndef ruvoAbaqusDataLines_h
#define ruvoAbaqusDataLines_h

#include "ruvoAbaqusRecords.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

class ruvoTextFileReaderHelper;

// The parser of the data lines of the *NODE and *ELEMENT blocks of an
// Abaqus input file. The lines ahead of the reader are cut into blocks of
// whole lines (ruvoLineBlocks) and parsed on the worker threads (one
// thread: one worker over the same blocks); what the blocks hold is taken
// in file order, so the nodes and elements read, and the fault reported
// (the first in the file, at its line), are the same for every thread
// count and block size. An element may run over several lines, also from
// one block or window into the next. A line that the reader would not
// deliver as it stands (longer than its line field, or holding a NUL byte)
// is read through the reader in its place, which reports it: a cut comment
// or blank line is passed over, a cut data line is refused, a NUL byte
// ends the reading. The reader and the records belong to the caller.
class ruvoAbaqusDataLines
{
public:
  // `message` at `line` of the file (-1: the reader's current line).
  using Report = std::function<void(const std::string& message, int line)>;

  // Where the data lines ended.
  enum class End
  {
    // Before a keyword line, which the reader delivers next.
    Keyword,
    // At a keyword line that the reader has delivered (its current line).
    KeywordRead,
    // At the end of the file, or at a line the reader refused.
    File
  };

  ruvoAbaqusDataLines(ruvoTextFileReaderHelper& reader, Report error);

  // Node lines: their numbers into `part`, their nodes cache lines into
  // `file`. 0 success, 1 a malformed line or a failed write (reported).
  int ReadNodes(ruvoAbaqusRecords::PartRecord& part, FILE* file, End& end);
  // Element lines of `nodeCount` nodes into `part`, and into its element
  // set `setIndex` (-1: none). 0 success, 1 a malformed line or an element
  // that ends before its last node (reported).
  int ReadElements(ruvoAbaqusRecords::PartRecord& part, int nodeCount, int setIndex, End& end);

private:
  // What the reader delivered for a line it does not take as it stands.
  enum class OddLine
  {
    // A comment or blank line.
    Skipped,
    // A keyword line.
    Keyword,
    // A data line, cut.
    Data,
    // Nothing: the line was refused, the reading ends.
    Refused
  };
  // Reads such a line through the reader (which reports it).
  OddLine TakeOddLine();
  // The next window of lines ahead of the reader: [begin, end), whole
  // lines, about `bytes` bytes (0 before the first window; each window
  // larger than the last up to ruvoLineBlocks::GetWindowSize()). False at
  // the end of the file.
  bool NextWindow(std::size_t& bytes, const char*& begin, const char*& end);

  ruvoTextFileReaderHelper& m_Reader;
  Report m_Error;
};

#endif
