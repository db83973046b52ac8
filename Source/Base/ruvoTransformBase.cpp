/*
 * Holds a pose matrix and refreshes it on demand: GetMatrix calls Update, which under a lock runs
 * the subclass's InternalUpdate if the transform has changed since the last update. TransformPoint
 * uses the matrix as it stands, so pending changes need an Update() first. The VTK adaptor is
 * created on first request and unbound in the destructor.
 */
#include "ruvoTransformBase.h"

#include "ruvoIndent.h"
#include "ruvoMatrix.h"
#include "ruvoUtilities.h"
#include "vtkRUVOToLinearTransform.h"

ruvoTransformBase::ruvoTransformBase()
  : m_Matrix(ruvoMatrix::New())
{
  m_Matrix->Register(this);
}

ruvoTransformBase::~ruvoTransformBase()
{
  if (m_VTKTransform) {
    // VTK filters may still hold the adaptor: unbind it before we go.
    m_VTKTransform->SetInputTransform(nullptr);
    m_VTKTransform->Delete();
    m_VTKTransform = nullptr;
  }
  m_Matrix->UnRegister(this);
  m_Matrix = nullptr;
}

ruvoMatrix* ruvoTransformBase::GetMatrix()
{
  Update();
  return m_Matrix;
}

void ruvoTransformBase::Update()
{
  ruvoCriticalSectionGuard guard(m_UpdateLock);
  if (GetMTime() >= m_UpdateTime.GetMTime()) {
    InternalUpdate();
    // Stamped after InternalUpdate, so changes made during it do not count as newer.
    m_UpdateTime.Modified();
  }
}

void ruvoTransformBase::TransformPoint(const float in[3], float out[3])
{
  const double p[3] = { in[0], in[1], in[2] };
  double q[3];
  TransformPoint(p, q);
  out[0] = static_cast<float>(q[0]);
  out[1] = static_cast<float>(q[1]);
  out[2] = static_cast<float>(q[2]);
}

void ruvoTransformBase::TransformPoint(const double in[3], double out[3])
{
  const double* e = m_Matrix->GetElements();
  // Copied first, so `out` may be the same array as `in`. With a bottom row of 0 0 0 1, w is 1 and
  // the division changes nothing.
  const double x = in[0];
  const double y = in[1];
  const double z = in[2];
  const double w = e[12] * x + e[13] * y + e[14] * z + e[15];
  out[0] = (e[0] * x + e[1] * y + e[2] * z + e[3]) / w;
  out[1] = (e[4] * x + e[5] * y + e[6] * z + e[7]) / w;
  out[2] = (e[8] * x + e[9] * y + e[10] * z + e[11]) / w;
}

vtkMTimeType ruvoTransformBase::GetMTime()
{
  return m_MTime.GetMTime();
}

vtkMTimeType ruvoTransformBase::GetUpdateTime()
{
  return m_UpdateTime.GetMTime();
}

void ruvoTransformBase::Modified()
{
  m_MTime.Modified();
}

void ruvoTransformBase::SetTimeStamp(double t)
{
  // A nearly equal stamp leaves the modification time alone and so triggers no new update.
  if (ruvoNearlyEqual(m_TimeStamp, t)) {
    return;
  }
  m_TimeStamp = t;
  Modified();
}

vtkRUVOToLinearTransform* ruvoTransformBase::GetVTKTransform()
{
  if (m_VTKTransform == nullptr) {
    m_VTKTransform = vtkRUVOToLinearTransform::New();
    m_VTKTransform->SetInputTransform(this);
  }
  return m_VTKTransform;
}

void ruvoTransformBase::Print(std::ostream& os, const int indent) const
{
  ruvoReferenceCounted::Print(os, indent);
  const ruvoIndent here(indent);
  os << here << "Matrix:" << std::endl;
  m_Matrix->Print(os, here.GetNextIndent());
}
