// Files of a CT series as converters and damage leave them: icons in
// compressed files, frames in fragments, deflated data sets and data sets
// without meta header, members cut short, nested too deep, without pixel
// data or a readable position, in palette colour or an unknown colour model, of 12 bits allocated
// over 16-bit values, of pixel attributes GDCM cannot read, frames the
// decoders must not see or fail on, sound frames whose ends and headers lie
// where a reader of fragments must look for them, a directory and a colour
// palette beside the slices. Each case maps with the
// voxels GDCM decodes from the uncompressed series (without the member
// skipped at the scan, with one line naming it and the run's warning of
// the series' file set aside), or fails the build with its reason.

#include "ruvoOpImporterDicom.h"

#include "ruvoDicomImportTestSupport.h"
#include "ruvoIds.h"
#include "ruvoTestLog.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkDataSet.h>
#include <vtkPointData.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using namespace ruvoDicomTest;

namespace {

// The member that a case damages.
const char* const kMember = "slice3.dcm";

// 7 slices of 64 x 48 signed values (6144 bytes of pixel data each), or
// of `scale` times as many columns and rows.
Series CtSeries(int scale = 1)
{
  Series series;
  series.Columns = 64 * scale;
  series.Rows = 48 * scale;
  series.Unsigned = false;
  series.BitsStored = 16;
  series.Intercept = 2000.0;
  series.Offsets = { 0.0, 2.5, 5.0, 7.5, 10.0, 12.5, 15.0 };
  return series;
}

// The scalar type, bounds and values of a built volume.
struct Voxels
{
  int Type = -1;
  double Bounds[6] = { 0, 0, 0, 0, 0, 0 };
  std::vector<double> Values;
};

Voxels VoxelsOf(ruvoVMEVolumeGray* volume)
{
  Voxels voxels;
  vtkDataSet* data = volume ? volume->GetOutput()->GetVTKData() : nullptr;
  vtkDataArray* scalars = data ? data->GetPointData()->GetScalars() : nullptr;
  if (!scalars) {
    return voxels;
  }
  voxels.Type = scalars->GetDataType();
  data->GetBounds(voxels.Bounds);
  for (vtkIdType i = 0; i < scalars->GetNumberOfTuples(); ++i) {
    voxels.Values.push_back(scalars->GetTuple1(i));
  }
  return voxels;
}

void ExpectSameVoxels(const Voxels& expected, const Voxels& actual)
{
  EXPECT_EQ(expected.Type, actual.Type);
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(expected.Bounds[i], actual.Bounds[i], 1e-9) << "bound " << i;
  }
  ASSERT_EQ(expected.Values.size(), actual.Values.size());
  int bad = 0;
  for (size_t i = 0; i < expected.Values.size(); ++i) {
    if (expected.Values[i] != actual.Values[i] && bad++ < 5) {
      ADD_FAILURE() << "voxel " << i << ": " << actual.Values[i] << " instead of "
                    << expected.Values[i];
    }
  }
  EXPECT_EQ(0, bad);
}

// ---- What a case does to the written folder ----

void CutMemberBy5000Bytes(const std::string& folder)
{
  const std::string path = folder + "/" + kMember;
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 5000);
}

void CutMemberBy100Bytes(const std::string& folder)
{
  const std::string path = folder + "/" + kMember;
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 100);
}

// The icon's SamplesPerPixel made 5: its item follows the image's
// attributes, so the last one is the icon's.
void MemberIconOfFiveSamples(const std::string& folder)
{
  const std::string path = folder + "/" + kMember;
  std::string bytes = ReadBytes(path);
  const size_t at = FindElement(bytes, 0x0028, 0x0002, "US");
  ASSERT_NE(std::string::npos, at);
  ASSERT_GT(at, FindElement(bytes, 0x0088, 0x0200, "SQ"));
  PutLittle(bytes, at + 8, 5, 2);
  WriteBytes(path, bytes);
}

// The member's US element (0028,element), its last in the file, holding
// `value` (little-endian bytes, of any length) in place of its own.
void SetMemberPixelValue(const std::string& folder, uint16_t element, const std::string& value)
{
  const std::string path = folder + "/" + kMember;
  std::string bytes = ReadBytes(path);
  const size_t at = FindElement(bytes, 0x0028, element, "US");
  ASSERT_NE(std::string::npos, at);
  bytes.replace(at + 8, GetLittle(bytes, at + 6, 2), value);
  PutLittle(bytes, at + 6, static_cast<uint32_t>(value.size()), 2);
  WriteBytes(path, bytes);
}

// The icon's SamplesPerPixel made 5\5: its sequence and item are of
// undefined length (as gdcmconv writes them), so no length grows with it.
void MemberIconOfFiveSamplesInTwoValues(const std::string& folder)
{
  const std::string bytes = ReadBytes(folder + "/" + kMember);
  const size_t sequence = FindElement(bytes, 0x0088, 0x0200, "SQ");
  ASSERT_NE(std::string::npos, sequence);
  ASSERT_EQ(0xffffffffu, GetLittle(bytes, sequence + 8, 4));
  ASSERT_EQ(0xffffffffu, GetLittle(bytes, sequence + 16, 4));
  ASSERT_GT(FindElement(bytes, 0x0028, 0x0002, "US"), sequence);
  SetMemberPixelValue(folder, 0x0002, std::string("\x05\0\x05\0", 4));
}

// The pixel data element is the last one.
void DropMemberPixelData(const std::string& folder)
{
  const std::string path = folder + "/" + kMember;
  const std::string bytes = ReadBytes(path);
  const size_t at = FindElement(bytes, 0x7fe0, 0x0010, "OW");
  ASSERT_NE(std::string::npos, at);
  WriteBytes(path, bytes.substr(0, at));
}

// The member's PixelSpacing relabelled SH: GDCM would read it as 1 mm.
void RelabelMemberPixelSpacing(const std::string& folder)
{
  const std::string path = folder + "/" + kMember;
  std::string bytes = ReadBytes(path);
  const size_t at = FindElement(bytes, 0x0028, 0x0030, "DS");
  ASSERT_NE(std::string::npos, at);
  bytes.replace(at + 4, 2, "SH");
  WriteBytes(path, bytes);
}

// The member's ImagePositionPatient (explicit VR) dropped, or holding
// `value` in place of its three numbers.
void SetMemberPosition(const std::string& folder, const std::string* value)
{
  const std::string path = folder + "/" + kMember;
  std::string bytes = ReadBytes(path);
  const size_t at = FindElement(bytes, 0x0020, 0x0032, "DS");
  ASSERT_NE(std::string::npos, at);
  const size_t length = GetLittle(bytes, at + 6, 2);
  if (value) {
    bytes.replace(at + 8, length, *value);
    PutLittle(bytes, at + 6, static_cast<uint32_t>(value->size()), 2);
  } else {
    bytes.erase(at, 8 + length);
  }
  WriteBytes(path, bytes);
}
void DropMemberPosition(const std::string& folder)
{
  SetMemberPosition(folder, nullptr);
}
void MemberPositionOfTwoNumbers(const std::string& folder)
{
  const std::string two = "-4\\2 ";
  SetMemberPosition(folder, &two);
}

// The meta header names RLE (a UID of the same length) over native pixels.
void NameRleOverNativePixels(const std::string& folder)
{
  const std::string path = folder + "/" + kMember;
  std::string bytes = ReadBytes(path);
  const std::string explicitLittle("1.2.840.10008.1.2.1\0", 20);
  const size_t at = bytes.find(explicitLittle);
  ASSERT_NE(std::string::npos, at);
  bytes.replace(at, explicitLittle.size(), std::string("1.2.840.10008.1.2.5\0", 20));
  WriteBytes(path, bytes);
}

// The RLE frame split into two fragments after its header.
void SplitMemberRleFrame(const std::string& folder)
{
  const std::string path = folder + "/" + kMember;
  std::string bytes = ReadBytes(path);
  const size_t pixelData = FindElement(bytes, 0x7fe0, 0x0010, "OB");
  ASSERT_NE(std::string::npos, pixelData);
  // Element header (12 bytes), the offset table item, the frame's item.
  const size_t table = pixelData + 12;
  const size_t frame = table + 8 + GetLittle(bytes, table + 4, 4);
  const uint32_t length = GetLittle(bytes, frame + 4, 4);
  ASSERT_GT(length, 64u);
  PutLittle(bytes, frame + 4, 64, 4);
  std::string second("\xfe\xff\x00\xe0\0\0\0\0", 8);
  PutLittle(second, 4, length - 64, 4);
  bytes.insert(frame + 8 + 64, second);
  WriteBytes(path, bytes);
}

// A data set without meta header (implicit VR) turned into an old
// ACR-NEMA image in HSV: a class GDCM does not know, and a colour model
// its raw decoder does not convert (it does convert 12 stored bits).
void RawMemberInHsv(const std::string& folder)
{
  const std::string path = folder + "/" + kMember;
  std::string bytes = ReadBytes(path);
  const std::string ct("1.2.840.10008.5.1.4.1.1.2\0", 26);
  const size_t sopClass = bytes.find(ct);
  const size_t bitsStored = FindElement(bytes, 0x0028, 0x0101);
  const size_t highBit = FindElement(bytes, 0x0028, 0x0102);
  ASSERT_NE(std::string::npos, sopClass);
  ASSERT_NE(std::string::npos, bitsStored);
  ASSERT_NE(std::string::npos, highBit);
  PutLittle(bytes, bitsStored + 8, 12, 2);
  PutLittle(bytes, highBit + 8, 11, 2);
  bytes.replace(sopClass, ct.size(), "1.2.826.0.1.3680043.9.7777");
  const size_t photometric = bytes.find("MONOCHROME2 ");
  ASSERT_NE(std::string::npos, photometric);
  bytes.replace(photometric, 12, "HSV ");
  PutLittle(bytes, photometric - 4, 4, 4);
  WriteBytes(path, bytes);
}

// The JPEG or JPEG-LS stream's end marker overwritten with zeros.
void DropEndMarker(const std::string& folder)
{
  const std::string path = folder + "/" + kMember;
  std::string bytes = ReadBytes(path);
  const size_t end = bytes.rfind("\xff\xd9");
  ASSERT_NE(std::string::npos, end);
  bytes[end] = bytes[end + 1] = '\0';
  WriteBytes(path, bytes);
}

// Four bytes of the JPEG-LS stream's entropy-coded data, after the scan
// header, overwritten with zeros: the frame headers stay whole, the
// decoder fails.
void ZeroJpegLsScanData(const std::string& folder)
{
  const std::string path = folder + "/" + kMember;
  std::string bytes = ReadBytes(path);
  const size_t scan = bytes.find("\xff\xda", FirstFragment(bytes));
  ASSERT_NE(std::string::npos, scan);
  // The scan header's length, big endian.
  const size_t data = scan + 2 +
                      ((static_cast<unsigned char>(bytes[scan + 2]) << 8) |
                       static_cast<unsigned char>(bytes[scan + 3]));
  ASSERT_LT(data + 4, bytes.rfind("\xff\xd9"));
  bytes.replace(data, 4, std::string(4, '\0'));
  WriteBytes(path, bytes);
}

// The member's frame (its one fragment) changed by `edit`, the fragment's
// item length mended.
void EditMemberFrame(const std::string& folder, void (*edit)(std::string& frame))
{
  const std::string path = folder + "/" + kMember;
  std::string bytes = ReadBytes(path);
  const size_t start = FirstFragment(bytes);
  const uint32_t length = GetLittle(bytes, start - 4, 4);
  std::string frame = bytes.substr(start, length);
  edit(frame);
  ASSERT_EQ(0u, frame.size() % 2);
  PutLittle(bytes, start - 4, static_cast<uint32_t>(frame.size()), 4);
  bytes.replace(start, length, frame);
  WriteBytes(path, bytes);
}

// Where a JPEG frame's entropy-coded data start, after its first scan
// header.
size_t ScanData(const std::string& frame)
{
  const size_t scan = frame.find("\xff\xda");
  return scan + 2 +
         ((static_cast<unsigned char>(frame[scan + 2]) << 8) |
          static_cast<unsigned char>(frame[scan + 3]));
}

// The JPEG frame cut short half way through its entropy-coded data, or
// zero-filled from there to its end (a copy cut short and padded).
void CutJpegFrame(const std::string& folder)
{
  EditMemberFrame(folder, [](std::string& f) { f.resize((ScanData(f) + f.size()) / 4 * 2); });
}
void ZeroFillJpegFrame(const std::string& folder)
{
  EditMemberFrame(folder, [](std::string& f) {
    const size_t from = (ScanData(f) + f.size()) / 2;
    f.replace(from, f.size() - from, f.size() - from, '\0');
  });
}

// The JPEG or JPEG-LS stream without the zeros after its end marker.
void DropPadding(std::string& f)
{
  while (!f.empty() && f.back() == '\0') {
    f.pop_back();
  }
  EXPECT_EQ(0, f.compare(f.size() - 2, 2, "\xff\xd9"));
}

// Segments of application data (APP1) of `size` bytes in all (none, or 4
// and more) put after the stream's start marker.
void PadHeader(std::string& f, size_t size)
{
  std::string segments;
  while (size > 0) {
    size_t n = std::min<size_t>(size, 65537);
    if (size - n > 0 && size - n < 4) {
      n -= 4;
    }
    std::string segment("\xff\xe1", 2);
    segment.push_back(static_cast<char>((n - 2) >> 8));
    segment.push_back(static_cast<char>((n - 2) & 0xff));
    segments += segment + std::string(n - 4, 'q');
    size -= n;
  }
  f.insert(2, segments);
}

// The stream made `size` bytes long, its end marker followed by `zeros`
// zero bytes, by application data in its header.
void ReshapeFrame(std::string& f, size_t size, size_t zeros)
{
  DropPadding(f);
  ASSERT_TRUE(size == f.size() + zeros || size >= f.size() + zeros + 4);
  PadHeader(f, size - zeros - f.size());
  f.append(zeros, '\0');
}

// Sound frames of each length near what the scan reads of a fragment's
// head (256 KiB), and followed by runs of zeros.
template<size_t Size>
void FrameOfSize(const std::string& folder)
{
  EditMemberFrame(folder, [](std::string& f) { ReshapeFrame(f, Size, 0); });
}
template<size_t Zeros>
void ZerosAfterTheEndMarker(const std::string& folder)
{
  EditMemberFrame(folder, [](std::string& f) {
    DropPadding(f);
    const size_t size = f.size() + Zeros;
    ReshapeFrame(f, size % 2 == 0 ? size : size + 5, Zeros);
  });
}

// The member's frame (its one fragment) changed by `edit` and written in
// two fragments, split where `edit` says (an even offset).
void SplitMemberFrame(const std::string& folder, size_t (*edit)(std::string& frame))
{
  const std::string path = folder + "/" + kMember;
  std::string bytes = ReadBytes(path);
  const size_t start = FirstFragment(bytes);
  const uint32_t length = GetLittle(bytes, start - 4, 4);
  std::string frame = bytes.substr(start, length);
  const size_t split = edit(frame);
  ASSERT_EQ(0u, frame.size() % 2);
  ASSERT_EQ(0u, split % 2);
  ASSERT_GT(split, 0u);
  ASSERT_LT(split, frame.size());
  std::string item("\xfe\xff\x00\xe0\0\0\0\0", 8);
  PutLittle(item, 4, static_cast<uint32_t>(frame.size() - split), 4);
  PutLittle(bytes, start - 4, static_cast<uint32_t>(split), 4);
  bytes.replace(start, length, frame.substr(0, split) + item + frame.substr(split));
  WriteBytes(path, bytes);
}

// The end marker split over the frame's two fragments, the last `D9 00`.
void SplitTheEndMarker(const std::string& folder)
{
  SplitMemberFrame(folder, [](std::string& f) {
    DropPadding(f);
    if (f.size() % 2 == 0) {
      PadHeader(f, 5);
    }
    f.push_back('\0');
    return f.size() - 2;
  });
}

// The frame split inside its first scan header, or inside its frame
// header (SOF3 or SOF55) before the count of components.
void SplitTheScanHeader(const std::string& folder)
{
  SplitMemberFrame(folder, [](std::string& f) { return (f.find("\xff\xda") + 4) / 2 * 2; });
}
void SplitTheFrameHeader(const std::string& folder)
{
  SplitMemberFrame(folder, [](std::string& f) {
    size_t sof = f.find("\xff\xc3");
    if (sof == std::string::npos) {
      sof = f.find("\xff\xf7");
    }
    EXPECT_NE(std::string::npos, sof);
    return (sof + 6) / 2 * 2;
  });
}

// The lossless frame's first scan header giving Ah 15 and Al 15 (its last
// byte), which the decoder reads past with a warning.
void LieInTheScanHeader(const std::string& folder)
{
  EditMemberFrame(folder, [](std::string& f) { f[ScanData(f) - 1] = '\xff'; });
}

// The JPEG 2000 frame cut to seven eighths of its length: its main header
// whole, its tile data short.
void CutJpeg2000Frame(const std::string& folder)
{
  EditMemberFrame(folder, [](std::string& f) { f.resize(f.size() * 7 / 16 * 2); });
}

// The JPEG 2000 frame's first tile-part naming tile 0xff00, which the image
// (one tile) does not have: the main header stays whole, the decoder fails.
void Jpeg2000TilePartOfNoTile(const std::string& folder)
{
  EditMemberFrame(folder, [](std::string& f) { f[f.find("\xff\x90") + 4] = '\xff'; });
}

// The JPEG frame's JFIF segment (APP0, as dcmtk writes it) naming version
// 2.1 (GDCM's JPEG codec fails an assertion on a major version not 1), or
// 1.2 (read as the others).
void EditJfifVersion(const std::string& folder, char major, char minor)
{
  const std::string path = folder + "/" + kMember;
  std::string bytes = ReadBytes(path);
  const size_t jfif = bytes.find(std::string("\xff\xe0\0\x10JFIF\0", 9), FirstFragment(bytes));
  ASSERT_NE(std::string::npos, jfif);
  bytes[jfif + 9] = major;
  bytes[jfif + 10] = minor;
  WriteBytes(path, bytes);
}
void JpegFrameOfJfifVersion2(const std::string& folder)
{
  EditJfifVersion(folder, 2, 1);
}
void JpegFrameOfJfifVersion1Point2(const std::string& folder)
{
  EditJfifVersion(folder, 1, 2);
}

// The JPEG 2000 frame's first tile-part header (SOT, then SOD, as gdcmconv
// writes it) damaged: SOT's length 11, the SOD marker's first byte zeroed;
// GDCM's header reader would walk on past the frame. Or given a comment
// before SOD (SOT's tile-part length mended), read as the others.
size_t TilePart(const std::string& frame)
{
  const size_t sot = frame.find("\xff\x90");
  EXPECT_NE(std::string::npos, sot);
  EXPECT_EQ(0, frame.compare(sot + 12, 2, "\xff\x93"));
  return sot;
}
void Jpeg2000SotOfLength11(const std::string& folder)
{
  EditMemberFrame(folder, [](std::string& f) { f[TilePart(f) + 3] = 11; });
}
void Jpeg2000SodDamaged(const std::string& folder)
{
  EditMemberFrame(folder, [](std::string& f) { f[TilePart(f) + 12] = '\0'; });
}
// The comment put before the frame's SOD, SOT's tile-part length mended.
void CommentInTilePartHeader(std::string& f, const std::string& comment)
{
  const size_t sot = TilePart(f);
  f.insert(sot + 12, comment);
  // Psot, big endian.
  uint32_t length = 0;
  for (int i = 0; i < 4; ++i) {
    length = (length << 8) | static_cast<unsigned char>(f[sot + 6 + i]);
  }
  length += static_cast<uint32_t>(comment.size());
  for (int i = 0; i < 4; ++i) {
    f[sot + 9 - i] = static_cast<char>((length >> (8 * i)) & 0xff);
  }
}
void Jpeg2000CommentInTilePartHeader(const std::string& folder)
{
  EditMemberFrame(folder, [](std::string& f) {
    CommentInTilePartHeader(f,
                            std::string("\xff\x64\0\x06\0\x01"
                                        "ab",
                                        8));
  });
}

// The one frame split in two where its second fragment opens with the
// bytes FF 4F (the codestream's start marker), as its packets may: here
// within a comment of its tile-part header.
void SplitJpeg2000FrameAtFf4f(const std::string& folder)
{
  SplitMemberFrame(folder, [](std::string& f) {
    const size_t at = TilePart(f) + 12 + 6;
    const bool even = at % 2 == 0;
    CommentInTilePartHeader(
      f, even ? std::string("\xff\x64\0\x06\0\0\xff\x4f", 8)
              : std::string("\xff\x64\0\x08\0\0\0\xff\x4f\0", 10));
    return even ? at : at + 1;
  });
}

// The member alone encoded extended sequential (lossy, 12 bits) by dcmcjpeg,
// its first scan header made to give Ah 15 and Al 15, or its frame header
// relabelled SOF9: the same process in arithmetic coding.
void EncodeMemberExtended(const std::string& folder)
{
  const std::string path = folder + "/" + kMember;
  ASSERT_EQ(0, Run({ "dcmcjpeg", "+ee", path, path + ".jpg" }));
  ASSERT_EQ(0, std::rename((path + ".jpg").c_str(), path.c_str()));
}
void ExtendedJpegMemberWithALyingScanHeader(const std::string& folder)
{
  ASSERT_NO_FATAL_FAILURE(EncodeMemberExtended(folder));
  LieInTheScanHeader(folder);
}
void ExtendedJpegMemberInArithmeticCoding(const std::string& folder)
{
  ASSERT_NO_FATAL_FAILURE(EncodeMemberExtended(folder));
  EditMemberFrame(folder, [](std::string& f) {
    const size_t sof = f.find("\xff\xc1");
    ASSERT_NE(std::string::npos, sof);
    f[sof + 1] = '\xc9';
  });
}

// The JPEG-LS frame's preset parameters segment (LSE) naming parameters of
// type 0, which no stream has: the frame headers stay whole, the decoder
// fails without a word.
void ZeroJpegLsPresetType(const std::string& folder)
{
  EditMemberFrame(folder, [](std::string& f) { f[f.find("\xff\xf8") + 4] = '\0'; });
}

// The member's image pixel attributes (0028,xxxx) set to other values.
void SetMemberPixelAttributes(const std::string& folder,
                              std::initializer_list<std::pair<uint16_t, uint16_t>> values)
{
  const std::string path = folder + "/" + kMember;
  std::string bytes = ReadBytes(path);
  for (const auto& value : values) {
    const size_t at = FindElement(bytes, 0x0028, value.first, "US");
    ASSERT_NE(std::string::npos, at);
    PutLittle(bytes, at + 8, value.second, 2);
  }
  WriteBytes(path, bytes);
}
void MemberOfBitsAllocated24(const std::string& folder)
{
  SetMemberPixelAttributes(folder, { { 0x0100, 24 }, { 0x0101, 24 }, { 0x0102, 23 } });
}
void MemberOfBitsAllocated64(const std::string& folder)
{
  SetMemberPixelAttributes(folder, { { 0x0100, 64 }, { 0x0101, 64 }, { 0x0102, 63 } });
}
// Half the columns, so that the pixel data hold the 32-bit values.
void MemberOf31BitsStoredWithHighBit12In32(const std::string& folder)
{
  SetMemberPixelAttributes(folder,
                           { { 0x0011, 32 }, { 0x0100, 32 }, { 0x0101, 31 }, { 0x0102, 12 } });
}
// The same with BitsStored 31\31, and with a BitsStored of three bytes.
void MemberOf31BitsStoredInTwoValuesWithHighBit12In32(const std::string& folder)
{
  MemberOf31BitsStoredWithHighBit12In32(folder);
  SetMemberPixelValue(folder, 0x0101, std::string("\x1f\0\x1f\0", 4));
}
void MemberOf31BitsStoredInThreeBytesWithHighBit12In32(const std::string& folder)
{
  MemberOf31BitsStoredWithHighBit12In32(folder);
  SetMemberPixelValue(folder, 0x0101, std::string("\x1f\0\0", 3));
}
// The big-endian member's Rows relabelled UN: GDCM swaps no UN value, so it
// reads the 48 rows written (00 30) as 12288.
void BigEndianMemberWithRowsInVrUn(const std::string& folder)
{
  const std::string path = folder + "/" + kMember;
  std::string bytes = ReadBytes(path);
  const std::string rows("\0\x28\0\x10US\0\x02\0\x30", 10);
  const size_t at = bytes.find(rows);
  ASSERT_NE(std::string::npos, at);
  bytes.replace(at, rows.size(), std::string("\0\x28\0\x10UN\0\0\0\0\0\x02\0\x30", 14));
  WriteBytes(path, bytes);
}
// GDCM reads 16, the first: the member maps as the others.
void MemberWithBitsStoredInTwoValues(const std::string& folder)
{
  SetMemberPixelValue(folder, 0x0101, std::string("\x10\0\x0c\0", 4));
}
// GDCM reads a HighBit past BitsStored as BitsStored - 1.
void MemberWithHighBit65535(const std::string& folder)
{
  SetMemberPixelAttributes(folder, { { 0x0102, 65535 } });
}
void MemberOfBitsAllocated32(const std::string& folder)
{
  SetMemberPixelAttributes(folder, { { 0x0100, 32 } });
}
// The series is signed.
void MemberOfSignedSingleBits(const std::string& folder)
{
  SetMemberPixelAttributes(folder, { { 0x0100, 1 }, { 0x0101, 1 }, { 0x0102, 0 } });
}
void MemberOfSignedSingleBitsInTwoValues(const std::string& folder)
{
  MemberOfSignedSingleBits(folder);
  SetMemberPixelValue(folder, 0x0103, std::string("\x01\0\x01\0", 4));
}

// The deflated member inflated, given BitsAllocated 12 (and 12 stored bits)
// over its 16-bit values, and deflated again: GDCM's raw decoder would fail
// an assertion on them.
void DeflatedMemberOfTwelveBitsAllocated(const std::string& folder)
{
  const std::string path = folder + "/" + kMember;
  const std::string inflated = path + ".inflated";
  ASSERT_EQ(0, Run({ "dcmconv", "+te", path, inflated }));
  std::string bytes = ReadBytes(inflated);
  const size_t allocated = FindElement(bytes, 0x0028, 0x0100, "US");
  const size_t stored = FindElement(bytes, 0x0028, 0x0101, "US");
  const size_t high = FindElement(bytes, 0x0028, 0x0102, "US");
  ASSERT_NE(std::string::npos, allocated);
  ASSERT_NE(std::string::npos, stored);
  ASSERT_NE(std::string::npos, high);
  PutLittle(bytes, allocated + 8, 12, 2);
  PutLittle(bytes, stored + 8, 12, 2);
  PutLittle(bytes, high + 8, 11, 2);
  WriteBytes(inflated, bytes);
  ASSERT_EQ(0, Run({ "dcmconv", "+td", inflated, path }));
  std::remove(inflated.c_str());
}

// 50,000 sequences of undefined length nested in one another before the
// patient's name (a parser that recursed per level would run out of stack).
void NestMemberFiftyThousandDeep(const std::string& folder)
{
  const std::string path = folder + "/" + kMember;
  std::string bytes = ReadBytes(path);
  const size_t name = FindElement(bytes, 0x0010, 0x0010, "PN");
  ASSERT_NE(std::string::npos, name);
  const std::string open("\x08\x00\x40\x11SQ\0\0\xff\xff\xff\xff\xfe\xff\x00\xe0\xff\xff\xff\xff",
                         20);
  const std::string close("\xfe\xff\x0d\xe0\0\0\0\0\xfe\xff\xdd\xe0\0\0\0\0", 16);
  std::string nested;
  for (int d = 0; d < 50000; ++d) {
    nested += open;
  }
  for (int d = 0; d < 50000; ++d) {
    nested += close;
  }
  bytes.insert(name, nested);
  WriteBytes(path, bytes);
}

// The member's PhotometricInterpretation replaced by a name no colour model
// has (GDCM would read it as MONOCHROME2).
void MemberInAnUnknownPhotometric(const std::string& folder)
{
  const std::string path = folder + "/" + kMember;
  std::string bytes = ReadBytes(path);
  const size_t at = bytes.find("MONOCHROME2 ");
  ASSERT_NE(std::string::npos, at);
  bytes.replace(at, 12, "FOO ");
  PutLittle(bytes, at - 2, 4, 2);
  WriteBytes(path, bytes);
}

// The main header of the member's JPEG 2000 codestream: the offset of its
// coding style segment (COD), which gdcmconv writes after SIZ.
size_t CodingStyle(const std::string& bytes)
{
  const size_t start = FirstFragment(bytes);
  const size_t at = start + 4 +
                    ((static_cast<unsigned char>(bytes[start + 4]) << 8) |
                     static_cast<unsigned char>(bytes[start + 5]));
  return bytes.compare(start, 4, "\xff\x4f\xff\x51") == 0 && bytes.compare(at, 2, "\xff\x52") == 0
           ? at
           : std::string::npos;
}

// Broken main headers of the member's codestream, each one that the
// decoder fails on: SIZ's marker gone, the coding style relabelled a
// comment, more decomposition levels than the decoder takes.
void EditCodestream(const std::string& folder, void (*edit)(std::string&, size_t))
{
  const std::string path = folder + "/" + kMember;
  std::string bytes = ReadBytes(path);
  const size_t cod = CodingStyle(bytes);
  ASSERT_NE(std::string::npos, cod);
  edit(bytes, cod);
  WriteBytes(path, bytes);
}
void Jpeg2000WithoutSiz(const std::string& folder)
{
  EditCodestream(folder, [](std::string& b, size_t) { b[FirstFragment(b) + 3] = '\0'; });
}
void Jpeg2000CodingStyleAsComment(const std::string& folder)
{
  EditCodestream(folder, [](std::string& b, size_t cod) { b[cod + 1] = '\x64'; });
}
void Jpeg2000FortyLevels(const std::string& folder)
{
  EditCodestream(folder, [](std::string& b, size_t cod) { b[cod + 9] = 40; });
}
// Code blocks of the high-throughput style (bit 6 of the code-block style),
// which the decoder does not read.
void Jpeg2000HighThroughputCodeBlocks(const std::string& folder)
{
  EditCodestream(folder, [](std::string& b, size_t cod) { b[cod + 12] |= 0x40; });
}
// The coding style segment's length runs past the frame's data.
void Jpeg2000CodingStylePastTheData(const std::string& folder)
{
  EditCodestream(folder, [](std::string& b, size_t cod) {
    b[cod + 2] = '\xff';
    b[cod + 3] = '\xf0';
  });
}
// The frame split into two fragments inside its coding style segment: the
// main header goes on in the second fragment.
void SplitJpeg2000FrameInItsMainHeader(const std::string& folder)
{
  SplitMemberFrame(folder, [](std::string& f) {
    const size_t cod =
      4 + ((static_cast<unsigned char>(f[4]) << 8) | static_cast<unsigned char>(f[5]));
    EXPECT_EQ(0, f.compare(cod, 2, "\xff\x52"));
    return (cod + 7) / 2 * 2;
  });
}

// The frame split inside SIZ, which goes on in the second fragment.
void SplitJpeg2000FrameInItsSiz(const std::string& folder)
{
  SplitMemberFrame(folder, [](std::string& f) {
    EXPECT_EQ(0, f.compare(0, 4, "\xff\x4f\xff\x51"));
    return size_t(20);
  });
}

// Four samples of 32 bits, and a frame header that counts their 16
// segments (one more than it has room for).
void SixteenRleSegments(const std::string& folder)
{
  SetMemberPixelAttributes(folder,
                           { { 0x0002, 4 }, { 0x0100, 32 }, { 0x0101, 32 }, { 0x0102, 31 } });
  const std::string path = folder + "/" + kMember;
  std::string bytes = ReadBytes(path);
  const size_t pixelData = FindElement(bytes, 0x7fe0, 0x0010, "OB");
  ASSERT_NE(std::string::npos, pixelData);
  const size_t table = pixelData + 12;
  PutLittle(bytes, table + 8 + GetLittle(bytes, table + 4, 4) + 8, 16, 4);
  WriteBytes(path, bytes);
}

// The member rewritten as a palette colour image: its values index colour
// tables (here a ramp, so that they would pass for the series' values).
void MemberInPaletteColour(const std::string& folder)
{
  Series palette = CtSeries();
  palette.Photometric = "PALETTE COLOR";
  palette.Unsigned = true;
  palette.Intercept = 0.0;
  palette.FilePrefix = "palette";
  palette.Offsets.resize(4);
  std::string table;
  for (int i = 0; i < 65536; ++i) {
    table.push_back(static_cast<char>(i & 0xff));
    table.push_back(static_cast<char>(i >> 8));
  }
  const std::string lut = folder + "/lut.raw";
  WriteBytes(lut, table);
  for (const char* colour : { "1", "2", "3" }) {
    palette.ExtraLines.push_back(std::string("(0028,110") + colour + ") US 0\\0\\16");
    palette.ExtraLines.push_back(std::string("(0028,120") + colour + ") OW =" + lut);
  }
  int sop = 100;
  ASSERT_TRUE(Write(palette, folder, &sop));
  std::filesystem::rename(folder + "/palette3.dcm", folder + "/" + kMember);
  for (const char* name : { "/palette0.dcm", "/palette1.dcm", "/palette2.dcm", "/lut.raw" }) {
    std::filesystem::remove(folder + name);
  }
}

// Files renamed to DICOM file IDs and a DICOMDIR made over them.
void AddDicomdir(const std::string& folder)
{
  for (int k = 0; k < 7; ++k) {
    const std::string name = folder + "/slice" + std::to_string(k);
    std::filesystem::rename(name + ".dcm", folder + "/IM" + std::to_string(k));
  }
  ASSERT_EQ(0, Run({ "dcmmkdir", "+I", "+r", "+id", folder, "+D", folder + "/DICOMDIR" }));
}

// A colour palette object (lookup tables, no image) of the series.
void AddColourPalette(const std::string& folder)
{
  const std::string path = folder + "/palette.dcm";
  std::string table;
  for (int i = 0; i < 256; ++i) {
    table.push_back(static_cast<char>(i));
    table.push_back(static_cast<char>(i));
  }
  WriteBytes(path + ".raw", table);
  {
    std::ofstream dump(path + ".dump");
    dump << "(0008,0016) UI [1.2.840.10008.5.1.4.39.1]\n"
         << "(0008,0018) UI [1.2.826.0.1.3680043.9.7777.8.1]\n"
         << "(0020,000d) UI [" << Series().StudyUID << "]\n"
         << "(0020,000e) UI [" << Series().SeriesUID << "]\n"
         << "(0028,1101) US 256\\0\\16\n"
         << "(0028,1102) US 256\\0\\16\n"
         << "(0028,1103) US 256\\0\\16\n"
         << "(0028,1201) OW =" << path << ".raw\n"
         << "(0028,1202) OW =" << path << ".raw\n"
         << "(0028,1203) OW =" << path << ".raw\n";
  }
  ASSERT_EQ(0, Run({ "dump2dcm", "+te", path + ".dump", path }));
  std::remove((path + ".dump").c_str());
  std::remove((path + ".raw").c_str());
}

struct FileCase
{
  const char* Name;
  // Applied to every slice (none: the series as dump2dcm writes it).
  std::vector<std::string> Encoder;
  void (*Edit)(const std::string& folder) = nullptr;
  // The file skipped at the scan and what its one line says after the
  // path, or the reason the build fails with (then no volume is made).
  const char* Skipped = nullptr;
  const char* Line = nullptr;
  const char* BuildFailure = nullptr;
  // Columns and rows of the series, times 64 x 48.
  int Scale = 1;
  // The skipped member's fault lies before its SeriesInstanceUID: the scan
  // cannot tell that it is of the series, and the run does not warn of it.
  bool UidUnread = false;
};

void PrintTo(const FileCase& c, std::ostream* os)
{
  *os << c.Name;
}

class DicomFileCases
  : public DicomConsole
  , public ::testing::WithParamInterface<FileCase>
{};

TEST_P(DicomFileCases, MapTheUncompressedVoxelsOrSayWhy)
{
  const FileCase& c = GetParam();
  const bool memberSkipped = c.Skipped && std::string(c.Skipped) == kMember;

  // The uncompressed series, without the member the case skips.
  Series plain = CtSeries(c.Scale);
  if (memberSkipped) {
    plain.Offsets.erase(plain.Offsets.begin() + 3);
  }
  Voxels expected;
  ASSERT_NO_FATAL_FAILURE(ImportVoxels(plain, VoxelsOf, expected));

  Series series = CtSeries(c.Scale);
  series.Encoder = c.Encoder;
  TempFolder folder;
  ASSERT_TRUE(Write(series, folder.Path(), &m_Sop)) << "a tool failed";
  if (c.Edit) {
    c.Edit(folder.Path());
    if (HasFatalFailure()) {
      return;
    }
  }
  ruvoTestLog log;
  ruvoOpImporterDicom importer;
  // A slice without its position is skipped, as the console answers (no
  // question is put, whatever windows earlier tests of the process opened).
  m_Settings->m_DCM_ImagePositionPatientchoice = 0;
  const int result = Import(importer, folder.Path());
  if (c.Skipped) {
    const std::string named = "/" + std::string(c.Skipped) + "> ";
    EXPECT_EQ(1, Occurrences(log.Text(), named)) << log.Text();
    EXPECT_TRUE(log.Contains(named + c.Line)) << log.Text();
  }
  EXPECT_EQ(c.Skipped ? 1 : 0, Occurrences(log.Text(), "skipped")) << log.Text();
  // The run warns of the series' own member (by its reason, of which the
  // line is the start), not of other files.
  const std::string setAside = importer.GetSetAsideWarning();
  if (memberSkipped && !c.UidUnread) {
    const std::string warned = "The scan set aside 1 file of the DICOM series imported, " +
                               series.SeriesUID + " (no number, \"Thorax\"), and the volume is " +
                               "built without it: File <" + folder.Path() + "/" + kMember + "> " +
                               c.Line;
    EXPECT_EQ(warned, setAside.substr(0, warned.size()));
  } else {
    EXPECT_EQ("", setAside);
  }
  if (c.BuildFailure) {
    EXPECT_EQ(1, result);
    EXPECT_EQ(nullptr, importer.GetOutput());
    EXPECT_TRUE(log.Contains(std::string(kMember) + ": " + c.BuildFailure)) << log.Text();
    return;
  }
  ASSERT_EQ(OP_RUN_OK, result) << log.Text();
  EXPECT_FALSE(log.Contains("Failed")) << log.Text();
  ExpectSameVoxels(expected, VoxelsOf(ruvoVMEVolumeGray::SafeDownCast(importer.GetOutput())));
}

const std::vector<std::string> kIcon = { "--generate-icon", "--compress-icon" };

std::vector<std::string> Gdcmconv(const std::string& syntax, const std::vector<std::string>& more)
{
  std::vector<std::string> arguments = { "gdcmconv", syntax };
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

INSTANTIATE_TEST_SUITE_P(
  Files,
  DicomFileCases,
  ::testing::Values(
    FileCase{ "RleWithRleIcon", Gdcmconv("--rle", kIcon) },
    FileCase{ "Jpeg2000WithJpeg2000Icon", Gdcmconv("--j2k", kIcon) },
    FileCase{ "JpegWithJpegIcon", Gdcmconv("--jpeg", kIcon) },
    FileCase{ "RleWithNativeIcon", Gdcmconv("--rle", { "--generate-icon" }) },
    FileCase{ "RleMemberWithAnIconOfFiveSamples",
              Gdcmconv("--rle", { "--generate-icon" }),
              MemberIconOfFiveSamples,
              kMember,
              "can not be opened and will be skipped: an icon image of SamplesPerPixel 5, which "
              "GDCM cannot read" },
    FileCase{ "RleMemberWithAnIconOfFiveSamplesInTwoValues",
              Gdcmconv("--rle", { "--generate-icon" }),
              MemberIconOfFiveSamplesInTwoValues,
              kMember,
              "can not be opened and will be skipped: an icon image of SamplesPerPixel 5 (the "
              "first of 2 values), which GDCM cannot read" },
    // Each frame in fragments of 1 KiB: the end marker in the last.
    FileCase{ "JpegLsInFragments",
              { "dcmcjpls", "+fs", "1" },
              nullptr,
              nullptr,
              nullptr,
              nullptr,
              4 },
    FileCase{ "RawExplicitDataSet", { "dcmconv", "-F", "+te" } },
    FileCase{ "RawImplicitDataSet", { "dcmconv", "-F", "+ti" } },
    // Slices that deflate well (GDCM's own inflating read fails on them).
    FileCase{ "DeflatedSlices", { "dcmconv", "+td" } },
    FileCase{ "RawMemberInHsv",
              { "dcmconv", "-F", "+ti" },
              RawMemberInHsv,
              kMember,
              "can not be opened and will be skipped: a data set without meta header whose "
              "PhotometricInterpretation GDCM cannot decode" },
    FileCase{ "MemberCutShort",
              {},
              CutMemberBy5000Bytes,
              kMember,
              "can not be opened and will be skipped: (7fe0,0010) length 6144 runs past the end "
              "of the file (1144 bytes left)" },
    FileCase{ "RleMemberCutShort",
              { "gdcmconv", "--rle" },
              CutMemberBy100Bytes,
              kMember,
              "can not be opened and will be skipped: (fffe,e000) length" },
    FileCase{ "MemberWithoutPixelData",
              {},
              DropMemberPixelData,
              kMember,
              "can not be opened and will be skipped: no pixel data" },
    FileCase{ "MemberWithoutImagePositionPatient",
              {},
              DropMemberPosition,
              kMember,
              "gives no ImagePositionPatient and will be skipped" },
    FileCase{ "MemberWithImagePositionPatientOfTwoNumbers",
              {},
              MemberPositionOfTwoNumbers,
              kMember,
              "gives ImagePositionPatient [-4\\2], not three numbers, and will be skipped" },
    FileCase{ "MemberWithPixelSpacingInAnotherVR",
              {},
              RelabelMemberPixelSpacing,
              kMember,
              "can not be opened and will be skipped: (0028,0030) has VR SH where DS belongs" },
    FileCase{ "MemberNestedFiftyThousandDeep",
              {},
              NestMemberFiftyThousandDeep,
              kMember,
              "can not be opened and will be skipped: sequences nested too deep",
              nullptr,
              1,
              true },
    FileCase{ "RleNamedOverNativePixels",
              {},
              NameRleOverNativePixels,
              kMember,
              "can not be opened and will be skipped: encapsulated pixel data of defined length" },
    FileCase{ "RleFrameInTwoFragments",
              { "gdcmconv", "--rle" },
              SplitMemberRleFrame,
              kMember,
              "can not be opened and will be skipped: an RLE frame whose segments run past its "
              "fragment" },
    FileCase{ "JpegLsFrameWithoutEndMarker",
              { "gdcmconv", "--jpegls" },
              DropEndMarker,
              kMember,
              "can not be opened and will be skipped: a JPEG-LS frame without its end marker" },
    // JPEG lossless frames as dcmtk and GDCM write them: whole, cut short,
    // zero-filled to their end, without their end marker.
    FileCase{ "JpegLosslessByDcmtk", { "dcmcjpeg" } },
    // Each frame in fragments of 1 KiB: the end marker in the last.
    FileCase{ "JpegInFragments",
              { "dcmcjpeg", "+fs", "1" },
              nullptr,
              nullptr,
              nullptr,
              nullptr,
              4 },
    FileCase{ "JpegFrameCutShort",
              { "gdcmconv", "--jpeg" },
              CutJpegFrame,
              kMember,
              "can not be opened and will be skipped: a JPEG frame without its end marker" },
    FileCase{ "JpegFrameZeroFilledToItsEnd",
              { "dcmcjpeg" },
              ZeroFillJpegFrame,
              kMember,
              "can not be opened and will be skipped: a JPEG frame without its end marker" },
    FileCase{ "JpegFrameWithoutEndMarker",
              { "gdcmconv", "--jpeg" },
              DropEndMarker,
              kMember,
              "can not be opened and will be skipped: a JPEG frame without its end marker" },
    // Sound frames whose ends lie past what the scan reads of their head,
    // whose end markers lie over two fragments or before zeros, whose
    // headers go on in their second fragment; one zero-filled to its end.
    FileCase{ "JpegFrameOf262146Bytes", { "dcmcjpeg" }, FrameOfSize<262146> },
    FileCase{ "JpegFrameOf262150Bytes", { "dcmcjpeg" }, FrameOfSize<262150> },
    FileCase{ "JpegFrameOf262158Bytes", { "dcmcjpeg" }, FrameOfSize<262158> },
    FileCase{ "JpegEndMarkerOverTwoFragments", { "dcmcjpeg" }, SplitTheEndMarker },
    FileCase{ "JpegFrameAnd15Zeros", { "dcmcjpeg" }, ZerosAfterTheEndMarker<15> },
    FileCase{ "JpegFrameAnd41Zeros", { "dcmcjpeg" }, ZerosAfterTheEndMarker<41> },
    FileCase{ "JpegScanHeaderOverTwoFragments", { "dcmcjpeg" }, SplitTheScanHeader },
    // GDCM reads the first JPEG frame's header from its first fragment: it
    // gets the frame joined.
    FileCase{ "JpegFrameHeaderOverTwoFragments", { "dcmcjpeg" }, SplitTheFrameHeader },
    FileCase{ "JpegLsFrameOf262146Bytes", { "dcmcjpls" }, FrameOfSize<262146> },
    FileCase{ "JpegLsFrameOf262150Bytes", { "dcmcjpls" }, FrameOfSize<262150> },
    FileCase{ "JpegLsFrameOf262158Bytes", { "dcmcjpls" }, FrameOfSize<262158> },
    FileCase{ "JpegLsEndMarkerOverTwoFragments", { "dcmcjpls" }, SplitTheEndMarker },
    FileCase{ "JpegLsFrameAnd15Zeros", { "dcmcjpls" }, ZerosAfterTheEndMarker<15> },
    FileCase{ "JpegLsFrameAnd41Zeros", { "dcmcjpls" }, ZerosAfterTheEndMarker<41> },
    FileCase{ "JpegLsScanHeaderOverTwoFragments", { "dcmcjpls" }, SplitTheScanHeader },
    FileCase{ "JpegLsFrameHeaderOverTwoFragments", { "dcmcjpls" }, SplitTheFrameHeader },
    FileCase{ "JpegLsFrameZeroFilledToItsEnd",
              { "dcmcjpls" },
              ZeroFillJpegFrame,
              kMember,
              "can not be opened and will be skipped: a JPEG-LS frame without its end marker" },
    FileCase{ "JpegFrameWithALyingScanHeader",
              { "dcmcjpeg" },
              LieInTheScanHeader,
              kMember,
              "can not be opened and will be skipped: a JPEG frame whose scan header gives Ss 1, "
              "Se 0, Ah 15 and Al 15, which a lossless frame of 16 bits does not take (Ss 1 to 7, "
              "Se 0, Ah 0 and Al below 16)" },
    FileCase{ "ExtendedJpegFrameWithALyingScanHeader",
              {},
              ExtendedJpegMemberWithALyingScanHeader,
              kMember,
              "can not be opened and will be skipped: a JPEG frame whose scan header gives Ss 0, "
              "Se 63, Ah 15 and Al 15, which an extended sequential frame of 12 bits does not "
              "take (Ss 0, Se 63, Ah 0 and Al 0)" },
    FileCase{ "JpegFrameInArithmeticCoding",
              {},
              ExtendedJpegMemberInArithmeticCoding,
              kMember,
              "can not be opened and will be skipped: a JPEG frame in arithmetic coding, which "
              "GDCM does not decode" },
    FileCase{ "JpegFrameOfJfifVersion2",
              { "dcmcjpeg" },
              JpegFrameOfJfifVersion2,
              kMember,
              "can not be opened and will be skipped: a JPEG frame of JFIF version 2.1, which "
              "GDCM's JPEG codec does not read" },
    FileCase{ "JpegFrameOfJfifVersion1Point2", { "dcmcjpeg" }, JpegFrameOfJfifVersion1Point2 },
    FileCase{ "Jpeg2000FrameWithSotOfLength11",
              { "gdcmconv", "--j2k" },
              Jpeg2000SotOfLength11,
              kMember,
              "can not be opened and will be skipped: a JPEG 2000 frame whose first tile-part "
              "header is damaged: SOT of length 11" },
    FileCase{ "Jpeg2000FrameWithItsSodDamaged",
              { "gdcmconv", "--j2k" },
              Jpeg2000SodDamaged,
              kMember,
              "can not be opened and will be skipped: a JPEG 2000 frame whose first tile-part "
              "header is damaged: a damaged marker at byte 133 of the codestream" },
    FileCase{ "Jpeg2000FrameWithACommentInItsTilePartHeader",
              { "gdcmconv", "--j2k" },
              Jpeg2000CommentInTilePartHeader },
    FileCase{ "Jpeg2000FrameCutShort",
              { "gdcmconv", "--j2k" },
              CutJpeg2000Frame,
              nullptr,
              nullptr,
              "the JPEG 2000 decoder failed on frame 1" },
    FileCase{ "Jpeg2000MemberWithATilePartOfNoTile",
              { "gdcmconv", "--j2k" },
              Jpeg2000TilePartOfNoTile,
              nullptr,
              nullptr,
              "GDCM: opj_decode failed" },
    FileCase{ "JpegLsMemberWithPresetParametersOfNoType",
              { "gdcmconv", "--jpegls" },
              ZeroJpegLsPresetType,
              nullptr,
              nullptr,
              "the JPEG-LS decoder failed on frame 1" },
    // Pixel attributes GDCM fails on, and one it reads as the others.
    FileCase{ "MemberOfBitsAllocated24",
              {},
              MemberOfBitsAllocated24,
              kMember,
              "can not be opened and will be skipped: BitsAllocated 24 is not supported" },
    FileCase{ "MemberOfBitsAllocated64",
              {},
              MemberOfBitsAllocated64,
              kMember,
              "can not be opened and will be skipped: BitsAllocated 64 is not supported" },
    FileCase{ "MemberOf31BitsStoredWithHighBit12In32",
              {},
              MemberOf31BitsStoredWithHighBit12In32,
              kMember,
              "can not be opened and will be skipped: BitsStored 31 with HighBit 12 in "
              "BitsAllocated 32, which GDCM reads only with all 32 bits stored" },
    // BitsStored as GDCM reads it, the first value.
    FileCase{ "MemberOf31BitsStoredInTwoValuesWithHighBit12In32",
              {},
              MemberOf31BitsStoredInTwoValuesWithHighBit12In32,
              kMember,
              "can not be opened and will be skipped: BitsStored 31 (the first of 2 values) with "
              "HighBit 12 in BitsAllocated 32, which GDCM reads only with all 32 bits stored" },
    FileCase{ "MemberOf31BitsStoredInThreeBytesWithHighBit12In32",
              {},
              MemberOf31BitsStoredInThreeBytesWithHighBit12In32,
              kMember,
              "can not be opened and will be skipped: BitsStored 31 (read from a value of 3 "
              "bytes) with HighBit 12 in BitsAllocated 32, which GDCM reads only with all 32 bits "
              "stored" },
    FileCase{ "MemberWithBitsStoredInTwoValues", {}, MemberWithBitsStoredInTwoValues },
    FileCase{ "BigEndianMemberWithRowsInVrUn",
              { "dcmconv", "+tb" },
              BigEndianMemberWithRowsInVrUn,
              kMember,
              "can not be opened and will be skipped: pixel data of 6144 bytes where the image "
              "needs 1572864" },
    FileCase{ "MemberWithHighBit65535", {}, MemberWithHighBit65535 },
    FileCase{ "JpegMemberOfBitsAllocated32",
              { "gdcmconv", "--jpeg" },
              MemberOfBitsAllocated32,
              kMember,
              "can not be opened and will be skipped: a JPEG frame of BitsAllocated 32: the codec "
              "holds at most 16 bits" },
    FileCase{ "JpegLsMemberOfBitsAllocated32",
              { "gdcmconv", "--jpegls" },
              MemberOfBitsAllocated32,
              kMember,
              "can not be opened and will be skipped: a JPEG-LS frame of BitsAllocated 32: the "
              "codec holds at most 16 bits" },
    FileCase{ "MemberOfSignedSingleBits",
              {},
              MemberOfSignedSingleBits,
              kMember,
              "can not be opened and will be skipped: PixelRepresentation 1 (signed) with "
              "BitsAllocated 1" },
    FileCase{ "MemberOfSignedSingleBitsInTwoValues",
              {},
              MemberOfSignedSingleBitsInTwoValues,
              kMember,
              "can not be opened and will be skipped: PixelRepresentation 1 (the first of 2 "
              "values, signed) with BitsAllocated 1" },
    FileCase{ "JpegLsMemberWithZerosInItsScanData",
              { "gdcmconv", "--jpegls" },
              ZeroJpegLsScanData,
              nullptr,
              nullptr,
              "GDCM: Could not decode JPEG-LS stream" },
    FileCase{ "DeflatedMemberOfTwelveBitsAllocated",
              { "dcmconv", "+td" },
              DeflatedMemberOfTwelveBitsAllocated,
              kMember,
              "can not be opened and will be skipped: BitsAllocated 12 over pixel data of 6144 "
              "bytes for 3072 values, where GDCM unpacks exactly 3 bytes for every 2" },
    FileCase{ "RleFrameOfSixteenSegments",
              { "gdcmconv", "--rle" },
              SixteenRleSegments,
              kMember,
              "can not be opened and will be skipped: RLE pixel data of 16 segments a frame where "
              "RLE holds at most 15" },
    FileCase{ "Jpeg2000MemberWithoutSiz",
              { "gdcmconv", "--j2k" },
              Jpeg2000WithoutSiz,
              kMember,
              "can not be opened and will be skipped: a compressed frame without a readable frame "
              "header" },
    FileCase{ "Jpeg2000MemberWithoutCodingStyle",
              { "gdcmconv", "--j2k" },
              Jpeg2000CodingStyleAsComment,
              kMember,
              "can not be opened and will be skipped: a compressed frame without a readable frame "
              "header" },
    FileCase{ "Jpeg2000MemberOfFortyDecompositionLevels",
              { "gdcmconv", "--j2k" },
              Jpeg2000FortyLevels,
              kMember,
              "can not be opened and will be skipped: a compressed frame without a readable frame "
              "header" },
    FileCase{ "Jpeg2000MemberInHighThroughputCodeBlocks",
              { "gdcmconv", "--j2k" },
              Jpeg2000HighThroughputCodeBlocks,
              kMember,
              "can not be opened and will be skipped: a JPEG 2000 frame in code blocks of style "
              "0x40 (high-throughput), which the decoder cannot read" },
    FileCase{ "Jpeg2000MemberWithItsCodingStylePastTheData",
              { "gdcmconv", "--j2k" },
              Jpeg2000CodingStylePastTheData,
              kMember,
              "can not be opened and will be skipped: a JPEG 2000 frame whose main header runs "
              "past the frame's data" },
    FileCase{ "Jpeg2000FrameSplitInItsMainHeader",
              { "gdcmconv", "--j2k" },
              SplitJpeg2000FrameInItsMainHeader },
    FileCase{ "Jpeg2000FrameSplitInItsSiz", { "gdcmconv", "--j2k" }, SplitJpeg2000FrameInItsSiz },
    FileCase{ "Jpeg2000FrameSplitAtFf4f", { "gdcmconv", "--j2k" }, SplitJpeg2000FrameAtFf4f },
    FileCase{ "MemberInAnUnknownPhotometric",
              {},
              MemberInAnUnknownPhotometric,
              kMember,
              "holds an image in an unknown PhotometricInterpretation (FOO) and will be skipped" },
    FileCase{ "MemberInPaletteColour",
              {},
              MemberInPaletteColour,
              kMember,
              "holds no gray image (PALETTE COLOR) and will be skipped" },
    FileCase{ "DicomdirBesideTheFiles",
              {},
              AddDicomdir,
              "DICOMDIR",
              "holds no image (MediaStorageDirectoryStorage) and will be skipped" },
    FileCase{ "ColourPaletteBesideTheFiles",
              {},
              AddColourPalette,
              "palette.dcm",
              "holds no image (ColorPaletteStorage) and will be skipped" }),
  [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.Name); });

} // namespace
