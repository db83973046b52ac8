// The landmark cloud and its landmarks: the mirror of the landmarks in the
// cloud's poly data, visibility, opening point-only clouds, links to a
// landmark and the stored form.

#include "ruvoVMELandmarkCloud.h"

#include "qxaMaterial.h"
#include "ruvoAutoPointer.h"
#include "ruvoDataVector.h"
#include "ruvoEvent.h"
#include "ruvoEventBase.h"
#include "ruvoGUI.h"
#include "ruvoMatrix.h"
#include "ruvoObjectFactory.h"
#include "ruvoObjectPointer.h"
#include "ruvoObserver.h"
#include "ruvoTagArray.h"
#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"
#include "ruvoTextMode.h"
#include "ruvoVMEDataTestSupport.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMELandmark.h"
#include "ruvoVMEOutputLandmarkCloud.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"

#include <gtest/gtest.h>

#include <vtkBitArray.h>
#include <vtkCellArrayIterator.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// An array, unlike a plain double[3], compares by value, so a whole point fits in one EXPECT_EQ.
typedef std::array<double, 3> Point;

// The landmark has no pose yet. A cloud that takes it shows it at the origin and visible, unlike
// one from NewLandmarkAt. The caller either hands the result to a cloud or keeps it in an
// ruvoAutoPointer.
ruvoVMELandmark* NewLandmark(const char* name)
{
  ruvoVMELandmark* landmark = ruvoVMELandmark::New();
  landmark->SetName(name);
  return landmark;
}

// Gives the landmark a pose at time t. The tests rely on a side effect of this: the point of a
// posed landmark is hidden in the cloud's own data, with bit 0 and no vertex cell.
ruvoVMELandmark* NewLandmarkAt(const char* name, const Point& p, double t = 0)
{
  ruvoVMELandmark* landmark = NewLandmark(name);
  landmark->SetPoint(p[0], p[1], p[2], t);
  return landmark;
}

Point PointOf(vtkPolyData* polydata, int i)
{
  Point p{};
  polydata->GetPoint(i, p.data());
  return p;
}

// Visibility bit of point i, 1 for shown. The point scalars must be a vtkBitArray that holds entry
// i; nothing is checked here.
int Bit(vtkPolyData* polydata, int i)
{
  return vtkBitArray::SafeDownCast(polydata->GetPointData()->GetScalars())->GetValue(i);
}

// The point of each vertex cell, in order.
std::vector<vtkIdType> VertexPoints(vtkPolyData* polydata)
{
  std::vector<vtkIdType> ids;
  // NewIterator returns a reference the caller owns, which TakeSmartPointer adopts without adding
  // another.
  auto cell = vtk::TakeSmartPointer(polydata->GetVerts()->NewIterator());
  for (cell->GoToFirstCell(); !cell->IsDoneWithTraversal(); cell->GoToNextCell()) {
    vtkIdType count = 0;
    const vtkIdType* points = nullptr;
    cell->GetCurrentCell(count, points);
    // A cell that does not have exactly one point is recorded by its negated size, so a two-point
    // cell appears as -2 and cannot pass for a point id.
    ids.push_back(count == 1 ? points[0] : -count);
  }
  return ids;
}

// Counts matches that do not overlap, since each search resumes behind the last match. The needle
// must not be empty, or the search would never advance.
std::size_t Occurrences(const std::string& text, const std::string& needle)
{
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

// Keeps the ids in order of arrival, so a test can check the number, the kind and the order of the
// events with one comparison.
class EventCounter : public ruvoObserver
{
public:
  void OnEvent(ruvoEventBase* event) override { ids.push_back(event->GetId()); }
  std::vector<int> ids;
};

} // namespace

TEST(ruvoVMELandmarkCloud, AddedLandmarksAreMirroredAtTheirPoseTimes)
{
  ruvoAutoPointer<ruvoVMELandmarkCloud> cloud = ruvoVMELandmarkCloud::New();
  ASSERT_NE(nullptr, cloud->NewPolyData(0)); // the only item, empty
  ruvoVMELandmark* a = NewLandmarkAt("A", { 1, 2, 3 });
  ASSERT_EQ(0, cloud->AddChild(a));

  EXPECT_EQ(1, cloud->GetNumberOfLandmarks());
  // The pointer is fetched once and reused below, so the checks also show that later landmarks go
  // into this same object.
  vtkPolyData* polydata = cloud->GetPolyData(0);
  ASSERT_EQ(1, polydata->GetNumberOfPoints());
  EXPECT_EQ((Point{ 1, 2, 3 }), PointOf(polydata, 0));
  EXPECT_EQ(0, Bit(polydata, 0)); // hidden in the cloud's data
  EXPECT_TRUE(VertexPoints(polydata).empty());

  // Without a pose: a point at the origin, visible.
  ruvoVMELandmark* b = NewLandmark("B");
  ASSERT_EQ(0, cloud->AddChild(b));
  ASSERT_EQ(2, polydata->GetNumberOfPoints());
  EXPECT_EQ((Point{ 0, 0, 0 }), PointOf(polydata, 1));
  EXPECT_EQ(1, Bit(polydata, 1));
  EXPECT_EQ(std::vector<vtkIdType>{ 1 }, VertexPoints(polydata));

  // Each pose goes to the item of its own time, made when missing.
  ruvoVMELandmark* c = NewLandmarkAt("C", { 7, 7, 7 }, 0.0);
  c->SetPoint(4, 4, 4, 2.0);
  ASSERT_EQ(0, cloud->AddChild(c));
  vtkPolyData* later = cloud->GetPolyData(2.0);
  ASSERT_NE(nullptr, later);
  ASSERT_EQ(3, later->GetNumberOfPoints());
  EXPECT_EQ((Point{ 4, 4, 4 }), PointOf(later, 2));
  // A is hidden at time 0 but has no pose at time 2, so its point is shown in the later item. Only
  // C, which has a pose there, is left out.
  EXPECT_EQ((std::vector<vtkIdType>{ 0, 1 }), VertexPoints(later));
  ASSERT_EQ(3, polydata->GetNumberOfPoints());
  EXPECT_EQ((Point{ 7, 7, 7 }), PointOf(polydata, 2));
  EXPECT_EQ(std::vector<vtkIdType>{ 1 }, VertexPoints(polydata));

  EXPECT_EQ(a, cloud->GetLandmark(0));
  EXPECT_EQ(c, cloud->GetLandmark(2));
  EXPECT_EQ(nullptr, cloud->GetLandmark(3));
  EXPECT_EQ(nullptr, cloud->GetLandmark(-1));
  EXPECT_EQ(1, cloud->GetLandmarkIndex(b));
  EXPECT_EQ(1, cloud->FindLandmarkIndex("B"));
  // The search by name distinguishes upper and lower case and answers -1 when nothing matches.
  EXPECT_EQ(-1, cloud->FindLandmarkIndex("b"));
  EXPECT_STREQ("C", cloud->GetLandmarkName(2));
  EXPECT_EQ(nullptr, cloud->GetLandmarkName(3));
  // The cloud's output, made with the cloud.
  EXPECT_NE(nullptr, ruvoVMEOutputLandmarkCloud::SafeDownCast(cloud->ruvoVME::GetOutput()));

  // The cloud is as new as its latest landmark.
  c->SetPoint(9, 9, 9, 2.0);
  // The move touches only the landmark, so the cloud has to take the landmark's time into account
  // when asked for its own.
  EXPECT_GE(cloud->GetMTime(), c->GetMTime());

  // The accessor registered at start-up answers links by cloud and index.
  ASSERT_NE(nullptr, ruvoVME::GetLandmarkAccessor());
  EXPECT_EQ(b, ruvoVME::GetLandmarkAccessor()(cloud, 1));
  EXPECT_EQ(nullptr, ruvoVME::GetLandmarkAccessor()(cloud, 7));
}

TEST(ruvoVMELandmarkCloud, LandmarksJoinOnlyCloudsWithoutTheirName)
{
  ruvoAutoPointer<ruvoVMELandmarkCloud> cloud = ruvoVMELandmarkCloud::New();
  cloud->AddChild(NewLandmarkAt("A", { 1, 1, 1 }));
  // Held by an ruvoAutoPointer because no parent will take it: both AddChild calls below are
  // refused and the test remains the owner.
  ruvoAutoPointer<ruvoVMELandmark> twin = NewLandmarkAt("A", { 5, 5, 5 });
  ruvoTestLog log;
  EXPECT_EQ(1, cloud->AddChild(twin));
  EXPECT_EQ(1, cloud->GetNumberOfLandmarks());
  EXPECT_EQ(1, cloud->GetNumberOfChildren());
  // The refusal must come before the mirroring, otherwise the poly data would hold a point without
  // a landmark.
  EXPECT_EQ(1, cloud->GetPolyData(0)->GetNumberOfPoints());
  EXPECT_EQ(nullptr, twin->GetParent());

  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  EXPECT_EQ(1, root->AddChild(twin)); // nothing but a cloud takes a landmark

  // Renaming to a sibling's name keeps the old name (no box in text mode).
  const bool textMode = ruvoGetTextMode();
  ruvoSetTextMode(true);
  ruvoVMELandmark* b = NewLandmark("B");
  cloud->AddChild(b);
  cloud->SetLandmarkName(1, "A");
  EXPECT_STREQ("B", b->GetName());
  EXPECT_TRUE(log.Contains("There is already a landmatk with this name in the cloud"));
  cloud->SetLandmarkName(1, "Z");
  EXPECT_STREQ("Z", b->GetName());
  EXPECT_EQ(1, cloud->FindLandmarkIndex("Z"));
  ruvoSetTextMode(textMode);
}

TEST(ruvoVMELandmarkCloud, RemovingALandmarkRenumbersTheOthersAndDropsItsPoints)
{
  ruvoAutoPointer<ruvoVMELandmarkCloud> cloud = ruvoVMELandmarkCloud::New();
  ruvoVMELandmark* first = NewLandmarkAt("L0", { 1, 0, 0 });
  // The second pose makes the cloud create an item at time 5. L1 and L2 have no pose there, yet
  // that item must also hold a point for each of them.
  first->SetPoint(1, 0, 0, 5.0); // also at time 5
  cloud->AddChild(first);
  ruvoVMELandmark* second = NewLandmarkAt("L1", { 2, 0, 0 });
  ruvoVMELandmark* third = NewLandmarkAt("L2", { 3, 0, 0 });
  cloud->AddChild(second);
  cloud->AddChild(third);
  ASSERT_EQ(3, cloud->GetPolyData(5.0)->GetNumberOfPoints());

  // Everything behind the removed landmark moves down by one: L1 goes from index 1 to 0 and L2
  // from 2 to 1. The points must shift in every item, including the one at time 5, or index and
  // point would no longer match.
  cloud->RemoveChild(first);
  EXPECT_EQ(2, cloud->GetNumberOfLandmarks());
  EXPECT_EQ(0, cloud->GetLandmarkIndex(second));
  EXPECT_EQ(1, cloud->GetLandmarkIndex(third));
  EXPECT_EQ(second, cloud->GetLandmark(0));
  vtkPolyData* now = cloud->GetPolyData(0);
  ASSERT_EQ(2, now->GetNumberOfPoints());
  EXPECT_EQ((Point{ 2, 0, 0 }), PointOf(now, 0));
  EXPECT_EQ((Point{ 3, 0, 0 }), PointOf(now, 1));
  EXPECT_EQ(2, cloud->GetPolyData(5.0)->GetNumberOfPoints());

  // Removal by position keeps the same books.
  cloud->RemoveChild(0);
  EXPECT_EQ(1, cloud->GetNumberOfLandmarks());
  EXPECT_EQ(third, cloud->GetLandmark(0));
  // Reads through the pointer fetched before this second removal, so the item must have been
  // edited in place.
  EXPECT_EQ((Point{ 3, 0, 0 }), PointOf(now, 0));

  // Other children are kept without mirroring.
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  ruvoVMEGeneric* other = ruvoVMEGeneric::New();
  EXPECT_EQ(0, cloud->AddChild(other));
  EXPECT_EQ(1, cloud->GetNumberOfLandmarks());
  cloud->RemoveChild(other);
  EXPECT_EQ(1, cloud->GetNumberOfLandmarks());
}

TEST(ruvoVMELandmarkCloud, RemovingALandmarkTakesItsVisibilityBitAndVertexCellAlong)
{
  ruvoAutoPointer<ruvoVMELandmarkCloud> cloud = ruvoVMELandmarkCloud::New();
  for (const char* name : { "L0", "L1", "L2", "L3" }) {
    cloud->AddChild(NewLandmarkAt(name, { 1, 0, 0 }));
  }
  vtkPolyData* polydata = cloud->GetPolyData(0);
  for (int i : { 0, 1, 2, 3 }) {
    // Landmarks with a pose start hidden, so this shows points 0, 1 and 3 and leaves 2 hidden. The
    // bits are now 1, 1, 0, 1 and the vertex cells 0, 1, 3.
    ASSERT_EQ(0, cloud->SetLandmarkVisibility(polydata, i, i != 2));
  }
  ASSERT_EQ((std::vector<vtkIdType>{ 0, 1, 3 }), VertexPoints(polydata));

  // Taking out point 1 leaves the bits 1, 0, 1. Its cell goes, and the cell of old point 3 must
  // now name point 2, which gives the cells 0 and 2. Left as they were, the cells would point past
  // the end of the three points.
  cloud->RemoveChild(cloud->GetLandmark(1));
  ASSERT_EQ(3, polydata->GetNumberOfPoints());
  EXPECT_EQ(3, polydata->GetPointData()->GetScalars()->GetNumberOfTuples());
  EXPECT_EQ((std::vector<int>{ 1, 0, 1 }),
            (std::vector<int>{ Bit(polydata, 0), Bit(polydata, 1), Bit(polydata, 2) }));
  EXPECT_EQ((std::vector<vtkIdType>{ 0, 2 }), VertexPoints(polydata));

  // The same once more at the front: the bits 1, 0, 1 become 0, 1 and the cell of point 2 becomes
  // that of point 1.
  cloud->RemoveChild(cloud->GetLandmark(0));
  EXPECT_EQ((std::vector<int>{ 0, 1 }), (std::vector<int>{ Bit(polydata, 0), Bit(polydata, 1) }));
  EXPECT_EQ((std::vector<vtkIdType>{ 1 }), VertexPoints(polydata));
}

TEST(ruvoVMELandmarkCloud, SetNumberOfLandmarksResizesEveryItem)
{
  ruvoAutoPointer<ruvoVMELandmarkCloud> cloud = ruvoVMELandmarkCloud::New();
  EXPECT_EQ(0, cloud->SetNumberOfLandmarks(4)); // no items: the count only
  EXPECT_EQ(4, cloud->GetNumberOfLandmarks());
  EXPECT_EQ(0, cloud->GetDataVector()->GetNumberOfItems());

  // Items made after the count was set get that many points at once, so both have four before the
  // resize.
  cloud->NewPolyData(0);
  cloud->NewPolyData(1);
  ASSERT_EQ(4, cloud->GetPolyData(1)->GetNumberOfPoints());
  EXPECT_EQ(0, cloud->SetNumberOfLandmarks(6));
  for (double t : { 0.0, 1.0 }) {
    vtkPolyData* polydata = cloud->GetPolyData(t);
    EXPECT_EQ(6, polydata->GetNumberOfPoints());
    // The added points are visible from the start, each with its own vertex cell.
    EXPECT_EQ((std::vector<vtkIdType>{ 0, 1, 2, 3, 4, 5 }), VertexPoints(polydata));
  }
  EXPECT_EQ(0, cloud->SetNumberOfLandmarks(2));
  EXPECT_EQ(2, cloud->GetPolyData(0)->GetNumberOfPoints());
  EXPECT_EQ(2, cloud->GetNumberOfLandmarks());
}

TEST(ruvoVMELandmarkCloud, VisibilityAtATimeWithoutAnItemMakesOneAndHidesThePoint)
{
  ruvoAutoPointer<ruvoVMELandmarkCloud> cloud = ruvoVMELandmarkCloud::New();
  cloud->AddChild(NewLandmark("A"));
  cloud->AddChild(NewLandmark("B"));
  // Landmarks without a pose do not make an item by themselves, so the item found below can only
  // come from SetVisibility.
  ASSERT_EQ(0, cloud->GetDataVector()->GetNumberOfItems());

  ASSERT_EQ(0, cloud->SetVisibility(0, false, 2.0));
  vtkPolyData* polydata = cloud->GetPolyData(2.0);
  ASSERT_NE(nullptr, polydata);
  ASSERT_EQ(2, polydata->GetNumberOfPoints());
  EXPECT_EQ((Point{ 0, 0, 0 }), PointOf(polydata, 0));
  EXPECT_EQ(0, Bit(polydata, 0));
  EXPECT_EQ(1, Bit(polydata, 1));
  EXPECT_EQ(std::vector<vtkIdType>{ 1 }, VertexPoints(polydata));
  EXPECT_FALSE(cloud->GetVisibility(0, 2.0));
  EXPECT_TRUE(cloud->GetVisibility(1, 2.0));
  // There is no item at time 0, and a landmark without a pose counts as visible.
  EXPECT_TRUE(cloud->GetVisibility(1, 0.0));

  // Hiding it again changes nothing, not even the cell array.
  vtkCellArray* verts = polydata->GetVerts();
  const vtkMTimeType stamp = verts->GetMTime();
  EXPECT_EQ(0, cloud->SetLandmarkVisibility(polydata, 0, false));
  EXPECT_EQ(verts, polydata->GetVerts());
  EXPECT_EQ(stamp, verts->GetMTime());

  // Shown again: bit set and a vertex cell appended.
  EXPECT_EQ(0, cloud->SetVisibility(0, true, 2.0));
  EXPECT_EQ(1, Bit(polydata, 0));
  // The cells follow the order in which points were shown, not their index: point 0 comes after
  // point 1 because its cell was removed and added anew.
  EXPECT_EQ((std::vector<vtkIdType>{ 1, 0 }), VertexPoints(polydata));
  EXPECT_TRUE(cloud->GetVisibility(0, 2.0));

  ruvoTestLog log;
  EXPECT_EQ(1, cloud->SetVisibility(2, false, 2.0));
  EXPECT_TRUE(log.Contains("SetVisibility: problems retrieving 2th child landamark for setting "
                           "its visibility!"));
  // The getter has no error code, so for an invalid index it answers true and leaves only the
  // message.
  EXPECT_TRUE(cloud->GetVisibility(-1, 2.0));
  EXPECT_TRUE(log.Contains("GetVisibility: problems retrieving -1th child landamark"));
  EXPECT_EQ(1, cloud->SetLandmarkVisibility(polydata, 2, true));
  EXPECT_TRUE(log.Contains("SetLandmarkVisibility: point index out of range"));
}

TEST(ruvoVMELandmarkCloud, HidingAPointDropsMalformedVertexCellsWithAMessage)
{
  ruvoAutoPointer<ruvoVMELandmarkCloud> cloud = ruvoVMELandmarkCloud::New();
  cloud->SetNumberOfLandmarks(3);
  vtkPolyData* polydata = cloud->NewPolyData(0);
  ASSERT_EQ((std::vector<vtkIdType>{ 0, 1, 2 }), VertexPoints(polydata));
  const vtkIdType pair[2] = { 1, 2 };
  // The cells are now 0, 1, 2 and a two-point cell holding 1 and 2.
  polydata->GetVerts()->InsertNextCell(2, pair);

  ruvoTestLog log;
  EXPECT_EQ(0, cloud->SetLandmarkVisibility(polydata, 0, false));
  // These are two cells of one point each. Had the two-point cell stayed, VertexPoints would list
  // -2 behind them. Hiding point 0 thus removes its own cell and the malformed one, and still
  // reports success.
  EXPECT_EQ((std::vector<vtkIdType>{ 1, 2 }), VertexPoints(polydata));
  EXPECT_TRUE(log.Contains(
    "SetLandmarkVisibility: Corrupted polydata, found a cell with erong number of points: 2"));
  EXPECT_EQ(2, polydata->GetNumberOfVerts());
}

TEST(ruvoVMELandmarkCloud, MovingALandmarkMovesAndHidesItsPointNow)
{
  ruvoAutoPointer<ruvoVMELandmarkCloud> cloud = ruvoVMELandmarkCloud::New();
  ruvoVMELandmark* a = NewLandmark("A");
  cloud->AddChild(a);
  cloud->AddChild(NewLandmark("B"));
  // Neither landmark has a pose, so the item starts with both points at the origin and both shown.
  cloud->NewPolyData(0);
  ASSERT_EQ((std::vector<vtkIdType>{ 0, 1 }), VertexPoints(cloud->GetPolyData(0)));

  ruvoMatrix pose;
  pose.GetElements()[3] = 4.0;
  pose.GetElements()[7] = -1.0;
  pose.Modified();
  // The cloud is not called at all. The landmark itself has to pass its new position on, and the
  // cloud then moves the point, clears its bit and drops its vertex cell.
  a->SetAbsMatrix(pose);

  vtkPolyData* polydata = cloud->GetPolyData(0);
  EXPECT_EQ((Point{ 4, -1, 0 }), PointOf(polydata, 0));
  EXPECT_EQ(0, Bit(polydata, 0));
  EXPECT_EQ(std::vector<vtkIdType>{ 1 }, VertexPoints(polydata));
  EXPECT_TRUE(a->GetLandmarkVisibility(-1)); // the landmark itself is shown

  double position[3] = { 9, 9, 9 };
  // Here 1 means success and 0 failure, the opposite of the setters around it.
  EXPECT_EQ(1, cloud->GetLandmarkPosition(0, position));
  EXPECT_EQ(4.0, position[0]);
  EXPECT_EQ(-1.0, position[1]);

  // SetLandmark by index does the same from the cloud's side.
  EXPECT_EQ(0, cloud->SetLandmark(1, 7, 8, 9, -1));
  EXPECT_EQ((Point{ 7, 8, 9 }), PointOf(polydata, 1));
  EXPECT_TRUE(VertexPoints(polydata).empty());
  double x = 0, y = 0, z = 0;
  // SetLandmark must change the landmark's own pose as well as the mirrored point, or the two
  // would disagree.
  cloud->GetLandmark(1)->GetPoint(x, y, z);
  EXPECT_EQ(8.0, y);

  ruvoTestLog log;
  // Filled with a recognizable value to show that a failed lookup leaves the caller's array alone.
  double untouched[3] = { 5, 5, 5 };
  EXPECT_EQ(0, cloud->GetLandmarkPosition(5, untouched));
  EXPECT_EQ(5.0, untouched[0]);
  EXPECT_EQ(1, cloud->SetLandmark(-1, 0, 0, 0));
  EXPECT_TRUE(log.Contains("SetLandmark: point index out of range"));
  // Index 2 lies just past the two landmarks. It is refused like -1, but with a different message.
  EXPECT_EQ(1, cloud->SetLandmark(2, 0, 0, 0));
  EXPECT_TRUE(log.Contains("Problems setting position of 2th landmark in the open cloud"));
}

TEST(ruvoVMELandmarkCloud, PointOperationsThatBypassTheLandmarksAreRefused)
{
  ruvoAutoPointer<ruvoVMELandmarkCloud> cloud = ruvoVMELandmarkCloud::New();
  cloud->AddChild(NewLandmarkAt("A", { 1, 1, 1 }));
  ruvoTestLog log;
  // A refused append answers -1, while the other refused calls that return something answer 1.
  EXPECT_EQ(-1, cloud->AppendPoint(1.0, 2.0, 3.0, -1));
  EXPECT_EQ(1, cloud->RemovePoint(0, -1.0));
  EXPECT_EQ(1, cloud->SetPoint(0, 1.0, 2.0, 3.0, -1));
  double xyz[3] = { 1, 2, 3 };
  EXPECT_EQ(1, cloud->SetPoint(0, xyz, -1));
  // Returns nothing, so its refusal shows only in the message and in the point count checked at
  // the end.
  cloud->SetNumberOfPoints(5, -1);
  // Five calls but four messages, since both forms of SetPoint point to SetLandmark.
  for (const char* message : { "Unsupported function, use AppendLandmark instead!",
                               "Unsupported function, use RemoveLandmark instead!",
                               "Unsupported function, use SetLandmark instead!",
                               "Unsupported function, use SetNumberOfLandmarks instead!" }) {
    EXPECT_TRUE(log.Contains(message)) << message;
  }
  // The message names the header with backslashes on every platform. The check stops before the
  // line number, so edits to the header do not break it.
  EXPECT_TRUE(log.Contains("Error in: Source\\VME\\ruvoVMELandmarkCloud.h, line "));
  EXPECT_EQ(1, cloud->GetNumberOfPoints(0));
  EXPECT_EQ((Point{ 1, 1, 1 }), PointOf(cloud->GetPolyData(0), 0));
}

TEST(ruvoVMELandmarkCloud, LandmarkVisibilityLivesInItsPose)
{
  ruvoAutoPointer<ruvoVMELandmark> landmark = NewLandmarkAt("A", { 1, 2, 3 });
  EXPECT_TRUE(landmark->GetLandmarkVisibility(0));
  EXPECT_EQ(0, landmark->SetLandmarkVisibility(false, 0));
  EXPECT_FALSE(landmark->GetLandmarkVisibility(0));
  double x = 0, y = 0, z = 0;
  landmark->GetPoint(x, y, z, 0);
  EXPECT_EQ(3.0, z); // the position is kept

  // A new pose keeps only its translation and the current visibility.
  ruvoMatrix pose;
  double* e = pose.GetElements();
  // An entry outside the translation, set so that the test can see it being thrown away.
  e[1] = 0.5;
  e[3] = 6.0;
  // Puts the matrix at the time of the pose that already exists, so the hidden state found there
  // is the one to be kept.
  pose.SetTimeStamp(0);
  landmark->SetLandmarkMatrix(pose);
  ruvoMatrix stored;
  landmark->GetOutput()->GetMatrix(stored, 0);
  // Element 0 is 0 and not the 1 of an identity matrix. The stored matrix is not an ordinary rigid
  // pose, so callers should take only the translation from it.
  EXPECT_EQ(0.0, stored.GetElements()[0]);
  EXPECT_EQ(0.0, stored.GetElements()[1]);
  EXPECT_EQ(6.0, stored.GetElements()[3]);
  EXPECT_FALSE(landmark->GetLandmarkVisibility(0));

  // The one-point poly data it draws carries the visibility.
  vtkPolyData* drawn = landmark->GetPolyData();
  ASSERT_EQ(1, drawn->GetNumberOfPoints());
  ASSERT_NE(nullptr, landmark->GetOutput()->GetVTKData());
  EXPECT_EQ(0, Bit(drawn, 0));
  landmark->SetLandmarkVisibility(true, 0);
  // Called for its effect only: the output is asked for its data between the change and the read,
  // and the bit is then read from the same poly data as before.
  landmark->GetOutput()->GetVTKData();
  EXPECT_EQ(1, Bit(drawn, 0));
}

TEST(ruvoVMELandmarkCloud, LandmarkCopiesTakeVisibilityAndTheSourceCloudsSpheres)
{
  ruvoAutoPointer<ruvoVMELandmarkCloud> from = ruvoVMELandmarkCloud::New();
  // Radius and resolution are set away from their defaults of 1 and 15, so the copy cannot match
  // by accident.
  from->SetRadius(4.0);
  from->SetSphereResolution(6);
  ruvoVMELandmark* source = NewLandmarkAt("A", { 1, 2, 3 });
  from->AddChild(source);
  source->SetLandmarkVisibility(false, -1);

  ruvoAutoPointer<ruvoVMELandmarkCloud> to = ruvoVMELandmarkCloud::New();
  ruvoVMELandmark* copy = NewLandmark("B");
  to->AddChild(copy);
  EXPECT_FALSE(copy->Equals(source));
  // The sphere settings belong to the clouds, so copying a landmark also changes the cloud that
  // holds the copy, and with it the look of every landmark there.
  ASSERT_EQ(0, copy->DeepCopy(source));
  EXPECT_EQ(4.0, to->GetRadius());
  EXPECT_EQ(6, to->GetSphereResolution());
  EXPECT_FALSE(copy->GetLandmarkVisibility(-1));
  EXPECT_TRUE(copy->Equals(source));
  // Nothing changes in either landmark. The different radius of their clouds alone makes them
  // unequal.
  to->SetRadius(5.0);
  EXPECT_FALSE(copy->Equals(source));
}

TEST(ruvoVMELandmarkCloud, OpeningNamesLandmarksByIndexWhenNoTagsNameThem)
{
  ruvoAutoPointer<ruvoVMELandmarkCloud> cloud = ruvoVMELandmarkCloud::New();
  auto points = ruvoTestData::Poly(12); // no visibility scalars
  ASSERT_EQ(0, cloud->SetData(points.Get(), 0, ruvoVMEGeneric::VME_COPY_DATA));

  ruvoTestLog log;
  // Turns the bare points into landmark children. Before this call the cloud has points but no
  // landmarks, and the count goes from 0 to 12.
  cloud->Open();
  ASSERT_EQ(12, cloud->GetNumberOfLandmarks());
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ("Landmark " + std::to_string(i), cloud->GetLandmarkName(i));
    // Without visibility scalars every point counts as shown.
    EXPECT_TRUE(cloud->GetVisibility(i, 0));
    double xyz[3];
    cloud->GetLandmarkPosition(i, xyz);
    EXPECT_EQ(PointOf(points, i), (Point{ xyz[0], xyz[1], xyz[2] }));
  }
  // One message for each of the 12 points of the single item; opening still succeeds.
  EXPECT_EQ(12u,
            Occurrences(log.Text(),
                        "GetLandmarkVisibility: Corrupted PolyData inside "
                        "VME-PointSet, cannot found visibility scalars"));
  // The item is rebuilt from the landmarks.
  ASSERT_EQ(1, cloud->GetDataVector()->GetNumberOfItems());
  EXPECT_EQ(12, cloud->GetPolyData(0)->GetNumberOfPoints());
  // The source had no bit array, so finding one shows that the poly data is a new one and not the
  // copy handed in.
  EXPECT_NE(nullptr,
            vtkBitArray::SafeDownCast(cloud->GetPolyData(0)->GetPointData()->GetScalars()));
}

TEST(ruvoVMELandmarkCloud, OpeningTakesTheNamesInTagOrder)
{
  ruvoAutoPointer<ruvoVMELandmarkCloud> cloud = ruvoVMELandmarkCloud::New();
  cloud->SetNumberOfLandmarks(11);
  vtkPolyData* polydata = cloud->NewPolyData(0);
  for (int i = 0; i < 11; ++i) {
    // Point i lies at (i, 10 i, 0), so the y value read later tells which point a landmark was
    // made from.
    polydata->GetPoints()->SetPoint(i, i, 10.0 * i, 0);
    const std::string name = "LM_NAME_" + std::to_string(i);
    cloud->GetTagArray()->SetTag(name.c_str(), ("n" + std::to_string(i)).c_str(), RUVO_STRING_TAG);
  }
  // Hides point 3. Once opened it is landmark 3, which carries the name n2.
  cloud->SetLandmarkVisibility(polydata, 3, false);
  cloud->SetNumberOfLandmarks(11); // no change: the count stays for Open to reset

  cloud->Open();
  // The tags are taken in text order, where LM_NAME_10 stands between LM_NAME_1 and LM_NAME_2.
  // Landmark 2 is therefore called n10 and landmark 10 is called n9. Only the names shift:
  // landmark 2 still lies at y = 20, the place of point 2.
  const char* expected[] = { "n0", "n1", "n10", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9" };
  ASSERT_EQ(11, cloud->GetNumberOfLandmarks());
  for (int i = 0; i < 11; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(expected[i], cloud->GetLandmarkName(i));
    double xyz[3];
    cloud->GetLandmarkPosition(i, xyz);
    EXPECT_EQ(10.0 * i, xyz[1]); // point i, in that order
  }
  EXPECT_FALSE(cloud->GetVisibility(3, 0));
  EXPECT_TRUE(cloud->GetVisibility(2, 0));
}

TEST(ruvoVMELandmarkCloud, InitializationOpensOnlyUnversionedPointOnlyClouds)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  // The root is initialized first, so that adding a cloud to it initializes the cloud as well,
  // which is the step under test.
  root->Initialize();
  for (bool versioned : { false, true }) {
    SCOPED_TRACE(versioned);
    ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::New();
    cloud->SetData(ruvoTestData::Poly(3).Get(), 0, ruvoVMEGeneric::VME_COPY_DATA);
    cloud->GetTagArray()->SetTag("QZT_VME_LANDMARK_CLOUD_STATE", 1);
    if (versioned) {
      cloud->GetTagArray()->SetTag("RUVO_LMC_VERSION", 2);
    }
    root->AddChild(cloud);
    // Only the cloud without the version tag is opened and gets a landmark for each of its three
    // points. With the tag, the points stay as they are and the count stays 0.
    EXPECT_EQ(versioned ? 0 : 3, cloud->GetNumberOfLandmarks());
    // The state tag goes from 1 to 2 in both cases, whether or not the cloud was opened.
    EXPECT_EQ(2, cloud->GetTagArray()->GetTag("QZT_VME_LANDMARK_CLOUD_STATE")->GetValueAsDouble());
    auto* material = qxaMaterial::SafeDownCast(cloud->GetAttribute("MaterialAttributes"));
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(material,
              ruvoVMEOutputLandmarkCloud::SafeDownCast(cloud->GetOutput())->GetMaterial());
    if (!versioned) {
      // The landmarks joined the initialized cloud and show its material.
      auto* output = ruvoVMEOutputPointSet::SafeDownCast(cloud->GetLandmark(0)->GetOutput());
      // The landmark draws with the cloud's material object itself and has none of its own, so a
      // change to the cloud's material reaches all its landmarks.
      EXPECT_EQ(material, output->GetMaterial());
      EXPECT_EQ(nullptr, cloud->GetLandmark(0)->GetAttribute("MaterialAttributes"));
    }
  }
  // A new cloud gets an (empty) item at the current time.
  ruvoVMELandmarkCloud* fresh = ruvoVMELandmarkCloud::New();
  root->AddChild(fresh);
  ASSERT_NE(nullptr, fresh->GetPolyData(0));
  EXPECT_EQ(0, fresh->GetPolyData(0)->GetNumberOfPoints());
}

TEST(ruvoVMELandmarkCloud, RadiusAndResolutionChangesAreAnnounced)
{
  ruvoAutoPointer<ruvoVMELandmarkCloud> cloud = ruvoVMELandmarkCloud::New();
  EventCounter counter;
  cloud->AddObserver(&counter);
  EXPECT_EQ(1.0, cloud->GetRadius());
  EXPECT_EQ(15, cloud->GetSphereResolution());
  // Setting the values already in place must not raise an event.
  cloud->SetRadius(1.0);
  cloud->SetSphereResolution(15);
  EXPECT_TRUE(counter.ids.empty());
  // The second argument forces the event although the radius stays 1, so the list below starts
  // with two radius events.
  cloud->SetRadius(1.0, true);
  cloud->SetRadius(2.5);
  cloud->SetSphereResolution(8);
  EXPECT_EQ((std::vector<int>{ ruvoVMELandmarkCloud::CLOUD_RADIUS_MODIFIED,
                               ruvoVMELandmarkCloud::CLOUD_RADIUS_MODIFIED,
                               ruvoVMELandmarkCloud::CLOUD_SPHERE_RES }),
            counter.ids);
  EXPECT_NE(ruvoVMELandmarkCloud::CLOUD_RADIUS_MODIFIED, ruvoVMELandmarkCloud::CLOUD_SPHERE_RES);
  EXPECT_EQ(2.5, cloud->GetRadius());
  EXPECT_EQ(8, cloud->GetSphereResolution());

  // The panel's entries write the values, then their ids force the events.
  counter.ids.clear();
  // These events carry no value. The cloud must announce the change even though radius and
  // resolution are the same as before, because a panel entry has already written them by the time
  // its id arrives.
  ruvoEvent radius(cloud.GetPointer(), ruvoVMELandmarkCloud::ID_LM_RADIUS);
  cloud->OnEvent(&radius);
  ruvoEvent resolution(cloud.GetPointer(), ruvoVMELandmarkCloud::ID_LM_SPHERE_RESOLUTION);
  cloud->OnEvent(&resolution);
  EXPECT_EQ((std::vector<int>{ ruvoVMELandmarkCloud::CLOUD_RADIUS_MODIFIED,
                               ruvoVMELandmarkCloud::CLOUD_SPHERE_RES }),
            counter.ids);
  // The ids are compared with plain numbers, so renumbering them by accident makes the test fail.
  EXPECT_EQ(13237, ruvoVMELandmarkCloud::ID_LM_RADIUS);
  EXPECT_EQ(13238, ruvoVMELandmarkCloud::ID_LM_SPHERE_RESOLUTION);
  // The counter is declared after the cloud and so destroyed before it; removing it keeps the
  // cloud from holding a pointer to a dead observer.
  cloud->RemoveObserver(&counter);
}

TEST(ruvoVMELandmarkCloud, PrintoutListsEveryLandmarkWithPositionAndVisibility)
{
  ruvoAutoPointer<ruvoVMELandmarkCloud> cloud = ruvoVMELandmarkCloud::New();
  cloud->AddChild(NewLandmarkAt("A", { 1, 2.5, 3 }));
  ruvoVMELandmark* b = NewLandmarkAt("B", { -4, 0, 0 });
  cloud->AddChild(b);
  b->SetLandmarkVisibility(false, -1);
  std::ostringstream cloudText;
  // One level of indentation appears as two blanks before each line. The landmark below is printed
  // at level 0 and has none.
  cloud->Print(cloudText, 1);
  // The three lines are searched as one text, so they must follow each other directly and in index
  // order.
  EXPECT_NE(std::string::npos,
            cloudText.str().find("  Current Landmarks State:\n"
                                 "  LM: \"A\" (1,2.5,3) Visibility=1\n"
                                 "  LM: \"B\" (-4,0,0) Visibility=0\n"))
    << cloudText.str();
  std::ostringstream landmarkText;
  b->Print(landmarkText, 0);
  EXPECT_NE(std::string::npos,
            landmarkText.str().find("Current Landmark State: (-4, 0, 0) Visibility = 0\n"))
    << landmarkText.str();
}

TEST(ruvoVMELandmarkCloud, PanelsShowTheSphereSettingsAndTheAbsolutePosition)
{
  // The panels need a running GUI, so the test stops here if none can be started.
  ASSERT_TRUE(ruvoTestStartGUI());
  ruvoAutoPointer<ruvoVMELandmarkCloud> cloud = ruvoVMELandmarkCloud::New();
  ruvoVMELandmark* landmark = NewLandmarkAt("A", { 1, 2, 3 });
  cloud->AddChild(landmark);
  ASSERT_NE(nullptr, cloud->CreateGui());
  EXPECT_EQ(cloud.GetPointer(), cloud->GetGuiIfAny()->GetListener());
  ASSERT_NE(nullptr, landmark->CreateGui());
  // Runs while the landmark's panel exists. The test does not read the shown texts; it requires
  // only that the panels can be made, refreshed and deleted.
  landmark->SetTimeStamp(0); // refreshes the texts and the panel
  cloud->DeleteGui();
  landmark->DeleteGui();
}

TEST(ruvoVMELandmarkCloud, CopiesCompareEqualAndRebuildFromTheirLandmarks)
{
  ruvoAutoPointer<ruvoVMELandmarkCloud> cloud = ruvoVMELandmarkCloud::New();
  cloud->AddChild(NewLandmarkAt("A", { 1, 1, 1 }));
  cloud->SetRadius(3.0);
  ruvoAutoPointer<ruvoVMELandmarkCloud> copy = ruvoVMELandmarkCloud::New();
  ASSERT_EQ(0, copy->DeepCopy(cloud));
  EXPECT_EQ(3.0, copy->GetRadius());
  // DeepCopy takes over the settings and the version tag but neither the landmarks nor the items,
  // which come back as landmarks are added.
  EXPECT_EQ(0, copy->GetDataVector()->GetNumberOfItems());
  EXPECT_TRUE(copy->GetTagArray()->IsTagPresent("RUVO_LMC_VERSION"));
  EXPECT_FALSE(copy->Equals(cloud)); // no landmarks yet
  copy->AddChild(NewLandmarkAt("A", { 1, 1, 1 }));
  // The count is 1 and not 2, so the copy did not take over the count of the source along with its
  // settings.
  EXPECT_EQ(1, copy->GetNumberOfLandmarks());

  ruvoAutoPointer<ruvoVMEGeneric> generic = ruvoVMEGeneric::New();
  EXPECT_EQ(1, copy->DeepCopy(generic));
}

// ---------------------------------------------------------------------------
// Storage

namespace {

class LandmarkTestFactory : public ruvoObjectFactory
{
public:
  ruvoObjectMacro(LandmarkTestFactory, ruvoObjectFactory);
  const char* GetDescription() const override { return "Landmark test factory"; }
};

// Turns the typed New() of a class into a plain function returning ruvoObject, the form
// RegisterNewObject is given here.
template<class T>
ruvoObject* Create()
{
  return T::New();
}

void RegisterClasses()
{
  // The initializer of a static local runs once per process, so calling this from every SetUp
  // registers the factory a single time.
  static const bool done = [] {
    auto* factory = LandmarkTestFactory::New();
    factory->RegisterNewObject("ruvoVMEGenericAbstract", "", &Create<ruvoVMEGenericAbstract>);
    ruvoObjectFactory::RegisterFactory(factory);
    return true;
  }();
  (void)done;
}

// A private document folder that is also HOME while the test runs.
class LandmarkStorage : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterClasses();
    // mkdtemp writes the unique name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/ruvoLandmarkCloudTest.XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    m_Folder = pattern;
    const char* home = std::getenv("HOME");
    // Copied into a string because the setenv call below may invalidate the pointer that getenv
    // returned.
    m_OldHome = home != nullptr ? home : "";
    ::setenv("HOME", m_Folder.c_str(), 1);
  }
  void TearDown() override
  {
    ::setenv("HOME", m_OldHome.c_str(), 1);
    std::error_code error;
    // The form with an error code does not throw, so a failed cleanup cannot turn a passing test
    // into a failure.
    std::filesystem::remove_all(m_Folder, error);
  }
  std::string KDX() const { return m_Folder + "/scene.kdx"; }

  std::string m_Folder;
  std::string m_OldHome;
};

using StoragePointer = ruvoObjectPointer<ruvoVMEStorage>;

// Binary mode keeps the bytes unchanged, so the text can be edited and written back without
// altering line ends.
std::string ReadText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST_F(LandmarkStorage, CloudLandmarksAndLinksToThemSurviveTheDocument)
{
  // Declared outside the block because the storage and its nodes are gone when the id is needed
  // for the rewritten link.
  int cloudId = -1;
  {
    StoragePointer storage(ruvoVMEStorage::New());
    storage->SetURL(KDX().c_str());
    ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::New();
    cloud->SetName("cloud");
    storage->GetRoot()->AddChild(cloud);
    cloud->AddChild(NewLandmarkAt("first", { 1, 2, 3 }));
    ruvoVMELandmark* second = NewLandmarkAt("second", { 4, 5, 6 });
    cloud->AddChild(second);
    second->SetLandmarkVisibility(false, 0);
    cloud->SetRadius(2.5);
    cloud->SetSphereResolution(9);
    ruvoVMEGenericAbstract* holder = ruvoVMEGenericAbstract::New();
    holder->SetName("holder");
    storage->GetRoot()->AddChild(holder);
    // The target is a landmark inside the cloud and not a direct child of the root, so the link
    // can be resolved only after the cloud's own children are restored.
    holder->SetLink("target", second);
    cloudId = cloud->GetId();
    ASSERT_EQ(0, storage->Store());
  }
  const std::string document = ReadText(KDX());
  EXPECT_NE(std::string::npos, document.find("LM_SPHERE_RESOLUTION"));
  EXPECT_NE(std::string::npos, document.find("RUVO_LMC_VERSION"));

  // Reads the document from disk on each call, so the same checks serve both forms of the link. An
  // ASSERT in here leaves only this lambda, and the second form is still tried when the first
  // fails.
  auto check = [&](const char* form) {
    SCOPED_TRACE(form);
    StoragePointer storage(ruvoVMEStorage::New());
    storage->SetURL(KDX().c_str());
    storage->SetParserURL(KDX().c_str());
    ASSERT_EQ(0, storage->Restore());
    ruvoVMERoot* root = storage->GetRoot();
    ASSERT_EQ(2, root->GetNumberOfChildren());
    auto* cloud = ruvoVMELandmarkCloud::SafeDownCast(root->GetChild(0));
    ASSERT_NE(nullptr, cloud);
    EXPECT_EQ(2.5, cloud->GetRadius());
    EXPECT_EQ(9, cloud->GetSphereResolution());
    ASSERT_EQ(2, cloud->GetNumberOfLandmarks());
    EXPECT_STREQ("first", cloud->GetLandmarkName(0));
    EXPECT_STREQ("second", cloud->GetLandmarkName(1));
    double xyz[3];
    cloud->GetLandmarkPosition(1, xyz);
    EXPECT_EQ(5.0, xyz[1]);
    EXPECT_FALSE(cloud->GetVisibility(1, 0));
    EXPECT_TRUE(cloud->GetVisibility(0, 0));
    EXPECT_EQ(2, cloud->GetPolyData(0)->GetNumberOfPoints());
    // The link must lead to the landmark of the restored tree, whichever way the document names
    // it.
    EXPECT_EQ(cloud->GetLandmark(1), root->GetChild(1)->GetLink("target"));
  };
  check("link by node id");

  // An older document names the landmark by its cloud and its index.
  const std::regex link(R"re(<Link ([^>]*)NodeId="\d+")re");
  // The first group keeps the attributes in front of NodeId. A link ending in NodeId="7" then ends
  // in the cloud's id followed by NodeSubId="1", the index of the landmark "second".
  std::string older = std::regex_replace(
    document, link, "<Link $1NodeId=\"" + std::to_string(cloudId) + "\" NodeSubId=\"1\"");
  // Makes sure that the pattern matched; otherwise the second check would only repeat the first.
  ASSERT_NE(document, older);
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is read again.
  std::ofstream(KDX(), std::ios::binary | std::ios::trunc) << older;
  check("link by cloud and index");
}

TEST_F(LandmarkStorage, ACloudThatLostALandmarkOpensAgain)
{
  {
    StoragePointer storage(ruvoVMEStorage::New());
    storage->SetURL(KDX().c_str());
    ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::New();
    cloud->SetName("cloud");
    storage->GetRoot()->AddChild(cloud);
    for (const char* name : { "first", "second", "third" }) {
      cloud->AddChild(NewLandmarkAt(name, { 1, 2, 3 }));
    }
    vtkPolyData* polydata = cloud->GetPolyData(0);
    for (int i : { 0, 1, 2 }) {
      ASSERT_EQ(0, cloud->SetVisibility(i, i != 1, 0));
      // Visibility is set on the landmark as well as in the cloud's point data, since setting a
      // pose hides the point in the cloud. Both then say shown, hidden, shown.
      ASSERT_EQ(0, cloud->SetLandmarkVisibility(polydata, i, i != 1));
    }
    // After the removal "second" has index 0 and is hidden, and "third" has index 1 and is shown.
    // The document must store the bits and cells in this shifted form.
    cloud->RemoveChild(cloud->GetLandmark(0));
    ASSERT_EQ(0, storage->Store());
  }
  ruvoTestLog log;
  StoragePointer storage(ruvoVMEStorage::New());
  storage->SetURL(KDX().c_str());
  storage->SetParserURL(KDX().c_str());
  ASSERT_EQ(0, storage->Restore()) << log.Text();
  auto* cloud = ruvoVMELandmarkCloud::SafeDownCast(storage->GetRoot()->GetChild(0));
  ASSERT_NE(nullptr, cloud);
  ASSERT_EQ(2, cloud->GetNumberOfLandmarks());
  EXPECT_STREQ("second", cloud->GetLandmarkName(0));
  EXPECT_FALSE(cloud->GetVisibility(0, 0));
  EXPECT_TRUE(cloud->GetVisibility(1, 0));
  // Only point 1 has a vertex cell, in agreement with the two visibilities above. A cell that kept
  // its old number 2 would lie outside the two points that are left.
  EXPECT_EQ((std::vector<vtkIdType>{ 1 }), VertexPoints(cloud->GetPolyData(0)));
}
