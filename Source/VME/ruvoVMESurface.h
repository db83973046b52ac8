#ifndef ruvoVMESurface_h
#define ruvoVMESurface_h

#include "ruvoVMEGeneric.h"

class qxaMaterial;
class vtkDataObject;
class vtkPolyData;

// Surface data object: a vtkPolyData made of polygons or triangle strips
// over time. It accepts poly data with points, polygon or strip cells and no
// vertex or line cells, and refuses anything else without a message. The
// node owns its "MaterialAttributes" material (a default qxaMaterial) and
// its ruvoVMEOutputSurface, which only refers to the material.
class ruvoVMESurface : public ruvoVMEGeneric
{
public:
  ruvoObjectMacro(ruvoVMESurface, ruvoVMEGeneric);

  // The type's 15x15 XPM picture.
  static const char* const* GetIcon();

  // The surface output, made on first request.
  ruvoVMEOutput* GetOutput() override;
  // "ruvoPipeSurface".
  ruvoString GetVisualPipe() override;

  // The surface test, then the generic store: 0 stored, 1 refused.
  int SetData(vtkDataObject* data, double t, int mode = 0) override;
  // The same test; after a store the output is brought up to date.
  virtual int SetData(vtkPolyData* data, double t, int mode = 0);

  // The "MaterialAttributes" material, made and attached when missing.
  qxaMaterial* GetMaterial();

protected:
  ruvoVMESurface();
  ~ruvoVMESurface() override;

  // Finds or makes the material and hands it to the output.
  int InternalInitialize() override;
};

#endif
