// Volume slicing on the processor: a 512 x 512 slice along an oblique plane
// through the generated 512 x 512 x 300 16-bit volume, one core. The volume
// is prepared once before the timed loop; each iteration moves the plane,
// so only the pixel walk runs (as when a user drags the slice).
#include "quorvelBenchVolume.h"
#include "vtkRUVOVolumeSlicer.h"

#include <benchmark/benchmark.h>

#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkSmartPointer.h>

#include <cmath>

namespace {
vtkImageData* Volume()
{
  static vtkSmartPointer<vtkImageData> volume = quorvelBench::MakeVolume();
  return volume;
}

void ObliqueSlice(benchmark::State& state)
{
  vtkNew<vtkImageData> slice;
  slice->SetExtent(0, 511, 0, 511, 0, 0);
  vtkNew<vtkRUVOVolumeSlicer> slicer;
  slicer->SetOutput(slice);
  slicer->SetGPUEnabled(0); // the processor path (the card's: quorvelGPUSliceBench)
  slicer->SetInputData(Volume());
  // Tilted about two axes through the volume's centre (128 x 128 x 75 mm).
  const float x[3] = { 0.8f, 0.36f, 0.48f };
  const float y[3] = { 0.0f, 0.8f, -0.6f };
  slicer->SetPlaneAxisX(x);
  slicer->SetPlaneAxisY(y);
  double origin[3] = { 128.0, 128.0, 75.0 };
  slicer->SetPlaneOrigin(origin);
  slicer->Update();
  int step = 0;
  for (auto _ : state) {
    origin[2] = 75.0 + 0.1 * (step++ % 10);
    slicer->SetPlaneOrigin(origin);
    slicer->Update();
    benchmark::DoNotOptimize(slice->GetScalarPointer());
  }
  state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(ObliqueSlice)->Unit(benchmark::kMillisecond);

// A slice after the volume changed: the per-axis tables are built again,
// then one axis-aligned slice.
void PrepareVolume(benchmark::State& state)
{
  vtkNew<vtkImageData> slice;
  slice->SetExtent(0, 511, 0, 511, 0, 0);
  vtkNew<vtkRUVOVolumeSlicer> slicer;
  slicer->SetOutput(slice);
  slicer->SetGPUEnabled(0); // the processor path (the card's: quorvelGPUSliceBench)
  slicer->SetInputData(Volume());
  const double origin[3] = { 128.0, 128.0, 75.0 };
  slicer->SetPlaneOrigin(origin);
  slicer->Update();
  for (auto _ : state) {
    Volume()->Modified();
    slicer->Update();
  }
}
BENCHMARK(PrepareVolume)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
