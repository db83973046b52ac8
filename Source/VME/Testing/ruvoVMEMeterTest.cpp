// Meter nodes and their settings: distances and angles of known points, the
// threshold event, the drawing in the meter's frame, the profile of a posed
// volume, copies, comparisons, round trips through a document on disk
// (restored twice) and documents that lack or spoil the meter's keys.
#include "ruvoVMEMeter.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "qxaMaterial.h"
#include "qxaMeter.h"
#include "ruvoEvent.h"
#include "ruvoMatrix.h"
#include "ruvoTestLog.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMEOutputMeter.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkLineSource.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

void RegisterMeterClasses()
{
  ruvoTestRegisterStorageClasses();
}

// Counts the events a node sends to its observers as their sender, by ID
// (the node also passes on its data pipe's update events).
class EventCounter : public ruvoObserver
{
public:
  // The sender may be left out because the fixture's counter exists before the meter does;
  // SetSender() names it later.
  explicit EventCounter(void* sender = nullptr)
    : m_Sender(sender)
  {
  }
  void SetSender(void* sender) { m_Sender = sender; }
  void OnEvent(ruvoEventBase* event) override
  {
    // Compares the sender and not just the ID, so events that are merely passed on through the
    // node are not counted.
    if (event->GetSender() == m_Sender) {
      m_Ids.push_back(event->GetId());
    }
  }
  int Count(int id) const
  {
    int n = 0;
    for (int seen : m_Ids) {
      n += seen == id ? 1 : 0;
    }
    return n;
  }
  // Called right before the updates under test, so that events from setting up links are left out
  // of the count.
  void Clear() { m_Ids.clear(); }

private:
  void* m_Sender;
  std::vector<int> m_Ids;
};

struct Point
{
  double x, y, z;
};

class VMEMeter : public ::testing::Test
{
protected:
  // Builds a storage whose document lies in the test's own folder, with the meter as the first
  // child of the root. The counter is told its sender before it is attached, so no event can
  // arrive while it still compares with null.
  void SetUp() override
  {
    RegisterMeterClasses();
    m_Storage = ruvoVMEStorage::New();
    m_Storage->SetURL(m_Folder.File("meter.kdx").c_str());
    m_Meter = ruvoVMEMeter::New();
    m_Meter->SetName("meter");
    ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(m_Meter));
    m_Events.SetSender(m_Meter);
    m_Meter->AddObserver(&m_Events);
  }
  // Deletes the tree while the counter, a member of the fixture, is still alive, so events sent on
  // the way out still find their observer.
  void TearDown() override { m_Storage->Delete(); }

  // A node of the tree standing at p.
  ruvoVME* At(const Point& p, const char* name = "p")
  {
    // Nodes are only added and never taken away, so they pile up over the passes of a loop. The
    // meter was added first and stays child 0, which the restoring tests rely on.
    ruvoVMEGroup* node = ruvoVMEGroup::New();
    node->SetName(name);
    EXPECT_EQ(0, m_Storage->GetRoot()->AddChild(node));
    node->SetPose(p.x, p.y, p.z, 0, 0, 0);
    return node;
  }

  // Makes new nodes and points the links at them. Without e2 the "EndVME2" link is left as it was,
  // not removed, so a test that needs it gone has to remove it.
  void Link(const Point& s, const Point& e1, const Point* e2 = nullptr)
  {
    m_Meter->SetLink("StartVME", At(s, "start"));
    m_Meter->SetLink("EndVME1", At(e1, "end1"));
    if (e2 != nullptr) {
      m_Meter->SetLink("EndVME2", At(*e2, "end2"));
    }
  }

  // Runs the measuring update through the output.
  void Measure()
  {
    // Marks the meter as changed first, so each call measures again even when nothing else did.
    // The threshold test depends on this: it counts two events for two calls.
    m_Meter->Modified();
    m_Meter->GetOutput()->Update();
    m_Meter->GetOutput()->GetVTKData();
  }

  qxaMeter* Settings() { return m_Meter->GetMeterAttributes(); }
  ruvoVMEOutputMeter* Output() { return ruvoVMEOutputMeter::SafeDownCast(m_Meter->GetOutput()); }

  ruvoTestFolder m_Folder;
  ruvoVMEStorage* m_Storage = nullptr;
  ruvoVMEMeter* m_Meter = nullptr;
  EventCounter m_Events;
};

// The angle the meter reports for an exact angle in radians.
double MeterDegrees(double radians)
{
  // The factor is a float widened to double, slightly above 180 / pi. A right angle therefore
  // comes out near 90.0000011 and not as 90, and expected values must be built with the same
  // factor.
  return radians * static_cast<double>(57.29578f);
}

// Straight distances between start and first end, such as (3, 4, 0) from the origin giving 5, with
// coinciding points giving 0. No second end is linked, as this mode does not need one.
TEST_F(VMEMeter, PointDistances)
{
  const struct
  {
    Point s, e;
    double distance;
  } cases[] = {
    { { 0, 0, 0 }, { 3, 4, 0 }, 5 },
    { { 1, 2, 3 }, { 1, 2, 3 }, 0 },
    { { -1, -1, -1 }, { 1, 1, 1 }, 2 * std::sqrt(3.0) },
    { { 10, 0, 0 }, { 10, 0, -7.5 }, 7.5 },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    Link(c.s, c.e);
    Measure();
    EXPECT_NEAR(c.distance, m_Meter->GetDistance(), 1e-12);
    EXPECT_EQ(c.s.x, m_Meter->GetStartPoint()[0]);
    EXPECT_EQ(c.e.z, m_Meter->GetEndPoint()[2]);
  }
}

TEST_F(VMEMeter, LineDistancesWithTheFootInsideAndOutsideTheSegment)
{
  // In this mode the distance runs from the start to the segment between the two ends, not to the
  // endless line through them.
  Settings()->m_MeterMode = ruvoVMEMeter::LINE_DISTANCE;
  const struct
  {
    const char* what;
    Point s, e1, e2;
    double distance;
  } cases[] = {
    { "foot inside", { 0, 1, 0 }, { -1, 0, 0 }, { 1, 0, 0 }, 1 },
    { "foot inside, oblique", { 1, 1, 5 }, { 0, 0, 0 }, { 4, 4, 0 }, 5 },
    { "beyond the second end", { 3, 0, 0 }, { 0, 0, 0 }, { 1, 0, 0 }, 2 },
    { "before the first end", { -2, 1, 0 }, { 0, 0, 0 }, { 1, 0, 0 }, std::sqrt(5.0) },
    { "ends at one point", { 0, 3, 4 }, { 0, 0, 0 }, { 0, 0, 0 }, 5 },
    { "start on the segment", { 0.5, 0, 0 }, { 0, 0, 0 }, { 1, 0, 0 }, 0 },
  };
  // Where the foot of the perpendicular falls outside, the nearer end counts: from (3, 0, 0) to
  // the segment from x = 0 to x = 1 the distance is 2, while the line itself would give 0. With
  // both ends at one point it is the distance to that point, so (0, 3, 4) gives 5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Link(c.s, c.e1, &c.e2);
    Measure();
    EXPECT_NEAR(c.distance, m_Meter->GetDistance(), 1e-12);
  }
}

TEST_F(VMEMeter, LineAngles)
{
  // The start is the corner of the angle and the two ends give its arms. In "half right" the
  // corner is (1, 1, 1), so the arms are (1, 0, 0) and (1, 1, 0), 45 degrees apart.
  Settings()->m_MeterMode = ruvoVMEMeter::LINE_ANGLE;
  const double pi = std::acos(-1.0);
  const struct
  {
    const char* what;
    Point s, e1, e2;
    double angle;
  } cases[] = {
    { "perpendicular", { 0, 0, 0 }, { 1, 0, 0 }, { 0, 2, 0 }, MeterDegrees(pi / 2) },
    { "half right", { 1, 1, 1 }, { 2, 1, 1 }, { 2, 2, 1 }, MeterDegrees(pi / 4) },
    { "opposite", { 0, 0, 0 }, { 1, 0, 0 }, { -3, 0, 0 }, MeterDegrees(pi) },
    { "same direction", { 0, 0, 0 }, { 0.1, 0.2, 0.3 }, { 0.3, 0.6, 0.9 }, 0 },
    { "first arm of no length", { 2, 2, 2 }, { 2, 2, 2 }, { 3, 2, 2 }, 0 },
    { "second arm of no length", { 2, 2, 2 }, { 3, 2, 2 }, { 2, 2, 2 }, 0 },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Link(c.s, c.e1, &c.e2);
    Measure();
    // Two cases could yield a NaN: an arm of no length means a division by zero, and for parallel
    // arms rounding can lift the cosine just above 1, where acos() has no value.
    EXPECT_FALSE(std::isnan(m_Meter->GetAngle()));
    EXPECT_NEAR(c.angle, m_Meter->GetAngle(), 1e-6);
  }
  // The single-precision factor: perpendicular arms are not exactly 90.
  const Point up{ 0, 1, 0 };
  Link({ 0, 0, 0 }, { 1, 0, 0 }, &up);
  Measure();
  // Keeps the factor from being replaced by a more exact one unnoticed, which would change the
  // reported angles.
  EXPECT_NE(90.0, m_Meter->GetAngle());
  EXPECT_NEAR(90.0000011, m_Meter->GetAngle(), 1e-7);
}

TEST_F(VMEMeter, MissingLinksGiveMinusOneOrZeroAndStillReportTheUpdate)
{
  const struct
  {
    int mode;
    const char* keep; // the only link set
  } cases[] = {
    { ruvoVMEMeter::POINT_DISTANCE, "EndVME1" },
    { ruvoVMEMeter::POINT_DISTANCE, "StartVME" },
    { ruvoVMEMeter::LINE_DISTANCE, "StartVME" },
    { ruvoVMEMeter::LINE_ANGLE, "EndVME2" },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // A valid measure first, then the links go.
    Settings()->m_MeterMode = c.mode;
    const Point e2{ 0, 5, 0 };
    // Gives a real result first (3 for the point distance, a right angle for the angle mode), so
    // the -1 or 0 expected later cannot be left over from a new meter.
    Link({ 0, 0, 0 }, { 3, 0, 0 }, &e2);
    Measure();
    for (const char* name : { "StartVME", "EndVME1", "EndVME2" }) {
      // Leaves just the one link named in the row, which is too few for any of the modes.
      if (std::string(name) != c.keep) {
        m_Meter->RemoveLink(name);
      }
    }
    Settings()->m_GenerateEvent = 1;
    m_Events.Clear();
    Measure();
    if (c.mode == ruvoVMEMeter::LINE_ANGLE) {
      EXPECT_EQ(0.0, m_Meter->GetAngle());
    } else {
      EXPECT_EQ(-1.0, m_Meter->GetDistance());
    }
    // The update is reported once even though nothing could be measured, but no threshold event
    // goes out although events are switched on.
    EXPECT_EQ(1, m_Events.Count(VME_OUTPUT_DATA_UPDATE));
    EXPECT_EQ(0, m_Events.Count(ruvoVMEMeter::LENGTH_THRESHOLD_EVENT));
    // Switched off again so that the valid measure at the start of the next pass runs under the
    // same settings as in the first.
    Settings()->m_GenerateEvent = 0;
  }
}

TEST_F(VMEMeter, ThresholdEvent)
{
  // The threshold is the initial measure raised by the whole part of the percentage. With 40 and
  // 50.9 it is 40 + 50% = 60, so 59 sends nothing and 60 does; with the full 50.9 it would be
  // 60.36 and 60 would stay below. A distance of 0 reaches a threshold of 0, but an angle of 0
  // sends nothing, and neither does a relative measure.
  const struct
  {
    const char* what;
    int mode;
    int measureType;
    int generate;
    double init;
    double delta;
    Point e1;
    int events; // threshold events over two updates
  } cases[] = {
    { "zero distance, zero threshold", 0, 0, 1, 0, 10, { 0, 0, 0 }, 2 },
    { "below the threshold", 0, 0, 1, 40, 50.9, { 59, 0, 0 }, 0 },
    { "at the threshold", 0, 0, 1, 40, 50.9, { 60, 0, 0 }, 2 },
    { "not requested", 0, 0, 0, 40, 50.9, { 80, 0, 0 }, 0 },
    { "relative measure", 0, 1, 1, 0, 10, { 80, 0, 0 }, 0 },
    { "line distance", 1, 0, 1, 2, 0, { 0, 3, 0 }, 2 },
    { "angle of zero", 2, 0, 1, 0, 0, { 0, 0, 0 }, 0 },
    { "right angle above 80", 2, 0, 1, 80, 0, { 0, 3, 0 }, 2 },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qxaMeter* s = Settings();
    s->m_MeterMode = c.mode;
    s->m_MeasureType = c.measureType;
    s->m_GenerateEvent = c.generate;
    // Starts at the opposite of the expected value, so the check below can only pass if the update
    // wrote it.
    s->m_ThresholdEvent = 1 - c.generate; // overwritten by every update
    s->m_InitMeasure = c.init;
    s->m_DeltaPercent = c.delta;
    const Point e2{ 5, 0, 0 };
    // The second end is linked in every row but matters only in modes 1 and 2. For "line distance"
    // the segment from (0, 3, 0) to (5, 0, 0) passes the origin at about 2.57, above the threshold
    // of 2.
    Link({ 0, 0, 0 }, c.e1, &e2);
    m_Events.Clear();
    Measure();
    // A second update with the same measure sends the event again: it goes out on each update at
    // or above the threshold, not just when the threshold is crossed.
    Measure();
    EXPECT_EQ(c.events, m_Events.Count(ruvoVMEMeter::LENGTH_THRESHOLD_EVENT));
    EXPECT_EQ(2, m_Events.Count(VME_OUTPUT_DATA_UPDATE));
    EXPECT_EQ(c.generate, s->m_ThresholdEvent);
    // The update also writes the truncated percentage back into the settings, so 50.9 reads 50
    // afterwards.
    EXPECT_EQ(std::trunc(c.delta), s->m_DeltaPercent);
  }
}

TEST_F(VMEMeter, RelativeMeasureSubtractsTheReference)
{
  Settings()->m_MeasureType = 1;
  Settings()->m_InitMeasure = 7;
  Link({ 0, 0, 0 }, { 3, 4, 0 });
  Measure();
  // The measured 5 less the reference 7. The result may be negative and is not cut off at 0.
  EXPECT_DOUBLE_EQ(-2.0, m_Meter->GetDistance());
}

TEST_F(VMEMeter, UnknownModeMeasuresNothingAndSendsNothing)
{
  Link({ 0, 0, 0 }, { 3, 4, 0 });
  Measure();
  Settings()->m_MeterMode = 3;
  Settings()->m_GenerateEvent = 1;
  // The new end would give a distance of 1, so the 5 read below shows that the unknown mode left
  // the former measure alone.
  m_Meter->SetLink("EndVME1", At({ 0, 0, 1 }));
  m_Events.Clear();
  Measure();
  EXPECT_EQ(5.0, m_Meter->GetDistance());
  EXPECT_EQ(0, m_Events.Count(VME_OUTPUT_DATA_UPDATE));
  EXPECT_EQ(0, m_Events.Count(ruvoVMEMeter::LENGTH_THRESHOLD_EVENT));
  // The drawing stays in place too, with its three lines.
  EXPECT_EQ(3, m_Meter->GetPolylineData()->GetNumberOfLines());
}

TEST_F(VMEMeter, DrawingIsInTheMetersFrame)
{
  ruvoMatrix pose;
  // Elements 3 and 7 are the x and y translation of the matrix, which is stored row by row. They
  // are written straight into the array, so Modified() has to follow to announce the change.
  pose.GetElements()[3] = 10;
  pose.GetElements()[7] = -2;
  pose.Modified();
  m_Meter->SetMatrix(pose);

  // The drawn points are the world points less the pose (10, -2, 0), so the end (13, 2, 0) becomes
  // (3, 4, 0). The order depends on the mode: start and end with two unused points at the origin
  // in mode 0; start, foot, first end and second end in mode 1; start, first end, start and second
  // end in mode 2.
  const struct
  {
    int mode;
    Point s, e1, e2;
    std::vector<Point> drawn; // the output's points, in the meter's frame
  } cases[] = {
    { 0,
      { 10, -2, 0 },
      { 13, 2, 0 },
      { 0, 0, 0 },
      { { 0, 0, 0 }, { 3, 4, 0 }, { 0, 0, 0 }, { 0, 0, 0 } } },
    { 1,
      { 11, 0, 0 },
      { 10, -2, 0 },
      { 12, -2, 0 },
      { { 1, 2, 0 }, { 1, 0, 0 }, { 0, 0, 0 }, { 2, 0, 0 } } },
    { 2,
      { 10, -2, 0 },
      { 11, -2, 0 },
      { 10, 0, 1 },
      { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 0 }, { 0, 2, 1 } } },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Settings()->m_MeterMode = c.mode;
    Link(c.s, c.e1, &c.e2);
    Measure();
    vtkPolyData* data = vtkPolyData::SafeDownCast(m_Meter->GetOutput()->GetVTKData());
    ASSERT_NE(nullptr, data);
    // The number of points and lines is the same in all three modes, and it is asserted before the
    // points are read by index.
    ASSERT_EQ(4, data->GetNumberOfPoints());
    EXPECT_EQ(3, data->GetNumberOfLines());
    for (int i = 0; i < 4; ++i) {
      double p[3];
      data->GetPoint(i, p);
      EXPECT_NEAR(c.drawn[i].x, p[0], 1e-12) << i;
      EXPECT_NEAR(c.drawn[i].y, p[1], 1e-12) << i;
      EXPECT_NEAR(c.drawn[i].z, p[2], 1e-12) << i;
    }
  }
}

TEST_F(VMEMeter, MovingALinkedNodeMakesTheNextOutputUpdateMeasureAgain)
{
  ruvoVME* start = At({ 0, 0, 0 });
  ruvoVME* end = At({ 1, 0, 0 });
  m_Meter->SetLink("StartVME", start);
  m_Meter->SetLink("EndVME1", end);
  // Measure() is avoided here because it marks the meter as changed, which would hide whether
  // moving a linked node is enough on its own.
  m_Meter->GetOutput()->Update();
  EXPECT_EQ(1.0, m_Meter->GetDistance());
  // From the origin to (0, 6, 8) the distance is 10. Nothing but the linked node is touched before
  // the update.
  end->SetPose(0, 6, 8, 0, 0, 0);
  m_Meter->GetOutput()->Update();
  EXPECT_EQ(10.0, m_Meter->GetDistance());
}

TEST_F(VMEMeter, OutputTextsFollowTheMode)
{
  const Point e2{ 0, 1, 0 };
  Link({ 0, 0, 0 }, { 1, 0, 0 }, &e2);
  Settings()->m_MeterMode = ruvoVMEMeter::LINE_ANGLE;
  Measure();
  // Only the text of the active kind of measure is filled; the other one is empty, not "0".
  EXPECT_STREQ("", Output()->GetDistanceText());
  char angle[64];
  // The output writes up to 16 significant digits, so the expected text is made in the same format
  // from the value itself.
  std::snprintf(angle, sizeof(angle), "%.16g", m_Meter->GetAngle());
  EXPECT_STREQ(angle, Output()->GetAngleText());

  // With ends at (1, 0, 0) and (0, 1, 0) the first is 1 away from the start, and the segment
  // between them passes at half the square root of 2.
  const struct
  {
    int mode;
    const char* distance;
  } cases[] = { { ruvoVMEMeter::POINT_DISTANCE, "1" },
                { ruvoVMEMeter::LINE_DISTANCE, "0.7071067811865476" } };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Settings()->m_MeterMode = c.mode;
    Measure();
    EXPECT_STREQ(c.distance, Output()->GetDistanceText());
    EXPECT_STREQ("", Output()->GetAngleText());
  }
  m_Meter->SetLink("EndVME1", At({ 0.1, 0, 0 }));
  Settings()->m_MeterMode = ruvoVMEMeter::POINT_DISTANCE;
  Measure();
  // Sixteen digits give back the short form; a seventeenth would turn it into 0.10000000000000001.
  EXPECT_STREQ("0.1", Output()->GetDistanceText());
}

// A volume whose value at each sample is its x index, placed in the world
// at `offset` along x.
ruvoVMEVolumeGray* RampVolume(ruvoVME* parent, double offset)
{
  vtkNew<vtkImageData> image;
  // 21 samples along x at unit spacing, and three along y and z from -1 to 1, so a line on the x
  // axis runs through the middle of the volume and not along its border.
  image->SetDimensions(21, 3, 3);
  image->SetOrigin(0, -1, -1);
  vtkNew<vtkFloatArray> values;
  values->SetNumberOfTuples(image->GetNumberOfPoints());
  for (vtkIdType i = 0; i < image->GetNumberOfPoints(); ++i) {
    double p[3];
    image->GetPoint(i, p);
    // The origin is 0 in x and the spacing is 1, so the position equals the index.
    values->SetValue(i, static_cast<float>(p[0]));
  }
  image->GetPointData()->SetScalars(values);
  ruvoVMEVolumeGray* volume = ruvoVMEVolumeGray::New();
  volume->SetName("ramp");
  EXPECT_EQ(0, parent->AddChild(volume));
  EXPECT_EQ(0, volume->SetData(image, 0));
  // Only the node is moved. The samples keep their local positions, so a world x of offset + 5 has
  // the value 5.
  volume->SetPose(offset, 0, 0, 0, 0, 0);
  return volume;
}

TEST_F(VMEMeter, ProfileIsTakenWhereThePosedVolumeLies)
{
  RampVolume(m_Storage->GetRoot(), 100);
  // The meter is child 0 and the volume was added next, so it is child 1. Nodes made later by
  // Link() come after it.
  m_Meter->SetLink("PlottedVME", m_Storage->GetRoot()->GetChild(1));
  // The volume starts at x = 100, so the line from 102 to 112 covers its local positions 2 to 12.
  // A profile that ignored the pose would look outside the samples.
  Link({ 102, 0, 0 }, { 112, 0, 0 });
  Measure();
  ASSERT_NE(nullptr, m_Meter->GetPlottedVolume());
  // The profile is not part of measuring; it is taken on request from the points of the last
  // measure.
  m_Meter->RefreshProfile();
  vtkDataSet* profile = m_Meter->GetProfileData();
  ASSERT_NE(nullptr, profile);
  // A length of 10 gives 10 intervals and so 11 points, one on each sample from 2 to 12.
  ASSERT_EQ(11, profile->GetNumberOfPoints());
  vtkDataArray* values = profile->GetPointData()->GetScalars();
  ASSERT_NE(nullptr, values);
  for (vtkIdType i = 0; i <= 10; ++i) {
    EXPECT_NEAR(2.0 + i, values->GetTuple1(i), 1e-5) << i;
  }
}

TEST_F(VMEMeter, ProfileResolutionFollowsTheDistanceWithinItsCap)
{
  RampVolume(m_Storage->GetRoot(), 0);
  m_Meter->SetLink("PlottedVME", m_Storage->GetRoot()->GetChild(1));
  // One interval for each whole unit of length, at least one and at most the cap: 0.4 gives 1 and
  // 7.9 gives 7. The row with 1e300 lies far beyond what an int can hold, so the limit has to be
  // applied before the length is converted.
  const struct
  {
    double length;
    int resolution;
  } cases[] = { { 0.4, 1 },
                { 7.9, 7 },
                { 20, 20 },
                { 1e6, ruvoVMEMeter::MAX_PROFILE_RESOLUTION },
                { 1e300, ruvoVMEMeter::MAX_PROFILE_RESOLUTION } };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    Link({ 0, 0, 0 }, { c.length, 0, 0 });
    Measure();
    m_Meter->RefreshProfile();
    EXPECT_EQ(c.resolution, m_Meter->GetProbeLine()->GetResolution());
    ASSERT_NE(nullptr, m_Meter->GetProfileData());
    EXPECT_EQ(c.resolution + 1, m_Meter->GetProfileData()->GetNumberOfPoints());
  }
}

TEST_F(VMEMeter, ProfileNeedsAGrayVolume)
{
  // A node of another type can be linked directly, since the type test belongs to the panel's
  // choice and not to SetLink().
  m_Meter->SetLink("PlottedVME", At({ 0, 0, 0 }, "not a volume"));
  Link({ 0, 0, 0 }, { 5, 0, 0 });
  Measure();
  EXPECT_EQ(nullptr, m_Meter->GetPlottedVolume());
  // The name of the linked node is still shown even though it cannot serve as a volume.
  EXPECT_STREQ("not a volume", m_Meter->GetProbedName());
  m_Meter->RefreshProfile();
  EXPECT_EQ(nullptr, m_Meter->GetProfileData());
  // Without a dialog the flag is not taken either.
  m_Meter->ShowProfile(1);
  EXPECT_EQ(0, m_Meter->GetPlotProfile());
}

TEST_F(VMEMeter, LinkNamesFollowTheLinks)
{
  Measure();
  EXPECT_STREQ("none", m_Meter->GetStartName());
  m_Meter->SetLink("StartVME", At({ 0, 0, 0 }, "tip"));
  m_Meter->SetLink("EndVME2", At({ 0, 0, 0 }, "base"));
  // Only two links are set, too few to measure a point distance, and yet the names of those two
  // are brought up to date.
  Measure();
  EXPECT_STREQ("tip", m_Meter->GetStartName());
  EXPECT_STREQ("none", m_Meter->GetEnd1Name());
  EXPECT_STREQ("base", m_Meter->GetEnd2Name());
  EXPECT_STREQ("none", m_Meter->GetProbedName());
}

TEST_F(VMEMeter, CopyAndCompare)
{
  Settings()->m_MeterMode = ruvoVMEMeter::LINE_DISTANCE;
  Settings()->m_TubeRadius = 2.5;
  const Point e2{ 4, 0, 0 };
  Link({ 1, 1, 0 }, { 0, 0, 0 }, &e2);
  ruvoMatrix pose;
  // Element 11 is the z translation. The measure is taken between the linked points, so the copy
  // below still reports 1, the distance from (1, 1, 0) to the segment on the x axis.
  pose.GetElements()[11] = 3;
  pose.Modified();
  m_Meter->SetMatrix(pose);
  Measure();

  ruvoVMEMeter* copy = ruvoVMEMeter::New();
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(copy));
  // Shows that the two differ beforehand, so the equality after the copy is the work of
  // DeepCopy().
  EXPECT_FALSE(copy->Equals(m_Meter));
  ASSERT_EQ(0, copy->DeepCopy(m_Meter));
  EXPECT_TRUE(copy->Equals(m_Meter));
  EXPECT_EQ(ruvoVMEMeter::LINE_DISTANCE, copy->GetMeterMode());
  // The copy links to the same nodes as its source; the linked nodes themselves are not
  // duplicated.
  EXPECT_EQ(m_Meter->GetLink("EndVME2"), copy->GetLink("EndVME2"));
  EXPECT_EQ(4, copy->GetPolylineData()->GetNumberOfPoints());
  copy->GetOutput()->Update();
  copy->GetOutput()->GetVTKData();
  EXPECT_DOUBLE_EQ(1.0, copy->GetDistance());

  // Each row changes a single thing in a matching copy. The step of 1e-12 on the radius shows that
  // settings are compared exactly, without a tolerance. The lambdas capture nothing, so they fit
  // the plain function pointer.
  const struct
  {
    const char* what;
    void (*change)(ruvoVMEMeter*, ruvoVME*);
  } changes[] = {
    { "a setting",
      [](ruvoVMEMeter* m, ruvoVME*) { m->GetMeterAttributes()->m_TubeRadius += 1e-12; } },
    { "the pose",
      [](ruvoVMEMeter* m, ruvoVME*) {
        ruvoMatrix p;
        p.GetElements()[3] = 1e-3;
        p.Modified();
        m->SetMatrix(p);
      } },
    { "a link", [](ruvoVMEMeter* m, ruvoVME* other) { m->SetLink("StartVME", other); } },
    { "a missing link", [](ruvoVMEMeter* m, ruvoVME*) { m->RemoveLink("EndVME2"); } },
  };
  ruvoVME* other = At({ 9, 9, 9 }, "other");
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    // Also undoes the change made in the pass before, which the next line confirms.
    ASSERT_EQ(0, copy->DeepCopy(m_Meter));
    ASSERT_TRUE(copy->Equals(m_Meter));
    c.change(copy, other);
    EXPECT_FALSE(copy->Equals(m_Meter));
    // Asked from both sides, because a link missing in one meter could be overlooked when only the
    // links of that meter are compared.
    EXPECT_FALSE(m_Meter->Equals(copy));
  }
}

TEST_F(VMEMeter, CopyFromAnotherTypeFailsWithOne)
{
  ruvoVME* group = At({ 1, 2, 3 }, "group");
  ruvoTestLog log;
  EXPECT_EQ(1, m_Meter->DeepCopy(group));
  EXPECT_TRUE(log.Contains("Cannot copy VME of type ruvoVMEGroup into a VME of type ruvoVMEMeter"));
  // The refused copy has left the name alone; the group's name was not taken over.
  EXPECT_STREQ("meter", m_Meter->GetName());
  EXPECT_EQ(1, m_Meter->DeepCopy(nullptr));
}

TEST_F(VMEMeter, RoundTripRestoredTwice)
{
  qxaMeter* s = Settings();
  s->m_MeterMode = ruvoVMEMeter::LINE_ANGLE;
  s->m_ColorMode = 1;
  s->m_Representation = 2;
  s->m_Capping = 1;
  s->m_GenerateEvent = 1;
  // Values such as 0.1 and 1e-7 have no exact binary form, so they match after the round trip only
  // if the document keeps enough digits.
  s->m_InitMeasure = 0.1;
  s->m_DeltaPercent = 25;
  s->m_TubeRadius = 0.25;
  s->m_DistanceRange[0] = -3;
  s->m_DistanceRange[1] = 1e-7;
  s->m_LabelVisibility = 0;
  const Point e2{ 0, 1, 0 };
  Link({ 0, 0, 0 }, { 1, 0, 0 }, &e2);
  ruvoMatrix pose;
  pose.GetElements()[3] = 0.1;
  // A scale on the x axis, so the pose is more than a translation and its other elements have to
  // survive too.
  pose.GetElements()[0] = 0.5;
  pose.Modified();
  m_Meter->SetMatrix(pose);
  // Links the same node under two names, so the document must keep links apart by name and not by
  // target.
  m_Meter->SetLink("PlottedVME", m_Meter->GetLink("StartVME"));
  ASSERT_EQ(0, m_Storage->Store());

  ruvoVMEStorage* loaded = ruvoVMEStorage::New();
  loaded->SetURL(m_Folder.File("meter.kdx").c_str());
  ASSERT_EQ(0, loaded->Restore());
  // The second restore has to replace the tree of the first and not add to it; the number of
  // children compared below would double otherwise. The meter is looked up only after it, as the
  // first tree may be gone.
  ASSERT_EQ(0, loaded->Restore());
  ruvoVMEMeter* restored = ruvoVMEMeter::SafeDownCast(loaded->GetRoot()->GetChild(0));
  ASSERT_NE(nullptr, restored);
  EXPECT_EQ(m_Storage->GetRoot()->GetNumberOfChildren(), loaded->GetRoot()->GetNumberOfChildren());
  EXPECT_TRUE(restored->Equals(m_Meter));
  EXPECT_TRUE(restored->GetMeterAttributes()->Equals(s));
  EXPECT_STREQ("start", restored->GetLink("PlottedVME")->GetName());
  // Measures again from the restored links, so the right angle also shows that they lead to nodes
  // standing in the right places.
  restored->GetOutput()->Update();
  restored->GetOutput()->GetVTKData();
  EXPECT_NEAR(MeterDegrees(std::acos(0.0)), restored->GetAngle(), 1e-9);
  loaded->Delete();
}

TEST_F(VMEMeter, StoredAttributeOrderAndDefaults)
{
  Settings();
  ASSERT_EQ(0, m_Storage->Store());
  const std::string text = ruvoTestReadFile(m_Folder.File("meter.kdx"));
  const char* keys[] = { "MeterAttributes", "MeterMode",       "ColorMode",     "Representation",
                         "Capping",         "MeasureType",     "GenerateEvent", "DeltaPercent",
                         "ThresholdEvent",  "LabelVisibility", "InitMeasure",   "TubeRadius",
                         "DistanceRange" };
  std::size_t at = 0;
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    // Each search starts where the last key was found, so the keys must appear in the document in
    // the order of the list.
    const std::size_t next = text.find(key, at);
    ASSERT_NE(std::string::npos, next);
    at = next;
  }
  // The search for the value begins at its key, so a 10 stored earlier in the document does not
  // count.
  EXPECT_NE(std::string::npos, text.find(">10<", text.find("DeltaPercent")));
  EXPECT_NE(std::string::npos, text.find("Transform"));
}

// Stores the meter, lets `edit` spoil the document text, and restores it.
class VMEMeterDocument : public VMEMeter
{
protected:
  // Stores the meter, passes the text through `edit`, restores the result from a second file and
  // gives back the result of that restore, or -1 if the document could not be stored. The meter in
  // `restored` belongs to m_Loaded and is valid until TearDown; it is null when the first child is
  // no meter.
  int RestoreEdited(const std::function<void(std::string&)>& edit, ruvoVMEMeter** restored)
  {
    // Mode and radius are moved away from their defaults, so a key that was dropped can be told
    // from one that was read.
    Settings()->m_MeterMode = 1;
    Settings()->m_TubeRadius = 4;
    if (m_Storage->Store() != 0) {
      return -1;
    }
    std::string text = ruvoTestReadFile(m_Folder.File("meter.kdx"));
    edit(text);
    ruvoTestWriteFile(m_Folder.File("edited.kdx"), text);
    m_Loaded = ruvoVMEStorage::New();
    m_Loaded->SetURL(m_Folder.File("edited.kdx").c_str());
    const int result = m_Loaded->Restore();
    *restored = ruvoVMEMeter::SafeDownCast(m_Loaded->GetRoot()->GetChild(0));
    return result;
  }
  void TearDown() override
  {
    if (m_Loaded != nullptr) {
      // The restored tree goes before the storage that wrote the document.
      m_Loaded->Delete();
    }
    VMEMeter::TearDown();
  }

  // Removes the first element `name` with its content.
  static void Drop(std::string& text, const std::string& name)
  {
    // The search starts at the meter attribute, so an element of the same name earlier in the
    // document is left alone. A failed assertion here leaves only this helper and marks the test
    // as failed; the caller runs on.
    const std::size_t begin = text.find("<" + name + ">", text.find("Type=\"qxaMeter\""));
    ASSERT_NE(std::string::npos, begin);
    const std::string close = "</" + name + ">";
    std::size_t end = text.find(close, begin);
    if (end == std::string::npos) {
      end = text.find("/>", begin);
      ASSERT_NE(std::string::npos, end);
      text.erase(begin, end + 2 - begin);
      return;
    }
    text.erase(begin, end + close.size() - begin);
  }

  ruvoVMEStorage* m_Loaded = nullptr;
};

TEST_F(VMEMeterDocument, MissingMeterKeysKeepTheirDefaults)
{
  ruvoVMEMeter* restored = nullptr;
  ASSERT_EQ(0,
            RestoreEdited(
              [](std::string& text) {
                // "MeterMode" is not in this list, so the restored meter keeps the stored mode 1,
                // and the settings it is compared with below are given the same mode.
                for (const char* key : { "ColorMode",
                                         "Representation",
                                         "Capping",
                                         "MeasureType",
                                         "GenerateEvent",
                                         "DeltaPercent",
                                         "ThresholdEvent",
                                         "LabelVisibility",
                                         "InitMeasure",
                                         "TubeRadius",
                                         "DistanceRange" }) {
                  Drop(text, key);
                }
              },
              &restored));
  ASSERT_NE(nullptr, restored);
  qxaMeter* defaults = qxaMeter::New();
  defaults->m_MeterMode = 1;
  EXPECT_TRUE(restored->GetMeterAttributes()->Equals(defaults));
  defaults->Delete();
}

TEST_F(VMEMeterDocument, MissingTransformFailsTheRestore)
{
  ruvoVMEMeter* restored = nullptr;
  ruvoTestLog log;
  EXPECT_NE(0,
            RestoreEdited(
              [](std::string& text) {
                // The tag is searched without its closing bracket, so it is found even when it
                // carries attributes, and from the meter's own type onwards, so the root's
                // transform stays.
                const std::size_t at = text.find("<Transform", text.find("Type=\"ruvoVMEMeter\""));
                ASSERT_NE(std::string::npos, at);
                // 12 is the length of "</Transform>", so the closing tag goes as well and the rest
                // of the document stays well formed.
                text.erase(at, text.find("</Transform>", at) + 12 - at);
              },
              &restored));
}

TEST_F(VMEMeterDocument, AttributeWithoutNameIsNotRestored)
{
  ruvoVMEMeter* restored = nullptr;
  ruvoTestLog log;
  const int result = RestoreEdited(
    [](std::string& text) {
      // Only the name is taken out; the element and its values remain, so the refusal comes from
      // the missing name alone.
      const std::string name = "<Name>MeterAttributes</Name>";
      const std::size_t at = text.find(name);
      ASSERT_NE(std::string::npos, at);
      text.erase(at, name.size());
    },
    &restored);
  // The attribute refuses the element, and the document read reports it.
  EXPECT_NE(0, result);
  EXPECT_TRUE(log.Contains("Problems restoring attributes for node meter"));
  (void)restored;
}

} // namespace

namespace {

// Replaces the content of the first element `name` of the meter attribute.
void Replace(std::string& text, const std::string& name, const std::string& content)
{
  const std::size_t item = text.find("Type=\"qxaMeter\"");
  ASSERT_NE(std::string::npos, item);
  const std::size_t begin = text.find("<" + name + ">", item);
  ASSERT_NE(std::string::npos, begin);
  // Skips the opening tag: the name and its two brackets, 11 characters for "MeterMode". Only what
  // stands between the tags is exchanged, so the document stays well formed.
  const std::size_t from = begin + name.size() + 2;
  const std::size_t to = text.find("</" + name + ">", from);
  ASSERT_NE(std::string::npos, to);
  text.replace(from, to - from, content);
}

TEST_F(VMEMeterDocument, SpoiledValuesLeaveTheDefaults)
{
  // In each row the restore itself succeeds and the one bad value is dropped. A range with a
  // single number is refused as a whole, so its first bound stays 0 and does not become 5.
  // 4294967296 is 2 to the power of 32, which would turn into 0 if cut to 32 bits; the default of
  // 1 shows that this does not happen.
  const struct
  {
    const char* what;
    const char* element;
    const char* content;
    bool (*check)(const qxaMeter*);
  } cases[] = {
    { "range with one value",
      "DistanceRange",
      "5",
      [](const qxaMeter* m) { return m->m_DistanceRange[0] == 0 && m->m_DistanceRange[1] == 1; } },
    { "range without values",
      "DistanceRange",
      "",
      [](const qxaMeter* m) { return m->m_DistanceRange[0] == 0 && m->m_DistanceRange[1] == 1; } },
    { "mode beyond int",
      "MeterMode",
      "1e300",
      [](const qxaMeter* m) { return m->m_MeterMode == 0; } },
    { "mode below int",
      "MeterMode",
      "-1e300",
      [](const qxaMeter* m) { return m->m_MeterMode == 0; } },
    { "labels beyond int",
      "LabelVisibility",
      "4294967296",
      [](const qxaMeter* m) { return m->m_LabelVisibility == 1; } },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ruvoVMEMeter* restored = nullptr;
    ruvoTestLog log;
    // Each pass stores a fresh document, so the damage done to one element is not carried into the
    // next row.
    Settings()->m_MeterMode = 0;
    ASSERT_EQ(0, m_Storage->Store());
    std::string text = ruvoTestReadFile(m_Folder.File("meter.kdx"));
    Replace(text, c.element, c.content);
    ruvoTestWriteFile(m_Folder.File("spoiled.kdx"), text);
    // Kept in a local and deleted at the end of the pass, because m_Loaded has room for one
    // storage only.
    ruvoVMEStorage* loaded = ruvoVMEStorage::New();
    loaded->SetURL(m_Folder.File("spoiled.kdx").c_str());
    EXPECT_EQ(0, loaded->Restore());
    restored = ruvoVMEMeter::SafeDownCast(loaded->GetRoot()->GetChild(0));
    ASSERT_NE(nullptr, restored);
    const qxaMeter* meter = qxaMeter::SafeDownCast(restored->GetAttribute("MeterAttributes"));
    ASSERT_NE(nullptr, meter);
    EXPECT_TRUE(c.check(meter));
    loaded->Delete();
  }
}

} // namespace

namespace {

TEST_F(VMEMeter, MeterLinkedToItselfMeasuresFromItsPose)
{
  ruvoMatrix pose;
  pose.GetElements()[3] = 3;
  pose.Modified();
  m_Meter->SetMatrix(pose);
  // The meter serves as its own start point, so measuring reads the pose of the very node that is
  // being updated.
  m_Meter->SetLink("StartVME", m_Meter);
  m_Meter->SetLink("EndVME1", At({ 3, 4, 0 }));
  Measure();
  // From the meter at (3, 0, 0) to (3, 4, 0) it is 4. Starting at the origin would give 5, and a
  // link that was ignored would give -1.
  EXPECT_DOUBLE_EQ(4.0, m_Meter->GetDistance());
}

} // namespace
