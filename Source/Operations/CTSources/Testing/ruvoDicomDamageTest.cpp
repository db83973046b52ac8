// Damaged and stray files in a DICOM folder: skipped at the scan with one
// warning each beside a good series, refused for a huge length without a
// large allocation, damaged between the scan and the build, mixed rescales,
// and RT dose grids that reach GDCM's assertions. Each fails cleanly with
// the file and the reason, and no volume is made from a damaged slice.

#include "ruvoOpImporterDicom.h"

#include "ruvoDicomImportTestSupport.h"
#include "ruvoDicomSeries.h"
#include "ruvoIds.h"
#include "ruvoTestLog.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ruvoDicomTest;

namespace {

// Byte changes of a written slice (explicit little endian unless the case
// converts it), each a kind of damage found in scanner folders.
void BreakTransferSyntaxVR(std::string& b)
{
  b[FindElement(b, 0x0002, 0x0010, "UI") + 4] = '\0';
  b[FindElement(b, 0x0002, 0x0010) + 5] = '\0';
}
void SetGroupLength10(std::string& b)
{
  PutLittle(b, FindElement(b, 0x0002, 0x0000, "UL") + 8, 10, 4);
}
void CutInMetaHeader(std::string& b)
{
  b.resize(200);
}

void HugeMetaLength(std::string& b)
{
  PutLittle(b, FindElement(b, 0x0002, 0x0001, "OB") + 8, 0x7ffffff0, 4);
}
void DoubleRows(std::string& b)
{
  PutLittle(b, FindElement(b, 0x0028, 0x0010, "US") + 8, 24, 2);
}
void RowsAsCodeString(std::string& b)
{
  b.replace(FindElement(b, 0x0028, 0x0010, "US") + 4, 2, "CS");
}
void MetaHeaderOnly(std::string& b)
{
  const size_t length = FindElement(b, 0x0002, 0x0000, "UL");
  b.resize(length + 12 + GetLittle(b, length + 8, 4));
}
void UndefinedPixelLength(std::string& b)
{
  PutLittle(b, FindElement(b, 0x7fe0, 0x0010, "OW") + 8, 0xffffffff, 4);
}
void SopClassAsRecognitionCode(std::string& b)
{
  PutLittle(b, FindElement(b, 0x0008, 0x0016, "UI") + 2, 0x0010, 2);
}

void RleSegmentCount(std::string& b)
{
  PutLittle(b, FirstFragment(b), 1794, 4);
}
void RleShortSegment(std::string& b)
{
  PutLittle(b, FirstFragment(b) + 8, 66, 4);
}
// 77 rows in the frame header of the stream (attributes: 12).
void TallerJpeg2000(std::string& b)
{
  b[FirstFragment(b) + 15] = 77; // SIZ Ysiz, big endian
}
void TallerJpeg(std::string& b, char frameMarker)
{
  const size_t sof = b.find(std::string("\xff") + frameMarker, FirstFragment(b));
  b[sof + 6] = 77; // SOF Y, big endian
}
void TallerJpegLossless(std::string& b)
{
  TallerJpeg(b, '\xc3');
}
void TallerJpegLS(std::string& b)
{
  TallerJpeg(b, '\xf7');
}
// A lossless frame header turned progressive: no DCT process has 16 bits.
void ProgressiveSixteenBitJpeg(std::string& b)
{
  b[b.find("\xff\xc3", FirstFragment(b)) + 1] = '\xc2';
}

// The dump of a 10 x 10 RT dose grid as a planning system writes it:
// implicit little endian, 32-bit unsigned, one frame, frames stepped
// through GridFrameOffsetVector. `changes` replace or add lines by tag.
std::vector<std::string> DoseDump(const std::string& raw,
                                  const std::vector<std::string>& changes = {})
{
  std::vector<std::string> lines = {
    "(0008,0016) UI =RTDoseStorage",
    "(0008,0018) UI [1.2.826.0.1.3680043.9.7777.5.1]",
    "(0008,0060) CS [RTDOSE]",
    "(0020,000d) UI [1.2.826.0.1.3680043.9.7777.1]",
    "(0020,000e) UI [1.2.826.0.1.3680043.9.7777.5]",
    "(0020,0032) DS [-4\\2\\10]",
    "(0020,0037) DS [1\\0\\0\\0\\1\\0]",
    "(0028,0002) US 1",
    "(0028,0004) CS [MONOCHROME2]",
    "(0028,0008) IS [1]",
    "(0028,0009) AT (3004,000c)",
    "(0028,0010) US 10",
    "(0028,0011) US 10",
    "(0028,0030) DS [2\\2]",
    "(0028,0100) US 32",
    "(0028,0101) US 32",
    "(0028,0102) US 31",
    "(0028,0103) US 0",
    "(3004,0002) CS [GY]",
    "(3004,0004) CS [PHYSICAL]",
    "(3004,000a) CS [PLAN]",
    "(3004,000c) DS [0]",
    "(3004,000e) DS [1e-05]",
    "(7fe0,0010) OW =" + raw,
  };
  for (const std::string& change : changes) {
    const std::string tag = change.substr(0, 11);
    auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.compare(0, 11, tag) == 0;
    });
    const bool remove = change.size() == 11;
    if (at != lines.end()) {
      if (remove) {
        lines.erase(at);
      } else {
        *at = change;
      }
    } else if (!remove) {
      lines.insert(lines.end() - 1, change);
    }
  }
  return lines;
}

// 400 bytes of dose values 0 ... 99.
std::string DoseRaw(const TempFolder& folder)
{
  const std::string path = folder.File("dose.raw");
  std::string bytes;
  for (uint32_t v = 0; v < 100; ++v) {
    for (int b = 0; b < 4; ++b) {
      bytes.push_back(static_cast<char>((v * 1000 >> (8 * b)) & 0xff));
    }
  }
  WriteBytes(path, bytes);
  return path;
}

TEST_F(DicomImport, DamagedSlicesFailTheBuildWithoutAVolume)
{
  // A slice cut inside its pixel data is skipped at the scan; the others
  // build.
  {
    Series series;
    WriteSeries(series);
    const std::string path = m_Folder.File("slice2.dcm");
    const auto size = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, size - 100);
    ruvoTestLog log;
    ruvoOpImporterDicom importer;
    int result = 0;
    EXPECT_NE(nullptr, Import(importer, &result));
    EXPECT_EQ(OP_RUN_OK, result);
    EXPECT_EQ(3, importer.GetSelectedSeries()->GetNumberOfSlices());
    EXPECT_EQ(1, m_Root->GetNumberOfChildren());
    EXPECT_TRUE(log.Contains("slice2.dcm> can not be opened and will be skipped: (7fe0,0010) "
                             "length 384 runs past the end of the file"))
      << log.Text();
  }
  // Slices whose rescaling gives another scalar type.
  {
    TempFolder folder;
    Series integer;
    integer.Offsets = { 0.0, 2.5 };
    integer.FilePrefix = "i";
    Series fractional;
    fractional.Offsets = { 5.0 };
    fractional.FilePrefix = "f";
    fractional.Slope = 0.5;
    ASSERT_TRUE(Write(integer, folder.Path(), &m_Sop));
    ASSERT_TRUE(Write(fractional, folder.Path(), &m_Sop));
    ruvoTestLog log;
    ruvoOpImporterDicom importer;
    Configure(importer);
    importer.CreateSliceVTKPipeline();
    ASSERT_TRUE(importer.OpenDir(folder.Path().c_str()));
    importer.SelectSeriesWithMostSlices();
    ASSERT_EQ(3, importer.GetSelectedSeries()->GetNumberOfSlices());
    EXPECT_EQ(1, importer.BuildVMEVolume());
    EXPECT_EQ(nullptr, importer.GetOutput());
    EXPECT_TRUE(log.Contains("f0.dcm (slope 0.5, intercept -1024) differs from the first slice's "
                             "(slope 1, intercept -1024)"))
      << log.Text();
  }
}

// Damaged and stray files beside a good series: each is skipped at the scan
// with one warning naming it and the reason, none reaches GDCM, and the
// series builds as if they were not there (a copy of a slice that got in
// would stand at the position of another and fail the build).
TEST_F(DicomImport, DamagedFilesBesideAGoodSeriesAreSkippedWithOneWarningEach)
{
  Series series;
  WriteSeries(series);
  const std::string good = ReadBytes(m_Folder.File("slice0.dcm"));
  struct Case
  {
    const char* Name;
    void (*Damage)(std::string&);
    const char* Reason;
  };
  const Case cases[] = {
    { "meta_vr.dcm", BreakTransferSyntaxVR, "damaged meta header: (0002,0010) has no valid VR" },
    { "group_length.dcm", SetGroupLength10, "the meta group length 10 does not match" },
    { "cut_header.dcm", CutInMetaHeader, "damaged meta header" },
    { "long_name.dcm",
      LengthenPatientName,
      "(0010,0010) length 32752 runs past the end of the file" },
    { "huge_meta.dcm",
      HugeMetaLength,
      "damaged meta header: (0002,0001) length 2147483632 runs past the end of the file" },
    { "rows.dcm", DoubleRows, "pixel data of 384 bytes where the image needs 768" },
    { "rows_vr.dcm", RowsAsCodeString, "(0028,0010) has VR CS where US belongs" },
    { "meta_only.dcm", MetaHeaderOnly, "no data set after the meta header" },
    { "undefined.dcm", UndefinedPixelLength, "pixel data of undefined length" },
    { "recognition.dcm", SopClassAsRecognitionCode, "a Recognition Code (0008,0010)" },
    { "empty.dcm", Empty, "empty file" },
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    c.Damage(bytes);
    WriteBytes(m_Folder.File(c.Name), bytes);
  }
  {
    std::ofstream text(m_Folder.File("README.txt"));
    text << "not a DICOM file\n";
  }
  // A folder named like a slice is scanned as a folder.
  std::filesystem::create_directory(m_Folder.File("folder.dcm"));
  {
    std::ofstream text(m_Folder.File("folder.dcm/notes.dcm"));
    text << "scanner notes\n";
  }
  // A pipe would block any reader.
  ASSERT_EQ(0, ::mkfifo(m_Folder.File("pipe.dcm").c_str(), 0600));
  // Sequences nested deeper than any scanner writes.
  Series deep;
  deep.SeriesUID = "1.2.826.0.1.3680043.9.7777.1.9";
  deep.FilePrefix = "deep";
  deep.Offsets = { 0.0, 2.5 };
  deep.ExtraLines = NestedSequence(40);
  WriteSeries(deep);

  ruvoTestLog log;
  ruvoOpImporterDicom importer;
  Configure(importer);
  importer.CreateSliceVTKPipeline();
  ASSERT_TRUE(importer.OpenDir(m_Folder.Path().c_str()));
  EXPECT_TRUE(log.Contains("Found 1 Dicom series")) << log.Text();
  ASSERT_NE(nullptr, importer.GetSelectedSeries());
  EXPECT_EQ(4, importer.GetSelectedSeries()->GetNumberOfSlices());
  struct Warning
  {
    std::string Name;
    std::string Reason;
  };
  std::vector<Warning> warnings = { { "README.txt", "not a DICOM file" },
                                    { "notes.dcm", "not a DICOM file" },
                                    { "pipe.dcm", "not a regular file" },
                                    { "deep0.dcm", "sequences nested too deep" },
                                    { "deep1.dcm", "sequences nested too deep" } };
  for (const Case& c : cases) {
    warnings.push_back({ c.Name, c.Reason });
  }
  for (const Warning& w : warnings) {
    SCOPED_TRACE(w.Name);
    const std::string skipped = "/" + w.Name + "> can not be opened and will be skipped: ";
    EXPECT_EQ(1, Occurrences(log.Text(), skipped)) << log.Text();
    EXPECT_TRUE(log.Contains(skipped + w.Reason)) << log.Text();
  }
  importer.SelectSeriesWithMostSlices();
  // The copies of a slice of the series whose UID the scan read before the
  // fault count as its files (the deep ones are of another series), the
  // first in file order named.
  EXPECT_EQ("The scan set aside 3 files of the DICOM series imported, " + series.SeriesUID +
              " (no number, \"Thorax\"), and the volume is built without them; the first: "
              "File <" +
              m_Folder.File("rows.dcm") +
              "> can not be opened and will be skipped: pixel data of 384 bytes where the image "
              "needs 768",
            importer.GetSetAsideWarning());
  importer.ImportDicomTags();
  importer.CalculateCropExtent();
  ASSERT_EQ(OP_RUN_OK, importer.BuildVMEVolume());
  ExpectField(ruvoVMEVolumeGray::SafeDownCast(importer.GetOutput()));
}

// The scan of a folder that holds a file with a 2 GiB length in its meta
// header runs in a child whose address space is limited to 512 MiB more
// than it uses; the file is refused for that length (a reader that sized a
// buffer by it would fail for want of memory, or without the limit take
// 2 GiB).
TEST_F(DicomImport, AHugeLengthIsRefusedWithoutALargeAllocation)
{
  Series series;
  WriteSeries(series);
  std::string bytes = ReadBytes(m_Folder.File("slice0.dcm"));
  HugeMetaLength(bytes);
  WriteBytes(m_Folder.File("huge.dcm"), bytes);
  // The child runs the test again from the start instead of forking.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto scanWithinTheLimit = [this]() {
    CapAddressSpace();
    ruvoTestLog log;
    ruvoOpImporterDicom importer;
    Configure(importer);
    const bool scanned = importer.OpenDir(m_Folder.Path().c_str()) &&
                         importer.GetSelectedSeries()->GetNumberOfSlices() == 4;
    // Refused by the check, not by a reader that ran out of memory.
    const bool refused = log.Contains("/huge.dcm> can not be opened and will be skipped: damaged "
                                      "meta header: (0002,0001) length 2147483632");
    std::_Exit(scanned && refused ? 0 : 4);
  };
  EXPECT_EXIT(scanWithinTheLimit(), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// Slices damaged after the scan fail the build cleanly with the file and
// the reason; no volume is made. The compressed cases are files that dcmtk
// reads and GDCM's decoders stop the process on (RLE, the JPEG process) or
// overrun their buffer with (a JPEG 2000 frame larger than the attributes
// say).
TEST_F(DicomImport, SlicesDamagedBetweenScanAndBuildFailTheBuild)
{
  struct Case
  {
    const char* Name;
    const char* Conversion;
    void (*Damage)(std::string&);
    const char* Reason;
  };
  const Case cases[] = {
    { "meta", "", BreakTransferSyntaxVR, "damaged meta header: (0002,0010) has no valid VR" },
    { "element", "", LengthenPatientName, "(0010,0010) length 32752 runs past the end" },
    { "pixels", "", CutInPixelData, "(7fe0,0010) length 384 runs past the end of the file" },
    { "recognition", "", SopClassAsRecognitionCode, "a Recognition Code (0008,0010)" },
    { "empty", "", Empty, "empty file" },
    { "rle segments", "--rle", RleSegmentCount, "an RLE frame of 1794 segments" },
    { "jpeg 2000 size",
      "--j2k",
      TallerJpeg2000,
      "a compressed frame of 16 x 77 x 1 at 16 bits where the attributes say 16 x 12 x 1" },
    { "jpeg size", "--jpeg", TallerJpegLossless, "a compressed frame of 16 x 77 x 1" },
    { "jpeg-ls size", "--jpegls", TallerJpegLS, "a compressed frame of 16 x 77 x 1" },
    { "jpeg process",
      "--jpeg",
      ProgressiveSixteenBitJpeg,
      "a compressed frame without a readable frame header" },
    { "rle decode",
      "--rle",
      RleShortSegment,
      "an RLE segment that does not decode to Rows x Columns bytes" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder folder;
    Series series;
    series.Conversion = c.Conversion;
    WriteSeries(series, folder.Path());
    ruvoTestLog log;
    ruvoOpImporterDicom importer;
    Configure(importer);
    importer.CreateSliceVTKPipeline();
    ASSERT_TRUE(importer.OpenDir(folder.Path().c_str()));
    importer.SelectSeriesWithMostSlices();
    ASSERT_EQ(4, importer.GetSelectedSeries()->GetNumberOfSlices());
    const std::string path = folder.File("slice2.dcm");
    std::string bytes = ReadBytes(path);
    c.Damage(bytes);
    WriteBytes(path, bytes);
    importer.ImportDicomTags();
    importer.CalculateCropExtent();
    EXPECT_EQ(1, importer.BuildVMEVolume());
    EXPECT_EQ(nullptr, importer.GetOutput());
    EXPECT_TRUE(log.Contains("slice2.dcm: " + std::string(c.Reason))) << log.Text();
    EXPECT_TRUE(log.Contains("Cannot build the volume: slice")) << log.Text();
  }
  // A slice replaced by a folder.
  Series series;
  WriteSeries(series);
  ruvoTestLog log;
  ruvoOpImporterDicom importer;
  Configure(importer);
  ASSERT_TRUE(importer.OpenDir(m_Folder.Path().c_str()));
  std::filesystem::remove(m_Folder.File("slice3.dcm"));
  std::filesystem::create_directory(m_Folder.File("slice3.dcm"));
  EXPECT_EQ(1, importer.BuildVMEVolume());
  EXPECT_TRUE(log.Contains("slice3.dcm: not a regular file")) << log.Text();
}

// An RT dose grid as planning systems write it reaches an assertion in
// GDCM's image reader; it and changed copies of it never end the process:
// each is read as an image, skipped at the scan with its reason, or fails
// the build with the assertion's text, naming the file. Beside a CT series
// it does not keep the series from being built.
TEST_F(DicomImport, RtDoseFilesThatReachGdcmAssertionsFailWithTheirText)
{
  TempFolder raw;
  const std::string pixels = DoseRaw(raw);
  const std::vector<std::vector<std::string>> variants = {
    {},
    { "(3004,000c) DS [0\\2.5\\5]" },
    { "(3004,000c)" },
    { "(0028,0008) IS [3]" },
    { "(0028,0009)" },
    { "(0028,0009) AT (0018,1063)" },
    { "(3004,000c) DS []" },
  };
  int assertions = 0;
  for (const std::vector<std::string>& changes : variants) {
    SCOPED_TRACE(changes.empty() ? "as written" : changes.front());
    TempFolder folder;
    ASSERT_TRUE(WriteDump(folder.File("dose.dcm"), DoseDump(pixels, changes), "+ti"));
    ruvoTestLog log;
    ruvoOpImporterDicom importer;
    int result = 0;
    Import(importer, &result, folder.Path());
    if (result == OP_RUN_OK) {
      continue;
    }
    EXPECT_EQ(1, result);
    const bool skipped = log.Contains("/dose.dcm> can not be opened and will be skipped: ");
    const bool assertion = log.Contains("/dose.dcm: GDCM: ") && log.Contains("' failed") &&
                           log.Contains("Cannot build the volume: slice ");
    EXPECT_TRUE(skipped || assertion) << log.Text();
    assertions += assertion ? 1 : 0;
    // The file as written reaches the assertion.
    EXPECT_TRUE(assertion || !changes.empty()) << log.Text();
  }
  EXPECT_GE(assertions, 1);

  Series series;
  WriteSeries(series);
  ASSERT_TRUE(WriteDump(m_Folder.File("dose.dcm"), DoseDump(pixels), "+ti"));
  ruvoOpImporterDicom importer;
  ExpectField(Import(importer));
}

} // namespace
