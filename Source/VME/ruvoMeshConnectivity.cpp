/*
 * Validates a grid's raw cell arrays and reports the first fault as a sentence. The entry function
 * checks that the arrays exist and agree in their counts, then hands typed pointers to a template
 * that walks the cells once. That order matters: the template indexes types and offsets without
 * bounds checks of its own and relies on the counts already compared. Within a cell the offsets
 * are tested before any node index is read.
 */
#include "ruvoMeshConnectivity.h"

#include "ruvoCellTypeNodes.h"

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// The element's name in a message: its "Id" value when the grid has one per
// cell, else its index.
std::string ElementName(vtkUnstructuredGrid* grid, vtkIdType cell)
{
  vtkDataArray* ids = grid->GetCellData()->GetArray("Id");
  if (ids != nullptr && ids->GetNumberOfComponents() == 1 &&
      ids->GetNumberOfTuples() == grid->GetNumberOfCells()) {
    const double id = ids->GetComponent(cell, 0);
    // Only a finite whole number below 9.0e15 in magnitude is used: that is under 2^53, so the
    // double holds it exactly and the cast cannot overflow. An id of 12.5 falls back to the index.
    if (std::isfinite(id) && id == std::floor(id) && std::fabs(id) < 9.0e15) {
      return "element " + std::to_string(static_cast<long long>(id));
    }
  }
  return "element at index " + std::to_string(static_cast<long long>(cell));
}

template<class T>
int CheckCells(vtkUnstructuredGrid* grid,
               const T* offsets,
               const T* connectivity,
               vtkIdType connectivitySize,
               const unsigned char* types,
               std::string& message)
{
  const vtkIdType cells = grid->GetNumberOfCells();
  const long long nodes = grid->GetNumberOfPoints();
  auto describe = [&](vtkIdType cell) {
    return ElementName(grid, cell) + " (VTK cell type " + std::to_string(types[cell]) + ")";
  };
  // Offsets hold one entry more than there are cells: two triangles give 0, 3, 6 with 6
  // connectivity ids.
  if (offsets[0] != 0 || static_cast<vtkIdType>(offsets[cells]) != connectivitySize) {
    message = "The mesh's cell arrays disagree with each other.";
    return 1;
  }
  for (vtkIdType cell = 0; cell < cells; ++cell) {
    const long long begin = offsets[cell];
    const long long end = offsets[cell + 1];
    // Each begin is the previous end, and the first is 0, so this test keeps every k below inside
    // the connectivity array.
    if (end < begin || end > connectivitySize) {
      message = "The mesh's cell arrays disagree with each other at " + describe(cell) + ".";
      return 1;
    }
    const int expected = ruvoCellTypeNodeCount(types[cell]);
    if (expected < 0 || types[cell] == 0) {
      message = ElementName(grid, cell) + " has VTK cell type " + std::to_string(types[cell]) +
                ", which is not an element type that can be mapped.";
      return 1;
    }
    const long long count = end - begin;
    // An expected count of 0 skips this comparison and leaves the cell to the minimum below. With
    // 4 expected, offsets 8 and 13 give 5 nodes and are refused.
    if (expected > 0 && count != expected) {
      message = describe(cell) + " has " + std::to_string(count) +
                " nodes, but this cell type has " + std::to_string(expected) + ".";
      return 1;
    }
    const int minimum = ruvoCellTypeMinimumNodeCount(types[cell]);
    if (count < minimum) {
      message = describe(cell) + " has " + std::to_string(count) +
                " nodes, but this cell type needs at least " + std::to_string(minimum) + ".";
      return 1;
    }
    for (long long k = begin; k < end; ++k) {
      const long long node = connectivity[k];
      if (node < 0) {
        message = describe(cell) + " names node index " + std::to_string(node) +
                  ", but node indices start at 0.";
        return 1;
      }
      if (node >= nodes) {
        message = describe(cell) + " names node index " + std::to_string(node) +
                  ", but the mesh has " + std::to_string(nodes) + " nodes.";
        return 1;
      }
    }
  }
  return 0;
}

} // namespace

int ruvoCheckMeshConnectivity(vtkUnstructuredGrid* grid, std::string& message)
{
  message.clear();
  if (grid == nullptr) {
    message = "There is no mesh.";
    return 1;
  }
  vtkCellArray* cells = grid->GetCells();
  vtkUnsignedCharArray* types = grid->GetCellTypesArray();
  const vtkIdType count = cells != nullptr ? cells->GetNumberOfCells() : 0;
  if (cells == nullptr || types == nullptr || count == 0) {
    message = "The mesh has no elements.";
    return 1;
  }
  // The types are read at 0 to count - 1 and the offsets at 0 to count, so a shorter array would
  // be read past its end.
  if (types->GetNumberOfTuples() != count || types->GetNumberOfComponents() != 1 ||
      cells->GetOffsetsArray()->GetNumberOfTuples() != count + 1) {
    message = "The mesh's cell types and cell arrays disagree in their counts.";
    return 1;
  }
  const unsigned char* typeValues = types->GetPointer(0);
  const vtkIdType size = cells->GetNumberOfConnectivityIds();
  // The typed getters must match the width the cell array currently stores, hence one template
  // with two instantiations.
  if (cells->IsStorage64Bit()) {
    return CheckCells(grid,
                      cells->GetOffsetsArray64()->GetPointer(0),
                      cells->GetConnectivityArray64()->GetPointer(0),
                      size,
                      typeValues,
                      message);
  }
  return CheckCells(grid,
                    cells->GetOffsetsArray32()->GetPointer(0),
                    cells->GetConnectivityArray32()->GetPointer(0),
                    size,
                    typeValues,
                    message);
}
