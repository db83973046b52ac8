/*
 * Samples a ten-node tetrahedron whose edges and faces may be curved. For each barycentric point
 * ForEachSample evaluates the quadratic shape functions for the position and their derivatives for
 * the weight. Unlike the linear element, it needs a new determinant at each point and sums the
 * weights as it goes.
 */
#include "Tetra10.h"

Tetra10::Tetra10()
  : Element(10)
{
}

Tetra10::~Tetra10() = default;

int Tetra10::GetElementKindCode() const
{
  return 5;
}

int64_t Tetra10::GetNumberOfSamplePoints(int steps) const
{
  return GetNumberOfTetraSamplePoints(steps);
}

template<typename Add>
double Tetra10::ForEachSample(int steps, Add add) const
{
  double X[10][3];
  GetNodeCoordinates(X);
  double sw = 0.0;
  ForEachTetraSample(steps, [&](double l0, double l1, double l2, double l3) {
    // Each function is 1 at its own node and 0 at the others: halfway along edge 0-1, l0 = l1 =
    // 0.5 gives n[4] = 1 and n[0] = 0.5 * 0 = 0.
    const double n[10] = { l0 * (2 * l0 - 1), l1 * (2 * l1 - 1), l2 * (2 * l2 - 1),
                           l3 * (2 * l3 - 1), 4 * l0 * l1,       4 * l1 * l2,
                           4 * l0 * l2,       4 * l0 * l3,       4 * l1 * l3,
                           4 * l2 * l3 };
    double p[3], d1[3], d2[3], d3[3];
    for (int c = 0; c < 3; ++c) {
      double s = 0.0;
      for (int q = 0; q < 10; ++q) {
        s += n[q] * X[q][c];
      }
      p[c] = s;
      // Since l0 = 1 - l1 - l2 - l3, a step along l1, l2 or l3 lowers l0 equally, so each
      // derivative subtracts this corner 0 term.
      const double x0 = (4 * l0 - 1) * X[0][c];
      d1[c] = (4 * l1 - 1) * X[1][c] - x0 + 4 * (l0 - l1) * X[4][c] + 4 * l2 * (X[5][c] - X[6][c]) +
              4 * l3 * (X[8][c] - X[7][c]);
      d2[c] = (4 * l2 - 1) * X[2][c] - x0 + 4 * (l0 - l2) * X[6][c] + 4 * l1 * (X[5][c] - X[4][c]) +
              4 * l3 * (X[9][c] - X[7][c]);
      d3[c] = (4 * l3 - 1) * X[3][c] - x0 + 4 * (l0 - l3) * X[7][c] + 4 * l1 * (X[8][c] - X[4][c]) +
              4 * l2 * (X[9][c] - X[6][c]);
    }
    const double det = Determinant(d1, d2, d3);
    add(p, det);
    sw += det;
  });
  return sw;
}

int Tetra10::Integrate(ElementFunction function,
                       int steps,
                       double& sumValues,
                       double& sumWeights) const
{
  return IntegrateOver(*this, 2, function, steps, sumValues, sumWeights);
}

int Tetra10::IntegratePair(ElementPairFunction function,
                           int steps,
                           double& sumFirst,
                           double& sumSecond,
                           double& sumWeights) const
{
  return IntegratePairOver(*this, 2, function, steps, sumFirst, sumSecond, sumWeights);
}

int Tetra10::Sample(int steps, ElementSampleSink& sink, double& sumWeights) const
{
  return SampleOver(*this, 2, steps, sink, sumWeights);
}
