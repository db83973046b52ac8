#ifndef ruvoMatrix_h
#define ruvoMatrix_h

#include "ruvoReferenceCounted.h"

#include <vtkType.h>

class vtkMatrix4x4;

// The framework's 4x4 pose: a homogeneous transformation in a vtkMatrix4x4
// together with the time at which it holds. Elements are row-major doubles
// (element [i][j] is index 4*i + j); points are column vectors, so M maps p
// to M*p and the translation is column 3. The matrix holds one VTK
// reference to its vtkMatrix4x4, which SetVTKMatrix shares rather than
// copies; its VTK modification time is the matrix's.
//
// Also carries the static 4x4 algebra on plain 16-element arrays.
class ruvoMatrix : public ruvoReferenceCounted
{
public:
  ruvoObjectMacro(ruvoMatrix, ruvoReferenceCounted);

  // Identity, time stamp 0.
  ruvoMatrix();
  // A copy of the other's elements (in a new vtkMatrix4x4) and time stamp.
  ruvoMatrix(const ruvoMatrix& other);
  // Shares the given vtkMatrix4x4 at time 0; a null pointer logs an error
  // and the matrix gets a new identity instead.
  explicit ruvoMatrix(vtkMatrix4x4* matrix);
  ~ruvoMatrix() override;

  // Copies the other's elements into this matrix's own vtkMatrix4x4, then
  // its time stamp.
  void DeepCopy(const ruvoMatrix* other);
  void DeepCopy(const ruvoMatrix& other) { DeepCopy(&other); }
  ruvoMatrix& operator=(const ruvoMatrix& other);

  // Shares `matrix` from now on, holding at time t. A null matrix or a
  // negative time changes nothing and logs an error.
  void SetVTKMatrix(vtkMatrix4x4* matrix, double t = 0.0);
  vtkMatrix4x4* GetVTKMatrix() const { return m_VTKMatrix; }

  // The 16 row-major elements; call Modified after writing them.
  double* GetElements();
  const double* GetElements() const;

  // The time at which the pose holds. Setting a value equal to the current
  // one (tolerant comparison) does nothing.
  double GetTimeStamp() const { return m_TimeStamp; }
  void SetTimeStamp(double t);

  // Marks the VTK matrix modified; its time is the matrix's time.
  void Modified();
  vtkMTimeType GetMTime() const;

  // Rotation columns (d0, d1, d2) and (d3, d4, d5), the third their cross
  // product, no translation. The values are not normalised.
  void SetFromDirectionCosines(const double cosines[6]);

  // Equal time stamps and elements, each by the tolerant comparison with
  // this matrix's value first.
  bool Equals(const ruvoMatrix* other) const;
  bool operator==(const ruvoMatrix& other) const { return Equals(&other); }

  void Print(std::ostream& os, const int indent = 0) const override;

  // Column `axis` (0..2) of the rotation part; another axis leaves out as
  // it was.
  static void GetVersor(int axis, const ruvoMatrix& matrix, double out[3]);

  // Algebra on 16-element row-major arrays. Outputs may alias inputs.
  static void Identity(double elements[16]);
  static void Zero(double elements[16]);
  // c = a * b
  static void Multiply4x4(const double a[16], const double b[16], double c[16]);
  // out = elements * in (homogeneous, no division)
  static void MultiplyPoint(const double elements[16], const double in[4], double out[4]);
  // Classical adjoint (transposed cofactors).
  static void Adjoint(const double in[16], double out[16]);
  // out = adjoint(in) / det(in); a singular matrix leaves out untouched.
  static void Invert(const double in[16], double out[16]);

protected:
  double m_TimeStamp = 0.0;
  vtkMatrix4x4* m_VTKMatrix = nullptr;
};

#endif
