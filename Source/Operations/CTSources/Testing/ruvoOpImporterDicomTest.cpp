// The DICOM folder importer on series written by dcmtk and GDCM: every
// transfer syntax, the geometry (anisotropic pixels, decreasing and oblique
// slices, uneven spacing), the series choice, the tags and the failures.

#include "ruvoOpImporterDicom.h"

#include "ruvoAutoPointer.h"
#include "ruvoDicomSeries.h"
#include "ruvoDicomSlice.h"
#include "ruvoDicomStudy.h"
#include "ruvoDicomStudyList.h"
#include "ruvoDicomTestSupport.h"
#include "ruvoGUIDicomSettings.h"
#include "ruvoIds.h"
#include "ruvoMatrix.h"
#include "ruvoOpImporterDicomSliceAccHelper.h"
#include "ruvoSettingsStore.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTestLog.h"
#include "ruvoThreads.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkMatrix4x4.h>
#include <vtkPointData.h>
#include <vtkRectilinearGrid.h>
#include <vtkShortArray.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

using namespace ruvoDicomTest;

namespace {

// Each test gets a fresh settings store under a private HOME.
class DicomImport : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_FALSE(m_Folder.Path().empty());
    m_Home = std::make_unique<DicomSettingsHome>();
    ASSERT_TRUE(m_Home->Ready());
    m_Settings = m_Home->Settings();
  }
  void TearDown() override
  {
    m_Settings = nullptr;
    m_Home.reset();
  }

  void WriteSeries(const Series& series, const std::string& folder = "")
  {
    ASSERT_TRUE(Write(series, folder.empty() ? m_Folder.Path() : folder, &m_Sop))
      << "dump2dcm / gdcmconv failed";
  }

  // Test mode and the fixture's settings.
  void Configure(ruvoOpImporterDicom& importer)
  {
    importer.SetTestMode(true);
    importer.SetSettings(m_Settings);
  }

  // The console sequence; the built volume or null.
  ruvoVMEVolumeGray* Import(ruvoOpImporterDicom& importer,
                            int* result = nullptr,
                            const std::string& folder = "")
  {
    Configure(importer);
    importer.SetInput(m_Root.GetPointer());
    importer.CreateSliceVTKPipeline();
    importer.OpenDir(folder.empty() ? m_Folder.Path().c_str() : folder.c_str());
    importer.SelectSeriesWithMostSlices();
    importer.ImportDicomTags();
    importer.CalculateCropExtent();
    const int built = importer.BuildVMEVolume();
    if (result) {
      *result = built;
    }
    if (built == 1) {
      return nullptr;
    }
    importer.OpDo();
    return ruvoVMEVolumeGray::SafeDownCast(importer.GetOutput());
  }

  std::unique_ptr<DicomSettingsHome> m_Home;
  TempFolder m_Folder;
  ruvoGUIDicomSettings* m_Settings = nullptr;
  ruvoAutoPointer<ruvoVMERoot> m_Root = ruvoVMERoot::New();
  int m_Sop = 0;
};

// Dump lines of `depth` sequences nested in one another, one item each.
std::vector<std::string> NestedSequence(int depth)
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
int Occurrences(const std::string& text, const std::string& needle)
{
  int count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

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
void LengthenPatientName(std::string& b)
{
  PutLittle(b, FindElement(b, 0x0010, 0x0010, "PN") + 6, 0x7ff0, 2);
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
void CutInPixelData(std::string& b)
{
  b.resize(b.size() - 100);
}
void Empty(std::string& b)
{
  b.clear();
}
// The first fragment of encapsulated pixel data: it follows the pixel data
// element (12 bytes), the offset table item and the fragment item header.
size_t FirstFragment(const std::string& b)
{
  const size_t table = FindElement(b, 0x7fe0, 0x0010, "OB") + 12;
  return table + 8 + GetLittle(b, table + 4, 4) + 8;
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

// Encapsulated pixel data written with VR OW, as several writers do.
void PixelDataAsOW(std::string& b)
{
  b.replace(FindElement(b, 0x7fe0, 0x0010, "OB") + 4, 2, "OW");
}

// The JPEG 2000 codestream of each frame wrapped in JP2 boxes (signature,
// file type, header, a filler for an even length, then the codestream box
// running to the end of the fragment), as some writers store it. One
// fragment per frame, no offset table.
void CodestreamInJp2Boxes(std::string& b)
{
  auto big = [](uint32_t v) {
    return std::string{ static_cast<char>(v >> 24),
                        static_cast<char>(v >> 16),
                        static_cast<char>(v >> 8),
                        static_cast<char>(v) };
  };
  const std::string rows = b.substr(FindElement(b, 0x0028, 0x0010, "US") + 8, 2);
  const std::string columns = b.substr(FindElement(b, 0x0028, 0x0011, "US") + 8, 2);
  const uint32_t height = static_cast<unsigned char>(rows[0]) | static_cast<unsigned char>(rows[1])
                                                                  << 8;
  const uint32_t width =
    static_cast<unsigned char>(columns[0]) | static_cast<unsigned char>(columns[1]) << 8;
  const std::string ihdr =
    big(22) + "ihdr" + big(height) + big(width) + std::string("\x00\x01\x0f\x07\x00\x00", 6);
  const std::string colr = big(15) + "colr" + std::string("\x01\x00\x00", 3) + big(17);
  const std::string boxes = big(12) + "jP  \r\n\x87\n" + big(20) + "ftypjp2 " + big(0) + "jp2 " +
                            big(8 + 22 + 15) + "jp2h" + ihdr + colr + big(9) + "free" +
                            std::string(1, '\0') + big(0) + "jp2c";
  const size_t data = FirstFragment(b);
  PutLittle(b, data - 4, GetLittle(b, data - 4, 4) + static_cast<uint32_t>(boxes.size()), 4);
  b.insert(data, boxes);
}

// Writes `lines` as a DICOM file with dump2dcm; false when it fails.
bool WriteDump(const std::string& path,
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

// Every point of the volume, carried to patient space by the volume's
// pose, holds the field (up to the rounding of the stored values).
void ExpectField(ruvoVMEVolumeGray* volume, double tolerance = 0.51)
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

struct SyntaxCase
{
  const char* Name;
  const char* DumpSyntax;
  const char* Conversion;
};

void PrintTo(const SyntaxCase& c, std::ostream* os)
{
  *os << c.Name;
}

class DicomTransferSyntax
  : public DicomImport
  , public ::testing::WithParamInterface<SyntaxCase>
{};

TEST_P(DicomTransferSyntax, EverySyntaxGivesTheFieldOnAnAnisotropicGrid)
{
  Series series;
  series.DumpSyntax = GetParam().DumpSyntax;
  series.Conversion = GetParam().Conversion;
  // Every file holds nested sequences, which the file check walks.
  series.ExtraLines = NestedSequence(3);
  WriteSeries(series);
  ruvoOpImporterDicom importer;
  int result = 0;
  ruvoVMEVolumeGray* volume = Import(importer, &result);
  ASSERT_EQ(OP_RUN_OK, result);
  ASSERT_NE(nullptr, volume);
  EXPECT_EQ(m_Root.GetPointer(), volume->GetParent());
  vtkImageData* image = vtkImageData::SafeDownCast(volume->GetOutput()->GetVTKData());
  ASSERT_NE(nullptr, image);
  int dims[3];
  image->GetDimensions(dims);
  EXPECT_EQ(16, dims[0]);
  EXPECT_EQ(12, dims[1]);
  EXPECT_EQ(4, dims[2]);
  double spacing[3];
  image->GetSpacing(spacing);
  // PixelSpacing "1.5\0.5" is (row, column) spacing: x 0.5, y 1.5.
  EXPECT_DOUBLE_EQ(0.5, spacing[0]);
  EXPECT_DOUBLE_EQ(1.5, spacing[1]);
  EXPECT_NEAR(2.5, spacing[2], 1e-9);
  ExpectField(volume);
}

INSTANTIATE_TEST_SUITE_P(Syntaxes,
                         DicomTransferSyntax,
                         ::testing::Values(SyntaxCase{ "ExplicitLittle", "+te", "" },
                                           SyntaxCase{ "ImplicitLittle", "+ti", "" },
                                           SyntaxCase{ "ExplicitUndefinedLengths", "+te -e", "" },
                                           SyntaxCase{ "ImplicitUndefinedLengths", "+ti -e", "" },
                                           SyntaxCase{ "PlainImplicitDataSet", "-F +ti", "" },
                                           SyntaxCase{ "ExplicitBig", "+tb", "" },
                                           SyntaxCase{ "Deflated", "+td", "" },
                                           SyntaxCase{ "GdcmDeflated", "+te", "--deflated" },
                                           SyntaxCase{ "JpegLossless", "+te", "--jpeg" },
                                           SyntaxCase{ "JpegLS", "+te", "--jpegls" },
                                           SyntaxCase{ "Jpeg2000", "+te", "--j2k" },
                                           SyntaxCase{ "RLE", "+te", "--rle" }),
                         [](const ::testing::TestParamInfo<SyntaxCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST_F(DicomImport, RescaleAndSpacingTagsGiveTheFieldInTheRescaledType)
{
  struct Case
  {
    const char* Name;
    double Slope;
    double Intercept;
    bool Unsigned;
    int BitsStored;
    int ScalarType;
    // PixelSpacing written, else this line (or none: spacing 1, 1).
    const char* SpacingLine;
  };
  const Case cases[] = {
    { "slope 1, intercept 0: copied", 1.0, 0.0, false, 16, VTK_SHORT, nullptr },
    { "fractional slope", 0.5, -1024.0, true, 16, VTK_DOUBLE, nullptr },
    { "nominal scanned spacing", 1.0, 0.0, false, 16, VTK_SHORT, "(0018,2010) DS [1.5\\0.5]" },
    { "imager spacing", 1.0, 0.0, false, 16, VTK_SHORT, "(0018,1164) DS [1.5\\0.5]" },
    { "no spacing", 1.0, 0.0, false, 16, VTK_SHORT, "" },
    { "zero pixel spacing is passed over",
      1.0,
      0.0,
      false,
      16,
      VTK_SHORT,
      "(0028,0030) DS [0\\0]\n(0018,2010) DS [1.5\\0.5]" },
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.Name);
    TempFolder folder;
    Series series;
    series.Slope = test.Slope;
    series.Intercept = test.Intercept;
    series.Unsigned = test.Unsigned;
    series.BitsStored = test.BitsStored;
    if (test.SpacingLine) {
      series.WriteSpacing = false;
      if (*test.SpacingLine) {
        series.ExtraLines.push_back(test.SpacingLine);
      } else {
        series.RowSpacing = 1.0;
        series.ColumnSpacing = 1.0;
      }
    }
    WriteSeries(series, folder.Path());
    ruvoOpImporterDicom importer;
    ruvoVMEVolumeGray* volume = Import(importer, nullptr, folder.Path());
    ASSERT_NE(nullptr, volume);
    vtkImageData* image = vtkImageData::SafeDownCast(volume->GetOutput()->GetVTKData());
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(test.ScalarType, image->GetScalarType());
    EXPECT_DOUBLE_EQ(series.ColumnSpacing, image->GetSpacing()[0]);
    EXPECT_DOUBLE_EQ(series.RowSpacing, image->GetSpacing()[1]);
    ExpectField(volume);
  }
}

// An 8-bit grayscale BMP of the given values (rows top to bottom).
void WriteBmp(const std::string& path, int width, int height, const std::vector<unsigned char>& v)
{
  const int rowSize = (width + 3) / 4 * 4;
  const uint32_t paletteSize = 256 * 4;
  const uint32_t offset = 14 + 40 + paletteSize;
  const uint32_t imageSize = rowSize * height;
  std::vector<unsigned char> file;
  auto put = [&file](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      file.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xff));
    }
  };
  file.push_back('B');
  file.push_back('M');
  put(offset + imageSize, 4);
  put(0, 4);
  put(offset, 4);
  put(40, 4);
  put(width, 4);
  put(height, 4);
  put(1, 2);
  put(8, 2);
  put(0, 4);
  put(imageSize, 4);
  put(2835, 4);
  put(2835, 4);
  put(256, 4);
  put(0, 4);
  for (uint32_t i = 0; i < 256; ++i) {
    put(i | (i << 8) | (i << 16), 4);
  }
  for (int j = height - 1; j >= 0; --j) {
    for (int i = 0; i < rowSize; ++i) {
      file.push_back(i < width ? v[j * width + i] : 0);
    }
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), file.size());
}

TEST_F(DicomImport, EightBitSecondaryCapturesFromImg2dcmStackAsUnsignedChar)
{
  // 8-bit field G = 10x + 5y + 20z + 10 on x spacing 0.5, y spacing 1.5.
  auto field = [](double x, double y, double z) { return 10 * x + 5 * y + 20 * z + 10; };
  const int columns = 16;
  const int rows = 12;
  for (int k = 0; k < 3; ++k) {
    std::vector<unsigned char> values;
    for (int j = 0; j < rows; ++j) {
      for (int i = 0; i < columns; ++i) {
        values.push_back(static_cast<unsigned char>(std::lround(field(0.5 * i, 1.5 * j, 2.0 * k))));
      }
    }
    const std::string bmp = m_Folder.File("s" + std::to_string(k) + ".bmp");
    WriteBmp(bmp, columns, rows, values);
    const std::string position = "ImagePositionPatient=0\\0\\" + std::to_string(2 * k);
    ASSERT_EQ(0,
              ruvoDicomTest::Run({ "img2dcm",
                                   "-i",
                                   "BMP",
                                   "-k",
                                   position,
                                   "-k",
                                   "ImageOrientationPatient=1\\0\\0\\0\\1\\0",
                                   "-k",
                                   "PixelSpacing=1.5\\0.5",
                                   "-k",
                                   "StudyInstanceUID=1.2.826.0.1.3680043.9.7777.5",
                                   "-k",
                                   "SeriesInstanceUID=1.2.826.0.1.3680043.9.7777.5.1",
                                   bmp,
                                   m_Folder.File("s" + std::to_string(k) + ".dcm") }));
    std::remove(bmp.c_str());
  }
  ruvoOpImporterDicom importer;
  ruvoVMEVolumeGray* volume = Import(importer);
  ASSERT_NE(nullptr, volume);
  vtkImageData* image = vtkImageData::SafeDownCast(volume->GetOutput()->GetVTKData());
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(VTK_UNSIGNED_CHAR, image->GetScalarType());
  int dims[3];
  image->GetDimensions(dims);
  EXPECT_EQ(3, dims[2]);
  for (vtkIdType id = 0; id < image->GetNumberOfPoints(); ++id) {
    double p[3];
    image->GetPoint(id, p);
    ASSERT_NEAR(field(p[0], p[1], p[2]), image->GetPointData()->GetScalars()->GetTuple1(id), 0.51)
      << id;
  }
}

TEST_F(DicomImport, GeometryVariantsLandWhereThePatientCoordinatesSay)
{
  struct Case
  {
    const char* Name;
    double Row[3];
    double Column[3];
    std::vector<double> Offsets;
  };
  const double c = std::cos(0.3);
  const double s = std::sin(0.3);
  const double cb = std::cos(0.2);
  const double sb = std::sin(0.2);
  const Case cases[] = {
    // Files named in decreasing position order.
    { "decreasing", { 1, 0, 0 }, { 0, 1, 0 }, { 7.5, 5.0, 2.5, 0.0 } },
    // Sagittal: the normal is -x... rows along y, columns along -z.
    { "sagittal", { 0, 1, 0 }, { 0, 0, -1 }, { 0.0, 2.0, 4.0 } },
    // Oblique in two angles.
    { "oblique", { c, s, 0 }, { -s * cb, c * cb, sb }, { 3.0, 0.0, 1.5, 4.5 } },
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.Name);
    TempFolder folder;
    Series series;
    for (int a = 0; a < 3; ++a) {
      series.RowDirection[a] = test.Row[a];
      series.ColumnDirection[a] = test.Column[a];
    }
    series.Offsets = test.Offsets;
    WriteSeries(series, folder.Path());
    ruvoOpImporterDicom importer;
    ruvoVMEVolumeGray* volume = Import(importer, nullptr, folder.Path());
    ASSERT_NE(nullptr, volume);
    EXPECT_NE(nullptr, vtkImageData::SafeDownCast(volume->GetOutput()->GetVTKData()));
    ExpectField(volume);
  }
}

TEST_F(DicomImport, UnevenSlicesGiveARectilinearGridOrAResampledImage)
{
  Series series;
  series.Offsets = { 0.0, 1.0, 3.0, 4.0, 6.0 };
  WriteSeries(series);
  {
    ruvoOpImporterDicom importer;
    ruvoVMEVolumeGray* volume = Import(importer);
    ASSERT_NE(nullptr, volume);
    vtkRectilinearGrid* grid = vtkRectilinearGrid::SafeDownCast(volume->GetOutput()->GetVTKData());
    ASSERT_NE(nullptr, grid);
    vtkDataArray* z = grid->GetZCoordinates();
    ASSERT_EQ(5, z->GetNumberOfTuples());
    for (int k = 0; k < 5; ++k) {
      EXPECT_NEAR(series.Origin[2] + series.Offsets[k], z->GetTuple1(k), 1e-9);
    }
    ExpectField(volume);
  }
  m_Settings->m_AutoResample = 1;
  {
    ruvoOpImporterDicom importer;
    ruvoVMEVolumeGray* volume = Import(importer);
    ASSERT_NE(nullptr, volume);
    vtkImageData* image = vtkImageData::SafeDownCast(volume->GetOutput()->GetVTKData());
    ASSERT_NE(nullptr, image);
    double spacing[3];
    double origin[3];
    int dims[3];
    image->GetSpacing(spacing);
    image->GetOrigin(origin);
    image->GetDimensions(dims);
    EXPECT_NEAR(1.0, spacing[2], 1e-9);
    EXPECT_NEAR(series.Origin[2], origin[2], 1e-9);
    EXPECT_EQ(7, dims[2]);
    // The field is linear, so trilinear resampling keeps it.
    ExpectField(volume, 1.01);
  }
}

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

TEST_F(DicomImport, SlicesWithoutPositionAreSkippedOrPlacedAtTheOrigin)
{
  Series series;
  series.WritePosition = false;
  WriteSeries(series);
  {
    ruvoTestLog log;
    m_Settings->m_DCM_ImagePositionPatientchoice = 0;
    ruvoOpImporterDicom importer;
    Configure(importer);
    EXPECT_FALSE(importer.OpenDir(m_Folder.Path().c_str()));
    EXPECT_TRUE(log.Contains("Cannot read Dicom tag ImagePositionPatient on"));
    EXPECT_TRUE(log.Contains("Skip Slice."));
    int result = 0;
    EXPECT_EQ(nullptr, Import(importer, &result));
    EXPECT_EQ(1, result);
  }
  {
    ruvoTestLog log;
    m_Settings->m_DCM_ImagePositionPatientchoice = 1;
    ruvoOpImporterDicom importer;
    Configure(importer);
    EXPECT_TRUE(importer.OpenDir(m_Folder.Path().c_str()));
    EXPECT_TRUE(log.Contains("Use default position."));
    EXPECT_EQ(4, importer.GetSelectedSeries()->GetNumberOfSlices());
  }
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
// about (a zero PixelSpacing beside the nominal spacing) and stray files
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
    series.WriteSpacing = false;
    series.ExtraLines = { "(0028,0030) DS [0\\0]", "(0018,2010) DS [1.5\\0.5]" };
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

TEST_F(DicomImport, EveryCardiacFrameBecomesOneItemAtItsTriggerTime)
{
  Series series;
  // Two frames of three slices, files in no particular order.
  series.Offsets = { 5.0, 0.0, 2.5, 2.5, 5.0, 0.0 };
  series.TriggerTimes = { 40.0, 40.0, 0.0, 40.0, 0.0, 0.0 };
  series.CardiacImages = 2;
  WriteSeries(series);
  ruvoOpImporterDicom importer;
  Configure(importer);
  importer.CreateSliceVTKPipeline();
  ASSERT_TRUE(importer.OpenDir(m_Folder.Path().c_str()));
  EXPECT_EQ(0, importer.GetZStart());
  EXPECT_EQ(2, importer.GetZEnd());
  ruvoVMEVolumeGray* volume = Import(importer);
  ASSERT_NE(nullptr, volume);
  std::vector<double> times;
  volume->GetLocalTimeStamps(times);
  ASSERT_EQ(2u, times.size());
  EXPECT_DOUBLE_EQ(0.0, times[0]);
  EXPECT_DOUBLE_EQ(40.0, times[1]);
  for (double t : times) {
    SCOPED_TRACE(t);
    volume->SetTimeStamp(t);
    vtkImageData* image = vtkImageData::SafeDownCast(volume->GetOutput()->GetVTKData());
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(3, image->GetDimensions()[2]);
    ExpectField(volume);
  }
}

TEST_F(DicomImport, CropRectangleRoundsHalvesAwayFromZeroAndCropsEverySlice)
{
  Series series;
  WriteSeries(series);
  ruvoOpImporterDicom importer;
  Configure(importer);
  importer.CreateSliceVTKPipeline();
  ASSERT_TRUE(importer.OpenDir(m_Folder.Path().c_str()));
  importer.CalculateCropExtent();
  EXPECT_FALSE(importer.GetCropFlag());
  // x spacing 0.5, y spacing 1.5: 2.4 -> 2, 10.5 -> 11, 2.5 -> 3, 8 -> 8.
  const double bounds[4] = { 1.2, 5.25, 3.75, 12.0 };
  importer.SetCropBounds(bounds, true);
  importer.CalculateCropExtent();
  ASSERT_TRUE(importer.GetCropFlag());
  const int expected[6] = { 2, 11, 3, 8, 0, 0 };
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(expected[i], importer.GetCropExtent()[i]) << i;
  }
  importer.ImportDicomTags();
  ASSERT_EQ(OP_RUN_OK, importer.BuildVMEVolume());
  ruvoVMEVolumeGray* volume = ruvoVMEVolumeGray::SafeDownCast(importer.GetOutput());
  ASSERT_NE(nullptr, volume);
  int dims[3];
  vtkImageData::SafeDownCast(volume->GetOutput()->GetVTKData())->GetDimensions(dims);
  EXPECT_EQ(10, dims[0]);
  EXPECT_EQ(6, dims[1]);
  EXPECT_EQ(4, dims[2]);
  ExpectField(volume);
}

TEST_F(DicomImport, ImagesAreBuiltForEveryStepOfSlicesUnderTheInput)
{
  Series series;
  series.RowDirection[0] = 0;
  series.RowDirection[1] = 1;
  series.ColumnDirection[1] = 0;
  series.ColumnDirection[2] = -1;
  WriteSeries(series);
  m_Settings->m_StepOfBuild = 1;
  ruvoOpImporterDicom importer;
  Configure(importer);
  importer.SetInput(m_Root.GetPointer());
  importer.CreateSliceVTKPipeline();
  ASSERT_TRUE(importer.OpenDir(m_Folder.Path().c_str()));
  importer.ComposeVMEName();
  importer.ImportDicomTags();
  ASSERT_EQ(OP_RUN_OK, importer.BuildVMEImages());
  ruvoVME* group = importer.GetOutput();
  ASSERT_NE(nullptr, group);
  EXPECT_EQ(m_Root.GetPointer(), group->GetParent());
  EXPECT_STREQ("CT Thorax DOE JANE 16x12x4 images", group->GetName());
  // Slices 0 and 2 of 0..3.
  ASSERT_EQ(2, group->GetNumberOfChildren());
  EXPECT_STREQ("CT Thorax DOE JANE 16x12x4 s:2", group->GetChild(1)->GetName());
  for (int c = 0; c < 2; ++c) {
    ruvoVME* image = group->GetChild(c);
    EXPECT_TRUE(image->GetTagArray()->IsTagPresent("VME_NATURE"));
    vtkDataSet* data = image->GetOutput()->GetVTKData();
    ASSERT_NE(nullptr, data);
    ruvoMatrix pose;
    image->GetOutput()->GetAbsMatrix(pose);
    for (vtkIdType id = 0; id < data->GetNumberOfPoints(); id += 7) {
      double q[4] = { 0, 0, 0, 1 };
      data->GetPoint(id, q);
      double p[4];
      ruvoMatrix::MultiplyPoint(pose.GetElements(), q, p);
      EXPECT_NEAR(Field(p), data->GetPointData()->GetScalars()->GetTuple1(id), 0.51);
    }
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

// ---- Series as other programs write them ----

// A CT series of signed 16-bit values (all negative) with a rescale.
Series SignedCtSeries()
{
  Series series;
  series.Unsigned = false;
  series.BitsStored = 16;
  series.Intercept = 2000.0;
  return series;
}

// The scalar type, dimensions and values of a built volume.
struct Voxels
{
  int Type = -1;
  int Dims[3] = { 0, 0, 0 };
  std::vector<double> Values;
};

Voxels VoxelsOf(ruvoVMEVolumeGray* volume)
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

void ExpectSameVoxels(const Voxels& expected, const Voxels& actual, double tolerance)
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

// True when the file's meta header names the transfer syntax.
bool HoldsSyntax(const std::string& bytes, const std::string& uid)
{
  const size_t at = bytes.find(std::string("\x02\x00\x10\x00UI", 6));
  if (at == std::string::npos || at + 8 > bytes.size()) {
    return false;
  }
  std::string value = bytes.substr(at + 8, GetLittle(bytes, at + 6, 2));
  while (!value.empty() && (value.back() == '\0' || value.back() == ' ')) {
    value.pop_back();
  }
  return value == uid;
}

// The length of the basic offset table of encapsulated pixel data (VR OB
// or OW), or -1.
long OffsetTableLength(const std::string& bytes)
{
  size_t at = FindElement(bytes, 0x7fe0, 0x0010, "OB");
  if (at == std::string::npos) {
    at = FindElement(bytes, 0x7fe0, 0x0010, "OW");
  }
  if (at == std::string::npos || GetLittle(bytes, at + 8, 4) != 0xffffffffu) {
    return -1;
  }
  return static_cast<long>(GetLittle(bytes, at + 16, 4));
}

struct EncodingCase
{
  const char* Name;
  std::vector<std::string> Encoder;
  const char* Syntax;
  // Largest difference from the uncompressed voxels.
  double Tolerance = 0.0;
  // -1 not encapsulated, 0 an empty offset table, 1 a filled one.
  int OffsetTable = -1;
  void (*Edit)(std::string&) = nullptr;
  // Stored values unsigned (the near-lossless encoder takes no others).
  bool Unsigned = false;
};

void PrintTo(const EncodingCase& c, std::ostream* os)
{
  *os << c.Name;
}

class DicomEncoding
  : public DicomImport
  , public ::testing::WithParamInterface<EncodingCase>
{};

// The series re-encoded by each encoder on the machine imports to the
// voxels of the uncompressed series, with no file skipped.
TEST_P(DicomEncoding, GivesTheVoxelsOfTheUncompressedSeries)
{
  const EncodingCase& c = GetParam();
  Series series = SignedCtSeries();
  series.Unsigned = c.Unsigned;
  if (c.Unsigned) {
    series.Intercept = -1024.0;
  }
  TempFolder reference;
  WriteSeries(series, reference.Path());
  ruvoOpImporterDicom plain;
  const Voxels expected = VoxelsOf(Import(plain, nullptr, reference.Path()));
  ASSERT_FALSE(expected.Values.empty());
  if (!c.Unsigned) {
    ASSERT_LT(*std::max_element(expected.Values.begin(), expected.Values.end()) - series.Intercept,
              0.0);
  }

  series.Encoder = c.Encoder;
  WriteSeries(series);
  for (size_t k = 0; k < series.Offsets.size(); ++k) {
    const std::string path = m_Folder.File("slice" + std::to_string(k) + ".dcm");
    std::string bytes = ReadBytes(path);
    ASSERT_TRUE(HoldsSyntax(bytes, c.Syntax)) << path;
    if (c.OffsetTable >= 0) {
      ASSERT_EQ(c.OffsetTable == 0, OffsetTableLength(bytes) == 0) << path;
    }
    if (c.Edit) {
      c.Edit(bytes);
      WriteBytes(path, bytes);
    }
  }
  ruvoTestLog log;
  ruvoOpImporterDicom importer;
  int result = 0;
  const Voxels actual = VoxelsOf(Import(importer, &result));
  ASSERT_EQ(OP_RUN_OK, result) << log.Text();
  EXPECT_FALSE(log.Contains("skipped")) << log.Text();
  EXPECT_FALSE(log.Contains("Failed")) << log.Text();
  ExpectSameVoxels(expected, actual, c.Tolerance);
}

const char* const kExplicitLittle = "1.2.840.10008.1.2.1";
const char* const kRle = "1.2.840.10008.1.2.5";
const char* const kJpegLsLossless = "1.2.840.10008.1.2.4.80";
const char* const kJpeg2000Lossless = "1.2.840.10008.1.2.4.90";

INSTANTIATE_TEST_SUITE_P(
  Encoders,
  DicomEncoding,
  ::testing::Values(
    EncodingCase{ "DcmtkRle", { "dcmcrle" }, kRle, 0, 1 },
    EncodingCase{ "DcmtkRleEmptyOffsetTable", { "dcmcrle", "-ot" }, kRle, 0, 0 },
    EncodingCase{ "DcmtkJpegLs", { "dcmcjpls" }, kJpegLsLossless, 0, 1 },
    EncodingCase{ "DcmtkJpegLsEmptyOffsetTable", { "dcmcjpls", "-ot" }, kJpegLsLossless, 0, 0 },
    EncodingCase{ "DcmtkJpegLsNearLossless",
                  { "dcmcjpls", "+en", "+md", "2" },
                  "1.2.840.10008.1.2.4.81",
                  2,
                  1,
                  nullptr,
                  true },
    EncodingCase{ "DcmtkJpegLosslessSV1", { "dcmcjpeg", "+e1" }, "1.2.840.10008.1.2.4.70", 0, 1 },
    EncodingCase{ "DcmtkJpegLossless", { "dcmcjpeg", "+el" }, "1.2.840.10008.1.2.4.57", 0, 1 },
    EncodingCase{ "DcmtkJpegLosslessSV3",
                  { "dcmcjpeg", "+el", "+sv", "3" },
                  "1.2.840.10008.1.2.4.57",
                  0 },
    EncodingCase{ "GdcmRle", { "gdcmconv", "--rle" }, kRle },
    EncodingCase{ "GdcmJpegLs", { "gdcmconv", "--jpegls" }, kJpegLsLossless },
    EncodingCase{ "GdcmJpeg2000", { "gdcmconv", "--j2k" }, kJpeg2000Lossless },
    EncodingCase{ "GdcmJpeg", { "gdcmconv", "--jpeg" }, "1.2.840.10008.1.2.4.70" },
    EncodingCase{ "GdcmRaw", { "gdcmconv", "--raw" }, kExplicitLittle },
    EncodingCase{ "GdcmImplicit", { "gdcmconv", "--implicit" }, "1.2.840.10008.1.2" },
    EncodingCase{ "DcmtkBigEndian", { "dcmconv", "+tb" }, "1.2.840.10008.1.2.2" },
    EncodingCase{ "DcmtkImplicit", { "dcmconv", "+ti" }, "1.2.840.10008.1.2" },
    EncodingCase{ "DcmtkDeflated", { "dcmconv", "+td" }, "1.2.840.10008.1.2.1.99" },
    // Encapsulated pixel data written with VR OW.
    EncodingCase{ "DcmtkRleAsOW", { "dcmcrle" }, kRle, 0, 1, PixelDataAsOW },
    EncodingCase{ "GdcmJpegLsAsOW",
                  { "gdcmconv", "--jpegls" },
                  kJpegLsLossless,
                  0,
                  -1,
                  PixelDataAsOW },
    EncodingCase{ "GdcmJpeg2000AsOW",
                  { "gdcmconv", "--j2k" },
                  kJpeg2000Lossless,
                  0,
                  -1,
                  PixelDataAsOW },
    EncodingCase{ "GdcmJpeg2000InJp2Boxes",
                  { "gdcmconv", "--j2k" },
                  kJpeg2000Lossless,
                  0,
                  0,
                  CodestreamInJp2Boxes },
    EncodingCase{ "GdcmJpeg2000LossyAsOW",
                  { "gdcmconv", "--j2k", "--lossy", "-q", "100" },
                  "1.2.840.10008.1.2.4.91",
                  8,
                  -1,
                  PixelDataAsOW }),
  [](const ::testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.Name); });

// Files of two frames each, stepped along the normal by the spacing between
// slices, uncompressed and with an offset table of two entries: every frame
// of every file is a slice of the volume.
TEST_F(DicomImport, MultiFrameFilesGiveEveryFrame)
{
  // (gdcmconv would make them enhanced CT objects, with their geometry
  // elsewhere.)
  const std::vector<std::vector<std::string>> encoders = {
    {}, { "dcmcrle" }, { "dcmcjpls" }, { "dcmcjpeg", "+e1" }, { "dcmconv", "+td" }
  };
  for (const std::vector<std::string>& encoder : encoders) {
    SCOPED_TRACE(encoder.empty() ? "uncompressed" : encoder.back());
    TempFolder folder;
    Series series;
    series.Frames = 2;
    series.Offsets = { 0.0, 5.0, 10.0, 15.0 };
    series.ExtraLines = { "(0018,0088) DS [2.5]" };
    series.Encoder = encoder;
    WriteSeries(series, folder.Path());
    if (!encoder.empty() && encoder.front() != "dcmconv") {
      EXPECT_EQ(8, OffsetTableLength(ReadBytes(folder.File("slice0.dcm"))));
    }
    ruvoTestLog log;
    ruvoOpImporterDicom importer;
    int result = 0;
    ruvoVMEVolumeGray* volume = Import(importer, &result, folder.Path());
    ASSERT_EQ(OP_RUN_OK, result) << log.Text();
    EXPECT_EQ(8, VoxelsOf(volume).Dims[2]);
    ExpectField(volume);
  }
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

TEST(DicomSlice, SliceFramePositionFollowsTheOrientation)
{
  ruvoDicomSlice slice;
  const double orientation[6] = { 0, 1, 0, 0, 0, -1 };
  for (int i = 0; i < 6; ++i) {
    slice.Orientation[i] = orientation[i];
  }
  slice.Position[0] = 10;
  slice.Position[1] = 20;
  slice.Position[2] = 30;
  slice.ComputeSliceFramePosition();
  EXPECT_NEAR(20, slice.SliceFramePosition[0], 1e-12);
  EXPECT_NEAR(-30, slice.SliceFramePosition[1], 1e-12);
  EXPECT_NEAR(-10, slice.SliceFramePosition[2], 1e-12);
}

TEST(DicomSliceStack, StepsWithinATenthOfAMicronCountAsRegular)
{
  struct Case
  {
    double Shift;
    bool Irregular;
  };
  for (const Case& test : { Case{ 0.0, false }, Case{ 5e-5, false }, Case{ 2e-4, true } }) {
    SCOPED_TRACE(test.Shift);
    ruvoOpImporterDicomSliceAccHelper stack;
    stack.SetNumOfSlices(10);
    for (int k = 0; k < 10; ++k) {
      vtkNew<vtkImageData> image;
      image->SetDimensions(3, 2, 1);
      image->AllocateScalars(VTK_SHORT, 1);
      ruvoDicomSlice slice;
      slice.SliceFramePosition[2] = 1.25 * k + (k == 6 ? test.Shift : 0.0);
      ASSERT_EQ(0, stack.AddSlice(k, image, &slice));
    }
    vtkDataSet* output = stack.GetNewOutput();
    ASSERT_NE(nullptr, output);
    EXPECT_EQ(test.Irregular, vtkRectilinearGrid::SafeDownCast(output) != nullptr);
    if (vtkImageData* image = vtkImageData::SafeDownCast(output)) {
      EXPECT_NEAR(1.25, image->GetSpacing()[2], 1e-12);
    }
    output->Delete();
  }
}

TEST(DicomSliceStack, MismatchingSlicesAreRefused)
{
  ruvoTestLog log;
  ruvoOpImporterDicomSliceAccHelper stack;
  stack.SetNumOfSlices(2);
  ruvoDicomSlice slice;
  vtkNew<vtkImageData> first;
  first->SetDimensions(3, 2, 1);
  first->AllocateScalars(VTK_SHORT, 1);
  ASSERT_EQ(0, stack.AddSlice(0, first, &slice));
  vtkNew<vtkImageData> wider;
  wider->SetDimensions(4, 2, 1);
  wider->AllocateScalars(VTK_SHORT, 1);
  EXPECT_EQ(1, stack.AddSlice(1, wider, &slice));
  EXPECT_TRUE(log.Contains("Bad dimensions of input slice"));
  vtkNew<vtkImageData> floats;
  floats->SetDimensions(3, 2, 1);
  floats->AllocateScalars(VTK_FLOAT, 1);
  EXPECT_EQ(1, stack.AddSlice(1, floats, &slice));
  EXPECT_EQ(1, stack.AddSlice(2, first, &slice));
}

} // namespace
