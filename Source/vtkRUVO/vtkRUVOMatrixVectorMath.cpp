/*
 * Does component-wise arithmetic on vectors of three doubles, writing results straight into arrays
 * the caller supplies. The operations with a possible fourth output element finish in SetW, the
 * one place where Homogeneous is consulted; MidPoint and NormalizeVector bypass it and touch three
 * elements.
 */
#include "vtkRUVOMatrixVectorMath.h"

#include "vtkObjectFactory.h"

#include <cmath>

vtkStandardNewMacro(vtkRUVOMatrixVectorMath);

void vtkRUVOMatrixVectorMath::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << "vtkRUVOMatrixVectorMath $Revision: 1.0 $\n";
}

void vtkRUVOMatrixVectorMath::AddVectors(const double a[3], const double b[3], double* out)
{
  for (int i = 0; i < 3; ++i) {
    out[i] = a[i] + b[i];
  }
  SetW(out);
}

void vtkRUVOMatrixVectorMath::SubtractVectors(const double a[3], const double b[3], double* out)
{
  for (int i = 0; i < 3; ++i) {
    out[i] = a[i] - b[i];
  }
  SetW(out);
}

void vtkRUVOMatrixVectorMath::MultiplyVectorByScalar(double s, const double v[3], double* out)
{
  for (int i = 0; i < 3; ++i) {
    out[i] = s * v[i];
  }
  SetW(out);
}

void vtkRUVOMatrixVectorMath::AddMultipleOfVector(const double p[3],
                                                  double s,
                                                  const double v[3],
                                                  double* out)
{
  for (int i = 0; i < 3; ++i) {
    // With p = 1, s = 2 and v = 3 this gives 7; passing p as out advances a point in place.
    out[i] = p[i] + s * v[i];
  }
  SetW(out);
}

void vtkRUVOMatrixVectorMath::CopyVector(const double v[3], double* out)
{
  for (int i = 0; i < 3; ++i) {
    out[i] = v[i];
  }
  SetW(out);
}

double vtkRUVOMatrixVectorMath::DotProduct(const double a[3], const double b[3])
{
  double sum = 0.0;
  sum += a[0] * b[0];
  sum += a[1] * b[1];
  sum += a[2] * b[2];
  return sum;
}

void vtkRUVOMatrixVectorMath::MidPoint(const double a[3], const double b[3], double out[3])
{
  for (int i = 0; i < 3; ++i) {
    out[i] = (a[i] + b[i]) * 0.5;
  }
}

double vtkRUVOMatrixVectorMath::NormalizeVector(double v[3])
{
  // Taken before the loop, since the division changes v: (3, 4, 0) has length 5 and becomes (0.6,
  // 0.8, 0).
  const double length = std::sqrt(DotProduct(v, v));
  for (int i = 0; i < 3; ++i) {
    v[i] = v[i] / length;
  }
  return length;
}
