/*
 * Checks the eigen decomposition and the orthogonalisation of ruvoMatrix3x3 against hand-worked
 * and property-based expectations. Jacobi inputs and eigenvector outputs live in Square, which
 * turns flat storage into the row pointers Jacobi takes, and ExpectEigenSystem then judges the
 * result against the source table instead of the matrix that was passed in. Orthogonalize is fed
 * matrices derived from Rotation, so the right answer is known up to rounding, and
 * ExpectMatrixNear compares element by element.
 */
#include "ruvoMatrix3x3.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {
// Square matrix with row pointers, as Jacobi takes it.
struct Square
{
  // Rows point into this object's own Data, so a copied Square would still refer to the source's
  // storage; hand it on by reference, as ExpectEigenSystem takes it. Data is declared before Rows
  // and is fully sized before the loop takes addresses in it, and it must not be resized
  // afterwards.
  explicit Square(int n)
    : N(n)
    , Data(static_cast<size_t>(n) * n, 0.0)
    , Rows(n)
  {
    for (int i = 0; i < n; ++i) {
      Rows[i] = &Data[static_cast<size_t>(i) * n];
    }
  }
  double& operator()(int i, int j) { return Rows[i][j]; }
  double** Get() { return Rows.data(); }

  int N;
  std::vector<double> Data;
  std::vector<double*> Rows;
};

// Checks a*v_j = w_j*v_j, unit length, decreasing order and sign rule.
void ExpectEigenSystem(const std::vector<std::vector<double>>& a,
                       Square& v,
                       const std::vector<double>& w)
{
  const int n = static_cast<int>(a.size());
  for (int j = 0; j < n; ++j) {
    double length = 0.0;
    int nonNegative = 0;
    for (int i = 0; i < n; ++i) {
      // Row i of a times column j of v; the eigenvectors are the columns, so the second index of v
      // picks the pair.
      double av = 0.0;
      for (int k = 0; k < n; ++k) {
        av += a[i][k] * v(k, j);
      }
      // The tolerance is absolute and looser than the one for the length, because the products
      // also carry the size of the matrix elements.
      EXPECT_NEAR(av, w[j] * v(i, j), 1e-9) << "eigenpair " << j;
      length += v(i, j) * v(i, j);
      nonNegative += v(i, j) >= 0.0 ? 1 : 0;
    }
    EXPECT_NEAR(length, 1.0, 1e-12);
    // The bound is n / 2 rounded up: at least 2 of 3, 2 of 4 or 3 of 5 components must be
    // non-negative. This fixes the sign of a vector, which the eigen equation alone leaves open.
    EXPECT_GE(nonNegative, n / 2 + n % 2) << "column " << j;
    if (j > 0) {
      // Equal neighbours are accepted, so repeated eigenvalues pass.
      EXPECT_GE(w[j - 1], w[j]);
    }
  }
}

void Rotation(double angleDegrees, double R[3][3])
{
  // About the axis (1, 2, 2)/3.
  const double t = angleDegrees * M_PI / 180.0;
  // The squares add up to 1/9 + 4/9 + 4/9 = 1, so the axis needs no normalising before it enters
  // the formula.
  const double x = 1.0 / 3, y = 2.0 / 3, z = 2.0 / 3;
  const double c = std::cos(t), s = std::sin(t), C = 1 - c;
  // Rodrigues' formula: the axis' outer product times 1 - cos, plus cos on the diagonal and the
  // sine terms with opposite signs across it. At angle 0, C and s are 0 and c is 1, which leaves
  // the identity.
  const double m[3][3] = { { x * x * C + c, x * y * C - z * s, x * z * C + y * s },
                           { y * x * C + z * s, y * y * C + c, y * z * C - x * s },
                           { z * x * C - y * s, z * y * C + x * s, z * z * C + c } };
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      R[i][j] = m[i][j];
    }
  }
}

void ExpectMatrixNear(const double a[3][3], const double b[3][3], double tolerance)
{
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(a[i][j], b[i][j], tolerance) << "element " << i << "," << j;
    }
  }
}
} // namespace

TEST(ruvoMatrix3x3, JacobiOfDiagonalSortsWithoutRotating)
{
  Square a(3), v(3);
  a(0, 0) = 1;
  a(1, 1) = 3;
  a(2, 2) = 2;
  double w[3];
  EXPECT_EQ(ruvoMatrix3x3::Jacobi(a.Get(), 3, w, v.Get()), 1);
  EXPECT_EQ(w[0], 3.0);
  EXPECT_EQ(w[1], 2.0);
  EXPECT_EQ(w[2], 1.0);
  // Sorting 1, 3, 2 downwards takes the old indices 1, 2, 0, so the columns are the unit vectors
  // of those axes in that order. Exact comparison is possible because a diagonal input needs no
  // rounded rotation.
  const double expected[3][3] = { { 0, 0, 1 }, { 1, 0, 0 }, { 0, 1, 0 } };
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(v(i, j), expected[i][j]);
    }
  }
}

// Pins the order of tied eigenvalues: of the two fives, the one from index 2 comes before the one
// from index 1. Code that relies on which axis lands in which column would notice a change of the
// sort.
TEST(ruvoMatrix3x3, JacobiEqualEigenvaluesKeepLaterIndexFirst)
{
  Square a(3), v(3);
  a(0, 0) = 2;
  a(1, 1) = 5;
  a(2, 2) = 5;
  double w[3];
  ASSERT_EQ(ruvoMatrix3x3::Jacobi(a.Get(), 3, w, v.Get()), 1);
  EXPECT_EQ(w[0], 5.0);
  EXPECT_EQ(w[1], 5.0);
  EXPECT_EQ(w[2], 2.0);
  // Column 0 is the old index 2, column 1 stays index 1, column 2 is index 0.
  EXPECT_EQ(v(2, 0), 1.0);
  EXPECT_EQ(v(1, 1), 1.0);
  EXPECT_EQ(v(0, 2), 1.0);
}

TEST(ruvoMatrix3x3, JacobiOfTwoByTwoGivesSignNormalisedVectors)
{
  Square a(2), v(2);
  a(0, 0) = 2;
  a(0, 1) = 1;
  a(1, 0) = 1;
  a(1, 1) = 2;
  double w[2];
  // ASSERT leaves the test if Jacobi reports failure, so the values below are judged just when it
  // claims success.
  ASSERT_EQ(ruvoMatrix3x3::Jacobi(a.Get(), 2, w, v.Get()), 1);
  // The trace is 4 and the determinant 2 * 2 - 1 * 1 = 3, which gives the eigenvalues 3 and 1.
  EXPECT_NEAR(w[0], 3.0, 1e-12);
  EXPECT_NEAR(w[1], 1.0, 1e-12);
  const double r = std::sqrt(0.5);
  // The first vector never comes back as (-r, -r).
  EXPECT_NEAR(v(0, 0), r, 1e-12);
  EXPECT_NEAR(v(1, 0), r, 1e-12);
  // The second vector has one positive and one negative component, so either sign meets the rule
  // of at least half non-negative. Hence the size and the opposite signs are checked, but not
  // which component is positive.
  EXPECT_NEAR(std::fabs(v(0, 1)), r, 1e-12);
  EXPECT_NEAR(v(0, 1), -v(1, 1), 1e-12);
}

TEST(ruvoMatrix3x3, JacobiDecomposesGeneralSymmetricMatrices)
{
  const std::vector<std::vector<std::vector<double>>> cases = {
    { { 4, -2, 1 }, { -2, 3, 0.5 }, { 1, 0.5, -1 } },
    { { 1, 2, 3, 4 }, { 2, -1, 0, 1 }, { 3, 0, 2, -2 }, { 4, 1, -2, 5 } },
    // Larger than the stack work arrays.
    { { 6, 1, 0, 2, -1 },
      { 1, 5, 3, 0, 0 },
      { 0, 3, -2, 1, 4 },
      { 2, 0, 1, 1, 0.5 },
      { -1, 0, 4, 0.5, 3 } },
  };
  for (const auto& m : cases) {
    const int n = static_cast<int>(m.size());
    // Fresh matrices for each case, as the size changes; m stays untouched as the reference for
    // the check below.
    Square a(n), v(n);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        a(i, j) = m[i][j];
      }
    }
    std::vector<double> w(n);
    ASSERT_EQ(ruvoMatrix3x3::Jacobi(a.Get(), n, w.data(), v.Get()), 1) << "n = " << n;
    ExpectEigenSystem(m, v, w);
  }
}

TEST(ruvoMatrix3x3, JacobiThatCannotConvergeWarnsAndReturnsZero)
{
  ruvoTestLog log;
  Square a(3), v(3);
  a(0, 0) = 1;
  // Both mirrored elements are set to keep the input symmetric. Arithmetic on NaN gives NaN again,
  // so rotations cannot bring this element to zero.
  a(0, 1) = a(1, 0) = std::numeric_limits<double>::quiet_NaN();
  double w[3];
  EXPECT_EQ(ruvoMatrix3x3::Jacobi(a.Get(), 3, w, v.Get()), 0);
  // The match covers the logged source path and position as well as the message, so a change to
  // any of them in the warning fails here.
  EXPECT_TRUE(log.Contains("Warning in: Source\\Base\\ruvoMatrix3x3, line 470\n"
                           "ruvoMatrix3x3::Jacobi: Error extracting eigenfunctions"))
    << log.Text();
}

TEST(ruvoMatrix3x3, OrthogonalizeRemovesScaleAndKeepsMirror)
{
  double R[3][3];
  Rotation(40.0, R);

  double scaled[3][3];
  double mirrored[3][3];
  double expectedMirror[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      scaled[i][j] = 2.0 * R[i][j];
      // Negating the middle column turns the determinant from 1 to -1. The result has to keep that
      // handedness instead of being turned into a proper rotation.
      mirrored[i][j] = (j == 1 ? -1.0 : 1.0) * R[i][j];
      expectedMirror[i][j] = mirrored[i][j];
    }
  }

  double out[3][3];
  ruvoMatrix3x3::Orthogonalize(scaled, out);
  ExpectMatrixNear(out, R, 1e-12);

  ruvoMatrix3x3::Orthogonalize(mirrored, out);
  ExpectMatrixNear(out, expectedMirror, 1e-12);
}

TEST(ruvoMatrix3x3, OrthogonalizeFindsNearestRotationOfPerturbedMatrix)
{
  double R[3][3];
  Rotation(-115.0, R);
  double noisy[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // The remainder runs from 0 to 3, so each element moves by -1.5e-4 to 1.5e-4; element (0,0)
      // moves by -1.5e-4 and (1,0), with 3 % 4, by 1.5e-4.
      noisy[i][j] = R[i][j] + 1e-4 * ((i * 3 + j) % 4 - 1.5);
    }
  }
  double out[3][3];
  ruvoMatrix3x3::Orthogonalize(noisy, out);
  // Orthonormal rows and close to the rotation it came from.
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) {
      // Dot products of the rows test orthonormality, which a mirrored matrix would pass too; the
      // closeness to R checked afterwards rules that out.
      const double dot = out[i][0] * out[k][0] + out[i][1] * out[k][1] + out[i][2] * out[k][2];
      EXPECT_NEAR(dot, i == k ? 1.0 : 0.0, 1e-12);
    }
  }
  ExpectMatrixNear(out, R, 1e-3);
}

TEST(ruvoMatrix3x3, OrthogonalizeOfIdentityInPlace)
{
  double m[3][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
  const double identity[3][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
  // Input and output are the same array, so the function has to cope with overwriting what it
  // reads.
  ruvoMatrix3x3::Orthogonalize(m, m);
  ExpectMatrixNear(m, identity, 1e-15);
}
