#ifndef ruvoTransformFrame_h
#define ruvoTransformFrame_h

#include "ruvoTransformBase.h"

class ruvoMatrix;

// A pose moved between reference frames: the Input pose, expressed in
// InputFrame, as seen from TargetFrame (T^-1 * F * I). Each of the three is a
// transform registered by the frame; a matrix given instead is copied into
// a new ruvoTransform. Changing any of them marks the frame modified, and
// the frame's modification time follows all three.
class ruvoTransformFrame : public ruvoTransformBase
{
public:
  ruvoObjectMacro(ruvoTransformFrame, ruvoTransformBase);

  // The pose to move; null clears it.
  void SetInput(ruvoTransformBase* input);
  void SetInput(const ruvoMatrix* input);
  ruvoTransformBase* GetInput() const { return m_Input; }

  // The frame the input is expressed in; null means the identity.
  void SetInputFrame(ruvoTransformBase* frame);
  void SetInputFrame(const ruvoMatrix* frame);
  ruvoTransformBase* GetInputFrame() const { return m_InputFrame; }

  // The frame the result is wanted in; null means the identity.
  void SetTargetFrame(ruvoTransformBase* frame);
  void SetTargetFrame(const ruvoMatrix* frame);
  ruvoTransformBase* GetTargetFrame() const { return m_TargetFrame; }

  // The latest of its own time and those of its inputs.
  vtkMTimeType GetMTime() override;

  ruvoTransformFrame() = default;
  ~ruvoTransformFrame() override;

protected:
  void InternalUpdate() override;

  // Replaces `slot` by `transform` (registered), marking the frame modified
  // when it changes.
  void SetReference(ruvoTransformBase*& slot, ruvoTransformBase* transform);
  // A new ruvoTransform holding a copy of `matrix`, or null.
  static ruvoTransformBase* WrapMatrix(const ruvoMatrix* matrix);

  ruvoTransformBase* m_Input = nullptr;
  ruvoTransformBase* m_InputFrame = nullptr;
  ruvoTransformBase* m_TargetFrame = nullptr;
};

#endif
