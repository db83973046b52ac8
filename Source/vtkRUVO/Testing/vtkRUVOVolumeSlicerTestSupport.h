/*
 * Samples a caller's function at evenly spaced positions, hands the values out as VTK data sets,
 * and prepares the planes and output images for slicing them. One routine fills the scalars of
 * both the image and the rectilinear grid, so a test can compare slices through either form.
 * Nothing is kept between calls: each data set comes back in a smart pointer and belongs to the
 * caller.
 */
#ifndef vtkRUVOVolumeSlicerTestSupport_h
#define vtkRUVOVolumeSlicerTestSupport_h

// Volumes with a linear ramp and a slicer set up on them, shared by the
// slicer's tests.

#include "vtkRUVOVolumeSlicer.h"

#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkRectilinearGrid.h>
#include <vtkSmartPointer.h>

#include <array>
#include <functional>
#include <vector>

namespace sliceTest {
using Vec3 = std::array<double, 3>;
using Field = std::function<double(const Vec3&)>;

// Dimensions count samples, not cells: 5 samples at spacing 0.5 span a length of 2.0.
struct Geometry
{
  std::array<int, 3> Dimensions;
  Vec3 Origin;
  Vec3 Spacing;
};

inline Vec3 SamplePosition(const Geometry& g, int i, int j, int k)
{
  return { g.Origin[0] + i * g.Spacing[0],
           g.Origin[1] + j * g.Spacing[1],
           g.Origin[2] + k * g.Spacing[2] };
}

inline void Fill(vtkDataArray* scalars, const Geometry& g, const Field& field, int components = 1)
{
  // The component count must be set before the tuple count, which sizes the storage from it.
  scalars->SetNumberOfComponents(components);
  // The first factor is widened so that the whole product is computed as vtkIdType.
  scalars->SetNumberOfTuples(vtkIdType(g.Dimensions[0]) * g.Dimensions[1] * g.Dimensions[2]);
  vtkIdType n = 0;
  // x runs fastest and z slowest, the order in which VTK numbers the points of both data set
  // types, so n is the point id.
  for (int k = 0; k < g.Dimensions[2]; ++k) {
    for (int j = 0; j < g.Dimensions[1]; ++j) {
      for (int i = 0; i < g.Dimensions[0]; ++i, ++n) {
        const double value = field(SamplePosition(g, i, j, k));
        // Component c holds (c + 1) times the field, negated for odd c.
        for (int c = 0; c < components; ++c) {
          // With three components a field value of 2 is stored as 2, -4 and 6, which shows up
          // swapped or dropped components.
          scalars->SetComponent(n, c, (c % 2 == 0 ? 1.0 : -1.0) * (c + 1) * value);
        }
      }
    }
  }
}

inline vtkSmartPointer<vtkImageData> MakeImage(const Geometry& g,
                                               int type,
                                               const Field& field,
                                               int components = 1)
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(g.Dimensions.data());
  image->SetOrigin(g.Origin.data());
  image->SetSpacing(g.Spacing.data());
  vtkSmartPointer<vtkDataArray> scalars;
  // CreateDataArray returns an array the caller owns; TakeReference adopts that reference, where a
  // plain assignment would add another and leak the array.
  scalars.TakeReference(vtkDataArray::CreateDataArray(type));
  Fill(scalars, g, field, components);
  image->GetPointData()->SetScalars(scalars);
  return image;
}

inline vtkSmartPointer<vtkDoubleArray> Coordinates(const std::vector<double>& values)
{
  auto a = vtkSmartPointer<vtkDoubleArray>::New();
  for (double v : values) {
    a->InsertNextValue(v);
  }
  return a;
}

// The same samples as MakeImage, as a rectilinear grid.
inline vtkSmartPointer<vtkRectilinearGrid> MakeGrid(const Geometry& g,
                                                    int type,
                                                    const Field& field,
                                                    int components = 1)
{
  auto grid = vtkSmartPointer<vtkRectilinearGrid>::New();
  grid->SetDimensions(g.Dimensions.data());
  std::vector<double> axes[3];
  for (int a = 0; a < 3; ++a) {
    for (int i = 0; i < g.Dimensions[a]; ++i) {
      // The same formula as SamplePosition, one axis at a time: origin 1, spacing 0.5 and 3
      // samples give 1, 1.5 and 2.
      axes[a].push_back(g.Origin[a] + i * g.Spacing[a]);
    }
  }
  grid->SetXCoordinates(Coordinates(axes[0]));
  grid->SetYCoordinates(Coordinates(axes[1]));
  grid->SetZCoordinates(Coordinates(axes[2]));
  vtkSmartPointer<vtkDataArray> scalars;
  scalars.TakeReference(vtkDataArray::CreateDataArray(type));
  Fill(scalars, g, field, components);
  grid->GetPointData()->SetScalars(scalars);
  return grid;
}

// A plane: origin and the two axes in effect (SetPlaneAxisY keeps the
// negated perpendicular part, so the helper hands it the opposite vector).
struct Plane
{
  Vec3 Origin;
  Vec3 AxisX;
  Vec3 AxisY;
};

inline void SetPlane(vtkRUVOVolumeSlicer* slicer, const Plane& plane)
{
  // The axes are narrowed to float while the origin stays double, so components such as 0.1 reach
  // the slicer rounded.
  const float x[3] = { float(plane.AxisX[0]), float(plane.AxisX[1]), float(plane.AxisX[2]) };
  const float y[3] = { -float(plane.AxisY[0]), -float(plane.AxisY[1]), -float(plane.AxisY[2]) };
  slicer->SetPlaneOrigin(plane.Origin.data());
  slicer->SetPlaneAxisX(x);
  slicer->SetPlaneAxisY(y);
}

// An image output of nx x ny pixels with the given spacing.
inline vtkSmartPointer<vtkImageData> MakeOutput(int nx, int ny, double sx = 1.0, double sy = 1.0)
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  // Extents include both ends: 4 x 3 pixels give 0..3 and 0..2 in a single slice.
  image->SetExtent(0, nx - 1, 0, ny - 1, 0, 0);
  image->SetSpacing(sx, sy, 1.0);
  return image;
}
} // namespace sliceTest

#endif
