#ifndef ruvoVMEPolylineGraph_h
#define ruvoVMEPolylineGraph_h

#include "ruvoVMEGeneric.h"

class vtkDataObject;
class vtkPolyData;

// Polyline graph data object: a line-only vtkPolyData that forms one
// consistent graph. SetData builds a ruvoPolylineGraphModel from the data,
// stores the data only when the model passes its self-check, and then
// discards the model; a refused data set leaves the node unchanged.
class ruvoVMEPolylineGraph : public ruvoVMEGeneric
{
public:
  ruvoObjectMacro(ruvoVMEPolylineGraph, ruvoVMEGeneric);

  // The polyline output (no material), made on first request.
  ruvoVMEOutput* GetOutput() override;
  // "ruvoVisualPipePolylineGraph".
  ruvoString GetVisualPipe() override;

  // Poly data goes to the graph test; anything else is refused with a
  // message. 0 stored, 1 refused.
  int SetData(vtkDataObject* data, double t, int mode = 0) override;
  // The graph test, then the generic store.
  virtual int SetData(vtkPolyData* data, double t, int mode = 0);

protected:
  ruvoVMEPolylineGraph() = default;
  ~ruvoVMEPolylineGraph() override = default;
};

#endif
