/*
 * Checks the resampling filter against a linear field whose value can be recomputed at any world
 * position, so most expected voxels need no stored reference data. Helpers put that field on an
 * image or a rectilinear grid and wrap the input in a filter with a fixed output geometry. The
 * tests adjust the filter, run Update() and compare output voxels with the field inside the input
 * bounds and with the outside value beyond them. The remaining tests use constant or index-based
 * data where conversion, coordinate repair or error handling is what matters. Each test builds its
 * own data and filter, so they share no state and can run in any order.
 */
#include "vtkRUVOVolumeResample.h"

#include "vtkRUVOTestErrorCatcher.h"

#include <gtest/gtest.h>

#include <vtkCallbackCommand.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkLongLongArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkRectilinearGrid.h>
#include <vtkShortArray.h>
#include <vtkSmartPointer.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {
// The analytic field sampled by every test.
double Field(double x, double y, double z)
{
  // Linear interpolation reproduces a linear field, so errors come only from the filter's tables
  // and type conversion. The three gradients differ, which makes swapped axes visible, and the
  // offset of 100 keeps the sampled values clear of the default outside value 0.
  return 10.0 * x + 20.0 * y + 30.0 * z + 100.0;
}

// Image with the field on its points (double scalars unless `type` says).
vtkSmartPointer<vtkImageData> MakeImage(const int dims[3],
                                        const double origin[3],
                                        const double spacing[3],
                                        int type = VTK_DOUBLE)
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(dims[0], dims[1], dims[2]);
  image->SetOrigin(origin[0], origin[1], origin[2]);
  image->SetSpacing(spacing[0], spacing[1], spacing[2]);
  // Allocation takes its size from the dimensions, so they must be set first; the origin and
  // spacing must also be in place before GetPoint() is used below.
  image->AllocateScalars(type, 1);
  vtkDataArray* s = image->GetPointData()->GetScalars();
  for (vtkIdType i = 0; i < image->GetNumberOfPoints(); ++i) {
    double p[3];
    image->GetPoint(i, p);
    // SetTuple1 converts the double to the array's own type, which lets the same loop fill float
    // and double images.
    s->SetTuple1(i, Field(p[0], p[1], p[2]));
  }
  return image;
}

vtkSmartPointer<vtkDoubleArray> MakeCoordinates(const std::vector<double>& values)
{
  auto a = vtkSmartPointer<vtkDoubleArray>::New();
  for (double v : values) {
    a->InsertNextValue(v);
  }
  return a;
}

// Rectilinear grid with the field on its points, short scalars.
vtkSmartPointer<vtkRectilinearGrid> MakeGrid(const std::vector<double>& xs,
                                             const std::vector<double>& ys,
                                             const std::vector<double>& zs)
{
  auto grid = vtkSmartPointer<vtkRectilinearGrid>::New();
  grid->SetDimensions(
    static_cast<int>(xs.size()), static_cast<int>(ys.size()), static_cast<int>(zs.size()));
  // The grid keeps its own reference to the array, so the temporary smart pointer may go out of
  // scope here.
  grid->SetXCoordinates(MakeCoordinates(xs));
  grid->SetYCoordinates(MakeCoordinates(ys));
  grid->SetZCoordinates(MakeCoordinates(zs));
  vtkNew<vtkShortArray> s;
  // VTK numbers points with x running fastest, then y, then z; this nesting must keep that order
  // because values are only appended.
  for (double z : zs) {
    for (double y : ys) {
      for (double x : xs) {
        // The cast drops any fraction. Coordinates passed in should give whole field values if a
        // test expects exact results: a z of 0.5, for example, adds 15.
        s->InsertNextValue(static_cast<short>(Field(x, y, z)));
      }
    }
  }
  grid->GetPointData()->SetScalars(s);
  return grid;
}

// Filter on `input` with a fixed output geometry.
vtkSmartPointer<vtkRUVOVolumeResample> MakeFilter(vtkDataObject* input,
                                                  const int dims[3],
                                                  const double origin[3],
                                                  const double spacing[3],
                                                  int type)
{
  auto r = vtkSmartPointer<vtkRUVOVolumeResample>::New();
  r->SetInputData(input);
  r->SetVolumeOrigin(origin);
  // Extents are inclusive, so a count of 7 voxels becomes 0 to 6.
  r->SetOutputExtent(0, dims[0] - 1, 0, dims[1] - 1, 0, dims[2] - 1);
  r->SetOutputSpacing(spacing[0], spacing[1], spacing[2]);
  r->SetOutputScalarType(type);
  // Automatic spacing is on by default and would replace the spacing and move the origin given
  // above.
  r->AutoSpacingOff();
  return r;
}

// Value at world position p, or the outside value, of an output voxel.
double Voxel(vtkImageData* image, int x, int y, int z)
{
  // The arguments are voxel indices within the output extent, not world coordinates. The result is
  // converted to double, so tests can compare any scalar type used here in the same way.
  return image->GetScalarComponentAsDouble(x, y, z, 0);
}
} // namespace

TEST(vtkRUVOVolumeResample, DefaultsAndPrintSelfLayout)
{
  vtkNew<vtkRUVOVolumeResample> r;
  EXPECT_STREQ(r->GetClassName(), "vtkRUVOVolumeResample");
  EXPECT_EQ(r->GetAutoSpacing(), 1);
  EXPECT_EQ(r->GetZeroValue(), 0.0);
  EXPECT_EQ(r->GetWindow(), 1.0);
  EXPECT_EQ(r->GetLevel(), 0.5);
  double axis[3];
  r->GetVolumeAxisY(axis);
  EXPECT_EQ(axis[1], 1.0);

  // The modification time decides whether the pipeline runs again, so setters must raise it for a
  // real change and leave it alone otherwise.
  const vtkMTimeType before = r->GetMTime();
  r->SetZeroValue(0.0);
  r->SetVolumeOrigin(0.0, 0.0, 0.0);
  EXPECT_EQ(r->GetMTime(), before) << "an unchanged value must not modify the filter";
  r->SetVolumeOrigin(1.0, 2.0, 3.0);
  EXPECT_GT(r->GetMTime(), before);

  r->SetZeroValue(-5);
  r->AutoSpacingOff();
  std::ostringstream os;
  r->Print(os);
  const std::string rule(55, '-');
  const std::string expected = rule + "\nvtkRUVOVolumeResample PrintSelf:\n" +
                               "VolumeOrigin: 1\t2\t3\nVolumeAxisX: 1\t0\t0\n"
                               "VolumeAxisY: 0\t1\t0\nVolumeAxisZ: 0\t0\t1\n"
                               "ZeroValue: -5\nWindow: 1\nLevel: 0.5\nAutoSpacing: 0\n" +
                               rule + "\n";
  // A substring search is used because Print() also writes a header and the state of the base
  // classes around this block.
  EXPECT_NE(os.str().find(expected), std::string::npos) << os.str();
}

// A linear field is reproduced up to the table quantisation (one table step
// of the gradient along each axis); Window and Level change nothing.
TEST(vtkRUVOVolumeResample, ImageInputResampledOntoShiftedFinerGridMatchesField)
{
  const int inDims[3] = { 6, 5, 4 };
  const double inOrigin[3] = { -1.0, 2.0, 0.5 };
  const double inSpacing[3] = { 0.8, 1.5, 2.0 };
  auto image = MakeImage(inDims, inOrigin, inSpacing, VTK_FLOAT);

  const int dims[3] = { 9, 7, 5 };
  const double origin[3] = { -0.7, 2.3, 1.0 };
  const double spacing[3] = { 0.5, 0.9, 1.4 };
  // The input spans 4, 6 and 6 units and each axis table has 64000 steps, so one step per axis
  // changes the field by at most 340 / 64000. Three times that gives about 0.016.
  const double tolerance = 3.0 * (10.0 * 4.0 + 20.0 * 6.0 + 30.0 * 6.0) / 64000.0;

  std::vector<double> first;
  for (int pass = 0; pass < 2; ++pass) {
    auto r = MakeFilter(image, dims, origin, spacing, VTK_DOUBLE);
    // The second pass uses a fresh filter with an extreme window and level, so nothing but these
    // two settings differs from the first.
    if (pass == 1) {
      r->SetWindow(4000.0);
      r->SetLevel(-300.0);
    }
    r->Update();
    vtkImageData* out = r->GetOutput();
    int outDims[3];
    out->GetDimensions(outDims);
    ASSERT_EQ(outDims[0], 9);
    ASSERT_EQ(outDims[2], 5);
    EXPECT_EQ(out->GetScalarType(), VTK_DOUBLE);
    EXPECT_DOUBLE_EQ(out->GetOrigin()[0], -0.7);
    EXPECT_DOUBLE_EQ(out->GetSpacing()[1], 0.9);
    std::vector<double> values;
    for (int z = 0; z < dims[2]; ++z) {
      for (int y = 0; y < dims[1]; ++y) {
        for (int x = 0; x < dims[0]; ++x) {
          const double px = origin[0] + x * spacing[0];
          const double py = origin[1] + y * spacing[1];
          const double pz = origin[2] + z * spacing[2];
          // The limits are the last input points, for example -1.0 + 5 * 0.8 = 3.0 in x. Lower
          // limits need no test because the output starts above the input origin on all axes.
          // Voxels with x = 8 (3.3) or z = 4 (6.6) fall outside.
          const bool inside = px <= 3.0 && py <= 8.0 && pz <= 6.5;
          const double v = Voxel(out, x, y, z);
          values.push_back(v);
          if (inside) {
            EXPECT_NEAR(v, Field(px, py, pz), tolerance) << x << " " << y << " " << z;
          } else {
            EXPECT_EQ(v, 0.0) << x << " " << y << " " << z;
          }
        }
      }
    }
    if (pass == 0) {
      first = values;
    } else {
      // The comparison is exact, without a tolerance: window and level must not touch the
      // arithmetic at all.
      EXPECT_EQ(values, first);
    }
  }
}

// The way the DICOM builder uses it: unevenly spaced slices onto a regular
// short image whose geometry and type stay what the caller set.
TEST(vtkRUVOVolumeResample, RectilinearSlicesOntoRegularGridKeepCallerGeometry)
{
  const std::vector<double> xs = { 0, 2, 4, 6 };
  const std::vector<double> ys = { 10, 11, 12 };
  // The slice gaps alternate between 0.5 and 1.5, so no single slice sits between regular
  // neighbours and the filter must keep these positions as given.
  const std::vector<double> zs = { 0, 0.5, 2.0, 2.5, 4.0 };
  auto grid = MakeGrid(xs, ys, zs);

  const int dims[3] = { 7, 3, 9 };
  const double origin[3] = { 0, 10, 0 };
  const double spacing[3] = { 1.0, 1.0, 0.5 };
  auto r = MakeFilter(grid, dims, origin, spacing, VTK_SHORT);
  r->Update();
  vtkImageData* out = r->GetOutput();
  EXPECT_EQ(out->GetScalarType(), VTK_SHORT);
  EXPECT_DOUBLE_EQ(out->GetOrigin()[1], 10.0);
  EXPECT_DOUBLE_EQ(out->GetSpacing()[2], 0.5);
  for (int z = 0; z < dims[2]; ++z) {
    for (int y = 0; y < dims[1]; ++y) {
      for (int x = 0; x < dims[0]; ++x) {
        const double expected = Field(x * 1.0, 10.0 + y, z * 0.5);
        // Truncation toward zero plus table quantisation.
        EXPECT_NEAR(Voxel(out, x, y, z), expected, 1.01) << x << " " << y << " " << z;
      }
    }
  }
  // Voxels on input points give the input values exactly (up to truncation).
  EXPECT_EQ(Voxel(out, 0, 0, 0), Field(0, 10, 0));
  // This is the last point on all three axes, (6, 12, 4), which must count as inside and give 60 +
  // 240 + 120 + 100 = 520.
  EXPECT_EQ(Voxel(out, 6, 2, 8), Field(6, 12, 4));
}

TEST(vtkRUVOVolumeResample, ObliqueAxesSampleRotatedPlane)
{
  const int inDims[3] = { 11, 11, 11 };
  const double inOrigin[3] = { 0, 0, 0 };
  const double inSpacing[3] = { 1, 1, 1 };
  auto image = MakeImage(inDims, inOrigin, inSpacing);

  // With this factor both in-plane axes have unit length and are perpendicular, so one index step
  // equals one spacing unit in the world. Their cross product is (0, 0, 1), matching the Z axis
  // checked below.
  const double c = std::sqrt(0.5);
  const int dims[3] = { 10, 8, 3 };
  const double origin[3] = { 5, 1, 2 };
  const double spacing[3] = { 1.0, 1.0, 2.0 };
  auto r = MakeFilter(image, dims, origin, spacing, VTK_FLOAT);
  r->SetVolumeAxisX(c, c, 0);
  r->SetVolumeAxisY(-c, c, 0);
  r->SetZeroValue(-1000);
  r->Update();
  vtkImageData* out = r->GetOutput();
  const double* z = r->GetVolumeAxisZ();
  EXPECT_NEAR(z[2], 1.0, 1e-12);
  int inside = 0, outside = 0;
  for (int k = 0; k < dims[2]; ++k) {
    for (int j = 0; j < dims[1]; ++j) {
      for (int i = 0; i < dims[0]; ++i) {
        // The world position is the origin plus each index times its spacing along its axis. For i
        // = 9, j = 0 this gives x = 5 + 6.36 = 11.36, which is outside. No voxel lands on a bound,
        // so rounding cannot change its side.
        const double p[3] = { origin[0] + c * i - c * j,
                              origin[1] + c * i + c * j,
                              origin[2] + 2.0 * k };
        const double v = Voxel(out, i, j, k);
        if (p[0] >= 0 && p[0] <= 10 && p[1] >= 0 && p[1] <= 10 && p[2] <= 10) {
          EXPECT_NEAR(v, Field(p[0], p[1], p[2]), 0.05) << i << " " << j << " " << k;
          ++inside;
        } else {
          EXPECT_EQ(v, -1000.0) << i << " " << j << " " << k;
          ++outside;
        }
      }
    }
  }
  // Both counts must be positive, otherwise one of the two branches above would pass without
  // having checked anything.
  EXPECT_GT(inside, 0);
  EXPECT_GT(outside, 0);
}

TEST(vtkRUVOVolumeResample, AutoSpacingFitsSectionAndMovesOriginOnce)
{
  const int inDims[3] = { 5, 3, 4 };
  const double inOrigin[3] = { 2, -1, 0 };
  const double inSpacing[3] = { 2.0, 1.5, 1.0 }; // x 2..10, y -1..2, z 0..3
  auto image = MakeImage(inDims, inOrigin, inSpacing);

  vtkNew<vtkRUVOVolumeResample> r;
  r->SetInputData(image);
  r->SetOutputExtent(0, 3, 0, 5, 0, 1);
  r->SetOutputScalarType(VTK_DOUBLE);
  // Only the third component survives: it selects the section plane at z = 1.5, while x and y are
  // moved to the low corner of the input, (2, -1).
  r->SetVolumeOrigin(0, 0, 1.5);
  r->Update();
  vtkImageData* out = r->GetOutput();
  // max(8 / 4, 3 / 6) = 2; the third spacing is 1.
  EXPECT_DOUBLE_EQ(out->GetSpacing()[0], 2.0);
  EXPECT_DOUBLE_EQ(out->GetSpacing()[1], 2.0);
  EXPECT_DOUBLE_EQ(out->GetSpacing()[2], 1.0);
  const double* o = r->GetVolumeOrigin();
  EXPECT_NEAR(o[0], 2.0, 1e-12);
  EXPECT_NEAR(o[1], -1.0, 1e-12);
  EXPECT_NEAR(o[2], 1.5, 1e-12);
  EXPECT_NEAR(out->GetOrigin()[0], 2.0, 1e-12);
  // Voxel (1, 1) lies one spacing of 2 from the moved origin: 2 + 2 = 4 and -1 + 2 = 1.
  EXPECT_NEAR(Voxel(out, 1, 1, 0), Field(4, 1, 1.5), 0.01);

  const vtkMTimeType mtime = r->GetMTime();
  // Modified() forces another execution, which now starts from the moved origin. If the shift were
  // added again, x would go from 2 to 4.
  r->Modified();
  r->Update();
  EXPECT_NEAR(r->GetVolumeOrigin()[0], 2.0, 1e-12) << "a second pass leaves the origin";
  EXPECT_NEAR(r->GetVolumeOrigin()[1], -1.0, 1e-12);
  EXPECT_GE(r->GetMTime(), mtime);
}

// On the last point, within a table step above it, beyond it, and below
// the lower bound by a hair.
TEST(vtkRUVOVolumeResample, UpperAndLowerBoundsOfTheTables)
{
  const int inDims[3] = { 3, 3, 3 };
  const double inOrigin[3] = { 0, 0, 0 };
  const double inSpacing[3] = { 32, 1, 1 }; // x range 64: a table step is 0.001
  auto image = MakeImage(inDims, inOrigin, inSpacing);

  struct Case
  {
    double x;
    double expected;
  };
  // 64.0005 is half a table step past the end and takes the last point's value, 790, while 64.002
  // is two steps past and gets the outside value. -1e-9 would truncate to table index 0, so it is
  // rejected only if the sign is tested before the conversion.
  const Case cases[] = {
    { 64.0, Field(64, 1, 1) }, { 64.0005, Field(64, 1, 1) }, { 64.002, -7.0 },
    { -1e-9, -7.0 },           { 0.0, Field(0, 1, 1) },
  };
  for (const Case& c : cases) {
    const int dims[3] = { 1, 1, 1 };
    const double origin[3] = { c.x, 1, 1 };
    const double spacing[3] = { 1, 1, 1 };
    auto r = MakeFilter(image, dims, origin, spacing, VTK_DOUBLE);
    r->SetZeroValue(-7);
    r->Update();
    EXPECT_NEAR(Voxel(r->GetOutput(), 0, 0, 0), c.expected, 0.01) << "x = " << c.x;
  }
}

// One point along z leaves no interval to interpolate in, so even voxels that coincide with input
// points get the outside value.
TEST(vtkRUVOVolumeResample, SinglePointAxisGivesZeroValueEverywhere)
{
  const int inDims[3] = { 4, 4, 1 };
  const double inOrigin[3] = { 0, 0, 0 };
  const double inSpacing[3] = { 1, 1, 1 };
  auto image = MakeImage(inDims, inOrigin, inSpacing);
  const int dims[3] = { 4, 4, 1 };
  auto r = MakeFilter(image, dims, inOrigin, inSpacing, VTK_DOUBLE);
  r->SetZeroValue(42);
  r->Update();
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(Voxel(r->GetOutput(), x, y, 0), 42.0);
    }
  }
}

// The filter keeps the input coordinates between updates; a changed input
// (moved origin, then a grid of other coordinates) is read again.
TEST(vtkRUVOVolumeResample, CoordinatesFollowTheInput)
{
  const int inDims[3] = { 5, 5, 5 };
  const double inOrigin[3] = { 0, 0, 0 };
  const double inSpacing[3] = { 1, 1, 1 };
  auto image = MakeImage(inDims, inOrigin, inSpacing);
  const int dims[3] = { 1, 1, 1 };
  const double at[3] = { 2, 2, 2 };
  auto r = MakeFilter(image, dims, at, inSpacing, VTK_DOUBLE);
  r->Update();
  // The first update fills the kept coordinates; without it the later steps could not show that
  // stale ones are replaced.
  EXPECT_NEAR(Voxel(r->GetOutput(), 0, 0, 0), Field(2, 2, 2), 1e-2);

  // Same values, read one unit further along x: (2, 2, 2) holds f(1, 2, 2).
  image->SetOrigin(1, 0, 0);
  r->Update();
  EXPECT_NEAR(Voxel(r->GetOutput(), 0, 0, 0), Field(1, 2, 2), 1e-2);

  auto grid = MakeGrid({ 0, 4, 8 }, { 0, 4, 8 }, { 0, 4, 8 });
  r->SetInputData(grid);
  r->Update();
  // The sample now lies midway between points 0 and 4 on each axis, and the input type has changed
  // from double to short. Coordinates kept from the image would pick the wrong points.
  EXPECT_NEAR(Voxel(r->GetOutput(), 0, 0, 0), Field(2, 2, 2), 1e-2);
}

// One displaced coordinate between regular neighbours is put back on the
// step (its value then lands at the regular position); otherwise none move.
TEST(vtkRUVOVolumeResample, MisplacedRectilinearCoordinateIsRepairedOnlyBetweenRegularNeighbours)
{
  struct Case
  {
    std::vector<double> xs;
    double sampleX; // where the third point's value should be found
  };
  // In the first case 2.4 moves to 2; left in place, the sample at 2.0 would read about 171
  // instead of 200. In the second, the neighbours 1 and 3.5 are not two steps apart, so 2.5 stays;
  // moving it to 2 would give about 233.
  const Case cases[] = { { { 0, 1, 2.4, 3, 4 }, 2.0 }, { { 0, 1, 2.5, 3.5, 4 }, 2.5 } };
  for (const Case& c : cases) {
    auto grid = vtkSmartPointer<vtkRectilinearGrid>::New();
    grid->SetDimensions(5, 2, 2);
    grid->SetXCoordinates(MakeCoordinates(c.xs));
    grid->SetYCoordinates(MakeCoordinates({ 0, 1 }));
    grid->SetZCoordinates(MakeCoordinates({ 0, 1 }));
    vtkNew<vtkDoubleArray> s;
    for (int i = 0; i < 20; ++i) {
      // Values follow the point index rather than the position, so a moved coordinate changes
      // where 200 is found. MakeGrid() ties values to coordinates and is therefore not used here.
      s->InsertNextValue((i % 5) * 100.0); // point n along x holds 100 n
    }
    grid->GetPointData()->SetScalars(s);
    const int dims[3] = { 1, 1, 1 };
    const double origin[3] = { c.sampleX, 0, 0 };
    const double spacing[3] = { 1, 1, 1 };
    auto r = MakeFilter(grid, dims, origin, spacing, VTK_DOUBLE);
    r->Update();
    EXPECT_NEAR(Voxel(r->GetOutput(), 0, 0, 0), 200.0, 0.05) << "x = " << c.sampleX;
  }
}

// Integer outputs keep the low bits of the truncated value.
TEST(vtkRUVOVolumeResample, IntegerOutputsTruncateAndKeepLowBits)
{
  struct Case
  {
    double value;
    int type;
    double expected;
  };
  // 300 - 256 = 44 fits both char types, and 70000 - 65536 = 4464. -3.7 truncates toward zero to
  // -3, -1 wraps to the largest 32-bit value, and float keeps the fraction.
  const Case cases[] = {
    { 300.0, VTK_UNSIGNED_CHAR, 44.0 },
    { 300.0, VTK_SIGNED_CHAR, 44.0 },
    { -3.7, VTK_SHORT, -3.0 },
    { 70000.0, VTK_UNSIGNED_SHORT, 4464.0 },
    { -1.0, VTK_UNSIGNED_INT, 4294967295.0 },
    { 2.75, VTK_FLOAT, 2.75 },
  };
  for (const Case& c : cases) {
    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetDimensions(2, 2, 2);
    image->AllocateScalars(VTK_DOUBLE, 1);
    // A constant input makes interpolation irrelevant, so the result depends only on the
    // conversion to the output type.
    image->GetPointData()->GetScalars()->Fill(c.value);
    const int dims[3] = { 2, 2, 2 };
    const double origin[3] = { 0, 0, 0 };
    const double spacing[3] = { 1, 1, 1 };
    auto r = MakeFilter(image, dims, origin, spacing, c.type);
    r->Update();
    EXPECT_EQ(r->GetOutput()->GetScalarType(), c.type);
    EXPECT_EQ(Voxel(r->GetOutput(), 1, 1, 1), c.expected) << c.value << " as " << c.type;
  }
}

// Each block triggers one refusal. The catcher is attached before Update() so that it receives the
// error raised during execution.
TEST(vtkRUVOVolumeResample, RefusesUnsupportedTypesRotatedImagesAndDecreasingCoordinates)
{
  const int dims[3] = { 2, 2, 2 };
  const double origin[3] = { 0, 0, 0 };
  const double spacing[3] = { 1, 1, 1 };
  {
    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetDimensions(2, 2, 2);
    image->AllocateScalars(VTK_LONG_LONG, 1);
    image->GetPointData()->GetScalars()->Fill(5);
    auto r = MakeFilter(image, dims, origin, spacing, VTK_DOUBLE);
    vtkRUVOTestErrorCatcher errors(r);
    r->Update();
    EXPECT_NE(errors.Text.find("vtkRUVOVolumeResample: Scalar type is not supported"),
              std::string::npos);
    EXPECT_EQ(Voxel(r->GetOutput(), 1, 1, 1), 0.0);
  }
  {
    auto image = MakeImage(dims, origin, spacing);
    // Here the input is acceptable and the requested output type is refused, with the same message
    // as for an unsupported input type.
    auto r = MakeFilter(image, dims, origin, spacing, VTK_LONG_LONG);
    vtkRUVOTestErrorCatcher errors(r);
    r->Update();
    EXPECT_NE(errors.Text.find("Scalar type is not supported"), std::string::npos);
  }
  {
    auto image = MakeImage(dims, origin, spacing);
    // This matrix swaps the x and y directions; the filter accepts only images aligned with the
    // world axes.
    image->SetDirectionMatrix(0, 1, 0, 1, 0, 0, 0, 0, 1);
    auto r = MakeFilter(image, dims, origin, spacing, VTK_DOUBLE);
    vtkRUVOTestErrorCatcher errors(r);
    r->Update();
    EXPECT_NE(errors.Text.find("identity direction"), std::string::npos);
  }
  {
    auto grid = MakeGrid({ 3, 2, 1 }, { 0, 1 }, { 0, 1 });
    auto r = MakeFilter(grid, dims, origin, spacing, VTK_DOUBLE);
    // A nonzero outside value separates the two outcomes: a refused input leaves the output at 0,
    // not at 9.
    r->SetZeroValue(9);
    vtkRUVOTestErrorCatcher errors(r);
    r->Update();
    EXPECT_NE(errors.Text.find("must increase"), std::string::npos);
    EXPECT_EQ(Voxel(r->GetOutput(), 1, 1, 1), 0.0);
  }
}
