// Hexa: hexahedron (VTK node order; nodes 0-3 one face, node k+4 opposite node k), sampled at the
// centres of N^3 sub-cubes.
#ifndef Hexa_h
#define Hexa_h

#include "Element.h"

class Hexa : public Element
{
public:
  Hexa();
  ~Hexa() override;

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
