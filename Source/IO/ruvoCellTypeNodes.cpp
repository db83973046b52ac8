#include "ruvoCellTypeNodes.h"

int ruvoCellTypeNodeCount(int cellType)
{
  // Node counts by VTK cell type (vtkCellType.h); -1 where not accepted.
  static const int kCounts[] = {
    // 0 empty, vertex, poly-vertex, line, poly-line, triangle, strip, polygon
    0,
    1,
    0,
    2,
    0,
    3,
    0,
    0,
    // 8 pixel, quad, tetra, voxel, hexahedron, wedge, pyramid, pentagonal and
    // hexagonal prism
    4,
    4,
    4,
    8,
    8,
    6,
    5,
    10,
    12,
    // 17..20 undefined
    -1,
    -1,
    -1,
    -1,
    // 21 quadratic edge, triangle, quad, tetra, hexahedron, wedge, pyramid
    3,
    6,
    8,
    10,
    20,
    15,
    13,
    // 28 biquadratic quad, triquadratic hexahedron, quadratic-linear quad and
    // wedge, biquadratic-quadratic wedge and hexahedron, biquadratic
    // triangle, cubic line, quadratic polygon, triquadratic pyramid
    9,
    27,
    6,
    12,
    18,
    24,
    7,
    4,
    0,
    19,
    // 38..40 undefined, 41 convex point set
    -1,
    -1,
    -1,
    0
  };
  if (cellType < 0 || cellType >= static_cast<int>(sizeof(kCounts) / sizeof(kCounts[0]))) {
    return -1;
  }
  return kCounts[cellType];
}

int ruvoCellTypeMinimumNodeCount(int cellType)
{
  const int fixed = ruvoCellTypeNodeCount(cellType);
  if (fixed != 0 || cellType == 0) {
    return fixed;
  }
  switch (cellType) {
    case 4: // poly-line
      return 2;
    case 6: // triangle strip
    case 7: // polygon
      return 3;
    case 36: // quadratic polygon
      return 6;
    default: // poly-vertex, convex point set
      return 1;
  }
}
