#ifndef ruvoVMEDataTestSupport_h
#define ruvoVMEDataTestSupport_h

// Small VTK data sets for the data-object type tests.

#include <vtkCellArray.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkRectilinearGrid.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>

#include <vector>

namespace ruvoTestData {

// Poly data over `points` points along x, with the given cells: each cell
// lists point indices.
inline vtkSmartPointer<vtkPolyData> Poly(int points,
                                         const std::vector<std::vector<vtkIdType>>& verts = {},
                                         const std::vector<std::vector<vtkIdType>>& lines = {},
                                         const std::vector<std::vector<vtkIdType>>& polys = {},
                                         const std::vector<std::vector<vtkIdType>>& strips = {})
{
  auto data = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> pts;
  for (int i = 0; i < points; ++i) {
    pts->InsertNextPoint(i, 0.5 * i * i, 1.0);
  }
  data->SetPoints(pts);
  auto cells = [](const std::vector<std::vector<vtkIdType>>& list) {
    auto array = vtkSmartPointer<vtkCellArray>::New();
    for (const auto& cell : list) {
      array->InsertNextCell(static_cast<vtkIdType>(cell.size()), cell.data());
    }
    return array;
  };
  if (!verts.empty()) {
    data->SetVerts(cells(verts));
  }
  if (!lines.empty()) {
    data->SetLines(cells(lines));
  }
  if (!polys.empty()) {
    data->SetPolys(cells(polys));
  }
  if (!strips.empty()) {
    data->SetStrips(cells(strips));
  }
  return data;
}

// An image of nx x ny x nz samples with one point array of `components`
// components as its active scalars (none when components is 0).
inline vtkSmartPointer<vtkImageData> Image(int nx, int ny, int nz, int components = 1)
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(nx, ny, nz);
  if (components > 0) {
    vtkNew<vtkFloatArray> scalars;
    scalars->SetName("scalars");
    scalars->SetNumberOfComponents(components);
    scalars->SetNumberOfTuples(static_cast<vtkIdType>(nx) * ny * nz);
    scalars->Fill(7.0);
    image->GetPointData()->SetScalars(scalars);
  }
  return image;
}

// A 3 x 2 x 2 rectilinear grid with active scalars of `components`.
inline vtkSmartPointer<vtkRectilinearGrid> Grid(int components = 1)
{
  auto grid = vtkSmartPointer<vtkRectilinearGrid>::New();
  grid->SetDimensions(3, 2, 2);
  auto coords = [](int n) {
    auto array = vtkSmartPointer<vtkDoubleArray>::New();
    for (int i = 0; i < n; ++i) {
      array->InsertNextValue(i * 1.5);
    }
    return array;
  };
  grid->SetXCoordinates(coords(3));
  grid->SetYCoordinates(coords(2));
  grid->SetZCoordinates(coords(2));
  vtkNew<vtkUnsignedCharArray> scalars;
  scalars->SetNumberOfComponents(components);
  scalars->SetNumberOfTuples(12);
  scalars->Fill(1);
  grid->GetPointData()->SetScalars(scalars);
  return grid;
}

inline vtkSmartPointer<vtkUnstructuredGrid> Unstructured()
{
  auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  vtkNew<vtkPoints> pts;
  pts->InsertNextPoint(0, 0, 0);
  grid->SetPoints(pts);
  return grid;
}

} // namespace ruvoTestData

#endif
