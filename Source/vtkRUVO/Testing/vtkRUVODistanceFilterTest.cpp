#include "vtkRUVODistanceFilter.h"

#include "vtkRUVOTestErrorCatcher.h"

#include <gtest/gtest.h>

#include <vtkCallbackCommand.h>
#include <vtkCellArray.h>
#include <vtkCharArray.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkLongArray.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkRectilinearGrid.h>
#include <vtkShortArray.h>
#include <vtkSignedCharArray.h>
#include <vtkSmartPointer.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {
// Points with one normal each (normals may be left out).
vtkSmartPointer<vtkPolyData> MakeProbe(const std::vector<std::vector<double>>& points,
                                       const std::vector<std::vector<double>>& normals)
{
  auto poly = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> pts;
  for (const auto& p : points) {
    pts->InsertNextPoint(p[0], p[1], p[2]);
  }
  poly->SetPoints(pts);
  if (!normals.empty()) {
    vtkNew<vtkFloatArray> n;
    n->SetNumberOfComponents(3);
    n->SetName("Normals");
    for (const auto& v : normals) {
      n->InsertNextTuple3(v[0], v[1], v[2]);
    }
    poly->GetPointData()->SetNormals(n);
  }
  return poly;
}

// A 10 x 4 x 4 image, spacing 1 from the origin, with value(i, j, k) given.
template<class Array>
vtkSmartPointer<vtkImageData> MakeImage(const std::function<double(int, int, int)>& value,
                                        int dims0 = 10)
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(dims0, 4, 4);
  vtkNew<Array> scalars;
  scalars->SetNumberOfTuples(dims0 * 16);
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j < 4; ++j) {
      for (int i = 0; i < dims0; ++i) {
        scalars->SetValue(i + dims0 * (j + 4 * k), value(i, j, k));
      }
    }
  }
  image->GetPointData()->SetScalars(scalars);
  return image;
}

// A wall: 0 below x = 5, 100 from x = 5 on.
double Wall(int i, int, int)
{
  return i >= 5 ? 100.0 : 0.0;
}

double Probe(vtkRUVODistanceFilter* filter, vtkPolyData* probe, vtkDataSet* source, int point = 0)
{
  filter->SetInputData(probe);
  filter->SetSource(source);
  filter->Update();
  vtkDataArray* result = filter->GetOutput()->GetPointData()->GetScalars();
  return result ? result->GetTuple1(point) : NAN;
}

// One table step of a 10-point axis: 9 / 500.
const double kStep = 9.0 / 500.0;
} // namespace

TEST(vtkRUVODistanceFilter, DefaultsAndClampedModes)
{
  vtkNew<vtkRUVODistanceFilter> filter;
  EXPECT_EQ(filter->GetThreshold(), 0.0);
  EXPECT_EQ(filter->GetMaxDistance(), 10.0);
  EXPECT_EQ(filter->GetOutOfBoundsDensity(), -9.999999680285692e37);
  EXPECT_EQ(filter->GetDistanceMode(), 1);
  EXPECT_EQ(filter->GetFilterMode(), 1);
  EXPECT_EQ(filter->GetInputMatrix(), nullptr);
  EXPECT_EQ(filter->GetInputTransform(), nullptr);

  filter->SetDistanceMode(5);
  EXPECT_EQ(filter->GetDistanceMode(), 2);
  filter->SetFilterMode(0);
  EXPECT_EQ(filter->GetFilterMode(), 1);

  // Setters mark the filter modified only on a change.
  const vtkMTimeType before = filter->GetMTime();
  filter->SetThreshold(0.0);
  filter->SetFilterMode(1);
  EXPECT_EQ(filter->GetMTime(), before);
  filter->SetThreshold(3.0);
  EXPECT_GT(filter->GetMTime(), before);
}

TEST(vtkRUVODistanceFilter, DistanceWalksAlongTheNormalToTheThreshold)
{
  struct Case
  {
    const char* name;
    double point[3];
    double normal[3];
    double maxDistance;
    double expected;
    double tolerance;
  };
  const Case cases[] = {
    // From x = 1.2 the wall at x = 5 is 3.8 away (positions quantised to a
    // table step).
    { "towards the wall", { 1.2, 1.5, 1.5 }, { 1, 0, 0 }, 10, 3.8, kStep },
    // Starting inside the wall: -(MaxDistance + 1).
    { "start reaches threshold", { 6.2, 1.5, 1.5 }, { 1, 0, 0 }, 10, -11, 0 },
    // Leaving the source before the wall: MaxDistance.
    { "walks out of the source", { 3.2, 1.5, 1.5 }, { -1, 0, 0 }, 10, 10, 0 },
    // Passing MaxDistance inside the source: the first cell boundary at or
    // beyond it.
    { "passes max distance", { 0.2, 1.5, 1.5 }, { 1, 0, 0 }, 2, 2.8, kStep },
    // Outside the box, the ray enters at x = 0: distance from the entry.
    { "enters the box", { -3, 1.5, 1.5 }, { 1, 0, 0 }, 10, 5, 1e-9 },
    // A ray that misses the box.
    { "misses the box", { -3, 1.5, 1.5 }, { -1, 0, 0 }, 10, 10, 0 },
    // Entering beyond MaxDistance.
    { "enters too far", { -30, 1.5, 1.5 }, { 1, 0, 0 }, 10, 10, 0 },
    // A slanted unit normal crosses cells along two axes.
    { "slanted normal", { 1.2, 0.1, 1.2 }, { 0.8, 0.6, 0 }, 10, 4.75, 0.06 },
  };
  auto image = MakeImage<vtkShortArray>(Wall);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vtkNew<vtkRUVODistanceFilter> filter;
    filter->SetThreshold(50);
    filter->SetMaxDistance(c.maxDistance);
    auto probe = MakeProbe({ { c.point[0], c.point[1], c.point[2] } },
                           { { c.normal[0], c.normal[1], c.normal[2] } });
    EXPECT_NEAR(Probe(filter, probe, image), c.expected, c.tolerance);
  }
}

TEST(vtkRUVODistanceFilter, ResultArrayFollowsTheModes)
{
  auto image = MakeImage<vtkShortArray>(Wall);
  auto probe = MakeProbe({ { 1.2, 1.5, 1.5 }, { 2.2, 1.5, 1.5 } }, { { 1, 0, 0 }, { 1, 0, 0 } });
  vtkNew<vtkRUVODistanceFilter> filter;
  filter->SetThreshold(50);
  filter->SetInputData(probe);
  filter->SetSource(image);
  filter->Update();

  vtkPolyData* output = vtkPolyData::SafeDownCast(filter->GetOutput());
  ASSERT_NE(output, nullptr);
  vtkDataArray* scalars = output->GetPointData()->GetScalars();
  ASSERT_NE(scalars, nullptr);
  EXPECT_STREQ(scalars->GetName(), "DistanceFilterScalars");
  EXPECT_EQ(scalars->GetDataType(), VTK_FLOAT);
  EXPECT_EQ(scalars->GetNumberOfTuples(), 2);
  // Structure shared, the input's normals passed on, nothing else.
  EXPECT_EQ(output->GetPoints(), probe->GetPoints());
  EXPECT_EQ(output->GetPointData()->GetNormals(), probe->GetPointData()->GetNormals());
  EXPECT_EQ(output->GetPointData()->GetNumberOfArrays(), 2);

  filter->SetDistanceMode(2);
  filter->Update();
  vtkDataArray* vectors = filter->GetOutput()->GetPointData()->GetVectors();
  ASSERT_NE(vectors, nullptr);
  EXPECT_EQ(vectors->GetNumberOfComponents(), 3);
  EXPECT_EQ(vectors->GetName(), nullptr);
  EXPECT_NEAR(vectors->GetComponent(1, 0), 2.8, kStep);
  EXPECT_EQ(vectors->GetComponent(1, 1), 0.0);

  // Density mode ignores the distance mode: scalars again.
  filter->SetFilterMode(2);
  filter->Update();
  EXPECT_NE(filter->GetOutput()->GetPointData()->GetScalars(), nullptr);
  EXPECT_STREQ(filter->GetOutput()->GetPointData()->GetScalars()->GetName(),
               "DistanceFilterScalars");
}

TEST(vtkRUVODistanceFilter, DensityInterpolatesInsideAndMarksPointsOutside)
{
  // A linear field is reproduced by trilinear interpolation.
  auto field = [](int i, int j, int k) { return 10.0 * i + 2.0 * j + 3.0 * k; };
  // Positions are quantised to 1/N of each axis (N = 50 points per point).
  const double quantum = 10 * kStep + 2 * 3.0 / 200 + 3 * 3.0 / 200;
  auto image = MakeImage<vtkDoubleArray>(field);
  struct Case
  {
    double point[3];
    double expected;
    double tolerance;
  };
  const double oob = -9.999999680285692e37;
  const Case cases[] = {
    { { 0, 0, 0 }, 0, 0 },                // the box minimum: the first point's value
    { { 4, 2, 1 }, 47, quantum },         // a source point, up to the table step
    { { 2.5, 1.5, 0.5 }, 29.5, quantum }, // between points
    { { -0.001, 0, 0 }, 0, 1e-9 },        // less than one step below: inside
    { { -0.5, 0, 0 }, oob, 0 },           // one step or more below: outside
    { { 11, 0, 0 }, oob, 0 },             // beyond the last point
  };
  vtkNew<vtkRUVODistanceFilter> filter;
  filter->SetFilterMode(2);
  for (const Case& c : cases) {
    auto probe = MakeProbe({ { c.point[0], c.point[1], c.point[2] } }, {});
    EXPECT_NEAR(Probe(filter, probe, image), c.expected, c.tolerance)
      << c.point[0] << " " << c.point[1] << " " << c.point[2];
  }
}

TEST(vtkRUVODistanceFilter, RectilinearSourceUsesItsCoordinates)
{
  vtkNew<vtkRectilinearGrid> grid;
  grid->SetDimensions(4, 2, 2);
  vtkNew<vtkDoubleArray> x;
  for (double v : { 0.0, 1.0, 3.0, 7.0 }) {
    x->InsertNextValue(v);
  }
  vtkNew<vtkDoubleArray> yz;
  yz->InsertNextValue(0.0);
  yz->InsertNextValue(1.0);
  grid->SetXCoordinates(x);
  grid->SetYCoordinates(yz);
  grid->SetZCoordinates(yz);
  vtkNew<vtkFloatArray> scalars;
  for (int k = 0; k < 2; ++k) {
    for (int j = 0; j < 2; ++j) {
      for (float v : { 0.f, 10.f, 30.f, 70.f }) {
        scalars->InsertNextValue(v);
      }
    }
  }
  grid->GetPointData()->SetScalars(scalars);

  vtkNew<vtkRUVODistanceFilter> filter;
  filter->SetFilterMode(2);
  // Value = 10 * x along x: 2 lies halfway in the cell from 1 to 3.
  auto probe = MakeProbe({ { 2.0, 0.5, 0.5 } }, {});
  EXPECT_NEAR(Probe(filter, probe, grid), 20.0, 0.2);

  // Distance: the cell widths follow the coordinates.
  filter->SetFilterMode(1);
  filter->SetThreshold(50);
  auto ray = MakeProbe({ { 0.5, 0.5, 0.5 } }, { { 1, 0, 0 } });
  EXPECT_NEAR(Probe(filter, ray, grid), 6.5, 0.05);
}

TEST(vtkRUVODistanceFilter, ThresholdIsComparedInTheSourceType)
{
  auto value99 = [](int i, int, int) { return i >= 5 ? 99.0 : 0.0; };
  auto probe = MakeProbe({ { 1.2, 1.5, 1.5 } }, { { 1, 0, 0 } });
  vtkNew<vtkRUVODistanceFilter> filter;
  filter->SetThreshold(99.9);
  // On a short source 99.9 becomes 99, which the wall reaches.
  EXPECT_NEAR(Probe(filter, probe, MakeImage<vtkShortArray>(value99)), 3.8, kStep);
  // On a float source 99 stays below 99.9: the walk leaves the source.
  EXPECT_EQ(Probe(filter, probe, MakeImage<vtkFloatArray>(value99)), 10.0);
  // A source of type long gives 0 at every point.
  EXPECT_EQ(Probe(filter, probe, MakeImage<vtkLongArray>(value99)), 0.0);
}

TEST(vtkRUVODistanceFilter, InputMatrixMapsPointsAndNormalsIntoTheSource)
{
  auto image = MakeImage<vtkShortArray>(Wall);
  vtkNew<vtkRUVODistanceFilter> filter;
  filter->SetThreshold(50);
  // Points 10 units off along x, normals along -y: the matrix moves them
  // back and turns -y into +x.
  vtkNew<vtkMatrix4x4> matrix;
  matrix->Zero();
  matrix->SetElement(0, 1, -1);
  matrix->SetElement(1, 0, 1);
  matrix->SetElement(2, 2, 1);
  matrix->SetElement(3, 3, 1);
  matrix->SetElement(0, 3, 0);
  filter->SetInputMatrix(matrix);
  // (x, y) -> (-y, x): the point (1.5, -1.2) lands on (1.2, 1.5).
  auto probe = MakeProbe({ { 1.5, -1.2, 1.5 } }, { { 0, -1, 0 } });
  EXPECT_NEAR(Probe(filter, probe, image), 3.8, kStep);

  // A later change of the matrix makes the filter run again.
  matrix->SetElement(0, 3, 1.0);
  EXPECT_NEAR(Probe(filter, probe, image), 2.8, kStep);
}

TEST(vtkRUVODistanceFilter, ReportsMissingNormalsAndBadInputs)
{
  auto image = MakeImage<vtkShortArray>(Wall);
  vtkNew<vtkRUVODistanceFilter> filter;
  vtkRUVOTestErrorCatcher errors(filter);

  filter->SetInputData(MakeProbe({ { 1, 1, 1 } }, {}));
  filter->SetSource(image);
  filter->Update();
  EXPECT_NE(errors.Text.find("No normals for input"), std::string::npos);
  EXPECT_EQ(filter->GetOutput()->GetPointData()->GetScalars(), nullptr);

  errors.Text.clear();
  filter->SetInputData(MakeProbe({ { 1, 1, 1 } }, { { 1, 0, 0 } }));
  filter->SetSource(nullptr);
  filter->Update();
  EXPECT_NE(errors.Text.find("Input or output is incorrect"), std::string::npos);

  // A source that is not a volume.
  errors.Text.clear();
  filter->SetSource(MakeProbe({ { 1, 1, 1 } }, {}));
  filter->Update();
  EXPECT_NE(errors.Text.find("Input or output is incorrect"), std::string::npos);
}

TEST(vtkRUVODistanceFilter, EmptyInputGivesAnEmptyResult)
{
  vtkNew<vtkRUVODistanceFilter> filter;
  filter->SetFilterMode(2);
  auto empty = MakeProbe({}, {});
  filter->SetInputData(empty);
  filter->SetSource(MakeImage<vtkShortArray>(Wall));
  filter->Update();
  vtkDataArray* scalars = filter->GetOutput()->GetPointData()->GetScalars();
  ASSERT_NE(scalars, nullptr);
  EXPECT_EQ(scalars->GetNumberOfTuples(), 0);

  // Nothing to probe and no source: empty as well, and no error.
  vtkRUVOTestErrorCatcher errors(filter);
  filter->SetInputData(MakeProbe({ { 1, 1, 1 } }, {}));
  filter->Update();
  filter->SetInputData(empty);
  filter->SetSource(nullptr);
  filter->Update();
  EXPECT_EQ(errors.Text, "");
  EXPECT_EQ(filter->GetOutput()->GetNumberOfPoints(), 0);
}

TEST(vtkRUVODistanceFilter, TablesFollowTheSource)
{
  auto image = MakeImage<vtkShortArray>(Wall);
  auto probe = MakeProbe({ { 1.2, 1.5, 1.5 } }, { { 1, 0, 0 } });
  vtkNew<vtkRUVODistanceFilter> filter;
  filter->SetThreshold(50);
  EXPECT_NEAR(Probe(filter, probe, image), 3.8, kStep);
  // Doubling the spacing doubles the distance.
  image->SetSpacing(2, 2, 2);
  auto moved = MakeProbe({ { 2.4, 3, 3 } }, { { 1, 0, 0 } });
  EXPECT_NEAR(Probe(filter, moved, image), 7.6, 2 * kStep);
}

TEST(vtkRUVODistanceFilter, TablesAreRebuiltForAnotherSourceMadeEarlier)
{
  // The earlier volume is smaller and has other values; the filter meets
  // it second, when its tables are newer than it.
  auto field = [](int i, int j, int k) { return 10.0 * i + 2.0 * j + 3.0 * k; };
  auto earlier = MakeImage<vtkDoubleArray>(field, 3);
  auto later = MakeImage<vtkDoubleArray>([](int, int, int) { return 7.0; }, 40);
  later->SetSpacing(5, 5, 5);
  auto probe = MakeProbe({ { 1, 1, 1 } }, {});
  vtkNew<vtkRUVODistanceFilter> filter;
  filter->SetFilterMode(2);
  EXPECT_EQ(Probe(filter, probe, later), 7.0);
  // Up to the table step of the small volume.
  EXPECT_NEAR(Probe(filter, probe, earlier), 15.0, 0.25);

  vtkNew<vtkRUVODistanceFilter> fresh;
  fresh->SetFilterMode(2);
  EXPECT_EQ(Probe(fresh, probe, earlier), Probe(filter, probe, earlier));
}

TEST(vtkRUVODistanceFilter, EightBitSourcesOfEitherSignednessAreSampled)
{
  // The DICOM and Scanco importers make plain char volumes.
  auto field = [](int i, int, int) { return -100.0 + 10.0 * i; };
  auto probe = MakeProbe({ { 0, 0, 0 } }, {});
  vtkNew<vtkRUVODistanceFilter> filter;
  filter->SetFilterMode(2);
  EXPECT_EQ(Probe(filter, probe, MakeImage<vtkCharArray>(field)), -100.0);
  EXPECT_EQ(Probe(filter, probe, MakeImage<vtkSignedCharArray>(field)), -100.0);
}
