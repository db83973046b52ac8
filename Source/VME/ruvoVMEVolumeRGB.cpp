/*
 * Stores colour volumes through two different tests. The general SetData wants active point
 * scalars of three components, while the forms for vtkImageData and vtkRectilinearGrid share
 * SetDataByComponents, which sums the components of all point arrays. The static type of the
 * argument decides which one runs.
 */
#include "ruvoVMEVolumeRGB.h"

#include "ruvoUpdateVTKData.h"

#include <vtkDataArray.h>
#include <vtkDataSet.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkRectilinearGrid.h>

namespace {

const char* const kSource = "Source\\VME\\ruvoVMEVolumeRGB";

} // namespace

ruvoVMEVolumeRGB::ruvoVMEVolumeRGB() = default;

ruvoVMEVolumeRGB::~ruvoVMEVolumeRGB() = default;

int ruvoVMEVolumeRGB::SetData(vtkDataObject* data, double t, int mode)
{
  if (data != nullptr && (data->IsA("vtkImageData") || data->IsA("vtkRectilinearGrid"))) {
    ruvoUpdateVTKData(data);
    vtkPointData* pointData = vtkDataSet::SafeDownCast(data)->GetPointData();
    vtkDataArray* scalars = pointData != nullptr ? pointData->GetScalars() : nullptr;
    if (scalars != nullptr && scalars->GetNumberOfComponents() == 3) {
      return ruvoVMEVolume::SetData(data, t, mode);
    }
  }
  if (data != nullptr) {
    LogWrongData(data, kSource, 79);
  }
  return 1;
}

int ruvoVMEVolumeRGB::SetData(vtkImageData* data, double t, int mode)
{
  return SetDataByComponents(data, t, mode);
}

int ruvoVMEVolumeRGB::SetData(vtkRectilinearGrid* data, double t, int mode)
{
  return SetDataByComponents(data, t, mode);
}

int ruvoVMEVolumeRGB::SetDataByComponents(vtkDataObject* data, double t, int mode)
{
  vtkDataSet* dataSet = vtkDataSet::SafeDownCast(data);
  if (dataSet != nullptr) {
    ruvoUpdateVTKData(dataSet);
    // Every point array counts, not only the active scalars.
    vtkPointData* pointData = dataSet->GetPointData();
    if (pointData != nullptr) {
      int components = 0;
      for (int i = 0; i < pointData->GetNumberOfArrays(); ++i) {
        vtkDataArray* array = pointData->GetArray(i);
        // Three one-component arrays give 1 + 1 + 1 = 3 and pass; a three-component array beside a
        // one-component one gives 4 and is refused. An array that is not numeric comes back as
        // null and adds 0.
        components += array != nullptr ? array->GetNumberOfComponents() : 0;
      }
      if (components == 3) {
        // The qualified call skips the scalar test of this class's own SetData.
        return ruvoVMEVolume::SetData(data, t, mode);
      }
    }
  }
  if (data != nullptr) {
    LogWrongData(data, kSource, 101);
  }
  return 1;
}
