#ifndef ruvoVTKLegacyMeshWriter_h
#define ruvoVTKLegacyMeshWriter_h

class vtkUnstructuredGrid;

// Writes an unstructured grid as a legacy VTK file (version 5.1, ASCII or
// binary) byte for byte as vtkDataSetWriter does, the text or the swapped
// bytes of each section made in blocks on the worker threads (ruvoThreads)
// and written in order. It covers grids with points (float or double),
// fixed-size cells in 64-bit storage, and point and cell arrays of the
// numeric types with names (active scalars other than colours and without
// a lookup table, active vectors, the rest as FIELD arrays); for any other
// grid Covers is false and the caller uses vtkDataSetWriter.
namespace ruvoVTKLegacyMeshWriter {

bool Covers(vtkUnstructuredGrid* grid);

// Writes a covered grid to `fileName` (made or truncated); false, with
// errno telling why where the system does, when it cannot be written.
bool Write(vtkUnstructuredGrid* grid, bool binary, const char* fileName);

} // namespace ruvoVTKLegacyMeshWriter

#endif
