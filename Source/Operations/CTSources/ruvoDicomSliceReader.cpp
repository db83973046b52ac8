#include "ruvoDicomSliceReader.h"

#include "ruvoDicomFileCheck.h"
#include "ruvoDicomFrameCheck.h"
#include "ruvoDicomImport.h"
#include "ruvoDicomSlice.h"
#include "ruvoDicomSliceLog.h"
#include "ruvoLog.h"
#include "ruvoOpImporterDicom.h"

#include <gdcmByteValue.h>
#include <gdcmDataElement.h>
#include <gdcmDataSet.h>
#include <gdcmFile.h>
#include <gdcmImage.h>
#include <gdcmImageReader.h>
#include <gdcmReader.h>
#include <gdcmRescaler.h>
#include <gdcmSequenceOfFragments.h>
#include <gdcmTag.h>
#include <gdcmTrace.h>
#include <gdcmTransferSyntax.h>

#include <vtkAbstractArray.h>
#include <vtkType.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <istream>
#include <memory>
#include <ostream>
#include <set>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace {

// VTK scalar type of a rescaled GDCM pixel type; -1 when refused.
int VTKScalarType(gdcm::PixelFormat::ScalarType type)
{
  switch (type) {
    case gdcm::PixelFormat::UINT8:
      return VTK_UNSIGNED_CHAR;
    case gdcm::PixelFormat::INT8:
      return VTK_CHAR;
    case gdcm::PixelFormat::UINT12:
    case gdcm::PixelFormat::UINT16:
      return VTK_UNSIGNED_SHORT;
    case gdcm::PixelFormat::INT12:
    case gdcm::PixelFormat::INT16:
      return VTK_SHORT;
    case gdcm::PixelFormat::UINT32:
      return VTK_UNSIGNED_INT;
    case gdcm::PixelFormat::INT32:
      return VTK_INT;
    case gdcm::PixelFormat::FLOAT32:
      return VTK_FLOAT;
    case gdcm::PixelFormat::FLOAT64:
      return VTK_DOUBLE;
    default:
      return -1;
  }
}

// Uncompressed pixel data cut short by the end of the file: GDCM pads it
// silently, so compare the declared length with what the file holds.
// Compressed and deflated data fail in their decoders instead.
// The reader `probe` is the caller's.
bool PixelDataIsComplete(const char* fileName, const gdcm::File& file, gdcm::Reader& probe)
{
  static const gdcm::Tag pixelData(0x7fe0, 0x0010);
  static const std::set<gdcm::Tag> skip = { pixelData };
  const gdcm::TransferSyntax& syntax = file.GetHeader().GetDataSetTransferSyntax();
  if (syntax.IsEncapsulated() || syntax == gdcm::TransferSyntax::DeflatedExplicitVRLittleEndian) {
    return true;
  }
  const gdcm::DataSet& dataSet = file.GetDataSet();
  if (!dataSet.FindDataElement(pixelData)) {
    return false;
  }
  const gdcm::VL length = dataSet.GetDataElement(pixelData).GetVL();
  if (length.IsUndefined()) {
    return true;
  }
  probe.SetFileName(fileName);
  if (!probe.ReadUpToTag(pixelData, skip)) {
    return false;
  }
  struct stat info;
  if (::stat(fileName, &info) != 0) {
    return false;
  }
  const size_t start = probe.GetStreamCurrentPosition();
  return start + static_cast<size_t>(length) <= static_cast<size_t>(info.st_size);
}

// Uncompressed pixel data of 12 bits allocated: values packed 3 bytes for
// every 2, which GDCM's raw decoder unpacks into 16 bits a value.
bool HoldsPackedValues(const gdcm::Image& image)
{
  return image.GetPixelFormat().GetBitsAllocated() == 12 &&
         !image.GetTransferSyntax().IsEncapsulated();
}

// GDCM's raw decoder unpacks values of 12 bits allocated from whole 3-byte
// groups of 2 values into exactly as many values as the image holds, and
// fails an assertion on any other length. The file check passed the bytes
// of the `count` values, the last group maybe half used, and maybe a pad
// byte: the image gets the whole groups without the pad byte and, for an
// odd count, one value more (one row of count + 1 values; the last is
// never read).
void HandOverPackedValues(gdcm::Image& image, unsigned long long count)
{
  if (!HoldsPackedValues(image)) {
    return;
  }
  gdcm::DataElement& pixelData = image.GetDataElement();
  const gdcm::ByteValue* value = pixelData.GetByteValue();
  if (!value) {
    return;
  }
  const size_t whole = static_cast<size_t>((count + 1) / 2 * 3);
  if (value->GetLength() != whole) {
    std::vector<char> bytes(whole, 0);
    std::memcpy(bytes.data(), value->GetPointer(), std::min<size_t>(whole, value->GetLength()));
    // The element keeps it.
    pixelData.SetValue(*new gdcm::ByteValue(bytes));
  }
  if (count % 2 != 0) {
    image.SetDimension(0, static_cast<unsigned int>(count + 1));
    for (unsigned int d = 1; d < image.GetNumberOfDimensions(); ++d) {
      image.SetDimension(d, 1);
    }
  }
}

// GDCM's codecs take a frame of several fragments only in part: the JPEG
// codec decodes a frame fragment by fragment, and fails on one whose header
// goes on past its first fragment; the JPEG-LS and JPEG 2000 codecs join the
// fragments of a file's one frame, but take one fragment a frame where a
// file holds several, and GDCM reads the first frame's header from its
// first fragment. `joined` gets the file with each such frame in one
// fragment (the offset table, where there is one, pointing at them): the
// items from `at` on, frames starting where the file check found them
// (`starts`, the index of each frame's first fragment). Each frame's bytes
// are read once, into their place. False (`joined` empty) where the file
// holds no such frame, or no longer the items the check found.
bool JoinedFile(const char* fileName,
                std::uint64_t at,
                bool jpeg,
                const std::vector<std::uint32_t>& starts,
                std::string& joined)
{
  joined.clear();
  if (at == 0 || starts.empty() || (starts.size() == 1 && !jpeg)) {
    return false;
  }
  std::ifstream in(fileName, std::ios::binary);
  if (!in.seekg(static_cast<std::streamoff>(at))) {
    return false;
  }
  // The items: where each value starts, and its length.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> items;
  std::uint64_t position = at;
  unsigned char header[8];
  while (in.read(reinterpret_cast<char*>(header), 8)) {
    const std::uint32_t tag = (std::uint32_t(header[1]) << 24) | (std::uint32_t(header[0]) << 16) |
                              (std::uint32_t(header[3]) << 8) | header[2];
    const std::uint32_t length = std::uint32_t(header[4]) | (std::uint32_t(header[5]) << 8) |
                                 (std::uint32_t(header[6]) << 16) |
                                 (std::uint32_t(header[7]) << 24);
    if (tag == 0xfffee0ddu) {
      break;
    }
    if (tag != 0xfffee000u || !in.seekg(length, std::ios::cur)) {
      return false;
    }
    items.emplace_back(position + 8, length);
    position += 8 + std::uint64_t(length);
  }
  const size_t fragments = items.empty() ? 0 : items.size() - 1;
  const size_t frames = starts.size();
  if (!in || fragments <= frames || starts.front() != 0 || starts.back() >= fragments) {
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::uint64_t size = static_cast<std::uint64_t>(in.tellg());
  // Each frame's end (an index of its fragments) and length.
  std::vector<std::pair<size_t, std::uint64_t>> ends(frames);
  for (size_t f = 0; f < frames; ++f) {
    const size_t end = f + 1 < frames ? starts[f + 1] : fragments;
    if (end <= starts[f]) {
      return false;
    }
    std::uint64_t length = 0;
    for (size_t i = starts[f]; i < end; ++i) {
      length += items[i + 1].second;
    }
    if (length > 0xfffffffeu) {
      return false;
    }
    ends[f] = { end, length };
  }
  auto append32 = [&joined](std::uint32_t value) {
    for (int b = 0; b < 4; ++b) {
      joined.push_back(static_cast<char>((value >> (8 * b)) & 0xff));
    }
  };
  auto item = [&](std::uint32_t length) {
    joined.append("\xfe\xff\x00\xe0", 4);
    append32(length);
  };
  // Read into its place at the end of what is joined.
  auto copy = [&](std::uint64_t from, std::uint64_t n) {
    const size_t to = joined.size();
    joined.resize(to + static_cast<size_t>(n));
    return n == 0 || (in.seekg(static_cast<std::streamoff>(from)) &&
                      in.read(&joined[to], static_cast<std::streamsize>(n)));
  };
  in.clear();
  joined.reserve(static_cast<size_t>(size));
  if (!copy(0, at)) {
    joined.clear();
    return false;
  }
  // The offset table.
  item(items[0].second > 0 ? static_cast<std::uint32_t>(4 * frames) : 0);
  if (items[0].second > 0) {
    std::uint64_t offset = 0;
    for (size_t f = 0; f < frames; ++f) {
      append32(static_cast<std::uint32_t>(offset));
      offset += 8 + ends[f].second;
    }
  }
  for (size_t f = 0; f < frames; ++f) {
    item(static_cast<std::uint32_t>(ends[f].second));
    for (size_t i = starts[f]; i < ends[f].first; ++i) {
      if (!copy(items[i + 1].first, items[i + 1].second)) {
        joined.clear();
        return false;
      }
    }
  }
  // The sequence delimiter and what follows it.
  if (!copy(position, size - position)) {
    joined.clear();
    return false;
  }
  return true;
}

// The image's values decoded into `buffer`, `length` bytes. GDCM unpacks
// signed packed values without their sign: the rescaler and the scalars
// take them as 16-bit values, the sign bit extended here.
bool DecodeValues(const gdcm::Image& image, char* buffer, size_t length)
{
  if (!image.GetBuffer(buffer)) {
    return false;
  }
  if (HoldsPackedValues(image) &&
      image.GetPixelFormat().GetScalarType() == gdcm::PixelFormat::INT12) {
    for (size_t at = 0; at + 2 <= length; at += 2) {
      std::uint16_t value = 0;
      std::memcpy(&value, buffer + at, 2);
      if (value & 0x800) {
        value |= 0xf000;
        std::memcpy(buffer + at, &value, 2);
      }
    }
  }
  return true;
}

// Set while the thread reads a file whose frames the scan placed from its
// functional groups; then a complaint of GDCM's own spacing computation
// (which the importer does not use for such a file) was dropped and its
// line end is still to come.
thread_local bool t_GroupedFrames = false;
thread_local bool t_Dropped = false;
// Set while the thread's slice reader reads or decodes a file: GDCM's
// correcting the bits stored to a JPEG 2000 stream's precision is then
// dropped, as the reader compares them with the file's BitsStored itself,
// and so is its noting a JPEG stream's precision below BitsAllocated (12 in
// 16, as the extended process writes them), which it decodes as it should.
thread_local bool t_ReadingImage = false;

// GDCM's note of a JPEG stream of a precision below the BitsAllocated of
// the file: "DICOM header said it was 16 but JPEG header says it's: 12".
bool JpegPrecisionBelowAllocated(const std::string& message)
{
  static const char* const said = "\nDICOM header said it was ";
  const size_t at = message.find(said);
  if (at == std::string::npos) {
    return false;
  }
  unsigned allocated = 0;
  unsigned precision = 0;
  char end = 0;
  return std::sscanf(message.c_str() + at + std::strlen(said),
                     "%u but JPEG header says it's: %u%c",
                     &allocated,
                     &precision,
                     &end) == 3 &&
         end == '\n' && precision < allocated;
}
// The first error GDCM reported on the thread since the last guarded step
// began: the first line of its text, after the line naming GDCM's source.
thread_local std::string t_GdcmError;

// GDCM's warning or error stream: what it writes goes on to standard
// error, except that GDCM's saying it cannot compute the spacing of frames
// that lie unevenly is dropped while reading a file of grouped frames, and
// its notes of a stream's precision (see t_ReadingImage) while the slice
// reader reads or decodes a file. The error stream keeps the thread's first
// error.
class GdcmReports : public std::streambuf
{
public:
  explicit GdcmReports(bool errors)
    : m_Errors(errors)
  {
  }

protected:
  int_type overflow(int_type c) override
  {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      return traits_type::not_eof(c);
    }
    if (t_Dropped && traits_type::to_char_type(c) == '\n') {
      t_Dropped = false;
      return c;
    }
    std::cerr.put(traits_type::to_char_type(c));
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize n) override
  {
    const std::string message(text, static_cast<size_t>(n));
    if ((t_GroupedFrames &&
         (message.find("\nThis Enhanced Multiframe is not supported for now. Sorry\n") !=
            std::string::npos ||
          message.find("\nCould not find Spacing\n") != std::string::npos)) ||
        (t_ReadingImage &&
         (message.find("\nEncapsulated stream has more bits actually stored on disk. "
                       "correcting.\n") != std::string::npos ||
          message.find("\nEncapsulated stream has fewer bits actually stored on disk. "
                       "correcting.\n") != std::string::npos ||
          JpegPrecisionBelowAllocated(message)))) {
      t_Dropped = true;
      return n;
    }
    t_Dropped = false;
    if (m_Errors && t_GdcmError.empty()) {
      // "Error: In <source>, line <n>, function <name>", then the text.
      const size_t start = message.find('\n');
      if (start != std::string::npos) {
        t_GdcmError = message.substr(start + 1, message.find('\n', start + 1) - start - 1);
      }
    }
    std::cerr.write(text, n);
    return n;
  }
  int sync() override
  {
    std::cerr.flush();
    return 0;
  }

private:
  const bool m_Errors;
};

void InstallGdcmReports()
{
  // Never destroyed: GDCM keeps the streams for the whole process.
  static std::ostream* const warnings = new std::ostream(new GdcmReports(false));
  static std::ostream* const errors = [] {
    std::ostream* reports = new std::ostream(new GdcmReports(true));
    gdcm::Trace::SetWarningStream(*warnings);
    gdcm::Trace::SetErrorStream(*reports);
    return reports;
  }();
  (void)errors;
}

// A failed read of the file, with the first error GDCM reported in the step.
// Where GDCM reported none and the step decoded the file's frame `frame` of
// `frames` with the codec named `codec`, that codec's decoder failed on it
// (frame 0: on one of them).
void LogReadFailure(const std::string& fileName,
                    ruvoDicomSliceLog& log,
                    const char* codec = nullptr,
                    int frame = 1,
                    int frames = 1)
{
  const std::string gdcm = t_GdcmError.empty() ? "" : ": GDCM: " + t_GdcmError;
  if (!codec || (frames == 1 && !gdcm.empty())) {
    log.Message("Failed on image reading of file: %s%s", fileName.c_str(), gdcm.c_str());
  } else if (frames == 1) {
    log.Message("Failed on image reading of file: %s: the %s decoder failed on frame 1",
                fileName.c_str(),
                codec);
  } else if (frame > 0) {
    log.Message("Failed on image reading of file: %s: the %s decoder failed on frame %d of its %d "
                "frames%s",
                fileName.c_str(),
                codec,
                frame,
                frames,
                gdcm.c_str());
  } else {
    log.Message("Failed on image reading of file: %s: the %s decoder failed on one of its %d "
                "frames%s",
                fileName.c_str(),
                codec,
                frames,
                gdcm.c_str());
  }
}

// The first frame (from 1) of the image's `frames`, one fragment each, that
// its codec fails to decode alone into `frameBytes` bytes, GDCM's first
// error on it in t_GdcmError; 0 where each decodes (t_GdcmError as it was).
int FailingFrame(const gdcm::Image& image, int frames, size_t frameBytes)
{
  const gdcm::SequenceOfFragments* fragments = image.GetDataElement().GetSequenceOfFragments();
  if (!fragments || fragments->GetNumberOfFragments() != static_cast<size_t>(frames)) {
    return 0;
  }
  const std::string whole = t_GdcmError;
  std::vector<char> buffer(frameBytes);
  for (int f = 0; f < frames; ++f) {
    gdcm::Image frame(image);
    frame.SetNumberOfDimensions(2);
    gdcm::SmartPointer<gdcm::SequenceOfFragments> one = new gdcm::SequenceOfFragments;
    one->AddFragment(fragments->GetFragment(static_cast<size_t>(f)));
    gdcm::DataElement pixelData = image.GetDataElement();
    pixelData.SetValue(*one);
    frame.SetDataElement(pixelData);
    t_GdcmError.clear();
    if (!frame.GetBuffer(buffer.data())) {
      return f + 1;
    }
  }
  t_GdcmError = whole;
  return 0;
}

// Marks the thread's reading of a file (of grouped frames or not) while it
// lives.
class ReadingScope
{
public:
  explicit ReadingScope(bool grouped)
  {
    t_GroupedFrames = grouped;
    t_ReadingImage = true;
  }
  ~ReadingScope()
  {
    t_GroupedFrames = false;
    t_ReadingImage = false;
    t_Dropped = false;
  }
  ReadingScope(const ReadingScope&) = delete;
  ReadingScope& operator=(const ReadingScope&) = delete;
};

// True when each of the values (`length` bytes of them) lies within the
// range of `bounds`.
template<typename T>
bool ValuesWithin(const char* values, size_t length, const gdcm::PixelFormat& bounds)
{
  const int64_t low = bounds.GetMin();
  const int64_t high = bounds.GetMax();
  for (size_t at = 0; at + sizeof(T) <= length; at += sizeof(T)) {
    T value;
    std::memcpy(&value, values + at, sizeof value);
    if (static_cast<int64_t>(value) < low || static_cast<int64_t>(value) > high) {
      return false;
    }
  }
  return true;
}

bool ValuesWithin(const char* values,
                  size_t length,
                  const gdcm::PixelFormat& format,
                  const gdcm::PixelFormat& bounds)
{
  switch (format.GetScalarType()) {
    case gdcm::PixelFormat::UINT8:
      return ValuesWithin<std::uint8_t>(values, length, bounds);
    case gdcm::PixelFormat::INT8:
      return ValuesWithin<std::int8_t>(values, length, bounds);
    case gdcm::PixelFormat::UINT16:
      return ValuesWithin<std::uint16_t>(values, length, bounds);
    case gdcm::PixelFormat::INT16:
      return ValuesWithin<std::int16_t>(values, length, bounds);
    case gdcm::PixelFormat::UINT32:
      return ValuesWithin<std::uint32_t>(values, length, bounds);
    case gdcm::PixelFormat::INT32:
      return ValuesWithin<std::int32_t>(values, length, bounds);
    default:
      return false;
  }
}

// A rescale value as used, or as written when the file writes another.
std::string RescaleText(const std::string& written, double value)
{
  double read = 0.0;
  if (!written.empty() &&
      !(ruvoDicomImport::ReadExactDecimals(ruvoString(written), &read, 1) && read == value)) {
    return "[" + written + "]";
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

const gdcm::Tag kRescaleIntercept(0x0028, 0x1052);
const gdcm::Tag kRescaleSlope(0x0028, 0x1053);
const gdcm::Tag kBitsStored(0x0028, 0x0101);

// True when the codec named by the file check (null for none) is `codec`.
bool IsCodec(const char* name, ruvoDicomFrameCheck::Codec codec)
{
  return name && std::strcmp(name, ruvoDicomFrameCheck::Name(codec)) == 0;
}

} // namespace

std::string ruvoDicomSliceReader::GetSlopeText() const
{
  return RescaleText(m_SlopeText, m_Slope);
}

std::string ruvoDicomSliceReader::GetInterceptText() const
{
  return RescaleText(m_InterceptText, m_Intercept);
}

ruvoDicomSliceReader::ruvoDicomSliceReader()
  : m_Reader(new gdcm::ImageReader)
  , m_Rescaler(new gdcm::Rescaler)
{
  InstallGdcmReports();
}

ruvoDicomSliceReader::~ruvoDicomSliceReader() = default;

bool ruvoDicomSliceReader::Holds(const ruvoDicomSlice* slice) const
{
  return m_Open && slice && m_FileName == slice->FileName.GetCStr();
}

int ruvoDicomSliceReader::Guarded(const std::function<int()>& step, ruvoDicomSliceLog& log)
{
  int result = 1;
  std::string failure;
  t_GdcmError.clear();
  if (!ruvoDicomImport::GuardGdcm([&] { result = step(); }, failure)) {
    log.Message("Failed on image reading of file: %s: %s", m_FileName.c_str(), failure.c_str());
    m_Open = false;
    return 1;
  }
  return result;
}

int ruvoDicomSliceReader::Open(const ruvoDicomSlice* slice, ruvoDicomSliceLog& log)
{
  m_FileName = slice->FileName.GetCStr();
  m_Open = false;
  const char* fileName = m_FileName.c_str();
  // The file may have changed since the scan.
  std::string reason;
  ruvoDicomFileCheck::Contents contents;
  if (!ruvoDicomFileCheck::Check(fileName, ruvoDicomFileCheck::WHOLE_FILE, reason, &contents)) {
    log.Message("Failed on image reading of file: %s: %s", fileName, reason.c_str());
    return 1;
  }
  m_Codec = contents.Codec;
  // What the reads use lives here, outside the guarded steps: a failed
  // assertion abandons their frames without destroying what they hold. A
  // deflated file is read as the check inflated it, one of frames in
  // several fragments with each frame joined; GDCM keeps what it reads.
  std::string joined;
  const bool jpeg = IsCodec(m_Codec, ruvoDicomFrameCheck::JPEG_CODEC);
  const std::string* source =
    contents.Inflated ? contents.Inflated.get()
    : JoinedFile(fileName, contents.FragmentsAt, jpeg, contents.FrameStarts, joined) ? &joined
                                                                                     : nullptr;
  const std::unique_ptr<std::istream> stream =
    ruvoDicomImport::SetSource(*m_Reader, fileName, source);
  gdcm::Reader probe;
  bool read = false;
  {
    // The scan placed grouped frames and took their spacing and rescale.
    ReadingScope reading(slice->HasFrameRescale);
    if (Guarded(
          [&] {
            read = m_Reader->Read();
            return 0;
          },
          log) != 0) {
      return 1;
    }
  }
  if (!read) {
    LogReadFailure(m_FileName, log);
    return 1;
  }
  ReadingScope reading(false);
  if (Guarded([&] { return OpenImage(slice, contents.Inflated != nullptr, probe, log); }, log) !=
      0) {
    return 1;
  }
  m_Open = true;
  return Select(slice, log);
}

int ruvoDicomSliceReader::Select(const ruvoDicomSlice* slice, ruvoDicomSliceLog& log)
{
  return Guarded([&] { return SelectFrame(slice, log); }, log);
}

int ruvoDicomSliceReader::Decode(char* target, std::vector<char>& scratch, ruvoDicomSliceLog& log)
{
  ReadingScope reading(false);
  return Guarded([&] { return DecodeImage(target, scratch, log); }, log);
}

int ruvoDicomSliceReader::OpenImage(const ruvoDicomSlice* slice,
                                    bool inflated,
                                    gdcm::Reader& probe,
                                    ruvoDicomSliceLog& log)
{
  const char* fileName = m_FileName.c_str();
  if (!inflated && !PixelDataIsComplete(fileName, m_Reader->GetFile(), probe)) {
    log.Message("Wrong size of slice image in file: %s", fileName);
    return 1;
  }
  const gdcm::Image& image = m_Reader->GetImage();
  const gdcm::DataSet& dataSet = m_Reader->GetFile().GetDataSet();
  m_FileIntercept =
    ruvoDicomImport::Written(ruvoOpImporterDicom::DicomTagAsString(kRescaleIntercept, dataSet));
  m_FileSlope =
    ruvoDicomImport::Written(ruvoOpImporterDicom::DicomTagAsString(kRescaleSlope, dataSet));

  const int columns = slice->Columns;
  const int rows = slice->Rows;
  const gdcm::PixelFormat& format = image.GetPixelFormat();
  const size_t count = static_cast<size_t>(columns) * rows;
  m_Frames = image.GetNumberOfDimensions() == 3 ? static_cast<int>(image.GetDimension(2)) : 1;
  if (image.GetNumberOfDimensions() < 2 || static_cast<int>(image.GetColumns()) != columns ||
      static_cast<int>(image.GetRows()) != rows || format.GetSamplesPerPixel() != 1 ||
      m_Frames != slice->FileFrames) {
    log.Message("Wrong size of slice image in file: %s", fileName);
    return 1;
  }
  const int storedType = VTKScalarType(format.GetScalarType());
  if (storedType < 0) {
    log.Message("Unsupported pixel scalar format: %s", fileName);
    return 1;
  }
  const size_t inputSize = format.GetPixelSize();
  HandOverPackedValues(m_Reader->GetImage(), static_cast<unsigned long long>(count) * m_Frames);
  m_BufferLength = image.GetBufferLength();
  m_InputBytes = count * inputSize;
  if (m_BufferLength < m_InputBytes * static_cast<size_t>(m_Frames)) {
    log.Message("Wrong size of slice image in file: %s", fileName);
    return 1;
  }
  m_ExactWidth = static_cast<int>(inputSize) == vtkAbstractArray::GetDataTypeSize(storedType);
  m_IsDecoded = false;
  return CheckStreamBits(log);
}

int ruvoDicomSliceReader::CheckStreamBits(ruvoDicomSliceLog& log)
{
  if (!IsCodec(m_Codec, ruvoDicomFrameCheck::JPEG2000_CODEC)) {
    return 0;
  }
  gdcm::Image& image = m_Reader->GetImage();
  gdcm::PixelFormat& format = image.GetPixelFormat();
  // BitsStored as GDCM reads the file's value.
  gdcm::PixelFormat written = format;
  written.SetBitsStored(static_cast<unsigned short>(
    ruvoDicomImport::ReadUnsignedShort(kBitsStored, m_Reader->GetFile().GetDataSet())));
  if (written.GetBitsStored() == format.GetBitsStored()) {
    return 0;
  }
  // GDCM took the stream's precision for the bits stored. Where the values
  // fit the file's, they are what the uncompressed file would give, in
  // the range (and rescaled type) it would give; the frames are decoded
  // here and kept.
  if (!DecodeFrames(log)) {
    return 1;
  }
  if (ValuesWithin(m_Decoded.data(), m_BufferLength, format, written)) {
    format.SetBitsStored(written.GetBitsStored());
    return 0;
  }
  // A call, not a message: the reason of a step that fails later is its own.
  char bits[192];
  std::snprintf(bits,
                sizeof bits,
                "> holds a JPEG 2000 stream of values beyond its BitsStored %u: they are read in "
                "the stream's %u bits, to which GDCM corrects BitsStored",
                static_cast<unsigned>(written.GetBitsStored()),
                static_cast<unsigned>(format.GetBitsStored()));
  const std::string warning = "Warning: File <" + m_FileName + bits;
  log.Call([warning] { ruvoLogMessage("%s", warning.c_str()); });
  return 0;
}

int ruvoDicomSliceReader::SelectFrame(const ruvoDicomSlice* slice, ruvoDicomSliceLog& log)
{
  const char* fileName = m_FileName.c_str();
  if (!m_Open || slice->Frame < 0 || slice->Frame >= m_Frames) {
    log.Message("Wrong size of slice image in file: %s", fileName);
    return 1;
  }
  m_Frame = slice->Frame;
  // The scan read the spacing.
  m_Spacing[0] = slice->PixelSpacing[0];
  m_Spacing[1] = slice->PixelSpacing[1];

  const gdcm::Image& image = m_Reader->GetImage();
  const gdcm::PixelFormat& format = image.GetPixelFormat();
  // The frame's own rescale, where the file gives one per frame.
  m_Intercept = slice->HasFrameRescale ? slice->FrameIntercept : image.GetIntercept();
  m_Slope = slice->HasFrameRescale ? slice->FrameSlope : image.GetSlope();
  m_InterceptText = slice->HasFrameRescale ? slice->InterceptText.GetCStr() : m_FileIntercept;
  m_SlopeText = slice->HasFrameRescale ? slice->SlopeText.GetCStr() : m_FileSlope;
  // A value that is not a number counts as different.
  m_Rescale = !(m_Slope == 1.0) || !(m_Intercept == 0.0);
  m_Rescaler->SetIntercept(m_Intercept);
  m_Rescaler->SetSlope(m_Slope);
  m_Rescaler->SetPixelFormat(format);
  const gdcm::PixelFormat::ScalarType rescaledType =
    m_Rescale ? m_Rescaler->ComputeInterceptSlopePixelType() : format.GetScalarType();
  m_ScalarType = VTKScalarType(rescaledType);
  if (m_ScalarType < 0) {
    log.Message("Unsupported pixel scalar format: %s", fileName);
    return 1;
  }
  const size_t count = static_cast<size_t>(slice->Columns) * slice->Rows;
  m_OutputBytes = count * static_cast<size_t>(vtkAbstractArray::GetDataTypeSize(m_ScalarType));
  return 0;
}

bool ruvoDicomSliceReader::DecodeFrames(ruvoDicomSliceLog& log)
{
  const gdcm::Image& image = m_Reader->GetImage();
  m_Decoded.assign(m_BufferLength, 0);
  if (!DecodeValues(image, m_Decoded.data(), m_BufferLength)) {
    // Which frame, and why.
    const int frame = m_Frames > 1 ? FailingFrame(image, m_Frames, m_InputBytes) : 1;
    LogReadFailure(m_FileName, log, m_Codec, frame, m_Frames);
    return false;
  }
  m_IsDecoded = true;
  return true;
}

int ruvoDicomSliceReader::DecodeImage(char* target,
                                      std::vector<char>& scratch,
                                      ruvoDicomSliceLog& log)
{
  const gdcm::Image& image = m_Reader->GetImage();
  const char* fileName = m_FileName.c_str();
  const char* values = nullptr;
  if (m_Frames > 1 || m_IsDecoded) {
    // Every frame at once, kept for the other frames of the file.
    if (!m_IsDecoded && !DecodeFrames(log)) {
      m_Open = false;
      return 1;
    }
    values = m_Decoded.data() + static_cast<size_t>(m_Frame) * m_InputBytes;
  } else if (!m_Rescale && m_BufferLength == m_OutputBytes) {
    // Whatever the decoder leaves unwritten is zero.
    std::memset(target, 0, m_OutputBytes);
    if (!DecodeValues(image, target, m_BufferLength)) {
      LogReadFailure(m_FileName, log, m_Codec);
      return 1;
    }
    return 0;
  } else {
    scratch.assign(std::max(m_BufferLength, m_OutputBytes), 0);
    if (!DecodeValues(image, scratch.data(), m_BufferLength)) {
      LogReadFailure(m_FileName, log, m_Codec);
      return 1;
    }
    values = scratch.data();
  }
  if (!m_Rescale) {
    std::memcpy(target, values, m_OutputBytes);
    return 0;
  }
  if (m_ExactWidth) {
    // One output value for each of the count input values.
    if (!m_Rescaler->Rescale(target, values, m_InputBytes)) {
      log.Message("Error Could not Rescale on file %s", fileName);
      return 1;
    }
    return 0;
  }
  m_Rescaled.assign(std::max(m_OutputBytes, m_InputBytes) * 2, 0);
  if (!m_Rescaler->Rescale(m_Rescaled.data(), values, m_InputBytes)) {
    log.Message("Error Could not Rescale on file %s", fileName);
    return 1;
  }
  std::memcpy(target, m_Rescaled.data(), m_OutputBytes);
  return 0;
}
