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
#include <vtkType.h>

#include <cmath>
#include <cstddef>

namespace {
const char* const kSource = "Application\\appDataInterpolator";
}

appDataInterpolator::appDataInterpolator() = default;

appDataInterpolator::~appDataInterpolator()
{
  if (m_Locator != nullptr) {
    m_Locator->Delete();
  }
}

int appDataInterpolator::SetSource(vtkDataSet* data)
{
  m_Source = data;
  m_Values = nullptr;
  m_RawValues = nullptr;
  m_Mode = -1;
  for (std::vector<double>& c : m_Coordinates) {
    c = std::vector<double>();
  }
  if (m_Locator != nullptr) {
    m_Locator->Delete();
    m_Locator = nullptr;
  }
  if (data == nullptr) {
    ruvoLogError(kSource, 52, "The CT-value source is empty.");
    return 1;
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
    const vtkIdType expected = vtkIdType(dims[0]) * dims[1] * dims[2];
    if (values == nullptr || values->GetNumberOfComponents() != 1 ||
        values->GetNumberOfTuples() < expected || expected <= 0) {
      ruvoLogError(kSource, 68, "The CT volume has no single-component point scalars.");
      return 1;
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
          ruvoLogError(kSource, 82, "The CT grid has incomplete coordinate lists.");
          return 1;
        }
        m_Coordinates[a].resize(static_cast<std::size_t>(dims[a]));
        for (int i = 0; i < dims[a]; ++i) {
          m_Coordinates[a][i] = lists[a]->GetComponent(i, 0);
        }
      }
      m_Mode = 0;
    } else {
      image->GetOrigin(m_Origin);
      image->GetSpacing(m_Spacing);
      m_Mode = 1;
    }
    m_ValueType = values->GetDataType();
    m_RawValues = values->GetVoidPointer(0);
    return 0;
  }

  vtkPolyData* surface = vtkPolyData::SafeDownCast(data);
  vtkDataArray* hu = surface != nullptr ? surface->GetPointData()->GetArray("HU") : nullptr;
  if (surface == nullptr || surface->GetNumberOfPoints() == 0 || hu == nullptr ||
      hu->GetNumberOfComponents() != 1 || hu->GetNumberOfTuples() < surface->GetNumberOfPoints()) {
    ruvoLogError(kSource, 110, "The CT-value surface has no points or no point array \"HU\".");
    return 1;
  }
  m_Values = hu;
  m_Mode = 2;
  return 0;
}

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
      return 0.0;
  }
}

double appDataInterpolator::SurfaceValue(const double point[3])
{
  if (m_PolyDataSwitch == 0) {
    const vtkIdType id = m_Source->FindPoint(const_cast<double*>(point));
    return id >= 0 ? m_Values->GetComponent(id, 0) : 0.0;
  }
  vtkPolyData* surface = static_cast<vtkPolyData*>(m_Source);
  if (m_Locator == nullptr) {
    m_Locator = vtkCellLocator::New();
    m_Locator->SetDataSet(surface);
    m_Locator->BuildLocator();
  }
  return EvaluatePolyDataCell(surface, point);
}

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

void appDataInterpolator::SetTransformTable(const double* table, double lowest, std::size_t size)
{
  m_TransformTable = table;
  m_TransformTableLowest = lowest;
  m_TransformTableSize = table != nullptr ? size : 0;
}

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
      const T* row = data + ks[k] * dxy + js[j] * dx;
      for (int i = 0; i < 2; ++i) {
        visit(row[is[i]], wx[i] * wy[j] * wz[k]);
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
            double s = m_Values->GetComponent(id, 0);
            if (transform != nullptr) {
              s = transform(s);
            }
            result += s * ((i ? m_Fractions[0] : 1 - m_Fractions[0]) *
                           (j ? m_Fractions[1] : 1 - m_Fractions[1]) *
                           (k ? m_Fractions[2] : 1 - m_Fractions[2]));
          }
        }
      }
      return result;
    }
  }
}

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
  // The table serves a value type only when it covers exactly the type's range.
  auto table = [this](double lowest, std::size_t size) -> const double* {
    return m_TransformTableSize == size && m_TransformTableLowest == lowest ? m_TransformTable
                                                                            : nullptr;
  };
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
      transformed = Corners(transform);
      return Corners(nullptr);
  }
}

double appDataInterpolator::EvaluateImageData(const double point[3],
                                              appDataInterpolatorTransform transform)
{
  if (m_Mode != 1 || !LocateImageData(point)) {
    return 0.0;
  }
  return Corners(transform);
}

bool appDataInterpolator::LocateImageData(const double point[3])
{
  for (int a = 0; a < 3; ++a) {
    const double t = (point[a] - m_Origin[a]) / m_Spacing[a];
    // Written so that NaN counts as outside too.
    if (!(t >= 0.0 && t <= double(m_Dimensions[a] - 1))) {
      ++m_OutsideSamples;
      return false;
    }
    const double lower = std::floor(t);
    m_Lower[a] = int(lower);
    m_Upper[a] = int(std::ceil(t));
    m_Fractions[a] = t - lower;
  }
  return true;
}

double appDataInterpolator::EvaluateRectilinearGrid(const double point[3],
                                                    appDataInterpolatorTransform transform)
{
  if (m_Mode != 0 || !LocateRectilinearGrid(point)) {
    return 0.0;
  }
  return Corners(transform);
}

bool appDataInterpolator::LocateRectilinearGrid(const double point[3])
{
  for (int a = 0; a < 3; ++a) {
    const double* c = m_Coordinates[a].data();
    const int n = m_Dimensions[a];
    const double x = point[a];
    if (!(x >= c[0] && x <= c[n - 1])) {
      ++m_OutsideSamples;
      return false;
    }
    int lower = 0, upper = n - 1;
    while (upper - lower > 1) {
      const int middle = (lower + upper) / 2;
      if (x < c[middle]) {
        upper = middle;
      } else if (x > c[middle]) {
        lower = middle;
      } else {
        lower = upper = middle;
      }
    }
    if (lower != upper && x == c[lower]) {
      upper = lower;
    }
    m_Lower[a] = lower;
    m_Upper[a] = upper;
    m_Fractions[a] = lower != upper ? (x - c[lower]) / (c[upper] - c[lower]) : 0.0;
  }
  return true;
}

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
    const double w = d > 1e-12 ? 1.0 / d : 1e12;
    weights += w;
    sum += w * m_Values->GetComponent(pts[k], 0);
  }
  return weights > 0.0 ? sum / weights : 0.0;
}
