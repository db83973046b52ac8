// Tetra10: quadratic tetrahedron (corners 0-3, mid-edge nodes 4-9 on edges 0-1, 1-2, 2-0, 0-3, 1-3,
// 2-3).
#ifndef Tetra10_h
#define Tetra10_h

#include "Element.h"

class Tetra10 : public Element
{
public:
  Tetra10();
  ~Tetra10() override;

  int Integrate(ElementFunction function,
                int steps,
                double& sumValues,
                double& sumWeights) const override;
  int IntegratePair(ElementPairFunction function,
                    int steps,
                    double& sumFirst,
                    double& sumSecond,
                    double& sumWeights) const override;
  int Sample(int steps, ElementSampleSink& sink, double& sumWeights) const override;
  int GetElementKindCode() const override;
  int64_t GetNumberOfSamplePoints(int steps) const override;

private:
  friend class Element;

  /** Calls add(p, w) for every sample point p with weight w; returns the sum of the
      weights. */
  template<typename Add>
  double ForEachSample(int steps, Add add) const;
};

#endif
