#ifndef ruvoSliceValue_h
#define ruvoSliceValue_h

#include <cmath>
#include <limits>
#include <type_traits>

// An interpolated slice value in the output's type, the same on the
// processor and on the graphics card: integers round to nearest and
// saturate at the type's range (NaN gives 0); floating types keep it.
template<class U>
U ruvoSliceValue(double value)
{
  if constexpr (std::is_integral_v<U>) {
    constexpr double low = static_cast<double>(std::numeric_limits<U>::lowest());
    constexpr double high = static_cast<double>(std::numeric_limits<U>::max());
    if (std::isnan(value)) {
      return U(0);
    }
    if (value <= low) {
      return std::numeric_limits<U>::lowest();
    }
    if (value >= high) {
      return std::numeric_limits<U>::max();
    }
    return static_cast<U>(std::round(value));
  } else {
    return static_cast<U>(value);
  }
}

#endif
