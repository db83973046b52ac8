#ifndef ruvoVMEImage_h
#define ruvoVMEImage_h

#include "ruvoVMEGeneric.h"

class qxaMaterial;
class vtkDataObject;
class vtkImageData;

// Image data object: a vtkImageData flat along at least one axis, over time.
// Its material is a lookup-table qxaMaterial (MaterialType 1) kept under
// "MaterialAttributes"; the node owns it and its ruvoVMEOutputImage, which
// only refers to the material.
class ruvoVMEImage : public ruvoVMEGeneric
{
public:
  ruvoObjectMacro(ruvoVMEImage, ruvoVMEGeneric);

  // The type's 15x15 XPM picture.
  static const char* const* GetIcon();

  // The image output, made on first request.
  ruvoVMEOutput* GetOutput() override;
  // "ruvoPipeImage3D".
  ruvoString GetVisualPipe() override;

  // Accepts a vtkImageData with at least one axis of one sample: 0 stored,
  // 1 refused (no message).
  int SetData(vtkDataObject* data, double t, int mode = 0) override;
  // Stores the image without a test.
  virtual int SetData(vtkImageData* data, double t, int mode = 0);

  // The "MaterialAttributes" material, made (lookup-table type) and
  // attached when missing and handed to the output.
  qxaMaterial* GetMaterial();

protected:
  ruvoVMEImage();
  ~ruvoVMEImage() override;

  int InternalInitialize() override;

private:
  qxaMaterial* CreateMaterial();
};

#endif
