/*
 * Checks a vector math helper whose three-element results can get a fourth element of 1 when the
 * Homogeneous flag of the object is on. A table runs the vector-valued operations through one
 * common signature, first into a guarded buffer and then with the output written over the first
 * operand. Separate tests cover the dot product, normalizing, and the printed text and class
 * identity.
 */
#include "vtkRUVOMatrixVectorMath.h"

#include "vtkNew.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {
// No operation here yields this value, so an element that still holds it was not written.
constexpr double kGuard = -77.0;

// Every vector-valued operation: out[3] set to 1 only with the flag on,
// out[4] never touched, results as expected (also with out aliasing a).
TEST(vtkRUVOMatrixVectorMath, VectorResultsAndFourthElement)
{
  struct Case
  {
    const char* name;
    // Lambdas without captures convert to plain function pointers, which lets operations with
    // different argument lists share one table.
    void (*run)(vtkRUVOMatrixVectorMath*, const double*, const double*, double*);
    double expected[3];
    bool writesW;
  };
  const double a[3] = { 1, 1, 1 };
  const double b[3] = { 0, 0, 5 };
  const Case cases[] = {
    { "add",
      [](vtkRUVOMatrixVectorMath* m, const double* x, const double* y, double* o) {
        m->AddVectors(x, y, o);
      },
      { 1, 1, 6 },
      true },
    { "subtract",
      [](vtkRUVOMatrixVectorMath* m, const double* x, const double* y, double* o) {
        m->SubtractVectors(x, y, o);
      },
      { 1, 1, -4 },
      true },
    { "scale",
      [](vtkRUVOMatrixVectorMath* m, const double*, const double* y, double* o) {
        // Works on y alone, so in the in-place run below its output does not overlap its operand.
        m->MultiplyVectorByScalar(0.2, y, o);
      },
      { 0, 0, 1 },
      true },
    { "add multiple",
      [](vtkRUVOMatrixVectorMath* m, const double* x, const double* y, double* o) {
        m->AddMultipleOfVector(x, 0.2, y, o);
      },
      { 1, 1, 2 },
      true },
    { "copy",
      [](vtkRUVOMatrixVectorMath* m, const double* x, const double*, double* o) {
        m->CopyVector(x, o);
      },
      { 1, 1, 1 },
      true },
    { "mid point",
      [](vtkRUVOMatrixVectorMath* m, const double* x, const double* y, double* o) {
        // The mid point leaves the fourth element alone even with the flag on, hence the false
        // below.
        m->MidPoint(x, y, o);
      },
      { 0.5, 0.5, 3 },
      false },
  };
  vtkNew<vtkRUVOMatrixVectorMath> math;
  EXPECT_FALSE(math->Homogeneous);
  for (const Case& c : cases) {
    for (bool homogeneous : { false, true }) {
      SCOPED_TRACE(std::string(c.name) + (homogeneous ? " homogeneous" : ""));
      math->Homogeneous = homogeneous;
      double out[5] = { kGuard, kGuard, kGuard, kGuard, kGuard };
      c.run(math, a, b, out);
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(out[i], c.expected[i], 1e-15);
      }
      EXPECT_EQ(out[3], homogeneous && c.writesW ? 1.0 : kGuard);
      EXPECT_EQ(out[4], kGuard);

      // The fourth slot is needed because a homogeneous run writes its 1 there.
      double inPlace[4] = { a[0], a[1], a[2], kGuard };
      c.run(math, inPlace, b, inPlace);
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(inPlace[i], c.expected[i], 1e-15);
      }
    }
  }
}

TEST(vtkRUVOMatrixVectorMath, DotProductAndNormalize)
{
  vtkNew<vtkRUVOMatrixVectorMath> math;
  const double a[3] = { 1, 2, 3 };
  const double b[3] = { -4, 0.5, 2 };
  // 1 x -4 + 2 x 0.5 + 3 x 2 = 3.
  EXPECT_DOUBLE_EQ(math->DotProduct(a, b), 3.0);

  double v[3] = { 3, 0, 4 };
  // Returns the length from before the division, sqrt(9 + 16) = 5, and scales the vector in place.
  EXPECT_DOUBLE_EQ(math->NormalizeVector(v), 5.0);
  EXPECT_DOUBLE_EQ(v[0], 0.6);
  EXPECT_DOUBLE_EQ(v[1], 0.0);
  EXPECT_DOUBLE_EQ(v[2], 0.8);

  double zero[3] = { 0, 0, 0 };
  EXPECT_EQ(math->NormalizeVector(zero), 0.0);
  // A zero vector is divided by its zero length, so its elements become NaN. The returned 0 is how
  // a caller can tell.
  EXPECT_FALSE(std::isfinite(zero[0]));
}

TEST(vtkRUVOMatrixVectorMath, PrintsRevisionLineAfterBase)
{
  vtkNew<vtkRUVOMatrixVectorMath> math;
  std::ostringstream os;
  math->PrintSelf(os, vtkIndent());
  const std::string text = os.str();
  const std::string line = "vtkRUVOMatrixVectorMath $Revision: 1.0 $\n";
  // Fatal, because the unsigned subtraction below would wrap round if the text were shorter than
  // the line.
  ASSERT_GE(text.size(), line.size());
  EXPECT_EQ(text.substr(text.size() - line.size()), line);
  EXPECT_STREQ(math->GetClassName(), "vtkRUVOMatrixVectorMath");
  EXPECT_TRUE(math->IsA("vtkObject"));
}
} // namespace
