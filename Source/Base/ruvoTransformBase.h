#ifndef ruvoTransformBase_h
#define ruvoTransformBase_h

#include "ruvoCriticalSection.h"
#include "ruvoEventBroadcaster.h"
#include "ruvoMTime.h"
#include "ruvoReferenceCounted.h"

class ruvoMatrix;
class vtkRUVOToLinearTransform;

// Base of the framework's pose producers. A transform owns one pose matrix
// (reference counted, identity at time 0) and recomputes it lazily: Update
// runs InternalUpdate under the transform's own lock only when GetMTime is
// not older than the last update. The VTK adaptor, made on first request,
// follows this transform so VTK filters can consume the pose.
class ruvoTransformBase
  : public ruvoReferenceCounted
  , public ruvoEventBroadcaster
{
public:
  ruvoTypeMacro(ruvoTransformBase, ruvoReferenceCounted);

  ~ruvoTransformBase() override;

  // Brings the pose up to date and returns it (owned by the transform).
  virtual ruvoMatrix* GetMatrix();
  // Recomputes the pose when something it depends on changed since the
  // last computation.
  virtual void Update();

  // Maps a point by the current pose (no update), dividing by the
  // homogeneous w. in and out may be the same array.
  virtual void TransformPoint(const float in[3], float out[3]);
  virtual void TransformPoint(const double in[3], double out[3]);

  virtual vtkMTimeType GetMTime();
  virtual vtkMTimeType GetUpdateTime();

  void Modified();

  // The time the transform is asked for; a new value (tolerant comparison)
  // marks the transform modified.
  double GetTimeStamp() const { return m_TimeStamp; }
  void SetTimeStamp(double t);

  // VTK linear transform bound to this transform, made on first call.
  vtkRUVOToLinearTransform* GetVTKTransform();

  void Print(std::ostream& os, const int indent = 0) const override;

protected:
  ruvoTransformBase();

  // Computes the pose into m_Matrix; called by Update under the lock.
  virtual void InternalUpdate() = 0;

  ruvoMatrix* m_Matrix;
  ruvoMTime m_MTime;
  ruvoMTime m_UpdateTime;
  ruvoCriticalSection m_UpdateLock;
  double m_TimeStamp = 0.0;
  vtkRUVOToLinearTransform* m_VTKTransform = nullptr;
};

#endif
