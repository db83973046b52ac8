#ifndef ruvoVMEPolyline_h
#define ruvoVMEPolyline_h

#include "ruvoVMEGeneric.h"

class vtkDataObject;
class vtkPolyData;

// Polyline data object: a vtkPolyData of lines (or bare points) over time;
// poly data with vertex, polygon or strip cells is refused without a
// message. The node owns its "MaterialAttributes" material and its
// ruvoVMEOutputPolyline, which only refers to the material.
class ruvoVMEPolyline : public ruvoVMEGeneric
{
public:
  ruvoObjectMacro(ruvoVMEPolyline, ruvoVMEGeneric);

  // The type's 15x15 XPM picture.
  static const char* const* GetIcon();

  // The polyline output, made on first request.
  ruvoVMEOutput* GetOutput() override;
  // "ruvoPipePolyline".
  ruvoString GetVisualPipe() override;

  // The polyline test, then the generic store: 0 stored, 1 refused.
  int SetData(vtkDataObject* data, double t, int mode = 0) override;
  // Stores the poly data without a test.
  virtual int SetData(vtkPolyData* data, double t, int mode = 0);

protected:
  ruvoVMEPolyline();
  ~ruvoVMEPolyline() override;

  // Makes the material when missing; hands it to an existing output only.
  int InternalInitialize() override;
};

#endif
