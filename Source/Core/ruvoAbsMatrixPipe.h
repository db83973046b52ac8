#ifndef ruvoAbsMatrixPipe_h
#define ruvoAbsMatrixPipe_h

#include "ruvoMatrixPipe.h"

class ruvoTransformFrame;

// Producer of a node's pose in the tree's root frame: the parent's
// absolute pose times the node's local pose, composed by a frame
// transform whose input is the node output's transform and whose input
// frame is the parent's absolute pipe. Binding (SetVME) wires the frame, so
// a node rebinds its absolute pipe whenever its parent, output or local
// pipe changes. The pipe owns its frame transform.
class ruvoAbsMatrixPipe : public ruvoMatrixPipe
{
public:
  ruvoObjectMacro(ruvoAbsMatrixPipe, ruvoMatrixPipe);

  ~ruvoAbsMatrixPipe() override;

  // Binds the node and wires the frame to its current local transform and
  // its parent's absolute pipe; 1 when the node is refused.
  virtual int SetVME(ruvoVME* vme);

  // The later of the base pipe's and the frame's modification time (which
  // covers the local pose and the whole chain of ancestors).
  vtkMTimeType GetMTime() override;

protected:
  ruvoAbsMatrixPipe();

  // Composes the pose at the pipe's time, lending that time to the local
  // pose and the parent's pose for the computation.
  void InternalUpdate() override;

  ruvoTransformFrame* m_Transform = nullptr;
};

#endif
