#ifndef ruvoVTKLegacyLexer_h
#define ruvoVTKLegacyLexer_h

// The words and lines of a legacy VTK file held in memory, read from a
// cursor as VTK's legacy readers read them. The ASCII text after the header
// can be indexed in blocks of whole lines with the number of words before
// each block; a run of values is then scanned on the worker threads
// (ruvoThreads), each block on its own, and the first faulty value found is
// the first in file order, whatever the thread count and the block size.
// The lexer does not own the bytes.

#include "ruvoThreads.h"
#include "ruvoVTKLegacyScan.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

namespace ruvoVTKLegacy {

// What a scan of values found.
struct ScanResult
{
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  // Values found before the text ends (at most the count asked for).
  std::size_t Found = 0;
  // Index of the first value refused, kNone when none was; its code and its
  // word.
  std::size_t Bad = kNone;
  int Code = 0;
  std::string_view Word;
  // Whether a value was taken with code 1.
  bool Unusual = false;
};

class Lexer
{
public:
  Lexer(const char* data, std::size_t size, std::size_t blockSize);

  const char* Data() const { return m_Data; }
  std::size_t Size() const { return m_Size; }
  std::size_t Pos() const { return m_Pos; }
  void SetPos(std::size_t pos) { m_Pos = pos; }
  std::size_t Left() const { return m_Size - m_Pos; }

  // The next word (bytes between white space); false, with the cursor at
  // the end, when only white space is left.
  bool Word(std::string_view& word);
  // The rest of the current line, the cursor past its line feed; false at
  // the end.
  bool Line(std::string_view& line);

  // Indexes the text from the cursor to the end (the cursor not inside a
  // word) when there are several worker threads; scans of values then run
  // on them.
  void Index();

  // Scans the next `count` words: `parse(i, begin, end)` for word i gives
  // 0 (taken), 1 (taken, but unusual) or more (refused, the code), and may
  // be called for words after the first refused one. The cursor ends past
  // the first refused word, at the end of the text when fewer words are
  // left, else past the last word.
  template<class Parse>
  ScanResult Scan(std::size_t count, const Parse& parse);

  // The cursor position past value `i` of the last scan.
  std::size_t PositionAfter(std::size_t i) const;

private:
  struct Block
  {
    const char* Begin;
    const char* End;
  };

  // Words of the indexed text before `pos`, which is not inside a word.
  std::size_t WordsBefore(std::size_t pos) const;
  std::size_t BlockOfWord(std::size_t word) const;
  // Word `word` of the indexed text.
  std::string_view WordAt(std::size_t word) const;
  template<class Parse>
  ScanResult ScanInOrder(std::size_t count, const Parse& parse);
  template<class Parse>
  ScanResult ScanBlocks(std::size_t count, const Parse& parse);

  const char* m_Data;
  std::size_t m_Size;
  std::size_t m_Pos = 0;
  std::size_t m_BlockSize;
  std::vector<Block> m_Blocks;
  std::vector<std::size_t> m_WordsBefore;
  std::size_t m_Words = 0;
  // A position known not to be inside a word and the words before it.
  std::size_t m_KnownPos = std::numeric_limits<std::size_t>::max();
  std::size_t m_KnownWords = 0;
  // The first word of the last scan and where it started.
  std::size_t m_ScanFirst = 0;
  std::size_t m_ScanStart = 0;
};

template<class Parse>
ScanResult Lexer::Scan(std::size_t count, const Parse& parse)
{
  // Short runs are read word by word; the results are the same.
  constexpr std::size_t kInOrder = 256;
  if (m_Blocks.empty() || count <= kInOrder) {
    return ScanInOrder(count, parse);
  }
  return ScanBlocks(count, parse);
}

template<class Parse>
ScanResult Lexer::ScanInOrder(std::size_t count, const Parse& parse)
{
  ScanResult result;
  m_ScanStart = m_Pos;
  m_ScanFirst = m_Blocks.empty() ? 0 : WordsBefore(m_Pos);
  std::string_view word;
  for (std::size_t i = 0; i < count; ++i) {
    if (!Word(word)) {
      return result;
    }
    ++result.Found;
    const int code = parse(i, word.data(), word.data() + word.size());
    if (code > 1) {
      result.Bad = i;
      result.Code = code;
      result.Word = word;
      return result;
    }
    result.Unusual = result.Unusual || code == 1;
  }
  return result;
}

template<class Parse>
ScanResult Lexer::ScanBlocks(std::size_t count, const Parse& parse)
{
  ScanResult result;
  const std::size_t first = WordsBefore(m_Pos);
  m_ScanStart = m_Pos;
  m_ScanFirst = first;
  result.Found = std::min(count, m_Words - first);
  if (result.Found == 0) {
    m_Pos = m_Size;
    return result;
  }
  const std::size_t last = first + result.Found - 1;
  const std::size_t firstBlock = BlockOfWord(first);
  const std::size_t lastBlock = BlockOfWord(last);
  // The first refused value so far; blocks after it are left.
  std::atomic<std::size_t> bad{ ScanResult::kNone };
  std::vector<int> codes(lastBlock - firstBlock + 1, 0);
  std::vector<char> unusual(codes.size(), 0);
  ruvoThreads::For(codes.size(), 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
      const std::size_t b = firstBlock + k;
      const std::size_t blockFirst = m_WordsBefore[b];
      const std::size_t from = std::max(first, blockFirst);
      if (from - first >= bad.load(std::memory_order_relaxed)) {
        continue;
      }
      const std::size_t blockEnd = b + 1 < m_Blocks.size() ? m_WordsBefore[b + 1] : m_Words;
      const std::size_t to = std::min(last + 1, blockEnd);
      const char* p = m_Blocks[b].Begin;
      const char* stop = m_Blocks[b].End;
      std::size_t skip = from - blockFirst;
      bool odd = false;
      for (std::size_t w = from; w < to;) {
        while (p < stop && ruvoVTKLegacyScan::IsSpace(*p)) {
          ++p;
        }
        const char* start = p;
        while (p < stop && !ruvoVTKLegacyScan::IsSpace(*p)) {
          ++p;
        }
        if (skip > 0) {
          --skip;
          continue;
        }
        const int code = parse(w - first, start, p);
        if (code > 1) {
          codes[k] = code;
          std::size_t seen = bad.load(std::memory_order_relaxed);
          while (w - first < seen && !bad.compare_exchange_weak(seen, w - first)) {
          }
          break;
        }
        odd = odd || code == 1;
        ++w;
      }
      unusual[k] = odd ? 1 : 0;
    }
  });
  result.Bad = bad.load();
  if (result.Bad != ScanResult::kNone) {
    result.Code = codes[BlockOfWord(first + result.Bad) - firstBlock];
    result.Word = WordAt(first + result.Bad);
  }
  const std::size_t through = result.Bad != ScanResult::kNone ? result.Bad : result.Found - 1;
  for (std::size_t k = 0; k <= BlockOfWord(first + through) - firstBlock; ++k) {
    result.Unusual = result.Unusual || unusual[k] != 0;
  }
  if (result.Bad == ScanResult::kNone && result.Found < count) {
    m_Pos = m_Size;
  } else {
    m_Pos = PositionAfter(through);
    m_KnownPos = m_Pos;
    m_KnownWords = first + through + 1;
  }
  return result;
}

} // namespace ruvoVTKLegacy

#endif
