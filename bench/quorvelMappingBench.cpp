// Density-mapping throughput: element integration with the CT sampler over generated
// meshes (1,000,000 linear tetrahedra, 1,000,000 hexahedra) on a generated
// 512 x 512 x 300 16-bit volume, one core. Reports elements per second. The E
// modality's HU and modulus sums are taken in two passes (a look-up each) and in one
// (IntegratePair, one look-up, the modulus table read by the sampler); the *InRuns
// cases take the sums over runs of sample points as the mapping does.
#include "Element.h"
#include "Hexa.h"
#include "Tetra.h"
#include "appDataInterpolator.h"
#include "quorvelBenchVolume.h"
#include "ruvoObjectPointer.h"

#include <benchmark/benchmark.h>

#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedShortArray.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
using quorvelBench::kDims;
using quorvelBench::kSpacing;
// QUORVEL_BENCH_ELEMENTS takes fewer (for runs under an instruction counter).
const int64_t kElements = [] {
  const char* text = std::getenv("QUORVEL_BENCH_ELEMENTS");
  const long long n = text != nullptr ? std::atoll(text) : 0;
  return n > 0 && n < 1000000 ? int64_t(n) : int64_t(1000000);
}();

appDataInterpolator* g_Sampler = nullptr;

double SampleHU(const double p[3])
{
  return g_Sampler->Evaluate(p, nullptr);
}

// A modulus law of the E modality's kind: calibration, then a power.
double Law(double hu)
{
  const double rho = 0.0012 + 0.000792 * hu;
  return 6850.0 * std::pow(rho <= 0 ? 0.000001 : rho, 1.49);
}

// The law of every 16-bit value, as the mapping tabulates it.
std::vector<double>& LawTable()
{
  static std::vector<double> table = [] {
    std::vector<double> t(65536);
    for (std::size_t k = 0; k < t.size(); ++k) {
      t[k] = Law(double(k));
    }
    return t;
  }();
  return table;
}

double TabulatedLaw(double hu)
{
  return LawTable()[static_cast<std::size_t>(hu)];
}

double SampleTabulatedE(const double p[3])
{
  return g_Sampler->Evaluate(p, &TabulatedLaw);
}

void SampleHUAndE(const double p[3], double& hu, double& e)
{
  hu = g_Sampler->EvaluatePair(p, &Law, e);
}

struct Volume
{
  vtkSmartPointer<vtkImageData> image;
  ruvoObjectPointer<appDataInterpolator> sampler{ appDataInterpolator::New() };

  Volume()
  {
    image = quorvelBench::MakeVolume();
    sampler->SetSource(image);
  }
};

Volume& TheVolume()
{
  static Volume volume;
  return volume;
}

// A lattice of n^3 cubes filling the volume; points flat (x, y, z), cells as point ids.
struct Mesh
{
  std::vector<double> points;
  std::vector<int32_t> cells;
  int nodesPerCell = 0;
  int64_t count = 0;
};

Mesh MakeLattice(int n, bool tetrahedra)
{
  Mesh m;
  const double extent[3] = { (kDims[0] - 1) * kSpacing[0],
                             (kDims[1] - 1) * kSpacing[1],
                             (kDims[2] - 1) * kSpacing[2] };
  const int np = n + 1;
  m.points.reserve(size_t(np) * np * np * 3);
  for (int k = 0; k < np; ++k)
    for (int j = 0; j < np; ++j)
      for (int i = 0; i < np; ++i) {
        m.points.push_back(extent[0] * i / n);
        m.points.push_back(extent[1] * j / n);
        m.points.push_back(extent[2] * k / n);
      }
  auto id = [np](int i, int j, int k) { return int32_t((k * np + j) * np + i); };
  // The six tetrahedra around the cube diagonal 0-6 (VTK hexahedron corner numbering).
  const int tets[6][4] = { { 0, 1, 2, 6 }, { 0, 2, 3, 6 }, { 0, 3, 7, 6 },
                           { 0, 7, 4, 6 }, { 0, 4, 5, 6 }, { 0, 5, 1, 6 } };
  m.nodesPerCell = tetrahedra ? 4 : 8;
  for (int k = 0; k < n && m.count < kElements; ++k)
    for (int j = 0; j < n && m.count < kElements; ++j)
      for (int i = 0; i < n && m.count < kElements; ++i) {
        const int32_t c[8] = {
          id(i, j, k),     id(i + 1, j, k),     id(i + 1, j + 1, k),     id(i, j + 1, k),
          id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)
        };
        if (!tetrahedra) {
          m.cells.insert(m.cells.end(), c, c + 8);
          ++m.count;
          continue;
        }
        for (int t = 0; t < 6 && m.count < kElements; ++t) {
          for (int q = 0; q < 4; ++q)
            m.cells.push_back(c[tets[t][q]]);
          ++m.count;
        }
      }
  return m;
}

const Mesh& Tetrahedra()
{
  static Mesh m = MakeLattice(56, true); // 56^3 x 6 > 1,000,000; cut at 1,000,000
  return m;
}

const Mesh& Hexahedra()
{
  static Mesh m = MakeLattice(100, false);
  return m;
}

void FillNodes(Element& e, const Mesh& m, int64_t cell)
{
  const int32_t* ids = &m.cells[size_t(cell) * m.nodesPerCell];
  for (int k = 0; k < m.nodesPerCell; ++k) {
    ElementNode* n = e.GetNode(k);
    const double* x = &m.points[size_t(ids[k]) * 3];
    n->id = ids[k];
    n->x = x[0];
    n->y = x[1];
    n->z = x[2];
  }
}

// Integrate + sampler per element, the element's nodes refilled in place.
template<class Kind>
void MapElements(benchmark::State& state, const Mesh& m)
{
  Volume& v = TheVolume();
  g_Sampler = v.sampler.get();
  const int steps = int(state.range(0));
  Kind e;
  for (int k = 0; k < e.GetNumberOfNodes(); ++k)
    e.SetNode(k, new ElementNode);
  double total = 0.0;
  for (auto _ : state) {
    for (int64_t c = 0; c < m.count; ++c) {
      FillNodes(e, m, c);
      double sv, sw;
      e.Integrate(SampleHU, steps, sv, sw);
      total += sv / sw;
    }
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * m.count);
  state.counters["elements"] = double(m.count);
}

// The same with a new element and new nodes per cell, as the mapping operation makes them.
template<class Kind>
void MapElementsAllocating(benchmark::State& state, const Mesh& m)
{
  Volume& v = TheVolume();
  g_Sampler = v.sampler.get();
  const int steps = int(state.range(0));
  double total = 0.0;
  for (auto _ : state) {
    for (int64_t c = 0; c < m.count; ++c) {
      Kind* e = new Kind;
      for (int k = 0; k < m.nodesPerCell; ++k)
        e->SetNode(k, new ElementNode);
      FillNodes(*e, m, c);
      double sv, sw;
      e->Integrate(SampleHU, steps, sv, sw);
      total += sv / sw;
      delete e;
    }
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * m.count);
}

// The E modality on tetrahedra: HU and modulus sums per element, in two passes or one.
void MapTetrahedraE(benchmark::State& state, bool onePass)
{
  Volume& v = TheVolume();
  g_Sampler = v.sampler.get();
  const Mesh& m = Tetrahedra();
  const int steps = int(state.range(0));
  Tetra e;
  for (int k = 0; k < e.GetNumberOfNodes(); ++k)
    e.SetNode(k, new ElementNode);
  v.sampler->SetTransformTable(onePass ? LawTable().data() : nullptr, 0, LawTable().size());
  double total = 0.0;
  for (auto _ : state) {
    for (int64_t c = 0; c < m.count; ++c) {
      FillNodes(e, m, c);
      double sHU = 0, sE = 0, sw = 0, sw2 = 0;
      if (onePass) {
        e.IntegratePair(SampleHUAndE, steps, sHU, sE, sw);
      } else {
        e.Integrate(SampleHU, steps, sHU, sw);
        e.Integrate(SampleTabulatedE, steps, sE, sw2);
      }
      total += sHU / sw + sE / sw;
    }
  }
  v.sampler->SetTransformTable(nullptr, 0, 0);
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * m.count);
}

// Sums over runs of sample points (Element::Sample), as the mapping takes them.
struct RunSums : ElementSampleSink
{
  bool pair = false;
  double hu = 0.0, e = 0.0;
  void Take(const double* points, const double* weights, std::size_t n) override
  {
    if (pair) {
      g_Sampler->AddWeightedPairs(points, weights, n, &Law, hu, e);
    } else {
      g_Sampler->AddWeighted(points, weights, n, nullptr, hu);
    }
  }
};

template<class Kind>
void MapElementsInRuns(benchmark::State& state, const Mesh& m, bool pair)
{
  Volume& v = TheVolume();
  g_Sampler = v.sampler.get();
  const int steps = int(state.range(0));
  Kind e;
  for (int k = 0; k < e.GetNumberOfNodes(); ++k)
    e.SetNode(k, new ElementNode);
  v.sampler->SetTransformTable(pair ? LawTable().data() : nullptr, 0, LawTable().size());
  RunSums sums;
  sums.pair = pair;
  double total = 0.0;
  for (auto _ : state) {
    for (int64_t c = 0; c < m.count; ++c) {
      FillNodes(e, m, c);
      sums.hu = sums.e = 0.0;
      double sw = 0.0;
      e.Sample(steps, sums, sw);
      total += sums.hu / sw + sums.e / sw;
    }
  }
  v.sampler->SetTransformTable(nullptr, 0, 0);
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * m.count);
}

void BM_TetraEInRuns(benchmark::State& state)
{
  MapElementsInRuns<Tetra>(state, Tetrahedra(), true);
}
void BM_TetraInRuns(benchmark::State& state)
{
  MapElementsInRuns<Tetra>(state, Tetrahedra(), false);
}
void BM_HexaInRuns(benchmark::State& state)
{
  MapElementsInRuns<Hexa>(state, Hexahedra(), false);
}

void BM_TetraETwoPasses(benchmark::State& state)
{
  MapTetrahedraE(state, false);
}
void BM_TetraEOnePass(benchmark::State& state)
{
  MapTetrahedraE(state, true);
}

void BM_Tetra(benchmark::State& state)
{
  MapElements<Tetra>(state, Tetrahedra());
}
void BM_Hexa(benchmark::State& state)
{
  MapElements<Hexa>(state, Hexahedra());
}
void BM_TetraNewElements(benchmark::State& state)
{
  MapElementsAllocating<Tetra>(state, Tetrahedra());
}
void BM_HexaNewElements(benchmark::State& state)
{
  MapElementsAllocating<Hexa>(state, Hexahedra());
}
} // namespace

BENCHMARK(BM_TetraETwoPasses)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TetraEOnePass)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tetra)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Hexa)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TetraNewElements)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HexaNewElements)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TetraEInRuns)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TetraInRuns)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HexaInRuns)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
