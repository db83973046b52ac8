// Scalar nodes: the value their output reports over time, on its panel
// and in its one-point representation, copies, comparisons, time bounds,
// and a round trip through a document on disk restored twice.
#include "ruvoVMEScalar.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "ruvoGUI.h"
#include "ruvoScalarVector.h"
#include "ruvoTestGUI.h"
#include "ruvoVMEOutputScalar.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

void RegisterScalarClasses()
{
  ruvoTestRegisterStorageClasses();
}

class VMEScalar : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterScalarClasses();
    // The fixture registers its own reference on the node and gives it back in TearDown, so m_Node
    // stays valid for the whole test without belonging to a tree.
    m_Node = ruvoVMEScalar::New();
    m_Node->Register(nullptr);
  }
  void TearDown() override { m_Node->UnRegister(nullptr); }

  ruvoVMEOutputScalar* Output() { return ruvoVMEOutputScalar::SafeDownCast(m_Node->GetOutput()); }

  ruvoVMEScalar* m_Node = nullptr;
  ruvoTestFolder m_Folder;
};

TEST_F(VMEScalar, OutputFollowsTheNodesTime)
{
  ASSERT_NE(nullptr, Output());
  // With no value set yet the output has to report exactly -1e299, so an empty node can be told
  // from one that holds 0.
  EXPECT_EQ(-1e299, Output()->GetScalarData());
  EXPECT_EQ(0, m_Node->SetData(1.5, 0));
  EXPECT_EQ(0, m_Node->SetData(4, 2));
  EXPECT_TRUE(m_Node->IsAnimated());

  // A value holds until the next one starts: time 1 gives 1.5, not the 2.75 of a linear blend.
  // After the last value 4 stays, and before the first 1.5 is used. Time also runs backwards from
  // 5 to 0, so a result kept from a later time would show.
  const struct
  {
    double time;
    double value;
  } cases[] = { { 1, 1.5 }, { 2, 4 }, { 5, 4 }, { 0, 1.5 }, { -3, 1.5 } };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    // No Update call follows, so the getters themselves must bring the value and the polydata to
    // the new time.
    m_Node->SetTimeStamp(c.time);
    EXPECT_EQ(c.value, Output()->GetScalarData());
    vtkPolyData* data = vtkPolyData::SafeDownCast(Output()->GetVTKData());
    ASSERT_NE(nullptr, data);
    ASSERT_EQ(1, data->GetNumberOfPoints());
    EXPECT_EQ(1, data->GetNumberOfLines());
    ASSERT_NE(nullptr, data->GetPointData()->GetScalars());
    EXPECT_EQ(c.value, data->GetPointData()->GetScalars()->GetTuple1(0));
  }
  // The last case asked for time -3, and the node is expected to have kept 0 instead.
  EXPECT_EQ(0.0, m_Node->GetTimeStamp());
  Output()->Update();
  EXPECT_STREQ("1.5", Output()->GetValueText());
}

// The output's panel shows the value under "Data:" and follows updates.
TEST_F(VMEScalar, OutputPanelShowsTheValueAndFollowsUpdates)
{
  if (std::getenv("DISPLAY") == nullptr) {
    GTEST_SKIP() << "needs a display";
  }
  ASSERT_TRUE(ruvoTestStartGUI());
  ruvoTestFailOnWxAssertions();
  ASSERT_EQ(0, m_Node->SetData(1.5, 0));
  ASSERT_EQ(0, m_Node->SetData(4, 2));
  // Time 1 lies between the two values, so the panel has to open with the held 1.5.
  m_Node->SetTimeStamp(1);
  ruvoGUI* panel = Output()->CreateGui();
  ASSERT_NE(nullptr, panel);
  EXPECT_TRUE(ruvoTestShowsLabel(panel, "Data:"));
  EXPECT_TRUE(ruvoTestShowsLabel(panel, "1.5"));
  // The panel is not created again: its existing label must change, and the last check catches an
  // old label left beside the new one.
  m_Node->SetTimeStamp(2);
  Output()->Update();
  EXPECT_TRUE(ruvoTestShowsLabel(panel, "4"));
  EXPECT_FALSE(ruvoTestShowsLabel(panel, "1.5"));
}

TEST_F(VMEScalar, TimeStampsAndBounds)
{
  m_Node->SetData(1, 2);
  m_Node->SetData(2, 7);
  m_Node->SetData(3, 2); // replaces the value at 2
  std::vector<double> times;
  m_Node->GetLocalTimeStamps(times);
  // Time 2 was set twice but is listed once.
  EXPECT_EQ((std::vector<double>{ 2, 7 }), times);
  // Starting from -1 shows whether both bounds were really written. The lower one comes out as 0
  // although the first value is at 2.
  double bounds[2] = { -1, -1 };
  m_Node->GetLocalTimeBounds(bounds);
  EXPECT_EQ(0.0, bounds[0]);
  EXPECT_EQ(7.0, bounds[1]);
  m_Node->SetTimeStamp(2);
  EXPECT_EQ(3.0, Output()->GetScalarData());
}

TEST_F(VMEScalar, CopyReplacesValuesAndCompares)
{
  m_Node->SetName("s");
  m_Node->SetData(1, 0);
  m_Node->SetData(2, 1);
  ruvoVMEScalar* copy = ruvoVMEScalar::New();
  copy->Register(nullptr);
  // Time 5 is not in the source, so a copy that merged values would end up with three items
  // instead of two.
  copy->SetData(9, 5);
  EXPECT_FALSE(copy->Equals(m_Node));
  ASSERT_EQ(0, copy->DeepCopy(m_Node));
  EXPECT_EQ(2, copy->GetScalarVector()->GetNumberOfItems());
  EXPECT_TRUE(copy->Equals(m_Node));
  // The times and the item count stay the same here, so Equals must look at the values themselves.
  copy->SetData(2.5, 1);
  EXPECT_FALSE(copy->Equals(m_Node));
  copy->UnRegister(nullptr);
}

TEST_F(VMEScalar, RoundTripRestoredTwice)
{
  const std::string path = m_Folder.File("scalar.kdx");
  ruvoVMEStorage* storage = ruvoVMEStorage::New();
  storage->SetURL(path.c_str());
  ruvoVMEScalar* node = ruvoVMEScalar::New();
  node->SetName("force");
  ASSERT_EQ(0, storage->GetRoot()->AddChild(node));
  node->SetData(0.125, 0);
  node->SetData(-7e-3, 1.5);
  node->SetData(1e10, 3);
  ASSERT_EQ(0, storage->Store());
  EXPECT_NE(std::string::npos, ruvoTestReadFile(path).find("ScalarVector"));

  ruvoVMEStorage* loaded = ruvoVMEStorage::New();
  loaded->SetURL(path.c_str());
  ASSERT_EQ(0, loaded->Restore());
  // The second restore runs on a storage that already has a tree. It must replace that tree,
  // leaving one child with three values, not add to it.
  ASSERT_EQ(0, loaded->Restore());
  ASSERT_EQ(1, loaded->GetRoot()->GetNumberOfChildren());
  ruvoVMEScalar* restored = ruvoVMEScalar::SafeDownCast(loaded->GetRoot()->GetChild(0));
  ASSERT_NE(nullptr, restored);
  EXPECT_EQ(3, restored->GetScalarVector()->GetNumberOfItems());
  EXPECT_TRUE(restored->Equals(node));
  std::vector<double> a;
  std::vector<double> b;
  node->GetLocalTimeStamps(a);
  restored->GetLocalTimeStamps(b);
  EXPECT_EQ(a, b);
  // The storages go last because the comparisons above still read nodes from both trees.
  loaded->Delete();
  storage->Delete();
}

} // namespace
