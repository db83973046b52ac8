/*
 * Cuts text into blocks of whole lines and hands them to worker threads, reading files in one of
 * two ways. A regular file is read by offset: each block finds its own first and last line from
 * the bytes around its edges, so blocks need nothing from each other. Any other file is read front
 * to back through one buffer, and its windows of lines are copied and cut into blocks that are
 * served from memory. Both kinds then go through the same block calls, with the first failed block
 * reported.
 */
#include "ruvoLineBlocks.h"

#include "ruvoThreads.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  const std::size_t threads = static_cast<std::size_t>(std::max(ruvoThreads::GetCount(), 1));
  // With 8 threads and the default block size this gives 128 KiB * 8 * 4 = 4 MiB.
  return GetBlockSize() * threads * 4;
}

std::vector<Block> Cut(const char* begin, const char* end)
{
  std::vector<Block> blocks;
  const std::size_t size = GetBlockSize();
  while (begin < end) {
    const char* stop = end;
    if (static_cast<std::size_t>(end - begin) > size) {
      // The search starts at the last byte of the nominal size, so a line feed there ends the
      // block at exactly that size. With size 4, "abc\ndef\n" is cut into two blocks of 4 bytes.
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

std::string NulByteFault(std::size_t character)
{
  return "the line holds a NUL byte (character " + std::to_string(character) +
         "); the file cannot be read";
}

BlockFile::~BlockFile()
{
  Close();
}

void BlockFile::Close()
{
  if (m_Descriptor >= 0) {
    ::close(m_Descriptor);
    m_Descriptor = -1;
  }
  m_Size = 0;
  m_Blocks = 0;
  m_Held.clear();
  m_HeldBlocks.clear();
  m_HeldReadFailed = false;
}

bool BlockFile::Open(const std::string& name)
{
  return OpenFile(name, false);
}

bool BlockFile::OpenOrRead(const std::string& name)
{
  return OpenFile(name, true);
}

bool BlockFile::OpenFile(const std::string& name, bool readOthers)
{
  Close();
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0) {
    m_Descriptor = fd;
    m_Size = static_cast<std::size_t>(info.st_size);
    // Kept for as long as the file is open, since block edges are computed from it; a later change
    // of GetBlockSize must not move them.
    m_BlockSize = GetBlockSize();
    // Rounded up: 300 KiB in blocks of 128 KiB make 3, and an empty file has none.
    m_Blocks = (m_Size + m_BlockSize - 1) / m_BlockSize;
    return true;
  }
  if (!readOthers) {
    ::close(fd);
    return false;
  }
  // Read on the same descriptor: a pipe opened twice may lose what its
  // writer wrote in between.
  Reader reader;
  // The reader owns the descriptor from here on and closes it even when this fails, so it must not
  // be closed again.
  if (!reader.Open(fd)) {
    return false;
  }
  const char* begin = nullptr;
  const char* end = nullptr;
  while (reader.Next(begin, end)) {
    // Copied because the reader reuses its buffer for the next window. The blocks point into the
    // copy, and stay valid when m_Held grows because moving a vector keeps its storage.
    m_Held.emplace_back(begin, end);
    const std::vector<char>& window = m_Held.back();
    const std::vector<Block> blocks = Cut(window.data(), window.data() + window.size());
    m_HeldBlocks.insert(m_HeldBlocks.end(), blocks.begin(), blocks.end());
  }
  m_HeldReadFailed = reader.Failed();
  m_Blocks = m_HeldBlocks.size();
  return true;
}

namespace {
// Bytes read for one block. (Made and freed for each block: the
// allocator then keeps such buffers, and the pages of the arrays that the
// blocks fill, from one read to the next.)
struct BlockBuffer
{
  std::unique_ptr<char[]> data;
  std::size_t capacity = 0;
  std::size_t size = 0;

  void Reserve(std::size_t bytes)
  {
    if (bytes > capacity) {
      const std::size_t larger = std::max(bytes, 2 * capacity);
      std::unique_ptr<char[]> grown(new char[larger]);
      if (size > 0) {
        std::memcpy(grown.get(), data.get(), size);
      }
      data = std::move(grown);
      capacity = larger;
    }
  }

  // Appends bytes [at, at + count) of `fd` (fewer at the end of the file);
  // false on a read error.
  bool Append(int fd, std::size_t at, std::size_t count)
  {
    Reserve(size + count);
    std::size_t done = 0;
    while (done < count) {
      // pread takes its offset as an argument and leaves the file position alone, so threads can
      // share the one descriptor.
      const ssize_t n =
        ::pread(fd, data.get() + size + done, count - done, static_cast<off_t>(at + done));
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        size += done;
        // Zero bytes means the end of the file, which is a success with fewer bytes; a negative
        // result is an error.
        return n == 0;
      }
      done += static_cast<std::size_t>(n);
    }
    size += done;
    return true;
  }
};
} // namespace

// A line belongs to the block that holds its first byte. Take "ab\ncdef\ngh" with blocks of 4
// bytes: block 0 reads on past its edge and gives "ab\ncdef\n", block 1 finds no line start and
// gives an empty range, and block 2 gives "gh". Every line is thus passed on exactly once.
bool BlockFile::ReadBlock(std::size_t b,
                          const std::function<void(const char*, const char*)>& work) const
{
  if (b >= m_Blocks) {
    return false;
  }
  if (m_Descriptor < 0) {
    work(m_HeldBlocks[b].Begin, m_HeldBlocks[b].End);
    return true;
  }
  BlockBuffer buffer;
  // From the byte before the block, so that a line starting at the
  // block's first byte is found as one.
  const std::size_t from = b * m_BlockSize;
  const std::size_t stop = std::min(m_Size, from + m_BlockSize);
  const std::size_t at = from > 0 ? from - 1 : 0;
  bool ok = buffer.Append(m_Descriptor, at, stop - at);
  const char* const data = buffer.data.get();
  std::size_t begin = 0;
  if (ok && from > 0) {
    const void* nl = std::memchr(data, '\n', buffer.size);
    // No line starts in the block when its lines began before it.
    begin = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - data) + 1 : buffer.size;
  }
  // The last line that starts in the block, read to its end.
  std::size_t end = buffer.size;
  // Reading on is needed only when a line starts here, is still unfinished and the file has more
  // bytes.
  if (ok && begin < end && data[end - 1] != '\n' && at + buffer.size < m_Size) {
    for (std::size_t more = 256; ok; more *= 2) {
      const std::size_t size = buffer.size;
      ok = buffer.Append(m_Descriptor, at + size, more);
      const char* grown = buffer.data.get();
      const void* nl = std::memchr(grown + size, '\n', buffer.size - size);
      // Nothing appended means the file ended early, so the line ends with the bytes at hand.
      if (nl || buffer.size == size) {
        end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - grown) + 1 : buffer.size;
        break;
      }
    }
  }
  if (!ok) {
    return false;
  }
  // Fetched again because appending may have moved the bytes to a larger buffer.
  const char* const bytes = buffer.data.get();
  work(bytes + std::min(begin, end), bytes + end);
  return true;
}

bool BlockFile::ForEach(const std::function<void(std::size_t, const char*, const char*)>& work,
                        std::size_t& failedBlock) const
{
  // m_Blocks stands for no failure. Threads may fail in any order, so the exchange loop only ever
  // lowers the value, leaving the smallest failed block.
  std::atomic<std::size_t> failed{ m_Blocks };
  ruvoLineBlocks::ForEach(m_Blocks, [&](std::size_t b) {
    if (!ReadBlock(b, [&](const char* begin, const char* end) { work(b, begin, end); })) {
      std::size_t first = failed.load();
      while (b < first && !failed.compare_exchange_weak(first, b)) {
      }
    }
  });
  failedBlock = failed.load();
  return failedBlock == m_Blocks && !(m_Descriptor < 0 && m_HeldReadFailed);
}

Reader::~Reader()
{
  Close();
}

void Reader::Close()
{
  if (m_File) {
    std::fclose(m_File);
    m_File = nullptr;
  }
  m_Buffer.reset();
  m_Capacity = 0;
  m_At = 0;
  m_Used = 0;
  m_EndOfFile = false;
  m_Failed = false;
}

bool Reader::Open(const std::string& name)
{
  Close();
  m_File = std::fopen(name.c_str(), "rb");
  return m_File != nullptr;
}

bool Reader::Open(int descriptor)
{
  Close();
  m_File = ::fdopen(descriptor, "rb");
  if (!m_File) {
    ::close(descriptor);
  }
  return m_File != nullptr;
}

std::size_t Reader::GetFileSize() const
{
  struct stat info;
  if (m_File && ::fstat(::fileno(m_File), &info) == 0 && S_ISREG(info.st_mode) &&
      info.st_size > 0) {
    return static_cast<std::size_t>(info.st_size);
  }
  return 0;
}

// Moving the kept bytes makes pointers from earlier calls invalid, so callers must take new ones
// after each read.
bool Reader::Fill(std::size_t room)
{
  if (!m_File || m_EndOfFile) {
    return false;
  }
  const std::size_t kept = m_Used - m_At;
  if (m_Capacity - kept < room) {
    const std::size_t capacity = std::max(m_Capacity * 2, kept + room);
    std::unique_ptr<char[]> larger(new char[capacity]);
    if (kept > 0) {
      std::memcpy(larger.get(), m_Buffer.get() + m_At, kept);
    }
    m_Buffer = std::move(larger);
    m_Capacity = capacity;
  } else if (m_At > 0 && kept > 0) {
    // Source and target may overlap, which memcpy does not allow.
    std::memmove(m_Buffer.get(), m_Buffer.get() + m_At, kept);
  }
  m_At = 0;
  m_Used = kept;
  const std::size_t n = std::fread(m_Buffer.get() + kept, 1, m_Capacity - kept, m_File);
  m_Used += n;
  if (n == 0) {
    // Set after an error too, so no further read is tried.
    m_EndOfFile = true;
    m_Failed = std::ferror(m_File) != 0;
  }
  return n > 0;
}

bool Reader::Peek(std::size_t bytes, const char*& begin, const char*& end)
{
  while (true) {
    const char* const data = m_Buffer.get() + m_At;
    const std::size_t left = m_Used - m_At;
    // Searched from the back, so the range takes in as many whole lines as the buffer holds.
    const void* nl = left > 0 ? memrchr(data, '\n', left) : nullptr;
    const char* last = nl ? static_cast<const char*>(nl) + 1 : nullptr;
    if (last && static_cast<std::size_t>(last - data) >= bytes) {
      begin = data;
      end = last;
      return true;
    }
    // Room for the lines asked for and one read more.
    if (!Fill(std::max(bytes, left) + ReadSize - left)) {
      break;
    }
  }
  // The file has ended: whatever is left is handed out, even if short of `bytes` or lacking a
  // final line feed.
  if (m_At == m_Used) {
    return false;
  }
  begin = m_Buffer.get() + m_At;
  end = m_Buffer.get() + m_Used;
  return true;
}

bool Reader::Next(const char*& begin, const char*& end)
{
  // The second check matters because Peek still hands out the leftover bytes after a read error,
  // and those may stop in the middle of a line.
  if (m_Failed || !Peek(GetWindowSize(), begin, end) || m_Failed) {
    return false;
  }
  Consume(end);
  return true;
}

} // namespace ruvoLineBlocks
