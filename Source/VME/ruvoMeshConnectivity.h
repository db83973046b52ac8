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

#endif
