#ifndef ruvoAbaqusElementTypes_h
#define ruvoAbaqusElementTypes_h

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ruvoVME;
class vtkUnstructuredGrid;

// The element type names of a mesh read from an Abaqus input file ("C3D8R",
// "C3D10M", ...). They travel with the mesh as a string tag of its node, so
// that the Abaqus writer gives every element back the formulation it was
// read with; the grid, and every other writer's output, stay as they are.
// The tag holds the runs of cells of one type in cell order: the first
// cell of each run, then its type name.
namespace ruvoAbaqusElementTypes {

// Name of the tag.
extern const char* const kTagName;

// Cells [FirstCell, next run's FirstCell) have the type Name.
struct Run
{
  int64_t FirstCell = 0;
  std::string Name;
};

// Node count of a three-dimensional continuum element type (C3D*, DC3D*,
// AC3D*, F3D*: the digits after the prefix, nine at most), or 0 for any
// other type.
int SolidNodeCount(std::string_view type);

// Appends cells from `firstCell` on of type `name` to `runs` (a run of the
// same name goes on).
void Append(std::vector<Run>& runs, int64_t firstCell, const std::string& name);

// Puts `runs` into the tag of `node` (no runs: removes the tag).
void Store(ruvoVME* node, const std::vector<Run>& runs);

// The runs of the tag of `node` for the cells of `grid`. 0: none (no tag)
// or `runs` set; 1: the tag does not fit the cells (`problem` says how),
// `runs` empty. A tag fits when its runs start at cell 0 and rise within the
// grid, and every cell of a run has the node count of its type.
int Load(ruvoVME* node, vtkUnstructuredGrid* grid, std::vector<Run>& runs, std::string& problem);

} // namespace ruvoAbaqusElementTypes

#endif
