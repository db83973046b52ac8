#ifndef ruvoTextFileReaderHelper_h
#define ruvoTextFileReaderHelper_h

#include "ruvoLineBlocks.h"
#include "ruvoString.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class ruvoObserver;
class ruvoProgressBarHelper;

// Line reader for solver input files: reads the file through a
// ruvoLineBlocks::Reader (reads of 1 MiB and more) and hands out one line at
// a time in m_Line (line end included, optionally upper-cased), updating an
// optional progress bar. The Ansys and Abaqus importers inherit it next to
// ruvoOp and parse m_Line in place. The reader owns the open file with its
// buffer, and the progress bar; CloseFile releases them.
//
// A line longer than the line field keeps its first MaxLineLength - 2
// characters and its line feed (MaxLineLength - 1 characters for a last
// line without one); the rest up to the line feed is dropped,
// GetLineTruncated() is set and a warning naming file and line is logged.
//
// A line holding a NUL byte cannot be read as text: GetLine logs an error
// naming file and line, delivers nothing and from then on reads as at the
// end of the file; GetLineRefused() tells the parser that the file was
// not read to its end.
class ruvoTextFileReaderHelper
{
public:
  enum
  {
    BufferSize = static_cast<int>(ruvoLineBlocks::Reader::ReadSize),
    // Characters of m_Line, the terminating NUL included.
    MaxLineLength = 512
  };

  ruvoTextFileReaderHelper();
  ~ruvoTextFileReaderHelper();

  // Closes the file and drops the progress bar; the importers call it first.
  void Init();

  // Opens `fileName`, measures it and, with `showProgress`, starts a
  // progress bar labelled `progressLabel` (in text mode with `textMode`)
  // that reports to `listener` (may be null). 0 opened; 1 failed, with
  // nothing shown: the caller reports it (FileNotFoundText).
  int OpenFile(ruvoString fileName,
               int textMode,
               int showProgress,
               ruvoString progressLabel,
               ruvoObserver* listener);

  // Reads the next line into m_Line; returns the characters delivered,
  // line end included; 0 at the end of the file or at a line holding a NUL
  // byte (m_Line is then empty).
  int GetLine(int upperCase = 0);

  // The lines ahead of the next GetLine, for parsers that cut them into
  // blocks (ruvoLineBlocks): [begin, end) holds whole lines, at least
  // `bytes` bytes unless it reaches the end of the file (the file's last
  // line may lack its line feed), raw (no upper-casing, carriage returns
  // kept, long lines whole). False at the end of the file. The text stays
  // valid until the next read.
  bool PeekLines(std::size_t bytes, const char*& begin, const char*& end);
  // Passes over the peeked lines up to `to` (a line start in them, or their
  // end), `lines` lines, as if GetLine had delivered them: line number,
  // bytes consumed and progress follow.
  void SkipLines(const char* to, int lines);

  // Whether GetLine delivers the peeked line [begin, lineEnd) (line feed not
  // included) whole, as it stands: it fits the line field with its line
  // feed (it has one when `lineEnd` is before `end`, the end of the peeked
  // text), and no NUL up to its end (`firstNul`: the first NUL of the peeked
  // text, or null). Block parsers leave other lines to GetLine.
  static bool DeliversWhole(const char* begin,
                            const char* lineEnd,
                            const char* end,
                            const char* firstNul)
  {
    const std::size_t span = static_cast<std::size_t>(lineEnd - begin) + (lineEnd < end ? 1 : 0);
    return span < MaxLineLength && !(firstNul != nullptr && firstNul <= lineEnd);
  }

  // Replaces every `from` in `text` by `to`; returns how many.
  static int ReplaceInLine(char* text, char from, char to);

  // What the importers show when OpenFile failed.
  static const char* FileNotFoundText() { return "Error parsing input files! File not found."; }

  // Deletes the progress bar, closes the file and frees its buffer; safe
  // when nothing is open.
  void CloseFile();

  // The current line (NUL-terminated).
  char* GetLineText() { return m_Line; }
  // 1-based number of the line last delivered; 0 before the first.
  int GetLineNumber() const { return m_LineNumber; }
  // Whether the line last delivered was cut to fit the line field.
  bool GetLineTruncated() const { return m_LineTruncated; }
  // Whether GetLine met a line holding a NUL byte (logged; its number is
  // GetLineNumber()) and stopped reading there.
  bool GetLineRefused() const { return m_LineRefused; }
  // Name of the open (or last opened) file.
  const char* GetReaderFileName() const { return m_ReaderFileName.GetCStr(); }
  bool IsFileOpen() const { return m_File.IsOpen(); }
  int64_t GetFileSize() const { return m_FileSize; }
  int64_t GetBytesConsumed() const { return m_BytesConsumed; }
  ruvoProgressBarHelper* GetProgressBarHelper() { return m_ProgressHelper.get(); }

  ruvoTextFileReaderHelper(const ruvoTextFileReaderHelper&) = delete;
  ruvoTextFileReaderHelper& operator=(const ruvoTextFileReaderHelper&) = delete;

protected:
  // Passes the percentage of the bytes consumed to the progress bar.
  void ReportProgress();

  ruvoLineBlocks::Reader m_File;
  char m_Line[MaxLineLength];
  int64_t m_FileSize = 0;
  int64_t m_BytesConsumed = 0;
  std::unique_ptr<ruvoProgressBarHelper> m_ProgressHelper;

  int m_LineNumber = 0;
  bool m_LineTruncated = false;
  bool m_LineRefused = false;
  int m_LastProgress = -1;
  ruvoString m_ReaderFileName;
  // toupper of every byte in the locale of the last OpenFile.
  unsigned char m_Upper[256];
};

#endif
