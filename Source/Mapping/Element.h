// Element: a finite element's nodes and the weighted integration of a function of
// space over its volume. The element owns its nodes. Integrate computes two sums
// over a regular grid of sample points in natural coordinates: function value times
// Jacobian determinant, and the Jacobian determinants alone; their quotient is the
// mean of the function over the element.
#ifndef Element_h
#define Element_h

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

/** One node of an element: the mesh point id and its coordinates. */
struct ElementNode
{
  int64_t id = 0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

/** A function of a point, integrated by Element::Integrate. */
typedef double (*ElementFunction)(const double point[3]);

/** Two functions of a point evaluated together, integrated by Element::IntegratePair. */
typedef void (*ElementPairFunction)(const double point[3], double& first, double& second);

/** Receives the sample points of Element::Sample in runs, in the order Integrate visits
    them: n points (x, y, z each) and their weights. */
class ElementSampleSink
{
public:
  virtual ~ElementSampleSink() = default;
  virtual void Take(const double* points, const double* weights, std::size_t n) = 0;
};

class Element
{
public:
  explicit Element(int numberOfNodes);
  virtual ~Element();
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  /** Stores the node in the slot and takes ownership; 1 (nothing stored) when the index is
      out of range. */
  int SetNode(int index, ElementNode* node);
  /** The node in a slot, or null when the index is out of range. */
  ElementNode* GetNode(int index) const;

  virtual int GetNumberOfNodes() const;

  /** Sets both sums to 0, then adds function(p) x w and w for every sample point p with
      weight w. Returns 1 (sums 0) when steps < 1 or the element gets no sample point with
      that many steps, 0 otherwise. */
  virtual int Integrate(ElementFunction function,
                        int steps,
                        double& sumValues,
                        double& sumWeights) const = 0;

  /** Integrate for two functions at once: the same sample points and weights, each
      point visited once; sumFirst and sumSecond equal the sums Integrate gives for each
      function alone. */
  virtual int IntegratePair(ElementPairFunction function,
                            int steps,
                            double& sumFirst,
                            double& sumSecond,
                            double& sumWeights) const = 0;

  /** Hands the sample points and weights of Integrate to the sink, in its order, a run
      at a time, and sets sumWeights to the sum of the weights as Integrate gives it.
      Returns 1 (nothing handed, sum 0) where Integrate returns 1. */
  virtual int Sample(int steps, ElementSampleSink& sink, double& sumWeights) const = 0;

  /** A fixed integer per kind (Hexa 8, Tetra and Tetra10 5, Wedge 7). */
  virtual int GetElementKindCode() const = 0;

  /** Number of sample points Integrate uses with the given number of steps. */
  virtual int64_t GetNumberOfSamplePoints(int steps) const = 0;

  /** A new element of the kind that integrates a VTK cell type (linear and quadratic
      tetrahedron, hexahedron, wedge), nodes not filled; null for any other cell type.
      nodesUsed receives how many of the cell's first points the element takes. */
  static Element* NewForCellType(int vtkCellType, int* nodesUsed = nullptr);

  /** Minimum number of steps that gives a VTK cell type at least one sample point;
      0 when the cell type is not supported. */
  static int MinimumStepsForCellType(int vtkCellType);

protected:
  /** Sets both sums to 0; 1 when steps < minimumSteps or function is null, 0 otherwise. */
  static int StartIntegration(ElementFunction function,
                              int steps,
                              int minimumSteps,
                              double& sumValues,
                              double& sumWeights);
  /** The same for a pair of functions: all three sums set to 0. */
  static int StartIntegration(ElementPairFunction function,
                              int steps,
                              int minimumSteps,
                              double& sumFirst,
                              double& sumSecond,
                              double& sumWeights);

  /** Integrate and IntegratePair over the samples of an element kind (its
      ForEachSample(steps, add), which returns the sum of the weights). */
  template<class Kind>
  static int IntegrateOver(const Kind& kind,
                           int minimumSteps,
                           ElementFunction function,
                           int steps,
                           double& sumValues,
                           double& sumWeights)
  {
    if (StartIntegration(function, steps, minimumSteps, sumValues, sumWeights) != 0) {
      return 1;
    }
    double sv = 0.0;
    sumWeights =
      kind.ForEachSample(steps, [&](const double p[3], double w) { sv += function(p) * w; });
    sumValues = sv;
    return 0;
  }
  template<class Kind>
  static int IntegratePairOver(const Kind& kind,
                               int minimumSteps,
                               ElementPairFunction function,
                               int steps,
                               double& sumFirst,
                               double& sumSecond,
                               double& sumWeights)
  {
    if (StartIntegration(function, steps, minimumSteps, sumFirst, sumSecond, sumWeights) != 0) {
      return 1;
    }
    double s1 = 0.0, s2 = 0.0;
    sumWeights = kind.ForEachSample(steps, [&](const double p[3], double w) {
      double first = 0.0, second = 0.0;
      function(p, first, second);
      s1 += first * w;
      s2 += second * w;
    });
    sumFirst = s1;
    sumSecond = s2;
    return 0;
  }

  /** Sample over the samples of an element kind, in runs of at most kSampleRun points. */
  template<class Kind>
  static int SampleOver(const Kind& kind,
                        int minimumSteps,
                        int steps,
                        ElementSampleSink& sink,
                        double& sumWeights)
  {
    sumWeights = 0.0;
    if (steps < minimumSteps) {
      return 1;
    }
    double points[3 * kSampleRun];
    double weights[kSampleRun];
    std::size_t n = 0;
    sumWeights = kind.ForEachSample(steps, [&](const double p[3], double w) {
      points[3 * n] = p[0];
      points[3 * n + 1] = p[1];
      points[3 * n + 2] = p[2];
      weights[n] = w;
      if (++n == kSampleRun) {
        sink.Take(points, weights, n);
        n = 0;
      }
    });
    if (n > 0) {
      sink.Take(points, weights, n);
    }
    return 0;
  }
  static constexpr std::size_t kSampleRun = 256;

  /** Copies the coordinates of every node into X (one row per node). */
  void GetNodeCoordinates(double (*X)[3]) const;

  /** Determinant of the 3x3 matrix with columns a, b, c. */
  static double Determinant(const double a[3], const double b[3], const double c[3]);

  /** Number of points of the barycentric grid of a tetrahedron with the given steps. */
  static int64_t GetNumberOfTetraSamplePoints(int steps);

  /** Calls visit(l0, l1, l2, l3) at every point of the barycentric grid of a tetrahedron.
      The loop bounds are taken on the grid index (L1 + L2 + L3 < 1 and L2 + L3 < 1 in
      units of h), so rounding never adds or drops a point. */
  template<typename Visit>
  static void ForEachTetraSample(int steps, Visit visit)
  {
    const double h = 1.0 / steps;
    double l3 = h / 2;
    for (int k = 0; k <= steps - 2; ++k, l3 += h) {
      double l2 = h / 2;
      for (int j = 0; j <= steps - 2 - k; ++j, l2 += h) {
        double l1 = h / 2;
        for (int i = 0; i <= steps - 2 - j - k; ++i, l1 += h) {
          visit(1 - l1 - l2 - l3, l1, l2, l3);
        }
      }
    }
  }

  int m_NumberOfNodes;
  std::vector<std::unique_ptr<ElementNode>> m_Nodes;
};

#endif
