// The DICOM folder import as the console runs it (scan, series choice,
// tags, crop extent, volume build) on CT series of signed 16-bit slices
// (rescale intercept -1024) written once per size by make_dicom_series.py
// (dcmtk's dump2dcm) into a private folder and read back from the page
// cache. Arguments: columns (= rows), slices, thread count; counters: the
// thread count and the user and system CPU time of one import.
#include "ruvoAutoPointer.h"
#include "ruvoGUIDicomSettings.h"
#include "ruvoOpImporterDicom.h"
#include "ruvoSettingsStore.h"
#include "ruvoTextMode.h"
#include "ruvoThreads.h"
#include "ruvoVMERoot.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

// User and system CPU time of the process so far, in milliseconds.
void CpuTimes(double& user, double& system)
{
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  user = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec * 1e-3;
  system = usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec * 1e-3;
}

// Private folders made by the benchmark, removed at exit.
struct Folders
{
  std::string Home;
  std::map<std::pair<int, int>, std::string> Series;
  ~Folders()
  {
    std::error_code ignored;
    for (const auto& entry : Series) {
      std::filesystem::remove_all(entry.second, ignored);
    }
    if (!Home.empty()) {
      std::filesystem::remove_all(Home, ignored);
    }
  }
};
Folders g_Folders;

std::string MakeFolder()
{
  char pattern[] = "/tmp/quorvel-dicom-bench-XXXXXX";
  return mkdtemp(pattern) ? std::string(pattern) : std::string();
}

// The series of `size` x `size` x `slices`, written at the first call.
const std::string& Series(int size, int slices)
{
  std::string& folder = g_Folders.Series[{ size, slices }];
  if (folder.empty()) {
    folder = MakeFolder();
    if (folder.empty()) {
      return folder;
    }
    const std::string command = std::string("/usr/bin/python3 ") + QUORVEL_BENCH_SOURCE_DIR +
                                "/make_dicom_series.py " + folder + " " + std::to_string(size) +
                                " " + std::to_string(size) + " " + std::to_string(slices);
    if (std::system(command.c_str()) != 0) {
      std::filesystem::remove_all(folder);
      folder.clear();
    }
  }
  return folder;
}

void BM_ImportDicom(benchmark::State& state)
{
  const int size = static_cast<int>(state.range(0));
  const int slices = static_cast<int>(state.range(1));
  const int threads = static_cast<int>(state.range(2));
  if (g_Folders.Home.empty()) {
    // The settings store lives under HOME.
    g_Folders.Home = MakeFolder();
    ::setenv("HOME", g_Folders.Home.c_str(), 1);
    ruvoSettingsStoreReset();
  }
  const std::string& folder = Series(size, slices);
  if (folder.empty()) {
    state.SkipWithError("cannot write the series (dump2dcm)");
    return;
  }
  ruvoSetTextMode(true);
  ruvoThreads::SetCountForTesting(threads);
  double user0 = 0;
  double system0 = 0;
  CpuTimes(user0, system0);
  for (auto _ : state) {
    ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
    root->Initialize();
    ruvoGUIDicomSettings settings(nullptr, "DICOM");
    settings.m_AcquisitionNumberStrategy = 0;
    settings.m_DCM_ImagePositionPatientchoice = 0;
    std::unique_ptr<ruvoOpImporterDicom> op(new ruvoOpImporterDicom("Importer DICOM"));
    op->SetTestMode(true);
    op->SetInput(root.GetPointer());
    op->SetSettings(&settings);
    op->CreateSliceVTKPipeline();
    bool ok = op->OpenDir(folder.c_str());
    if (ok) {
      op->SelectSeriesWithMostSlices();
      op->ImportDicomTags();
      op->CalculateCropExtent();
      ok = op->BuildVMEVolume() != 1;
    }
    if (!ok) {
      state.SkipWithError("import failed");
      break;
    }
    op->OpDo();
    op.reset();
    root->RemoveAllChildren();
  }
  double user1 = 0;
  double system1 = 0;
  CpuTimes(user1, system1);
  ruvoThreads::SetCountForTesting(0);
  state.counters["threads"] = threads;
  // Per import.
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["user_ms"] = (user1 - user0) / n;
  state.counters["sys_ms"] = (system1 - system0) / n;
}

} // namespace

BENCHMARK(BM_ImportDicom)
  ->ArgNames({ "size", "slices", "threads" })
  ->Args({ 256, 220, 1 })
  ->Args({ 256, 220, 8 })
  ->Args({ 512, 300, 1 })
  ->Args({ 512, 300, 8 })
  ->Unit(benchmark::kMillisecond)
  ->UseRealTime()
  ->MeasureProcessCPUTime()
  ->Iterations(5);
BENCHMARK_MAIN();
