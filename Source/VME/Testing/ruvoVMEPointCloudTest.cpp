/*
 * Edits a point cloud through point calls that take an index and a time, and checks that its
 * output is a surface whose triangle outlives the edits. Reading at a given time needs an item
 * stored at exactly that time, and failures are logged under the point cloud's own source name.
 */
#include "ruvoVMEPointCloud.h"

#include "ruvoAutoPointer.h"
#include "ruvoDataVector.h"
#include "ruvoTestLog.h"
#include "ruvoVMEDataTestSupport.h"
#include "ruvoVMEOutputSurface.h"

#include <gtest/gtest.h>

TEST(ruvoVMEPointCloud, EditsThePointsOfASurfaceWithoutTouchingItsCells)
{
  ruvoAutoPointer<ruvoVMEPointCloud> cloud = ruvoVMEPointCloud::New();
  auto triangle = ruvoTestData::Poly(3, {}, {}, { { 0, 1, 2 } });
  ASSERT_EQ(0, cloud->SetData(triangle.Get(), 0, ruvoVMEGeneric::VME_REFERENCE_DATA));
  EXPECT_NE(nullptr, ruvoVMEOutputSurface::SafeDownCast(cloud->GetOutput()));

  EXPECT_EQ(3, cloud->AppendPoint(5.0, 5.0, 5.0, -1));
  EXPECT_EQ(0, cloud->SetPoint(0, -1.0, -2.0, -3.0, -1));
  // Removes the point just appended, which no cell uses, so the triangle's ids 0, 1 and 2 stay
  // valid.
  EXPECT_EQ(0, cloud->RemovePoint(3, -1));
  EXPECT_EQ(3, cloud->GetNumberOfPoints(-1));
  EXPECT_EQ(1, triangle->GetNumberOfPolys());
  double xyz[3];
  ASSERT_EQ(0, cloud->GetPoint(0, xyz, -1));
  EXPECT_EQ(-2.0, xyz[1]);
}

TEST(ruvoVMEPointCloud, GetPointReadsOnlyTheItemStoredAtThatTime)
{
  ruvoAutoPointer<ruvoVMEPointCloud> cloud = ruvoVMEPointCloud::New();
  cloud->AppendPoint(1.0, 2.0, 3.0, 0.0);
  cloud->AppendPoint(7.0, 8.0, 9.0, 10.0);
  double xyz[3] = { -1, -1, -1 };
  // Time 5 lies between the items at 0 and 10; the earlier one is not used instead, and xyz keeps
  // its -1.
  EXPECT_EQ(1, cloud->GetPoint(0, xyz, 5.0));
  EXPECT_EQ(-1.0, xyz[0]);
  ASSERT_EQ(0, cloud->GetPoint(0, xyz, 10.0));
  EXPECT_EQ(7.0, xyz[0]);
}

TEST(ruvoVMEPointCloud, FailuresNameThePointCloudSource)
{
  ruvoAutoPointer<ruvoVMEPointCloud> cloud = ruvoVMEPointCloud::New();
  ruvoTestLog log;
  EXPECT_EQ(1, cloud->RemovePoint(0, 2.0));
  EXPECT_TRUE(log.Contains("Error in: Source\\VME\\ruvoVMEPointCloud, line "));
  EXPECT_TRUE(
    log.Contains("Currupted VME-item: wrong (not PolyData) or empty dataset in VME-PointSet"));
}
