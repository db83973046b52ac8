/*
 * Exercises a point set as a series of poly data items, one for each time, whose points are
 * appended, removed, resized, overwritten and read by index. In these calls a time of -1 means the
 * node's current time, which GetPolyData does not follow. Appending, resizing and setting a point
 * make the item if there is none at that time, while removing fails. Most checks edit through the
 * node and then look at the stored poly data, and the last test covers how the node's material
 * reaches its output.
 */
#include "ruvoVMEPointSet.h"

#include "qxaMaterial.h"
#include "ruvoAutoPointer.h"
#include "ruvoDataPipe.h"
#include "ruvoDataVector.h"
#include "ruvoTestLog.h"
#include "ruvoVMEDataTestSupport.h"
#include "ruvoVMEOutputPointSet.h"
#include "ruvoVMERoot.h"

#include <gtest/gtest.h>

#include <array>

namespace {

const char* const kSetOutOfRange = "SetPoint: point index out of range";
// Compared with the logged text letter for letter, so the spelling has to stay as it is.
const char* const kNoItem =
  "Currupted VME-item: wrong (not PolyData) or empty dataset in VME-PointSet";

// A point set holding the given points at time t.
ruvoVMEPointSet* PointSetWith(const std::vector<std::array<double, 3>>& points, double t = 0)
{
  ruvoVMEPointSet* set = ruvoVMEPointSet::New();
  for (const auto& p : points) {
    set->AppendPoint(p[0], p[1], p[2], t);
  }
  return set;
}

std::array<double, 3> PointOf(vtkPolyData* polydata, int i)
{
  std::array<double, 3> p{};
  polydata->GetPoint(i, p.data());
  return p;
}

} // namespace

TEST(ruvoVMEPointSet, AppendingAtTheCurrentTimeMakesTheItemThere)
{
  ruvoAutoPointer<ruvoVMEPointSet> set = ruvoVMEPointSet::New();
  set->SetTimeStamp(3.0);
  // The result is the index of the new point, 0 and then 1, and -1 resolves to the time stamp 3.0
  // set above.
  EXPECT_EQ(0, set->AppendPoint(1.0, 2.0, 3.0, -1));
  EXPECT_EQ(1, set->AppendPoint(4.0, 5.0, 6.0, -1));
  EXPECT_EQ(2, set->GetNumberOfPoints(-1));
  EXPECT_EQ(2, set->GetNumberOfPoints(3.0));
  EXPECT_EQ(0, set->GetNumberOfPoints(0.0)); // no item there

  std::vector<double> times;
  set->GetDataTimeStamps(times);
  EXPECT_EQ(std::vector<double>{ 3.0 }, times);
  vtkPolyData* polydata = set->GetPolyData(3.0);
  ASSERT_NE(nullptr, polydata);
  EXPECT_EQ((std::array<double, 3>{ 4, 5, 6 }), PointOf(polydata, 1));
  EXPECT_EQ(0, polydata->GetNumberOfCells()); // points only, no cells added
  EXPECT_EQ(nullptr, set->GetPolyData(-1));   // taken as given
}

TEST(ruvoVMEPointSet, AppendingToPolyDataRepeatsThePointOrRefusesACountBelowOne)
{
  ruvoAutoPointer<ruvoVMEPointSet> set = ruvoVMEPointSet::New();
  auto polydata = ruvoTestData::Poly(2);
  // The last argument is the number of copies. With 0 nothing is added and the result is -1; with
  // 3 the copies take indices 2, 3 and 4 after the two existing points, and the last index, 4, is
  // returned.
  EXPECT_EQ(-1, set->AppendPoint(polydata.Get(), 9, 9, 9, 0));
  EXPECT_EQ(2, polydata->GetNumberOfPoints());
  EXPECT_EQ(4, set->AppendPoint(polydata.Get(), 7, 8, 9, 3));
  EXPECT_EQ(5, polydata->GetNumberOfPoints());
  EXPECT_EQ((std::array<double, 3>{ 7, 8, 9 }), PointOf(polydata, 2));

  ruvoTestLog log;
  // A newly made vtkPolyData has no points object, so even a valid count of 1 is refused, this
  // time with a message.
  auto bare = vtkSmartPointer<vtkPolyData>::New();
  EXPECT_EQ(-1, set->AppendPoint(bare.Get(), 1, 1, 1, 1));
  EXPECT_TRUE(log.Contains("Error in: Source\\VME\\ruvoVMEPointSet, line "));
  EXPECT_TRUE(
    log.Contains("Corrupted PolyData inside VME-PointSet: Cannot found Points or Vertx cells"));
}

TEST(ruvoVMEPointSet, RemovingAPointMovesTheLaterOnesDown)
{
  ruvoAutoPointer<ruvoVMEPointSet> set = PointSetWith({ { 1, 1, 1 }, { 2, 2, 2 }, { 3, 3, 3 } });
  EXPECT_EQ(0, set->RemovePoint(1, -1.0));
  vtkPolyData* polydata = set->GetPolyData(0);
  ASSERT_EQ(2, polydata->GetNumberOfPoints());
  EXPECT_EQ((std::array<double, 3>{ 1, 1, 1 }), PointOf(polydata, 0));
  EXPECT_EQ((std::array<double, 3>{ 3, 3, 3 }), PointOf(polydata, 1));
  // The pointer is not fetched again, so the check below holds only if the removal edits the
  // stored item in place.
  EXPECT_EQ(0, set->RemovePoint(0, -1.0));
  EXPECT_EQ((std::array<double, 3>{ 3, 3, 3 }), PointOf(polydata, 0));
}

TEST(ruvoVMEPointSet, RemovalFailuresAreLoggedAndChangeNothing)
{
  ruvoAutoPointer<ruvoVMEPointSet> set = PointSetWith({ { 1, 1, 1 } });
  struct Case
  {
    int index;
    double t;
    const char* message;
  };
  // The only item is at time 0 and holds one point, so time 5 finds no item, and -1 and 1 lie just
  // either side of the one valid index.
  const Case cases[] = {
    { 0, 5.0, kNoItem },
    { -1, 0.0, "RemovePoint: point index out of range" },
    { 1, 0.0, "RemovePoint: point index out of range" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    ruvoTestLog log;
    EXPECT_EQ(1, set->RemovePoint(c.index, c.t));
    EXPECT_TRUE(log.Contains(c.message)) << log.Text();
    EXPECT_EQ(1, set->GetNumberOfPoints(0));
  }
  ruvoTestLog log;
  // This overload takes the poly data itself, so a null one is reported with the prefix
  // "RemovePoint:".
  EXPECT_EQ(1, set->RemovePoint(nullptr, 0));
  EXPECT_TRUE(log.Contains("RemovePoint: Currupted VME-item, wrong (not PolyData) or empty "
                           "dataset in VME-PointSet"));
}

TEST(ruvoVMEPointSet, SetNumberOfPointsGrowsAtTheOriginAndShrinksFromTheEnd)
{
  ruvoAutoPointer<ruvoVMEPointSet> set = PointSetWith({ { 1, 2, 3 }, { 4, 5, 6 } });
  // Growing from 2 to 5 keeps points 0 and 1 and puts indices 2, 3 and 4 at the origin.
  set->SetNumberOfPoints(5, -1);
  vtkPolyData* polydata = set->GetPolyData(0);
  ASSERT_EQ(5, polydata->GetNumberOfPoints());
  EXPECT_EQ((std::array<double, 3>{ 4, 5, 6 }), PointOf(polydata, 1));
  for (int i = 2; i < 5; ++i) {
    EXPECT_EQ((std::array<double, 3>{ 0, 0, 0 }), PointOf(polydata, i));
  }
  set->SetNumberOfPoints(1, -1);
  ASSERT_EQ(1, polydata->GetNumberOfPoints());
  EXPECT_EQ((std::array<double, 3>{ 1, 2, 3 }), PointOf(polydata, 0));

  set->SetNumberOfPoints(2, 7.0); // a new item
  EXPECT_EQ(2, set->GetNumberOfPoints(7.0));
}

TEST(ruvoVMEPointSet, SetPointOverwritesOrRefusesAnIndexOutOfRange)
{
  ruvoAutoPointer<ruvoVMEPointSet> set = PointSetWith({ { 1, 1, 1 }, { 2, 2, 2 }, { 3, 3, 3 } });
  double xyz[3] = { 8, 9, 10 };
  EXPECT_EQ(0, set->SetPoint(2, xyz, -1));
  EXPECT_EQ((std::array<double, 3>{ 8, 9, 10 }), PointOf(set->GetPolyData(0), 2));

  // With three points the valid indices are 0 to 2, so these are the nearest ones outside.
  for (int index : { 3, -1 }) {
    SCOPED_TRACE(index);
    ruvoTestLog log;
    EXPECT_EQ(1, set->SetPoint(index, 0.0, 0.0, 0.0, -1));
    EXPECT_TRUE(log.Contains(kSetOutOfRange));
  }

  // At a time without an item: an empty one is made there, and stays.
  ruvoTestLog log;
  // The call fails but still has an effect: the item is made before the index is checked, and
  // index 0 is out of range in an empty item.
  EXPECT_EQ(1, set->SetPoint(0, 1.0, 1.0, 1.0, 4.0));
  EXPECT_TRUE(log.Contains(kSetOutOfRange));
  ASSERT_NE(nullptr, set->GetPolyData(4.0));
  EXPECT_EQ(0, set->GetNumberOfPoints(4.0));
}

TEST(ruvoVMEPointSet, GetPointAtAnotherTimeReadsThePipeThenRestoresIt)
{
  ruvoAutoPointer<ruvoVMEPointSet> set = PointSetWith({ { 1, 2, 3 } }, 0.0);
  set->AppendPoint(7.0, 8.0, 9.0, 10.0);

  double xyz[3] = { -1, -1, -1 };
  // The pipe has to move to time 5 for this read, where it gives the item stored at 0. Its own
  // time must be back at 0 afterwards, or later reads of the output would show another moment.
  ASSERT_EQ(0, set->GetPoint(0, xyz, 5.0)); // the item before 5
  EXPECT_EQ(1.0, xyz[0]);
  EXPECT_EQ(3.0, xyz[2]);
  EXPECT_EQ(0.0, set->GetDataPipe()->GetTimeStamp());

  double x = 0, y = 0, z = 0;
  ASSERT_EQ(0, set->GetPoint(0, x, y, z, 10.0));
  EXPECT_EQ(7.0, x);
  EXPECT_EQ(8.0, y);
  EXPECT_EQ(9.0, z);
  EXPECT_EQ(0.0, set->GetDataPipe()->GetTimeStamp());

  ruvoTestLog log;
  x = 42;
  // The item at the current time, 0, has one point, so 1 is the first index out of range.
  EXPECT_EQ(1, set->GetPoint(1, x, y, z, -1));
  EXPECT_EQ(42, x); // untouched
  EXPECT_TRUE(log.Contains("GetPoint: point index out of range"));

  ruvoAutoPointer<ruvoVMEPointSet> empty = ruvoVMEPointSet::New();
  ruvoTestLog quiet;
  EXPECT_EQ(1, empty->GetPoint(0, xyz, -1));
  EXPECT_EQ("", quiet.Text()); // no data: no message
}

TEST(ruvoVMEPointSet, JoiningATreeGivesAMaterialShownByAnExistingOutput)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  root->Initialize();
  ruvoVMEPointSet* set = ruvoVMEPointSet::New();
  // The output is fetched before the node joins the tree, so it exists before the material and has
  // to be given it later.
  auto* output = ruvoVMEOutputPointSet::SafeDownCast(set->GetOutput());
  ASSERT_NE(nullptr, output);
  root->AddChild(set);
  auto* material = qxaMaterial::SafeDownCast(set->GetAttribute("MaterialAttributes"));
  ASSERT_NE(nullptr, material);
  EXPECT_EQ(material, output->GetMaterial());

  // An output made after the material shows it too.
  ruvoVMEPointSet* late = ruvoVMEPointSet::New();
  root->AddChild(late);
  EXPECT_EQ(late->GetAttribute("MaterialAttributes"),
            ruvoVMEOutputPointSet::SafeDownCast(late->GetOutput())->GetMaterial());
}
