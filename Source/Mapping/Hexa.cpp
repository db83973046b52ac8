/*
 * Integrates over an eight-node hexahedron by sampling cell midpoints of a regular grid in the
 * unit cube. ForEachSample maps each midpoint into space by trilinear interpolation and weights it
 * with the Jacobian determinant. Integrate, IntegratePair and Sample all reach it through the
 * Element templates, so they see the same points in the same order. The weights leave out the grid
 * cell's volume: a unit cube with 2 steps gives 8 weights of 1, so the weight sum is 8 and must be
 * divided by 8 to get the volume.
 */
#include "Hexa.h"

Hexa::Hexa()
  : Element(8)
{
}

Hexa::~Hexa() = default;

int Hexa::GetElementKindCode() const
{
  return 8;
}

int64_t Hexa::GetNumberOfSamplePoints(int steps) const
{
  return steps < 1 ? 0 : int64_t(steps) * steps * steps;
}

template<typename Add>
double Hexa::ForEachSample(int steps, Add add) const
{
  double X[8][3];
  GetNodeCoordinates(X);
  const double h = 1.0 / steps;
  double sw = 0.0;
  // Samples sit at cell midpoints, 0.25 and 0.75 for 2 steps. The integer counters decide the
  // number of passes, so rounding in w cannot change it.
  double w = h / 2;
  for (int iw = 0; iw < steps; ++iw, w += h) {
    double v = h / 2;
    for (int iv = 0; iv < steps; ++iv, v += h) {
      // Every quantity is linear in u along the inner loop: its values at u = 0 and u = 1.
      const double a0 = (1 - v) * (1 - w), a1 = v * (1 - w), a2 = (1 - v) * w, a3 = v * w;
      double pl[3], pr[3], du[3], dvl[3], dvr[3], dwl[3], dwr[3];
      for (int c = 0; c < 3; ++c) {
        // Nodes 0, 3, 4 and 7 span the face u = 0, and 1, 2, 5 and 6 are their partners at u = 1;
        // another node order would distort the mapping.
        pl[c] = a0 * X[0][c] + a1 * X[3][c] + a2 * X[4][c] + a3 * X[7][c];
        pr[c] = a0 * X[1][c] + a1 * X[2][c] + a2 * X[5][c] + a3 * X[6][c];
        du[c] = pr[c] - pl[c];
        dvl[c] = (1 - w) * (X[3][c] - X[0][c]) + w * (X[7][c] - X[4][c]);
        dvr[c] = (1 - w) * (X[2][c] - X[1][c]) + w * (X[6][c] - X[5][c]);
        dwl[c] = (1 - v) * (X[4][c] - X[0][c]) + v * (X[7][c] - X[3][c]);
        dwr[c] = (1 - v) * (X[5][c] - X[1][c]) + v * (X[6][c] - X[2][c]);
      }
      double u = h / 2;
      for (int iu = 0; iu < steps; ++iu, u += h) {
        double p[3], dv[3], dw[3];
        for (int c = 0; c < 3; ++c) {
          p[c] = (1 - u) * pl[c] + u * pr[c];
          dv[c] = (1 - u) * dvl[c] + u * dvr[c];
          dw[c] = (1 - u) * dwl[c] + u * dwr[c];
        }
        // The sign is kept, so a mirrored node order gives negative weights.
        const double det = Determinant(du, dv, dw);
        add(p, det);
        sw += det;
      }
    }
  }
  return sw;
}

int Hexa::Integrate(ElementFunction function,
                    int steps,
                    double& sumValues,
                    double& sumWeights) const
{
  return IntegrateOver(*this, 1, function, steps, sumValues, sumWeights);
}

int Hexa::IntegratePair(ElementPairFunction function,
                        int steps,
                        double& sumFirst,
                        double& sumSecond,
                        double& sumWeights) const
{
  return IntegratePairOver(*this, 1, function, steps, sumFirst, sumSecond, sumWeights);
}

int Hexa::Sample(int steps, ElementSampleSink& sink, double& sumWeights) const
{
  return SampleOver(*this, 1, steps, sink, sumWeights);
}
