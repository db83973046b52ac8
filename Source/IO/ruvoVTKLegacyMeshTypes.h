#ifndef ruvoVTKLegacyMeshTypes_h
#define ruvoVTKLegacyMeshTypes_h

#include <cstdint>
#include <cstring>

// What the legacy VTK mesh reader and writer share: the numeric data types
// of the legacy format, the fixed-size cell types they take and the byte
// order of binary data.
namespace ruvoVTKLegacyMeshTypes {

// Number of points of a cell of VTK cell type `type`; 0 for the types
// outside the fast path (variable-size cells, polyhedra, unknown codes).
inline int PointsOfCell(int type)
{
  switch (type) {
    case 1: // vertex
      return 1;
    case 3: // line
      return 2;
    case 5: // triangle
      return 3;
    case 8:  // pixel
    case 9:  // quad
    case 10: // tetra
      return 4;
    case 11: // voxel
    case 12: // hexahedron
      return 8;
    case 13: // wedge
      return 6;
    case 14: // pyramid
      return 5;
    case 21: // quadratic edge
      return 3;
    case 22: // quadratic triangle
      return 6;
    case 23: // quadratic quad
      return 8;
    case 24: // quadratic tetra
      return 10;
    case 25: // quadratic hexahedron
      return 20;
    case 26: // quadratic wedge
      return 15;
    case 27: // quadratic pyramid
      return 13;
    case 28: // biquadratic quad
      return 9;
    case 29: // triquadratic hexahedron
      return 27;
    case 30: // quadratic-linear quad
      return 6;
    case 31: // quadratic-linear wedge
      return 12;
    case 32: // biquadratic-quadratic wedge
      return 18;
    case 33: // biquadratic-quadratic hexahedron
      return 24;
    case 34: // biquadratic triangle
      return 7;
    default:
      return 0;
  }
}

// Big-endian bytes of `n` values of `bytes` bytes each, from `from` into
// host order at `to` (the host is little-endian).
template<int Bytes>
inline void SwapCopy(const char* from, char* to, std::size_t n)
{
  for (std::size_t i = 0; i < n; ++i, from += Bytes, to += Bytes) {
    for (int b = 0; b < Bytes; ++b) {
      to[b] = from[Bytes - 1 - b];
    }
  }
}

} // namespace ruvoVTKLegacyMeshTypes

#endif
