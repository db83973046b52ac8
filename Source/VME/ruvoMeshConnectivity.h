#ifndef ruvoMeshConnectivity_h
#define ruvoMeshConnectivity_h

// The connectivity check every imported mesh passes once, whatever its
// format: each element names only nodes of the mesh and as many as its
// cell type has. One pass over the cell arrays, no cell objects.

#include <string>

class vtkUnstructuredGrid;

// 0 when every element is sound; 1 with `message` naming the first element
// that is not (its "Id" cell value when the grid has that array, else its
// index), its VTK cell type and what is wrong. A null grid, a grid without
// elements and cell arrays that disagree with each other are refused too.
int ruvoCheckMeshConnectivity(vtkUnstructuredGrid* grid, std::string& message);

// The node count of a VTK cell type: its fixed count, 0 when the count
// varies (poly-vertex, poly-line, strip, polygons, convex point set), -1
// for a type the checks do not accept (polyhedra, higher-order and
// parametric cells, values VTK does not define).
int ruvoCellTypeNodeCount(int cellType);

// The fewest nodes a cell of the type may have (VTK's cell objects fail on
// fewer): the fixed count, or 1 for a poly-vertex or convex point set, 2 for
// a poly-line, 3 for a strip or polygon, 6 for a quadratic polygon; 0 for the
// empty cell and -1 for a type the checks do not accept.
int ruvoCellTypeMinimumNodeCount(int cellType);

#endif
