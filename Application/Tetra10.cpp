/*
 * Integrates a field over a ten-node tetrahedron on the same kind of barycentric grid as the
 * four-node one, but with quadratic shape functions, so edges may be curved and the weight is
 * worked out anew at each point.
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
  return steps < 1 ? 0 : int64_t(steps - 1) * steps * (steps + 1) / 6;
}

int Tetra10::Integrate(ElementFunction function,
                       int steps,
                       double& sumValues,
                       double& sumWeights) const
{
  sumValues = 0.0;
  sumWeights = 0.0;
  if (steps < 2 || function == nullptr) {
    return 1;
  }
  double X[10][3];
  for (int k = 0; k < 10; ++k) {
    const ElementNode* n = m_Nodes[k];
    X[k][0] = n->x;
    X[k][1] = n->y;
    X[k][2] = n->z;
  }
  const double h = 1.0 / steps;
  double sv = 0.0, sw = 0.0;
  double l3 = h / 2;
  for (int k = 0; k <= steps - 2; ++k, l3 += h) {
    double l2 = h / 2;
    for (int j = 0; j <= steps - 2 - k; ++j, l2 += h) {
      double l1 = h / 2;
      for (int i = 0; i <= steps - 2 - j - k; ++i, l1 += h) {
        const double l0 = 1 - l1 - l2 - l3;
        // Corners come first, then the mid-edge nodes of edges 0-1, 1-2, 0-2, 0-3, 1-3 and 2-3;
        // m_Nodes must keep this order. At the centre each corner gives -0.125 and each mid-edge
        // node 0.25, which add up to 1.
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
          // The derivatives are taken along l1, l2 and l3 with l0 = 1 - l1 - l2 - l3, so node 0
          // enters all three with a minus sign.
          const double x0 = (4 * l0 - 1) * X[0][c];
          d1[c] = (4 * l1 - 1) * X[1][c] - x0 + 4 * (l0 - l1) * X[4][c] +
                  4 * l2 * (X[5][c] - X[6][c]) + 4 * l3 * (X[8][c] - X[7][c]);
          d2[c] = (4 * l2 - 1) * X[2][c] - x0 + 4 * (l0 - l2) * X[6][c] +
                  4 * l1 * (X[5][c] - X[4][c]) + 4 * l3 * (X[9][c] - X[7][c]);
          d3[c] = (4 * l3 - 1) * X[3][c] - x0 + 4 * (l0 - l3) * X[7][c] +
                  4 * l1 * (X[8][c] - X[4][c]) + 4 * l2 * (X[9][c] - X[6][c]);
        }
        const double det = d1[0] * (d2[1] * d3[2] - d2[2] * d3[1]) -
                           d1[1] * (d2[0] * d3[2] - d2[2] * d3[0]) +
                           d1[2] * (d2[0] * d3[1] - d2[1] * d3[0]);
        sv += function(p) * det;
        // The determinant varies from point to point in a curved element, so it is summed rather
        // than multiplied by a count.
        sw += det;
      }
    }
  }
  sumValues = sv;
  sumWeights = sw;
  return 0;
}
