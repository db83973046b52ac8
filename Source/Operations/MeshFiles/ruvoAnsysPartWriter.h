#ifndef ruvoAnsysPartWriter_h
#define ruvoAnsysPartWriter_h

#include "ruvoAnsysModel.h"
#include "ruvoVMEMeshAnsysTextImporter.h"

#include <string>
#include <vector>

class ruvoMeshReaderCache;

// Writes the reader cache of one parse of an Ansys file (ruvoAnsysModel)
// for the text importer (ruvoVMEMeshAnsysTextImporter) to read back: the
// elements of each part, one file per node count, and the materials.
// Elements of types that an "ET" command declares as something other than
// a three-dimensional solid are skipped (one warning per type); elements of
// a solid with midside nodes may leave trailing midside nodes out, which
// are written as dropped (0); degenerate bricks are written as the wedges
// and tetrahedra they stand for. An element naming a node the file does not
// define, dropping a corner node or of a node count that is not read fails
// its part, naming the file and the line of the fault. The writer refers to
// the model and the cache, which must outlive it.
class ruvoAnsysPartWriter
{
public:
  // `fileName`: the file parsed, as messages name it.
  ruvoAnsysPartWriter(ruvoAnsysModel& model,
                      const ruvoMeshReaderCache& cache,
                      const std::string& fileName);

  // A node or element number defined again replaces its earlier
  // definition, with a warning naming both lines: the earlier ones leave
  // the model and the nodes cache `nodesCacheName` (rewritten only when a
  // node number repeats). Once, after the parse; 0, or 1 when the cache
  // cannot be rewritten (logged).
  int DropRepeats(const std::string& nodesCacheName);
  // Sorts out the element types (warning of those skipped) and the node
  // numbers defined; once, before the parts are written.
  void Prepare();

  // Writes the elements of part `part` and stores the name of its cache
  // file in the part; `files` and `order` receive what the text importer
  // needs to read them back as one grid in file order. 0 success, 1
  // failure (logged), 2 a part without a solid element (warned, not read).
  int WritePart(int part,
                std::vector<ruvoVMEMeshAnsysTextImporter::ElementsFile>& files,
                std::vector<unsigned char>& order);
  // Writes the materials file `fileName` (empty when there are none); 0, or
  // 1 on failure (logged).
  int WriteMaterials(const std::string& fileName) const;

  ruvoAnsysPartWriter(const ruvoAnsysPartWriter&) = delete;
  ruvoAnsysPartWriter& operator=(const ruvoAnsysPartWriter&) = delete;

private:
  // A type number whose "ET" command names a solid with midside nodes, with
  // the nodes of its elements and its name.
  struct MidsideType
  {
    int Number = 0;
    int Nodes = 0;
    std::string Name;
  };

  // Whether the file defined node `id`.
  bool IsNodeDefined(int id) const;
  // The midside type of `e`, or null.
  const MidsideType* MidsideTypeOf(const ruvoAnsysModel::ElementRecord& e) const;
  // The nodes of `e` and their count; trailing midside nodes that an
  // element of a midside type leaves out are dropped (0), in `room`.
  const int* NodesOf(const ruvoAnsysModel::ElementRecord& e, int* room, int& count) const;
  // Whether element `e` cannot be written, and why (in `why`, when given,
  // with the line of the file that holds the fault in `line`).
  bool FindFault(const ruvoAnsysModel::ElementRecord& e,
                 std::string* why,
                 int* line = nullptr) const;
  void ReportWarning(int sourceLine, const std::string& message) const;
  // The node part of DropRepeats.
  int DropNodeRepeats(const std::string& nodesCacheName, std::vector<char>& drop);
  // Marks in `drop` the positions of `numbers` that a later position
  // repeats, warning of each repeat (`what`: "node" or "element"; `lineOf`:
  // the line of a position); whether any is marked.
  template<class LineOf>
  bool MarkRepeats(const std::vector<int>& numbers,
                   const char* what,
                   LineOf&& lineOf,
                   std::vector<char>& drop) const;

  ruvoAnsysModel& m_Model;
  const ruvoMeshReaderCache& m_Cache;
  std::string m_FileName;
  // Type numbers whose elements are not solids and are left out (sorted).
  std::vector<int> m_SkippedTypes;
  // Sorted by number.
  std::vector<MidsideType> m_MidsideTypes;
  // Node numbers defined: a table by number when they are small enough,
  // else a sorted list without repeats.
  std::vector<char> m_NodeDefined;
  std::vector<int> m_SortedNodeIds;
};

#endif
