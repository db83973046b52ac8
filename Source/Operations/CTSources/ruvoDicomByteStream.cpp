/*
 * Serves bytes from either a DCMTK file stream or a memory block through one primitive, Pull,
 * which may return fewer bytes than asked and leaves the position alone. Read and Skip loop over
 * it, advance the position and hold requests within the size. AtEnd may take one byte ahead, which
 * the next Pull hands back first.
 */
#include "ruvoDicomByteStream.h"

#include <algorithm>
#include <cstring>

// The size starts at 0, so until SetSize or MeasureToEnd runs, Read and Skip refuse any nonzero
// count.
ruvoDicomByteStream::ruvoDicomByteStream(const char* fileName,
                                         std::uint64_t offset,
                                         bool inflate,
                                         std::string* capture)
  : m_In(new DcmInputFileStream(fileName, static_cast<offile_off_t>(offset)))
  , m_Capture(capture)
{
  m_Good = m_In->good();
  if (m_Good && inflate) {
    m_Good = m_In->installCompressionFilter(ESC_zlib).good();
  }
}

// The bytes are not copied, so the caller's buffer must outlive the stream.
ruvoDicomByteStream::ruvoDicomByteStream(const char* data, std::uint64_t size)
  : m_Memory(reinterpret_cast<const unsigned char*>(data))
  , m_MemorySize(size)
  , m_Good(true)
  , m_Size(size)
{
}

std::uint64_t ruvoDicomByteStream::Pull(unsigned char* data, std::uint64_t n)
{
  if (n == 0 || !m_Good) {
    return 0;
  }
  if (m_Memory) {
    // The inner min keeps the unsigned subtraction from wrapping if the position is past the end.
    n = std::min(n, m_MemorySize - std::min(m_MemorySize, m_Position));
    if (data && n > 0) {
      std::memcpy(data, m_Memory + m_Position, n);
    }
    return n;
  }
  if (m_Peeked) {
    m_Peeked = false;
    if (data) {
      *data = m_Peek;
    }
    // The peeked byte is captured here, when consumed, not in AtEnd, so it enters the capture once
    // and in order.
    if (m_Capture) {
      m_Capture->push_back(static_cast<char>(m_Peek));
    }
    return 1;
  }
  const offile_off_t chunk = static_cast<offile_off_t>(std::min<std::uint64_t>(n, 1u << 30));
  offile_off_t got = 0;
  if (data) {
    got = m_In->read(data, chunk);
    if (m_Capture && got > 0) {
      m_Capture->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(got));
    }
  } else if (m_Capture) {
    // Passed bytes are kept.
    unsigned char buffer[65536];
    // With a capture, skipping 200000 bytes takes at least four pulls: three of 65536 and one of
    // 3392.
    got = m_In->read(buffer, std::min<offile_off_t>(chunk, sizeof buffer));
    if (got > 0) {
      m_Capture->append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
    }
  } else {
    got = m_In->skip(chunk);
  }
  if (!m_In->good()) {
    m_Good = false;
    m_Damaged = true;
    return 0;
  }
  return got > 0 ? static_cast<std::uint64_t>(got) : 0;
}

bool ruvoDicomByteStream::Read(void* data, std::uint64_t n)
{
  // A request past the size consumes nothing and leaves the stream good, unlike a short read
  // below.
  if (!m_Good || n > Left()) {
    return false;
  }
  unsigned char* p = static_cast<unsigned char*>(data);
  while (n > 0) {
    const std::uint64_t got = Pull(p, n);
    if (got == 0) {
      m_Good = false;
      return false;
    }
    p += got;
    n -= got;
    m_Position += got;
  }
  return true;
}

bool ruvoDicomByteStream::Skip(std::uint64_t n)
{
  if (!m_Good || n > Left()) {
    return false;
  }
  while (n > 0) {
    const std::uint64_t got = Pull(nullptr, n);
    if (got == 0) {
      m_Good = false;
      return false;
    }
    n -= got;
    m_Position += got;
  }
  return true;
}

bool ruvoDicomByteStream::AtEnd()
{
  if (m_Memory) {
    return m_Position >= m_MemorySize;
  }
  if (!m_Good) {
    return true;
  }
  if (m_Peeked) {
    return false;
  }
  if (m_In->eos()) {
    return true;
  }
  const offile_off_t got = m_In->read(&m_Peek, 1);
  if (!m_In->good()) {
    m_Good = false;
    m_Damaged = true;
    return true;
  }
  m_Peeked = got == 1;
  return !m_Peeked;
}

bool ruvoDicomByteStream::MeasureToEnd(std::uint64_t limit)
{
  // Pull ignores the size, so the loop itself enforces the limit, overshooting it by at most one 1
  // MiB pull.
  m_Size = limit + 1;
  while (m_Good) {
    const std::uint64_t got = Pull(nullptr, std::uint64_t(1) << 20);
    if (got == 0) {
      break;
    }
    m_Position += got;
    if (m_Position > limit) {
      return false;
    }
  }
  m_Size = m_Position;
  return m_Good;
}
