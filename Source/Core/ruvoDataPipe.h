#ifndef ruvoDataPipe_h
#define ruvoDataPipe_h

#include "ruvoMTime.h"
#include "ruvoOBB.h"
#include "ruvoObserver.h"
#include "ruvoReferenceCounted.h"

class ruvoVME;
class vtkDataSet;

// Producer of a node's data set at the node's current time, and of the
// data bounds at that time. The base keeps time, node, bounds and the
// dependency flags; derived pipes compute the data. Pre-update and update
// events from the pipe's VTK side run the PreExecute and Execute hooks and
// then reach the node. The node holds one reference to its pipe; the pipe
// does not hold its node.
class ruvoDataPipe
  : public ruvoReferenceCounted
  , public ruvoTimeStamped
  , public ruvoObserver
{
public:
  ruvoObjectMacro(ruvoDataPipe, ruvoReferenceCounted);

  ~ruvoDataPipe() override;

  // Prints the node served.
  void Print(std::ostream& os, const int indent = 0) const override;

  // Recomputes the bounds box at the pipe's time; nothing in the base.
  virtual void UpdateBounds();
  // Brings the data set up to date; nothing in the base.
  virtual void Update();
  // The current data set; null in the base.
  virtual vtkDataSet* GetVTKData();
  // Whether the pipe can serve `vme`; the base takes any node.
  virtual bool Accept(ruvoVME* vme);
  // Copies the node pointer from a pipe of this class (or derived); 1
  // otherwise. Derived pipes copy their settings on top.
  virtual int DeepCopy(ruvoDataPipe* pipe);

  // A new pipe of this class copied from this one; the caller owns it.
  ruvoDataPipe* MakeACopy();

  // The node served. SetVME takes null or a node that Accept takes (0),
  // otherwise logs an error and keeps the previous node (1).
  int SetVME(ruvoVME* vme);
  ruvoVME* GetVME() const { return m_VME; }

  // The time the data is produced for; a new time marks the pipe modified.
  void SetTimeStamp(double t);
  double GetTimeStamp() const { return m_CurrentTime; }

  // The data bounds at the pipe's time, as of the last UpdateBounds.
  ruvoOBB* GetBounds() { return &m_Bounds; }

  // What the modification time follows besides the pipe's own: the node's
  // local pose, its absolute pose (replaces the local one when set) and
  // the node's own modification time (set by default).
  void SetDependOnPose(int flag) { m_DependOnPose = flag; }
  int GetDependOnPose() const { return m_DependOnPose; }
  void DependOnPoseOn() { SetDependOnPose(1); }
  void DependOnPoseOff() { SetDependOnPose(0); }
  void SetDependOnAbsPose(int flag) { m_DependOnAbsPose = flag; }
  int GetDependOnAbsPose() const { return m_DependOnAbsPose; }
  void DependOnAbsPoseOn() { SetDependOnAbsPose(1); }
  void DependOnAbsPoseOff() { SetDependOnAbsPose(0); }
  void SetDependOnVMETime(int flag) { m_DependOnVMETime = flag; }
  int GetDependOnVMETime() const { return m_DependOnVMETime; }
  void DependOnVMETimeOn() { SetDependOnVMETime(1); }
  void DependOnVMETimeOff() { SetDependOnVMETime(0); }

  // Own time and, by the flags, the node's and its pose pipes'.
  vtkMTimeType GetMTime() override;

  // VME_OUTPUT_DATA_PREUPDATE (only when modified since the last one) and
  // VME_OUTPUT_DATA_UPDATE run the hooks and go on to the node; other
  // events are ignored.
  void OnEvent(ruvoEventBase* event) override;

protected:
  ruvoDataPipe();

  // Hooks of the pre-update and update events; nothing in the base.
  virtual void PreExecute();
  virtual void Execute();

  ruvoOBB m_Bounds;
  double m_CurrentTime = 0.0;
  ruvoVME* m_VME = nullptr;
  ruvoMTime m_LastUpdateTime;
  int m_DependOnPose = 0;
  int m_DependOnAbsPose = 0;
  int m_DependOnVMETime = 1;
};

#endif
