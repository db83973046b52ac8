#ifndef ruvoVTKLegacyReader_h
#define ruvoVTKLegacyReader_h

#include <vtkSmartPointer.h>

#include <cstddef>
#include <string>

class vtkUnstructuredGrid;

// The one reading of a legacy VTK data file (versions up to 5.1, ASCII or
// binary, any of the five data-set kinds): a single pass of the format's
// grammar that refuses what VTK's legacy readers would misread or crash on
// (they trust the counts, sizes and cell lists they are given), saying what
// and where, and builds on the way the unstructured grid of a file in the
// common subset: fixed-size cells, POINTS of float or double, CELLS in the
// "n size" layout or as OFFSETS and CONNECTIVITY (vtktypeint64), and
// POINT_DATA / CELL_DATA with SCALARS (LOOKUP_TABLE default), VECTORS and
// FIELD arrays of the numeric types. That grid is the one VTK's reader makes
// of the file (array classes, names, values, active scalars and vectors).
// A sound file it does not build goes to VTK's reader of its kind. ASCII
// data is scanned in blocks of whole lines on the worker threads and binary
// data is swapped on them; the result is the same for every thread count and
// block size.
namespace ruvoVTKLegacyReader {

constexpr std::size_t kDefaultBlockSize = 128 * 1024;

struct Result
{
  // 0 when the file's structure holds; 1 with `Reason` telling what is
  // wrong and where (line, section).
  int Status = 1;
  std::string Reason;
  // VTK's code of the data-set kind (vtkDataSetReader::ReadOutputType),
  // -1 when the header does not tell it.
  int Kind = -1;
  // The unstructured grid, when it was asked for and the file is in the
  // common subset.
  vtkSmartPointer<vtkUnstructuredGrid> Grid;
  // What VTK's reader leaves out of a sound file, where its attribute data
  // holds a type that reader does not read (the sized names, such as
  // vtktypeint32, of newer writers): it ends the reading there, keeping
  // what came before, and so does the grid. Empty otherwise.
  std::string LeftOut;
};

// Reads the file held in [data, data + size); builds the grid when
// `buildGrid`. `blockSize` is about how many bytes of ASCII text one block
// holds.
Result Read(const char* data,
            std::size_t size,
            bool buildGrid,
            std::size_t blockSize = kDefaultBlockSize);

} // namespace ruvoVTKLegacyReader

#endif
