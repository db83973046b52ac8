#ifndef ruvoOBB_h
#define ruvoOBB_h

#include "ruvoBase.h"
#include "ruvoMTime.h"
#include "ruvoMatrix.h"

#include <ostream>

// Oriented bounding box: six bounds (xmin, xmax, ymin, ymax, zmin, zmax) in
// the box's own frame and the pose of that frame, held by value. A box is
// valid when every min <= max; a new box is the canonical empty box
// (0, -1, 0, -1, 0, -1) with the identity pose.
class ruvoOBB
  : public ruvoBase
  , public ruvoTimeStamped
{
public:
  ruvoOBB();

  const char* GetTypeName() const override { return "ruvoOBB"; }

  // Bounds in the box's frame.
  void SetBounds(const double bounds[6]);
  void GetBounds(double bounds[6]) const;
  const double* GetBounds() const { return m_Bounds; }

  // Pose of the box's frame.
  ruvoMatrix& GetMatrix() { return m_Matrix; }
  const ruvoMatrix& GetMatrix() const { return m_Matrix; }

  // Every min <= max (a NaN makes the box invalid).
  bool IsValid() const;

  // Back to the empty bounds; the pose stays.
  void Reset();

  // Bounds and pose (elements and time stamp) of the other box.
  void DeepCopy(const ruvoOBB* other);
  void DeepCopy(const ruvoOBB& other) { DeepCopy(&other); }

  // Equal bounds (tolerant comparison, this box's values first) and equal
  // poses, time stamps included.
  bool Equals(const ruvoOBB* other) const;
  bool Equals(const ruvoOBB& other) const { return Equals(&other); }

  // Grows this box around the other, both taken to be in the same frame.
  // An invalid box takes the other's bounds and pose; an invalid other
  // changes nothing.
  void MergeBounds(const ruvoOBB* other);
  void MergeBounds(const ruvoOBB& other) { MergeBounds(&other); }

  // Replaces the box by the axis-aligned box, in M's target frame, around
  // its eight corners mapped by M; the box's pose becomes the identity. An
  // invalid box is reset to the empty bounds.
  static void ApplyTransform(const ruvoMatrix& matrix, ruvoOBB& box);
  static void ApplyTransform(const ruvoMatrix* matrix, ruvoOBB* box);

  virtual void Print(std::ostream& os, const int indent = 0) const;

protected:
  ruvoMatrix m_Matrix;
  double m_Bounds[6];
};

#endif
