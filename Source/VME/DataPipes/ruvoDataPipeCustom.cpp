#include "ruvoDataPipeCustom.h"

#include "vtkRUVODataPipe.h"

#include <vtkDataSet.h>

ruvoDataPipeCustom::ruvoDataPipeCustom()
{
  m_VTKDataPipe = vtkRUVODataPipe::New();
  m_VTKDataPipe->SetDataPipe(this);
}

ruvoDataPipeCustom::~ruvoDataPipeCustom()
{
  m_VTKDataPipe->SetDataPipe(nullptr);
  m_VTKDataPipe->Delete();
  m_VTKDataPipe = nullptr;
}

void ruvoDataPipeCustom::SetInput(vtkDataSet* input)
{
  m_VTKDataPipe->SetNthInput(0, input);
}

void ruvoDataPipeCustom::SetNthInput(int n, vtkDataSet* input)
{
  m_VTKDataPipe->SetNthInput(n, input);
}

void ruvoDataPipeCustom::SetNthInputConnection(int n, vtkAlgorithmOutput* input)
{
  m_VTKDataPipe->SetNthInputConnection(n, input);
}

vtkDataSet* ruvoDataPipeCustom::GetVTKData()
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

void ruvoDataPipeCustom::Update()
{
  m_VTKDataPipe->Update();
}

void ruvoDataPipeCustom::UpdateBounds()
{
  if (m_VTKDataPipe->GetOutput() == nullptr) {
    return;
  }
  m_VTKDataPipe->Update();
  if (vtkDataSet* output = m_VTKDataPipe->GetOutput()) {
    double bounds[6];
    output->GetBounds(bounds);
    m_Bounds.SetBounds(bounds);
  }
}
