#ifndef ruvoVMEOutputScalar_h
#define ruvoVMEOutputScalar_h

#include "ruvoString.h"
#include "ruvoVMEOutput.h"

#include <vtkSmartPointer.h>

class vtkPolyData;

// Output of a scalar node: the value at the node's time, and a one-point
// poly data carrying it as its point scalar.
class ruvoVMEOutputScalar : public ruvoVMEOutput
{
public:
  ruvoObjectMacro(ruvoVMEOutputScalar, ruvoVMEOutput);

  ruvoVMEOutputScalar();
  ~ruvoVMEOutputScalar() override;

  // The value for the node's current time (the last one before it, the
  // first before all); -1e299 without values.
  virtual double GetScalarData();
  // The representation, rebuilt.
  vtkDataSet* GetVTKData() override;
  // The value text, then the panel.
  void Update() override;
  // The base panel with the value as its "Data:" row.
  ruvoGUI* CreateGui() override;
  const char* GetValueText() const { return m_Value.GetCStr(); }

  void UpdateVTKRepresentation();

protected:
  vtkSmartPointer<vtkPolyData> m_Representation;
  ruvoString m_Value;
};

#endif
