/*
 * Turns the rows of elements text files into the cells of a vtkUnstructuredGrid, with an Id cell
 * array and, where wanted, a Material one. ParseElementsFile works out the element type of a
 * single file from its first row, while ParseElementsFiles takes files, node counts and cell order
 * from SetElementsFiles. Both end in ReadElementsFiles, which sizes the arrays, stores the rows
 * through ReadElementRow and then lets PlaceDroppedNodes fill the midside places marked -1. The
 * nodes must be loaded first, because cells hold point indices found by LookupNode, not node
 * numbers. m_ElementLines keeps each cell's line number for the messages of CheckElementIds.
 */
#include "ruvoVMEMeshAnsysTextImporter.h"

#include "ruvoAnsysTextRows.h"

#include "ruvoHugePages.h"
#include "ruvoLog.h"
#include "ruvoNumberIndex.h"
#include "ruvoTextRowFile.h"
#include "ruvoThreads.h"

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkIdTypeArray.h>
#include <vtkIntArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

// The elements files: the node count, the rows, midside nodes left out
// and repeated element numbers.
namespace {
using namespace ruvoAnsysTextRows;

// Node count -> element kind, VTK cell type, element order.
struct ElementShape
{
  int nodes;
  int kind;
  int cellType;
  int order;
};
// No two node counts here differ by one. ParseElementsFile relies on that when it tries node
// column 1 and then 2: a row of 6 fields gives 5 nodes, which is refused, then 4, a tetrahedron.
// With a 5-node entry the first try would match and take the material for a node.
const ElementShape kShapes[] = {
  { 4, ruvoVMEMeshAnsysTextImporter::LINEAR_TETRA, VTK_TETRA, 0 },
  { 6, ruvoVMEMeshAnsysTextImporter::LINEAR_WEDGE, VTK_WEDGE, 0 },
  { 8, ruvoVMEMeshAnsysTextImporter::LINEAR_HEXAHEDRON, VTK_HEXAHEDRON, 0 },
  { 10, ruvoVMEMeshAnsysTextImporter::PARABOLIC_TETRA, VTK_QUADRATIC_TETRA, 1 },
  { 20, ruvoVMEMeshAnsysTextImporter::PARABOLIC_HEXAHEDRON, VTK_QUADRATIC_HEXAHEDRON, 1 },
};
} // namespace

// Returns 0 when the ids are all different and -1 after logging the repeat. It needs
// m_ElementLines filled for the same cells, so it can run only after the rows are read.
int ruvoVMEMeshAnsysTextImporter::CheckElementIds(const int* ids, size_t cells)
{
  // Ids that rise (nearly every file) cannot repeat.
  std::atomic<bool> rising{ true };
  ruvoThreads::For(cells, 1 << 16, [&](size_t begin, size_t end) {
    // Each chunk also compares its first id with the last one of the chunk before, so a fall
    // across a boundary is seen. Cell 0 has no predecessor and is skipped. Loading the flag lets
    // the other chunks stop early.
    for (size_t c = std::max<size_t>(begin, 1); c < end && rising.load(); ++c) {
      if (ids[c] <= ids[c - 1]) {
        rising = false;
      }
    }
  });
  if (rising.load()) {
    return 0;
  }
  // Ids out of order may still be unique, as in 1, 5, 3, so only the index can decide. For 4, 7, 4
  // the repeat is at position 2 and the lookup of 4 leads back to position 0.
  const ruvoNumberIndex index(ids, cells);
  if (index.Repeat() < 0) {
    return 0;
  }
  const size_t again = static_cast<size_t>(index.Repeat());
  const size_t first = static_cast<size_t>(index.Find(ids[again]));
  ruvoLogError(kSource,
               420,
               (Location(m_ElementsFileName, m_ElementLines[again]) + ": element number " +
                std::to_string(ids[again]) + " is defined again (first at line " +
                std::to_string(m_ElementLines[first]) + ").")
                 .c_str());
  ruvoLogError(kSource, 421, ("Wrong Elements file! File:" + m_ElementsFileName + "\n").c_str());
  return -1;
}

// Sets the kind, cell type, order and nodes per element from the width of the first row, less
// m_FirstNodeColumn. On failure m_NodesPerElement keeps its earlier value, so callers must test
// the result before using it. The refused flag tells a fault in the text from a width that merely
// does not fit.
int ruvoVMEMeshAnsysTextImporter::DetectElementType(ruvoTextRowFile& file, bool& refused)
{
  refused = false;
  if (!file.Open()) {
    ruvoLogError(kSource, 300, ("File: " + m_ElementsFileName + " does not exist").c_str());
    m_ElementKind = UNSUPPORTED_ELEMENT;
    m_CellType = -1;
    m_ElementOrder = NO_ORDER;
    return -1;
  }
  // The first line that holds a number (up to 999 characters of it); one
  // text header line is passed over, as the row reader does. Its fields
  // are counted as the row reader reads them: a row holding a field that
  // is no number keeps its width, so that the row reader names the field
  // and its line.
  int count = 0;
  bool headerSkipped = false;
  bool nulMet = false;
  std::vector<double> values;
  // The callback returns true to go on to the next line and false to stop.
  file.EachLine([&](const char* begin, const char* end) {
    // The whole line is searched before it is cut to 999 characters, so a NUL byte further along
    // is noticed too.
    if (std::memchr(begin, '\0', static_cast<size_t>(end - begin)) != nullptr) {
      nulMet = true;
      return false;
    }
    end = std::min(end, begin + 999);
    if (std::find_if(begin, end, [](char c) { return c != ' ' && c != '\t' && c != '\r'; }) ==
        end) {
      return true;
    }
    values.clear();
    if (ruvoTextRowFile::ParseLine(begin, end, values)) {
      count = static_cast<int>(values.size());
      return false;
    }
    // Not all fields are numbers, so the fields are counted by hand. The row "12 1 5 x 7 8" still
    // counts 6, which with node column 2 means 4 nodes.
    count = 0;
    bool firstIsNumber = false;
    for (const char* p = begin; p < end;) {
      if (ruvoTextRowFile::IsBlank(*p)) {
        ++p;
        continue;
      }
      const char* token = p;
      while (p < end && !ruvoTextRowFile::IsBlank(*p)) {
        ++p;
      }
      // Only the first field decides between a header and a faulty row: a line starting with text
      // is a header, once, while a line starting with a number is a row.
      if (count == 0) {
        values.clear();
        firstIsNumber = ruvoTextRowFile::ParseLine(token, p, values);
      }
      ++count;
    }
    if (!firstIsNumber && !headerSkipped) {
      headerSkipped = true;
      return true;
    }
    return false;
  });
  if (nulMet) {
    // A line holding a NUL byte up to the first row: the row reader names
    // the first fault, that line at the latest (no row comes before it).
    refused = true;
    size_t rows = 0;
    size_t columns = 0;
    // Accepts every row and stores nothing, since ReadRows is called here just for the message it
    // logs.
    auto onRow = [](size_t, const double*, size_t, int, Failure&) { return true; };
    ReadRows(file, onRow, rows, columns);
    m_ElementKind = UNSUPPORTED_ELEMENT;
    m_CellType = -1;
    m_ElementOrder = NO_ORDER;
    return -1;
  }

  // Ten fields with node column 2 leave 8 nodes, a hexahedron.
  const int d = count - m_FirstNodeColumn;
  for (const ElementShape& shape : kShapes) {
    if (shape.nodes == d) {
      m_ElementKind = shape.kind;
      m_CellType = shape.cellType;
      m_NodesPerElement = shape.nodes;
      m_ElementOrder = shape.order;
      return m_ElementKind;
    }
  }
  ruvoLogError(
    kSource, 344, ("Element type with " + std::to_string(d) + " not supported!").c_str());
  m_ElementKind = UNSUPPORTED_ELEMENT;
  m_CellType = -1;
  m_ElementOrder = NO_ORDER;
  return m_ElementKind;
}

// Checks one row, laid out as element id, optional material column, then nodes from column first
// on, and writes its cell. On failure it returns false with code and message set, and the outputs
// may be partly written. The three codes stand for a bad element id, a bad material id and an
// unknown node, in that order.
bool ruvoVMEMeshAnsysTextImporter::ReadElementRow(const double* row,
                                                  int first,
                                                  int nodes,
                                                  const std::string& fileName,
                                                  int line,
                                                  const int codes[3],
                                                  int& id,
                                                  int* material,
                                                  vtkIdType* cell,
                                                  int& code,
                                                  std::string& message) const
{
  // A lambda, so that the location text is built only for a row that fails.
  auto where = [&]() { return Location(fileName, line); };
  int elementId = 0;
  if (!ToInt(row[0], elementId)) {
    code = codes[0];
    message = where() + ": the element id is out of range.";
    return false;
  }
  id = elementId;
  if (material != nullptr && !ToInt(row[1], *material)) {
    code = codes[1];
    message = where() + ": the material id is out of range.";
    return false;
  }
  // Without m_DroppedMidsideNodes every place counts as a corner, so a 0 is looked up like any
  // other node number. With it, a 10-node row may hold 0 from its fifth node on, but not among its
  // first four.
  const int corners = m_DroppedMidsideNodes ? CornerCount(nodes) : nodes;
  for (int k = 0; k < nodes; ++k) {
    const double value = row[first + k];
    if (value == 0.0 && k >= corners) {
      // Placed by PlaceDroppedNodes once every cell is read.
      cell[k] = -1;
      // PlaceDroppedNodes does nothing while this count is 0, so each -1 written must be counted.
      ++m_DroppedNodes;
      continue;
    }
    int nodeId = 0;
    const int point = ToInt(value, nodeId) ? LookupNode(nodeId) : -1;
    if (point < 0) {
      char number[64];
      // Printed from the double because the value may not fit an int. This format shows 3000000000
      // without the trailing decimals std::to_string would add.
      std::snprintf(number, sizeof(number), "%.16g", value);
      code = codes[2];
      message = where() + ": element " + std::to_string(elementId) + " names node " + number +
                ", which the nodes file " + m_NodesFileName + " does not define.";
      return false;
    }
    cell[k] = point;
  }
  return true;
}

// Reads the one file whose element type is detected. Returns 0 on success and -1 on any failure.
// Only this way in checks for repeated element ids.
int ruvoVMEMeshAnsysTextImporter::ParseElementsFile(vtkUnstructuredGrid* grid)
{
  if (m_ElementsFileName.empty()) {
    ruvoLogMessage("Elements filename not specified!");
    return -1;
  }
  // Column 0 is the element id, so nodes start at 1, or at 2 behind a material column.
  m_FirstNodeColumn = m_MaterialsMissing ? 1 : 2;
  std::vector<std::unique_ptr<ruvoTextRowFile>> rowFiles;
  // The same reader serves detection and then the reading of the rows, which is why it is made
  // here and handed on.
  rowFiles.push_back(std::make_unique<ruvoTextRowFile>(m_ElementsFileName));
  ruvoTextRowFile& file = *rowFiles.front();
  bool refused = false;
  int kind = DetectElementType(file, refused);
  if (kind == -1 || kind == UNSUPPORTED_ELEMENT) {
    // A second try makes sense only if column 1 was tried first, and not for a NUL byte, which no
    // other start column would cure.
    if (m_FirstNodeColumn == 2 || refused) {
      return -1;
    }
    // Without a materials table the file may still carry a material column.
    m_FirstNodeColumn = 2;
    kind = DetectElementType(file, refused);
    if (kind == -1 || kind == UNSUPPORTED_ELEMENT) {
      return -1;
    }
  }

  // The empty order selects the single-file path, where row r becomes cell r, and the last
  // argument selects the messages for a detected type.
  if (ReadElementsFiles(
        grid, { { m_ElementsFileName, m_NodesPerElement, m_CellType } }, {}, rowFiles, true) != 0) {
    return -1;
  }
  if (m_CheckRepeatedIds) {
    vtkIntArray* ids = vtkIntArray::SafeDownCast(grid->GetCellData()->GetArray("Id"));
    if (ids != nullptr &&
        CheckElementIds(ids->GetPointer(0), static_cast<size_t>(ids->GetNumberOfValues())) != 0) {
      return -1;
    }
  }
  return 0;
}

// Gives the number of leading nodes that are corners; those behind them are midside nodes. Other
// counts return unchanged, so no place of such an element may be dropped.
int ruvoVMEMeshAnsysTextImporter::CornerCount(int nodes)
{
  switch (nodes) {
    case 10:
      return 4;
    case 13:
      return 5;
    case 15:
      return 6;
    case 20:
      return 8;
    default:
      return nodes;
  }
}

// Gives each place marked -1 a new point halfway between the two corners of its edge, and a new
// node id. Runs serially, because it appends to the points and shares the map of edges between
// cells. Returns -1 if the grid has no points or point ids, or if the ids run out.
int ruvoVMEMeshAnsysTextImporter::PlaceDroppedNodes(vtkUnstructuredGrid* grid,
                                                    vtkIdType* conn,
                                                    const vtkIdType* offset,
                                                    size_t cells,
                                                    const int* elementIds)
{
  if (m_DroppedNodes == 0) {
    return 0;
  }
  // Reset so that the next read starts counting from zero.
  m_DroppedNodes = 0;
  // The corners of each midside place, in VTK order.
  static const int tetra[][2] = { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 0, 3 }, { 1, 3 }, { 2, 3 } };
  static const int pyramid[][2] = { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 },
                                    { 0, 4 }, { 1, 4 }, { 2, 4 }, { 3, 4 } };
  static const int wedge[][2] = { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 3, 4 }, { 4, 5 },
                                  { 5, 3 }, { 0, 3 }, { 1, 4 }, { 2, 5 } };
  static const int hexahedron[][2] = { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 }, { 4, 5 }, { 5, 6 },
                                       { 6, 7 }, { 7, 4 }, { 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 } };
  vtkPoints* points = grid->GetPoints();
  vtkIntArray* ids = vtkIntArray::SafeDownCast(grid->GetPointData()->GetArray("Id"));
  if (points == nullptr || ids == nullptr) {
    return -1;
  }
  // Held in 64 bits: if the largest id is INT_MAX, next becomes 2147483648 without overflow and
  // the test below refuses it.
  int64_t next = 1;
  for (vtkIdType p = 0; p < ids->GetNumberOfValues(); ++p) {
    next = std::max<int64_t>(next, static_cast<int64_t>(ids->GetValue(p)) + 1);
  }
  const vtkIdType existing = points->GetNumberOfPoints();
  // Maps an edge, as its two corner points, to the point made for it, so that cells sharing the
  // edge share the node.
  std::map<std::pair<vtkIdType, vtkIdType>, vtkIdType> made;
  for (size_t c = 0; c < cells; ++c) {
    const vtkIdType begin = offset[c];
    const int nodes = static_cast<int>(offset[c + 1] - begin);
    const int corners = CornerCount(nodes);
    const int(*edges)[2] = nodes == 10   ? tetra
                           : nodes == 13 ? pyramid
                           : nodes == 15 ? wedge
                           : nodes == 20 ? hexahedron
                                         : nullptr;
    for (int k = corners; edges != nullptr && k < nodes; ++k) {
      vtkIdType& point = conn[begin + k];
      if (point >= 0) {
        continue;
      }
      // Place k takes entry k - corners: in a 10-node cell, place 6 reads entry 2 and lies between
      // corners 2 and 0. Both ends are corners, which ReadElementRow does not mark -1, so they are
      // valid points.
      const vtkIdType a = conn[begin + edges[k - corners][0]];
      const vtkIdType b = conn[begin + edges[k - corners][1]];
      // The smaller index goes first, so that an edge met as 7, 3 in one cell and 3, 7 in the next
      // has one key.
      const auto key = std::make_pair(std::min(a, b), std::max(a, b));
      const auto found = made.find(key);
      if (found != made.end()) {
        point = found->second;
        continue;
      }
      if (next > INT_MAX) {
        ruvoLogError(kSource,
                     610,
                     ("Element " + std::to_string(elementIds[c]) +
                      " drops a midside node, and no node id above the largest is left for it.")
                       .c_str());
        return -1;
      }
      double x[3], y[3];
      points->GetPoint(a, x);
      points->GetPoint(b, y);
      point =
        points->InsertNextPoint(0.5 * (x[0] + y[0]), 0.5 * (x[1] + y[1]), 0.5 * (x[2] + y[2]));
      // Appended together with the point, to keep the id array in step with the points.
      ids->InsertNextValue(static_cast<int>(next++));
      made.emplace(key, point);
    }
  }
  // Flags the points made here with 1 and those of the nodes file with 0. The array exists only if
  // something was dropped.
  vtkNew<vtkUnsignedCharArray> dropped;
  dropped->SetName(DroppedNodesArrayName());
  dropped->SetNumberOfValues(points->GetNumberOfPoints());
  for (vtkIdType p = 0; p < points->GetNumberOfPoints(); ++p) {
    dropped->SetValue(p, p < existing ? 0 : 1);
  }
  grid->GetPointData()->AddArray(dropped);
  // InsertNextPoint does not update the modification time, and without this call bounds computed
  // earlier would still be taken as current.
  points->Modified();
  return 0;
}

// Also knows 5, 13 and 15 nodes, which kShapes does not list and detection therefore refuses.
// Returns -1 for any other count.
int ruvoVMEMeshAnsysTextImporter::CellTypeOfNodeCount(int nodes)
{
  switch (nodes) {
    case 4:
      return VTK_TETRA;
    case 5:
      return VTK_PYRAMID;
    case 6:
      return VTK_WEDGE;
    case 8:
      return VTK_HEXAHEDRON;
    case 10:
      return VTK_QUADRATIC_TETRA;
    case 13:
      return VTK_QUADRATIC_PYRAMID;
    case 15:
      return VTK_QUADRATIC_WEDGE;
    case 20:
      return VTK_QUADRATIC_HEXAHEDRON;
    default:
      return -1;
  }
}

// Holds the input for ParseElementsFiles, so it must be called before it. The order has one byte
// per cell, the index of the file that cell's next row comes from.
void ruvoVMEMeshAnsysTextImporter::SetElementsFiles(std::vector<ElementsFile> files,
                                                    std::vector<unsigned char> order)
{
  m_ElementsFiles = std::move(files);
  m_ElementFileOrder = std::move(order);
  // Read from the member, since the parameter has been moved from by now.
  m_ElementsFileName = m_ElementsFiles.empty() ? std::string() : m_ElementsFiles.front().FileName;
}

// Reads the files given by SetElementsFiles, trusting their node counts and cell types instead of
// detecting them. Returns 0 on success and -1 on failure.
int ruvoVMEMeshAnsysTextImporter::ParseElementsFiles(vtkUnstructuredGrid* grid)
{
  const std::vector<ElementsFile>& files = m_ElementsFiles;
  const std::vector<unsigned char>& order = m_ElementFileOrder;
  // A byte of the order can name 256 files at most, and ReadElementsFiles keeps its row counters
  // in an array of that size. The order may be left out only for a single file, where the rows
  // themselves give it.
  if (files.size() > 256 || (order.empty() && files.size() != 1)) {
    ruvoLogError(kSource, 480, "The elements files and the order of their cells do not agree.");
    return -1;
  }
  for (const ElementsFile& file : files) {
    if (file.NodesPerElement < 1 || file.FileName.empty()) {
      ruvoLogError(kSource, 484, ("Wrong Elements file! File:" + file.FileName).c_str());
      return -1;
    }
  }
  m_FirstNodeColumn = m_MaterialsMissing ? 1 : 2;
  m_NodesPerElement = files.front().NodesPerElement;
  m_CellType = files.front().CellType;
  // The members describe the first file only. A cell type that kShapes lacks, such as a pyramid,
  // leaves the kind unsupported but does not stop the reading.
  m_ElementKind = UNSUPPORTED_ELEMENT;
  m_ElementOrder = NO_ORDER;
  for (const ElementShape& shape : kShapes) {
    if (shape.cellType == m_CellType) {
      m_ElementKind = shape.kind;
      m_ElementOrder = shape.order;
    }
  }
  std::vector<std::unique_ptr<ruvoTextRowFile>> rowFiles;
  for (const ElementsFile& file : files) {
    rowFiles.push_back(std::make_unique<ruvoTextRowFile>(file.FileName));
  }
  return ReadElementsFiles(grid, files, order, rowFiles, false);
}

// Builds the cells in passes: count, sum, lay out offsets, read rows, fill dropped places, hand
// over to the grid. The grid gets its cells only once all of that has succeeded. The detected flag
// changes only error codes and texts.
int ruvoVMEMeshAnsysTextImporter::ReadElementsFiles(
  vtkUnstructuredGrid* grid,
  const std::vector<ElementsFile>& files,
  const std::vector<unsigned char>& order,
  std::vector<std::unique_ptr<ruvoTextRowFile>>& rowFiles,
  bool detected)
{
  const int first = m_FirstNodeColumn;
  // Separate from first, because a file may carry a material column that is skipped: first is then
  // 2 while no materials are stored.
  const bool withMaterials = !m_MaterialsMissing;

  // Cells and their offsets: from the order, or the rows of the one file.
  size_t cells = order.size();
  if (order.empty() && !rowFiles.front()->Count(cells)) {
    if (detected) {
      ruvoLogError(
        kSource, 386, ("Wrong Elements file! File:" + files.front().FileName + "\n").c_str());
    } else {
      ruvoLogError(kSource, 496, ("Cannot open " + files.front().FileName).c_str());
    }
    return -1;
  }
  // The order in stretches of cells: for each, its cells of every file and
  // its nodes, so that offsets and the cell of every row follow from sums
  // over the stretches before it.
  const size_t stretch = 1 << 16;
  const size_t stretches = order.empty() ? 0 : (cells + stretch - 1) / stretch;
  std::vector<size_t> fileCells(stretches * files.size(), 0);
  std::vector<vtkIdType> nodesBefore(stretches + 1, 0);
  std::atomic<bool> unknownFile{ false };
  // Each chunk writes only its own stretch's counts, so no lock is needed. This relies on chunks
  // starting at multiples of stretch and being no longer than it.
  ruvoThreads::For(order.size(), stretch, [&](size_t begin, size_t end) {
    size_t* count = &fileCells[begin / stretch * files.size()];
    vtkIdType nodes = 0;
    for (size_t c = begin; c < end; ++c) {
      const size_t f = order[c];
      if (f >= files.size()) {
        unknownFile = true;
        return;
      }
      ++count[f];
      nodes += files[f].NodesPerElement;
    }
    // Stored one place further on, so that summing turns entry s into the nodes before stretch s
    // and the last entry into the total.
    nodesBefore[begin / stretch + 1] = nodes;
  });
  if (unknownFile) {
    ruvoLogError(kSource, 505, "The order of the cells names an elements file not given.");
    return -1;
  }
  std::vector<size_t> expected(files.size(), 0);
  if (order.empty()) {
    expected[0] = cells;
  }
  // From here on fileCells holds the rows of each file before a stretch.
  for (size_t s = 0; s < stretches; ++s) {
    nodesBefore[s + 1] += nodesBefore[s];
    for (size_t f = 0; f < files.size(); ++f) {
      const size_t n = fileCells[s * files.size() + f];
      fileCells[s * files.size() + f] = expected[f];
      expected[f] += n;
    }
  }
  const vtkIdType totalNodes = order.empty()
                                 ? static_cast<vtkIdType>(cells) * files.front().NodesPerElement
                                 : nodesBefore[stretches];

  vtkNew<vtkIdTypeArray> offsets;
  offsets->SetNumberOfValues(static_cast<vtkIdType>(cells) + 1);
  vtkIdType* offset = offsets->GetPointer(0);
  ruvoAdviseHugePages(offset, (cells + 1) * sizeof(vtkIdType));
  vtkNew<vtkIdTypeArray> connectivity;
  connectivity->SetNumberOfValues(totalNodes);
  vtkIdType* conn = connectivity->GetPointer(0);
  ruvoAdviseHugePages(conn, static_cast<size_t>(totalNodes) * sizeof(vtkIdType));
  vtkNew<vtkIntArray> ids;
  ids->SetName("Id");
  ids->SetNumberOfValues(static_cast<vtkIdType>(cells));
  int* idValues = ids->GetPointer(0);
  vtkNew<vtkIntArray> materials;
  materials->SetName("Material");
  if (withMaterials) {
    materials->SetNumberOfValues(static_cast<vtkIdType>(cells));
  }
  int* materialValues = withMaterials ? materials->GetPointer(0) : nullptr;
  m_ElementLines.Allocate(cells);
  ruvoAdviseHugePages(idValues, cells * sizeof(int));
  ruvoAdviseHugePages(materialValues, cells * sizeof(int));
  ruvoAdviseHugePages(cells > 0 ? &m_ElementLines[0] : nullptr, cells * sizeof(int));

  // Offsets, and the cell of each row of each file (its places in the
  // order).
  std::vector<std::unique_ptr<size_t[]>> cellOfRow(order.empty() ? 0 : files.size());
  for (size_t f = 0; f < cellOfRow.size(); ++f) {
    cellOfRow[f].reset(new size_t[std::max<size_t>(expected[f], 1)]);
  }
  // (The rows of the one file write their offsets as they are read.)
  offset[cells] = totalNodes;
  // For files of 10 and 20 nodes and the order 0, 1, 0, the offsets are 0, 10, 30 and the closing
  // 40. Rows 0 and 1 of the first file go to cells 0 and 2, the row of the second to cell 1.
  // Stretches fill separate ranges, as each starts from the rows before it.
  ruvoThreads::For(order.size(), stretch, [&](size_t begin, size_t end) {
    const size_t s = begin / stretch;
    size_t next[256];
    std::copy(&fileCells[s * files.size()], &fileCells[s * files.size()] + files.size(), next);
    vtkIdType at = nodesBefore[s];
    for (size_t c = begin; c < end; ++c) {
      const size_t f = order[c];
      offset[c] = at;
      at += files[f].NodesPerElement;
      cellOfRow[f][next[f]++] = c;
    }
  });

  size_t rowsRead = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    const std::string& name = files[f].FileName;
    const int npe = files[f].NodesPerElement;
    auto where = [&](int line) { return name + ", line " + std::to_string(line); };
    const size_t* cellOf = order.empty() ? nullptr : cellOfRow[f].get();
    auto onRow = [&](size_t r, const double* row, size_t columns, int line, Failure& failure) {
      // Must come before cellOf is indexed, as that table has room for the expected rows only.
      if (r >= expected[f]) {
        failure = { 530,
                    where(line) + ": the file holds more than its " + std::to_string(expected[f]) +
                      " elements." };
        return false;
      }
      if (static_cast<int>(columns) != first + npe) {
        failure = { detected ? 414 : 537,
                    where(line) + ": the row holds " +
                      std::to_string(static_cast<int>(columns) - first) + " node columns, " +
                      (detected ? "the first line " : "not ") + std::to_string(npe) + "." };
        return false;
      }
      const size_t c = cellOf ? cellOf[r] : r;
      if (!cellOf) {
        // Computed from the row's own index, and set before conn + offset[c] below uses it.
        offset[c] = static_cast<vtkIdType>(c) * npe;
      }
      m_ElementLines[c] = line;
      static const int detectedCodes[] = { 424, 431, 443 };
      static const int givenCodes[] = { 553, 560, 574 };
      const int* codes = detected ? detectedCodes : givenCodes;
      return ReadElementRow(row,
                            first,
                            npe,
                            name,
                            line,
                            codes,
                            idValues[c],
                            withMaterials ? &materialValues[c] : nullptr,
                            conn + offset[c],
                            failure.Code,
                            failure.Message);
    };
    size_t count = 0, columns = 0;
    if (!ReadRows(*rowFiles[f], onRow, count, columns)) {
      ruvoLogError(
        kSource, detected ? 455 : 586, ("Wrong Elements file! File:" + name + "\n").c_str());
      return -1;
    }
    // Frees the reader before the next file is read.
    rowFiles[f].reset();
    // Catches a file with too few rows; too many are stopped in onRow.
    if (!order.empty() && count != expected[f]) {
      ruvoLogError(kSource,
                   591,
                   (name + ": the file holds " + std::to_string(count) + " elements, not " +
                    std::to_string(expected[f]) + ".")
                     .c_str());
      return -1;
    }
    rowsRead += count;
  }
  // Blank lines of a single file were counted as room only.
  if (rowsRead < cells) {
    cells = rowsRead;
    const vtkIdType used = static_cast<vtkIdType>(cells) * files.front().NodesPerElement;
    offsets->SetNumberOfValues(static_cast<vtkIdType>(cells) + 1);
    offsets->SetValue(static_cast<vtkIdType>(cells), used);
    connectivity->SetNumberOfValues(used);
    ids->SetNumberOfValues(static_cast<vtkIdType>(cells));
    if (withMaterials) {
      materials->SetNumberOfValues(static_cast<vtkIdType>(cells));
    }
    m_ElementLines.Shrink(cells);
  }

  // Must run before the grid receives the cells, since -1 is no valid point. The pointers are
  // fetched anew because the arrays may have been resized.
  if (PlaceDroppedNodes(
        grid, connectivity->GetPointer(0), offsets->GetPointer(0), cells, ids->GetPointer(0)) !=
      0) {
    return -1;
  }
  vtkNew<vtkCellArray> cellArray;
  cellArray->SetData(offsets, connectivity);
  // One file means one cell type for the whole grid; several files need a type per cell, looked up
  // through the order.
  if (files.size() == 1) {
    grid->SetCells(files.front().CellType, cellArray);
  } else {
    vtkNew<vtkUnsignedCharArray> types;
    types->SetNumberOfValues(static_cast<vtkIdType>(cells));
    unsigned char* type = types->GetPointer(0);
    ruvoThreads::For(cells, stretch, [&](size_t begin, size_t end) {
      for (size_t c = begin; c < end; ++c) {
        type[c] = static_cast<unsigned char>(files[order[c]].CellType);
      }
    });
    grid->SetCells(types, cellArray);
  }
  // ParseElementsFile finds this array again by its name, Id, to check for repeats.
  grid->GetCellData()->AddArray(ids);
  if (withMaterials) {
    grid->GetCellData()->AddArray(materials);
  }
  return 0;
}
