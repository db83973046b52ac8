/*
 * Checks a sampler that looks up scalar values at points of images, rectilinear grids and
 * surfaces. The tests build small VTK data sets, bind them with SetSource and ask for values, with
 * or without a transform; a sampler with nothing bound answers 0. Indices and fractions describe
 * the latest look-up, while the count of outside points runs on until it is reset. Single look-ups
 * are compared with fields known in closed form, and the paired and weighted calls with loops of
 * single look-ups, which they must match exactly. The sampler does not hold its source, so a data
 * set has to outlive its use.
 */
#include "appDataInterpolator.h"

#include "ruvoObjectPointer.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkRectilinearGrid.h>
#include <vtkSmartPointer.h>
#include <vtkStructuredGrid.h>
#include <vtkType.h>
#include <vtkUnsignedShortArray.h>
#include <vtkUnstructuredGrid.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
using SamplerPtr = ruvoObjectPointer<appDataInterpolator>;

// Tests and variants take a new sampler each, so no binding, table or outside count carries over
// from one to the next.
SamplerPtr NewSampler()
{
  return SamplerPtr(appDataInterpolator::New());
}

// Index-space linear field stored at the samples: 100 + 2i + 3j + 5k.
double Field(double i, double j, double k)
{
  // Trilinear interpolation reproduces a linear field exactly, so the expected value between
  // samples is this formula at fractional indices: at i = 0.5, j = k = 0 it is 101.
  return 100 + 2 * i + 3 * j + 5 * k;
}

// 16-bit image 5 x 4 x 3 with origin (10, 0, 0) and spacing 2.
vtkSmartPointer<vtkImageData> MakeImage()
{
  // The last samples lie at x = 18, y = 6 and z = 4, which the tests use as the edge of the
  // volume. The stored values are whole numbers from 100 to 127, so the cast to 16 bits loses
  // nothing.
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(5, 4, 3);
  image->SetOrigin(10, 0, 0);
  image->SetSpacing(2, 2, 2);
  vtkNew<vtkUnsignedShortArray> values;
  values->SetNumberOfTuples(5 * 4 * 3);
  // VTK numbers points with x running fastest, then y, then z; the index in the innermost loop has
  // to follow that.
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 5; ++i)
        values->SetValue((k * 4 + j) * 5 + i, static_cast<unsigned short>(Field(i, j, k)));
  image->GetPointData()->SetScalars(values);
  return image;
}

// Curved on purpose: transforming the corners and then combining them gives another result than
// transforming the combined value.
double Square(double v)
{
  return v * v;
}

// A constant that is not 0 shows whether a transform was applied to a point that should have
// answered 0.
double Seven(double)
{
  return 7.0;
}
} // namespace

TEST(appDataInterpolator, TrilinearIsExactOnALinearImageField)
{
  auto image = MakeImage();
  auto s = NewSampler();
  ASSERT_EQ(s->SetSource(image), 0);
  EXPECT_EQ(s->GetMode(), 1);
  const double points[][3] = { { 10, 0, 0 },       { 11, 0, 0 }, { 13.3, 2.7, 1.1 },
                               { 17.9, 5.2, 3.9 }, { 18, 6, 4 }, { 12, 6, 0.5 } };
  for (const auto& p : points) {
    // Undoes origin and spacing. (13.3, 2.7, 1.1) has the indices 1.65, 1.35 and 0.55, so the
    // field is 100 + 3.3 + 4.05 + 2.75 = 110.1.
    const double i = (p[0] - 10) / 2, j = p[1] / 2, k = p[2] / 2;
    EXPECT_NEAR(s->Evaluate(p), Field(i, j, k), 1e-9) << p[0] << " " << p[1] << " " << p[2];
  }
  // Points on the last planes, such as (18, 6, 4), must count as inside.
  EXPECT_EQ(s->GetNumberOfOutsideSamples(), 0u);

  // (11, 0, 0) is halfway between the first two samples in x.
  const double half[3] = { 11, 0, 0 };
  // Repeated because the fractions and indices read below belong to the latest look-up, which was
  // another point.
  s->Evaluate(half);
  EXPECT_DOUBLE_EQ(s->GetFractions()[0], 0.5);
  EXPECT_EQ(s->GetLowerIndices()[0], 0);
  EXPECT_EQ(s->GetUpperIndices()[0], 1);
  EXPECT_EQ(s->GetTypeName(), std::string("appDataInterpolator"));
}

TEST(appDataInterpolator, LastPlaneIsInsideAndBeyondIsZeroEvenWithATransform)
{
  auto image = MakeImage();
  auto s = NewSampler();
  ASSERT_EQ(s->SetSource(image), 0);
  const double last[3] = { 18, 6, 4 };
  // The far corner is the last sample, 100 + 8 + 9 + 10 = 127.
  EXPECT_DOUBLE_EQ(s->Evaluate(last), Field(4, 3, 2));
  for (int a = 0; a < 3; ++a) {
    // On the last plane there is no next sample, so the upper index has to equal the lower one;
    // one more would point beyond the array.
    EXPECT_EQ(s->GetLowerIndices()[a], s->GetUpperIndices()[a]);
  }
  // Each point leaves the volume along one axis only, so every bound is tried by itself except the
  // lower one in z. NaN fails every comparison, so a test written as "below or above the range"
  // would let it in.
  const double outside[][3] = { { 18.0001, 6, 4 }, { 18, 6.0001, 4 }, { 18, 6, 4.0001 },
                                { 9.9999, 1, 1 },  { 12, -0.001, 1 }, { NAN, 1, 1 } };
  for (const auto& p : outside) {
    // The answer has to be a plain 0 and not Seven's 7: outside points bypass the transform.
    EXPECT_EQ(s->Evaluate(p, Seven), 0.0);
  }
  EXPECT_EQ(s->GetNumberOfOutsideSamples(), 6u);
  s->ResetNumberOfOutsideSamples();
  EXPECT_EQ(s->GetNumberOfOutsideSamples(), 0u);
}

TEST(appDataInterpolator, TransformIsAppliedToEachCornerBeforeCombining)
{
  auto image = MakeImage();
  auto s = NewSampler();
  ASSERT_EQ(s->SetSource(image), 0);
  const double half[3] = { 11, 0, 0 }; // between 100 and 102
  // (10000 + 10404) / 2 = 10202, whereas squaring the interpolated 101 would give 10201; the
  // tolerance tells them apart.
  EXPECT_NEAR(s->Evaluate(half, Square), (100.0 * 100 + 102.0 * 102) / 2, 1e-9);
  // With a constant transform the result is the sum of the corner weights times 7, so this checks
  // that the weights add up to 1.
  EXPECT_NEAR(s->Evaluate(half, Seven), 7.0, 1e-12);
}

TEST(appDataInterpolator, RectilinearGridBracketsByBisection)
{
  vtkNew<vtkRectilinearGrid> grid;
  grid->SetDimensions(3, 2, 2);
  vtkNew<vtkDoubleArray> x, y, z;
  // Uneven steps of 1 and 3, so an index computed from a constant spacing would be wrong.
  for (double v : { 0.0, 1.0, 4.0 })
    x->InsertNextValue(v);
  for (double v : { 0.0, 2.0 }) {
    y->InsertNextValue(v);
    z->InsertNextValue(v);
  }
  grid->SetXCoordinates(x);
  grid->SetYCoordinates(y);
  grid->SetZCoordinates(z);
  vtkNew<vtkDoubleArray> values;
  values->SetNumberOfTuples(12);
  const double xs[3] = { 0, 1, 4 };
  // Stores 3x + 2y - z, with y = 2j and z = 2k. The field is linear in the coordinates, not in the
  // indices, so it is reproduced only if the fractions come from the real distances between the
  // planes.
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i)
        values->SetValue((k * 2 + j) * 3 + i, 3 * xs[i] + 2 * (2.0 * j) - (2.0 * k));
  grid->GetPointData()->SetScalars(values);

  auto s = NewSampler();
  ASSERT_EQ(s->SetSource(grid), 0);
  EXPECT_EQ(s->GetMode(), 0);
  // x = 2 lies between the planes 1 and 4, which gives the indices 1 and 2, the fraction (2 - 1) /
  // 3 and the value 6 + 1 - 1.5 = 5.5.
  const double p[3] = { 2, 0.5, 1.5 };
  EXPECT_NEAR(s->Evaluate(p), 3 * 2 + 2 * 0.5 - 1.5, 1e-12);
  EXPECT_NEAR(s->GetFractions()[0], 1.0 / 3, 1e-12);
  EXPECT_EQ(s->GetLowerIndices()[0], 1);
  EXPECT_EQ(s->GetUpperIndices()[0], 2);

  // On a sample plane inside the grid, too, both indices name that plane, so no neighbour takes
  // part.
  const double onSample[3] = { 1, 0, 0 };
  EXPECT_NEAR(s->Evaluate(onSample), 3.0, 1e-12);
  EXPECT_EQ(s->GetLowerIndices()[0], 1);
  EXPECT_EQ(s->GetUpperIndices()[0], 1);

  const double lastPlane[3] = { 4, 2, 2 };
  EXPECT_NEAR(s->Evaluate(lastPlane), 12 + 4 - 2, 1e-12);
  const double beyond[3] = { 4.0001, 1, 1 };
  EXPECT_EQ(s->Evaluate(beyond, Seven), 0.0);
  // Only `beyond` counts; the point on the last planes is inside.
  EXPECT_EQ(s->GetNumberOfOutsideSamples(), 1u);
}

namespace {
// Grid with the given x coordinates, y and z in {0, 1}, values 10 x.
vtkSmartPointer<vtkRectilinearGrid> MakeGridAlongX(std::initializer_list<double> xs)
{
  auto grid = vtkSmartPointer<vtkRectilinearGrid>::New();
  grid->SetDimensions(static_cast<int>(xs.size()), 2, 2);
  vtkNew<vtkDoubleArray> x, y, z, values;
  for (double v : xs)
    x->InsertNextValue(v);
  for (double v : { 0.0, 1.0 }) {
    y->InsertNextValue(v);
    z->InsertNextValue(v);
  }
  grid->SetXCoordinates(x);
  grid->SetYCoordinates(y);
  grid->SetZCoordinates(z);
  // Four rows along x, one for each pair of y and z, in VTK's order with x fastest. The value
  // depends on x alone, so a point at x = 2 should read 20.
  for (int n = 0; n < 4; ++n)
    for (double v : xs)
      values->InsertNextValue(10 * v);
  grid->GetPointData()->SetScalars(values);
  return grid;
}
} // namespace

TEST(appDataInterpolator, RebindingAGridKeepsNothingOfThePreviousOne)
{
  ruvoTestLog log;
  // The sampler does not hold its source.
  auto first = MakeGridAlongX({ 0, 1, 4 });
  auto second = MakeGridAlongX({ 10, 12 });
  auto s = NewSampler();
  ASSERT_EQ(s->SetSource(first), 0);
  const double inFirst[3] = { 2, 0.5, 0.5 };
  EXPECT_NEAR(s->Evaluate(inFirst), 20.0, 1e-12);

  ASSERT_EQ(s->SetSource(second), 0);
  const double inSecond[3] = { 11.5, 0.5, 0.5 };
  EXPECT_NEAR(s->Evaluate(inSecond), 115.0, 1e-12);
  // x = 2 lies outside the second grid's range of 10 to 12, so any answer but 0 would come from
  // the first grid.
  EXPECT_EQ(s->Evaluate(inFirst), 0.0);

  // A grid whose z list is short is refused after its x and y lists were
  // read; neither they nor the last grid are used.
  auto incomplete = MakeGridAlongX({ 10, 12 });
  // One z coordinate where the grid's dimensions ask for two.
  vtkNew<vtkDoubleArray> shortZ;
  shortZ->InsertNextValue(0);
  incomplete->SetZCoordinates(shortZ);
  EXPECT_EQ(s->SetSource(incomplete), 1);
  EXPECT_TRUE(log.Contains("coordinate lists"));
  EXPECT_EQ(s->GetMode(), -1);
  // This point read 115 a moment ago, so 0 shows that the refused source also dropped the binding
  // before it.
  EXPECT_EQ(s->Evaluate(inSecond), 0.0);
}

TEST(appDataInterpolator, SurfaceSamplesNearestVertexOrCellWeights)
{
  vtkNew<vtkPolyData> surface;
  vtkNew<vtkPoints> points;
  points->InsertNextPoint(0, 0, 0);
  points->InsertNextPoint(2, 0, 0);
  points->InsertNextPoint(1, std::sqrt(3.0), 0); // equilateral
  surface->SetPoints(points);
  vtkNew<vtkCellArray> polys;
  const vtkIdType tri[3] = { 0, 1, 2 };
  polys->InsertNextCell(3, tri);
  surface->SetPolys(polys);
  vtkNew<vtkDoubleArray> hu;
  hu->SetName("HU");
  for (double v : { 0.0, 0.0, 3.0 })
    hu->InsertNextValue(v);
  // Added by name and not set as the active scalars: on a surface the sampler finds its values
  // through the name "HU".
  surface->GetPointData()->AddArray(hu);

  auto s = NewSampler();
  ASSERT_EQ(s->SetSource(surface), 0);
  EXPECT_EQ(s->GetMode(), 2);
  // The vertex (1, 1.73, 0) is by far the nearest, and with the switch untouched its value 3 is
  // returned as it is, without blending.
  const double nearTop[3] = { 1.1, 1.5, 1 };
  EXPECT_EQ(s->Evaluate(nearTop), 3.0);
  EXPECT_EQ(s->Evaluate(nearTop, Square), 9.0);

  // 1 selects weights within the closest cell in place of the nearest vertex.
  s->m_PolyDataSwitch = 1;
  const double overCentre[3] = { 1, std::sqrt(3.0) / 3, 5 }; // closest point: the centroid
  // At the centroid the three weights are 1/3 each: (0 + 0 + 3) / 3 = 1. The height of 5 above the
  // surface plays no part.
  EXPECT_NEAR(s->Evaluate(overCentre), 1.0, 1e-6);
  const double overVertex[3] = { 1, std::sqrt(3.0), 2 };
  EXPECT_NEAR(s->Evaluate(overVertex), 3.0, 1e-6);
}

TEST(appDataInterpolator, UnusableSourcesAreRefusedAndAnswerZero)
{
  ruvoTestLog log;
  auto s = NewSampler();
  const double p[3] = { 0, 0, 0 };
  // A null source is refused with 1, and the sampler can still be asked afterwards.
  EXPECT_EQ(s->SetSource(nullptr), 1);
  EXPECT_EQ(s->Evaluate(p), 0.0);

  vtkNew<vtkPolyData> bare;
  vtkNew<vtkPoints> points;
  points->InsertNextPoint(0, 0, 0);
  bare->SetPoints(points);
  EXPECT_EQ(s->SetSource(bare), 1); // no "HU" array
  EXPECT_TRUE(log.Contains("HU"));

  vtkNew<vtkImageData> image;
  image->SetDimensions(2, 2, 2);
  // Three components per point leave no single value to interpolate, so the image is refused even
  // though it has scalars.
  image->AllocateScalars(VTK_SHORT, 3);
  EXPECT_EQ(s->SetSource(image), 1); // three components
  EXPECT_EQ(s->GetMode(), -1);
  EXPECT_EQ(s->Evaluate(p), 0.0);
  EXPECT_EQ("The CT volume has no single-component point scalars.", s->GetSourceProblem());

  // Grids of points with values that are no lattice: the reason names them
  // and the two volume kinds, not a surface's array.
  vtkNew<vtkPoints> corners;
  for (int c = 0; c < 8; ++c) {
    // The bits of c are the coordinates: c = 5 is 101 in binary and gives (1, 0, 1). x changes
    // fastest, as the structured grid needs for its point order.
    corners->InsertNextPoint(c & 1, (c >> 1) & 1, (c >> 2) & 1);
  }
  vtkNew<vtkDoubleArray> hu;
  hu->SetName("HU");
  hu->SetNumberOfTuples(8);
  hu->Fill(100);
  vtkNew<vtkStructuredGrid> curvilinear;
  curvilinear->SetDimensions(2, 2, 2);
  curvilinear->SetPoints(corners);
  curvilinear->GetPointData()->SetScalars(hu);
  vtkNew<vtkUnstructuredGrid> mesh;
  mesh->SetPoints(corners);
  mesh->GetPointData()->SetScalars(hu);
  // Both grids carry a valid "HU" array as their scalars, so it is the kind of data set that gets
  // them refused, not a lack of values.
  const std::pair<vtkDataSet*, const char*> grids[] = {
    { curvilinear,
      "A structured grid (curvilinear) is not a CT source: a CT volume is "
      "structured points or a rectilinear grid." },
    { mesh,
      "An unstructured grid is not a CT source: a CT volume is structured points or a "
      "rectilinear grid." },
  };
  for (const auto& grid : grids) {
    // A log of its own for each grid, so that a message from an earlier refusal cannot satisfy the
    // check.
    ruvoTestLog gridLog;
    EXPECT_EQ(s->SetSource(grid.first), 1);
    EXPECT_EQ(s->GetMode(), -1);
    EXPECT_EQ(grid.second, s->GetSourceProblem());
    EXPECT_TRUE(gridLog.Contains(grid.second)) << gridLog.Text();
  }

  // A usable source clears the reason.
  image->AllocateScalars(VTK_SHORT, 1);
  EXPECT_EQ(s->SetSource(image), 0);
  EXPECT_EQ("", s->GetSourceProblem());
}

namespace {
// A 4 x 3 x 3 image of the given scalar type holding values of a
// non-linear field (signed types get negative values too).
vtkSmartPointer<vtkImageData> MakeTypedImage(int type)
{
  // The samples span x from -1 to 1.1, y from 0.5 to 3.1 and z from 2 to 3.8; the point lists of
  // the tests below are laid out around these limits.
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(4, 3, 3);
  image->SetOrigin(-1, 0.5, 2);
  image->SetSpacing(0.7, 1.3, 0.9);
  vtkSmartPointer<vtkDataArray> values;
  // CreateDataArray returns an array that the caller owns. TakeReference adopts that reference; a
  // plain assignment would add a second one and leak the array.
  values.TakeReference(vtkDataArray::CreateDataArray(type));
  values->SetNumberOfTuples(4 * 3 * 3);
  const bool isSigned =
    type != VTK_UNSIGNED_CHAR && type != VTK_UNSIGNED_SHORT && type != VTK_UNSIGNED_INT;
  for (vtkIdType n = 0; n < values->GetNumberOfTuples(); ++n) {
    // Runs 0, 37, 74, 10 and so on, so neighbours differ without a pattern and a wrong corner
    // shows. Values stay within 0 to 100, or -50 to 50 when signed, and so fit the 8-bit types.
    const double v = double((n * 37) % 101) + (isSigned ? -50.0 : 0.0);
    // A quarter is exact in binary, so the float and double images hold true fractions without a
    // rounding of their own.
    values->SetComponent(n, 0, type == VTK_FLOAT || type == VTK_DOUBLE ? v + 0.25 : v);
  }
  image->GetPointData()->SetScalars(values);
  return image;
}

double Law(double v)
{
  // The base is at least 1, so the power is real and finite for negative values too. The result is
  // never below 5 and cannot be mistaken for the 0 of an outside point.
  return 3.0 + 2.0 * std::pow(std::fabs(v) + 1.0, 1.49);
}
} // namespace

TEST(appDataInterpolator, PairGivesTheValueAndTheTransformedValueOfSeparateLookUps)
{
  // Describes the table for a scalar type: entry k holds the transform of lowest + k, so for
  // VTK_SHORT the value 0 sits at index 32768. A size of 0 means that no table is made.
  struct TypeCase
  {
    int type;
    double lowest; // of the table that spans the type, NAN: none
    std::size_t size;
  };
  const TypeCase types[] = {
    { VTK_CHAR, -128, 256 },          { VTK_SIGNED_CHAR, -128, 256 },
    { VTK_UNSIGNED_CHAR, 0, 256 },    { VTK_SHORT, -32768, 65536 },
    { VTK_UNSIGNED_SHORT, 0, 65536 }, { VTK_INT, NAN, 0 },
    { VTK_UNSIGNED_INT, NAN, 0 },     { VTK_FLOAT, NAN, 0 },
    { VTK_DOUBLE, NAN, 0 },           { VTK_LONG_LONG, NAN, 0 },
  };
  // Covers the first corner, sample planes, cell interiors and the far corner, then x = 1.2, x =
  // -1.01 and NaN, which are outside.
  const double points[][3] = { { -1, 0.5, 2 },    { -0.3, 1.1, 2.45 }, { 1.05, 3.0, 3.1 },
                               { 1.1, 3.1, 3.8 }, { 0.2, 0.6, 3.79 },  { 1.2, 0.5, 2 },
                               { -1.01, 0.5, 2 }, { NAN, 1, 3 } };
  for (const TypeCase& c : types) {
    SCOPED_TRACE(c.type);
    auto image = MakeTypedImage(c.type);
    std::vector<double> table;
    if (c.size > 0) {
      for (std::size_t k = 0; k < c.size; ++k) {
        table.push_back(Law(c.lowest + double(k)));
      }
    }
    // Without a table, with the table of the type, and with a table that does
    // not span the type (ignored).
    for (int variant = 0; variant < 3; ++variant) {
      auto pair = NewSampler();
      auto single = NewSampler();
      ASSERT_EQ(pair->SetSource(image), 0);
      ASSERT_EQ(single->SetSource(image), 0);
      if (variant == 1 && !table.empty()) {
        // The sampler is given a bare pointer, so the table has to live as long as the sampler
        // uses it.
        pair->SetTransformTable(table.data(), c.lowest, table.size());
      }
      // Starts at 1 and holds 300 entries, so it lacks at least the value 0 of every type here.
      // Its entries of -1 would show in the result if it were used.
      std::vector<double> wrong(300, -1.0);
      if (variant == 2) {
        pair->SetTransformTable(wrong.data(), 1, wrong.size());
      }
      for (const auto& p : points) {
        // Starts at -1, which neither Law nor an outside point can give, so an output left
        // unwritten is noticed.
        double transformed = -1.0;
        const double value = pair->EvaluatePair(p, &Law, transformed);
        EXPECT_EQ(value, single->Evaluate(p));
        EXPECT_EQ(transformed, single->Evaluate(p, &Law)) << p[0] << " " << p[1] << " " << p[2];
      }
      // One look-up per pair, two for the separate calls.
      EXPECT_GE(pair->GetNumberOfOutsideSamples(), 3u);
      // EvaluatePair counts an outside point once although it returns two results; the single
      // sampler was asked twice for each point.
      EXPECT_EQ(single->GetNumberOfOutsideSamples(), 2 * pair->GetNumberOfOutsideSamples());
    }
  }
}

TEST(appDataInterpolator, PairOnGridsAndSurfacesMatchesSeparateLookUps)
{
  auto grid = MakeGridAlongX({ 0, 1, 4, 4.5 });
  vtkNew<vtkPolyData> surface;
  vtkNew<vtkPoints> points;
  points->InsertNextPoint(0, 0, 0);
  points->InsertNextPoint(2, 0, 0);
  points->InsertNextPoint(1, 1.5, 0);
  surface->SetPoints(points);
  vtkNew<vtkCellArray> polys;
  const vtkIdType tri[3] = { 0, 1, 2 };
  polys->InsertNextCell(3, tri);
  surface->SetPolys(polys);
  vtkNew<vtkDoubleArray> hu;
  hu->SetName("HU");
  for (double v : { 10.0, 20.0, 45.0 })
    hu->InsertNextValue(v);
  surface->GetPointData()->AddArray(hu);

  // (-1, 0, 0) is outside the grid but still has a nearest vertex and cell on the surface, so the
  // two sources take different paths for it.
  const double samples[][3] = { { 0.5, 0.2, 0.7 }, { 4, 1, 0 },  { 4.2, 0.5, 0.5 },
                                { 1.1, 1.2, 1 },   { -1, 0, 0 }, { 3.9, 0.1, 0.9 } };
  vtkDataSet* sources[] = { grid, surface };
  for (vtkDataSet* source : sources) {
    for (int switchValue : { 0, 1 }) {
      auto pair = NewSampler();
      auto single = NewSampler();
      ASSERT_EQ(pair->SetSource(source), 0);
      ASSERT_EQ(single->SetSource(source), 0);
      // Both samplers need the same setting, or the nearest vertex would be compared with cell
      // weights. The grid is run with both values as well.
      pair->m_PolyDataSwitch = single->m_PolyDataSwitch = switchValue;
      for (const auto& p : samples) {
        double transformed = -1.0;
        const double value = pair->EvaluatePair(p, &Law, transformed);
        EXPECT_EQ(value, single->Evaluate(p)) << pair->GetMode();
        EXPECT_EQ(transformed, single->Evaluate(p, &Law)) << pair->GetMode();
      }
    }
  }
  // Nothing bound: both answers 0.
  auto empty = NewSampler();
  double transformed = -1.0;
  EXPECT_EQ(empty->EvaluatePair(samples[0], &Law, transformed), 0.0);
  // The transformed value must be written even with nothing bound; it was -1 before the call.
  EXPECT_EQ(transformed, 0.0);
}

namespace {
// Compares doubles by their bit pattern, which tells -0 from 0 and lets a NaN equal the same NaN;
// == does neither.
uint64_t Bits(double v)
{
  uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The image with other spacings (powers of two are looked up by multiplying).
vtkSmartPointer<vtkImageData> WithSpacing(vtkSmartPointer<vtkImageData> image,
                                          double x,
                                          double y,
                                          double z)
{
  // Changes the image it is given and returns that same one, so pass a fresh image and not a
  // shared one.
  image->SetSpacing(x, y, z);
  return image;
}

// Points that walk through the cells of MakeTypedImage in small steps (several in a
// cell, then into the next one, across the last planes and out), then points on
// sample planes, on the far corner, outside and NaN; weights of both signs.
void WalkPoints(std::vector<double>& points, std::vector<double>& weights)
{
  // Moves 0.0275 in x per step against a spacing of 0.7, so about 25 points in a row share a cell.
  // It starts just before the first corner and ends beyond the last planes.
  for (int q = 0; q < 90; ++q) {
    const double s = q / 80.0;
    points.insert(points.end(), { -1.05 + 2.2 * s, 0.45 + 2.7 * s, 1.95 + 1.9 * s });
  }
  // Some points come twice or move by only 0.01, so a look-up that reuses the previous cell is
  // tried with both the same and a slightly different place.
  const double extra[][3] = { { -1, 0.5, 2 },     { -0.3, 1.1, 2.45 }, { -0.3, 1.1, 2.45 },
                              { 1.05, 3.0, 3.1 }, { 1.1, 3.1, 3.8 },   { 0.2, 0.6, 3.79 },
                              { 1.2, 0.5, 2 },    { -1.01, 0.5, 2 },   { NAN, 1, 3 },
                              { 0.4, 1.8, 2.9 },  { 0.4, 1.8, 2.9 },   { 0.41, 1.8, 2.9 } };
  for (const auto& p : extra) {
    points.insert(points.end(), p, p + 3);
  }
  for (std::size_t q = 0; q < points.size() / 3; ++q) {
    // Every third weight is negative, so terms cancel and a changed order of additions is likely
    // to show in the last bits.
    weights.push_back(q % 3 == 2 ? -0.75 : 0.5 + 0.01 * double(q));
  }
}
} // namespace

TEST(appDataInterpolator, WeightedSumsOverRunsAreThoseOfALoopOfLookUps)
{
  std::vector<double> points, weights;
  WalkPoints(points, weights);
  const std::size_t n = weights.size();
  // The sums are handed on from run to run: split the points into three runs.
  const std::size_t runs[] = { 1, 40, n - 41 };

  auto grid = MakeGridAlongX({ -1.2, -0.5, 0.4, 0.4001, 1.3 });
  vtkNew<vtkPolyData> surface;
  vtkNew<vtkPoints> surfacePoints;
  surfacePoints->InsertNextPoint(-1, 0.5, 2);
  surfacePoints->InsertNextPoint(1, 0.5, 2);
  surfacePoints->InsertNextPoint(0, 3, 3.5);
  // The surface has points but no cells, which is enough for the nearest-vertex look-up used here.
  surface->SetPoints(surfacePoints);
  vtkNew<vtkDoubleArray> hu;
  hu->SetName("HU");
  for (double v : { 10.0, 20.0, 45.0 })
    hu->InsertNextValue(v);
  surface->GetPointData()->AddArray(hu);

  struct SourceCase
  {
    vtkSmartPointer<vtkDataSet> source;
    double lowest; // of the table that spans the value type, NAN: none
    std::size_t size;
  };
  std::vector<SourceCase> sources = {
    { MakeTypedImage(VTK_CHAR), -128, 256 },
    { MakeTypedImage(VTK_SIGNED_CHAR), -128, 256 },
    { MakeTypedImage(VTK_UNSIGNED_CHAR), 0, 256 },
    { MakeTypedImage(VTK_SHORT), -32768, 65536 },
    { MakeTypedImage(VTK_UNSIGNED_SHORT), 0, 65536 },
    { MakeTypedImage(VTK_INT), NAN, 0 },
    { MakeTypedImage(VTK_UNSIGNED_INT), NAN, 0 },
    { MakeTypedImage(VTK_FLOAT), NAN, 0 },
    { MakeTypedImage(VTK_DOUBLE), NAN, 0 },
    { MakeTypedImage(VTK_LONG_LONG), NAN, 0 },
    { WithSpacing(MakeTypedImage(VTK_SHORT), 0.5, 1, 0.5), -32768, 65536 },
    { WithSpacing(MakeTypedImage(VTK_FLOAT), 0.5, 0.25, 2), NAN, 0 },
    { WithSpacing(MakeTypedImage(VTK_UNSIGNED_CHAR), 0.5, 1.3, 0.5), 0, 256 },
    { grid, NAN, 0 },
    { surface.Get(), NAN, 0 },
    { nullptr, NAN, 0 },
  };
  for (const SourceCase& c : sources) {
    SCOPED_TRACE(c.source != nullptr ? c.source->GetClassName() : "nothing bound");
    std::vector<double> table;
    for (std::size_t k = 0; k < c.size; ++k) {
      table.push_back(Law(c.lowest + double(k)));
    }
    // Without a table and with the table of the value type.
    for (int variant = 0; variant < 2; ++variant) {
      // Types without a table have nothing new to show in the second variant.
      if (variant == 1 && table.empty()) {
        continue;
      }
      // The casts give both entries one type, without which the braced list could not be deduced.
      for (appDataInterpolatorTransform transform :
           { (appDataInterpolatorTransform) nullptr, (appDataInterpolatorTransform)&Law }) {
        SCOPED_TRACE(std::to_string(variant) + (transform != nullptr ? " law" : " no law"));
        // Two samplers set up alike, one for each way of summing, so their outside counts and
        // latest indices can be compared.
        SamplerPtr loop = NewSampler(), runsSampler = NewSampler();
        for (appDataInterpolator* s : { loop.get(), runsSampler.get() }) {
          if (c.source != nullptr) {
            ASSERT_EQ(s->SetSource(c.source), 0);
          }
          if (variant == 1) {
            s->SetTransformTable(table.data(), c.lowest, table.size());
          }
        }

        // Pairs, as IntegratePair with one EvaluatePair per point sums them.
        double loopValues = 0.0, loopTransformed = 0.0, loopSingle = 0.0;
        for (std::size_t q = 0; q < n; ++q) {
          double first = 0.0, second = 0.0;
          first = loop->EvaluatePair(&points[3 * q], transform, second);
          loopValues += first * weights[q];
          loopTransformed += second * weights[q];
        }
        // Taken now because the single look-ups further down add to the same counter.
        const uint64_t loopOutside = loop->GetNumberOfOutsideSamples();
        double values = 0.0, transformed = 0.0, single = 0.0;
        std::size_t begin = 0;
        for (std::size_t size : runs) {
          // The sums go in by reference and continue from the run before. Summing each run from 0
          // and adding the subtotals would round differently and fail the comparison of bits.
          runsSampler->AddWeightedPairs(
            &points[3 * begin], &weights[begin], size, transform, values, transformed);
          begin += size;
        }
        EXPECT_EQ(Bits(values), Bits(loopValues));
        EXPECT_EQ(Bits(transformed), Bits(loopTransformed));
        EXPECT_EQ(runsSampler->GetNumberOfOutsideSamples(), loopOutside);
        if (c.source != nullptr && c.source->IsA("vtkPolyData") == 0) {
          EXPECT_GE(loopOutside, 10u);
        }
        // After a run the sampler has to be in the state a plain look-up of its last point would
        // leave.
        for (int a = 0; a < 3; ++a) {
          EXPECT_EQ(runsSampler->GetLowerIndices()[a], loop->GetLowerIndices()[a]);
          EXPECT_EQ(runsSampler->GetUpperIndices()[a], loop->GetUpperIndices()[a]);
          EXPECT_EQ(Bits(runsSampler->GetFractions()[a]), Bits(loop->GetFractions()[a]));
        }

        // Single values, as Integrate with one Evaluate per point sums them.
        for (std::size_t q = 0; q < n; ++q) {
          loopSingle += loop->Evaluate(&points[3 * q], transform) * weights[q];
        }
        begin = 0;
        for (std::size_t size : runs) {
          runsSampler->AddWeighted(&points[3 * begin], &weights[begin], size, transform, single);
          begin += size;
        }
        EXPECT_EQ(Bits(single), Bits(loopSingle));
        // Neither counter was reset, so both now hold the outside points of the pairs and of the
        // single values.
        EXPECT_EQ(runsSampler->GetNumberOfOutsideSamples(), loop->GetNumberOfOutsideSamples());
      }
    }
  }
}

namespace {
double Infinite(double)
{
  return HUGE_VAL;
}
} // namespace

// A point on sample planes has corners of weight 0: an infinite transformed value
// there is infinity, not infinity x 0 = NaN, in every kind of look-up and sum.
TEST(appDataInterpolator, InfiniteTransformOnSamplePlanesIsInfinity)
{
  // One entry for each 16-bit value, so the look-up by table meets the same infinity as a call of
  // the function.
  const std::vector<double> infinities(65536, HUGE_VAL);
  // A grid over the images' first cell in y and z.
  auto grid = MakeGridAlongX({ -1, 0.3, 4 });
  // The helper's y and z lists run from 0 to 1, where the points below would be outside. The new
  // lists keep the length 2 that the grid's dimensions demand.
  vtkNew<vtkDoubleArray> y, z;
  y->InsertNextValue(0.5);
  y->InsertNextValue(1.8);
  z->InsertNextValue(2);
  z->InsertNextValue(2.9);
  grid->SetYCoordinates(y);
  grid->SetZCoordinates(z);
  struct SourceCase
  {
    const char* name;
    vtkSmartPointer<vtkDataSet> source;
    bool table; // the short type's table, all infinite
  };
  const SourceCase sources[] = {
    { "double image", MakeTypedImage(VTK_DOUBLE), false },
    { "short image with its table", MakeTypedImage(VTK_SHORT), true },
    { "64-bit image", MakeTypedImage(VTK_LONG_LONG), false },
    { "spacings of powers of two", WithSpacing(MakeTypedImage(VTK_FLOAT), 0.5, 1, 2), false },
    { "rectilinear grid", grid, false },
  };
  // The first corner (on three planes), and a point on the plane x = -1 only.
  const double points[][3] = { { -1, 0.5, 2 }, { -1, 0.8, 2.3 } };
  for (const SourceCase& c : sources) {
    SCOPED_TRACE(c.name);
    auto s = NewSampler();
    ASSERT_EQ(s->SetSource(c.source), 0);
    if (c.table) {
      s->SetTransformTable(infinities.data(), -32768, infinities.size());
    }
    for (const auto& p : points) {
      SCOPED_TRACE(p[1]);
      double transformed = 0.0, sumValues = 0.0, sumTransformed = 0.0, sum = 0.0;
      const double value = s->EvaluatePair(p, &Infinite, transformed);
      // The untransformed value comes from finite samples and has to stay clear of the infinity
      // beside it.
      EXPECT_TRUE(std::isfinite(value));
      EXPECT_EQ(HUGE_VAL, transformed);
      EXPECT_EQ(HUGE_VAL, s->Evaluate(p, &Infinite));
      // Positive and not 0, so the weighted infinity stays infinity, and exact in binary, so the
      // finite sum can be compared by its bits.
      const double weight = 0.5;
      s->AddWeightedPairs(p, &weight, 1, &Infinite, sumValues, sumTransformed);
      EXPECT_EQ(Bits(value * weight), Bits(sumValues));
      EXPECT_EQ(HUGE_VAL, sumTransformed);
      s->AddWeighted(p, &weight, 1, &Infinite, sum);
      EXPECT_EQ(HUGE_VAL, sum);
    }
    // An outside point would answer 0, so this confirms that the planes were met as part of the
    // volume.
    EXPECT_EQ(0u, s->GetNumberOfOutsideSamples());
  }
}

TEST(appDataInterpolator, LookUpOnTheLowerPlanesAtMinusZeroIsThatAtZero)
{
  auto image = MakeImage();
  // Moves the first sample to 0, so that -0.0 falls on the lower planes in x and y.
  image->SetOrigin(0, 0, 0);
  auto s = NewSampler();
  ASSERT_EQ(s->SetSource(image), 0);
  const double minusZero[3] = { -0.0, -0.0, 1.0 };
  const double value = s->Evaluate(minusZero);
  // z = 1 is halfway between the first two planes at a spacing of 2, so the value is 100 + 5 * 0.5
  // = 102.5.
  EXPECT_EQ(value, Field(0, 0, 0.5));
  for (int a = 0; a < 3; ++a) {
    // -0.0 minus an origin of 0 is still -0.0, and == would accept it as 0; only the bits show
    // whether the sign reached the fraction.
    EXPECT_EQ(Bits(s->GetFractions()[a]), Bits(a == 2 ? 0.5 : 0.0)) << a;
    EXPECT_EQ(s->GetLowerIndices()[a], 0);
    EXPECT_EQ(s->GetUpperIndices()[a], a == 2 ? 1 : 0);
  }
}
