/*
 * Prepares a scalar volume and its transfer function for rendering. PrepareVolume checks the
 * input, lays out coordinates and blocks of eight voxels, and has ComputeGradients fill the value
 * ranges, block extremes and 16-bit gradient indices. UpdateTransferFunction needs those ranges
 * and the gradient scale to size and sample its opacity and colour tables, and UpdateSkipLevels
 * then needs the block maxima and the threshold it sets. Modification times decide when the volume
 * and the tables are rebuilt, so calls to Modified carry meaning here.
 */
#include "vtkRUVOAdaptiveVolumeMapper.h"

#include "vtkRUVOTransferFunction2D.h"
#include "vtkVolumeProperty2.h"

#include <vtkDataArray.h>
#include <vtkDataSet.h>
#include <vtkImageData.h>
#include <vtkMatrix4x4.h>
#include <vtkMultiThreader.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>
#include <vtkRectilinearGrid.h>
#include <vtkTimerLog.h>
#include <vtkVolumeProperty.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

vtkStandardNewMacro(vtkRUVOAdaptiveVolumeMapper);

namespace {
// Scalar type of a data set's point scalars; 0 when it has none.
int InputScalarType(vtkDataSet* input)
{
  if (!input || !input->GetPointData() || !input->GetPointData()->GetScalars()) {
    return 0;
  }
  return input->GetPointData()->GetScalars()->GetDataType();
}

// The accepted types are 8 or 16 bits wide, so a value fits an int and the value table in
// UpdateTransferFunction needs at most 65536 entries plus padding. The 0 that stands for no
// scalars is refused as well.
bool IsSupportedScalarType(int type)
{
  return type == VTK_CHAR || type == VTK_SIGNED_CHAR || type == VTK_UNSIGNED_CHAR ||
         type == VTK_SHORT || type == VTK_UNSIGNED_SHORT;
}
} // namespace

vtkRUVOAdaptiveVolumeMapper::vtkRUVOAdaptiveVolumeMapper()
{
  // The default is at most two threads; SetNumberOfThreads accepts up to eight.
  this->NumberOfThreads = vtkMultiThreader::GetGlobalDefaultNumberOfThreads() >= 2 ? 2 : 1;
}

vtkRUVOAdaptiveVolumeMapper::~vtkRUVOAdaptiveVolumeMapper()
{
  // Keep this first, so that no thread is still reading the buffers when they are cleared.
  this->StopWorkers();
  this->ReleaseGraphicsResources(nullptr);
  this->ReleaseBuffers();
}

void vtkRUVOAdaptiveVolumeMapper::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "EnableAutoLOD: " << this->EnableAutoLOD << "\n";
  os << indent << "NumberOfThreads: " << this->NumberOfThreads << "\n";
  os << indent << "VolumePrepared: " << this->VolumePrepared << "\n";
}

void vtkRUVOAdaptiveVolumeMapper::SetInput(vtkDataSet* input)
{
  if (input == this->GetInput()) {
    return;
  }
  // Scalars points into the old input's array, so it is dropped before that input is replaced.
  this->ReleaseBuffers();
  this->ResetRenderSignature();
  // Any data set is taken here; CheckInput judges it when it is prepared.
  this->SetInputDataInternal(0, input);
  this->Modified();
  this->VolumePrepared = false;
}

void vtkRUVOAdaptiveVolumeMapper::SetInputData(vtkImageData* input)
{
  this->SetInput(input);
}

void vtkRUVOAdaptiveVolumeMapper::SetInputData(vtkRectilinearGrid* input)
{
  this->SetInput(input);
}

void vtkRUVOAdaptiveVolumeMapper::Update()
{
  vtkDataSet* input = this->GetInput();
  // A null or unsupported input returns silently here; the error message comes from CheckInput
  // when the volume is prepared.
  if (!vtkImageData::SafeDownCast(input) && !vtkRectilinearGrid::SafeDownCast(input)) {
    return;
  }
  if (vtkAlgorithm* producer = this->GetInputAlgorithm()) {
    producer->UpdateInformation();
    producer->UpdateWholeExtent();
  }
  this->PrepareVolume();
}

int* vtkRUVOAdaptiveVolumeMapper::GetDataRange()
{
  // This getter can run the whole preparation. If that fails, the widest int range is returned, so
  // callers cannot take the result as proof of a loaded volume.
  if (!this->PrepareVolume()) {
    this->DataRange[0] = INT_MIN;
    this->DataRange[1] = INT_MAX;
  }
  return this->DataRange;
}

double* vtkRUVOAdaptiveVolumeMapper::GetGradientRange()
{
  if (!this->PrepareVolume()) {
    this->GradientRange[0] = 0;
    this->GradientRange[1] = 1e299;
  }
  return this->GradientRange;
}

void vtkRUVOAdaptiveVolumeMapper::SetEnableAutoLODValue(int value)
{
  // Only a real change may call Modified, since a newer time makes UpdateTransferFunction discard
  // its early return.
  if (this->EnableAutoLOD != value) {
    this->EnableAutoLOD = value;
    this->Modified();
  }
}

void vtkRUVOAdaptiveVolumeMapper::SetNumberOfThreads(int threads)
{
  // Clamped to 1 to 8, so 0 becomes 1 and 12 becomes 8.
  threads = std::max(1, std::min(threads, 8));
  if (threads != this->NumberOfThreads) {
    this->StopWorkers();
    this->NumberOfThreads = threads;
    this->ResetRenderSignature();
  }
}

void vtkRUVOAdaptiveVolumeMapper::ResetRenderSignature()
{
  this->HasLastView = false;
}

bool vtkRUVOAdaptiveVolumeMapper::CheckInput(bool report)
{
  vtkDataSet* input = this->GetInput();
  const char* reason = nullptr;
  auto* image = vtkImageData::SafeDownCast(input);
  auto* grid = vtkRectilinearGrid::SafeDownCast(input);
  // The order of the tests matters: once the null, format and scalar type tests have passed, the
  // image tests can use the scalars without checking them again. The first reason found is the one
  // reported.
  if (!input) {
    reason = "Volume mapper: No data to render.";
  } else if (!image && !grid) {
    reason = "Volume mapper: this data format is not supported";
  } else if (!IsSupportedScalarType(InputScalarType(input))) {
    reason = "Volume mapper: the data type is not supported";
  } else if (image && image->GetExtent()[4] >= image->GetExtent()[5]) {
    // Extent entries 4 and 5 are the first and last slice, so a single slice such as 0 to 0 is
    // refused.
    reason = "Volume mapper: 2D datasets are not supported";
  } else if (image && image->GetPointData()->GetScalars()->GetNumberOfComponents() > 1) {
    // The voxel strides count one value per voxel, which interleaved components would break.
    reason = "Volume mapper: only monochrome images are supported.";
  } else if (grid) {
    int dims[3];
    grid->GetDimensions(dims);
    // Two samples per axis are the minimum, because the preparation takes its reference spacing
    // from the first two coordinates.
    if (!grid->GetPointData() || !grid->GetPointData()->GetScalars() || dims[0] < 2 ||
        dims[1] < 2 || dims[2] < 2) {
      reason = "Volume mapper: the dataset is empty.";
    }
  }
  if (reason && report) {
    vtkErrorMacro(<< reason);
  }
  return reason == nullptr;
}

void vtkRUVOAdaptiveVolumeMapper::ReleaseBuffers()
{
  for (int a = 0; a < 3; ++a) {
    this->Coordinates[a].clear();
    this->ForwardOffset[a].clear();
    this->BackwardOffset[a].clear();
    this->GradientWeight[a].clear();
  }
  this->BlockMinimum.clear();
  this->BlockMaximum.clear();
  this->BlockMaxGradient.clear();
  this->SkipLevel.clear();
  this->ZStep.clear();
  this->ZLookup.clear();
  this->Image.clear();
  this->BlockMask.clear();
  this->DepthBuffer.clear();
  this->PreviousDepthBuffer.clear();
  this->GradientIndex.clear();
  this->GradientValue.clear();
  this->GradientReciprocal.clear();
  // An empty opacity table also rules out the early return in UpdateTransferFunction.
  this->OpacityTable.clear();
  this->ColorTable.clear();
  // The memory belongs to the input, so the pointer is only forgotten, not freed.
  this->Scalars = nullptr;
  this->VolumePrepared = false;
}

bool vtkRUVOAdaptiveVolumeMapper::PrepareVolume()
{
  // The mutex is not recursive: nothing reached from PrepareVolumeLocked, progress observers
  // included, may call this method or the range getters on the same thread.
  std::lock_guard<std::mutex> lock(this->PrepareLock);
  return this->PrepareVolumeLocked();
}

bool vtkRUVOAdaptiveVolumeMapper::PrepareVolumeLocked()
{
  vtkDataSet* input = this->GetInput();
  // An input changed since the last preparation has a newer time than the mapper, because a
  // successful preparation ends with Modified. Only then are prepared buffers thrown away.
  if (input && input->GetMTime() > this->GetMTime()) {
    this->ReleaseBuffers();
  } else if (this->VolumePrepared) {
    return true;
  }
  // The pipeline may have freed the data after use; running the producer again brings it back
  // before the checks look at the scalars.
  if (input && input->GetDataReleased()) {
    if (vtkAlgorithm* producer = this->GetInputAlgorithm()) {
      producer->Update();
    }
  }
  if (!this->CheckInput(true)) {
    return false;
  }

  this->NonUniformZ = false;
  auto* image = vtkImageData::SafeDownCast(input);
  auto* grid = vtkRectilinearGrid::SafeDownCast(input);
  if (image) {
    image->GetDimensions(this->Dimensions);
    double spacing[3];
    image->GetSpacing(spacing);
    image->GetOrigin(this->Origin);
    for (int a = 0; a < 3; ++a) {
      const int n = this->Dimensions[a];
      std::vector<double>& c = this->Coordinates[a];
      // The nine extra entries let later code read a little past the last sample, as the slice
      // steps below do.
      c.assign(n + 9, 0.0);
      c[0] = this->Origin[a];
      for (int i = 1; i < n; ++i) {
        c[i] = c[i - 1] + spacing[a];
      }
      // The padding lies one step beyond the last sample: 4 samples from 0 with spacing 0.5 end at
      // 1.5 and are padded with 2.0. A rectilinear grid repeats its last coordinate instead.
      std::fill(c.begin() + n, c.end(), this->Origin[a] + n * spacing[a]);
    }
  } else {
    grid->GetDimensions(this->Dimensions);
    vtkDataArray* arrays[3] = { grid->GetXCoordinates(),
                                grid->GetYCoordinates(),
                                grid->GetZCoordinates() };
    for (int a = 0; a < 3; ++a) {
      const int n = this->Dimensions[a];
      std::vector<double>& c = this->Coordinates[a];
      c.assign(n + 9, 0.0);
      for (int i = 0; i < n; ++i) {
        c[i] = arrays[a]->GetComponent(i, 0);
      }
      this->Origin[a] = c[0];
      // The first gap is the reference for the axis. For a gap of 1, a later one may differ by
      // 0.011 and still count as even.
      const double d = c[1] - c[0];
      const double tolerance = 0.01f * d + 0.001f;
      for (int i = 1; i < n; ++i) {
        if (std::fabs(c[i] - c[i - 1] - d) <= tolerance) {
          continue;
        }
        // In 0, 1, 2.3, 3, 4 the sample 2.3 is off by 0.3, yet its neighbours are two gaps apart,
        // so it becomes 2. The neighbour above is reset as well, and the extra increment skips it.
        if (i < n - 1 && std::fabs(c[i + 1] - c[i - 1] - 2 * d) < tolerance) {
          // One displaced sample between evenly spaced neighbours.
          c[i] = c[i - 1] + d;
          c[i + 1] = c[i] + d;
          ++i;
        } else {
          this->NonUniformZ = true;
        }
      }
      std::fill(c.begin() + n, c.end(), c[n - 1]);
    }
  }

  const int dx = this->Dimensions[0], dy = this->Dimensions[1], dz = this->Dimensions[2];
  this->ScalarType = InputScalarType(input);
  this->BytesPerScalar =
    (this->ScalarType == VTK_SHORT || this->ScalarType == VTK_UNSIGNED_SHORT) ? 2 : 1;
  for (int a = 0; a < 3; ++a) {
    const int n = this->Dimensions[a];
    const std::vector<double>& c = this->Coordinates[a];
    this->LastIndex[a] = n - 1;
    this->ClampLimit[a] = static_cast<float>(n - 0.01f);
    // Minimum and maximum are taken because coordinates can descend along an axis.
    this->VolumeBounds[2 * a] = std::min(c[0], c[n - 1]);
    this->VolumeBounds[2 * a + 1] = std::max(c[0], c[n - 1]);
    const double extent = this->VolumeBounds[2 * a + 1] - this->VolumeBounds[2 * a];
    // Samples per unit of length: 101 samples over 50 units give 2. An axis without extent gets 1
    // to avoid dividing by zero.
    this->AxisScale[a] = extent > 0 ? (n - 1) / extent : 1.0;
    // 16 samples give 2 blocks and 17 give 3, the last of which starts at voxel 16.
    this->BlockCount[a] = ((n - 1) >> 3) + 1;
    this->LastBlock[a] = this->BlockCount[a] - 1;
  }
  this->BlockCount[3] = this->BlockCount[0] * this->BlockCount[1] * this->BlockCount[2];
  // Strides count voxels, not bytes.
  this->VoxelStride[0] = 1;
  this->VoxelStride[1] = dx;
  this->VoxelStride[2] = dx * dy;
  this->BlockStride[0] = 1;
  this->BlockStride[1] = this->BlockCount[0];
  this->BlockStride[2] = this->BlockCount[0] * this->BlockCount[1];
  const int slice = dx * dy;
  // Offsets from a cell's lowest voxel to its eight corners, going round the lower slice and then
  // round the upper one.
  const int corners[8] = { 0, 1, dx + 1, dx, slice, slice + 1, dx + 1 + slice, dx + slice };
  std::copy(corners, corners + 8, this->CornerOffsets);

  if (this->NonUniformZ) {
    const std::vector<double>& z = this->Coordinates[2];
    this->AxisScale[2] = 1.0;
    // About 50 entries per slice up to a cap: 100 slices give 5000, while 400 give 16000 instead
    // of 20000.
    this->ZLookupSize = std::min(50 * dz, 16000);
    this->ZStep.assign(4 * static_cast<size_t>(dz), 0.0);
    this->ZLookup.assign(this->ZLookupSize + 16, 0.0);
    const double zExtent = this->VolumeBounds[5] - this->VolumeBounds[4];
    this->ZLookupScale = zExtent > 0 ? this->ZLookupSize / zExtent : 1.0;
    auto zAt = [&](int k) { return z[std::min(k, dz + 8)]; };
    for (int k = 0; k < dz; ++k) {
      // Four thicknesses per slice: of the slice step itself and of the aligned groups of 2, 4 and
      // 8 steps around it. For k = 5 they are z6 - z5, z6 - z4, z8 - z4 and z8 - z0.
      this->ZStep[4 * k] = zAt(k + 1) - zAt(k);
      this->ZStep[4 * k + 1] = zAt(2 * (k / 2) + 2) - zAt(2 * (k / 2));
      this->ZStep[4 * k + 2] = zAt(4 * (k / 4) + 4) - zAt(4 * (k / 4));
      this->ZStep[4 * k + 3] = zAt(8 * (k / 8) + 8) - zAt(8 * (k / 8));
    }
    // The table turns a distance from the origin into a fractional slice index. fill carries on
    // from slice to slice, so each entry is written by the first interval that reaches it. For z =
    // 0, 1, 3 the scale is 150 / 3 = 50: entry 25 gives 0.5, and entry 100 gives (2 - 1) / 2 + 1 =
    // 1.5.
    int fill = 1;
    for (int k = 1; k < dz; ++k) {
      const double step = z[k] - z[k - 1];
      // Repeated coordinates make the reciprocal infinite; the negated test skips them, and NaN
      // too, before the division below.
      if (!(std::fabs(1.0 / step) <= 1e299)) {
        continue;
      }
      const int last =
        std::min(static_cast<int>(std::floor((z[k] - this->Origin[2]) * this->ZLookupScale)),
                 this->ZLookupSize);
      for (; fill <= last; ++fill) {
        this->ZLookup[fill] =
          (fill / this->ZLookupScale - (z[k - 1] - this->Origin[2])) / step + (k - 1);
      }
    }
    this->ZLookup[0] = 0;
    // Entries that rounding left beyond the last slice's position take the last index.
    for (; fill <= this->ZLookupSize; ++fill) {
      this->ZLookup[fill] = dz - 1;
    }
  }

  // The starting values are reversed extremes, so the first voxel of a block replaces both.
  this->BlockMinimum.assign(this->BlockCount[3], INT_MAX);
  this->BlockMaximum.assign(this->BlockCount[3], INT_MIN);
  this->BlockMaxGradient.assign(this->BlockCount[3], 0.0);
  this->Scalars = input->GetPointData()->GetScalars()->GetVoidPointer(0);
  this->GradientIndex.assign(static_cast<size_t>(dx) * dy * dz, 0);
  this->GradientValue.assign(65536, 0.0);
  this->GradientReciprocal.assign(65536, 0.0);

  switch (this->ScalarType) {
    case VTK_CHAR:
    // Plain char data is read as signed, whatever the platform's own choice for char.
    case VTK_SIGNED_CHAR:
      this->ComputeGradients(static_cast<const signed char*>(this->Scalars));
      break;
    case VTK_UNSIGNED_CHAR:
      this->ComputeGradients(static_cast<const unsigned char*>(this->Scalars));
      break;
    case VTK_SHORT:
      this->ComputeGradients(static_cast<const short*>(this->Scalars));
      break;
    // CheckInput has let through five types only, so this is VTK_UNSIGNED_SHORT.
    default:
      this->ComputeGradients(static_cast<const unsigned short*>(this->Scalars));
      break;
  }

  // Moves the mapper's time past the input's. Without it the test at the top would rebuild the
  // volume on every call, and the transfer function tables would not be sampled for the new
  // ranges.
  this->Modified();
  this->ResetRenderSignature();
  this->VolumePrepared = true;
  return true;
}

template<typename T>
void vtkRUVOAdaptiveVolumeMapper::ComputeGradients(const T* v)
{
  // Works in two passes: the first finds the block extremes and the largest gradient, the second
  // scales every gradient by that maximum. The magnitude is computed twice, which spares a volume
  // of doubles.
  const int dims[3] = { this->Dimensions[0], this->Dimensions[1], this->Dimensions[2] };
  for (int a = 0; a < 3; ++a) {
    const int n = dims[a];
    const int s = this->VoxelStride[a];
    const std::vector<double>& c = this->Coordinates[a];
    this->ForwardOffset[a].assign(n, 0);
    this->BackwardOffset[a].assign(n, 0);
    this->GradientWeight[a].assign(n, 0.0);
    for (int i = 0; i < n; ++i) {
      // Inner voxels use both neighbours, border voxels only the one that exists. With spacing 0.5
      // the weight is 1 / 1.0 inside and 1 / 0.5 = 2 at a border; an axis with one sample has no
      // span and gets weight 0.
      const int up = i < n - 1 ? 1 : 0;
      const int down = i > 0 ? 1 : 0;
      this->ForwardOffset[a][i] = up * s;
      this->BackwardOffset[a][i] = -down * s;
      const double span = c[i + up] - c[i - down];
      this->GradientWeight[a][i] = span != 0 ? 1.0 / span : 0.0;
    }
  }
  const int* fx = this->ForwardOffset[0].data();
  const int* bx = this->BackwardOffset[0].data();
  const int* fy = this->ForwardOffset[1].data();
  const int* by = this->BackwardOffset[1].data();
  const int* fz = this->ForwardOffset[2].data();
  const int* bz = this->BackwardOffset[2].data();
  const double* wx = this->GradientWeight[0].data();
  const double* wy = this->GradientWeight[1].data();
  const double* wz = this->GradientWeight[2].data();
  auto magnitude = [&](int x, int y, int z, size_t index) {
    const double gx = (double(v[index + fx[x]]) - double(v[index + bx[x]])) * wx[x];
    const double gy = (double(v[index + fy[y]]) - double(v[index + by[y]])) * wy[y];
    const double gz = (double(v[index + fz[z]]) - double(v[index + bz[z]])) * wz[z];
    return std::sqrt(gx * gx + gy * gy + gz * gz);
  };

  // Blocks share their boundary voxels: a voxel on a multiple of 8 also
  // belongs to the block below along that axis.
  auto blocksOf = [](int i, int out[2]) {
    // Voxel 16 gives blocks 2 and 1, voxel 17 only block 2. The cell between voxels 7 and 8 lies
    // in block 0, whose extremes must therefore include voxel 8.
    out[0] = i >> 3;
    if (i > 0 && (i & 7) == 0) {
      out[1] = out[0] - 1;
      return 2;
    }
    return 1;
  };
  size_t index = 0;
  for (int z = 0; z < dims[2]; ++z) {
    if (z % 4 == 0) {
      this->UpdateProgress(0.6 * z / dims[2]);
    }
    int bzs[2];
    const int nbz = blocksOf(z, bzs);
    for (int y = 0; y < dims[1]; ++y) {
      int bys[2];
      const int nby = blocksOf(y, bys);
      for (int x = 0; x < dims[0]; ++x, ++index) {
        const int value = v[index];
        const double g = magnitude(x, y, z, index);
        int bxs[2];
        const int nbx = blocksOf(x, bxs);
        // A voxel on a boundary along all three axes, such as (8, 8, 8), updates eight blocks.
        for (int k = 0; k < nbz; ++k) {
          for (int j = 0; j < nby; ++j) {
            for (int i = 0; i < nbx; ++i) {
              const int b = bxs[i] + bys[j] * this->BlockStride[1] + bzs[k] * this->BlockStride[2];
              this->BlockMinimum[b] = std::min(this->BlockMinimum[b], value);
              this->BlockMaximum[b] = std::max(this->BlockMaximum[b], value);
              this->BlockMaxGradient[b] = std::max(this->BlockMaxGradient[b], g);
            }
          }
        }
      }
    }
  }
  // Every voxel is in at least one block, so the block extremes give the range of the whole
  // volume.
  this->DataRange[0] = *std::min_element(this->BlockMinimum.begin(), this->BlockMinimum.end());
  this->DataRange[1] = *std::max_element(this->BlockMaximum.begin(), this->BlockMaximum.end());
  double maximum = *std::max_element(this->BlockMaxGradient.begin(), this->BlockMaxGradient.end());
  // A constant volume has no gradient at all; this lower limit keeps the scale and the reciprocals
  // finite.
  if (maximum <= 0.01f) {
    maximum = 0.01f;
  }
  this->GradientRange[0] = 0;
  this->GradientRange[1] = maximum;
  this->GradientScale = 65535.0 / maximum;

  index = 0;
  for (int z = 0; z < dims[2]; ++z) {
    for (int y = 0; y < dims[1]; ++y) {
      for (int x = 0; x < dims[0]; ++x, ++index) {
        // With a maximum of 100 the scale is 655.35, so a gradient of 50 gets index 32767. The
        // limit stops rounding from going past 16 bits.
        const double scaled = std::floor(this->GradientScale * magnitude(x, y, z, index));
        this->GradientIndex[index] = static_cast<std::uint16_t>(std::min(scaled, 65535.0));
      }
    }
  }
  for (int i = 65535; i >= 1; --i) {
    this->GradientValue[i] = i * maximum / 65535.0;
    this->GradientReciprocal[i] = 1.0 / this->GradientValue[i];
  }
  // Index 0 stands for no gradient, and its reciprocal is set to 0 instead of dividing by zero.
  this->GradientValue[0] = 0;
  this->GradientReciprocal[0] = 0;
  this->UpdateProgress(1.0);
}

bool vtkRUVOAdaptiveVolumeMapper::UpdateTransferFunction(vtkVolumeProperty* property)
{
  if (!property) {
    return false;
  }
  this->TransferFunctionUnchanged = true;
  // The tables are kept only if both the property and the mapper are older than the last sampling.
  // A newly prepared volume makes the mapper newer and so forces a new one.
  if (property->GetMTime() < this->TransferFunctionSampleTime.GetMTime() &&
      this->GetMTime() < this->TransferFunctionSampleTime.GetMTime() &&
      !this->OpacityTable.empty()) {
    return true;
  }
  this->TransferFunctionUnchanged = false;
  this->TransferFunctionTimer->StartTimer();

  if (property->IsA("vtkVolumeProperty2")) {
    vtkRUVOTransferFunction2D* function =
      static_cast<vtkVolumeProperty2*>(property)->GetRUVOTransferFunction2D();
    if (!function) {
      return false;
    }
    function->UpdateRange();
    const double vmin = function->WidgetValueRange[0], vmax = function->WidgetValueRange[1];
    const double gmin = function->WidgetGradientRange[0], gmax = function->WidgetGradientRange[1];
    if (vmin > vmax || gmin > gmax) {
      return false;
    }
    // Bounds rounded down, so that negative values are not moved up.
    const int vlo = static_cast<int>(std::max(std::floor(vmin), double(this->DataRange[0])));
    const int vhi = static_cast<int>(std::min(std::floor(vmax), double(this->DataRange[1])));
    // The gradient limits use the scale from ComputeGradients, so they compare directly with the
    // stored gradient indices.
    const int glo = static_cast<int>(std::max(std::floor(gmin * this->GradientScale), 0.0));
    const int ghi = static_cast<int>(std::min(std::floor(gmax * this->GradientScale), 65535.0));
    const int columns = vhi - vlo + 1;
    const int rows = std::min(ghi - glo + 1, 255);
    if (columns < 1 || rows < 1) {
      return false;
    }
    // Voxels equal to the lowest sampled value are classified too.
    this->OpacityThresholdValue = vlo;

    const int values = this->DataRange[1] - this->DataRange[0] + 1;
    // Indexed by value minus the data minimum. For data 0 to 1000 and a window of 100 to 300 there
    // are 201 columns: value 50 gives column 0, 150 gives 50 and 900 gives 200.
    this->ValueColumn.assign(values + 16, columns - 1);
    for (int i = 0; i < values; ++i) {
      const int s = this->DataRange[0] + i;
      this->ValueColumn[i] = s <= vlo ? 0 : (s <= vhi ? s - vlo : columns - 1);
    }
    this->GradientRow.assign(65536, 0);
    for (int i = 0; i < 65536; ++i) {
      if (i <= glo) {
        this->GradientRow[i] = 0;
      } else if (i <= ghi) {
        // Stores the row already multiplied by the column count, so adding a value's column gives
        // the table index. With limits 0 and 1000, 255 rows and 201 columns, index 500 gives row
        // 127 and entry 25527. The divisor cannot be zero, since i lies above glo and not above
        // ghi.
        const long long row = static_cast<long long>(i - glo) * (rows - 1) / (ghi - glo);
        this->GradientRow[i] = columns * static_cast<int>(std::max(0LL, std::min(row, rows - 1LL)));
      } else {
        this->GradientRow[i] = (rows - 1) * columns;
      }
    }
    std::vector<double> valueSamples(columns), gradientSamples(rows);
    for (int c = 0; c < columns; ++c) {
      valueSamples[c] = vlo + c;
    }
    for (int r = 0; r < rows; ++r) {
      // The inverse of the row mapping: with the same numbers, row 127 is sampled at 127 * 1000 /
      // 254 = 500. A single row is sampled at glo.
      const long long step = rows > 1 ? static_cast<long long>(r) * (ghi - glo) / (rows - 1) : 0;
      const long long i = std::max(0LL, std::min(glo + step, 65535LL));
      gradientSamples[r] = this->GradientValue.empty() ? 0.0 : this->GradientValue[i];
    }
    const size_t entries = static_cast<size_t>(rows) * columns;
    // Both tables need their full size before Rasterize gets the raw pointers; the colour table
    // has four values per entry.
    this->OpacityTable.assign(entries, 0.0);
    this->ColorTable.assign(4 * entries, 0);
    function->Rasterize(columns,
                        valueSamples.data(),
                        rows,
                        gradientSamples.data(),
                        this->OpacityTable.data(),
                        this->ColorTable.data(),
                        true);
  } else if (this->OpacityTable.empty()) {
    // A property of another class fills no tables, so it succeeds only with tables kept from an
    // earlier call.
    this->TransferFunctionTimer->StopTimer();
    return false;
  }

  this->TransferFunctionTimer->StopTimer();
  std::printf("Transfer function sampling time: %.2f\n",
              this->TransferFunctionTimer->GetElapsedTime());
  std::fflush(stdout);
  // Stamped only on success, so after a failed attempt the next call tries again.
  this->TransferFunctionSampleTime.Modified();
  return true;
}

void vtkRUVOAdaptiveVolumeMapper::UpdateSkipLevels()
{
  this->EdgeAverageThreshold = 65534;
  this->SkipLevel.assign(this->BlockCount[3], 0);
  // The limit never exceeds the data maximum, so the block that holds the maximum keeps level 0
  // even when the threshold is higher.
  const int limit = std::min(this->OpacityThresholdValue, this->DataRange[1]);
  int b = 0;
  for (int z = 0; z < this->BlockCount[2]; ++z) {
    for (int y = 0; y < this->BlockCount[1]; ++y) {
      for (int x = 0; x < this->BlockCount[0]; ++x, ++b) {
        const int at[3] = { x, y, z };
        bool partial = false;
        for (int a = 0; a < 3; ++a) {
          // A last block that is not full along some axis stays at level 0: 20 samples leave
          // voxels 16 to 19 in it, while 24 fill it.
          partial = partial || (at[a] == this->LastBlock[a] && this->Dimensions[a] % 8 != 0);
        }
        // The comparison is strict: with a limit of 100, a block maximum of 99 gives level 3 and
        // one of 100 gives 0, as voxels equal to the threshold are still classified.
        this->SkipLevel[b] = (!partial && this->BlockMaximum[b] < limit) ? 3 : 0;
      }
    }
  }
}
