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

#include <algorithm>
#include <array>
#include <cmath>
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

using Point = std::array<double, 3>;

// The edges whose middles the midside nodes of a quadratic cell of `nodes`
// nodes lie at, by corner index in VTK's order (which Abaqus shares, and
// Ansys for its 10-node tetrahedra and 20-node bricks); empty for others.
inline std::vector<std::array<int, 2>> MidsideEdges(std::size_t nodes)
{
  switch (nodes) {
    case 10:
      return { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 0, 3 }, { 1, 3 }, { 2, 3 } };
    case 13:
      return { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 }, { 0, 4 }, { 1, 4 }, { 2, 4 }, { 3, 4 } };
    case 15:
      return { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 3, 4 }, { 4, 5 },
               { 5, 3 }, { 0, 3 }, { 1, 4 }, { 2, 5 } };
    case 20:
      return { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 }, { 4, 5 }, { 5, 6 },
               { 6, 7 }, { 7, 4 }, { 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 } };
    default:
      return {};
  }
}

// Corners of a quadratic cell of `nodes` nodes (all of a linear one).
inline std::size_t CornersOf(std::size_t nodes)
{
  return nodes - MidsideEdges(nodes).size();
}

// Largest distance of a midside point of `p` (a cell of p.size() nodes)
// from the middle of its edge.
inline double MidsideOffset(const std::vector<Point>& p)
{
  const auto edges = MidsideEdges(p.size());
  const std::size_t corners = p.size() - edges.size();
  double largest = 0.0;
  for (std::size_t k = 0; k < edges.size(); ++k) {
    double d = 0.0;
    for (int c = 0; c < 3; ++c) {
      const double m = 0.5 * (p[edges[k][0]][c] + p[edges[k][1]][c]);
      d += (p[corners + k][c] - m) * (p[corners + k][c] - m);
    }
    largest = std::max(largest, std::sqrt(d));
  }
  return largest;
}

// Six times the signed volume of the tetrahedron a b c d.
inline double TetraVolume6(const Point& a, const Point& b, const Point& c, const Point& d)
{
  const double u[3] = { b[0] - a[0], b[1] - a[1], b[2] - a[2] };
  const double v[3] = { c[0] - a[0], c[1] - a[1], c[2] - a[2] };
  const double w[3] = { d[0] - a[0], d[1] - a[1], d[2] - a[2] };
  return u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
         u[2] * (v[0] * w[1] - v[1] * w[0]);
}

// Signed volume of a brick of eight corners in VTK's hexahedron order
// (bottom 0-3 turning about the normal towards the top 4-7), repeated
// corners allowed: six tetrahedra around the diagonal 0-6.
inline double BrickVolume(const Point* c)
{
  static const int t[6][4] = { { 0, 1, 2, 6 }, { 0, 2, 3, 6 }, { 0, 3, 7, 6 },
                               { 0, 7, 4, 6 }, { 0, 4, 5, 6 }, { 0, 5, 1, 6 } };
  double v = 0.0;
  for (const auto& k : t) {
    v += TetraVolume6(c[k[0]], c[k[1]], c[k[2]], c[k[3]]);
  }
  return v / 6.0;
}

// Signed volume of a cell of VTK type `type` from its corners `p` in VTK's
// order: positive when the cell is right-handed, as VTK orders it.
inline double CellVolume(int type, const std::vector<Point>& p)
{
  switch (type) {
    case VTK_TETRA:
    case VTK_QUADRATIC_TETRA:
      return TetraVolume6(p[0], p[1], p[2], p[3]) / 6.0;
    case VTK_HEXAHEDRON:
    case VTK_QUADRATIC_HEXAHEDRON:
      return BrickVolume(p.data());
    case VTK_WEDGE:
    case VTK_QUADRATIC_WEDGE: {
      // The triangles turn the other way round from a brick's faces.
      const Point b[8] = { p[0], p[2], p[1], p[1], p[3], p[5], p[4], p[4] };
      return BrickVolume(b);
    }
    case VTK_PYRAMID:
    case VTK_QUADRATIC_PYRAMID: {
      const Point b[8] = { p[0], p[1], p[2], p[3], p[4], p[4], p[4], p[4] };
      return BrickVolume(b);
    }
    default:
      return 0.0;
  }
}

// One right-handed cell of VTK type `type` (a solid), its midside nodes at
// the middles of their edges; node ids 11, 12, ..., element id 5.
inline MeshRecipe RightHandedCell(int type)
{
  std::vector<Point> corners;
  switch (type) {
    case VTK_TETRA:
    case VTK_QUADRATIC_TETRA:
      corners = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
      break;
    case VTK_WEDGE:
    case VTK_QUADRATIC_WEDGE:
      corners = { { 0, 0, 0 }, { 0, 1, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, { 0, 1, 1 }, { 1, 0, 1 } };
      break;
    case VTK_PYRAMID:
    case VTK_QUADRATIC_PYRAMID:
      corners = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 0.5, 0.5, 1 } };
      break;
    default:
      corners = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 },
                  { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } };
      break;
  }
  const bool quadratic = type == VTK_QUADRATIC_TETRA || type == VTK_QUADRATIC_WEDGE ||
                         type == VTK_QUADRATIC_PYRAMID || type == VTK_QUADRATIC_HEXAHEDRON;
  MeshRecipe recipe;
  // Sheared and moved off the origin, so that no two corners share a
  // coordinate by chance.
  for (const Point& c : corners) {
    recipe.Points.push_back({ 2 + c[0] + 0.1 * c[1], 3 + c[1] + 0.2 * c[2], 4 + c[2] });
  }
  if (quadratic) {
    const std::size_t n = corners.size();
    const std::size_t nodes = n == 4 ? 10 : n == 5 ? 13 : n == 6 ? 15 : 20;
    for (const auto& e : MidsideEdges(nodes)) {
      const Point& a = recipe.Points[static_cast<std::size_t>(e[0])];
      const Point& b = recipe.Points[static_cast<std::size_t>(e[1])];
      recipe.Points.push_back({ 0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1]), 0.5 * (a[2] + b[2]) });
    }
  }
  std::vector<vtkIdType> cell;
  for (std::size_t p = 0; p < recipe.Points.size(); ++p) {
    cell.push_back(static_cast<vtkIdType>(p));
    recipe.NodeIds.push_back(static_cast<int>(11 + p));
  }
  recipe.Cells = { cell };
  recipe.CellTypes = { type };
  recipe.ElementIds = { 5 };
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
