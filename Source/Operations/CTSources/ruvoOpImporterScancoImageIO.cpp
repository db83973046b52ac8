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

using ruvoScancoFields::FilePointer;
using ruvoScancoFields::FileSize;
using ruvoScancoFields::OpenForReading;

namespace {

const char* const kSource = "Source\\Operations\\ruvoOpImporterScancoImageIO";

std::string Translated(const char* text)
{
  return ruvoImporterTranslate(text).utf8_string();
}

// Truncation toward zero with saturation at T's range (NaN gives 0).
template<class T>
T Saturate(double value)
{
  if (!(value == value)) {
    return 0;
  }
  const double t = std::trunc(value);
  if (t <= static_cast<double>(std::numeric_limits<T>::lowest())) {
    return std::numeric_limits<T>::lowest();
  }
  if (t >= static_cast<double>(std::numeric_limits<T>::max())) {
    return std::numeric_limits<T>::max();
  }
  return static_cast<T>(t);
}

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
    double r = slope * static_cast<double>(static_cast<float>(values[i])) + intercept;
    if (viaSingle) {
      r = static_cast<double>(static_cast<float>(r));
    }
    if (std::numeric_limits<T>::is_integer) {
      values[i] = Saturate<T>(r);
    } else {
      values[i] = static_cast<T>(r);
    }
    const int p = static_cast<int>(60 + i * 40 / count);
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

ruvoOpImporterScancoImageIO::~ruvoOpImporterScancoImageIO()
{
  ReleaseVolume();
}

void ruvoOpImporterScancoImageIO::ReleaseVolume()
{
  if (m_Volume != nullptr && m_Output == m_Volume) {
    m_Output = nullptr;
  }
  m_Volume = nullptr;
}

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
  OpStop(ruvoImporterRunOnFile(m_FileName,
                               m_FileDir.GetCStr(),
                               "Scanco ISQ (*.isq)|*.isq|Scanco AIM (*.aim)|*.aim",
                               "Choose SCANCO file",
                               m_TestMode,
                               [this] { return Import(); }));
}

int ruvoOpImporterScancoImageIO::Import()
{
  ReleaseVolume();
  m_Output = nullptr;

  m_Progress = std::make_unique<ruvoProgressBarHelper>(this);
  m_Progress->SetTextMode(m_TestMode || !ruvoCanShowDialogs());
  m_Progress->InitProgressBar(Translated("Reading File..."), true);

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
  if (m_Volume->SetData(image, 0.0, ruvoVMEGeneric::VME_DETACH_DATA) != 0) {
    ruvoLogError(kSource, 1180, "The volume does not accept the voxel data.\n");
    ReleaseVolume();
    return finish(1);
  }
  ruvoTagArray* tags = m_Volume->GetTagArray();
  tags->DeepCopy(m_HeaderTags);
  tags->SetTag("VME_NATURE", "NATURAL", RUVO_STRING_TAG);
  m_Volume->ReparentTo(m_Input);
  m_Output = m_Volume;
  return finish(0);
}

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
  if (fileSize < 0 || available < 0 ||
      std::fseek(file, static_cast<long>(m_HeaderSize), SEEK_SET) != 0) {
    available = 0;
  }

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
    for (int i = width - 1; i >= 0; --i) {
      length = (length << 8) | field[i];
    }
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

  image->SetDimensions(static_cast<int>(m_Dimensions[0]),
                       static_cast<int>(m_Dimensions[1]),
                       static_cast<int>(m_Dimensions[2]));
  image->SetOrigin(m_Origin);
  image->SetSpacing(m_Spacing);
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
  if (static_cast<std::int64_t>(got) < need) {
    return truncated(need - static_cast<std::int64_t>(got));
  }
  m_Progress->UpdateProgressBar(60);

  // Decoding: one byte per voxel, x fastest.
  if (m_Compression == 177) {
    std::memset(out, 0, static_cast<std::size_t>(voxels));
    const std::int64_t hx = (m_Dimensions[0] + 1) / 2;
    const std::int64_t hy = (m_Dimensions[1] + 1) / 2;
    unsigned char value = packed.back();
    if (value == 0) {
      value = 127;
    }
    std::int64_t index = 0;
    for (std::int64_t z = 0; z < m_Dimensions[2]; ++z) {
      for (std::int64_t y = 0; y < m_Dimensions[1]; ++y) {
        for (std::int64_t x = 0; x < m_Dimensions[0]; ++x, ++index) {
          const std::int64_t byte = (x / 2) + hx * ((y / 2) + hy * (z / 2));
          const int bit = static_cast<int>((x % 2) + 2 * (y % 2) + 4 * (z % 2));
          out[index] = (packed[static_cast<std::size_t>(byte)] >> bit) & 1 ? value : 0;
        }
      }
    }
  } else if (m_Compression == 178) {
    std::memset(out, 0, static_cast<std::size_t>(voxels));
    if (packed.size() >= 2) {
      const unsigned char values[2] = { packed[0], packed[1] };
      int current = 0;
      std::int64_t index = 0;
      for (std::size_t i = 2; i < packed.size() && index < voxels; ++i) {
        std::int64_t run = packed[i];
        const bool keep = run == 255;
        if (keep) {
          run = 254;
        }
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
    for (std::size_t i = 0; i + 1 < packed.size() && index < voxels; i += 2) {
      const std::int64_t run = std::min<std::int64_t>(packed[i], voxels - index);
      std::memset(out + index, packed[i + 1], static_cast<std::size_t>(run));
      index += run;
    }
  }

  RescaleScalars(image);
  return 0;
}

void ruvoOpImporterScancoImageIO::RescaleScalars(vtkImageData* image)
{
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
  ruvoProgressBarHelper* progress = m_Progress.get();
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
      RescaleArray(static_cast<int*>(data), n, a, b, true, progress);
      break;
    case VTK_UNSIGNED_INT:
      RescaleArray(static_cast<unsigned int*>(data), n, a, b, true, progress);
      break;
    case VTK_FLOAT:
      RescaleArray(static_cast<float*>(data), n, a, b, true, progress);
      break;
    default: {
      char text[96];
      std::snprintf(
        text, sizeof(text), "Unrecognized data type in file: %d\n", scalars->GetDataType());
      ruvoLogError(kSource, 1120, text);
    }
  }
}
