#ifndef ruvoMeshGridTestSupport_h
#define ruvoMeshGridTestSupport_h

// Small mapped meshes for the writer tests: points and cells given
// explicitly (VTK cell type by node count unless given), optional node and
// element ids, "Type" and "Real" numbers and per-element "EX", "NUXY",
// "DENS" values; a few ready-made meshes and a line splitter for the
// written files.

#include "ruvoVMEMesh.h"
#include "ruvoVMEMeshAnsysTextImporter.h"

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
#include <string>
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

// VTK cell type of a solid with `nodes` nodes (a poly-vertex for a count
// that is no solid).
inline int CellTypeOf(std::size_t nodes)
{
  const int type = ruvoVMEMeshAnsysTextImporter::CellTypeOfNodeCount(static_cast<int>(nodes));
  return type < 0 ? VTK_POLY_VERTEX : type;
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

// `count` disjoint unit tetrahedra side by side along x, node ids 1..4n and
// element ids 1..n.
inline MeshRecipe Tetrahedra(int count)
{
  MeshRecipe recipe;
  for (int e = 0; e < count; ++e) {
    const double x = 2.0 * e;
    recipe.Points.push_back({ x, 0, 0 });
    recipe.Points.push_back({ x + 1, 0, 0 });
    recipe.Points.push_back({ x, 1, 0 });
    recipe.Points.push_back({ x, 0, 1 });
    const vtkIdType b = 4 * e;
    recipe.Cells.push_back({ b, b + 1, b + 2, b + 3 });
    recipe.ElementIds.push_back(e + 1);
  }
  for (std::size_t p = 0; p < recipe.Points.size(); ++p) {
    recipe.NodeIds.push_back(static_cast<int>(p + 1));
  }
  return recipe;
}

// One cell of `nodes` nodes on points 0..nodes-1 placed along a line.
inline MeshRecipe SingleCell(std::size_t nodes)
{
  MeshRecipe recipe;
  std::vector<vtkIdType> cell;
  for (std::size_t p = 0; p < nodes; ++p) {
    recipe.Points.push_back({ 0.5 * p, 0.25 * p, 0.125 * p });
    recipe.NodeIds.push_back(static_cast<int>(101 + p));
    cell.push_back(static_cast<vtkIdType>(p));
  }
  recipe.Cells.push_back(cell);
  recipe.ElementIds.push_back(7);
  recipe.EX = { 1000.0 };
  recipe.NUXY = { 0.3 };
  recipe.DENS = { 1.0 };
  return recipe;
}

// Lines of a text.
inline std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

} // namespace ruvoMeshGridTest

#endif
