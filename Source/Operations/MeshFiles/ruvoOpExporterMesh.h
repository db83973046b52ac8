#ifndef ruvoOpExporterMesh_h
#define ruvoOpExporterMesh_h

#include "ruvoOpExporterFEMCommon.h"
#include "ruvoString.h"

#include <string>

class ruvoVME;

// Writes a mapped mesh as the generic three-file text form (nodes;
// elements; materials, one row per material card) through
// ruvoVMEMeshAnsysTextExporter. A mesh without the cell array "EX" gets no
// materials file and no material column. Values keep full double precision.
class ruvoOpExporterMesh : public ruvoOpExporterFEMCommon
{
public:
  ruvoObjectMacro(ruvoOpExporterMesh, ruvoOpExporterFEMCommon);

  explicit ruvoOpExporterMesh(const char* label = "MeshExporter");
  ~ruvoOpExporterMesh() override;

  // A new generic writer with the same label and default settings.
  ruvoOp* Copy() override;
  // Builds and shows the writers' panel (no progress steps).
  void OpRun() override;
  // True when the node's output is a ruvoVMEOutputMesh.
  bool Accept(ruvoVME* node) override;
  // Save dialog, then the three names made from the chosen path, then Write.
  void ChooseFileAndWrite() override;

  // Writes the files: 0 on success, 1 when the nodes or elements file
  // cannot be written, the elements do not share one node count, or a card
  // cannot be (BuildMaterials; outside text mode an information box says
  // so).
  int Write();

  // Output paths (null empties them).
  void SetFileNodes(const char* name) { m_FileNodes = name ? name : ""; }
  void SetFileElements(const char* name) { m_FileElements = name ? name : ""; }
  void SetFileMaterials(const char* name) { m_FileMaterials = name ? name : ""; }
  const char* GetFileNodes() const { return m_FileNodes.GetCStr(); }
  const char* GetFileElements() const { return m_FileElements.GetCStr(); }
  const char* GetFileMaterials() const { return m_FileMaterials.GetCStr(); }

  // The three names for a chosen path: base + "_NODES." + extension, and so
  // on, split at the path's last "." (no "." leaves an empty base).
  static void MakeFileNames(const char* chosen,
                            ruvoString& nodes,
                            ruvoString& elements,
                            ruvoString& materials);

  // The three output paths; set directly by the console run or through the
  // setters.
  ruvoString m_FileNodes;
  ruvoString m_FileElements;
  ruvoString m_FileMaterials;

protected:
  // The save dialog's initial name and the path chosen there.
  std::string m_DefaultFileName;
  ruvoString m_ChosenFile;
};

#endif
