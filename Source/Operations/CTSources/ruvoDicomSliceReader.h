#ifndef ruvoDicomSliceReader_h
#define ruvoDicomSliceReader_h

// Reads one slice's file with GDCM for the DICOM importer, after the
// whole-file check (the file may have changed since the scan), and works
// out how its pixels become scalars: Open, then Decode into GetBytes()
// bytes. Select then takes another frame of the same file, decoded only
// once. Messages go to the log, a failed read with the first error GDCM
// reported in the step (or, where it reported none, the codec whose decoder
// failed); GDCM's exceptions pass to the caller, its failed assertions fail
// the step. The reader owns its GDCM objects.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ruvoDicomSliceLog;
struct ruvoDicomSlice;
namespace gdcm {
class ImageReader;
class Reader;
class Rescaler;
}

class ruvoDicomSliceReader
{
public:
  ruvoDicomSliceReader();
  ~ruvoDicomSliceReader();

  // Once for a reader.
  int Open(const ruvoDicomSlice* slice, ruvoDicomSliceLog& log);
  // True when the reader holds the file of the slice (Open succeeded).
  bool Holds(const ruvoDicomSlice* slice) const;
  // Another frame of the file the reader holds.
  int Select(const ruvoDicomSlice* slice, ruvoDicomSliceLog& log);
  int GetScalarType() const { return m_ScalarType; }
  const double* GetSpacing() const { return m_Spacing; }
  size_t GetBytes() const { return m_OutputBytes; }
  double GetSlope() const { return m_Slope; }
  double GetIntercept() const { return m_Intercept; }
  // The slope and intercept as used, or as written (in brackets) when the
  // file writes another value.
  std::string GetSlopeText() const;
  std::string GetInterceptText() const;
  // The selected frame's values, rescaled, into `target`; `scratch` is a
  // buffer the caller may pass from slice to slice.
  int Decode(char* target, std::vector<char>& scratch, ruvoDicomSliceLog& log);

  ruvoDicomSliceReader(const ruvoDicomSliceReader&) = delete;
  ruvoDicomSliceReader& operator=(const ruvoDicomSliceReader&) = delete;

private:
  // After the read of the file (`inflated`: from the check's bytes), with
  // a reader of the caller's for the pixel data check.
  int OpenImage(const ruvoDicomSlice* slice,
                bool inflated,
                gdcm::Reader& probe,
                ruvoDicomSliceLog& log);
  // Where GDCM corrected the bits stored to a JPEG 2000 stream's
  // precision: the file's BitsStored back when every value fits it, else
  // GDCM's, said in the log. The frames are then decoded.
  int CheckStreamBits(ruvoDicomSliceLog& log);
  int SelectFrame(const ruvoDicomSlice* slice, ruvoDicomSliceLog& log);
  int DecodeImage(char* target, std::vector<char>& scratch, ruvoDicomSliceLog& log);
  // Every frame at once into m_Decoded, kept for the other frames; false,
  // the failing frame logged, where the decoder fails.
  bool DecodeFrames(ruvoDicomSliceLog& log);
  // Runs step under the assertion guard; its result, or 1 with the reason.
  // A failed assertion abandons the step's frames: what the step uses is
  // the reader's or its caller's, never its own.
  int Guarded(const std::function<int()>& step, ruvoDicomSliceLog& log);

  std::unique_ptr<gdcm::ImageReader> m_Reader;
  std::string m_FileName;
  // The codec of compressed pixel data (ruvoDicomFileCheck::Contents).
  const char* m_Codec = nullptr;
  bool m_Open = false;
  // x, y.
  double m_Spacing[2] = { 1.0, 1.0 };
  int m_ScalarType = -1;
  bool m_Rescale = false;
  double m_Slope = 1.0;
  double m_Intercept = 0.0;
  // RescaleSlope and RescaleIntercept of the plain elements as written.
  std::string m_FileSlope;
  std::string m_FileIntercept;
  std::string m_SlopeText;
  std::string m_InterceptText;
  // The rescaler reads values of the width the stored pixels have.
  bool m_ExactWidth = false;
  std::unique_ptr<gdcm::Rescaler> m_Rescaler;
  size_t m_InputBytes = 0;
  size_t m_OutputBytes = 0;
  size_t m_BufferLength = 0;
  // Frames of the file, the selected one, and all of them decoded (files
  // of several frames, and files whose bits stored were checked).
  int m_Frames = 1;
  int m_Frame = 0;
  std::vector<char> m_Decoded;
  bool m_IsDecoded = false;
  // The rescaler's output where its width differs from the stored one.
  std::vector<char> m_Rescaled;
};

#endif
