// Wrapped meter nodes: manual paths through middle points (plain nodes and
// landmarks), the threshold event, automated paths around a sphere and a
// cylinder against the analytic shortest way round, straight segments that
// miss the obstacle, posed meters and obstacles, VTK's warning switch and
// the output's texts.
#include "ruvoVMEWrappedMeterTestSupport.h"

#include "qxaMaterial.h"
#include "qxaMeter.h"
#include "ruvoEvent.h"
#include "ruvoMatrix.h"
#include "ruvoTestLog.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMELandmark.h"
#include "ruvoVMELandmarkCloud.h"
#include "ruvoVMESurface.h"

#include <vtkObject.h>
#include <vtkSphereSource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace wrappedMeterTest;

const double kPi = std::acos(-1.0);

// The shortest way from s to e around a circle of radius r about c in the
// plane of the three points, on the near side (the smaller angle) or the
// far side.
double WayRound(const Point& s, const Point& e, const Point& c, double r, bool farSide)
{
  // The path is two tangents and an arc: from a distance d a tangent is sqrt(d * d - r * r) long
  // and touches the circle acos(r / d) round from the line to the centre. For s (-30, 0, 0), e
  // (30, 0, 0), c (0, 5, 0) and r 10, ds and de are 30.41 and the tangents add up to 57.45. The
  // arc is 0.34 rad on the near side or 1.00 rad on the far side, which gives 60.84 or 67.45.
  const double cs[3] = { s.x - c.x, s.y - c.y, s.z - c.z };
  const double ce[3] = { e.x - c.x, e.y - c.y, e.z - c.z };
  const double ds = std::sqrt(cs[0] * cs[0] + cs[1] * cs[1] + cs[2] * cs[2]);
  const double de = std::sqrt(ce[0] * ce[0] + ce[1] * ce[1] + ce[2] * ce[2]);
  // Both ends must lie outside the circle: with ds below r, acos(r / ds) is NaN and a comparison
  // with the result cannot pass.
  double angle = std::acos((cs[0] * ce[0] + cs[1] * ce[1] + cs[2] * ce[2]) / (ds * de));
  if (farSide) {
    // acos gives the smaller angle, between 0 and pi, so the far side is the rest of the full
    // turn. With the centre on the segment the angle is pi and both sides agree.
    angle = 2 * kPi - angle;
  }
  // A negative arc on the near side would mean that the straight segment clears the circle, so the
  // formula holds only where the obstacle is in the way.
  const double arc = angle - std::acos(r / ds) - std::acos(r / de);
  return std::sqrt(ds * ds - r * r) + std::sqrt(de * de - r * r) + r * arc;
}

// How far the sweep can leave a tangent point off: the searches come back in
// steps of 5 at the end of a ray at least three times the distance from the
// end point to the centre, so the ray found is within that angle of the
// tangent; the length is off by at most about the radius times that angle
// at each end.
double SweepTolerance(const Point& s, const Point& e, const Point& c, double r)
{
  auto angle = [&c](const Point& p) {
    const double d =
      std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) + (p.z - c.z) * (p.z - c.z));
    // At a distance of 30.41 this is 5 / 91.2 = 0.055 rad, or 0.55 for one end at radius 10 and
    // 1.10 for both. The near and far ways differ by 6.6 there, so a path on the wrong side still
    // fails.
    return 5.0 / (3.0 * d);
  };
  return r * (angle(s) + angle(e));
}

// ---------------------------------------------------------------------------
// Manual paths

TEST_F(VMEWrappedMeter, ManualPathsThroughMiddlePoints)
{
  const struct
  {
    const char* what;
    std::vector<Point> middle;
    int measureType;
    double initMeasure;
    // Three sides of a square of 10 make 30, and the relative case takes its initial measure of 5
    // off, leaving 25. The point off the plane gives two legs of sqrt(5 * 5 + 12 * 12) = 13.
    double distance;
    // A path with n middle points has n + 1 lines, but the bare segment has 2 rather than 1.
    int cells;
  } cases[] = {
    { "no middle points", {}, 0, 0, 10, 2 },
    { "two middle points", { { 0, 10, 0 }, { 10, 10, 0 } }, 0, 0, 30, 3 },
    { "relative", { { 0, 10, 0 }, { 10, 10, 0 } }, 1, 5, 25, 3 },
    { "one point off the plane", { { 5, 0, 12 } }, 0, 0, 26, 2 },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new meter for each case keeps the middle points of an earlier case out of the path.
    ruvoVMEWrappedMeter* meter = ruvoVMEWrappedMeter::New();
    ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(meter));
    meter->SetMeterLink("StartVME", At({ 0, 0, 0 }, "start"));
    meter->SetMeterLink("EndVME1", At({ 10, 0, 0 }, "end"));
    int i = 0;
    for (const Point& p : c.middle) {
      const std::string name = "m" + std::to_string(i++);
      meter->SetMeterLink(name.c_str(), At(p, name.c_str()));
    }
    meter->GetMeterAttributes()->m_MeasureType = c.measureType;
    meter->GetMeterAttributes()->m_InitMeasure = c.initMeasure;
    meter->GetOutput()->Update();
    meter->GetOutput()->GetVTKData();
    EXPECT_NEAR(c.distance, meter->GetDistance(), 1e-12);
    vtkPolyData* path = meter->GetPolylineData();
    EXPECT_EQ(c.cells, path->GetNumberOfCells());
    ASSERT_EQ(static_cast<int>(c.middle.size()), meter->GetNumberOfMiddlePoints());
    for (std::size_t k = 0; k < c.middle.size(); ++k) {
      EXPECT_EQ(c.middle[k].z, meter->GetMiddlePoint(static_cast<int>(k))[2]);
    }
    // An index equal to the count is already out of range and gives null instead of the last
    // point.
    EXPECT_EQ(nullptr, meter->GetMiddlePoint(static_cast<int>(c.middle.size())));
    if (c.middle.empty()) {
      // The second line is the zero-length one at the start.
      double a[3], b[3];
      path->GetCell(1)->GetPoints()->GetPoint(0, a);
      path->GetCell(1)->GetPoints()->GetPoint(1, b);
      EXPECT_EQ(0.0, Length(a, b));
      EXPECT_EQ(0.0, a[0]);
    }
  }
}

TEST_F(VMEWrappedMeter, ManualPathIsDrawnInTheMeterFrame)
{
  Ends({ 0, 0, 0 }, { 10, 0, 0 });
  m_Meter->SetMeterLink("m", At({ 5, 5, 0 }, "m"));
  // The pose changes the frame the polyline is expressed in, not the nodes, which hang under the
  // root. The length therefore stays 2 * sqrt(50) = 14.14.
  m_Meter->SetPose(100, 0, 0, 0, 0, 90);
  Measure();
  EXPECT_NEAR(2 * std::sqrt(50.0), m_Meter->GetDistance(), 1e-9);
  // World (5, 5, 0) seen from a frame at (100, 0, 0) turned 90 degrees about z.
  double p[3];
  // Point 1 of the polyline is the middle point. (5, 5, 0) less (100, 0, 0) is (-95, 5, 0), and
  // turning back by 90 degrees takes (x, y) to (y, -x), hence (5, 95).
  m_Meter->GetPolylineData()->GetPoint(1, p);
  EXPECT_NEAR(5, p[0], 1e-9);
  EXPECT_NEAR(95, p[1], 1e-9);
}

TEST_F(VMEWrappedMeter, ManualMiddlePointOfALandmarkCloudIsTakenWhereTheCloudLies)
{
  Ends({ 0, 0, 0 }, { 20, 0, 0 });
  // A cloud middle point is named as the cloud's landmark it stands for.
  ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::New();
  cloud->SetName("L1");
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(cloud));
  // Two landmarks, with the wanted one second, so that the choice has to go by name and not by
  // taking the first.
  for (const char* name : { "L0", "L1" }) {
    ruvoVMELandmark* landmark = ruvoVMELandmark::New();
    landmark->SetName(name);
    ASSERT_EQ(0, cloud->AddChild(landmark));
  }
  ASSERT_EQ(0, cloud->SetLandmark(1, 0, 10, 0));
  // The cloud turned 90 degrees about z and moved by (10, 0, 0): its landmark
  // (0, 10, 0) is turned onto (-10, 0, 0), then moved to (0, 0, 0).
  cloud->SetPose(10, 0, 0, 0, 0, 90);
  m_Meter->SetMeterLink("L1", cloud);
  Measure();
  ASSERT_EQ(1, m_Meter->GetNumberOfMiddlePoints());
  // The coordinates decide here, not the length: the cloud's own position (10, 0, 0) would also
  // give 10 + 10 = 20, just as the right point, which falls on the start, gives 0 + 20.
  EXPECT_NEAR(0, m_Meter->GetMiddlePoint(0)[0], 1e-9);
  EXPECT_NEAR(0, m_Meter->GetMiddlePoint(0)[1], 1e-9);
  EXPECT_NEAR(20, m_Meter->GetDistance(), 1e-9);
}

// Each case leaves the links and the middle-point names in a state that gives no path. The meter
// must then answer with -1 and an empty polyline, and still send one output event, so an observer
// hears of the failure too.
TEST_F(VMEWrappedMeter, ManualPathThatCannotBeMadeIsMinusOne)
{
  const struct
  {
    const char* what;
    std::function<void(ruvoVMEWrappedMeter*)> setUp;
  } cases[] = {
    { "no end",
      [this](ruvoVMEWrappedMeter* m) {
        m->SetMeterLink("StartVME", At({ 0, 0, 0 }, "s"));
      } },
    { "a middle-point name without a link",
      [this](ruvoVMEWrappedMeter* m) {
        m->SetMeterLink("StartVME", At({ 0, 0, 0 }, "s"));
        m->SetMeterLink("EndVME1", At({ 1, 0, 0 }, "e"));
        m->SetMeterLink("p", At({ 1, 1, 0 }, "p"));
        // Removing the link leaves the name that SetMeterLink listed as a middle point, so the
        // list now names something that cannot be found.
        m->RemoveLink("p");
      } },
    { "a link that is no middle point",
      [this](ruvoVMEWrappedMeter* m) {
        m->SetMeterLink("StartVME", At({ 0, 0, 0 }, "s"));
        m->SetMeterLink("EndVME1", At({ 1, 0, 0 }, "e"));
        // The reverse mismatch: SetLink adds a link without listing its name as a middle point.
        m->SetLink("stray", At({ 1, 1, 0 }, "stray"));
      } },
    { "a landmark name the cloud lacks",
      [this](ruvoVMEWrappedMeter* m) {
        m->SetMeterLink("StartVME", At({ 0, 0, 0 }, "s"));
        m->SetMeterLink("EndVME1", At({ 1, 0, 0 }, "e"));
        ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::New();
        // The cloud gets no landmarks at all, so looking up the link's name in it finds nothing.
        cloud->SetName("missing");
        m_Storage->GetRoot()->AddChild(cloud);
        m->SetMeterLink("missing", cloud);
      } },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ruvoVMEWrappedMeter* meter = ruvoVMEWrappedMeter::New();
    ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(meter));
    EventCounter events;
    events.SetSender(meter);
    // The counter is attached before the links are set, so the single event expected below covers
    // the set-up as well as the update.
    meter->AddObserver(&events);
    c.setUp(meter);
    meter->GetOutput()->Update();
    meter->GetOutput()->GetVTKData();
    EXPECT_EQ(-1.0, meter->GetDistance());
    EXPECT_EQ(0, meter->GetPolylineData()->GetNumberOfCells());
    EXPECT_EQ(1, events.Count(VME_OUTPUT_DATA_UPDATE));
    // The counter lives on the stack while the meter stays in the tree until TearDown, so it has
    // to be taken off before the loop body ends.
    meter->RemoveObserver(&events);
  }
}

// The event is sent when the length reaches the initial measure raised by the percentage, here 20
// * 1.50 = 30. Reaching it exactly is enough, while 29.9 is not.
TEST_F(VMEWrappedMeter, ThresholdEventOfTheManualPath)
{
  const struct
  {
    const char* what;
    double endY;
    // A relative measure is compared after the initial measure is taken off: 30 - 20 = 10 stays
    // far below the threshold of 30.
    int measureType;
    int generate;
    int events;
  } cases[] = {
    { "reaches the threshold", 0, 0, 1, 1 },
    { "just below", 0.1, 0, 1, 0 },
    { "event off", 0, 0, 0, 0 },
    { "relative measure", 0, 1, 1, 0 },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ruvoVMEWrappedMeter* meter = ruvoVMEWrappedMeter::New();
    ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(meter));
    EventCounter events;
    events.SetSender(meter);
    meter->AddObserver(&events);
    meter->SetMeterLink("StartVME", At({ 0, 0, 0 }, "s"));
    meter->SetMeterLink("a", At({ 0, 10, 0 }, "a"));
    meter->SetMeterLink("b", At({ 10, 10, 0 }, "b"));
    // 10 + 10 + (10 - endY): 30, or 29.9.
    meter->SetMeterLink("EndVME1", At({ 10, c.endY, 0 }, "e"));
    qxaMeter* s = meter->GetMeterAttributes();
    s->m_MeasureType = c.measureType;
    s->m_GenerateEvent = c.generate;
    s->m_InitMeasure = 20;
    // The fraction matters: 50.7 is cut to 50, as checked below. Uncut it would put the threshold
    // at 30.14, and the first case, with a length of 30, would send nothing.
    s->m_DeltaPercent = 50.7;
    meter->GetOutput()->Update();
    meter->GetOutput()->GetVTKData();
    EXPECT_EQ(c.events, events.Count(ruvoVMEWrappedMeter::LENGTH_THRESHOLD_EVENT));
    // The flag follows m_GenerateEvent, not the outcome: it is 1 in the case just below the
    // threshold too, where no event was sent.
    EXPECT_EQ(c.generate, s->m_ThresholdEvent);
    EXPECT_EQ(50, s->m_DeltaPercent);
    meter->RemoveObserver(&events);
  }
}

// A meter mode other than 0, or a wrap mode outside 0 to 2, makes an update do nothing: distance,
// polyline and event count must all stay as they were.
TEST_F(VMEWrappedMeter, OtherMeterModesAndWrapModesKeepThePreviousPath)
{
  Ends({ 0, 0, 0 }, { 10, 0, 0 });
  // This manual path of length 10 is the one the cases below must leave alone.
  Measure();
  ASSERT_EQ(10, m_Meter->GetDistance());
  const struct
  {
    const char* what;
    int meterMode;
    int wrapMode;
  } cases[] = { { "meter mode 1", 1, 0 },
                { "meter mode 2", 2, 0 },
                { "wrap mode 3", 0, 3 },
                { "wrap mode -1", 0, -1 } };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Settings()->m_MeterMode = c.meterMode;
    m_Meter->SetWrapMode(c.wrapMode);
    // Moving the end makes a recomputation visible, as it would give 50 instead of 10.
    m_Meter->GetLink("EndVME1")->SetPose(50, 0, 0, 0, 0, 0);
    // Cleared after the changes above, so that only events of the measurement itself are counted.
    m_Events.Clear();
    Measure();
    EXPECT_EQ(10, m_Meter->GetDistance());
    EXPECT_EQ(2, m_Meter->GetPolylineData()->GetNumberOfCells());
    EXPECT_EQ(0, m_Events.Count(VME_OUTPUT_DATA_UPDATE));
    // The end and the modes are put back without measuring again, so the path kept for the next
    // case is still the first one.
    m_Meter->GetLink("EndVME1")->SetPose(10, 0, 0, 0, 0, 0);
    Settings()->m_MeterMode = 0;
    m_Meter->SetWrapMode(0);
  }
}

// ---------------------------------------------------------------------------
// Automated paths

TEST_F(VMEWrappedMeter, AutomatedPathAroundASphereIsTheShortestWayRound)
{
  // The segment is 60 long. For a sphere of radius 10 about (0, 5, 0) the expected lengths are
  // 67.45 on the far side and 60.84 on the near side, and the tolerance is 1.10.
  const Point s{ -30, 0, 0 }, e{ 30, 0, 0 };
  const struct
  {
    const char* what;
    Point center;
    int side;
    // The last case does not depend on this flag: with the centre on the segment both ways round
    // are 63.37 long.
    bool farSide;
  } cases[] = {
    { "far side", { 0, 5, 0 }, 0, true },
    { "near side", { 0, 5, 0 }, 1, false },
    { "far side, lifted ends", { 0, 5, -4 }, 0, true },
    // Centre on the segment: it is wrapped all the same.
    { "centre on the segment", { 0, 0, 0 }, 0, false },
  };
  Ends(s, e);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ruvoVMESurfaceParametric* sphere = Sphere(c.center, 10);
    m_Meter->SetWrapMode(ruvoVMEWrappedMeter::AUTOMATED_WRAP);
    m_Meter->SetWrapSide(c.side);
    m_Events.Clear();
    Measure();
    const double expected = WayRound(s, e, c.center, 10, c.farSide);
    EXPECT_NEAR(expected, m_Meter->GetDistance(), SweepTolerance(s, e, c.center, 10));
    // A path round the sphere must be longer than the straight segment. The tolerance alone would
    // let the near-side case, at 60.84, pass with a straight line of 60.
    EXPECT_GT(m_Meter->GetDistance(), 60);
    int cells = 0;
    // The reported distance must be the length of what is drawn. More than two cells means there
    // is an arc between the two tangent lines.
    EXPECT_NEAR(m_Meter->GetDistance(), PathLength(&cells), 1e-6);
    EXPECT_GT(cells, 2);
    const double center[3] = { c.center.x, c.center.y, c.center.z };
    for (const double* t : { m_Meter->GetFirstTangentPoint(), m_Meter->GetLastTangentPoint() }) {
      // The sphere is faceted, so a point found on it may lie slightly inside the radius: with 256
      // steps round, the middle of an edge is about 0.0008 short at radius 10.
      EXPECT_NEAR(10, Length(t, center), 0.01);
      // The segment runs at y = 0, below a centre at y = 5, so the far way touches above the
      // centre and the near way below it. With the centre on the segment there is no side to tell.
      if (c.center.y != 0) {
        EXPECT_EQ(c.farSide, t[1] > c.center.y);
      }
    }
    EXPECT_EQ(1, m_Events.Count(VME_OUTPUT_DATA_UPDATE));
    // The link goes first, so the meter is never left linked to a node outside the tree, and the
    // next case links its own sphere under the same name.
    m_Meter->RemoveLink("WrappedVME");
    m_Storage->GetRoot()->RemoveChild(sphere);
  }
}

TEST_F(VMEWrappedMeter, AutomatedPathAroundACylinderIsTheShortestWayRound)
{
  const Point s{ -30, 0, 0 }, e{ 30, 0, 0 }, center{ 0, 5, 0 };
  const double radius = 10;
  const int resolution = 512;
  // Along z, either built so or built along y and turned onto z by its pose.
  const struct
  {
    const char* what;
    int axis;
    double rx;
  } cases[] = { { "built along z", 2, 0 }, { "turned onto z", 1, 90 } };
  Ends(s, e);
  // The wrap side is left at its default, which must take the far way, as side 0 does for the
  // sphere.
  m_Meter->SetWrapMode(ruvoVMEWrappedMeter::AUTOMATED_WRAP);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ruvoVMESurfaceParametric* cylinder = ruvoVMESurfaceParametric::New();
    cylinder->SetGeometryType(ruvoVMESurfaceParametric::PARAMETRIC_CYLINDER);
    cylinder->SetCylinderRadius(radius);
    cylinder->SetCylinderHeight(40);
    cylinder->SetCylinderRes(resolution);
    // The two cases must end in the same place: a cylinder built along y and turned 90 degrees
    // about x also lies along z, so an axis read without the node's pose would fail the second
    // one.
    cylinder->SetCylinderOrientationAxis(c.axis);
    ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(cylinder));
    cylinder->SetPose(center.x, center.y, center.z, c.rx, 0, 0);
    m_Meter->SetMeterLink("WrappedVME", cylinder);
    Measure();
    // The cross-section is a polygon inscribed in the circle: its arcs are
    // shorter by at most the share of the perimeter the polygon loses.
    const double perimeterLoss =
      2 * kPi * radius - 2 * resolution * radius * std::sin(kPi / resolution);
    EXPECT_NEAR(WayRound(s, e, center, radius, true),
                m_Meter->GetDistance(),
                SweepTolerance(s, e, center, radius) + perimeterLoss);
    m_Storage->GetRoot()->RemoveChild(cylinder);
  }
}

TEST_F(VMEWrappedMeter, PosedMeterAndTurnedObstacleMeasureTheSame)
{
  const Point s{ -30, 0, 0 }, e{ 30, 0, 0 };
  Ends(s, e);
  // A surface whose data is off its origin: the sphere's centre (0, 0, 10)
  // in the node, turned 90 degrees about x onto (0, -10, 0), then moved by
  // (0, 15, 0): the world centre is (0, 5, 0).
  vtkNew<vtkSphereSource> source;
  source->SetCenter(0, 0, 10);
  source->SetRadius(10);
  source->SetThetaResolution(256);
  source->SetPhiResolution(256);
  // The source has to run before its output is handed over, since GetOutput alone does not execute
  // a VTK filter.
  source->Update();
  ruvoVMESurface* surface = ruvoVMESurface::New();
  surface->SetName("offset");
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(surface));
  ASSERT_EQ(0, surface->SetData(source->GetOutput(), 0));
  // The node's own position (0, 15, 0) and the world centre (0, 5, 0) differ, so taking the node's
  // origin for the centre of the surface would be noticed.
  surface->SetPose(0, 15, 0, 90, 0, 0);
  m_Meter->SetLink("WrappedVME", surface);

  // Both modes are taken in the meter's frame, the surface's centre and axes
  // included, so moving and turning the meter changes nothing.
  const Point center{ 0, 5, 0 };
  const struct
  {
    const char* what;
    double pose[6];
  } poses[] = { { "moved", { 7, -3, 2, 0, 0, 0 } },
                { "moved and turned", { 7, -3, 2, 0, 0, 180 } },
                { "turned about x", { 0, 0, 0, 90, 0, 0 } } };
  for (int mode : { 1, 2 }) {
    SCOPED_TRACE(mode);
    m_Meter->SetWrapMode(mode);
    // The previous mode ends with the meter turned, so the pose is reset before the reference
    // length is taken.
    m_Meter->SetPose(0, 0, 0, 0, 0, 0);
    Measure();
    const double unposed = m_Meter->GetDistance();
    // With the meter unposed its frame is the world, so the centre can be compared with world
    // coordinates directly.
    EXPECT_NEAR(0, m_Meter->GetWrappedCenter()[0], 1e-9);
    EXPECT_NEAR(5, m_Meter->GetWrappedCenter()[1], 1e-9);
    EXPECT_NEAR(0, m_Meter->GetWrappedCenter()[2], 1e-9);
    EXPECT_GT(unposed, 60);
    // The analytic way round is compared for mode 1 only; mode 2 is held to its own unposed
    // length.
    if (mode == 1) {
      EXPECT_NEAR(WayRound(s, e, center, 10, true), unposed, SweepTolerance(s, e, center, 10));
    }
    for (const auto& p : poses) {
      SCOPED_TRACE(p.what);
      m_Meter->SetPose(p.pose[0], p.pose[1], p.pose[2], p.pose[3], p.pose[4], p.pose[5]);
      Measure();
      // 1e-6 is far tighter than the sweep's tolerance, so the posed meter must find the same
      // tangent points on the same side, not just another acceptable path.
      EXPECT_NEAR(unposed, m_Meter->GetDistance(), 1e-6);
    }
  }
}

TEST_F(VMEWrappedMeter, ChangedSurfaceIsFollowedWithoutTouchingTheMeter)
{
  const Point s{ -30, 0, 0 }, e{ 30, 0, 0 }, center{ 0, 5, 0 };
  Ends(s, e);
  ruvoVMESurfaceParametric* sphere = Sphere(center, 10);
  m_Meter->SetWrapMode(ruvoVMEWrappedMeter::AUTOMATED_WRAP);
  Measure();
  // The expected lengths are 69.59 for radius 12 and 65.59 for radius 8. Both are further from the
  // 67.45 of radius 10 than their tolerances of 1.32 and 0.88, so a stale path fails.
  for (double radius : { 12.0, 8.0 }) {
    SCOPED_TRACE(radius);
    sphere->SetSphereRadius(radius);
    // Measure is not used here because it marks the meter as modified. The update has to notice
    // the new radius through the link.
    m_Meter->GetOutput()->Update();
    m_Meter->GetOutput()->GetVTKData();
    EXPECT_NEAR(WayRound(s, e, center, radius, true),
                m_Meter->GetDistance(),
                SweepTolerance(s, e, center, radius));
  }
}

// Where the sphere does not block the segment, or the start lies inside it, the path is the plain
// segment: one cell and no tangent points.
TEST_F(VMEWrappedMeter, StraightSegmentsWhereNothingIsInTheWay)
{
  const Point s{ -30, 0, 0 }, e{ 30, 0, 0 };
  const struct
  {
    const char* what;
    int mode;
    // With radius 10 the sphere at x = 100 begins at x = 90, on the line through the ends but past
    // the end at 30. The one at x = -25 reaches from -35 to -15 and so contains the starts at -30
    // and -26.
    Point center;
    Point start;
    double distance;
  } cases[] = {
    { "mode 1, sphere beside the segment", 1, { 0, 50, 0 }, s, 60 },
    { "mode 1, sphere beyond the end", 1, { 100, 0, 0 }, s, 60 },
    { "mode 2, sphere on the -y side", 2, { 0, -50, 0 }, s, 60 },
    { "mode 1, start inside", 1, { -25, 0, 0 }, s, 60 },
    { "mode 2, start inside", 2, { -25, 0, 0 }, { -26, 0, 0 }, 56 },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ruvoVMEWrappedMeter* meter = ruvoVMEWrappedMeter::New();
    ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(meter));
    meter->SetMeterLink("StartVME", At(c.start, "s"));
    meter->SetMeterLink("EndVME1", At(e, "e"));
    ruvoVMESurfaceParametric* sphere = ruvoVMESurfaceParametric::New();
    sphere->SetSphereRadius(10);
    ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(sphere));
    sphere->SetPose(c.center.x, c.center.y, c.center.z, 0, 0, 0);
    meter->SetMeterLink("WrappedVME", sphere);
    meter->SetWrapMode(c.mode);
    meter->GetOutput()->Update();
    meter->GetOutput()->GetVTKData();
    EXPECT_NEAR(c.distance, meter->GetDistance(), 1e-9);
    EXPECT_EQ(1, meter->GetPolylineData()->GetNumberOfCells());
    // The meter is new in each case, so a tangent point that was never set still reads 0.
    EXPECT_EQ(0.0, meter->GetFirstTangentPoint()[0]);
  }
}

TEST_F(VMEWrappedMeter, TangentSearchThatNeverLeavesTheSurfaceIsCut)
{
  // A wide plate under the start: the ray from the start swings away from
  // the end and keeps meeting the plate however far it turns.
  Ends({ -30, 0, 20 }, { 40, 0, -20 });
  ruvoVMESurfaceParametric* plate = ruvoVMESurfaceParametric::New();
  plate->SetGeometryType(ruvoVMESurfaceParametric::PARAMETRIC_CUBE);
  // The cube's Y length spans z.
  plate->SetCubeXLength(1000);
  plate->SetCubeYLength(10);
  plate->SetCubeZLength(1000);
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(plate));
  m_Meter->SetMeterLink("WrappedVME", plate);
  m_Meter->SetWrapMode(ruvoVMEWrappedMeter::AUTOMATED_WRAP);
  // The log has to exist before the measurement to catch the message written during it.
  ruvoTestLog log;
  m_Events.Clear();
  Measure();
  EXPECT_EQ(-1.0, m_Meter->GetDistance());
  EXPECT_EQ(0, m_Meter->GetPolylineData()->GetNumberOfCells());
  EXPECT_EQ(0.0, m_Meter->GetFirstTangentPoint()[0]);
  EXPECT_TRUE(log.Contains("No way around the wrapped surface was found."));
  // Giving up still sends the output event, unlike the case of a missing link, where none is sent.
  EXPECT_EQ(1, m_Events.Count(VME_OUTPUT_DATA_UPDATE));
}

TEST_F(VMEWrappedMeter, AutomatedPathWithoutItsLinksIsMinusOne)
{
  m_Meter->SetWrapMode(ruvoVMEWrappedMeter::AUTOMATED_WRAP);
  // Both ends are linked and just the wrapped surface is missing. The answer is -1 and no cells as
  // for a manual failure, but here without an event.
  Ends({ -30, 0, 0 }, { 30, 0, 0 });
  m_Events.Clear();
  Measure();
  EXPECT_EQ(-1.0, m_Meter->GetDistance());
  EXPECT_EQ(0, m_Meter->GetPolylineData()->GetNumberOfCells());
  EXPECT_EQ(0, m_Events.Count(VME_OUTPUT_DATA_UPDATE));
}

TEST_F(VMEWrappedMeter, ModeTwoSidesAndLogLines)
{
  const Point s{ -30, 0, 0 };
  const struct
  {
    const char* what;
    Point end;
    // Each end has its own search, so the two tangent points can lie on different sides. The first
    // is above the centre in both cases, while the last changes sides when the end drops by 3 in
    // z.
    bool lastOnPlusY;
    // The three lines of each search, or null when not checked.
    const char* log;
  } cases[] = {
    { "end level with the centre",
      { 30, 0, 0 },
      false,
      "DotVersorY -0.99 |DotVersorZ 0.00 |Z: -1.00|DotVersorY -0.99 |DotVersorZ 0.00 |Z: 0.00|" },
    { "end below the centre", { 30, 0, -3 }, true, nullptr },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ruvoVMEWrappedMeter* meter = ruvoVMEWrappedMeter::New();
    ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(meter));
    meter->SetMeterLink("StartVME", At(s, "s"));
    meter->SetMeterLink("EndVME1", At(c.end, "e"));
    ruvoVMESurfaceParametric* sphere = ruvoVMESurfaceParametric::New();
    sphere->SetSphereRadius(10);
    sphere->SetSpherePhiRes(64);
    sphere->SetSphereThetaRes(64);
    ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(sphere));
    sphere->SetPose(0, 5, 0, 0, 0, 0);
    meter->SetMeterLink("WrappedVME", sphere);
    meter->SetWrapMode(ruvoVMEWrappedMeter::AUTOMATED_WRAP_BY_AXES);
    ruvoTestLog log;
    meter->GetOutput()->Update();
    meter->GetOutput()->GetVTKData();
    EXPECT_GT(meter->GetDistance(), 60);
    EXPECT_GT(meter->GetFirstTangentPoint()[1], 5);
    EXPECT_EQ(c.lastOnPlusY, meter->GetLastTangentPoint()[1] > 5);
    // The search lines, in order.
    std::string lines;
    std::size_t at = 0;
    // Looks for the next D or Z and keeps the text from there to the end of the line if it begins
    // like a search line. Anything else is passed over one character at a time.
    while ((at = log.Text().find_first_of("DZ", at)) != std::string::npos) {
      const std::string rest = log.Text().substr(at);
      if (rest.rfind("DotVersor", 0) == 0 || rest.rfind("Z: ", 0) == 0) {
        const std::size_t end = rest.find('\n');
        lines += rest.substr(0, end) + "|";
        // Skipping the whole line keeps the letters inside it from being looked at again. Without
        // a newline the position moves to the end of the text and the loop stops.
        at += end == std::string::npos ? rest.size() : end;
      } else {
        ++at;
      }
    }
    if (c.log != nullptr) {
      EXPECT_EQ(c.log, lines);
    } else {
      // Two searches give two DotVersorZ lines and two Z: lines, so four letters Z in all, and 4 -
      // 2 = 2.
      EXPECT_EQ(2, std::count(lines.begin(), lines.end(), 'Z') - 2);
    }
  }
}

TEST_F(VMEWrappedMeter, WarningSwitchIsGivenBackAsTheCallerHadIt)
{
  Ends({ -30, 0, 0 }, { 30, 0, 0 });
  Sphere({ 0, 5, 0 }, 10);
  m_Meter->SetWrapMode(ruvoVMEWrappedMeter::AUTOMATED_WRAP);
  const int saved = vtkObject::GetGlobalWarningDisplay();
  // Both settings are tried, since a meter that simply switched warnings on, or off, at the end
  // would pass with one of them.
  for (int setting : { 1, 0 }) {
    SCOPED_TRACE(setting);
    vtkObject::SetGlobalWarningDisplay(setting);
    Measure();
    EXPECT_GT(m_Meter->GetDistance(), 60);
    EXPECT_EQ(setting, vtkObject::GetGlobalWarningDisplay());
  }
  // The switch is global to VTK, so it is put back for later tests. The checks above are EXPECTs,
  // which do not leave the test early on failure.
  vtkObject::SetGlobalWarningDisplay(saved);
}

// ---------------------------------------------------------------------------
// The output's texts

TEST_F(VMEWrappedMeter, OutputTextsFollowTheModes)
{
  Ends({ 0, 0, 0 }, { 10, 0, 0 });
  ruvoVMEOutputWrappedMeter* output = Output();
  ASSERT_NE(nullptr, output);
  // Manual without middle points: the distance only.
  output->Update();
  EXPECT_STREQ("10", output->GetDistanceText());
  EXPECT_STREQ("", output->GetFirstPointText());

  m_Meter->SetMeterLink("a", At({ 0, 10, 0 }, "a"));
  m_Meter->SetMeterLink("b", At({ 10, 10.25, 0.5 }, "b"));
  m_Meter->Modified();
  output->Update();
  // The legs are 10, 10.0156 and 10.2622, about 30.2778 in total.
  const double path = 10 + std::sqrt(100 + 0.0625 + 0.25) + std::sqrt(10.25 * 10.25 + 0.25);
  char distance[64];
  // The distance text carries 16 significant digits while the point texts have two decimals. The
  // match is exact, so even a different order of adding the legs could change the last digit.
  std::snprintf(distance, sizeof(distance), "%.16g", path);
  EXPECT_STREQ(distance, output->GetDistanceText());
  EXPECT_STREQ("0.00 10.00 0.00", output->GetFirstPointText());
  EXPECT_STREQ("10.00 10.25 0.50", output->GetLastPointText());
  EXPECT_STREQ("", output->GetAngleText());

  // Another meter mode leaves the texts.
  Settings()->m_MeterMode = 1;
  // Moving b would change both the distance and the last point if the texts were made anew.
  m_Meter->GetLink("b")->SetPose(20, 0, 0, 0, 0, 0);
  output->Update();
  EXPECT_STREQ(distance, output->GetDistanceText());
  EXPECT_STREQ("10.00 10.25 0.50", output->GetLastPointText());

  // The automated modes show the tangent points.
  Settings()->m_MeterMode = 0;
  Sphere({ 0, 5, 0 }, 10);
  // The middle points a and b are still linked, but an automated mode ignores them and shows the
  // tangent points in the same two texts.
  m_Meter->GetLink("StartVME")->SetPose(-30, 0, 0, 0, 0, 0);
  m_Meter->GetLink("EndVME1")->SetPose(30, 0, 0, 0, 0, 0);
  m_Meter->SetWrapMode(ruvoVMEWrappedMeter::AUTOMATED_WRAP);
  m_Meter->Modified();
  output->Update();
  // Read after the update, because the tangent points are results of it. A y above 5 puts the
  // point on the far side of the sphere.
  const double* first = m_Meter->GetFirstTangentPoint();
  char expected[128];
  std::snprintf(expected, sizeof(expected), "%.2f %.2f %.2f", first[0], first[1], first[2]);
  EXPECT_STREQ(expected, output->GetFirstPointText());
  EXPECT_GT(first[1], 5);
}

} // namespace
