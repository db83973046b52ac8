/*
 * Keeps box bounds together with a pose, and merges, compares and transforms such boxes. Merging
 * and transforming test IsValid() first, so inverted empty bounds never enter the min/max
 * arithmetic. Methods that change the bounds end in Modified(), which keeps the time stamp in step
 * with the data.
 */
#include "ruvoOBB.h"

#include "ruvoIndent.h"
#include "ruvoUtilities.h"

#include <algorithm>

namespace {
const double kEmptyBounds[6] = { 0.0, -1.0, 0.0, -1.0, 0.0, -1.0 };
}

ruvoOBB::ruvoOBB()
{
  std::copy(kEmptyBounds, kEmptyBounds + 6, m_Bounds);
}

void ruvoOBB::SetBounds(const double bounds[6])
{
  // The order of each pair is not checked: an inverted pair is stored as given and makes the box
  // invalid.
  std::copy(bounds, bounds + 6, m_Bounds);
  Modified();
}

void ruvoOBB::GetBounds(double bounds[6]) const
{
  std::copy(m_Bounds, m_Bounds + 6, bounds);
}

bool ruvoOBB::IsValid() const
{
  return m_Bounds[0] <= m_Bounds[1] && m_Bounds[2] <= m_Bounds[3] && m_Bounds[4] <= m_Bounds[5];
}

void ruvoOBB::Reset()
{
  std::copy(kEmptyBounds, kEmptyBounds + 6, m_Bounds);
  Modified();
}

void ruvoOBB::DeepCopy(const ruvoOBB* other)
{
  if (other == nullptr) {
    return;
  }
  if (other != this) {
    std::copy(other->m_Bounds, other->m_Bounds + 6, m_Bounds);
    m_Matrix.DeepCopy(other->m_Matrix);
  }
  Modified();
}

bool ruvoOBB::Equals(const ruvoOBB* other) const
{
  if (other == nullptr) {
    return false;
  }
  for (int i = 0; i < 6; ++i) {
    if (!ruvoNearlyEqual(m_Bounds[i], other->m_Bounds[i])) {
      return false;
    }
  }
  return m_Matrix.Equals(&other->m_Matrix);
}

void ruvoOBB::MergeBounds(const ruvoOBB* other)
{
  if (other == nullptr) {
    return;
  }
  // An invalid box has no extent to keep, so it adopts the other's frame as well; accumulation can
  // therefore start from a new box.
  if (!IsValid()) {
    if (other != this) {
      std::copy(other->m_Bounds, other->m_Bounds + 6, m_Bounds);
      m_Matrix.DeepCopy(other->m_Matrix);
    }
    Modified();
    return;
  }
  if (!other->IsValid()) {
    return;
  }
  // Each axis takes the lower min and the higher max: x ranges 0..1 and 3..4 become 0..4, gap
  // included. The pose stays as it was.
  for (int axis = 0; axis < 3; ++axis) {
    m_Bounds[2 * axis] = std::min(m_Bounds[2 * axis], other->m_Bounds[2 * axis]);
    m_Bounds[2 * axis + 1] = std::max(m_Bounds[2 * axis + 1], other->m_Bounds[2 * axis + 1]);
  }
  Modified();
}

void ruvoOBB::ApplyTransform(const ruvoMatrix& matrix, ruvoOBB& box)
{
  if (!box.IsValid()) {
    box.Reset();
    return;
  }

  const double* b = box.m_Bounds;
  const double* e = matrix.GetElements();
  // Collected apart from the box, because b still points at its bounds while the corners are read.
  double result[6];
  bool first = true;
  for (int ix = 0; ix < 2; ++ix) {
    for (int iy = 0; iy < 2; ++iy) {
      for (int iz = 0; iz < 2; ++iz) {
        // Each loop index picks min (0) or max (1) of its axis. A quarter turn about z, (x, y) to
        // (-y, x), takes bounds (0, 1, 0, 2, 0, 3) to (-2, 0, 0, 1, 0, 3).
        const double corner[4] = { b[ix], b[2 + iy], b[4 + iz], 1.0 };
        double mapped[4];
        ruvoMatrix::MultiplyPoint(e, corner, mapped);
        for (int axis = 0; axis < 3; ++axis) {
          if (first) {
            result[2 * axis] = result[2 * axis + 1] = mapped[axis];
          } else {
            result[2 * axis] = std::min(result[2 * axis], mapped[axis]);
            result[2 * axis + 1] = std::max(result[2 * axis + 1], mapped[axis]);
          }
        }
        first = false;
      }
    }
  }

  std::copy(result, result + 6, box.m_Bounds);
  // Done only after all corners are mapped, so matrix may be the box's own pose.
  ruvoMatrix::Identity(box.m_Matrix.GetElements());
  box.m_Matrix.Modified();
  box.Modified();
}

void ruvoOBB::ApplyTransform(const ruvoMatrix* matrix, ruvoOBB* box)
{
  if (matrix && box) {
    ApplyTransform(*matrix, *box);
  }
}

void ruvoOBB::Print(std::ostream& os, const int indent) const
{
  const ruvoIndent here(indent);
  os << here << "Bounds: [" << m_Bounds[0] << "," << m_Bounds[1] << "," << m_Bounds[2] << ","
     << m_Bounds[3] << "," << m_Bounds[4] << "," << m_Bounds[5] << "]\n";
  os << here << "Matrix: \n";
  m_Matrix.Print(os, here.GetNextIndent());
}
