/*
 * Holds what the Ansys writers share: the choice of output path, a walk over the material table,
 * the translation of VTK cells into Ansys solid elements, and the sorted element list with its ET
 * lines. AnsysElementType and AnsysCellPoints belong together, the first choosing the element and
 * the second giving the point order that element expects. WriteElementTypes fills records sorted
 * by type, material and number; each keeps its cell index, which leads back to the grid after
 * sorting.
 */
#include "ruvoOpExporterAnsysCommon.h"

#include "ruvoEvent.h"
#include "ruvoLog.h"
#include "ruvoThreads.h"
#include "ruvoUtilities.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEMeshAnsysTextImporter.h"

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkDataArray.h>
#include <vtkFieldData.h>
#include <vtkIdList.h>
#include <vtkIntArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

const char* const kSource = "Source\\Operations\\ruvoOpExporterAnsysCommon";

// Looks under name first, then under older. The cast gives null for an array that does not hold
// ints, so such an array counts as absent.
vtkIntArray* CellIntArray(vtkUnstructuredGrid* grid, const char* name, const char* older)
{
  vtkIntArray* a = vtkIntArray::SafeDownCast(grid->GetCellData()->GetArray(name));
  if (a == nullptr) {
    a = vtkIntArray::SafeDownCast(grid->GetCellData()->GetArray(older));
  }
  return a;
}

} // namespace

ruvoOpExporterAnsysCommon::ruvoOpExporterAnsysCommon(const char* label)
  : ruvoOpExporterFEMCommon(label)
{
}

ruvoOpExporterAnsysCommon::~ruvoOpExporterAnsysCommon() = default;

void ruvoOpExporterAnsysCommon::OpStop(int result)
{
  HideGui();
  if (m_Listener != nullptr) {
    ruvoEvent event(this, result);
    m_Listener->OnEvent(&event);
  }
}

void ruvoOpExporterAnsysCommon::ChooseFileAndWrite()
{
  // Emptied first, so cancelling the dialog leaves no path and nothing is written.
  m_File = "";
  ruvoString wildcard = GetWildcard();
  std::string path = ruvoGetSaveFile("", wildcard.GetCStr(), "Save File", nullptr, true);
  if (!path.empty()) {
    m_File = path.c_str();
    Write();
  }
}

// Calls value once per card and property, card by card, in the order of the table's arrays.
// Without a material_id array the row count is 0, so a null table is never touched.
void ruvoOpExporterAnsysCommon::ForEachMaterialValue(
  vtkFieldData* table,
  const std::function<void(int, const char*, double)>& value,
  const std::function<void()>& cardDone)
{
  vtkDataArray* ids = table != nullptr ? table->GetArray("material_id") : nullptr;
  const vtkIdType m = ids != nullptr ? ids->GetNumberOfTuples() : 0;
  for (vtkIdType k = 0; k < m; ++k) {
    ReportProgress(k);
    const int card = static_cast<int>(ids->GetComponent(k, 0));
    for (int a = 0; a < table->GetNumberOfArrays(); ++a) {
      vtkDataArray* array = table->GetArray(a);
      // material_id is already passed as the card number, so it must not appear as a property.
      // GetArray gives null for an array that is not numeric.
      if (array == nullptr || array == ids) {
        continue;
      }
      value(card, array->GetName(), array->GetComponent(k, 0));
    }
    if (cardDone) {
      cardDone();
    }
  }
  m_ProgressDone += static_cast<int>(m);
}

// Orders by type, then material, then number, with a negative, zero or positive result as qsort
// expects. Comparing instead of subtracting avoids overflow for numbers far apart.
// WriteElementTypes depends on type being the first key.
int ruvoOpExporterAnsysCommon::CompareElements(const void* a, const void* b)
{
  const AnsysElementRecord* x = static_cast<const AnsysElementRecord*>(a);
  const AnsysElementRecord* y = static_cast<const AnsysElementRecord*>(b);
  if (x->Type != y->Type) {
    return x->Type < y->Type ? -1 : 1;
  }
  if (x->Material != y->Material) {
    return x->Material < y->Material ? -1 : 1;
  }
  if (x->Id != y->Id) {
    return x->Id < y->Id ? -1 : 1;
  }
  return 0;
}

// Wedges and pyramids share the brick's number because they are written as bricks with repeated
// nodes: 185 for the linear cells, 186 for the quadratic ones. The result 0 means there is no
// matching element, and WriteElementTypes then refuses the mesh.
int ruvoOpExporterAnsysCommon::AnsysElementType(vtkUnstructuredGrid* grid, vtkIdType cell)
{
  switch (grid->GetCellType(cell)) {
    case VTK_TETRA:
      return 285;
    case VTK_HEXAHEDRON:
    case VTK_WEDGE:
    case VTK_PYRAMID:
      return 185;
    case VTK_QUADRATIC_TETRA:
      return 187;
    case VTK_QUADRATIC_HEXAHEDRON:
    case VTK_QUADRATIC_WEDGE:
    case VTK_QUADRATIC_PYRAMID:
      return 186;
    default:
      return 0;
  }
}

void ruvoOpExporterAnsysCommon::AnsysCellPoints(vtkUnstructuredGrid* grid,
                                                vtkIdType cell,
                                                std::vector<vtkIdType>& points)
{
  // This form makes a new list for each call; a loop over many cells can pass its own scratch list
  // to the other overload and reuse it.
  vtkNew<vtkIdList> scratch;
  AnsysCellPoints(grid, cell, points, scratch);
}

void ruvoOpExporterAnsysCommon::AnsysCellPoints(vtkUnstructuredGrid* grid,
                                                vtkIdType cell,
                                                std::vector<vtkIdType>& points,
                                                vtkIdList* scratch)
{
  grid->GetCellPoints(cell, scratch);
  const vtkIdType count = scratch->GetNumberOfIds();
  const vtkIdType* ids = scratch->GetPointer(0);
  // The plain copy serves cells whose order already agrees and those whose point count does not
  // fit their type. ids points into scratch, not into points, so points can be overwritten below
  // while ids is still read.
  points.assign(ids, ids + count);
  const int type = grid->GetCellType(cell);
  if (type == VTK_WEDGE && count == 6) {
    // Degenerate brick I J K K M N O O; its triangles run the other way
    // round in VTK.
    points = { ids[0], ids[2], ids[1], ids[1], ids[3], ids[5], ids[4], ids[4] };
  } else if (type == VTK_PYRAMID && count == 5) {
    // Degenerate brick I J K L M M M M.
    points = { ids[0], ids[1], ids[2], ids[3], ids[4], ids[4], ids[4], ids[4] };
  } else if (type == VTK_QUADRATIC_WEDGE && count == 15) {
    // Degenerate 20-node brick: L = S = K, P = W = O, B = A; its triangles
    // run the other way round in VTK, as the linear wedge's do.
    const int order[20] = { 0, 2, 1, 1, 3, 5, 4, 4, 8, 7, 1, 6, 11, 10, 4, 9, 12, 14, 13, 13 };
    points.resize(20);
    for (int k = 0; k < 20; ++k) {
      // For the quadratic wedge, corners 2 and 3 both take cell point 1, and so does the mid-side
      // node between them at position 10, because that edge has shrunk to a point.
      points[k] = ids[order[k]];
    }
  } else if (type == VTK_QUADRATIC_PYRAMID && count == 13) {
    // Degenerate 20-node brick: M = N = O = P = U = V = W = X (the apex).
    const int order[20] = { 0, 1, 2, 3, 4, 4, 4, 4, 5, 6, 7, 8, 4, 4, 4, 4, 9, 10, 11, 12 };
    points.resize(20);
    for (int k = 0; k < 20; ++k) {
      points[k] = ids[order[k]];
    }
  }
}

// Returns one number per point, with 0 for points that stay out of the node block, and sets the
// matching flag in inNodeBlock. Both lists keep the length and order of the grid's points.
std::vector<int> ruvoOpExporterAnsysCommon::AnsysNodeIds(std::vector<char>& inNodeBlock)
{
  std::vector<int> ids = GetNodeIds();
  inNodeBlock.assign(ids.size(), 1);
  vtkUnstructuredGrid* grid = GetInputGrid();
  vtkDataArray* marks =
    grid != nullptr
      ? grid->GetPointData()->GetArray(ruvoVMEMeshAnsysTextImporter::DroppedNodesArrayName())
      : nullptr;
  // Without marks, or with a count that does not match the points, every node keeps its number and
  // its flag of 1.
  if (marks == nullptr || marks->GetNumberOfTuples() != static_cast<vtkIdType>(ids.size())) {
    return ids;
  }
  for (std::size_t p = 0; p < ids.size(); ++p) {
    inNodeBlock[p] = marks->GetComponent(static_cast<vtkIdType>(p), 0) != 0 ? 0 : 1;
  }
  // A marked point that is a corner of some cell is a node after all.
  vtkNew<vtkIdList> points;
  for (vtkIdType c = 0; c < grid->GetNumberOfCells(); ++c) {
    grid->GetCellPoints(c, points);
    // Only corners bring a marked point back. One used solely as a mid-side node stays out, so the
    // elements that use it see number 0.
    const int corners =
      ruvoVMEMeshAnsysTextImporter::CornerCount(static_cast<int>(points->GetNumberOfIds()));
    for (int k = 0; k < corners; ++k) {
      inNodeBlock[static_cast<std::size_t>(points->GetId(k))] = 1;
    }
  }
  for (std::size_t p = 0; p < ids.size(); ++p) {
    if (inNodeBlock[p] == 0) {
      ids[p] = 0;
    }
  }
  return ids;
}

// Checks every cell, builds and sorts the records, then writes one ET line per type number.
// Returns 1 with records empty when there is no grid, a cell has no Ansys type, or one type number
// covers different Ansys types.
int ruvoOpExporterAnsysCommon::WriteElementTypes(ruvoVMEMesh* mesh,
                                                 vtkIdType n,
                                                 vtkUnstructuredGrid* grid,
                                                 FILE* file,
                                                 std::vector<AnsysElementRecord>& records)
{
  records.clear();
  if (grid == nullptr) {
    return 1;
  }
  vtkIntArray* ids = mesh != nullptr ? mesh->GetElementsIDArray() : nullptr;
  if (ids == nullptr) {
    ids = ruvoVMEMesh::GetElementsIDArrayFromGrid(grid);
  }
  vtkIntArray* types = CellIntArray(grid, "Type", "ANSYS_ELEMENT_TYPE");
  vtkIntArray* reals = CellIntArray(grid, "Real", "ANSYS_ELEMENT_REAL");
  int64_t* cards = GetMaterialsIndices();

  // The types are found for all cells before the first ET line, so an unsupported cell ends the
  // call with the file untouched.
  std::vector<int> ansysTypes(static_cast<std::size_t>(n));
  for (vtkIdType i = 0; i < n; ++i) {
    const int t = AnsysElementType(grid, i);
    if (t == 0) {
      std::string text =
        "Element " + std::to_string(ids != nullptr ? ids->GetValue(i) : static_cast<int>(i + 1)) +
        " has no Ansys solid element type (VTK cell type " + std::to_string(grid->GetCellType(i)) +
        ", " + std::to_string(grid->GetCells()->GetCellSize(i)) + " nodes): nothing written";
      ruvoLogError(kSource, 130, text.c_str());
      return 1;
    }
    ansysTypes[static_cast<std::size_t>(i)] = t;
  }
  // Without type numbers each Ansys type gets its own, in order of first
  // appearance (a single one when the mesh has one kind of cell).
  std::map<int, int> numberOfAnsysType;

  records.resize(static_cast<std::size_t>(n));
  for (vtkIdType i = 0; i < n; ++i) {
    AnsysElementRecord& r = records[static_cast<std::size_t>(i)];
    r.Id = ids != nullptr ? ids->GetValue(i) : static_cast<int>(i + 1);
    // Without card indices every element gets material 1; the real constant below has the same
    // default.
    r.Material = cards != nullptr ? static_cast<int>(cards[i]) : 1;
    if (types != nullptr) {
      r.Type = types->GetValue(i);
    } else {
      const int at = ansysTypes[static_cast<std::size_t>(i)];
      auto found = numberOfAnsysType.find(at);
      if (found == numberOfAnsysType.end()) {
        // The size is taken before the insertion, so numbers run from 1: a mesh that starts with a
        // brick and later has a tetrahedron gives 185 number 1 and 285 number 2.
        found = numberOfAnsysType.emplace(at, static_cast<int>(numberOfAnsysType.size()) + 1).first;
      }
      r.Type = found->second;
    }
    r.Real = reals != nullptr ? reals->GetValue(i) : 1;
    r.CellIndex = static_cast<int>(i);
  }
  // A total order (the cell index breaks ties), so the sorted records do
  // not depend on how the work is shared: blocks sorted in parallel, then
  // merged pairwise, the merges of a round in parallel.
  auto before = [](const AnsysElementRecord& a, const AnsysElementRecord& b) {
    const int c = CompareElements(&a, &b);
    // Two elements with equal type, material and number would otherwise compare as equal, and
    // their order could change with the way the blocks are split.
    return c != 0 ? c < 0 : a.CellIndex < b.CellIndex;
  };
  const std::size_t count = records.size();
  const std::size_t block = std::size_t(1) << 16;
  AnsysElementRecord* data = records.data();
  ruvoThreads::For(count, block, [data, &before](std::size_t begin, std::size_t end) {
    std::sort(data + begin, data + end, before);
  });
  if (count > block) {
    std::vector<AnsysElementRecord> merged(count);
    // Each round doubles the length of the sorted runs. With 200000 records there are four sorted
    // blocks of up to 65536, so two rounds are enough: widths 65536 and 131072.
    for (std::size_t width = block; width < count; width *= 2) {
      const AnsysElementRecord* from = records.data();
      AnsysElementRecord* to = merged.data();
      // Rounded up, so a leftover run without a partner still counts as a pair and is carried
      // over.
      const std::size_t pairs = (count + 2 * width - 1) / (2 * width);
      ruvoThreads::For(pairs, 1, [=, &before](std::size_t first, std::size_t last) {
        for (std::size_t p = first; p < last; ++p) {
          const std::size_t low = p * 2 * width;
          // Both bounds stop at count. For 150000 records the second pair starts at 131072 and has
          // middle and high at 150000, so its second half is empty and the merge just copies the
          // first. Pairs write separate ranges of the target, so they can run side by side.
          const std::size_t middle = std::min(count, low + width);
          const std::size_t high = std::min(count, low + 2 * width);
          std::merge(from + low, from + middle, from + middle, from + high, to + low, before);
        }
      });
      // After the swap records holds the newest round whatever the number of rounds, and the old
      // buffer becomes the next target.
      records.swap(merged);
    }
  }

  for (std::size_t k = 0; k < records.size(); ++k) {
    const AnsysElementRecord& r = records[k];
    const int at = ansysTypes[static_cast<std::size_t>(r.CellIndex)];
    // Sorting put equal type numbers next to each other, so a change from the previous record
    // marks a new type and each number gets one ET line.
    const bool first = k == 0 || records[k - 1].Type != r.Type;
    if (first) {
      std::fprintf(file, "ET,%d,%d\n", r.Type, at);
    } else if (ansysTypes[static_cast<std::size_t>(records[k - 1].CellIndex)] != at) {
      std::string text = "Element type " + std::to_string(r.Type) +
                         " holds elements of different Ansys types (element " +
                         std::to_string(r.Id) + "): nothing written";
      ruvoLogError(kSource, 171, text.c_str());
      records.clear();
      return 1;
    }
  }
  return 0;
}
