#ifndef ruvoVMEAnalog_h
#define ruvoVMEAnalog_h

#include "ruvoVMEScalarMatrix.h"

// A scalar matrix of sampled signals: row 0 of its current matrix holds the
// sample times, which are the node's own time stamps.
class ruvoVMEAnalog : public ruvoVMEScalarMatrix
{
public:
  ruvoTypeMacro(ruvoVMEAnalog, ruvoVMEScalarMatrix);

  static ruvoVMEAnalog* New()
  {
    ruvoVMEAnalog* o = new ruvoVMEAnalog;
    ruvoObject::MarkHeapObject(o);
    return o;
  }
  ruvoObject* NewObjectInstance() const override { return ruvoVMEAnalog::New(); }

  ~ruvoVMEAnalog() override = default;

  // The scalar matrix's picture.
  static const char* const* GetIcon() { return ruvoVMEScalarMatrix::GetIcon(); }

  // Row 0 of the current matrix, in order.
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override;
  // The first and last element of row 0; (0, 0) when it is empty.
  void GetLocalTimeBounds(double timeBounds[2]) override;
  // Whether row 0 has an element.
  bool IsAnimated() override;
  // The node panel only (no scalar-matrix settings).
  ruvoGUI* CreateGui() override;

protected:
  ruvoVMEAnalog() = default;
};

#endif
