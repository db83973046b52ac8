/*
 * Keeps the element types of a mesh as runs of cells in a string tag on its node, and reads them
 * back against a grid. Runs are built with Append while cells are listed in order, written by
 * Store and returned by Load. Load does not assume that the tag still matches: it checks the form
 * of the runs first, then the node count of each cell through SolidNodeCount, and hands out all
 * the runs or none.
 */
#include "ruvoAbaqusElementTypes.h"

#include "ruvoScan.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoVME.h"

#include <vtkCellArray.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>

namespace ruvoAbaqusElementTypes {

const char* const kTagName = "ABAQUS_ELEMENT_TYPES";

int SolidNodeCount(std::string_view type)
{
  static const std::string_view prefixes[] = { "C3D", "DC3D", "AC3D", "F3D" };
  // No prefix here begins another, so at most one matches and the type is decided there.
  for (const std::string_view prefix : prefixes) {
    if (!ruvoScan::StartsWith(type, prefix)) {
      continue;
    }
    // The digits after the prefix, nine at most.
    const char* digits = type.data() + prefix.size();
    const char* end = digits + std::min<size_t>(9, type.size() - prefix.size());
    int count = 0;
    // C3D10M gives 10, the scan ending at the M; a bare C3D or a sign after the prefix gives 0.
    if (digits == end || !ruvoScan::IsDigit(*digits)) {
      return 0;
    }
    return ruvoScan::Integer(digits, end, count).Ok() ? count : 0;
  }
  return 0;
}

void Append(std::vector<Run>& runs, int64_t firstCell, const std::string& name)
{
  // A continuing run drops firstCell, so calls must come in rising cell order: C3D8R at 0 and 100,
  // then C3D4 at 250, leave runs at 0 and 250.
  if (runs.empty() || runs.back().Name != name) {
    runs.push_back(Run{ firstCell, name });
  }
}

void Store(ruvoVME* node, const std::vector<Run>& runs)
{
  ruvoTagArray* tags = node != nullptr ? node->GetTagArray() : nullptr;
  if (tags == nullptr) {
    return;
  }
  if (runs.empty()) {
    tags->DeleteTag(kTagName);
    return;
  }
  ruvoTagItem item;
  item.SetName(kTagName);
  item.SetType(RUVO_STRING_TAG);
  // Run r takes components 2r and 2r + 1, the layout Load walks in steps of two.
  item.SetNumberOfComponents(static_cast<int>(2 * runs.size()));
  for (size_t r = 0; r < runs.size(); ++r) {
    item.SetValue(std::to_string(runs[r].FirstCell).c_str(), static_cast<int>(2 * r));
    item.SetValue(runs[r].Name.c_str(), static_cast<int>(2 * r + 1));
  }
  tags->SetTag(item);
}

int Load(ruvoVME* node, vtkUnstructuredGrid* grid, std::vector<Run>& runs, std::string& problem)
{
  runs.clear();
  problem.clear();
  ruvoTagArray* tags = node != nullptr ? node->GetTagArray() : nullptr;
  const ruvoTagItem* item = tags != nullptr ? tags->GetTag(kTagName) : nullptr;
  if (item == nullptr) {
    return 0;
  }
  // A null grid counts as no cells, so the first run is refused below and the grid is not used
  // after that loop.
  const int64_t cells = grid != nullptr ? grid->GetNumberOfCells() : 0;
  const int components = item->GetNumberOfComponents();
  const auto refuse = [&](const std::string& why) {
    runs.clear();
    problem = why;
    return 1;
  };
  if (components == 0 || components % 2 != 0) {
    return refuse("the tag " + std::string(kTagName) + " does not hold pairs of a cell and a name");
  }
  for (int k = 0; k < components; k += 2) {
    const std::string_view text = item->GetValue(k);
    Run run;
    long long first = 0;
    const ruvoScan::Result scanned =
      ruvoScan::Integer(text.data(), text.data() + text.size(), first);
    if (!scanned.Ok() || scanned.Stop != text.data() + text.size()) {
      return refuse("the tag " + std::string(kTagName) + " names the cell \"" + std::string(text) +
                    "\"");
    }
    run.FirstCell = first;
    run.Name = item->GetValue(k + 1);
    // Starting at 0 and rising strictly leaves no cell without a run and no run empty.
    const bool rises = runs.empty() ? run.FirstCell == 0 : run.FirstCell > runs.back().FirstCell;
    if (!rises || run.FirstCell >= cells || SolidNodeCount(run.Name) == 0) {
      return refuse("the run of " + run.Name + " from cell " + std::to_string(run.FirstCell) +
                    " does not fit the " + std::to_string(cells) + " cells of the mesh");
    }
    runs.push_back(std::move(run));
  }
  vtkCellArray* connectivity = grid->GetCells();
  for (size_t r = 0; r < runs.size(); ++r) {
    const int nodes = SolidNodeCount(runs[r].Name);
    const int64_t end = r + 1 < runs.size() ? runs[r + 1].FirstCell : cells;
    for (int64_t c = runs[r].FirstCell; c < end; ++c) {
      if (connectivity->GetCellSize(static_cast<vtkIdType>(c)) != nodes) {
        return refuse("cell " + std::to_string(c) + " has " +
                      std::to_string(connectivity->GetCellSize(static_cast<vtkIdType>(c))) +
                      " nodes, its type " + runs[r].Name + " " + std::to_string(nodes));
      }
    }
  }
  return 0;
}

} // namespace ruvoAbaqusElementTypes
