/*
 * Feeds a framework pose into VTK's transform pipeline. VTK's Update compares GetMTime with its
 * last update and, when the input is newer, calls InternalUpdate, which copies 16 elements into
 * the VTK matrix and inverts them if asked. A followed transform, direct or through another
 * adaptor, takes precedence over an input matrix. InternalDeepCopy sets up copies to follow the
 * same source.
 */
#include "vtkRUVOToLinearTransform.h"

#include "ruvoMatrix.h"
#include "ruvoTransformBase.h"

#include <vtkMatrix4x4.h>
#include <vtkObjectFactory.h>

#include <algorithm>

vtkObjectFactoryNewMacro(vtkRUVOToLinearTransform);

vtkRUVOToLinearTransform::vtkRUVOToLinearTransform() = default;

vtkRUVOToLinearTransform::~vtkRUVOToLinearTransform()
{
  // Delete gives back the reference taken by Register in SetInputMatrix. The transform was never
  // registered, so its pointer is just dropped.
  if (InputMatrix) {
    InputMatrix->Delete();
    InputMatrix = nullptr;
    Modified();
  }
  if (InputTransform) {
    InputTransform = nullptr;
    Modified();
  }
  InputAdaptor = nullptr;
}

ruvoTransformBase* vtkRUVOToLinearTransform::FollowedTransform() const
{
  if (InputTransform) {
    return InputTransform;
  }
  // Looks one adaptor deep, which suffices because InternalDeepCopy stores the adaptor bound to
  // the transform, not an intermediate copy. The weak pointer reads as null once that adaptor is
  // gone.
  vtkRUVOToLinearTransform* adaptor = InputAdaptor;
  return adaptor != nullptr ? adaptor->InputTransform : nullptr;
}

void vtkRUVOToLinearTransform::SetInputMatrix(ruvoMatrix* matrix)
{
  if (matrix == InputMatrix) {
    return;
  }
  if (matrix) {
    matrix->Register(this);
  }
  if (InputMatrix) {
    InputMatrix->Delete();
  }
  InputMatrix = matrix;
  Modified();
}

void vtkRUVOToLinearTransform::SetInputTransform(ruvoTransformBase* transform)
{
  if (transform == InputTransform) {
    return;
  }
  InputTransform = transform;
  Modified();
}

void vtkRUVOToLinearTransform::Inverse()
{
  // Only toggles the flag, so a second call undoes the first; the inversion itself happens at the
  // next update.
  InverseFlag = !InverseFlag;
  Modified();
}

vtkMTimeType vtkRUVOToLinearTransform::GetMTime()
{
  vtkMTimeType mtime = vtkLinearTransform::GetMTime();
  // The transform governs when both inputs are set, as in InternalUpdate.
  if (InputTransform) {
    mtime = std::max(mtime, InputTransform->GetMTime());
  } else if (vtkRUVOToLinearTransform* adaptor = InputAdaptor) {
    // Covers the transform and the adaptor's unbinding from it.
    mtime = std::max(mtime, adaptor->GetMTime());
  } else if (FollowsAdaptor) {
    // The adaptor went with its transform: recompute once, to the identity.
    FollowsAdaptor = false;
    // Clearing the flag first limits this to one call; otherwise every query would raise the time
    // and force another update. The time is read again because the value above predates Modified.
    Modified();
    mtime = vtkLinearTransform::GetMTime();
  } else if (InputMatrix) {
    mtime = std::max(mtime, InputMatrix->GetMTime());
  }
  return mtime;
}

vtkAbstractTransform* vtkRUVOToLinearTransform::MakeTransform()
{
  // VTK fills this new object through DeepCopy when it builds an inverse; the caller owns it.
  return vtkRUVOToLinearTransform::New();
}

void vtkRUVOToLinearTransform::InternalUpdate()
{
  const double* source = nullptr;
  if (ruvoTransformBase* transform = FollowedTransform()) {
    source = transform->GetMatrix()->GetElements();
  } else if (InputMatrix) {
    source = InputMatrix->GetElements();
  }

  double* elements = this->Matrix->GetData();
  // Without a source the inverse flag does not matter, since the identity is its own inverse.
  if (source == nullptr) {
    ruvoMatrix::Identity(elements);
    this->Matrix->Modified();
    return;
  }
  std::copy(source, source + 16, elements);
  // The elements were written through a raw pointer, which the VTK matrix does not notice by
  // itself.
  this->Matrix->Modified();

  if (InverseFlag) {
    ruvoMatrix::Invert(elements, elements);
    this->Matrix->Modified();
  }
}

void vtkRUVOToLinearTransform::InternalDeepCopy(vtkAbstractTransform* transform)
{
  auto* other = vtkRUVOToLinearTransform::SafeDownCast(transform);
  if (other == nullptr || other == this) {
    return;
  }
  if (other->InputMatrix) {
    InputAdaptor = nullptr;
    FollowsAdaptor = false;
    SetInputMatrix(other->InputMatrix);
  } else if (other->InputTransform || other->InputAdaptor) {
    // Through the adaptor bound to the transform: the transform may go
    // while VTK still holds this copy.
    vtkRUVOToLinearTransform* adaptor = other->InputTransform ? other : other->InputAdaptor.Get();
    // If B copies A and C then copies B, C ends up following A directly.
    if (InputAdaptor != adaptor) {
      InputAdaptor = adaptor;
      FollowsAdaptor = adaptor != nullptr;
      Modified();
    }
  }
  if (InverseFlag != other->InverseFlag) {
    Inverse();
  }
}

void vtkRUVOToLinearTransform::PrintSelf(ostream& os, vtkIndent indent)
{
  // Brings the matrix up to date first, so the base class prints the current pose.
  Update();
  vtkLinearTransform::PrintSelf(os, indent);
  os << indent << "InputMatrix: " << static_cast<void*>(InputMatrix) << "\n";
  os << indent << "InputTransform: " << static_cast<void*>(InputTransform) << "\n";
  os << indent << "InverseFlag: " << InverseFlag << "\n";
}

void vtkRUVOToLinearTransform::PrintRevisions(ostream& os)
{
  os << "vtkRUVOToLinearTransform $Revision: 1.5.4.1 $\n";
}
