/*
 * Checks that ruvoScalarVector keeps one value per time, finds values by time, and survives a
 * round trip through storage. The fixture adds a way to restore from hand-written elements, which
 * lets the tests feed in wrong counts and broken entries that Store would not be asked to write.
 * Results are read back through GetScalar and the item count.
 */
#include "ruvoScalarVector.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "ruvoTestLog.h"
#include "ruvoObjectPointer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ScalarVectorPtr = ruvoObjectPointer<ruvoScalarVector>;

class ScalarVectorStorage : public ruvoStorageTest
{
protected:
  // Wraps `body` in an SV element and returns what Restore gives for it. A result of -2 means the
  // element was not found, and -1 that the callback did not run, so neither can be mistaken for
  // Restore's 0 or 1.
  int RestoreFrom(const std::string& attributes, const std::string& body, ruvoScalarVector* vector)
  {
    int result = -1;
    EXPECT_EQ(0, ReadBody("<SV " + attributes + ">" + body + "</SV>", [&](ruvoStorageElement* e) {
                ruvoStorageElement* element = e->FindNestedElement("SV");
                result = element != nullptr ? vector->Restore(element) : -2;
              }));
    return result;
  }
};

} // namespace

TEST(ruvoScalarVector, SetOverwritesAndAppendKeepsAndLookupFollowsTheRule)
{
  ScalarVectorPtr vector(ruvoScalarVector::New());
  // An empty vector answers with this value instead of failing.
  EXPECT_EQ(-1e299, vector->GetScalar(0));
  vector->AppendScalar(1, 10);
  vector->AppendScalar(1, 11);
  vector->SetScalar(3, 30);
  vector->SetScalar(3, 31);
  EXPECT_EQ(2, vector->GetNumberOfItems());
  EXPECT_EQ(10, vector->GetScalar(0));
  // Time 2.5 lies between the entries at 1 and 3, so the earlier one answers.
  EXPECT_EQ(10, vector->GetScalar(2.5));
  EXPECT_EQ(31, vector->GetScalar(3));
  EXPECT_EQ(31, vector->GetScalar(99));
}

TEST_F(ScalarVectorStorage, StoresEachEntryAsTimeAndValue)
{
  ScalarVectorPtr vector(ruvoScalarVector::New());
  // Set in reverse time order, so that the position check below proves entries are written by
  // time.
  vector->SetScalar(1, -2);
  vector->SetScalar(0, 1.5);
  const std::string text =
    Write([&](ruvoStorageElement* e) { EXPECT_EQ(0, vector->Store(e->AppendChild("SV"))); });
  EXPECT_NE(std::string::npos, text.find("NumberOfItems=\"2\"")) << text;
  const std::size_t first = text.find("<Scalar>0 1.5 </Scalar>");
  const std::size_t second = text.find("<Scalar>1 -2 </Scalar>");
  ASSERT_NE(std::string::npos, first) << text;
  ASSERT_NE(std::string::npos, second) << text;
  EXPECT_LT(first, second);

  ScalarVectorPtr loaded(ruvoScalarVector::New());
  ASSERT_EQ(0, Read([&](ruvoStorageElement* e) {
              EXPECT_EQ(0, loaded->Restore(e->FindNestedElement("SV")));
            }));
  std::vector<double> times;
  loaded->GetTimeStamps(times);
  EXPECT_EQ((std::vector<double>{ 0, 1 }), times);
  EXPECT_EQ(1.5, loaded->GetScalar(0));
  EXPECT_EQ(-2, loaded->GetScalar(1));
}

TEST_F(ScalarVectorStorage, RestoreChecksCountAndEntries)
{
  {
    ruvoTestLog log;
    ScalarVectorPtr vector(ruvoScalarVector::New());
    // Three entries are read, but time 0 occurs twice, so two are kept against a declared 1. The
    // mismatch is only a warning and Restore still returns 0.
    EXPECT_EQ(0,
              RestoreFrom("NumberOfItems=\"1\"",
                          "<Scalar>0 4</Scalar><Scalar>0 5</Scalar><Scalar>2 6</Scalar>",
                          vector.get()));
    EXPECT_EQ(2, vector->GetNumberOfItems());
    EXPECT_EQ(4, vector->GetScalar(0)); // the first of a repeated time stays
    EXPECT_TRUE(log.Contains("Warning in: Source\\VME\\ruvoScalarVector, line 85")) << log.Text();
    EXPECT_TRUE(log.Contains(
      "Restore I/O error: found wrong number of scalar value in restored ScalarVector."))
      << log.Text();
  }
  ScalarVectorPtr vector(ruvoScalarVector::New());
  // Without NumberOfItems the restore fails and takes no entry, not even a well-formed one.
  EXPECT_EQ(1, RestoreFrom("", "<Scalar>0 4</Scalar>", vector.get()));
  EXPECT_EQ(0, vector->GetNumberOfItems());
  ruvoTestLog quiet;
  EXPECT_EQ(
    1, RestoreFrom("NumberOfItems=\"2\"", "<Scalar>0 4</Scalar><Scalar>7</Scalar>", vector.get()));
  // The second entry has a time but no value, so Restore returns 1; the entry read before it stays
  // in the vector.
  EXPECT_EQ(1, vector->GetNumberOfItems());
}
