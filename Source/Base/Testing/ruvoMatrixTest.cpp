/*
 * Exercises ruvoMatrix, a 4x4 row-major matrix with a time stamp around a vtkMatrix4x4, both as an
 * object and through its static functions on plain arrays of 16 doubles. The object tests follow
 * ownership, comparison, modified times and logged refusals. The array tests use two fixed
 * invertible matrices and take VTK's own results as the reference for inverse, adjoint and
 * products, including calls whose output is also an input.
 */
#include "ruvoMatrix.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <vtkMatrix4x4.h>
#include <vtkNew.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace {
// Row-major, so the translation 3, 0, -2 sits at indices 3, 7 and 11 and the last row is 0 0 0 1.
// The determinant is 8.
const double kGeneral[16] = { 2, 1, 0, 3, -1, 3, 2, 0, 0.5, 0, 1, -2, 0, 0, 0, 1 };
// The last row is not 0 0 0 1, so shortcuts that hold for affine matrices give wrong results here.
// The determinant is 9.
const double kProjective[16] = { 1, 2, 0, 1, 0, 1, 3, -1, 2, 0, 1, 4, 1, -1, 2, 3 };

// Writing through the element pointer tells nobody about the change, so Modified has to be called
// afterwards.
void SetElements(ruvoMatrix& m, const double e[16])
{
  std::copy(e, e + 16, m.GetElements());
  m.Modified();
}
} // namespace

TEST(ruvoMatrix, NewMatrixIsIdentityAtTimeZero)
{
  ruvoMatrix* m = ruvoMatrix::New();
  EXPECT_TRUE(m->GetHeapFlag());
  EXPECT_EQ(m->GetTimeStamp(), 0.0);
  EXPECT_TRUE(m->GetVTKMatrix()->IsIdentity());
  EXPECT_STREQ(m->GetTypeName(), "ruvoMatrix");
  EXPECT_EQ(ruvoMatrix::SafeDownCast(static_cast<ruvoObject*>(m)), m);
  m->Delete();
}

TEST(ruvoMatrix, ComparisonIsTolerantRelativeToThisMatrix)
{
  struct Case
  {
    const char* Name;
    double Mine;
    double Theirs;
    double MyTime;
    double TheirTime;
    bool Equal;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The tolerance scales with this matrix's own value. 1.0 + 1e-16 rounds back to 1.0 in double,
  // while 1.0 + 2e-15 stays about nine steps of 2.2e-16 away and must differ. For a value of 0 the
  // scaled tolerance is 0 as well, so even 1e-300 counts as different, and the time stamps follow
  // the same rule.
  const Case cases[] = {
    { "identical", 5.0, 5.0, 1.0, 1.0, true },
    { "relative 1e-16", 1.0, 1.0 + 1e-16, 0.0, 0.0, true },
    { "relative 2e-15", 1.0, 1.0 + 2e-15, 0.0, 0.0, false },
    { "zero against 1e-300", 0.0, 1e-300, 0.0, 0.0, false },
    { "NaN never equal", nan, nan, 0.0, 0.0, false },
    { "time 0 against 1e-20", 1.0, 1.0, 0.0, 1e-20, false },
    { "time within tolerance", 1.0, 1.0, 3.0, 3.0 * (1 + 1e-16), true },
  };
  for (const Case& c : cases) {
    ruvoMatrix a, b;
    // Index 6 is row 1, column 2. The other elements keep their identity values in both matrices,
    // so the outcome hangs on this pair and the time stamps.
    a.GetElements()[6] = c.Mine;
    b.GetElements()[6] = c.Theirs;
    a.SetTimeStamp(c.MyTime);
    b.SetTimeStamp(c.TheirTime);
    EXPECT_EQ(a.Equals(&b), c.Equal) << c.Name;
    EXPECT_EQ(a == b, c.Equal) << c.Name;
  }
  ruvoMatrix a;
  EXPECT_FALSE(a.Equals(nullptr));
}

TEST(ruvoMatrix, CopiesOwnTheirElements)
{
  ruvoMatrix source;
  SetElements(source, kGeneral);
  source.SetTimeStamp(4.5);

  ruvoMatrix copy(source);
  EXPECT_NE(copy.GetVTKMatrix(), source.GetVTKMatrix());
  EXPECT_TRUE(copy.Equals(&source));

  ruvoMatrix target;
  // Remembered before the assignment, to tell copying the elements from taking over the source's
  // VTK matrix.
  vtkMatrix4x4* own = target.GetVTKMatrix();
  target = source;
  EXPECT_EQ(target.GetVTKMatrix(), own) << "DeepCopy keeps its own VTK matrix";
  EXPECT_TRUE(target.Equals(&source));

  // Had either copy shared storage with the source, its first element would now read 99 instead of
  // the 2 from kGeneral.
  source.GetElements()[0] = 99;
  EXPECT_EQ(copy.GetElements()[0], 2.0);
  EXPECT_EQ(target.GetElements()[0], 2.0);
}

TEST(ruvoMatrix, DeepCopyMarksModified)
{
  ruvoMatrix source, target;
  // Both matrices are still identities at time 0, so the copy changes no value; the modified time
  // has to rise all the same.
  const vtkMTimeType before = target.GetMTime();
  target.DeepCopy(source);
  EXPECT_GT(target.GetMTime(), before);
}

TEST(ruvoMatrix, SetVTKMatrixSharesTheVTKMatrix)
{
  ruvoTestLog log;
  vtkNew<vtkMatrix4x4> vtk;
  ruvoMatrix m;
  m.SetVTKMatrix(vtk, 2.0);
  EXPECT_EQ(m.GetVTKMatrix(), vtk.GetPointer());
  // One reference belongs to vtkNew and the other to m, which keeps the VTK matrix alive for as
  // long as it uses it.
  EXPECT_EQ(vtk->GetReferenceCount(), 2);
  EXPECT_EQ(m.GetTimeStamp(), 2.0);
  // Row 1, column 3 is index 1 * 4 + 3 = 7 of the elements. The change is made on the VTK side and
  // must be seen through m, in the modified time too.
  vtk->SetElement(1, 3, 7.0);
  EXPECT_EQ(m.GetElements()[7], 7.0);
  EXPECT_EQ(m.GetMTime(), vtk->GetMTime());
  EXPECT_EQ(log.Text(), "");
}

TEST(ruvoMatrix, SetVTKMatrixRefusesNullOrNegativeTime)
{
  const char* const expected = "Error in: Source\\Base\\ruvoMatrix, line 142\n"
                               "Trying to set NULL internl VTK matrix or negative timestamp";
  vtkNew<vtkMatrix4x4> other;
  ruvoMatrix m;
  // A stamp other than the initial 0 makes it visible if a refused call resets it.
  m.SetTimeStamp(1.0);
  vtkMatrix4x4* before = m.GetVTKMatrix();

  // NaN compares false with every number, so a plain test for t < 0 would let it through; it has
  // to be refused like -1.
  for (double t : { -1.0, std::numeric_limits<double>::quiet_NaN() }) {
    // A new log for each pass, so that a message from the previous one cannot satisfy the check.
    ruvoTestLog log;
    m.SetVTKMatrix(other, t);
    EXPECT_EQ(m.GetVTKMatrix(), before);
    EXPECT_EQ(m.GetTimeStamp(), 1.0);
    // A count of 1 is vtkNew's own reference: the refused matrix was not kept.
    EXPECT_EQ(other->GetReferenceCount(), 1);
    EXPECT_TRUE(log.Contains(expected)) << log.Text();
    // The first and the last occurrence are at the same place, so the message appears once.
    EXPECT_EQ(log.Text().find(expected), log.Text().rfind(expected)) << "logged once";
  }
  {
    ruvoTestLog log;
    // The time is valid here, so the null pointer alone has to cause the refusal.
    m.SetVTKMatrix(nullptr, 0.0);
    EXPECT_EQ(m.GetVTKMatrix(), before);
    EXPECT_TRUE(log.Contains(expected));
  }
}

TEST(ruvoMatrix, ConstructionFromNullVTKMatrixLogsAndGivesIdentity)
{
  ruvoTestLog log;
  // The cast selects the constructor that takes a VTK matrix. Although the null is refused, the
  // object must still end up with a usable matrix of its own.
  ruvoMatrix m(static_cast<vtkMatrix4x4*>(nullptr));
  EXPECT_TRUE(log.Contains("Trying to set NULL internl VTK matrix or negative timestamp"));
  ASSERT_NE(m.GetVTKMatrix(), nullptr);
  EXPECT_TRUE(m.GetVTKMatrix()->IsIdentity());
}

TEST(ruvoMatrix, SetTimeStampIgnoresEqualValues)
{
  ruvoMatrix m;
  m.SetTimeStamp(10.0);
  const vtkMTimeType t0 = m.GetMTime();
  // The factor rounds to 1.0, so this passes 10.0 again. Setting an equal stamp must not raise the
  // modified time, or whatever depends on it would be updated for nothing.
  m.SetTimeStamp(10.0 * (1 + 1e-16));
  EXPECT_EQ(m.GetMTime(), t0);
  EXPECT_EQ(m.GetTimeStamp(), 10.0);
  m.SetTimeStamp(11.0);
  EXPECT_GT(m.GetMTime(), t0);
  EXPECT_EQ(m.GetTimeStamp(), 11.0);
}

TEST(ruvoMatrix, GetVersorReadsRotationColumns)
{
  ruvoMatrix m;
  double out[3] = { 7, 8, 9 };
  ruvoMatrix::GetVersor(0, m, out);
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[1], 0.0);
  EXPECT_EQ(out[2], 0.0);

  SetElements(m, kGeneral);
  ruvoMatrix::GetVersor(1, m, out);
  // Column 1 of kGeneral lies at indices 1, 5 and 9, which hold 1, 3, 0. The column comes back as
  // it is, not scaled to unit length.
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[1], 3.0);
  EXPECT_EQ(out[2], 0.0);

  for (int axis : { 3, -1 }) {
    // Recognisable start values show that an axis outside 0 to 2 leaves the output alone; callers
    // cannot rely on it being filled.
    double untouched[3] = { 7, 8, 9 };
    ruvoMatrix::GetVersor(axis, m, untouched);
    EXPECT_EQ(untouched[0], 7.0);
    EXPECT_EQ(untouched[1], 8.0);
    EXPECT_EQ(untouched[2], 9.0);
  }
}

TEST(ruvoMatrix, DirectionCosinesGiveColumnsAndTheirCrossProduct)
{
  ruvoMatrix m;
  // Starts from a matrix with a translation and a projective last row, so that leftovers would
  // show: index 3 must go from 1 to 0 and index 15 from 3 to 1.
  SetElements(m, kProjective);
  const double cosines[6] = { 0, 1, 0, 0, 0, 2 }; // not normalised
  m.SetFromDirectionCosines(cosines);
  // Columns 0 and 1 are (0,1,0) and (0,0,2) as given. Their cross product (1 * 2 - 0 * 0, 0, 0) =
  // (2,0,0) is column 2, also without normalising.
  const double expected[16] = { 0, 0, 2, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1 };
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(m.GetElements()[i], expected[i]) << "element " << i;
  }
}

TEST(ruvoMatrix, InvertLeavesSingularOutputUntouched)
{
  double zero[16];
  ruvoMatrix::Zero(zero);
  double out[16];
  ruvoMatrix::Identity(out);
  // Makes the output differ from the identity, so falling back to an identity for a singular input
  // would be noticed as well.
  out[3] = 5;
  ruvoMatrix::Invert(zero, out);
  EXPECT_EQ(out[3], 5.0);
  EXPECT_EQ(out[0], 1.0);
}

TEST(ruvoMatrix, InvertTranslationInPlace)
{
  double m[16];
  ruvoMatrix::Identity(m);
  m[3] = 1;
  m[7] = 2;
  m[11] = 3;
  ruvoMatrix::Invert(m, m);
  double expected[16];
  ruvoMatrix::Identity(expected);
  expected[3] = -1;
  expected[7] = -2;
  expected[11] = -3;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(m[i], expected[i]) << "element " << i;
  }
}

TEST(ruvoMatrix, InvertAndAdjointAgreeWithVTK)
{
  for (const double* in : { kGeneral, kProjective }) {
    double inverse[16];
    ruvoMatrix::Invert(in, inverse);
    double expected[16];
    vtkMatrix4x4::Invert(in, expected);
    double adjoint[16];
    ruvoMatrix::Adjoint(in, adjoint);
    const double det = vtkMatrix4x4::Determinant(in);
    for (int i = 0; i < 16; ++i) {
      EXPECT_NEAR(inverse[i], expected[i], 1e-12) << "element " << i;
      // The adjoint is the inverse times the determinant, so it can be checked from VTK's inverse
      // without computing cofactors here.
      EXPECT_NEAR(adjoint[i], expected[i] * det, 1e-10) << "element " << i;
    }
  }
}

TEST(ruvoMatrix, ProductsMayOverwriteTheirOperands)
{
  double expected[16];
  vtkMatrix4x4::Multiply4x4(kGeneral, kProjective, expected);

  double a[16], b[16];
  std::copy(kGeneral, kGeneral + 16, a);
  std::copy(kProjective, kProjective + 16, b);
  // The output is the first operand. An element written early would still be needed for the rest
  // of its row, so the product has to be complete before it replaces a.
  ruvoMatrix::Multiply4x4(a, b, a);
  for (int i = 0; i < 16; ++i) {
    // Exact equality is fair because the inputs are small integers and halves, whose products and
    // sums have no rounding error.
    EXPECT_EQ(a[i], expected[i]) << "into a, element " << i;
  }

  std::copy(kGeneral, kGeneral + 16, a);
  // Now the second operand is overwritten. a had to be refilled, while b still holds kProjective.
  ruvoMatrix::Multiply4x4(a, b, b);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(b[i], expected[i]) << "into b, element " << i;
  }

  double p[4] = { 1, -2, 3, 2 };
  double q[4];
  // The reference is computed before p is overwritten: row 0 gives 1 - 4 + 0 + 2 = -1, and the
  // whole point is (-1, 5, 13, 15).
  vtkMatrix4x4::MultiplyPoint(kProjective, p, q);
  ruvoMatrix::MultiplyPoint(kProjective, p, p);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p[i], q[i]) << "point component " << i;
  }
}

TEST(ruvoMatrix, PrintShowsTimeStampAndRows)
{
  ruvoMatrix m;
  std::ostringstream os;
  m.Print(os);
  EXPECT_EQ(os.str(),
            "Object Type Name: ruvoMatrix\n"
            "TimeStamp: 0\n"
            "Elements:\n"
            "  1 0 0 0 \n"
            "  0 1 0 0 \n"
            "  0 0 1 0 \n"
            "  0 0 0 1 \n");

  m.SetTimeStamp(2.5);
  m.GetElements()[3] = -1.25;
  std::ostringstream indented;
  // Each indent level adds two spaces, and the rows stand one level deeper than the titles. A
  // space also follows the last number of a row.
  m.Print(indented, 1);
  EXPECT_EQ(indented.str(),
            "  Object Type Name: ruvoMatrix\n"
            "  TimeStamp: 2.5\n"
            "  Elements:\n"
            "    1 0 0 -1.25 \n"
            "    0 1 0 0 \n"
            "    0 0 1 0 \n"
            "    0 0 0 1 \n");
}
