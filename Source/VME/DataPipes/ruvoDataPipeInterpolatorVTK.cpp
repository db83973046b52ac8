#include "ruvoDataPipeInterpolatorVTK.h"

#include "ruvoVME.h"
#include "ruvoVMEItemVTK.h"
#include "vtkRUVODataPipe.h"

#include <vtkDataSet.h>

ruvoDataPipeInterpolatorVTK::ruvoDataPipeInterpolatorVTK()
{
  m_VTKDataPipe = vtkRUVODataPipe::New();
  m_VTKDataPipe->SetDataPipe(this);
}

ruvoDataPipeInterpolatorVTK::~ruvoDataPipeInterpolatorVTK()
{
  m_VTKDataPipe->SetDataPipe(nullptr);
  m_VTKDataPipe->Delete();
  m_VTKDataPipe = nullptr;
}

bool ruvoDataPipeInterpolatorVTK::Accept(ruvoVME* vme)
{
  return Superclass::Accept(vme) && vme->IsA("ruvoVMEGeneric");
}

vtkDataSet* ruvoDataPipeInterpolatorVTK::GetVTKData()
{
  // One pass: the information part sends the pre-update event (which may
  // hand the data on), and since VTK data sets cannot update themselves the
  // data goes out current.
  m_VTKDataPipe->Update();
  if (m_VTKDataPipe->GetNthInput(0) == nullptr) {
    return nullptr;
  }
  return m_VTKDataPipe->GetOutput();
}

void ruvoDataPipeInterpolatorVTK::Update()
{
  m_VTKDataPipe->Update();
}

void ruvoDataPipeInterpolatorVTK::PreExecute()
{
  PreUpdateStep();
  const vtkMTimeType mtime = GetMTime();
  if (m_CurrentItem == nullptr) {
    return;
  }
  if (m_CurrentItem == m_LastSelectedItem && m_DataTime.GetMTime() >= mtime &&
      m_VTKDataPipe->GetInformationTime() >= mtime && m_CurrentItem->IsDataPresent()) {
    return;
  }
  ruvoVMEItemVTK* item = ruvoVMEItemVTK::SafeDownCast(m_CurrentItem);
  vtkDataSet* data = item != nullptr ? item->GetData() : nullptr;
  if (data != nullptr) {
    m_VTKDataPipe->SetInput(data);
    m_DataTime.Modified();
  }
}
