/*
 * Samples a straight-edged four-node tetrahedron. ForEachSample turns each set of barycentric
 * coordinates from ForEachTetraSample into a point by weighting the four nodes, and hands it to
 * add with the element's one determinant. Integrate, IntegratePair and Sample pass the element and
 * their arguments on to shared routines.
 */
#include "Tetra.h"

Tetra::Tetra()
  : Element(4)
{
}

Tetra::~Tetra() = default;

int Tetra::GetElementKindCode() const
{
  // Tetra10 returns the same code, so the code alone does not tell the linear element from the
  // quadratic one.
  return 5;
}

int64_t Tetra::GetNumberOfSamplePoints(int steps) const
{
  return GetNumberOfTetraSamplePoints(steps);
}

template<typename Add>
double Tetra::ForEachSample(int steps, Add add) const
{
  double X[4][3];
  GetNodeCoordinates(X);
  double a[3], b[3], c[3];
  for (int i = 0; i < 3; ++i) {
    a[i] = X[1][i] - X[0][i];
    b[i] = X[2][i] - X[0][i];
    c[i] = X[3][i] - X[0][i];
  }
  // The map from barycentric coordinates is linear, so one determinant holds for each sample.
  const double det = Determinant(a, b, c);

  // x and y of a point computed as a pair, lane by lane as on their own.
  typedef double Pair2 __attribute__((vector_size(16)));
  Pair2 xy[4];
  for (int k = 0; k < 4; ++k) {
    xy[k] = Pair2{ X[k][0], X[k][1] };
  }
  int64_t count = 0;
  ForEachTetraSample(steps, [&](double l0, double l1, double l2, double l3) {
    const Pair2 pxy = l0 * xy[0] + l1 * xy[1] + l2 * xy[2] + l3 * xy[3];
    const double p[3] = { pxy[0],
                          pxy[1],
                          l0 * X[0][2] + l1 * X[1][2] + l2 * X[2][2] + l3 * X[3][2] };
    add(p, det);
    ++count;
  });
  // Equal weights are summed as one product; with no samples it is 0.
  return det * double(count);
}

int Tetra::Integrate(ElementFunction function,
                     int steps,
                     double& sumValues,
                     double& sumWeights) const
{
  return IntegrateOver(*this, 2, function, steps, sumValues, sumWeights);
}

int Tetra::IntegratePair(ElementPairFunction function,
                         int steps,
                         double& sumFirst,
                         double& sumSecond,
                         double& sumWeights) const
{
  return IntegratePairOver(*this, 2, function, steps, sumFirst, sumSecond, sumWeights);
}

int Tetra::Sample(int steps, ElementSampleSink& sink, double& sumWeights) const
{
  return SampleOver(*this, 2, steps, sink, sumWeights);
}
