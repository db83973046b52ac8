// How the DICOM importer reads the values of series written by dcmtk and
// GDCM: every transfer syntax and encoder on the machine, multi-frame files,
// the rescale and the pixel spacing tags, packed 12-bit values, and 8-bit
// secondary captures.

#include "ruvoOpImporterDicom.h"

#include "ruvoDicomImportTestSupport.h"
#include "ruvoIds.h"
#include "ruvoTestLog.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

using namespace ruvoDicomTest;

namespace {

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

// The 12-bit stored values of an explicit little-endian slice packed as
// BitsAllocated 12 lays them out: 3 bytes for every 2 values, the last 3
// half used when the count is odd, and a pad byte to an even length.
void PackTwelveBits(std::string& b)
{
  PutLittle(b, FindElement(b, 0x0028, 0x0100, "US") + 8, 12, 2);
  const size_t pixelData = FindElement(b, 0x7fe0, 0x0010, "OW");
  const size_t start = pixelData + 12;
  const uint32_t length = GetLittle(b, pixelData + 8, 4);
  std::string packed;
  for (size_t at = start; at + 2 <= start + length; at += 4) {
    const uint32_t first = GetLittle(b, at, 2) & 0xfff;
    const bool pair = at + 4 <= start + length;
    const uint32_t second = pair ? GetLittle(b, at + 2, 2) & 0xfff : 0;
    packed.push_back(static_cast<char>(first & 0xff));
    packed.push_back(static_cast<char>((first >> 8) | ((second & 0xf) << 4)));
    if (pair) {
      packed.push_back(static_cast<char>(second >> 4));
    }
  }
  if (packed.size() % 2 != 0) {
    packed.push_back('\0');
  }
  PutLittle(b, pixelData + 8, static_cast<uint32_t>(packed.size()), 4);
  b.replace(start, length, packed);
}

// Slices of 12 bits allocated whose pixel data hold their values packed
// pass the file check in every uncompressed syntax and give the voxels of
// the same values stored 16 bits a value, whether a pad byte follows the
// values or the count of values is odd, unsigned or signed.
TEST_F(DicomImport, PackedTwelveBitValuesGiveTheField)
{
  struct Case
  {
    const char* Name;
    int Columns;
    int Rows;
    int Frames;
    bool Signed;
  };
  const Case cases[] = {
    { "192 values in 288 bytes", 16, 12, 1, false },
    { "110 values in 165 bytes and a pad byte", 10, 11, 1, false },
    { "99 values in 149 bytes and a pad byte", 9, 11, 1, false },
    { "3 frames of 99 values in 446 bytes", 9, 11, 3, false },
    { "110 signed values", 10, 11, 1, true },
    { "3 frames of 99 signed values", 9, 11, 3, true },
  };
  for (const Case& test : cases) {
    // Values of 12 stored bits; signed, copied without rescale and about
    // half of them negative.
    Series series;
    series.Columns = test.Columns;
    series.Rows = test.Rows;
    series.Frames = test.Frames;
    if (test.Signed) {
      series.Unsigned = false;
      series.Intercept = 0.0;
      series.Origin[0] = -60.0;
    }
    if (test.Frames > 1) {
      series.Offsets = { 0.0, 7.5 };
      series.ExtraLines = { "(0018,0088) DS [2.5]" };
    }
    Voxels expected;
    ASSERT_NO_FATAL_FAILURE(ImportVoxels(series, VoxelsOf, expected));
    for (const char* conversion : { "", "+ti", "+tb", "+td" }) {
      SCOPED_TRACE(std::string(test.Name) + ", dcmconv " + conversion);
      TempFolder folder;
      WriteSeries(series, folder.Path());
      for (size_t k = 0; k < series.Offsets.size(); ++k) {
        const std::string path = folder.File("slice" + std::to_string(k) + ".dcm");
        std::string bytes = ReadBytes(path);
        PackTwelveBits(bytes);
        if (!*conversion) {
          WriteBytes(path, bytes);
          continue;
        }
        WriteBytes(path + ".packed", bytes);
        ASSERT_EQ(0, ruvoDicomTest::Run({ "dcmconv", conversion, path + ".packed", path }));
        std::remove((path + ".packed").c_str());
      }
      ruvoTestLog log;
      ruvoOpImporterDicom importer;
      int result = 0;
      ruvoVMEVolumeGray* volume = Import(importer, &result, folder.Path());
      ASSERT_EQ(OP_RUN_OK, result) << log.Text();
      EXPECT_FALSE(log.Contains("skipped")) << log.Text();
      ExpectSameVoxels(expected, VoxelsOf(volume), 0.0);
    }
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

// The last frame of a file's encapsulated pixel data split in two
// fragments inside its first scan header, the offset table (pointing at
// the first fragment of each frame) left as it is.
void SplitTheLastFrameInItsScanHeader(std::string& b)
{
  const size_t table = FindElement(b, 0x7fe0, 0x0010, "OB") + 12;
  size_t at = table + 8 + GetLittle(b, table + 4, 4);
  size_t last = at;
  while (GetLittle(b, at, 2) == 0xfffe && GetLittle(b, at + 2, 2) == 0xe000) {
    last = at;
    at += 8 + GetLittle(b, at + 4, 4);
  }
  const uint32_t length = GetLittle(b, last + 4, 4);
  const size_t scan = b.find("\xff\xda", last + 8);
  ASSERT_LT(scan, last + 8 + length);
  const uint32_t first = static_cast<uint32_t>((scan + 4 - (last + 8)) / 2 * 2);
  std::string item("\xfe\xff\x00\xe0\0\0\0\0", 8);
  PutLittle(item, 4, length - first, 4);
  PutLittle(b, last + 4, first, 4);
  b.insert(last + 8 + first, item);
}

// Encapsulated pixel data as items: the offset table, then the fragments.
struct Fragments
{
  size_t Begin = 0;
  size_t End = 0;
  std::vector<std::string> Items;
};

Fragments ReadFragments(const std::string& b)
{
  Fragments f;
  f.Begin = FindElement(b, 0x7fe0, 0x0010, "OB") + 12;
  size_t at = f.Begin;
  while (GetLittle(b, at, 2) == 0xfffe && GetLittle(b, at + 2, 2) == 0xe000) {
    const uint32_t length = GetLittle(b, at + 4, 4);
    f.Items.push_back(b.substr(at + 8, length));
    at += 8 + length;
  }
  f.End = at;
  return f;
}

void WriteFragments(std::string& b, const Fragments& f)
{
  std::string items;
  for (const std::string& item : f.Items) {
    std::string header("\xfe\xff\x00\xe0\0\0\0\0", 8);
    PutLittle(header, 4, static_cast<uint32_t>(item.size()), 4);
    items += header + item;
  }
  b.replace(f.Begin, f.End - f.Begin, items);
}

// The offset table of `frames`, the index of each frame's first fragment.
std::string OffsetTable(const std::vector<std::string>& items, const std::vector<size_t>& frames)
{
  std::string table;
  uint32_t offset = 0;
  for (size_t i = 1, frame = 0; i < items.size(); ++i) {
    if (frame < frames.size() && frames[frame] == i - 1) {
      table.append(4, '\0');
      PutLittle(table, table.size() - 4, offset, 4);
      ++frame;
    }
    offset += 8 + static_cast<uint32_t>(items[i].size());
  }
  return table;
}

// Every frame (written one fragment a frame) split in two fragments at an
// even offset halfway, the offset table (when there is one) following, or
// filled where it was empty.
void SplitFrames(std::string& b, bool fillTable)
{
  Fragments f = ReadFragments(b);
  ASSERT_GE(f.Items.size(), 2u);
  const bool table = fillTable || !f.Items[0].empty();
  std::vector<std::string> items = { "" };
  std::vector<size_t> frames;
  for (size_t i = 1; i < f.Items.size(); ++i) {
    const std::string& frame = f.Items[i];
    const size_t half = frame.size() / 4 * 2;
    frames.push_back(items.size() - 1);
    items.push_back(frame.substr(0, half));
    items.push_back(frame.substr(half));
  }
  items[0] = table ? OffsetTable(items, frames) : "";
  f.Items = items;
  WriteFragments(b, f);
}
void SplitEveryFrame(std::string& b)
{
  SplitFrames(b, false);
}
void SplitEveryFrameAndFillTheTable(std::string& b)
{
  SplitFrames(b, true);
}

// Files of two frames each, stepped along the normal by the spacing between
// slices, uncompressed and with an offset table of two entries: every frame
// of every file is a slice of the volume, also where a JPEG frame's header
// goes on in its next fragment (with an offset table, and without).
TEST_F(DicomImport, MultiFrameFilesGiveEveryFrame)
{
  // (gdcmconv makes them enhanced CT objects, with their geometry in the
  // functional groups.)
  struct Case
  {
    std::vector<std::string> Encoder;
    void (*Edit)(std::string& bytes) = nullptr;
    // Columns and rows times 16 x 12; an enhanced CT object.
    int Scale = 1;
    bool Enhanced = false;
  };
  const std::vector<Case> cases = {
    { {} },
    { { "dcmcrle" } },
    { { "dcmcjpls" } },
    { { "dcmcjpeg", "+e1" } },
    { { "dcmconv", "+td" } },
    { { "dcmcjpeg", "+e1" }, SplitTheLastFrameInItsScanHeader },
    { { "dcmcjpeg", "+e1", "-ot" }, SplitTheLastFrameInItsScanHeader },
    // Frames of several fragments, with an offset table and without.
    { { "dcmcjpls", "+fs", "1" }, nullptr, 8 },
    { { "dcmcjpls", "+fs", "1", "-ot" }, nullptr, 8 },
    { { "dcmcjpls" }, SplitEveryFrame },
    { { "dcmcjpls", "-ot" }, SplitEveryFrame },
    { { "dcmcjpeg", "+e1", "+fs", "1", "-ot" }, nullptr, 8 },
    { { "gdcmconv", "--j2k" }, nullptr, 1, true },
    { { "gdcmconv", "--j2k" }, SplitEveryFrame, 1, true },
    { { "gdcmconv", "--j2k" }, SplitEveryFrameAndFillTheTable, 1, true },
  };
  for (const Case& c : cases) {
    const std::vector<std::string>& encoder = c.Encoder;
    std::string name;
    for (const std::string& word : encoder) {
      name += word + " ";
    }
    SCOPED_TRACE((encoder.empty() ? "uncompressed" : name) + (c.Edit ? ", split" : ""));
    TempFolder folder;
    Series series;
    series.Frames = 2;
    series.Offsets = { 0.0, 5.0, 10.0, 15.0 };
    series.ExtraLines = { "(0018,0088) DS [2.5]" };
    series.Encoder = encoder;
    series.Columns *= c.Scale;
    series.Rows *= c.Scale;
    // The field's values over the larger frames.
    series.BitsStored = c.Scale > 1 ? 16 : series.BitsStored;
    series.Enhanced = c.Enhanced;
    WriteSeries(series, folder.Path());
    for (size_t k = 0; k < series.Offsets.size(); ++k) {
      const std::string path = folder.File("slice" + std::to_string(k) + ".dcm");
      std::string bytes = ReadBytes(path);
      if (!encoder.empty() && encoder.front() != "dcmconv" && encoder.front() != "gdcmconv") {
        EXPECT_EQ(encoder.back() == "-ot" ? 0 : 8, OffsetTableLength(bytes));
      }
      if (c.Edit) {
        ASSERT_NO_FATAL_FAILURE(c.Edit(bytes));
        WriteBytes(path, bytes);
      }
      if (c.Scale > 1 || c.Edit == SplitEveryFrame || c.Edit == SplitEveryFrameAndFillTheTable) {
        // The table and more fragments than frames.
        EXPECT_GT(ReadFragments(bytes).Items.size(), 3u);
      }
    }
    ruvoTestLog log;
    ruvoOpImporterDicom importer;
    int result = 0;
    ruvoVMEVolumeGray* volume = Import(importer, &result, folder.Path());
    ASSERT_EQ(OP_RUN_OK, result) << log.Text();
    EXPECT_FALSE(log.Contains("skipped")) << log.Text();
    EXPECT_FALSE(log.Contains("Failed")) << log.Text();
    EXPECT_EQ(8, VoxelsOf(volume).Dims[2]);
    ExpectField(volume);
  }
}

// A file whose second frame (of two, in JPEG-LS) the decoder fails on, four
// bytes of its entropy-coded data zeroed: the build fails naming the file,
// the frame and GDCM's reason.
TEST_F(DicomImport, AFrameItsDecoderFailsOnIsNamed)
{
  Series series;
  series.Frames = 2;
  series.Offsets = { 0.0, 5.0, 10.0, 15.0 };
  series.ExtraLines = { "(0018,0088) DS [2.5]" };
  series.Encoder = { "dcmcjpls" };
  WriteSeries(series);
  const std::string path = m_Folder.File("slice1.dcm");
  std::string bytes = ReadBytes(path);
  Fragments f = ReadFragments(bytes);
  ASSERT_EQ(3u, f.Items.size());
  std::string& frame = f.Items[2];
  const size_t scan = frame.find("\xff\xda");
  ASSERT_NE(std::string::npos, scan);
  const size_t data = scan + 2 +
                      ((static_cast<unsigned char>(frame[scan + 2]) << 8) |
                       static_cast<unsigned char>(frame[scan + 3]));
  frame.replace(data, 4, std::string(4, '\0'));
  WriteFragments(bytes, f);
  WriteBytes(path, bytes);
  ruvoTestLog log;
  ruvoOpImporterDicom importer;
  int result = 0;
  EXPECT_EQ(nullptr, Import(importer, &result));
  EXPECT_EQ(1, result);
  EXPECT_TRUE(log.Contains("Failed on image reading of file: " + path +
                           ": the JPEG-LS decoder failed on frame 2 of its 2 frames: GDCM: Could "
                           "not decode JPEG-LS stream"))
    << log.Text();
}

} // namespace
