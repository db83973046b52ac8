/*
 * Stores a vector as poly data of exactly two points over time, after bringing the data up to date
 * and testing its cells and points. Both SetData forms run this one test and end in
 * ruvoVMEGeneric::SetData.
 */
#include "ruvoVMEVector.h"

#include "ruvoUpdateVTKData.h"

#include <vtkCellArray.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

namespace {

// A missing cell array counts as empty.
vtkIdType CellCount(vtkCellArray* cells)
{
  return cells != nullptr ? cells->GetNumberOfCells() : 0;
}

static const char* const kIcon[] = { "15 15 2 1",       "  c None",        "o c #2060C0",
                                     "               ", "               ", "               ",
                                     "         o     ", "         oo    ", "         ooo   ",
                                     "         oooo  ", " ooooooooooooo ", "         oooo  ",
                                     "         ooo   ", "         oo    ", "         o     ",
                                     "               ", "               ", "               " };

} // namespace

ruvoVMEVector::ruvoVMEVector() = default;

ruvoVMEVector::~ruvoVMEVector() = default;

const char* const* ruvoVMEVector::GetIcon()
{
  return kIcon;
}

ruvoString ruvoVMEVector::GetVisualPipe()
{
  return ruvoString("ruvoPipeVector");
}

int ruvoVMEVector::SetData(vtkDataObject* data, double t, int mode)
{
  vtkPolyData* polydata = vtkPolyData::SafeDownCast(data);
  if (polydata == nullptr) {
    return 1;
  }
  // The counts below are read from the data itself, so it is updated first; otherwise they could
  // describe an older state.
  ruvoUpdateVTKData(polydata);
  // A polyline of exactly two points.
  if (CellCount(polydata->GetPolys()) != 0 || CellCount(polydata->GetStrips()) != 0 ||
      CellCount(polydata->GetVerts()) != 0 || polydata->GetPoints() == nullptr ||
      polydata->GetPoints()->GetNumberOfPoints() != 2) {
    return 1;
  }
  return ruvoVMEGeneric::SetData(data, t, mode);
}

int ruvoVMEVector::SetData(vtkPolyData* data, double t, int mode)
{
  // The cast selects the general overload; without it this call would resolve to itself and
  // recurse without end.
  return SetData(static_cast<vtkDataObject*>(data), t, mode);
}
