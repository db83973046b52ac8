// Frames per second of a 256 x 256 off-screen window (GLX under Xvfb) over a
// 256^3 16-bit volume: the adaptive mapper at full quality and with the level
// of detail forced on, on one thread and on all, beside the fixed-point ray
// caster on the same scene. The camera turns by 3 degrees every frame, so no
// frame reuses the last image.
#include "vtkRUVOAdaptiveVolumeMapper.h"
#include "vtkRUVOTransferFunction2D.h"
#include "vtkVolumeProperty2.h"

#include <benchmark/benchmark.h>

#include <vtkAutoInit.h>
#include <vtkCamera.h>
#include <vtkColorTransferFunction.h>
#include <vtkFixedPointVolumeRayCastMapper.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPiecewiseFunction.h>
#include <vtkPointData.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedShortArray.h>
#include <vtkVolume.h>
#include <vtkVolumeProperty.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Registers the OpenGL classes with VTK's object factory; without this, New() on the abstract
// render window and renderer has no implementation to return.
VTK_MODULE_INIT(vtkRenderingOpenGL2);
VTK_MODULE_INIT(vtkRenderingVolumeOpenGL2);

namespace {
// A phantom: air, a soft-tissue cylinder (1000 with texture) and a bony
// shell (1400-1800) around a marrow core.
vtkImageData* BenchVolume()
{
  // Built on the first call and shared by every later benchmark; the static keeps the reference,
  // so callers must not delete the returned pointer.
  static vtkSmartPointer<vtkImageData> volume = [] {
    const int n = 256;
    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetDimensions(n, n, n);
    image->SetSpacing(0.8, 0.8, 0.8);
    vtkNew<vtkUnsignedShortArray> values;
    values->SetNumberOfTuples(vtkIdType(n) * n * n);
    unsigned short* v = values->GetPointer(0);
    for (int z = 0; z < n; ++z) {
      for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
          // Indices run from 0 to 255, so 127.5 is the exact centre of the grid.
          const double dx = x - 127.5, dy = y - 127.5, dz = z - 127.5;
          const double r = std::sqrt(dx * dx + dy * dy);
          // The weights make s an ellipsoid: s = 55 is reached 55 voxels from the centre along x,
          // about 45 along y and 71 along z.
          const double s = std::sqrt(dx * dx + dy * dy * 1.5 + dz * dz * 0.6);
          unsigned short value = 0;
          if (r < 110) {
            value = static_cast<unsigned short>(1000 + (x * 7 + y * 13 + z * 3) % 40);
          }
          // Runs after the cylinder test and overwrites its value, giving 1400 to 1799; s of
          // exactly 55 belongs to the core and s of exactly 70 stays tissue.
          if (s < 70 && s > 55) {
            value = static_cast<unsigned short>(1400 + (x * 11 + y * 5 + z * 17) % 400);
          } else if (s <= 55) {
            value = 1100;
          }
          *v++ = value;
        }
      }
    }
    image->GetPointData()->SetScalars(values);
    return image;
  }();
  return volume;
}

TransferFunction2DWidget MakeWidget(double v0,
                                    double v1,
                                    double opacity,
                                    double r,
                                    double g,
                                    double b)
{
  TransferFunction2DWidget w;
  w.Interpolation = 0;
  w.ValueMin = v0;
  w.ValueMax = v1;
  // The peak sits midway: 950 and 1050 give 1000, 1350 and 2000 give 1675, the same peaks as the
  // opacity points of BM_FixedPoint.
  w.ValuePeak = 0.5 * (v0 + v1);
  w.GradientMin = 0;
  w.GradientMax = 1e6;
  w.GradientPeak = 0;
  w.Color[0] = r;
  w.Color[1] = g;
  w.Color[2] = b;
  w.Opacity = opacity;
  w.Diffuse = 0.7;
  return w;
}

int AllThreads()
{
  // hardware_concurrency() may return 0 when the count is unknown, which becomes 1 here; 16
  // hardware threads become 8.
  return std::max(1, std::min(8, static_cast<int>(std::thread::hardware_concurrency())));
}

void RunFrames(benchmark::State& state,
               vtkAbstractVolumeMapper* mapper,
               vtkVolumeProperty* property,
               double desiredUpdateRate)
{
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no X display (run under xvfb-run)");
    return;
  }
  vtkNew<vtkRenderWindow> window;
  window->SetOffScreenRendering(1);
  window->SetSize(256, 256);
  window->SetMultiSamples(0);
  // VTK derives the renderer's time allowance from the reciprocal of this rate: 1000 leaves about
  // a millisecond a frame, 0.0001 about 10000 seconds.
  window->SetDesiredUpdateRate(desiredUpdateRate);
  vtkNew<vtkRenderer> renderer;
  window->AddRenderer(renderer);
  vtkNew<vtkVolume> volume;
  volume->SetMapper(mapper);
  volume->SetProperty(property);
  renderer->AddVolume(volume);
  // Must follow AddVolume, as the camera is fitted to the bounds of the visible props.
  renderer->ResetCamera();
  renderer->GetActiveCamera()->Elevation(20);
  // The mapper's frame statistics go to standard output: silenced here.
  std::fflush(stdout);
  // Redirects the descriptor itself, so output is caught whichever stream writes it; the duplicate
  // is the only way back to the real standard output.
  const int saved = dup(1);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  // With the level of detail on, these untimed renders also take the first full-quality frame out
  // of the measurement.
  window->Render(); // preparation and table sampling, outside the timing
  window->Render();
  for (auto _ : state) {
    renderer->GetActiveCamera()->Azimuth(3);
    window->Render();
  }
  // Flushes while descriptor 1 still points to /dev/null; after the restore, text left in the
  // buffer would land in the benchmark's report.
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(null);
  // kIsRate divides the count by the elapsed time, wall time here because of UseRealTime: 50
  // frames in 2 seconds give 25.
  state.counters["fps"] =
    benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Adaptive(benchmark::State& state)
{
  const bool lod = state.range(0) != 0;
  const int threads = state.range(1) != 0 ? AllThreads() : 1;
  vtkNew<vtkRUVOAdaptiveVolumeMapper> mapper;
  mapper->SetInput(BenchVolume());
  mapper->SetNumberOfThreads(threads);
  if (lod) {
    mapper->EnableAutoLODOn();
  } else {
    mapper->EnableAutoLODOff();
  }
  vtkNew<vtkRUVOTransferFunction2D> function;
  // The two value ranges take in the tissue (1000 to 1039) and the shell (1400 to 1799); air at 0
  // and the core at 1100 fall in neither.
  function->AddWidget(MakeWidget(950, 1050, 0.02, 0.9, 0.6, 0.5));
  function->AddWidget(MakeWidget(1350, 2000, 0.6, 1.0, 1.0, 0.9));
  vtkNew<vtkVolumeProperty2> property;
  property->SetRUVOTransferFunction2D(function);
  state.SetLabel(std::to_string(threads) +
                 (lod ? " threads, level of detail" : " threads, full quality"));
  // A very high desired rate leaves a tiny time allowance: every frame after
  // the first full-quality one is a level-of-detail frame.
  RunFrames(state, mapper, property, lod ? 1000.0 : 0.0001);
}

void BM_FixedPoint(benchmark::State& state)
{
  const int threads = state.range(0) != 0 ? AllThreads() : 1;
  vtkNew<vtkFixedPointVolumeRayCastMapper> mapper;
  mapper->SetInputData(BenchVolume());
  mapper->SetNumberOfThreads(threads);
  // Stops the mapper from coarsening its sampling to meet a frame rate, so each frame is cast at
  // the fixed distance below, one voxel spacing.
  mapper->SetAutoAdjustSampleDistances(0);
  mapper->SetSampleDistance(0.8);
  vtkNew<vtkPiecewiseFunction> opacity;
  // Linear ramps over the same value ranges as the widgets of BM_Adaptive: 1400 gets 0.6 * 51 /
  // 326, about 0.094, while the core at 1100 lies on the zero stretch from 1051 to 1349.
  opacity->AddPoint(0, 0);
  opacity->AddPoint(949, 0);
  opacity->AddPoint(1000, 0.02);
  opacity->AddPoint(1051, 0);
  opacity->AddPoint(1349, 0);
  opacity->AddPoint(1675, 0.6);
  opacity->AddPoint(2000, 0.6);
  vtkNew<vtkColorTransferFunction> colour;
  colour->AddRGBPoint(1000, 0.9, 0.6, 0.5);
  colour->AddRGBPoint(1675, 1.0, 1.0, 0.9);
  vtkNew<vtkVolumeProperty> property;
  property->SetScalarOpacity(opacity);
  property->SetColor(colour);
  property->ShadeOn();
  property->SetInterpolationTypeToNearest();
  state.SetLabel(std::to_string(threads) + " threads");
  RunFrames(state, mapper, property, 0.0001);
}
} // namespace

// The first argument switches the level of detail, the second picks one thread (0) or AllThreads()
// (1). Real time is needed because the main thread's CPU time would miss the work of the other
// threads.
BENCHMARK(BM_Adaptive)
  ->Args({ 0, 0 })
  ->Args({ 0, 1 })
  ->Args({ 1, 0 })
  ->Args({ 1, 1 })
  ->Unit(benchmark::kMillisecond)
  ->UseRealTime();
BENCHMARK(BM_FixedPoint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
