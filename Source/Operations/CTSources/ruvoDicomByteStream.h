#ifndef ruvoDicomByteStream_h
#define ruvoDicomByteStream_h

// Sequential reading of a file from an offset, inflated when asked, or of
// bytes in memory, with the position counted and every read and skip kept
// within `Size`. The DICOM file check walks its element headers through
// it. A file stream may keep every byte it passes (read or skipped) in a
// capture, so that an inflated data set is inflated once.

#include <dcmtk/config/osconfig.h>

#include <dcmtk/dcmdata/dcistrmf.h>

#include <cstdint>
#include <memory>
#include <string>

class ruvoDicomByteStream
{
public:
  ruvoDicomByteStream(const char* fileName,
                      std::uint64_t offset,
                      bool inflate,
                      std::string* capture = nullptr);
  ruvoDicomByteStream(const char* data, std::uint64_t size);

  bool Good() const { return m_Good; }
  // The stream failed on a damaged file (not at its end).
  bool Damaged() const { return m_Damaged; }
  std::uint64_t Position() const { return m_Position; }
  std::uint64_t Left() const { return m_Size - m_Position; }
  void SetSize(std::uint64_t size) { m_Size = size; }

  bool Read(void* data, std::uint64_t n);
  bool Skip(std::uint64_t n);
  // True when no byte follows (one is read ahead where needed).
  bool AtEnd();
  // Skips to the end of the stream; false when it is damaged or ends past
  // `limit`. The bytes skipped become the size.
  bool MeasureToEnd(std::uint64_t limit);

  ruvoDicomByteStream(const ruvoDicomByteStream&) = delete;
  ruvoDicomByteStream& operator=(const ruvoDicomByteStream&) = delete;

private:
  // Up to n bytes into data (or dropped when null); the count, 0 at the
  // end or on failure.
  std::uint64_t Pull(unsigned char* data, std::uint64_t n);

  std::unique_ptr<DcmInputFileStream> m_In;
  const unsigned char* m_Memory = nullptr;
  std::uint64_t m_MemorySize = 0;
  std::string* m_Capture = nullptr;
  bool m_Good = false;
  bool m_Damaged = false;
  bool m_Peeked = false;
  unsigned char m_Peek = 0;
  std::uint64_t m_Position = 0;
  std::uint64_t m_Size = 0;
};

#endif
