#ifndef ruvoUpdateVTKData_h
#define ruvoUpdateVTKData_h

// Brings a VTK data object up to date: runs the pipeline of the filter that
// produced it, if any. A data object without a producer is left as it is.
// For sources only (includes VTK).

#include <vtkAlgorithm.h>
#include <vtkDataObject.h>
#include <vtkExecutive.h>
#include <vtkInformation.h>
#include <vtkInformationExecutivePortKey.h>

inline void ruvoUpdateVTKData(vtkDataObject* data)
{
  if (data == nullptr) {
    return;
  }
  vtkInformation* info = data->GetInformation();
  vtkExecutive* executive =
    info != nullptr ? vtkExecutive::PRODUCER()->GetExecutive(info) : nullptr;
  if (executive != nullptr && executive->GetAlgorithm() != nullptr) {
    executive->GetAlgorithm()->Update(vtkExecutive::PRODUCER()->GetPort(info));
  }
}

#endif
