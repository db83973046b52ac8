// appDataInterpolator: the CT value (HU) at a point of a volume or surface, for the
// density mapping. Image data and rectilinear grids are interpolated trilinearly (0
// outside); surfaces are sampled at the nearest point or by inverse-distance weights on
// the closest cell. A corner of weight 0 (a point on a sample plane has some) adds
// nothing, so an infinite value or transformed value there gives infinity, not
// infinity x 0 = NaN. The bound data set is not owned; the cell locator is.
#ifndef appDataInterpolator_h
#define appDataInterpolator_h

#include "ruvoObject.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class vtkDataSet;
class vtkDataArray;
class vtkCellLocator;
class vtkPolyData;

/** A value transform applied to each stored value before it is combined. */
typedef double (*appDataInterpolatorTransform)(double value);

class appDataInterpolator : public ruvoObject
{
public:
  ruvoObjectMacro(appDataInterpolator, ruvoObject);

  /** Binds the source (not registered). Returns 1 and logs when the source is null, has no
      usable values (no scalars, more than one component, no "HU" array on a surface) or
      a surface has no points, or the data set is of a kind that holds no CT values
      (structured or unstructured grid); the sampler then answers 0. */
  int SetSource(vtkDataSet* data);
  /** Why the last SetSource returned 1; empty after one that returned 0. */
  const std::string& GetSourceProblem() const { return m_SourceProblem; }

  /** The value at a point, with the transform (or null) applied to each stored value. */
  double Evaluate(const double point[3], appDataInterpolatorTransform transform = nullptr);

  /** One look-up, two answers: returns the value as Evaluate(point) does and sets
      `transformed` to Evaluate(point, transform); the point is located once and each
      stored value read once. An 8- or 16-bit integer volume takes the transform of a
      stored value from the table set by SetTransformTable when there is one. */
  double EvaluatePair(const double point[3],
                      appDataInterpolatorTransform transform,
                      double& transformed);

  /** transform(lowest + k) for every k < size, used by EvaluatePair in place of the
      transform on a volume whose value type spans exactly [lowest, lowest + size); null
      (the default) for none. Not copied: it must outlive the look-ups. */
  void SetTransformTable(const double* table, double lowest, std::size_t size);

  /** Weighted sums over n points (x, y, z each) with weights, taken in order:
      AddWeighted adds Evaluate(p, transform) x w to sum, AddWeightedPairs adds
      EvaluatePair's value x w to sumValues and its transformed value x w to
      sumTransformed, operation for operation as a loop of those calls gives them.
      Consecutive points in the same cell of a volume read its corners once. */
  void AddWeighted(const double* points,
                   const double* weights,
                   std::size_t n,
                   appDataInterpolatorTransform transform,
                   double& sum);
  void AddWeightedPairs(const double* points,
                        const double* weights,
                        std::size_t n,
                        appDataInterpolatorTransform transform,
                        double& sumValues,
                        double& sumTransformed);

  double EvaluateImageData(const double point[3], appDataInterpolatorTransform transform);
  double EvaluateRectilinearGrid(const double point[3], appDataInterpolatorTransform transform);
  double EvaluatePolyDataCell(vtkPolyData* surface, const double point[3]);

  /** Number of volume look-ups that fell outside the volume (answered 0) since the last
      reset. */
  uint64_t GetNumberOfOutsideSamples() const { return m_OutsideSamples; }
  void ResetNumberOfOutsideSamples() { m_OutsideSamples = 0; }

  /** 0 rectilinear grid, 1 image data, 2 poly data; -1 when nothing usable is bound. */
  int GetMode() const { return m_Mode; }

  /** Per-axis fraction and bracketing sample indices of the last volume look-up. */
  const double* GetFractions() const { return m_Fractions; }
  const int* GetLowerIndices() const { return m_Lower; }
  const int* GetUpperIndices() const { return m_Upper; }

  /** 0 (initial): a surface is sampled at its nearest point; otherwise by cell weights. */
  int m_PolyDataSwitch = 0;

protected:
  appDataInterpolator();
  ~appDataInterpolator() override;

  template<class T>
  double Trilinear(const T* data, appDataInterpolatorTransform transform);
  // visit(value, weight) for the corners of the located cell of weight other than 0, in
  // order.
  template<class T, class Visit>
  void ForEachCorner(const T* data, Visit visit) const;
  double Corners(appDataInterpolatorTransform transform);
  template<class T>
  double TrilinearPair(const T* data,
                       appDataInterpolatorTransform transform,
                       const double* table,
                       double& transformed);
  double CornersPair(appDataInterpolatorTransform transform, double& transformed);
  // AddWeighted and AddWeightedPairs for a volume of value type T: Pair selects the
  // pair sums, Locator how the points are located (grid or image), SkipZero leaves out
  // the corners of weight 0 (the run is taken again so when it ends in NaN).
  template<class T, bool Pair, int Locator, bool SkipZero = false>
  void AddWeightedOver(const T* data,
                       const double* table,
                       appDataInterpolatorTransform transform,
                       const double* points,
                       const double* weights,
                       std::size_t n,
                       double& sumValues,
                       double& sumTransformed);
  template<bool Pair>
  void AddWeightedByType(const double* points,
                         const double* weights,
                         std::size_t n,
                         appDataInterpolatorTransform transform,
                         double& sumValues,
                         double& sumTransformed);
  /** The transform table when it covers exactly the value range [lowest, lowest + size). */
  const double* TableFor(double lowest, std::size_t size) const;
  /** Locates the point for the volume modes (fractions and bracketing indices); false,
      counted as outside, when it lies outside. */
  bool LocateImageData(const double point[3]);
  /** The surface's value at a point (nearest point or cell weights). */
  double SurfaceValue(const double point[3]);
  bool LocateRectilinearGrid(const double point[3]);

  int m_Mode = -1;
  std::string m_SourceProblem;
  vtkDataSet* m_Source = nullptr;
  vtkDataArray* m_Values = nullptr;
  vtkCellLocator* m_Locator = nullptr;
  int m_Dimensions[3] = { 0, 0, 0 };
  double m_Fractions[3] = { 0, 0, 0 };
  int m_Lower[3] = { 0, 0, 0 };
  int m_Upper[3] = { 0, 0, 0 };

  // Cached for the volume look-ups: raw values, their VTK type, origin, spacing and the
  // rectilinear coordinate lists as doubles.
  const void* m_RawValues = nullptr;
  int m_ValueType = 0;
  double m_Origin[3] = { 0, 0, 0 };
  double m_Spacing[3] = { 1, 1, 1 };
  // Image spacings that are all powers of two are looked up by multiplying by their
  // (exact) reciprocals.
  bool m_SpacingsArePowersOfTwo = false;
  double m_Reciprocals[3] = { 1, 1, 1 };
  std::vector<double> m_Coordinates[3];
  uint64_t m_OutsideSamples = 0;
  const double* m_TransformTable = nullptr;
  double m_TransformTableLowest = 0;
  std::size_t m_TransformTableSize = 0;
};

#endif
