#ifndef ruvoVTKLegacyMeshTypes_h
#define ruvoVTKLegacyMeshTypes_h

#include <cstddef>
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

template<std::size_t Bytes>
struct Unsigned;
template<>
struct Unsigned<1>
{
  using Type = std::uint8_t;
  static Type Swap(Type v) { return v; }
};
template<>
struct Unsigned<2>
{
  using Type = std::uint16_t;
  static Type Swap(Type v) { return __builtin_bswap16(v); }
};
template<>
struct Unsigned<4>
{
  using Type = std::uint32_t;
  static Type Swap(Type v) { return __builtin_bswap32(v); }
};
template<>
struct Unsigned<8>
{
  using Type = std::uint64_t;
  static Type Swap(Type v) { return __builtin_bswap64(v); }
};

// A value of type T from its big-endian bytes at `p` (the host is
// little-endian).
template<class T>
inline T FromBigEndian(const char* p)
{
  using U = Unsigned<sizeof(T)>;
  typename U::Type raw;
  std::memcpy(&raw, p, sizeof raw);
  raw = U::Swap(raw);
  T value;
  std::memcpy(&value, &raw, sizeof value);
  return value;
}

// The big-endian bytes of `value` at `p`.
template<class T>
inline void ToBigEndian(T value, char* p)
{
  using U = Unsigned<sizeof(T)>;
  typename U::Type raw;
  std::memcpy(&raw, &value, sizeof raw);
  raw = U::Swap(raw);
  std::memcpy(p, &raw, sizeof raw);
}

} // namespace ruvoVTKLegacyMeshTypes

#endif
