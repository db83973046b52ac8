/*
 * Measures a scalar volume at each point of a point set, either by stepping through voxels along
 * the point's normal until a threshold is met or by interpolating at the point itself. RequestData
 * checks the inputs, has PrepareSourceTables lay out the lookup tables, attaches a float result
 * array to the output and picks the ExecuteLoop instantiation for the source's scalar type.
 * ExecuteLoop maps each point through InputMatrix and hands it to TraceDistance or SampleDensity.
 * Both turn coordinates into voxel indices with the box, scales and tables held in members, so the
 * tables must be built before either runs.
 */
#include "vtkRUVODistanceFilter.h"

#include "vtkRUVOPipelineSupport.h"

#include <vtkDataArray.h>
#include <vtkDataSet.h>
#include <vtkFloatArray.h>
#include <vtkHomogeneousTransform.h>
#include <vtkImageData.h>
#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkMatrix4x4.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>
#include <vtkPointSet.h>
#include <vtkRectilinearGrid.h>
#include <vtkStreamingDemandDrivenPipeline.h>

#include <algorithm>
#include <cmath>

vtkObjectFactoryNewMacro(vtkRUVODistanceFilter);
// Both setters take a reference on the new object, release the old one and mark the filter
// modified, but do nothing when handed the pointer they already hold.
vtkCxxSetObjectMacro(vtkRUVODistanceFilter, InputMatrix, vtkMatrix4x4);
vtkCxxSetObjectMacro(vtkRUVODistanceFilter, InputTransform, vtkHomogeneousTransform);

namespace {
// Names the one-component result only; the vector result is attached without a name.
const char* const kResultName = "DistanceFilterScalars";

// Lowers a table entry below `limit` by a doubling step from 1e-10.
void LowerBelow(float& value, float limit)
{
  // A fixed tiny step would be lost to float rounding on larger values, so it doubles until the
  // subtraction takes effect. For 9, where neighbouring floats lie about 1e-6 apart, the first
  // steps change nothing and the loop ends on the float just below 9.
  float eps = 1e-10f;
  while (value >= limit) {
    value -= eps;
    eps *= 2.0f;
  }
}

// Converts the threshold to the scalar type (integers truncate toward
// zero; out-of-range values saturate).
template<class T>
T ConvertThreshold(double threshold)
{
  // For integer voxels a threshold of 99.7 becomes 99, so a voxel of 99 already reaches it. The
  // limits are tested before the cast because converting an out-of-range double to an integer is
  // undefined; 300 over unsigned char voxels becomes 255.
  if (std::numeric_limits<T>::is_integer) {
    const double t = std::trunc(threshold);
    if (t <= static_cast<double>(std::numeric_limits<T>::lowest())) {
      return std::numeric_limits<T>::lowest();
    }
    if (t >= static_cast<double>(std::numeric_limits<T>::max())) {
      return std::numeric_limits<T>::max();
    }
    return static_cast<T>(t);
  }
  return static_cast<T>(threshold);
}
} // namespace

// The default OutOfBoundsDensity is a float widened to double, so it comes through unchanged when
// ExecuteLoop stores results as float. The two object pointers must start null because their
// setters release whatever they held before.
vtkRUVODistanceFilter::vtkRUVODistanceFilter()
  : Threshold(0.0)
  , MaxDistance(10.0)
  , OutOfBoundsDensity(static_cast<double>(-1e38f))
  , DistanceMode(DISTANCE_MODE_SCALAR)
  , FilterMode(DISTANCE_FILTER_MODE)
  , InputMatrix(nullptr)
  , InputTransform(nullptr)
{
  SetNumberOfInputPorts(2);
  for (int i = 0; i < 3; ++i) {
    SourceBox[i][0] = SourceBox[i][1] = 0.0f;
    SourceDims[i] = 0;
    CellWidths[i] = nullptr;
    IndexTables[i] = nullptr;
    TableSizes[i] = 0;
    PositionScales[i] = 0.0f;
  }
  std::fill(CornerOffsets, CornerOffsets + 8, 0);
}

// Passing null through the setters drops the references they took. The table pointers need no
// release, as they point into the two vectors.
vtkRUVODistanceFilter::~vtkRUVODistanceFilter()
{
  SetInputMatrix(nullptr);
  SetInputTransform(nullptr);
}

void vtkRUVODistanceFilter::PrintSelf(ostream& os, vtkIndent indent)
{
  Superclass::PrintSelf(os, indent);
  os << indent << "Threshold: " << Threshold << "\n";
  os << indent << "MaxDistance: " << MaxDistance << "\n";
  os << indent << "OutOfBoundsDensity: " << OutOfBoundsDensity << "\n";
  os << indent << "DistanceMode: " << DistanceMode << "\n";
  os << indent << "FilterMode: " << FilterMode << "\n";
  os << indent << "InputMatrix: " << static_cast<void*>(InputMatrix) << "\n";
  os << indent << "InputTransform: " << static_cast<void*>(InputTransform) << "\n";
}

void vtkRUVODistanceFilter::SetSource(vtkDataSet* source)
{
  SetInputData(1, source);
}

void vtkRUVODistanceFilter::SetSourceConnection(vtkAlgorithmOutput* source)
{
  SetInputConnection(1, source);
}

vtkDataSet* vtkRUVODistanceFilter::GetSource()
{
  if (GetNumberOfInputConnections(1) < 1) {
    return nullptr;
  }
  return vtkDataSet::SafeDownCast(GetInputDataObject(1, 0));
}

// Takes the newest time of everything the result depends on, so editing the matrix, the transform
// or a data set in place makes the pipeline run the filter again although no setter was called.
vtkMTimeType vtkRUVODistanceFilter::GetMTime()
{
  vtkMTimeType mtime = Superclass::GetMTime();
  for (int port = 0; port < 2; ++port) {
    if (GetNumberOfInputConnections(port) > 0) {
      if (vtkDataObject* data = GetInputDataObject(port, 0)) {
        mtime = std::max(mtime, data->GetMTime());
      }
    }
  }
  if (InputMatrix != nullptr) {
    mtime = std::max(mtime, InputMatrix->GetMTime());
  }
  if (InputTransform != nullptr) {
    mtime = std::max(mtime, InputTransform->GetMTime());
  }
  return mtime;
}

int vtkRUVODistanceFilter::FillInputPortInformation(int port, vtkInformation* info)
{
  // Both inputs are checked when executing, with the filter's own errors.
  info->Set(vtkAlgorithm::INPUT_REQUIRED_DATA_TYPE(), "vtkDataSet");
  // With the source optional, RequestData is still reached when none is connected and can accept
  // an empty input or report its own error.
  if (port == 1) {
    info->Set(vtkAlgorithm::INPUT_IS_OPTIONAL(), 1);
  }
  return 1;
}

int vtkRUVODistanceFilter::RequestInformation(vtkInformation*,
                                              vtkInformationVector**,
                                              vtkInformationVector*)
{
  return 1;
}

int vtkRUVODistanceFilter::RequestUpdateExtent(vtkInformation*,
                                               vtkInformationVector** inputVector,
                                               vtkInformationVector*)
{
  // A ray may cross any part of the volume and the tables span all of its samples, so a partial
  // extent would not do.
  if (inputVector[1]->GetNumberOfInformationObjects() > 0) {
    vtkRUVORequestWholeExtent(inputVector[1]->GetInformationObject(0));
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Index tables

void vtkRUVODistanceFilter::PrepareSourceTables(vtkDataSet* source)
{
  // The tables follow one source: another one (even one older than the
  // tables) gets its own.
  if (!CellWidthBlock.empty() && !IndexBlock.empty() && TablesSource == source &&
      source->GetMTime() < TablesTime.GetMTime()) {
    // The weak pointer turns null when its source is destroyed, so a new data set at the same
    // address is not mistaken for the old one.
    return;
  }
  vtkImageData* image = vtkImageData::SafeDownCast(source);
  vtkRectilinearGrid* grid = vtkRectilinearGrid::SafeDownCast(source);

  int dims[3] = { 0, 0, 0 };
  if (image != nullptr) {
    const int* extent = image->GetExtent();
    for (int i = 0; i < 3; ++i) {
      dims[i] = extent[2 * i + 1] - extent[2 * i] + 1;
    }
  } else {
    // RequestData lets through only image data and rectilinear grids, so the grid is not null
    // here.
    grid->GetDimensions(dims);
  }
  int totalDims = 0;
  int totalIndex = 0;
  for (int i = 0; i < 3; ++i) {
    // An empty axis is treated as one sample, which keeps the d - 1 entries below valid.
    // RequestData's tuple count check then keeps the scalars of an empty source from being read.
    dims[i] = std::max(dims[i], 1);
    SourceDims[i] = dims[i];
    // Fifty entries per sample, capped from 320 samples on. A position is rounded down to a table
    // entry, so this sets how finely a point is placed within a cell.
    TableSizes[i] = std::min(50 * dims[i], 16000);
    totalDims += dims[i];
    // Entries 0 to TableSizes[i] are all used, hence the extra one.
    totalIndex += TableSizes[i] + 1;
  }
  CellWidthBlock.assign(totalDims, 0.0f);
  IndexBlock.assign(totalIndex, 0.0f);
  // These point into the vectors' storage, so they must be set after both assigns and again
  // whenever the vectors are resized.
  CellWidths[0] = CellWidthBlock.data();
  CellWidths[1] = CellWidths[0] + dims[0];
  CellWidths[2] = CellWidths[1] + dims[1];
  IndexTables[0] = IndexBlock.data();
  IndexTables[1] = IndexTables[0] + TableSizes[0] + 1;
  IndexTables[2] = IndexTables[1] + TableSizes[1] + 1;

  for (int axis = 0; axis < 3; ++axis) {
    const int d = dims[axis];
    const int n = TableSizes[axis];
    float* widths = CellWidths[axis];
    float* index = IndexTables[axis];
    const float last = static_cast<float>(d - 1);
    if (image != nullptr) {
      const float spacing = static_cast<float>(image->GetSpacing()[axis]);
      // The first point of the extent (the origin for extents from 0).
      const float origin = static_cast<float>(
        image->GetOrigin()[axis] + image->GetExtent()[2 * axis] * image->GetSpacing()[axis]);
      for (int p = 0; p < d - 1; ++p) {
        widths[p] = spacing;
      }
      widths[d - 1] = 0.0f;
      for (int m = 0; m <= n; ++m) {
        // An entry holds a fractional sample index: with 10 samples there are 500 steps, and entry
        // 250 holds 4.5, halfway between samples 4 and 5.
        index[m] = static_cast<float>(m) / static_cast<float>(n) * last;
      }
      // Kept just under the last index, the final entry truncates to the last cell with a fraction
      // near 1, so interpolation there still has an upper neighbour.
      LowerBelow(index[n], last);
      // A single point along the axis counts as one slab of the spacing.
      const float extent = d > 1 ? last * spacing : spacing;
      // Table steps per unit of length. Ten samples 2 apart span 18, giving about 27.8, so an
      // offset of 9 lands on entry 250. A zero extent gives scale 0, which sends every position to
      // entry 0.
      PositionScales[axis] = extent != 0.0f ? static_cast<float>(n) / extent : 0.0f;
      SourceBox[axis][0] = origin;
      // An image's box reaches one spacing past its last sample, 0 to 20 for ten samples 2 apart,
      // while a grid's box ends at its last coordinate.
      SourceBox[axis][1] = origin + static_cast<float>(d) * spacing;
    } else {
      vtkDataArray* coords = axis == 0   ? grid->GetXCoordinates()
                             : axis == 1 ? grid->GetYCoordinates()
                                         : grid->GetZCoordinates();
      auto a = [coords](int i) { return static_cast<float>(coords->GetComponent(i, 0)); };
      const float first = a(0);
      const float span = a(d - 1) - first;
      const float scale = span != 0.0f ? static_cast<float>(n) / span : 0.0f;
      PositionScales[axis] = scale;
      int previous = 0;
      for (int cell = 0; cell < d - 1; ++cell) {
        widths[cell] = a(cell + 1) - a(cell);
        // Each cell fills the entries between its two coordinates with a ramp. For coordinates 0,
        // 1 and 4 the scale is 37.5: cell 0 fills entries 0 to 36 with m / 37, and cell 1 fills 37
        // to 149 with 1 + (m - 37) / 113. A cell narrower than one step gets no entries, and the
        // inner loop then never divides by zero.
        const int u = std::min(static_cast<int>(std::trunc((a(cell + 1) - first) * scale)), n);
        for (int m = previous; m < u; ++m) {
          index[m] = static_cast<float>(cell) +
                     static_cast<float>(m - previous) / static_cast<float>(u - previous);
        }
        previous = std::max(previous, u);
      }
      widths[d - 1] = 0.0f;
      for (int m = previous; m <= n; ++m) {
        index[m] = last;
      }
      // Entries at the top that hold the last index are lowered as for images. Entry 0 is left
      // alone, so a single-sample axis, whose scale is 0, still reads an exact 0.
      for (int m = n; m > 0 && index[m] >= last; --m) {
        LowerBelow(index[m], last);
      }
      SourceBox[axis][0] = first;
      SourceBox[axis][1] = a(d - 1);
    }
  }

  const int d0 = dims[0];
  const int d01 = dims[0] * dims[1];
  const int offsets[8] = { 0, 1, d0, d0 + 1, d01, d01 + 1, d01 + d0, d01 + d0 + 1 };
  std::copy(offsets, offsets + 8, CornerOffsets);
  TablesSource = source;
  // Stamped after the build, so the time is newer than the source's until the source changes
  // again.
  TablesTime.Modified();
}

// ---------------------------------------------------------------------------
// Kernels

template<class T>
double vtkRUVODistanceFilter::SampleDensity(const T* scalars, const double p[3]) const
{
  int k[3];
  double f[3];
  for (int i = 0; i < 3; ++i) {
    const double t = (p[i] - SourceBox[i][0]) * PositionScales[i];
    // Positions less than one step below the minimum truncate to 0.
    if (!(t > -1.0) || t >= TableSizes[i] + 1.0) {
      // The lower test is negated so that a NaN coordinate also ends here, before it could be cast
      // to an integer.
      return OutOfBoundsDensity;
    }
    const int m = static_cast<int>(t);
    if (m < 0 || m > TableSizes[i]) {
      return OutOfBoundsDensity;
    }
    const double g = IndexTables[i][m];
    k[i] = std::min(std::max(static_cast<int>(g), 0), SourceDims[i] - 1);
    // An entry of 4.5 gives sample 4 and fraction 0.5; the fraction weights the upper corner on
    // this axis.
    f[i] = g - static_cast<int>(g);
  }
  const int d0 = SourceDims[0];
  const int d1 = SourceDims[1];
  // Steps to the upper corner; none along an axis of a single point.
  const int sx = k[0] + 1 < SourceDims[0] ? 1 : 0;
  const int sy = k[1] + 1 < SourceDims[1] ? d0 : 0;
  const int sz = k[2] + 1 < SourceDims[2] ? d0 * d1 : 0;
  const int base = k[0] + (k[1] + k[2] * d1) * d0;
  double value = 0.0;
  for (int corner = 0; corner < 8; ++corner) {
    const int ux = corner & 1;
    const int uy = (corner >> 1) & 1;
    const int uz = (corner >> 2) & 1;
    // The bits of the corner number choose the lower or upper sample per axis, x in the lowest
    // bit. The eight weights add up to 1, so on an axis without an upper neighbour the same sample
    // is read twice and keeps its full weight.
    const double w = (ux ? f[0] : 1.0 - f[0]) * (uy ? f[1] : 1.0 - f[1]) * (uz ? f[2] : 1.0 - f[2]);
    value += static_cast<double>(scalars[base + ux * sx + uy * sy + uz * sz]) * w;
  }
  return value;
}

template<class T>
double vtkRUVODistanceFilter::TraceDistance(const T* scalars,
                                            const double p[3],
                                            const double v[3]) const
{
  // Clip the ray against the source box.
  double tNear = static_cast<double>(-1e38f);
  double tFar = static_cast<double>(1e38f);
  double r[3];
  const double rLimit = static_cast<double>(1e20f);
  for (int i = 0; i < 3; ++i) {
    // r is how far the ray parameter advances per unit of length along the axis. An axis with
    // almost no motion sets no clip limits, and the cap keeps r finite, since infinity times a
    // zero cell width would be NaN.
    r[i] = std::fabs(1.0 / v[i]);
    if (r[i] > rLimit) {
      r[i] = rLimit;
      continue;
    }
    const double t1 = (SourceBox[i][0] - p[i]) / v[i];
    const double t2 = (SourceBox[i][1] - p[i]) / v[i];
    // The ray is inside the box from the latest entry to the earliest exit over the axes; if the
    // entry comes after the exit, it misses.
    tNear = std::max(tNear, std::min(t1, t2));
    tFar = std::min(tFar, std::max(t1, t2));
  }
  // A negative entry means the point is already inside or past the box, so the walk starts at the
  // point itself.
  tNear = std::max(tNear, 0.0);
  if (tNear > tFar || tNear > MaxDistance) {
    return MaxDistance;
  }

  // The start voxel, from the entry point.
  int k[3];
  int step[3];
  double tMax[3];
  for (int i = 0; i < 3; ++i) {
    const double q = p[i] + tNear * v[i];
    const double t = (q - SourceBox[i][0]) * PositionScales[i];
    int m = 0;
    // Rounding, or an image's extra slab, can put the entry point beyond the table, so both ends
    // are clamped rather than rejected.
    if (t >= TableSizes[i]) {
      m = TableSizes[i];
    } else if (t > 0.0) {
      m = static_cast<int>(t);
    }
    const double g = IndexTables[i][m];
    k[i] = std::min(std::max(static_cast<int>(g), 0), SourceDims[i] - 1);
    step[i] = v[i] > 0 ? 1 : -1;
    // Share of the cell left before the next sample plane in the direction of travel. With index
    // 4.25, moving forward at v = 0.5 through cells 2 wide, part is 0.75, r is 2 and tMax is 3.
    const double part = step[i] > 0 ? (k[i] + 1 - g) : (g - k[i]);
    tMax[i] = r[i] * CellWidths[i][k[i]] * part;
  }

  const T threshold = ConvertThreshold<T>(Threshold);
  const int d0 = SourceDims[0];
  const int d1 = SourceDims[1];
  auto at = [&]() { return scalars[k[0] + (k[1] + k[2] * d1) * d0]; };
  if (at() >= threshold) {
    // The start voxel already reaches the threshold. The result, -11 for a MaxDistance of 10,
    // cannot be confused with a walked distance, which is not negative.
    return -(MaxDistance + 1.0);
  }
  for (;;) {
    // Crosses the nearest plane next, the lower axis winning a tie. Each turn moves one index by
    // one in a fixed direction, so the walk ends at the volume's edge at the latest.
    int a = 0;
    if (tMax[1] < tMax[a]) {
      a = 1;
    }
    if (tMax[2] < tMax[a]) {
      a = 2;
    }
    const double t = tMax[a];
    k[a] += step[a];
    if (k[a] < 0 || k[a] > SourceDims[a] - 1) {
      return MaxDistance;
    }
    if (at() >= threshold) {
      return t;
    }
    // The next plane on this axis lies one width of the newly entered voxel further, which lets
    // grids with uneven spacing share this loop.
    tMax[a] += r[a] * CellWidths[a][k[a]];
    if (t >= MaxDistance) {
      return t;
    }
  }
}

void vtkRUVODistanceFilter::TransformPoint(double p[3], double v[3], bool withNormal)
{
  // Divides by the homogeneous coordinate unless it is close to zero, where the division would
  // blow up; the undivided values are then kept.
  auto map = [this](const double in[3], double out[3], double limit) {
    const double h[4] = { in[0], in[1], in[2], 1.0 };
    double mapped[4];
    InputMatrix->MultiplyPoint(h, mapped);
    if (std::fabs(mapped[3]) > limit) {
      const double inverse = static_cast<float>(1.0 / mapped[3]);
      for (int i = 0; i < 3; ++i) {
        mapped[i] *= inverse;
      }
    }
    std::copy(mapped, mapped + 3, out);
  };
  // The caller's point is overwritten by the next line, yet the tip has to be built from the
  // unmapped one.
  const double original[3] = { p[0], p[1], p[2] };
  map(original, p, 1e-4);
  if (!withNormal) {
    return;
  }
  const double tip[3] = { original[0] + v[0], original[1] + v[1], original[2] + v[2] };
  double mappedTip[3];
  map(tip, mappedTip, static_cast<double>(1e-4f));
  double length = 0.0;
  for (int i = 0; i < 3; ++i) {
    // The direction is the difference of two mapped points, so translation cancels out. Scaling by
    // 2 and shifting x by 5 takes (1,0,0) with direction (1,0,0) to 7 and 9; the difference of 2
    // is normalised back to 1. Distances are thus lengths in the source's frame. Without a matrix,
    // v keeps the length of the input normal and distances count in multiples of it.
    v[i] = mappedTip[i] - p[i];
    length += v[i] * v[i];
  }
  length = std::sqrt(length);
  if (length != 0.0) {
    for (int i = 0; i < 3; ++i) {
      v[i] /= length;
    }
  }
}

template<class T>
void vtkRUVODistanceFilter::ExecuteLoop(const T* scalars,
                                        vtkDataSet* input,
                                        vtkDataArray* normals,
                                        vtkDataArray* out)
{
  const bool distance = FilterMode == DISTANCE_FILTER_MODE;
  const bool vector = distance && DistanceMode == DISTANCE_MODE_VECTOR;
  const vtkIdType n = input->GetNumberOfPoints();
  for (vtkIdType i = 0; i < n; ++i) {
    double p[3];
    input->GetPoint(i, p);
    double v[3] = { 0.0, 0.0, 0.0 };
    if (distance) {
      // RequestData has already refused distance mode without normals.
      normals->GetTuple(i, v);
    }
    if (InputTransform != nullptr) {
      InputTransform->Update();
      // This replaces a matrix set by the caller, and that matrix stays in use if the transform is
      // later removed.
      SetInputMatrix(InputTransform->GetMatrix());
    }
    if (InputMatrix != nullptr) {
      TransformPoint(p, v, distance);
    }
    double value = 0.0;
    if (scalars != nullptr) {
      value = distance ? TraceDistance(scalars, p, v) : SampleDensity(scalars, p);
    }
    const float stored = static_cast<float>(value);
    if (vector) {
      // v has been through TransformPoint by now, so with a matrix set the vectors are expressed
      // in the source's frame, not the input's.
      out->SetTuple3(i, v[0] * stored, v[1] * stored, v[2] * stored);
    } else {
      out->SetTuple1(i, stored);
    }
  }
}

int vtkRUVODistanceFilter::RequestData(vtkInformation*,
                                       vtkInformationVector** inputVector,
                                       vtkInformationVector* outputVector)
{
  vtkPointSet* input = vtkPointSet::SafeDownCast(vtkDataSet::GetData(inputVector[0]));
  vtkPointSet* output = vtkPointSet::SafeDownCast(vtkDataSet::GetData(outputVector));
  vtkDataSet* source = inputVector[1]->GetNumberOfInformationObjects() > 0
                         ? vtkDataSet::GetData(inputVector[1])
                         : nullptr;
  if (input == nullptr || output == nullptr ||
      (vtkImageData::SafeDownCast(source) == nullptr &&
       vtkRectilinearGrid::SafeDownCast(source) == nullptr)) {
    // Nothing to probe and nothing to probe it in: an empty result.
    if (input != nullptr && output != nullptr && source == nullptr &&
        input->GetNumberOfPoints() == 0) {
      output->CopyStructure(input);
      return 1;
    }
    vtkErrorMacro("Input or output is incorrect");
    return 1;
  }
  vtkDataArray* normals = input->GetPointData()->GetNormals();
  if (FilterMode == DISTANCE_FILTER_MODE && normals == nullptr) {
    vtkErrorMacro("No normals for input");
    return 1;
  }

  // Must come before the scalar check below, which relies on SourceDims.
  PrepareSourceTables(source);
  output->CopyStructure(input);
  const vtkIdType n = input->GetNumberOfPoints();

  vtkFloatArray* result = vtkFloatArray::New();
  const bool vector = FilterMode == DISTANCE_FILTER_MODE && DistanceMode == DISTANCE_MODE_VECTOR;
  if (vector) {
    result->SetNumberOfComponents(3);
    result->SetNumberOfTuples(n);
    output->GetPointData()->SetVectors(result);
  } else {
    result->SetNumberOfComponents(1);
    result->SetName(kResultName);
    result->SetNumberOfTuples(n);
    output->GetPointData()->SetScalars(result);
  }
  // The output's point data holds its own reference, so the array outlives this call and
  // ExecuteLoop can still fill it.
  result->Delete();
  if (normals != nullptr) {
    // The output shares the input's normals array. Density mode passes it on too, when there is
    // one.
    output->GetPointData()->SetNormals(normals);
  }

  vtkDataArray* sourceScalars = source->GetPointData()->GetScalars();
  void* raw = nullptr;
  int type = VTK_VOID;
  // The kernels index the raw array without bounds checks, so it must hold one value for every
  // sample. Widening the first factor makes the product use vtkIdType rather than int. An array
  // that fails leaves the type at VTK_VOID and takes the default branch.
  if (sourceScalars != nullptr && sourceScalars->GetNumberOfComponents() == 1 &&
      sourceScalars->GetNumberOfTuples() >=
        static_cast<vtkIdType>(SourceDims[0]) * SourceDims[1] * SourceDims[2]) {
    raw = sourceScalars->GetVoidPointer(0);
    type = sourceScalars->GetDataType();
  }
  switch (type) {
    case VTK_CHAR:
      ExecuteLoop(static_cast<const char*>(raw), input, normals, result);
      break;
    case VTK_SIGNED_CHAR:
      ExecuteLoop(static_cast<const signed char*>(raw), input, normals, result);
      break;
    case VTK_UNSIGNED_CHAR:
      ExecuteLoop(static_cast<const unsigned char*>(raw), input, normals, result);
      break;
    case VTK_SHORT:
      ExecuteLoop(static_cast<const short*>(raw), input, normals, result);
      break;
    case VTK_UNSIGNED_SHORT:
      ExecuteLoop(static_cast<const unsigned short*>(raw), input, normals, result);
      break;
    case VTK_INT:
      ExecuteLoop(static_cast<const int*>(raw), input, normals, result);
      break;
    case VTK_UNSIGNED_INT:
      ExecuteLoop(static_cast<const unsigned int*>(raw), input, normals, result);
      break;
    case VTK_FLOAT:
      ExecuteLoop(static_cast<const float*>(raw), input, normals, result);
      break;
    case VTK_DOUBLE:
      ExecuteLoop(static_cast<const double*>(raw), input, normals, result);
      break;
    default:
      // Other scalar types give 0 at every point.
      ExecuteLoop(static_cast<const float*>(nullptr), input, normals, result);
      break;
  }
  return 1;
}
