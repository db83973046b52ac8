#ifndef ruvoVMEVector_h
#define ruvoVMEVector_h

#include "ruvoVMEPolyline.h"

class vtkDataObject;
class vtkPolyData;

// Vector data object: a polyline of exactly two points over time. Output
// and material are the polyline's.
class ruvoVMEVector : public ruvoVMEPolyline
{
public:
  ruvoObjectMacro(ruvoVMEVector, ruvoVMEPolyline);

  // The type's 15x15 XPM picture.
  static const char* const* GetIcon();

  // "ruvoPipeVector".
  ruvoString GetVisualPipe() override;

  // Accepts poly data of two points without vertex, polygon or strip
  // cells: 0 stored, 1 refused (no message).
  int SetData(vtkDataObject* data, double t, int mode = 0) override;
  // The same test as the general form.
  int SetData(vtkPolyData* data, double t, int mode = 0) override;

protected:
  ruvoVMEVector();
  ~ruvoVMEVector() override;
};

#endif
