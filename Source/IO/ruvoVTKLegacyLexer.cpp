/*
 * Moves a cursor over a text it does not own, word by word or line by line, and keeps the index
 * that turns byte positions into word numbers and back. Index fills m_Blocks and m_WordsBefore
 * side by side; an empty m_Blocks means that scans read in order. WordsBefore, BlockOfWord and
 * WordAt search those two vectors, and PositionAfter uses them to find the end of a scanned value.
 * Word also carries a known position forward, so that runs of short scans need no recount.
 */
#include "ruvoVTKLegacyLexer.h"

#include <cstring>

namespace ruvoVTKLegacy {

using ruvoVTKLegacyScan::IsSpace;

Lexer::Lexer(const char* data, std::size_t size, std::size_t blockSize)
  : m_Data(data)
  , m_Size(data != nullptr ? size : 0)
  , m_BlockSize(std::max<std::size_t>(blockSize, 1))
{
}

bool Lexer::Word(std::string_view& word)
{
  // The known pair moves along only while reading starts exactly at it; after SetPos or Line has
  // moved the cursor elsewhere, WordsBefore counts from the block's start again.
  const bool known = m_Pos == m_KnownPos;
  while (m_Pos < m_Size && IsSpace(m_Data[m_Pos])) {
    ++m_Pos;
  }
  if (m_Pos >= m_Size) {
    return false;
  }
  const std::size_t begin = m_Pos;
  while (m_Pos < m_Size && !IsSpace(m_Data[m_Pos])) {
    ++m_Pos;
  }
  word = std::string_view(m_Data + begin, m_Pos - begin);
  if (known) {
    m_KnownPos = m_Pos;
    ++m_KnownWords;
  }
  return true;
}

bool Lexer::Line(std::string_view& line)
{
  if (m_Pos >= m_Size) {
    return false;
  }
  const void* found = std::memchr(m_Data + m_Pos, '\n', m_Size - m_Pos);
  const std::size_t end =
    found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - m_Data) : m_Size;
  line = std::string_view(m_Data + m_Pos, end - m_Pos);
  m_Pos = end < m_Size ? end + 1 : m_Size;
  return true;
}

void Lexer::Index()
{
  m_Blocks.clear();
  // One thread reads word by word: no pass to count the words first.
  if (ruvoThreads::GetCount() <= 1) {
    return;
  }
  const char* p = m_Data + m_Pos;
  const char* end = m_Data + m_Size;
  while (p < end) {
    const char* stop = end;
    if (static_cast<std::size_t>(end - p) > m_BlockSize) {
      // With a block size of 4, "ab\ncd\nef\n" is searched from byte 3, so the first block is
      // "ab\ncd\n" and the rest the second. Ending at a line feed keeps words whole.
      const char* from = p + m_BlockSize - 1;
      const char* nl = static_cast<const char*>(std::memchr(from, '\n', end - from));
      stop = nl != nullptr ? nl + 1 : end;
    }
    m_Blocks.push_back({ p, stop });
    p = stop;
  }
  std::vector<std::size_t> counts(m_Blocks.size());
  ruvoThreads::For(m_Blocks.size(), 1, [&](std::size_t begin, std::size_t stop) {
    for (std::size_t b = begin; b < stop; ++b) {
      counts[b] = ruvoVTKLegacyScan::CountWords(m_Blocks[b].Begin, m_Blocks[b].End);
    }
  });
  m_WordsBefore.resize(m_Blocks.size());
  m_Words = 0;
  // Counts of 3, 0 and 2 give 0, 3, 3 and a total of 5.
  for (std::size_t b = 0; b < m_Blocks.size(); ++b) {
    m_WordsBefore[b] = m_Words;
    m_Words += counts[b];
  }
  m_KnownPos = m_Pos;
  m_KnownWords = 0;
}

std::size_t Lexer::WordsBefore(std::size_t pos) const
{
  if (pos == m_KnownPos) {
    return m_KnownWords;
  }
  const char* p = m_Data + pos;
  auto it = std::upper_bound(
    m_Blocks.begin(), m_Blocks.end(), p, [](const char* q, const Block& b) { return q < b.Begin; });
  if (it == m_Blocks.begin()) {
    return 0;
  }
  --it;
  const std::size_t b = static_cast<std::size_t>(it - m_Blocks.begin());
  return m_WordsBefore[b] + ruvoVTKLegacyScan::CountWords(it->Begin, p);
}

std::size_t Lexer::BlockOfWord(std::size_t word) const
{
  // Taking the last block whose count is not above the word skips blocks without words: with 0, 3,
  // 3, word 3 is in block 2.
  const auto it = std::upper_bound(m_WordsBefore.begin(), m_WordsBefore.end(), word);
  return static_cast<std::size_t>(it - m_WordsBefore.begin()) - 1;
}

std::string_view Lexer::WordAt(std::size_t word) const
{
  const std::size_t b = BlockOfWord(word);
  const char* p = m_Blocks[b].Begin;
  const char* end = m_Data + m_Size;
  std::size_t skip = word - m_WordsBefore[b];
  for (;;) {
    while (p < end && IsSpace(*p)) {
      ++p;
    }
    const char* start = p;
    while (p < end && !IsSpace(*p)) {
      ++p;
    }
    if (skip == 0) {
      return std::string_view(start, static_cast<std::size_t>(p - start));
    }
    --skip;
  }
}

std::size_t Lexer::PositionAfter(std::size_t i) const
{
  if (m_Blocks.empty()) {
    // Walked again from the start of the scan.
    Lexer walk(m_Data, m_Size, m_BlockSize);
    walk.SetPos(m_ScanStart);
    std::string_view word;
    for (std::size_t w = 0; w <= i && walk.Word(word); ++w) {
    }
    return walk.Pos();
  }
  const std::string_view word = WordAt(m_ScanFirst + i);
  return static_cast<std::size_t>(word.data() + word.size() - m_Data);
}

} // namespace ruvoVTKLegacy
