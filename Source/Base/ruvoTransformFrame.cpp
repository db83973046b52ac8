/*
 * Composes a pose from up to three other transforms and keeps it current. The setters funnel into
 * SetReference, which swaps the held reference and marks the frame modified; a matrix first
 * becomes a transform through WrapMatrix. GetMTime reports the newest time among the frame and its
 * inputs, and InternalUpdate pulls their matrices and multiplies them into m_Matrix.
 */
#include "ruvoTransformFrame.h"

#include "ruvoMatrix.h"
#include "ruvoTransform.h"

#include <algorithm>

ruvoTransformFrame::~ruvoTransformFrame()
{
  // Each slot is emptied before its transform is released, so nothing that runs during UnRegister
  // finds the old pointer here.
  for (ruvoTransformBase** slot : { &m_Input, &m_InputFrame, &m_TargetFrame }) {
    if (*slot) {
      ruvoTransformBase* old = *slot;
      *slot = nullptr;
      old->UnRegister(this);
    }
  }
}

void ruvoTransformFrame::SetReference(ruvoTransformBase*& slot, ruvoTransformBase* transform)
{
  if (slot == transform) {
    return;
  }
  // Register comes before the old transform is released: if the old one holds the last other
  // reference to the new one, the new one survives the swap.
  if (transform) {
    transform->Register(this);
  }
  ruvoTransformBase* old = slot;
  slot = transform;
  if (old) {
    old->UnRegister(this);
  }
  // A replaced input may be older than the last update: recompute anyway.
  Modified();
}

ruvoTransformBase* ruvoTransformFrame::WrapMatrix(const ruvoMatrix* matrix)
{
  if (matrix == nullptr) {
    return nullptr;
  }
  ruvoTransform* transform = ruvoTransform::New();
  transform->SetMatrix(*matrix);
  return transform;
}

void ruvoTransformFrame::SetInput(ruvoTransformBase* input)
{
  SetReference(m_Input, input);
}

void ruvoTransformFrame::SetInput(const ruvoMatrix* input)
{
  // A non-null matrix gets a new wrapper on each call, so passing the same matrix again still
  // marks the frame modified.
  SetReference(m_Input, WrapMatrix(input));
}

void ruvoTransformFrame::SetInputFrame(ruvoTransformBase* frame)
{
  SetReference(m_InputFrame, frame);
}

void ruvoTransformFrame::SetInputFrame(const ruvoMatrix* frame)
{
  SetReference(m_InputFrame, WrapMatrix(frame));
}

void ruvoTransformFrame::SetTargetFrame(ruvoTransformBase* frame)
{
  SetReference(m_TargetFrame, frame);
}

void ruvoTransformFrame::SetTargetFrame(const ruvoMatrix* frame)
{
  SetReference(m_TargetFrame, WrapMatrix(frame));
}

vtkMTimeType ruvoTransformFrame::GetMTime()
{
  vtkMTimeType mtime = ruvoTransformBase::GetMTime();
  for (ruvoTransformBase* t : { m_Input, m_InputFrame, m_TargetFrame }) {
    if (t) {
      mtime = std::max(mtime, t->GetMTime());
    }
  }
  return mtime;
}

void ruvoTransformFrame::InternalUpdate()
{
  // Runs under this frame's lock; each GetMatrix below takes the input's
  // own lock, so locks go from the dependent frame to what it depends on.
  const double* target = m_TargetFrame ? m_TargetFrame->GetMatrix()->GetElements() : nullptr;
  const double* input = m_Input ? m_Input->GetMatrix()->GetElements() : nullptr;
  const double* frame = m_InputFrame ? m_InputFrame->GetMatrix()->GetElements() : nullptr;

  double* result = m_Matrix->GetElements();
  if (input || target) {
    // With pure x translations of 10 for the target, 3 for the input frame and 1 for the input,
    // the result is -10 + 3 + 1 = -6.
    double inverseTarget[16];
    ruvoMatrix::Identity(inverseTarget);
    if (target) {
      ruvoMatrix::Invert(target, inverseTarget);
    }
    double composed[16];
    ruvoMatrix::Identity(composed);
    if (frame) {
      ruvoMatrix::Multiply4x4(inverseTarget, frame, composed);
    } else {
      std::copy(inverseTarget, inverseTarget + 16, composed);
    }
    if (input) {
      ruvoMatrix::Multiply4x4(composed, input, composed);
    }
    std::copy(composed, composed + 16, result);
    m_Matrix->Modified();
  } else if (frame) {
    std::copy(frame, frame + 16, result);
    m_Matrix->Modified();
  }

  // The pose carries the input's time when there is one; m_TimeStamp counts only without an input.
  m_Matrix->SetTimeStamp(m_Input ? m_Input->GetTimeStamp() : m_TimeStamp);
}
