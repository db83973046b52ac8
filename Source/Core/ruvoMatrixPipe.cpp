/*
 * Ties a lazily updated transform to a node. A new time, a call to SetVME or a newer node raises
 * the modification time, and the recomputation then asks the node by event to refresh the pose.
 * Readers go through GetMatrix, which updates first.
 */
#include "ruvoMatrixPipe.h"

#include "ruvoEventBase.h"
#include "ruvoIds.h"
#include "ruvoLog.h"
#include "ruvoVME.h"

#include <algorithm>
#include <string>

ruvoMatrixPipe::ruvoMatrixPipe() = default;

ruvoMatrixPipe::~ruvoMatrixPipe()
{
  SetVME(nullptr);
}

void ruvoMatrixPipe::SetTimeStamp(double t)
{
  if (t == m_TimeStamp) {
    return;
  }
  // The base ignores a time within the tolerance; recompute anyway.
  ruvoTransformBase::SetTimeStamp(t);
  Modified();
}

bool ruvoMatrixPipe::Accept(ruvoVME*)
{
  return true;
}

int ruvoMatrixPipe::DeepCopy(ruvoMatrixPipe* pipe)
{
  if (pipe == nullptr || !pipe->IsA(GetTypeId())) {
    return 1;
  }
  m_VME = pipe->m_VME;
  return 0;
}

ruvoMatrixPipe* ruvoMatrixPipe::MakeACopy()
{
  ruvoMatrixPipe* copy = ruvoMatrixPipe::SafeDownCast(NewObjectInstance());
  if (copy) {
    copy->DeepCopy(this);
  }
  return copy;
}

int ruvoMatrixPipe::SetVME(ruvoVME* vme)
{
  if (vme != nullptr && !Accept(vme)) {
    const std::string message = std::string("Wrong VME type: ") + vme->GetTypeName();
    ruvoLogError("Source\\Core\\ruvoMatrixPipe", 83, message.c_str());
    return 1;
  }
  m_VME = vme;
  Modified();
  return 0;
}

ruvoMatrix* ruvoMatrixPipe::GetMatrix()
{
  // A node that reads the pose while handling the absolute pipe's update event arrives here on the
  // computing thread; it gets the matrix as it stands instead of entering the update again.
  if (!IsUpdatingInThisThread()) {
    Update();
  }
  return m_Matrix;
}

void ruvoMatrixPipe::Update()
{
  ruvoTransformBase::Update();
}

vtkMTimeType ruvoMatrixPipe::GetMTime()
{
  vtkMTimeType mtime = ruvoTransformBase::GetMTime();
  if (m_VME) {
    mtime = std::max(mtime, m_VME->GetMTime());
  }
  return mtime;
}

void ruvoMatrixPipe::InternalUpdate()
{
  if (m_VME == nullptr) {
    return;
  }
  // The data is null here, so the node gets this pipe as sender but no matrix with the event.
  ruvoEventBase event(this, VME_MATRIX_UPDATE, nullptr, MCH_UP);
  m_VME->OnEvent(&event);
}
