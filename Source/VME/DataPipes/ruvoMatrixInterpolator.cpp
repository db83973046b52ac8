/*
 * Produces the pose matrix for the pipe's time by choosing one entry of the node's matrix vector
 * and copying it. Update chooses the entry when something changed and only then calls the base
 * Update, so that InternalUpdate copies the current choice. The pipe holds a reference to the
 * entry between updates, so each change of m_CurrentMatrix has to pair Register with UnRegister.
 */
#include "ruvoMatrixInterpolator.h"

#include "ruvoMatrix.h"
#include "ruvoMatrixVector.h"
#include "ruvoVMEGenericAbstract.h"

#include <algorithm>

ruvoMatrixInterpolator::ruvoMatrixInterpolator() = default;

ruvoMatrixInterpolator::~ruvoMatrixInterpolator()
{
  if (m_CurrentMatrix != nullptr) {
    m_CurrentMatrix->UnRegister(this);
    m_CurrentMatrix = nullptr;
  }
}

bool ruvoMatrixInterpolator::Accept(ruvoVME* vme)
{
  return vme != nullptr && vme->IsA(typeid(ruvoVMEGenericAbstract));
}

void ruvoMatrixInterpolator::SetTimeStamp(double t)
{
  ruvoTransformBase::SetTimeStamp(t);
}

ruvoMatrixVector* ruvoMatrixInterpolator::GetMatrixVector() const
{
  ruvoVMEGenericAbstract* node = ruvoVMEGenericAbstract::SafeDownCast(m_VME);
  return node != nullptr ? node->GetMatrixVector() : nullptr;
}

vtkMTimeType ruvoMatrixInterpolator::GetMTime()
{
  vtkMTimeType mtime = ruvoMatrixPipe::GetMTime();
  if (ruvoMatrixVector* vector = GetMatrixVector()) {
    mtime = std::max(mtime, vector->GetMTime());
  }
  // Edits of the chosen entry's elements count too.
  if (m_CurrentMatrix != nullptr) {
    mtime = std::max(mtime, m_CurrentMatrix->GetMTime());
  }
  return mtime;
}

void ruvoMatrixInterpolator::UpdateCurrentMatrix()
{
  ruvoMatrixVector* vector = GetMatrixVector();
  if (vector == nullptr) {
    return;
  }
  ruvoMatrix* m = vector->GetItemBefore(m_TimeStamp);
  if (m != nullptr) {
    if (m != m_CurrentMatrix) {
      m->Register(this);
      if (m_CurrentMatrix != nullptr) {
        m_CurrentMatrix->UnRegister(this);
      }
      m_CurrentMatrix = m;
      Modified();
    }
  } else if (m_CurrentMatrix != nullptr) {
    m_CurrentMatrix->UnRegister(this);
    m_CurrentMatrix = nullptr;
    Modified();
  }
}

void ruvoMatrixInterpolator::Update()
{
  const vtkMTimeType updateTime = GetUpdateTime();
  // The shortcut needs an entry already chosen, so while there is none the lookup runs again on
  // each call.
  if (m_OldTimeStamp == m_TimeStamp && m_CurrentMatrix != nullptr &&
      m_CurrentMatrix->GetMTime() <= updateTime && GetMTime() <= updateTime) {
    ruvoMatrixPipe::Update();
    return;
  }
  m_OldTimeStamp = m_TimeStamp;
  UpdateCurrentMatrix();
  ruvoMatrixPipe::Update();
}

void ruvoMatrixInterpolator::InternalUpdate()
{
  if (m_CurrentMatrix != nullptr) {
    m_Matrix->DeepCopy(m_CurrentMatrix);
  } else {
    // Identity writes straight into the element array, so the matrix is marked modified
    // separately.
    ruvoMatrix::Identity(m_Matrix->GetElements());
    m_Matrix->Modified();
  }
  // Set last, so that the output carries the time asked for: an entry of time 2 chosen for time
  // 3.5 gives a matrix stamped 3.5.
  m_Matrix->SetTimeStamp(m_TimeStamp);
}
