#include "ruvoAbsMatrixPipe.h"

#include "ruvoEventBase.h"
#include "ruvoIds.h"
#include "ruvoMatrix.h"
#include "ruvoTransformFrame.h"
#include "ruvoUtilities.h"
#include "ruvoVME.h"
#include "ruvoVMEOutput.h"

#include <algorithm>

ruvoAbsMatrixPipe::ruvoAbsMatrixPipe()
  : m_Transform(ruvoTransformFrame::New())
{
  m_Transform->Register(this);
}

ruvoAbsMatrixPipe::~ruvoAbsMatrixPipe()
{
  if (ruvoMatrixPipe::SetVME(nullptr) == 0) {
    m_Transform->SetInput(static_cast<ruvoTransformBase*>(nullptr));
    m_Transform->SetInputFrame(static_cast<ruvoTransformBase*>(nullptr));
  }
  m_Transform->UnRegister(this);
  m_Transform = nullptr;
}

int ruvoAbsMatrixPipe::SetVME(ruvoVME* vme)
{
  if (ruvoMatrixPipe::SetVME(vme) != 0) {
    return 1;
  }
  ruvoTransformBase* local = nullptr;
  ruvoTransformBase* parentPose = nullptr;
  if (vme) {
    if (ruvoVMEOutput* output = vme->GetOutput()) {
      local = output->GetTransform();
    }
    if (ruvoVME* parent = vme->GetParent()) {
      parentPose = parent->GetAbsMatrixPipe();
    }
  }
  m_Transform->SetInput(local);
  m_Transform->SetInputFrame(parentPose);
  return 0;
}

vtkMTimeType ruvoAbsMatrixPipe::GetMTime()
{
  return std::max(ruvoMatrixPipe::GetMTime(), m_Transform->GetMTime());
}

namespace {

// Lends time `t` to a pose the frame depends on, and gives its own back.
class ruvoLentTime
{
public:
  ruvoLentTime(ruvoTransformBase* pose, double t)
    : m_Pose(pose)
  {
    if (m_Pose) {
      m_Own = m_Pose->GetTimeStamp();
      m_Lent = (m_Own != t);
      if (m_Lent) {
        m_Pose->ruvoTransformBase::SetTimeStamp(t);
      }
    }
  }

  void GiveBack()
  {
    if (m_Pose && m_Lent) {
      // Stores and marks modified only when the value really moves.
      m_Pose->ruvoTransformBase::SetTimeStamp(m_Own);
    }
  }

private:
  ruvoTransformBase* m_Pose;
  double m_Own = 0.0;
  bool m_Lent = false;
};

} // namespace

void ruvoAbsMatrixPipe::InternalUpdate()
{
  // Runs under this pipe's lock, so only this thread can see the flag set.
  if (m_Updating) {
    return;
  }
  m_UpdatingThread = std::this_thread::get_id();
  m_Updating = true;

  const double t = m_TimeStamp;
  ruvoTransformBase* input = m_Transform->GetInput();
  ruvoTransformBase* inputFrame = m_Transform->GetInputFrame();

  m_Transform->ruvoTransformBase::SetTimeStamp(t);
  ruvoLentTime inputTime(input, t);
  ruvoLentTime frameTime(inputFrame, t);

  // Updating the frame updates the local pose and then the parent's
  // absolute pose, each under its own lock while this one is held.
  m_Matrix->DeepCopy(m_Transform->GetMatrix());
  m_Matrix->SetTimeStamp(t);

  if (m_SendUpdateEvent && m_VME) {
    ruvoEventBase event(this, VME_MATRIX_UPDATE, m_Matrix, MCH_UP);
    m_VME->OnEvent(&event);
  }

  inputTime.GiveBack();
  frameTime.GiveBack();

  m_Updating = false;
  m_UpdatingThread = std::thread::id();
}
