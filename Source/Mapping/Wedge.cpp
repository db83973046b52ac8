/*
 * Samples a six-node wedge in layers between its triangles 0-1-2 and 3-4-5. ForEachSample blends
 * the two triangles by t, walks a triangular grid in s and r within each layer, and weights each
 * point by the determinant of the three derivatives there.
 */
#include "Wedge.h"

Wedge::Wedge()
  : Element(6)
{
}

Wedge::~Wedge() = default;

int Wedge::GetElementKindCode() const
{
  return 7;
}

int64_t Wedge::GetNumberOfSamplePoints(int steps) const
{
  // There are steps layers of (steps - 1) * steps / 2 points: 3 steps give 3 * 3 = 9, and 1 step
  // gives none. The count must match the loops in ForEachSample.
  return steps < 1 ? 0 : int64_t(steps) * (steps - 1) * steps / 2;
}

template<typename Add>
double Wedge::ForEachSample(int steps, Add add) const
{
  double X[6][3];
  GetNodeCoordinates(X);
  // The r + s < 1 bound is taken on the grid index, so rounding never adds a point on
  // the triangle's edge.
  const double h = 1.0 / steps;
  double sw = 0.0;
  double t = h / 2;
  for (int it = 0; it < steps; ++it, t += h) {
    // These two derivatives depend on t alone, so they are computed once per layer; dt changes
    // with r and s.
    double ds[3], dr[3];
    for (int c = 0; c < 3; ++c) {
      ds[c] = (1 - t) * (X[1][c] - X[0][c]) + t * (X[4][c] - X[3][c]);
      dr[c] = (1 - t) * (X[2][c] - X[0][c]) + t * (X[5][c] - X[3][c]);
    }
    double s = h / 2;
    for (int is = 0; is <= steps - 2; ++is, s += h) {
      double r = h / 2;
      // With 4 steps, is + ir reaches at most 2, where s + r = 0.75; the next point would lie on
      // the edge.
      for (int ir = 0; ir <= steps - 2 - is; ++ir, r += h) {
        const double l = 1 - r - s;
        double p[3], dt[3];
        for (int c = 0; c < 3; ++c) {
          p[c] = (l * X[0][c] + s * X[1][c] + r * X[2][c]) * (1 - t) +
                 (l * X[3][c] + s * X[4][c] + r * X[5][c]) * t;
          dt[c] = (X[3][c] - X[0][c]) * l + (X[4][c] - X[1][c]) * s + (X[5][c] - X[2][c]) * r;
        }
        const double det = Determinant(ds, dr, dt);
        add(p, det);
        sw += det;
      }
    }
  }
  return sw;
}

int Wedge::Integrate(ElementFunction function,
                     int steps,
                     double& sumValues,
                     double& sumWeights) const
{
  return IntegrateOver(*this, 2, function, steps, sumValues, sumWeights);
}

int Wedge::IntegratePair(ElementPairFunction function,
                         int steps,
                         double& sumFirst,
                         double& sumSecond,
                         double& sumWeights) const
{
  return IntegratePairOver(*this, 2, function, steps, sumFirst, sumSecond, sumWeights);
}

int Wedge::Sample(int steps, ElementSampleSink& sink, double& sumWeights) const
{
  return SampleOver(*this, 2, steps, sink, sumWeights);
}
