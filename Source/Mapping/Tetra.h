// Tetra: linear tetrahedron, sampled on the barycentric grid; the weight is constant.
#ifndef Tetra_h
#define Tetra_h

#include "Element.h"

class Tetra : public Element
{
public:
  Tetra();
  ~Tetra() override;

  int Integrate(ElementFunction function,
                int steps,
                double& sumValues,
                double& sumWeights) const override;
  int GetElementKindCode() const override;
  int64_t GetNumberOfSamplePoints(int steps) const override;
};

#endif
