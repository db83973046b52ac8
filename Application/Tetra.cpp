/*
 * Averages a field over a four-node tetrahedron by sampling it on a regular grid of barycentric
 * coordinates and handing back two sums whose quotient is the mean.
 */
#include "Tetra.h"

Tetra::Tetra()
  : Element(4)
{
}

Tetra::~Tetra() = default;

int Tetra::GetElementKindCode() const
{
  return 5;
}

int64_t Tetra::GetNumberOfSamplePoints(int steps) const
{
  // Counts the points Integrate visits: steps 4 gives 3 * 4 * 5 / 6 = 10 (layers of 6, 3 and 1),
  // steps 2 gives one. The cast comes first so that the product is formed in 64 bits.
  return steps < 1 ? 0 : int64_t(steps - 1) * steps * (steps + 1) / 6;
}

int Tetra::Integrate(ElementFunction function,
                     int steps,
                     double& sumValues,
                     double& sumWeights) const
{
  sumValues = 0.0;
  sumWeights = 0.0;
  if (steps < 2 || function == nullptr) {
    return 1;
  }
  double X[4][3];
  for (int k = 0; k < 4; ++k) {
    const ElementNode* n = m_Nodes[k];
    X[k][0] = n->x;
    X[k][1] = n->y;
    X[k][2] = n->z;
  }
  double a[3], b[3], c[3];
  for (int i = 0; i < 3; ++i) {
    a[i] = X[1][i] - X[0][i];
    b[i] = X[2][i] - X[0][i];
    c[i] = X[3][i] - X[0][i];
  }
  const double det = a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                     a[2] * (b[0] * c[1] - b[1] * c[0]);

  // The loop bounds are taken on the grid index (L1 + L2 + L3 < 1 and L2 + L3 < 1 in
  // units of h), so rounding never adds or drops a point.
  const double h = 1.0 / steps;
  double sv = 0.0;
  int64_t count = 0;
  double l3 = h / 2;
  for (int k = 0; k <= steps - 2; ++k, l3 += h) {
    double l2 = h / 2;
    for (int j = 0; j <= steps - 2 - k; ++j, l2 += h) {
      double l1 = h / 2;
      for (int i = 0; i <= steps - 2 - j - k; ++i, l1 += h) {
        const double l0 = 1 - l1 - l2 - l3;
        double p[3];
        for (int q = 0; q < 3; ++q) {
          p[q] = l0 * X[0][q] + l1 * X[1][q] + l2 * X[2][q] + l3 * X[3][q];
        }
        sv += function(p) * det;
        ++count;
      }
    }
  }
  sumValues = sv;
  // The Jacobian is constant here, so the weight is det times the count. A reversed node order
  // turns the sign of both sums and leaves their quotient as it was.
  sumWeights = det * double(count);
  return 0;
}
