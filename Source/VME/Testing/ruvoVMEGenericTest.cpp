/*
 * Tests a node that keeps VTK data sets in a vector of time-stamped items and shows the item of
 * its current time through its output. The fixture makes a new node for every test and holds one
 * reference to it from SetUp to TearDown. The tests store data with SetData, then look at it
 * either in the data vector by time stamp or through the output after SetTimeStamp. Data sets are
 * told apart by pointer or by their number of points.
 */
#include "ruvoVMEGeneric.h"

#include "ruvoDataVector.h"
#include "ruvoMatrix.h"
#include "ruvoMatrixVector.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMEOutputVTK.h"

#include <gtest/gtest.h>

#include <vtkDataSet.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkTable.h>

namespace {

// Makes points without cells. Point i lies at (i, 2i, -i), so with a count of 3 the last one is
// (2, 4, -2).
vtkSmartPointer<vtkPolyData> PointsData(int count)
{
  vtkNew<vtkPoints> points;
  for (int i = 0; i < count; ++i) {
    points->InsertNextPoint(i, 2.0 * i, -i);
  }
  auto data = vtkSmartPointer<vtkPolyData>::New();
  data->SetPoints(points);
  return data;
}

class VMEGeneric : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Node = ruvoVMEGeneric::New();
    // The fixture's own reference, given back in TearDown; the raw pointer alone would not keep
    // the node alive.
    m_Node->Register(nullptr);
  }
  void TearDown() override { m_Node->UnRegister(nullptr); }

  ruvoVMEItemVTK* ItemAt(double t)
  {
    return ruvoVMEItemVTK::SafeDownCast(m_Node->GetDataVector()->GetItemByTimeStamp(t));
  }
  vtkDataSet* DataAt(double t)
  {
    ruvoVMEItemVTK* item = ItemAt(t);
    // A null result does not tell a missing item from one without data; tests that need the
    // difference ask ItemAt.
    return item != nullptr ? item->GetData() : nullptr;
  }

  ruvoVMEGeneric* m_Node = nullptr;
};

} // namespace

TEST_F(VMEGeneric, IsBuiltWithAVTKItemVectorAndItsOutput)
{
  ASSERT_NE(nullptr, m_Node->GetDataVector());
  EXPECT_STREQ("ruvoVMEItemVTK", m_Node->GetDataVector()->GetItemTypeName());
  EXPECT_EQ(0, m_Node->GetDataVector()->GetNumberOfItems());
  EXPECT_NE(nullptr, ruvoVMEOutputVTK::SafeDownCast(m_Node->GetOutput()));
  EXPECT_EQ(m_Node->GetOutput(), m_Node->GetOutput());
  EXPECT_TRUE(m_Node->IsA("ruvoVMEGenericAbstract"));
  EXPECT_TRUE(ruvoVMEGeneric::IsTypeOf(typeid(ruvoVME)));
  EXPECT_NE(nullptr, ruvoVMEGeneric::GetIcon());
}

TEST_F(VMEGeneric, SetDataAtATakenTimeReplacesTheItem)
{
  auto first = PointsData(3);
  auto second = PointsData(5);
  EXPECT_EQ(0, m_Node->SetData(first, 2.0, ruvoVMEGeneric::VME_REFERENCE_DATA));
  EXPECT_EQ(0, m_Node->SetData(second, 2.0, ruvoVMEGeneric::VME_REFERENCE_DATA));
  ASSERT_EQ(1, m_Node->GetDataVector()->GetNumberOfItems());
  EXPECT_EQ(second.Get(), DataAt(2.0));
  EXPECT_EQ(2.0, ItemAt(2.0)->GetTimeStamp());

  // Stored after the item at 2 yet listed before it: time stamps come back in ascending order, not
  // in the order of the calls.
  EXPECT_EQ(0, m_Node->SetData(first, 1.0, ruvoVMEGeneric::VME_REFERENCE_DATA));
  std::vector<double> times;
  m_Node->GetDataTimeStamps(times);
  EXPECT_EQ((std::vector<double>{ 1, 2 }), times);
}

TEST_F(VMEGeneric, CopyModeIsolatesTheNodeWhileSharingModesFollowTheCaller)
{
  auto copied = PointsData(3);
  ASSERT_EQ(0, m_Node->SetData(copied, 0, ruvoVMEGeneric::VME_COPY_DATA));
  vtkDataSet* copy = DataAt(0);
  ASSERT_NE(nullptr, copy);
  EXPECT_NE(copied.Get(), copy);
  EXPECT_STREQ("vtkPolyData", copy->GetClassName());
  // A different pointer alone would also fit a shallow copy, which shares its vtkPoints. Adding a
  // fourth point to the caller's object shows that the node's three are its own.
  copied->GetPoints()->InsertNextPoint(9, 9, 9);
  copied->Modified();
  EXPECT_EQ(3, DataAt(0)->GetNumberOfPoints());

  for (int mode : { ruvoVMEGeneric::VME_REFERENCE_DATA, ruvoVMEGeneric::VME_DETACH_DATA }) {
    auto shared = PointsData(3);
    ASSERT_EQ(0, m_Node->SetData(shared, 1, mode));
    EXPECT_EQ(shared.Get(), DataAt(1)) << "mode " << mode;
    shared->GetPoints()->InsertNextPoint(9, 9, 9);
    shared->Modified();
    EXPECT_EQ(4, DataAt(1)->GetNumberOfPoints()) << "mode " << mode;
  }
}

TEST_F(VMEGeneric, SetDataRefusesWhatAnItemCannotHold)
{
  // A vtkTable is a vtkDataObject but not a vtkDataSet. Each failing call returns 1 and must leave
  // no item behind, not even an empty one.
  vtkNew<vtkTable> table;
  EXPECT_EQ(1, m_Node->SetData(table, 0, ruvoVMEGeneric::VME_REFERENCE_DATA));
  EXPECT_EQ(1, m_Node->SetData(table, 0, ruvoVMEGeneric::VME_COPY_DATA));
  EXPECT_EQ(1, m_Node->SetData(nullptr, 0, ruvoVMEGeneric::VME_COPY_DATA));
  EXPECT_EQ(0, m_Node->GetDataVector()->GetNumberOfItems());

  // An unknown mode (or no data to share) gives an empty item at that time.
  EXPECT_EQ(0, m_Node->SetData(PointsData(2), 3, 7));
  EXPECT_EQ(0, m_Node->SetData(nullptr, 4, ruvoVMEGeneric::VME_REFERENCE_DATA));
  ASSERT_NE(nullptr, ItemAt(3));
  EXPECT_FALSE(ItemAt(3)->IsDataPresent());
  ASSERT_NE(nullptr, ItemAt(4));
  EXPECT_FALSE(ItemAt(4)->IsDataPresent());
}

TEST_F(VMEGeneric, SetDataMarksTheNodeModified)
{
  const vtkMTimeType before = m_Node->GetMTime();
  m_Node->SetData(PointsData(1), 0, ruvoVMEGeneric::VME_REFERENCE_DATA);
  EXPECT_GT(m_Node->GetMTime(), before);
}

TEST_F(VMEGeneric, OutputDeliversTheItemOfTheCurrentTimeAndThePose)
{
  m_Node->SetData(PointsData(1), 0, ruvoVMEGeneric::VME_REFERENCE_DATA);
  m_Node->SetData(PointsData(2), 1, ruvoVMEGeneric::VME_REFERENCE_DATA);
  m_Node->SetData(PointsData(3), 2, ruvoVMEGeneric::VME_REFERENCE_DATA);
  ruvoMatrix pose;
  // Element 3 of the row-major 4x4 matrix is the x translation.
  pose.GetElements()[3] = 4;
  pose.Modified();
  pose.SetTimeStamp(1);
  m_Node->SetMatrix(pose);

  struct Case
  {
    double Time;
    vtkIdType Points;
  };
  // Items at 0, 1 and 2 have 1, 2 and 3 points, so the count names the item chosen. Time 1.5 gives
  // the earlier neighbour (2 points), -3 falls to the first item and 10 to the last. The steps
  // from 10 back to 0 and on to 2 catch data left over from a former time.
  const Case cases[] = { { 1.5, 2 }, { -3, 1 }, { 10, 3 }, { 0, 1 }, { 2, 3 } };
  ruvoVMEOutput* output = m_Node->GetOutput();
  for (const Case& c : cases) {
    m_Node->SetTimeStamp(c.Time);
    vtkDataSet* data = output->GetVTKData();
    ASSERT_NE(nullptr, data) << "t = " << c.Time;
    output->Update();
    data = output->GetVTKData();
    EXPECT_EQ(c.Points, data->GetNumberOfPoints()) << "t = " << c.Time;
  }

  // The only pose holds at every time; a second one splits the history.
  m_Node->SetTimeStamp(0);
  EXPECT_EQ(4, output->GetAbsMatrix()->GetElements()[3]);
  ruvoMatrix earlier;
  earlier.SetTimeStamp(0.5);
  m_Node->SetMatrix(earlier);
  ruvoMatrix at;
  // Poses now stand at 0.5 (x = 0) and 1 (x = 4). Time 0.75 takes the earlier one unchanged, where
  // blending would give 2.
  output->GetAbsMatrix(at, 0.75);
  EXPECT_EQ(0, at.GetElements()[3]);
  output->GetAbsMatrix(at, 1.25);
  EXPECT_EQ(4, at.GetElements()[3]);
}
