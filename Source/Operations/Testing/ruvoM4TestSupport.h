#ifndef ruvoM4TestSupport_h
#define ruvoM4TestSupport_h

// Small mapped meshes for the material-card and Ansys writer tests: points
// and cells given explicitly (VTK cell type by node count), optional node
// and element ids, "Type" and "Real" numbers and per-element "EX", "NUXY",
// "DENS" values.

#include "ruvoMeshGridTestSupport.h"

#include <string>
#include <vector>

namespace ruvoM4Test {

using ruvoMeshGridTest::AddArray;
using ruvoMeshGridTest::CellTypeOf;
using ruvoMeshGridTest::MakeGrid;
using ruvoMeshGridTest::MakeMesh;
using ruvoMeshGridTest::MeshRecipe;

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

} // namespace ruvoM4Test

#endif
