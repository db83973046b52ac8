#ifndef ruvoMeshGridTestSupport_h
#define ruvoMeshGridTestSupport_h

// Small mapped meshes for the writer tests: points and cells given
// explicitly (VTK cell type by node count unless given), optional node and
// element ids, "Type" and "Real" numbers and per-element "EX", "NUXY",
// "DENS" values.

#include "ruvoVMEMesh.h"

#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkDoubleArray.h>
#include <vtkIntArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkUnstructuredGrid.h>

#include <array>
#include <vector>

namespace ruvoMeshGridTest {

struct MeshRecipe
{
  std::vector<std::array<double, 3>> Points;
  std::vector<std::vector<vtkIdType>> Cells;
  // VTK cell types; empty: chosen from the node count.
  std::vector<int> CellTypes;
  // Empty vectors leave the array out.
  std::vector<int> NodeIds;
  std::vector<int> ElementIds;
  std::vector<int> Types;
  std::vector<int> Reals;
  std::vector<double> EX;
  std::vector<double> NUXY;
  std::vector<double> DENS;
};

// VTK cell type of a solid with `nodes` nodes.
inline int CellTypeOf(std::size_t nodes)
{
  switch (nodes) {
    case 4:
      return VTK_TETRA;
    case 5:
      return VTK_PYRAMID;
    case 6:
      return VTK_WEDGE;
    case 8:
      return VTK_HEXAHEDRON;
    case 10:
      return VTK_QUADRATIC_TETRA;
    case 13:
      return VTK_QUADRATIC_PYRAMID;
    case 15:
      return VTK_QUADRATIC_WEDGE;
    case 20:
      return VTK_QUADRATIC_HEXAHEDRON;
    default:
      return VTK_POLY_VERTEX;
  }
}

template<typename ArrayT, typename T>
void AddArray(vtkDataSetAttributes* data, const char* name, const std::vector<T>& values)
{
  if (values.empty()) {
    return;
  }
  vtkNew<ArrayT> array;
  array->SetName(name);
  for (T v : values) {
    array->InsertNextValue(v);
  }
  data->AddArray(array);
}

inline vtkSmartPointer<vtkUnstructuredGrid> MakeGrid(const MeshRecipe& recipe)
{
  auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  for (const auto& p : recipe.Points) {
    points->InsertNextPoint(p[0], p[1], p[2]);
  }
  grid->SetPoints(points);
  grid->Allocate(static_cast<vtkIdType>(recipe.Cells.size()) + 1);
  for (std::size_t c = 0; c < recipe.Cells.size(); ++c) {
    const auto& cell = recipe.Cells[c];
    const int type = recipe.CellTypes.empty() ? CellTypeOf(cell.size()) : recipe.CellTypes[c];
    grid->InsertNextCell(type, static_cast<vtkIdType>(cell.size()), cell.data());
  }
  AddArray<vtkIntArray>(grid->GetPointData(), "Id", recipe.NodeIds);
  AddArray<vtkIntArray>(grid->GetCellData(), "Id", recipe.ElementIds);
  AddArray<vtkIntArray>(grid->GetCellData(), "Type", recipe.Types);
  AddArray<vtkIntArray>(grid->GetCellData(), "Real", recipe.Reals);
  AddArray<vtkDoubleArray>(grid->GetCellData(), "EX", recipe.EX);
  AddArray<vtkDoubleArray>(grid->GetCellData(), "NUXY", recipe.NUXY);
  AddArray<vtkDoubleArray>(grid->GetCellData(), "DENS", recipe.DENS);
  return grid;
}

// A new mesh node named `name` holding the grid (reference count 0: keep it
// in a ruvoAutoPointer).
inline ruvoVMEMesh* MakeMesh(const MeshRecipe& recipe, const char* name = "mapped")
{
  ruvoVMEMesh* mesh = ruvoVMEMesh::New();
  mesh->SetName(name);
  auto grid = MakeGrid(recipe);
  mesh->SetData(grid.Get(), 0.0);
  mesh->Update();
  return mesh;
}

} // namespace ruvoMeshGridTest

#endif
