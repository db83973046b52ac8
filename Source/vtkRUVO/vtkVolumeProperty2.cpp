/*
 * Adds a reference-counted two-dimensional transfer function to a volume property. Ownership
 * changes go through the setter, which DeepCopy also uses, and the destructor drops the last held
 * reference. The modification time is computed on request from both objects, so edits made
 * directly to the function are noticed without any observer.
 */
#include "vtkVolumeProperty2.h"

#include "vtkRUVOTransferFunction2D.h"

#include <vtkObjectFactory.h>

#include <algorithm>

vtkObjectFactoryNewMacro(vtkVolumeProperty2);

vtkVolumeProperty2::vtkVolumeProperty2() = default;

vtkVolumeProperty2::~vtkVolumeProperty2()
{
  if (this->RUVOTransferFunction2D != nullptr) {
    this->RUVOTransferFunction2D->UnRegister(this);
    this->RUVOTransferFunction2D = nullptr;
  }
}

void vtkVolumeProperty2::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "RUVOTransferFunction2D: ";
  if (this->RUVOTransferFunction2D != nullptr) {
    os << this->RUVOTransferFunction2D->GetNumberOfWidgets() << " widgets\n";
  } else {
    os << "(none)\n";
  }
}

void vtkVolumeProperty2::SetRUVOTransferFunction2D(vtkRUVOTransferFunction2D* function)
{
  // This return also protects the order below: releasing the held function before registering the
  // same one could destroy it.
  if (function == this->RUVOTransferFunction2D) {
    return;
  }
  if (this->RUVOTransferFunction2D != nullptr) {
    this->RUVOTransferFunction2D->UnRegister(this);
  }
  this->RUVOTransferFunction2D = function;
  if (function != nullptr) {
    function->Register(this);
  }
  this->Modified();
}

void vtkVolumeProperty2::DeepCopy(vtkVolumeProperty* other)
{
  vtkVolumeProperty2* source = vtkVolumeProperty2::SafeDownCast(other);
  if (source == nullptr || source == this) {
    return;
  }
  if (source->RUVOTransferFunction2D != this->RUVOTransferFunction2D) {
    vtkRUVOTransferFunction2D* function = vtkRUVOTransferFunction2D::New();
    if (source->RUVOTransferFunction2D != nullptr) {
      function->DeepCopy(source->RUVOTransferFunction2D);
    }
    this->SetRUVOTransferFunction2D(function);
    // New gave one reference and the setter took another; dropping the first leaves this property
    // as the function's only owner.
    function->Delete();
  }
  // Copied even when both properties share one function and the block above is skipped.
  this->SetShade(0, source->GetShade(0));
}

vtkMTimeType vtkVolumeProperty2::GetMTime()
{
  vtkMTimeType time = this->Superclass::GetMTime();
  if (this->RUVOTransferFunction2D != nullptr) {
    time = std::max(time, this->RUVOTransferFunction2D->GetMTime());
  }
  return time;
}
