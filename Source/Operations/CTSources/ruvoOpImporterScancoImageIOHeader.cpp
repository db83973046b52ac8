/*
 * Turns the header of a Scanco ISQ or AIM file into the importer's member fields, and then into a
 * tag array. ReadHeader drives it: it resets the record, recognizes the kind from the first bytes,
 * and hands over to ReadISQHeader or ReadAIMHeader, the latter passing its text log to
 * ParseAIMLog. Both layouts fill the same members through tables that pair an offset or a log key
 * with a destination. They share m_HeaderBuffer, which begins as the first 512 bytes and grows to
 * the whole header. The Hounsfield rescale and the tags come last, because they need the finished
 * members; ScoutView reads the flags left behind.
 */
#include "ruvoOpImporterScancoImageIO.h"

#include "ruvoLog.h"
#include "ruvoScancoFields.h"
#include "ruvoString.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"

#include <vtkType.h>

#include <wx/string.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

using ruvoScancoFields::FilePointer;
using ruvoScancoFields::FileSize;
using ruvoScancoFields::FormatScancoDate;
using ruvoScancoFields::OpenForReading;
using ruvoScancoFields::ParseInteger;
using ruvoScancoFields::ParseReal;
using ruvoScancoFields::ReadI32;
using ruvoScancoFields::ReadRest;
using ruvoScancoFields::ReadSigned;
using ruvoScancoFields::ReadText;
using ruvoScancoFields::ReadU32;
using ruvoScancoFields::ReadVaxF;
using ruvoScancoFields::ReadVaxG;
using ruvoScancoFields::StoreText;
using ruvoScancoFields::TrimTrailing;

namespace {

const char* const kSource = "Source\\Operations\\ruvoOpImporterScancoImageIO";

// Attenuation of water, 0.7033 in single precision.
const double kMuWater = static_cast<double>(0.7033f);

// Where a header value goes: an int, a double (times Scale), or text of at
// most Size - 1 characters.
struct HeaderValue
{
  // The constructors are implicit so that a table row can name a member directly, as in { 28,
  // m_PatientIndex }. Each sets one of the three pointers and leaves the others null, and the
  // readers choose the conversion by testing them.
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

  // These point at the caller's variables and own nothing, so a table must not outlive the members
  // or locals it names.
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
  // Used for text only; a number is read as four bytes whatever stands here.
  std::size_t Bytes = 4;
};

template<std::size_t N>
void ReadFields(const std::vector<unsigned char>& buffer, const IsqField (&fields)[N])
{
  // A number that does not fit in the buffer leaves its destination as it was, so the value from
  // ResetRecord stays. With Scale 0.001 a stored 55000 arrives as 55.0.
  for (const IsqField& field : fields) {
    const HeaderValue& to = field.Value;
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

// A processing-log entry: its key and where its value goes; a Whole value
// is read as an integer into a double.
struct LogField
{
  const char* Key;
  HeaderValue Value;
  bool Whole = false;

  // A number that cannot be parsed is stored as 0, not skipped, so a log line with a key but no
  // value overwrites the default. Scale has no effect on a Whole value.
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
  // Matched whole against the code in the file, so a code that differs in any bit is another type.
  std::uint32_t Code;
  int ScalarType;
  int Compression;
  bool Vector;
};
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

} // namespace

// Gives each field the value it keeps when the file does not supply it, so nothing from an earlier
// file shows through. ReadHeader calls it before it can fail.
void ruvoOpImporterScancoImageIO::ResetRecord()
{
  m_Version[0] = m_PatientName[0] = m_CreationDate[0] = m_ModificationDate[0] = '\0';
  m_RescaleUnits[0] = m_CalibrationData[0] = '\0';
  m_PatientIndex = m_ScannerID = 0;
  m_SliceThickness = m_SliceIncrement = 0.0;
  m_DataRange[0] = m_DataRange[1] = 0.0;
  // A scaling of 1 means that none is known: the rescale steps act only on values above 1.
  m_MuScaling = 1.0;
  m_NumberOfSamples = m_NumberOfProjections = 0;
  m_ScanDistance = m_SampleTime = 0.0;
  m_ScannerType = m_MeasurementIndex = m_Site = m_ReconstructionAlg = 0;
  m_ReferenceLine = m_Energy = m_Intensity = 0.0;
  m_RescaleType = 0;
  m_RescaleSlope = 1.0;
  m_RescaleIntercept = 0.0;
  // Used for the Hounsfield slope unless a calibration entry or a log line brings its own value.
  m_MuWater = kMuWater;
  m_Compression = 0;
  m_HeaderSize = 0;
  for (int i = 0; i < 3; ++i) {
    m_Dimensions[i] = 1;
    m_Spacing[i] = 1.0;
    m_Origin[i] = 0.0;
  }
  // Marks the voxel type as not yet known; both layouts set it.
  m_ScalarType = -1;
  m_FileKind = SCANCO_UNKNOWN;
  m_IsqDataType = 0;
  m_IsqNoPhysicalZ = false;
  m_Position[0] = m_Position[1] = m_Position[2] = 0;
}

// Returns 0 on success and 1 on failure, with the reason logged. After a failure in a layout the
// record may be partly filled and m_FileKind already set, but m_HeaderTags stays null, since the
// tags are made only at the end.
int ruvoOpImporterScancoImageIO::ReadHeader()
{
  // 1. Reset the record.
  ResetRecord();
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
  // Measured before the read because FileSize moves the position and then puts it back at the
  // start, where the read below must begin.
  const std::int64_t fileSize = FileSize(file.get());
  m_HeaderBuffer.resize(512);
  const std::size_t bytesRead = std::fread(m_HeaderBuffer.data(), 1, 512, file.get());
  const bool hardError = std::ferror(file.get()) != 0 || fileSize < 0;
  // A file shorter than 512 bytes is no error yet, since an AIM header can be smaller. Cutting the
  // buffer to what was read lets the field readers refuse offsets past the end.
  m_HeaderBuffer.resize(bytesRead);

  const auto starts = [this, bytesRead](const char* text, std::size_t n) {
    return bytesRead >= n && std::memcmp(m_HeaderBuffer.data(), text, n) == 0;
  };
  // The two kinds with a signature are compared over 16 bytes, the final NUL of the version 3 text
  // included. Version 2 has none and is known by its first two block sizes, 20 and 140, which
  // ReadAIMHeader reads again as sizes[0] and sizes[1].
  std::uint32_t first = 0, second = 0;
  if (!hardError) {
    if (starts("CTDATA-HEADER_V1", 16)) {
      m_FileKind = SCANCO_ISQ;
    } else if (starts("AIMDATA_V030   \0", 16)) {
      m_FileKind = SCANCO_AIM_V3;
    } else if (ReadU32(m_HeaderBuffer, 0, first) && ReadU32(m_HeaderBuffer, 4, second) &&
               first == 20 && second == 140) {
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

  // 5. Stored values to Hounsfield units. A rescale that is no finite
  // number would give every voxel the same value, or none.
  if (m_MuScaling > 1.0 && m_MuWater > 0.0) {
    // Infinity passes the test above and would give a slope of 0. A NaN or a value not above 0
    // fails that test, and the rescale from the file stays.
    if (std::isinf(m_MuWater)) {
      ruvoLogError(kSource,
                   1022,
                   ruvoString::Format("The mu water (%g) is not a finite number in: %s\n",
                                      m_MuWater,
                                      m_FileName.GetCStr())
                     .utf8_string()
                     .c_str());
      return 1;
    }
    // Replaces the slope and intercept the layout left. With a scaling of 4096 and a mu water of
    // 0.7033 the slope is 1000 / 2880.7, about 0.3471, so a stored 0 becomes -1000 and a stored
    // 2881 about 0, the value of water.
    m_RescaleSlope = 1000.0 / (m_MuScaling * m_MuWater);
    m_RescaleIntercept = -1000.0;
  }
  // Also catches a slope or intercept read from the file that is infinite or NaN, when the step
  // above did not replace it.
  if (!std::isfinite(m_RescaleSlope) || !std::isfinite(m_RescaleIntercept)) {
    ruvoLogError(
      kSource,
      1023,
      ruvoString::Format("The rescale slope (%g) or intercept (%g) is not a finite number in: %s\n",
                         m_RescaleSlope,
                         m_RescaleIntercept,
                         m_FileName.GetCStr())
        .utf8_string()
        .c_str());
    return 1;
  }

  // 6. The header tags.
  MakeHeaderTags();
  return 0;
}

// Reads the fixed 512-byte block first, then uses the data offset at its end to load the rest,
// where the calibration may lie. The file must be the one whose first bytesRead bytes are already
// in m_HeaderBuffer.
int ruvoOpImporterScancoImageIO::ReadISQHeader(std::FILE* file,
                                               std::int64_t fileSize,
                                               std::size_t bytesRead)
{
  // A reference to the vector, not to its bytes, so it stays valid when ReadRest enlarges the
  // buffer.
  const std::vector<unsigned char>& h = m_HeaderBuffer;
  if (bytesRead < 512) {
    ruvoLogError(
      kSource,
      1040,
      (std::string("The header is cut short in: ") + m_FileName.GetCStr() + "\n").c_str());
    return 1;
  }
  int dataType = 0, dims[3] = { 0, 0, 0 }, phys[3] = { 0, 0, 0 };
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
  // The time stamp is 64 bits wide, stored as two halves with the low one first. It is the only
  // date read from an ISQ file, so it serves as both creation and modification date.
  std::uint32_t timeLow = 0, timeHigh = 0;
  ReadU32(h, 36, timeLow);
  ReadU32(h, 40, timeHigh);
  const std::uint64_t stamp = (static_cast<std::uint64_t>(timeHigh) << 32) | timeLow;
  const std::string date = FormatScancoDate(stamp);
  StoreText(m_CreationDate, sizeof(m_CreationDate), date);
  StoreText(m_ModificationDate, sizeof(m_ModificationDate), date);

  // The volume layout, and the type-9 layout (data type 9, or no physical
  // size z). Lengths, times, energy and intensity are stored in thousandths.
  const bool type9 = dataType == 9 || phys[2] == 0;
  // Kept for ScoutView, which repeats the type-9 test after the header is read. They are set
  // before the geometry checks, so they hold even when those refuse the file.
  m_IsqDataType = dataType;
  m_IsqNoPhysicalZ = phys[2] == 0;
  // Building the tables only binds destinations; nothing is written until one of them goes to
  // ReadFields. The same offset means different things in the two: 80 is the lower data range here
  // and the mu scaling in the other.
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
  // Members without a row here, such as the slice thickness and the scanner type, keep their reset
  // values.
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
  // This check must come before the spacing is worked out, since the counts are the divisors
  // there. All three counts go into the message, whichever one fails.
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
  // Physical sizes cover the whole extent, so a voxel is the extent divided by its count: 36864
  // over 1024 voxels gives 36.864 / 1024 = 0.036. The type-9 layout stores its x and y extents in
  // units a thousand times finer.
  const double unit = type9 ? 1e-6 : 0.001;
  for (int i = 0; i < 3; ++i) {
    m_Dimensions[i] = dims[i];
  }
  for (int i = 0; i < 2; ++i) {
    m_Spacing[i] = phys[i] * unit / static_cast<double>(m_Dimensions[i]);
  }
  m_Spacing[2] = type9 ? 1.0 : phys[2] * 0.001 / static_cast<double>(m_Dimensions[2]);
  // Thickness and increment are stored in whole thousandths and so are rounded; when they agree
  // with the extent per slice to about one such unit, the exact quotient replaces them. An extent
  // of 4010 over 110 slices gives 0.03645, which replaces a stored 0.036. A larger difference is
  // taken as real and kept.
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
  // Assembled in 64 bits so that the multiplication below cannot overflow.
  const std::int64_t dataOffset = static_cast<std::int64_t>(h[508]) |
                                  (static_cast<std::int64_t>(h[509]) << 8) |
                                  (static_cast<std::int64_t>(h[510]) << 16);
  // The offset does not count the first block: 0 means a header of 512 bytes, and 5 means 6 * 512
  // = 3072.
  m_HeaderSize = (dataOffset + 1) * 512;
  // The size is compared with the file length first because ReadRest allocates the full size
  // before it reads.
  if (m_HeaderSize > fileSize || !ReadRest(file, m_HeaderBuffer, m_HeaderSize)) {
    ruvoLogError(
      kSource,
      1041,
      (std::string("The header is cut short in: ") + m_FileName.GetCStr() + "\n").c_str());
    return 1;
  }

  // Extended header: up to four entries, the calibration among them.
  if (m_HeaderSize >= 2048) {
    // Without a MultiHeader entry the list fills the block at byte 512 and the data begin at block
    // 2, byte 1024. With one, both lie a block further on.
    std::size_t listStart = 512;
    std::int64_t block = 2;
    if (std::memcmp(m_HeaderBuffer.data() + 520, "MultiHeader     ", 16) == 0) {
      listStart = 1024;
      block = 3;
    }
    // An entry gives its length in blocks but not its position: the data follow one another in
    // list order, and block keeps the running start. With a start of 3 and lengths of 2 and 3, the
    // first entry's data begin at byte 1536 and the second's at 5 * 512 = 2560.
    for (int e = 0; e < 4; ++e) {
      const std::size_t entry = listStart + 128 * static_cast<std::size_t>(e);
      int length = 0;
      // The walk ends here instead of skipping the entry, because the place of each later one
      // depends on this length. The last test keeps the entry's data inside the header.
      if (!ReadI32(m_HeaderBuffer, entry + 24, length) || length < 0 ||
          (block + length) * 512 > m_HeaderSize) {
        break;
      }
      char name[17];
      std::memcpy(name, m_HeaderBuffer.data() + entry + 8, 16);
      name[16] = '\0';
      const std::size_t data = static_cast<std::size_t>(block) * 512;
      // Two blocks are required because the fields reach to byte 696 of the entry, beyond a single
      // block.
      if (std::memcmp(name, "Calibration     ", 16) == 0 &&
          static_cast<std::int64_t>(length) * 512 >= 1024) {
        ReadText(m_HeaderBuffer, data + 28, 64, m_CalibrationData, sizeof(m_CalibrationData));
        ReadI32(m_HeaderBuffer, data + 632, m_RescaleType);
        ReadText(m_HeaderBuffer, data + 648, 16, m_RescaleUnits, sizeof(m_RescaleUnits));
        ReadVaxG(m_HeaderBuffer, data + 664, m_RescaleSlope);
        ReadVaxG(m_HeaderBuffer, data + 672, m_RescaleIntercept);
        ReadVaxG(m_HeaderBuffer, data + 688, m_MuWater);
      }
      // Counted for entries of every name, or the calibration would be looked for in the wrong
      // place.
      block += length;
    }
  }
  // The calibration slope applies to attenuation, which is the stored value divided by the
  // scaling, so the division folds both into one factor. ReadHeader overwrites the result when mu
  // water is positive.
  if (m_MuScaling > 1.0) {
    m_RescaleSlope /= m_MuScaling;
  }
  return 0;
}

// An AIM header is three blocks in a row: a list of sizes, a binary structure and a text log.
// Versions 2 and 3 differ in where the list starts and in the width of its numbers, 4 bytes
// against 8, so step and the offsets derived from it let one path read both.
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
  const std::size_t step = v3 ? 8 : 4;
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
  // The sums are made in 64 bits, where three sizes of up to 32 bits cannot overflow. For version
  // 2 with sizes 20 and 140 the structure starts at 20 and the log at 160.
  const std::int64_t structStart = static_cast<std::int64_t>(preStart) + sizes[0];
  const std::int64_t logStart = structStart + sizes[1];
  m_HeaderSize = logStart + sizes[2];
  const std::size_t codeOffset = v3 ? 12 : 20;
  // The type code, 21 integers and 3 voxel sizes must lie in the structure.
  const std::size_t structNeeds = codeOffset + 4 + 24 * step;
  // Version 2 needs 20 + 4 + 24 * 4 = 120 bytes and version 3 needs 12 + 4 + 24 * 8 = 208. Once
  // this holds and the header is loaded, the reads from the structure below cannot run out of
  // bytes, so their results are not tested.
  if (sizes[1] < structNeeds) {
    ruvoLogError(kSource, 1063, badHeader.c_str());
    return 1;
  }
  // Tested before ReadRest, which would otherwise allocate whatever size the file claims.
  if (m_HeaderSize > fileSize) {
    ruvoLogError(kSource, 1064, shortHeader.c_str());
    return 1;
  }
  if (!ReadRest(file, m_HeaderBuffer, static_cast<std::size_t>(m_HeaderSize))) {
    ruvoLogError(kSource, 1065, shortHeader.c_str());
    return 1;
  }
  // A header below 512 bytes leaves the start of the voxel data in the buffer from the first read.
  // Cutting it off makes the buffer end where the log ends.
  if (m_HeaderBuffer.size() > static_cast<std::size_t>(m_HeaderSize)) {
    m_HeaderBuffer.resize(static_cast<std::size_t>(m_HeaderSize));
  }

  StoreText(m_Version, sizeof(m_Version), v3 ? "AIMDATA_V030   " : "AIMDATA_V020   ");

  const std::size_t code = static_cast<std::size_t>(structStart) + codeOffset;
  std::uint32_t typeCode = 0;
  ReadU32(m_HeaderBuffer, code, typeCode);
  std::int64_t ints[21];
  // Entries 0 to 2 become the position and 3 to 5 the voxel counts.
  for (int k = 0; k < 21; ++k) {
    ints[k] = 0;
    ReadSigned(m_HeaderBuffer, code + 4 + k * step, step, ints[k]);
  }
  const std::size_t sizesAt = code + 4 + 21 * step;
  for (int i = 0; i < 3; ++i) {
    double size = 0.0;
    // Version 3 holds the voxel size as an integer, so 36000 becomes 0.036, while version 2 holds
    // a VAX float that needs no factor.
    if (v3) {
      std::int64_t micrometres = 0;
      ReadSigned(m_HeaderBuffer, sizesAt + i * step, step, micrometres);
      size = static_cast<double>(micrometres) * 1e-6;
    } else {
      ReadVaxF(m_HeaderBuffer, sizesAt + i * step, size);
    }
    m_Spacing[i] = size;
    m_Dimensions[i] = ints[3 + i];
    // The block's position in the scan; the volume is placed from 0.
    m_Position[i] = ints[i];
    m_Origin[i] = 0.0;
  }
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
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // along with zero and negative sizes.
    if (!(m_Spacing[i] > 0.0) || !std::isfinite(m_Spacing[i])) {
      ruvoLogError(
        kSource,
        1067,
        (std::string("Invalid voxel size in AIM file: ") + m_FileName.GetCStr() + "\n").c_str());
      return 1;
    }
  }

  const AimType* type = std::find_if(std::begin(kAimTypes),
                                     std::end(kAimTypes),
                                     [typeCode](const AimType& t) { return t.Code == typeCode; });
  // An unlisted code is refused, since neither the voxel type nor the compression could be told
  // without it.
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

  // The division below has to wait until the whole log is read, because the slope and the scaling
  // may come in either order there.
  ParseAIMLog(static_cast<std::size_t>(logStart), sizes[2]);
  if (m_MuScaling > 1.0) {
    m_RescaleSlope /= m_MuScaling;
  }
  return 0;
}

// Each line is a key, at least two blanks and a value. A line such as "Mu_Scaling", blanks and
// "4096" stores 4096.0 in m_MuScaling. Keys must match the table exactly, unknown ones are passed
// over, and when a key occurs twice the later line wins.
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
  // Limited to the bytes really in the buffer, so the scan cannot run past them.
  const std::size_t end = std::min(start + size, m_HeaderBuffer.size());
  std::size_t pos = start;
  if (pos < end && m_HeaderBuffer[pos] == '\n') {
    ++pos;
  }
  while (pos < end) {
    std::size_t lineEnd = pos;
    while (lineEnd < end && m_HeaderBuffer[lineEnd] != '\n' && m_HeaderBuffer[lineEnd] != '\0') {
      ++lineEnd;
    }
    if (lineEnd >= end) {
      break; // a last line without terminator is ignored
    }
    // A NUL ends the log, but the line before it still counts, so the flag is acted on only after
    // that line is parsed.
    const bool endsLog = m_HeaderBuffer[lineEnd] == '\0';
    const std::string line(reinterpret_cast<const char*>(m_HeaderBuffer.data()) + pos,
                           lineEnd - pos);
    pos = lineEnd + 1;

    if (!line.empty() && line[0] != '!') {
      // Two blanks mark the end of the key because keys contain single ones, as in "Scan Distance
      // [um]".
      const std::size_t gap = line.find("  ");
      if (gap != std::string::npos) {
        const std::string key = line.substr(0, gap);
        const std::size_t valueStart = line.find_first_not_of(' ', gap);
        std::string value = valueStart == std::string::npos ? "" : line.substr(valueStart);
        // The carriage return is dropped too, so lines ending in CR LF give the same values as
        // lines ending in LF.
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

// Must run after the rescale step, so that the slope and intercept tags hold the final conversion
// and not the numbers found in the file.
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
  // Only the AIM layout reads a position; for an ISQ file the member holds just its reset zeros,
  // so no tag is made.
  if (m_FileKind == SCANCO_AIM_V3 || m_FileKind == SCANCO_AIM_V2) {
    const double position[3] = { static_cast<double>(m_Position[0]),
                                 static_cast<double>(m_Position[1]),
                                 static_cast<double>(m_Position[2]) };
    t->SetTag(ruvoTagItem("Position", position, 3));
  }
}

// Returns an empty string when the file is no scout view, so the caller can test the text itself.
// It relies on what the last ReadHeader left and reads nothing from disk.
std::string ruvoOpImporterScancoImageIO::ScoutView() const
{
  if (m_FileKind != SCANCO_ISQ || (m_IsqDataType != 9 && !m_IsqNoPhysicalZ)) {
    return std::string();
  }
  std::string why;
  if (m_IsqDataType == 9) {
    why = "data type 9";
  }
  // Both reasons can apply, and the text then reads "data type 9, physical size z 0".
  if (m_IsqNoPhysicalZ) {
    why += why.empty() ? "physical size z 0" : ", physical size z 0";
  }
  return "The ISQ file is a scout view (" + why + "), not a CT volume: " + m_FileName.GetCStr();
}
