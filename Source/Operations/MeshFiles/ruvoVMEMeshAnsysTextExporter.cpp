/*
 * Writes an unstructured grid as text files of nodes, elements and, if wanted, materials. Write
 * first compares the node counts of the cells, then runs the three steps in that order and stops
 * when the nodes or elements step fails. Those two steps format their rows in blocks and hand each
 * block to a ReplacingFile, which normally collects the text in a temporary file and moves it to
 * the target on Commit. Both take node numbers from the same NodeIds lookup, so the connectivity
 * agrees with the node rows. The reason for a failure is left in m_WriteError.
 */
#include "ruvoVMEMeshAnsysTextExporter.h"

#include "ruvoLog.h"
#include "ruvoOpExporterTextBlocks.h"
#include "ruvoRecordingFile.h"
#include "ruvoTemporaryPaths.h"
#include "ruvoUtilities.h"
#include "ruvoVMEMesh.h"

#include <vtkCell.h>
#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkFieldData.h>
#include <vtkIdList.h>
#include <vtkIntArray.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkTransform.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kSource = "Source\\Operations\\ruvoVMEMeshAnsysTextExporter";

// Appends the shortest text that reads back to `value` (C locale).
void AppendDouble(std::string& out, double value)
{
  char buffer[64];
  // Without a format argument, to_chars picks the shorter of fixed and scientific notation: 0.1
  // gives "0.1" and 1e300 gives "1e+300". The longest such text is far below 64 characters, so the
  // result's error code needs no check.
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  out.append(buffer, result.ptr);
}

void AppendInt(std::string& out, long long value)
{
  char buffer[32];
  // A 64-bit integer takes at most 20 characters with its sign. No terminating NUL is written, so
  // the end of the text comes from result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  out.append(buffer, result.ptr);
}

// A file written beside its target and renamed over it once complete, so a
// failed write never leaves a truncated file at the target path.
class ReplacingFile
{
public:
  // Covers every early return between Open and Commit: the stream is closed and the temporary file
  // removed. After Commit there is nothing left to discard.
  ~ReplacingFile() { Discard(); }

  // Opens a private temporary file in the target's folder. When that is not
  // possible the target itself is tried through the retrying open, which
  // reports the failure (box or console block).
  bool Open(const std::string& path)
  {
    if (path.empty()) {
      return false;
    }
    m_Path = path;
    // MakeFile gets this template as a writable buffer, and m_Temp is afterwards used as the
    // file's real name. Staying beside the target keeps the later rename within one folder.
    m_Temp = path + ".tmpXXXXXX";
    const int fd = ruvoTemporaryPaths::MakeFile(m_Temp.data(), 0666);
    // errno is saved at once, because the calls that follow may change it.
    m_Errno = fd < 0 ? errno : 0;
    if (fd >= 0) {
      m_File = ruvoOpenRecordingFile(fd, &m_Errno);
      // The descriptor still belongs to this method when no stream could be made from it, so it is
      // closed and the temporary file removed before the fallback.
      if (m_File == nullptr) {
        ::close(fd);
        std::remove(m_Temp.c_str());
        ruvoTemporaryPaths::Unregister(m_Temp);
      }
    }
    if (m_File == nullptr) {
      // An empty m_Temp marks that the target itself is being written: Commit then has nothing to
      // rename, and Discard deletes no file.
      m_Temp.clear();
      m_File = ruvoOpenFileWithRetry(path.c_str(), "w");
      m_Errno = m_File != nullptr ? 0 : m_Errno;
    }
    if (m_File != nullptr) {
      // setvbuf must come before the first write. With a 1 MiB buffer a full disk may show only
      // when the buffer is flushed, so a true result from Put is not final until Commit has
      // succeeded.
      std::setvbuf(m_File, nullptr, _IOFBF, 1 << 20);
    }
    return m_File != nullptr;
  }

  bool Put(const std::string& text)
  {
    if (m_File == nullptr || m_Failed) {
      return false;
    }
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), m_File) != text.size()) {
      // The flag is never cleared: after one short write, further blocks are refused and Commit
      // cannot succeed.
      m_Failed = true;
    }
    return !m_Failed;
  }

  // Flushes and puts the file in place; false (and nothing at the target
  // from this write) when anything failed.
  bool Commit()
  {
    if (m_File == nullptr) {
      return false;
    }
    // Cleared so that a value left by an earlier call is not taken for the error of the flush.
    errno = 0;
    bool ok = !m_Failed && std::fflush(m_File) == 0 && !std::ferror(m_File);
    const int flushErrno = errno;
    // fclose stands first in the expression so that the stream is closed even when ok is already
    // false. Its result counts too, since closing can still report a write error.
    ok = (std::fclose(m_File) == 0) && ok;
    m_File = nullptr;
    if (!ok && m_Errno == 0) {
      m_Errno = flushErrno;
    }
    if (m_Temp.empty()) {
      return ok;
    }
    if (ok) {
      // Runs only after the stream is closed, so the target name never points to text that is
      // still in the buffer.
      ok = ruvoTemporaryPaths::RenameIntoPlace(m_Temp, m_Path) == 0;
      m_Errno = ok ? 0 : errno;
    }
    if (!ok) {
      std::remove(m_Temp.c_str());
      ruvoTemporaryPaths::Unregister(m_Temp);
    }
    // With the name forgotten, the Discard in the destructor cannot touch the file just moved into
    // place.
    m_Temp.clear();
    return ok;
  }

  // Abandons an unfinished write. A target opened directly is closed but not deleted, as m_Temp is
  // empty then.
  void Discard()
  {
    if (m_File != nullptr) {
      std::fclose(m_File);
      m_File = nullptr;
      if (!m_Temp.empty()) {
        std::remove(m_Temp.c_str());
        ruvoTemporaryPaths::Unregister(m_Temp);
      }
    }
    m_Temp.clear();
  }

  // "Cannot write <path>", with the system's reason when there is one.
  std::string Failure(const std::string& path) const
  {
    return "Cannot write " + path +
           (m_Errno != 0 ? std::string(": ") + std::strerror(m_Errno) : "");
  }

private:
  std::string m_Path;
  std::string m_Temp;
  FILE* m_File = nullptr;
  bool m_Failed = false;
  // The first system error of this file (the stream's writes included).
  int m_Errno = 0;
};

// The caller must pass a valid cell index, so callers look at the number of cells before asking
// for cell 0.
vtkIdType CellSize(vtkUnstructuredGrid* grid, vtkIdType cell)
{
  vtkIdType count = 0;
  const vtkIdType* points = nullptr;
  grid->GetCellPoints(cell, count, points);
  return count;
}

// Node id of every point: the grid's "Id" / "id" integer array, else 1..P
// after logging `message`.
std::vector<int> NodeIds(vtkUnstructuredGrid* grid, const char* message)
{
  const vtkIdType count = grid->GetNumberOfPoints();
  std::vector<int> ids(static_cast<size_t>(count));
  vtkIntArray* array = ruvoVMEMesh::GetNodesIDArrayFromGrid(grid);
  // An array with fewer tuples than points counts as missing, since the loop would read past its
  // end.
  if (array != nullptr && array->GetNumberOfTuples() >= count) {
    for (vtkIdType i = 0; i < count; ++i) {
      // Takes the first component of each tuple: with 3 components, point 2 reads value 6.
      ids[i] = array->GetValue(i * array->GetNumberOfComponents());
    }
  } else {
    ruvoLogMessage("%s", message);
    for (vtkIdType i = 0; i < count; ++i) {
      ids[i] = static_cast<int>(i + 1);
    }
  }
  return ids;
}

} // namespace

ruvoVMEMeshAnsysTextExporter::ruvoVMEMeshAnsysTextExporter() = default;

ruvoVMEMeshAnsysTextExporter::~ruvoVMEMeshAnsysTextExporter() = default;

int ruvoVMEMeshAnsysTextExporter::Write()
{
  if (m_Grid == nullptr) {
    ruvoLogError(kSource, 120, "No mesh to write!");
    return 1;
  }
  // The elements file holds one node count: refuse before writing anything.
  const vtkIdType cells = m_Grid->GetNumberOfCells();
  // A grid without cells has no first element to compare with and passes the check.
  if (cells > 0) {
    const vtkIdType first = CellSize(m_Grid, 0);
    for (vtkIdType i = 1; i < cells; ++i) {
      // With cells of 8, 8 and 4 nodes the third is refused as "Element 3 has 4 nodes, the first
      // element 8". The number is the position counted from 1, not the grid's own element id.
      if (CellSize(m_Grid, i) != first) {
        std::string message = "Element ";
        AppendInt(message, i + 1);
        message += " has ";
        AppendInt(message, CellSize(m_Grid, i));
        message += " nodes, the first element ";
        AppendInt(message, first);
        message += ": elements of different node counts cannot be written in one elements file "
                   "(File: ";
        message += m_ElementsFileName + ")";
        ruvoLogError(kSource, 131, message.c_str());
        m_WriteError = message;
        return 1;
      }
    }
  }
  if (WriteNodesFile() == 1) {
    return 1;
  }
  // The nodes file is already in place here and stays there when the elements step fails.
  if (WriteElementsFile() == 1) {
    return 1;
  }
  if (m_NoMaterials == 0) {
    WriteMaterialsFile();
  }
  return 0;
}

int ruvoVMEMeshAnsysTextExporter::WriteNodesFile()
{
  if (m_Grid == nullptr) {
    return 1;
  }
  const std::vector<int> ids =
    NodeIds(m_Grid,
            "nodesID informations not found in vtk unstructured grid!    Temporary nodes id array "
            "will be created in order to export the data.");

  vtkNew<vtkTransform> transform;
  // The flag must be exactly 1 and a matrix must be set; otherwise the points are written as the
  // grid holds them.
  const bool apply = m_ApplyMatrix == 1 && m_Matrix != nullptr;
  if (apply) {
    vtkNew<vtkMatrix4x4> copy;
    copy->DeepCopy(m_Matrix);
    transform->SetMatrix(copy);
  }

  ReplacingFile file;
  if (!file.Open(m_NodesFileName)) {
    m_WriteError = file.Failure(m_NodesFileName);
    ruvoLogError(kSource, 170, ("Cannot Open: " + m_NodesFileName).c_str());
    return 1;
  }
  vtkPoints* points = m_Grid->GetPoints();
  const vtkIdType count = points != nullptr ? m_Grid->GetNumberOfPoints() : 0;
  // The transform is applied here, on one thread; the text in blocks.
  std::vector<double> moved;
  if (apply) {
    // Three doubles per point, so point 2 occupies values 6 to 8.
    moved.resize(3 * static_cast<size_t>(count));
    for (vtkIdType i = 0; i < count; ++i) {
      double* p = &moved[3 * static_cast<size_t>(i)];
      points->GetPoint(i, p);
      // TransformPoint may bring the transform's internal state up to date, which is why it is
      // kept out of the block formatting below.
      transform->TransformPoint(p, p);
    }
  }
  // Formats the half-open row range from begin to end. It only reads the shared data and appends
  // to the text it is given, so blocks do not depend on each other.
  auto format = [&](size_t begin, size_t end, std::string& text) {
    for (size_t i = begin; i < end; ++i) {
      double p[3];
      if (apply) {
        std::copy(&moved[3 * i], &moved[3 * i] + 3, p);
      } else {
        points->GetPoint(static_cast<vtkIdType>(i), p);
      }
      AppendInt(text, ids[i]);
      for (double c : p) {
        text += ' ';
        AppendDouble(text, c);
      }
      // Each row ends with a space before the line break: node 7 at (0, 1.5, 2) becomes "7 0 1.5 2
      // ".
      text += " \n";
    }
  };
  const bool written = ruvoOpExporterTextBlocks::WriteInOrder(
    static_cast<size_t>(count),
    format,
    [&file](const std::string& block) { return file.Put(block); },
    [](size_t, size_t) { return true; });
  // Commit is skipped when a block failed; the file's destructor then removes the temporary file.
  if (!written || !file.Commit()) {
    m_WriteError = file.Failure(m_NodesFileName);
    ruvoLogError(kSource, 190, m_WriteError.c_str());
    return 1;
  }
  return 0;
}

int ruvoVMEMeshAnsysTextExporter::WriteElementsFile()
{
  if (m_Grid == nullptr) {
    return 1;
  }
  const vtkIdType cells = m_Grid->GetNumberOfCells();
  const vtkIdType k = cells > 0 ? CellSize(m_Grid, 0) : 0;

  vtkIntArray* elementIds = ruvoVMEMesh::GetElementsIDArrayFromGrid(m_Grid);
  // A short id array is dropped as a whole, so a file never mixes stored ids with generated ones.
  if (elementIds != nullptr && elementIds->GetNumberOfTuples() < cells) {
    elementIds = nullptr;
  }
  if (elementIds == nullptr) {
    ruvoLogMessage("Id information not found in vtk unstructured grid!    Temporary elements id "
                   "array will be created in order to export the data.");
  }
  const std::vector<int> nodeIds =
    NodeIds(m_Grid,
            "nodesID informations not found in vtk unstructured grid!                  Temporary "
            "nodes id array will be created in order to export the data.");
  if (m_MaterialIndices == nullptr) {
    ruvoLogMessage("material informations not found in vtk unstructured grid!    Temporary "
                   "materials id array will be created in order to export the data.");
  }
  // The material column needs both conditions. Without it, a row goes from the element id straight
  // to the node ids.
  const bool withMaterials = m_NoMaterials == 0 && m_MaterialIndices != nullptr;

  ReplacingFile file;
  if (!file.Open(m_ElementsFileName)) {
    m_WriteError = file.Failure(m_ElementsFileName);
    ruvoLogError(kSource, 235, ("Cannot Open: " + m_ElementsFileName).c_str());
    return 1;
  }
  const vtkIdType points = m_Grid->GetNumberOfPoints();
  auto format = [&](size_t begin, size_t end, std::string& text) {
    // A list of its own for each call, so blocks do not share scratch storage.
    vtkNew<vtkIdList> cellPoints;
    for (size_t c = begin; c < end; ++c) {
      const vtkIdType i = static_cast<vtkIdType>(c);
      const int id = elementIds != nullptr
                       ? elementIds->GetValue(i * elementIds->GetNumberOfComponents())
                       : static_cast<int>(i + 1);
      AppendInt(text, id);
      text += ' ';
      if (withMaterials) {
        // Indexed by cell position: the caller's array must hold an entry for every cell, as its
        // length is not known here.
        AppendInt(text, static_cast<int32_t>(m_MaterialIndices[i]));
        text += ' ';
      }
      m_Grid->GetCellPoints(i, cellPoints);
      const vtkIdType n = std::min<vtkIdType>(k, cellPoints->GetNumberOfIds());
      for (vtkIdType j = 0; j < n; ++j) {
        const vtkIdType p = cellPoints->GetId(j);
        // Turns a point index into the node id used in the nodes file; an index outside the grid
        // is written as 0 instead of reading past nodeIds. Element 12 of material 3 gives a row
        // such as "12 3 5 6 7 8 ".
        AppendInt(text, (p >= 0 && p < points) ? nodeIds[p] : 0);
        text += ' ';
      }
      text += '\n';
    }
  };
  const bool written = ruvoOpExporterTextBlocks::WriteInOrder(
    static_cast<size_t>(cells),
    format,
    [&file](const std::string& block) { return file.Put(block); },
    [](size_t, size_t) { return true; });
  if (!written || !file.Commit()) {
    m_WriteError = file.Failure(m_ElementsFileName);
    ruvoLogError(kSource, 250, m_WriteError.c_str());
    return 1;
  }
  return 0;
}

void ruvoVMEMeshAnsysTextExporter::WriteMaterialsFile()
{
  if (m_MaterialsFieldData == nullptr) {
    ruvoLogMessage("Material Data not found");
    return;
  }
  static const char* const names[4] = { "material_id", "EX", "NUXY", "DENS" };
  static const char* const missing[4] = { "Material array not found",
                                          "Ex array not found",
                                          "NUxy array not found",
                                          "Density array not found" };
  vtkDataArray* arrays[4];
  for (int a = 0; a < 4; ++a) {
    // All four arrays are needed. A missing one ends the step before Open, so a file already at
    // the path is left as it was.
    arrays[a] = m_MaterialsFieldData->GetArray(names[a]);
    if (arrays[a] == nullptr) {
      ruvoLogMessage("%s", missing[a]);
      return;
    }
  }
  ReplacingFile file;
  if (!file.Open(m_MaterialsFileName)) {
    m_WriteError = file.Failure(m_MaterialsFileName);
    ruvoLogError(kSource, 280, m_WriteError.c_str());
    return;
  }
  std::string text = "MAT_N\tEx\tNUxy\tDens\n";
  const vtkIdType cards = arrays[0]->GetNumberOfTuples();
  for (vtkIdType k = 0; k < cards; ++k) {
    // The id may be stored as a double; the cast drops any fraction, so 3.0 is written as 3.
    AppendInt(text, static_cast<long long>(arrays[0]->GetComponent(k, 0)));
    for (int a = 1; a < 4; ++a) {
      text += '\t';
      // The id array sets the number of rows, and a shorter property array is filled up with 0:
      // with one EX value and two ids, the second row gets EX 0.
      AppendDouble(text, k < arrays[a]->GetNumberOfTuples() ? arrays[a]->GetComponent(k, 0) : 0.0);
    }
    text += '\n';
  }
  if (!file.Put(text) || !file.Commit()) {
    m_WriteError = file.Failure(m_MaterialsFileName);
    ruvoLogError(kSource, 295, m_WriteError.c_str());
  }
}
