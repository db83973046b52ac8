/*
 * Turns a micro-CT file into a gray volume under the operation's input. Import drives the work:
 * the header reading fills the record in the members, ReadVoxels uses it to load and decode the
 * voxels, and RescaleScalars applies slope and intercept, widening the number type where needed.
 * The record is the only link between these steps, so the header has to be read first, and the
 * progress bar has to exist before the voxels are read. The output is set last, so a failed import
 * leaves none. The free functions at the top do the arithmetic per number type.
 */
#include "ruvoOpImporterScancoImageIO.h"

#include "ruvoIds.h"
#include "ruvoImporterSupport.h"
#include "ruvoLog.h"
#include "ruvoProgressBarHelper.h"
#include "ruvoScancoFields.h"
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
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

using ruvoScancoFields::FilePointer;
using ruvoScancoFields::FileSize;
using ruvoScancoFields::OpenForReading;

namespace {

const char* const kSource = "Source\\Operations\\ruvoOpImporterScancoImageIO";

std::string Translated(const char* text)
{
  return ruvoImporterTranslate(text).utf8_string();
}

// Calls f with a value of the C type of a VTK scalar type; false for a
// type without one here.
template<class F>
bool WithType(int type, F&& f)
{
  // The value passed to f is a mere carrier of its type: callers take decltype of it, which turns
  // a type number known at run time into a template argument. For an unlisted type f is not
  // called, so callers set their result beforehand.
  switch (type) {
    case VTK_CHAR:
      f(char());
      return true;
    case VTK_SIGNED_CHAR:
      f(static_cast<signed char>(0));
      return true;
    case VTK_UNSIGNED_CHAR:
      f(static_cast<unsigned char>(0));
      return true;
    case VTK_SHORT:
      f(short());
      return true;
    case VTK_UNSIGNED_SHORT:
      f(static_cast<unsigned short>(0));
      return true;
    case VTK_INT:
      f(int());
      return true;
    case VTK_UNSIGNED_INT:
      f(0u);
      return true;
    case VTK_FLOAT:
      f(float());
      return true;
    case VTK_DOUBLE:
      f(double());
      return true;
    default:
      return false;
  }
}

// A stored T to its rescaled value for a result of type U: slope x value
// (taken as a single) + intercept, in double precision; for 32-bit sources
// rounded to single precision first (unless the result is a double, which
// holds it as it is). Integer sources are truncated toward zero: here for
// floating results, by the conversion for integer ones.
template<class T, class U>
double Rescaled(T stored, double slope, double intercept)
{
  // The single-precision step loses digits of large 32-bit integers: 16777217 becomes 16777216
  // before the slope is applied. The range check calls this same function, so both see the same
  // loss.
  double r = slope * static_cast<double>(static_cast<float>(stored)) + intercept;
  if constexpr (sizeof(T) == 4 && !std::is_same_v<U, double>) {
    r = static_cast<double>(static_cast<float>(r));
  }
  // With slope 0.5 and intercept 0 a stored short of -3 gives -1.5, which becomes -1 in a double
  // result.
  if constexpr (std::numeric_limits<T>::is_integer && !std::numeric_limits<U>::is_integer) {
    r = std::trunc(r);
  }
  return r;
}

// Whether `type` holds every value from lo to hi (finite, lo <= hi).
bool Holds(int type, double lo, double hi)
{
  // An infinite or NaN bound means that the rescale overflowed, which no type may accept, not even
  // double.
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    return false;
  }
  bool holds = false;
  WithType(type, [&](auto value) {
    using T = decltype(value);
    // lowest() is needed here because min() of a floating type is its smallest positive value.
    holds = lo >= static_cast<double>(std::numeric_limits<T>::lowest()) &&
            hi <= static_cast<double>(std::numeric_limits<T>::max());
  });
  return holds;
}

// The smallest and largest finite value of the block (four running pairs,
// so that the comparisons overlap).
template<class T>
void FiniteRange(const unsigned char* block, std::int64_t count, double& lo, double& hi)
{
  const T* values = reinterpret_cast<const T*>(block);
  T low[4];
  T high[4];
  for (int k = 0; k < 4; ++k) {
    // The pairs start reversed, so the first value taken sets both ends. If nothing finite is
    // found, lo stays above hi, which the caller tests.
    low[k] = std::numeric_limits<T>::max();
    high[k] = std::numeric_limits<T>::lowest();
  }
  const auto take = [&](int k, T v) {
    // Infinities and NaN in a float block are left out, as one of them would make every candidate
    // type fail.
    if (std::numeric_limits<T>::is_integer || std::isfinite(static_cast<double>(v))) {
      low[k] = v < low[k] ? v : low[k];
      high[k] = v > high[k] ? v : high[k];
    }
  };
  std::int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    for (int k = 0; k < 4; ++k) {
      take(k, values[i + k]);
    }
  }
  for (; i < count; ++i) {
    take(0, values[i]);
  }
  lo = static_cast<double>(std::min(std::min(low[0], low[1]), std::min(low[2], low[3])));
  hi = static_cast<double>(std::max(std::max(high[0], high[1]), std::max(high[2], high[3])));
}

// Rescales the block's values of type T into values of type U in place (a
// wider U from the last value on, so that no value is overwritten before
// it is read); after each value i of n the progress is 60 + i x 40 / n.
template<class T, class U>
void RescaleBlock(unsigned char* block,
                  std::int64_t count,
                  double slope,
                  double intercept,
                  ruvoProgressBarHelper* progress)
{
  // The stored value is copied out before the result is written, as both may share bytes. memcpy
  // also avoids access through a pointer of the wrong type.
  const auto convert = [=](std::int64_t i) {
    T stored;
    std::memcpy(&stored, block + i * sizeof(T), sizeof(T));
    // U holds the value: its range was checked on the same computation
    // (the conversion to an integer truncates toward zero).
    const U value = static_cast<U>(Rescaled<T, U>(stored, slope, intercept));
    std::memcpy(block + i * sizeof(U), &value, sizeof(U));
  };
  // Runs of values that share one progress value.
  std::int64_t step = 0;
  // A count of 0 skips the loop, and with it the division by count.
  while (step < count) {
    const int p = static_cast<int>(60 + step * 40 / count);
    // The end is the first step with the next progress value, rounded up. For count 100, step 0
    // gives p = 60 and end (100 + 39) / 40 = 3; step 3 then gives p = 61 and end 5. The bar is
    // thus updated at most 40 times, not once per voxel.
    const std::int64_t end = std::min(count, ((p - 59) * count + 39) / 40);
    if (progress != nullptr) {
      progress->UpdateProgressBar(p);
    }
    for (; step < end; ++step) {
      if constexpr (sizeof(U) > sizeof(T)) {
        // Going from short to int with 4 values, the last is read from bytes 6 to 7 and written to
        // bytes 12 to 15; going forward, the first write would destroy the second value.
        convert(count - 1 - step);
      } else {
        convert(step);
      }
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
  // The record's plain fields have no initializers in the class, so this gives them defined values
  // before a header is read.
  ResetRecord();
}

ruvoOpImporterScancoImageIO::~ruvoOpImporterScancoImageIO()
{
  ReleaseVolume();
}

void ruvoOpImporterScancoImageIO::ReleaseVolume()
{
  // The output may be this very volume; it is cleared first so that it does not outlive the
  // reference held here.
  if (m_Volume != nullptr && m_Output == m_Volume) {
    m_Output = nullptr;
  }
  m_Volume = nullptr;
}

ruvoOp* ruvoOpImporterScancoImageIO::Copy()
{
  // The record, the volume and the tags are not carried over; the copy starts with a reset record
  // and has to import for itself.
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
  OpStop(ruvoImporterRunOnFile(m_FileName,
                               m_FileDir.GetCStr(),
                               "Scanco ISQ (*.isq)|*.isq|Scanco AIM (*.aim)|*.aim",
                               "Choose SCANCO file",
                               m_TestMode,
                               [this] { return Import(); }));
}

int ruvoOpImporterScancoImageIO::Import()
{
  // An operation may import more than once: the earlier volume is let go before anything can fail,
  // so a failure cannot leave the old result as output.
  ReleaseVolume();
  m_Output = nullptr;

  m_Progress = std::make_unique<ruvoProgressBarHelper>(this);
  m_Progress->SetTextMode(m_TestMode || !ruvoCanShowDialogs());
  m_Progress->InitProgressBar(Translated("Reading File..."), true);

  // Every exit below goes through here, which ends the progress bar and drops the importer's
  // header tags. After an import the tags therefore live on only in the volume's copy.
  auto finish = [this](int result) {
    m_Progress.reset();
    m_HeaderTags = nullptr;
    return result;
  };

  if (ReadHeader() != 0) {
    return finish(1);
  }
  // Checked before ReadVoxels, so that a refused scout view costs no voxel memory.
  const std::string scout = ScoutView();
  if (!scout.empty()) {
    ruvoLogError(kSource, 1030, (scout + "\n").c_str());
    return finish(1);
  }
  m_Progress->UpdateProgressBar(10);

  auto image = vtkSmartPointer<vtkImageData>::New();
  if (ReadVoxels(image) != 0) {
    return finish(1);
  }

  // The position counts voxels, so the millimetres are position times spacing: 10 voxels at a
  // spacing of 0.05 are reported as 0.5 mm.
  if (m_Position[0] != 0 || m_Position[1] != 0 || m_Position[2] != 0) {
    ruvoLogMessage("Warning: AIM file %s: its block lies at position (%lld, %lld, %lld) voxels, "
                   "(%g, %g, %g) mm, in the scan; the volume is placed from the origin (0, 0, 0)",
                   m_FileName.GetCStr(),
                   static_cast<long long>(m_Position[0]),
                   static_cast<long long>(m_Position[1]),
                   static_cast<long long>(m_Position[2]),
                   m_Position[0] * m_Spacing[0],
                   m_Position[1] * m_Spacing[1],
                   m_Position[2] * m_Spacing[2]);
  }

  m_Volume = ruvoVMEVolumeGray::New();
  // Only the last path part without its extension is kept: "data/scan.isq" gives "scan".
  const std::string name = std::filesystem::path(m_FileName.GetCStr()).stem().string();
  m_Volume->SetName(name.c_str());
  if (m_Volume->SetData(image, 0.0, ruvoVMEGeneric::VME_DETACH_DATA) != 0) {
    ruvoLogError(kSource, 1180, "The volume does not accept the voxel data.\n");
    ReleaseVolume();
    return finish(1);
  }
  ruvoTagArray* tags = m_Volume->GetTagArray();
  // A deep copy is needed because finish drops the importer's own tags.
  tags->DeepCopy(m_HeaderTags);
  tags->SetTag("VME_NATURE", "NATURAL", RUVO_STRING_TAG);
  m_Volume->ReparentTo(m_Input);
  // Set only once the volume is complete and in the tree; the failure paths above return without
  // an output.
  m_Output = m_Volume;
  return finish(0);
}

// Works in this order: voxel size, limits, bytes needed against bytes present, allocation,
// reading, decoding, rescaling, handing over to VTK. The size checks come before the allocation,
// so a damaged header is reported without first claiming memory for it.
int ruvoOpImporterScancoImageIO::ReadVoxels(vtkImageData* image)
{
  const std::string name = m_FileName.GetCStr();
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
  // The product is formed in double because the integer product could overflow before it was
  // compared. Each dimension must also fit an int, which SetDimensions takes. The bound leaves
  // room for the 64-bit products below, such as step x 40 in the rescale.
  if (m_Dimensions[0] > limit || m_Dimensions[1] > limit || m_Dimensions[2] > limit ||
      static_cast<double>(m_Dimensions[0]) * m_Dimensions[1] * m_Dimensions[2] * bytesPerVoxel >
        9.0e15) {
    ruvoLogError(kSource, 1101, ("Voxel dimensions out of range in: " + name + "\n").c_str());
    return 1;
  }
  const std::int64_t voxels = m_Dimensions[0] * m_Dimensions[1] * m_Dimensions[2];
  const std::int64_t rawSize = voxels * bytesPerVoxel;

  const FilePointer opened = OpenForReading(name.c_str());
  std::FILE* const file = opened.get();
  if (file == nullptr) {
    ruvoLogError(kSource, 1102, ("Cannot open: " + name + "\n").c_str());
    return 1;
  }
  const std::int64_t fileSize = FileSize(file);
  std::int64_t available = fileSize - m_HeaderSize;
  // A header longer than the file, an unknown file size or a failed seek all count as no data, so
  // they end in the truncation message below.
  if (fileSize < 0 || available < 0 ||
      std::fseek(file, static_cast<long>(m_HeaderSize), SEEK_SET) != 0) {
    available = 0;
  }

  // Logs the shortage with the file name, shows it in a box or, in test mode, prints it, and
  // returns 1 so that callers can return its result directly.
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
    // One byte holds a cell of 2 x 2 x 2 voxels, odd dimensions are rounded up, and one more byte
    // holds the value of the set voxels. A volume of 5 x 4 x 3 needs 3 x 2 x 2 + 1 = 13 bytes.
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
    available -= width;
    std::uint64_t length = 0;
    // The field is little-endian, so it is put together from its last byte down, whatever the byte
    // order of the machine: 10 27 00 00 (hex) gives 10000.
    for (int i = width - 1; i >= 0; --i) {
      length = (length << 8) | field[i];
    }
    // The stored length includes the field itself, so a smaller one is invalid; testing this first
    // also keeps the unsigned subtraction from wrapping. A length of 10000 with a 4-byte field
    // leaves 9996 bytes to read.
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
    ruvoLogError(
      kSource, 1106, ("The compressed data cannot fill the volume of: " + name + "\n").c_str());
    return 1;
  }

  // The voxels, in a block of the file's type that the rescale may widen;
  // handed to the volume's scalars at the end.
  std::unique_ptr<unsigned char, void (*)(void*)> block(
    static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(rawSize))), &std::free);
  if (block == nullptr) {
    ruvoLogError(kSource, 1104, ("Not enough memory for the voxels of: " + name + "\n").c_str());
    return 1;
  }
  unsigned char* out = block.get();

  std::vector<unsigned char> packed;
  std::size_t got = 0;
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
  // The length check passed earlier, but the read itself can still come up short.
  if (static_cast<std::int64_t>(got) < need) {
    return truncated(need - static_cast<std::int64_t>(got));
  }
  m_Progress->UpdateProgressBar(60);

  // Decoding: one byte per voxel, x fastest.
  if (m_Compression == 177) {
    std::memset(out, 0, static_cast<std::size_t>(voxels));
    const std::int64_t hx = (m_Dimensions[0] + 1) / 2;
    const std::int64_t hy = (m_Dimensions[1] + 1) / 2;
    // The buffer holds at least this one byte, since the need computed above includes it. A value
    // of 0 would make set voxels look like background, so 127 takes its place.
    unsigned char value = packed.back();
    if (value == 0) {
      value = 127;
    }
    std::int64_t index = 0;
    for (std::int64_t z = 0; z < m_Dimensions[2]; ++z) {
      for (std::int64_t y = 0; y < m_Dimensions[1]; ++y) {
        for (std::int64_t x = 0; x < m_Dimensions[0]; ++x, ++index) {
          // In a volume 5 wide (hx = 3) the voxel x = 3, y = 1, z = 0 lies in byte 1 + 3 x 0 = 1,
          // at bit 1 + 2 x 1 + 0 = 3.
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
      const unsigned char values[2] = { packed[0], packed[1] };
      int current = 0;
      std::int64_t index = 0;
      // The first two bytes are the two values, the rest are run lengths that alternate between
      // them. A length of 255 means 254 voxels without a change of value, which allows longer
      // runs: 0, 127, 255, 10, 5 gives 254 + 10 = 264 voxels of 0, then 5 of 127.
      for (std::size_t i = 2; i < packed.size() && index < voxels; ++i) {
        std::int64_t run = packed[i];
        const bool keep = run == 255;
        if (keep) {
          run = 254;
        }
        // Cuts the last run at the end of the volume, so that surplus data cannot write past the
        // block.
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
    // Pairs of length and value: 3, 0, 2, 127 gives three voxels of 0 and two of 127. An odd byte
    // at the end is ignored.
    for (std::size_t i = 0; i + 1 < packed.size() && index < voxels; i += 2) {
      const std::int64_t run = std::min<std::int64_t>(packed[i], voxels - index);
      std::memset(out + index, packed[i + 1], static_cast<std::size_t>(run));
      index += run;
    }
  }

  // Ownership is given up during the call because realloc may move the block, and the smart
  // pointer would then free the old address. It is taken back before the result is tested, so a
  // failure frees the block too.
  unsigned char* rescaled = block.release();
  int type = m_ScalarType;
  const int result = RescaleScalars(rescaled, voxels, type);
  block.reset(rescaled);
  if (result != 0) {
    return 1;
  }
  const vtkSmartPointer<vtkDataArray> scalars =
    vtkSmartPointer<vtkDataArray>::Take(vtkDataArray::CreateDataArray(type));
  scalars->SetNumberOfComponents(1);
  // The array takes over the block without copying it: 0 lets VTK release the memory, and the last
  // argument makes it use free, matching malloc and realloc.
  scalars->SetVoidArray(block.release(), voxels, 0, vtkAbstractArray::VTK_DATA_ARRAY_FREE);
  scalars->SetName("Scalars");
  image->SetDimensions(static_cast<int>(m_Dimensions[0]),
                       static_cast<int>(m_Dimensions[1]),
                       static_cast<int>(m_Dimensions[2]));
  image->SetOrigin(m_Origin);
  image->SetSpacing(m_Spacing);
  vtkDataObject::SetPointDataActiveScalarInfo(image->GetInformation(), type, 1);
  image->GetPointData()->SetScalars(scalars);
  return 0;
}

// Chooses the result type first, then grows the block if that type is wider, then converts in
// place. On failure the block still belongs to the caller, with its values unchanged.
int ruvoOpImporterScancoImageIO::RescaleScalars(unsigned char*& block,
                                                std::int64_t count,
                                                int& type)
{
  // Nothing to change: `type` keeps the stored type that the caller put in.
  if (m_RescaleSlope == 1.0 && m_RescaleIntercept == 0.0) {
    return 0;
  }
  const double slope = m_RescaleSlope;
  const double intercept = m_RescaleIntercept;
  const int stored = m_ScalarType;
  // The rescaled range, as a result of type `result` holds it, of the
  // stored values from lo to hi (the rescale is monotonic).
  const auto rescaledRange = [&](int result, double lo, double hi, double& a, double& b) {
    WithType(stored, [&](auto from) {
      using T = decltype(from);
      WithType(result, [&](auto to) {
        using U = decltype(to);
        const auto r = [&](double v) {
          double x = Rescaled<T, U>(static_cast<T>(v), slope, intercept);
          // For integer results Rescaled leaves the fraction to the conversion, so it is cut off
          // here too. Otherwise -0.5 would seem not to fit an unsigned char, although it converts
          // to 0.
          if constexpr (std::numeric_limits<T>::is_integer) {
            x = std::trunc(x);
          }
          return x;
        };
        // A negative slope swaps the ends: slope -1 turns 0 to 255 into -255 to 0.
        a = std::min(r(lo), r(hi));
        b = std::max(r(lo), r(hi));
      });
    });
  };
  // The file's type when it holds the rescale of its whole range, or else
  // of the values read; otherwise the narrowest wider type that holds them.
  double lo = 0.0;
  double hi = 0.0;
  WithType(stored, [&](auto value) {
    using T = decltype(value);
    lo = static_cast<double>(std::numeric_limits<T>::lowest());
    hi = static_cast<double>(std::numeric_limits<T>::max());
  });
  double a = 0.0;
  double b = 0.0;
  rescaledRange(stored, lo, hi, a, b);
  type = stored;
  // The voxels are scanned only if the type's full range does not fit. Shorts with slope 1 and
  // intercept -1000 could reach -33768, so they are scanned; values from 0 to 4000 give -1000 to
  // 3000 and stay short, while a lowest value of -32000 gives -33000 and needs int.
  if (!Holds(stored, a, b)) {
    WithType(stored, [&](auto value) { FiniteRange<decltype(value)>(block, count, lo, hi); });
    // False when the block has no finite value; the stored type is then kept.
    if (lo <= hi) {
      std::vector<int> types = { stored, VTK_SHORT, VTK_INT, VTK_DOUBLE };
      if (stored == VTK_INT || stored == VTK_UNSIGNED_INT) {
        types = { stored, VTK_INT, VTK_FLOAT, VTK_DOUBLE };
      } else if (stored == VTK_FLOAT) {
        types = { stored, VTK_DOUBLE };
      }
      type = -1;
      // The range is computed anew for each candidate, because rounding and truncation depend on
      // the result type. The first that fits wins, so the order of the list matters, and none is
      // narrower than the stored type, as the in-place conversion needs.
      for (const int candidate : types) {
        rescaledRange(candidate, lo, hi, a, b);
        if (Holds(candidate, a, b)) {
          type = candidate;
          break;
        }
      }
      if (type < 0) {
        ruvoLogError(kSource,
                     1121,
                     ruvoString::Format("The rescaled voxel values (slope %g, intercept %g) "
                                        "exceed every number type in: %s\n",
                                        slope,
                                        intercept,
                                        m_FileName.GetCStr())
                       .utf8_string()
                       .c_str());
        return 1;
      }
    }
  }
  const int width = vtkAbstractArray::GetDataTypeSize(type);
  if (width > vtkAbstractArray::GetDataTypeSize(stored)) {
    // When realloc fails the old block stays valid and `block` still points to it, so the caller
    // can free it.
    void* grown = std::realloc(block, static_cast<std::size_t>(count) * width);
    if (grown == nullptr) {
      ruvoLogError(
        kSource,
        1122,
        (std::string("Not enough memory for the voxels of: ") + m_FileName.GetCStr() + "\n")
          .c_str());
      return 1;
    }
    // `block` is a reference, so the caller sees the new address.
    block = static_cast<unsigned char*>(grown);
  }

  m_Progress->SetBarText(Translated("Rescale scalars..."));
  ruvoProgressBarHelper* progress = m_Progress.get();
  // The two nested calls pick the conversion for the pair of stored and result type; both are
  // types that WithType knows.
  WithType(stored, [&](auto from) {
    WithType(type, [&](auto to) {
      RescaleBlock<decltype(from), decltype(to)>(block, count, slope, intercept, progress);
    });
  });
  return 0;
}
