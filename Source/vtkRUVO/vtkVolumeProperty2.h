#ifndef vtkVolumeProperty2_h
#define vtkVolumeProperty2_h

#include <vtkVolumeProperty.h>

class vtkRUVOTransferFunction2D;

// A volume property that also carries one two-dimensional transfer function
// (vtkRUVOTransferFunction2D), held by a reference of its own and null after
// New. Its modification time includes the function's, so editing the
// function counts as a change of the property. The volume material owns one
// of these; the transfer-function editor copies it in and out.
//
// VTK's own vtkVolumeProperty already has Set/GetTransferFunction2D (an
// image per component) and a TransferFunction2D member, so this class names
// its function RUVOTransferFunction2D to leave those untouched.
class vtkVolumeProperty2 : public vtkVolumeProperty
{
public:
  static vtkVolumeProperty2* New();
  vtkTypeMacro(vtkVolumeProperty2, vtkVolumeProperty);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // The held function, or null. Setting another one releases the old one
  // and marks the property modified; setting the held one does nothing.
  void SetRUVOTransferFunction2D(vtkRUVOTransferFunction2D* function);
  vtkRUVOTransferFunction2D* GetRUVOTransferFunction2D() const
  {
    return this->RUVOTransferFunction2D;
  }

  // From another vtkVolumeProperty2 (anything else, or this, is ignored):
  // a function of its own deep-copied from the other's when the two hold
  // different functions (empty when the other holds none), and the shade
  // flag of component 0. Nothing else of the volume property is copied.
  void DeepCopy(vtkVolumeProperty* other);

  // The later of the property's and the held function's times.
  vtkMTimeType GetMTime() override;

protected:
  vtkVolumeProperty2();
  ~vtkVolumeProperty2() override;

  vtkRUVOTransferFunction2D* RUVOTransferFunction2D = nullptr;

private:
  vtkVolumeProperty2(const vtkVolumeProperty2&) = delete;
  void operator=(const vtkVolumeProperty2&) = delete;
};

#endif
