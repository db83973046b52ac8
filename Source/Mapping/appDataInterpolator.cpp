/*
 * Interpolates the scalar values of a volume or surface at arbitrary points, one at a time or as
 * weighted sums over many. SetSource checks the data and picks a mode, which the later calls
 * follow. For volumes, a locate step leaves the bracketing indices and fractions in members, and a
 * corner step then blends up to eight stored values from them, so the locate step must come first
 * and succeed. The batch calls do the same work in typed loops on local copies of that state.
 * Surfaces go through a nearest-point or nearest-cell search instead.
 */
#include "appDataInterpolator.h"

#include "ruvoLog.h"

#include <vtkCellLocator.h>
#include <vtkDataArray.h>
#include <vtkIdList.h>
#include <vtkImageData.h>
#include <vtkMath.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkRectilinearGrid.h>
#include <vtkStructuredGrid.h>
#include <vtkType.h>
#include <vtkUnstructuredGrid.h>

#include <cmath>
#include <cstddef>
#include <type_traits>

namespace {
const char* const kSource = "Application\\appDataInterpolator";

// How AddWeightedOver locates its points.
enum
{
  // Passed as a template argument, so the choice is made at compile time and not for each point.
  // kImage divides by the spacing and kImageScaled multiplies by its reciprocal.
  kGrid,
  kImage,
  kImageScaled
};

// True for a positive power of two (whose reciprocal is exact, so that dividing by it
// and multiplying by its reciprocal give the same result).
bool IsPowerOfTwo(double v)
{
  // frexp returns a mantissa in [0.5, 1), which is exactly 0.5 only for a power of two: 0.25 is
  // 0.5 * 2^-1, while 3 is 0.75 * 2^2. The last test turns down extreme powers whose reciprocal
  // would be infinite or subnormal.
  int exponent = 0;
  return v > 0 && std::isfinite(v) && std::frexp(v, &exponent) == 0.5 && std::isnormal(1 / v);
}

// Two doubles computed lane by lane (each lane as its own scalar operations).
typedef double Pair2 __attribute__((vector_size(16)));

// The bracketing indices (floor and ceil) and the fraction of a grid coordinate t in
// [0, n - 1]; t is not negative, so truncation is its floor.
inline void Bracket(double t, int& lower, int& upper, double& fraction)
{
  // For t = 2.25 this gives 2, 3 and 0.25; for t = 2 it gives 2, 2 and 0. A whole t keeps both
  // indices equal, so the last index n - 1 never leads to a read at n.
  const int l = int(t);
  const double floorT = double(l);
  lower = l;
  upper = t > floorT ? l + 1 : l;
  fraction = t > floorT ? t - floorT : 0.0;
}

// Locates a point in an image of the given geometry (`last`: the highest index on
// each axis); false, counted in outside, when it lies outside (the axes before the
// one outside are written, as they are found). Scaled: `spacing` holds the
// reciprocals of spacings that are powers of two, by which multiplying gives the
// quotient exactly.
template<bool Scaled = false>
inline bool LocateInImage(const double point[3],
                          const double origin[3],
                          const double spacing[3],
                          const double last[3],
                          int lower[3],
                          int upper[3],
                          double fractions[3],
                          uint64_t& outside)
{
#pragma GCC unroll 3
  for (int a = 0; a < 3; ++a) {
    // With origin 10 and spacing 0.5, the point 11.25 gives t = 2.5, either by dividing by 0.5 or
    // by multiplying by 2. A spacing of 0 gives infinity or NaN, and the test below counts both as
    // outside.
    const double t =
      Scaled ? (point[a] - origin[a]) * spacing[a] : (point[a] - origin[a]) / spacing[a];
    // Written so that NaN counts as outside too.
    if (!(t >= 0.0 && t <= last[a])) {
      ++outside;
      return false;
    }
    Bracket(t, lower[a], upper[a], fractions[a]);
  }
  return true;
}

// The same in a rectilinear grid with the given coordinate lists, by bisection.
inline bool LocateInGrid(const double point[3],
                         const double* const coordinates[3],
                         const int dims[3],
                         int lower[3],
                         int upper[3],
                         double fractions[3],
                         uint64_t& outside)
{
  for (int a = 0; a < 3; ++a) {
    const double* c = coordinates[a];
    const int n = dims[a];
    const double x = point[a];
    // Both ends belong to the grid, and the negated form puts NaN outside. The bisection below
    // relies on the coordinates being in ascending order.
    if (!(x >= c[0] && x <= c[n - 1])) {
      ++outside;
      return false;
    }
    // In the list 0, 1, 4, 9, x = 5 ends with l = 2, u = 3 and the fraction (5 - 4) / 5 = 0.2,
    // while x = 4 meets its coordinate exactly and ends with l = u = 2.
    int l = 0, u = n - 1;
    while (u - l > 1) {
      const int middle = (l + u) / 2;
      if (x < c[middle]) {
        u = middle;
      } else if (x > c[middle]) {
        l = middle;
      } else {
        l = u = middle;
      }
    }
    // The loop never compares x with c[0], so a point on the first coordinate is caught here.
    // After this an interval with l != u has x above c[l], which keeps the divisor below positive.
    // A point on the last coordinate of a longer list may instead end with fraction 1.
    if (l != u && x == c[l]) {
      u = l;
    }
    lower[a] = l;
    upper[a] = u;
    fractions[a] = l != u ? (x - c[l]) / (c[u] - c[l]) : 0.0;
  }
  return true;
}
} // namespace

appDataInterpolator::appDataInterpolator() = default;

appDataInterpolator::~appDataInterpolator()
{
  // The locator is created with New() in SurfaceValue, so this object holds a reference and must
  // release it.
  if (m_Locator != nullptr) {
    m_Locator->Delete();
  }
}

// Returns 0 when the source is accepted and 1 when it is refused. State from the previous source
// is dropped first, and m_Mode is set only once the checks of its branch have passed, so after a
// refusal it stays -1 and the evaluations give 0.
int appDataInterpolator::SetSource(vtkDataSet* data)
{
  m_SourceProblem.clear();
  // Keeps the message in m_SourceProblem as well as logging it, and returns the failure code so
  // that a check can refuse and leave in one statement.
  const auto refuse = [this](int line, const char* text) {
    m_SourceProblem = text;
    ruvoLogError(kSource, line, text);
    return 1;
  };
  m_Source = data;
  m_Values = nullptr;
  m_RawValues = nullptr;
  m_Mode = -1;
  for (std::vector<double>& c : m_Coordinates) {
    // Assigning a new vector lets go of the old storage, where clear() would keep its capacity.
    c = std::vector<double>();
  }
  if (m_Locator != nullptr) {
    // The locator was built over the previous surface, so it cannot serve the new source;
    // SurfaceValue builds another when it needs one.
    m_Locator->Delete();
    m_Locator = nullptr;
  }
  if (data == nullptr) {
    return refuse(52, "The CT-value source is empty.");
  }

  vtkRectilinearGrid* grid = vtkRectilinearGrid::SafeDownCast(data);
  vtkImageData* image = vtkImageData::SafeDownCast(data);
  if (grid != nullptr || image != nullptr) {
    vtkDataArray* values = data->GetPointData()->GetScalars();
    int dims[3];
    if (grid != nullptr) {
      grid->GetDimensions(dims);
    } else {
      image->GetDimensions(dims);
    }
    // The product is widened before multiplying: 2048 * 2048 * 1024 points is 2^32, too many for a
    // 32-bit int. A volume with an empty axis gives 0 and is refused below.
    const vtkIdType expected = vtkIdType(dims[0]) * dims[1] * dims[2];
    if (values == nullptr || values->GetNumberOfComponents() != 1 ||
        values->GetNumberOfTuples() < expected || expected <= 0) {
      // The corner reads index the raw array without further checks, so an array with fewer values
      // than lattice points must not get past this test. A longer one is accepted.
      return refuse(68, "The CT volume has no single-component point scalars.");
    }
    m_Values = values;
    for (int a = 0; a < 3; ++a) {
      m_Dimensions[a] = dims[a];
    }
    if (grid != nullptr) {
      vtkDataArray* lists[3] = { grid->GetXCoordinates(),
                                 grid->GetYCoordinates(),
                                 grid->GetZCoordinates() };
      for (int a = 0; a < 3; ++a) {
        if (lists[a] == nullptr || lists[a]->GetNumberOfTuples() < dims[a]) {
          return refuse(82, "The CT grid has incomplete coordinate lists.");
        }
        // The coordinates are copied as doubles, so the bisection works on one type whatever type
        // the grid stores. Later changes to the grid's lists do not reach this copy.
        m_Coordinates[a].resize(static_cast<std::size_t>(dims[a]));
        for (int i = 0; i < dims[a]; ++i) {
          m_Coordinates[a][i] = lists[a]->GetComponent(i, 0);
        }
      }
      m_Mode = 0;
    } else {
      image->GetOrigin(m_Origin);
      image->GetSpacing(m_Spacing);
      // One axis that fails decides for the whole image: spacings 0.5, 0.5 and 2 allow the
      // reciprocals in AddWeightedByType, whereas 0.5, 0.5 and 3 keep the division on all three
      // axes.
      m_SpacingsArePowersOfTwo = true;
      for (int a = 0; a < 3; ++a) {
        m_SpacingsArePowersOfTwo = m_SpacingsArePowersOfTwo && IsPowerOfTwo(m_Spacing[a]);
        m_Reciprocals[a] = 1 / m_Spacing[a];
      }
      m_Mode = 1;
    }
    // The type code tells the corner functions how to cast the raw pointer, so the two must be set
    // together. The pointer leads straight into the array's storage, which therefore has to stay
    // alive and in place while this source is in use.
    m_ValueType = values->GetDataType();
    m_RawValues = values->GetVoidPointer(0);
    return 0;
  }

  // Grids of points that are no lattice carry no CT volume.
  if (vtkStructuredGrid::SafeDownCast(data) != nullptr) {
    return refuse(100,
                  "A structured grid (curvilinear) is not a CT source: a CT volume is structured "
                  "points or a rectilinear grid.");
  }
  // Both of these grid kinds would also fail the surface test below; testing them first gives a
  // message that fits.
  if (vtkUnstructuredGrid::SafeDownCast(data) != nullptr) {
    return refuse(105,
                  "An unstructured grid is not a CT source: a CT volume is structured points or "
                  "a rectilinear grid.");
  }
  vtkPolyData* surface = vtkPolyData::SafeDownCast(data);
  // A surface is read from the array with this name, whereas a volume uses its active scalars.
  vtkDataArray* hu = surface != nullptr ? surface->GetPointData()->GetArray("HU") : nullptr;
  if (surface == nullptr || surface->GetNumberOfPoints() == 0 || hu == nullptr ||
      hu->GetNumberOfComponents() != 1 || hu->GetNumberOfTuples() < surface->GetNumberOfPoints()) {
    return refuse(110, "The CT-value surface has no points or no point array \"HU\".");
  }
  // Surface values are read through GetComponent by point id, so the raw pointer stays null in
  // this mode. The size check above keeps each point id within the array.
  m_Values = hu;
  m_Mode = 2;
  return 0;
}

// On volumes the transform is applied to each corner before blending, on surfaces to the finished
// value. The difference matters for a transform that is not linear: halfway between 0 and 100,
// squaring gives 5000 by the first way and 2500 by the second.
double appDataInterpolator::Evaluate(const double point[3], appDataInterpolatorTransform transform)
{
  switch (m_Mode) {
    case 0:
      return EvaluateRectilinearGrid(point, transform);
    case 1:
      return EvaluateImageData(point, transform);
    case 2: {
      const double value = SurfaceValue(point);
      return transform != nullptr ? transform(value) : value;
    }
    default:
      // Without an accepted source the result is a plain 0, and the transform is not called.
      return 0.0;
  }
}

// Switch value 0 takes the value of the nearest surface point; other values blend the points of
// the nearest cell. Neither way tests whether the point is near the surface, nor do they add to
// m_OutsideSamples.
double appDataInterpolator::SurfaceValue(const double point[3])
{
  if (m_PolyDataSwitch == 0) {
    const vtkIdType id = m_Source->FindPoint(const_cast<double*>(point));
    return id >= 0 ? m_Values->GetComponent(id, 0) : 0.0;
  }
  vtkPolyData* surface = static_cast<vtkPolyData*>(m_Source);
  // The first look-up that needs the locator builds it and later ones reuse it until SetSource
  // drops it. That first call is therefore slower and changes the object.
  if (m_Locator == nullptr) {
    m_Locator = vtkCellLocator::New();
    m_Locator->SetDataSet(surface);
    m_Locator->BuildLocator();
  }
  return EvaluatePolyDataCell(surface, point);
}

// Returns the plain value and writes the transformed one, using a single location for both. The
// output is cleared first, so a point outside a volume or a missing source yields 0 for both,
// without a call to the transform.
double appDataInterpolator::EvaluatePair(const double point[3],
                                         appDataInterpolatorTransform transform,
                                         double& transformed)
{
  transformed = 0.0;
  switch (m_Mode) {
    case 0:
      return LocateRectilinearGrid(point) ? CornersPair(transform, transformed) : 0.0;
    case 1:
      return LocateImageData(point) ? CornersPair(transform, transformed) : 0.0;
    case 2: {
      const double value = SurfaceValue(point);
      transformed = transform != nullptr ? transform(value) : value;
      return value;
    }
    default:
      return 0.0;
  }
}

// Entry i must hold the transform of lowest + i, because the pair functions read it in place of
// calling the transform. Only the pointer is kept, so the table must outlive its use here. A null
// table gets size 0, which matches none of the sizes TableFor is asked for.
void appDataInterpolator::SetTransformTable(const double* table, double lowest, std::size_t size)
{
  m_TransformTable = table;
  m_TransformTableLowest = lowest;
  m_TransformTableSize = table != nullptr ? size : 0;
}

// Calls visit(value, weight) for the corners of the cell that the last successful locate step left
// in m_Lower, m_Upper and m_Fractions. Fractions 0.25, 0 and 0.5 give four visits, with weights
// 0.375, 0.125, 0.375 and 0.125.
template<class T, class Visit>
void appDataInterpolator::ForEachCorner(const T* data, Visit visit) const
{
  const int64_t dx = m_Dimensions[0];
  const int64_t dxy = dx * m_Dimensions[1];
  const int64_t ks[2] = { m_Lower[2], m_Upper[2] };
  const int64_t js[2] = { m_Lower[1], m_Upper[1] };
  const int64_t is[2] = { m_Lower[0], m_Upper[0] };
  const double wz[2] = { 1 - m_Fractions[2], m_Fractions[2] };
  const double wy[2] = { 1 - m_Fractions[1], m_Fractions[1] };
  const double wx[2] = { 1 - m_Fractions[0], m_Fractions[0] };
  for (int k = 0; k < 2; ++k) {
    for (int j = 0; j < 2; ++j) {
      // The offsets are 64-bit, so large volumes do not overflow the index.
      const T* row = data + ks[k] * dxy + js[j] * dx;
      for (int i = 0; i < 2; ++i) {
        const double w = wx[i] * wy[j] * wz[k];
        // A corner of weight 0 is left out rather than multiplied, because an infinite or NaN
        // value times 0 would turn the whole result into NaN.
        if (w != 0) {
          visit(row[is[i]], w);
        }
      }
    }
  }
}

template<class T>
double appDataInterpolator::Trilinear(const T* data, appDataInterpolatorTransform transform)
{
  double result = 0.0;
  ForEachCorner(data, [&](T stored, double w) {
    double s = double(stored);
    if (transform != nullptr) {
      s = transform(s);
    }
    result += s * w;
  });
  return result;
}

// Turns the type code found at run time into a typed pointer, so the blending loop reads the
// stored values directly. It relies on a preceding locate step that succeeded.
double appDataInterpolator::Corners(appDataInterpolatorTransform transform)
{
  switch (m_ValueType) {
    case VTK_SHORT:
      return Trilinear(static_cast<const short*>(m_RawValues), transform);
    case VTK_UNSIGNED_SHORT:
      return Trilinear(static_cast<const unsigned short*>(m_RawValues), transform);
    case VTK_FLOAT:
      return Trilinear(static_cast<const float*>(m_RawValues), transform);
    case VTK_DOUBLE:
      return Trilinear(static_cast<const double*>(m_RawValues), transform);
    // Plain char is read as signed on every platform, which agrees with the range -128 to 127 used
    // for the table in CornersPair.
    case VTK_CHAR:
    case VTK_SIGNED_CHAR:
      return Trilinear(static_cast<const signed char*>(m_RawValues), transform);
    case VTK_UNSIGNED_CHAR:
      return Trilinear(static_cast<const unsigned char*>(m_RawValues), transform);
    case VTK_INT:
      return Trilinear(static_cast<const int*>(m_RawValues), transform);
    case VTK_UNSIGNED_INT:
      return Trilinear(static_cast<const unsigned int*>(m_RawValues), transform);
    default: {
      // Other value types go through the generic array (rare: 64-bit integers).
      const int64_t dx = m_Dimensions[0];
      const int64_t dxy = dx * m_Dimensions[1];
      double result = 0.0;
      for (int k = 0; k < 2; ++k) {
        for (int j = 0; j < 2; ++j) {
          for (int i = 0; i < 2; ++i) {
            const int64_t id = (k ? m_Upper[2] : m_Lower[2]) * dxy +
                               (j ? m_Upper[1] : m_Lower[1]) * dx + (i ? m_Upper[0] : m_Lower[0]);
            const double w = (i ? m_Fractions[0] : 1 - m_Fractions[0]) *
                             (j ? m_Fractions[1] : 1 - m_Fractions[1]) *
                             (k ? m_Fractions[2] : 1 - m_Fractions[2]);
            // The same rule as in ForEachCorner, which this generic loop cannot use because it has
            // no typed pointer.
            if (w == 0) {
              continue;
            }
            double s = m_Values->GetComponent(id, 0);
            if (transform != nullptr) {
              s = transform(s);
            }
            result += s * w;
          }
        }
      }
      return result;
    }
  }
}

// Blends plain and transformed values in one pass over the corners. A table takes precedence over
// the transform; with neither, both results are the same.
template<class T>
double appDataInterpolator::TrilinearPair(const T* data,
                                          appDataInterpolatorTransform transform,
                                          const double* table,
                                          double& transformed)
{
  const int64_t offset = int64_t(m_TransformTableLowest);
  double result = 0.0, resultTransformed = 0.0;
  ForEachCorner(data, [&](T stored, double w) {
    const double s = double(stored);
    double t = s;
    if (table != nullptr) {
      // The lowest value is subtracted to get the index: with a lowest value of -32768, a stored
      // -1000 reads entry 31768.
      t = table[int64_t(stored) - offset];
    } else if (transform != nullptr) {
      t = transform(s);
    }
    result += s * w;
    resultTransformed += t * w;
  });
  transformed = resultTransformed;
  return result;
}

double appDataInterpolator::CornersPair(appDataInterpolatorTransform transform, double& transformed)
{
  // Each range passed below is the full range of its stored type, so a stored value cannot index
  // beyond a table that TableFor accepts. Floating-point and 32-bit types pass no table and call
  // the transform.
  auto table = [this](double lowest, std::size_t size) { return TableFor(lowest, size); };
  switch (m_ValueType) {
    case VTK_SHORT:
      return TrilinearPair(
        static_cast<const short*>(m_RawValues), transform, table(-32768, 65536), transformed);
    case VTK_UNSIGNED_SHORT:
      return TrilinearPair(
        static_cast<const unsigned short*>(m_RawValues), transform, table(0, 65536), transformed);
    case VTK_FLOAT:
      return TrilinearPair(static_cast<const float*>(m_RawValues), transform, nullptr, transformed);
    case VTK_DOUBLE:
      return TrilinearPair(
        static_cast<const double*>(m_RawValues), transform, nullptr, transformed);
    case VTK_CHAR:
    case VTK_SIGNED_CHAR:
      return TrilinearPair(
        static_cast<const signed char*>(m_RawValues), transform, table(-128, 256), transformed);
    case VTK_UNSIGNED_CHAR:
      return TrilinearPair(
        static_cast<const unsigned char*>(m_RawValues), transform, table(0, 256), transformed);
    case VTK_INT:
      return TrilinearPair(static_cast<const int*>(m_RawValues), transform, nullptr, transformed);
    case VTK_UNSIGNED_INT:
      return TrilinearPair(
        static_cast<const unsigned int*>(m_RawValues), transform, nullptr, transformed);
    default:
      // The generic path returns one sum per call, so it runs twice over the same located cell,
      // first with the transform and then without.
      transformed = Corners(transform);
      return Corners(nullptr);
  }
}

// The size alone is not enough: signed and unsigned char both have 256 values, and a table
// starting at 0 would be read at negative indices by signed ones.
const double* appDataInterpolator::TableFor(double lowest, std::size_t size) const
{
  // The table serves a value type only when it covers exactly the type's range.
  return m_TransformTableSize == size && m_TransformTableLowest == lowest ? m_TransformTable
                                                                          : nullptr;
}

// Adds weight times interpolated value for n points to the sums. T is the stored type, Pair adds
// the transformed sum, Locator selects the search, and SkipZero leaves out corners of weight 0.
// The corner values of the last cell are kept, so neighbouring points in one cell skip the memory
// reads and the transform calls. The transform must therefore depend on its argument alone. Points
// outside have the value 0 and are counted.
template<class T, bool Pair, int Locator, bool SkipZero>
void appDataInterpolator::AddWeightedOver(const T* data,
                                          const double* table,
                                          appDataInterpolatorTransform transform,
                                          const double* points,
                                          const double* weights,
                                          std::size_t n,
                                          double& sumValues,
                                          double& sumTransformed)
{
  const int64_t dx = m_Dimensions[0];
  const int64_t dxy = dx * m_Dimensions[1];
  const int64_t offset = int64_t(m_TransformTableLowest);
  const double* const coordinates[3] = { m_Coordinates[0].data(),
                                         m_Coordinates[1].data(),
                                         m_Coordinates[2].data() };
  const double last[3] = { double(m_Dimensions[0] - 1),
                           double(m_Dimensions[1] - 1),
                           double(m_Dimensions[2] - 1) };
  // The look-up state in locals, stored back at the end as the look-ups leave it.
  int lower[3] = { m_Lower[0], m_Lower[1], m_Lower[2] };
  int upper[3] = { m_Upper[0], m_Upper[1], m_Upper[2] };
  double f[3] = { m_Fractions[0], m_Fractions[1], m_Fractions[2] };
  uint64_t outside = 0;
  // The corner values of the cell at `cell` (its first corner and the steps to the
  // upper ones): the value and, for a pair, the transformed value of each corner.
  const T* cell = nullptr;
  int64_t cellSteps[3] = { -1, -1, -1 };
  Pair2 corners[8] = {};
  double values[8] = {}; // the values alone, for single values
  // Value and transformed value are summed lane by lane, each as on its own.
  Pair2 sums = { sumValues, sumTransformed };
  double sum = sumValues;
  for (std::size_t q = 0; q < n; ++q) {
    const double* p = points + 3 * q;
    // A failed search may have written some axes already; these stay in the locals as they would
    // in the members after a single look-up.
    const bool inside =
      Locator == kGrid ? LocateInGrid(p, coordinates, m_Dimensions, lower, upper, f, outside)
      : Locator == kImageScaled
        ? LocateInImage<true>(p, m_Origin, m_Reciprocals, last, lower, upper, f, outside)
        : LocateInImage(p, m_Origin, m_Spacing, last, lower, upper, f, outside);
    Pair2 result = { 0.0, 0.0 };
    double value = 0.0;
    if (inside) {
      const T* first = data + (lower[2] * dxy + lower[1] * dx + lower[0]);
      const int64_t di = upper[0] - lower[0];
      const int64_t dj = (upper[1] - lower[1]) * dx;
      const int64_t dk = (upper[2] - lower[2]) * dxy;
      // The steps are compared as well as the first corner, because a point on a lattice plane has
      // a step of 0 there: along x, t = 2 and t = 2.25 share the first corner, but di is 0 for one
      // and 1 for the other.
      if (first != cell || di != cellSteps[0] || dj != cellSteps[1] || dk != cellSteps[2]) {
        // Corners in the order k, j, i (i fastest).
        const int64_t at[8] = { 0, di, dj, dj + di, dk, dk + di, dk + dj, dk + dj + di };
#pragma GCC unroll 8
        // All eight corners are loaded, even those whose weight is 0 for this point, because a
        // later point in the same cell may need them. Where a step is 0 the same value is simply
        // read twice.
        for (int c = 0; c < 8; ++c) {
          const T stored = first[at[c]];
          const double s = double(stored);
          // Whole pairs stored, so that reading one back is a single load.
          if (Pair) {
            const double t = table != nullptr       ? table[int64_t(stored) - offset]
                             : transform != nullptr ? transform(s)
                                                    : s;
            corners[c] = Pair2{ s, t };
          } else {
            values[c] = transform != nullptr ? transform(s) : s;
          }
        }
        cell = first;
        cellSteps[0] = di;
        cellSteps[1] = dj;
        cellSteps[2] = dk;
      }
      // Corner weight wx[i] * wy[j] * wz[k], two i at a time.
      const Pair2 wx = { 1 - f[0], f[0] };
      // The factors are multiplied in the order used by ForEachCorner, x by y and then by z, so
      // the weights round in the same way.
      const Pair2 wxy[2] = { wx * (1 - f[1]), wx * f[1] };
      const double wz[2] = { 1 - f[2], f[2] };
#pragma GCC unroll 2
      for (int k = 0; k < 2; ++k) {
#pragma GCC unroll 2
        for (int j = 0; j < 2; ++j) {
          const Pair2 w = wxy[j] * wz[k];
#pragma GCC unroll 2
          for (int i = 0; i < 2; ++i) {
            // SkipZero is a template constant, so the usual run carries no test here; for finite
            // values a product with 0 leaves the result as it is.
            if (SkipZero && w[i] == 0) {
              continue;
            }
            if (Pair) {
              // The index 4k + 2j + i follows the order of the offsets in at: k = 1, j = 0, i = 1
              // is corner 5, at dk + di.
              result += corners[4 * k + 2 * j + i] * w[i];
            } else {
              value += values[4 * k + 2 * j + i] * w[i];
            }
          }
        }
      }
    }
    // Each point is blended completely before its weight is applied, in the order of the
    // one-by-one loop in AddWeightedByType.
    if (Pair) {
      sums += result * weights[q];
    } else {
      sum += value * weights[q];
    }
  }
  // NaN may be infinity x 0 from a corner of weight 0, which adds nothing (as in
  // ForEachCorner): then the run is taken again, from the same state, without such
  // corners. Only a run that ends in NaN pays for it.
  if (!SkipZero && (Pair ? std::isnan(sums[0]) || std::isnan(sums[1]) : std::isnan(sum))) {
    // The sums, the members and m_OutsideSamples have not been written yet, so the second run
    // starts clean and no outside point is counted twice. With SkipZero set this branch is closed,
    // so there is no third run, even if the result is NaN again.
    return AddWeightedOver<T, Pair, Locator, true>(
      data, table, transform, points, weights, n, sumValues, sumTransformed);
  }
  for (int a = 0; a < 3; ++a) {
    m_Lower[a] = lower[a];
    m_Upper[a] = upper[a];
    m_Fractions[a] = f[a];
  }
  m_OutsideSamples += outside;
  sumValues = Pair ? sums[0] : sum;
  // Without Pair this lane was never added to, so the caller's value goes back unchanged.
  sumTransformed = sums[1];
}

// Chooses the AddWeightedOver instance for the stored type and the kind of lattice once per batch,
// and falls back to single look-ups where no typed loop applies.
template<bool Pair>
void appDataInterpolator::AddWeightedByType(const double* points,
                                            const double* weights,
                                            std::size_t n,
                                            appDataInterpolatorTransform transform,
                                            double& sumValues,
                                            double& sumTransformed)
{
  // The typed pointer passes both the data and, through its type, the template argument T, so each
  // case below needs only a cast.
  auto over = [&](auto typed, const double* table) {
    using T = std::remove_const_t<std::remove_pointer_t<decltype(typed)>>;
    if (m_Mode == 0) {
      AddWeightedOver<T, Pair, kGrid>(
        typed, table, transform, points, weights, n, sumValues, sumTransformed);
    } else if (m_SpacingsArePowersOfTwo) {
      AddWeightedOver<T, Pair, kImageScaled>(
        typed, table, transform, points, weights, n, sumValues, sumTransformed);
    } else {
      AddWeightedOver<T, Pair, kImage>(
        typed, table, transform, points, weights, n, sumValues, sumTransformed);
    }
  };
  // A table serves only the pair sums (as in EvaluatePair).
  auto table = [&](double lowest, std::size_t size) {
    // For single values the table is ignored even when one is set, and the transform is called
    // instead.
    return Pair ? TableFor(lowest, size) : nullptr;
  };
  if (m_Mode == 0 || m_Mode == 1) {
    switch (m_ValueType) {
      case VTK_SHORT:
        return over(static_cast<const short*>(m_RawValues), table(-32768, 65536));
      case VTK_UNSIGNED_SHORT:
        return over(static_cast<const unsigned short*>(m_RawValues), table(0, 65536));
      case VTK_FLOAT:
        return over(static_cast<const float*>(m_RawValues), nullptr);
      case VTK_DOUBLE:
        return over(static_cast<const double*>(m_RawValues), nullptr);
      case VTK_CHAR:
      case VTK_SIGNED_CHAR:
        return over(static_cast<const signed char*>(m_RawValues), table(-128, 256));
      case VTK_UNSIGNED_CHAR:
        return over(static_cast<const unsigned char*>(m_RawValues), table(0, 256));
      case VTK_INT:
        return over(static_cast<const int*>(m_RawValues), nullptr);
      case VTK_UNSIGNED_INT:
        return over(static_cast<const unsigned int*>(m_RawValues), nullptr);
      default:
        // Types without a typed loop, such as 64-bit integers, leave the switch and are handled by
        // the loop below.
        break;
    }
  }
  // Surfaces, other value types and an unbound sampler: one look-up per point.
  double s1 = sumValues, s2 = sumTransformed;
  // These calls update the look-up state and the outside count themselves, so nothing has to be
  // stored back afterwards.
  for (std::size_t q = 0; q < n; ++q) {
    const double* p = points + 3 * q;
    if (Pair) {
      double transformed = 0.0;
      const double value = EvaluatePair(p, transform, transformed);
      s1 += value * weights[q];
      s2 += transformed * weights[q];
    } else {
      s1 += Evaluate(p, transform) * weights[q];
    }
  }
  sumValues = s1;
  sumTransformed = s2;
}

// Reads n packed x, y, z triples from points and n weights. The result is added to sum, so the
// caller sets the starting value and can split a long run into several batches.
void appDataInterpolator::AddWeighted(const double* points,
                                      const double* weights,
                                      std::size_t n,
                                      appDataInterpolatorTransform transform,
                                      double& sum)
{
  double unused = 0.0;
  AddWeightedByType<false>(points, weights, n, transform, sum, unused);
}

// Gives both sums for one search per point. It reads points and weights as AddWeighted does and
// also adds to what the sums already hold.
void appDataInterpolator::AddWeightedPairs(const double* points,
                                           const double* weights,
                                           std::size_t n,
                                           appDataInterpolatorTransform transform,
                                           double& sumValues,
                                           double& sumTransformed)
{
  AddWeightedByType<true>(points, weights, n, transform, sumValues, sumTransformed);
}

// The mode is tested before the search, so the geometry is used only when SetSource has filled it
// in for an image. A point outside gives 0 without passing through the transform.
double appDataInterpolator::EvaluateImageData(const double point[3],
                                              appDataInterpolatorTransform transform)
{
  if (m_Mode != 1 || !LocateImageData(point)) {
    return 0.0;
  }
  return Corners(transform);
}

// Fills the members that Corners and CornersPair read. It always divides by the spacing; for
// powers of two this gives the same t as the reciprocals in the batch loop.
bool appDataInterpolator::LocateImageData(const double point[3])
{
  const double last[3] = { double(m_Dimensions[0] - 1),
                           double(m_Dimensions[1] - 1),
                           double(m_Dimensions[2] - 1) };
  return LocateInImage(
    point, m_Origin, m_Spacing, last, m_Lower, m_Upper, m_Fractions, m_OutsideSamples);
}

double appDataInterpolator::EvaluateRectilinearGrid(const double point[3],
                                                    appDataInterpolatorTransform transform)
{
  if (m_Mode != 0 || !LocateRectilinearGrid(point)) {
    return 0.0;
  }
  return Corners(transform);
}

// Needs mode 0: SetSource has then filled each list with at least one coordinate, and the range
// test reads the first and last of them.
bool appDataInterpolator::LocateRectilinearGrid(const double point[3])
{
  const double* const coordinates[3] = { m_Coordinates[0].data(),
                                         m_Coordinates[1].data(),
                                         m_Coordinates[2].data() };
  return LocateInGrid(
    point, coordinates, m_Dimensions, m_Lower, m_Upper, m_Fractions, m_OutsideSamples);
}

// Blends the values at the points of the nearest cell by inverse distance. Distances are taken
// from q, the closest place on the surface, and not from the point asked for, so the height above
// the surface does not affect the blend.
double appDataInterpolator::EvaluatePolyDataCell(vtkPolyData* surface, const double point[3])
{
  if (surface == nullptr || m_Locator == nullptr || m_Values == nullptr) {
    return 0.0;
  }
  double q[3];
  vtkIdType cellId = -1;
  int subId = 0;
  double dist2 = 0.0;
  m_Locator->FindClosestPoint(point, q, cellId, subId, dist2);
  // A negative id means that the search found no cell.
  if (cellId < 0) {
    return 0.0;
  }
  vtkIdType npts = 0;
  const vtkIdType* pts = nullptr;
  surface->GetCellPoints(cellId, npts, pts);
  double weights = 0.0, sum = 0.0;
  for (vtkIdType k = 0; k < npts; ++k) {
    double x[3];
    surface->GetPoint(pts[k], x);
    const double d = std::sqrt(vtkMath::Distance2BetweenPoints(q, x));
    // The weight is capped so that a q lying on a cell point does not divide by 0; that point then
    // outweighs another at distance 1 by 1e12. In the usual case, distances 1 and 3 with values 0
    // and 100 give (100 / 3) / (4 / 3) = 25.
    const double w = d > 1e-12 ? 1.0 / d : 1e12;
    weights += w;
    sum += w * m_Values->GetComponent(pts[k], 0);
  }
  // A cell without points has no weight and gives 0 instead of 0 / 0.
  return weights > 0.0 ? sum / weights : 0.0;
}
