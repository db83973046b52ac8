#ifndef ruvoMatrixPipe_h
#define ruvoMatrixPipe_h

#include "ruvoTransformBase.h"

#include <atomic>
#include <thread>

class ruvoVME;

// Producer of a node's local pose at the node's current time. The base
// computes nothing itself: each recomputation sends VME_MATRIX_UPDATE to
// its node, which (or a subclass) refreshes the matrix. Like every
// transform it updates lazily under its own lock, and its modification
// time includes the node's. The node owns the pipe; the pipe does not
// hold a reference to the node.
class ruvoMatrixPipe : public ruvoTransformBase
{
public:
  ruvoObjectMacro(ruvoMatrixPipe, ruvoTransformBase);

  ~ruvoMatrixPipe() override;

  // Moves the pipe in time. An exactly equal time does nothing; any other
  // time forces a recomputation, even one within the tolerance (which
  // keeps the stored time).
  virtual void SetTimeStamp(double t);
  // Whether the pipe can serve `vme`; the base accepts every node.
  virtual bool Accept(ruvoVME* vme);
  // Copies the other pipe's node pointer (without binding); 1 when the
  // other pipe is not of this pipe's class or derived from it.
  virtual int DeepCopy(ruvoMatrixPipe* pipe);

  // A new pipe of this class copied from this one; the caller owns it.
  ruvoMatrixPipe* MakeACopy();

  // The node served. SetVME takes null or a node that Accept takes (0),
  // otherwise logs an error and keeps the previous node (1).
  ruvoVME* GetVME() const { return m_VME; }
  int SetVME(ruvoVME* vme);

  // Whether the absolute pipe tells its node after each computation.
  void SetSendUpdateEvent(bool send) { m_SendUpdateEvent = send; }
  bool GetSendUpdateEvent() const { return m_SendUpdateEvent; }

  // True while an absolute pose is being computed.
  bool IsUpdating() const { return m_Updating; }
  // True while this thread computes an absolute pose through this pipe.
  bool IsUpdatingInThisThread() const
  {
    return m_Updating && m_UpdatingThread.load() == std::this_thread::get_id();
  }

  // The pose, brought up to date unless this thread is computing it (then
  // as it stands); other threads wait for the computation under the lock.
  ruvoMatrix* GetMatrix() override;
  void Update() override;
  // The later of the pipe's own and its node's modification time.
  vtkMTimeType GetMTime() override;

protected:
  ruvoMatrixPipe();

  // Asks the node to refresh the pose (VME_MATRIX_UPDATE on MCH_UP).
  void InternalUpdate() override;

  bool m_SendUpdateEvent = true;
  // Re-entry guard of the computing thread (set under the update lock).
  std::atomic<bool> m_Updating{ false };
  std::atomic<std::thread::id> m_UpdatingThread{};
  ruvoVME* m_VME = nullptr;
};

#endif
