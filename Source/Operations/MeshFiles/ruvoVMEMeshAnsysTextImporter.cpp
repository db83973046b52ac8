/*
 * Reads text files of nodes, elements and optionally materials into one VTK grid and hands it to a
 * ruvoVMEMesh. Read drives the steps on a local grid: the nodes step builds the index from node id
 * to point that LookupNode answers from, and the elements are parsed after it. The materials table
 * is stored as field data, which FEMDataToCellData then joins with each cell's material number
 * into one property array per column. The mesh is created or changed only after every parse step
 * has succeeded. File lines are kept beside the rows so that errors found later can still name
 * them.
 */
#include "ruvoVMEMeshAnsysTextImporter.h"

#include "ruvoAnsysTextRows.h"

#include "ruvoHugePages.h"
#include "ruvoLog.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTextRowFile.h"
#include "ruvoVMEMesh.h"

#include <vtkCellData.h>
#include <vtkDoubleArray.h>
#include <vtkFieldData.h>
#include <vtkIntArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

using namespace ruvoAnsysTextRows;

ruvoVMEMeshAnsysTextImporter::ruvoVMEMeshAnsysTextImporter() = default;

ruvoVMEMeshAnsysTextImporter::~ruvoVMEMeshAnsysTextImporter()
{
  // Gives back the reference taken with Register in Read.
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
  // The count belongs to one read, so an importer used again starts from zero.
  m_DroppedNodes = 0;

  // Nodes come first because the index built here is what turns the node ids of the elements into
  // point indices.
  if (ParseNodesFile(readGrid) != 0) {
    return 1;
  }
  // A list given through SetElementsFiles takes precedence. SetElementsFileName empties that list,
  // so the form set last is the one read.
  if ((m_ElementsFiles.empty() ? ParseElementsFile(readGrid) : ParseElementsFiles(readGrid)) != 0) {
    return 1;
  }
  if (!m_MaterialsMissing && ParseMaterialsFile(readGrid, m_MaterialsFileName) != 0) {
    return 1;
  }

  vtkSmartPointer<vtkUnstructuredGrid> result;
  if (m_MaterialsMissing) {
    ruvoLogMessage("Materials file not found! Not building attribute data from materials info...");
    // Without materials there is nothing to join, and the grid just read is the result itself.
    result = readGrid.GetPointer();
  } else {
    ruvoLogMessage("Materials file found. Building mesh attribute data from materials info...");
    result = vtkSmartPointer<vtkUnstructuredGrid>::New();
    if (FEMDataToCellData(readGrid, result) != 0) {
      return 1;
    }
  }

  // The mesh is made once and then reused, so a pointer taken from GetMesh still names the
  // importer's mesh after a further Read, now with new data.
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

// Works in two passes: Count gives the room to allocate, then ReadRows fills it. It succeeds even
// when the rows are not `width` wide, but Values is then empty, so callers must check Columns
// before using At.
int ruvoVMEMeshAnsysTextImporter::ReadMatrix(Table& table,
                                             const std::string& fileName,
                                             size_t width,
                                             std::vector<int>* rowLines)
{
  ruvoTextRowFile file(fileName);
  size_t room = 0;
  file.Count(room); // a file that cannot be opened fails the read below
  // Sized by the lines counted and cut to the rows really read afterwards. With 5 lines, one of
  // them a header, and width 4, it holds 20 values at first and 16 at the end.
  std::vector<double> values(room * width);
  if (rowLines) {
    rowLines->assign(room, 0);
  }
  auto onRow = [&](size_t r, const double* row, size_t columns, int line, Failure&) {
    // A row is stored only when it fits its slot exactly; a wider one would run into the next row.
    // Each call writes only to the slot of its own row r, so the order of calls does not matter.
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
  // A filled table means the ids were compact. With offset 100 and 50 entries, id 120 reads entry
  // 20, while id 150 falls outside and gives -1, the same answer as for a gap in the table.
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
  // Room for one point per line, cut down once the number of data rows is known.
  points->SetNumberOfPoints(static_cast<vtkIdType>(lines));
  // The raw pointers are good only until the arrays are resized below; the row callback is their
  // only user.
  double* xyz = static_cast<double*>(points->GetVoidPointer(0));
  ruvoAdviseHugePages(xyz, lines * 3 * sizeof(double));
  vtkNew<vtkIntArray> ids;
  ids->SetName("Id");
  ids->SetNumberOfValues(static_cast<vtkIdType>(lines));
  int* idValues = ids->GetPointer(0);
  ruvoAdviseHugePages(idValues, lines * sizeof(int));
  auto onRow = [&](size_t i, const double* row, size_t columns, int line, Failure& failure) {
    // Columns after the fourth are ignored.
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
    // Each row writes only to the places of its own index i, so rows can arrive in any order
    // without a lock.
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
  // The coordinates were written through a raw pointer, which VTK does not notice by itself.
  points->Modified();
  // 64-bit, so that the span computed below cannot overflow when the ids reach both ends of the
  // int range.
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
  // Runs a second time when repeated rows were dropped. minId and maxId still hold then, because
  // every dropped row has a later row with the same id that stays.
  auto buildIndex = [&](int count) {
    m_NodeIndexTable.clear();
    m_NodeIndexMap.clear();
    const int* id = ids->GetPointer(0);
    // A slot of 0 or more means the id was seen before. For ids 5, 7, 5, 5, row 2 marks row 0 and
    // sets again = 2 and first = 0; row 3 then marks row 2 and is the one the index keeps.
    auto take = [&](int& slot, int i) {
      if (slot >= 0 && m_CheckRepeatedIds) {
        // An empty vector doubles as "no repeat so far", so only the first repeat is recorded for
        // the warning.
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
    // The table may have up to four entries per node plus 1024. For 1000 nodes the limit is 5024,
    // so ids 1 to 5000 use the table and ids spread up to 1000000 use the hash map.
    if (count > 0 && span <= 4 * static_cast<int64_t>(count) + 1024) {
      m_NodeIdOffset = minId;
      m_NodeIndexTable.assign(static_cast<size_t>(span), -1);
      for (int i = 0; i < count; ++i) {
        take(m_NodeIndexTable[id[i] - minId], i);
      }
    } else {
      m_NodeIndexMap.reserve(count);
      for (int i = 0; i < count; ++i) {
        // A new id starts at -1, like a blank table entry, so take treats both forms alike.
        take(m_NodeIndexMap.try_emplace(id[i], -1).first->second, i);
      }
    }
  };
  buildIndex(rows);
  // Filled only when m_CheckRepeatedIds is set and an id really occurs twice.
  if (!replaced.empty()) {
    DropReplacedNodes(points, ids, replaced, again, first, file);
    replaced.clear();
    // Dropping rows shifts the points behind them, so the indices from the first run no longer
    // fit.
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
  // The result is not checked, as this read only supplies the two line numbers for the warning.
  file.Read(onRow, rows, columns, error);

  double* xyz = static_cast<double*>(points->GetVoidPointer(0));
  int* id = ids->GetPointer(0);
  // Taken before the loop below moves rows, after which this place may hold another node's id.
  const int number = id[again];
  size_t kept = 0;
  for (size_t i = 0; i < replaced.size(); ++i) {
    if (replaced[i]) {
      continue;
    }
    // Closes the gaps in place. kept never exceeds i, so no row still to be read is overwritten.
    // With flags 1, 0, 1, 0, rows 1 and 3 move to 0 and 1, and two rows are left out.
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
  // Must come before the first use of At, because ReadMatrix keeps no values for any other width.
  if (table.Columns != 4) {
    ruvoLogMessage("Wrong Materials file!\nWrong column number, File:%s", fileName.c_str());
    return -1;
  }
  if (table.Rows == 0) {
    ruvoLogMessage("Wrong Materials file!\nNo entries found, File:%s", fileName.c_str());
    return -1;
  }

  // FEMDataToCellData finds the id column by the first name; the others become the names of the
  // cell arrays.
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

// Names the file for messages about a cell. When either index is out of range, the single elements
// file name is returned instead of reading past a vector.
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
  // The cast insists on an int array, since the values are read through an int pointer below.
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

  // Maps a material id to its row in the table, so that each cell needs one lookup and not a
  // search.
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
    // The map has no order, so the lowest and highest id need a full pass. In 64 bits their
    // difference cannot overflow.
    int64_t low = rowOf.begin()->first, high = low;
    for (const auto& entry : rowOf) {
      low = std::min<int64_t>(low, entry.first);
      high = std::max<int64_t>(high, entry.first);
    }
    // Limits the table to 1048576 entries. Ids 10, 12 and 15 give firstId 10 and six entries, with
    // id 12 at entry 2 and -1 in the gaps.
    if (high - low < (1 << 20)) {
      firstId = low;
      rowTable.assign(static_cast<size_t>(high - low + 1), -1);
      for (const auto& entry : rowOf) {
        rowTable[static_cast<size_t>(entry.first - low)] = entry.second;
      }
    }
  }
  // Gives -1 for an id the materials file does not define, whichever form of the lookup is in use.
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
  // The memory is reserved but not yet written here; the resize that follows is the first to touch
  // it, so the advice comes before that.
  ruvoAdviseHugePages(cellRow.data(), static_cast<size_t>(cells) * sizeof(vtkIdType));
  cellRow.resize(static_cast<size_t>(cells));
  vtkIntArray* elementIds = vtkIntArray::SafeDownCast(input->GetCellData()->GetArray("Id"));
  const int* materialValues = material->GetPointer(0);
  // Every cell is resolved before output is changed, so an undefined material leaves output as it
  // was.
  for (vtkIdType c = 0; c < cells; ++c) {
    const vtkIdType row = rowOfMaterial(materialValues[c]);
    if (row < 0) {
      // Names the element by its id from the file, or by its cell index when there is no "Id"
      // array.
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
    // The id column is skipped, since each cell already carries its number in "Material".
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
      // Copies the property of the cell's material. With ids 1 and 2 in rows 0 and 1 and EX values
      // 210000 and 70000, cells of material 2, 1, 2 have rows 1, 0, 1 and get 70000, 210000,
      // 70000.
      out[c] = in[cellRow[c]];
    }
    output->GetCellData()->AddArray(values);
  }
  return 0;
}
