/*
 * Delivers a text file line by line into a fixed buffer while tracking line number, bytes consumed
 * and progress. OpenFile resets that state, after which callers either take lines with GetLine or
 * look ahead with PeekLines and pass over what they parsed with SkipLines. Both routes advance the
 * same file position and counters, so they can be mixed. Once a line is refused, GetLine and
 * PeekLines deliver nothing more until another file is opened.
 */
#include "ruvoTextFileReaderHelper.h"

#include "ruvoLog.h"
#include "ruvoProgressBarHelper.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

ruvoTextFileReaderHelper::ruvoTextFileReaderHelper()
{
  m_Line[0] = '\0';
  for (int c = 0; c < 256; ++c) {
    m_Upper[c] = static_cast<unsigned char>(std::toupper(c));
  }
  Init();
}

ruvoTextFileReaderHelper::~ruvoTextFileReaderHelper()
{
  CloseFile();
}

// Leaves the counters and the refused flag alone; OpenFile resets those.
void ruvoTextFileReaderHelper::Init()
{
  m_File.Close();
  m_ProgressHelper.reset();
  m_Line[0] = '\0';
}

int ruvoTextFileReaderHelper::OpenFile(ruvoString fileName,
                                       int textMode,
                                       int showProgress,
                                       ruvoString progressLabel,
                                       ruvoObserver* listener)
{
  CloseFile();
  // Set before the open is tried, so GetReaderFileName also names a file that failed to open.
  m_ReaderFileName = fileName;
  const char* name = fileName.GetCStr();
  if (!name || !m_File.Open(name)) {
    return 1;
  }

  if (showProgress) {
    m_ProgressHelper = std::make_unique<ruvoProgressBarHelper>(listener);
    m_ProgressHelper->SetTextMode(textMode != 0);
    m_ProgressHelper->InitProgressBar(progressLabel.GetCStr() ? progressLabel.GetCStr() : "", true);
  }

  m_FileSize = static_cast<int64_t>(m_File.GetFileSize());
  m_BytesConsumed = 0;
  m_LineNumber = 0;
  m_LineTruncated = false;
  m_LineRefused = false;
  // No percentage equals -1, so the first report goes through even at 0.
  m_LastProgress = -1;
  m_Line[0] = '\0';
  // Rebuilt for each file because toupper depends on the locale, which may have changed since
  // construction.
  for (int c = 0; c < 256; ++c) {
    m_Upper[c] = static_cast<unsigned char>(std::toupper(c));
  }
  return 0;
}

int ruvoTextFileReaderHelper::GetLine(int upperCase)
{
  // Stays set until the next successful OpenFile, so a parser looping until 0 stops here for good.
  if (m_LineRefused) {
    m_Line[0] = '\0';
    return 0;
  }
  int count = 0;
  int64_t consumed = 0;
  bool truncated = false;
  bool ended = false;
  // Characters of the line before its first NUL, -1 without one.
  int64_t nulAt = -1;
  const char* start = nullptr;
  const char* stop = nullptr;
  // A line may span several buffered pieces. Each pass copies what still fits and consumes the
  // whole piece, so the next call starts at a line start even when this line is cut.
  while (!ended && m_File.Buffered(start, stop)) {
    // Copy up to the line feed or the end of what is read.
    const void* found = std::memchr(start, '\n', static_cast<std::size_t>(stop - start));
    const char* const to = found ? static_cast<const char*>(found) + 1 : stop;
    const std::size_t span = static_cast<std::size_t>(to - start);
    ended = found != nullptr;
    if (nulAt < 0) {
      const void* nul = std::memchr(start, '\0', span);
      if (nul) {
        // Counted from the start of the line, not of the piece, and kept from the first piece that
        // has a NUL.
        nulAt = consumed + (static_cast<const char*>(nul) - start);
      }
    }
    // At most MaxLineLength - 1 characters fit before the NUL.
    std::size_t take = static_cast<std::size_t>(MaxLineLength - 1 - count);
    if (take >= span) {
      take = span;
    } else {
      truncated = true;
    }
    std::memcpy(m_Line + count, start, take);
    count += static_cast<int>(take);
    consumed += static_cast<int64_t>(m_File.Consume(to));
  }
  // A cut line keeps its line end when it had one.
  if (truncated && ended) {
    // Makes room for the line feed: a 600-character line fills 511 places, is cut back to 510,
    // gets its line feed at index 510 and its NUL at 511.
    if (count > MaxLineLength - 2) {
      count = MaxLineLength - 2;
    }
    m_Line[count++] = '\n';
  }
  // Text-mode reading: CR LF is delivered as a single line feed.
  if (ended && count >= 2 && m_Line[count - 2] == '\r') {
    m_Line[count - 2] = '\n';
    --count;
  }
  m_Line[count] = '\0';
  if (upperCase) {
    for (int i = 0; i < count; ++i) {
      m_Line[i] = static_cast<char>(m_Upper[static_cast<unsigned char>(m_Line[i])]);
    }
  }

  // Line numbers stop at the largest int.
  if (consumed > 0 && m_LineNumber < INT_MAX) {
    ++m_LineNumber;
  }
  m_LineTruncated = truncated;
  if (nulAt >= 0) {
    // The parsers read the line as text: it would end at the NUL.
    m_LineRefused = true;
    m_LineTruncated = false;
    m_Line[0] = '\0';
    // Returns 0 as at the end of the file; only GetLineRefused tells the two apart.
    count = 0;
    const std::string message =
      std::string(m_ReaderFileName.GetCStr() ? m_ReaderFileName.GetCStr() : "") + ", line " +
      std::to_string(m_LineNumber) + ": " +
      ruvoLineBlocks::NulByteFault(static_cast<std::size_t>(nulAt) + 1);
    ruvoLogError("Source\\Operations\\ruvoTextFileReaderHelper", 170, message.c_str());
  } else if (truncated) {
    const std::string message =
      std::string(m_ReaderFileName.GetCStr() ? m_ReaderFileName.GetCStr() : "") + ", line " +
      std::to_string(m_LineNumber) + ": the line is longer than " +
      std::to_string(MaxLineLength - 2) + " characters; the rest of it is not read.";
    ruvoLogWarning("Source\\Operations\\ruvoTextFileReaderHelper", 160, message.c_str());
  }

  // The bytes really read, carriage returns included, so the percentage
  // reaches 100 at the end of the file.
  m_BytesConsumed += consumed;
  ReportProgress();
  return count;
}

// Consumes nothing, so line number and progress stay put until SkipLines or GetLine moves on.
bool ruvoTextFileReaderHelper::PeekLines(std::size_t bytes, const char*& begin, const char*& end)
{
  return !m_LineRefused && m_File.Peek(bytes, begin, end);
}

// The caller's `lines` is taken as given, not counted from the text; a wrong value shifts the line
// number in every later message.
void ruvoTextFileReaderHelper::SkipLines(const char* to, int lines)
{
  m_BytesConsumed += static_cast<int64_t>(m_File.Consume(to));
  // Added in 64 bits and then capped, since the sum could overflow an int.
  m_LineNumber = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(m_LineNumber) + lines, INT_MAX));
  m_LineTruncated = false;
  ReportProgress();
}

void ruvoTextFileReaderHelper::ReportProgress()
{
  // An empty file has size 0 and would divide by zero, so it reports nothing.
  if (m_ProgressHelper && m_FileSize > 0) {
    int percent = static_cast<int>(m_BytesConsumed * 100.0 / static_cast<double>(m_FileSize));
    // A file that grew while read would pass 100; the bar stops there.
    if (percent > 100) {
      percent = 100;
    }
    // Many lines fall within one percent, so the bar is updated only when the whole number
    // changes: 398 and 399 of 400 bytes both give 99.
    if (percent != m_LastProgress) {
      m_LastProgress = percent;
      m_ProgressHelper->UpdateProgressBar(percent);
    }
  }
}

// Works in place and keeps the length: replacing ',' by ' ' in "1,2,3" gives "1 2 3" and returns
// 2. Null text returns 0.
int ruvoTextFileReaderHelper::ReplaceInLine(char* text, char from, char to)
{
  if (!text) {
    return 0;
  }
  int replaced = 0;
  for (char* p = text; *p; ++p) {
    if (*p == from) {
      *p = to;
      ++replaced;
    }
  }
  return replaced;
}

// Keeps the line number, flags and file name, so a parser can still ask after closing whether a
// line was refused.
void ruvoTextFileReaderHelper::CloseFile()
{
  m_ProgressHelper.reset();
  m_File.Close();
}
