#ifndef vtkRUVOMatrixVectorMath_h
#define vtkRUVOMatrixVectorMath_h

#include "vtkObject.h"

// 3-vector arithmetic for the stent code. Vectors are caller-owned arrays of
// three doubles; inputs are read only in their first three elements. With
// Homogeneous set, every operation that returns a vector (except MidPoint)
// also writes 1.0 into out[3], so out must then hold four doubles. Each
// result component is written after its inputs were read, so out may be one
// of the inputs. Nothing is allocated.
class vtkRUVOMatrixVectorMath : public vtkObject
{
public:
  static vtkRUVOMatrixVectorMath* New();
  vtkTypeMacro(vtkRUVOMatrixVectorMath, vtkObject);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // Set directly by the callers; false after creation.
  bool Homogeneous = false;

  void AddVectors(const double a[3], const double b[3], double* out);
  // out = a - b.
  void SubtractVectors(const double a[3], const double b[3], double* out);
  void MultiplyVectorByScalar(double s, const double v[3], double* out);
  // out = p + s * v.
  void AddMultipleOfVector(const double p[3], double s, const double v[3], double* out);
  void CopyVector(const double v[3], double* out);
  double DotProduct(const double a[3], const double b[3]);
  // out = (a + b) * 0.5; never writes out[3].
  void MidPoint(const double a[3], const double b[3], double out[3]);
  // Divides v by its length in place and returns the length; a zero vector
  // gives non-finite components and 0.
  double NormalizeVector(double v[3]);

protected:
  vtkRUVOMatrixVectorMath() = default;
  ~vtkRUVOMatrixVectorMath() override = default;

private:
  void SetW(double* out) const
  {
    if (Homogeneous) {
      out[3] = 1.0;
    }
  }
  vtkRUVOMatrixVectorMath(const vtkRUVOMatrixVectorMath&) = delete;
  void operator=(const vtkRUVOMatrixVectorMath&) = delete;
};

#endif
