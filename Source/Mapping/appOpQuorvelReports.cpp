/*
 * Turns the figures of a density mapping into warning, error and refusal texts. The box helpers
 * bring the mesh and the CT volume into one world frame, placing points row by row through the
 * volume's pose, and the text functions quote both boxes so that a misplaced mesh can be told from
 * the numbers. The namespace functions keep no state and work from their arguments alone. The two
 * operation methods at the end also read the configuration and the raised and lowered counters, so
 * these must be filled before the bounds are reported.
 */
#include "appOpQuorvelReports.h"

#include "appOpQuorvel.h"
#include "ruvoLog.h"
#include "ruvoUtilities.h"
#include "ruvoVMEMesh.h"

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkDataSet.h>
#include <vtkImageData.h>
#include <vtkIntArray.h>
#include <vtkRectilinearGrid.h>
#include <vtkUnstructuredGrid.h>

#include <locale>
#include <sstream>

namespace appOpQuorvelReports {

std::string CellText(int64_t cellId, int cellType)
{
  return "cell " + std::to_string(cellId) + " (VTK cell type " + std::to_string(cellType) + ")";
}

std::string ElementText(vtkUnstructuredGrid* grid, int64_t cellId)
{
  const std::string cell = "cell " + std::to_string(cellId);
  vtkIntArray* ids = ruvoVMEMesh::GetElementsIDArrayFromGrid(grid);
  // A mesh without element numbers, or with fewer numbers than cells, falls back to the plain cell
  // index, so the array is not read past its end.
  if (ids == nullptr || cellId >= ids->GetNumberOfTuples()) {
    return cell;
  }
  return "element Id " + std::to_string(ids->GetValue(cellId)) + " (" + cell + ")";
}

std::string BoundsText(const char* name, const double b[6])
{
  std::ostringstream out;
  // The classic locale keeps a decimal point and no digit grouping whatever the global locale is.
  // Six significant digits turn 123.456789 into 123.457.
  out.imbue(std::locale::classic());
  out.precision(6);
  // A turned axis gives -0 for 0.
  const auto at = [b](int k) { return ruvoWithoutZeroSign(b[k]); };
  out << name << " x " << at(0) << " to " << at(1) << ", y " << at(2) << " to " << at(3) << ", z "
      << at(4) << " to " << at(5);
  return out.str();
}

std::string FlatVolumeText(vtkDataSet* data)
{
  const char* const axes[3] = { "x", "y", "z" };
  // Data that is neither an image nor a rectilinear grid, such as a surface, keeps these 2s and so
  // passes the one-slice test below.
  int dims[3] = { 2, 2, 2 };
  if (vtkImageData* image = vtkImageData::SafeDownCast(data)) {
    image->GetDimensions(dims);
    double spacing[3];
    image->GetSpacing(spacing);
    for (int a = 0; a < 3; ++a) {
      // Zero spacing is looked for before the slice counts, so an image with both faults is
      // reported for its spacing. A rectilinear grid has no spacing to test here, only its
      // dimensions.
      if (spacing[a] == 0) {
        return std::string("The CT volume has a zero spacing along ") + axes[a];
      }
    }
  } else if (vtkRectilinearGrid* grid = vtkRectilinearGrid::SafeDownCast(data)) {
    grid->GetDimensions(dims);
  }
  for (int a = 0; a < 3; ++a) {
    if (dims[a] == 1) {
      return std::string("The CT volume has one slice along ") + axes[a];
    }
  }
  return std::string();
}

namespace {

// Widens `box` by the point `p` placed by `pose` (row-major 4x4; null: `p`
// as it is).
void AddPlaced(const double* pose, const double p[3], double box[6])
{
  // Each row gives one world coordinate, with the fourth column as the shift. A first row of 0,
  // -1, 0, 5 takes the point (2, 3, 4) to x = -3 + 5 = 2. The bottom row is not read, so the pose
  // must be affine.
  for (int r = 0; r < 3; ++r) {
    const double w = pose == nullptr ? p[r]
                                     : pose[4 * r] * p[0] + pose[4 * r + 1] * p[1] +
                                         pose[4 * r + 2] * p[2] + pose[4 * r + 3];
    box[2 * r] = std::min(box[2 * r], w);
    box[2 * r + 1] = std::max(box[2 * r + 1], w);
  }
}

bool IsIdentity(const double* pose)
{
  // The indices 0, 5, 10 and 15 are the diagonal. A null pose skips the loop and counts as the
  // identity. The comparison is exact, so a pose that is off by rounding is still applied.
  for (int i = 0; i < 16 && pose != nullptr; ++i) {
    if (pose[i] != (i % 5 == 0 ? 1.0 : 0.0)) {
      return false;
    }
  }
  return true;
}

// Sets `used` at every node index of the connectivity `ids`.
template<class T>
void MarkNodes(const T* ids, vtkIdType size, std::vector<char>& used)
{
  const vtkIdType points = static_cast<vtkIdType>(used.size());
  for (vtkIdType k = 0; k < size; ++k) {
    // Indices outside the point range are passed over, as they would write beyond the flags.
    if (ids[k] >= 0 && ids[k] < points) {
      used[static_cast<size_t>(ids[k])] = 1;
    }
  }
}

} // namespace

void ElementNodeBounds(vtkUnstructuredGrid* mesh, const double* volumePose, double bounds[6])
{
  // Dropping an identity pose lets the points through unchanged, without rounding from the matrix
  // product.
  const double* pose = IsIdentity(volumePose) ? nullptr : volumePose;
  // Zeros go in first, so the early return and a mesh whose cells name no node both leave a
  // defined box.
  std::fill(bounds, bounds + 6, 0.0);
  vtkCellArray* cells = mesh->GetCells();
  const vtkIdType points = mesh->GetNumberOfPoints();
  if (cells == nullptr || points == 0) {
    return;
  }
  std::vector<char> used(static_cast<size_t>(points), 0);
  const vtkIdType size = cells->GetNumberOfConnectivityIds();
  // VTK keeps the connectivity in 32-bit or 64-bit integers. Asking for the width first lets the
  // stored array be read in place, through the matching template instance.
  if (cells->IsStorage64Bit()) {
    MarkNodes(cells->GetConnectivityArray64()->GetPointer(0), size, used);
  } else {
    MarkNodes(cells->GetConnectivityArray32()->GetPointer(0), size, used);
  }
  // The box starts inside out, so the first point sets both ends of each axis.
  double box[6] = { HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL };
  double p[3];
  for (vtkIdType i = 0; i < points; ++i) {
    if (used[static_cast<size_t>(i)] != 0) {
      mesh->GetPoint(i, p);
      AddPlaced(pose, p, box);
    }
  }
  // The ends are in order only once a point has been added; otherwise the zeros stay.
  if (box[0] <= box[1]) {
    std::copy(box, box + 6, bounds);
  }
}

void VolumeWorldBounds(vtkDataSet* volume, const double* volumePose, double bounds[6])
{
  volume->GetBounds(bounds);
  // Without a pose the volume's own bounds are already the answer, and a volume without points has
  // no corners to place.
  if (IsIdentity(volumePose) || volume->GetNumberOfPoints() == 0) {
    return;
  }
  double world[6] = { HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL };
  // The three bits of k choose the low or high end of x, y and z: k = 5 takes bounds 1, 2 and 5,
  // the high x, low y and high z. All eight corners are needed because a rotation can make any of
  // them the extreme one.
  for (int k = 0; k < 8; ++k) {
    const double p[3] = { bounds[k & 1], bounds[2 + ((k >> 1) & 1)], bounds[4 + ((k >> 2) & 1)] };
    AddPlaced(volumePose, p, world);
  }
  std::copy(world, world + 6, bounds);
}

bool Turns(const double* volumePose)
{
  // The translation column is left out, so a volume that is only shifted does not count as turned.
  for (int r = 0; r < 3 && volumePose != nullptr; ++r) {
    for (int c = 0; c < 3; ++c) {
      if (volumePose[4 * r + c] != (r == c ? 1.0 : 0.0)) {
        return true;
      }
    }
  }
  return false;
}

std::string MeshAndVolumeBounds(vtkUnstructuredGrid* mesh,
                                vtkDataSet* volume,
                                const double* volumePose)
{
  double m[6], v[6];
  ElementNodeBounds(mesh, volumePose, m);
  VolumeWorldBounds(volume, volumePose, v);
  return BoundsText("mesh", m) + "; " + BoundsText("volume", v);
}

bool VoxelSpacing(vtkDataSet* volume, double spacing[3])
{
  if (auto* image = vtkImageData::SafeDownCast(volume)) {
    image->GetSpacing(spacing);
    return true;
  }
  auto* grid = vtkRectilinearGrid::SafeDownCast(volume);
  if (grid == nullptr) {
    return false;
  }
  vtkDataArray* axes[3] = { grid->GetXCoordinates(),
                            grid->GetYCoordinates(),
                            grid->GetZCoordinates() };
  for (int a = 0; a < 3; ++a) {
    const vtkIdType n = axes[a] != nullptr ? axes[a]->GetNumberOfTuples() : 0;
    // The mean step is the whole length over the number of intervals: coordinates 0, 1 and 4 give
    // 4 / 2 = 2. Fewer than two coordinates give 0, and descending ones a negative step.
    spacing[a] = n > 1 ? (axes[a]->GetTuple1(n - 1) - axes[a]->GetTuple1(0)) / double(n - 1) : 0;
  }
  return true;
}

std::string WhollyOutsideModulusText(bool eModality, const QuorvelConfiguration& conf)
{
  if (!eModality) {
    return "the modulus of CT value 0";
  }
  const std::string zero = "a modulus of 0 in the E modality, ";
  // This case comes before MinElasticity is looked at, since that bound does not lift the 0 here,
  // even when it is positive.
  if (conf.m_ElasticityBoundsOnInteg != 0) {
    return zero + "left at 0 with the bounds on integration";
  }
  const std::string bound = ruvoString(ruvoWithoutZeroSign(conf.minElasticity)).GetCStr();
  return zero + (conf.minElasticity > 0 ? "raised to MinElasticity " + bound
                                        : "left at 0 by MinElasticity " + bound);
}

std::vector<std::string> PlacementWarnings(vtkUnstructuredGrid* mesh,
                                           vtkDataSet* volume,
                                           const double* volumePose,
                                           int64_t count,
                                           int64_t outside,
                                           int64_t wholly,
                                           const std::string& whollyGet)
{
  std::vector<std::string> warnings;
  if (outside > 0) {
    // The count of outside elements includes the wholly outside ones, so the partly outside ones
    // are the difference: 7 outside with 2 wholly gives 5 partly.
    std::string text = std::to_string(outside) + " of " + std::to_string(count) +
                       " elements had samples outside the volume (counted as 0): " +
                       std::to_string(outside - wholly) + " partly and " + std::to_string(wholly) +
                       " wholly outside";
    if (wholly > 0) {
      text += "; those wholly outside get " + whollyGet;
    }
    warnings.push_back(text + " (" + MeshAndVolumeBounds(mesh, volume, volumePose) + ")");
  }
  double spacing[3];
  if (count > 0 && VoxelSpacing(volume, spacing)) {
    double b[6];
    // The null pose keeps the mesh in the volume's frame, where its extents run along the same
    // axes as the voxel spacing.
    ElementNodeBounds(mesh, nullptr, b);
    bool small = true;
    for (int a = 0; a < 3 && small; ++a) {
      // One axis of two voxels or more ends the loop and the suspicion. With a spacing of 0.5 the
      // limit is 1, so a span of 0.08 counts as small. The absolute value serves descending
      // coordinates, and an axis of zero spacing can't count as small.
      small = b[2 * a + 1] - b[2 * a] < 2 * std::fabs(spacing[a]);
    }
    if (small) {
      std::ostringstream voxel;
      voxel.imbue(std::locale::classic());
      voxel.precision(6);
      voxel << spacing[0] << ", " << spacing[1] << ", " << spacing[2];
      // A turned volume's spacing runs along its own axes, not the world's.
      warnings.push_back(
        std::string("The mesh spans less than two voxels along every axis") +
        (Turns(volumePose) ? " of the volume" : "") + " (" +
        MeshAndVolumeBounds(mesh, volume, volumePose) + ", voxel spacing " + voxel.str() +
        (Turns(volumePose) ? " along the volume's axes" : "") +
        "): check the units of the mesh and the CT (mm or m)");
    }
  }
  for (const std::string& warning : warnings) {
    ruvoLogWarning(kSource, 342, warning.c_str());
  }
  return warnings;
}

std::string WhollyOutsideRefusalText(vtkUnstructuredGrid* mesh,
                                     vtkDataSet* volume,
                                     const double* volumePose,
                                     int64_t count,
                                     int64_t wholly,
                                     bool eModality,
                                     const std::string& whollyGet,
                                     double modulus)
{
  std::string text = std::to_string(wholly) + " of " + std::to_string(count) +
                     " elements lie wholly outside the CT volume and get " + whollyGet;
  // In the E modality the phrase passed in already states the modulus, so the number is added only
  // for the HU modality.
  if (!eModality) {
    text += std::string(", which is ") + ruvoString(ruvoWithoutZeroSign(modulus)).GetCStr();
  }
  return text + " (" + MeshAndVolumeBounds(mesh, volume, volumePose) + ")";
}

} // namespace appOpQuorvelReports

using appOpQuorvelReports::Alike;
using appOpQuorvelReports::CellText;
using appOpQuorvelReports::kSource;

std::string appOpQuorvel::ReportUnsupportedCell(vtkUnstructuredGrid* grid, int64_t cellId)
{
  std::string msg = "Unsupported element: " + CellText(cellId, grid->GetCellType(cellId)) +
                    " with " + std::to_string(grid->GetCells()->GetCellSize(cellId)) + " points";
  // The text is logged as an error and also handed back, so the caller has the same wording as the
  // log.
  ruvoLogError(kSource, 224, msg.c_str());
  return msg;
}

void appOpQuorvel::ReportBounds(int64_t count, double lowestE, double highestE, bool huDiffer)
{
  const QuorvelConfiguration& conf = m_Configuration;
  // The casts match the %lld format, as int64_t is not long long on every platform.
  const auto counted = [count](int64_t n, const char* what, double bound) {
    ruvoLogMessage("%lld of %lld elements were %s %s",
                   static_cast<long long>(n),
                   static_cast<long long>(count),
                   what,
                   ruvoString(ruvoWithoutZeroSign(bound)).GetCStr());
  };
  if (m_ElementsRaised > 0) {
    counted(m_ElementsRaised, "raised to MinElasticity", conf.minElasticity);
  }
  if (m_ElementsLowered > 0) {
    counted(m_ElementsLowered, "lowered to MaxElasticity", conf.maxElasticity);
  }
  // Alike CT values give alike moduli; only a law or bound that makes
  // every element alike is worth a word.
  const bool allRaised = m_ElementsRaised == count;
  // With a count of 0 both flags would be true; the test for fewer than two elements below keeps
  // that from being reported.
  const bool allLowered = m_ElementsLowered == count;
  // Comparing the lowest and highest modulus covers all elements at once. If the CT values are
  // alike and neither bound caught every element, one shared modulus is expected and nothing is
  // logged.
  if (count < 2 || !Alike(lowestE, highestE) || !(huDiffer || allRaised || allLowered)) {
    return;
  }
  std::string msg = "Every element ends at one modulus, ";
  if (allRaised) {
    msg += std::string("MinElasticity ") +
           ruvoString(ruvoWithoutZeroSign(conf.minElasticity)).GetCStr() +
           ": the law gives less for each of them";
  } else if (allLowered) {
    msg += std::string("MaxElasticity ") + ruvoString(conf.maxElasticity).GetCStr() +
           ": the law gives more for each of them";
  } else {
    msg += std::string(ruvoString(ruvoWithoutZeroSign(lowestE)).GetCStr()) +
           ", though their mean CT values differ";
  }
  ruvoLogWarning(kSource, 350, msg.c_str());
}
