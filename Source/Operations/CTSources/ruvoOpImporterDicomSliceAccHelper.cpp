/*
 * Copies slice images into one contiguous scalar array and wraps that array in a VTK data set. The
 * first slice to arrive, whatever its index, fixes the layout and allocates room for the whole
 * stack; later ones are checked against it and copied to their own offset. Positions along the
 * normal are kept beside the scalars, and their steps alone decide which kind of data set comes
 * out. The slice count must be set before the first slice, since it sizes both the array and the
 * positions.
 */
#include "ruvoOpImporterDicomSliceAccHelper.h"

#include "ruvoDicomSlice.h"
#include "ruvoHugePages.h"
#include "ruvoLog.h"

#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkRectilinearGrid.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
const char* const kSource = "Source\\Operations\\ruvoOpImporterDicomSliceAccHelper";
}

ruvoOpImporterDicomSliceAccHelper::ruvoOpImporterDicomSliceAccHelper() = default;

ruvoOpImporterDicomSliceAccHelper::~ruvoOpImporterDicomSliceAccHelper()
{
  // Delete gives up only this object's reference; a data set already handed out holds its own, so
  // its scalars outlive the helper.
  if (m_Scalars) {
    m_Scalars->Delete();
    m_Scalars = nullptr;
  }
}

int ruvoOpImporterDicomSliceAccHelper::AddSlice(int k,
                                                vtkImageData* image,
                                                const ruvoDicomSlice* slice)
{
  // The count starts at 0, so every index is refused until SetNumOfSlices has been called.
  if (!image || !slice || k < 0 || k >= m_NumOfSlices) {
    ruvoLogError(kSource, 62, "Slice index out of the stack");
    return 1;
  }
  int dims[3];
  image->GetDimensions(dims);
  const int type = image->GetScalarType();
  if (!m_Allocated) {
    double spacing[3];
    int extent[6];
    image->GetSpacing(spacing);
    image->GetExtent(extent);
    m_Dimensions[0] = dims[0];
    m_Dimensions[1] = dims[1];
    m_Dimensions[2] = m_NumOfSlices;
    for (int i = 0; i < 3; ++i) {
      m_Spacing[i] = spacing[i];
    }
    // An extent that does not start at 0 shifts the first pixel: extent[0] = 10 with spacing 0.5
    // adds 5 to the slice's own position.
    m_Origin[0] = extent[0] * spacing[0] + slice->SliceFramePosition[0];
    m_Origin[1] = extent[2] * spacing[1] + slice->SliceFramePosition[1];
    m_Origin[2] = slice->SliceFramePosition[2];
    m_ScalarType = type;
    m_SlicePositions.assign(m_NumOfSlices, 0.0);
    m_Scalars = vtkDataArray::CreateDataArray(type);
    if (!m_Scalars) {
      ruvoLogError(kSource, 88, "Unsupported scalar type of input slice");
      return 1;
    }
    m_Scalars->SetName("Scalars");
    m_Scalars->SetNumberOfComponents(1);
    // The cast comes first so that the product is computed in vtkIdType: 2048 slices of 1024 x
    // 1024 make 2^31 values, one more than a 32-bit int holds.
    m_Scalars->SetNumberOfTuples(static_cast<vtkIdType>(m_NumOfSlices) * dims[0] * dims[1]);
    m_Values = static_cast<char*>(m_Scalars->GetVoidPointer(0));
    ruvoAdviseHugePages(
      m_Values, static_cast<size_t>(m_Scalars->GetNumberOfTuples()) * m_Scalars->GetDataTypeSize());
    m_Allocated = true;
  }
  vtkDataArray* values = image->GetPointData()->GetScalars();
  Refusal refusal = Check(
    k, dims[0], dims[1], type, values ? static_cast<long long>(values->GetNumberOfTuples()) : -1);
  // An image without scalars passes -1, which Check takes as "count not given", so the missing
  // array has to be refused here, before the copy reads from it.
  if (refusal == FITS && !values) {
    refusal = TOO_FEW_VALUES;
  }
  if (refusal != FITS) {
    LogRefusal(refusal);
    return 1;
  }
  const vtkIdType count = static_cast<vtkIdType>(dims[0]) * dims[1];
  m_SlicePositions[k] = slice->SliceFramePosition[2];
  std::memcpy(GetSliceValues(k),
              values->GetVoidPointer(0),
              static_cast<size_t>(count) * m_Scalars->GetDataTypeSize());
  return 0;
}

ruvoOpImporterDicomSliceAccHelper::Refusal ruvoOpImporterDicomSliceAccHelper::Check(
  int k,
  int columns,
  int rows,
  int type,
  long long values) const
{
  if (!m_Allocated || k < 0 || k >= m_NumOfSlices) {
    return OUT_OF_RANGE;
  }
  if (columns != m_Dimensions[0] || rows != m_Dimensions[1]) {
    return BAD_DIMENSIONS;
  }
  // One element size for the whole stack: a slice rescaled to another type
  // would be copied with the wrong width.
  if (type != m_ScalarType) {
    return OTHER_TYPE;
  }
  // A negative count skips this test. Otherwise a 512 x 512 slice needs at least 262144 values, or
  // the copy would read past their end.
  if (values >= 0 && values < static_cast<long long>(columns) * rows) {
    return TOO_FEW_VALUES;
  }
  return FITS;
}

void ruvoOpImporterDicomSliceAccHelper::LogRefusal(Refusal refusal) const
{
  switch (refusal) {
    case OUT_OF_RANGE:
      ruvoLogError(kSource, 62, "Slice index out of the stack");
      break;
    case BAD_DIMENSIONS:
      ruvoLogError(kSource, 98, "Bad dimensions of input slice");
      break;
    case OTHER_TYPE:
      ruvoLogError(kSource, 104, "Scalar type of input slice differs from the first slice");
      break;
    case TOO_FEW_VALUES:
      ruvoLogError(kSource, 110, "Bad dimensions of input slice");
      break;
    case FITS:
      break;
  }
}

void* ruvoOpImporterDicomSliceAccHelper::GetSliceValues(int k)
{
  const size_t count = static_cast<size_t>(m_Dimensions[0]) * m_Dimensions[1];
  // The offset is in bytes: slice 3 of 512 x 512 two-byte values starts at 3 * 262144 * 2 =
  // 1572864. Different indices give ranges that do not overlap.
  return m_Values + static_cast<size_t>(k) * count * m_Scalars->GetDataTypeSize();
}

double ruvoOpImporterDicomSliceAccHelper::GetSlicePosition(int k) const
{
  return (k >= 0 && k < static_cast<int>(m_SlicePositions.size())) ? m_SlicePositions[k] : 0.0;
}

bool ruvoOpImporterDicomSliceAccHelper::IsIrregular() const
{
  if (m_NumOfSlices < 2) {
    return false;
  }
  const double step = m_SlicePositions[1] - m_SlicePositions[0];
  // Each gap is compared with the first one, not with its neighbour, so slow drift is caught too.
  // Positions 0, 1, 2, 3.5 have step 1 and a last gap of 1.5, hence irregular; two slices have a
  // single gap and are always regular.
  for (int i = 1; i + 1 < m_NumOfSlices; ++i) {
    if (std::fabs(m_SlicePositions[i + 1] - m_SlicePositions[i] - step) > 1e-4) {
      return true;
    }
  }
  return false;
}

vtkDataSet* ruvoOpImporterDicomSliceAccHelper::GetNewOutput()
{
  if (!m_Allocated) {
    return nullptr;
  }
  if (IsIrregular()) {
    vtkRectilinearGrid* grid = vtkRectilinearGrid::New();
    grid->SetDimensions(m_Dimensions);
    vtkDoubleArray* coordinates[3];
    for (int axis = 0; axis < 3; ++axis) {
      coordinates[axis] = vtkDoubleArray::New();
      coordinates[axis]->SetNumberOfValues(m_Dimensions[axis]);
    }
    for (int j = 0; j < m_Dimensions[0]; ++j) {
      coordinates[0]->SetValue(j, j * m_Spacing[0] + m_Origin[0]);
    }
    for (int j = 0; j < m_Dimensions[1]; ++j) {
      coordinates[1]->SetValue(j, j * m_Spacing[1] + m_Origin[1]);
    }
    for (int j = 0; j < m_Dimensions[2]; ++j) {
      coordinates[2]->SetValue(j, m_SlicePositions[j]);
    }
    grid->SetXCoordinates(coordinates[0]);
    grid->SetYCoordinates(coordinates[1]);
    grid->SetZCoordinates(coordinates[2]);
    for (vtkDoubleArray* array : coordinates) {
      array->Delete();
    }
    // The array is shared with the output, not copied, so slices written afterwards would show up
    // in it.
    grid->GetPointData()->SetScalars(m_Scalars);
    return grid;
  }
  vtkImageData* image = vtkImageData::New();
  image->SetDimensions(m_Dimensions);
  image->SetOrigin(m_Origin);
  double spacing[3] = { m_Spacing[0], m_Spacing[1], m_Spacing[2] };
  if (m_NumOfSlices >= 2) {
    // Two or more slices take their spacing from the positions, 10 and 12.5 giving 2.5; a single
    // slice keeps the spacing its image came with.
    spacing[2] = m_SlicePositions[1] - m_SlicePositions[0];
  }
  image->SetSpacing(spacing);
  image->GetPointData()->SetScalars(m_Scalars);
  return image;
}
