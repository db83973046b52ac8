// The MetaImage importer: a volume written by ITK with origin, spacing and
// a rotated direction lands where ITK puts its voxels; a single slice
// becomes an image; header text fields become tags; unreadable files fail;
// every element type, raw or deflated, in either byte order, is kept as the
// file's own type with the values written; raw voxels read in pieces on the
// worker threads are the bytes the library reads.

#include "ruvoOpImporterMetaImage.h"

#include "ruvoAutoPointer.h"
#include "ruvoImporterTestSupport.h"
#include "ruvoMatrix.h"
#include "ruvoTagArray.h"
#include "ruvoTestLog.h"
#include "ruvoTextMode.h"
#include "ruvoThreads.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMERoot.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <itkImage.h>
#include <itkImageFileReader.h>
#include <itkImageFileWriter.h>
#include <itkImageRegionIteratorWithIndex.h>
#include <itkMetaImageIO.h>

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using ShortImage = itk::Image<short, 3>;

// The value expected at a voxel, linear in its index: voxel (1, 2, 3) has 10 + 40 + 90 + 100 =
// 240. For the small volumes used here it is a whole number that a short holds exactly, so values
// can be compared without a tolerance.
double Field(double i, double j, double k)
{
  return 10.0 * i + 20.0 * j + 30.0 * k + 100.0;
}

// A 4 x 3 x 5 short volume holding the field of its index, written by ITK.
ShortImage::Pointer WriteVolume(const std::string& path)
{
  auto image = ShortImage::New();
  ShortImage::SizeType size = { { 4, 3, 5 } };
  image->SetRegions(ShortImage::RegionType(size));
  image->Allocate();
  const double spacing[3] = { 0.5, 0.8, 1.5 };
  const double origin[3] = { 5.0, -7.0, 12.0 };
  image->SetSpacing(spacing);
  image->SetOrigin(origin);
  // A rotation of 30 degrees about z after 20 degrees about x.
  const double a = 30.0 * M_PI / 180.0;
  const double b = 20.0 * M_PI / 180.0;
  const double rz[3][3] = { { std::cos(a), -std::sin(a), 0 },
                            { std::sin(a), std::cos(a), 0 },
                            { 0, 0, 1 } };
  const double rx[3][3] = { { 1, 0, 0 },
                            { 0, std::cos(b), -std::sin(b) },
                            { 0, std::sin(b), std::cos(b) } };
  // The product of rz and rx, so the turn about x is applied first. Its entry [0][1] is -sin 30 x
  // cos 20, about -0.470, and [2][2] is cos 20, about 0.940. No axis stays aligned, so a swapped
  // row and column would show.
  ShortImage::DirectionType direction;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double sum = 0.0;
      for (int m = 0; m < 3; ++m) {
        sum += rz[r][m] * rx[m][c];
      }
      direction[r][c] = sum;
    }
  }
  image->SetDirection(direction);
  itk::ImageRegionIteratorWithIndex<ShortImage> it(image, image->GetLargestPossibleRegion());
  for (it.GoToBegin(); !it.IsAtEnd(); ++it) {
    const ShortImage::IndexType index = it.GetIndex();
    it.Set(static_cast<short>(Field(index[0], index[1], index[2])));
  }
  auto writer = itk::ImageFileWriter<ShortImage>::New();
  // Names the MetaImage writer outright, so the format does not depend on which ITK factories are
  // registered.
  writer->SetImageIO(itk::MetaImageIO::New());
  writer->SetFileName(path);
  writer->SetInput(image);
  // The file is written here and not before; ITK throws if that fails.
  writer->Update();
  // Returned so that a test can ask ITK itself where a voxel index lies in space.
  return image;
}

using ImporterPointer = ruvoImporterTestPointer<ruvoOpImporterMetaImage>;

// The base fixture supplies the tree root and the paths of the test's files; this class adds only
// a ready importer.
class ruvoOpImporterMetaImageTest : public ruvoImporterTestFixture
{
protected:
  ruvoOpImporterMetaImageTest()
    : ruvoImporterTestFixture("mhaimport")
  {
  }

  // Gives an importer set to text mode, attached to the fixture's tree and to the file, so that a
  // test has only to call Import. The file need not exist yet at this point.
  ImporterPointer Importer(const std::string& path)
  {
    ImporterPointer op(new ruvoOpImporterMetaImage());
    op->SetTestMode(true);
    op->SetInput(m_Root.GetPointer());
    op->SetFileName(path.c_str());
    return op;
  }
};

} // namespace

TEST_F(ruvoOpImporterMetaImageTest, RotatedVolumeLandsWhereTheFileSays)
{
  const std::string path = Path("rotated.mha");
  ShortImage::Pointer written = WriteVolume(path);
  ImporterPointer op = Importer(path);
  ASSERT_EQ(0, op->Import());
  ruvoVME* node = op->GetOutput();
  ASSERT_NE(nullptr, node);
  EXPECT_STREQ("ruvoVMEVolumeGray", node->GetTypeName());
  // The node takes the file's name without its folder and extension.
  EXPECT_STREQ("rotated", node->GetName());
  EXPECT_EQ(m_Root.GetPointer(), node->GetParent());

  // Brings the output up to date before its data are read.
  node->GetOutput()->Update();
  vtkImageData* image = vtkImageData::SafeDownCast(node->GetOutput()->GetVTKData());
  ASSERT_NE(nullptr, image);
  int dims[3];
  image->GetDimensions(dims);
  ASSERT_EQ(4, dims[0]);
  ASSERT_EQ(3, dims[1]);
  ASSERT_EQ(5, dims[2]);
  double spacing[3];
  image->GetSpacing(spacing);
  EXPECT_DOUBLE_EQ(0.5, spacing[0]);
  EXPECT_DOUBLE_EQ(0.8, spacing[1]);
  EXPECT_DOUBLE_EQ(1.5, spacing[2]);
  vtkDataArray* scalars = image->GetPointData()->GetScalars();
  ASSERT_NE(nullptr, scalars);
  EXPECT_EQ(VTK_SHORT, scalars->GetDataType());

  // The pose is the rotation alone.
  const double* pose = node->GetOutput()->GetAbsMatrix()->GetElements();
  const ShortImage::DirectionType direction = written->GetDirection();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // The matrix elements are stored row by row, four to a row, so pose[4 * r + c] is row r,
      // column c, and pose[4 * r + 3] is the translation.
      EXPECT_NEAR(direction[r][c], pose[4 * r + c], 1e-6);
    }
    // With no translation in the pose, the file's origin has to be in the image data's own origin.
    // The loop below proves that the two together give the right place.
    EXPECT_DOUBLE_EQ(0.0, pose[4 * r + 3]);
  }

  for (int k = 0; k < 5; ++k) {
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i < 4; ++i) {
        // The index along x runs fastest: voxel (1, 2, 3) is number (3 x 3 + 2) x 4 + 1 = 45.
        const vtkIdType id = (k * 3 + j) * 4 + i;
        ASSERT_EQ(Field(i, j, k), scalars->GetTuple1(id));
        double local[4] = { 0, 0, 0, 1 };
        // GetPoint includes the image's origin and spacing but not the pose. The fourth coordinate
        // stays 1 so that the matrix treats it as a point.
        image->GetPoint(id, local);
        double world[4];
        ruvoMatrix::MultiplyPoint(pose, local, world);
        ShortImage::PointType expected;
        // ITK's own answer for the same index is the reference, worked out from the image that was
        // written and not from the file.
        written->TransformIndexToPhysicalPoint(ShortImage::IndexType{ { i, j, k } }, expected);
        for (int c = 0; c < 3; ++c) {
          ASSERT_NEAR(expected[c], world[c], 1e-5) << i << " " << j << " " << k << " axis " << c;
        }
      }
    }
  }
}

// Every orientation by the MetaImage rule: voxel (i, j, k) lies at
// Offset + D (i sx, j sy, k sz), the columns of D being the TransformMatrix
// triples in turn (the direction of each index axis). The corners land
// there, where ITK's own reader puts them too; the pose is D alone and the
// Offset is not turned with the voxels.
TEST_F(ruvoOpImporterMetaImageTest, EveryOrientationPutsTheCornersWhereTheFormatSays)
{
  // One header's orientation and offset, with the results worked out by hand. The header text
  // lists the matrix column by column while d lists it row by row, so the two look transposed.
  struct Case
  {
    const char* name;
    const char* transform; // as the header writes it
    double d[3][3];        // the direction, row by row
    double offset[3];
    double last[3]; // where voxel (2, 1, 1) lies
  };
  // The triples (0, 1, 0), (-1, 0, 0) and (0, 0, 1) are the columns of D, which makes its first
  // row 0 -1 0. The x index therefore runs along +y and the y index along -x.
  const char* const quarter = "0 1 0 -1 0 0 0 0 1";
  // A rotation that mixes all three axes. For voxel (2, 1, 1) the steps are (1, 2, 1.5), so x is
  // 0.6 - 0.96 + 0.96 = 0.6 and z is 1.6 + 0.9 = 2.5.
  const char* const oblique = "0.6 0.8 0 -0.48 0.36 0.8 0.64 -0.48 0.6";
  // A mirror and not a rotation: its determinant is -1, and the pose has to keep it as it is.
  const char* const flip = "1 0 0 0 1 0 0 0 -1";
  const Case cases[] = {
    { "90 degrees about z",
      quarter,
      { { 0, -1, 0 }, { 1, 0, 0 }, { 0, 0, 1 } },
      { 0, 0, 0 },
      { -2, 1, 1.5 } },
    { "90 degrees about z, offset",
      quarter,
      { { 0, -1, 0 }, { 1, 0, 0 }, { 0, 0, 1 } },
      { 10, -20, 5 },
      { 8, -19, 6.5 } },
    { "oblique",
      oblique,
      { { 0.6, -0.48, 0.64 }, { 0.8, 0.36, -0.48 }, { 0, 0.8, 0.6 } },
      { 0, 0, 0 },
      { 0.6, 0.8, 2.5 } },
    { "oblique, offset",
      oblique,
      { { 0.6, -0.48, 0.64 }, { 0.8, 0.36, -0.48 }, { 0, 0.8, 0.6 } },
      { 10, -20, 5 },
      { 10.6, -19.2, 7.5 } },
    { "flip of z", flip, { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, -1 } }, { 0, 0, 0 }, { 1, 2, -1.5 } },
    { "flip of z, offset",
      flip,
      { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, -1 } },
      { 10, -20, 5 },
      { 11, -18, 3.5 } },
    { "180 degrees about x, offset",
      "1 0 0 0 -1 0 0 0 -1",
      { { 1, 0, 0 }, { 0, -1, 0 }, { 0, 0, -1 } },
      { 10, -20, 5 },
      { 11, -22, 3.5 } },
  };
  // These repeat DimSize and ElementSpacing of the header below and have to change together with
  // them.
  const int dims[3] = { 3, 2, 2 };
  const double spacing[3] = { 0.5, 2, 1.5 };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("turned.mha");
    {
      // Each case overwrites the same file. The block closes the stream, so all bytes are on disk
      // before ITK and the importer open it.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << "ObjectType = Image\nNDims = 3\nBinaryData = True\n"
             "BinaryDataByteOrderMSB = False\nCompressedData = False\nTransformMatrix = "
          << c.transform << "\nOffset = " << c.offset[0] << " " << c.offset[1] << " " << c.offset[2]
          << "\nCenterOfRotation = 0 0 0\nElementSpacing = 0.5 2 1.5\nDimSize = 3 2 2\n"
             "ElementType = MET_SHORT\nElementDataFile = LOCAL\n";
      for (int v = 0; v < 12; ++v) {
        // Turns the running number into an index with x fastest: v = 11 is voxel (2, 1, 1) with
        // the value 20 + 20 + 30 + 100 = 170.
        const std::int16_t value = static_cast<std::int16_t>(Field(v % 3, (v / 3) % 2, v / 6));
        // The low byte goes first, as the header's BinaryDataByteOrderMSB = False says, whatever
        // the byte order of the machine.
        out.put(static_cast<char>(value & 0xFF));
        out.put(static_cast<char>((value >> 8) & 0xFF));
      }
    }
    // A second, independent reading of the same file, so the rule coded below is itself checked
    // against ITK.
    auto reader = itk::ImageFileReader<ShortImage>::New();
    reader->SetImageIO(itk::MetaImageIO::New());
    reader->SetFileName(path);
    reader->Update();
    const ShortImage* itkImage = reader->GetOutput();

    ImporterPointer op = Importer(path);
    ASSERT_EQ(0, op->Import());
    ruvoVME* node = op->GetOutput();
    ASSERT_NE(nullptr, node);
    vtkImageData* image = vtkImageData::SafeDownCast(node->GetOutput()->GetVTKData());
    ASSERT_NE(nullptr, image);
    const double* pose = node->GetOutput()->GetAbsMatrix()->GetElements();
    for (int r = 0; r < 3; ++r) {
      for (int col = 0; col < 3; ++col) {
        EXPECT_NEAR(c.d[r][col], pose[4 * r + col], 1e-12) << r << " " << col;
      }
      // As the pose has no translation, the image origin has to be the Offset turned back by D.
      // For 90 degrees about z and Offset (10, -20, 5) that is (-20, -10, 5), which the pose turns
      // into (10, -20, 5) again.
      EXPECT_EQ(0.0, pose[4 * r + 3]);
    }
    for (int corner = 0; corner < 8; ++corner) {
      // Each bit of the corner number picks the low or the high end of one axis: corner 5 is voxel
      // (2, 0, 1), corner 7 is (2, 1, 1).
      const int index[3] = { corner & 1 ? dims[0] - 1 : 0,
                             corner & 2 ? dims[1] - 1 : 0,
                             corner & 4 ? dims[2] - 1 : 0 };
      double rule[3];
      for (int r = 0; r < 3; ++r) {
        // Starts at the Offset and adds one step for each index axis. For the z flip with an
        // offset, corner 7 gives (10 + 1, -20 + 2, 5 - 1.5) = (11, -18, 3.5).
        rule[r] = c.offset[r];
        for (int a = 0; a < 3; ++a) {
          rule[r] += c.d[r][a] * index[a] * spacing[a];
        }
      }
      ShortImage::PointType byItk;
      itkImage->TransformIndexToPhysicalPoint(
        ShortImage::IndexType{ { index[0], index[1], index[2] } }, byItk);
      const vtkIdType id = (index[2] * dims[1] + index[1]) * dims[0] + index[0];
      double local[4] = { 0, 0, 0, 1 };
      image->GetPoint(id, local);
      double world[4];
      ruvoMatrix::MultiplyPoint(pose, local, world);
      for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(testing::Message() << "voxel " << index[0] << " " << index[1] << " "
                                        << index[2] << ", axis " << r);
        EXPECT_NEAR(rule[r], byItk[r], 1e-9);
        EXPECT_NEAR(rule[r], world[r], 1e-9);
        // Corner 7 is the voxel whose place the table gives as a plain number. This check does not
        // depend on the formula above.
        if (corner == 7) {
          EXPECT_NEAR(c.last[r], world[r], 1e-9);
        }
      }
      EXPECT_EQ(Field(index[0], index[1], index[2]),
                image->GetPointData()->GetScalars()->GetTuple1(id));
    }
    // The node is taken out of the tree so that the next case starts from an empty root.
    m_Root->RemoveChild(node);
  }
}

TEST_F(ruvoOpImporterMetaImageTest, SingleSliceWithOffsetBecomesAnImageWithTextTags)
{
  // A header as a person or another program writes it, data in the file.
  const std::string path = Path("slice.mha");
  {
    std::ofstream out(path, std::ios::binary);
    out << "ObjectType = Image\n"
           "NDims = 3\n"
           "BinaryData = True\n"
           "BinaryDataByteOrderMSB = False\n"
           "CompressedData = False\n"
           "Offset = 1.5 -2 3\n"
           "ElementSpacing = 0.25 0.5 2\n"
           "DimSize = 3 2 1\n"
           "PatientName = Someone\n"
           "ElementType = MET_SHORT\n"
           "ElementDataFile = LOCAL\n";
    for (int v = 0; v < 6; ++v) {
      // The values run from 0 down to -500, so the sign has to survive. -100 is 0xFF9C and is
      // written as the bytes 9C FF.
      const std::int16_t value = static_cast<std::int16_t>(-100 * v);
      out.put(static_cast<char>(value & 0xFF));
      out.put(static_cast<char>((value >> 8) & 0xFF));
    }
  }
  ImporterPointer op = Importer(path);
  ASSERT_EQ(0, op->Import());
  ruvoVME* node = op->GetOutput();
  ASSERT_NE(nullptr, node);
  // A third dimension of 1 makes an image node where more slices make a gray volume.
  EXPECT_STREQ("ruvoVMEImage", node->GetTypeName());
  EXPECT_STREQ("slice", node->GetName());

  vtkImageData* image = vtkImageData::SafeDownCast(node->GetOutput()->GetVTKData());
  ASSERT_NE(nullptr, image);
  double origin[3], spacing[3];
  image->GetOrigin(origin);
  image->GetSpacing(spacing);
  // Without a TransformMatrix nothing is turned, so the image's origin is the Offset unchanged.
  EXPECT_DOUBLE_EQ(1.5, origin[0]);
  EXPECT_DOUBLE_EQ(-2.0, origin[1]);
  EXPECT_DOUBLE_EQ(3.0, origin[2]);
  EXPECT_DOUBLE_EQ(0.25, spacing[0]);
  EXPECT_DOUBLE_EQ(2.0, spacing[2]);
  for (int v = 0; v < 6; ++v) {
    EXPECT_EQ(-100.0 * v, image->GetPointData()->GetScalars()->GetTuple1(v));
  }

  ruvoTagArray* tags = node->GetTagArray();
  // PatientName is not one of the fields that describe the image. It is kept as a text tag under
  // its own key.
  const ruvoTagItem* patient = tags->GetTag("PatientName");
  ASSERT_NE(nullptr, patient);
  EXPECT_STREQ("Someone", patient->GetValue(0));
  EXPECT_EQ(RUVO_MISSING_TAG, patient->GetType());
  // This tag is not in the header; the importer adds it.
  const ruvoTagItem* nature = tags->GetTag("VME_NATURE");
  ASSERT_NE(nullptr, nature);
  EXPECT_STREQ("NATURAL", nature->GetValue(0));
}

TEST_F(ruvoOpImporterMetaImageTest, UnreadableFilesFailWithoutANode)
{
  const std::string garbage = Path("garbage.mha");
  // The unnamed stream is destroyed at the end of the statement, which writes and closes the file
  // before it is read.
  std::ofstream(garbage) << "this is not an image\n";
  // A header promising more voxels than the file holds.
  const std::string truncated = Path("truncated.mha");
  // 64 x 64 x 64 shorts need 524288 bytes, and three follow the header.
  std::ofstream(truncated) << "ObjectType = Image\nNDims = 3\nDimSize = 64 64 64\n"
                              "ElementType = MET_SHORT\nElementDataFile = LOCAL\nabc";
  // The third file is never written. All three cases must fail with the same message, whatever the
  // cause.
  for (const std::string& path : { garbage, truncated, Path("missing.mha") }) {
    SCOPED_TRACE(path);
    ImporterPointer op = Importer(path);
    const std::string printed =
      ExpectImportFails(*op, "Source\\Operations\\ruvoOpImporterMetaImage");
    EXPECT_NE(std::string::npos, printed.find("-----ERROR-----\nError reading mha/mhd file."));
  }
}

TEST_F(ruvoOpImporterMetaImageTest, SeparateDataFileIsReadWhenCompleteAndRefusedWhenShort)
{
  const std::string header = Path("pair.mhd");
  // The header promises 2 x 2 x 2 voxels of one byte, so eight bytes are complete and seven are
  // one too few.
  std::ofstream(header) << "ObjectType = Image\nNDims = 3\nDimSize = 2 2 2\n"
                           "ElementSpacing = 1 1 3\nElementType = MET_UCHAR\n"
                           "ElementDataFile = pair.raw\n";
  // The complete file comes first, and its node is removed again. The short one can then be
  // checked to have left the root without children.
  for (const int bytes : { 8, 7 }) {
    SCOPED_TRACE(bytes);
    {
      // Truncating matters in the second pass: without it the eighth byte of the first pass would
      // remain and the file would not be short.
      std::ofstream raw(Path("pair.raw"), std::ios::binary | std::ios::trunc);
      for (int v = 0; v < bytes; ++v) {
        raw.put(static_cast<char>(10 * v));
      }
    }
    // Holds back what the import prints, which includes the error of the short file. Each capture
    // has to be ended before the next begins.
    testing::internal::CaptureStdout();
    ImporterPointer op = Importer(header);
    const int result = op->Import();
    testing::internal::GetCapturedStdout();
    if (bytes == 8) {
      ASSERT_EQ(0, result);
      vtkImageData* image = vtkImageData::SafeDownCast(op->GetOutput()->GetOutput()->GetVTKData());
      ASSERT_NE(nullptr, image);
      // The last voxel, number 7, holds 10 x 7 = 70, so the data were read to the end.
      EXPECT_EQ(70.0, image->GetPointData()->GetScalars()->GetTuple1(7));
      EXPECT_STREQ("pair", op->GetOutput()->GetName());
      m_Root->RemoveChild(op->GetOutput());
    } else {
      EXPECT_EQ(1, result);
      EXPECT_EQ(nullptr, op->GetOutput());
      EXPECT_EQ(0, m_Root->GetNumberOfChildren());
    }
  }
}

TEST_F(ruvoOpImporterMetaImageTest, MalformedHeadersFailBeforeTheLibraryReadsThem)
{
  // The forms of headers that made the library overrun its buffers or leak:
  // no dimensions, a line that is not "Key = Value", binary bytes in a
  // line, a flag without a value or with numbers, a data file name with a
  // byte the folder lacks.
  const std::string raw(12, '\x05');
  const std::string tail =
    "DimSize = 3 2 2\nElementType = MET_SHORT\nElementDataFile = image.raw\n";
  // The header with zero bytes is built with an explicit length, because a string made from a
  // plain literal would end at the first of them.
  const std::string headers[] = {
    "ObjectType = Image\nNDims = 0\nBinary!ata = True\n" + tail,
    "ObjectType = Image\nNDims = 3\nBinMET_UIN image.raw\n" + tail,
    std::string("ObjectType = Image\nNDims = 3\nND\0\0\0\0ims = 3\n", 39) + tail,
    "ObjectType = Image\nNDims = 3\nBinaryData = \nElementSpacing = 8.5 0.5 1\n" + tail,
    "ObjectType = Image\nNDims = 3\nBinaryData= 8.5 0.5 1\n" + tail,
    "ObjectType = Image\nNDims = 3\nBinaryData =MET_UINT Trueta = False\n" + tail,
    "ObjectType = Image\nNDims = 3\nTransformMatrix = 1 0 0 0 1 0 0\n" + tail,
    "ObjectType = Image\nNDims = 3\nDimSize = 3 1 2\nElementType = MET_SHORT\n"
    "ElementDataFile = imag\xa4.raw\n",
  };
  std::ofstream(Path("image.raw"), std::ios::binary) << raw;
  for (const std::string& header : headers) {
    SCOPED_TRACE(header);
    const std::string path = Path("image.mha");
    // Binary mode writes the odd bytes unchanged, and truncating removes what is left of a longer
    // header from the pass before.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << header;
    ImporterPointer op = Importer(path);
    const std::string printed =
      ExpectImportFails(*op, "Source\\Operations\\ruvoOpImporterMetaImage");
    EXPECT_NE(std::string::npos, printed.find("-----ERROR-----\nError reading mha/mhd file."));
  }
}

namespace {

// One element type: its size, whether it is signed or a real type, and
// twelve values written to a 3 x 2 x 2 volume (the type's ends among them).
struct ElementCase
{
  const char* Type;
  int Bytes;
  bool Signed;
  bool Real;
  // Has to hold twelve values, one for each voxel of the 3 x 2 x 2 volume: ten given in the table
  // and two added by Ends.
  std::vector<double> Values;
};

// The type's lowest and highest values (for 64-bit integers the highest a
// double holds exactly).
template<class T>
std::vector<double> Ends(std::vector<double> values)
{
  double highest = static_cast<double>(std::numeric_limits<T>::max());
  if (std::numeric_limits<T>::is_integer && sizeof(T) == 8) {
    // The highest 64-bit value rounds up to 2^63 or 2^64 as a double, which no longer fits the
    // type when cast back. The next double below does: 2^63 - 1024 or 2^64 - 2048.
    highest = std::nextafter(highest, 0.0);
  }
  // lowest() and not min(): for the real types min() is the smallest positive value.
  values.push_back(static_cast<double>(std::numeric_limits<T>::lowest()));
  values.push_back(highest);
  return values;
}

// Ten values small enough for one byte, so both lists serve every integer width. The signed list
// stays within -100 to 34.
const std::vector<double> kIntegers = { 0, 1, 2, 3, 5, 8, 13, 21, 34, 100 };
const std::vector<double> kSigned = { 0, -1, 2, -3, 5, -8, 13, -21, 34, -100 };

// Has to stay below the two lists it uses, since objects in one source file are initialised in
// order. The value 16777217 is 2^24 + 1, which a float cannot hold, so integers that pass through
// float would be noticed.
const ElementCase kElementCases[] = {
  { "MET_CHAR", 1, true, false, Ends<std::int8_t>(kSigned) },
  { "MET_UCHAR", 1, false, false, Ends<std::uint8_t>(kIntegers) },
  { "MET_SHORT", 2, true, false, Ends<std::int16_t>(kSigned) },
  { "MET_USHORT", 2, false, false, Ends<std::uint16_t>(kIntegers) },
  { "MET_INT",
    4,
    true,
    false,
    Ends<std::int32_t>({ 0, -1, 16777217, -16777219, 5, 6, 7, 8, 9, 10 }) },
  { "MET_UINT", 4, false, false, Ends<std::uint32_t>({ 0, 1, 16777217, 3, 4, 5, 6, 7, 8, 9 }) },
  { "MET_LONG", 4, true, false, Ends<std::int32_t>(kSigned) },
  { "MET_ULONG", 4, false, false, Ends<std::uint32_t>(kIntegers) },
  { "MET_LONG_LONG",
    8,
    true,
    false,
    Ends<std::int64_t>({ 0, -1, 9007199254740992.0, 3, 4, 5, 6, 7, 8, 9 }) },
  { "MET_ULONG_LONG", 8, false, false, Ends<std::uint64_t>(kIntegers) },
  { "MET_FLOAT", 4, true, true, Ends<float>({ 0, -1, 0.5, double(0.1f), -1e-30f, 5, 6, 7, 8, 9 }) },
  // 0.1 and 1 + 2^-40 are not floats: a round trip through float changes them.
  { "MET_DOUBLE",
    8,
    true,
    true,
    Ends<double>({ 0, -1, 0.1, 1.0 + std::ldexp(1.0, -40), 1e300, -1e-300, 6, 7, 8, 9 }) },
};

// `bytes` deflated as MetaIO's compressed data are (zlib), empty when
// zlib fails.
std::string Deflate(const std::string& bytes)
{
  // compressBound gives the largest size the result can have. The length goes in as the room
  // available and comes back as the bytes used, to which the string is then cut.
  std::string deflated(compressBound(bytes.size()), '\0');
  uLongf length = deflated.size();
  if (compress2(reinterpret_cast<Bytef*>(&deflated[0]),
                &length,
                reinterpret_cast<const Bytef*>(bytes.data()),
                bytes.size(),
                Z_BEST_COMPRESSION) != Z_OK) {
    return std::string();
  }
  deflated.resize(length);
  return deflated;
}

// The bytes of `value` as the element type, most significant first when
// `msb`.
std::string Encode(const ElementCase& type, double value, bool msb)
{
  // Long enough for the widest type; narrower ones use the first bytes only.
  unsigned char bytes[8] = {};
  if (type.Real && type.Bytes == 4) {
    const float f = static_cast<float>(value);
    std::memcpy(bytes, &f, 4);
  } else if (type.Real) {
    // The real types are copied in the machine's own byte order, which the reversal below takes to
    // be least significant first.
    std::memcpy(bytes, &value, 8);
  } else {
    // A negative value goes through the signed type first, since casting a negative double
    // straight to an unsigned type is undefined. The low bytes are then right for any width: -3 as
    // MET_SHORT gives FD FF, or FF FD when msb is set.
    const std::uint64_t bits = type.Signed
                                 ? static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                                 : static_cast<std::uint64_t>(value);
    for (int b = 0; b < 8; ++b) {
      // Shifting puts the lowest byte first on any machine.
      bytes[b] = static_cast<unsigned char>(bits >> (8 * b));
    }
  }
  std::string text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(type.Bytes));
  if (msb) {
    text.assign(text.rbegin(), text.rend());
  }
  return text;
}

} // namespace

// Twelve types, raw and deflated, in both byte orders, make 48 files. Each is written by hand so
// that the expected values do not come from the library under the importer.
TEST_F(ruvoOpImporterMetaImageTest, EveryElementTypeIsKeptWithTheValuesWritten)
{
  for (const ElementCase& type : kElementCases) {
    for (const bool compressed : { false, true }) {
      for (const bool msb : { false, true }) {
        SCOPED_TRACE(std::string(type.Type) + (compressed ? " deflated" : " raw") +
                     (msb ? " MSB" : " LSB"));
        std::string voxels;
        for (const double value : type.Values) {
          voxels += Encode(type, value, msb);
        }
        std::string header = std::string("ObjectType = Image\nNDims = 3\nBinaryData = True\n") +
                             "BinaryDataByteOrderMSB = " + (msb ? "True" : "False") + "\n" +
                             "CompressedData = " + (compressed ? "True" : "False") + "\n";
        if (compressed) {
          // The byte order is applied before deflating. CompressedDataSize has to be the deflated
          // length, so it is added only afterwards.
          voxels = Deflate(voxels);
          ASSERT_FALSE(voxels.empty());
          header += "CompressedDataSize = " + std::to_string(voxels.size()) + "\n";
        }
        header += "Offset = 1.5 -2 3\nElementSpacing = 0.5 0.25 2\nDimSize = 3 2 2\n"
                  "ElementType = " +
                  std::string(type.Type) + "\nElementDataFile = LOCAL\n";
        const std::string path = Path("types.mha");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << header << voxels;

        ImporterPointer op = Importer(path);
        ASSERT_EQ(0, op->Import());
        ruvoVME* node = op->GetOutput();
        ASSERT_NE(nullptr, node);
        EXPECT_STREQ("ruvoVMEVolumeGray", node->GetTypeName());
        vtkImageData* image = vtkImageData::SafeDownCast(node->GetOutput()->GetVTKData());
        ASSERT_NE(nullptr, image);
        int dims[3];
        double origin[3], spacing[3];
        image->GetDimensions(dims);
        image->GetOrigin(origin);
        image->GetSpacing(spacing);
        EXPECT_EQ(3, dims[0]);
        EXPECT_EQ(2, dims[1]);
        EXPECT_EQ(2, dims[2]);
        EXPECT_EQ(1.5, origin[0]);
        EXPECT_EQ(-2.0, origin[1]);
        EXPECT_EQ(3.0, origin[2]);
        EXPECT_EQ(0.5, spacing[0]);
        EXPECT_EQ(0.25, spacing[1]);
        EXPECT_EQ(2.0, spacing[2]);

        vtkDataArray* scalars = image->GetPointData()->GetScalars();
        ASSERT_NE(nullptr, scalars);
        // Size, sign and real or integer are checked and not the exact VTK type, because several
        // VTK integer types can share one size.
        EXPECT_EQ(type.Bytes, scalars->GetDataTypeSize());
        EXPECT_EQ(type.Real,
                  scalars->GetDataType() == VTK_FLOAT || scalars->GetDataType() == VTK_DOUBLE);
        EXPECT_EQ(type.Signed, scalars->GetDataTypeMin() < 0.0);
        ASSERT_EQ(12, scalars->GetNumberOfTuples());
        for (vtkIdType v = 0; v < 12; ++v) {
          // Components come back as doubles. The table holds only values that a double and the
          // element type both represent exactly, so equality is the right test.
          EXPECT_EQ(type.Values[static_cast<std::size_t>(v)], scalars->GetComponent(v, 0)) << v;
        }
        m_Root->RemoveChild(node);
      }
    }
  }
}

namespace {

// Voxels of an odd-sized volume laid out as a file of one kind: after the
// header, in a data file beside it, behind a HeaderSize prefix, at the end
// of a longer data file (HeaderSize -1), or deflated.
enum class Layout
{
  Local,
  DataFile,
  Prefix,
  AtEnd,
  Deflated
};

struct RawCase
{
  // Has to be one of the names that ReadByITK below tells apart.
  const char* Type;
  int Bytes;
  bool Msb;
  Layout Where;
};

// Each layout occurs at least once, and one-byte, two-byte, four-byte and eight-byte types are all
// among the cases.
const RawCase kRawCases[] = {
  { "MET_UCHAR", 1, false, Layout::Local },   { "MET_SHORT", 2, false, Layout::Local },
  { "MET_SHORT", 2, true, Layout::Local },    { "MET_FLOAT", 4, false, Layout::DataFile },
  { "MET_DOUBLE", 8, true, Layout::Prefix },  { "MET_USHORT", 2, false, Layout::AtEnd },
  { "MET_SHORT", 2, false, Layout::Deflated }
};

// The voxels as ITK's own reader hands them over, as bytes.
template<class T>
std::string ReadByITK(const std::string& path)
{
  using Image = itk::Image<T, 3>;
  // The pixel type is the file's own element type, so ITK converts no values and its buffer can be
  // compared byte for byte.
  auto reader = itk::ImageFileReader<Image>::New();
  reader->SetImageIO(itk::MetaImageIO::New());
  reader->SetFileName(path);
  reader->Update();
  const Image* image = reader->GetOutput();
  const std::size_t count = image->GetLargestPossibleRegion().GetNumberOfPixels();
  // The bytes are copied because the image goes away with the reader when the function returns.
  return std::string(reinterpret_cast<const char*>(image->GetBufferPointer()), count * sizeof(T));
}

std::string ReadByITK(const RawCase& type, const std::string& path)
{
  const std::string name = type.Type;
  if (name == "MET_UCHAR") {
    return ReadByITK<unsigned char>(path);
  }
  if (name == "MET_SHORT") {
    return ReadByITK<short>(path);
  }
  if (name == "MET_USHORT") {
    return ReadByITK<unsigned short>(path);
  }
  if (name == "MET_FLOAT") {
    return ReadByITK<float>(path);
  }
  // Any other name is read as double. A new type in the table needs a branch of its own above, or
  // the size check in the test fails.
  return ReadByITK<double>(path);
}

} // namespace

TEST_F(ruvoOpImporterMetaImageTest, RawVoxelsReadInPiecesOnAnyThreadCountMatchTheLibrary)
{
  // 7 x 5 x 3 voxels of every byte pattern (NaN payloads included), read
  // whole, in pieces of one element, and in pieces that are no multiple of
  // a huge page, on one thread and on several.
  const int dims[3] = { 7, 5, 3 };
  // 105 voxels, an odd number, which cannot be split evenly among eight threads.
  const int count = dims[0] * dims[1] * dims[2];
  // A chunk of 0 stands for the importer's own choice, and it is also the value put back after
  // each import.
  const struct
  {
    int Threads;
    std::size_t Chunk;
  } settings[] = { { 1, 0 }, { 8, 0 }, { 8, 1 }, { 3, 40 }, { 8, 24 } };
  for (const RawCase& type : kRawCases) {
    std::string voxels;
    // The fixed start makes the bytes the same on every run, so a failure can be repeated. The
    // unsigned arithmetic wraps at 32 bits by definition.
    std::uint32_t state = 12345;
    for (int i = 0; i < count * type.Bytes; ++i) {
      state = state * 1103515245u + 12345u;
      // Takes bits 23 to 30 of the state, since the low bits of such a generator repeat after a
      // few steps.
      voxels.push_back(static_cast<char>(state >> 23));
    }
    std::string header = std::string("ObjectType = Image\nNDims = 3\nBinaryData = True\n") +
                         "BinaryDataByteOrderMSB = " + (type.Msb ? "True" : "False") + "\n";
    std::string data = voxels;
    if (type.Where == Layout::Deflated) {
      // Only the data written are deflated; the expected bytes are still the plain voxels.
      data = Deflate(voxels);
      ASSERT_FALSE(data.empty());
      header += "CompressedData = True\nCompressedDataSize = " + std::to_string(data.size()) + "\n";
    }
    if (type.Where == Layout::Prefix) {
      header += "HeaderSize = 13\n";
      // Thirteen bytes are no multiple of the eight-byte element, so the voxels start at an
      // unaligned place in the file.
      data = std::string(13, '\x7f') + data;
    } else if (type.Where == Layout::AtEnd) {
      header += "HeaderSize = -1\n";
      // With HeaderSize -1 the start is counted back from the end: 29 + 210 bytes make 239, less
      // 105 x 2, which gives 29. A reader that started at 0 would return the filler.
      data = std::string(29, '\x01') + data;
    }
    header += "DimSize = 7 5 3\nElementType = " + std::string(type.Type) + "\nElementDataFile = ";
    const bool beside =
      type.Where == Layout::DataFile || type.Where == Layout::Prefix || type.Where == Layout::AtEnd;
    const std::string path = Path(beside ? "raw.mhd" : "raw.mha");
    if (beside) {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << header << "raw.raw\n";
      std::ofstream(Path("raw.raw"), std::ios::binary | std::ios::trunc) << data;
    } else {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << header << "LOCAL\n" << data;
    }
    // Read once for each file, before the thread and chunk settings are changed, and then used for
    // all five settings.
    const std::string expected = ReadByITK(type, path);
    ASSERT_EQ(static_cast<std::size_t>(count * type.Bytes), expected.size());

    for (const auto& setting : settings) {
      SCOPED_TRACE(std::string(type.Type) + (type.Msb ? " MSB" : " LSB") + " layout " +
                   std::to_string(static_cast<int>(type.Where)) + ", " +
                   std::to_string(setting.Threads) + " threads, pieces of " +
                   std::to_string(setting.Chunk));
      // Both settings are static and outlive the importer. They are put back straight after Import
      // and before the first assertion, because a failed assertion would leave the test with them
      // still changed.
      ruvoThreads::SetCountForTesting(setting.Threads);
      ruvoOpImporterMetaImage::SetReadChunkForTesting(setting.Chunk);
      ImporterPointer op = Importer(path);
      const int result = op->Import();
      ruvoThreads::SetCountForTesting(0);
      ruvoOpImporterMetaImage::SetReadChunkForTesting(0);
      ASSERT_EQ(0, result);
      ASSERT_NE(nullptr, op->GetOutput());
      vtkImageData* image = vtkImageData::SafeDownCast(op->GetOutput()->GetOutput()->GetVTKData());
      ASSERT_NE(nullptr, image);
      vtkDataArray* scalars = image->GetPointData()->GetScalars();
      ASSERT_NE(nullptr, scalars);
      ASSERT_EQ(count, scalars->GetNumberOfTuples());
      ASSERT_EQ(type.Bytes, scalars->GetDataTypeSize());
      // Compared as bytes, because a NaN is not equal to itself as a number. The length is given
      // so that zero bytes do not end the string.
      const std::string read(static_cast<const char*>(scalars->GetVoidPointer(0)), expected.size());
      // A plain true or false keeps binary data out of the failure message; the trace above names
      // the case.
      EXPECT_TRUE(read == expected);
      m_Root->RemoveChild(op->GetOutput());
    }
  }
}
