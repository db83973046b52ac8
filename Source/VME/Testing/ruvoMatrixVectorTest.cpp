/*
 * Checks a collection of matrices kept in time order: setting, looking up, storing and restoring
 * them. Helpers build matrices that differ in time stamp and in one element, x, so that reading x
 * back tells which matrix was found. The storage tests either write a vector and read it into a
 * second one, or pass handwritten XML to Restore through the fixture. Together they fix that
 * SetMatrix replaces a matrix of equal time while Restore keeps the one already there.
 */
#include "ruvoMatrixVector.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "ruvoTestLog.h"
#include "ruvoObjectPointer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using MatrixVectorPtr = ruvoObjectPointer<ruvoMatrixVector>;

// Element 3 is the last of the first row and carries x; element 5 is the second on the diagonal.
// Modified follows because the elements are written directly through the pointer.
ruvoMatrix Pose(double x, double t)
{
  ruvoMatrix m;
  m.GetElements()[3] = x;
  m.GetElements()[5] = 2.0; // not rigid: every element counts
  m.Modified();
  m.SetTimeStamp(t);
  return m;
}

// No test uses -999 as x, so a missing matrix shows up as a failed comparison instead of a crash.
double XOf(const ruvoMatrix* m)
{
  return m != nullptr ? m->GetElements()[3] : -999;
}

std::string Number(double value)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.16g", value);
  return text;
}

// An identity matrix apart from x: time 4 and x 1 give TimeStamp="4" and the first row 1 0 0 1.
std::string MatrixElement(double t, double x)
{
  return "<Matrix TimeStamp=\"" + Number(t) + "\">1 0 0 " + Number(x) +
         "\n0 1 0 0\n0 0 1 0\n0 0 0 1</Matrix>";
}

class MatrixVectorStorage : public ruvoStorageTest
{
protected:
  // Restores a fresh vector from <MV ...>body</MV>; returns its result.
  int RestoreFrom(const std::string& attributes, const std::string& body, ruvoMatrixVector* vector)
  {
    // The start value -1 remains if the callback never runs, and -2 means that no MV element was
    // found, so neither can be taken for Restore's own 0 or 1. The vector may already hold
    // matrices.
    int result = -1;
    EXPECT_EQ(0, ReadBody("<MV " + attributes + ">" + body + "</MV>", [&](ruvoStorageElement* e) {
                ruvoStorageElement* element = e->FindNestedElement("MV");
                result = element != nullptr ? vector->Restore(element) : -2;
              }));
    return result;
  }
};

} // namespace

TEST(ruvoMatrixVector, SetMatrixStoresACopyReplacingOnlyTheExactTime)
{
  MatrixVectorPtr vector(ruvoMatrixVector::New());
  ruvoMatrix pose = Pose(1, 2);
  vector->SetMatrix(pose);
  pose.GetElements()[3] = 50; // the caller's matrix is not shared
  EXPECT_EQ(1, XOf(vector->GetItemBefore(2)));

  vector->SetMatrix(Pose(3, 2));
  ASSERT_EQ(1, vector->GetNumberOfItems());
  EXPECT_EQ(3, XOf(vector->GetItemBefore(2)));

  // Times are compared without tolerance: a difference of 1e-10 makes a second item instead of
  // replacing the first.
  vector->SetMatrix(Pose(4, 2.0000000001));
  EXPECT_EQ(2, vector->GetNumberOfItems());
  EXPECT_EQ(3, XOf(vector->GetItemByIndex(0)));
  EXPECT_EQ(4, XOf(vector->GetItemByIndex(1)));
}

TEST_F(MatrixVectorStorage, StoreAndRestoreKeepEveryPoseInTimeOrder)
{
  MatrixVectorPtr vector(ruvoMatrixVector::New());
  // Set with the later time first, so the order 0, 7 in the text comes from the vector. One third
  // has no finite decimal form and tests the digits written.
  vector->SetMatrix(Pose(-2.5, 7));
  vector->SetMatrix(Pose(1.0 / 3.0, 0));
  const std::string text =
    Write([&](ruvoStorageElement* e) { EXPECT_EQ(0, vector->Store(e->AppendChild("MV"))); });
  EXPECT_NE(std::string::npos, text.find("NumberOfItems=\"2\"")) << text;
  const std::size_t first = text.find("TimeStamp=\"0\"");
  const std::size_t second = text.find("TimeStamp=\"7\"");
  ASSERT_NE(std::string::npos, first) << text;
  ASSERT_NE(std::string::npos, second) << text;
  EXPECT_LT(first, second);

  MatrixVectorPtr loaded(ruvoMatrixVector::New());
  ASSERT_EQ(0, Read([&](ruvoStorageElement* e) {
              EXPECT_EQ(0, loaded->Restore(e->FindNestedElement("MV")));
            }));
  ASSERT_EQ(2, loaded->GetNumberOfItems());
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(*vector->GetItemByIndex(i) == *loaded->GetItemByIndex(i)) << i;
  }
}

TEST_F(MatrixVectorStorage, EmptyVectorWritesZeroAndNoMatrix)
{
  MatrixVectorPtr vector(ruvoMatrixVector::New());
  const std::string text =
    Write([&](ruvoStorageElement* e) { EXPECT_EQ(0, vector->Store(e->AppendChild("MV"))); });
  EXPECT_NE(std::string::npos, text.find("NumberOfItems=\"0\"")) << text;
  EXPECT_EQ(std::string::npos, text.find("<Matrix")) << text;

  MatrixVectorPtr loaded(ruvoMatrixVector::New());
  ASSERT_EQ(0, Read([&](ruvoStorageElement* e) {
              EXPECT_EQ(0, loaded->Restore(e->FindNestedElement("MV")));
            }));
  EXPECT_EQ(0, loaded->GetNumberOfItems());
}

TEST_F(MatrixVectorStorage, WrongCountIsOnlyAWarning)
{
  ruvoTestLog log;
  MatrixVectorPtr vector(ruvoMatrixVector::New());
  // The count says three but two matrices follow. Both are kept and the result is still 0.
  EXPECT_EQ(
    0, RestoreFrom("NumberOfItems=\"3\"", MatrixElement(0, 1) + MatrixElement(1, 2), vector.get()));
  EXPECT_EQ(2, vector->GetNumberOfItems());
  const std::string message =
    "Restore I/O error: found wrong number of matrices in restored MatrixVector.";
  const std::size_t at = log.Text().find(message);
  ASSERT_NE(std::string::npos, at) << log.Text();
  // Searching on from just after the first match shows that the warning was logged once.
  EXPECT_EQ(std::string::npos, log.Text().find(message, at + 1));
  EXPECT_TRUE(log.Contains("Warning in: Source\\VME\\ruvoMatrixVector, line 100")) << log.Text();

  // A huge count allocates nothing and reads what is there.
  MatrixVectorPtr big(ruvoMatrixVector::New());
  EXPECT_EQ(0, RestoreFrom("NumberOfItems=\"2000000000\"", MatrixElement(0, 1), big.get()));
  EXPECT_EQ(1, big->GetNumberOfItems());
}

TEST_F(MatrixVectorStorage, DuplicateTimesKeepTheFirstAndRestoreAddsToExistingPoses)
{
  MatrixVectorPtr vector(ruvoMatrixVector::New());
  vector->SetMatrix(Pose(9, 5));
  // The second matrix at time 4 is dropped in favour of the first, and the one at time 5 gives way
  // to the matrix set beforehand. That leaves x = 1 at time 4 and x = 9 at time 5.
  EXPECT_EQ(0,
            RestoreFrom("NumberOfItems=\"3\"",
                        MatrixElement(4, 1) + MatrixElement(4, 2) + MatrixElement(5, 3),
                        vector.get()));
  ASSERT_EQ(2, vector->GetNumberOfItems());
  EXPECT_EQ(1, XOf(vector->GetItemBefore(4)));
  EXPECT_EQ(9, XOf(vector->GetItemBefore(5)));
}

TEST_F(MatrixVectorStorage, MissingCountOrBadMatrixFails)
{
  MatrixVectorPtr vector(ruvoMatrixVector::New());
  // Without NumberOfItems nothing is taken in, even though the matrix itself is well formed.
  EXPECT_EQ(1, RestoreFrom("", MatrixElement(0, 1), vector.get()));
  EXPECT_EQ(0, vector->GetNumberOfItems());

  ruvoTestLog log;
  // The second matrix has 3 numbers instead of 16. Restore stops there, so the good matrix at time
  // 2 is not added either and one item remains.
  EXPECT_EQ(1,
            RestoreFrom("NumberOfItems=\"3\"",
                        MatrixElement(0, 1) + "<Matrix TimeStamp=\"1\">1 2 3</Matrix>" +
                          MatrixElement(2, 3),
                        vector.get()));
  // Entries restored before the bad one stay.
  EXPECT_EQ(1, vector->GetNumberOfItems());
  EXPECT_EQ(1, XOf(vector->GetItemBefore(0)));
}
