#include "ruvoDicomByteStream.h"

#include <algorithm>

ruvoDicomByteStream::ruvoDicomByteStream(const char* fileName, std::uint64_t offset, bool inflate)
  : m_In(fileName, static_cast<offile_off_t>(offset))
{
  m_Good = m_In.good();
  if (m_Good && inflate) {
    m_Good = m_In.installCompressionFilter(ESC_zlib).good();
  }
}

bool ruvoDicomByteStream::Read(void* data, std::uint64_t n)
{
  if (!m_Good || n > Left()) {
    return false;
  }
  unsigned char* p = static_cast<unsigned char*>(data);
  while (n > 0) {
    const offile_off_t got = m_In.read(p, static_cast<offile_off_t>(n));
    if (got <= 0 || !m_In.good()) {
      m_Good = false;
      return false;
    }
    p += got;
    n -= static_cast<std::uint64_t>(got);
    m_Position += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool ruvoDicomByteStream::Skip(std::uint64_t n)
{
  if (!m_Good || n > Left()) {
    return false;
  }
  while (n > 0) {
    const std::uint64_t chunk = std::min<std::uint64_t>(n, std::uint64_t(1) << 30);
    const offile_off_t got = m_In.skip(static_cast<offile_off_t>(chunk));
    if (got <= 0 || !m_In.good()) {
      m_Good = false;
      return false;
    }
    n -= static_cast<std::uint64_t>(got);
    m_Position += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool ruvoDicomByteStream::MeasureToEnd(std::uint64_t limit)
{
  m_Size = limit + 1;
  while (m_Good && !m_In.eos()) {
    const offile_off_t got = m_In.skip(static_cast<offile_off_t>(1) << 20);
    if (!m_In.good()) {
      m_Good = false;
      break;
    }
    if (got <= 0) {
      break;
    }
    m_Position += static_cast<std::uint64_t>(got);
    if (m_Position > limit) {
      return false;
    }
  }
  m_Size = m_Position;
  return m_Good;
}
