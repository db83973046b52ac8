#ifndef ruvoVMEMeshAnsysTextExporter_h
#define ruvoVMEMeshAnsysTextExporter_h

#include <cstdint>
#include <string>

class vtkFieldData;
class vtkMatrix4x4;
class vtkUnstructuredGrid;

// Writes one unstructured grid as the generic text mesh: a nodes file (id,
// x, y, z), an elements file (id, card number unless m_NoMaterials, node
// ids) and a materials file (a header line, then card number, EX, NUXY,
// DENS per card). Numbers are written in the C locale as the shortest text
// that reads back to the same double. Each file is written to a temporary
// file beside it and renamed into place when complete (through
// ruvoTemporaryPaths::RenameIntoPlace, which a caller may hold). Made for one write;
// the grid, the card table, the card index and the matrix are not owned.
class ruvoVMEMeshAnsysTextExporter
{
public:
  ruvoVMEMeshAnsysTextExporter();
  ~ruvoVMEMeshAnsysTextExporter();

  // Nodes, then elements, then (unless m_NoMaterials) materials: 0, or 1
  // when the nodes or elements file cannot be written or the elements do
  // not all have the first element's node count (nothing is written then).
  int Write();
  int WriteNodesFile();
  int WriteElementsFile();
  // A materials file that cannot be written is logged; the result stays 0.
  void WriteMaterialsFile();

  // Why the last file could not be written, naming it, in the system's
  // words where there are some ("Cannot write n.txt: Is a directory"), or
  // why the mesh was refused; empty while every file was written, the
  // materials file included.
  const std::string& GetWriteError() const { return m_WriteError; }

  // The three output paths (null empties them).
  void SetNodesFileName(const char* name) { m_NodesFileName = name ? name : ""; }
  void SetElementsFileName(const char* name) { m_ElementsFileName = name ? name : ""; }
  void SetMaterialsFileName(const char* name) { m_MaterialsFileName = name ? name : ""; }
  const char* GetNodesFileName() const { return m_NodesFileName.c_str(); }
  const char* GetElementsFileName() const { return m_ElementsFileName.c_str(); }
  const char* GetMaterialsFileName() const { return m_MaterialsFileName.c_str(); }

  // What is written: the grid, the card table, the card number of every
  // element, 1 for no materials, 1 to move the nodes by the matrix.
  void SetInput(vtkUnstructuredGrid* grid) { m_Grid = grid; }
  void SetMaterialsFieldData(vtkFieldData* table) { m_MaterialsFieldData = table; }
  void SetMaterialIndices(int64_t* indices) { m_MaterialIndices = indices; }
  void SetNoMaterials(int on) { m_NoMaterials = on; }
  void SetApplyMatrix(int on) { m_ApplyMatrix = on; }
  void SetMatrix(vtkMatrix4x4* matrix) { m_Matrix = matrix; }

  ruvoVMEMeshAnsysTextExporter(const ruvoVMEMeshAnsysTextExporter&) = delete;
  ruvoVMEMeshAnsysTextExporter& operator=(const ruvoVMEMeshAnsysTextExporter&) = delete;

private:
  vtkFieldData* m_MaterialsFieldData = nullptr;
  int64_t* m_MaterialIndices = nullptr;
  int m_NoMaterials = 0;
  std::string m_NodesFileName = "NLIST.txt";
  std::string m_ElementsFileName = "ELIST.txt";
  std::string m_MaterialsFileName = "MPLIST.txt";
  std::string m_WriteError;
  vtkUnstructuredGrid* m_Grid = nullptr;
  int m_ApplyMatrix = 0;
  vtkMatrix4x4* m_Matrix = nullptr;
};

#endif
