#ifndef ruvoOpImporterAnsysCommon_h
#define ruvoOpImporterAnsysCommon_h

#include "ruvoOp.h"
#include "ruvoString.h"
#include "ruvoTextFileReaderHelper.h"
#include "ruvoVMEMeshAnsysTextImporter.h"

#include <cstdint>
#include <cstdio>
#include <functional>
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
// from tables or later input.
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
class ruvoOpImporterAnsysCommon
  : public ruvoTextFileReaderHelper
  , public ruvoOp
{
public:
  ruvoTypeMacro(ruvoOpImporterAnsysCommon, ruvoOp);

  // One element of the file.
  struct ElementRecord
  {
    int Id = 0;
    int NodeCount = 0;
    int Type = 0;
    int Material = 0;
    // Line of the file where the element starts.
    int Line = 0;
    // Index of the first node number in m_ElementNodes.
    int64_t FirstNode = 0;
  };
  // One mesh to make: an element component, or the whole file.
  struct PartRecord
  {
    std::string Name;
    std::string ElementsFileName;
    // Component entries as stored: a number, or a number followed by the
    // negated end of a range.
    std::vector<int> Entries;
    // True for the part that takes every element of the file.
    bool AllElements = false;
    int Line = 0;
  };
  // Properties of one material id.
  struct MaterialRecord
  {
    int Id = 0;
    double EX = 0.0;
    double NUXY = 0.3;
    double DENS = 0.0;
  };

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
  int GetNumberOfElements() const { return static_cast<int>(m_Elements.size()); }
  int GetNumberOfParts() const { return static_cast<int>(m_Parts.size()); }
  int GetNumberOfMaterials() const { return static_cast<int>(m_Materials.size()); }
  int GetNumberOfNodes() const { return static_cast<int>(m_NodeIds.size()); }
  const std::vector<ElementRecord>& GetElements() const { return m_Elements; }
  const std::vector<PartRecord>& GetParts() const { return m_Parts; }
  const std::vector<MaterialRecord>& GetMaterials() const { return m_Materials; }
  // Node numbers of element `index`, NodeCount of them.
  const int* GetElementNodes(int index) const;

  ruvoOpImporterAnsysCommon(const ruvoOpImporterAnsysCommon&) = delete;
  ruvoOpImporterAnsysCommon& operator=(const ruvoOpImporterAnsysCommon&) = delete;

protected:
  // The file class's line grammar: fills the nodes cache and the element,
  // part and material lists. 0 success, 1 failure (logged).
  virtual int ParseAnsysFile(ruvoString fileName) = 0;

  // Opens the file (with progress labelled `label`) and the nodes cache;
  // 1 on failure (logged), with everything closed again.
  int BeginParse(const ruvoString& fileName, const char* label);
  // Closes the nodes cache and the reader and writes the materials; passes
  // `result` on, or 1 when something failed.
  int EndParse(int result);

  // Block steps: each starts on the line holding its keyword, reads its own
  // data lines and leaves in m_Line the last line it read. 0 success, 1
  // malformed data (logged with file and line).
  int ParseNBlock(FILE* nodesFile);
  // The node lines ahead of an NBLOCK of `count` nodes (-1: not counted),
  // `read` of them read already, cut into blocks (ruvoLineBlocks) and read
  // on the worker threads by readNode(line, id, xyz) (true for a node
  // line), then taken in file order into the node list and `nodesFile`.
  // Stops before the block's end, the count, or the first line that is not
  // plainly a node line; ParseNBlock reads on from there line by line and
  // reports what is wrong as it always has.
  void ParseNBlockLines(FILE* nodesFile,
                        int count,
                        int& read,
                        const std::function<bool(const char*, int&, double*)>& readNode);
  // The count (field 5, -1 when absent) of an NBLOCK or EBLOCK header
  // `header` of `item`s; 0, or 1 when it is malformed or negative (logged
  // with source line `sourceLine` or `sourceLine` + 4).
  int ParseBlockCount(const std::vector<std::string>& header,
                      const char* block,
                      const char* item,
                      int sourceLine,
                      int& count);
  // Logs the end of the file inside the block opened on `headerLine` that
  // announced `count` `items` (-1: no count) after `read` of them.
  void ReportBlockEnd(const char* block,
                      const char* items,
                      int sourceLine,
                      int headerLine,
                      int count,
                      int read);
  int ParseEBlock();
  // The element lines ahead of a solid EBLOCK of `count` elements (-1: not
  // counted), `read` of them read already, cut into blocks and read on the
  // worker threads, then taken in file order into the element list.
  // readLine(line, values, fewestMore) reads the fields of a line as
  // ReadFields reads 19 of them and gives the fewest nodes 9 to 20 that the
  // line reads the same way as its element's second line. Stops before
  // the count, or at the first line of the first element that is not
  // plainly right; ParseEBlock reads on from there line by line.
  void ParseEBlockLines(int count,
                        int& read,
                        const std::function<int(const char*, double*, int&)>& readLine);
  // Room for the elements of an EBLOCK of `count` elements (-1: not
  // counted), the first with `nodeCount` nodes.
  void ReserveEBlock(int count, int nodeCount);
  int ParseCMBlock();
  int ParseMPData();
  // Input files: "TYPE, t $ MAT, m $ REAL, r" followed by an element block
  // or by element commands.
  int ParseTypeBlock();
  // Input files: "EN," element commands with their "EMORE," continuations,
  // with "MAT,", "REAL,", "ESYS," and empty lines between them, from the
  // current line on.
  int ParseElementCommands();
  // The lines after an element's "EN," line (`open`: the element, with
  // `count` nodes, still takes "EMORE," lines), cut into blocks and read on
  // the worker threads, then taken in file order as ParseElementCommands
  // and the input file grammar take them: "EN,", "EMORE,", "MAT,",
  // "TYPE," and the lines between them that change nothing. Stops at the
  // first line that is not plainly right or that another command reads,
  // with the element it leaves in the arguments; ParseElementCommands
  // reads on from there line by line.
  void ParseElementCommandLines(bool& open, int& id, int* nodes, int& count, int& elementLine);
  // Input files: "N, number, x, y, z".
  int ParseNodeCommand(FILE* nodesFile);
  // The "N," lines after a node command, cut into blocks and read on the
  // worker threads, then taken in file order; stops at the first line that
  // is no plain node command.
  void ParseNodeCommandLines(FILE* nodesFile);
  // Input files: "MAT, m" sets the material of the following elements.
  // 0, or 1 when m is a number that is no material number (logged).
  int ParseMatCommand();
  // "ET, type, name" remembers the Ansys name of a type number. 0, or 1
  // when the type is a number that is no type number (logged).
  int ParseETCommand();

  // Cache writers. 0 success, 1 failure (logged); the part writer returns 2
  // for a part without a solid element (warned, not read). The elements of
  // `part` go to one file per node count; `files` and `order` receive what
  // the text importer needs to read them back as one grid in file order.
  int WritePartElements(int part,
                        std::vector<ruvoVMEMeshAnsysTextImporter::ElementsFile>& files,
                        std::vector<unsigned char>& order);
  int WriteMaterials();
  // Adds a record with the default properties for every element material
  // without property lines (when the file has any).
  void AddMaterialsWithoutProperties();

  // Writes one node to the nodes cache.
  void WriteNode(FILE* nodesFile, int id, double x, double y, double z);
  // Whether the file defined node `id` (after Import sorted the numbers).
  bool IsNodeDefined(int id) const;
  // Appends an element with its nodes.
  void AddElement(int id, int type, int material, const int* nodes, int count, int line);
  // The record of material `id`, made when missing.
  MaterialRecord& GetMaterial(int id);

  // Logs an error naming the file and the current line.
  void ReportError(int sourceLine, const std::string& message);
  // Logs an error naming the file.
  void ReportFileError(int sourceLine, const std::string& message);
  void ReportWarning(int sourceLine, const std::string& message);

  // Clears the lists of an earlier parse.
  void ResetParse();

  std::string m_FileName;
  std::string m_CacheDataFolder;
  std::unique_ptr<ruvoMeshReaderCache> m_Cache;
  std::string m_NodesCacheName;
  std::string m_MaterialsCacheName;
  FILE* m_NodesFile = nullptr;
  int m_LastMaterialId = -1;
  // Set by a block step that read a line not belonging to it: the grammar
  // examines m_Line again instead of reading the next line.
  bool m_LinePending = false;
  // Set when the file to import could not be opened.
  bool m_FileNotOpened = false;

  std::vector<ElementRecord> m_Elements;
  std::vector<int> m_ElementNodes;
  std::vector<PartRecord> m_Parts;
  std::vector<MaterialRecord> m_Materials;
  // Node numbers read, in file order, and sorted without repeats (for the
  // checks of the part writer).
  std::vector<int> m_NodeIds;
  std::vector<int> m_SortedNodeIds;
  std::vector<char> m_NodeDefined;
  // Ansys element names of the "ET" commands, by type number.
  std::vector<std::pair<int, std::string>> m_ElementTypeNames;
  // Type numbers whose elements are not solids and are left out (sorted).
  std::vector<int> m_SkippedTypes;
  // Type numbers whose "ET" command names a solid with midside nodes, with
  // the nodes of its elements and its name (sorted by number).
  struct MidsideType
  {
    int Number = 0;
    int Nodes = 0;
    std::string Name;
  };
  std::vector<MidsideType> m_MidsideTypes;
  // Element numbers of the blocks not in the solid layout (sorted).
  std::vector<int> m_UnreadElementIds;
  // Current element attributes of an input file ("TYPE", "MAT").
  int m_CurrentType = 1;
  int m_CurrentMaterial = 1;
};

#endif
