// The texts the density mapping reports: the cells and elements it names,
// the bounds of the mesh and the volume, why a volume has no inside, and the
// warnings of a mapping that went through. Internal to appOpQuorvel (the
// log source is the operation's) and the console run, which names the
// result's elements the same way; the card writers take a mean modulus as a
// constant of the law by Alike.
#ifndef appOpQuorvelReports_h
#define appOpQuorvelReports_h

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

class vtkDataSet;
class vtkUnstructuredGrid;
struct QuorvelConfiguration;

namespace appOpQuorvelReports {

inline const char* const kSource = "Application\\appOpQuorvel";

// Equal but for the last digits (sums of equal values in another order).
inline bool Alike(double a, double b)
{
  return a == b || std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

// "cell <i> (VTK cell type <t>)".
std::string CellText(int64_t cellId, int cellType);

// "element Id <n> (cell <i>)" by the mesh's element numbers, else "cell <i>".
std::string ElementText(vtkUnstructuredGrid* grid, int64_t cellId);

// "<name> x a to b, y c to d, z e to f" from bounds.
std::string BoundsText(const char* name, const double bounds[6]);

// The box of the nodes the mesh's elements name, the mesh given in the
// volume's frame and placed by the volume's pose (row-major 4x4; null or the
// identity: in the volume's frame). Nodes no element names (those of the
// springs or lines a reader left out) are not in it; all 0 without any.
void ElementNodeBounds(vtkUnstructuredGrid* mesh, const double* volumePose, double bounds[6]);

// The world box of a volume: the corners of its bounds placed by its pose
// (null or the identity: its own bounds).
void VolumeWorldBounds(vtkDataSet* volume, const double* volumePose, double bounds[6]);

// True when the pose turns or mirrors the axes (its 3x3 part is not the
// identity).
bool Turns(const double* volumePose);

// Why no point can lie inside the volume however the mesh is placed: an
// axis of zero spacing, or of one slice (inside only on its plane itself);
// empty for a volume of extent along every axis and for a surface.
std::string FlatVolumeText(vtkDataSet* data);

// "mesh x ..., y ..., z ...; volume x ..., y ..., z ..." in world
// coordinates: the mesh's element nodes, given in the volume's frame, where
// its file puts them, and the volume's box where its pose puts it.
std::string MeshAndVolumeBounds(vtkUnstructuredGrid* mesh,
                                vtkDataSet* volume,
                                const double* volumePose);

// The voxel spacing of a volume along each axis (a rectilinear grid's mean
// one); false for a surface, which has none.
bool VoxelSpacing(vtkDataSet* volume, double spacing[3]);

// What an element wholly outside the volume gets, all its samples counting
// as 0: in the HU modality "the modulus of CT value 0"; in the E modality a
// modulus of 0 and what the bounds make of it (raised to MinElasticity,
// left at 0 by a MinElasticity of 0 or less, or left at 0 with the bounds
// on integration, which apply to the law's values and not to the 0 of an
// outside sample).
std::string WhollyOutsideModulusText(bool eModality, const QuorvelConfiguration& conf);

// What a mapping that went through should still tell: elements that reached
// outside the volume (their outside samples counted as 0; `whollyGet`, what
// those wholly outside get, as WhollyOutsideModulusText gives it), and a
// mesh so small in the volume that its units may not be the CT's (its
// element nodes judged along the volume's own axes, the mesh given in its
// frame). Each text is also logged as a warning.
std::vector<std::string> PlacementWarnings(vtkUnstructuredGrid* mesh,
                                           vtkDataSet* volume,
                                           const double* volumePose,
                                           int64_t count,
                                           int64_t outside,
                                           int64_t wholly,
                                           const std::string& whollyGet);

// Why elements wholly outside the volume end at a modulus of 0 or less
// (`modulus`), which no solver takes: "<wholly> of <count> elements lie
// wholly outside the CT volume and get <whollyGet>[, which is <modulus>]
// (<mesh and volume bounds>)", the modulus given in the HU modality, where
// the law gives it.
std::string WhollyOutsideRefusalText(vtkUnstructuredGrid* mesh,
                                     vtkDataSet* volume,
                                     const double* volumePose,
                                     int64_t count,
                                     int64_t wholly,
                                     bool eModality,
                                     const std::string& whollyGet,
                                     double modulus);

} // namespace appOpQuorvelReports

#endif
