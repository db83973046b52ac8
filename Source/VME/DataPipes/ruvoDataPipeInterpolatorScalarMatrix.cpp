/*
 * Copies the selected item's matrix into the pipe's own one; GetScalarData sends the pre-update
 * event to the pipe first, so the copy is brought up to date before it is returned.
 */
#include "ruvoDataPipeInterpolatorScalarMatrix.h"

#include "ruvoEventBase.h"
#include "ruvoIds.h"
#include "ruvoVME.h"
#include "ruvoVMEItemScalarMatrix.h"

bool ruvoDataPipeInterpolatorScalarMatrix::Accept(ruvoVME* vme)
{
  return Superclass::Accept(vme) && vme->IsA("ruvoVMEScalarMatrix");
}

vnl_matrix<double>& ruvoDataPipeInterpolatorScalarMatrix::GetScalarData()
{
  ruvoEventBase event(this, VME_OUTPUT_DATA_PREUPDATE, nullptr, MCH_UP);
  OnEvent(&event);
  return m_ScalarData;
}

void ruvoDataPipeInterpolatorScalarMatrix::PreExecute()
{
  PreUpdateStep();
  // Read after PreUpdateStep, since selecting another item there raises this time above m_DataTime
  // and so forces the copy.
  const vtkMTimeType mtime = GetMTime();
  if (m_CurrentItem == nullptr) {
    return;
  }
  if (m_CurrentItem == m_LastSelectedItem && m_DataTime.GetMTime() >= mtime &&
      m_CurrentItem->IsDataPresent()) {
    return;
  }
  ruvoVMEItemScalarMatrix* item = ruvoVMEItemScalarMatrix::SafeDownCast(m_CurrentItem);
  if (item == nullptr) {
    return;
  }
  const vnl_matrix<double>& data = item->GetData();
  // A 0 by 3 matrix counts as empty too; m_DataTime keeps its old stamp.
  if (data.rows() * data.cols() == 0) {
    return;
  }
  m_ScalarData.set_size(data.rows(), data.cols());
  for (unsigned int r = 0; r < data.rows(); ++r) {
    for (unsigned int c = 0; c < data.cols(); ++c) {
      m_ScalarData(r, c) = data(r, c);
    }
  }
  m_DataTime.Modified();
}
