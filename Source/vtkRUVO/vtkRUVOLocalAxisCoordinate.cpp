/*
 * Turns a coordinate's value into display pixels in three steps: scaling by a length taken from
 * the data set, moving through the matrix into world space, and projecting with the viewport's
 * camera. The result lands in ComputedUserDefinedValue, which callers receive by pointer and the
 * next projection overwrites.
 */
#include "vtkRUVOLocalAxisCoordinate.h"

#include <vtkDataSet.h>
#include <vtkMatrix4x4.h>
#include <vtkObjectFactory.h>
#include <vtkViewport.h>

vtkObjectFactoryNewMacro(vtkRUVOLocalAxisCoordinate);
vtkCxxSetObjectMacro(vtkRUVOLocalAxisCoordinate, DataSet, vtkDataSet);
vtkCxxSetObjectMacro(vtkRUVOLocalAxisCoordinate, Matrix, vtkMatrix4x4);

vtkRUVOLocalAxisCoordinate::vtkRUVOLocalAxisCoordinate()
  : DataSet(nullptr)
  , Matrix(nullptr)
{
  // vtkCoordinate consults GetComputedUserDefinedValue just for this system.
  this->SetCoordinateSystem(VTK_USERDEFINED);
}

vtkRUVOLocalAxisCoordinate::~vtkRUVOLocalAxisCoordinate()
{
  this->SetDataSet(nullptr);
  this->SetMatrix(nullptr);
}

void vtkRUVOLocalAxisCoordinate::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "DataSet: " << static_cast<void*>(this->DataSet) << "\n";
  os << indent << "Matrix: " << static_cast<void*>(this->Matrix) << "\n";
}

double* vtkRUVOLocalAxisCoordinate::GetComputedUserDefinedValue(vtkViewport* viewport)
{
  // A diagonal of 80 gives length 10, so the value (1, 0, 0) becomes (10, 0, 0) before the matrix.
  const double length = this->DataSet ? this->DataSet->GetLength() * 0.125 : 100.0;
  double p[3];
  for (int i = 0; i < 3; ++i) {
    p[i] = length * this->Value[i];
  }
  double w[3] = { p[0], p[1], p[2] };
  if (this->Matrix) {
    for (int i = 0; i < 3; ++i) {
      w[i] = this->Matrix->GetElement(i, 0) * p[0] + this->Matrix->GetElement(i, 1) * p[1] +
             this->Matrix->GetElement(i, 2) * p[2] + this->Matrix->GetElement(i, 3);
    }
  }
  // With nothing to project through, the last computed position is returned unchanged.
  if (!viewport) {
    return this->ComputedUserDefinedValue;
  }
  viewport->SetWorldPoint(w[0], w[1], w[2], 1.0);
  viewport->WorldToView();
  viewport->ViewToDisplay();
  viewport->GetDisplayPoint(this->ComputedUserDefinedValue);
  return this->ComputedUserDefinedValue;
}
