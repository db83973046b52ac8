// One 512 x 512 oblique slice of the generated 512 x 512 x 300 16-bit CT on
// the graphics-card path (Mesa llvmpipe in CI: EGL without a display, GLX
// under Xvfb). The upload runs once, outside the timed loop, as it does for
// a slicer whose plane moves; the upload has its own benchmark.
#include "quorvelBenchVolume.h"
#include "ruvoGPUOGL.h"
#include "ruvoGPUSlice.h"

#include <benchmark/benchmark.h>

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkSmartPointer.h>

#include <cmath>

namespace {
vtkImageData* BenchVolume()
{
  static vtkSmartPointer<vtkImageData> volume = quorvelBench::MakeVolume();
  return volume;
}

void Normalise(float v[3])
{
  const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int a = 0; a < 3; ++a) {
    v[a] /= n;
  }
}

void BM_GPUObliqueSlice512(benchmark::State& state)
{
  vtkImageData* volume = BenchVolume();
  unsigned int holder = 0;
  if (ruvoAcquireVolumeTexture(&holder, volume, nullptr) != 0) {
    state.SkipWithError("the graphics-card path is not available");
    return;
  }
  const int n = 512;
  const double s = 0.6;
  auto output = vtkSmartPointer<vtkImageData>::New();
  output->SetDimensions(n, n, 1);
  output->SetSpacing(s, s, 1.0);
  output->AllocateScalars(volume->GetScalarType(), 1);

  float axisX[3] = { 1.0f, 0.3f, 0.2f };
  Normalise(axisX);
  float axisY[3] = { -0.3f, 1.0f, 0.4f };
  // Perpendicular to X: remove the X part.
  const float d = axisY[0] * axisX[0] + axisY[1] * axisX[1] + axisY[2] * axisX[2];
  for (int a = 0; a < 3; ++a) {
    axisY[a] -= d * axisX[a];
  }
  Normalise(axisY);
  const float normal[3] = { axisX[1] * axisY[2] - axisX[2] * axisY[1],
                            axisX[2] * axisY[0] - axisX[0] * axisY[2],
                            axisX[0] * axisY[1] - axisX[1] * axisY[0] };
  double bounds[6];
  volume->GetBounds(bounds);
  double origin[3];
  for (int a = 0; a < 3; ++a) {
    const double centre = 0.5 * (bounds[2 * a] + bounds[2 * a + 1]);
    origin[a] = centre - 0.5 * n * s * (axisX[a] + axisY[a]);
  }
  for (auto _ : state) {
    if (ruvoGPUSlice(&holder, output, axisX, axisY, normal, origin) != 0) {
      state.SkipWithError("the slice failed");
      break;
    }
    benchmark::DoNotOptimize(output->GetScalarPointer());
  }
  state.counters["pixels"] = n * n;
  ruvoReleaseVolumeTexture(&holder);
}
BENCHMARK(BM_GPUObliqueSlice512)->Unit(benchmark::kMillisecond);

void BM_GPUUpload512x512x300(benchmark::State& state)
{
  vtkImageData* volume = BenchVolume();
  // Keeps the context alive between iterations, so only the upload counts.
  ruvoGPUOGL::GetInstance();
  for (auto _ : state) {
    volume->GetPointData()->GetScalars()->Modified();
    unsigned int holder = 0;
    if (ruvoAcquireVolumeTexture(&holder, volume, nullptr) != 0) {
      state.SkipWithError("the graphics-card path is not available");
      break;
    }
    ruvoReleaseVolumeTexture(&holder);
  }
  ruvoGPUOGL::ReleaseInstance();
}
BENCHMARK(BM_GPUUpload512x512x300)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

BENCHMARK_MAIN();
