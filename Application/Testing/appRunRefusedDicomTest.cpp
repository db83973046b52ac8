// Whole runs of the console program on DICOM folders that cannot be
// imported: each ends with exit status 2 and the framed import error whose
// second line is the first reason the import logged (an empty folder, a
// member cut short, slices of pixel attributes GDCM cannot read (signed
// single bits, 24 or 64 bits allocated, fewer bits stored than allocated,
// the first two also in two values, an icon of five samples in two, JPEG
// and JPEG-LS frames of more bits than the codecs hold), a deflated
// slice of 12 bits allocated that GDCM cannot unpack, a JPEG frame without
// its end marker, JPEG frames cut within their scan header and given their
// end marker back, JPEG-LS and JPEG 2000 slices their decoders fail on, two
// slices at one position); and runs beside a slice the scan set aside (cut
// short, or without its position), of that series or of another, that map
// the series or are refused later on.
#include "appCLITestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One 16 x 16 CT slice at z, written by dump2dcm in `syntax` with
// BitsAllocated / BitsStored / PixelRepresentation / HighBit (-1: BitsStored
// - 1) as given, over the bytes of 16-bit values (of 1-bit values, or of
// more bits where they are allocated).
bool WriteSlice(const fs::path& file,
                double z,
                const char* syntax = "+te",
                int bitsAllocated = 16,
                int bitsStored = 12,
                int pixelRepresentation = 0,
                int highBit = -1)
{
  const fs::path raw = file.string() + ".raw";
  {
    std::ofstream pixels(raw, std::ios::binary);
    const int bytes = bitsAllocated == 1 ? 32 : 16 * 16 * std::max(bitsAllocated, 16) / 8;
    for (int i = 0; i < bytes; ++i) {
      pixels.put(static_cast<char>(i % 2 == 0 ? 0x55 : 0x02));
    }
  }
  const fs::path dump = file.string() + ".dump";
  {
    std::ofstream text(dump);
    text << "(0008,0008) CS [ORIGINAL\\PRIMARY\\AXIAL]\n"
            "(0008,0016) UI =CTImageStorage\n"
            "(0008,0018) UI [1.2.826.0.1.3680043.9.7777.2."
         << static_cast<int>(z * 10) + 1
         << "]\n"
            "(0008,0060) CS [CT]\n"
            "(0020,000d) UI [1.2.826.0.1.3680043.9.7777.1]\n"
            "(0020,000e) UI [1.2.826.0.1.3680043.9.7777.1.1]\n"
            "(0020,0032) DS [0\\0\\"
         << z
         << "]\n"
            "(0020,0037) DS [1\\0\\0\\0\\1\\0]\n"
            "(0028,0002) US 1\n"
            "(0028,0004) CS [MONOCHROME2]\n"
            "(0028,0010) US 16\n"
            "(0028,0011) US 16\n"
            "(0028,0030) DS [0.5\\0.5]\n"
            "(0028,0100) US "
         << bitsAllocated << "\n(0028,0101) US " << bitsStored << "\n(0028,0102) US "
         << (highBit < 0 ? bitsStored - 1 : highBit) << "\n(0028,0103) US " << pixelRepresentation
         << "\n(0028,1052) DS [-1024]\n(0028,1053) DS [1]\n(7fe0,0010) "
         << (bitsAllocated <= 8 ? "OB" : "OW") << " =" << raw.string() << "\n";
  }
  const std::string command = std::string("dump2dcm ") + syntax + " '" + dump.string() + "' '" +
                              file.string() + "' >/dev/null 2>&1";
  const bool written = std::system(command.c_str()) == 0;
  fs::remove(raw);
  fs::remove(dump);
  return written;
}

// The slice of the bits given converted by `encoder` (a program and its
// options), then changed by `edit` when given (false: it could not be).
bool WriteConvertedSlice(const fs::path& file,
                         double z,
                         const std::string& encoder,
                         const std::function<bool(std::string&)>& edit = nullptr,
                         int bitsAllocated = 16,
                         int bitsStored = 12)
{
  const fs::path plain = file.string() + ".plain";
  if (!WriteSlice(plain, z, "+te", bitsAllocated, bitsStored)) {
    return false;
  }
  const std::string command =
    encoder + " '" + plain.string() + "' '" + file.string() + "' >/dev/null 2>&1";
  const bool converted = std::system(command.c_str()) == 0;
  fs::remove(plain);
  if (!converted || !edit) {
    return converted;
  }
  std::string bytes = ReadAll(file);
  if (!edit(bytes)) {
    return false;
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  return true;
}

// The frame's one fragment: where its value starts, and its length; false
// when the file holds no such fragment.
bool Fragment(const std::string& bytes, size_t& start, size_t& length)
{
  auto little = [&bytes](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(bytes[at])) |
           (static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8) |
           (static_cast<size_t>(static_cast<unsigned char>(bytes[at + 2])) << 16) |
           (static_cast<size_t>(static_cast<unsigned char>(bytes[at + 3])) << 24);
  };
  const size_t table = bytes.rfind(std::string("\xe0\x7f\x10\x00OB", 6));
  if (table == std::string::npos || table + 20 > bytes.size()) {
    return false;
  }
  start = table + 12 + 8 + little(table + 16) + 8;
  if (start > bytes.size()) {
    return false;
  }
  length = little(start - 4);
  return length <= bytes.size() - start;
}

// Where the entropy-coded data of the frame start, after its first scan
// header; npos when it has none.
size_t ScanData(const std::string& bytes)
{
  const size_t scan = bytes.find("\xff\xda");
  if (scan == std::string::npos || scan + 4 > bytes.size()) {
    return std::string::npos;
  }
  return scan + 2 +
         ((static_cast<unsigned char>(bytes[scan + 2]) << 8) |
          static_cast<unsigned char>(bytes[scan + 3]));
}

// Four bytes of the entropy-coded data overwritten with zeros.
bool ZeroScanData(std::string& bytes)
{
  const size_t data = ScanData(bytes);
  if (data == std::string::npos || data + 4 >= bytes.rfind("\xff\xd9")) {
    return false;
  }
  bytes.replace(data, 4, std::string(4, '\0'));
  return true;
}

// The frame zero-filled from half way through its entropy-coded data to its
// end (a copy cut short and padded).
bool ZeroFillFrame(std::string& bytes)
{
  size_t start = 0;
  size_t length = 0;
  const size_t data = ScanData(bytes);
  if (!Fragment(bytes, start, length) || data == std::string::npos || data >= start + length) {
    return false;
  }
  const size_t from = (data + start + length) / 2;
  bytes.replace(from, start + length - from, start + length - from, '\0');
  return true;
}

// The frame cut within its tile data, halfway from the start of data (SOD)
// to its end, the item length mended.
bool CutFrame(std::string& bytes)
{
  size_t start = 0;
  size_t length = 0;
  if (!Fragment(bytes, start, length)) {
    return false;
  }
  const size_t data = bytes.find("\xff\x93", start);
  if (data == std::string::npos || data + 2 >= start + length) {
    return false;
  }
  const size_t kept = (data + 2 - start + (start + length - data - 2) / 2) / 2 * 2;
  bytes.erase(start + kept, length - kept);
  for (int i = 0; i < 4; ++i) {
    bytes[start - 4 + i] = static_cast<char>((kept >> (8 * i)) & 0xff);
  }
  return true;
}

// The frame cut `from` bytes past the end of its first scan header (before
// it, when negative; a byte less where that leaves an odd length) and given
// its end marker back, the item length mended.
std::function<bool(std::string&)> CutAndEndFrame(int from)
{
  return [from](std::string& bytes) {
    size_t start = 0;
    size_t length = 0;
    const size_t data = ScanData(bytes);
    if (!Fragment(bytes, start, length) || data == std::string::npos || data + from <= start ||
        data + from + 2 >= start + length) {
      return false;
    }
    const size_t kept = (data + from - start) / 2 * 2;
    bytes.replace(start + kept, length - kept, "\xff\xd9");
    for (int i = 0; i < 4; ++i) {
      bytes[start - 4 + i] = static_cast<char>(((kept + 2) >> (8 * i)) & 0xff);
    }
    return true;
  };
}

// The JPEG-LS preset parameters segment (LSE) naming parameters of type 0,
// which no stream has.
bool ZeroPresetType(std::string& bytes)
{
  const size_t preset = bytes.find("\xff\xf8");
  if (preset == std::string::npos || preset + 4 >= bytes.size()) {
    return false;
  }
  bytes[preset + 4] = '\0';
  return true;
}

// BitsAllocated (0028,0100) set to `bits`.
std::function<bool(std::string&)> SetBitsAllocated(int bits)
{
  return [bits](std::string& bytes) {
    const size_t at = bytes.rfind(std::string("\x28\x00\x00\x01US\x02\x00", 8));
    if (at == std::string::npos) {
      return false;
    }
    bytes[at + 8] = static_cast<char>(bits & 0xff);
    bytes[at + 9] = static_cast<char>(bits >> 8);
    return true;
  };
}

// The last US element (0028,element) given the two values first\second.
std::function<bool(std::string&)> SetTwoValues(int element, int first, int second)
{
  return [=](std::string& bytes) {
    const std::string tag = {
      '\x28', '\0', static_cast<char>(element & 0xff), static_cast<char>(element >> 8)
    };
    const size_t at = bytes.rfind(tag + std::string("US\x02\x00", 4));
    if (at == std::string::npos) {
      return false;
    }
    const std::string values = { '\x04',
                                 '\0',
                                 static_cast<char>(first & 0xff),
                                 static_cast<char>(first >> 8),
                                 static_cast<char>(second & 0xff),
                                 static_cast<char>(second >> 8) };
    bytes.replace(at + 6, 4, values);
    return true;
  };
}

struct RefusedCase
{
  const char* Name;
  // Fills the folder; false when a tool failed.
  std::function<bool(const fs::path& folder)> Fill;
  // The whole reason, with <dir> for the folder.
  const char* Reason;
};

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

} // namespace

TEST(appRunRefusedDicom, TheFramedErrorGivesTheFirstReasonTheImportLogged)
{
  const RefusedCase cases[] = {
    { "EmptyFolder",
      [](const fs::path&) { return true; },
      "No DICOM series in the folder: it holds no file" },
    { "OnlyANoteBesideNoSlice",
      [](const fs::path& folder) {
        std::ofstream(folder / "notes.txt") << "scanner notes\n";
        return true;
      },
      "No DICOM series in the folder: File <<dir>/notes.txt> can not be opened and will be "
      "skipped: not a DICOM file (no DICM marker)" },
    { "SliceCutShort",
      [](const fs::path& folder) {
        if (!WriteSlice(folder / "a.dcm", 10.0)) {
          return false;
        }
        fs::resize_file(folder / "a.dcm", fs::file_size(folder / "a.dcm") - 100);
        return true;
      },
      "No DICOM series in the folder: File <<dir>/a.dcm> can not be opened and will be skipped: "
      "(7fe0,0010) length 512 runs past the end of the file (412 bytes left)" },
    { "DeflatedSignedSingleBitSlice",
      [](const fs::path& folder) { return WriteSlice(folder / "a.dcm", 10.0, "+td", 1, 1, 1); },
      "No DICOM series in the folder: File <<dir>/a.dcm> can not be opened and will be skipped: "
      "PixelRepresentation 1 (signed) with BitsAllocated 1" },
    { "SignedSingleBitSliceInTwoValues",
      [](const fs::path& folder) {
        return WriteConvertedSlice(
          folder / "a.dcm", 10.0, "dcmconv", SetTwoValues(0x0103, 1, 1), 1, 1);
      },
      "No DICOM series in the folder: File <<dir>/a.dcm> can not be opened and will be skipped: "
      "PixelRepresentation 1 (the first of 2 values, signed) with BitsAllocated 1" },
    { "SliceOfBitsAllocated24",
      [](const fs::path& folder) { return WriteSlice(folder / "a.dcm", 10.0, "+te", 24, 24); },
      "No DICOM series in the folder: File <<dir>/a.dcm> can not be opened and will be skipped: "
      "BitsAllocated 24 is not supported" },
    { "SliceOfBitsAllocated64",
      [](const fs::path& folder) { return WriteSlice(folder / "a.dcm", 10.0, "+te", 64, 64); },
      "No DICOM series in the folder: File <<dir>/a.dcm> can not be opened and will be skipped: "
      "BitsAllocated 64 is not supported" },
    { "ThirtyOneBitsStoredWithHighBit12In32",
      [](const fs::path& folder) {
        return WriteSlice(folder / "a.dcm", 10.0, "+te", 32, 31, 0, 12);
      },
      "No DICOM series in the folder: File <<dir>/a.dcm> can not be opened and will be skipped: "
      "BitsStored 31 with HighBit 12 in BitsAllocated 32, which GDCM reads only with all 32 bits "
      "stored" },
    { "ThirtyOneBitsStoredInTwoValuesIn32",
      [](const fs::path& folder) {
        return WriteConvertedSlice(
          folder / "a.dcm", 10.0, "dcmconv", SetTwoValues(0x0101, 31, 31), 32, 31);
      },
      "No DICOM series in the folder: File <<dir>/a.dcm> can not be opened and will be skipped: "
      "BitsStored 31 (the first of 2 values) with HighBit 30 in BitsAllocated 32, which GDCM "
      "reads only with all 32 bits stored" },
    { "RleSliceWithAnIconOfFiveSamplesInTwoValues",
      [](const fs::path& folder) {
        return WriteConvertedSlice(
          folder / "a.dcm", 10.0, "gdcmconv --rle --generate-icon", SetTwoValues(0x0002, 5, 5));
      },
      "No DICOM series in the folder: File <<dir>/a.dcm> can not be opened and will be skipped: "
      "an icon image of SamplesPerPixel 5 (the first of 2 values), which GDCM cannot read" },
    { "JpegSliceOfSevenBitsStoredIn8",
      [](const fs::path& folder) {
        return WriteConvertedSlice(folder / "a.dcm", 10.0, "dcmcjpeg", nullptr, 8, 7);
      },
      "No DICOM series in the folder: File <<dir>/a.dcm> can not be opened and will be skipped: "
      "BitsStored 7 with HighBit 6 in BitsAllocated 8, which GDCM reads only with all 8 bits "
      "stored" },
    { "JpegSliceOfBitsAllocated32",
      [](const fs::path& folder) {
        return WriteConvertedSlice(folder / "a.dcm", 10.0, "gdcmconv --jpeg", SetBitsAllocated(32));
      },
      "No DICOM series in the folder: File <<dir>/a.dcm> can not be opened and will be skipped: a "
      "JPEG frame of BitsAllocated 32: the codec holds at most 16 bits" },
    { "JpegLsSliceOfBitsAllocated32",
      [](const fs::path& folder) {
        return WriteConvertedSlice(
          folder / "a.dcm", 10.0, "gdcmconv --jpegls", SetBitsAllocated(32));
      },
      "No DICOM series in the folder: File <<dir>/a.dcm> can not be opened and will be skipped: a "
      "JPEG-LS frame of BitsAllocated 32: the codec holds at most 16 bits" },
    { "JpegLsSliceOfEightBitsIn16Allocated",
      [](const fs::path& folder) {
        return WriteConvertedSlice(folder / "a.dcm", 10.0, "dcmcjpls", SetBitsAllocated(16), 8, 8);
      },
      "No DICOM series in the folder: File <<dir>/a.dcm> can not be opened and will be skipped: a "
      "JPEG-LS frame of 8 bits in BitsAllocated 16: GDCM decodes a frame of 8 bits or fewer only "
      "into BitsAllocated 8" },
    { "BaselineJpegSliceZeroFilledToItsEnd",
      [](const fs::path& folder) {
        return WriteConvertedSlice(folder / "a.dcm", 10.0, "dcmcjpeg +eb", ZeroFillFrame);
      },
      "No DICOM series in the folder: File <<dir>/a.dcm> can not be opened and will be skipped: a "
      "JPEG frame without its end marker" },
    // Cut within the scan header and given the end marker back: the scan
    // header's last bytes lie.
    { "LosslessJpegSliceCutInItsScanHeader",
      [](const fs::path& folder) {
        return WriteConvertedSlice(folder / "a.dcm", 10.0, "dcmcjpeg", CutAndEndFrame(-2));
      },
      "No DICOM series in the folder: File <<dir>/a.dcm> can not be opened and will be skipped: a "
      "JPEG frame whose scan header gives Ss 1, Se 255, Ah 13 and Al 9, which a lossless frame of "
      "16 bits does not take (Ss 1 to 7, Se 0, Ah 0 and Al below 16)" },
    { "BaselineJpegSliceCutInItsScanHeader",
      [](const fs::path& folder) {
        return WriteConvertedSlice(
          folder / "a.dcm", 10.0, "dcmcjpeg +eb", CutAndEndFrame(-1), 8, 8);
      },
      "No DICOM series in the folder: File <<dir>/a.dcm> can not be opened and will be skipped: a "
      "JPEG frame whose scan header gives Ss 0, Se 63, Ah 15 and Al 15, which a baseline frame of "
      "8 "
      "bits does not take (Ss 0, Se 63, Ah 0 and Al 0)" },
    { "Jpeg2000SliceCutShort",
      [](const fs::path& folder) {
        return WriteConvertedSlice(folder / "a.dcm", 10.0, "gdcmconv --j2k") &&
               WriteConvertedSlice(folder / "b.dcm", 11.0, "gdcmconv --j2k", CutFrame) &&
               WriteConvertedSlice(folder / "c.dcm", 12.0, "gdcmconv --j2k");
      },
      "Failed on image reading of file: <dir>/b.dcm: the JPEG 2000 decoder failed on frame 1" },
    { "JpegLsSliceWithPresetParametersOfNoType",
      [](const fs::path& folder) {
        return WriteConvertedSlice(folder / "a.dcm", 10.0, "gdcmconv --jpegls") &&
               WriteConvertedSlice(folder / "b.dcm", 11.0, "gdcmconv --jpegls", ZeroPresetType) &&
               WriteConvertedSlice(folder / "c.dcm", 12.0, "gdcmconv --jpegls");
      },
      "Failed on image reading of file: <dir>/b.dcm: the JPEG-LS decoder failed on frame 1" },
    { "DeflatedSliceOfTwelveBitsAllocated",
      [](const fs::path& folder) { return WriteSlice(folder / "a.dcm", 10.0, "+td", 12, 12, 0); },
      "No DICOM series in the folder: File <<dir>/a.dcm> can not be opened and will be skipped: "
      "BitsAllocated 12 over pixel data of 512 bytes for 256 values, where GDCM unpacks exactly 3 "
      "bytes for every 2" },
    { "JpegLsSliceWithZerosInItsScanData",
      [](const fs::path& folder) {
        return WriteConvertedSlice(folder / "a.dcm", 10.0, "gdcmconv --jpegls") &&
               WriteConvertedSlice(folder / "b.dcm", 11.0, "gdcmconv --jpegls", ZeroScanData) &&
               WriteConvertedSlice(folder / "c.dcm", 12.0, "gdcmconv --jpegls");
      },
      "Failed on image reading of file: <dir>/b.dcm: GDCM: Could not decode JPEG-LS stream" },
    { "TwoSlicesAtOnePosition",
      [](const fs::path& folder) {
        return WriteSlice(folder / "a.dcm", 10.0) && WriteSlice(folder / "b.dcm", 11.0) &&
               WriteSlice(folder / "c.dcm", 11.0);
      },
      "Cannot build the volume: two slices lie at the same position: slice <dir>/b.dcm and slice "
      "<dir>/c.dcm, 11 mm along their normal" },
  };
  char pattern[] = "/tmp/qvl-dicom.XXXXXX";
  ASSERT_NE(nullptr, ::mkdtemp(pattern));
  const fs::path root = pattern;
  const fs::path data = QUORVEL_TEST_DATA_DIR;
  const std::string mesh = (data / "VTK" / "cube.vtk").string();
  const std::string configuration = (data / ".." / ".." / "Example" / "config.xml").string();
  ASSERT_FALSE(ReadAll(mesh).empty());
  ASSERT_FALSE(ReadAll(configuration).empty());
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path work = root / c.Name;
    const fs::path home = work / "home";
    const fs::path folder = work / "ct";
    fs::create_directories(home);
    fs::create_directories(folder);
    ASSERT_TRUE(c.Fill(folder)) << "dump2dcm failed";
    const appCLIResult run =
      appRunCLI({ mesh, folder.string(), configuration, "out.vtk", "0", "OFF" },
                work.string(),
                home.string());
    EXPECT_EQ(2, run.status) << run.out << run.err;
    const std::string reason = Replace(c.Reason, "<dir>", folder.string());
    const std::string head =
      "-----ERROR-----\nDicom Volume import error, dir: " + folder.string() + "\n" + reason;
    const size_t start = run.out.find(head);
    ASSERT_NE(std::string::npos, start) << run.out;
    const size_t end = run.out.find("\n---------------\n", start);
    ASSERT_NE(std::string::npos, end) << run.out;
    EXPECT_EQ(start + head.size(), end) << run.out;
    // The log says it as an error.
    EXPECT_NE(std::string::npos, run.err.find("Error in: ")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(reason)) << run.err;
    EXPECT_FALSE(fs::exists(work / "out.vtk"));
  }
  std::error_code error;
  fs::remove_all(root, error);
}

// A slice the scan sets aside: the run goes on without it, and ends as the
// run of the folder without it ends (the result of exit 0, or the framed
// error of exit 2 when the volume without it cannot be built or mapped, or
// the law is refused). When it is of the series mapped, standard output is
// that of the folder without it and a framed warning naming the count and
// the first with its reason, which the log gives too: after the run's work
// when it maps, before its framed error when it is refused. When it is of
// another series, only the log names it.
TEST(appRunRefusedDicom, ASliceSetAsideFromTheMappedSeriesIsWarnedInAFrame)
{
  struct SetAsideCase
  {
    const char* Name;
    // The slices, file name and z; Aside, the one cut short.
    std::vector<std::pair<const char*, double>> Slices;
    const char* Aside;
    bool OtherSeries;
    // What sets the slice aside: its last 100 bytes cut, or its
    // ImagePositionPatient dropped.
    bool DropPosition;
    // The z range of the one hexahedron mapped (x and y 1 to 3, inside the
    // slices' 7.5 x 7.5 mm).
    double MeshZ[2];
    // The example law with this text in place of its MaxElasticity, or
    // as it is.
    const char* MaxElasticity;
    int Status;
    // The log's line of the slice after its path, and the framed warning,
    // with <dir> for the folder (none when empty).
    const char* Line;
    const char* Warning;
  };
  const std::vector<std::pair<const char*, double>> three = { { "a.dcm", 10.0 },
                                                              { "b.dcm", 11.0 },
                                                              { "c.dcm", 12.0 } };
  const std::string cutShort = "can not be opened and will be skipped: (7fe0,0010) length 512 "
                               "runs past the end of the file (412 bytes left)";
  const std::string ofSeries = "The scan set aside 1 file of the DICOM series imported, "
                               "1.2.826.0.1.3680043.9.7777.1.1 (no number, no description), and "
                               "the volume is built without it: File <<dir>/";
  const std::string asideB = ofSeries + "b.dcm> " + cutShort;
  const std::string asideC = ofSeries + "c.dcm> " + cutShort;
  const std::string cutLine = cutShort + "\n";
  const std::string unplaced = ofSeries + "b.dcm> gives no ImagePositionPatient and will be skipped";
  const SetAsideCase cases[] = {
    { "SliceOfTheSeriesCutShort",
      three,
      "b.dcm",
      false,
      false,
      { 10.5, 11.5 },
      nullptr,
      0,
      cutLine.c_str(),
      asideB.c_str() },
    { "SliceOfAnotherSeriesCutShort",
      three,
      "b.dcm",
      true,
      false,
      { 10.5, 11.5 },
      nullptr,
      0,
      "can not be opened and will be skipped: (7fe0,0010) length 512",
      "" },
    { "SliceOfTheSeriesWithoutPosition",
      three,
      "b.dcm",
      false,
      true,
      { 10.5, 11.5 },
      nullptr,
      0,
      "gives no ImagePositionPatient and will be skipped\n",
      unplaced.c_str() },
    // The mesh lies in the slab the last slice held: wholly outside the
    // volume without it.
    { "LastSliceCutShortUnderTheMesh",
      three,
      "c.dcm",
      false,
      false,
      { 11.25, 11.75 },
      nullptr,
      2,
      cutLine.c_str(),
      asideC.c_str() },
    // A volume of the one slice left.
    { "OneOfTwoSlicesCutShort",
      { { "a.dcm", 10.0 }, { "b.dcm", 11.0 } },
      "b.dcm",
      false,
      false,
      { 10.5, 11.5 },
      nullptr,
      2,
      cutLine.c_str(),
      asideB.c_str() },
    { "SliceCutShortInARunRefusedForItsLaw",
      three,
      "b.dcm",
      false,
      false,
      { 10.5, 11.5 },
      "0",
      2,
      cutLine.c_str(),
      asideB.c_str() },
    // The volume is refused: two of the slices left lie at one position.
    { "SliceCutShortBesideTwoAtOnePosition",
      { { "a.dcm", 10.0 }, { "b.dcm", 11.0 }, { "c.dcm", 12.0 }, { "d.dcm", 12.0 } },
      "b.dcm",
      false,
      false,
      { 10.5, 11.5 },
      nullptr,
      2,
      cutLine.c_str(),
      asideB.c_str() },
  };
  char pattern[] = "/tmp/qvl-dicom.XXXXXX";
  ASSERT_NE(nullptr, ::mkdtemp(pattern));
  const fs::path root = pattern;
  const std::string example =
    ReadAll(fs::path(QUORVEL_TEST_DATA_DIR) / ".." / ".." / "Example" / "config.xml");
  ASSERT_NE(std::string::npos, example.find("MaxElasticity=\"30000\""));
  for (const SetAsideCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path work = root / c.Name;
    const fs::path home = work / "home";
    const fs::path folder = work / "ct";
    fs::create_directories(home);
    fs::create_directories(folder);
    const std::string configuration = (work / "config.xml").string();
    std::ofstream(configuration) << (c.MaxElasticity == nullptr
                                       ? example
                                       : Replace(example,
                                                 "MaxElasticity=\"30000\"",
                                                 std::string("MaxElasticity=\"") + c.MaxElasticity +
                                                   "\""));
    const std::string mesh = (work / "mesh.vtk").string();
    {
      std::ofstream out(mesh);
      out << "# vtk DataFile Version 3.0\nhex\nASCII\nDATASET UNSTRUCTURED_GRID\n"
             "POINTS 8 double\n";
      for (const double z : c.MeshZ) {
        out << "1 1 " << z << " 3 1 " << z << " 3 3 " << z << " 1 3 " << z << "\n";
      }
      out << "CELLS 1 9\n8 0 1 2 3 4 5 6 7\nCELL_TYPES 1\n12\n";
    }
    for (const auto& slice : c.Slices) {
      ASSERT_TRUE(WriteSlice(folder / slice.first, slice.second)) << "dump2dcm failed";
    }
    const fs::path aside = folder / c.Aside;
    std::string bytes = ReadAll(aside);
    if (c.OtherSeries) {
      const std::string series = "1.2.826.0.1.3680043.9.7777.1.1";
      const size_t at = bytes.find(series);
      ASSERT_NE(std::string::npos, at);
      bytes[at + series.size() - 1] = '2';
    }
    if (c.DropPosition) {
      // (0020,0032) DS, explicit VR little endian.
      const size_t at = bytes.find(std::string("\x20\x00\x32\x00\x44\x53", 6));
      ASSERT_NE(std::string::npos, at);
      bytes.erase(at, 8 + static_cast<unsigned char>(bytes[at + 6]));
    } else {
      bytes.resize(bytes.size() - 100);
    }
    std::ofstream(aside, std::ios::binary | std::ios::trunc) << bytes;
    const std::vector<std::string> args = { mesh, folder.string(), configuration, "out.vtk", "0",
                                            "OFF" };
    const appCLIResult run = appRunCLI(args, work.string(), home.string());
    EXPECT_EQ(c.Status, run.status) << run.out << run.err;
    const std::string mapped = ReadAll(work / "out.vtk");
    EXPECT_EQ(c.Status == 0, !mapped.empty());
    EXPECT_NE(std::string::npos, run.err.find("File <" + aside.string() + "> " + c.Line))
      << run.err;
    const std::string warning = Replace(c.Warning, "<dir>", folder.string());
    if (!warning.empty()) {
      EXPECT_NE(std::string::npos, run.err.find("\nWarning: " + warning + "\n")) << run.err;
    }
    fs::remove(aside);
    fs::remove(work / "out.vtk");
    const appCLIResult without = appRunCLI(args, work.string(), home.string());
    EXPECT_EQ(c.Status, without.status) << without.out << without.err;
    // The same result, as if the file were not there.
    EXPECT_EQ(ReadAll(work / "out.vtk"), mapped);
    // The warning goes where the refused run's error starts, or last.
    std::string out = without.out;
    if (!warning.empty()) {
      const size_t error = c.Status == 0 ? out.size() : out.find("-----ERROR-----\n");
      ASSERT_NE(std::string::npos, error) << out;
      out.insert(error, "-----WARNING-----\n" + warning + "\n-----------------\n");
    }
    EXPECT_EQ(out, run.out);
  }
  std::error_code error;
  fs::remove_all(root, error);
}
