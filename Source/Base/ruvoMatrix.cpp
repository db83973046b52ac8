/*
 * Implements a time-stamped 4x4 pose on a reference-counted vtkMatrix4x4, and matrix algebra on
 * plain arrays. Once constructed, an object holds one reference to a non-null VTK matrix, which
 * the other methods use unchecked. DeepCopy writes into the matrix already held, so anyone sharing
 * it sees the new elements, while SetVTKMatrix switches to a different one. Invert builds on
 * Adjoint, which takes its cofactors from Minor3.
 */
#include "ruvoMatrix.h"

#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoUtilities.h"

#include <vtkMatrix4x4.h>

namespace {
// Determinant of the 3x3 minor formed by the given rows and columns.
inline double Minor3(const double m[16], int r0, int r1, int r2, int c0, int c1, int c2)
{
  const auto e = [m](int r, int c) { return m[4 * r + c]; };
  // Expands along row r0, with the signs +, -, + over the three columns.
  return e(r0, c0) * (e(r1, c1) * e(r2, c2) - e(r1, c2) * e(r2, c1)) -
         e(r0, c1) * (e(r1, c0) * e(r2, c2) - e(r1, c2) * e(r2, c0)) +
         e(r0, c2) * (e(r1, c0) * e(r2, c1) - e(r1, c1) * e(r2, c0));
}

// The three indices of 0..3 other than `skip`.
inline void Others(int skip, int out[3])
{
  int k = 0;
  for (int i = 0; i < 4; ++i) {
    if (i != skip) {
      out[k++] = i;
    }
  }
}
} // namespace

ruvoMatrix::ruvoMatrix()
  : m_VTKMatrix(vtkMatrix4x4::New())
{
}

ruvoMatrix::ruvoMatrix(const ruvoMatrix& other)
  : ruvoReferenceCounted()
  , m_VTKMatrix(vtkMatrix4x4::New())
{
  m_VTKMatrix->DeepCopy(other.m_VTKMatrix);
  m_TimeStamp = other.m_TimeStamp;
  m_VTKMatrix->Modified();
}

ruvoMatrix::ruvoMatrix(vtkMatrix4x4* matrix)
{
  // On null this logs and leaves the member at its initial null, so the test below supplies an
  // identity matrix.
  SetVTKMatrix(matrix, 0.0);
  if (m_VTKMatrix == nullptr) {
    m_VTKMatrix = vtkMatrix4x4::New();
  }
}

ruvoMatrix::~ruvoMatrix()
{
  if (m_VTKMatrix) {
    // Gives back only this object's reference; the VTK matrix lives on while others hold one.
    m_VTKMatrix->UnRegister(nullptr);
    m_VTKMatrix = nullptr;
  }
}

void ruvoMatrix::DeepCopy(const ruvoMatrix* other)
{
  if (other == nullptr) {
    return;
  }
  if (other != this) {
    m_VTKMatrix->DeepCopy(other->m_VTKMatrix);
    m_TimeStamp = other->m_TimeStamp;
  }
  // Runs for a self-copy too, so the modification time advances although no element changes.
  m_VTKMatrix->Modified();
}

ruvoMatrix& ruvoMatrix::operator=(const ruvoMatrix& other)
{
  DeepCopy(&other);
  return *this;
}

void ruvoMatrix::SetVTKMatrix(vtkMatrix4x4* matrix, double t)
{
  // Written as !(t >= 0.0) so that NaN is refused as well; t < 0.0 would let it through.
  if (matrix == nullptr || !(t >= 0.0)) {
    ruvoLogError("Source\\Base\\ruvoMatrix",
                 142,
                 "Trying to set NULL internl VTK matrix or negative timestamp");
    return;
  }
  // The new reference is taken before the old one is dropped. If matrix is the one already held
  // and this is its last reference, the other order would destroy it.
  matrix->Register(nullptr);
  if (m_VTKMatrix) {
    m_VTKMatrix->UnRegister(nullptr);
  }
  m_VTKMatrix = matrix;
  m_TimeStamp = t;
  m_VTKMatrix->Modified();
}

double* ruvoMatrix::GetElements()
{
  return m_VTKMatrix->GetData();
}

const double* ruvoMatrix::GetElements() const
{
  return m_VTKMatrix->GetData();
}

void ruvoMatrix::SetTimeStamp(double t)
{
  if (ruvoNearlyEqual(m_TimeStamp, t)) {
    return;
  }
  m_TimeStamp = t;
  Modified();
}

void ruvoMatrix::Modified()
{
  m_VTKMatrix->Modified();
}

vtkMTimeType ruvoMatrix::GetMTime() const
{
  return m_VTKMatrix->GetMTime();
}

void ruvoMatrix::SetFromDirectionCosines(const double d[6])
{
  m_VTKMatrix->Identity();
  m_VTKMatrix->Modified();
  m_VTKMatrix->SetElement(0, 0, d[0]);
  m_VTKMatrix->SetElement(1, 0, d[1]);
  m_VTKMatrix->SetElement(2, 0, d[2]);
  m_VTKMatrix->SetElement(0, 1, d[3]);
  m_VTKMatrix->SetElement(1, 1, d[4]);
  m_VTKMatrix->SetElement(2, 1, d[5]);
  // The third column is the cross product of the first two: (1, 0, 0) and (0, 1, 0) give (0, 0,
  // 1). It has unit length only if those two are perpendicular unit vectors or otherwise span an
  // area of 1.
  m_VTKMatrix->SetElement(0, 2, d[1] * d[5] - d[2] * d[4]);
  m_VTKMatrix->SetElement(1, 2, d[2] * d[3] - d[0] * d[5]);
  m_VTKMatrix->SetElement(2, 2, d[0] * d[4] - d[1] * d[3]);
}

bool ruvoMatrix::Equals(const ruvoMatrix* other) const
{
  if (other == nullptr) {
    return false;
  }
  if (!ruvoNearlyEqual(m_TimeStamp, other->m_TimeStamp)) {
    return false;
  }
  const double* mine = GetElements();
  const double* theirs = other->GetElements();
  for (int i = 0; i < 16; ++i) {
    if (!ruvoNearlyEqual(mine[i], theirs[i])) {
      return false;
    }
  }
  return true;
}

void ruvoMatrix::Print(std::ostream& os, const int indent) const
{
  ruvoReferenceCounted::Print(os, indent);
  const ruvoIndent here(indent);
  const ruvoIndent next = here.GetNextIndent();
  os << here << "TimeStamp: " << m_TimeStamp << std::endl;
  os << here << "Elements:\n";
  const double* e = GetElements();
  for (int i = 0; i < 4; ++i) {
    os << next;
    for (int j = 0; j < 4; ++j) {
      os << e[4 * i + j] << " ";
    }
    os << std::endl;
  }
}

void ruvoMatrix::GetVersor(int axis, const ruvoMatrix& matrix, double out[3])
{
  // The cast turns a negative axis into a huge value, so one comparison refuses both -1 and 3.
  if (static_cast<unsigned int>(axis) > 2u) {
    return;
  }
  const double* e = matrix.GetElements();
  // Steps of 4 walk down a column of the row-major array: axis 1 reads elements 1, 5 and 9.
  out[0] = e[axis];
  out[1] = e[4 + axis];
  out[2] = e[8 + axis];
}

void ruvoMatrix::Identity(double elements[16])
{
  for (int i = 0; i < 16; ++i) {
    // The diagonal sits at indices 0, 5, 10 and 15, the multiples of 5.
    elements[i] = (i % 5 == 0) ? 1.0 : 0.0;
  }
}

void ruvoMatrix::Zero(double elements[16])
{
  for (int i = 0; i < 16; ++i) {
    elements[i] = 0.0;
  }
}

void ruvoMatrix::Multiply4x4(const double a[16], const double b[16], double c[16])
{
  // The product is collected here because c may be a or b; writing to c directly would change
  // factors that later elements still need.
  double product[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      product[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] +
                           a[4 * i + 3] * b[12 + j];
    }
  }
  for (int i = 0; i < 16; ++i) {
    c[i] = product[i];
  }
}

void ruvoMatrix::MultiplyPoint(const double e[16], const double in[4], double out[4])
{
  // All inputs are read before the first write, so out may be the same array as in.
  const double x = in[0];
  const double y = in[1];
  const double z = in[2];
  const double w = in[3];
  out[0] = e[0] * x + e[1] * y + e[2] * z + e[3] * w;
  out[1] = e[4] * x + e[5] * y + e[6] * z + e[7] * w;
  out[2] = e[8] * x + e[9] * y + e[10] * z + e[11] * w;
  out[3] = e[12] * x + e[13] * y + e[14] * z + e[15] * w;
}

void ruvoMatrix::Adjoint(const double in[16], double out[16])
{
  double adjoint[16];
  for (int i = 0; i < 4; ++i) {
    int rows[3];
    Others(i, rows);
    for (int j = 0; j < 4; ++j) {
      int cols[3];
      Others(j, cols);
      // For i = 0 and j = 1 this takes rows 1, 2, 3 and columns 0, 2, 3; the odd sum negates it
      // and it lands at index 4.
      const double minor = Minor3(in, rows[0], rows[1], rows[2], cols[0], cols[1], cols[2]);
      // Cofactor (i, j) goes to (j, i).
      adjoint[4 * j + i] = ((i + j) % 2 == 0) ? minor : -minor;
    }
  }
  for (int i = 0; i < 16; ++i) {
    out[i] = adjoint[i];
  }
}

void ruvoMatrix::Invert(const double in[16], double out[16])
{
  double adjoint[16];
  // The local array keeps in intact for the determinant and leaves out untouched if the matrix
  // proves singular.
  Adjoint(in, adjoint);
  // Expansion along the first row: cofactor (0, j) sits at adjoint (j, 0).
  const double det =
    in[0] * adjoint[0] + in[1] * adjoint[4] + in[2] * adjoint[8] + in[3] * adjoint[12];
  if (det == 0.0) {
    return;
  }
  // A diagonal of 2, 2, 2, 1 has determinant 8 and adjoint diagonal 4, 4, 4, 8, so the inverse has
  // 0.5, 0.5, 0.5, 1.
  for (int i = 0; i < 16; ++i) {
    out[i] = adjoint[i] / det;
  }
}
