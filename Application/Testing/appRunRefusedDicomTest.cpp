// Whole runs of the console program on DICOM folders that cannot be
// imported: each ends with exit status 2 and the framed import error whose
// second line is the first reason the import logged (an empty folder, a
// member cut short, a member the frame-header check refuses, a deflated
// slice on which GDCM fails an assertion, a deflated slice of 12 bits
// allocated that GDCM cannot unpack, a JPEG-LS slice its decoder fails
// on, two slices at one position).
#include "appCLITestSupport.h"

#include <gtest/gtest.h>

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
// BitsAllocated / BitsStored / PixelRepresentation as given.
bool WriteSlice(const fs::path& file,
                double z,
                const char* syntax = "+te",
                int bitsAllocated = 16,
                int bitsStored = 12,
                int pixelRepresentation = 0)
{
  const fs::path raw = file.string() + ".raw";
  {
    std::ofstream pixels(raw, std::ios::binary);
    const int bytes = bitsAllocated == 1 ? 32 : 512;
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
         << bitsStored - 1 << "\n(0028,0103) US " << pixelRepresentation
         << "\n(0028,1052) DS [-1024]\n(0028,1053) DS [1]\n(7fe0,0010) "
         << (bitsAllocated == 1 ? "OB" : "OW") << " =" << raw.string() << "\n";
  }
  const std::string command = std::string("dump2dcm ") + syntax + " '" + dump.string() + "' '" +
                              file.string() + "' >/dev/null 2>&1";
  const bool written = std::system(command.c_str()) == 0;
  fs::remove(raw);
  fs::remove(dump);
  return written;
}

// The slice converted to JPEG-LS by gdcmconv; `zeroed`: with four bytes
// of its entropy-coded data (after the scan header) overwritten with zeros.
bool WriteJpegLsSlice(const fs::path& file, double z, bool zeroed = false)
{
  const fs::path plain = file.string() + ".plain";
  if (!WriteSlice(plain, z)) {
    return false;
  }
  const std::string command =
    "gdcmconv --jpegls '" + plain.string() + "' '" + file.string() + "' >/dev/null 2>&1";
  const bool converted = std::system(command.c_str()) == 0;
  fs::remove(plain);
  if (!converted || !zeroed) {
    return converted;
  }
  std::string bytes = ReadAll(file);
  const size_t scan = bytes.find("\xff\xda");
  if (scan == std::string::npos || scan + 4 > bytes.size()) {
    return false;
  }
  const size_t data = scan + 2 +
                      ((static_cast<unsigned char>(bytes[scan + 2]) << 8) |
                       static_cast<unsigned char>(bytes[scan + 3]));
  if (data + 4 >= bytes.rfind("\xff\xd9")) {
    return false;
  }
  bytes.replace(data, 4, std::string(4, '\0'));
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  return true;
}

struct RefusedCase
{
  const char* Name;
  // Fills the folder; false when a tool failed.
  std::function<bool(const fs::path& folder)> Fill;
  // The reason, with <dir> for the folder; it ends with Tail, when given,
  // after text of GDCM's own.
  const char* Reason;
  const char* Tail = "";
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
      "Failed on image reading of file: <dir>/a.dcm: GDCM: ",
      ": Assertion `type <= INT64' failed" },
    { "DeflatedSliceOfTwelveBitsAllocated",
      [](const fs::path& folder) { return WriteSlice(folder / "a.dcm", 10.0, "+td", 12, 12, 0); },
      "No DICOM series in the folder: File <<dir>/a.dcm> can not be opened and will be skipped: "
      "BitsAllocated 12 over pixel data of 512 bytes for 256 values, where GDCM unpacks exactly 3 "
      "bytes for every 2" },
    { "JpegLsSliceWithZerosInItsScanData",
      [](const fs::path& folder) {
        return WriteJpegLsSlice(folder / "a.dcm", 10.0) &&
               WriteJpegLsSlice(folder / "b.dcm", 11.0, true) &&
               WriteJpegLsSlice(folder / "c.dcm", 12.0);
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
    const std::string rest = run.out.substr(start + head.size(), end - start - head.size());
    const std::string tail = c.Tail;
    EXPECT_TRUE(tail.empty() ? rest.empty()
                             : rest.size() >= tail.size() &&
                                 rest.compare(rest.size() - tail.size(), tail.size(), tail) == 0)
      << run.out;
    // The log says it as an error.
    EXPECT_NE(std::string::npos, run.err.find("Error in: ")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(reason)) << run.err;
    EXPECT_FALSE(fs::exists(work / "out.vtk"));
  }
  std::error_code error;
  fs::remove_all(root, error);
}
