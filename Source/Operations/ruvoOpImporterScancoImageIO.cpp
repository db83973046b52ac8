/*
 * Imports Scanco ISQ and AIM scans as a gray volume VME whose tags carry the header values. Import
 * runs the steps in a fixed order: ReadHeader recognises the kind of file from its first 512 bytes
 * and fills the header members through ReadISQHeader or ReadAIMHeader, then ReadVoxels opens the
 * file again, unpacks the voxels and has them rescaled in place. ReadVoxels depends on the
 * dimensions, scalar type, compression and header size that ReadHeader leaves in the members, so
 * it must not run without it. These steps return 0 on success and 1 after logging a failure.
 */
#include "ruvoOpImporterScancoImageIO.h"

#include "ruvoIds.h"
#include "ruvoImporterSupport.h"
#include "ruvoLog.h"
#include "ruvoProgressBarHelper.h"
#include "ruvoScan.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTextMode.h"
#include "ruvoUtilities.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMEVolumeGray.h"

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkSmartPointer.h>

#include <wx/string.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <string>

namespace {

const char* const kSource = "Source\\Operations\\ruvoOpImporterScancoImageIO";

// Attenuation of water, 0.7033 in single precision.
const double kMuWater = static_cast<double>(0.7033f);

std::string Translated(const char* text)
{
  return ruvoImporterTranslate(text).utf8_string();
}

// ---- Little-endian fields, read only when they lie inside the buffer ----

bool ReadU32(const std::vector<unsigned char>& buffer, std::size_t offset, std::uint32_t& value)
{
  // The first test keeps the subtraction from wrapping. With 512 bytes and offset 509 only 3
  // remain, so the read is refused and `value` keeps what the caller put there.
  if (offset > buffer.size() || buffer.size() - offset < 4) {
    return false;
  }
  const unsigned char* p = buffer.data() + offset;
  // Each byte is widened before its shift, because p[3] << 24 as an int could run into the sign
  // bit.
  value = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
          (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return true;
}

bool ReadI32(const std::vector<unsigned char>& buffer, std::size_t offset, int& value)
{
  std::uint32_t u = 0;
  if (!ReadU32(buffer, offset, u)) {
    return false;
  }
  value = static_cast<int>(static_cast<std::int32_t>(u));
  return true;
}

// A field of `width` bytes (4 or 8) of which the low 32 bits are used.
bool ReadLow32(const std::vector<unsigned char>& buffer,
               std::size_t offset,
               std::size_t width,
               std::uint32_t& value)
{
  // The whole field has to be present although four bytes are used, so an 8-byte field cut in half
  // is refused.
  if (offset > buffer.size() || buffer.size() - offset < width) {
    return false;
  }
  return ReadU32(buffer, offset, value);
}

// A signed field of `width` bytes (4 or 8), read whole.
bool ReadSigned(const std::vector<unsigned char>& buffer,
                std::size_t offset,
                std::size_t width,
                std::int64_t& value)
{
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  if (!ReadLow32(buffer, offset, width, low)) {
    return false;
  }
  if (width == 4) {
    // The step through int32 extends the sign: FFFFFFFF becomes -1, not 4294967295.
    value = static_cast<std::int32_t>(low);
    return true;
  }
  // The result needs no test, since ReadLow32 has already found all eight bytes inside the buffer.
  ReadU32(buffer, offset + 4, high);
  value = static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
  return true;
}

// The low byte comes first: 34 12 gives 0x1234.
std::uint16_t Word(const unsigned char* p)
{
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// VAX G-format double: four 16-bit words, the first most significant, as an
// IEEE double divided by 4.
bool ReadVaxG(const std::vector<unsigned char>& buffer, std::size_t offset, double& value)
{
  if (offset > buffer.size() || buffer.size() - offset < 8) {
    return false;
  }
  const unsigned char* p = buffer.data() + offset;
  // Example: 1.0 is stored with the first word 0x4010 and zeros after it. Read as an IEEE double,
  // 0x4010000000000000 is 4.0, and a quarter of that is 1.0.
  const std::uint64_t bits =
    (static_cast<std::uint64_t>(Word(p)) << 48) | (static_cast<std::uint64_t>(Word(p + 2)) << 32) |
    (static_cast<std::uint64_t>(Word(p + 4)) << 16) | static_cast<std::uint64_t>(Word(p + 6));
  double d;
  // Copying the bytes is the defined way to see the same bits as a floating-point number.
  std::memcpy(&d, &bits, 8);
  value = d / 4.0;
  return true;
}

// VAX F-format float: two 16-bit words, the first most significant, as an
// IEEE single divided by 4.
bool ReadVaxF(const std::vector<unsigned char>& buffer, std::size_t offset, double& value)
{
  if (offset > buffer.size() || buffer.size() - offset < 4) {
    return false;
  }
  const unsigned char* p = buffer.data() + offset;
  // Example: 1.0 has the words 0x4080 and 0; as an IEEE single 0x40800000 is 4.0, and dividing by
  // 4 gives 1.0.
  const std::uint32_t bits =
    (static_cast<std::uint32_t>(Word(p)) << 16) | static_cast<std::uint32_t>(Word(p + 2));
  float f;
  std::memcpy(&f, &bits, 4);
  value = static_cast<double>(f) / 4.0;
  return true;
}

void TrimTrailing(std::string& text, const char* characters)
{
  const std::size_t last = text.find_last_not_of(characters);
  // When the text consists of nothing but these characters, the search finds no position and the
  // whole text is erased.
  text.erase(last == std::string::npos ? 0 : last + 1);
}

// Copies at most `size` - 1 characters and a NUL.
void StoreText(char* dest, std::size_t size, const std::string& text)
{
  // `size` must be at least 1, or size - 1 would wrap. A buffer of 17 takes up to 16 characters.
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(dest, text.data(), n);
  dest[n] = '\0';
}

// Text of at most `count` bytes at `offset`, up to the first NUL, without
// trailing blanks.
void ReadText(const std::vector<unsigned char>& buffer,
              std::size_t offset,
              std::size_t count,
              char* dest,
              std::size_t destSize)
{
  std::string text;
  // Stops quietly at the end of the buffer. Unlike the number readers, this overwrites the target
  // even when the field lies outside, leaving it empty.
  for (std::size_t i = 0; i < count && offset + i < buffer.size(); ++i) {
    const char c = static_cast<char>(buffer[offset + i]);
    if (c == '\0') {
      break;
    }
    text += c;
  }
  TrimTrailing(text, " ");
  StoreText(dest, destSize, text);
}

// Where a header value goes: an int, a double (times Scale), or text of at
// most Size - 1 characters.
struct HeaderValue
{
  // The constructors are implicit on purpose: a table row can name a member directly, and its type
  // selects int, double or text. The object only points at the target, which must live as long as
  // the table.
  HeaderValue(int& value)
    : Int(&value)
  {
  }
  HeaderValue(double& value, double scale = 1.0)
    : Real(&value)
    , Scale(scale)
  {
  }
  HeaderValue(char* text, std::size_t size)
    : Text(text)
    , Size(size)
  {
  }

  // Each constructor sets one of Int, Real and Text. Users test Text first, then Int, and take
  // Real as what remains, so a new kind of target needs a change in ReadFields and in
  // LogField::Store.
  int* Int = nullptr;
  double* Real = nullptr;
  double Scale = 1.0;
  char* Text = nullptr;
  std::size_t Size = 0;
};

// An ISQ header field: an int32 at Offset, or text of Bytes bytes.
struct IsqField
{
  std::size_t Offset;
  HeaderValue Value;
  // Matters for text only; a number is read as four bytes whatever stands here.
  std::size_t Bytes = 4;
};

// The array is taken by reference so that its length N is deduced and cannot disagree with the
// table.
template<std::size_t N>
void ReadFields(const std::vector<unsigned char>& buffer, const IsqField (&fields)[N])
{
  for (const IsqField& field : fields) {
    const HeaderValue& to = field.Value;
    // A number outside the buffer leaves its target untouched, so the value from ResetRecord
    // remains. For a double the integer is scaled: 36 with a scale of 0.001 is stored as 0.036.
    int value = 0;
    if (to.Text != nullptr) {
      ReadText(buffer, field.Offset, field.Bytes, to.Text, to.Size);
    } else if (ReadI32(buffer, field.Offset, value)) {
      if (to.Int != nullptr) {
        *to.Int = value;
      } else {
        *to.Real = value * to.Scale;
      }
    }
  }
}

// Scanco creation time (100 ns units since 17 November 1858) as
// "17-NOV-1858 00:00:00.000".
std::string FormatScancoDate(std::uint64_t stamp)
{
  static const char* const kMonths[] = { "JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC" };
  const std::uint64_t ms = stamp / 10000;
  // Whole days are added to 2400001, the Julian day number of 17 November 1858, so a stamp of 0
  // falls on that day.
  const std::int64_t julian = static_cast<std::int64_t>(ms / 86400000) + 2400001;
  std::int64_t dayMs = static_cast<std::int64_t>(ms % 86400000);

  // Fliegel-Van Flandern: Julian day number to Gregorian date.
  std::int64_t l = julian + 68569;
  // The integer divisions are part of the method and must not be reordered. Traced for day
  // 2400001: l = 2468570, n = 67, l = 21445, i = 58, l = 292, j = 9, hence day 17, month 11 and
  // year 1858.
  const std::int64_t n = 4 * l / 146097;
  l = l - (146097 * n + 3) / 4;
  const std::int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const std::int64_t j = 80 * l / 2447;
  const std::int64_t day = l - 2447 * j / 80;
  // The method counts January and February at the end of the preceding year. For j = 11 this l is
  // 1, which turns month 13 into 1 and adds one to the year.
  l = j / 11;
  const std::int64_t month = j + 2 - 12 * l;
  const std::int64_t year = 100 * (n - 49) + i + l;

  // The rest of the day is peeled off unit by unit: 45296789 ms gives 12 hours, 34 minutes, 56
  // seconds and 789 ms.
  const int hours = static_cast<int>(dayMs / 3600000);
  dayMs %= 3600000;
  const int minutes = static_cast<int>(dayMs / 60000);
  dayMs %= 60000;
  const int seconds = static_cast<int>(dayMs / 1000);
  const int millis = static_cast<int>(dayMs % 1000);

  // The remainders and the month test below bound the text and keep the index inside kMonths for
  // whatever stamp a file carries.
  char text[64];
  std::snprintf(text,
                sizeof(text),
                "%d-%s-%d %02d:%02d:%02d.%03d",
                static_cast<int>(day % 100),
                (month >= 1 && month <= 12) ? kMonths[month - 1] : "XXX",
                static_cast<int>(year % 10000),
                hours,
                minutes,
                seconds,
                millis);
  return text;
}

// The number at the start of a log value, in the C locale with strtod's
// forms; 0 when there is none or it is out of range.
long ParseInteger(const std::string& text)
{
  long value = 0;
  return ruvoScan::Integer(text.data(), text.data() + text.size(), value).Ok() ? value : 0;
}

double ParseReal(const std::string& text)
{
  double value = 0.0;
  const char* end = text.data() + text.size();
  return ruvoScan::Real(text.data(), end, value, ruvoScan::CForms).Ok() ? value : 0.0;
}

// A processing-log entry: its key and where its value goes; a Whole value
// is read as an integer into a double.
struct LogField
{
  // Compared as a whole and with case against the part of a log line before its first double
  // blank.
  const char* Key;
  HeaderValue Value;
  // Such a value is stored as parsed, without applying Scale.
  bool Whole = false;

  // Overwrites the target in each case: a text that holds no number stores 0, not the earlier
  // value. This differs from ReadFields, which leaves a target alone when its field is absent.
  void Store(const std::string& value) const
  {
    if (Value.Text != nullptr) {
      StoreText(Value.Text, Value.Size, value);
    } else if (Value.Int != nullptr) {
      *Value.Int = static_cast<int>(ParseInteger(value));
    } else if (Whole) {
      *Value.Real = static_cast<double>(ParseInteger(value));
    } else {
      *Value.Real = ParseReal(value) * Value.Scale;
    }
  }
};

// The AIM voxel types: type code, VTK scalar type, compression, and
// whether the voxels are vectors (read as scalars, with a warning).
struct AimType
{
  std::uint32_t Code;
  int ScalarType;
  // Selects the decoder in ReadVoxels: 0 for plain voxels, 177 for one bit per voxel, 178 for
  // alternating runs of two values, 194 for pairs of length and value.
  int Compression;
  bool Vector;
};
// The rows with a compression all have a one-byte scalar type. The decoders in ReadVoxels rely on
// that, as they write one byte per voxel.
const AimType kAimTypes[] = {
  { 0x10001, VTK_CHAR, 0, false },
  { 0x20002, VTK_SHORT, 0, false },
  { 0x30004, VTK_INT, 0, false },
  { 0x60001, VTK_CHAR, 177, false },
  { 0x60003, VTK_CHAR, 0, true },
  { 0x80002, VTK_CHAR, 194, false },
  { 0xD0001, VTK_UNSIGNED_CHAR, 0, false },
  { 0x120003, VTK_UNSIGNED_CHAR, 0, true },
  { 0x150001, VTK_CHAR, 178, false },
  { 0x160001, VTK_UNSIGNED_CHAR, 0, false },
  { 0x170002, VTK_UNSIGNED_SHORT, 0, false },
  { 0x1A0004, VTK_FLOAT, 0, false },
};

// An open file, closed when the pointer goes.
using FilePointer = std::unique_ptr<std::FILE, void (*)(std::FILE*)>;

// The pointer is null when the file cannot be opened; a unique_ptr does not call its deleter then,
// so fclose never sees a null file.
FilePointer OpenForReading(const char* name)
{
  return FilePointer(std::fopen(name, "rb"), [](std::FILE* file) { std::fclose(file); });
}

// Measures by seeking to the end and returns to the start, so the caller's next read begins at
// byte 0. A failure gives a negative size.
std::int64_t FileSize(std::FILE* file)
{
  if (std::fseek(file, 0, SEEK_END) != 0) {
    return -1;
  }
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  return size;
}

// Reads the bytes [from, to) of the header into `buffer` (already `from`
// long). False on a short read.
bool ReadRest(std::FILE* file, std::vector<unsigned char>& buffer, std::size_t to)
{
  // The length of the buffer doubles as the file position to go on from, so it must hold exactly
  // the first bytes of the file.
  const std::size_t from = buffer.size();
  // A header that ends within the bytes already read needs nothing more. The buffer is not
  // shortened here.
  if (to <= from) {
    return true;
  }
  buffer.resize(to);
  if (std::fseek(file, static_cast<long>(from), SEEK_SET) != 0) {
    return false;
  }
  return std::fread(buffer.data() + from, 1, to - from, file) == to - from;
}

// Truncation toward zero with saturation at T's range (NaN gives 0).
template<class T>
T Saturate(double value)
{
  // NaN is the only value that differs from itself.
  if (!(value == value)) {
    return 0;
  }
  const double t = std::trunc(value);
  // Both limits are tested before the cast, because converting a double outside T's range is
  // undefined. For short, 40000.7 gives 32767 and -12.9 gives -12.
  if (t <= static_cast<double>(std::numeric_limits<T>::lowest())) {
    return std::numeric_limits<T>::lowest();
  }
  if (t >= static_cast<double>(std::numeric_limits<T>::max())) {
    return std::numeric_limits<T>::max();
  }
  return static_cast<T>(t);
}

// Replaces each value by slope * value + intercept in place. Integer types are cut toward zero and
// held within their range, floating-point types are just converted.
template<class T>
void RescaleArray(T* values,
                  std::int64_t count,
                  double slope,
                  double intercept,
                  bool viaSingle,
                  ruvoProgressBarHelper* progress)
{
  int shown = -1;
  for (std::int64_t i = 0; i < count; ++i) {
    // The stored value passes through single precision first, which has 24 significant bits: an
    // int of 16777217 is taken as 16777216.
    double r = slope * static_cast<double>(static_cast<float>(values[i])) + intercept;
    // Rounds the result to single precision as well, before it is cut to an integer.
    // RescaleScalars asks for this with the four-byte types.
    if (viaSingle) {
      r = static_cast<double>(static_cast<float>(r));
    }
    if (std::numeric_limits<T>::is_integer) {
      values[i] = Saturate<T>(r);
    } else {
      values[i] = static_cast<T>(r);
    }
    // Covers the last part of the bar, from 60 to 99, after ReadVoxels has set it to 60.
    const int p = static_cast<int>(60 + i * 40 / count);
    // The bar is touched only when the percentage changes, at most 40 times instead of once per
    // voxel.
    if (p != shown && progress != nullptr) {
      progress->UpdateProgressBar(p);
      shown = p;
    }
  }
}

} // namespace

ruvoOpImporterScancoImageIO::ruvoOpImporterScancoImageIO(const char* label)
  : ruvoOp(label)
{
  m_OpType = OPTYPE_IMPORTER;
  m_Canundo = true;
  m_FileDir = ruvoGetLastUserFolder();
  ResetRecord();
}

// Sets what a header field holds when the file does not supply it; MakeHeaderTags writes these
// defaults into the tags too. Called before each header is read, so that nothing carries over from
// an earlier file.
void ruvoOpImporterScancoImageIO::ResetRecord()
{
  m_Version[0] = m_PatientName[0] = m_CreationDate[0] = m_ModificationDate[0] = '\0';
  m_RescaleUnits[0] = m_CalibrationData[0] = '\0';
  m_PatientIndex = m_ScannerID = 0;
  m_SliceThickness = m_SliceIncrement = 0.0;
  m_DataRange[0] = m_DataRange[1] = 0.0;
  m_MuScaling = 1.0;
  m_NumberOfSamples = m_NumberOfProjections = 0;
  m_ScanDistance = m_SampleTime = 0.0;
  m_ScannerType = m_MeasurementIndex = m_Site = m_ReconstructionAlg = 0;
  m_ReferenceLine = m_Energy = m_Intensity = 0.0;
  m_RescaleType = 0;
  // Slope 1 with intercept 0 means that there is nothing to rescale, and RescaleScalars returns at
  // once on that pair.
  m_RescaleSlope = 1.0;
  m_RescaleIntercept = 0.0;
  // Used for the Hounsfield scale unless the file's calibration or log gives another value.
  m_MuWater = kMuWater;
  m_Compression = 0;
  m_HeaderSize = 0;
  for (int i = 0; i < 3; ++i) {
    m_Dimensions[i] = 1;
    m_Spacing[i] = 1.0;
    m_Origin[i] = 0.0;
  }
  // Not a type that ReadVoxels knows, so it refuses to go on until a header has set one.
  m_ScalarType = -1;
  m_FileKind = SCANCO_UNKNOWN;
}

ruvoOpImporterScancoImageIO::~ruvoOpImporterScancoImageIO()
{
  ReleaseVolume();
}

void ruvoOpImporterScancoImageIO::ReleaseVolume()
{
  // The comparison has to come before m_Volume is cleared. It drops m_Output only when that is the
  // volume being released.
  if (m_Volume != nullptr && m_Output == m_Volume) {
    m_Output = nullptr;
  }
  m_Volume = nullptr;
}

// Only the label and the file name go over; the header members of the copy start from the defaults
// set by its constructor.
ruvoOp* ruvoOpImporterScancoImageIO::Copy()
{
  auto* copy = new ruvoOpImporterScancoImageIO(m_Label.GetCStr());
  copy->m_FileName = m_FileName;
  return copy;
}

bool ruvoOpImporterScancoImageIO::Accept(ruvoVME* /*node*/)
{
  return true;
}

void ruvoOpImporterScancoImageIO::OpRun()
{
  // The helper receives Import as a callback and its result goes to OpStop. Import takes its file
  // from m_FileName.
  OpStop(ruvoImporterRunOnFile(m_FileName,
                               m_FileDir.GetCStr(),
                               "Scanco ISQ (*.isq)|*.isq|Scanco AIM (*.aim)|*.aim",
                               "Choose SCANCO file",
                               m_TestMode,
                               [this] { return Import(); }));
}

int ruvoOpImporterScancoImageIO::Import()
{
  // Earlier results are dropped before anything can fail, so that a failed run leaves no output
  // behind.
  ReleaseVolume();
  m_Output = nullptr;

  m_Progress = std::make_unique<ruvoProgressBarHelper>(this);
  // No dialog is opened in test mode or where dialogs cannot be shown.
  m_Progress->SetTextMode(m_TestMode || !ruvoCanShowDialogs());
  m_Progress->InitProgressBar(Translated("Reading File..."), true);

  // The returns below pass through here, so the progress bar and the header tags are let go on
  // failure as on success. By the time of success the tags have been copied to the volume.
  auto finish = [this](int result) {
    m_Progress.reset();
    m_HeaderTags = nullptr;
    return result;
  };

  if (ReadHeader() != 0) {
    return finish(1);
  }
  m_Progress->UpdateProgressBar(10);

  auto image = vtkSmartPointer<vtkImageData>::New();
  if (ReadVoxels(image) != 0) {
    return finish(1);
  }

  m_Volume = ruvoVMEVolumeGray::New();
  const std::string name = std::filesystem::path(m_FileName.GetCStr()).stem().string();
  m_Volume->SetName(name.c_str());
  // If the volume refuses the image, it is released again and m_Output stays null.
  if (m_Volume->SetData(image, 0.0, ruvoVMEGeneric::VME_DETACH_DATA) != 0) {
    ruvoLogError(kSource, 1180, "The volume does not accept the voxel data.\n");
    ReleaseVolume();
    return finish(1);
  }
  ruvoTagArray* tags = m_Volume->GetTagArray();
  tags->DeepCopy(m_HeaderTags);
  tags->SetTag("VME_NATURE", "NATURAL", RUVO_STRING_TAG);
  // The volume enters the tree last, once data and tags are complete, so a failed import leaves
  // the tree unchanged.
  m_Volume->ReparentTo(m_Input);
  m_Output = m_Volume;
  return finish(0);
}

int ruvoOpImporterScancoImageIO::ReadHeader()
{
  // 1. Reset the record.
  ResetRecord();
  // ResetRecord does not cover the buffer and the tags, so they are cleared here.
  m_HeaderBuffer.clear();
  m_HeaderTags = nullptr;

  // 2. A file to read.
  if (m_FileName.IsEmpty()) {
    ruvoLogError(kSource, 1000, "FileName has not been set.\n");
    return 1;
  }

  // 3. The first 512 bytes tell the kind.
  const std::string unrecognized = std::string("Unrecognized header in: ") + m_FileName.GetCStr();
  const FilePointer file = OpenForReading(m_FileName.GetCStr());
  if (file == nullptr) {
    ruvoLogError(kSource, 1021, unrecognized.c_str());
    return 1;
  }
  const std::int64_t fileSize = FileSize(file.get());
  // A file shorter than 512 bytes is no error yet: the buffer is cut to what was read, and the
  // tests below check its length.
  m_HeaderBuffer.resize(512);
  const std::size_t bytesRead = std::fread(m_HeaderBuffer.data(), 1, 512, file.get());
  // A read error or an unknown file size leaves the kind unknown, which ends in the same message
  // as a foreign file.
  const bool hardError = std::ferror(file.get()) != 0 || fileSize < 0;
  m_HeaderBuffer.resize(bytesRead);

  // The length is compared first, so that memcmp stays inside a short buffer.
  const auto starts = [this, bytesRead](const char* text, std::size_t n) {
    return bytesRead >= n && std::memcmp(m_HeaderBuffer.data(), text, n) == 0;
  };
  std::uint32_t first = 0, second = 0;
  if (!hardError) {
    // Both texts are compared over exactly 16 bytes. The one for AIM version 3 includes its
    // closing NUL, which a string comparison would not look at.
    if (starts("CTDATA-HEADER_V1", 16)) {
      m_FileKind = SCANCO_ISQ;
    } else if (starts("AIMDATA_V030   \0", 16)) {
      m_FileKind = SCANCO_AIM_V3;
    } else if (ReadU32(m_HeaderBuffer, 0, first) && ReadU32(m_HeaderBuffer, 4, second) &&
               first == 20 && second == 140) {
      // Version 2 starts without an identifying text. Its first two numbers, the section sizes 20
      // and 140, are the mark.
      m_FileKind = SCANCO_AIM_V2;
    }
  }
  if (m_FileKind == SCANCO_UNKNOWN) {
    ruvoLogError(kSource, 1021, unrecognized.c_str());
    return 1;
  }

  // 4. The layout of the kind.
  const int result = m_FileKind == SCANCO_ISQ ? ReadISQHeader(file.get(), fileSize, bytesRead)
                                              : ReadAIMHeader(file.get(), fileSize, bytesRead);
  if (result != 0) {
    return 1;
  }

  // 5. Stored values to Hounsfield units.
  if (m_MuScaling > 1.0 && m_MuWater > 0.0) {
    // Replaces a slope and intercept taken from the calibration; those remain only when the test
    // above fails. With a scaling of 4096 and 0.7033 for water the slope is about 0.34714, so a
    // stored 0 becomes -1000 and a stored 4096 about 421.87.
    m_RescaleSlope = 1000.0 / (m_MuScaling * m_MuWater);
    m_RescaleIntercept = -1000.0;
  }

  // 6. The header tags.
  MakeHeaderTags();
  return 0;
}

int ruvoOpImporterScancoImageIO::ReadISQHeader(std::FILE* file,
                                               std::int64_t fileSize,
                                               std::size_t bytesRead)
{
  // A reference and not a copy, so it also shows the bytes that ReadRest appends later.
  const std::vector<unsigned char>& h = m_HeaderBuffer;
  // One full block is required, which allows the direct access to bytes 508 to 511 below.
  if (bytesRead < 512) {
    ruvoLogError(
      kSource,
      1040,
      (std::string("The header is cut short in: ") + m_FileName.GetCStr() + "\n").c_str());
    return 1;
  }
  int dataType = 0, dims[3] = { 0, 0, 0 }, phys[3] = { 0, 0, 0 };
  // Fields at the same place in both layouts. The tables hold byte offsets and pointers to the
  // targets.
  const IsqField common[] = {
    { 0, { m_Version, sizeof(m_Version) }, 16 },
    { 16, dataType },
    { 28, m_PatientIndex },
    { 32, m_ScannerID },
    { 44, dims[0] },
    { 48, dims[1] },
    { 52, dims[2] },
    { 56, phys[0] },
    { 60, phys[1] },
    { 64, phys[2] },
  };
  ReadFields(h, common);
  // The 64-bit time is stored as two halves, the low one first.
  std::uint32_t timeLow = 0, timeHigh = 0;
  ReadU32(h, 36, timeLow);
  ReadU32(h, 40, timeHigh);
  const std::uint64_t stamp = (static_cast<std::uint64_t>(timeHigh) << 32) | timeLow;
  const std::string date = FormatScancoDate(stamp);
  // The header has a single time, so it serves as creation and as modification date.
  StoreText(m_CreationDate, sizeof(m_CreationDate), date);
  StoreText(m_ModificationDate, sizeof(m_ModificationDate), date);

  // The volume layout, and the type-9 layout (data type 9, or no physical
  // size z). Lengths, times, energy and intensity are stored in thousandths.
  const bool type9 = dataType == 9 || phys[2] == 0;
  const IsqField volumeLayout[] = {
    { 68, { m_SliceThickness, 0.001 } },
    { 72, { m_SliceIncrement, 0.001 } },
    { 80, m_DataRange[0] },
    { 84, m_DataRange[1] },
    { 88, m_MuScaling },
    { 92, m_NumberOfSamples },
    { 96, m_NumberOfProjections },
    { 100, { m_ScanDistance, 0.001 } },
    { 104, m_ScannerType },
    { 108, { m_SampleTime, 0.001 } },
    { 112, m_MeasurementIndex },
    { 116, m_Site },
    { 120, { m_ReferenceLine, 0.001 } },
    { 124, m_ReconstructionAlg },
    { 128, { m_PatientName, sizeof(m_PatientName) }, 40 },
    { 168, { m_Energy, 0.001 } },
    { 172, { m_Intensity, 0.001 } },
  };
  // This layout has no entries for slice thickness, sample count or scanner type, among others, so
  // those keep the values from ResetRecord.
  const IsqField typeNineLayout[] = {
    { 68, m_MeasurementIndex },
    { 72, m_DataRange[0] },
    { 76, m_DataRange[1] },
    { 80, m_MuScaling },
    { 84, { m_PatientName, sizeof(m_PatientName) }, 40 },
    { 132, { m_SampleTime, 0.001 } },
    { 136, { m_Energy, 0.001 } },
    { 140, { m_Intensity, 0.001 } },
    { 144, { m_ReferenceLine, 0.001 } },
  };
  if (type9) {
    ReadFields(h, typeNineLayout);
  } else {
    ReadFields(h, volumeLayout);
  }

  // Geometry: voxel counts and physical sizes as the file gives them; a
  // count or size the volume cannot have is refused, not replaced. A zero
  // physical size z selects the type-9 layout, whose z spacing is 1.
  const std::string name = m_FileName.GetCStr();
  for (int i = 0; i < 3; ++i) {
    if (dims[i] < 1) {
      ruvoLogError(kSource,
                   1042,
                   ("Invalid dimensions in ISQ file (" + std::to_string(dims[0]) + " x " +
                    std::to_string(dims[1]) + " x " + std::to_string(dims[2]) + "): " + name + "\n")
                     .c_str());
      return 1;
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (phys[i] < 0 || (phys[i] == 0 && i < 2)) {
      ruvoLogError(kSource,
                   1043,
                   ("Invalid physical size in ISQ file (" + std::to_string(phys[0]) + " x " +
                    std::to_string(phys[1]) + " x " + std::to_string(phys[2]) + "): " + name + "\n")
                     .c_str());
      return 1;
    }
  }
  // Physical sizes are in millionths in the type-9 layout and in thousandths otherwise. A size of
  // 36864 over 1024 voxels gives 36.864 / 1024 = 0.036 in the latter.
  const double unit = type9 ? 1e-6 : 0.001;
  for (int i = 0; i < 3; ++i) {
    m_Dimensions[i] = dims[i];
  }
  for (int i = 0; i < 2; ++i) {
    m_Spacing[i] = phys[i] * unit / static_cast<double>(m_Dimensions[i]);
  }
  m_Spacing[2] = type9 ? 1.0 : phys[2] * 0.001 / static_cast<double>(m_Dimensions[2]);
  // Thickness and increment were rounded to thousandths in the file, while total size over slice
  // count is finer. A size of 3650 over 100 slices gives 0.0365, which replaces a stored 0.036; a
  // value further off than 0.0011 is taken as a real difference and kept.
  if (phys[2] != 0) {
    const double step = phys[2] * 0.001 / static_cast<double>(m_Dimensions[2]);
    if (std::fabs(step - m_SliceThickness) < 0.0011) {
      m_SliceThickness = step;
    }
    if (std::fabs(step - m_SliceIncrement) < 0.0011) {
      m_SliceIncrement = step;
    }
  }
  m_ScalarType = VTK_SHORT;
  m_Compression = 0;

  // Header size from the data offset, in blocks: a 32-bit field of which
  // only the low 24 bits can describe a header that a file holds.
  if (h[511] != 0) {
    ruvoLogError(kSource, 1044, ("Invalid data offset in ISQ file: " + name + "\n").c_str());
    return 1;
  }
  const std::int64_t dataOffset = static_cast<std::int64_t>(h[508]) |
                                  (static_cast<std::int64_t>(h[509]) << 8) |
                                  (static_cast<std::int64_t>(h[510]) << 16);
  // The offset does not count the first block: 0 means a header of 512 bytes, 3 means 2048.
  m_HeaderSize = (dataOffset + 1) * 512;
  // The size is held against the file before ReadRest enlarges the buffer, so a wrong offset
  // cannot cause a large allocation.
  if (m_HeaderSize > fileSize || !ReadRest(file, m_HeaderBuffer, m_HeaderSize)) {
    ruvoLogError(
      kSource,
      1041,
      (std::string("The header is cut short in: ") + m_FileName.GetCStr() + "\n").c_str());
    return 1;
  }

  // Extended header: up to four entries, the calibration among them.
  if (m_HeaderSize >= 2048) {
    // Blocks have 512 bytes. Block 0 is the main header and block 1 the list of entries, so the
    // data of the first entry starts at block 2.
    std::size_t listStart = 512;
    std::int64_t block = 2;
    // Byte 520 is the name field of the first entry, at 8 within it. With this name there the real
    // list lies one block further on, and so does the data.
    if (std::memcmp(m_HeaderBuffer.data() + 520, "MultiHeader     ", 16) == 0) {
      listStart = 1024;
      block = 3;
    }
    // Four entries of 128 bytes fill one block. Each has its name at byte 8 and its length in
    // blocks at byte 24.
    for (int e = 0; e < 4; ++e) {
      const std::size_t entry = listStart + 128 * static_cast<std::size_t>(e);
      int length = 0;
      // An entry whose data would run past the header ends the walk without an error, and what was
      // read before it stays valid.
      if (!ReadI32(m_HeaderBuffer, entry + 24, length) || length < 0 ||
          (block + length) * 512 > m_HeaderSize) {
        break;
      }
      char name[17];
      // This lies inside the buffer, because the header has at least 2048 bytes and the list ends
      // at byte 1536 at the latest.
      std::memcpy(name, m_HeaderBuffer.data() + entry + 8, 16);
      name[16] = '\0';
      const std::size_t data = static_cast<std::size_t>(block) * 512;
      // Two blocks are needed, since the last field read below ends at byte 696 of the entry's
      // data.
      if (std::memcmp(name, "Calibration     ", 16) == 0 &&
          static_cast<std::int64_t>(length) * 512 >= 1024) {
        ReadText(m_HeaderBuffer, data + 28, 64, m_CalibrationData, sizeof(m_CalibrationData));
        ReadI32(m_HeaderBuffer, data + 632, m_RescaleType);
        ReadText(m_HeaderBuffer, data + 648, 16, m_RescaleUnits, sizeof(m_RescaleUnits));
        ReadVaxG(m_HeaderBuffer, data + 664, m_RescaleSlope);
        ReadVaxG(m_HeaderBuffer, data + 672, m_RescaleIntercept);
        ReadVaxG(m_HeaderBuffer, data + 688, m_MuWater);
      }
      // The data of the entries follow one another in list order, so skipped entries must be
      // counted too. After a first entry of 2 blocks starting at block 2, the next one's data
      // starts at block 4.
      block += length;
    }
  }
  // Folds the scaling into the slope, so that one multiplication takes a stored number to a
  // calibrated one.
  if (m_MuScaling > 1.0) {
    m_RescaleSlope /= m_MuScaling;
  }
  return 0;
}

int ruvoOpImporterScancoImageIO::ReadAIMHeader(std::FILE* file,
                                               std::int64_t fileSize,
                                               std::size_t bytesRead)
{
  const std::string shortHeader =
    std::string("The header is cut short in: ") + m_FileName.GetCStr() + "\n";
  const std::string badHeader =
    std::string("Inconsistent header sizes in: ") + m_FileName.GetCStr() + "\n";
  if (bytesRead < 160) {
    ruvoLogError(kSource, 1060, shortHeader.c_str());
    return 1;
  }
  const bool v3 = m_FileKind == SCANCO_AIM_V3;
  // Integers of the header take 8 bytes in version 3 and 4 bytes in version 2; the offsets below
  // are built from this width.
  const std::size_t step = v3 ? 8 : 4;
  // In version 3 the three section sizes come after the 16-byte identifying text, in version 2
  // they open the file.
  const std::size_t preStart = v3 ? 16 : 0;
  std::uint32_t sizes[3] = { 0, 0, 0 };
  for (int i = 0; i < 3; ++i) {
    std::int64_t size = 0;
    if (!ReadSigned(m_HeaderBuffer, preStart + step * i, step, size)) {
      ruvoLogError(kSource, 1061, shortHeader.c_str());
      return 1;
    }
    // Version 3 sizes beyond 32 bits are refused, not cut to their low bits.
    if (size < 0 || size > std::numeric_limits<std::uint32_t>::max()) {
      ruvoLogError(kSource, 1062, badHeader.c_str());
      return 1;
    }
    sizes[i] = static_cast<std::uint32_t>(size);
  }
  // The sections follow each other: a leading one, the structure and the log, then the voxels. In
  // version 2 with sizes 20, 140 and 900 the structure starts at 20, the log at 160 and the voxels
  // at 1060. Sums of 32-bit sizes cannot overflow here.
  const std::int64_t structStart = static_cast<std::int64_t>(preStart) + sizes[0];
  const std::int64_t logStart = structStart + sizes[1];
  m_HeaderSize = logStart + sizes[2];
  const std::size_t codeOffset = v3 ? 12 : 20;
  // The type code, 21 integers and 3 voxel sizes must lie in the structure.
  const std::size_t structNeeds = codeOffset + 4 + 24 * step;
  // The minimum is 20 + 4 + 24 * 4 = 120 bytes in version 2 and 12 + 4 + 24 * 8 = 208 in version
  // 3. Passing this test is why the reads from the structure below ignore their results.
  if (sizes[1] < structNeeds) {
    ruvoLogError(kSource, 1063, badHeader.c_str());
    return 1;
  }
  // Tested before ReadRest, so that the buffer never grows beyond the length of the file.
  if (m_HeaderSize > fileSize) {
    ruvoLogError(kSource, 1064, shortHeader.c_str());
    return 1;
  }
  if (!ReadRest(file, m_HeaderBuffer, static_cast<std::size_t>(m_HeaderSize))) {
    ruvoLogError(kSource, 1065, shortHeader.c_str());
    return 1;
  }
  // With a header of less than 512 bytes the first read has taken in voxel data as well; the
  // buffer is cut back to the header.
  if (m_HeaderBuffer.size() > static_cast<std::size_t>(m_HeaderSize)) {
    m_HeaderBuffer.resize(static_cast<std::size_t>(m_HeaderSize));
  }

  StoreText(m_Version, sizeof(m_Version), v3 ? "AIMDATA_V030   " : "AIMDATA_V020   ");

  const std::size_t code = static_cast<std::size_t>(structStart) + codeOffset;
  std::uint32_t typeCode = 0;
  // The type code has four bytes in both versions, which is why the integers start at code + 4 and
  // not at code + step.
  ReadU32(m_HeaderBuffer, code, typeCode);
  std::int64_t ints[21];
  for (int k = 0; k < 21; ++k) {
    ints[k] = 0;
    // Only the integers 3 to 5, the dimensions, are used below. The others are read past to keep
    // the positions plain.
    ReadSigned(m_HeaderBuffer, code + 4 + k * step, step, ints[k]);
  }
  const std::size_t sizesAt = code + 4 + 21 * step;
  for (int i = 0; i < 3; ++i) {
    double size = 0.0;
    if (v3) {
      std::int64_t micrometres = 0;
      ReadSigned(m_HeaderBuffer, sizesAt + i * step, step, micrometres);
      // Version 3 stores voxel sizes as integers: 36000 becomes 0.036.
      size = static_cast<double>(micrometres) * 1e-6;
    } else {
      // Version 2 stores them as VAX F-format floats, whose four bytes match the step of that
      // version.
      ReadVaxF(m_HeaderBuffer, sizesAt + i * step, size);
    }
    m_Spacing[i] = size;
    m_Dimensions[i] = ints[3 + i];
    m_Origin[i] = 0.0;
  }
  // The structure gives no separate slice thickness or increment, so both take the voxel size in
  // z.
  m_SliceThickness = m_SliceIncrement = m_Spacing[2];
  // Counts and voxel sizes as the file gives them; one the volume cannot
  // have is refused, not replaced.
  for (int i = 0; i < 3; ++i) {
    if (m_Dimensions[i] < 1) {
      ruvoLogError(
        kSource,
        1066,
        (std::string("Invalid dimensions in AIM file: ") + m_FileName.GetCStr() + "\n").c_str());
      return 1;
    }
  }
  for (int i = 0; i < 3; ++i) {
    // Written as a negated comparison so that NaN is refused too; the second test catches
    // infinity.
    if (!(m_Spacing[i] > 0.0) || !std::isfinite(m_Spacing[i])) {
      ruvoLogError(
        kSource,
        1067,
        (std::string("Invalid voxel size in AIM file: ") + m_FileName.GetCStr() + "\n").c_str());
      return 1;
    }
  }

  // The code must match a row exactly. An unknown one is refused, since neither the voxel size nor
  // the decoder would be known.
  const AimType* type = std::find_if(std::begin(kAimTypes),
                                     std::end(kAimTypes),
                                     [typeCode](const AimType& t) { return t.Code == typeCode; });
  if (type == std::end(kAimTypes)) {
    char text[96];
    std::snprintf(
      text, sizeof(text), "Unrecognized data type in AIM file: %d\n", static_cast<int>(typeCode));
    ruvoLogError(kSource, 1070, text);
    return 1;
  }
  m_ScalarType = type->ScalarType;
  m_Compression = type->Compression;
  if (type->Vector) {
    ruvoLogMessage("Warning: VECTOR NOT MANAGED");
  }

  // The log has to be parsed before the division below, as the scaling and the slope of an AIM
  // file both come from it.
  ParseAIMLog(static_cast<std::size_t>(logStart), sizes[2]);
  if (m_MuScaling > 1.0) {
    m_RescaleSlope /= m_MuScaling;
  }
  return 0;
}

// Reads the log as lines of a key, at least two blanks and a value, and stores the values whose
// keys are in the table. Other keys are skipped. A key that occurs twice keeps its last value.
void ruvoOpImporterScancoImageIO::ParseAIMLog(std::size_t start, std::size_t size)
{
  // Lengths, times and electrical values are logged in thousandths; the
  // calibration texts keep the lengths of their ISQ fields (64 and 16).
  const LogField fields[] = {
    { "Time", { m_ModificationDate, sizeof(m_ModificationDate) } },
    { "Original Creation-Date", { m_CreationDate, sizeof(m_CreationDate) } },
    { "Patient Name", { m_PatientName, sizeof(m_PatientName) } },
    { "Index Patient", m_PatientIndex },
    { "Index Measurement", m_MeasurementIndex },
    { "Site", m_Site },
    { "Scanner ID", m_ScannerID },
    { "Scanner type", m_ScannerType },
    { "No. samples", m_NumberOfSamples },
    { "No. projections per 180", m_NumberOfProjections },
    { "Scan Distance [um]", { m_ScanDistance, 0.001 } },
    { "Integration time [us]", { m_SampleTime, 0.001 } },
    { "Reference line [um]", { m_ReferenceLine, 0.001 } },
    { "Reconstruction-Alg.", m_ReconstructionAlg },
    { "Energy [V]", { m_Energy, 0.001 } },
    { "Intensity [uA]", { m_Intensity, 0.001 } },
    { "Mu_Scaling", m_MuScaling, true },
    { "Minimum data value", m_DataRange[0] },
    { "Maximum data value", m_DataRange[1] },
    { "Calib. default unit type", m_RescaleType },
    { "Calibration Data", { m_CalibrationData, 65 } },
    { "Density: unit", { m_RescaleUnits, 17 } },
    { "Density: slope", m_RescaleSlope },
    { "Density: intercept", m_RescaleIntercept },
    { "HU: mu water", m_MuWater },
  };
  const std::size_t end = std::min(start + size, m_HeaderBuffer.size());
  std::size_t pos = start;
  if (pos < end && m_HeaderBuffer[pos] == '\n') {
    ++pos;
  }
  while (pos < end) {
    std::size_t lineEnd = pos;
    // A NUL ends a line just as a newline does, and it ends the whole log as well.
    while (lineEnd < end && m_HeaderBuffer[lineEnd] != '\n' && m_HeaderBuffer[lineEnd] != '\0') {
      ++lineEnd;
    }
    if (lineEnd >= end) {
      break; // a last line without terminator is ignored
    }
    const bool endsLog = m_HeaderBuffer[lineEnd] == '\0';
    const std::string line(reinterpret_cast<const char*>(m_HeaderBuffer.data()) + pos,
                           lineEnd - pos);
    pos = lineEnd + 1;

    // Lines that start with an exclamation mark hold no entry.
    if (!line.empty() && line[0] != '!') {
      // A single blank can be part of a key, as in "Index Patient", so only two in a row end it.
      // "Index Patient    12" splits into "Index Patient" and "12".
      const std::size_t gap = line.find("  ");
      if (gap != std::string::npos) {
        const std::string key = line.substr(0, gap);
        const std::size_t valueStart = line.find_first_not_of(' ', gap);
        // A key followed by nothing but blanks gives an empty value, which is stored as empty text
        // or 0.
        std::string value = valueStart == std::string::npos ? "" : line.substr(valueStart);
        // The carriage return is trimmed along with the blanks, for logs with CRLF line ends.
        TrimTrailing(value, " \r");

        for (const LogField& field : fields) {
          if (key == field.Key) {
            field.Store(value);
            break;
          }
        }
      }
    }
    if (endsLog) {
      break;
    }
  }
}

// Has to run after the Hounsfield step of ReadHeader, so that the tags show the slope and
// intercept that are applied to the voxels and not those found in the file.
void ruvoOpImporterScancoImageIO::MakeHeaderTags()
{
  m_HeaderTags = ruvoTagArray::New();
  // The copy onto the volume takes this name too.
  m_HeaderTags->SetName("TagArray");
  ruvoTagArray* t = m_HeaderTags;
  t->SetTag("Version", m_Version, RUVO_MISSING_TAG);
  t->SetTag("PatientName", m_PatientName, RUVO_MISSING_TAG);
  t->SetTag("PatientIndex", m_PatientIndex);
  t->SetTag("ScannerID", m_ScannerID);
  t->SetTag("CreationDate", m_CreationDate, RUVO_MISSING_TAG);
  t->SetTag("ModificationDate", m_ModificationDate, RUVO_MISSING_TAG);
  t->SetTag("SliceThickness", m_SliceThickness);
  t->SetTag("SliceIncrement", m_SliceIncrement);
  t->SetTag(ruvoTagItem("DataRange", m_DataRange, 2));
  t->SetTag("MuScaling", m_MuScaling);
  t->SetTag("NumberOfSamples", m_NumberOfSamples);
  t->SetTag("NumberOfProjections", m_NumberOfProjections);
  t->SetTag("ScanDistance", m_ScanDistance);
  t->SetTag("SampleTime", m_SampleTime);
  t->SetTag("ScannerType", m_ScannerType);
  t->SetTag("MeasurementIndex", m_MeasurementIndex);
  t->SetTag("Site", m_Site);
  t->SetTag("ReconstructionAlg", m_ReconstructionAlg);
  t->SetTag("ReferenceLine", m_ReferenceLine);
  t->SetTag("Energy", m_Energy);
  t->SetTag("Intensity", m_Intensity);
  t->SetTag("RescaleType", m_RescaleType);
  t->SetTag("RescaleUnits", m_RescaleUnits, RUVO_MISSING_TAG);
  t->SetTag("CalibrationData", m_CalibrationData, RUVO_MISSING_TAG);
  t->SetTag("RescaleSlope", m_RescaleSlope);
  t->SetTag("RescaleIntercept", m_RescaleIntercept);
  t->SetTag("MuWater", m_MuWater);
}

int ruvoOpImporterScancoImageIO::ReadVoxels(vtkImageData* image)
{
  const std::string name = m_FileName.GetCStr();
  // Size of a voxel after decoding. The types accepted here must cover those in kAimTypes and the
  // short of the ISQ files.
  int bytesPerVoxel = 1;
  switch (m_ScalarType) {
    case VTK_CHAR:
    case VTK_UNSIGNED_CHAR:
      bytesPerVoxel = 1;
      break;
    case VTK_SHORT:
    case VTK_UNSIGNED_SHORT:
      bytesPerVoxel = 2;
      break;
    case VTK_INT:
    case VTK_UNSIGNED_INT:
    case VTK_FLOAT:
      bytesPerVoxel = 4;
      break;
    default: {
      char text[96];
      std::snprintf(text, sizeof(text), "Unrecognized data type in file: %d\n", m_ScalarType);
      ruvoLogError(kSource, 1100, text);
      return 1;
    }
  }

  // Voxel counts that a vtkImageData and the address space can hold.
  const std::int64_t limit = std::numeric_limits<int>::max();
  // An image dimension is an int, hence the first limit. The product is formed in double, which
  // cannot overflow, and its bound of 9.0e15 lies well below the 64-bit maximum, so the integer
  // products below are exact.
  if (m_Dimensions[0] > limit || m_Dimensions[1] > limit || m_Dimensions[2] > limit ||
      static_cast<double>(m_Dimensions[0]) * m_Dimensions[1] * m_Dimensions[2] * bytesPerVoxel >
        9.0e15) {
    ruvoLogError(kSource, 1101, ("Voxel dimensions out of range in: " + name + "\n").c_str());
    return 1;
  }
  const std::int64_t voxels = m_Dimensions[0] * m_Dimensions[1] * m_Dimensions[2];
  // Needs 64 bits: 2048 x 2048 x 1000 voxels of two bytes are 8388608000 bytes.
  const std::int64_t rawSize = voxels * bytesPerVoxel;

  // The handle used for the header was closed when ReadHeader returned, so the file is opened
  // anew.
  const FilePointer opened = OpenForReading(name.c_str());
  std::FILE* const file = opened.get();
  if (file == nullptr) {
    ruvoLogError(kSource, 1102, ("Cannot open: " + name + "\n").c_str());
    return 1;
  }
  const std::int64_t fileSize = FileSize(file);
  std::int64_t available = fileSize - m_HeaderSize;
  if (fileSize < 0 || available < 0 ||
      std::fseek(file, static_cast<long>(m_HeaderSize), SEEK_SET) != 0) {
    // An unknown size or a failed seek is treated as a file without voxel data, which the size
    // tests below report as truncated.
    available = 0;
  }

  // Reports the missing bytes in the log and to the user, or as a printed block in test mode, and
  // gives back the 1 that the caller returns.
  auto truncated = [&](std::int64_t missing) {
    char text[128];
    std::snprintf(text,
                  sizeof(text),
                  "File is truncated, %lld bytes are missing\n",
                  static_cast<long long>(missing));
    ruvoLogError(kSource, 1110, (std::string(text) + name + "\n").c_str());
    if (m_TestMode) {
      ruvoPrintErrorBlock(text);
    } else {
      ruvoShowErrorMessage("%s", text);
    }
    return 1;
  };

  // Bytes to read, and for the run-length forms the length field first.
  std::int64_t need = 0;
  if (m_Compression == 0) {
    need = rawSize;
  } else if (m_Compression == 177) {
    // One byte covers a block of 2 x 2 x 2 voxels, with odd dimensions rounded up, and one more
    // byte holds the voxel value. For 5 x 4 x 3 that is 3 * 2 * 2 + 1 = 13 bytes.
    need =
      ((m_Dimensions[0] + 1) / 2) * ((m_Dimensions[1] + 1) / 2) * ((m_Dimensions[2] + 1) / 2) + 1;
  } else if (m_Compression == 178 || m_Compression == 194) {
    const int width = m_FileKind == SCANCO_AIM_V3 ? 8 : 4;
    unsigned char field[8] = { 0 };
    if (available < width) {
      return truncated(width - available);
    }
    if (std::fread(field, 1, width, file) != static_cast<std::size_t>(width)) {
      return truncated(width);
    }
    // From here on `available` counts the bytes after the length field, as `need` does below.
    available -= width;
    std::uint64_t length = 0;
    // The field is little-endian, so it is put together from its last byte down.
    for (int i = width - 1; i >= 0; --i) {
      length = (length << 8) | field[i];
    }
    // The stored length includes the field itself: 104 with a width of 4 leaves 100 bytes of runs.
    // The first test must stand first, because the subtraction in the second would wrap for a
    // smaller length.
    if (length < static_cast<std::uint64_t>(width) ||
        length - width > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      ruvoLogError(kSource, 1103, ("Invalid compressed data length in: " + name + "\n").c_str());
      return 1;
    }
    need = static_cast<std::int64_t>(length - width);
  }
  if (available < need) {
    return truncated(need - available);
  }
  // Run-length data can fill at most 255 voxels per byte.
  if (m_Compression != 0 && voxels / 255 > need + 1) {
    // Refused before the image is allocated, so a small file cannot claim a huge volume. With 30
    // bytes for 10000 voxels, 10000 / 255 = 39 is more than 31.
    ruvoLogError(
      kSource, 1106, ("The compressed data cannot fill the volume of: " + name + "\n").c_str());
    return 1;
  }

  image->SetDimensions(static_cast<int>(m_Dimensions[0]),
                       static_cast<int>(m_Dimensions[1]),
                       static_cast<int>(m_Dimensions[2]));
  image->SetOrigin(m_Origin);
  image->SetSpacing(m_Spacing);
  // The exception is swallowed because the check of the tuple count below reports a failed
  // allocation, whether it was thrown or left the array short.
  try {
    image->AllocateScalars(m_ScalarType, 1);
  } catch (const std::bad_alloc&) {
  }
  vtkDataArray* scalars = image->GetPointData()->GetScalars();
  if (scalars == nullptr || scalars->GetNumberOfTuples() != voxels) {
    ruvoLogError(kSource, 1104, ("Not enough memory for the voxels of: " + name + "\n").c_str());
    return 1;
  }
  scalars->SetName("Scalars");
  unsigned char* out = static_cast<unsigned char*>(scalars->GetVoidPointer(0));

  std::vector<unsigned char> packed;
  std::size_t got = 0;
  // Plain voxels go straight into the image's own array, without a second buffer and in the byte
  // order of the file.
  if (m_Compression == 0) {
    got = std::fread(out, 1, static_cast<std::size_t>(need), file);
  } else {
    try {
      packed.resize(static_cast<std::size_t>(need));
    } catch (const std::bad_alloc&) {
      ruvoLogError(kSource, 1105, ("Not enough memory for the voxels of: " + name + "\n").c_str());
      return 1;
    }
    got = std::fread(packed.data(), 1, packed.size(), file);
  }
  // The read itself can still fail although the file size was sufficient.
  if (static_cast<std::int64_t>(got) < need) {
    return truncated(need - static_cast<std::int64_t>(got));
  }
  m_Progress->UpdateProgressBar(60);

  // Decoding: one byte per voxel, x fastest.
  if (m_Compression == 177) {
    std::memset(out, 0, static_cast<std::size_t>(voxels));
    // Number of 2 x 2 x 2 blocks along x and y, rounded up as in the size computed above.
    const std::int64_t hx = (m_Dimensions[0] + 1) / 2;
    const std::int64_t hy = (m_Dimensions[1] + 1) / 2;
    // The voxel value is the last byte. `packed` has at least two bytes here, since each dimension
    // is at least 1.
    unsigned char value = packed.back();
    // A value of 0 would make set voxels equal to the background, so 127 stands in for it.
    if (value == 0) {
      value = 127;
    }
    std::int64_t index = 0;
    for (std::int64_t z = 0; z < m_Dimensions[2]; ++z) {
      for (std::int64_t y = 0; y < m_Dimensions[1]; ++y) {
        for (std::int64_t x = 0; x < m_Dimensions[0]; ++x, ++index) {
          // Finds the block of the voxel, then its bit in that block. The voxel x = 3, y = 0, z =
          // 1 is in byte 1 and has bit 1 + 0 + 4 = 5.
          const std::int64_t byte = (x / 2) + hx * ((y / 2) + hy * (z / 2));
          const int bit = static_cast<int>((x % 2) + 2 * (y % 2) + 4 * (z % 2));
          out[index] = (packed[static_cast<std::size_t>(byte)] >> bit) & 1 ? value : 0;
        }
      }
    }
  } else if (m_Compression == 178) {
    // Voxels that the runs do not reach stay 0.
    std::memset(out, 0, static_cast<std::size_t>(voxels));
    if (packed.size() >= 2) {
      // The two values come first. The remaining bytes are run lengths that switch between them,
      // starting with the first value.
      const unsigned char values[2] = { packed[0], packed[1] };
      int current = 0;
      std::int64_t index = 0;
      for (std::size_t i = 2; i < packed.size() && index < voxels; ++i) {
        std::int64_t run = packed[i];
        // 255 stands for 254 voxels after which the value does not switch, which allows longer
        // runs: 300 voxels are written as 255 and 46, that is 254 + 46.
        const bool keep = run == 255;
        if (keep) {
          run = 254;
        }
        // Cuts a run at the end of the volume, so that the fill cannot write past the array.
        run = std::min(run, voxels - index);
        std::memset(out + index, values[current], static_cast<std::size_t>(run));
        index += run;
        if (!keep) {
          current = 1 - current;
        }
      }
    }
  } else if (m_Compression == 194) {
    std::memset(out, 0, static_cast<std::size_t>(voxels));
    std::int64_t index = 0;
    // Bytes come in pairs of length and value: 5 127 3 0 means five voxels of 127 and three of 0.
    // An odd last byte is ignored.
    for (std::size_t i = 0; i + 1 < packed.size() && index < voxels; i += 2) {
      const std::int64_t run = std::min<std::int64_t>(packed[i], voxels - index);
      std::memset(out + index, packed[i + 1], static_cast<std::size_t>(run));
      index += run;
    }
  }

  // Comes after decoding, because the slope and intercept apply to voxel values and not to packed
  // bytes.
  RescaleScalars(image);
  return 0;
}

void ruvoOpImporterScancoImageIO::RescaleScalars(vtkImageData* image)
{
  // Leaves the voxels untouched when the header gave no scaling, which also spares the pass
  // through single precision.
  if (m_RescaleSlope == 1.0 && m_RescaleIntercept == 0.0) {
    return;
  }
  vtkDataArray* scalars = image->GetPointData()->GetScalars();
  const std::int64_t n = scalars->GetNumberOfValues();
  if (n <= 0) {
    return;
  }
  m_Progress->SetBarText(Translated("Rescale scalars..."));
  void* data = scalars->GetVoidPointer(0);
  const double a = m_RescaleSlope;
  const double b = m_RescaleIntercept;
  // Borrowed from Import, which creates the bar before ReadVoxels runs and destroys it afterwards.
  ruvoProgressBarHelper* progress = m_Progress.get();
  // The array keeps its scalar type, so results are fitted to it. The case must match the real
  // type of the array, as the raw pointer is cast to it.
  switch (scalars->GetDataType()) {
    case VTK_CHAR:
      RescaleArray(static_cast<char*>(data), n, a, b, false, progress);
      break;
    case VTK_SIGNED_CHAR:
      RescaleArray(static_cast<signed char*>(data), n, a, b, false, progress);
      break;
    case VTK_UNSIGNED_CHAR:
      RescaleArray(static_cast<unsigned char*>(data), n, a, b, false, progress);
      break;
    case VTK_SHORT:
      RescaleArray(static_cast<short*>(data), n, a, b, false, progress);
      break;
    case VTK_UNSIGNED_SHORT:
      RescaleArray(static_cast<unsigned short*>(data), n, a, b, false, progress);
      break;
    case VTK_INT:
      // The four-byte types pass true, which rounds each result to single precision before it is
      // stored.
      RescaleArray(static_cast<int*>(data), n, a, b, true, progress);
      break;
    case VTK_UNSIGNED_INT:
      RescaleArray(static_cast<unsigned int*>(data), n, a, b, true, progress);
      break;
    case VTK_FLOAT:
      RescaleArray(static_cast<float*>(data), n, a, b, true, progress);
      break;
    // Another type is logged and its values stay as they were; the import itself goes on.
    default: {
      char text[96];
      std::snprintf(
        text, sizeof(text), "Unrecognized data type in file: %d\n", scalars->GetDataType());
      ruvoLogError(kSource, 1120, text);
    }
  }
}
