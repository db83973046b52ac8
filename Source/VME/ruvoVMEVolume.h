#ifndef ruvoVMEVolume_h
#define ruvoVMEVolume_h

#include "ruvoVMEGeneric.h"

class qxaVolumeMaterial;
class vtkDataObject;

// Base of the volume data objects: volumetric VTK data over time (image
// data, rectilinear or unstructured grids). It has no creator of its own;
// the gray and the colour volume are the concrete types. The node owns its
// "VolumeMaterialAttributes" material (a qxaVolumeMaterial) and its
// ruvoVMEOutputVolume, which only refers to the material.
class ruvoVMEVolume : public ruvoVMEGeneric
{
public:
  ruvoTypeMacro(ruvoVMEVolume, ruvoVMEGeneric);

  // The volume picture (15x15 XPM, shared by the concrete volumes).
  static const char* const* GetIcon();

  // The volume output, made on first request.
  ruvoVMEOutput* GetOutput() override;
  // "ruvoPipeBox".
  ruvoString GetVisualPipe() override;

  // Stores a vtkImageData, vtkRectilinearGrid or vtkUnstructuredGrid (not
  // brought up to date); logs "Trying to set the wrong type of data inside
  // a ..." and returns 1 for anything else.
  int SetData(vtkDataObject* data, double t, int mode = 0) override;

  // The "VolumeMaterialAttributes" material, made and attached when
  // missing and handed to an existing output. Never null.
  qxaVolumeMaterial* GetMaterial();

protected:
  ruvoVMEVolume();
  ~ruvoVMEVolume() override;

  // Makes the material when missing.
  int InternalInitialize() override;

  // Logs the wrong-data message naming `source`.
  void LogWrongData(vtkDataObject* data, const char* source, int line);
};

#endif
