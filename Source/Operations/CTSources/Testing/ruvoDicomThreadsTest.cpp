// The DICOM importer's build on one thread and on several: the same
// volume, log and library output, and the same failure when slices are
// damaged after the scan.

#include "ruvoOpImporterDicom.h"

#include "ruvoDicomImportTestSupport.h"
#include "ruvoIds.h"
#include "ruvoTestLog.h"
#include "ruvoThreads.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace ruvoDicomTest;

namespace {

// What one console import gave, to compare thread counts.
struct ImportRun
{
  int Result = 0;
  // The framework's log and what the libraries wrote to standard error.
  std::string Log;
  std::string Errors;
  int ScalarType = -1;
  int Dims[3] = { 0, 0, 0 };
  double Spacing[3] = { 0, 0, 0 };
  double Origin[3] = { 0, 0, 0 };
  std::string Voxels;
};

class DicomThreads : public DicomImport
{
protected:
  void TearDown() override
  {
    ruvoThreads::SetCountForTesting(0);
    DicomImport::TearDown();
  }

  // The console sequence on `threads` threads; `damage` runs between the
  // scan and the build.
  ImportRun Run(int threads,
                const std::string& folder,
                const std::function<void()>& damage = std::function<void()>())
  {
    ruvoThreads::SetCountForTesting(threads);
    ImportRun run;
    std::ostringstream errors;
    std::streambuf* previous = std::cerr.rdbuf(errors.rdbuf());
    {
      ruvoTestLog log;
      ruvoOpImporterDicom importer;
      Configure(importer);
      importer.CreateSliceVTKPipeline();
      importer.OpenDir(folder.c_str());
      importer.SelectSeriesWithMostSlices();
      if (damage) {
        damage();
      }
      importer.ImportDicomTags();
      importer.CalculateCropExtent();
      run.Result = importer.BuildVMEVolume();
      run.Log = log.Text();
      ruvoVMEVolumeGray* volume = ruvoVMEVolumeGray::SafeDownCast(importer.GetOutput());
      vtkImageData* image =
        volume ? vtkImageData::SafeDownCast(volume->GetOutput()->GetVTKData()) : nullptr;
      if (image) {
        run.ScalarType = image->GetScalarType();
        image->GetDimensions(run.Dims);
        image->GetSpacing(run.Spacing);
        image->GetOrigin(run.Origin);
        vtkDataArray* scalars = image->GetPointData()->GetScalars();
        run.Voxels.assign(static_cast<const char*>(scalars->GetVoidPointer(0)),
                          scalars->GetNumberOfTuples() * scalars->GetDataTypeSize());
        ExpectField(volume);
      }
    }
    std::cerr.rdbuf(previous);
    run.Errors = errors.str();
    // The log's lines carry the time of day; compare the messages.
    std::string messages;
    std::istringstream lines(run.Log);
    for (std::string line; std::getline(lines, line);) {
      const size_t stamp = line.find(": ");
      messages += (stamp == 8 ? line.substr(10) : line) + "\n";
    }
    run.Log = messages;
    return run;
  }

  void ExpectSameRun(const ImportRun& a, const ImportRun& b)
  {
    EXPECT_EQ(a.Result, b.Result);
    EXPECT_EQ(a.Log, b.Log);
    EXPECT_EQ(a.Errors, b.Errors);
    EXPECT_EQ(a.ScalarType, b.ScalarType);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(a.Dims[i], b.Dims[i]) << i;
      EXPECT_EQ(a.Spacing[i], b.Spacing[i]) << i;
      EXPECT_EQ(a.Origin[i], b.Origin[i]) << i;
    }
    EXPECT_TRUE(a.Voxels == b.Voxels) << "voxels differ";
  }
};

// More slices than one round of work on eight threads, files GDCM warns
// about (direction cosines that are not unit vectors) and stray files
// skipped at the scan: one thread and eight give the same volume, the same
// log and the same library output, whatever the transfer syntax.
TEST_F(DicomThreads, OneThreadAndEightGiveTheSameVolumeAndLog)
{
  struct Case
  {
    const char* Name;
    const char* DumpSyntax;
    const char* Conversion;
    int Slices;
  };
  const Case cases[] = {
    { "explicit little endian", "+te", "", 70 },
    { "big endian", "+tb", "", 10 },
    { "deflated", "+td", "", 10 },
    { "jpeg-ls", "+te", "--jpegls", 10 },
    { "rle", "+te", "--rle", 10 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder folder;
    Series series;
    series.DumpSyntax = c.DumpSyntax;
    series.Conversion = c.Conversion;
    series.Offsets.clear();
    for (int k = 0; k < c.Slices; ++k) {
      series.Offsets.push_back(0.5 * k);
    }
    // GDCM warns that it normalises the column direction.
    series.ColumnDirection[1] = 1.01;
    WriteSeries(series, folder.Path());
    WriteBytes(folder.File("README.txt"), "not a DICOM file\n");
    WriteBytes(folder.File("empty.dcm"), "");
    WriteBytes(folder.File("slice5.txt"), "notes\n");
    const ImportRun one = Run(1, folder.Path());
    ASSERT_EQ(OP_RUN_OK, one.Result) << one.Log;
    EXPECT_EQ(c.Slices, one.Dims[2]);
    EXPECT_NE(std::string::npos, one.Log.find("README.txt> can not be opened")) << one.Log;
    ExpectSameRun(one, Run(8, folder.Path()));
  }
}

// Slices damaged after the scan fail the build at any thread count with the
// first failing slice's messages, as the sequential loop gives them; later
// slices, damaged too, are not reported.
TEST_F(DicomThreads, TheFirstSliceDamagedAfterTheScanDecidesTheFailure)
{
  // A fractional slope: the slice rescales to double, the others to short.
  auto halfSlope = [](std::string& b) {
    const size_t slope = FindElement(b, 0x0028, 0x1053, "DS");
    b.replace(slope + 8, 2, ".5");
  };
  // An intercept that is no number: GDCM takes none.
  auto unreadableIntercept = [](std::string& b) {
    const size_t intercept = FindElement(b, 0x0028, 0x1052, "DS");
    b.replace(intercept + 8, 6, "abc   ");
  };
  struct Damage
  {
    int Slice;
    std::function<void(std::string&)> Change;
  };
  struct Case
  {
    const char* Name;
    std::vector<Damage> Damages;
    const char* Expected;
    const char* Absent;
  };
  const Case cases[] = {
    { "cut, then emptied",
      { { 66, CutInPixelData }, { 68, Empty }, { 30, nullptr } },
      "slice66.dcm: (7fe0,0010) length 384 runs past the end of the file",
      "slice68.dcm" },
    { "emptied before the first round ends",
      { { 40, Empty }, { 20, CutInPixelData } },
      "slice20.dcm: (7fe0,0010) length 384 runs past the end of the file",
      "slice40.dcm" },
    { "another scalar type, then cut",
      { { 67, halfSlope }, { 69, CutInPixelData } },
      "slice67.dcm (slope 0.5, intercept -1024) differs from the first slice's (slope 1, "
      "intercept -1024)",
      "slice69.dcm" },
    { "an unreadable intercept, then cut",
      { { 67, unreadableIntercept }, { 69, CutInPixelData } },
      "slice67.dcm (slope 1, intercept [abc]) differs from the first slice's (slope 1, "
      "intercept -1024)",
      "slice69.dcm" },
  };
  Series series;
  series.Offsets.clear();
  for (int k = 0; k < 70; ++k) {
    series.Offsets.push_back(0.5 * k);
  }
  WriteSeries(series);
  std::vector<std::string> good;
  for (int k = 0; k < 70; ++k) {
    good.push_back(ReadBytes(m_Folder.File("slice" + std::to_string(k) + ".dcm")));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto damage = [&]() {
      for (const Damage& d : c.Damages) {
        std::string bytes = good[d.Slice];
        if (d.Change) {
          d.Change(bytes);
        }
        WriteBytes(m_Folder.File("slice" + std::to_string(d.Slice) + ".dcm"), bytes);
      }
    };
    auto restore = [&]() {
      for (const Damage& d : c.Damages) {
        WriteBytes(m_Folder.File("slice" + std::to_string(d.Slice) + ".dcm"), good[d.Slice]);
      }
    };
    const ImportRun one = Run(1, m_Folder.Path(), damage);
    restore();
    EXPECT_EQ(1, one.Result);
    EXPECT_TRUE(one.Voxels.empty());
    EXPECT_NE(std::string::npos, one.Log.find(c.Expected)) << one.Log;
    EXPECT_NE(std::string::npos, one.Log.find("Cannot build the volume: slice")) << one.Log;
    EXPECT_EQ(std::string::npos, one.Log.find(c.Absent)) << one.Log;
    for (int threads : { 2, 8 }) {
      SCOPED_TRACE(threads);
      ExpectSameRun(one, Run(threads, m_Folder.Path(), damage));
      restore();
    }
  }
}

} // namespace
