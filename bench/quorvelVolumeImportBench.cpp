// The MetaImage import of a 512 x 512 x 300 16-bit volume (157 MB, data in
// the file after the header), written once to a private folder and read
// back from the page cache: header check, voxels into the volume node.
#include "ruvoAutoPointer.h"
#include "ruvoOpImporterMetaImage.h"
#include "ruvoTextMode.h"
#include "ruvoVMERoot.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kDims[3] = { 512, 512, 300 };

// Writes the volume into a new private folder; returns the file's path.
std::string WriteVolume(std::string& folder)
{
  char pattern[] = "/tmp/quorvel-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    return std::string();
  }
  folder = pattern;
  const std::string path = folder + "/ct.mha";
  std::ofstream out(path, std::ios::binary);
  out << "ObjectType = Image\nNDims = 3\nBinaryData = True\nBinaryDataByteOrderMSB = False\n"
         "CompressedData = False\nTransformMatrix = 1 0 0 0 1 0 0 0 1\nOffset = 0 0 0\n"
         "ElementSpacing = 0.5 0.5 0.5\nDimSize = 512 512 300\nElementType = MET_SHORT\n"
         "ElementDataFile = LOCAL\n";
  std::vector<std::int16_t> slice(static_cast<std::size_t>(kDims[0]) * kDims[1]);
  for (int k = 0; k < kDims[2]; ++k) {
    std::size_t n = 0;
    for (int j = 0; j < kDims[1]; ++j) {
      for (int i = 0; i < kDims[0]; ++i, ++n) {
        slice[n] = static_cast<std::int16_t>((i * 7 + j * 13 + k * 3) % 2000 - 500);
      }
    }
    out.write(reinterpret_cast<const char*>(slice.data()),
              static_cast<std::streamsize>(slice.size() * sizeof(std::int16_t)));
  }
  return out ? path : std::string();
}

void BM_ImportMetaImage(benchmark::State& state)
{
  ruvoSetTextMode(true);
  std::string folder;
  const std::string path = WriteVolume(folder);
  if (path.empty()) {
    state.SkipWithError("cannot write the volume");
    return;
  }
  for (auto _ : state) {
    ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
    root->Initialize();
    std::unique_ptr<ruvoOpImporterMetaImage> op(new ruvoOpImporterMetaImage("import"));
    op->SetTestMode(true);
    op->SetInput(root.GetPointer());
    op->SetFileName(path.c_str());
    if (op->Import() != 0) {
      state.SkipWithError("import failed");
      break;
    }
    root->RemoveAllChildren();
  }
  std::filesystem::remove_all(folder);
}

} // namespace

BENCHMARK(BM_ImportMetaImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
