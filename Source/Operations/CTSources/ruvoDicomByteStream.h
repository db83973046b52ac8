#ifndef ruvoDicomByteStream_h
#define ruvoDicomByteStream_h

// Sequential reading of a file from an offset, inflated when asked, with
// the position counted and every read and skip kept within `Size`. The
// DICOM file check walks its element headers through it.

#include <dcmtk/config/osconfig.h>

#include <dcmtk/dcmdata/dcistrmf.h>

#include <cstdint>

class ruvoDicomByteStream
{
public:
  ruvoDicomByteStream(const char* fileName, std::uint64_t offset, bool inflate);

  bool Good() const { return m_Good; }
  std::uint64_t Position() const { return m_Position; }
  std::uint64_t Left() const { return m_Size - m_Position; }
  void SetSize(std::uint64_t size) { m_Size = size; }

  bool Read(void* data, std::uint64_t n);
  bool Skip(std::uint64_t n);
  // Skips to the end of the stream; false when it is damaged or longer than
  // `limit`. The bytes skipped become the size.
  bool MeasureToEnd(std::uint64_t limit);

  ruvoDicomByteStream(const ruvoDicomByteStream&) = delete;
  ruvoDicomByteStream& operator=(const ruvoDicomByteStream&) = delete;

private:
  DcmInputFileStream m_In;
  bool m_Good = false;
  std::uint64_t m_Position = 0;
  std::uint64_t m_Size = 0;
};

#endif
