/*
 * Supplies large text files in pieces made of whole lines, for parallel parsing. Reader::Next
 * gives a window of lines from the file, Cut divides such a range into blocks that end at line
 * feeds, and ForEach runs work on the blocks. The pointers refer to the reader's buffer, so they
 * hold until the next call of Next.
 */
#include "ruvoLineBlocks.h"

#include "ruvoThreads.h"

#include <algorithm>
#include <atomic>

namespace ruvoLineBlocks {

namespace {
constexpr std::size_t kBlockSize = 128 * 1024;
std::atomic<std::size_t> g_BlockSizeForTesting{ 0 };
} // namespace

std::size_t GetBlockSize()
{
  const std::size_t forced = g_BlockSizeForTesting.load();
  return forced != 0 ? forced : kBlockSize;
}

void SetBlockSizeForTesting(std::size_t bytes)
{
  g_BlockSizeForTesting = bytes;
}

std::size_t GetWindowSize()
{
  // With 8 threads and the default block size this gives 128 KiB * 8 * 4 = 4 MiB.
  const std::size_t threads = static_cast<std::size_t>(std::max(ruvoThreads::GetCount(), 1));
  return GetBlockSize() * threads * 4;
}

std::vector<Block> Cut(const char* begin, const char* end)
{
  std::vector<Block> blocks;
  const std::size_t size = GetBlockSize();
  while (begin < end) {
    const char* stop = end;
    if (static_cast<std::size_t>(end - begin) > size) {
      // The search starts at the last byte of the nominal size, so a block that already ends in a
      // line feed there is not stretched by another line.
      stop = LineEnd(begin + size - 1, end);
      stop = stop < end ? stop + 1 : end;
    }
    blocks.push_back({ begin, stop });
    begin = stop;
  }
  return blocks;
}

void ForEach(std::size_t count, const std::function<void(std::size_t)>& work)
{
  ruvoThreads::For(count, 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t b = begin; b < end; ++b) {
      work(b);
    }
  });
}

std::size_t CountLineFeeds(const char* begin, const char* end)
{
  std::size_t n = 0;
  while (begin < end) {
    const char* nl = LineEnd(begin, end);
    if (nl == end) {
      break;
    }
    ++n;
    begin = nl + 1;
  }
  return n;
}

Reader::~Reader()
{
  if (m_File) {
    std::fclose(m_File);
  }
}

bool Reader::Open(const std::string& name)
{
  m_File = std::fopen(name.c_str(), "rb");
  return m_File != nullptr;
}

bool Reader::Next(const char*& begin, const char*& end)
{
  if (!m_File || m_Failed) {
    return false;
  }
  const std::size_t want = GetWindowSize();
  // Twice the window leaves room for the unfinished line kept from the last call.
  if (m_Buffer.size() < 2 * want) {
    std::vector<char> larger(2 * want);
    if (m_Kept > 0) {
      std::memcpy(larger.data(), m_Buffer.data() + m_KeptAt, m_Kept);
    }
    m_Buffer.swap(larger);
  } else if (m_KeptAt > 0 && m_Kept > 0) {
    std::memmove(m_Buffer.data(), m_Buffer.data() + m_KeptAt, m_Kept);
  }
  m_KeptAt = 0;
  std::size_t used = m_Kept;
  m_Kept = 0;
  while (true) {
    if (!m_EndOfFile && used < m_Buffer.size()) {
      const std::size_t n = std::fread(m_Buffer.data() + used, 1, m_Buffer.size() - used, m_File);
      used += n;
      if (n == 0) {
        m_EndOfFile = true;
        if (std::ferror(m_File)) {
          m_Failed = true;
          return false;
        }
      }
    }
    if (used == 0) {
      return false;
    }
    const char* const data = m_Buffer.data();
    const void* nl = memrchr(data, '\n', used);
    // A window ends at the last line feed once that lies at or beyond half the wanted size; what
    // follows it is kept for the next call. At the end of the file the rest goes out even without
    // a line feed.
    if (m_EndOfFile ||
        (nl && static_cast<std::size_t>(static_cast<const char*>(nl) - data) >= want / 2)) {
      begin = data;
      end = m_EndOfFile ? data + used : static_cast<const char*>(nl) + 1;
      m_KeptAt = static_cast<std::size_t>(end - data);
      m_Kept = used - m_KeptAt;
      return true;
    }
    if (used == m_Buffer.size()) {
      // A line longer than the buffer.
      m_Buffer.resize(m_Buffer.size() * 2);
    }
  }
}

} // namespace ruvoLineBlocks
