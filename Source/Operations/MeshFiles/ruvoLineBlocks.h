#ifndef ruvoLineBlocks_h
#define ruvoLineBlocks_h

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Text cut into blocks of whole lines for parsing on the worker threads
// (ruvoThreads). A block begins at a line start and ends after a line feed
// (the last block of a text at its end), so a block edge never falls inside
// a line. The mesh readers parse the blocks of a window in parallel and
// merge what they found in block order; what crosses lines (continuations,
// sections) is settled in that merge, so the result is the same for every
// thread count and block size.
namespace ruvoLineBlocks {

// About how many bytes a block holds (a block holds at least one line).
std::size_t GetBlockSize();
// Makes GetBlockSize answer `bytes` (tests that put block edges anywhere);
// 0 goes back to the default.
void SetBlockSizeForTesting(std::size_t bytes);

// Bytes a window of blocks should hold: a few blocks for every thread.
std::size_t GetWindowSize();

struct Block
{
  const char* Begin;
  const char* End;
};

// Cuts [begin, end) into blocks of about GetBlockSize() bytes.
std::vector<Block> Cut(const char* begin, const char* end);

// Calls work(b) for every b < count on the worker threads (one at a time
// on the calling thread with one thread). `work` must not throw.
void ForEach(std::size_t count, const std::function<void(std::size_t)>& work);

// Why a line holding a NUL byte at its `character`-th byte (from 1) is
// refused: read as text, the line would end there.
std::string NulByteFault(std::size_t character);

// End of the line that starts at `p`: its line feed, or `end`.
inline const char* LineEnd(const char* p, const char* end)
{
  const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
  return nl ? static_cast<const char*>(nl) : end;
}

// A regular file read in blocks of lines on the worker threads, each
// block by the thread that works on it (no thread waits for another's
// reading). Block k holds the lines that start in bytes [k s, (k + 1) s)
// of the file, s = GetBlockSize() at Open: the blocks of a file are the
// same on every pass and for every thread count.
class BlockFile
{
public:
  BlockFile() = default;
  ~BlockFile();
  // Opens `name`; false when it cannot be opened or is not a regular
  // file (read those with Reader, or with OpenOrRead).
  bool Open(const std::string& name);
  // Opens a regular file as Open does. Any other file (a pipe) is read
  // through to its end in windows (Reader) and its lines are held, in
  // blocks of about GetBlockSize() bytes cut from each window; a read
  // error there fails ForEach after the blocks read before it. False when
  // `name` cannot be opened.
  bool OpenOrRead(const std::string& name);
  std::size_t GetNumberOfBlocks() const { return m_Blocks; }
  // Calls work(b, begin, end) for every block b on the worker threads
  // (in order on the calling thread with one thread), [begin, end) the
  // block's lines (the last line of the file may lack its line feed; a
  // block may hold none) in a buffer valid during the call. False when a
  // read failed: `failedBlock` then receives the first block not read
  // (GetNumberOfBlocks() when the held lines of a pipe end in a read
  // error). `work` must not throw.
  bool ForEach(const std::function<void(std::size_t, const char*, const char*)>& work,
               std::size_t& failedBlock) const;
  // Calls work(begin, end) for block b < GetNumberOfBlocks() on the
  // calling thread, as ForEach does; false when its read failed.
  bool ReadBlock(std::size_t b, const std::function<void(const char*, const char*)>& work) const;

  BlockFile(const BlockFile&) = delete;
  BlockFile& operator=(const BlockFile&) = delete;

private:
  void Close();
  bool OpenFile(const std::string& name, bool readOthers);

  int m_Descriptor = -1;
  std::size_t m_Size = 0;
  std::size_t m_BlockSize = 0;
  std::size_t m_Blocks = 0;
  // The lines of a file that is not regular, and their blocks.
  std::vector<std::vector<char>> m_Held;
  std::vector<Block> m_HeldBlocks;
  bool m_HeldReadFailed = false;
};

// Reads a file front to back through one buffer, so that a large file is
// never held whole: the bytes as they come (Buffered), or windows of whole
// lines (Peek), each passed over with Consume; what is not consumed stays
// for the next call. A read error ends the file there (Failed()).
class Reader
{
public:
  // Bytes a read asks for at least.
  static constexpr std::size_t ReadSize = 0x100000;

  Reader() = default;
  ~Reader();
  // Opens `name` for reading; false when it cannot be opened.
  bool Open(const std::string& name);
  // Reads the open file `descriptor`, which it then owns (and closes);
  // false when that fails.
  bool Open(int descriptor);
  // Closes the file and frees the buffer; safe when nothing is open.
  void Close();
  bool IsOpen() const { return m_File != nullptr; }
  // Size of the open file when it is a regular file, else 0.
  std::size_t GetFileSize() const;

  // The bytes from the current place [begin, end) that the buffer holds,
  // reading more when it holds none. False at the end of the file.
  bool Buffered(const char*& begin, const char*& end)
  {
    if (m_At == m_Used && !Fill(ReadSize)) {
      return false;
    }
    begin = m_Buffer.get() + m_At;
    end = m_Buffer.get() + m_Used;
    return true;
  }
  // The lines from the current place [begin, end): whole lines, at least
  // `bytes` bytes unless the file ends first (the file's last line may
  // lack its line feed). False at the end of the file.
  bool Peek(std::size_t bytes, const char*& begin, const char*& end);
  // Passes over the bytes up to `to` (in what Buffered or Peek gave);
  // returns how many. The text stays valid until the next read.
  std::size_t Consume(const char* to)
  {
    const std::size_t n = static_cast<std::size_t>(to - (m_Buffer.get() + m_At));
    m_At += n;
    return n;
  }
  // The next window, Peek(GetWindowSize()) consumed; false at the end of
  // the file and after a read error.
  bool Next(const char*& begin, const char*& end);
  bool Failed() const { return m_Failed; }

  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

private:
  // Moves the bytes not consumed to the front and reads behind them, into
  // room for at least `room` bytes; false when nothing more was read.
  bool Fill(std::size_t room);

  FILE* m_File = nullptr;
  std::unique_ptr<char[]> m_Buffer;
  std::size_t m_Capacity = 0;
  // The bytes read are [0, m_Used), those consumed [0, m_At).
  std::size_t m_At = 0;
  std::size_t m_Used = 0;
  bool m_EndOfFile = false;
  bool m_Failed = false;
};

} // namespace ruvoLineBlocks

#endif
