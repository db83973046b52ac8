// Reference systems: the coloured axes and their scale, frames from three
// landmarks (posed clouds and parents included) and the cases that span no
// plane, the origin-only placement, copy and compare, round trips through
// documents on disk (hostile ones too), and the settings panel under the
// display.
#include "ruvoVMERefSys.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "../../Widgets/Testing/ruvoTestEventRecorder.h"
#include "qxaMaterialTestSupport.h"
#include "ruvoAbsLogicManager.h"
#include "ruvoAutoPointer.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoMatrix.h"
#include "ruvoSetLogicManager.h"
#include "ruvoTestLog.h"
#include "ruvoTestLogicManager.h"
#include "ruvoTransform.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMEIconTestSupport.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMELandmark.h"
#include "ruvoVMELandmarkCloud.h"
#include "ruvoVMEOutputSurface.h"
#include "ruvoVMEPolyline.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkMath.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkUnsignedCharArray.h>

#include <wx/button.h>
#include <wx/control.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using RefSys = ruvoVMERefSys;
using Vector = std::array<double, 3>;

// Both fixtures call this from SetUp, so it runs again before each test; whatever is registered
// here has to accept being registered repeatedly in one process.
void RegisterRefSysClasses()
{
  ruvoTestRegisterStorageClasses();
  qxaTestRegisterMaterials();
}

// A parent that records the events that climb to it and answers chooser
// requests with its own choice.
class ruvoTestRefSysParent : public ruvoVMEGroup
{
public:
  ruvoObjectMacro(ruvoTestRefSysParent, ruvoVMEGroup);

  // Events on the upward channel stop here: they are recorded and not handed to ruvoVMEGroup, so
  // nothing above this node hears them. Everything else, a null event included, takes the normal
  // route through the base class.
  void OnEvent(ruvoEventBase* event) override
  {
    if (event == nullptr || event->GetChannel() != MCH_UP) {
      ruvoVMEGroup::OnEvent(event);
      return;
    }
    // The id is recorded before the type test below, so Count also sees upward events that are not
    // ruvoEvent objects.
    Ids.push_back(event->GetId());
    if (ruvoEvent* e = ruvoEvent::SafeDownCast(event); e != nullptr && e->GetId() == VME_CHOOSE) {
      // A request without a string leaves an empty title rather than the title of an earlier
      // request.
      Title = e->GetString() != nullptr ? e->GetString()->GetCStr() : "";
      Filter = e->GetNodeAccept();
      // The answer travels back inside the event itself, so the sender can read it as soon as its
      // call returns. A null Answer stands for a chooser that was closed without a choice.
      e->SetVme(Answer);
    }
  }
  int Count(int id) const { return static_cast<int>(std::count(Ids.begin(), Ids.end(), id)); }

  // Grows for as long as the node lives; a test that counts events clears it just before the step
  // it wants to measure.
  std::vector<int> Ids;
  // A plain pointer without a reference of its own: the test has to keep the node alive while
  // requests can still arrive.
  ruvoVME* Answer = nullptr;
  std::string Title;
  ruvoEvent::NodeAcceptFunction Filter = nullptr;

protected:
  ruvoTestRefSysParent() = default;
};

// Builds a pose that turns by `angle` degrees about `axis` and then moves by `translation`. With
// 90 degrees about z, the local point (2, 0, 0) ends up at translation + (0, 2, 0).
ruvoMatrix Pose(const Vector& translation, double angle = 0, const Vector& axis = { 0, 0, 1 })
{
  ruvoMatrix pose;
  if (angle != 0) {
    ruvoTransform::RotateWXYZ(pose, pose, angle, axis[0], axis[1], axis[2], 1);
  }
  // The position is written after the turn and replaces the translation column as it is, so the
  // translation is not itself rotated.
  ruvoTransform::SetPosition(pose, translation.data());
  pose.Modified();
  return pose;
}

// A cloud of three landmarks at the given cloud-local positions.
ruvoVMELandmarkCloud* NewCloud(ruvoVME* parent,
                               const std::array<Vector, 3>& points,
                               const ruvoMatrix& pose = ruvoMatrix())
{
  // The caller gets a plain pointer and releases nothing: the cloud lives in the tree of `parent`,
  // and the pointer is good only while the cloud stays there.
  ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::New();
  cloud->SetName("cloud");
  // The checks here are EXPECT and not ASSERT because a fatal gtest assertion needs a function
  // that returns void, and this one returns the cloud.
  EXPECT_EQ(0, parent->AddChild(cloud));
  // The pose belongs to the cloud, not to the points, so a landmark's absolute place is the pose
  // applied to its local point. With a cloud moved by (0, 0, 10), the point (1, 2, 3) lies at (1,
  // 2, 13).
  cloud->SetMatrix(pose);
  EXPECT_NE(nullptr, cloud->NewPolyData(0));
  const char* names[3] = { "origin", "point 1", "point 2" };
  for (int i = 0; i < 3; ++i) {
    ruvoVMELandmark* landmark = ruvoVMELandmark::New();
    landmark->SetName(names[i]);
    landmark->SetPoint(points[i][0], points[i][1], points[i][2], 0);
    EXPECT_EQ(0, cloud->AddChild(landmark));
  }
  return cloud;
}

// Relies on the order in which NewCloud adds its landmarks: 0 is the origin, 1 and 2 are the
// points. It leaves the modality alone, so linking by itself does not ask for a placement.
void LinkPlane(RefSys* refSys, ruvoVMELandmarkCloud* cloud)
{
  refSys->SetOriginLink(cloud->GetLandmark(0));
  refSys->SetPoint1Link(cloud->GetLandmark(1));
  refSys->SetPoint2Link(cloud->GetLandmark(2));
}

// Column `c` (3 for the translation) of the node's absolute pose, after
// the node's data was brought up to date.
Vector Column(RefSys* refSys, int c)
{
  // Called only for its side effect: the pose of a linked frame is worked out during the update,
  // and the matrix read below could otherwise still be the previous one.
  refSys->GetOutput()->GetVTKData();
  const double* e = refSys->GetOutput()->GetAbsMatrix()->GetElements();
  // The elements are stored row by row, so a column is found by stepping four at a time. For c = 3
  // these are elements 3, 7 and 11, the translation.
  return { e[c], e[4 + c], e[8 + c] };
}

::testing::AssertionResult Near(const Vector& expected, const Vector& actual, double tolerance)
{
  for (int i = 0; i < 3; ++i) {
    // The comparison is written as a negation so that NaN fails: NaN <= tolerance is false, and
    // the negation turns that into a failure. A tolerance of 0 asks for exact equality.
    if (!(std::abs(expected[i] - actual[i]) <= tolerance)) {
      return ::testing::AssertionFailure()
             << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ") is not ("
             << expected[0] << ", " << expected[1] << ", " << expected[2] << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// Like Column, this brings the node up to date first, so the bounds and colours read from the
// result belong to the current scale. The result is null if the output holds something other than
// poly data.
vtkPolyData* Axes(RefSys* refSys)
{
  return vtkPolyData::SafeDownCast(refSys->GetOutput()->GetVTKData());
}

// Keeps one frame called "frame" under a recording parent. Only the parent is held by a counted
// pointer; the frame is kept alive by the tree, so a test must not remove it and go on using
// m_RefSys.
class VMERefSys : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterRefSysClasses();
    m_Parent = ruvoTestRefSysParent::New();
    m_RefSys = RefSys::New();
    m_RefSys->SetName("frame");
    ASSERT_EQ(0, m_Parent->AddChild(m_RefSys));
  }
  void TearDown() override
  {
    m_RefSys = nullptr;
    m_Parent = nullptr;
  }

  ruvoAutoPointer<ruvoTestRefSysParent> m_Parent;
  RefSys* m_RefSys = nullptr;
  ruvoTestFolder m_Folder;
};

// ---------------------------------------------------------------------------
// Axes

TEST_F(VMERefSys, TypeAndThreeColouredArrowsAlongTheAxes)
{
  EXPECT_STREQ("ruvoVMERefSys", m_RefSys->GetTypeName());
  EXPECT_STREQ("ruvoVMERefSys", RefSys::GetStaticTypeName());
  EXPECT_TRUE(ruvoTestIsIcon15(RefSys::GetIcon()));
  EXPECT_STREQ("ruvoPipeRefSys", m_RefSys->GetVisualPipe().GetCStr());
  EXPECT_NE(nullptr, ruvoVMEOutputSurface::SafeDownCast(m_RefSys->GetOutput()));
  // The list starts with an entry in it, so the empty result below proves that the call clears the
  // list and does not merely leave it alone.
  std::vector<double> times{ 1.0 };
  m_RefSys->GetLocalTimeStamps(times);
  EXPECT_TRUE(times.empty());
  EXPECT_EQ(RefSys::REFSYS_FREE, m_RefSys->GetModality());
  EXPECT_EQ(1.0, m_RefSys->GetScaleFactor());

  vtkPolyData* axes = Axes(m_RefSys);
  ASSERT_NE(nullptr, axes);
  ASSERT_GT(axes->GetNumberOfPoints(), 0);
  // The three arrows are expected to have the same mesh, so the total divides by three; the
  // per-colour counts at the end confirm the equal split.
  EXPECT_EQ(0, axes->GetNumberOfPoints() % 3);
  auto* colours = vtkUnsignedCharArray::SafeDownCast(axes->GetPointData()->GetScalars());
  ASSERT_NE(nullptr, colours);
  EXPECT_STREQ("AXES", colours->GetName());
  ASSERT_EQ(3, colours->GetNumberOfComponents());
  ASSERT_EQ(axes->GetNumberOfPoints(), colours->GetNumberOfTuples());
  // Each point lies on the arrow of its colour: from 0 to 1 along that
  // axis, within the tip's radius off it.
  int perAxis[3] = { 0, 0, 0 };
  for (vtkIdType i = 0; i < axes->GetNumberOfPoints(); ++i) {
    unsigned char c[3];
    colours->GetTypedTuple(i, c);
    // Sorts the point by its first full component: red for x, green for y, and anything left over
    // for z. A black point would also land on z, which is why the next check asks for 255 in the
    // chosen component.
    const int axis = c[0] == 255 ? 0 : (c[1] == 255 ? 1 : 2);
    ASSERT_EQ(255, c[axis]) << i;
    // With one component already known to be 255, a sum of 255 forces the other two to zero, so
    // only pure red, green and blue pass.
    ASSERT_EQ(255, c[0] + c[1] + c[2]) << i;
    ++perAxis[axis];
    double p[3];
    axes->GetPoint(i, p);
    EXPECT_GE(p[axis], -1e-6) << i;
    EXPECT_LE(p[axis], 1 + 1e-6) << i;
    for (int other = 0; other < 3; ++other) {
      if (other != axis) {
        EXPECT_LE(std::abs(p[other]), 0.05 + 1e-6) << i;
      }
    }
  }
  EXPECT_EQ(perAxis[0], perAxis[1]);
  EXPECT_EQ(perAxis[0], perAxis[2]);
  double bounds[6];
  axes->GetBounds(bounds);
  // In VTK bounds the odd entries are the maxima, so 1, 3 and 5 are the tips of the x, y and z
  // arrows.
  EXPECT_NEAR(1.0, bounds[1], 1e-6);
  EXPECT_NEAR(1.0, bounds[3], 1e-6);
  EXPECT_NEAR(1.0, bounds[5], 1e-6);
}

TEST_F(VMERefSys, TheScaleSizesTheArrowsAndRefreshesTheViews)
{
  struct ScaleCase
  {
    double scale;
    // The scale the node should report after the call, which differs from `scale` when the value
    // is refused.
    double held;
  };
  // The order matters, because one node runs through the whole list: NaN and infinity are expected
  // to leave the 0.25 set by the case before them, and the final 3 shows that a refusal does not
  // block later values.
  for (const ScaleCase& c : { ScaleCase{ 2, 2 },
                              ScaleCase{ 0.25, 0.25 },
                              ScaleCase{ std::nan(""), 0.25 },
                              ScaleCase{ HUGE_VAL, 0.25 },
                              ScaleCase{ 3, 3 } }) {
    SCOPED_TRACE(c.scale);
    // Drops the events of the previous case, so the count below covers a single SetScaleFactor
    // call.
    m_Parent->Ids.clear();
    const vtkMTimeType before = m_RefSys->GetMTime();
    m_RefSys->SetScaleFactor(c.scale);
    EXPECT_EQ(c.held, m_RefSys->GetScaleFactor());
    double bounds[6];
    Axes(m_RefSys)->GetBounds(bounds);
    EXPECT_NEAR(c.held, bounds[1], 1e-6);
    EXPECT_NEAR(c.held, bounds[5], 1e-6);
    // A refused value must be silent as well as ignored: no CAMERA_UPDATE climbs to the parent and
    // the modification time stays put. An accepted one sends exactly one.
    const bool taken = std::isfinite(c.scale);
    EXPECT_EQ(taken ? 1 : 0, m_Parent->Count(CAMERA_UPDATE));
    EXPECT_EQ(taken, m_RefSys->GetMTime() > before);
  }
}

// ---------------------------------------------------------------------------
// Frames

TEST_F(VMERefSys, AFrameFromThreeLandmarksHasItsAxesAndOrigin)
{
  struct FrameCase
  {
    const char* name;
    // Given in the cloud's own coordinates, while the expected axes and origin further down are
    // absolute, so cloudPose lies between the two.
    std::array<Vector, 3> points; // origin, point 1, point 2
    ruvoMatrix cloudPose;
    ruvoMatrix parentPose;
    Vector x, y, z, origin; // absolute
  };
  // The expected axes follow one rule: x runs from the origin to point 1, z is x cross (point 2 -
  // origin), and y is z cross x, all of unit length. In "x up z", x is (0, 0, 1) and point 2 lies
  // at (0, 2, 0) from the origin, so z is (-1, 0, 0) and y is (0, 1, 0).
  const FrameCase cases[] = {
    { "the identity",
      { { { 0, 0, 0 }, { 2, 0, 0 }, { 1, 1, 0 } } },
      ruvoMatrix(),
      ruvoMatrix(),
      { 1, 0, 0 },
      { 0, 1, 0 },
      { 0, 0, 1 },
      { 0, 0, 0 } },
    { "x up z, y along y",
      { { { 1, 2, 3 }, { 1, 2, 5 }, { 1, 4, 3 } } },
      ruvoMatrix(),
      ruvoMatrix(),
      { 0, 0, 1 },
      { 0, 1, 0 },
      { -1, 0, 0 },
      { 1, 2, 3 } },
    { "point 2 off square: y stays square to x",
      { { { 0, 0, 0 }, { 3, 0, 0 }, { 7, 2, 0 } } },
      ruvoMatrix(),
      ruvoMatrix(),
      { 1, 0, 0 },
      { 0, 1, 0 },
      { 0, 0, 1 },
      { 0, 0, 0 } },
    { "point 2 below: z turns over",
      { { { 0, 0, 0 }, { 0, 5, 0 }, { 0, 1, -4 } } },
      ruvoMatrix(),
      ruvoMatrix(),
      { 0, 1, 0 },
      { 0, 0, -1 },
      { -1, 0, 0 },
      { 0, 0, 0 } },
    { "a diagonal plane",
      { { { 1, 1, 1 }, { 2, 2, 1 }, { 1, 1, 3 } } },
      ruvoMatrix(),
      ruvoMatrix(),
      { std::sqrt(0.5), std::sqrt(0.5), 0 },
      { 0, 0, 1 },
      { std::sqrt(0.5), -std::sqrt(0.5), 0 },
      { 1, 1, 1 } },
    { "landmarks of a turned and moved cloud, the frame under a moved parent",
      { { { 0, 0, 0 }, { 2, 0, 0 }, { 1, 1, 0 } } },
      Pose({ 10, 20, 30 }, 90, { 0, 0, 1 }),
      Pose({ -4, 0, 1 }, 90, { 1, 0, 0 }),
      { 0, 1, 0 },
      { -1, 0, 0 },
      { 0, 0, 1 },
      { 10, 20, 30 } },
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    ruvoAutoPointer<ruvoVMEGroup> world = ruvoVMEGroup::New();
    ruvoVMELandmarkCloud* cloud = NewCloud(world, c.points, c.cloudPose);
    // The frame sits beside the cloud and not under it, with a parent pose of its own. The
    // expected values leave parentPose out, so the node must compensate for it to land on the
    // landmarks in absolute space.
    ruvoVMEGroup* frameParent = ruvoVMEGroup::New();
    ASSERT_EQ(0, world->AddChild(frameParent));
    frameParent->SetMatrix(c.parentPose);
    RefSys* refSys = RefSys::New();
    ASSERT_EQ(0, frameParent->AddChild(refSys));
    LinkPlane(refSys, cloud);
    refSys->SetModality(RefSys::REFSYS_PLANE);
    // Created after linking but before the first Column call, so the messages checked below come
    // from the update that this call starts.
    ruvoTestLog log;
    EXPECT_TRUE(Near(c.x, Column(refSys, 0), 1e-12));
    EXPECT_TRUE(Near(c.y, Column(refSys, 1), 1e-12));
    EXPECT_TRUE(Near(c.z, Column(refSys, 2), 1e-12));
    EXPECT_TRUE(Near(c.origin, Column(refSys, 3), 1e-12));
    EXPECT_TRUE(log.Contains("Entering InternalUpdate for: "));
    EXPECT_TRUE(log.Contains("originABSPosition abs position\nVector components: ["));
    EXPECT_FALSE(log.Contains("span no plane"));
    world->RemoveAllChildren();
  }
}

TEST_F(VMERefSys, LandmarksThatSpanNoPlaneKeepThePoseAndSayWhy)
{
  struct DegenerateCase
  {
    const char* name;
    std::array<Vector, 3> points;
    // Both the exact text WhyNoPlane returns and the word that must appear in the logged sentence.
    const char* why;
  };
  // Points that coincide are also on one line, yet they must be reported as "coincident", so that
  // test has to come first. The far-out case needs a tolerance: near 1e4 neighbouring doubles are
  // about 1.8e-12 apart, so the offset of 1e-11 survives as a small non-zero value and a
  // comparison with zero would miss it.
  const DegenerateCase cases[] = {
    { "on one line", { { { 0, 0, 0 }, { 1, 0, 0 }, { 3, 0, 0 } } }, "collinear" },
    { "point 2 between", { { { 0, 0, 0 }, { 4, 4, 4 }, { 1, 1, 1 } } }, "collinear" },
    { "nearly on one line, far out",
      { { { 1e4, 1e4, 1e4 }, { 1e4 + 1, 1e4, 1e4 }, { 1e4 + 2, 1e4 + 1e-11, 1e4 } } },
      "collinear" },
    { "point 1 on the origin", { { { 1, 2, 3 }, { 1, 2, 3 }, { 0, 5, 0 } } }, "coincident" },
    { "point 2 on the origin", { { { 1, 2, 3 }, { 4, 2, 3 }, { 1, 2, 3 } } }, "coincident" },
    { "point 2 on point 1", { { { 0, 0, 0 }, { 0, 3, 0 }, { 0, 3, 0 } } }, "coincident" },
    { "all three in one place", { { { 5, 5, 5 }, { 5, 5, 5 }, { 5, 5, 5 } } }, "coincident" },
  };
  // A turned and moved pose, unlike the identity or any frame these points could suggest, so an
  // unwanted placement would show in the comparison.
  const ruvoMatrix before = Pose({ 7, 8, 9 }, 30, { 1, 1, 0 });
  for (const DegenerateCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.why,
                 RefSys::WhyNoPlane(c.points[0].data(), c.points[1].data(), c.points[2].data()));
    ruvoVMELandmarkCloud* cloud = NewCloud(m_Parent, c.points);
    // Sets the pose anew for each case. From the second case on, the node is still in plane
    // modality here and its earlier cloud has already been removed.
    m_RefSys->SetMatrix(before);
    LinkPlane(m_RefSys, cloud);
    m_RefSys->SetModality(RefSys::REFSYS_PLANE);
    ruvoTestLog log;
    // The returned column is not needed; the call makes the node update, and with it try the
    // placement and log its refusal.
    Column(m_RefSys, 0);
    EXPECT_TRUE(m_RefSys->GetTransform()->GetMatrix()->Equals(&before));
    EXPECT_TRUE(log.Contains("The reference system frame keeps its pose: its origin, point 1 and "
                             "point 2 are " +
                             std::string(c.why) + " and span no plane."))
      << log.Text();
    m_Parent->RemoveChild(cloud);
  }

  // The frame of such points has zero columns; the translation is the
  // origin still.
  const double o[3] = { 1, 2, 3 };
  const double p2[3] = { 0, 5, 0 };
  // The origin is passed twice, so point 1 coincides with it and there is no x direction. The
  // function must then give zero columns and not the NaN that dividing by a zero length would
  // produce.
  const ruvoMatrix frame = RefSys::ComputeFrameMatrix(o, o, p2);
  const double* e = frame.GetElements();
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(0, e[4 * row + 0]);
    EXPECT_EQ(0, e[4 * row + 1]);
    EXPECT_EQ(0, e[4 * row + 2]);
    EXPECT_EQ(o[row], e[4 * row + 3]);
  }
  EXPECT_EQ(0, frame.GetTimeStamp());
  // The counter-example: seen from o, the other two points lie at (-1, 3, -3) and (-1, -2, -3),
  // which are not parallel, so no reason is returned. The temporary array lives until the end of
  // the full expression, long enough for the call.
  EXPECT_EQ(nullptr, RefSys::WhyNoPlane(o, p2, std::array<double, 3>{ 0, 0, 0 }.data()));
}

TEST_F(VMERefSys, EachModalityPlacesThePoseOnlyWithTheLinksItNeeds)
{
  // A cloud turned about x: the landmarks' poses carry that turn.
  ruvoVMELandmarkCloud* cloud = NewCloud(
    m_Parent, { { { 1, 0, 0 }, { 1, 3, 0 }, { 0, 0, 0 } } }, Pose({ 3, 5, 6 }, 90, { 1, 0, 0 }));
  const ruvoMatrix start = Pose({ -1, -2, -3 }, 45, { 0, 0, 1 });
  m_RefSys->SetMatrix(start);

  // Free: links or not, the pose stays.
  LinkPlane(m_RefSys, cloud);
  // A tolerance of 0, since a free node must hand back the very numbers it was given.
  EXPECT_TRUE(Near({ -1, -2, -3 }, Column(m_RefSys, 3), 0));

  // The origin alone: a pure translation to the origin's absolute place.
  m_RefSys->SetModality(RefSys::REFSYS_ORIGIN);
  // The origin (1, 0, 0) lies on the axis the cloud turns about, so only the move by (3, 5, 6)
  // counts and gives (4, 5, 6). The unit columns below show that both the cloud's turn and the 45
  // degrees of `start` are dropped.
  EXPECT_TRUE(Near({ 4, 5, 6 }, Column(m_RefSys, 3), 1e-12));
  EXPECT_TRUE(Near({ 1, 0, 0 }, Column(m_RefSys, 0), 0));
  EXPECT_TRUE(Near({ 0, 1, 0 }, Column(m_RefSys, 1), 0));
  EXPECT_TRUE(Near({ 0, 0, 1 }, Column(m_RefSys, 2), 0));

  // The plane without point 2 leaves the pose where it was.
  m_RefSys->SetPoint2Link(nullptr);
  m_RefSys->SetModality(RefSys::REFSYS_PLANE);
  // The pose expected here is the one origin modality left behind, not `start`: an incomplete
  // plane changes nothing and does not go back to an older pose.
  EXPECT_TRUE(Near({ 4, 5, 6 }, Column(m_RefSys, 3), 1e-12));
  EXPECT_TRUE(Near({ 1, 0, 0 }, Column(m_RefSys, 0), 0));
  m_RefSys->SetPoint2Link(cloud->GetLandmark(2));
  // The turn about x sends local (x, y, z) to (x, -z, y), so point 1 lies at (4, 5, 9) and point 2
  // at (3, 5, 6), with the origin at (4, 5, 6). Hence x is (0, 0, 1), z is x cross (-1, 0, 0) =
  // (0, -1, 0), and y is (-1, 0, 0).
  EXPECT_TRUE(Near({ 0, 0, 1 }, Column(m_RefSys, 0), 1e-12));
  EXPECT_TRUE(Near({ -1, 0, 0 }, Column(m_RefSys, 1), 1e-12));
  EXPECT_TRUE(Near({ 0, -1, 0 }, Column(m_RefSys, 2), 1e-12));

  // The pose follows a landmark that moves.
  ASSERT_EQ(0, cloud->SetLandmark(0, 1, 0, 1));
  // The landmark moved to local (1, 0, 1), which the cloud's pose takes to (1, -1, 0) + (3, 5, 6)
  // = (4, 4, 6). No setter of the frame was called in between; reading the column is enough.
  EXPECT_TRUE(Near({ 4, 4, 6 }, Column(m_RefSys, 3), 1e-12));

  // Back to free: the pose stays, and only free placement moves it.
  m_RefSys->SetModality(RefSys::REFSYS_FREE);
  // A value outside the three modalities is expected to be ignored.
  m_RefSys->SetModality(7);
  EXPECT_EQ(RefSys::REFSYS_FREE, m_RefSys->GetModality());
  ASSERT_EQ(0, cloud->SetLandmark(0, 9, 9, 9));
  EXPECT_TRUE(Near({ 4, 4, 6 }, Column(m_RefSys, 3), 1e-12));
  m_RefSys->SetMatrix(start);
  EXPECT_TRUE(Near({ -1, -2, -3 }, Column(m_RefSys, 3), 0));
}

// ---------------------------------------------------------------------------
// Copy and compare

TEST_F(VMERefSys, CopiesTakePoseAndScaleButKeepTheirOwnModality)
{
  ruvoVMELandmarkCloud* cloud = NewCloud(m_Parent, { { { 1, 1, 1 }, { 1, 3, 1 }, { 0, 1, 1 } } });
  LinkPlane(m_RefSys, cloud);
  m_RefSys->SetModality(RefSys::REFSYS_PLANE);
  m_RefSys->SetScaleFactor(2.5);
  // Also brings the source's pose up to date before it is copied below; the copy takes the matrix
  // as it stands at that moment.
  ASSERT_TRUE(Near({ 0, 1, 0 }, Column(m_RefSys, 0), 1e-12));

  RefSys* copy = RefSys::New();
  ASSERT_EQ(0, m_Parent->AddChild(copy));
  ASSERT_EQ(0, copy->DeepCopy(m_RefSys));
  // Because the copy stays free, its pose comes from the copied matrix and is not worked out from
  // the links, although it does take over the links themselves.
  EXPECT_EQ(RefSys::REFSYS_FREE, copy->GetModality());
  EXPECT_EQ(2.5, copy->GetScaleFactor());
  EXPECT_EQ(static_cast<ruvoVME*>(cloud->GetLandmark(1)), copy->GetPoint1Link());
  // Equal, though they differ in Modality.
  EXPECT_TRUE(copy->Equals(m_RefSys));
  EXPECT_TRUE(m_RefSys->Equals(copy));
  EXPECT_TRUE(Near({ 1, 1, 1 }, Column(copy, 3), 1e-12));
  EXPECT_TRUE(Near({ -1, 0, 0 }, Column(copy, 1), 1e-12));
  // The copy serves its own scaled axes.
  double bounds[6];
  Axes(copy)->GetBounds(bounds);
  EXPECT_NEAR(2.5, bounds[1], 1e-6);
  // Each node must own its poly data. If they shared it, giving the copy a scale of 1 below would
  // also shrink the original's arrows.
  EXPECT_NE(Axes(copy), Axes(m_RefSys));
  copy->SetScaleFactor(1);
  Axes(m_RefSys)->GetBounds(bounds);
  EXPECT_NEAR(2.5, bounds[1], 1e-6);

  // Each entry alters one property alone, so a comparison that forgot this property would be
  // caught. The scale differs by only 1e-7, which rules out a loose tolerance.
  const std::vector<std::pair<const char*, std::function<void(RefSys*)>>> changes = {
    { "scale", [](RefSys* r) { r->SetScaleFactor(2.5000001); } },
    { "pose",
      [](RefSys* r) {
        r->SetMatrix(Pose({ 1, 1, 1.5 }));
      } },
    { "origin", [](RefSys* r) { r->SetOriginLink(nullptr); } },
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    // The counted pointer keeps the node alive beyond RemoveChild at the end of the round.
    ruvoAutoPointer<RefSys> other = RefSys::New();
    ASSERT_EQ(0, m_Parent->AddChild(other));
    ASSERT_EQ(0, other->DeepCopy(m_RefSys));
    // Confirms equality before the change, so the inequality afterwards can only come from the
    // change.
    EXPECT_TRUE(other->Equals(m_RefSys));
    change(other);
    EXPECT_FALSE(other->Equals(m_RefSys));
    m_Parent->RemoveChild(other);
  }
}

TEST_F(VMERefSys, CopyFromAnotherTypeFailsAndChangesNothing)
{
  m_RefSys->SetScaleFactor(4);
  ruvoAutoPointer<ruvoVMELandmarkCloud> cloud = ruvoVMELandmarkCloud::New();
  cloud->SetName("not a frame");
  ruvoTestLog log;
  // Both a foreign type and a null source are reported with 1. The name and the scale of 4,
  // neither of them a default, are checked afterwards to show that nothing was copied before the
  // refusal.
  EXPECT_EQ(1, m_RefSys->DeepCopy(cloud));
  EXPECT_EQ(1, m_RefSys->DeepCopy(nullptr));
  EXPECT_TRUE(
    log.Contains("Cannot copy VME of type ruvoVMELandmarkCloud into a VME of type ruvoVMERefSys"));
  EXPECT_STREQ("frame", m_RefSys->GetName());
  EXPECT_EQ(4, m_RefSys->GetScaleFactor());
  EXPECT_FALSE(m_RefSys->Equals(cloud));
}

// ---------------------------------------------------------------------------
// Documents

using StoragePtr = std::unique_ptr<ruvoVMEStorage, void (*)(ruvoVMEStorage*)>;

// Wraps the storage so that Delete is called on it at the end of the scope, on an early ASSERT
// return as well. The lambda captures nothing, which is what lets it convert to the plain function
// pointer in StoragePtr.
StoragePtr NewStorage(const std::string& url)
{
  StoragePtr storage(ruvoVMEStorage::New(), [](ruvoVMEStorage* s) { s->Delete(); });
  storage->SetURL(url.c_str());
  return storage;
}

// Replaces the content of each `key` element, or removes the element when `text` is null. With
// "Modality" and "3", <Modality>1</Modality> becomes <Modality>3</Modality>. Elements with
// attributes or child elements do not match and stay as they are.
std::string WithElement(const std::string& document, const std::string& key, const char* text)
{
  const std::regex element("<" + key + ">[^<]*</" + key + ">");
  return std::regex_replace(
    document, element, text != nullptr ? "<" + key + ">" + text + "</" + key + ">" : "");
}

TEST_F(VMERefSys, ANewNodeStoresItsThreeKeysAfterTheNodes)
{
  const std::string path = m_Folder.File("new.kdx");
  StoragePtr storage = NewStorage(path);
  ASSERT_EQ(0, storage->GetRoot()->AddChild(RefSys::New()));
  ASSERT_EQ(0, storage->Store());
  const std::string document = ruvoTestReadFile(path);
  // Fixes the order of the stored text: the empty child list, the identity pose written row by
  // row, the scale, the modality, and then the end of the node. Free placement is stored as 0.
  // Only the white space between the parts may vary.
  EXPECT_TRUE(std::regex_search(document,
                                std::regex("<Children NumberOfItems=\"0\"/>\\s*"
                                           "<Transform TimeStamp=\"0\">1 0 0 0 \\s*0 1 0 0 \\s*"
                                           "0 0 1 0 \\s*0 0 0 1 \\s*</Transform>\\s*"
                                           "<ScaleFactor>1</ScaleFactor>\\s*"
                                           "<Modality>0</Modality>\\s*</Node>")))
    << document;
}

TEST_F(VMERefSys, RoundTripThroughADocumentRestoredTwice)
{
  const std::string path = m_Folder.File("frames.kdx");
  {
    StoragePtr storage = NewStorage(path);
    ruvoVME* root = storage->GetRoot();
    ruvoVMELandmarkCloud* cloud =
      NewCloud(root, { { { 1, 2, 3 }, { 1, 2, 5 }, { 1, 4, 3 } } }, Pose({ 0, 0, 10 }));
    RefSys* refSys = RefSys::New();
    refSys->SetName("frame");
    ASSERT_EQ(0, root->AddChild(refSys));
    LinkPlane(refSys, cloud);
    refSys->SetModality(RefSys::REFSYS_PLANE);
    refSys->SetScaleFactor(3);
    // Besides checking the pose, this read makes the node work it out, so the document receives
    // the placed frame.
    ASSERT_TRUE(Near({ 1, 2, 13 }, Column(refSys, 3), 1e-12));
    RefSys* free = RefSys::New();
    free->SetName("free");
    ASSERT_EQ(0, root->AddChild(free));
    free->SetMatrix(Pose({ 5, 0, 0 }, 30));
    ASSERT_EQ(0, storage->Store());
  }

  StoragePtr loaded = NewStorage(path);
  // The second restore goes into the storage that is already filled. It must replace the tree, so
  // the count is still three children, and the node pointers are fetched anew because those of the
  // first round belong to the old tree.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(0, loaded->Restore());
    ruvoVME* root = loaded->GetRoot();
    ASSERT_EQ(3, root->GetNumberOfChildren());
    auto* cloud = ruvoVMELandmarkCloud::SafeDownCast(root->GetChild(0));
    RefSys* refSys = RefSys::SafeDownCast(root->GetChild(1));
    RefSys* free = RefSys::SafeDownCast(root->GetChild(2));
    ASSERT_NE(nullptr, cloud);
    ASSERT_NE(nullptr, refSys);
    ASSERT_NE(nullptr, free);
    EXPECT_EQ(RefSys::REFSYS_PLANE, refSys->GetModality());
    EXPECT_EQ(3, refSys->GetScaleFactor());
    // The link must lead to the landmark in the restored cloud, so references between nodes have
    // been resolved within the loaded tree.
    EXPECT_EQ(static_cast<ruvoVME*>(cloud->GetLandmark(0)), refSys->GetOriginLink());
    EXPECT_EQ(static_cast<ruvoVME*>(cloud->GetLandmark(2)), refSys->GetPoint2Link());
    // Arrows three units long, the frame on the landmarks.
    double bounds[6];
    Axes(refSys)->GetBounds(bounds);
    EXPECT_NEAR(3, bounds[1], 1e-6);
    EXPECT_TRUE(Near({ 0, 0, 1 }, Column(refSys, 0), 1e-12));
    EXPECT_TRUE(Near({ -1, 0, 0 }, Column(refSys, 2), 1e-12));
    EXPECT_TRUE(Near({ 1, 2, 13 }, Column(refSys, 3), 1e-12));
    EXPECT_TRUE(Near({ 5, 0, 0 }, Column(free, 3), 1e-12));
    EXPECT_NEAR(std::cos(vtkMath::RadiansFromDegrees(30.0)), Column(free, 0)[0], 1e-12);
    EXPECT_EQ(1, free->GetScaleFactor());
    // The material is attached and shown by the output.
    auto* material = qxaMaterial::SafeDownCast(refSys->GetAttribute("MaterialAttributes"));
    ASSERT_NE(nullptr, material);
    auto* output = ruvoVMEOutputSurface::SafeDownCast(refSys->GetOutput());
    // The same object is expected, not an equal one, so a change to the attribute shows in what
    // the output displays.
    EXPECT_EQ(material, output->GetMaterial());
  }
}

TEST_F(VMERefSys, HostileDocumentsKeepSaneSettings)
{
  const std::string path = m_Folder.File("plain.kdx");
  {
    StoragePtr storage = NewStorage(path);
    RefSys* refSys = RefSys::New();
    ASSERT_EQ(0, storage->GetRoot()->AddChild(refSys));
    refSys->SetScaleFactor(2);
    // No origin is linked, so the modality is stored without anything to act on; only the setting
    // itself is of interest here.
    refSys->SetModality(RefSys::REFSYS_ORIGIN);
    ASSERT_EQ(0, storage->Store());
  }
  const std::string plain = ruvoTestReadFile(path);

  struct DocumentCase
  {
    const char* name;
    // Pairs of element name and new text, applied one after the other; a null text removes the
    // element.
    std::vector<std::pair<const char*, const char*>> edits;
    double scale;
    int modality;
  };
  // A bad value falls back to its own default, 1 for the scale and free for the modality, without
  // touching the other setting or failing the restore. A bad scale therefore still comes with
  // origin modality, and a bad modality with a scale of 2.
  const DocumentCase cases[] = {
    { "as stored", {}, 2, RefSys::REFSYS_ORIGIN },
    { "a scale that is not a number", { { "ScaleFactor", "nan" } }, 1, RefSys::REFSYS_ORIGIN },
    { "an endless scale", { { "ScaleFactor", "-inf" } }, 1, RefSys::REFSYS_ORIGIN },
    { "a modality beyond the plane", { { "Modality", "3" } }, 2, RefSys::REFSYS_FREE },
    { "a negative modality", { { "Modality", "-1" } }, 2, RefSys::REFSYS_FREE },
    { "a modality outside the int range", { { "Modality", "1e12" } }, 2, RefSys::REFSYS_FREE },
    { "missing keys", { { "ScaleFactor", nullptr }, { "Modality", nullptr } }, 1, 0 },
  };
  for (const DocumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from the stored text, so edits do not pile up from one case to the
    // next.
    std::string edited = plain;
    for (const auto& [key, text] : c.edits) {
      edited = WithElement(edited, key, text);
    }
    ruvoTestWriteFile(path, edited);
    StoragePtr loaded = NewStorage(path);
    ruvoTestLog log;
    ASSERT_EQ(0, loaded->Restore());
    RefSys* restored = RefSys::SafeDownCast(loaded->GetRoot()->GetChild(0));
    ASSERT_NE(nullptr, restored);
    EXPECT_EQ(c.scale, restored->GetScaleFactor());
    EXPECT_EQ(c.modality, restored->GetModality());
    double bounds[6];
    // The arrows are measured too, since a getter could report a sane scale while the geometry was
    // built from the bad one.
    Axes(restored)->GetBounds(bounds);
    EXPECT_NEAR(c.scale, bounds[1], 1e-6);
  }

  // Without its pose the node is refused.
  const std::string poseless = std::regex_replace(
    plain, std::regex("<Transform[^>]*>[^<]*</Transform>(\\s*<ScaleFactor>)"), "$1");
  // Guards the check that follows: if the pattern matched nothing, the document would be intact.
  // The pattern takes only the Transform directly in front of ScaleFactor, so a pose stored by
  // another node stays.
  ASSERT_NE(plain, poseless);
  ruvoTestWriteFile(path, poseless);
  StoragePtr loaded = NewStorage(path);
  ruvoTestLog log;
  EXPECT_NE(0, loaded->Restore());
}

// ---------------------------------------------------------------------------
// Panel

class VMERefSysPanel : public ::testing::Test
{
protected:
  // The log and the manager are made before any node, so they are in place for whatever the nodes
  // report. The panel comes last, and what the setup itself caused is cleared at the end so that
  // the tests count from zero.
  void SetUp() override
  {
    ASSERT_TRUE(ruvoTestStartWidgets());
    RegisterRefSysClasses();
    m_Log = std::make_unique<ruvoTestLog>();
    m_Manager = std::make_unique<ruvoTestLogicManager>();
    m_Parent = ruvoTestRefSysParent::New();
    m_Cloud = NewCloud(m_Parent, { { { 1, 2, 3 }, { 1, 2, 5 }, { 1, 4, 3 } } });
    m_RefSys = RefSys::New();
    m_RefSys->SetName("frame");
    ASSERT_EQ(0, m_Parent->AddChild(m_RefSys));
    m_RefSys->SetMatrix(Pose({ -5, 0, 0 }));
    ASSERT_NE(nullptr, m_RefSys->GetGui());
    auto buttons = ruvoTestFindWidgets<wxButton>(m_RefSys->GetGui());
    // The print button, then the three landmark buttons.
    ASSERT_GE(buttons.size(), 3u);
    // The buttons are told apart by their order alone, counted from the end, so a button added
    // after them in the panel would shift all three. The label checks below guard against that.
    m_Buttons.assign(buttons.end() - 3, buttons.end());
    EXPECT_EQ("Origin", m_Buttons[0]->GetLabel());
    EXPECT_EQ("Point 2", m_Buttons[2]->GetLabel());
    auto radios = ruvoTestFindWidgets<wxRadioBox>(m_RefSys->GetGui());
    ASSERT_EQ(1u, radios.size());
    m_Modality = radios[0];
    auto entries = ruvoTestFindWidgets<wxTextCtrl>(m_RefSys->GetGui());
    ASSERT_EQ(2u, entries.size()); // the name, then "Scale"
    m_Scale = entries[1];
    m_Manager->Modified.clear();
    m_Manager->CameraUpdates = 0;
  }
  // The nodes are released first, then pending GUI events get their turn, and only then does the
  // manager go, so it is still there for events caused by the release.
  void TearDown() override
  {
    m_RefSys = nullptr;
    m_Parent = nullptr;
    ruvoTestYield();
    m_Manager.reset();
  }

  // In wxWidgets SetSelection changes the control without sending an event, so the command a
  // user's click would send is sent by hand.
  void Choose(int modality)
  {
    m_Modality->SetSelection(modality);
    ruvoTestSendCommand(m_Modality, wxEVT_RADIOBOX, modality);
  }
  // Plays a button press: the node receives the id as if from its own panel, asks for a node with
  // VME_CHOOSE, and the parent replies with `answer`. The sender matters, as the same id from
  // another source is ignored.
  void Click(int id, ruvoVME* answer)
  {
    m_Parent->Answer = answer;
    ruvoEvent click(m_RefSys->GetGui(), id);
    m_RefSys->OnEvent(&click);
  }
  ::testing::AssertionResult Enabled(bool origin, bool point1, bool point2)
  {
    const bool expected[3] = { origin, point1, point2 };
    for (int i = 0; i < 3; ++i) {
      if (m_Buttons[i]->IsEnabled() != expected[i]) {
        return ::testing::AssertionFailure()
               << "button " << i << " is " << (expected[i] ? "disabled" : "enabled");
      }
    }
    return ::testing::AssertionSuccess();
  }

  std::unique_ptr<ruvoTestLog> m_Log;
  std::unique_ptr<ruvoTestLogicManager> m_Manager;
  ruvoAutoPointer<ruvoTestRefSysParent> m_Parent;
  ruvoVMELandmarkCloud* m_Cloud = nullptr;
  RefSys* m_RefSys = nullptr;
  std::vector<wxButton*> m_Buttons;
  wxRadioBox* m_Modality = nullptr;
  wxTextCtrl* m_Scale = nullptr;
};

TEST_F(VMERefSysPanel, ModalityEnablesTheButtonsItNeedsAndPlacesThePose)
{
  EXPECT_EQ(3u, m_Modality->GetCount());
  EXPECT_EQ("Select Plane", m_Modality->GetString(2));
  EXPECT_EQ(0, m_Modality->GetSelection());
  EXPECT_TRUE(ruvoTestShowsLabel(m_RefSys->GetGui(), "None"));
  // No link yet: every button waits for a modality that uses it.
  EXPECT_TRUE(Enabled(false, false, false));

  Choose(RefSys::REFSYS_ORIGIN);
  EXPECT_EQ(RefSys::REFSYS_ORIGIN, m_RefSys->GetModality());
  EXPECT_TRUE(Enabled(true, false, false));
  // Exactly one entry: a single choice reports the node once and refreshes the camera once.
  EXPECT_EQ(std::vector<ruvoVME*>{ m_RefSys }, m_Manager->Modified);
  EXPECT_EQ(1, m_Manager->CameraUpdates);

  Click(RefSys::ID_ORIGIN, m_Cloud->GetLandmark(0));
  EXPECT_EQ("Choose vme", m_Parent->Title);
  EXPECT_EQ(&RefSys::AcceptLandmark, m_Parent->Filter);
  EXPECT_EQ(static_cast<ruvoVME*>(m_Cloud->GetLandmark(0)), m_RefSys->GetOriginLink());
  EXPECT_TRUE(ruvoTestShowsLabel(m_RefSys->GetGui(), "origin"));
  EXPECT_EQ(1, m_Cloud->GetLandmark(0)->GetNumberOfBackLinks());
  // The frame leaves the (-5, 0, 0) of the setup for the landmark's place; the cloud has no pose
  // of its own, so local and absolute coordinates agree.
  EXPECT_TRUE(Near({ 1, 2, 3 }, Column(m_RefSys, 3), 1e-12));

  Choose(RefSys::REFSYS_PLANE);
  EXPECT_TRUE(Enabled(true, true, true));
  Click(RefSys::ID_POINT1, m_Cloud->GetLandmark(1));
  Click(RefSys::ID_POINT2, m_Cloud->GetLandmark(2));
  EXPECT_TRUE(ruvoTestShowsLabel(m_RefSys->GetGui(), "point 1"));
  EXPECT_TRUE(ruvoTestShowsLabel(m_RefSys->GetGui(), "point 2"));
  EXPECT_TRUE(Near({ 0, 0, 1 }, Column(m_RefSys, 0), 1e-12));
  EXPECT_EQ(1, m_Cloud->GetLandmark(2)->GetNumberOfBackLinks());

  // Free: the links become optional and the pose stays.
  Choose(RefSys::REFSYS_FREE);
  EXPECT_TRUE(Enabled(false, false, false));
  // Only the registration at the landmark is given up here. The links themselves stay, as the
  // rebuilt panel at the end shows by enabling all three buttons.
  EXPECT_EQ(0, m_Cloud->GetLandmark(0)->GetNumberOfBackLinks());
  EXPECT_EQ(0, m_Cloud->GetLandmark(2)->GetNumberOfBackLinks());
  EXPECT_TRUE(Near({ 1, 2, 3 }, Column(m_RefSys, 3), 1e-12));
  EXPECT_TRUE(Near({ 0, 0, 1 }, Column(m_RefSys, 0), 1e-12));
  // The test made three choices and three button presses, and the total must still be three.
  EXPECT_EQ(3, m_Manager->CameraUpdates);

  // A panel made again enables the buttons whose links resolve.
  m_RefSys->DeleteGui();
  ASSERT_NE(nullptr, m_RefSys->GetGui());
  auto buttons = ruvoTestFindWidgets<wxButton>(m_RefSys->GetGui());
  // The earlier buttons belonged to the deleted panel, so the pointers have to be collected again
  // before Enabled may use them.
  m_Buttons.assign(buttons.end() - 3, buttons.end());
  EXPECT_TRUE(Enabled(true, true, true));
}

TEST_F(VMERefSysPanel, TheChooserKeepsTheLinkWithoutALandmark)
{
  Choose(RefSys::REFSYS_ORIGIN);
  Click(RefSys::ID_ORIGIN, m_Cloud->GetLandmark(1));
  // No answer, a node that is no landmark, the id from elsewhere.
  Click(RefSys::ID_ORIGIN, nullptr);
  Click(RefSys::ID_ORIGIN, m_Cloud);
  // A valid landmark is offered, so if the stray event below were handled after all, the link
  // would move to "point 2" and be noticed.
  m_Parent->Answer = m_Cloud->GetLandmark(2);
  ruvoEvent stray(nullptr, RefSys::ID_ORIGIN);
  m_RefSys->OnEvent(&stray);
  // Three presses, three requests: the stray event did not even open the chooser.
  EXPECT_EQ(3, m_Parent->Count(VME_CHOOSE));
  EXPECT_EQ(static_cast<ruvoVME*>(m_Cloud->GetLandmark(1)), m_RefSys->GetOriginLink());
  EXPECT_TRUE(ruvoTestShowsLabel(m_RefSys->GetGui(), "point 1"));
  EXPECT_FALSE(RefSys::AcceptLandmark(m_Cloud));
  EXPECT_FALSE(RefSys::AcceptLandmark(nullptr));
}

TEST_F(VMERefSysPanel, TheScaleEntrySizesTheArrows)
{
  m_Parent->Ids.clear();
  ruvoTestCommitText(m_Scale, "2");
  EXPECT_EQ(2, m_RefSys->GetScaleFactor());
  double bounds[6];
  Axes(m_RefSys)->GetBounds(bounds);
  EXPECT_NEAR(2, bounds[3], 1e-6);
  EXPECT_EQ(1, m_Parent->Count(CAMERA_UPDATE));
  // Set elsewhere, the entry follows.
  m_RefSys->SetScaleFactor(0.5);
  // The entry is updated by the setter, in the opposite direction to the commit above, so panel
  // and node cannot drift apart.
  EXPECT_EQ("0.5", m_Scale->GetValue());
}

} // namespace
