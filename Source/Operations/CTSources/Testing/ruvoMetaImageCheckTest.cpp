// The MetaImage header check: files ITK writes pass (and import), every
// malformed header is refused with a reason before ITK reads it.

#include "ruvoMetaImageCheck.h"
#include "ruvoOpImporterMetaImage.h"

#include "ruvoImporterTestSupport.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <itkImage.h>
#include <itkImageFileWriter.h>
#include <itkImageRegionIterator.h>
#include <itkMetaDataObject.h>
#include <itkMetaImageIO.h>
#include <itkRGBPixel.h>
#include <itkVector.h>

#include <fstream>
#include <string>

namespace {

// Tries the MetaImage header check from both sides: files that must pass are also imported, and
// malformed ones must be refused with a fitting reason. The check returns 0 for a sound file and 1
// with a reason text for a refused one. Sound files come from ITK's own writer or are written by
// hand; malformed ones are mostly made by a single edit of one small header that is first shown to
// pass. The last test keeps the header's image fixed and varies HeaderSize against the length of a
// separate data file. Files go into the fixture's folder, and the imports share its root node.
class ruvoMetaImageCheckTest : public ruvoImporterTestFixture
{
protected:
  ruvoMetaImageCheckTest()
    : ruvoImporterTestFixture("mhacheck")
  {
  }

  // An image of the pixel type and dimension written by ITK, with a text
  // entry in its dictionary; compressed or not, in one file or two.
  template<class Pixel, unsigned Dimension>
  std::string WriteWithItk(const std::string& name, bool compressed)
  {
    using Image = itk::Image<Pixel, Dimension>;
    auto image = Image::New();
    typename Image::SizeType size;
    size.Fill(3);
    // The first axis differs from the others: 5 x 3 x 3 in three dimensions, 5 x 3 in two, and
    // just 5 in one.
    size[0] = 5;
    image->SetRegions(typename Image::RegionType(size));
    image->Allocate();
    // Needs the buffer from Allocate. For RGB and vector pixels, Pixel(7) sets each component to
    // 7.
    image->FillBuffer(Pixel(7));
    typename Image::SpacingType spacing;
    spacing.Fill(0.5);
    image->SetSpacing(spacing);
    // Puts a key into the header that is not one of MetaImage's own, which the check has to let
    // through.
    itk::EncapsulateMetaData<std::string>(image->GetMetaDataDictionary(), "PatientName", "Someone");
    const std::string path = Path(name);
    auto writer = itk::ImageFileWriter<Image>::New();
    // Chosen explicitly, so the format does not depend on ITK's lookup by file extension.
    writer->SetImageIO(itk::MetaImageIO::New());
    // The extension decides the layout: ".mha" holds header and voxels together, ".mhd" has its
    // data in a second file beside it.
    writer->SetFileName(path);
    writer->SetInput(image);
    writer->SetUseCompression(compressed);
    // Writing happens here; ITK throws if it fails, which ends the test before a path is returned.
    writer->Update();
    return path;
  }

  void ExpectPassesAndImports(const std::string& path)
  {
    std::string reason;
    // The reason is printed on failure, so a sound file that is refused tells which rule stopped
    // it.
    EXPECT_EQ(0, ruvoCheckMetaImageFile(path.c_str(), reason)) << reason;
    ImporterPointer op(new ruvoOpImporterMetaImage());
    op->SetTestMode(true);
    op->SetInput(m_Root.GetPointer());
    op->SetFileName(path.c_str());
    EXPECT_EQ(0, op->Import());
    EXPECT_NE(nullptr, op->GetOutput());
    // Empties the shared root for the next file; ExpectPassesAndIsRefused counts on finding no
    // children after its import.
    m_Root->RemoveAllChildren();
  }

  // Sound, but of more than one channel per voxel: the import refuses it,
  // naming the count.
  void ExpectPassesAndIsRefused(const std::string& path, const std::string& reason)
  {
    std::string problem;
    // The check has to accept the file, so that the refusal below is known to come from the
    // importer.
    EXPECT_EQ(0, ruvoCheckMetaImageFile(path.c_str(), problem)) << problem;
    ImporterPointer op(new ruvoOpImporterMetaImage());
    op->SetTestMode(true);
    op->SetInput(m_Root.GetPointer());
    op->SetFileName(path.c_str());
    ruvoTestLog log;
    // Captures just the import; GetCapturedStdout must follow, since googletest allows one capture
    // at a time.
    testing::internal::CaptureStdout();
    EXPECT_EQ(1, op->Import());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("-----ERROR-----\nError reading mha/mhd file."));
    // A refused import must leave nothing behind: no output, and no node under the root.
    EXPECT_EQ(nullptr, op->GetOutput());
    EXPECT_EQ(0, m_Root->GetNumberOfChildren());
    // The whole message is compared, with the path and the channel count, so a change of wording
    // in the importer has to be made here too.
    EXPECT_TRUE(log.Contains("Cannot read image file: " + path + "\n" + reason +
                             ": an image of more than one channel per voxel is not supported as "
                             "CT values\n"))
      << log.Text();
  }

  using ImporterPointer = ruvoImporterTestPointer<ruvoOpImporterMetaImage>;
};

// A header of a 3 x 2 x 1 short image with its 12 bytes of voxels after it.
const char* const kLocalHeader = "ObjectType = Image\n"
                                 "NDims = 3\n"
                                 "DimSize = 3 2 1\n"
                                 "ElementType = MET_SHORT\n"
                                 "ElementDataFile = LOCAL\n";
const std::string kVoxels(12, '\x01');

} // namespace

TEST_F(ruvoMetaImageCheckTest, FilesItkWritesPassAndImport)
{
  // The calls vary pixel type, dimension from 1 to 3, compression and one file against two, since
  // each changes the header that ITK writes.
  ExpectPassesAndImports(WriteWithItk<short, 3>("short.mha", false));
  ExpectPassesAndImports(WriteWithItk<short, 3>("short_zip.mha", true));
  ExpectPassesAndImports(WriteWithItk<unsigned char, 2>("uchar2d.mha", false));
  ExpectPassesAndImports(WriteWithItk<double, 3>("double_zip.mha", true));
  ExpectPassesAndImports(WriteWithItk<float, 3>("pair.mhd", false));
  ExpectPassesAndImports(WriteWithItk<float, 3>("pair_zip.mhd", true));
  ExpectPassesAndImports(WriteWithItk<long long, 3>("int64.mha", false));
  ExpectPassesAndImports(WriteWithItk<unsigned int, 1>("line.mha", false));
  ExpectPassesAndIsRefused(WriteWithItk<itk::RGBPixel<unsigned char>, 3>("rgb.mha", false),
                           "The image has 3 channels (ElementNumberOfChannels 3)");
  ExpectPassesAndIsRefused(WriteWithItk<itk::Vector<float, 2>, 3>("vector.mha", true),
                           "The image has 2 channels (ElementNumberOfChannels 2)");

  // Written by hand: CRLF lines, every known key, the data beside the header.
  std::ofstream(Path("hand.raw"), std::ios::binary) << std::string(6, '\x02');
  // DimSize 3 2 of one-byte voxels makes 6 bytes, the length of hand.raw. The values also try a
  // sign (+2), an exponent (1e-1) and a negative ID. Each stream is a temporary that closes at the
  // end of its statement, so both files are complete before the check opens them.
  std::ofstream(Path("hand.mhd"), std::ios::binary)
    << "ObjectType = Image\r\nObjectSubType = CT\r\nName = knee\r\nComment = left\r\n"
       "ID = 1\r\nParentID = -1\r\nColor = 1 0 0 1\r\nAcquisitionDate = 2020.01.02\r\n"
       "Modality = MET_MOD_CT\r\nNDims = 2\r\nDimSize = 3 2\r\nElementSpacing = 0.5 1e-1\r\n"
       "ElementSize = 0.5 0.1\r\nOrigin = -1.5 +2\r\nOrientation = 0 1 1 0\r\n"
       "CenterOfRotation = 0 0\r\nAnatomicalOrientation = RA\r\nDistanceUnits = mm\r\n"
       "ElementNumberOfChannels = 1\r\nBinaryData = True\r\nElementByteOrderMSB = False\r\n"
       "CompressedData = False\r\nHeaderSize = 0\r\nElementMin = 0\r\nElementMax = 255\r\n"
       "ElementType = MET_UCHAR\r\nElementDataFile = hand.raw\r\n";
  ExpectPassesAndImports(Path("hand.mhd"));
}

TEST_F(ruvoMetaImageCheckTest, MalformedHeadersAreRefusedWithAReason)
{
  struct Case
  {
    const char* Name;
    // A std::string and not a pointer, because one case contains a NUL; its literal is given with
    // the length 6, or it would end after "ND".
    std::string Header; // the whole ".mha" file
    // Kept to a fragment that identifies the rule, so that the rest of the wording may change.
    const char* Reason; // part of the reason
  };
  const std::string base = kLocalHeader;
  // Edits the first occurrence of `from` and appends the 12 voxel bytes, so the data stays right
  // and just the header is wrong. `from` must occur in the base header: otherwise find gives npos
  // and std::string::replace throws.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string text = base;
    text.replace(text.find(from), from.size(), to);
    return text + kVoxels;
  };
  // Cases that concern the data length build on `base` directly: 11 bytes are one too few, 13 one
  // too many. Three sizes of 2147483647 multiply to about 1e28 voxels, more than 64 bits can
  // count. The case of 1000 x 1000 x 1000 shorts claims 2,000,000,000 bytes out of 12 compressed
  // ones. A CompressedDataSize of 13 is one more than the 12 bytes that follow the header.
  const Case cases[] = {
    { "not a header", "this is not an image\n", "not a \"Key = Value\" line" },
    { "empty file", "", "without ElementDataFile" },
    { "no ElementDataFile", "ObjectType = Image\nNDims = 3\n", "without ElementDataFile" },
    { "NUL in a line", replace("NDims", std::string("ND\0ims", 6)), "NUL byte" },
    { "control character", replace("= Image", "= Im\x01ge"), "control character" },
    { "long line",
      replace("ObjectType", "Comment = " + std::string(2000, 'x') + "\nObjectType"),
      "longer than" },
    { "long text field",
      replace("ObjectType", "Comment = " + std::string(300, 'x') + "\nObjectType"),
      "Comment is longer" },
    { "line without =", replace("NDims = 3", "NDims 3"), "not a \"Key = Value\"" },
    { "key with a blank", replace("NDims", "Binary Data = True\nNDims"), "is not a key" },
    { "key in other case", replace("NDims", "ndims"), "is spelt NDims" },
    { "key twice", replace("NDims = 3\n", "NDims = 3\nNDims = 3\n"), "given twice" },
    { "text key twice", replace("NDims", "PatientName = a\nPatientName = b\nNDims"), "twice" },
    { "synonyms",
      replace("NDims = 3\n", "NDims = 3\nOffset = 0 0 0\nOrigin = 0 0 0\n"),
      "synonym" },
    { "no ObjectType", replace("ObjectType = Image\n", ""), "No ObjectType" },
    { "other object", replace("= Image", "= Tube"), "not Image" },
    { "NDims 0", replace("NDims = 3", "NDims = 0"), "NDims must be" },
    { "NDims 4", replace("NDims = 3", "NDims = 4"), "NDims must be" },
    { "NDims text", replace("NDims = 3", "NDims = three"), "NDims must be" },
    { "DimSize before NDims",
      "ObjectType = Image\nDimSize = 3 2 1\nNDims = 3\nElementType = MET_SHORT\n"
      "ElementDataFile = LOCAL\n" +
        kVoxels,
      "before NDims" },
    { "DimSize short", replace("3 2 1", "3 2"), "DimSize needs 3" },
    { "DimSize zero", replace("3 2 1", "3 0 1"), "not a positive size" },
    { "DimSize negative", replace("3 2 1", "3 -2 1"), "not a positive size" },
    { "DimSize fraction", replace("3 2 1", "3 2.5 1"), "not a positive size" },
    { "DimSize overflow", replace("3 2 1", "2147483647 2147483647 2147483647"), "more voxels" },
    { "no DimSize", replace("DimSize = 3 2 1\n", ""), "No DimSize" },
    { "spacing count",
      replace("NDims = 3\n", "NDims = 3\nElementSpacing = 1 1\n"),
      "ElementSpacing needs 3" },
    { "spacing not finite",
      replace("NDims = 3\n", "NDims = 3\nElementSpacing = 1 nan 1\n"),
      "finite" },
    { "spacing as text", replace("NDims = 3\n", "NDims = 3\nElementSize = 1 1 1x\n"), "finite" },
    { "spacing with two signs",
      replace("NDims = 3\n", "NDims = 3\nElementSpacing = 1 +-1 1\n"),
      "finite" },
    { "offset huge", replace("NDims = 3\n", "NDims = 3\nPosition = 1e999 0 0\n"), "finite" },
    { "matrix count", replace("NDims = 3\n", "NDims = 3\nTransformMatrix = 1 0 0 1\n"), "needs 9" },
    { "orientation",
      replace("NDims = 3\n", "NDims = 3\nAnatomicalOrientation = RAIX\n"),
      "letters" },
    { "element type", replace("MET_SHORT", "MET_STRING"), "not read" },
    { "array element type", replace("MET_SHORT", "MET_SHORT_ARRAY"), "not read" },
    { "no element type", replace("ElementType = MET_SHORT\n", ""), "No ElementType" },
    { "channels", replace("NDims = 3\n", "NDims = 3\nElementNumberOfChannels = 5\n"), "1 to 4" },
    { "ASCII data", replace("NDims = 3\n", "NDims = 3\nBinaryData = False\n"), "Text" },
    { "empty flag", replace("NDims = 3\n", "NDims = 3\nBinaryData = \n"), "True or False" },
    { "numbers as flag",
      replace("NDims = 3\n", "NDims = 3\nBinaryData = 8.5 0.5 1\n"),
      "True or False" },
    { "modality", replace("NDims = 3\n", "NDims = 3\nModality = MET_MOD_XX\n"), "unknown" },
    { "integer ID", replace("NDims = 3\n", "NDims = 3\nID = 1.5\n"), "integer" },
    { "short data", base + kVoxels.substr(1), "holds 11 bytes of voxels, its header announces 12" },
    { "long data", base + kVoxels + "x", "holds 13 bytes" },
    { "HeaderSize with LOCAL",
      replace("NDims = 3\n", "NDims = 3\nHeaderSize = 2\n"),
      "HeaderSize" },
    { "compressed without size",
      replace("NDims = 3\n", "NDims = 3\nCompressedData = True\n"),
      "without CompressedDataSize" },
    { "compressed size beyond the file",
      replace("NDims = 3\n", "NDims = 3\nCompressedData = True\nCompressedDataSize = 13\n"),
      "CompressedDataSize is 13" },
    { "compressed size zero",
      replace("NDims = 3\n", "NDims = 3\nCompressedData = True\nCompressedDataSize = 0\n"),
      "positive" },
    { "compressed bomb",
      replace("3 2 1", "1000 1000 1000\nCompressedData = True\nCompressedDataSize = 12"),
      "compressed data can hold" },
    { "list of files", replace("LOCAL", "LIST"), "Lists" },
    { "numbered files", replace("LOCAL", "image%03d.raw 1 3 1"), "Numbered" },
    { "folder part", replace("LOCAL", "../image.raw"), "plain file name" },
    { "absolute path", replace("LOCAL", "/etc/passwd"), "plain file name" },
    { "dot dot", replace("LOCAL", ".."), "plain file name" },
    { "missing data file",
      "ObjectType = Image\nNDims = 1\nDimSize = 1\nElementType = MET_UCHAR\n"
      "ElementDataFile = nothing.raw\n",
      "Cannot open the data file" },
    { "empty data file name", replace("= LOCAL", "="), "names no file" },
    { "key after the data file",
      replace("LOCAL", "image.raw\nDimSize = 1 1 1"),
      "must be the last" },
  };
  // Exists with the right 12 bytes, so the case with a key after the data file fails for that key
  // and not for a missing or short file.
  std::ofstream(Path("image.raw"), std::ios::binary) << kVoxels;
  {
    // The unedited header has to pass first; otherwise the refusals below could all stem from a
    // fault in the base.
    std::ofstream(Path("base.mha"), std::ios::binary) << base + kVoxels;
    std::string reason;
    ASSERT_EQ(0, ruvoCheckMetaImageFile(Path("base.mha").c_str(), reason)) << reason;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Path("case.mha");
    // Every case reuses one file name, so the old content is truncated. Binary mode and the
    // string's own length bring NUL and control characters to disk unchanged.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.Header;
    // New for each case, so a reason left by the case before cannot satisfy the search.
    std::string reason;
    EXPECT_EQ(1, ruvoCheckMetaImageFile(path.c_str(), reason));
    EXPECT_NE(std::string::npos, reason.find(c.Reason)) << reason;
  }
  std::string reason;
  // A path with no file and a path that is a folder are refused by the return value too; their
  // reason texts are not compared.
  EXPECT_EQ(1, ruvoCheckMetaImageFile(Path("absent.mha").c_str(), reason));
  EXPECT_EQ(1, ruvoCheckMetaImageFile(m_Folder.c_str(), reason));
}

TEST_F(ruvoMetaImageCheckTest, SeparateDataFileSizeFollowsHeaderSize)
{
  struct Case
  {
    const char* HeaderSize; // the HeaderSize line, or empty
    std::size_t Bytes;      // size of the data file
    // The return value expected from the check: 0 passes, 1 refuses.
    int Result;
  };
  // The voxels need 3 x 2 x 1 x 2 = 12 bytes. Without HeaderSize the file must hold exactly 12;
  // with 4 it must hold 4 + 12 = 16, so 15 fails; 20 is already beyond a file of 16. With -1 the
  // length need not match exactly: 40 bytes pass, but 11 cannot hold the voxels. Any lower value,
  // here -2, is refused however long the file is.
  const Case cases[] = {
    { "", 12, 0 },
    { "", 11, 1 },
    { "", 13, 1 },
    { "HeaderSize = 4\n", 16, 0 },
    { "HeaderSize = 4\n", 15, 1 },
    { "HeaderSize = 20\n", 16, 1 },
    { "HeaderSize = -1\n", 40, 0 },
    { "HeaderSize = -1\n", 11, 1 },
    { "HeaderSize = -2\n", 40, 1 },
  };
  for (const Case& c : cases) {
    // Neither field names a case alone, so the trace joins the HeaderSize line and the byte count.
    SCOPED_TRACE(std::string(c.HeaderSize) + std::to_string(c.Bytes));
    std::ofstream(Path("data.raw"), std::ios::binary | std::ios::trunc)
      << std::string(c.Bytes, '\x03');
    // The HeaderSize line goes before ElementDataFile, which must be the last key of a header.
    std::ofstream(Path("data.mhd"), std::ios::binary | std::ios::trunc)
      << "ObjectType = Image\nNDims = 3\nDimSize = 3 2 1\nElementType = MET_SHORT\n"
      << c.HeaderSize << "ElementDataFile = data.raw\n";
    std::string reason;
    EXPECT_EQ(c.Result, ruvoCheckMetaImageFile(Path("data.mhd").c_str(), reason)) << reason;
    // Holds the check to both directions: a refusal gives a reason, and a pass leaves the string
    // empty.
    EXPECT_EQ(c.Result == 1, !reason.empty());
  }
}
