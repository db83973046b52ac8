#ifndef ruvoAnsysModel_h
#define ruvoAnsysModel_h

#include "ruvoLineRuns.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What one parse of an Ansys mesh file holds, in file order: the elements
// with their node numbers, the parts (element components), the materials,
// the node numbers read, the element type names of the "ET" commands and
// the element numbers of the blocks not read. The parser fills it; the part
// writer (ruvoAnsysPartWriter) writes the reader cache from it.
struct ruvoAnsysModel
{
  // Source under which the importer's messages are logged.
  static constexpr const char* LogSource = "Source\\Operations\\ruvoOpImporterAnsysCommon";

  // One element of the file.
  struct ElementRecord
  {
    int Id = 0;
    int NodeCount = 0;
    int Type = 0;
    int Material = 0;
    // Line of the file where the element starts.
    int Line = 0;
    // Bit k set: node k starts a further line of the element (EMORE or the
    // second line of an EBLOCK record).
    uint32_t LineBreaks = 0;
    // Index of the first node number in ElementNodes.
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

  std::vector<ElementRecord> Elements;
  std::vector<int> ElementNodes;
  // Whether the element numbers rise in file order (then none repeats).
  bool ElementIdsRising = true;
  std::vector<PartRecord> Parts;
  std::vector<MaterialRecord> Materials;
  // Node numbers read, and the line of each (as runs of lines).
  std::vector<int> NodeIds;
  ruvoLineRuns::Runs NodeLines;
  bool NodeIdsRising = true;
  // Ansys element names of the "ET" commands, by type number.
  std::vector<std::pair<int, std::string>> ElementTypeNames;
  // Element numbers of the blocks not in the solid layout (sorted).
  std::vector<int> UnreadElementIds;

  // The base name of `path` without folder and extension: the mesh name
  // of a file without components, the prefix of the others.
  static std::string FileBaseName(const std::string& path);

  void Clear();
  // Appends node `id` of line `line`.
  void AddNode(int id, int line)
  {
    NodeIdsRising = NodeIdsRising && (NodeIds.empty() || NodeIds.back() < id);
    ruvoLineRuns::Add(NodeLines, NodeIds.size(), line);
    NodeIds.push_back(id);
  }
  // Appends an element with its nodes (of the lines that `lineBreaks` marks).
  void AddElement(int id,
                  int type,
                  int material,
                  const int* nodes,
                  int count,
                  int line,
                  uint32_t lineBreaks = 0);
  const int* NodesOf(const ElementRecord& e) const { return ElementNodes.data() + e.FirstNode; }
  // The line of the file that holds node `k` of `e`.
  static int LineOfNode(const ElementRecord& e, int k);
  // Adds a record with the default properties for every element material
  // without property lines (when the file has any).
  void AddMaterialsWithoutProperties();
};

#endif
