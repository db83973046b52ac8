#ifndef ruvoDicomImportTestSupport_h
#define ruvoDicomImportTestSupport_h

// What the DICOM importer tests share: fixtures that run the importer's
// console sequence with a private settings store, the check of the field on
// a built volume, its voxels, files written from dump lines, byte damage
// of written slices and the address space cap of a death test's child.

#include "ruvoAutoPointer.h"
#include "ruvoDicomTestSupport.h"
#include "ruvoGUIDicomSettings.h"
#include "ruvoIds.h"
#include "ruvoMatrix.h"
#include "ruvoOpImporterDicom.h"
#include "ruvoTestLog.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkDataSet.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ruvoDicomTest {

// Each test gets a fresh settings store under a private HOME.
class DicomConsole : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Home = std::make_unique<DicomSettingsHome>();
    ASSERT_TRUE(m_Home->Ready());
    m_Settings = m_Home->Settings();
  }
  void TearDown() override
  {
    m_Settings = nullptr;
    m_Home.reset();
  }

  // Test mode and the fixture's settings.
  void Configure(ruvoOpImporterDicom& importer)
  {
    importer.SetTestMode(true);
    importer.SetSettings(m_Settings);
  }

  // The console sequence over the folder; the build's result.
  int Import(ruvoOpImporterDicom& importer, const std::string& folder)
  {
    Configure(importer);
    importer.SetInput(m_Root.GetPointer());
    importer.CreateSliceVTKPipeline();
    importer.OpenDir(folder.c_str());
    importer.SelectSeriesWithMostSlices();
    importer.ImportDicomTags();
    importer.CalculateCropExtent();
    const int built = importer.BuildVMEVolume();
    if (built != 1) {
      importer.OpDo();
    }
    return built;
  }

  // The voxels (`of` the volume) the console sequence builds from `series`,
  // written into a folder of its own.
  template<class V>
  void ImportVoxels(const Series& series, V (*of)(ruvoVMEVolumeGray*), V& voxels)
  {
    TempFolder folder;
    ASSERT_TRUE(Write(series, folder.Path(), &m_Sop));
    ruvoTestLog log;
    ruvoOpImporterDicom importer;
    ASSERT_EQ(OP_RUN_OK, Import(importer, folder.Path())) << log.Text();
    voxels = of(ruvoVMEVolumeGray::SafeDownCast(importer.GetOutput()));
    ASSERT_FALSE(voxels.Values.empty());
  }

  std::unique_ptr<DicomSettingsHome> m_Home;
  ruvoGUIDicomSettings* m_Settings = nullptr;
  ruvoAutoPointer<ruvoVMERoot> m_Root = ruvoVMERoot::New();
  int m_Sop = 0;
};

// With a private folder for the series.
class DicomImport : public DicomConsole
{
protected:
  void SetUp() override
  {
    ASSERT_FALSE(m_Folder.Path().empty());
    DicomConsole::SetUp();
  }

  void WriteSeries(const Series& series, const std::string& folder = "")
  {
    ASSERT_TRUE(Write(series, folder.empty() ? m_Folder.Path() : folder, &m_Sop))
      << "dump2dcm / gdcmconv failed";
  }

  // The console sequence; the built volume or null.
  ruvoVMEVolumeGray* Import(ruvoOpImporterDicom& importer,
                            int* result = nullptr,
                            const std::string& folder = "")
  {
    const int built = DicomConsole::Import(importer, folder.empty() ? m_Folder.Path() : folder);
    if (result) {
      *result = built;
    }
    if (built == 1) {
      return nullptr;
    }
    return ruvoVMEVolumeGray::SafeDownCast(importer.GetOutput());
  }

  TempFolder m_Folder;
};

// Dump lines of `depth` sequences nested in one another, one item each.
inline std::vector<std::string> NestedSequence(int depth)
{
  std::vector<std::string> lines;
  for (int d = 0; d < depth; ++d) {
    lines.push_back("(0008,1140) SQ (Sequence with undefined length #=1)");
    lines.push_back("(fffe,e000) na (Item with undefined length #=1)");
  }
  lines.push_back("(0008,1150) UI =CTImageStorage");
  for (int d = 0; d < depth; ++d) {
    lines.push_back("(fffe,e00d) na (ItemDelimitationItem)");
    lines.push_back("(fffe,e0dd) na (SequenceDelimitationItem)");
  }
  return lines;
}

// How often `needle` occurs in `text`.
inline int Occurrences(const std::string& text, const std::string& needle)
{
  int count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

// Byte changes of a written slice (explicit little endian unless the case
// converts it), each a kind of damage found in scanner folders.
inline void LengthenPatientName(std::string& b)
{
  PutLittle(b, FindElement(b, 0x0010, 0x0010, "PN") + 6, 0x7ff0, 2);
}

inline void CutInPixelData(std::string& b)
{
  b.resize(b.size() - 100);
}

inline void Empty(std::string& b)
{
  b.clear();
}

// The first fragment of encapsulated pixel data: it follows the pixel data
// element (12 bytes), the offset table item and the fragment item header.
inline size_t FirstFragment(const std::string& b)
{
  const size_t table = FindElement(b, 0x7fe0, 0x0010, "OB") + 12;
  return table + 8 + GetLittle(b, table + 4, 4) + 8;
}

// Writes `lines` as a DICOM file with dump2dcm; false when it fails.
inline bool WriteDump(const std::string& path,
                      const std::vector<std::string>& lines,
                      const std::string& syntax = "+te")
{
  {
    std::ofstream dump(path + ".dump");
    for (const std::string& line : lines) {
      dump << line << "\n";
    }
  }
  const bool written = Run({ "dump2dcm", syntax, path + ".dump", path }) == 0;
  std::remove((path + ".dump").c_str());
  return written;
}

// Every point of the volume, carried to patient space by the volume's
// pose, holds the field (up to the rounding of the stored values).
inline void ExpectField(ruvoVMEVolumeGray* volume, double tolerance = 0.51)
{
  ASSERT_NE(nullptr, volume);
  vtkDataSet* data = volume->GetOutput()->GetVTKData();
  ASSERT_NE(nullptr, data);
  vtkDataArray* scalars = data->GetPointData()->GetScalars();
  ASSERT_NE(nullptr, scalars);
  ruvoMatrix pose;
  volume->GetOutput()->GetAbsMatrix(pose);
  const double* m = pose.GetElements();
  int bad = 0;
  for (vtkIdType id = 0; id < data->GetNumberOfPoints(); ++id) {
    double q[4] = { 0, 0, 0, 1 };
    data->GetPoint(id, q);
    double p[4];
    ruvoMatrix::MultiplyPoint(m, q, p);
    const double expected = Field(p);
    const double value = scalars->GetTuple1(id);
    if (std::fabs(value - expected) > tolerance && bad++ < 5) {
      ADD_FAILURE() << "point " << id << " at (" << p[0] << ", " << p[1] << ", " << p[2]
                    << "): " << value << " instead of " << expected;
    }
  }
  EXPECT_EQ(0, bad);
}

// The scalar type, dimensions and values of a built volume.
struct Voxels
{
  int Type = -1;
  int Dims[3] = { 0, 0, 0 };
  std::vector<double> Values;
};

inline Voxels VoxelsOf(ruvoVMEVolumeGray* volume)
{
  Voxels voxels;
  vtkImageData* image =
    volume ? vtkImageData::SafeDownCast(volume->GetOutput()->GetVTKData()) : nullptr;
  if (!image || !image->GetPointData()->GetScalars()) {
    return voxels;
  }
  vtkDataArray* scalars = image->GetPointData()->GetScalars();
  voxels.Type = scalars->GetDataType();
  image->GetDimensions(voxels.Dims);
  for (vtkIdType i = 0; i < scalars->GetNumberOfTuples(); ++i) {
    voxels.Values.push_back(scalars->GetTuple1(i));
  }
  return voxels;
}

inline void ExpectSameVoxels(const Voxels& expected, const Voxels& actual, double tolerance)
{
  EXPECT_EQ(expected.Type, actual.Type);
  EXPECT_EQ(expected.Dims[0], actual.Dims[0]);
  EXPECT_EQ(expected.Dims[1], actual.Dims[1]);
  EXPECT_EQ(expected.Dims[2], actual.Dims[2]);
  ASSERT_EQ(expected.Values.size(), actual.Values.size());
  int bad = 0;
  for (size_t i = 0; i < expected.Values.size(); ++i) {
    if (std::fabs(expected.Values[i] - actual.Values[i]) > tolerance && bad++ < 5) {
      ADD_FAILURE() << "voxel " << i << ": " << actual.Values[i] << " instead of "
                    << expected.Values[i];
    }
  }
  EXPECT_EQ(0, bad);
}

// Limits the address space of this process (a death test's child) to what
// it uses and 512 MiB more; exits with 3 where it cannot. Threads share
// one malloc arena: each new arena reserves 64 MiB or more, so with threads
// allocating at once on a machine of many cores the arenas alone would reach
// the cap.
inline void CapAddressSpace()
{
  ::mallopt(M_ARENA_MAX, 1);
  long used = 0;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, 7, "VmSize:") == 0) {
      used = std::atol(line.c_str() + 7) * 1024L;
    }
  }
  const rlim_t limit = static_cast<rlim_t>(used) + (rlim_t(512) << 20);
  const struct rlimit cap = { limit, limit };
  if (used == 0 || ::setrlimit(RLIMIT_AS, &cap) != 0) {
    std::_Exit(3);
  }
}

} // namespace ruvoDicomTest

#endif
