#ifndef ruvoOpImporterMesh_h
#define ruvoOpImporterMesh_h

#include "ruvoIds.h"
#include "ruvoOp.h"
#include "ruvoString.h"

class ruvoEventBase;
class ruvoVMEMesh;

// Import operation of the generic text mesh: a nodes file, an elements file
// and, when asked for, a materials file, read with
// ruvoVMEMeshAnsysTextImporter into one ruvoVMEMesh named after the nodes
// file. The mesh becomes the operation's output, which OpDo attaches under
// the input node. The operation holds one reference to the mesh and
// releases it when destroyed; the attached mesh lives on in the tree.
class ruvoOpImporterMesh : public ruvoOp
{
public:
  ruvoObjectMacro(ruvoOpImporterMesh, ruvoOp);

  // Widget ids of the panel.
  enum MESH_IMPORTER_ID
  {
    ID_FIRST = MINID,
    ID_IMPORT_MATERIALS,
    ID_NODES_FILE,
    ID_ELEMENTS_FILE,
    ID_MATERIALS_FILE
  };

  explicit ruvoOpImporterMesh(const char* label = "MeshImporter");
  ~ruvoOpImporterMesh() override;

  // OK (4) imports and stops with OP_RUN_OK on success; Cancel (16) stops
  // with OP_RUN_CANCEL; the panel's fields update the OK and materials
  // field states; other events go to the listener.
  void OnEvent(ruvoEventBase* event) override;
  ruvoOp* Copy() override;
  // Builds the panel and shows it.
  void OpRun() override;

  // File names (null empties them) and the materials switch (1: read the
  // materials file).
  void SetNodesFileName(const char* name) { m_NodesFileName = name ? name : ""; }
  void SetElementsFileName(const char* name) { m_ElementsFileName = name ? name : ""; }
  void SetMaterialsFileName(const char* name) { m_MaterialsFileName = name ? name : ""; }
  const char* GetNodesFileName() const { return m_NodesFileName.GetCStr(); }
  const char* GetElementsFileName() const { return m_ElementsFileName.GetCStr(); }
  const char* GetMaterialsFileName() const { return m_MaterialsFileName.GetCStr(); }
  void SetImportMaterials(int importMaterials) { m_ImportMaterials = importMaterials; }
  int GetImportMaterials() const { return m_ImportMaterials; }

  // Reads the files; 0 success (the mesh is the output), 1 failure.
  int Import();

  // The mesh name for a nodes file name: the base name cut at "_NODES",
  // "NODES" (searched upper-cased, not at position 0) or the first ".".
  static ruvoString MeshNameFromNodesFileName(const char* nodesFileName);

  // Builds the panel (m_Gui) without showing it.
  void CreateGui();
  // Enables the materials field and the OK button from the current values.
  void UpdateGuiState();

protected:
  ruvoString m_NodesFileName;
  ruvoString m_ElementsFileName;
  ruvoString m_MaterialsFileName;
  int m_ImportMaterials = 1;
  ruvoVMEMesh* m_ImportedMesh = nullptr;
};

#endif
