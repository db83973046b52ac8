#include "ruvoTextRowFile.h"

namespace {

// Lines of [begin, end) that hold more than blanks, and the lines that
// start there.
void CountBlock(const char* begin, const char* end, std::size_t& rows, std::size_t& lines)
{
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
    const std::size_t size = static_cast<std::size_t>(end - begin);
    std::size_t starts = 1, printable = u[0] > ' ' ? 1 : 0;
    std::size_t at = 1;
    const int stretch = 240;
    for (; at + stretch <= size; at += stretch) {
      unsigned char s = 0, n = 0;
      const unsigned char* const q = u + at;
      for (int i = 0; i < stretch; ++i) {
        const unsigned char start = q[i - 1] == '\n' ? 1 : 0;
        s += start;
        n += start & (q[i] > ' ' ? 1 : 0);
      }
      starts += s;
      printable += n;
    }
    for (; at < size; ++at) {
      const std::size_t start = u[at - 1] == '\n' ? 1 : 0;
      starts += start;
      printable += start & (u[at] > ' ' ? 1 : 0);
    }
    if (printable == starts) {
      rows = printable;
      lines = starts;
      return;
    }
  }
  for (const char* p = begin; p < end;) {
    ++lines;
    while (p < end && *p != '\n' && ruvoTextRowFile::IsBlank(*p)) {
      ++p;
    }
    if (p == end) {
      break;
    }
    rows += *p != '\n' ? 1 : 0;
    p = ruvoLineBlocks::LineEnd(p, end) + 1;
  }
}

} // namespace

ruvoTextRowFile::ruvoTextRowFile(const std::string& fileName)
  : m_FileName(fileName)
{
}

bool ruvoTextRowFile::Open()
{
  if (!m_Opened) {
    m_Opened = true;
    m_OpenFailed = !m_File.OpenOrRead(m_FileName);
  }
  return !m_OpenFailed;
}

bool ruvoTextRowFile::Count(std::size_t& lines)
{
  lines = 0;
  if (!Open()) {
    return false;
  }
  if (!m_Counted) {
    m_Counted = true;
    const std::size_t count = m_File.GetNumberOfBlocks();
    m_RowsBefore.assign(count + 1, 0);
    m_LinesBefore.assign(count + 1, 0);
    m_ReadFailed = !m_File.ForEach(
      [&](std::size_t b, const char* begin, const char* end) {
        CountBlock(begin, end, m_RowsBefore[b + 1], m_LinesBefore[b + 1]);
        if (b == 0 && begin < end) {
          std::vector<double> values;
          m_FirstLineIsText = !ParseLine(begin, ruvoLineBlocks::LineEnd(begin, end), values);
        }
      },
      m_FailedBlock);
    for (std::size_t b = 0; b < count; ++b) {
      m_RowsBefore[b + 1] += m_RowsBefore[b];
      m_LinesBefore[b + 1] += m_LinesBefore[b];
    }
  }
  lines = m_RowsBefore.back();
  return true;
}
