/*
 * Edits the pose that the base class keeps in m_Matrix and provides static pose arithmetic on
 * separate matrices. Elements are stored row by row, so the translation sits at 3, 7 and 11.
 * Instance edits finish with Modified(), which makes the base class's next Update() call
 * InternalUpdate and pass the time stamp on to the matrix. SetOrientation composes a rotation from
 * RotateWXYZ calls, and GetOrientation takes it apart in the matching order.
 */
#include "ruvoTransform.h"

#include "ruvoMatrix.h"
#include "ruvoMatrix3x3.h"
#include "ruvoUtilities.h"

#include <cmath>

namespace {
constexpr double kRadiansPerDegree = 0.017453292519943295;
// Lengths below this count as zero, which avoids dividing by them.
constexpr double kAxisThreshold = 0.001;
} // namespace

void ruvoTransform::SetMatrix(const ruvoMatrix& input)
{
  m_Matrix->DeepCopy(input);
  SetTimeStamp(input.GetTimeStamp());
  // SetTimeStamp marks a change only when the stamp differs, so new elements under an equal stamp
  // need this call.
  Modified();
}

void ruvoTransform::InternalUpdate()
{
  // Without the test each update would mark the matrix as changed even when its stamp was already
  // right.
  if (!ruvoNearlyEqual(m_Matrix->GetTimeStamp(), m_TimeStamp)) {
    m_Matrix->SetTimeStamp(m_TimeStamp);
    m_Matrix->Modified();
  }
}

void ruvoTransform::Invert()
{
  ruvoMatrix::Invert(m_Matrix->GetElements(), m_Matrix->GetElements());
  m_Matrix->Modified();
  // Dependents (frames, the VTK adaptor) must see the new pose.
  Modified();
}

void ruvoTransform::Concatenate(const ruvoMatrix& matrix, int postMultiply)
{
  // The product is written over one of its inputs, so Multiply4x4 has to tolerate that;
  // SetOrientation depends on it too.
  double* own = m_Matrix->GetElements();
  if (postMultiply) {
    ruvoMatrix::Multiply4x4(own, matrix.GetElements(), own);
  } else {
    ruvoMatrix::Multiply4x4(matrix.GetElements(), own, own);
  }
  m_Matrix->Modified();
  Modified();
}

void ruvoTransform::MultiplyMatrices(const ruvoMatrix& a, const ruvoMatrix& b, ruvoMatrix& c)
{
  ruvoMatrix::Multiply4x4(a.GetElements(), b.GetElements(), c.GetElements());
  c.Modified();
}

void ruvoTransform::GetPosition(const ruvoMatrix& matrix, double position[3])
{
  const double* e = matrix.GetElements();
  position[0] = e[3];
  position[1] = e[7];
  position[2] = e[11];
}

void ruvoTransform::SetPosition(ruvoMatrix& matrix, const double position[3])
{
  // All three values are read before the first write, so `position` may point into the matrix
  // itself.
  const double x = position[0];
  const double y = position[1];
  const double z = position[2];
  double* e = matrix.GetElements();
  e[3] = x;
  matrix.Modified();
  e[7] = y;
  matrix.Modified();
  e[11] = z;
  matrix.Modified();
  matrix.Modified();
}

void ruvoTransform::GetOrientation(const ruvoMatrix& matrix, double angles[3])
{
  const double* e = matrix.GetElements();
  double R[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      R[i][j] = e[4 * i + j];
    }
  }

  const double det = R[0][0] * (R[1][1] * R[2][2] - R[1][2] * R[2][1]) -
                     R[0][1] * (R[1][0] * R[2][2] - R[1][2] * R[2][0]) +
                     R[0][2] * (R[1][0] * R[2][1] - R[1][1] * R[2][0]);
  // A negative determinant means a mirror, which no set of angles can express; flipping the third
  // column leaves a proper rotation.
  if (det < 0.0) {
    R[0][2] = -R[0][2];
    R[1][2] = -R[1][2];
    R[2][2] = -R[2][2];
  }

  ruvoMatrix3x3::Orthogonalize(R, R);

  // For Rz*Rx*Ry this row is (-cos a0 sin a1, sin a0, cos a0 cos a1). Angle 1 follows from x2 and
  // z2, angle 0 from y2 and d1. With a0 = 0 and a1 = 90 the row is (-1, 0, 0), atan2 gives -90 and
  // the sign change restores 90.
  const double x2 = R[2][0];
  const double y2 = R[2][1];
  const double z2 = R[2][2];
  const double x3 = R[1][0];
  const double y3 = R[1][1];
  const double z3 = R[1][2];

  double cosTheta;
  double sinTheta;
  const double d1 = std::sqrt(x2 * x2 + z2 * z2);
  // Near a0 = 90 or -90 the y and z turns share an axis. Angle 1 is then set to 0 and angle 2
  // takes the whole turn.
  if (d1 < kAxisThreshold) {
    cosTheta = 1.0;
    sinTheta = 0.0;
  } else {
    cosTheta = z2 / d1;
    sinTheta = x2 / d1;
  }
  angles[1] = -std::atan2(sinTheta, cosTheta) / kRadiansPerDegree;

  double cosPhi;
  double sinPhi;
  const double d = std::sqrt(x2 * x2 + y2 * y2 + z2 * z2);
  if (d < kAxisThreshold) {
    sinPhi = 0.0;
    cosPhi = 1.0;
  } else if (d1 < kAxisThreshold) {
    sinPhi = y2 / d;
    cosPhi = z2 / d;
  } else {
    sinPhi = y2 / d;
    // Equals d1 / d, which is never negative, so angle 0 stays within -90 to 90 here.
    cosPhi = (x2 * x2 + z2 * z2) / (d1 * d);
  }
  angles[0] = std::atan2(sinPhi, cosPhi) / kRadiansPerDegree;

  // Undoing angles 1 and 0 on the second row leaves sin a2 in x3p and cos a2 in y3p.
  const double x3p = x3 * cosTheta - z3 * sinTheta;
  const double y3p = -sinPhi * sinTheta * x3 + cosPhi * y3 - sinPhi * cosTheta * z3;
  double cosAlpha;
  double sinAlpha;
  const double d2 = std::sqrt(x3p * x3p + y3p * y3p);
  if (d2 < kAxisThreshold) {
    cosAlpha = 1.0;
    sinAlpha = 0.0;
  } else {
    cosAlpha = y3p / d2;
    sinAlpha = x3p / d2;
  }
  angles[2] = std::atan2(sinAlpha, cosAlpha) / kRadiansPerDegree;
}

void ruvoTransform::SetOrientation(ruvoMatrix& matrix, const double angles[3])
{
  double position[3];
  // Identity clears the translation, so it is saved here and put back last.
  GetPosition(matrix, position);
  const double a0 = angles[0];
  const double a1 = angles[1];
  const double a2 = angles[2];

  ruvoMatrix::Identity(matrix.GetElements());
  matrix.Modified();
  // Post-multiplying in the order z, x, y builds Rz*Rx*Ry. GetOrientation assumes this order, so
  // the two must change together.
  RotateWXYZ(matrix, matrix, a2, 0.0, 0.0, 1.0, 1);
  RotateWXYZ(matrix, matrix, a0, 1.0, 0.0, 0.0, 1);
  RotateWXYZ(matrix, matrix, a1, 0.0, 1.0, 0.0, 1);
  SetPosition(matrix, position);
}

void ruvoTransform::RotateWXYZ(const ruvoMatrix& source,
                               ruvoMatrix& target,
                               double angle,
                               double x,
                               double y,
                               double z,
                               int postMultiply)
{
  if (angle == 0.0 || (x == 0.0 && y == 0.0 && z == 0.0)) {
    return;
  }

  // Builds a unit quaternion from the half angle; dividing by the axis length lets callers pass an
  // axis of any length. For 90 degrees about (0, 0, 2), w and z are both about 0.7071 and q is 0,
  // so R[1] = -1 and R[4] = 1: x turns into y.
  const double half = angle * kRadiansPerDegree * 0.5;
  const double w = std::cos(half);
  const double s = std::sin(half) / std::sqrt(x * x + y * y + z * z);
  x *= s;
  y *= s;
  z *= s;

  const double ww = w * w;
  const double wx = w * x;
  const double wy = w * y;
  const double wz = w * z;
  const double xx = x * x;
  const double yy = y * y;
  const double zz = z * z;
  const double xy = x * y;
  const double xz = x * z;
  const double yz = y * z;
  const double q = ww - xx - yy - zz;

  double R[16];
  ruvoMatrix::Identity(R);
  R[0] = 2 * xx + q;
  R[1] = 2 * (xy - wz);
  R[2] = 2 * (xz + wy);
  R[4] = 2 * (xy + wz);
  R[5] = 2 * yy + q;
  R[6] = 2 * (yz - wx);
  R[8] = 2 * (xz - wy);
  R[9] = 2 * (yz + wx);
  R[10] = 2 * zz + q;

  if (postMultiply) {
    ruvoMatrix::Multiply4x4(source.GetElements(), R, target.GetElements());
  } else {
    ruvoMatrix::Multiply4x4(R, source.GetElements(), target.GetElements());
  }
  target.Modified();
}
