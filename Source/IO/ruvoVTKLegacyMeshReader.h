#ifndef ruvoVTKLegacyMeshReader_h
#define ruvoVTKLegacyMeshReader_h

#include <vtkSmartPointer.h>

#include <cstddef>

class vtkUnstructuredGrid;

// Reads a legacy VTK file that holds an unstructured grid, on the worker
// threads (ruvoThreads): versions 2.0 to 5.1, ASCII or binary, POINTS
// (float or double), CELLS in the "n size" layout or as OFFSETS and
// CONNECTIVITY (vtktypeint64), CELL_TYPES of fixed-size cells, and
// POINT_DATA / CELL_DATA with SCALARS (LOOKUP_TABLE default), VECTORS and
// FIELD arrays of the numeric types. ASCII data is cut into blocks of whole
// lines parsed in parallel; binary data is swapped in parallel. The grid is
// the one VTK's legacy reader makes of the same file (array classes, names,
// values, active scalars and vectors). Anything else, or anything malformed,
// gives null, and the caller hands the file to VTK's reader.
namespace ruvoVTKLegacyMeshReader {

constexpr std::size_t kDefaultBlockSize = 128 * 1024;

// The grid of the file held in [data, data + size), or null. `blockSize`
// is about how many bytes of ASCII text one block holds.
vtkSmartPointer<vtkUnstructuredGrid> Read(const char* data,
                                          std::size_t size,
                                          std::size_t blockSize = kDefaultBlockSize);

} // namespace ruvoVTKLegacyMeshReader

#endif
