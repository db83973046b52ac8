#include "vtkRUVOAdaptiveVolumeMapper.h"

#include <vtkDataSet.h>
#include <vtkImageData.h>
#include <vtkMatrix4x4.h>
#include <vtkObjectFactory.h>
#include <vtkRectilinearGrid.h>
#include <vtkTimerLog.h>

vtkStandardNewMacro(vtkRUVOAdaptiveVolumeMapper);

vtkRUVOAdaptiveVolumeMapper::vtkRUVOAdaptiveVolumeMapper() = default;

vtkRUVOAdaptiveVolumeMapper::~vtkRUVOAdaptiveVolumeMapper() = default;

void vtkRUVOAdaptiveVolumeMapper::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "EnableAutoLOD: " << this->EnableAutoLOD << "\n";
}

void vtkRUVOAdaptiveVolumeMapper::SetInput(vtkDataSet* input)
{
  this->Superclass::SetInputData(input);
}

void vtkRUVOAdaptiveVolumeMapper::SetInputData(vtkImageData* input)
{
  this->SetInput(input);
}

void vtkRUVOAdaptiveVolumeMapper::SetInputData(vtkRectilinearGrid* input)
{
  this->SetInput(input);
}

void vtkRUVOAdaptiveVolumeMapper::Update() {}

int* vtkRUVOAdaptiveVolumeMapper::GetDataRange()
{
  return this->DataRange;
}

double* vtkRUVOAdaptiveVolumeMapper::GetGradientRange()
{
  return this->GradientRange;
}

void vtkRUVOAdaptiveVolumeMapper::SetEnableAutoLODValue(int value)
{
  if (this->EnableAutoLOD != value) {
    this->EnableAutoLOD = value;
    this->Modified();
  }
}

void vtkRUVOAdaptiveVolumeMapper::SetNumberOfThreads(int threads)
{
  this->NumberOfThreads = threads < 1 ? 1 : (threads > 8 ? 8 : threads);
}

void vtkRUVOAdaptiveVolumeMapper::Render(vtkRenderer* /*renderer*/, vtkVolume* /*volume*/) {}

void vtkRUVOAdaptiveVolumeMapper::ReleaseGraphicsResources(vtkWindow* /*window*/) {}

void vtkRUVOAdaptiveVolumeMapper::ResetRenderSignature()
{
  this->HasLastView = false;
}
