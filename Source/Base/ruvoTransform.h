#ifndef ruvoTransform_h
#define ruvoTransform_h

#include "ruvoTransformBase.h"

class ruvoMatrix;

// A pose set directly (SetMatrix, Concatenate, Invert), plus the static pose
// operations on matrices: position, Euler angles (degrees, rotation part
// Rz*Rx*Ry), axis-angle rotation and products.
class ruvoTransform : public ruvoTransformBase
{
public:
  ruvoObjectMacro(ruvoTransform, ruvoTransformBase);

  // Copies the matrix's elements and time stamp; the transform takes the
  // matrix's time stamp.
  virtual void SetMatrix(const ruvoMatrix& input);
  void SetMatrix(const ruvoMatrix* input)
  {
    if (input) {
      SetMatrix(*input);
    }
  }

  // Inverts the pose in place (a singular pose stays as it is).
  void Invert();

  // Non-zero postMultiply: pose = pose * matrix; zero: pose = matrix * pose.
  void Concatenate(const ruvoMatrix& matrix, int postMultiply);
  void Concatenate(const ruvoMatrix* matrix, int postMultiply)
  {
    if (matrix) {
      Concatenate(*matrix, postMultiply);
    }
  }

  // c = a * b; c may be a or b.
  static void MultiplyMatrices(const ruvoMatrix& a, const ruvoMatrix& b, ruvoMatrix& c);

  // Translation column.
  static void GetPosition(const ruvoMatrix& matrix, double position[3]);
  static void SetPosition(ruvoMatrix& matrix, const double position[3]);

  // Euler angles in degrees (x, y, z), read also from poses that carry
  // scale, shear or a mirror. SetOrientation keeps the translation and
  // rewrites the rest of the matrix.
  static void GetOrientation(const ruvoMatrix& matrix, double angles[3]);
  static void SetOrientation(ruvoMatrix& matrix, const double angles[3]);

  // Rotation by `angle` degrees about (x, y, z): non-zero postMultiply
  // target = source * R, zero target = R * source. A zero angle or axis
  // leaves target untouched. source and target may be the same matrix.
  static void RotateWXYZ(const ruvoMatrix& source,
                         ruvoMatrix& target,
                         double angle,
                         double x,
                         double y,
                         double z,
                         int postMultiply);

  ruvoTransform() = default;
  ~ruvoTransform() override = default;

protected:
  // Gives the pose the transform's time stamp.
  void InternalUpdate() override;
};

#endif
