#ifndef ruvoAbaqusRecords_h
#define ruvoAbaqusRecords_h

#include "ruvoAbaqusElementTypes.h"
#include "ruvoLineRuns.h"
#include "ruvoVMEMeshAnsysTextImporter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// What the parse of an Abaqus input file holds: its parts (nodes, elements,
// element sets, solid sections, the cache files they go to), the instances
// of the assembly and the materials.
namespace ruvoAbaqusRecords {

// Leaves the elements that a resize adds unset: the lists of elements are
// grown at once and filled on the worker threads.
template<class T>
struct UnsetAllocator : std::allocator<T>
{
  template<class U>
  struct rebind
  {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template<class U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept
  {
  }
  template<class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value)
  {
    ::new (static_cast<void*>(p)) U;
  }
  template<class U, class... Args>
  void construct(U* p, Args&&... args)
  {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
template<class T>
using List = std::vector<T, UnsetAllocator<T>>;

// One element of a part (no defaults: the lists of them are filled
// without being cleared first; see MakeElement).
struct ElementRecord
{
  int Id;
  int NodeCount;
  // Always 3 here (kept for the cache's element layout).
  int Type;
  // Line of the file where the element starts.
  int Line;
  // Index of the first node number in the part's node list.
  int64_t FirstNode;
};
inline ElementRecord MakeElement(int id, int nodeCount, int64_t firstNode, int line)
{
  return ElementRecord{ id, nodeCount, 3, line, firstNode };
}
// A range of element numbers First, First + Increment, ... <= Last.
struct RangeRecord
{
  int First = 0;
  int Last = 0;
  int Increment = 1;
};
// An element set of a part.
struct ElementSetRecord
{
  std::string Name;
  List<int> Elements;
  std::vector<RangeRecord> Ranges;
  // Other sets of the part whose elements this one includes.
  std::vector<int> Sets;
  int Line = 0;
};
// A solid section: the material of the elements of a set.
struct SectionRecord
{
  std::string SetName;
  std::string MaterialName;
  int Line = 0;
};
// A part; part 0 holds what stands outside any part.
struct PartRecord
{
  std::string Name;
  List<ElementRecord> Elements;
  List<int> ElementNodes;
  std::vector<ElementSetRecord> ElementSets;
  std::vector<SectionRecord> Sections;
  // Node numbers written to the part's node file, in file order.
  std::vector<int> NodeIds;
  // Their lines: runs of nodes on lines one after another, each the
  // position in NodeIds of its first node and that node's line.
  ruvoLineRuns::Runs NodeLineRuns;
  std::string NodesFileName;
  std::string ElementsFileName;
  // The elements files of the part, one per node count (the single one
  // named ElementsFileName when the part has one count), and the file of
  // every element in file order (empty with one file).
  std::vector<ruvoVMEMeshAnsysTextImporter::ElementsFile> ElementsFiles;
  std::vector<unsigned char> ElementOrder;
  // Whether the part's elements files carry a material column.
  bool HasMaterials = false;
  // The element type names of its elements, by element position.
  std::vector<ruvoAbaqusElementTypes::Run> TypeRuns;
  // Line of its *PART keyword (0 for part 0).
  int Line = 0;
};
// An instance of the assembly.
struct InstanceRecord
{
  // The instance's name (may be empty) and the part it places.
  std::string Name;
  std::string PartName;
  // Row-major pose.
  double Pose[16];
  int Line = 0;
};
// A material, by name.
struct MaterialRecord
{
  std::string Name;
  int Index = 0;
  double Modulus = 0.0;
  double Ratio = 0.3;
  double Density = 0.0;
  int Line = 0;
};

// Appends to the node line runs of `part` that the node at position
// `node` of its node numbers stands at line `line`.
inline void AddNodeLine(PartRecord& part, std::size_t node, int line)
{
  ruvoLineRuns::Add(part.NodeLineRuns, node, line);
}
// The line of the node at position `node` of the node numbers of `part`.
inline int NodeLine(const PartRecord& part, std::size_t node)
{
  return ruvoLineRuns::LineOf(part.NodeLineRuns, node);
}

// Index of the element set `name` of `part`, or -1.
inline int FindElementSet(const PartRecord& part, const std::string& name)
{
  for (size_t s = 0; s < part.ElementSets.size(); ++s) {
    if (part.ElementSets[s].Name == name) {
      return static_cast<int>(s);
    }
  }
  return -1;
}

} // namespace ruvoAbaqusRecords

#endif
