// The mesh connectivity check: sound meshes of mixed element types pass;
// out-of-range and negative node indices, node counts that do not fit the
// cell type, unsupported types, empty and null meshes are refused with a
// message naming the element.

#include "ruvoMeshConnectivity.h"
#include "ruvoCellTypeNodes.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkIdTypeArray.h>
#include <vtkIntArray.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>

#include <string>
#include <vector>

namespace {

// One cell as the tests want it, sound or not: nothing ties the length of Nodes to Type, and the
// indices may be negative or past the last node.
struct Element
{
  int Type;
  std::vector<vtkIdType> Nodes;
};

// A mesh of `nodes` nodes and the given elements, set through raw cell
// arrays so that nothing is checked on the way; "Id" numbers the elements
// from 11 when `ids` is set.
vtkSmartPointer<vtkUnstructuredGrid> Mesh(int nodes, const std::vector<Element>& elements, bool ids)
{
  auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  vtkNew<vtkPoints> points;
  for (int i = 0; i < nodes; ++i) {
    points->InsertNextPoint(i, 0.5 * i, 0.25 * i);
  }
  grid->SetPoints(points);
  vtkNew<vtkIdTypeArray> offsets;
  vtkNew<vtkIdTypeArray> connectivity;
  vtkNew<vtkUnsignedCharArray> types;
  vtkNew<vtkIntArray> numbers;
  numbers->SetName("Id");
  // The offsets hold one entry more than there are cells, and cell e uses the connectivity from
  // offsets[e] up to offsets[e + 1]. A tetra followed by a triangle gives 0, 4, 7.
  offsets->InsertNextValue(0);
  for (std::size_t e = 0; e < elements.size(); ++e) {
    for (vtkIdType node : elements[e].Nodes) {
      connectivity->InsertNextValue(node);
    }
    offsets->InsertNextValue(connectivity->GetNumberOfTuples());
    types->InsertNextValue(static_cast<unsigned char>(elements[e].Type));
    // Makes the id differ from the index, so a message shows which one it used: the element at
    // index 1 has id 12.
    numbers->InsertNextValue(static_cast<int>(11 + e));
  }
  vtkNew<vtkCellArray> cells;
  // Takes the two arrays as they are, which is what lets a wrong index or node count reach the
  // check.
  cells->SetData(offsets, connectivity);
  grid->SetCells(types, cells);
  if (ids) {
    grid->GetCellData()->AddArray(numbers);
  }
  return grid;
}

// The sound elements. Their highest node index is 9, in the quadratic tetra, so a mesh that uses
// all of them needs at least 10 nodes.
const Element kTetra{ VTK_TETRA, { 0, 1, 2, 3 } };
const Element kHexahedron{ VTK_HEXAHEDRON, { 0, 1, 2, 3, 4, 5, 6, 7 } };
const Element kTriangle{ VTK_TRIANGLE, { 1, 2, 3 } };
const Element kQuadraticTetra{ VTK_QUADRATIC_TETRA, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } };
const Element kPolygon{ VTK_POLYGON, { 0, 2, 4, 6, 8 } };

} // namespace

TEST(ruvoMeshConnectivity, SoundMixedMeshesPass)
{
  for (bool ids : { true, false }) {
    // Starts out filled, to show that a successful check clears the message and does not just
    // leave it alone.
    std::string message = "stale";
    EXPECT_EQ(
      0,
      ruvoCheckMeshConnectivity(
        Mesh(10, { kTetra, kHexahedron, kTriangle, kQuadraticTetra, kPolygon }, ids), message));
    EXPECT_TRUE(message.empty()) << message;
  }
}

TEST(ruvoMeshConnectivity, FaultyElementsAreNamedWithTheirFault)
{
  struct Case
  {
    // Only labels the row in a failure trace; the check never sees it.
    const char* Fault;
    int Nodes;
    std::vector<Element> Elements;
    bool Ids;
    const char* Message;
  };
  // Each row has at most one faulty element, often behind sound ones, so the message must name the
  // right position. Index 40 in a mesh of 40 nodes is the first one out of range, as the last
  // valid index is 39. With ids the message gives the id, without them the index.
  const Case cases[] = {
    { "node beyond the mesh",
      40,
      { kTetra, { VTK_TETRA, { 0, 1, 2, 57 } } },
      true,
      "element 12 (VTK cell type 10) names node index 57, but the mesh has 40 nodes." },
    { "node beyond the mesh, no ids",
      40,
      { kTetra, { VTK_TETRA, { 0, 1, 2, 40 } } },
      false,
      "element at index 1 (VTK cell type 10) names node index 40, but the mesh has 40 nodes." },
    { "negative node",
      10,
      { { VTK_HEXAHEDRON, { 0, 1, 2, 3, 4, 5, -6, 7 } } },
      true,
      "element 11 (VTK cell type 12) names node index -6, but node indices start at 0." },
    { "tetra of three nodes",
      10,
      { kHexahedron, kTriangle, { VTK_TETRA, { 0, 1, 2 } } },
      true,
      "element 13 (VTK cell type 10) has 3 nodes, but this cell type has 4." },
    { "quadratic tetra of four nodes",
      10,
      { { VTK_QUADRATIC_TETRA, { 0, 1, 2, 3 } } },
      true,
      "element 11 (VTK cell type 24) has 4 nodes, but this cell type has 10." },
    { "polygon of two nodes",
      10,
      { { VTK_POLYGON, { 0, 1 } } },
      true,
      "element 11 (VTK cell type 7) has 2 nodes, but this cell type needs at least 3." },
    { "higher-order cell",
      10,
      { kTetra, { VTK_LAGRANGE_TRIANGLE, { 0, 1, 2 } } },
      true,
      "element 12 has VTK cell type 69, which is not an element type that can be mapped." },
    { "empty cell",
      10,
      { { VTK_EMPTY_CELL, {} } },
      true,
      "element 11 has VTK cell type 0, which is not an element type that can be mapped." },
    { "no elements", 10, {}, true, "The mesh has no elements." },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Fault);
    std::string message;
    EXPECT_EQ(1, ruvoCheckMeshConnectivity(Mesh(c.Nodes, c.Elements, c.Ids), message));
    EXPECT_EQ(c.Message, message);
  }
}

TEST(ruvoMeshConnectivity, NullAndCelllessGridsAreRefused)
{
  std::string message;
  EXPECT_EQ(1, ruvoCheckMeshConnectivity(nullptr, message));
  EXPECT_EQ("There is no mesh.", message);
  // This grid never had points or cells set, unlike the "no elements" row above, which sets an
  // empty cell array. Both give the same message.
  vtkNew<vtkUnstructuredGrid> empty;
  EXPECT_EQ(1, ruvoCheckMeshConnectivity(empty, message));
  EXPECT_EQ("The mesh has no elements.", message);
}

TEST(ruvoMeshConnectivity, NodeCountsFollowVTKCellTypes)
{
  // Types with a fixed size give their exact node count. A polygon has no fixed size, so its count
  // is 0 and the separate minimum applies: 3 for a polygon, 2 for a polyline.
  EXPECT_EQ(4, ruvoCellTypeNodeCount(VTK_TETRA));
  EXPECT_EQ(20, ruvoCellTypeNodeCount(VTK_QUADRATIC_HEXAHEDRON));
  EXPECT_EQ(27, ruvoCellTypeNodeCount(VTK_TRIQUADRATIC_HEXAHEDRON));
  EXPECT_EQ(0, ruvoCellTypeNodeCount(VTK_POLYGON));
  EXPECT_EQ(3, ruvoCellTypeMinimumNodeCount(VTK_POLYGON));
  EXPECT_EQ(2, ruvoCellTypeMinimumNodeCount(VTK_POLY_LINE));
  // For types that are not supported both functions return -1, which keeps them apart from the 0
  // of a variable size. The values include one below zero and 69, the Lagrange triangle refused in
  // the table above.
  for (int type : { -1, 17, 42, 69, 255 }) {
    EXPECT_EQ(-1, ruvoCellTypeNodeCount(type)) << type;
    EXPECT_EQ(-1, ruvoCellTypeMinimumNodeCount(type)) << type;
  }
}
