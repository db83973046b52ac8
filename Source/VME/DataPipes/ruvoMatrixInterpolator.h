#ifndef ruvoMatrixInterpolator_h
#define ruvoMatrixInterpolator_h

#include "ruvoMatrixPipe.h"

class ruvoMatrix;
class ruvoMatrixVector;

// Local pose pipe of a data object with a pose history
// (ruvoVMEGenericAbstract): the pose at the pipe's time is the pose-vector
// entry that the time-map lookup rule selects, never a blend; with no
// entries, the identity. The produced matrix carries the time asked for.
// The pipe holds one reference to the entry it chose; the node owns the
// pipe.
class ruvoMatrixInterpolator : public ruvoMatrixPipe
{
public:
  ruvoObjectMacro(ruvoMatrixInterpolator, ruvoMatrixPipe);

  ~ruvoMatrixInterpolator() override;

  // Re-selects the entry when the time or anything it depends on changed,
  // then updates lazily.
  void Update() override;
  // The base pipe's time and the pose vector's.
  vtkMTimeType GetMTime() override;
  // Stores t and marks the pipe modified unless t equals the stored time
  // by the tolerant comparison.
  void SetTimeStamp(double t) override;
  // Only data objects with a pose history (ruvoVMEGenericAbstract).
  bool Accept(ruvoVME* vme) override;

  // Chooses the pose-vector entry for the pipe's time.
  virtual void UpdateCurrentMatrix();

  // The entry chosen last; null when none.
  ruvoMatrix* GetCurrentMatrix() const { return m_CurrentMatrix; }

protected:
  ruvoMatrixInterpolator();

  // Copies the chosen entry (identity without one) at the pipe's time.
  void InternalUpdate() override;

  // The node's pose vector, null without a suitable node.
  ruvoMatrixVector* GetMatrixVector() const;

  ruvoMatrix* m_CurrentMatrix = nullptr;
  double m_OldTimeStamp = -1.0;
};

#endif
