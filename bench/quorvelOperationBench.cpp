// The whole mapping operation: a generated mesh node (1,000,000 linear
// tetrahedra or 1,000,000 hexahedra) and a generated 512 x 512 x 300 16-bit
// gray volume under one root. Arguments: StepsNumber, modality (0 HU, 1 E)
// and the number of threads. Reports wall and process CPU time, elements
// per second and the operation's own memory per element: the growth of the
// peak resident size over the run, and the heap still held by the result
// (output mesh, material arrays) when it ends.
#include "QuorvelConfiguration.h"
#include "appOpQuorvel.h"
#include "quorvelBenchVolume.h"
#include "ruvoProcessMemory.h"
#include "ruvoTextMode.h"
#include "ruvoThreads.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEVolumeGray.h"

#include <benchmark/benchmark.h>

#include <vtkCellArray.h>
#include <vtkIdTypeArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnsignedShortArray.h>
#include <vtkUnstructuredGrid.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>

namespace {
using quorvelBench::kDims;
using quorvelBench::kSpacing;
using quorvelBench::MakeVolume;
const vtkIdType kElements = 1000000;

long PeakResidentKiB()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

size_t HeapInUse()
{
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// A lattice of n^3 cubes inside the volume, as hexahedra or six tetrahedra
// per cube, cut at kElements; built straight into VTK arrays.
vtkSmartPointer<vtkUnstructuredGrid> MakeMesh(int n, bool tetrahedra)
{
  const double extent[3] = { (kDims[0] - 1) * kSpacing[0] * 0.98,
                             (kDims[1] - 1) * kSpacing[1] * 0.98,
                             (kDims[2] - 1) * kSpacing[2] * 0.98 };
  const int np = n + 1;
  auto points = vtkSmartPointer<vtkPoints>::New();
  points->SetDataTypeToDouble();
  points->SetNumberOfPoints(vtkIdType(np) * np * np);
  vtkIdType p = 0;
  for (int k = 0; k < np; ++k)
    for (int j = 0; j < np; ++j)
      for (int i = 0; i < np; ++i)
        points->SetPoint(p++, 1 + extent[0] * i / n, 1 + extent[1] * j / n, 1 + extent[2] * k / n);

  const int perCell = tetrahedra ? 4 : 8;
  auto offsets = vtkSmartPointer<vtkIdTypeArray>::New();
  auto connectivity = vtkSmartPointer<vtkIdTypeArray>::New();
  offsets->SetNumberOfTuples(kElements + 1);
  connectivity->SetNumberOfTuples(kElements * perCell);
  vtkIdType* off = offsets->GetPointer(0);
  vtkIdType* con = connectivity->GetPointer(0);
  auto id = [np](int i, int j, int k) { return vtkIdType((k * np + j) * np + i); };
  const int tets[6][4] = { { 0, 1, 2, 6 }, { 0, 2, 3, 6 }, { 0, 3, 7, 6 },
                           { 0, 7, 4, 6 }, { 0, 4, 5, 6 }, { 0, 5, 1, 6 } };
  vtkIdType count = 0;
  for (int k = 0; k < n && count < kElements; ++k)
    for (int j = 0; j < n && count < kElements; ++j)
      for (int i = 0; i < n && count < kElements; ++i) {
        const vtkIdType c[8] = {
          id(i, j, k),     id(i + 1, j, k),     id(i + 1, j + 1, k),     id(i, j + 1, k),
          id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)
        };
        const int pieces = tetrahedra ? 6 : 1;
        for (int t = 0; t < pieces && count < kElements; ++t) {
          off[count] = count * perCell;
          for (int q = 0; q < perCell; ++q)
            con[count * perCell + q] = tetrahedra ? c[tets[t][q]] : c[q];
          ++count;
        }
      }
  off[count] = count * perCell;
  auto cells = vtkSmartPointer<vtkCellArray>::New();
  cells->SetData(offsets, connectivity);
  auto types = vtkSmartPointer<vtkUnsignedCharArray>::New();
  types->SetNumberOfTuples(count);
  types->FillValue(tetrahedra ? VTK_TETRA : VTK_HEXAHEDRON);
  auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  grid->SetPoints(points);
  grid->SetCells(types, cells);
  return grid;
}

void MapWholeMesh(benchmark::State& state, bool tetrahedra)
{
  // The console tool's allocator settings.
  ruvoProcessMemory::KeepFreedMemoryForReuse();
  ruvoSetTextMode(true);
  ruvoVMERoot* root = ruvoVMERoot::New();
  root->Register(nullptr);
  ruvoVMEVolumeGray* volume = ruvoVMEVolumeGray::New();
  volume->SetData(MakeVolume(), 0);
  root->AddChild(volume);
  ruvoVMEMesh* mesh = ruvoVMEMesh::New();
  mesh->SetName("Bench");
  mesh->SetData(MakeMesh(tetrahedra ? 56 : 100, tetrahedra), 0);
  root->AddChild(mesh);

  ruvoThreads::SetCountForTesting(int(state.range(2)));
  const long peakBefore = PeakResidentKiB();
  double heapHeld = 0.0;
  for (auto _ : state) {
    appOpQuorvel* op = appOpQuorvel::New();
    op->SetTestMode(true);
    op->SetInput(mesh);
    op->m_HUSource = volume;
    op->GetConfiguration().m_IntegrationSteps = int(state.range(0));
    op->GetConfiguration().m_YoungModuleCalculationModality = int(state.range(1));
    const size_t heapBefore = HeapInUse();
    if (op->Execute() != 0) {
      state.SkipWithError("mapping failed");
    }
    heapHeld = double(HeapInUse()) - double(heapBefore);
    state.PauseTiming();
    // Take the result out of the tree so the next round starts alike.
    if (ruvoVME* out = op->GetOutput()) {
      out->ReparentTo(nullptr);
    }
    op->Delete();
    state.ResumeTiming();
  }
  const double elements = double(kElements);
  state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
  state.counters["peak_growth_B_per_element"] =
    double(PeakResidentKiB() - peakBefore) * 1024.0 / elements;
  state.counters["result_heap_B_per_element"] = heapHeld / elements;
  ruvoThreads::SetCountForTesting(0);
  root->UnRegister(nullptr);
}

void BM_MapTetrahedra(benchmark::State& state)
{
  MapWholeMesh(state, true);
}
void BM_MapHexahedra(benchmark::State& state)
{
  MapWholeMesh(state, false);
}
} // namespace

BENCHMARK(BM_MapTetrahedra)
  ->ArgNames({ "steps", "E", "threads" })
  ->Args({ 4, 0, 1 })
  ->Args({ 4, 0, 8 })
  ->Unit(benchmark::kMillisecond)
  ->UseRealTime()
  ->MeasureProcessCPUTime()
  ->Iterations(3);
BENCHMARK(BM_MapTetrahedra)
  ->ArgNames({ "steps", "E", "threads" })
  ->Args({ 10, 1, 1 })
  ->Args({ 10, 1, 8 })
  ->Unit(benchmark::kMillisecond)
  ->UseRealTime()
  ->MeasureProcessCPUTime()
  ->Iterations(1);
BENCHMARK(BM_MapHexahedra)
  ->ArgNames({ "steps", "E", "threads" })
  ->Args({ 4, 0, 1 })
  ->Args({ 4, 0, 8 })
  ->Unit(benchmark::kMillisecond)
  ->UseRealTime()
  ->MeasureProcessCPUTime()
  ->Iterations(2);

BENCHMARK_MAIN();
