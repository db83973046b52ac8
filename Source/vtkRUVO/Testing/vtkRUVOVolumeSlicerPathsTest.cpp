// The two paths of the volume slicer on the same volume and plane: the
// graphics card's slice matches the processor's within the interpolation
// precision of the card, for integer and float volumes, one and three
// components, axis-aligned and oblique planes; a volume the card refuses
// is sliced on the processor.
#include "vtkRUVOVolumeSlicer.h"

#include "ruvoGPUSlice.h"
#include "vtkRUVOVolumeSlicerTestSupport.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkSmartPointer.h>

#include <cmath>
#include <string>

using namespace sliceTest;

namespace {

// A slice of `volume` on `plane` into a 64 x 48 output of its type.
vtkSmartPointer<vtkImageData> Slice(vtkImageData* volume,
                                    const Plane& plane,
                                    bool gpu,
                                    int* onCard = nullptr)
{
  auto output = MakeOutput(64, 48, 0.75, 0.5);
  auto slicer = vtkSmartPointer<vtkRUVOVolumeSlicer>::New();
  slicer->SetOutput(output);
  slicer->SetInputData(volume);
  slicer->SetAutoSpacing(0);
  slicer->SetGPUEnabled(gpu ? 1 : 0);
  SetPlane(slicer, plane);
  slicer->Update();
  if (onCard != nullptr) {
    *onCard = ruvoGetVolumeTextureCount();
  }
  return output;
}

struct PathCase
{
  const char* Name;
  int Type;
  int Components;
};

class SlicerPaths : public ::testing::TestWithParam<PathCase>
{};

TEST_P(SlicerPaths, CardSliceMatchesProcessorSlice)
{
  const Geometry g{ { 21, 17, 13 }, { -4.0, 2.0, 1.0 }, { 0.8, 1.25, 1.5 } };
  // A ramp that spans the type's useful range without saturating it.
  const Field field = [](const Vec3& p) { return 3.0 * p[0] - 2.0 * p[1] + 5.0 * p[2] + 20.0; };
  auto volume = MakeImage(g, GetParam().Type, field, GetParam().Components);
  const Plane planes[] = {
    { { -4.0, 2.0, 7.0 }, { 1, 0, 0 }, { 0, 1, 0 } },
    { { -3.0, 3.0, 2.0 }, { 0.8, 0.6, 0 }, { 0, 0.6, 0.8 } },
    { { 0.5, 4.0, 3.0 }, { 0, 0, 1 }, { 0.6, 0.8, 0 } },
  };
  for (const Plane& plane : planes) {
    SCOPED_TRACE(plane.Origin[0]);
    auto processor = Slice(volume, plane, false);
    int onCard = 0;
    auto card = Slice(volume, plane, true, &onCard);
    EXPECT_GT(onCard, 0) << "the volume went to the card";
    vtkDataArray* a = processor->GetPointData()->GetScalars();
    vtkDataArray* b = card->GetPointData()->GetScalars();
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    ASSERT_EQ(a->GetDataType(), b->GetDataType());
    ASSERT_EQ(a->GetNumberOfTuples(), b->GetNumberOfTuples());
    ASSERT_EQ(a->GetNumberOfComponents(), b->GetNumberOfComponents());
    // Integers may round the other way where the two interpolations differ
    // in their last bits.
    const bool integral = a->GetDataType() != VTK_FLOAT && a->GetDataType() != VTK_DOUBLE;
    int inside = 0;
    for (vtkIdType n = 0; n < a->GetNumberOfTuples(); ++n) {
      for (int c = 0; c < a->GetNumberOfComponents(); ++c) {
        const double x = a->GetComponent(n, c);
        const double y = b->GetComponent(n, c);
        const double tolerance = integral ? 1.0 : 1e-3 * (1.0 + std::fabs(x));
        ASSERT_NEAR(x, y, tolerance) << "pixel " << n << " component " << c;
      }
      inside += a->GetComponent(n, 0) != 0.0 ? 1 : 0;
    }
    EXPECT_GT(inside, 100) << "the plane crosses the volume";
  }
}

INSTANTIATE_TEST_SUITE_P(Types,
                         SlicerPaths,
                         ::testing::Values(PathCase{ "short", VTK_SHORT, 1 },
                                           PathCase{ "unsigned_char", VTK_UNSIGNED_CHAR, 1 },
                                           PathCase{ "signed_char", VTK_SIGNED_CHAR, 1 },
                                           PathCase{ "unsigned_short", VTK_UNSIGNED_SHORT, 1 },
                                           PathCase{ "int", VTK_INT, 1 },
                                           PathCase{ "float", VTK_FLOAT, 1 },
                                           PathCase{ "float_rgb", VTK_FLOAT, 3 }),
                         [](const ::testing::TestParamInfo<PathCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST(SlicerPaths, VolumesTheCardRefusesAreSlicedOnTheProcessor)
{
  const Field field = [](const Vec3& p) { return p[0] + 10.0 * p[1]; };
  // Over the 3-D texture limit of 2048, and a type the card path refuses.
  const Geometry wide{ { 2049, 2, 2 }, { 0.0, 0.0, 0.0 }, { 1.0, 1.0, 1.0 } };
  const Geometry small{ { 8, 8, 8 }, { 0.0, 0.0, 0.0 }, { 1.0, 1.0, 1.0 } };
  const struct
  {
    const char* Name;
    vtkSmartPointer<vtkImageData> Volume;
  } cases[] = {
    { "2049 x 2 x 2", MakeImage(wide, VTK_FLOAT, field) },
    { "double", MakeImage(small, VTK_DOUBLE, field) },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Plane plane{ { 0.0, 0.0, 0.5 }, { 1, 0, 0 }, { 0, 1, 0 } };
    const int before = ruvoGetVolumeTextureCount();
    auto processor = Slice(c.Volume, plane, false);
    int onCard = 0;
    auto card = Slice(c.Volume, plane, true, &onCard);
    EXPECT_EQ(before, onCard) << "no texture was made";
    vtkDataArray* a = processor->GetPointData()->GetScalars();
    vtkDataArray* b = card->GetPointData()->GetScalars();
    ASSERT_EQ(a->GetNumberOfTuples(), b->GetNumberOfTuples());
    for (vtkIdType n = 0; n < a->GetNumberOfTuples(); ++n) {
      ASSERT_EQ(a->GetComponent(n, 0), b->GetComponent(n, 0)) << n;
    }
  }
}

} // namespace
