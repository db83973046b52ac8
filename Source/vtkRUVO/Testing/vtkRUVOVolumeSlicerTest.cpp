/*
 * Checks the slicer's image output against linear ramps, which trilinear interpolation reproduces,
 * so the expected value of a pixel is the ramp at its world position. A test builds a volume,
 * hands it to MakeSlicer with a plane and an output image, runs Update and reads the pixels back.
 * PixelPosition turns pixel indices into world positions, Where sorts these into inside, surface
 * and outside, and ExpectSliceOf compares a whole slice that way. One parameterised fixture
 * repeats the basic cuts for each listed scalar type on images and rectilinear grids. Single tests
 * cover value conversion, odd geometries, plane axes, auto spacing, empty slices, repeated
 * preparation and unusable input.
 */
#include "vtkRUVOVolumeSlicer.h"

#include "vtkRUVOTestErrorCatcher.h"
#include "vtkRUVOVolumeSlicerTestSupport.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkRectilinearGrid.h>
#include <vtkSmartPointer.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace sliceTest;

namespace {
// 9 x 17 x 5 samples over (-2 .. 6) x (1 .. 9) x (3 .. 11).
const Geometry kGeometry = { { 9, 17, 5 }, { -2.0, 1.0, 3.0 }, { 1.0, 0.5, 2.0 } };

// Whole numbers on every sample, from 11 + base to 99 + base.
Field Ramp(double base)
{
  // The smallest value is at (-2, 1, 3): -4 + 6 + 9 = 11, the largest at (6, 9, 11): 12 + 54 + 33
  // = 99. One step along x, y or z adds 2, 3 or 6, so integer volumes store the samples without
  // rounding.
  return [base](const Vec3& p) { return base + 2.0 * p[0] + 6.0 * p[1] + 3.0 * p[2]; };
}

// Decides which ramp a type can hold. Types outside the list, the floating-point ones and
// VTK_ID_TYPE among them, count as signed.
bool IsSigned(int type)
{
  switch (type) {
    case VTK_UNSIGNED_CHAR:
    case VTK_UNSIGNED_SHORT:
    case VTK_UNSIGNED_INT:
    case VTK_UNSIGNED_LONG:
    case VTK_UNSIGNED_LONG_LONG:
      return false;
    default:
      return true;
  }
}

// Picks the tolerance: an integer result may be off by half a unit from rounding, a floating-point
// one may not.
bool IsInteger(int type)
{
  return type != VTK_FLOAT && type != VTK_DOUBLE;
}

// A slicer whose image output is `output`, on `volume` and `plane`.
vtkSmartPointer<vtkRUVOVolumeSlicer> MakeSlicer(vtkDataSet* volume,
                                                const Plane& plane,
                                                vtkImageData* output,
                                                bool autoSpacing)
{
  auto slicer = vtkSmartPointer<vtkRUVOVolumeSlicer>::New();
  slicer->SetOutput(output);
  slicer->SetInputData(volume);
  // Without auto spacing the image keeps the spacing its owner gave it and pixel (0, 0) lies on
  // the plane's origin, so a test can choose which points are sampled.
  slicer->SetAutoSpacing(autoSpacing ? 1 : 0);
  SetPlane(slicer, plane);
  return slicer;
}

// World position of pixel (i, j) of a slice.
Vec3 PixelPosition(vtkRUVOVolumeSlicer* slicer, vtkImageData* image, int i, int j)
{
  // The origin comes from the image and not from the plane, because auto spacing moves it to a
  // corner of the cut. The axes are read back from the slicer, which normalises them, so this is
  // valid only after Update.
  const double* o = image->GetOrigin();
  const double* s = image->GetSpacing();
  const float* x = slicer->GetGlobalPlaneAxisX();
  const float* y = slicer->GetGlobalPlaneAxisY();
  Vec3 p;
  for (int a = 0; a < 3; ++a) {
    p[a] = o[a] + i * s[0] * x[a] + j * s[1] * y[a];
  }
  return p;
}

// -1 clearly outside the box, 1 clearly inside, 0 on its surface (a flat
// axis counts as inside on its one position).
int Where(const double bounds[6], const Vec3& p, double margin = 1e-3)
{
  int where = 1;
  for (int a = 0; a < 3; ++a) {
    // A flat axis needs its own exact test: with the margin, its one position would be within
    // reach of both faces and would count as surface, so no pixel of a single layer would ever be
    // checked.
    const bool flat = bounds[2 * a] == bounds[2 * a + 1];
    if (flat) {
      if (p[a] != bounds[2 * a]) {
        return -1;
      }
      continue;
    }
    if (p[a] < bounds[2 * a] - margin || p[a] > bounds[2 * a + 1] + margin) {
      return -1;
    }
    // Being near one face does not settle the answer, so the loop goes on: a later axis may still
    // put the point outside.
    if (p[a] < bounds[2 * a] + margin || p[a] > bounds[2 * a + 1] - margin) {
      where = 0;
    }
  }
  return where;
}

// Checks every pixel of component `component` against field(p) inside the
// volume and 0 outside; `tolerance` bounds the difference inside.
void ExpectSliceOf(vtkRUVOVolumeSlicer* slicer,
                   vtkImageData* image,
                   const double bounds[6],
                   const Field& field,
                   double tolerance,
                   int component = 0)
{
  // The ASSERT macros below leave only this helper, not the test that called it.
  int dims[3];
  image->GetDimensions(dims);
  vtkDataArray* values = image->GetPointData()->GetScalars();
  ASSERT_NE(values, nullptr);
  int inside = 0;
  for (int j = 0; j < dims[1]; ++j) {
    for (int i = 0; i < dims[0]; ++i) {
      const Vec3 p = PixelPosition(slicer, image, i, j);
      // Scalars are stored row by row. The cast makes the index arithmetic run in vtkIdType.
      const double got = values->GetComponent(vtkIdType(j) * dims[0] + i, component);
      // Surface pixels (0) are not checked: rounding of the single-precision axes can put them on
      // either side, where both the ramp's value and 0 are reasonable.
      const int where = Where(bounds, p);
      if (where > 0) {
        ++inside;
        ASSERT_NEAR(got, field(p), tolerance) << "pixel " << i << ", " << j;
      } else if (where < 0) {
        ASSERT_EQ(got, 0.0) << "pixel " << i << ", " << j;
      }
    }
  }
  // Without this, a slice that misses the volume altogether would pass as all zeros.
  EXPECT_GT(inside, 0);
}

struct TypeCase
{
  int Type;
  bool Rectilinear;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of TypeCase.
void PrintTo(const TypeCase& c, std::ostream* os)
{
  *os << vtkImageScalarTypeNameMacro(c.Type) << (c.Rectilinear ? " grid" : " image");
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique.
// "unsigned char" on an image becomes "unsigned_char_image"; the suffix keeps the two volume kinds
// of one type apart.
std::string TypeCaseName(const testing::TestParamInfo<TypeCase>& info)
{
  std::string name = vtkImageScalarTypeNameMacro(info.param.Type);
  for (char& c : name) {
    if (c == ' ') {
      c = '_';
    }
  }
  return name + (info.param.Rectilinear ? "_grid" : "_image");
}

// Runs each of its tests on both volume kinds with the same samples, so an image and a grid have
// to give the same slices.
class SlicerScalarTypes : public testing::TestWithParam<TypeCase>
{
protected:
  vtkSmartPointer<vtkDataSet> MakeVolume(const Field& field, int components = 1) const
  {
    const TypeCase c = GetParam();
    if (c.Rectilinear) {
      return MakeGrid(kGeometry, c.Type, field, components);
    }
    return MakeImage(kGeometry, c.Type, field, components);
  }
  // Signed types get -49 to 39, which brings in negative values, and unsigned ones 11 to 99. Both
  // ranges fit into 8 bits, so no type saturates.
  Field TypeRamp() const { return Ramp(IsSigned(GetParam().Type) ? -60.0 : 0.0); }
};
} // namespace

// Planes on the sample grid take the samples' own values, exactly.
TEST_P(SlicerScalarTypes, AxisAlignedPlanesOnTheSampleGridGiveTheSamplesExactly)
{
  const Field field = TypeRamp();
  auto volume = MakeVolume(field);
  struct AxisCase
  {
    Plane Cut;
    int Nx, Ny;
    double Sx, Sy;
  };
  // Nx, Ny, Sx and Sy repeat the sample counts and steps of the volume along the plane's axes, so
  // each pixel falls on one sample. For y = 5 that is row (5 - 1) / 0.5 = 8; the columns are the 5
  // layers 2.0 apart and the rows the 9 samples 1.0 apart.
  const AxisCase cases[] = {
    // z = 7 (the middle layer): pixels are the voxels of that layer.
    { { { -2, 1, 7 }, { 1, 0, 0 }, { 0, 1, 0 } }, 9, 17, 1.0, 0.5 },
    // y = 5, columns along z, rows along x.
    { { { -2, 5, 3 }, { 0, 0, 1 }, { 1, 0, 0 } }, 5, 9, 2.0, 1.0 },
    // The last layer along x (the volume's upper face).
    { { { 6, 1, 3 }, { 0, 1, 0 }, { 0, 0, 1 } }, 17, 5, 0.5, 2.0 },
  };
  for (const AxisCase& c : cases) {
    auto output = MakeOutput(c.Nx, c.Ny, c.Sx, c.Sy);
    // Auto spacing must be off here, as it would replace the spacing that matches the samples.
    auto slicer = MakeSlicer(volume, c.Cut, output, false);
    slicer->Update();
    // The slicer fills the image it was given and does not put another in its place, so the
    // owner's pointer stays good.
    ASSERT_EQ(slicer->GetOutput(), output.GetPointer());
    vtkDataArray* values = output->GetPointData()->GetScalars();
    ASSERT_NE(values, nullptr);
    // With no output type set, the slice takes the type of the volume.
    EXPECT_EQ(values->GetDataType(), GetParam().Type);
    for (int j = 0; j < c.Ny; ++j) {
      for (int i = 0; i < c.Nx; ++i) {
        const Vec3 p = PixelPosition(slicer, output, i, j);
        ASSERT_EQ(values->GetComponent(vtkIdType(j) * c.Nx + i, 0), field(p))
          << "pixel " << i << ", " << j;
      }
    }
  }
}

// An oblique plane through the middle, with auto spacing: the ramp within
// the table resolution (1 / 8000 of a unit here) inside, 0 outside.
TEST_P(SlicerScalarTypes, ObliquePlanesFollowTheRampInsideAndAreZeroOutside)
{
  const Field field = TypeRamp();
  auto volume = MakeVolume(field);
  // The factors make the first plane's axes unit vectors at right angles: (s2, s2, 0) has length
  // 1, and (-s6, s6, 2 s6) has the squared length 1/6 + 1/6 + 4/6 = 1.
  const double s2 = std::sqrt(0.5), s6 = 1.0 / std::sqrt(6.0);
  const Plane planes[] = {
    { { 2, 5, 7 }, { s2, s2, 0 }, { -s6, s6, 2 * s6 } },
    { { 0, 3, 6 }, { 0.6, 0, 0.8 }, { 0, 1, 0 } },
  };
  // A position off by 1 / 8000 on all three axes changes the ramp by at most 11 / 8000 = 0.001375.
  const double quantisation = (2.0 + 6.0 + 3.0) / 8000.0;
  // Integers add half a unit for rounding to nearest, 0.501375 in all; floating-point types allow
  // 0.001475.
  const double tolerance = IsInteger(GetParam().Type) ? 0.5 + quantisation : quantisation + 1e-4;
  for (const Plane& plane : planes) {
    auto output = MakeOutput(40, 30);
    auto slicer = MakeSlicer(volume, plane, output, true);
    slicer->Update();
    double bounds[6];
    volume->GetBounds(bounds);
    ExpectSliceOf(slicer, output, bounds, field, tolerance);
  }
}

// The lambda is called on the spot and builds 14 types times 2 volume kinds, 28 cases. A type
// added to the list must also be sorted correctly by IsSigned and IsInteger, which choose its ramp
// and tolerance.
INSTANTIATE_TEST_SUITE_P(AllTypes,
                         SlicerScalarTypes,
                         testing::ValuesIn([] {
                           std::vector<TypeCase> cases;
                           for (int type : { VTK_CHAR,
                                             VTK_SIGNED_CHAR,
                                             VTK_UNSIGNED_CHAR,
                                             VTK_SHORT,
                                             VTK_UNSIGNED_SHORT,
                                             VTK_INT,
                                             VTK_UNSIGNED_INT,
                                             VTK_LONG,
                                             VTK_UNSIGNED_LONG,
                                             VTK_LONG_LONG,
                                             VTK_UNSIGNED_LONG_LONG,
                                             VTK_ID_TYPE,
                                             VTK_FLOAT,
                                             VTK_DOUBLE }) {
                             cases.push_back({ type, false });
                             cases.push_back({ type, true });
                           }
                           return cases;
                         }()),
                         TypeCaseName);

// Every component of a multi-component volume is interpolated on its own
// with the same weights.
TEST(vtkRUVOVolumeSlicer, EachComponentIsInterpolatedSeparately)
{
  const Field field = Ramp(0.0);
  for (int type : { VTK_SHORT, VTK_FLOAT }) {
    auto volume = MakeImage(kGeometry, type, field, 3);
    auto output = MakeOutput(32, 32);
    const double s2 = std::sqrt(0.5);
    auto slicer = MakeSlicer(volume, { { 2, 5, 7 }, { s2, 0, s2 }, { 0, 1, 0 } }, output, true);
    slicer->Update();
    ASSERT_EQ(output->GetNumberOfScalarComponents(), 3);
    double bounds[6];
    volume->GetBounds(bounds);
    // The factors below reach 3, so the table error grows to 3 x 0.001375 = 0.004125, still under
    // 0.01.
    const double tolerance = type == VTK_SHORT ? 0.5 + 0.01 : 0.01;
    for (int c = 0; c < 3; ++c) {
      // Gives 1, -2 and 3 for the components 0, 1 and 2, so a mixed-up or repeated component shows
      // at once. The largest size, 3 x 99 = 297, fits into a short.
      const double factor = (c % 2 == 0 ? 1.0 : -1.0) * (c + 1);
      ExpectSliceOf(
        slicer, output, bounds, [&](const Vec3& p) { return factor * field(p); }, tolerance, c);
    }
  }
}

// Interpolated values enter the output type rounded to nearest and
// saturated at its range.
TEST(vtkRUVOVolumeSlicer, ValuesAreRoundedAndSaturatedIntoTheOutputType)
{
  // One value of the input type and what has to arrive in the output type: cases above and below
  // the range, fractions on both sides of zero, NaN, which becomes 0, and large values that must
  // come through whole.
  struct ConversionCase
  {
    int InputType;
    double Value;
    int OutputType;
    double Expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ConversionCase cases[] = {
    { VTK_SHORT, 300, VTK_UNSIGNED_CHAR, 255 },
    { VTK_SHORT, -5, VTK_UNSIGNED_CHAR, 0 },
    { VTK_SHORT, -300, VTK_SIGNED_CHAR, -128 },
    { VTK_INT, 70000, VTK_SHORT, 32767 },
    { VTK_INT, 70000, VTK_UNSIGNED_SHORT, 65535 },
    { VTK_FLOAT, 2.6, VTK_INT, 3 },
    { VTK_FLOAT, -2.6, VTK_INT, -3 },
    { VTK_FLOAT, 2.4, VTK_LONG_LONG, 2 },
    { VTK_DOUBLE, 1e30, VTK_UNSIGNED_LONG_LONG, 18446744073709551615.0 },
    { VTK_DOUBLE, -1e30, VTK_LONG, -9223372036854775808.0 },
    { VTK_DOUBLE, nan, VTK_INT, 0 },
    { VTK_DOUBLE, 0.1, VTK_FLOAT, 0.1f },
    { VTK_UNSIGNED_INT, 4000000000.0, VTK_DOUBLE, 4000000000.0 },
    { VTK_UNSIGNED_LONG_LONG, 1e19, VTK_DOUBLE, 1e19 },
  };
  const Geometry cube = { { 2, 2, 2 }, { 0, 0, 0 }, { 1, 1, 1 } };
  for (const ConversionCase& c : cases) {
    // All eight corners hold the same value, so interpolation returns it and only the conversion
    // is under test.
    auto volume = MakeImage(cube, c.InputType, [&](const Vec3&) { return c.Value; });
    auto output = MakeOutput(2, 2, 0.5, 0.5);
    auto slicer =
      MakeSlicer(volume, { { 0.25, 0.25, 0.5 }, { 1, 0, 0 }, { 0, 1, 0 } }, output, false);
    // An output type set here overrides the volume's own.
    slicer->SetOutputScalarType(c.OutputType);
    slicer->Update();
    vtkDataArray* values = output->GetPointData()->GetScalars();
    ASSERT_EQ(values->GetDataType(), c.OutputType);
    // Tuple 3 is pixel (1, 1) of the 2 x 2 image, at (0.75, 0.75, 0.5): inside the cell and off
    // the samples, so the value really passes through interpolation.
    const double got = values->GetComponent(3, 0);
    // Integer results must match exactly. GetComponent returns a double, so the largest unsigned
    // 64-bit value reads as 2^64, which is also what the expected literal rounds to.
    const double tolerance =
      (c.OutputType == VTK_FLOAT || c.OutputType == VTK_DOUBLE) ? 1e-12 * std::fabs(c.Expected) : 0;
    EXPECT_NEAR(got, c.Expected, tolerance)
      << vtkImageScalarTypeNameMacro(c.InputType) << " " << c.Value << " into "
      << vtkImageScalarTypeNameMacro(c.OutputType);
  }
}

TEST(vtkRUVOVolumeSlicer, ScalarTypesWithoutNumbersAreReportedAndNotSliced)
{
  auto volume = MakeImage(kGeometry, VTK_SHORT, Ramp(0.0));
  auto output = MakeOutput(8, 8);
  auto slicer = MakeSlicer(volume, { { 2, 5, 7 }, { 1, 0, 0 }, { 0, 1, 0 } }, output, true);
  // First the output type is the unsupported one, while the volume is an ordinary short.
  slicer->SetOutputScalarType(VTK_BIT);
  vtkRUVOTestErrorCatcher errors(slicer);
  slicer->Update();
  EXPECT_NE(errors.Text.find("vtkRUVOVolumeSlicer: Scalar type is not supported"),
            std::string::npos)
    << errors.Text;

  auto bits = MakeImage(kGeometry, VTK_BIT, [](const Vec3&) { return 1.0; });
  auto output2 = MakeOutput(8, 8);
  auto slicer2 = MakeSlicer(bits, { { 2, 5, 7 }, { 1, 0, 0 }, { 0, 1, 0 } }, output2, true);
  // Now the volume is the unsupported one. Setting a supported output type leaves the input as the
  // only reason for the error.
  slicer2->SetOutputScalarType(VTK_UNSIGNED_CHAR);
  vtkRUVOTestErrorCatcher errors2(slicer2);
  slicer2->Update();
  EXPECT_NE(errors2.Text.find("Scalar type is not supported"), std::string::npos);
}

// Volumes whose axes run downwards, start away from extent 0, are flat, or
// whose grid coordinates have one misplaced value.
TEST(vtkRUVOVolumeSlicer, UnusualVolumeGeometriesAreSampledWhereTheirSamplesAre)
{
  const Field field = Ramp(0.0);
  // Make builds the volume inside the loop. Its lambdas capture the field and geometry by
  // reference, so both must outlive the loop.
  struct GeometryCase
  {
    const char* Name;
    std::function<vtkSmartPointer<vtkDataSet>()> Make;
    Plane Cut;
    int Nx, Ny;
    double Sx, Sy;
    double Tolerance;
  };
  // x runs from 6 down to 6 - 8 = -2 and y from 9 down to 9 - 8 = 1: the same box as kGeometry
  // with the sample order reversed on two axes. Code that ignored the sign would read mirrored
  // values.
  const Geometry downwards = { { 9, 17, 5 }, { 6.0, 9.0, 3.0 }, { -1.0, -0.5, 2.0 } };
  const GeometryCase cases[] = {
    { "negative spacing on x and y",
      [&] { return MakeImage(downwards, VTK_FLOAT, field); },
      { { -2, 1, 7 }, { 1, 0, 0 }, { 0, 1, 0 } },
      9,
      17,
      1.0,
      0.5,
      0.0 },
    { "negative spacing, oblique",
      [&] { return MakeImage(downwards, VTK_FLOAT, field); },
      { { -2, 1, 3 }, { 0.6, 0.8, 0 }, { 0, 0, 1 } },
      20,
      20,
      0.5,
      0.5,
      2e-3 },
    { "decreasing grid coordinates",
      [&] { return MakeGrid(downwards, VTK_FLOAT, field); },
      { { -2, 1, 7 }, { 1, 0, 0 }, { 0, 1, 0 } },
      9,
      17,
      1.0,
      0.5,
      0.0 },
    { "extent not starting at 0",
      [&] {
        auto image = MakeImage(kGeometry, VTK_FLOAT, field);
        // The new extent still has 9 x 17 x 5 samples, so the scalars already stored keep matching
        // it; only the index of the first sample changes. On x the origin follows as -5 + 3 x 1 =
        // -2.
        image->SetExtent(3, 11, -2, 14, 1, 5);
        image->SetOrigin(-5.0, 2.0, 1.0); // first sample stays at (-2, 1, 3)
        return vtkSmartPointer<vtkDataSet>(image);
      },
      { { -2, 1, 7 }, { 1, 0, 0 }, { 0, 1, 0 } },
      9,
      17,
      1.0,
      0.5,
      0.0 },
    { "one layer, plane on it",
      [&] {
        return MakeImage({ { 9, 17, 1 }, { -2.0, 1.0, 3.0 }, { 1.0, 0.5, 2.0 } }, VTK_FLOAT, field);
      },
      { { -2, 1, 3 }, { 1, 0, 0 }, { 0, 1, 0 } },
      9,
      17,
      1.0,
      0.5,
      0.0 },
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto volume = c.Make();
    auto output = MakeOutput(c.Nx, c.Ny, c.Sx, c.Sy);
    auto slicer = MakeSlicer(volume, c.Cut, output, false);
    slicer->Update();
    double bounds[6];
    volume->GetBounds(bounds);
    // A tolerance of 0 demands the exact sample value and suits the cuts whose pixels lie on
    // samples; the oblique cut falls between them and needs 2e-3.
    ExpectSliceOf(slicer, output, bounds, field, c.Tolerance);
  }

  // A plane beside a single layer misses it.
  auto flat = MakeImage({ { 9, 17, 1 }, { -2.0, 1.0, 3.0 }, { 1.0, 0.5, 2.0 } }, VTK_FLOAT, field);
  auto output = MakeOutput(9, 17);
  auto slicer = MakeSlicer(flat, { { -2, 1, 3.01 }, { 1, 0, 0 }, { 0, 1, 0 } }, output, false);
  slicer->Update();
  // The ramp is at least 11 in this volume, so a maximum of 0 shows that no pixel took a sample.
  // The plane is only 0.01 off the layer: a flat axis has no thickness to catch it.
  EXPECT_EQ(output->GetPointData()->GetScalars()->GetRange()[1], 0.0);
}

TEST(vtkRUVOVolumeSlicer, OneMisplacedGridCoordinateIsPutBackOnTheStep)
{
  // Values count the z index: 10 k.
  struct RepairCase
  {
    // The z coordinates of the grid. Layer k holds 10 k whatever its coordinate, so the result
    // tells where the slicer placed the layers. Unrepaired, the first case would give 10 + 10 x 1
    // / 1.5 = 16.67 at z = 2 instead of 20, which is what the third case expects of a grid that is
    // kept.
    std::vector<double> Z;
    double PlaneZ;
    double Expected;
  };
  const RepairCase cases[] = {
    { { 0, 1, 2.5, 3, 4 }, 2.0, 20.0 },     // repaired to 0 1 2 3 4
    { { 0, 1, 2.5, 3.5, 4.5 }, 2.5, 20.0 }, // a real change of step: kept
    { { 0, 1, 2.5, 3.5, 4.5 }, 2.0, 10.0 + 20.0 / 3.0 },
  };
  for (const RepairCase& c : cases) {
    auto grid = vtkSmartPointer<vtkRectilinearGrid>::New();
    grid->SetDimensions(2, 2, static_cast<int>(c.Z.size()));
    grid->SetXCoordinates(Coordinates({ 0, 1 }));
    grid->SetYCoordinates(Coordinates({ 0, 1 }));
    grid->SetZCoordinates(Coordinates(c.Z));
    vtkNew<vtkDoubleArray> values;
    for (size_t k = 0; k < c.Z.size(); ++k) {
      // Each layer has 2 x 2 points and z varies slowest, so four equal values in a row fill one
      // layer.
      for (int n = 0; n < 4; ++n) {
        values->InsertNextValue(10.0 * k);
      }
    }
    grid->GetPointData()->SetScalars(values);
    auto output = MakeOutput(2, 2, 0.5, 0.5);
    auto slicer =
      MakeSlicer(grid, { { 0.25, 0.25, c.PlaneZ }, { 1, 0, 0 }, { 0, 1, 0 } }, output, false);
    slicer->Update();
    EXPECT_NEAR(output->GetPointData()->GetScalars()->GetComponent(0, 0), c.Expected, 2e-3)
      << "plane z = " << c.PlaneZ;
  }
}

// ---------------------------------------------------------------------------
// Plane and image geometry

TEST(vtkRUVOVolumeSlicer, PlaneAxesAreNormalisedAndDegenerateAxesIgnored)
{
  // YChanges says whether setting Y may touch the modification time. Where it is false, ExpectedY
  // is the (0, 1, 0) a new slicer starts with.
  struct AxisCase
  {
    std::array<float, 3> X;
    std::array<float, 3> Y;
    std::array<float, 3> ExpectedX;
    std::array<float, 3> ExpectedY;
    bool YChanges;
  };
  const AxisCase cases[] = {
    // The perpendicular part of Y, negated.
    { { 1, 0, 0 }, { 0.2f, 1, 0 }, { 1, 0, 0 }, { 0, -1, 0 }, true },
    { { 0, 3, 0 }, { 0, 0, 2 }, { 0, 1, 0 }, { 0, 0, -1 }, true },
    // Too short: nothing changes.
    { { 1, 0, 0 }, { 0, 1e-6f, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, false },
    // Parallel to X: nothing changes.
    { { 1, 0, 0 }, { -2, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, false },
  };
  for (const AxisCase& c : cases) {
    vtkNew<vtkRUVOVolumeSlicer> slicer;
    // X goes first because Y is made perpendicular to the X in force. From (0.2, 1, 0) the part
    // along X, 0.2, is removed, and (0, 1, 0) is stored negated.
    slicer->SetPlaneAxisX(c.X.data());
    // Taken after X is set, so that only the change to Y counts.
    const vtkMTimeType before = slicer->GetMTime();
    slicer->SetPlaneAxisY(c.Y.data());
    EXPECT_EQ(slicer->GetMTime() != before, c.YChanges);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(slicer->GetPlaneAxisX()[i], c.ExpectedX[i]);
      EXPECT_FLOAT_EQ(slicer->GetPlaneAxisY()[i], c.ExpectedY[i]);
    }
  }
  vtkNew<vtkRUVOVolumeSlicer> slicer;
  const vtkMTimeType before = slicer->GetMTime();
  const float tiny[3] = { 0, 0, 1e-6f };
  slicer->SetPlaneAxisX(tiny);
  // A refused axis must leave the modification time alone, or the next Update would slice again
  // for nothing.
  EXPECT_EQ(slicer->GetMTime(), before);
  EXPECT_FLOAT_EQ(slicer->GetPlaneAxisX()[0], 1.0f);
}

TEST(vtkRUVOVolumeSlicer, AutoSpacingFitsTheCutPolygonIntoTheImage)
{
  // A cube 0 .. 8.
  const Geometry cube = { { 9, 9, 9 }, { 0, 0, 0 }, { 1, 1, 1 } };
  auto volume = MakeImage(cube, VTK_SHORT, Ramp(0.0));
  const double s2 = std::sqrt(0.5);
  // One spacing serves both directions, so pixels stay square, and the direction that needs more
  // room decides. The square needs 8 / 16 = 0.5 across and 8 / 32 = 0.25 up, giving 0.5; the
  // diagonal cut needs 0.1768 across and 0.125 up, giving 0.1768.
  struct SpacingCase
  {
    Plane Cut;
    int Nx, Ny;
    double Spacing;
    Vec3 Origin;
  };
  const SpacingCase cases[] = {
    // 8 x 8 square into 16 x 32 pixels: 0.5, from its corner.
    { { { 4, 4, 4 }, { 1, 0, 0 }, { 0, 1, 0 } }, 16, 32, 0.5, { 0, 0, 4 } },
    // The diagonal rectangle 8 sqrt 2 wide, 8 high.
    { { { 4, 4, 4 }, { s2, -s2, 0 }, { 0, 0, 1 } },
      64,
      64,
      8.0 * std::sqrt(2.0) / 64,
      { 0, 8, 0 } },
  };
  for (const SpacingCase& c : cases) {
    // The spacing of 7 fits neither case, so a value left in place would be noticed.
    auto output = MakeOutput(c.Nx, c.Ny, 7.0, 7.0);
    auto slicer = MakeSlicer(volume, c.Cut, output, true);
    slicer->Update();
    EXPECT_FALSE(slicer->IsSliceEmpty());
    // The axes are single precision.
    EXPECT_NEAR(output->GetSpacing()[0], c.Spacing, 1e-7);
    EXPECT_NEAR(output->GetSpacing()[1], c.Spacing, 1e-7);
    EXPECT_EQ(output->GetSpacing()[2], 1.0);
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(output->GetOrigin()[a], c.Origin[a], 1e-6);
    }
    // Moving the origin does not accumulate over passes.
    slicer->Modified();
    slicer->Update();
    EXPECT_NEAR(output->GetOrigin()[0], c.Origin[0], 1e-6);
    // The plane as set is untouched.
    EXPECT_EQ(slicer->GetPlaneOrigin()[0], c.Cut.Origin[0]);
  }
}

TEST(vtkRUVOVolumeSlicer, ImageOutputIsOneLayerOfTheOwnersSize)
{
  auto volume = MakeImage(kGeometry, VTK_SHORT, Ramp(0.0));
  auto output = vtkSmartPointer<vtkImageData>::New();
  // Four layers are asked for; the slicer keeps the width and height and cuts the depth to one.
  output->SetExtent(0, 255, 0, 127, 0, 3);
  auto slicer = MakeSlicer(volume, { { 2, 5, 7 }, { 1, 0, 0 }, { 0, 1, 0 } }, output, true);
  slicer->Update();
  int dims[3];
  output->GetDimensions(dims);
  EXPECT_EQ(dims[0], 256);
  EXPECT_EQ(dims[1], 128);
  EXPECT_EQ(dims[2], 1);
  EXPECT_EQ(output->GetPointData()->GetScalars()->GetNumberOfTuples(), 256 * 128);
}

// Whether the plane misses the volume is decided on every pass, with or
// without auto spacing.
TEST(vtkRUVOVolumeSlicer, EmptySliceIsDecidedAgainOnEveryPass)
{
  auto volume = MakeImage(kGeometry, VTK_UNSIGNED_SHORT, Ramp(0.0));
  double bounds[6];
  volume->GetBounds(bounds);
  auto output = MakeOutput(16, 16, 0.5, 0.5);
  const Plane inside = { { -2, 1, 7 }, { 1, 0, 0 }, { 0, 1, 0 } };
  const Plane outside = { { -2, 1, 20 }, { 1, 0, 0 }, { 0, 1, 0 } };
  // Starts outside, at z = 20 above the volume's top at 11, so the first pass already has to find
  // the slice empty.
  auto slicer = MakeSlicer(volume, outside, output, true);
  slicer->Update();
  EXPECT_TRUE(slicer->IsSliceEmpty());
  // With no cut polygon to fit, auto spacing falls back to 1 in place of the image's 0.5, and the
  // origin stays that of the plane.
  EXPECT_EQ(output->GetSpacing()[0], 1.0);
  EXPECT_EQ(output->GetSpacing()[1], 1.0);
  EXPECT_EQ(output->GetOrigin()[2], 20.0);
  EXPECT_EQ(output->GetPointData()->GetScalars()->GetRange()[1], 0.0);

  // Each mode goes from outside to inside and out again, so an answer kept from the previous pass
  // would fail in one direction or the other.
  for (int autoSpacing : { 1, 0 }) {
    slicer->SetAutoSpacing(autoSpacing);
    SetPlane(slicer, inside);
    slicer->Update();
    EXPECT_FALSE(slicer->IsSliceEmpty()) << "auto spacing " << autoSpacing;
    // Half a unit for rounding plus a little for the table error of about 0.0014.
    ExpectSliceOf(slicer, output, bounds, Ramp(0.0), 0.51);
    SetPlane(slicer, outside);
    slicer->Update();
    EXPECT_TRUE(slicer->IsSliceEmpty()) << "auto spacing " << autoSpacing;
    EXPECT_EQ(output->GetPointData()->GetScalars()->GetRange()[1], 0.0);
  }
}

// ---------------------------------------------------------------------------
// Preparation

TEST(vtkRUVOVolumeSlicer, VolumeIsPreparedOnceAndAgainWhenItChanges)
{
  const Geometry cube = { { 9, 9, 9 }, { 0, 0, 0 }, { 1, 1, 1 } };
  const Field field = Ramp(0.0);
  auto volume = MakeImage(cube, VTK_FLOAT, field);
  auto output = MakeOutput(16, 16, 0.5, 0.5);
  auto slicer = MakeSlicer(volume, { { 0, 0, 4 }, { 1, 0, 0 }, { 0, 1, 0 } }, output, false);
  // Zero stands for never prepared: setting the input alone does not prepare it, the first Update
  // does.
  EXPECT_EQ(slicer->GetPreparationTime(), 0u);
  slicer->Update();
  const vtkMTimeType first = slicer->GetPreparationTime();
  EXPECT_GT(first, 0u);

  // Only the plane moves: no new preparation.
  SetPlane(slicer, { { 0, 0, 5 }, { 1, 0, 0 }, { 0, 1, 0 } });
  slicer->Update();
  EXPECT_EQ(slicer->GetPreparationTime(), first);
  // Pixel (0, 0) is at (0, 0, 5), so the ramp gives 3 x 5 = 15; a slice left from the first plane
  // would show 12.
  EXPECT_FLOAT_EQ(output->GetPointData()->GetScalars()->GetComponent(0, 0), 15.0f);

  // New spacing: prepared again, sampled where the samples now are.
  volume->SetSpacing(2.0, 2.0, 2.0);
  // The values were filled at spacing 1 and are not changed, so layer k still holds 3 k at x = y =
  // 0. Midway between the layers 2 and 3 that is (6 + 9) / 2 = 7.5.
  slicer->Update();
  EXPECT_GT(slicer->GetPreparationTime(), first);
  const vtkMTimeType second = slicer->GetPreparationTime();
  // (0, 0, 5) lies between samples k = 2 (z 4) and k = 3 (z 6).
  EXPECT_NEAR(output->GetPointData()->GetScalars()->GetComponent(0, 0), 3.0 * 2.5, 1e-3);

  // New dimensions and values.
  const Geometry larger = { { 5, 5, 11 }, { 0, 0, 0 }, { 1, 1, 1 } };
  volume->SetDimensions(larger.Dimensions.data());
  volume->SetSpacing(1.0, 1.0, 1.0);
  vtkSmartPointer<vtkDataArray> values;
  // CreateDataArray returns a reference the caller owns. TakeReference adopts it without counting
  // once more; a plain assignment would leak the array.
  values.TakeReference(vtkDataArray::CreateDataArray(VTK_FLOAT));
  Fill(values, larger, field);
  volume->GetPointData()->SetScalars(values);
  SetPlane(slicer, { { 0, 0, 10 }, { 1, 0, 0 }, { 0, 1, 0 } });
  slicer->Update();
  EXPECT_GT(slicer->GetPreparationTime(), second);
  // The old volume ended at z = 8, so 3 x 10 = 30 at z = 10 can come only from the new dimensions
  // and values.
  EXPECT_FLOAT_EQ(output->GetPointData()->GetScalars()->GetComponent(0, 0), 30.0f);

  // Whether the graphics card may be used is part of the preparation; the
  // processor slice stands on its own either way.
  const vtkMTimeType third = slicer->GetPreparationTime();
  slicer->SetGPUEnabled(0);
  slicer->Update();
  // The volume is the same as before; the switch alone makes the slicer prepare again.
  EXPECT_GT(slicer->GetPreparationTime(), third);
  EXPECT_FLOAT_EQ(output->GetPointData()->GetScalars()->GetComponent(0, 0), 30.0f);
  slicer->SetGPUEnabled(1);

  // Another volume object.
  const vtkMTimeType fourth = slicer->GetPreparationTime();
  // The base of 100 tells the two volumes apart: 100 + 3 x 4 = 112 here, while the ramp without it
  // would give 12 at this point.
  auto other = MakeImage(cube, VTK_FLOAT, Ramp(100.0));
  slicer->SetInputData(other);
  SetPlane(slicer, { { 0, 0, 4 }, { 1, 0, 0 }, { 0, 1, 0 } });
  slicer->Update();
  EXPECT_GT(slicer->GetPreparationTime(), fourth);
  EXPECT_FLOAT_EQ(output->GetPointData()->GetScalars()->GetComponent(0, 0), 112.0f);
}

TEST(vtkRUVOVolumeSlicer, InputsWithoutUsableScalarsGiveAZeroImage)
{
  // Each case builds a volume that cannot be sampled. Where there are scalars they are 7, so a
  // pixel that did read them would not be 0.
  struct BadCase
  {
    const char* Name;
    std::function<vtkSmartPointer<vtkDataSet>()> Make;
  };
  const BadCase cases[] = {
    { "no scalars",
      [] {
        auto image = vtkSmartPointer<vtkImageData>::New();
        image->SetDimensions(4, 4, 4);
        return vtkSmartPointer<vtkDataSet>(image);
      } },
    { "fewer scalars than voxels",
      [] {
        auto image = MakeImage(
          { { 4, 4, 4 }, { 0, 0, 0 }, { 1, 1, 1 } }, VTK_SHORT, [](const Vec3&) { return 7.0; });
        // Only the dimensions grow: 64 scalars now stand for 40 x 40 x 40 = 64000 voxels, and
        // reading by voxel index would run past the end of the array.
        image->SetDimensions(40, 40, 40);
        return vtkSmartPointer<vtkDataSet>(image);
      } },
    { "a grid without coordinates",
      [] {
        auto grid = vtkSmartPointer<vtkRectilinearGrid>::New();
        grid->SetDimensions(4, 4, 4);
        // Two x coordinates for a dimension of 4, and none set for y and z. The 64 scalars do
        // match the dimensions, so the coordinates are the only thing wrong.
        grid->SetXCoordinates(Coordinates({ 0, 1 }));
        vtkNew<vtkDoubleArray> values;
        values->SetNumberOfTuples(64);
        values->Fill(7.0);
        grid->GetPointData()->SetScalars(values);
        return vtkSmartPointer<vtkDataSet>(grid);
      } },
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto volume = c.Make();
    auto output = MakeOutput(8, 8, 0.5, 0.5);
    auto slicer = MakeSlicer(volume, { { 0, 0, 1 }, { 1, 0, 0 }, { 0, 1, 0 } }, output, false);
    vtkRUVOTestErrorCatcher errors(slicer);
    slicer->Update();
    vtkDataArray* values = output->GetPointData()->GetScalars();
    ASSERT_NE(values, nullptr);
    // These are the 8 x 8 pixels of the output, not the 64 voxels of the small volumes. The image
    // has to be allocated and cleared even when nothing can be sliced, so its owner never shows
    // old or unset memory.
    EXPECT_EQ(values->GetNumberOfTuples(), 64);
    EXPECT_EQ(values->GetRange()[0], 0.0);
    EXPECT_EQ(values->GetRange()[1], 0.0);
  }
}
