// The DICOM folder importer's scan and series choice: the series a folder
// holds and which is chosen, series with one slice, archive folders with
// non-image objects, how slices group into series, the volume's name and
// the header tags copied onto it, an empty folder, and the trees the
// single-volume importer accepts.

#include "ruvoOpImporterDicom.h"

#include "ruvoAutoPointer.h"
#include "ruvoDicomImportTestSupport.h"
#include "ruvoDicomSeries.h"
#include "ruvoDicomSlice.h"
#include "ruvoDicomStudy.h"
#include "ruvoDicomStudyList.h"
#include "ruvoIds.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTestLog.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace ruvoDicomTest;

namespace {

TEST_F(DicomImport, TwoSeriesInOneFolderAreToldApartAndTheLargerIsChosen)
{
  Series small;
  // Odd length: the file pads the UID with a NUL, which the text drops.
  small.SeriesUID = "1.2.826.0.1.3680043.9.7777.1.22";
  small.FilePrefix = "a";
  small.Offsets = { 0.0, 2.5 };
  small.SeriesDescription = "Scout";
  Series large;
  large.FilePrefix = "b";
  large.Offsets = { 0.0, 2.5, 5.0 };
  WriteSeries(small);
  WriteSeries(large);
  {
    std::ofstream text(m_Folder.File("README.txt"));
    text << "not a DICOM file\n";
  }
  ruvoTestLog log;
  ruvoOpImporterDicom importer;
  Configure(importer);
  ASSERT_TRUE(importer.OpenDir(m_Folder.Path().c_str()));
  EXPECT_TRUE(log.Contains("Found 2 Dicom series"));
  EXPECT_TRUE(log.Contains("README.txt> can not be opened and will be skipped"));
  // OpenDir selects the first series found (files are listed sorted).
  ASSERT_NE(nullptr, importer.GetSelectedSeries());
  EXPECT_EQ(2, importer.GetSelectedSeries()->GetNumberOfSlices());
  EXPECT_STREQ("1.2.826.0.1.3680043.9.7777.1.22",
               importer.GetSelectedSeries()->SeriesInstanceUID.GetCStr());
  EXPECT_EQ(0, importer.SelectSeriesWithMostSlices());
  EXPECT_EQ(3, importer.GetSelectedSeries()->GetNumberOfSlices());
  EXPECT_EQ(0, importer.GetZStart());
  EXPECT_EQ(2, importer.GetZEnd());
  importer.ComposeVMEName();
  EXPECT_STREQ("CT Thorax DOE JANE 16x12x3", importer.GetOutputName().GetCStr());
}

TEST_F(DicomImport, SingleSliceSeriesAreDroppedWhenVolumesAreFixed)
{
  Series single;
  single.SeriesUID = "1.2.826.0.1.3680043.9.7777.1.3";
  single.FilePrefix = "a";
  single.Offsets = { 0.0 };
  Series stack;
  stack.FilePrefix = "b";
  WriteSeries(single);
  WriteSeries(stack);
  struct Case
  {
    int VMEType;
    int Series;
  };
  for (const Case& test : { Case{ 0, 1 }, Case{ 1, 2 } }) {
    SCOPED_TRACE(test.VMEType);
    m_Settings->m_AutoVMEType = 1;
    m_Settings->m_VMEType = test.VMEType;
    ruvoOpImporterDicom importer;
    Configure(importer);
    ASSERT_TRUE(importer.OpenDir(m_Folder.Path().c_str()));
    EXPECT_EQ(test.Series, importer.GetStudyList()->GetNumberOfSeries());
  }
}

TEST_F(DicomImport, HeaderTagsAreCopiedOntoTheVolume)
{
  // As written, and deflated (a stream GDCM cannot seek in).
  for (const char* syntax : { "+te", "+td" }) {
    SCOPED_TRACE(syntax);
    TempFolder folder;
    Series series;
    series.DumpSyntax = syntax;
    series.ExtraLines = { "(0018,0060) DS [120]" };
    WriteSeries(series, folder.Path());
    ruvoTestLog log;
    ruvoOpImporterDicom importer;
    int result = 0;
    ruvoVMEVolumeGray* volume = Import(importer, &result, folder.Path());
    ASSERT_NE(nullptr, volume) << log.Text();
    EXPECT_FALSE(log.Contains("skipped")) << log.Text();
    ruvoTagArray* tags = volume->GetTagArray();
    struct Expected
    {
      const char* Name;
      const char* Value;
    };
    const Expected expected[] = {
      // "^" stays; the blank that pads an odd length stays.
      { "PatientsName", "DOE^JANE" },    { "PixelSpacing", "1.5\\0.5 " }, { "Modality", "CT" },
      { "SeriesDescription", "Thorax" }, { "Manufacturer", "ACME" },      { "KVP", "120 " },
      { "SliceThickness", "2.5 " },      { "VME_NATURE", "NATURAL" },
    };
    for (const Expected& e : expected) {
      SCOPED_TRACE(e.Name);
      const ruvoTagItem* item = tags->GetTag(e.Name);
      ASSERT_NE(nullptr, item);
      EXPECT_STREQ(e.Value, item->GetValue());
    }
    EXPECT_FALSE(tags->IsTagPresent("InstitutionName"));
    EXPECT_FALSE(tags->IsTagPresent("PatientsAge"));
  }
}

TEST_F(DicomImport, SingleVolumeImporterRefusesATreeThatHoldsAGrayVolume)
{
  ruvoOpImporterDicom any;
  ruvoOpImporterDicom single("Importer DICOM", true);
  ruvoAutoPointer<ruvoVMEVolumeGray> gray = ruvoVMEVolumeGray::New();
  EXPECT_TRUE(single.Accept(m_Root.GetPointer()));
  ASSERT_EQ(0, gray->ReparentTo(m_Root.GetPointer()));
  EXPECT_FALSE(single.Accept(m_Root.GetPointer()));
  EXPECT_TRUE(any.Accept(m_Root.GetPointer()));
  EXPECT_TRUE(single.Accept(nullptr));
}

TEST_F(DicomImport, EmptyFolderGivesNoSeriesAndNoVolume)
{
  ruvoOpImporterDicom importer;
  Configure(importer);
  importer.CreateSliceVTKPipeline();
  EXPECT_FALSE(importer.OpenDir(m_Folder.Path().c_str()));
  EXPECT_EQ(1, importer.SelectSeriesWithMostSlices());
  importer.ImportDicomTags();
  importer.CalculateCropExtent();
  EXPECT_EQ(1, importer.BuildVMEVolume());
  EXPECT_EQ(nullptr, importer.GetOutput());
}

// A folder as an archive exports it: a CT series, the non-image objects of
// the study, a smaller second series and a damaged file of the CT series.
// Each non-image object is skipped at the scan with one line naming it, the
// damaged file with its reason, and the CT series is chosen and built.
TEST_F(DicomImport, ArchiveFoldersSkipNonImageObjectsAndBuildTheCtSeries)
{
  Series series;
  series.Offsets = { 0.0, 2.5, 5.0, 7.5, 10.0 };
  WriteSeries(series);
  Series scout;
  scout.SeriesUID += ".2";
  scout.FilePrefix = "scout";
  scout.Offsets = { 0.0, 4.0 };
  WriteSeries(scout);
  std::string damaged = ReadBytes(m_Folder.File("slice4.dcm"));
  LengthenPatientName(damaged);
  WriteBytes(m_Folder.File("slice4.dcm"), damaged);

  struct Object
  {
    const char* File;
    const char* SopClass;
    const char* Modality;
  };
  const Object objects[] = {
    { "plan.dcm", "RTPlanStorage", "RTPLAN" },
    { "structures.dcm", "RTStructureSetStorage", "RTSTRUCT" },
    { "report.dcm", "BasicTextSRStorage", "SR" },
    { "segmentation.dcm", "SegmentationStorage", "SEG" },
    { "waveform.dcm", "TwelveLeadECGWaveformStorage", "ECG" },
    { "state.dcm", "GrayscaleSoftcopyPresentationStateStorage", "PR" },
  };
  for (const Object& o : objects) {
    ASSERT_TRUE(WriteDump(
      m_Folder.File(o.File),
      { std::string("(0008,0016) UI =") + o.SopClass,
        "(0008,0018) UI [1.2.826.0.1.3680043.9.7777.6." + std::to_string(&o - objects) + "]",
        std::string("(0008,0060) CS [") + o.Modality + "]",
        "(0020,000d) UI [" + series.StudyUID + "]",
        "(0020,000e) UI [" + series.SeriesUID + ".7]" }))
      << o.File;
  }

  ruvoTestLog log;
  ruvoOpImporterDicom importer;
  int result = 0;
  ruvoVMEVolumeGray* volume = Import(importer, &result);
  ASSERT_EQ(OP_RUN_OK, result) << log.Text();
  ExpectField(volume);
  EXPECT_EQ(4, VoxelsOf(volume).Dims[2]);
  EXPECT_TRUE(log.Contains("Found 2 Dicom series")) << log.Text();
  for (const Object& o : objects) {
    SCOPED_TRACE(o.File);
    EXPECT_EQ(1, Occurrences(log.Text(), "/" + std::string(o.File) + ">")) << log.Text();
    EXPECT_TRUE(log.Contains("/" + std::string(o.File) + "> holds no image (")) << log.Text();
  }
  EXPECT_TRUE(log.Contains("/slice4.dcm> can not be opened and will be skipped: (0010,0010) "
                           "length 32752 runs past the end"))
    << log.Text();
}

TEST(DicomSeriesGrouping, AcquisitionNumbersMergeOrSplitAsTheStrategySays)
{
  auto makeSlice = [](const char* acquisition, const char* type, int columns) {
    ruvoDicomSlice* slice = new ruvoDicomSlice;
    slice->StudyInstanceUID = "1";
    slice->SeriesInstanceUID = "1.1";
    slice->AcquisitionNumber = acquisition;
    slice->ImageType = type;
    slice->Columns = columns;
    slice->Rows = 8;
    return slice;
  };
  struct Case
  {
    int Strategy;
    int Series;
  };
  for (const Case& test : { Case{ 0, 1 }, Case{ 1, 2 } }) {
    SCOPED_TRACE(test.Strategy);
    ruvoDicomStudyList list;
    list.AddSlice(makeSlice("1", "A", 8), nullptr);
    ruvoDicomStudy* study = list.Studies.front();
    study->AcquisitionStrategy = test.Strategy;
    list.AddSlice(makeSlice("2", "A", 8), nullptr);
    list.AddSlice(makeSlice("2", "A", 8), nullptr);
    EXPECT_EQ(test.Series, study->GetNumberOfSeries());
    // Another image type or size is always another series.
    list.AddSlice(makeSlice("1", "B", 8), nullptr);
    list.AddSlice(makeSlice("1", "A", 9), nullptr);
    EXPECT_EQ(test.Series + 2, study->GetNumberOfSeries());
    EXPECT_EQ(1, list.GetNumberOfStudies());
  }
}

} // namespace
