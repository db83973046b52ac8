#ifndef ruvoWriterTestSupport_h
#define ruvoWriterTestSupport_h

// Helpers for the writer tests: structured boxes of hexahedra, tetrahedra
// or wedges built on the shared mesh recipes, and running external
// programs. The save dialog is answered by ruvoFileDialogAnswer.

#include "ruvoMeshGridTestSupport.h"

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace ruvoWriterTest {

using ruvoMeshGridTest::MeshRecipe;

enum class BoxCells
{
  Hexahedra,
  Tetrahedra,
  Wedges
};

// A box [0, lx] x [0, ly] x [0, lz] of nx * ny * nz cubes, as hexahedra,
// as six tetrahedra per cube (conforming: every cube is split along its
// diagonal from corner 0 to corner 6) or as two wedges per cube (extruded
// along x). Every cell is positive in VTK's orientation. Points run x
// fastest; node ids 1..P.
inline MeshRecipe MakeBox(int nx, int ny, int nz, double lx, double ly, double lz, BoxCells kind)
{
  MeshRecipe data;
  auto index = [&](int i, int j, int k) {
    return static_cast<vtkIdType>(i + (nx + 1) * (j + (ny + 1) * k));
  };
  for (int k = 0; k <= nz; ++k) {
    for (int j = 0; j <= ny; ++j) {
      for (int i = 0; i <= nx; ++i) {
        data.Points.push_back({ lx * i / nx, ly * j / ny, lz * k / nz });
      }
    }
  }
  for (int k = 0; k < nz; ++k) {
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        const vtkIdType v[8] = { index(i, j, k),
                                 index(i + 1, j, k),
                                 index(i + 1, j + 1, k),
                                 index(i, j + 1, k),
                                 index(i, j, k + 1),
                                 index(i + 1, j, k + 1),
                                 index(i + 1, j + 1, k + 1),
                                 index(i, j + 1, k + 1) };
        if (kind == BoxCells::Hexahedra) {
          data.Cells.push_back(std::vector<vtkIdType>(v, v + 8));
        } else if (kind == BoxCells::Tetrahedra) {
          // Six positive tetrahedra around the diagonal 0-6.
          static const int t[6][4] = { { 0, 1, 2, 6 }, { 0, 2, 3, 6 }, { 0, 3, 7, 6 },
                                       { 0, 7, 4, 6 }, { 0, 4, 5, 6 }, { 0, 5, 1, 6 } };
          for (const auto& tet : t) {
            data.Cells.push_back({ v[tet[0]], v[tet[1]], v[tet[2]], v[tet[3]] });
          }
        } else {
          // Triangles in the plane x = i with their normal along -x, the
          // same triangles at x = i + 1.
          data.Cells.push_back({ v[0], v[7], v[3], v[1], v[6], v[2] });
          data.Cells.push_back({ v[0], v[4], v[7], v[1], v[5], v[6] });
        }
      }
    }
  }
  for (size_t p = 0; p < data.Points.size(); ++p) {
    data.NodeIds.push_back(static_cast<int>(p + 1));
  }
  return data;
}

// Runs `command` through the shell; its exit status (-1 when it did not run).
inline int Run(const std::string& command)
{
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

inline bool HaveProgram(const char* name)
{
  return Run(std::string("command -v ") + name + " >/dev/null 2>&1") == 0;
}

} // namespace ruvoWriterTest

#endif
