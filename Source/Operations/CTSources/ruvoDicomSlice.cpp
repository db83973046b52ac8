/*
 * Expresses a slice's position along the slice's own axes, and decides when two orientations or
 * pixel spacings count as equal.
 */
#include "ruvoDicomSlice.h"

#include "ruvoMatrix.h"

#include <algorithm>
#include <cmath>

void ruvoDicomSlice::ComputeSliceFramePosition()
{
  ruvoMatrix frame;
  frame.SetFromDirectionCosines(Orientation);
  double inverse[16];
  const double* elements = frame.GetElements();
  for (int i = 0; i < 16; ++i) {
    inverse[i] = elements[i];
  }
  // A singular frame stays as it is.
  ruvoMatrix::Invert(elements, inverse);
  const double point[4] = { Position[0], Position[1], Position[2], 1.0 };
  double result[4];
  ruvoMatrix::MultiplyPoint(inverse, point, result);
  for (int i = 0; i < 3; ++i) {
    SliceFramePosition[i] = result[i];
  }
}

bool ruvoDicomSlice::SameOrientation(const double a[6], const double b[6])
{
  for (int i = 0; i < 6; ++i) {
    // Written as a negated comparison so that a NaN counts as different.
    if (!(std::fabs(a[i] - b[i]) <= 1e-4)) {
      return false;
    }
  }
  return true;
}

bool ruvoDicomSlice::SameSpacing(const double a[2],
                                 const int aPlaces[2],
                                 const double b[2],
                                 const int bPlaces[2])
{
  for (int i = 0; i < 2; ++i) {
    const double rounding = 0.5 * std::pow(10.0, -std::min(aPlaces[i], bPlaces[i]));
    // The smaller limit wins: for 0.5 and 0.50004, written with 1 and 5 places, rounding allows
    // 0.05 but the relative limit about 0.00005, so the difference of 0.00004 passes.
    const double tolerance = std::min(rounding, 1e-4 * std::max(a[i], b[i]));
    if (!(std::fabs(a[i] - b[i]) <= tolerance)) {
      return false;
    }
  }
  return true;
}
