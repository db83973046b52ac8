#ifndef ruvoTextRowFile_h
#define ruvoTextRowFile_h

#include "ruvoLineBlocks.h"
#include "ruvoScan.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A numeric text file read as rows, as the text mesh files are: every line
// that holds more than blanks is a row of numbers, every row as wide as the
// first, and a first line holding a field that is not a number (a text
// header) is passed over. The file is read in blocks of lines on the worker
// threads (ruvoLineBlocks::BlockFile; a pipe is read through first and its
// lines held). A first pass counts the rows and lines of every block, so
// that in the second every block knows the index of its first row and the
// number of its first line and hands its rows on as it parses them. The
// fault reported is the first in the file, at its line, for every thread
// count and block size. A line holding a NUL byte is refused (as text it
// would end there).
class ruvoTextRowFile
{
public:
  // What a row consumer found wrong with a row, and the log code of that.
  struct Failure
  {
    int Code = 0;
    std::string Message;
  };
  // The first fault of a read: at `Line`, `Reason`; or the file cannot be
  // opened; or the row consumer refused a row (`Refusal` tells why).
  struct Error
  {
    int Line = 0;
    std::string Reason;
    bool CannotOpen = false;
    bool Refused = false;
    Failure Refusal;
  };

  explicit ruvoTextRowFile(const std::string& fileName);
  const std::string& GetFileName() const { return m_FileName; }

  // Opens the file (a pipe is read through here); false when it cannot be
  // opened.
  bool Open();
  // Number of lines that hold more than blanks (the rows, and the header
  // line if there is one): room for the rows. False when the file cannot
  // be opened.
  bool Count(std::size_t& lines);

  // Calls line(begin, end) on this thread for the lines of the file in
  // order, each without its line feed, until it returns false. False when
  // the file cannot be opened or a block cannot be read.
  template<class OnLine>
  bool EachLine(OnLine&& line);

  // Reads the rows: onRow(index, values, columns, line, failure) is called
  // for every row, on the worker threads (rows of distinct indices at
  // once), `line` its line in the file from 1; it returns false and fills
  // `failure` to refuse the row. `rows` and `columns` receive what was
  // read. False, with `error` filled, at the first fault in the file.
  template<class OnRow>
  bool Read(OnRow& onRow, std::size_t& rows, std::size_t& columns, Error& error);

  // Appends the numbers of [p, end) to `values`; false at a field that is
  // not a finite number (its text then goes to `field`, when given).
  static bool ParseLine(const char* p,
                        const char* end,
                        std::vector<double>& values,
                        std::string* field = nullptr);
  // Whether `c` separates numbers on a line.
  static bool IsBlank(char c)
  {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
  }

  ruvoTextRowFile(const ruvoTextRowFile&) = delete;
  ruvoTextRowFile& operator=(const ruvoTextRowFile&) = delete;

private:
  // What a block found: the width of its rows, and its first fault.
  struct BlockResult
  {
    std::size_t Width = 0;
    int FirstRowLine = 0;
    bool Failed = false;
    Error Fault;
  };

  static int LineNumber(int64_t line) { return static_cast<int>(std::min<int64_t>(line, INT_MAX)); }
  static std::string WidthReason(std::size_t found, std::size_t expected)
  {
    return "the row holds " + std::to_string(found) + " numbers instead of " +
           std::to_string(expected);
  }
  template<class OnRow>
  void ParseBlock(std::size_t b,
                  const char* p,
                  const char* end,
                  std::size_t skipped,
                  OnRow& onRow,
                  BlockResult& result) const;

  std::string m_FileName;
  ruvoLineBlocks::BlockFile m_File;
  bool m_Opened = false;
  bool m_OpenFailed = false;
  bool m_Counted = false;
  bool m_ReadFailed = false;
  std::size_t m_FailedBlock = 0;
  bool m_FirstLineIsText = false;
  // Rows and lines before each block (and in all of them, last).
  std::vector<std::size_t> m_RowsBefore;
  std::vector<std::size_t> m_LinesBefore;
};

inline bool ruvoTextRowFile::ParseLine(const char* p,
                                       const char* end,
                                       std::vector<double>& values,
                                       std::string* field)
{
  while (p < end) {
    if (IsBlank(*p)) {
      ++p;
      continue;
    }
    const char* token = p;
    double value = 0.0;
    const ruvoScan::Result read = ruvoScan::Real(token, end, value);
    if (read.Ok() && (read.Stop == end || IsBlank(*read.Stop)) && std::isfinite(value)) {
      values.push_back(value);
      p = read.Stop;
      continue;
    }
    while (p < end && !IsBlank(*p)) {
      ++p;
    }
    if (field) {
      field->assign(token, p);
    }
    return false;
  }
  return true;
}

template<class OnLine>
bool ruvoTextRowFile::EachLine(OnLine&& line)
{
  if (!Open()) {
    return false;
  }
  bool more = true;
  for (std::size_t b = 0; more && b < m_File.GetNumberOfBlocks(); ++b) {
    const bool read = m_File.ReadBlock(b, [&](const char* p, const char* end) {
      while (more && p < end) {
        const char* nl = ruvoLineBlocks::LineEnd(p, end);
        more = line(p, nl);
        p = nl < end ? nl + 1 : end;
      }
    });
    if (!read) {
      return false;
    }
  }
  return true;
}

template<class OnRow>
bool ruvoTextRowFile::Read(OnRow& onRow, std::size_t& rows, std::size_t& columns, Error& error)
{
  rows = 0;
  columns = 0;
  error = Error();
  std::size_t lines = 0;
  if (!Count(lines)) {
    error.CannotOpen = true;
    return false;
  }
  const std::size_t count = m_File.GetNumberOfBlocks();
  // The skipped header is a row of the count (it holds a field).
  const std::size_t skipped = m_FirstLineIsText && count > 0 ? 1 : 0;
  std::vector<BlockResult> results(count);
  // Blocks the count could not read have no rows: the parse stops at
  // their first row, and the read error is reported in its place.
  std::size_t failedBlock = count;
  bool read = m_File.ForEach(
    [&](std::size_t b, const char* p, const char* end) {
      ParseBlock(b, p, end, skipped, onRow, results[b]);
    },
    failedBlock);
  if (m_ReadFailed) {
    read = false;
    failedBlock = std::min(failedBlock, m_FailedBlock);
  }

  // The first fault in the file is the one reported.
  for (std::size_t b = 0; b <= count; ++b) {
    if (!read && b == failedBlock) {
      error.Line = LineNumber(static_cast<int64_t>(m_LinesBefore[b]) + 1);
      error.Reason = "read error";
      return false;
    }
    if (b == count) {
      break;
    }
    const BlockResult& result = results[b];
    if (result.Width > 0 && columns != 0 && result.Width != columns) {
      error.Line = result.FirstRowLine;
      error.Reason = WidthReason(result.Width, columns);
      return false;
    }
    if (result.Width > 0 && columns == 0) {
      columns = result.Width;
    }
    if (result.Failed) {
      error = result.Fault;
      return false;
    }
  }
  rows = m_RowsBefore.back() - skipped;
  if (columns == 0) {
    error.Line = LineNumber(static_cast<int64_t>(m_LinesBefore.back()) + 1) - 1;
    error.Reason = "no numbers found";
    return false;
  }
  return true;
}

template<class OnRow>
void ruvoTextRowFile::ParseBlock(std::size_t b,
                                 const char* p,
                                 const char* end,
                                 std::size_t skipped,
                                 OnRow& onRow,
                                 BlockResult& result) const
{
  std::size_t row = m_RowsBefore[b] - (b > 0 ? skipped : 0);
  int64_t line = static_cast<int64_t>(m_LinesBefore[b]) + 1;
  auto fail = [&](int at, std::string reason) {
    result.Fault.Line = at;
    result.Fault.Reason = std::move(reason);
    result.Failed = true;
  };
  // A line holding a NUL byte is refused, the skipped header too.
  const char* const nul =
    static_cast<const char*>(std::memchr(p, '\0', static_cast<std::size_t>(end - p)));
  if (b == 0 && skipped != 0 && p < end) {
    const char* nl = ruvoLineBlocks::LineEnd(p, end);
    if (nul != nullptr && nul < nl) {
      fail(LineNumber(line), ruvoLineBlocks::NulByteFault(static_cast<std::size_t>(nul - p) + 1));
      return;
    }
    p = nl < end ? nl + 1 : end;
    ++line;
  }
  // The rows counted in this block: a block holding others (the file
  // changed since) fails rather than write where other rows go.
  const std::size_t last = m_RowsBefore[b + 1] - skipped;
  std::vector<double> values;
  values.reserve(32);
  std::string field;
  for (; p < end; ++line) {
    const char* nl = ruvoLineBlocks::LineEnd(p, end);
    const int at = LineNumber(line);
    if (nul != nullptr && nul < nl) {
      fail(at, ruvoLineBlocks::NulByteFault(static_cast<std::size_t>(nul - p) + 1));
      return;
    }
    values.clear();
    if (!ParseLine(p, nl, values, &field)) {
      fail(at, "\"" + field + "\" is not a number");
      return;
    }
    const std::size_t n = values.size();
    if (n > 0) {
      if (row >= last) {
        fail(at, "the file changed while it was read");
        return;
      }
      if (result.Width == 0) {
        result.Width = n;
        result.FirstRowLine = at;
      } else if (n != result.Width) {
        fail(at, WidthReason(n, result.Width));
        return;
      }
      if (!onRow(row, values.data(), n, at, result.Fault.Refusal)) {
        result.Fault.Refused = true;
        result.Failed = true;
        return;
      }
      ++row;
    }
    p = nl < end ? nl + 1 : end;
  }
  if (row != last) {
    fail(LineNumber(line - 1), "the file changed while it was read");
  }
}

#endif
