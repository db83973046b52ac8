#ifndef ruvoOpImporterAnsysCommon_h
#define ruvoOpImporterAnsysCommon_h

#include "ruvoAnsysCommandParser.h"
#include "ruvoAnsysModel.h"
#include "ruvoOp.h"
#include "ruvoString.h"

#include <memory>
#include <string>
#include <vector>

class ruvoMeshReaderCache;

// Base of the Ansys mesh importers (CDB archives, input files). An import
// parses the file block by block into a private reader cache (all nodes,
// the elements of every part, the materials), then reads every part back
// through ruvoVMEMeshAnsysTextImporter and attaches one ruvoVMEMesh per part
// under the input node. A part is an element component of the file, or the
// whole file when it has none; meshes are named after the file's base name
// ("model") or "model-COMPONENT". The subclasses give the top-level line
// grammar (ParseAnsysFile) and the file-dialog wildcard. A component entry
// is one element number or, followed by a negated number, an inclusive
// range. The operation's output stays null; the input node owns the
// meshes. The cache folder is made for each import and removed afterwards.
//
// Elements are read by their number of nodes (4, 6, 8, 10, 20; a part may
// mix them); bricks with the repeated nodes of a prism, pyramid or
// tetrahedron come back as wedges, pyramids and tetrahedra (linear or
// quadratic). A midside node number 0 of a 10- or 20-node element is a
// dropped node: the reader puts a node at the middle of its edge (see
// ruvoVMEMeshAnsysTextImporter), and the Ansys writers write it as 0
// again; a dropped corner node is refused. An element of a type whose "ET"
// command names a 10- or 20-node solid (SOLID187, SOLID186, ...) may list
// fewer nodes: the trailing midside nodes it leaves out are dropped, as if
// given as 0; one that leaves out a corner node is refused. Elements of a
// type that an "ET" command declares as something other than a
// three-dimensional solid (plane, shell, beam, link, mass, surface, contact
// elements, ...) are skipped with one warning per type. A part left
// without a solid element (shells, contact elements, element numbers not in
// the file or in a block not read) is skipped with a warning; the import
// fails when no part is left. Elements whose material has no property
// lines take the defaults (EX 0, NUXY 0.3, DENS 0), as properties may come
// from tables or later input. A counted block holding more records than its
// header announces is refused with both counts. A node or element number
// defined again replaces its earlier definition, as in Ansys, with a
// warning naming both lines.
//
// Block data lines are read by the field widths of their Fortran format line
// when it can be understood, else in free format (fields apart by blanks,
// commas or the sign of the number that follows); every field of a data
// line, read or not, must be a number. Every number meant as an integer
// must be a whole number within int (node and element numbers from 1,
// material and type numbers from 0). Errors name the file and the line: a
// malformed data line, a number out of range, a block cut short or never
// closed, an element naming an undefined node, an element of a node count
// that is not read, a line holding a NUL byte (ruvoTextFileReaderHelper).
//
// The grammar's blocks and commands are parsed by the bases
// (ruvoAnsysBlockParser, ruvoAnsysCommandParser), the reader cache is
// written by ruvoAnsysPartWriter; the operation runs them and shows what
// failed once the import is over: in text mode one line "Error parsing
// input files!" for each failed part (or file), otherwise one box; a file
// that cannot be opened gives "Error parsing input files! File not found."
// (a line in text mode, a box otherwise).
class ruvoOpImporterAnsysCommon
  : public ruvoAnsysCommandParser
  , public ruvoOp
{
public:
  ruvoTypeMacro(ruvoOpImporterAnsysCommon, ruvoOp);

  using ElementRecord = ruvoAnsysModel::ElementRecord;
  using PartRecord = ruvoAnsysModel::PartRecord;
  using MaterialRecord = ruvoAnsysModel::MaterialRecord;

  explicit ruvoOpImporterAnsysCommon(const char* label = "MeshImporter");
  ~ruvoOpImporterAnsysCommon() override;

  // OK (4) imports and stops with OP_RUN_OK; Cancel (16) stops with
  // OP_RUN_CANCEL; everything else goes to the listener.
  void OnEvent(ruvoEventBase* event) override;
  // Asks for a file (no dialog in text mode); an existing one is imported.
  // Reports OP_RUN_OK, or OP_RUN_CANCEL when no file was chosen.
  void OpRun() override;

  // The file to import (null empties it).
  void SetFileName(const char* name);
  const char* GetFileName() const { return m_FileName.c_str(); }

  // Parses the file and attaches one mesh per part under the input node.
  // 0 on success; 1 when the cache cannot be made, the file cannot be read
  // or parsed, or any part fails (the other parts are still attached).
  int Import();

  // The file-dialog wildcard.
  virtual ruvoString GetWildcard() = 0;

  // Parent folder of the private cache folders; the per-user "Data" folder
  // unless set (tests point it elsewhere).
  void SetCacheDataFolder(const std::string& folder) { m_CacheDataFolder = folder; }
  const std::string& GetCacheDataFolder() const { return m_CacheDataFolder; }

  // What the last parse held.
  int GetNumberOfElements() const { return static_cast<int>(m_Model.Elements.size()); }
  int GetNumberOfParts() const { return static_cast<int>(m_Model.Parts.size()); }
  int GetNumberOfMaterials() const { return static_cast<int>(m_Model.Materials.size()); }
  int GetNumberOfNodes() const { return static_cast<int>(m_Model.NodeIds.size()); }
  const std::vector<ElementRecord>& GetElements() const { return m_Model.Elements; }
  const std::vector<PartRecord>& GetParts() const { return m_Model.Parts; }
  const std::vector<MaterialRecord>& GetMaterials() const { return m_Model.Materials; }
  // Node numbers of element `index`, NodeCount of them.
  const int* GetElementNodes(int index) const;

  ruvoOpImporterAnsysCommon(const ruvoOpImporterAnsysCommon&) = delete;
  ruvoOpImporterAnsysCommon& operator=(const ruvoOpImporterAnsysCommon&) = delete;

protected:
  // The file class's line grammar: fills the nodes cache and the model. 0
  // success, 1 failure (logged).
  virtual int ParseAnsysFile(ruvoString fileName) = 0;

  // Opens the file (with progress labelled `label`) and the nodes cache;
  // 1 on failure (logged), with everything closed again.
  int BeginParse(const ruvoString& fileName, const char* label);

private:
  // The import, counting in `failures` what is shown once it is over.
  int ImportParts(int& failures);
  // Shows that `failures` parts (or the file) could not be read: printed
  // in text mode, one box otherwise.
  void ShowFailures(int failures);

  std::string m_CacheDataFolder;
  std::unique_ptr<ruvoMeshReaderCache> m_Cache;
  std::string m_MaterialsCacheName;
};

#endif
