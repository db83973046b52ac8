#ifndef ruvoMeshConnectivity_h
#define ruvoMeshConnectivity_h

#include <string>

class vtkUnstructuredGrid;

// Checks the connectivity of an imported mesh: 0 when every cell is sound,
// 1 with `message` naming the first cell that is not. This stand-in accepts
// every mesh.
inline int ruvoCheckMeshConnectivity(vtkUnstructuredGrid* grid, std::string& message)
{
  (void)grid;
  message.clear();
  return 0;
}

#endif
