/*
 * Tracks when a node's data is out of date and passes update events first to the hooks and then to
 * the node. A new time or a call to SetVME marks the pipe modified. GetMTime merges that with the
 * times of the node and its pose pipes, and OnEvent compares the result with the last pre-update
 * to decide whether PreExecute runs.
 */
#include "ruvoDataPipe.h"

#include "ruvoAbsMatrixPipe.h"
#include "ruvoEventBase.h"
#include "ruvoIds.h"
#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoMatrixPipe.h"
#include "ruvoVME.h"

#include <algorithm>
#include <string>

ruvoDataPipe::ruvoDataPipe() = default;

ruvoDataPipe::~ruvoDataPipe()
{
  m_VME = nullptr;
}

void ruvoDataPipe::Print(std::ostream& os, const int indent) const
{
  os << ruvoIndent(indent) << "VME:" << (m_VME ? m_VME->GetName() : "(NULL)") << std::endl;
}

void ruvoDataPipe::UpdateBounds() {}

void ruvoDataPipe::Update() {}

vtkDataSet* ruvoDataPipe::GetVTKData()
{
  return nullptr;
}

bool ruvoDataPipe::Accept(ruvoVME* vme)
{
  return vme != nullptr;
}

int ruvoDataPipe::DeepCopy(ruvoDataPipe* pipe)
{
  if (pipe == nullptr || !pipe->IsA(GetTypeName())) {
    return 1;
  }
  // Takes the pointer without asking Accept or marking the pipe modified, as SetVME would.
  m_VME = pipe->m_VME;
  return 0;
}

ruvoDataPipe* ruvoDataPipe::MakeACopy()
{
  ruvoDataPipe* copy = ruvoDataPipe::SafeDownCast(NewObjectInstance());
  if (copy) {
    copy->DeepCopy(this);
  }
  return copy;
}

int ruvoDataPipe::SetVME(ruvoVME* vme)
{
  if (vme != nullptr && !Accept(vme)) {
    const std::string message = std::string("Wrong m_VME type: ") + vme->GetTypeName();
    ruvoLogError("Source\\Core\\ruvoDataPipe", 80, message.c_str());
    return 1;
  }
  m_VME = vme;
  Modified();
  return 0;
}

void ruvoDataPipe::SetTimeStamp(double t)
{
  if (t == m_CurrentTime) {
    return;
  }
  m_CurrentTime = t;
  Modified();
}

vtkMTimeType ruvoDataPipe::GetMTime()
{
  vtkMTimeType mtime = ruvoTimeStamped::GetMTime();
  if (m_VME == nullptr) {
    return mtime;
  }
  if (m_DependOnVMETime) {
    mtime = std::max(mtime, m_VME->GetMTime());
  }
  // The absolute flag wins: with both flags set the local pipe is not consulted, even when there
  // is no absolute pipe. With own time 10, node 14 and pose 12 the result is 14.
  if (m_DependOnAbsPose) {
    if (ruvoAbsMatrixPipe* absPipe = m_VME->GetAbsMatrixPipe()) {
      mtime = std::max(mtime, absPipe->GetMTime());
    }
  } else if (m_DependOnPose) {
    if (ruvoMatrixPipe* pipe = m_VME->GetMatrixPipe()) {
      mtime = std::max(mtime, pipe->GetMTime());
    }
  }
  return mtime;
}

void ruvoDataPipe::OnEvent(ruvoEventBase* event)
{
  if (event == nullptr) {
    return;
  }
  switch (event->GetId()) {
    case VME_OUTPUT_DATA_PREUPDATE:
      if (GetMTime() > m_LastUpdateTime.GetMTime()) {
        // Stamped before the hook runs, so a change that PreExecute makes to the pipe counts as
        // newer and lets the next pre-update through.
        m_LastUpdateTime.Modified();
        PreExecute();
        if (m_VME) {
          m_VME->OnEvent(event);
        }
      }
      break;
    case VME_OUTPUT_DATA_UPDATE:
      // No time check here: an update event runs Execute even when nothing changed since the last
      // one.
      Execute();
      if (m_VME) {
        m_VME->OnEvent(event);
      }
      break;
    default:
      break;
  }
}

void ruvoDataPipe::PreExecute() {}

void ruvoDataPipe::Execute() {}
