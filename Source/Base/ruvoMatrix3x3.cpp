/*
 * Computes eigenvalues and eigenvectors of symmetric matrices by Jacobi rotations, and uses them
 * to turn a 3x3 matrix into an orthogonal one. Orthogonalize reorders the rows, makes a negative
 * determinant positive and builds a symmetric 4x4 matrix, whose first eigenvector from Jacobi
 * serves as a quaternion. It then undoes the sign and row changes in reverse order. Jacobi's
 * decreasing sort is part of that contract, because column 0 must belong to the largest
 * eigenvalue.
 */
#include "ruvoMatrix3x3.h"

#include "ruvoLog.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {
constexpr int kMaxSweeps = 20;
constexpr int kStackSize = 4;

// Equals x' = c*x - s*y and y' = s*x + c*y, since 1 - s*tau is c. Writing it as small corrections
// to the old values loses less to rounding.
inline void Rotate(double& x, double& y, double s, double tau)
{
  const double g = x;
  const double h = y;
  x = g - s * (h + g * tau);
  y = h + s * (g - h * tau);
}

double Determinant3x3(const double m[3][3])
{
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}
} // namespace

// Reads the diagonal and upper triangle of a and overwrites the upper triangle. Returns 1 with
// eigenvalues in w and matching eigenvectors in the columns of v. Returns 0 after a warning when
// the sweeps run out, with w and v left unsorted.
int ruvoMatrix3x3::Jacobi(double** a, int n, double* w, double** v)
{
  double bStack[kStackSize];
  double zStack[kStackSize];
  std::vector<double> heap;
  double* b = bStack;
  double* z = zStack;
  // Sizes up to 4 need no allocation; larger ones share one block, b in its first half and z in
  // its second.
  if (n > kStackSize) {
    heap.resize(2 * static_cast<size_t>(n));
    b = heap.data();
    z = heap.data() + n;
  }

  for (int ip = 0; ip < n; ++ip) {
    for (int iq = 0; iq < n; ++iq) {
      v[ip][iq] = 0.0;
    }
    v[ip][ip] = 1.0;
  }
  for (int ip = 0; ip < n; ++ip) {
    b[ip] = w[ip] = a[ip][ip];
    z[ip] = 0.0;
  }

  int sweep = 0;
  for (; sweep < kMaxSweeps; ++sweep) {
    double sm = 0.0;
    for (int ip = 0; ip < n - 1; ++ip) {
      for (int iq = ip + 1; iq < n; ++iq) {
        sm += std::fabs(a[ip][iq]);
      }
    }
    // An exact zero can be reached because rotated and negligible elements are set to 0.0
    // outright.
    if (sm == 0.0) {
      break;
    }

    // Early sweeps rotate only the larger elements: n = 3 and sm = 0.9 give 0.2 * 0.9 / 9 = 0.02.
    // From the fourth sweep on, a nonzero element is enough.
    const double threshold = sweep < 3 ? 0.2 * sm / (n * n) : 0.0;

    for (int ip = 0; ip < n - 1; ++ip) {
      for (int iq = ip + 1; iq < n; ++iq) {
        const double g = 100.0 * std::fabs(a[ip][iq]);

        // If even 100 times the element changes neither diagonal value when added, it is below
        // their precision and is dropped without a rotation.
        if (sweep > 3 && (std::fabs(w[ip]) + g) == std::fabs(w[ip]) &&
            (std::fabs(w[iq]) + g) == std::fabs(w[iq])) {
          a[ip][iq] = 0.0;
        } else if (std::fabs(a[ip][iq]) > threshold) {
          double h = w[iq] - w[ip];
          double t;
          // For a relatively tiny element t is close to a/h, and this shortcut avoids squaring a
          // huge theta.
          if ((std::fabs(h) + g) == std::fabs(h)) {
            t = a[ip][iq] / h;
          } else {
            const double theta = 0.5 * h / a[ip][iq];
            // Takes the smaller rotation, at most 45 degrees. Diagonal values 2 and 2 with element
            // 1 give theta 0 and t = 1, so the values become 1 and 3.
            t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
            if (theta < 0.0) {
              t = -t;
            }
          }
          const double c = 1.0 / std::sqrt(1.0 + t * t);
          const double s = t * c;
          const double tau = s / (1.0 + c);
          h = t * a[ip][iq];
          z[ip] -= h;
          z[iq] += h;
          w[ip] -= h;
          w[iq] += h;
          a[ip][iq] = 0.0;

          // These three loops stay within the upper triangle. For ip = 0, iq = 2 and n = 4 they
          // pair a[0][1] with a[1][2], then a[0][3] with a[2][3].
          for (int j = 0; j < ip; ++j) {
            Rotate(a[j][ip], a[j][iq], s, tau);
          }
          for (int j = ip + 1; j < iq; ++j) {
            Rotate(a[ip][j], a[j][iq], s, tau);
          }
          for (int j = iq + 1; j < n; ++j) {
            Rotate(a[ip][j], a[iq][j], s, tau);
          }
          for (int j = 0; j < n; ++j) {
            Rotate(v[j][ip], v[j][iq], s, tau);
          }
        }
      }
    }

    for (int ip = 0; ip < n; ++ip) {
      // Adds the sweep's summed changes to its starting values, so rounding from the many single
      // updates of w does not pile up.
      b[ip] += z[ip];
      w[ip] = b[ip];
      z[ip] = 0.0;
    }
  }

  if (sweep >= kMaxSweeps) {
    ruvoLogWarning(
      "Source\\Base\\ruvoMatrix3x3", 470, "ruvoMatrix3x3::Jacobi: Error extracting eigenfunctions");
    return 0;
  }

  // Decreasing order; on ties the later index comes first.
  for (int j = 0; j < n - 1; ++j) {
    int k = j;
    double largest = w[k];
    for (int i = j + 1; i < n; ++i) {
      if (w[i] >= largest) {
        k = i;
        largest = w[k];
      }
    }
    if (k != j) {
      std::swap(w[k], w[j]);
      for (int i = 0; i < n; ++i) {
        std::swap(v[i][j], v[i][k]);
      }
    }
  }

  // At least half of each eigenvector's components non-negative.
  const int ceilHalf = n / 2 + n % 2;
  for (int j = 0; j < n; ++j) {
    int nonNegative = 0;
    for (int i = 0; i < n; ++i) {
      if (v[i][j] >= 0.0) {
        ++nonNegative;
      }
    }
    // A negated eigenvector is still an eigenvector, so the sign can be chosen freely. With n = 3
    // two components must be non-negative, so (-, -, +) is flipped.
    if (nonNegative < ceilHalf) {
      for (int i = 0; i < n; ++i) {
        v[i][j] *= -1.0;
      }
    }
  }

  return 1;
}

void ruvoMatrix3x3::Orthogonalize(const double in[3][3], double out[3][3])
{
  // Working on a copy lets out be the same array as in.
  double B[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      B[i][j] = in[i][j];
    }
  }

  // Scaled partial pivoting on the first two columns.
  double scale[3];
  for (int i = 0; i < 3; ++i) {
    double largest = std::fabs(B[i][0]);
    largest = std::fabs(B[i][1]) > largest ? std::fabs(B[i][1]) : largest;
    largest = std::fabs(B[i][2]) > largest ? std::fabs(B[i][2]) : largest;
    // Dividing by the row's largest magnitude makes the pivot tests compare rows relative to their
    // own size.
    scale[i] = 1.0 / largest;
  }

  int k = 0;
  double largest = scale[0] * std::fabs(B[0][0]);
  double x = scale[1] * std::fabs(B[1][0]);
  if (x >= largest) {
    largest = x;
    k = 1;
  }
  x = scale[2] * std::fabs(B[2][0]);
  if (x >= largest) {
    k = 2;
  }
  if (k != 0) {
    for (int j = 0; j < 3; ++j) {
      std::swap(B[k][j], B[0][j]);
    }
    // Row k now holds the former row 0 and needs its scale; scale[0] is not read again.
    scale[k] = scale[0];
  }
  bool swapped12 = false;
  if (scale[2] * std::fabs(B[2][1]) >= scale[1] * std::fabs(B[1][1])) {
    for (int j = 0; j < 3; ++j) {
      std::swap(B[1][j], B[2][j]);
    }
    swapped12 = true;
  }

  const double d = Determinant3x3(B);
  // A quaternion describes only proper rotations. Negating all nine elements flips the
  // determinant's sign, and the same negation is applied to the result further down.
  if (d < 0.0) {
    for (auto& row : B) {
      for (double& e : row) {
        e = -e;
      }
    }
  }

  // Symmetric 4x4 whose dominant eigenvector is the quaternion.
  double N[4][4];
  // An identity B gives the diagonal 3, -1, -1, -1, whose leading eigenvector (1, 0, 0, 0) leads
  // back to the identity.
  N[0][0] = B[0][0] + B[1][1] + B[2][2];
  N[1][1] = B[0][0] - B[1][1] - B[2][2];
  N[2][2] = -B[0][0] + B[1][1] - B[2][2];
  N[3][3] = -B[0][0] - B[1][1] + B[2][2];
  N[0][1] = N[1][0] = B[2][1] - B[1][2];
  N[0][2] = N[2][0] = B[0][2] - B[2][0];
  N[0][3] = N[3][0] = B[1][0] - B[0][1];
  N[1][2] = N[2][1] = B[1][0] + B[0][1];
  N[1][3] = N[3][1] = B[0][2] + B[2][0];
  N[2][3] = N[3][2] = B[2][1] + B[1][2];

  double eigenvalues[4];
  double eigenvectors[4][4];
  double* nRows[4] = { N[0], N[1], N[2], N[3] };
  double* vRows[4] = { eigenvectors[0], eigenvectors[1], eigenvectors[2], eigenvectors[3] };
  ruvoMatrix3x3::Jacobi(nRows, 4, eigenvalues, vRows);

  // The eigenvector's sign does not matter here, as only products of two components are used
  // below.
  const double qw = eigenvectors[0][0];
  const double qx = eigenvectors[1][0];
  const double qy = eigenvectors[2][0];
  const double qz = eigenvectors[3][0];

  const double ww = qw * qw;
  const double wx = qw * qx;
  const double wy = qw * qy;
  const double wz = qw * qz;
  const double xx = qx * qx;
  const double yy = qy * qy;
  const double zz = qz * qz;
  const double xy = qx * qy;
  const double xz = qx * qz;
  const double yz = qy * qz;

  // For a unit quaternion f ends as 2 and s as ww - rr: (0, 1, 0, 0), a half turn about x, gives
  // the diagonal 1, -1, -1.
  const double rr = xx + yy + zz;
  double f = 1.0 / std::sqrt(ww + rr);
  const double s = (ww - rr) * f;
  f *= 2.0;

  B[0][0] = xx * f + s;
  B[1][0] = (xy + wz) * f;
  B[2][0] = (xz - wy) * f;
  B[0][1] = (xy - wz) * f;
  B[1][1] = yy * f + s;
  B[2][1] = (yz + wx) * f;
  B[0][2] = (xz + wy) * f;
  B[1][2] = (yz - wx) * f;
  B[2][2] = zz * f + s;

  if (d < 0.0) {
    for (auto& row : B) {
      for (double& e : row) {
        e = -e;
      }
    }
  }

  // The last swap is undone first; the other order would return rows to the wrong places when both
  // swaps took place.
  if (swapped12) {
    for (int j = 0; j < 3; ++j) {
      std::swap(B[1][j], B[2][j]);
    }
  }
  if (k != 0) {
    for (int j = 0; j < 3; ++j) {
      std::swap(B[k][j], B[0][j]);
    }
  }

  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      out[i][j] = B[i][j];
    }
  }
}
