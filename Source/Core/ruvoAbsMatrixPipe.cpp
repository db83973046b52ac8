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

  // Also when the computation is left by an exception.
  ~ruvoLentTime() { GiveBack(); }
  ruvoLentTime(const ruvoLentTime&) = delete;
  ruvoLentTime& operator=(const ruvoLentTime&) = delete;

  void GiveBack()
  {
    if (m_Pose && m_Lent) {
      // Stores and marks modified only when the value really moves.
      m_Pose->ruvoTransformBase::SetTimeStamp(m_Own);
      m_Lent = false;
    }
  }

private:
  ruvoTransformBase* m_Pose;
  double m_Own = 0.0;
  bool m_Lent = false;
};

// Marks the pipe as computing for the life of the scope, so an exception
// from an observer cannot leave the mark set.
class ruvoUpdatingScope
{
public:
  ruvoUpdatingScope(std::atomic<bool>& updating, std::atomic<std::thread::id>& thread)
    : m_Updating(updating)
    , m_Thread(thread)
  {
    m_Thread = std::this_thread::get_id();
    m_Updating = true;
  }
  ~ruvoUpdatingScope()
  {
    m_Updating = false;
    m_Thread = std::thread::id();
  }
  ruvoUpdatingScope(const ruvoUpdatingScope&) = delete;
  ruvoUpdatingScope& operator=(const ruvoUpdatingScope&) = delete;

private:
  std::atomic<bool>& m_Updating;
  std::atomic<std::thread::id>& m_Thread;
};

} // namespace

void ruvoAbsMatrixPipe::InternalUpdate()
{
  // Runs under this pipe's lock, so only this thread can see the flag set.
  if (m_Updating) {
    return;
  }
  ruvoUpdatingScope updating(m_Updating, m_UpdatingThread);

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
}
