// The MetaImage and Scanco imports of a 512 x 512 x 300 16-bit volume
// (157 MB, data in the file after the header), written once to a private
// folder and read back from the page cache: header check, voxels into the
// volume node. The Scanco files rescale to Hounsfield units: a short ISQ
// whose units fit its type, and an unsigned short AIM whose units reach
// below 0. Counter: the process's peak resident size, in MB (run one case
// per process, --benchmark_filter, for the peak of that case alone).
#include "ruvoAutoPointer.h"
#include "ruvoOpImporterMetaImage.h"
#include "ruvoOpImporterScancoImageIO.h"
#include "ruvoTextMode.h"
#include "ruvoVMERoot.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kDims[3] = { 512, 512, 300 };

// The voxel value of (i, j, k), in [0, 2000).
std::uint16_t Voxel(int i, int j, int k)
{
  return static_cast<std::uint16_t>((i * 7 + j * 13 + k * 3) % 2000);
}

// Writes `header` and the voxels (Voxel + `shift`, 16 bits, two's complement,
// little-endian) into a new private folder; returns the file's path.
std::string WriteFile(std::string& folder,
                      const char* name,
                      const std::vector<unsigned char>& header,
                      int shift)
{
  char pattern[] = "/tmp/quorvel-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    return std::string();
  }
  folder = pattern;
  const std::string path = folder + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header.data()),
            static_cast<std::streamsize>(header.size()));
  std::vector<unsigned char> slice(static_cast<std::size_t>(kDims[0]) * kDims[1] * 2);
  for (int k = 0; k < kDims[2]; ++k) {
    std::size_t n = 0;
    for (int j = 0; j < kDims[1]; ++j) {
      for (int i = 0; i < kDims[0]; ++i, n += 2) {
        const auto v = static_cast<std::uint16_t>(Voxel(i, j, k) + shift);
        slice[n] = static_cast<unsigned char>(v & 0xff);
        slice[n + 1] = static_cast<unsigned char>(v >> 8);
      }
    }
    out.write(reinterpret_cast<const char*>(slice.data()),
              static_cast<std::streamsize>(slice.size()));
  }
  return out ? path : std::string();
}

// The MetaImage, short voxels of 0.5 mm (Voxel - 500).
std::string WriteVolume(std::string& folder)
{
  const std::string header =
    "ObjectType = Image\nNDims = 3\nBinaryData = True\nBinaryDataByteOrderMSB = False\n"
    "CompressedData = False\nTransformMatrix = 1 0 0 0 1 0 0 0 1\nOffset = 0 0 0\n"
    "ElementSpacing = 0.5 0.5 0.5\nDimSize = 512 512 300\nElementType = MET_SHORT\n"
    "ElementDataFile = LOCAL\n";
  return WriteFile(
    folder, "ct.mha", std::vector<unsigned char>(header.begin(), header.end()), -500);
}

void PutU32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v)
{
  for (int i = 0; i < 4; ++i) {
    b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  }
}

// ISQ, short voxels, 0.5 mm, mu scaling 4096: stored values 1000 to 2999
// give about -653 to 41 HU.
std::string WriteIsq(std::string& folder)
{
  std::vector<unsigned char> h(512, 0);
  std::memcpy(h.data(), "CTDATA-HEADER_V1", 16);
  PutU32(h, 16, 3);
  for (int i = 0; i < 3; ++i) {
    PutU32(h, 44 + 4 * i, static_cast<std::uint32_t>(kDims[i]));
    PutU32(h, 56 + 4 * i, static_cast<std::uint32_t>(kDims[i] * 500));
  }
  PutU32(h, 88, 4096);
  return WriteFile(folder, "ct.isq", h, 1000);
}

// AIM version 3, unsigned short voxels, 0.5 mm, Mu_Scaling 8192 and mu
// water 0.2409: stored values 0 to 1999 give -1000 to about 13 HU.
std::string WriteAim(std::string& folder)
{
  const std::string log = "Mu_Scaling                    8192\n"
                          "HU: mu water                  0.2409\n";
  const std::size_t pre = 24, structure = 280, start = 16 + pre;
  std::vector<unsigned char> h(start + structure, 0);
  std::memcpy(h.data(), "AIMDATA_V030   \0", 16);
  PutU32(h, 16, pre);
  PutU32(h, 24, structure);
  PutU32(h, 32, static_cast<std::uint32_t>(log.size()));
  const std::size_t code = start + 12;
  PutU32(h, code, 0x170002);
  for (int i = 0; i < 3; ++i) {
    PutU32(h, code + 4 + (3 + i) * 8, static_cast<std::uint32_t>(kDims[i]));
    PutU32(h, code + 4 + (21 + i) * 8, 500000);
  }
  h.insert(h.end(), log.begin(), log.end());
  return WriteFile(folder, "ct.aim", h, 0);
}

double PeakMegabytes()
{
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Imports the file `write` makes, one importer a round, with the peak
// resident size of the process.
template<class Importer>
void ImportVolume(benchmark::State& state, std::string (*write)(std::string&), Importer* (*make)())
{
  ruvoSetTextMode(true);
  std::string folder;
  const std::string path = write(folder);
  if (path.empty()) {
    state.SkipWithError("cannot write the volume");
    return;
  }
  for (auto _ : state) {
    ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
    root->Initialize();
    std::unique_ptr<Importer> op(make());
    op->SetTestMode(true);
    op->SetInput(root.GetPointer());
    op->SetFileName(path.c_str());
    if (op->Import() != 0) {
      state.SkipWithError("import failed");
      break;
    }
    op.reset();
    root->RemoveAllChildren();
  }
  state.counters["peak_MB"] = PeakMegabytes();
  std::filesystem::remove_all(folder);
}

ruvoOpImporterScancoImageIO* MakeScanco()
{
  return new ruvoOpImporterScancoImageIO();
}

ruvoOpImporterMetaImage* MakeMetaImage()
{
  return new ruvoOpImporterMetaImage("import");
}

void BM_ImportScancoIsq(benchmark::State& state)
{
  ImportVolume(state, WriteIsq, MakeScanco);
}

void BM_ImportScancoAim(benchmark::State& state)
{
  ImportVolume(state, WriteAim, MakeScanco);
}

void BM_ImportMetaImage(benchmark::State& state)
{
  ImportVolume(state, WriteVolume, MakeMetaImage);
}

} // namespace

BENCHMARK(BM_ImportMetaImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImportScancoIsq)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImportScancoAim)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
