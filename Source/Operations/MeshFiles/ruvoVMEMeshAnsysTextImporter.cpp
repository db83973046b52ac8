#include "ruvoVMEMeshAnsysTextImporter.h"

#include "ruvoHugePages.h"
#include "ruvoLineBlocks.h"
#include "ruvoLog.h"
#include "ruvoNumberIndex.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTextRowFile.h"
#include "ruvoThreads.h"
#include "ruvoVMEMesh.h"

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkDoubleArray.h>
#include <vtkFieldData.h>
#include <vtkIdTypeArray.h>
#include <vtkIntArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace {
const char* const kSource = "Source\\Operations\\ruvoVMEMeshAnsysTextImporter";
using Failure = ruvoTextRowFile::Failure;

// Node count -> element kind, VTK cell type, element order.
struct ElementShape
{
  int nodes;
  int kind;
  int cellType;
  int order;
};
const ElementShape kShapes[] = {
  { 4, ruvoVMEMeshAnsysTextImporter::LINEAR_TETRA, VTK_TETRA, 0 },
  { 6, ruvoVMEMeshAnsysTextImporter::LINEAR_WEDGE, VTK_WEDGE, 0 },
  { 8, ruvoVMEMeshAnsysTextImporter::LINEAR_HEXAHEDRON, VTK_HEXAHEDRON, 0 },
  { 10, ruvoVMEMeshAnsysTextImporter::PARABOLIC_TETRA, VTK_QUADRATIC_TETRA, 1 },
  { 20, ruvoVMEMeshAnsysTextImporter::PARABOLIC_HEXAHEDRON, VTK_QUADRATIC_HEXAHEDRON, 1 },
};

// Logs the first thing that went wrong in reading `file`.
void LogRowsError(const ruvoTextRowFile& file, const ruvoTextRowFile::Error& error)
{
  if (error.Refused) {
    ruvoLogError(kSource, error.Refusal.Code, error.Refusal.Message.c_str());
  } else {
    const std::string text = error.CannotOpen ? "Cannot open " + file.GetFileName()
                                              : file.GetFileName() + ", line " +
                                                  std::to_string(error.Line) + ": " + error.Reason;
    ruvoLogError(kSource, 232, text.c_str());
  }
}

// Reads the rows of `file` (see ruvoTextRowFile::Read); logs the first
// thing that went wrong.
template<class OnRow>
bool ReadRows(ruvoTextRowFile& file, OnRow&& onRow, size_t& rows, size_t& columns)
{
  ruvoTextRowFile::Error error;
  if (!file.Read(onRow, rows, columns, error)) {
    LogRowsError(file, error);
    return false;
  }
  return true;
}

// `value` as an int when it is a whole number that fits a 32-bit int.
bool ToInt(double value, int& out)
{
  if (!(value >= static_cast<double>(INT_MIN) && value <= static_cast<double>(INT_MAX)) ||
      std::trunc(value) != value) {
    return false;
  }
  out = static_cast<int>(value);
  return true;
}

std::string Location(const std::string& fileName, int line)
{
  return fileName + ", line " + std::to_string(line);
}
} // namespace

ruvoVMEMeshAnsysTextImporter::ruvoVMEMeshAnsysTextImporter() = default;

ruvoVMEMeshAnsysTextImporter::~ruvoVMEMeshAnsysTextImporter()
{
  if (m_Mesh) {
    m_Mesh->UnRegister(nullptr);
    m_Mesh = nullptr;
  }
  m_NodeIndexTable.clear();
  m_NodeIndexMap.clear();
}

int ruvoVMEMeshAnsysTextImporter::Read()
{
  vtkNew<vtkUnstructuredGrid> readGrid;
  readGrid->Initialize();
  m_DroppedNodes = 0;

  if (ParseNodesFile(readGrid) != 0) {
    return 1;
  }
  if ((m_ElementsFiles.empty() ? ParseElementsFile(readGrid) : ParseElementsFiles(readGrid)) != 0) {
    return 1;
  }
  if (!m_MaterialsMissing && ParseMaterialsFile(readGrid, m_MaterialsFileName) != 0) {
    return 1;
  }

  vtkSmartPointer<vtkUnstructuredGrid> result;
  if (m_MaterialsMissing) {
    ruvoLogMessage("Materials file not found! Not building attribute data from materials info...");
    result = readGrid.GetPointer();
  } else {
    ruvoLogMessage("Materials file found. Building mesh attribute data from materials info...");
    result = vtkSmartPointer<vtkUnstructuredGrid>::New();
    if (FEMDataToCellData(readGrid, result) != 0) {
      return 1;
    }
  }

  if (!m_Mesh) {
    m_Mesh = ruvoVMEMesh::New();
    m_Mesh->Register(nullptr);
    m_Mesh->GetTagArray()->SetTag("VME_NATURE", "NATURAL", RUVO_STRING_TAG);
    m_Mesh->SetName("imported mesh");
  }
  if (m_Mesh->SetData(result.GetPointer(), 0.0, ruvoVMEGeneric::VME_DETACH_DATA) != 0) {
    ruvoLogError(kSource, 140, "The mesh refused the grid read from the text files.");
    return 1;
  }
  return 0;
}

int ruvoVMEMeshAnsysTextImporter::ReadMatrix(Table& table,
                                             const std::string& fileName,
                                             size_t width,
                                             std::vector<int>* rowLines)
{
  ruvoTextRowFile file(fileName);
  size_t room = 0;
  file.Count(room); // a file that cannot be opened fails the read below
  std::vector<double> values(room * width);
  if (rowLines) {
    rowLines->assign(room, 0);
  }
  auto onRow = [&](size_t r, const double* row, size_t columns, int line, Failure&) {
    if (columns == width) {
      std::copy(row, row + columns, values.begin() + r * width);
    }
    if (rowLines) {
      (*rowLines)[r] = line;
    }
    return true;
  };
  size_t rows = 0, columns = 0;
  if (!ReadRows(file, onRow, rows, columns)) {
    return -1;
  }
  values.resize(columns == width ? rows * width : 0);
  if (rowLines) {
    rowLines->resize(rows);
  }
  table.Rows = rows;
  table.Columns = columns;
  table.Values = std::move(values);
  return 0;
}

int ruvoVMEMeshAnsysTextImporter::LookupNode(int64_t nodeId) const
{
  if (!m_NodeIndexTable.empty()) {
    const int64_t k = nodeId - m_NodeIdOffset;
    return (k >= 0 && k < static_cast<int64_t>(m_NodeIndexTable.size())) ? m_NodeIndexTable[k] : -1;
  }
  const auto it = m_NodeIndexMap.find(static_cast<int>(nodeId));
  return it == m_NodeIndexMap.end() ? -1 : it->second;
}

int ruvoVMEMeshAnsysTextImporter::ParseNodesFile(vtkUnstructuredGrid* grid)
{
  if (m_NodesFileName.empty()) {
    ruvoLogMessage("Nodes filename not specified!");
    return -1;
  }
  const std::string wrongFile = "Wrong Node file! File:" + m_NodesFileName + "\n";
  ruvoTextRowFile file(m_NodesFileName);
  size_t lines = 0;
  if (!file.Count(lines)) {
    ruvoLogError(kSource, 276, ("Cannot open " + m_NodesFileName).c_str());
    ruvoLogError(kSource, 277, wrongFile.c_str());
    return -1;
  }
  // Point indices are ints.
  if (lines > static_cast<size_t>(INT_MAX)) {
    ruvoLogError(kSource, 281, (m_NodesFileName + ": more rows than a mesh can hold.").c_str());
    ruvoLogError(kSource, 282, wrongFile.c_str());
    return -1;
  }

  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  points->SetNumberOfPoints(static_cast<vtkIdType>(lines));
  double* xyz = static_cast<double*>(points->GetVoidPointer(0));
  ruvoAdviseHugePages(xyz, lines * 3 * sizeof(double));
  vtkNew<vtkIntArray> ids;
  ids->SetName("Id");
  ids->SetNumberOfValues(static_cast<vtkIdType>(lines));
  int* idValues = ids->GetPointer(0);
  ruvoAdviseHugePages(idValues, lines * sizeof(int));
  auto onRow = [&](size_t i, const double* row, size_t columns, int line, Failure& failure) {
    if (columns < 4) {
      failure = { 291,
                  m_NodesFileName + ", line " + std::to_string(line) +
                    ": every row needs a node id and three coordinates." };
      return false;
    }
    int id = 0;
    if (!ToInt(row[0], id)) {
      failure = {
        298, m_NodesFileName + ", line " + std::to_string(line) + ": the node id is out of range."
      };
      return false;
    }
    xyz[3 * i] = row[1];
    xyz[3 * i + 1] = row[2];
    xyz[3 * i + 2] = row[3];
    idValues[i] = id;
    return true;
  };
  size_t count = 0, columns = 0;
  if (!ReadRows(file, onRow, count, columns)) {
    ruvoLogError(kSource, 313, wrongFile.c_str());
    return -1;
  }
  const int rows = static_cast<int>(count);
  points->SetNumberOfPoints(rows);
  ids->SetNumberOfValues(rows);
  points->Modified();
  int64_t minId = 0, maxId = 0;
  if (rows > 0) {
    // The values may have moved when the array shrank to the rows read.
    const int* read = ids->GetPointer(0);
    const auto range = std::minmax_element(read, read + rows);
    minId = *range.first;
    maxId = *range.second;
  }

  // Later rows with the same id replace the mapping; when repeated ids
  // are looked for, `replaced` marks the rows so replaced, `again` is the
  // first row that repeats an id and `first` the row it repeats.
  std::vector<char> replaced;
  size_t again = 0, first = 0;
  auto buildIndex = [&](int count) {
    m_NodeIndexTable.clear();
    m_NodeIndexMap.clear();
    const int* id = ids->GetPointer(0);
    auto take = [&](int& slot, int i) {
      if (slot >= 0 && m_CheckRepeatedIds) {
        if (replaced.empty()) {
          replaced.assign(static_cast<size_t>(count), 0);
          again = static_cast<size_t>(i);
          first = static_cast<size_t>(slot);
        }
        replaced[static_cast<size_t>(slot)] = 1;
      }
      slot = i;
    };
    const int64_t span = maxId - minId + 1;
    if (count > 0 && span <= 4 * static_cast<int64_t>(count) + 1024) {
      m_NodeIdOffset = minId;
      m_NodeIndexTable.assign(static_cast<size_t>(span), -1);
      for (int i = 0; i < count; ++i) {
        take(m_NodeIndexTable[id[i] - minId], i);
      }
    } else {
      m_NodeIndexMap.reserve(count);
      for (int i = 0; i < count; ++i) {
        take(m_NodeIndexMap.try_emplace(id[i], -1).first->second, i);
      }
    }
  };
  buildIndex(rows);
  if (!replaced.empty()) {
    DropReplacedNodes(points, ids, replaced, again, first, file);
    replaced.clear();
    buildIndex(static_cast<int>(ids->GetNumberOfValues()));
  }

  grid->SetPoints(points);
  grid->GetPointData()->AddArray(ids);
  return 0;
}

void ruvoVMEMeshAnsysTextImporter::DropReplacedNodes(vtkPoints* points,
                                                     vtkIntArray* ids,
                                                     const std::vector<char>& replaced,
                                                     size_t again,
                                                     size_t first,
                                                     ruvoTextRowFile& file)
{
  // The lines of the two rows: the file is read once more (only here).
  int lines[2] = { 0, 0 };
  auto onRow = [&](size_t r, const double*, size_t, int line, Failure&) {
    if (r == first) {
      lines[0] = line;
    }
    if (r == again) {
      lines[1] = line;
    }
    return true;
  };
  size_t rows = 0, columns = 0;
  ruvoTextRowFile::Error error;
  file.Read(onRow, rows, columns, error);

  double* xyz = static_cast<double*>(points->GetVoidPointer(0));
  int* id = ids->GetPointer(0);
  const int number = id[again];
  size_t kept = 0;
  for (size_t i = 0; i < replaced.size(); ++i) {
    if (replaced[i]) {
      continue;
    }
    std::copy(xyz + 3 * i, xyz + 3 * i + 3, xyz + 3 * kept);
    id[kept++] = id[i];
  }
  const size_t left = replaced.size() - kept;
  points->SetNumberOfPoints(static_cast<vtkIdType>(kept));
  ids->SetNumberOfValues(static_cast<vtkIdType>(kept));
  points->Modified();
  ruvoLogWarning(
    kSource,
    330,
    (Location(m_NodesFileName, lines[1]) + ": node number " + std::to_string(number) +
     " is defined again (first at line " + std::to_string(lines[0]) + "); the last definition" +
     (left == 1 ? std::string(" is used")
                : " of each node number is used (" + std::to_string(left) + " rows left out)"))
      .c_str());
}

int ruvoVMEMeshAnsysTextImporter::CheckElementIds(const int* ids, size_t cells)
{
  // Ids that rise (nearly every file) cannot repeat.
  std::atomic<bool> rising{ true };
  ruvoThreads::For(cells, 1 << 16, [&](size_t begin, size_t end) {
    for (size_t c = std::max<size_t>(begin, 1); c < end && rising.load(); ++c) {
      if (ids[c] <= ids[c - 1]) {
        rising = false;
      }
    }
  });
  if (rising.load()) {
    return 0;
  }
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
  file.EachLine([&](const char* begin, const char* end) {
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
    auto onRow = [](size_t, const double*, size_t, int, Failure&) { return true; };
    ReadRows(file, onRow, rows, columns);
    m_ElementKind = UNSUPPORTED_ELEMENT;
    m_CellType = -1;
    m_ElementOrder = NO_ORDER;
    return -1;
  }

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
  const int corners = m_DroppedMidsideNodes ? CornerCount(nodes) : nodes;
  for (int k = 0; k < nodes; ++k) {
    const double value = row[first + k];
    if (value == 0.0 && k >= corners) {
      // Placed by PlaceDroppedNodes once every cell is read.
      cell[k] = -1;
      ++m_DroppedNodes;
      continue;
    }
    int nodeId = 0;
    const int point = ToInt(value, nodeId) ? LookupNode(nodeId) : -1;
    if (point < 0) {
      char number[64];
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

int ruvoVMEMeshAnsysTextImporter::ParseElementsFile(vtkUnstructuredGrid* grid)
{
  if (m_ElementsFileName.empty()) {
    ruvoLogMessage("Elements filename not specified!");
    return -1;
  }
  m_FirstNodeColumn = m_MaterialsMissing ? 1 : 2;
  std::vector<std::unique_ptr<ruvoTextRowFile>> rowFiles;
  rowFiles.push_back(std::make_unique<ruvoTextRowFile>(m_ElementsFileName));
  ruvoTextRowFile& file = *rowFiles.front();
  bool refused = false;
  int kind = DetectElementType(file, refused);
  if (kind == -1 || kind == UNSUPPORTED_ELEMENT) {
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

int ruvoVMEMeshAnsysTextImporter::PlaceDroppedNodes(vtkUnstructuredGrid* grid,
                                                    vtkIdType* conn,
                                                    const vtkIdType* offset,
                                                    size_t cells,
                                                    const int* elementIds)
{
  if (m_DroppedNodes == 0) {
    return 0;
  }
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
  int64_t next = 1;
  for (vtkIdType p = 0; p < ids->GetNumberOfValues(); ++p) {
    next = std::max<int64_t>(next, static_cast<int64_t>(ids->GetValue(p)) + 1);
  }
  const vtkIdType existing = points->GetNumberOfPoints();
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
      const vtkIdType a = conn[begin + edges[k - corners][0]];
      const vtkIdType b = conn[begin + edges[k - corners][1]];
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
      ids->InsertNextValue(static_cast<int>(next++));
      made.emplace(key, point);
    }
  }
  vtkNew<vtkUnsignedCharArray> dropped;
  dropped->SetName(DroppedNodesArrayName());
  dropped->SetNumberOfValues(points->GetNumberOfPoints());
  for (vtkIdType p = 0; p < points->GetNumberOfPoints(); ++p) {
    dropped->SetValue(p, p < existing ? 0 : 1);
  }
  grid->GetPointData()->AddArray(dropped);
  points->Modified();
  return 0;
}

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

void ruvoVMEMeshAnsysTextImporter::SetElementsFiles(std::vector<ElementsFile> files,
                                                    std::vector<unsigned char> order)
{
  m_ElementsFiles = std::move(files);
  m_ElementFileOrder = std::move(order);
  m_ElementsFileName = m_ElementsFiles.empty() ? std::string() : m_ElementsFiles.front().FileName;
}

int ruvoVMEMeshAnsysTextImporter::ParseElementsFiles(vtkUnstructuredGrid* grid)
{
  const std::vector<ElementsFile>& files = m_ElementsFiles;
  const std::vector<unsigned char>& order = m_ElementFileOrder;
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

int ruvoVMEMeshAnsysTextImporter::ReadElementsFiles(
  vtkUnstructuredGrid* grid,
  const std::vector<ElementsFile>& files,
  const std::vector<unsigned char>& order,
  std::vector<std::unique_ptr<ruvoTextRowFile>>& rowFiles,
  bool detected)
{
  const int first = m_FirstNodeColumn;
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
    rowFiles[f].reset();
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

  if (PlaceDroppedNodes(
        grid, connectivity->GetPointer(0), offsets->GetPointer(0), cells, ids->GetPointer(0)) !=
      0) {
    return -1;
  }
  vtkNew<vtkCellArray> cellArray;
  cellArray->SetData(offsets, connectivity);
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
  grid->GetCellData()->AddArray(ids);
  if (withMaterials) {
    grid->GetCellData()->AddArray(materials);
  }
  return 0;
}

int ruvoVMEMeshAnsysTextImporter::ParseMaterialsFile(vtkUnstructuredGrid* grid,
                                                     const std::string& fileName)
{
  if (fileName.empty()) {
    ruvoLogMessage("Materials filename not specified!");
    return -1;
  }
  Table table;
  if (ReadMatrix(table, fileName, 4, &m_MaterialLines) != 0) {
    ruvoLogError(
      kSource, 470, ("Wrong Materials file!\nCannot read matrix, File:" + fileName).c_str());
    return -1;
  }
  if (table.Columns != 4) {
    ruvoLogMessage("Wrong Materials file!\nWrong column number, File:%s", fileName.c_str());
    return -1;
  }
  if (table.Rows == 0) {
    ruvoLogMessage("Wrong Materials file!\nNo entries found, File:%s", fileName.c_str());
    return -1;
  }

  static const char* const names[4] = { "material_id", "EX", "NUXY", "DENS" };
  const int rows = static_cast<int>(table.Rows);
  vtkNew<vtkFieldData> fieldData;
  for (int c = 0; c < 4; ++c) {
    vtkNew<vtkDoubleArray> column;
    column->SetName(names[c]);
    column->SetNumberOfValues(rows);
    bool allZero = true;
    for (int r = 0; r < rows; ++r) {
      const double value = table.At(static_cast<size_t>(r), static_cast<size_t>(c));
      column->SetValue(r, value);
      allZero = allZero && value == 0.0;
    }
    // A property column of zeros only is left out; the ids always stay (a
    // single material may well be number 0).
    if (c == 0 || !allZero) {
      fieldData->AddArray(column);
    }
  }
  grid->SetFieldData(fieldData);
  return 0;
}

const std::string& ruvoVMEMeshAnsysTextImporter::CellFileName(vtkIdType cell) const
{
  if (!m_ElementFileOrder.empty() && cell >= 0 &&
      cell < static_cast<vtkIdType>(m_ElementFileOrder.size()) &&
      m_ElementFileOrder[cell] < m_ElementsFiles.size()) {
    return m_ElementsFiles[m_ElementFileOrder[cell]].FileName;
  }
  return m_ElementsFileName;
}

int ruvoVMEMeshAnsysTextImporter::FEMDataToCellData(vtkUnstructuredGrid* input,
                                                    vtkUnstructuredGrid* output)
{
  if (!input || !output) {
    return -1;
  }
  vtkIntArray* material = vtkIntArray::SafeDownCast(input->GetCellData()->GetArray("Material"));
  if (!material) {
    ruvoLogError(kSource, 517, "material cell data not found!");
    return -1;
  }
  vtkFieldData* fieldData = input->GetFieldData();
  if (!fieldData || fieldData->GetNumberOfArrays() == 0) {
    ruvoLogError(kSource, 523, "field data not found!");
    return -1;
  }
  vtkDoubleArray* ids = vtkDoubleArray::SafeDownCast(fieldData->GetArray("material_id"));
  if (!ids) {
    ruvoLogError(kSource, 529, "materials_id field data data not found!");
    return -1;
  }

  std::unordered_map<int, vtkIdType> rowOf;
  for (vtkIdType r = 0; r < ids->GetNumberOfValues(); ++r) {
    int id = 0;
    if (!ToInt(ids->GetValue(r), id)) {
      ruvoLogError(kSource,
                   539,
                   (Location(m_MaterialsFileName,
                             r < static_cast<vtkIdType>(m_MaterialLines.size())
                               ? m_MaterialLines[static_cast<size_t>(r)]
                               : static_cast<int>(r) + 1) +
                    ": the material id is out of range.")
                     .c_str());
      return -1;
    }
    rowOf[id] = r; // a later row with the same id wins
  }

  // The same lookup as a table when the ids are few and close together.
  std::vector<vtkIdType> rowTable;
  int64_t firstId = 0;
  if (!rowOf.empty()) {
    int64_t low = rowOf.begin()->first, high = low;
    for (const auto& entry : rowOf) {
      low = std::min<int64_t>(low, entry.first);
      high = std::max<int64_t>(high, entry.first);
    }
    if (high - low < (1 << 20)) {
      firstId = low;
      rowTable.assign(static_cast<size_t>(high - low + 1), -1);
      for (const auto& entry : rowOf) {
        rowTable[static_cast<size_t>(entry.first - low)] = entry.second;
      }
    }
  }
  auto rowOfMaterial = [&](int id) -> vtkIdType {
    if (!rowTable.empty()) {
      const int64_t k = static_cast<int64_t>(id) - firstId;
      return k >= 0 && k < static_cast<int64_t>(rowTable.size()) ? rowTable[k] : -1;
    }
    const auto it = rowOf.find(id);
    return it == rowOf.end() ? -1 : it->second;
  };

  const vtkIdType cells = input->GetNumberOfCells();
  std::vector<vtkIdType> cellRow;
  cellRow.reserve(static_cast<size_t>(cells));
  ruvoAdviseHugePages(cellRow.data(), static_cast<size_t>(cells) * sizeof(vtkIdType));
  cellRow.resize(static_cast<size_t>(cells));
  vtkIntArray* elementIds = vtkIntArray::SafeDownCast(input->GetCellData()->GetArray("Id"));
  const int* materialValues = material->GetPointer(0);
  for (vtkIdType c = 0; c < cells; ++c) {
    const vtkIdType row = rowOfMaterial(materialValues[c]);
    if (row < 0) {
      const std::string element =
        elementIds ? std::to_string(elementIds->GetValue(c)) : std::to_string(c);
      ruvoLogError(
        kSource,
        556,
        (Location(CellFileName(c),
                  c < static_cast<vtkIdType>(m_ElementLines.Size()) ? m_ElementLines[c]
                                                                    : static_cast<int>(c) + 1) +
         ": element " + element + " has material " + std::to_string(material->GetValue(c)) +
         ", which the materials file " + m_MaterialsFileName + " does not define.")
          .c_str());
      return -1;
    }
    cellRow[c] = row;
  }

  // The read grid is not used afterwards: its arrays are shared.
  output->ShallowCopy(input);
  for (int a = 0; a < fieldData->GetNumberOfArrays(); ++a) {
    vtkDoubleArray* property = vtkDoubleArray::SafeDownCast(fieldData->GetArray(a));
    if (!property || !property->GetName() || std::string(property->GetName()) == "material_id") {
      continue;
    }
    vtkNew<vtkDoubleArray> values;
    values->SetName(property->GetName());
    values->SetNumberOfValues(cells);
    double* out = values->GetPointer(0);
    ruvoAdviseHugePages(out, static_cast<size_t>(cells) * sizeof(double));
    const double* in = property->GetPointer(0);
    for (vtkIdType c = 0; c < cells; ++c) {
      out[c] = in[cellRow[c]];
    }
    output->GetCellData()->AddArray(values);
  }
  return 0;
}
