/*
 * Samples an image or rectilinear grid onto a regular output grid that may lie obliquely in it,
 * with trilinear interpolation; samples outside the input get ZeroValue. RequestInformation
 * settles extent, spacing, origin and scalar type, then RequestData allocates the output and hands
 * it to ResampleInto, which picks the typed ResampleVolume loop. PrepareCoordinates has to succeed
 * before spacing or samples are computed, because it derives VolumeAxisZ and caches the input
 * coordinates, bounds and scales that both steps read. Automatic spacing can also move
 * VolumeOrigin, so a pipeline pass may change a value the caller has set.
 */
#include "vtkRUVOVolumeResample.h"

#include "vtkRUVOPipelineSupport.h"

#include <vtkDataArray.h>
#include <vtkDataSet.h>
#include <vtkImageData.h>
#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkMatrix3x3.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>
#include <vtkRectilinearGrid.h>
#include <vtkStreamingDemandDrivenPipeline.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

vtkObjectFactoryNewMacro(vtkRUVOVolumeResample);

namespace {
// Positions along an input axis are quantised to 0 .. kTableLast.
constexpr int kTableLast = 64000;
// Both end positions are valid slots, hence one more than the last index.
constexpr int kTableSize = kTableLast + 1;
// Places interior input samples in slots 0 to 63999, so slot 64000 is left to the last sample and
// the final interval cannot vanish from the table.
constexpr double kInteriorScale = 63999.0;

// Limits of the automatic spacing (some kept in single precision).
constexpr double kAxisZero = 1e-10;
const double kDeterminantZero = static_cast<double>(1e-10f);
// Floor for the automatic spacing, which would be 0 where the plane touches the input in a single
// point.
const double kSmallestSpacing = static_cast<double>(1e-8f);
// Compared with an offset already divided by the output sample count: with 100 columns, a shift of
// up to 0.1 axis lengths is left alone.
constexpr double kOriginOffset = 0.001;

// Integer outputs keep the low bits of the value truncated toward zero.
template<class TOut>
TOut ConvertValue(double value)
{
  // Floating-point outputs skip this branch and take a plain cast, without clamping or truncation.
  if (std::numeric_limits<TOut>::is_integer) {
    // Only NaN differs from itself; it has no integer value, so it becomes 0.
    if (!(value == value)) {
      return 0;
    }
    double t = std::trunc(value);
    // Clamping to the 32-bit signed range comes first because casting an out-of-range double to an
    // integer is undefined. It holds for unsigned int too: 3e9 gives 2147483647.
    if (t < -2147483648.0) {
      t = -2147483648.0;
    } else if (t > 2147483647.0) {
      t = 2147483647.0;
    }
    const std::uint32_t bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(t));
    // Narrow types wrap instead of saturating: 300.7 truncates to 300 (0x12C), whose low byte
    // gives 44 as unsigned char. The memcpy reinterprets the bits, so signed and unsigned types
    // share one path.
    if (sizeof(TOut) == 1) {
      const std::uint8_t low = static_cast<std::uint8_t>(bits & 0xffu);
      TOut result;
      std::memcpy(&result, &low, 1);
      return result;
    }
    if (sizeof(TOut) == 2) {
      const std::uint16_t low = static_cast<std::uint16_t>(bits & 0xffffu);
      TOut result;
      std::memcpy(&result, &low, 2);
      return result;
    }
    TOut result;
    std::memcpy(&result, &bits, 4);
    return result;
  }
  return static_cast<TOut>(value);
}

// The result must not share storage with a or b: c[0] is written before a[0] and b[0] are read for
// the other components.
void Cross(const double a[3], const double b[3], double c[3])
{
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

// Extents are inclusive, so 0..0 holds one sample and 0..-1 holds none; one empty axis makes the
// whole extent empty.
bool Empty(const int extent[6])
{
  return extent[1] < extent[0] || extent[3] < extent[2] || extent[5] < extent[4];
}
} // namespace

// The default plane is the world xy plane through the origin. An OutputScalarType of -1 makes
// RequestInformation take the type from the input.
vtkRUVOVolumeResample::vtkRUVOVolumeResample()
  : ZeroValue(0.0)
  , Window(1.0)
  , Level(0.5)
  , AutoSpacing(1)
  , OutputScalarType(-1)
  , OutputNumberOfComponents(1)
{
  for (int i = 0; i < 3; ++i) {
    this->VolumeOrigin[i] = 0.0;
    this->VolumeAxisX[i] = 0.0;
    this->VolumeAxisY[i] = 0.0;
    this->VolumeAxisZ[i] = 0.0;
    this->OutputSpacing[i] = 1.0;
    this->InputOrigin[i] = 0.0;
    this->InputDimensions[i] = 0;
    this->PositionScale[i] = 0.0;
  }
  this->VolumeAxisX[0] = 1.0;
  this->VolumeAxisY[1] = 1.0;
  this->VolumeAxisZ[2] = 1.0;
  for (int i = 0; i < 6; ++i) {
    this->InputBounds[i] = 0.0;
  }
  // Empty: the input's whole extent is used.
  this->OutputExtent[0] = this->OutputExtent[2] = this->OutputExtent[4] = 0;
  this->OutputExtent[1] = this->OutputExtent[3] = this->OutputExtent[5] = -1;
}

vtkRUVOVolumeResample::~vtkRUVOVolumeResample() = default;

void vtkRUVOVolumeResample::PrintSelf(ostream& os, vtkIndent)
{
  const std::string rule(55, '-');
  os << rule << "\n";
  os << "vtkRUVOVolumeResample PrintSelf:\n";
  auto vec = [&os](const char* name, const double v[3]) {
    os << name << v[0] << "\t" << v[1] << "\t" << v[2] << "\n";
  };
  vec("VolumeOrigin: ", this->VolumeOrigin);
  vec("VolumeAxisX: ", this->VolumeAxisX);
  vec("VolumeAxisY: ", this->VolumeAxisY);
  vec("VolumeAxisZ: ", this->VolumeAxisZ);
  os << "ZeroValue: " << this->ZeroValue << "\n";
  os << "Window: " << this->Window << "\n";
  os << "Level: " << this->Level << "\n";
  os << "AutoSpacing: " << this->AutoSpacing << "\n";
  os << rule << "\n";
}

void vtkRUVOVolumeResample::SetVolumeOrigin(const double origin[3])
{
  this->SetVolumeOrigin(origin[0], origin[1], origin[2]);
}

// Modified is called only on a real change. A needless call would rerun the filter and also
// discard the coordinate cache, which PrepareCoordinates checks against this object's time.
void vtkRUVOVolumeResample::SetVolumeOrigin(double x, double y, double z)
{
  vtkDebugMacro(<< "setting VolumeOrigin to (" << x << "," << y << "," << z << ")");
  if (this->VolumeOrigin[0] != x || this->VolumeOrigin[1] != y || this->VolumeOrigin[2] != z) {
    this->VolumeOrigin[0] = x;
    this->VolumeOrigin[1] = y;
    this->VolumeOrigin[2] = z;
    this->Modified();
  }
}

void vtkRUVOVolumeResample::GetVolumeOrigin(double origin[3])
{
  for (int i = 0; i < 3; ++i) {
    origin[i] = this->VolumeOrigin[i];
  }
}

// Returns the member array itself, so writing through the pointer bypasses Modified and the
// pipeline does not notice the change.
double* vtkRUVOVolumeResample::GetVolumeOrigin()
{
  vtkDebugMacro(<< "returning VolumeOrigin");
  return this->VolumeOrigin;
}

// The axis is stored as given, without normalising: its length scales the distance between output
// columns. VolumeAxisZ is not updated here; PrepareCoordinates derives it from X and Y.
void vtkRUVOVolumeResample::SetVolumeAxisX(double x, double y, double z)
{
  vtkDebugMacro(<< "setting VolumeAxisX to (" << x << "," << y << "," << z << ")");
  if (this->VolumeAxisX[0] != x || this->VolumeAxisX[1] != y || this->VolumeAxisX[2] != z) {
    this->VolumeAxisX[0] = x;
    this->VolumeAxisX[1] = y;
    this->VolumeAxisX[2] = z;
    this->Modified();
  }
}

void vtkRUVOVolumeResample::SetVolumeAxisY(double x, double y, double z)
{
  vtkDebugMacro(<< "setting VolumeAxisY to (" << x << "," << y << "," << z << ")");
  if (this->VolumeAxisY[0] != x || this->VolumeAxisY[1] != y || this->VolumeAxisY[2] != z) {
    this->VolumeAxisY[0] = x;
    this->VolumeAxisY[1] = y;
    this->VolumeAxisY[2] = z;
    this->Modified();
  }
}

void vtkRUVOVolumeResample::GetVolumeAxisX(double axis[3])
{
  for (int i = 0; i < 3; ++i) {
    axis[i] = this->VolumeAxisX[i];
  }
}

double* vtkRUVOVolumeResample::GetVolumeAxisX()
{
  vtkDebugMacro(<< "returning VolumeAxisX");
  return this->VolumeAxisX;
}

void vtkRUVOVolumeResample::GetVolumeAxisY(double axis[3])
{
  for (int i = 0; i < 3; ++i) {
    axis[i] = this->VolumeAxisY[i];
  }
}

double* vtkRUVOVolumeResample::GetVolumeAxisY()
{
  vtkDebugMacro(<< "returning VolumeAxisY");
  return this->VolumeAxisY;
}

void vtkRUVOVolumeResample::SetWindow(double window)
{
  vtkDebugMacro(<< "setting Window to " << window);
  if (this->Window != window) {
    this->Window = window;
    this->Modified();
  }
}

double vtkRUVOVolumeResample::GetWindow()
{
  vtkDebugMacro(<< "returning Window of " << this->Window);
  return this->Window;
}

void vtkRUVOVolumeResample::SetLevel(double level)
{
  vtkDebugMacro(<< "setting Level to " << level);
  if (this->Level != level) {
    this->Level = level;
    this->Modified();
  }
}

double vtkRUVOVolumeResample::GetLevel()
{
  vtkDebugMacro(<< "returning Level of " << this->Level);
  return this->Level;
}

void vtkRUVOVolumeResample::SetZeroValue(double value)
{
  vtkDebugMacro(<< "setting ZeroValue to " << value);
  if (this->ZeroValue != value) {
    this->ZeroValue = value;
    this->Modified();
  }
}

double vtkRUVOVolumeResample::GetZeroValue()
{
  vtkDebugMacro(<< "returning ZeroValue of " << this->ZeroValue);
  return this->ZeroValue;
}

// Any nonzero flag turns automatic spacing on. When it is off, OutputSpacing and VolumeOrigin are
// used as set.
void vtkRUVOVolumeResample::SetAutoSpacing(int flag)
{
  vtkDebugMacro(<< "setting AutoSpacing to " << flag);
  if (this->AutoSpacing != flag) {
    this->AutoSpacing = flag;
    this->Modified();
  }
}

int vtkRUVOVolumeResample::GetAutoSpacing()
{
  vtkDebugMacro(<< "returning AutoSpacing of " << this->AutoSpacing);
  return this->AutoSpacing;
}

void vtkRUVOVolumeResample::AutoSpacingOn()
{
  this->SetAutoSpacing(1);
}

void vtkRUVOVolumeResample::AutoSpacingOff()
{
  this->SetAutoSpacing(0);
}

// The key holds a list, so it is cleared first; the two appended types are then the whole set of
// accepted inputs, the same two that PrepareCoordinates can read.
int vtkRUVOVolumeResample::FillInputPortInformation(int, vtkInformation* info)
{
  info->Remove(vtkAlgorithm::INPUT_REQUIRED_DATA_TYPE());
  info->Append(vtkAlgorithm::INPUT_REQUIRED_DATA_TYPE(), "vtkImageData");
  info->Append(vtkAlgorithm::INPUT_REQUIRED_DATA_TYPE(), "vtkRectilinearGrid");
  return 1;
}

// Returns 1 when the cached coordinates match the input, else 0. New coordinates are built in
// local vectors and stored only after every check has passed, so a failure leaves the earlier
// cache and its time stamp as they were.
int vtkRUVOVolumeResample::PrepareCoordinates(vtkDataSet* input)
{
  // Runs before the null and cache tests, so the normal follows the current X and Y on every call.
  // It is derived state, hence no Modified.
  Cross(this->VolumeAxisX, this->VolumeAxisY, this->VolumeAxisZ);
  const double len = std::sqrt(this->VolumeAxisZ[0] * this->VolumeAxisZ[0] +
                               this->VolumeAxisZ[1] * this->VolumeAxisZ[1] +
                               this->VolumeAxisZ[2] * this->VolumeAxisZ[2]);
  // Parallel or zero axes have no normal; VolumeAxisZ then stays zero, and ComputeAutoSpacing
  // finds no intersection.
  if (len > 0.0) {
    for (int i = 0; i < 3; ++i) {
      this->VolumeAxisZ[i] /= len;
    }
  }

  if (input == nullptr) {
    return 0;
  }
  // The cache must be newer than both the input and this filter. Any setter that changes a value,
  // and any origin move by ComputeAutoSpacing, therefore forces a rebuild.
  if (!this->InputCoordinates[0].empty() && this->CoordinatesTime > input->GetMTime() &&
      this->CoordinatesTime > this->GetMTime()) {
    return 1;
  }

  std::vector<double> coords[3];
  if (vtkImageData* image = vtkImageData::SafeDownCast(input)) {
    // Positions are located along the world axes only.
    if (!image->GetDirectionMatrix()->IsIdentity()) {
      vtkErrorMacro(<< "vtkRUVOVolumeResample: Input images must have the identity direction");
      return 0;
    }
    int extent[6];
    image->GetExtent(extent);
    const double* origin = image->GetOrigin();
    const double* spacing = image->GetSpacing();
    for (int i = 0; i < 3; ++i) {
      const int n = extent[2 * i + 1] - extent[2 * i] + 1;
      if (n < 1) {
        vtkErrorMacro(<< "vtkRUVOVolumeResample: The input image is empty");
        return 0;
      }
      coords[i].resize(n);
      for (int k = 0; k < n; ++k) {
        // The index counts from the extent's start, not from 0: extent 5..7 with origin 0 and
        // spacing 2 gives 10, 12, 14.
        coords[i][k] = origin[i] + (extent[2 * i] + k) * spacing[i];
      }
    }
  } else if (vtkRectilinearGrid* grid = vtkRectilinearGrid::SafeDownCast(input)) {
    vtkDataArray* arrays[3] = { grid->GetXCoordinates(),
                                grid->GetYCoordinates(),
                                grid->GetZCoordinates() };
    int dims[3];
    grid->GetDimensions(dims);
    for (int i = 0; i < 3; ++i) {
      if (arrays[i] == nullptr || dims[i] < 1 || arrays[i]->GetNumberOfTuples() < dims[i]) {
        vtkErrorMacro(<< "vtkRUVOVolumeResample: The input grid has no coordinates");
        return 0;
      }
      const vtkIdType count = dims[i];
      std::vector<double>& c = coords[i];
      c.resize(count);
      c[0] = arrays[i]->GetComponent(0, 0);
      if (count == 1) {
        continue;
      }
      // One coordinate displaced between two regular neighbours is put back.
      const double d = arrays[i]->GetComponent(1, 0) - c[0];
      // The first gap serves as the regular step; the tolerance is 1% of it plus a small absolute
      // part.
      const double tol = 0.01f * d + 0.001f;
      for (vtkIdType n = 1; n < count; ++n) {
        c[n] = arrays[i]->GetComponent(n, 0);
        // A sample is repaired only if its own gap is off and the next sample lies two regular
        // steps from the previous one. In 0, 1, 2.3, 3 the 2.3 becomes 2, because 3 is where it
        // should be; 0, 1, 3, 7 is truly irregular and stays unchanged.
        if (std::fabs(c[n] - c[n - 1] - d) > tol && n < count - 1 &&
            std::fabs(arrays[i]->GetComponent(n + 1, 0) - c[n - 1] - 2.0 * d) < tol) {
          c[n] = c[n - 1] + d;
          c[n + 1] = c[n - 1] + 2.0 * d;
          // The following sample has just been set, so it is skipped; reading it again would undo
          // the snap to the regular step.
          ++n;
        }
      }
    }
  } else {
    vtkErrorMacro(<< "vtkRUVOVolumeResample: The input must be an image or a rectilinear grid");
    return 0;
  }

  for (int i = 0; i < 3; ++i) {
    for (size_t n = 1; n < coords[i].size(); ++n) {
      // Equal neighbours are allowed, as the slot tables in ResampleVolume skip intervals of no
      // width. The negated test also rejects NaN, and an image with negative spacing fails here.
      if (!(coords[i][n] >= coords[i][n - 1])) {
        vtkErrorMacro(<< "vtkRUVOVolumeResample: The input coordinates must increase along "
                         "every axis");
        return 0;
      }
    }
  }

  for (int i = 0; i < 3; ++i) {
    const std::vector<double>& c = coords[i];
    this->InputCoordinates[i] = c;
    this->InputDimensions[i] = static_cast<int>(c.size());
    this->InputOrigin[i] = c.front();
    this->InputBounds[2 * i] = std::min(c.front(), c.back());
    this->InputBounds[2 * i + 1] = std::max(c.front(), c.back());
    // For an axis with no width this divides by zero; ResampleVolume fills the output and returns
    // for such an axis before it reads the scale.
    this->PositionScale[i] = kTableLast / (this->InputBounds[2 * i + 1] - this->InputBounds[2 * i]);
  }
  // Stamped last, so the cache counts as newer than the input and the filter until one of them
  // changes.
  this->CoordinatesTime.Modified();
  return 1;
}

// Finds where the output plane cuts the edges of the input box, measures the cut along X and Y,
// and chooses a spacing that covers it. The spacing stays as passed in when the coordinates cannot
// be prepared or the plane misses the box. VolumeOrigin may move, so callers read it afterwards.
// Both callers rule out an empty extent, which keeps the divisions by dims valid.
void vtkRUVOVolumeResample::ComputeAutoSpacing(vtkDataSet* input,
                                               const int dims[3],
                                               double spacing[3])
{
  if (!this->PrepareCoordinates(input)) {
    return;
  }
  const double* Z = this->VolumeAxisZ;
  const double* X = this->VolumeAxisX;
  const double* Y = this->VolumeAxisY;
  const double* O = this->VolumeOrigin;
  const double* B = this->InputBounds;
  const double zo = Z[0] * O[0] + Z[1] * O[1] + Z[2] * O[2];
  const double nx = dims[0];
  const double ny = dims[1];

  bool found = false;
  double minU = 0.0, maxU = 0.0, minV = 0.0, maxV = 0.0;
  for (int j = 0; j < 3; ++j) {
    // Edges parallel to the plane have no single crossing point, and the division by Z[j] below
    // would blow up. For a plane facing z only the four z edges are tested.
    if (std::fabs(Z[j]) < kAxisZero) {
      continue;
    }
    // The two other axes; their low and high bounds pick one of the four box edges that run along
    // j.
    const int a = (j + 1) % 3;
    const int b = (j + 2) % 3;
    for (int ia = 0; ia < 2; ++ia) {
      for (int ib = 0; ib < 2; ++ib) {
        double p[3];
        p[a] = B[2 * a + ia];
        p[b] = B[2 * b + ib];
        // Solves the plane equation Z·p = Z·O for the one coordinate still unknown on this edge.
        p[j] = (zo - Z[a] * p[a] - Z[b] * p[b]) / Z[j];
        // Keeps only crossings on the edge itself. The bounds are inclusive, so a plane lying in a
        // face of the box still counts.
        if (!(p[j] >= B[2 * j] && p[j] <= B[2 * j + 1])) {
          continue;
        }
        const double d[3] = { p[0] - O[0], p[1] - O[1], p[2] - O[2] };
        double u, v;
        // Solves d = u X + v Y by Cramer's rule on two of the three components. A plane seen
        // edge-on in xy has a determinant near 0 there, so xz is tried next and then yz.
        double det = X[0] * Y[1] - X[1] * Y[0];
        if (std::fabs(det) >= kDeterminantZero) {
          u = (d[0] * Y[1] - d[1] * Y[0]) / det;
          v = (X[0] * d[1] - X[1] * d[0]) / det;
        } else if (std::fabs(det = X[0] * Y[2] - X[2] * Y[0]) >= kDeterminantZero) {
          u = (d[0] * Y[2] - d[2] * Y[0]) / det;
          v = (X[0] * d[2] - X[2] * d[0]) / det;
        } else {
          det = X[1] * Y[2] - X[2] * Y[1];
          u = (d[1] * Y[2] - d[2] * Y[1]) / det;
          v = (X[1] * d[2] - X[2] * d[1]) / det;
        }
        // Dividing by the sample counts turns positions into spacings: a cut 100 long over 50
        // columns contributes 2.
        u /= nx;
        v /= ny;
        if (!found) {
          minU = maxU = u;
          minV = maxV = v;
          found = true;
        } else {
          minU = std::min(minU, u);
          maxU = std::max(maxU, u);
          minV = std::min(minV, v);
          maxV = std::max(maxV, v);
        }
      }
    }
  }
  // A plane that misses the input keeps the given spacing and origin.
  if (!found) {
    return;
  }
  // One spacing serves both directions, so pixels are square and the longer need wins: over 50 by
  // 50 samples, a cut of 100 by 50 needs 2 and 1, and 2 is used.
  double s = std::max(maxU - minU, maxV - minV);
  if (!(s >= kSmallestSpacing)) {
    s = kSmallestSpacing;
  }
  spacing[0] = s;
  spacing[1] = s;
  spacing[2] = 1.0;
  // Moves the origin to the low corner of the cut. With unit X, 50 columns, the origin at x = 10
  // and the cut starting at x = 0, minU is -0.2 and the shift is -0.2 * 50 = -10. The next call
  // then finds an offset near 0 and does not call Modified again, so the filter settles.
  if (std::fabs(minU) > kOriginOffset || std::fabs(minV) > kOriginOffset) {
    for (int i = 0; i < 3; ++i) {
      this->VolumeOrigin[i] += minU * nx * X[i] + minV * ny * Y[i];
    }
    this->Modified();
  }
}

int vtkRUVOVolumeResample::RequestInformation(vtkInformation*,
                                              vtkInformationVector** inputVector,
                                              vtkInformationVector* outputVector)
{
  vtkInformation* inInfo = inputVector[0]->GetInformationObject(0);
  vtkInformation* outInfo = outputVector->GetInformationObject(0);

  int extent[6];
  for (int i = 0; i < 6; ++i) {
    extent[i] = this->OutputExtent[i];
  }
  // An output extent the caller has set wins; the input's whole extent only fills in for an empty
  // one.
  if (Empty(extent) && inInfo->Has(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT())) {
    inInfo->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), extent);
  }
  outInfo->Set(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), extent, 6);

  double spacing[3] = { this->OutputSpacing[0], this->OutputSpacing[1], this->OutputSpacing[2] };
  vtkDataSet* input = vtkDataSet::GetData(inInfo);
  // During this pass the input may not hold data yet; the spacing published is then OutputSpacing,
  // and RequestData derives it again.
  if (this->AutoSpacing && input != nullptr && input->GetNumberOfPoints() > 0 && !Empty(extent)) {
    const int dims[3] = { extent[1] - extent[0] + 1,
                          extent[3] - extent[2] + 1,
                          extent[5] - extent[4] + 1 };
    this->ComputeAutoSpacing(input, dims, spacing);
  }
  outInfo->Set(vtkDataObject::SPACING(), spacing, 3);
  // Must follow ComputeAutoSpacing, which may have moved VolumeOrigin.
  outInfo->Set(vtkDataObject::ORIGIN(), this->VolumeOrigin, 3);

  int type = this->OutputScalarType;
  // With no type chosen, the type announced upstream is preferred, then that of the scalars
  // actually present; double remains if neither is known.
  if (type < 0) {
    type = VTK_DOUBLE;
    vtkInformation* scalarInfo = vtkDataObject::GetActiveFieldInformation(
      inInfo, vtkDataObject::FIELD_ASSOCIATION_POINTS, vtkDataSetAttributes::SCALARS);
    if (scalarInfo != nullptr && scalarInfo->Has(vtkDataObject::FIELD_ARRAY_TYPE())) {
      type = scalarInfo->Get(vtkDataObject::FIELD_ARRAY_TYPE());
    } else if (input != nullptr && input->GetPointData()->GetScalars() != nullptr) {
      type = input->GetPointData()->GetScalars()->GetDataType();
    }
  }
  vtkDataObject::SetPointDataActiveScalarInfo(outInfo, type, this->OutputNumberOfComponents);
  return 1;
}

int vtkRUVOVolumeResample::RequestUpdateExtent(vtkInformation*,
                                               vtkInformationVector** inputVector,
                                               vtkInformationVector*)
{
  // An oblique plane can cross any part of the input, and ResampleVolume addresses it with strides
  // of the full dimensions.
  vtkRUVORequestWholeExtent(inputVector[0]->GetInformationObject(0));
  return 1;
}

int vtkRUVOVolumeResample::RequestData(vtkInformation*,
                                       vtkInformationVector** inputVector,
                                       vtkInformationVector* outputVector)
{
  vtkInformation* inInfo = inputVector[0]->GetInformationObject(0);
  vtkInformation* outInfo = outputVector->GetInformationObject(0);
  vtkDataSet* input = vtkDataSet::GetData(inInfo);
  vtkImageData* output = vtkImageData::GetData(outInfo);
  if (output == nullptr) {
    return 1;
  }

  int extent[6];
  outInfo->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), extent);
  output->SetExtent(extent);
  const int dims[3] = { extent[1] - extent[0] + 1,
                        extent[3] - extent[2] + 1,
                        extent[5] - extent[4] + 1 };
  double spacing[3] = { this->OutputSpacing[0], this->OutputSpacing[1], this->OutputSpacing[2] };
  if (outInfo->Has(vtkDataObject::SPACING())) {
    outInfo->Get(vtkDataObject::SPACING(), spacing);
  }
  // The input may have been produced only now: derive the spacing again
  // (an origin already moved stays in place).
  if (this->AutoSpacing && input != nullptr && !Empty(extent)) {
    this->ComputeAutoSpacing(input, dims, spacing);
  }
  output->SetSpacing(spacing);
  // Set after the spacing is derived, for the same reason as in RequestInformation: the origin may
  // just have moved.
  output->SetOrigin(this->VolumeOrigin);

  int type = VTK_DOUBLE;
  vtkInformation* scalarInfo = vtkDataObject::GetActiveFieldInformation(
    outInfo, vtkDataObject::FIELD_ASSOCIATION_POINTS, vtkDataSetAttributes::SCALARS);
  if (scalarInfo != nullptr && scalarInfo->Has(vtkDataObject::FIELD_ARRAY_TYPE())) {
    type = scalarInfo->Get(vtkDataObject::FIELD_ARRAY_TYPE());
  }
  // An empty extent is a successful run that allocates no scalars.
  if (Empty(extent)) {
    output->Modified();
    return 1;
  }
  output->AllocateScalars(type, this->OutputNumberOfComponents);
  vtkDataArray* outScalars = output->GetPointData()->GetScalars();
  // If the resampling is refused further down, the output holds zeros instead of uninitialised
  // memory. When it runs, every value is overwritten.
  std::memset(outScalars->GetVoidPointer(0),
              0,
              static_cast<size_t>(outScalars->GetNumberOfValues()) * outScalars->GetDataTypeSize());

  // Called again even after ComputeAutoSpacing: with automatic spacing off nothing has prepared
  // the coordinates yet, and an origin move has outdated the cache. A null input returns 0 here,
  // so ResampleInto always gets an input.
  if (this->PrepareCoordinates(input)) {
    this->ResampleInto(input, output);
  }
  output->Modified();
  return 1;
}

// Checks the input scalars, then resolves both scalar types at run time and calls the matching
// ResampleVolume. PrepareCoordinates must have succeeded first, since the size check relies on
// InputDimensions.
void vtkRUVOVolumeResample::ResampleInto(vtkDataSet* input, vtkImageData* output)
{
  vtkDataArray* inScalars = input->GetPointData()->GetScalars();
  if (inScalars == nullptr || inScalars->GetNumberOfComponents() != 1) {
    vtkErrorMacro(<< "vtkRUVOVolumeResample: The input needs single-component point scalars");
    return;
  }
  // The typed loop reads raw memory by offset, without bounds checks, so a short array has to be
  // refused here.
  if (inScalars->GetNumberOfTuples() < static_cast<vtkIdType>(this->InputDimensions[0]) *
                                         this->InputDimensions[1] * this->InputDimensions[2]) {
    vtkErrorMacro(<< "vtkRUVOVolumeResample: The input scalars are fewer than its points");
    return;
  }
  void* outPtr = output->GetScalarPointer();
  const int outType = output->GetScalarType();
  bool supported = true;

  // Second half of a two-step dispatch: the switch on the input type below calls this with a typed
  // pointer, and the switch here adds the output type. An unlisted type on either side clears
  // supported.
  auto byOutput = [&](auto* in) {
    switch (outType) {
      case VTK_CHAR:
      // Plain char is handled as signed, on the input side as well.
      case VTK_SIGNED_CHAR:
        this->ResampleVolume(in, static_cast<signed char*>(outPtr), output);
        break;
      case VTK_UNSIGNED_CHAR:
        this->ResampleVolume(in, static_cast<unsigned char*>(outPtr), output);
        break;
      case VTK_SHORT:
        this->ResampleVolume(in, static_cast<short*>(outPtr), output);
        break;
      case VTK_UNSIGNED_SHORT:
        this->ResampleVolume(in, static_cast<unsigned short*>(outPtr), output);
        break;
      case VTK_INT:
        this->ResampleVolume(in, static_cast<int*>(outPtr), output);
        break;
      case VTK_UNSIGNED_INT:
        this->ResampleVolume(in, static_cast<unsigned int*>(outPtr), output);
        break;
      case VTK_FLOAT:
        this->ResampleVolume(in, static_cast<float*>(outPtr), output);
        break;
      case VTK_DOUBLE:
        this->ResampleVolume(in, static_cast<double*>(outPtr), output);
        break;
      default:
        supported = false;
    }
  };

  void* inPtr = inScalars->GetVoidPointer(0);
  switch (inScalars->GetDataType()) {
    case VTK_CHAR:
    case VTK_SIGNED_CHAR:
      byOutput(static_cast<const signed char*>(inPtr));
      break;
    case VTK_UNSIGNED_CHAR:
      byOutput(static_cast<const unsigned char*>(inPtr));
      break;
    case VTK_SHORT:
      byOutput(static_cast<const short*>(inPtr));
      break;
    case VTK_UNSIGNED_SHORT:
      byOutput(static_cast<const unsigned short*>(inPtr));
      break;
    case VTK_INT:
      byOutput(static_cast<const int*>(inPtr));
      break;
    case VTK_UNSIGNED_INT:
      byOutput(static_cast<const unsigned int*>(inPtr));
      break;
    case VTK_FLOAT:
      byOutput(static_cast<const float*>(inPtr));
      break;
    case VTK_DOUBLE:
      byOutput(static_cast<const double*>(inPtr));
      break;
    default:
      supported = false;
  }
  if (!supported) {
    vtkErrorMacro(<< "vtkRUVOVolumeResample: Scalar type is not supported");
  }
}

template<class TIn, class TOut>
void vtkRUVOVolumeResample::ResampleVolume(const TIn* in, TOut* out, vtkImageData* output)
{
  // Each output position is scaled to a slot number per axis, and tables built beforehand give the
  // lower input neighbour and its weight for that slot. This avoids a search through unevenly
  // spaced coordinates for every sample.
  int dims[3];
  output->GetDimensions(dims);
  double spacing[3];
  output->GetSpacing(spacing);
  const int components = output->GetNumberOfScalarComponents();
  const int nx = dims[0], ny = dims[1], nz = dims[2];
  const TOut zero = ConvertValue<TOut>(this->ZeroValue);
  const size_t total = static_cast<size_t>(nx) * ny * nz * components;

  // An axis without extent leaves nothing to interpolate.
  for (int i = 0; i < 3; ++i) {
    if (!(this->InputBounds[2 * i + 1] > this->InputBounds[2 * i])) {
      std::fill(out, out + total, zero);
      return;
    }
  }

  // Per axis: offset of the lower neighbour and its weight at each position.
  const vtkIdType strides[3] = { 1,
                                 this->InputDimensions[0],
                                 static_cast<vtkIdType>(this->InputDimensions[0]) *
                                   this->InputDimensions[1] };
  std::vector<vtkIdType> offsets[3];
  std::vector<double> weights[3];
  for (int i = 0; i < 3; ++i) {
    offsets[i].assign(kTableSize, 0);
    weights[i].assign(kTableSize, 1.0);
    const double* c = this->InputCoordinates[i].data();
    const int count = this->InputDimensions[i];
    // The divisor is positive, as axes without width have already returned; each axis therefore
    // has at least two samples.
    const double k = kInteriorScale / (c[count - 1] - c[0]);
    long t = 0;
    for (int n = 0; n < count; ++n) {
      // The last sample is pinned to slot 64000, so the tables are filled to the end whatever the
      // rounding.
      const double q = (n == count - 1) ? kTableLast : (c[n] - c[0]) * k;
      const long e = static_cast<long>(std::floor(q));
      // Samples that share a slot with the previous one add no interval; the next interval then
      // starts from the latest of them.
      if (e > t) {
        for (long m = t; m <= e; ++m) {
          // With samples 0, 1, 2 the slots are 0, 31999 and 64000. Slots 0..31999 first get offset
          // 0 with weight falling from 1 to 0, then 31999..64000 get offset 1, which rewrites the
          // shared slot with weight 1. The offset never goes past the second-to-last sample, so
          // the upper neighbour read later always exists.
          offsets[i][m] = (n - 1) * strides[i];
          weights[i][m] = static_cast<double>(e - m) / static_cast<double>(e - t);
        }
        t = e;
      }
    }
  }

  const double* O = this->VolumeOrigin;
  double step[3][3];
  for (int i = 0; i < 3; ++i) {
    step[0][i] = spacing[0] * this->VolumeAxisX[i];
    step[1][i] = spacing[1] * this->VolumeAxisY[i];
    step[2][i] = spacing[2] * this->VolumeAxisZ[i];
  }
  const double* scale = this->PositionScale;
  const double* origin = this->InputOrigin;
  const vtkIdType dx = 1;
  const vtkIdType dy = strides[1];
  const vtkIdType dz = strides[2];

  // Limits progress reports to about 50. For 99 by 99 rows this is 10000 / 50 + 1 = 201, giving 49
  // reports; the reported fraction stays below 1.
  const long every = static_cast<long>(std::floor((ny + 1.0) * (nz + 1.0) / 50.0)) + 1;
  long row = 0;
  TOut* o = out;
  for (int z = 0; z < nz; ++z) {
    for (int y = 0; y < ny; ++y, ++row) {
      if (row % every == 0) {
        this->UpdateProgress(static_cast<double>(row) / (50.0 * every));
      }
      // Start and step of this row in slot units, so the inner loop needs only one multiply and
      // add per axis.
      double T[3], dT[3];
      for (int a = 0; a < 3; ++a) {
        const double p = O[a] + y * step[1][a] + z * step[2][a];
        T[a] = (p - origin[a]) * scale[a];
        dT[a] = step[0][a] * scale[a];
      }
      for (int x = 0; x < nx; ++x) {
        // Computed from x each time instead of by repeated addition, so rounding errors do not
        // build up along a row.
        const double tx = T[0] + x * dT[0];
        const double ty = T[1] + x * dT[1];
        const double tz = T[2] + x * dT[2];
        TOut value = zero;
        // Tested before the casts, because truncation would turn -0.5 into the valid slot 0. NaN
        // fails the comparisons as well and yields ZeroValue.
        if (tx >= 0.0 && tx < kTableSize && ty >= 0.0 && ty < kTableSize && tz >= 0.0 &&
            tz < kTableSize) {
          const int ix = static_cast<int>(tx);
          const int iy = static_cast<int>(ty);
          const int iz = static_cast<int>(tz);
          // The table offsets already include the strides, so their sum is the index of the cell's
          // lowest corner; x varies fastest in the input.
          const vtkIdType base = offsets[0][ix] + offsets[1][iy] + offsets[2][iz];
          const double wx = weights[0][ix], wy = weights[1][iy], wz = weights[2][iz];
          // The w weights belong to the lower neighbour on each axis and the u weights to the
          // upper one. Each pair sums to 1, so the result stays within the range of the eight
          // corners, apart from rounding.
          const double ux = 1.0 - wx, uy = 1.0 - wy, uz = 1.0 - wz;
          const TIn* p = in + base;
          const double sum =
            wz * (wy * (wx * static_cast<double>(p[0]) + ux * static_cast<double>(p[dx])) +
                  uy * (wx * static_cast<double>(p[dy]) + ux * static_cast<double>(p[dy + dx]))) +
            uz * (wy * (wx * static_cast<double>(p[dz]) + ux * static_cast<double>(p[dz + dx])) +
                  uy * (wx * static_cast<double>(p[dz + dy]) +
                        ux * static_cast<double>(p[dz + dy + dx])));
          value = ConvertValue<TOut>(sum);
        }
        // The input has a single component, so its value is repeated in every output component.
        for (int c = 0; c < components; ++c) {
          *o++ = value;
        }
      }
    }
  }
}
