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
  if (InputMatrix) {
    InputMatrix->Delete();
    InputMatrix = nullptr;
    Modified();
  }
  if (InputTransform) {
    InputTransform = nullptr;
    Modified();
  }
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
  InverseFlag = !InverseFlag;
  Modified();
}

vtkMTimeType vtkRUVOToLinearTransform::GetMTime()
{
  vtkMTimeType mtime = vtkLinearTransform::GetMTime();
  // The transform governs when both inputs are set, as in InternalUpdate.
  if (InputTransform) {
    mtime = std::max(mtime, InputTransform->GetMTime());
  } else if (InputMatrix) {
    mtime = std::max(mtime, InputMatrix->GetMTime());
  }
  return mtime;
}

vtkAbstractTransform* vtkRUVOToLinearTransform::MakeTransform()
{
  return vtkRUVOToLinearTransform::New();
}

void vtkRUVOToLinearTransform::InternalUpdate()
{
  const double* source = nullptr;
  if (InputTransform) {
    source = InputTransform->GetMatrix()->GetElements();
  } else if (InputMatrix) {
    source = InputMatrix->GetElements();
  }

  double* elements = this->Matrix->GetData();
  if (source == nullptr) {
    ruvoMatrix::Identity(elements);
    this->Matrix->Modified();
    return;
  }
  std::copy(source, source + 16, elements);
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
    SetInputMatrix(other->InputMatrix);
  } else if (other->InputTransform) {
    SetInputTransform(other->InputTransform);
  }
  if (InverseFlag != other->InverseFlag) {
    Inverse();
  }
}

void vtkRUVOToLinearTransform::PrintSelf(ostream& os, vtkIndent indent)
{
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
