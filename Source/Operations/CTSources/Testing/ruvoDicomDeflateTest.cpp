// Deflated members of a file of a megabyte or two that inflate far past
// what their image needs (a private element or trailing padding of zeros)
// are skipped at the scan with their reason, without being inflated: the
// run ends in seconds within a capped address space, and the rest maps
// with the voxels of the same series uncompressed. A member whose zeros
// stay within the allowance maps with the series.

#include "ruvoOpImporterDicom.h"

#include "ruvoDicomImportTestSupport.h"
#include "ruvoIds.h"
#include "ruvoTestLog.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

using namespace ruvoDicomTest;

namespace {

const char* const kMember = "slice5.dcm";
const uint64_t kMiB = uint64_t(1) << 20;

// Raw deflate (as DICOM writes it) of `input` into `out` with `flush`.
bool Deflate(z_stream& z, const std::string& input, int flush, std::string& out)
{
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z.avail_in = static_cast<uInt>(input.size());
  char chunk[65536];
  do {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    const int status = deflate(&z, flush);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      return false;
    }
    out.append(chunk, sizeof chunk - z.avail_out);
  } while (z.avail_out == 0 || z.avail_in > 0);
  return true;
}

// The deflated file's data set with `zeros` zero bytes as the value of its
// private element (0009,1010), or after its last element as trailing
// padding (fffc,fffc), deflated again. After a full flush a MiB of zeros
// deflates to the same bytes each time, so they are deflated once.
bool AddZeros(const std::string& path, bool trailing, uint64_t zeros)
{
  const std::string bytes = ReadBytes(path);
  if (FindElement(bytes, 0x0002, 0x0000, "UL") != 132) {
    return false;
  }
  const size_t start = 144 + GetLittle(bytes, 140, 4);
  std::string plain;
  z_stream in = {};
  if (inflateInit2(&in, -MAX_WBITS) != Z_OK) {
    return false;
  }
  in.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + start));
  in.avail_in = static_cast<uInt>(bytes.size() - start);
  char chunk[65536];
  int status = Z_OK;
  while (status == Z_OK) {
    in.next_out = reinterpret_cast<Bytef*>(chunk);
    in.avail_out = sizeof chunk;
    status = inflate(&in, Z_NO_FLUSH);
    plain.append(chunk, sizeof chunk - in.avail_out);
  }
  inflateEnd(&in);
  if (status != Z_STREAM_END) {
    return false;
  }
  std::string head;
  std::string tail;
  if (trailing) {
    head = plain + std::string("\xfc\xff\xfc\xffOB\0\0\0\0\0\0", 12);
  } else {
    const size_t element = FindElement(plain, 0x0009, 0x1010, "OB");
    if (element == std::string::npos || GetLittle(plain, element + 8, 4) != 4) {
      return false;
    }
    head = plain.substr(0, element + 12);
    tail = plain.substr(element + 16);
  }
  PutLittle(head, head.size() - 4, static_cast<uint32_t>(zeros), 4);
  z_stream out = {};
  if (deflateInit2(&out, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return false;
  }
  std::string deflated;
  std::string block;
  const bool good = Deflate(out, head, Z_FULL_FLUSH, deflated) &&
                    Deflate(out, std::string(kMiB, '\0'), Z_FULL_FLUSH, block);
  for (uint64_t i = 0; good && i < zeros / kMiB; ++i) {
    deflated += block;
  }
  const bool finished = good && Deflate(out, tail, Z_FINISH, deflated);
  deflateEnd(&out);
  if (!finished || zeros % kMiB != 0) {
    return false;
  }
  WriteBytes(path, bytes.substr(0, start) + deflated);
  return true;
}

struct ZerosCase
{
  const char* Name;
  bool Trailing;
  uint64_t Zeros;
  // What the member's one line says after its path; none when it maps.
  const char* Skipped;
};

void PrintTo(const ZerosCase& c, std::ostream* os)
{
  *os << c.Name;
}

class DicomDeflatedZeros
  : public DicomConsole
  , public ::testing::WithParamInterface<ZerosCase>
{};

TEST_P(DicomDeflatedZeros, SkipTheMemberBeforeInflatingItOrMapIt)
{
  const ZerosCase& c = GetParam();
  Series series;
  series.Offsets = { 0.0, 2.5, 5.0, 7.5, 10.0, 12.5 };
  series.ExtraLines = { "(0009,0010) LO [ACME]", "(0009,1010) OB 00\\00\\00\\00" };
  Series plain = series;
  if (c.Skipped) {
    plain.Offsets.pop_back();
  }
  Voxels expected;
  ASSERT_NO_FATAL_FAILURE(ImportVoxels(plain, VoxelsOf, expected));
  series.DumpSyntax = "+td";
  TempFolder folder;
  ASSERT_TRUE(Write(series, folder.Path(), &m_Sop));
  const std::string member = folder.File(kMember);
  ASSERT_TRUE(AddZeros(member, c.Trailing, c.Zeros));
  EXPECT_LT(std::filesystem::file_size(member), 2 * kMiB);

  // The import runs in a child whose address space may grow by 512 MiB
  // (the child runs the test again from the start instead of forking).
  auto importWithinTheLimit = [&]() {
    CapAddressSpace();
    ruvoTestLog log;
    ruvoOpImporterDicom importer;
    const int result = Import(importer, folder.Path());
    std::cerr << log.Text();
    const std::string named = "/" + std::string(kMember) + "> ";
    const bool lines = c.Skipped
                         ? Occurrences(log.Text(), named) == 1 && log.Contains(named + c.Skipped) &&
                             Occurrences(log.Text(), "skipped") == 1
                         : !log.Contains("skipped") && !log.Contains("Failed");
    const Voxels actual = VoxelsOf(ruvoVMEVolumeGray::SafeDownCast(importer.GetOutput()));
    const bool same = actual.Type == expected.Type && actual.Values == expected.Values &&
                      std::equal(actual.Dims, actual.Dims + 3, expected.Dims);
    std::_Exit(result != OP_RUN_OK ? 4 : !lines ? 5 : !same ? 6 : 0);
  };
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EXIT(importWithinTheLimit(), ::testing::ExitedWithCode(0), "");
  const double seconds =
    std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  GTEST_FLAG_SET(death_test_style, style);
  EXPECT_LT(seconds, 30.0);
}

INSTANTIATE_TEST_SUITE_P(
  Members,
  DicomDeflatedZeros,
  ::testing::Values(
    ZerosCase{ "PrivateElementOf1536MiB",
               false,
               1536 * kMiB,
               "can not be opened and will be skipped: (0009,1010) of 1610612736 bytes inflates "
               "the deflated data set to " },
    ZerosCase{ "TrailingPaddingOf1GiB",
               true,
               1024 * kMiB,
               "can not be opened and will be skipped: what follows the pixel data inflates the "
               "deflated data set to " },
    ZerosCase{ "PrivateElementOf48MiB", false, 48 * kMiB, nullptr }),
  [](const ::testing::TestParamInfo<ZerosCase>& info) { return std::string(info.param.Name); });

} // namespace
