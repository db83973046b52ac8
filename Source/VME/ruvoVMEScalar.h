#ifndef ruvoVMEScalar_h
#define ruvoVMEScalar_h

#include "ruvoVMEGenericAbstract.h"

class ruvoScalarVector;

// One double per time stamp, kept in a scalar vector and shown by its
// output as a single point carrying the value.
class ruvoVMEScalar : public ruvoVMEGenericAbstract
{
public:
  ruvoTypeMacro(ruvoVMEScalar, ruvoVMEGenericAbstract);

  static ruvoVMEScalar* New()
  {
    ruvoVMEScalar* o = new ruvoVMEScalar;
    ruvoObject::MarkHeapObject(o);
    return o;
  }
  ruvoObject* NewObjectInstance() const override { return ruvoVMEScalar::New(); }

  ~ruvoVMEScalar() override;

  static const char* const* GetIcon();

  ruvoScalarVector* GetScalarVector() const { return m_ScalarVector; }

  // The value at time t (replacing one at the same time); 0.
  int SetData(double value, double t);

  ruvoVMEOutput* GetOutput() override;
  ruvoString GetVisualPipe() override;
  // A negative time is 0; a new time rebuilds the output's representation.
  void SetTimeStamp(double t) override;

  void GetDataTimeStamps(std::vector<double>& timeStamps) override;
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override;
  void GetLocalTimeBounds(double timeBounds[2]) override;
  bool IsAnimated() override;

  // The node copy, then the other's values replace this node's.
  int DeepCopy(ruvoVME* other) override;
  // The node comparison and the same values in time order.
  bool Equals(ruvoVME* other) override;

  // The node, then "ScalarVector".
  int InternalStore(ruvoStorageElement* parent) override;
  int InternalRestore(ruvoStorageElement* node) override;

protected:
  ruvoVMEScalar();
  void InternalPreUpdate() override;
  void UpdateRepresentation();

  ruvoScalarVector* m_ScalarVector = nullptr;
};

#endif
