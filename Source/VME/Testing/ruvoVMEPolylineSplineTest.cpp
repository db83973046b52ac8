// Splines through polylines and landmark clouds: sample counts and end
// points for hostile degrees and point counts, curves through points on a
// circle (open and closed), turning a polyline round by an axis, the cloud's
// pose, copy and compare, round trips through documents on disk (hostile
// ones too), and the settings panel under the display.
#include "ruvoVMEPolylineSpline.h"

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
#include "ruvoVMEDataTestSupport.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMEIconTestSupport.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMELandmark.h"
#include "ruvoVMELandmarkCloud.h"
#include "ruvoVMEOutputPolyline.h"
#include "ruvoVMEPolyline.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"
#include "ruvoVMESurface.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkDoubleArray.h>
#include <vtkIdList.h>
#include <vtkIntArray.h>
#include <vtkMath.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/control.h>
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

using Spline = ruvoVMEPolylineSpline;
using Point = std::array<double, 3>;

// Both fixtures call this before they create their first node, so the classes are registered by
// the time a test stores or restores a document.
void RegisterSplineClasses()
{
  ruvoTestRegisterStorageClasses();
  qxaTestRegisterMaterials();
}

// All points go into one line cell in the order given, so that order is the one the spline runs
// through. An empty list is allowed and gives empty points with no cell.
vtkSmartPointer<vtkPolyData> PolylineThrough(const std::vector<Point>& points)
{
  auto data = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> pts;
  vtkNew<vtkCellArray> lines;
  for (const Point& p : points) {
    pts->InsertNextPoint(p.data());
  }
  // A line needs two points. With one, the data still holds the point but has no cell, which is
  // the source for the one-point cases of the sampling test.
  if (points.size() > 1) {
    lines->InsertNextCell(static_cast<vtkIdType>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
      lines->InsertCellPoint(static_cast<vtkIdType>(i));
    }
  }
  data->SetPoints(pts);
  data->SetLines(lines);
  return data;
}

// The node goes into the tree first and gets its data at time 0 after that. Callers never delete
// the returned pointer; they take the node out with RemoveChild and must not use the pointer
// afterwards.
ruvoVMEPolyline* NewPolyline(ruvoVME* parent, const std::vector<Point>& points)
{
  ruvoVMEPolyline* polyline = ruvoVMEPolyline::New();
  polyline->SetName("polyline");
  EXPECT_EQ(0, parent->AddChild(polyline));
  EXPECT_EQ(0, polyline->SetData(PolylineThrough(points), 0));
  return polyline;
}

// Each landmark is a child node of its own, named L0, L1 and so on, with its position set at time
// 0 before it is added. The order of adding gives the landmark its index, which the tests later
// hand to GetLandmarkPosition and SetLandmark.
ruvoVMELandmarkCloud* NewCloud(ruvoVME* parent, const std::vector<Point>& points)
{
  ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::New();
  cloud->SetName("cloud");
  EXPECT_EQ(0, parent->AddChild(cloud));
  EXPECT_NE(nullptr, cloud->NewPolyData(0));
  for (std::size_t i = 0; i < points.size(); ++i) {
    ruvoVMELandmark* landmark = ruvoVMELandmark::New();
    landmark->SetName(("L" + std::to_string(i)).c_str());
    landmark->SetPoint(points[i][0], points[i][1], points[i][2], 0);
    EXPECT_EQ(0, cloud->AddChild(landmark));
  }
  return cloud;
}

// `count` points on the circle of `radius` about the origin in the z = 2
// plane, from angle 0 to `arc` degrees inclusive (an arc of 360 ends where
// it starts only when `closing` adds the point again).
std::vector<Point> OnCircle(int count, double radius, double arc)
{
  std::vector<Point> points;
  for (int i = 0; i < count; ++i) {
    // Dividing by count - 1 puts the last point exactly on `arc`, so count must be at least 2. For
    // 19 points over 270 degrees the step is 270 / 18 = 15 degrees.
    const double a = vtkMath::RadiansFromDegrees(arc * i / (count - 1));
    points.push_back({ radius * std::cos(a), radius * std::sin(a), 2.0 });
  }
  return points;
}

// The curve as the output hands it out.
vtkPolyData* Curve(Spline* spline)
{
  return vtkPolyData::SafeDownCast(spline->GetOutput()->GetVTKData());
}

// The coordinates are copied out, so the result stays as it was when the curve is computed again.
Point PointOf(vtkPolyData* data, vtkIdType i)
{
  Point p{};
  data->GetPoint(i, p.data());
  return p;
}

::testing::AssertionResult Near(const Point& expected, const Point& actual, double tolerance)
{
  for (int c = 0; c < 3; ++c) {
    // The test is written as "not within" rather than "greater than", so a NaN coordinate fails
    // too: every comparison with NaN is false. A tolerance of 0 asks for exact equality.
    if (!(std::abs(expected[c] - actual[c]) <= tolerance)) {
      return ::testing::AssertionFailure()
             << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ") is not ("
             << expected[0] << ", " << expected[1] << ", " << expected[2] << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// The cells are the consecutive segments (0, 1), (1, 2)... over every
// point, and every point or cell array has one tuple per point or cell.
::testing::AssertionResult IsConsecutiveCurve(vtkPolyData* data)
{
  const vtkIdType points = data->GetNumberOfPoints();
  // Without the case for no points an empty curve would be expected to have -1 lines. A single
  // point gives 0 lines, and 300 points give 299.
  const vtkIdType expectedLines = points > 0 ? points - 1 : 0;
  // Lines and cells are both counted, so vertices or polygons added beside the right number of
  // lines fail as well.
  if (data->GetNumberOfLines() != expectedLines || data->GetNumberOfCells() != expectedLines) {
    return ::testing::AssertionFailure()
           << data->GetNumberOfCells() << " cells over " << points << " points";
  }
  vtkNew<vtkIdList> ids;
  for (vtkIdType c = 0; c < expectedLines; ++c) {
    data->GetCellPoints(c, ids);
    if (ids->GetNumberOfIds() != 2 || ids->GetId(0) != c || ids->GetId(1) != c + 1) {
      return ::testing::AssertionFailure()
             << "cell " << c << " is not (" << c << ", " << c + 1 << ")";
    }
  }
  for (vtkFieldData* arrays : { static_cast<vtkFieldData*>(data->GetPointData()),
                                static_cast<vtkFieldData*>(data->GetCellData()) }) {
    // The loop handles point and cell arrays through their common base class, so comparing the
    // pointer decides which count applies.
    const vtkIdType tuples = arrays == data->GetPointData() ? points : expectedLines;
    for (int a = 0; a < arrays->GetNumberOfArrays(); ++a) {
      // GetAbstractArray also returns arrays that are not numeric, for which GetArray would return
      // null.
      if (arrays->GetAbstractArray(a)->GetNumberOfTuples() != tuples) {
        return ::testing::AssertionFailure()
               << "array " << a << " holds " << arrays->GetAbstractArray(a)->GetNumberOfTuples()
               << " tuples for " << tuples;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Fixture for the tests without widgets: a group as root with one unlinked spline below it, and a
// folder for documents. Each test builds the sources it needs under the same root.
class VMEPolylineSpline : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterSplineClasses();
    m_Root = ruvoVMEGroup::New();
    m_Spline = Spline::New();
    ASSERT_EQ(0, m_Root->AddChild(m_Spline));
  }
  void TearDown() override
  {
    // The spline pointer is a plain one into the tree held by m_Root, so it is cleared before the
    // root is let go.
    m_Spline = nullptr;
    m_Root = nullptr;
  }

  ruvoAutoPointer<ruvoVMEGroup> m_Root;
  Spline* m_Spline = nullptr;
  ruvoTestFolder m_Folder;
};

// ---------------------------------------------------------------------------
// Sampling

TEST_F(VMEPolylineSpline, TypeAndAnEmptyCurveWithoutSource)
{
  EXPECT_STREQ("ruvoVMEPolylineSpline", m_Spline->GetTypeName());
  EXPECT_STREQ("ruvoVMEPolylineSpline", Spline::GetStaticTypeName());
  EXPECT_TRUE(ruvoTestIsIcon15(Spline::GetIcon()));
  EXPECT_STREQ("ruvoPipePolyline", m_Spline->GetVisualPipe().GetCStr());
  EXPECT_NE(nullptr, ruvoVMEOutputPolyline::SafeDownCast(m_Spline->GetOutput()));
  EXPECT_EQ(100, m_Spline->GetSamplesPerPoint());
  EXPECT_FALSE(m_Spline->IsDataAvailable());
  // The list starts with a stale entry, to show that the call empties it rather than leaving it
  // alone.
  std::vector<double> times{ 1.0 };
  m_Spline->GetLocalTimeStamps(times);
  EXPECT_TRUE(times.empty());
  EXPECT_FALSE(m_Spline->IsAnimated());
  // Even with no source the output hands out a data set, an empty one, so callers need not handle
  // null here.
  vtkPolyData* data = Curve(m_Spline);
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(0, data->GetNumberOfPoints());
}

TEST_F(VMEPolylineSpline, SampleCountsAndEndsForHostileDegreesAndPointCounts)
{
  // One row of the table. The expected number of points is the source's point count times the
  // samples held after bounding, not times the number asked for: 4 points with 3 samples each give
  // 12, and 3 points with -5 give 3 * 0 = 0.
  struct SampleCase
  {
    const char* name;
    int sourcePoints;
    int samplesPerPoint;
    int heldSamplesPerPoint;
    vtkIdType points;
  };
  const SampleCase cases[] = {
    { "three points, the default degree", 3, 100, 100, 300 },
    { "two points, one sample each", 2, 1, 1, 2 },
    { "four points, three samples each", 4, 3, 3, 12 },
    { "degree 0: no points", 3, 0, 0, 0 },
    { "a negative degree is 0", 3, -5, 0, 0 },
    { "a huge degree is bounded", 2, 2000000000, Spline::MAX_SAMPLES_PER_POINT, 2000 },
    { "one point, one sample: the point itself", 1, 1, 1, 1 },
    { "one point, five samples: the curve stands on it", 1, 5, 5, 5 },
    { "no points", 0, 100, 100, 0 },
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Point> source;
    for (int i = 0; i < c.sourcePoints; ++i) {
      // For i = 0, 1, 2 this gives (1, 0, -3), (2, 2, -2) and (3, 8, -1). x starts at 1 and grows,
      // so a sample left at the origin stands out by its x alone.
      source.push_back({ 1.0 + i, 2.0 * i * i, -3.0 + i });
    }
    ruvoVMEPolyline* polyline = NewPolyline(m_Root, source);
    m_Spline->SetPolylineLink(polyline);
    m_Spline->SetSamplesPerPoint(c.samplesPerPoint);
    // The value is bounded when it is set: the getter shows the held number before any curve has
    // been asked for.
    EXPECT_EQ(c.heldSamplesPerPoint, m_Spline->GetSamplesPerPoint());
    vtkPolyData* data = Curve(m_Spline);
    ASSERT_NE(nullptr, data);
    // This has to stop the test on failure, as the checks below index samples up to c.points - 1.
    ASSERT_EQ(c.points, data->GetNumberOfPoints());
    EXPECT_TRUE(IsConsecutiveCurve(data));
    if (c.points > 0) {
      // The parameters run from the first point to the last.
      EXPECT_TRUE(Near(source.front(), PointOf(data, 0), 1e-9));
      EXPECT_TRUE(Near(source.back(), PointOf(data, c.points - 1), 1e-9));
      // No sample is left at the origin by a spline that could not
      // evaluate; one point is a curve standing on it.
      for (vtkIdType j = 0; j < c.points; ++j) {
        EXPECT_GT(PointOf(data, j)[0], 0.5) << j;
        // With a single source point the tolerance is 0: each sample must be the point itself,
        // with no rounding from an evaluation.
        if (c.sourcePoints == 1) {
          EXPECT_TRUE(Near(source.front(), PointOf(data, j), 0)) << j;
        }
      }
    }
    // The link is dropped before its node leaves the tree, so each case starts with a spline that
    // refers to nothing from the case before.
    m_Spline->SetPolylineLink(nullptr);
    m_Root->RemoveChild(polyline);
  }
}

TEST_F(VMEPolylineSpline, ParametersAreSpreadEvenlyOverTheWholeCurve)
{
  // Evenly spaced points on a line give evenly spaced samples in the
  // middle of the curve: the parameter is the sample's share of the
  // curve, not a whole number.
  std::vector<Point> source;
  // Eleven points at x = 0 to 10 make x equal to the parameter at every source point, so a
  // sample's x can be compared directly with its expected parameter.
  for (int i = 0; i < 11; ++i) {
    source.push_back({ 1.0 * i, 0, 0 });
  }
  m_Spline->SetPolylineLink(NewPolyline(m_Root, source));
  m_Spline->SetSamplesPerPoint(10);
  vtkPolyData* data = Curve(m_Spline);
  ASSERT_EQ(110, data->GetNumberOfPoints());
  // Sample j has parameter 10 j / 109: sample 109 / 2 sits at x = 5.
  EXPECT_NEAR(5.0, 0.5 * (PointOf(data, 54)[0] + PointOf(data, 55)[0]), 1e-3);
  std::vector<double> steps;
  // Away from the ends, whose zero slopes reach a few points in.
  for (vtkIdType j = 40; j < 70; ++j) {
    // Samples 40 to 70 cover parameters from about 3.67 to 6.42, more than three source points
    // away from either end.
    steps.push_back(PointOf(data, j + 1)[0] - PointOf(data, j)[0]);
  }
  // If the shortest and the longest step both lie near 10 / 109, about 0.092, every step between
  // them does too. Parameters cut to whole numbers would give steps of 0 and 1 instead.
  const auto [shortest, longest] = std::minmax_element(steps.begin(), steps.end());
  EXPECT_NEAR(10.0 / 109.0, *shortest, 1e-3);
  EXPECT_NEAR(10.0 / 109.0, *longest, 1e-3);
  // The samples keep the spline's precision.
  EXPECT_EQ(VTK_DOUBLE, data->GetPoints()->GetDataType());
}

// The circle gives a curve with a known shape, so both the distance from it and the passing
// through the source points can be measured, for both kinds of source and for a closed curve.
TEST_F(VMEPolylineSpline, CurvesThroughPointsOnACircleStayOnTheCircle)
{
  const double radius = 10.0;
  struct CircleCase
  {
    const char* name;
    bool cloud;
    int points;
    double arc;
    int close;
  };
  const CircleCase cases[] = {
    { "open polyline over three quarters", false, 19, 270, 0 },
    { "open landmark cloud over half a circle", true, 9, 180, 0 },
    { "closed landmark cloud round the whole circle", true, 24, 345, 1 },
  };
  for (const CircleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The closed case places 24 points over 345 degrees, 15 degrees apart. That leaves a gap of
    // the same 15 degrees between the last point and the first, which closing has to fill.
    const std::vector<Point> source = OnCircle(c.points, radius, c.arc);
    ruvoVME* node = c.cloud ? static_cast<ruvoVME*>(NewCloud(m_Root, source))
                            : static_cast<ruvoVME*>(NewPolyline(m_Root, source));
    m_Spline->SetPolylineLink(node);
    m_Spline->SetClosePolyline(c.close);
    vtkPolyData* data = Curve(m_Spline);
    ASSERT_NE(nullptr, data);
    // Closing counts the first landmark once more at the end, so the 24 landmarks become 25 points
    // and give 2500 samples.
    const int sourcePoints = c.points + c.close;
    ASSERT_EQ(sourcePoints * 100, data->GetNumberOfPoints());
    EXPECT_TRUE(IsConsecutiveCurve(data));
    if (c.close != 0) {
      EXPECT_TRUE(Near(source.front(), PointOf(data, data->GetNumberOfPoints() - 1), 1e-9));
    }

    // The sampling error: a curve between neighbours on the circle keeps
    // within the chord's distance of the arc.
    const double step = vtkMath::RadiansFromDegrees(c.arc / (c.points - 1));
    // This is the greatest distance between an arc and its chord. For a step of 15 degrees it is
    // 10 * (1 - cos 7.5), about 0.086; for the half circle's 22.5 degrees it is about 0.19.
    const double sagitta = radius * (1 - std::cos(step / 2));
    double worst = 0;
    for (vtkIdType j = 0; j < data->GetNumberOfPoints(); ++j) {
      const Point p = PointOf(data, j);
      EXPECT_NEAR(2.0, p[2], 1e-9) << j;
      // Only the distance in x and y counts here, as z is checked on its own above. Points inside
      // and outside the circle count alike.
      worst = std::max(worst, std::abs(std::hypot(p[0], p[1]) - radius));
    }
    EXPECT_LE(worst, sagitta);
    // It passes through every source point.
    for (const Point& s : source) {
      double nearest = 1e300;
      for (vtkIdType j = 0; j < data->GetNumberOfPoints(); ++j) {
        const Point p = PointOf(data, j);
        nearest = std::min(nearest, std::hypot(p[0] - s[0], p[1] - s[1]));
      }
      // The bound is the arc between two source points divided by the 100 samples per point, about
      // 0.026 for a step of 15 degrees. Neighbouring samples lie about that far apart, so the
      // nearest one to a point on the curve falls well inside it.
      EXPECT_LT(nearest, radius * step / 100) << s[0] << " " << s[1];
    }
    m_Spline->SetPolylineLink(nullptr);
    m_Root->RemoveChild(node);
  }
}

// ---------------------------------------------------------------------------
// Sources

TEST_F(VMEPolylineSpline, AxisReorderTurnsThePolylineToRunUpTheAxis)
{
  // The cases follow one rule: the curve is turned round when the last source point lies lower on
  // the chosen axis (1 for x, 2 for y, 3 for z) than the first. Equal ends leave the order alone,
  // whatever lies between them: y running 4, 7, 4 is not turned. Axis 0 never turns.
  struct ReorderCase
  {
    const char* name;
    int axis;
    std::vector<Point> source;
    bool turned;
  };
  const ReorderCase cases[] = {
    { "x falling, ordered by x", 1, { { 10, 0, 0 }, { 5, 1, 0 }, { 0, 3, 1 } }, true },
    { "x falling, kept in order", 0, { { 10, 0, 0 }, { 5, 1, 0 }, { 0, 3, 1 } }, false },
    { "x rising, ordered by x", 1, { { 0, 3, 1 }, { 5, 1, 0 }, { 10, 0, 0 } }, false },
    { "equal y at both ends", 2, { { 0, 4, 0 }, { 1, 7, 0 }, { 2, 4, 0 } }, false },
    { "z falling, ordered by z",
      3,
      { { 1, 1, 9 }, { 2, 2, 4 }, { 3, 1, -2 }, { 4, 0, -8 } },
      true },
    { "z falling, ordered by y",
      2,
      { { 1, 1, 9 }, { 2, 2, 4 }, { 3, 1, -2 }, { 4, 3, -8 } },
      false },
  };
  for (const ReorderCase& c : cases) {
    SCOPED_TRACE(c.name);
    ruvoVMEPolyline* polyline = NewPolyline(m_Root, c.source);
    // Arrays that only fit the source's own points and cells.
    vtkPolyData* own = vtkPolyData::SafeDownCast(polyline->GetOutput()->GetVTKData());
    vtkNew<vtkIntArray> ids;
    ids->SetName("Id");
    for (std::size_t i = 0; i < c.source.size(); ++i) {
      ids->InsertNextValue(static_cast<int>(i));
    }
    // One id per source point: 3 ids would not fit the 12 samples of a three-point source. If the
    // arrays were carried over to the curve, IsConsecutiveCurve would report the wrong tuple
    // count.
    own->GetPointData()->AddArray(ids);
    vtkNew<vtkDoubleArray> weights;
    weights->SetName("weight");
    // One weight for the source's single cell, while the curve over 12 samples has 11 cells.
    weights->InsertNextValue(1.5);
    own->GetCellData()->AddArray(weights);

    m_Spline->SetPolylineLink(polyline);
    m_Spline->SetAxisReorder(c.axis);
    m_Spline->SetSamplesPerPoint(4);
    vtkPolyData* data = Curve(m_Spline);
    const vtkIdType m = static_cast<vtkIdType>(c.source.size()) * 4;
    ASSERT_EQ(m, data->GetNumberOfPoints());
    EXPECT_TRUE(IsConsecutiveCurve(data));
    // A turned curve starts at the source's last point and ends at its first, so the two expected
    // ends trade places.
    const Point& first = c.turned ? c.source.back() : c.source.front();
    const Point& last = c.turned ? c.source.front() : c.source.back();
    EXPECT_TRUE(Near(first, PointOf(data, 0), 1e-9));
    EXPECT_TRUE(Near(last, PointOf(data, m - 1), 1e-9));
    // The linked polyline keeps its own order and arrays.
    EXPECT_TRUE(Near(c.source.front(), PointOf(own, 0), 0));
    // The spline must do its turning and sampling on data of its own. The arrays added above still
    // have one entry per source point afterwards.
    EXPECT_EQ(c.source.size(),
              static_cast<std::size_t>(own->GetPointData()->GetArray("Id")->GetNumberOfTuples()));
    m_Spline->SetPolylineLink(nullptr);
    m_Root->RemoveChild(polyline);
  }
  // Values other than 0 to 3 are not taken.
  m_Spline->SetAxisReorder(2);
  // Both values are refused, not bounded: 4 does not become 3, and -1 does not become 0. The 2 set
  // before stays.
  m_Spline->SetAxisReorder(4);
  m_Spline->SetAxisReorder(-1);
  EXPECT_EQ(2, m_Spline->GetAxisReorder());
}

TEST_F(VMEPolylineSpline, ALandmarkCloudGivesItsPoseAndClosesOnRequest)
{
  const std::vector<Point> landmarks = { { 0, 0, 0 }, { 4, 0, 0 }, { 4, 3, 0 }, { 0, 3, 1 } };
  // The cloud hangs below a shifted frame while the spline hangs directly below the root. The
  // curve can therefore only land on the landmarks if the output takes the cloud's absolute pose,
  // with the frame's share in it.
  ruvoVMEGroup* frame = ruvoVMEGroup::New();
  ASSERT_EQ(0, m_Root->AddChild(frame));
  ruvoMatrix shifted;
  shifted.GetElements()[3] = 100;
  shifted.GetElements()[7] = -20;
  // The elements are written straight into the array, which tells the matrix nothing, so the
  // change has to be announced by hand.
  shifted.Modified();
  frame->SetMatrix(shifted);
  ruvoVMELandmarkCloud* cloud = NewCloud(frame, landmarks);
  ruvoMatrix turned;
  ruvoTransform::RotateWXYZ(turned, turned, 90, 0, 0, 1, 1);
  turned.GetElements()[11] = 5;
  turned.Modified();
  cloud->SetMatrix(turned);

  m_Spline->SetPolylineLink(cloud);
  // The axis has no effect on a cloud.
  m_Spline->SetAxisReorder(1);
  struct CloseCase
  {
    int close;
    vtkIdType points;
  };
  // Four landmarks give 400 samples when open and 5 * 100 = 500 when closed. The 7 shows that the
  // setting is not tied to the value 1 for closing.
  for (const CloseCase& c : { CloseCase{ 0, 400 }, CloseCase{ 1, 500 }, CloseCase{ 7, 500 } }) {
    SCOPED_TRACE(c.close);
    m_Spline->SetClosePolyline(c.close);
    vtkPolyData* data = Curve(m_Spline);
    ASSERT_EQ(c.points, data->GetNumberOfPoints());
    EXPECT_TRUE(IsConsecutiveCurve(data));
    // Cloud-local positions...
    EXPECT_TRUE(Near(landmarks.front(), PointOf(data, 0), 1e-9));
    EXPECT_TRUE(
      Near(c.close != 0 ? landmarks.front() : landmarks.back(), PointOf(data, c.points - 1), 1e-9));
    // ...placed where the landmarks are by the cloud's pose.
    ruvoMatrix* pose = m_Spline->GetOutput()->GetAbsMatrix();
    EXPECT_TRUE(pose->Equals(cloud->GetOutput()->GetAbsMatrix()));
    // Takes a sample from cloud-local coordinates through the output's pose and compares it with
    // the position the cloud itself reports for the landmark. The two results come by different
    // ways, so an error in the pose or in the curve shows up.
    auto expectOnLandmark = [&](vtkIdType sample, int landmark) {
      double local[4] = { 0, 0, 0, 1 };
      // GetPoint fills the first three values only. The fourth stays 1, which lets the matrix's
      // translation take effect.
      data->GetPoint(sample, local);
      double world[4];
      ruvoMatrix::MultiplyPoint(pose->GetElements(), local, world);
      double expected[3];
      // A failed ASSERT returns from the lambda only; the test goes on with the next sample.
      ASSERT_EQ(1, cloud->GetLandmarkPosition(landmark, expected));
      EXPECT_TRUE(
        Near({ expected[0], expected[1], expected[2] }, { world[0], world[1], world[2] }, 1e-9))
        << sample << " " << landmark;
    };
    expectOnLandmark(0, 0);
    expectOnLandmark(c.points - 1, c.close != 0 ? 0 : 3);
    // The open curve spreads parameters 0 to 3 over 399 steps, so each landmark falls on a whole
    // sample: 399 / 3 = 133. The closed one has 499 steps for 4 spans, which does not divide
    // evenly, so its inner landmarks are not checked here.
    if (c.close == 0) {
      // Sample 133 j has parameter j.
      expectOnLandmark(133, 1);
      expectOnLandmark(266, 2);
    }
  }

  // Moving a landmark changes the curve at the next request.
  ASSERT_EQ(0, cloud->SetLandmark(0, -2, -2, 0));
  EXPECT_TRUE(Near({ -2, -2, 0 }, PointOf(Curve(m_Spline), 0), 1e-9));
}

// Walks one spline through a change of its source's data, a link to a node of the wrong type and
// the loss of the link. A curve is computed anew only from a usable source; otherwise the last one
// is still handed out.
TEST_F(VMEPolylineSpline, TheCurveFollowsItsSourceAndKeepsItsLastWithoutOne)
{
  ruvoVMEPolyline* polyline = NewPolyline(m_Root, { { 0, 0, 0 }, { 1, 1, 0 }, { 2, 0, 0 } });
  m_Spline->SetPolylineLink(polyline);
  EXPECT_TRUE(m_Spline->IsDataAvailable());
  EXPECT_EQ(300, Curve(m_Spline)->GetNumberOfPoints());
  // A polyline only closes as a cloud does.
  m_Spline->SetClosePolyline(1);
  EXPECT_EQ(300, Curve(m_Spline)->GetNumberOfPoints());

  // The linked node stays the same and only its data changes. Nothing is called on the spline, so
  // the next request has to notice: 2 points now give 200 samples.
  ASSERT_EQ(0, polyline->SetData(PolylineThrough({ { 5, 5, 5 }, { 6, 6, 6 } }), 0));
  vtkPolyData* data = Curve(m_Spline);
  ASSERT_EQ(200, data->GetNumberOfPoints());
  EXPECT_TRUE(Near({ 6, 6, 6 }, PointOf(data, 199), 1e-9));

  // A source of another type, or none, changes nothing.
  ruvoVMESurface* surface = ruvoVMESurface::New();
  ASSERT_EQ(0, m_Root->AddChild(surface));
  EXPECT_FALSE(Spline::AcceptPolylineOrLandmarkCloud(surface));
  EXPECT_FALSE(Spline::AcceptPolylineOrLandmarkCloud(nullptr));
  EXPECT_TRUE(Spline::AcceptPolylineOrLandmarkCloud(polyline));
  m_Spline->SetPolylineLink(surface);
  // The sample count is changed along with the link, so a curve computed anew from the old points
  // would show as 6 samples. The 200 prove that the last curve was left alone.
  m_Spline->SetSamplesPerPoint(3);
  EXPECT_EQ(200, Curve(m_Spline)->GetNumberOfPoints());
  m_Spline->SetPolylineLink(nullptr);
  // No source means no data available, although the last curve can still be read from the output.
  // Callers cannot tell from the curve alone whether it is current.
  EXPECT_FALSE(m_Spline->IsDataAvailable());
  EXPECT_EQ(200, Curve(m_Spline)->GetNumberOfPoints());
}

// ---------------------------------------------------------------------------
// Copy and compare

TEST_F(VMEPolylineSpline, CopiesKeepEverySettingAndCompareThemAll)
{
  ruvoVMELandmarkCloud* cloud = NewCloud(m_Root, { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 } });
  m_Spline->SetPolylineLink(cloud);
  m_Spline->SetClosePolyline(1);
  m_Spline->SetAxisReorder(3);
  m_Spline->SetSamplesPerPoint(7);
  ruvoMatrix pose;
  pose.GetElements()[3] = 4;
  pose.Modified();
  m_Spline->SetMatrix(pose);

  Spline* copy = Spline::New();
  ASSERT_EQ(0, m_Root->AddChild(copy));
  ASSERT_EQ(0, copy->DeepCopy(m_Spline));
  EXPECT_EQ(1, copy->GetClosePolyline());
  EXPECT_EQ(3, copy->GetAxisReorder());
  EXPECT_EQ(7, copy->GetSamplesPerPoint());
  // The copy links to the same cloud as the original, not to a copy of it.
  EXPECT_EQ(static_cast<ruvoVME*>(cloud), copy->GetPolylineLink());
  EXPECT_TRUE(copy->Equals(m_Spline));
  EXPECT_TRUE(m_Spline->Equals(copy));
  // The copy computes into its own curve: the closed cloud's 4 points.
  EXPECT_EQ(28, Curve(copy)->GetNumberOfPoints());
  // Two splines on the same source with equal settings still hold separate data, so computing one
  // curve cannot alter the other.
  EXPECT_NE(Curve(copy), Curve(m_Spline));

  // Each entry moves one setting away from the value m_Spline was given above, so each must break
  // equality by itself. A setting added to the comparison needs an entry here, or leaving it out
  // of Equals would go unnoticed.
  const std::vector<std::pair<const char*, std::function<void(Spline*)>>> changes = {
    { "close", [](Spline* s) { s->SetClosePolyline(0); } },
    { "axis", [](Spline* s) { s->SetAxisReorder(0); } },
    { "degree", [](Spline* s) { s->SetSamplesPerPoint(8); } },
    { "source", [](Spline* s) { s->SetPolylineLink(nullptr); } },
    { "pose",
      [](Spline* s) {
        ruvoMatrix other;
        other.GetElements()[7] = 1;
        other.Modified();
        s->SetMatrix(other);
      } },
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    // The auto pointer keeps the copy alive across RemoveChild at the end of the round and lets it
    // go after that.
    ruvoAutoPointer<Spline> other = Spline::New();
    ASSERT_EQ(0, m_Root->AddChild(other));
    ASSERT_EQ(0, other->DeepCopy(m_Spline));
    EXPECT_TRUE(other->Equals(m_Spline));
    change(other);
    // The comparison is made from both sides, as either spline may be the one asked.
    EXPECT_FALSE(other->Equals(m_Spline));
    EXPECT_FALSE(m_Spline->Equals(other));
    m_Root->RemoveChild(other);
  }
}

TEST_F(VMEPolylineSpline, CopyFromAnotherTypeFailsAndChangesNothing)
{
  m_Spline->SetClosePolyline(1);
  ruvoAutoPointer<ruvoVMEPolyline> polyline = ruvoVMEPolyline::New();
  polyline->SetName("not a spline");
  // The log has to exist before the failing copies, whose message is looked up in it below.
  ruvoTestLog log;
  EXPECT_EQ(1, m_Spline->DeepCopy(polyline));
  EXPECT_EQ(1, m_Spline->DeepCopy(nullptr));
  EXPECT_TRUE(log.Contains("Cannot copy VME of type ruvoVMEPolyline into a VME of type "
                           "ruvoVMEPolylineSpline"));
  // The refused copy must not have taken over even the settings that all nodes share, such as the
  // name.
  EXPECT_STRNE("not a spline", m_Spline->GetName());
  EXPECT_EQ(1, m_Spline->GetClosePolyline());
  EXPECT_FALSE(m_Spline->Equals(polyline));
  EXPECT_FALSE(m_Spline->Equals(nullptr));
}

// ---------------------------------------------------------------------------
// Documents

using StoragePtr = std::unique_ptr<ruvoVMEStorage, void (*)(ruvoVMEStorage*)>;

StoragePtr NewStorage(const std::string& url)
{
  // The storage is released through its own Delete, so the smart pointer carries a small function
  // for that instead of the default deleter.
  StoragePtr storage(ruvoVMEStorage::New(), [](ruvoVMEStorage* s) { s->Delete(); });
  storage->SetURL(url.c_str());
  return storage;
}

// Returns the text of the first element with this key. Elements with attributes or child elements
// do not match and count as missing. The key goes into the pattern unescaped, so it must be free
// of regular expression signs.
std::string ElementText(const std::string& document, const std::string& key)
{
  std::smatch match;
  if (std::regex_search(document, match, std::regex("<" + key + ">([^<]*)</" + key + ">"))) {
    return match[1];
  }
  return "(missing)";
}

// Replaces every element with this key, or removes it when `text` is null. If nothing matches, the
// document comes back unchanged, which callers have to check. A dollar sign in `text` would be
// read as part of the replacement pattern.
std::string WithElement(const std::string& document, const std::string& key, const char* text)
{
  const std::regex element("<" + key + ">[^<]*</" + key + ">");
  return std::regex_replace(
    document, element, text != nullptr ? "<" + key + ">" + text + "</" + key + ">" : "");
}

TEST_F(VMEPolylineSpline, RoundTripThroughADocumentRestoredTwice)
{
  const std::string path = m_Folder.File("splines.kdx");
  ruvoTestLogicManager manager;
  {
    StoragePtr storage = NewStorage(path);
    ruvoVME* root = storage->GetRoot();
    // x falls from 9 to 1, so ordering by x turns this curve round. After loading it must start at
    // (1, 0, 3), which shows that the restored axis is really used.
    ruvoVMEPolyline* polyline = NewPolyline(root, { { 9, 0, 0 }, { 5, 2, 0 }, { 1, 0, 3 } });
    ruvoVMELandmarkCloud* cloud = NewCloud(root, { { 0, 0, 0 }, { 2, 0, 0 }, { 2, 2, 0 } });
    Spline* byAxis = Spline::New();
    byAxis->SetName("by axis");
    ASSERT_EQ(0, root->AddChild(byAxis));
    byAxis->SetPolylineLink(polyline);
    byAxis->SetAxisReorder(1);
    ruvoMatrix pose;
    pose.GetElements()[11] = -6;
    pose.Modified();
    pose.SetTimeStamp(0);
    byAxis->SetMatrix(pose);
    Spline* closed = Spline::New();
    closed->SetName("closed");
    ASSERT_EQ(0, root->AddChild(closed));
    closed->SetPolylineLink(cloud);
    closed->SetClosePolyline(1);
    ASSERT_EQ(400, Curve(closed)->GetNumberOfPoints());
    // The storage is let go at the end of this block, so what is read back below can come only
    // from the file.
    ASSERT_EQ(0, storage->Store());
  }
  const std::string document = ruvoTestReadFile(path);
  // The keys of a spline, in order, after the node's own (children last).
  EXPECT_TRUE(std::regex_search(
    document,
    std::regex("<Children NumberOfItems=\"0\"/>\\s*<Transform[^>]*>[^<]*</Transform>"
               "\\s*<AxisReorder>1</AxisReorder>"
               "\\s*<ClosePolyline>0</ClosePolyline>")));
  // The sample count is not written, so a restored spline works with the default of 100: 300
  // samples for the polyline's 3 points and 400 for the closed cloud.
  EXPECT_EQ(std::string::npos, document.find("SamplesPerPoint"));

  StoragePtr loaded = NewStorage(path);
  // The same storage is restored twice. The second round has to replace the first tree, not add to
  // it: there must again be 4 children, not 8, and a single back link.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    manager.CameraUpdates = 0;
    ASSERT_EQ(0, loaded->Restore());
    EXPECT_EQ(2, manager.CameraUpdates);
    ruvoVME* root = loaded->GetRoot();
    ASSERT_EQ(4, root->GetNumberOfChildren());
    // Children come back in the order they were added: polyline, cloud, then the two splines.
    Spline* byAxis = Spline::SafeDownCast(root->GetChild(2));
    Spline* closed = Spline::SafeDownCast(root->GetChild(3));
    ASSERT_NE(nullptr, byAxis);
    ASSERT_NE(nullptr, closed);
    // The link must lead to the node restored along with the spline, so it is compared with the
    // child of the present root.
    EXPECT_EQ(root->GetChild(0), byAxis->GetPolylineLink());
    EXPECT_EQ(root->GetChild(1), closed->GetPolylineLink());
    EXPECT_EQ(1, byAxis->GetAxisReorder());
    EXPECT_EQ(0, byAxis->GetClosePolyline());
    EXPECT_EQ(1, closed->GetClosePolyline());
    EXPECT_EQ(-6, byAxis->GetTransform()->GetMatrix()->GetElements()[11]);
    vtkPolyData* data = Curve(byAxis);
    ASSERT_EQ(300, data->GetNumberOfPoints());
    EXPECT_TRUE(Near({ 1, 0, 3 }, PointOf(data, 0), 1e-9));
    EXPECT_EQ(400, Curve(closed)->GetNumberOfPoints());
    // A mandatory link: the source knows its spline.
    EXPECT_EQ(1, root->GetChild(1)->GetNumberOfBackLinks());
  }
}

TEST_F(VMEPolylineSpline, HostileDocumentsKeepSaneSettings)
{
  const std::string path = m_Folder.File("plain.kdx");
  {
    StoragePtr storage = NewStorage(path);
    Spline* spline = Spline::New();
    ASSERT_EQ(0, storage->GetRoot()->AddChild(spline));
    // The stored values differ from those of a new spline, 0 and 0. A case can therefore tell a
    // value taken from the document from one that was refused.
    spline->SetAxisReorder(2);
    spline->SetClosePolyline(1);
    ASSERT_EQ(0, storage->Store());
  }
  const std::string plain = ruvoTestReadFile(path);
  // Makes sure that the key is written in the form that WithElement looks for, before the cases
  // rely on it.
  ASSERT_EQ("2", ElementText(plain, "AxisReorder"));

  struct DocumentCase
  {
    const char* name;
    std::vector<std::pair<const char*, const char*>> edits;
    int axis;
    int close;
  };
  // A refused axis leaves the new node's 0, not the 2 of the stored document. Where a case edits
  // only the axis, the stored 1 for closing must still come through. Fractions lose their
  // decimals, so 3.9 gives axis 3 and 0.5 gives an open curve.
  const DocumentCase cases[] = {
    { "an axis beyond z", { { "AxisReorder", "4" } }, 0, 1 },
    { "a negative axis", { { "AxisReorder", "-1" } }, 0, 1 },
    { "numbers outside the int range",
      { { "AxisReorder", "1e12" }, { "ClosePolyline", "-1e300" } },
      0,
      0 },
    { "not numbers", { { "AxisReorder", "nan" }, { "ClosePolyline", "abc" } }, 0, 0 },
    { "fractions are cut", { { "AxisReorder", "3.9" }, { "ClosePolyline", "0.5" } }, 3, 0 },
    { "missing keys keep the values",
      { { "AxisReorder", nullptr }, { "ClosePolyline", nullptr } },
      0,
      0 },
  };
  for (const DocumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string edited = plain;
    for (const auto& [key, text] : c.edits) {
      edited = WithElement(edited, key, text);
    }
    // An edit that matched nothing would load the plain document and test nothing, so this stops
    // the test first.
    ASSERT_NE(plain, edited);
    ruvoTestWriteFile(path, edited);
    StoragePtr loaded = NewStorage(path);
    ruvoTestLog log;
    // Bad settings do not make loading fail; the node is restored with usable values instead.
    ASSERT_EQ(0, loaded->Restore());
    Spline* restored = Spline::SafeDownCast(loaded->GetRoot()->GetChild(0));
    ASSERT_NE(nullptr, restored);
    EXPECT_EQ(c.axis, restored->GetAxisReorder());
    EXPECT_EQ(c.close, restored->GetClosePolyline());
  }

  // Without its pose the node is refused.
  const std::string poseless = std::regex_replace(
    plain, std::regex("<Transform[^>]*>[^<]*</Transform>(\\s*<AxisReorder>)"), "$1");
  // The pattern takes out only a Transform that stands right before AxisReorder, which is the
  // spline's own, and puts the start of AxisReorder back through $1. The comparison makes sure
  // that it matched.
  ASSERT_NE(plain, poseless);
  ruvoTestWriteFile(path, poseless);
  StoragePtr loaded = NewStorage(path);
  ruvoTestLog log;
  EXPECT_NE(0, loaded->Restore());
}

// ---------------------------------------------------------------------------
// Panel

// A parent that answers chooser requests from below with its own choice.
class ruvoTestSplineChooser : public ruvoVMEGroup
{
public:
  ruvoObjectMacro(ruvoTestSplineChooser, ruvoVMEGroup);

  // Events other than a choice request go on to the group as usual. For a request, the title and
  // filter are kept for the test to look at and the prepared answer is filled into the event,
  // where the sender finds it after the call.
  void OnEvent(ruvoEventBase* event) override
  {
    ruvoEvent* e = ruvoEvent::SafeDownCast(event);
    if (e == nullptr || e->GetId() != VME_CHOOSE) {
      ruvoVMEGroup::OnEvent(event);
      return;
    }
    ++Requests;
    Title = e->GetString() != nullptr ? e->GetString()->GetCStr() : "";
    Filter = e->GetNodeAccept();
    // The answer is given without asking the filter, so a test can hand back a node the filter
    // refuses. A null answer stands for a chooser closed without a choice.
    e->SetVme(Answer);
  }
  ruvoVME* Answer = nullptr;
  int Requests = 0;
  std::string Title;
  ruvoEvent::NodeAcceptFunction Filter = nullptr;

protected:
  ruvoTestSplineChooser() = default;
};

// Fixture for the settings panel: a cloud of 4 landmarks, a polyline of 2 points named "path" and
// an unlinked spline, all below the chooser so that the spline's requests reach it. The panel's
// widgets are looked up once here and used by the tests.
class VMEPolylineSplinePanel : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The widgets have to be running before GetGui builds the panel further down.
    ASSERT_TRUE(ruvoTestStartWidgets());
    RegisterSplineClasses();
    m_Log = std::make_unique<ruvoTestLog>();
    m_Manager = std::make_unique<ruvoTestLogicManager>();
    m_Parent = ruvoTestSplineChooser::New();
    m_Cloud = NewCloud(m_Parent, { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } });
    m_Polyline = NewPolyline(m_Parent, { { 0, 0, 0 }, { 3, 3, 3 } });
    m_Polyline->SetName("path");
    m_Spline = Spline::New();
    ASSERT_EQ(0, m_Parent->AddChild(m_Spline));
    ASSERT_NE(nullptr, m_Spline->GetGui());
    auto entries = ruvoTestFindWidgets<wxTextCtrl>(m_Spline->GetGui());
    // The name field, then "Degree".
    ASSERT_EQ(2u, entries.size());
    m_Degree = entries[1];
    // The panel is expected to hold exactly one check box. A further one, or another text field,
    // makes this setup fail and the lookup by position has to be adapted.
    auto boxes = ruvoTestFindWidgets<wxCheckBox>(m_Spline->GetGui());
    ASSERT_EQ(1u, boxes.size());
    m_Close = boxes[0];
  }
  void TearDown() override
  {
    m_Spline = nullptr;
    m_Parent = nullptr;
    // Pending events get their turn after the tree is gone but while the manager still exists;
    // only then is the manager released.
    ruvoTestYield();
    m_Manager.reset();
  }

  // Sends the button's id with the panel itself as the sender, which is what makes the spline take
  // it for a click.
  void Click()
  {
    ruvoEvent click(m_Spline->GetGui(), Spline::ID_LINK_POLYLINE);
    m_Spline->OnEvent(&click);
  }

  std::unique_ptr<ruvoTestLog> m_Log;
  std::unique_ptr<ruvoTestLogicManager> m_Manager;
  ruvoAutoPointer<ruvoTestSplineChooser> m_Parent;
  ruvoVMELandmarkCloud* m_Cloud = nullptr;
  ruvoVMEPolyline* m_Polyline = nullptr;
  Spline* m_Spline = nullptr;
  wxTextCtrl* m_Degree = nullptr;
  wxCheckBox* m_Close = nullptr;
};

TEST_F(VMEPolylineSplinePanel, TheSourceButtonLinksTheChosenNode)
{
  EXPECT_TRUE(ruvoTestShowsLabel(m_Spline->GetGui(), "none"));
  EXPECT_EQ("100", m_Degree->GetValue());

  // The id alone from elsewhere is not a click.
  m_Parent->Answer = m_Cloud;
  // The same id with no sender must be ignored, so the chooser is not asked even though it has an
  // answer ready.
  ruvoEvent stray(nullptr, Spline::ID_LINK_POLYLINE);
  m_Spline->OnEvent(&stray);
  EXPECT_EQ(0, m_Parent->Requests);

  Click();
  EXPECT_EQ(1, m_Parent->Requests);
  EXPECT_EQ("Choose vme", m_Parent->Title);
  EXPECT_EQ(&Spline::AcceptPolylineOrLandmarkCloud, m_Parent->Filter);
  EXPECT_EQ(static_cast<ruvoVME*>(m_Cloud), m_Spline->GetPolylineLink());
  EXPECT_TRUE(ruvoTestShowsLabel(m_Spline->GetGui(), "cloud"));
  // The curve is already built after the click: 4 landmarks at 100 samples each, with one camera
  // update for the whole change.
  EXPECT_EQ(400, m_Spline->GetSplineData()->GetNumberOfPoints());
  EXPECT_EQ(1, m_Manager->CameraUpdates);
  EXPECT_EQ(1, m_Cloud->GetNumberOfBackLinks());

  // No answer, or one the filter refuses: the link stays.
  m_Parent->Answer = nullptr;
  Click();
  // The parent is a group, neither a polyline nor a landmark cloud. The spline has to check the
  // answer itself, as this chooser does not.
  m_Parent->Answer = m_Parent;
  Click();
  // Both clicks did reach the chooser, so the unchanged link comes from the answers and not from
  // clicks that were lost.
  EXPECT_EQ(3, m_Parent->Requests);
  EXPECT_EQ(static_cast<ruvoVME*>(m_Cloud), m_Spline->GetPolylineLink());
  EXPECT_TRUE(ruvoTestShowsLabel(m_Spline->GetGui(), "cloud"));

  m_Parent->Answer = m_Polyline;
  Click();
  EXPECT_EQ(static_cast<ruvoVME*>(m_Polyline), m_Spline->GetPolylineLink());
  EXPECT_TRUE(ruvoTestShowsLabel(m_Spline->GetGui(), "path"));
  EXPECT_EQ(200, m_Spline->GetSplineData()->GetNumberOfPoints());
}

TEST_F(VMEPolylineSplinePanel, DegreeAndCloseRebuildTheCurveWithinBounds)
{
  m_Spline->SetPolylineLink(m_Cloud);
  // What is typed and what the spline holds afterwards. The cases run on the same spline one after
  // another, so the last one leaves 3 samples per point for the closing check below.
  struct DegreeCase
  {
    const char* typed;
    int held;
  };
  for (const DegreeCase& c : { DegreeCase{ "20", 20 },
                               DegreeCase{ "0", 0 },
                               DegreeCase{ "-4", 0 },
                               DegreeCase{ "50000", Spline::MAX_SAMPLES_PER_POINT },
                               DegreeCase{ "3", 3 } }) {
    SCOPED_TRACE(c.typed);
    const int before = m_Manager->CameraUpdates;
    ruvoTestCommitText(m_Degree, c.typed);
    EXPECT_EQ(c.held, m_Spline->GetSamplesPerPoint());
    // The cloud has 4 landmarks, so "20" gives 80 samples and "-4", held as 0, gives an empty
    // curve.
    EXPECT_EQ(4 * c.held, m_Spline->GetSplineData()->GetNumberOfPoints());
    // Each entry causes exactly one camera update, even "-4", which follows "0" and leaves the
    // held value as it was.
    EXPECT_EQ(before + 1, m_Manager->CameraUpdates);
  }

  // Setting the value in code sends no event in wxWidgets, so the command is sent by hand to stand
  // for the user's click.
  m_Close->SetValue(true);
  ruvoTestSendCommand(m_Close, wxEVT_CHECKBOX, 1);
  EXPECT_EQ(1, m_Spline->GetClosePolyline());
  vtkPolyData* data = m_Spline->GetSplineData();
  // Closing adds the first landmark again: (4 + 1) * 3 = 15 samples, of which the last, index 14,
  // lies back on the first landmark.
  ASSERT_EQ(15, data->GetNumberOfPoints());
  EXPECT_TRUE(Near({ 0, 0, 0 }, PointOf(data, 14), 1e-9));
  EXPECT_TRUE(IsConsecutiveCurve(data));
}

} // namespace
