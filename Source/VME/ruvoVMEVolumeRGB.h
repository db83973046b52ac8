#ifndef ruvoVMEVolumeRGB_h
#define ruvoVMEVolumeRGB_h

#include "ruvoVMEVolume.h"

class vtkDataObject;
class vtkImageData;
class vtkRectilinearGrid;

// Colour volume: a vtkImageData or vtkRectilinearGrid with three-component
// point colours, over time. Output, material and panel are the volume's.
class ruvoVMEVolumeRGB : public ruvoVMEVolume
{
public:
  ruvoObjectMacro(ruvoVMEVolumeRGB, ruvoVMEVolume);

  // Stores an image or rectilinear grid (brought up to date) whose active
  // point scalars have three components; otherwise logs the wrong-data
  // message and returns 1.
  int SetData(vtkDataObject* data, double t, int mode = 0) override;
  // Stores the data set when all its point arrays together have three
  // components (not only the active scalars); otherwise as above.
  virtual int SetData(vtkImageData* data, double t, int mode = 0);
  virtual int SetData(vtkRectilinearGrid* data, double t, int mode = 0);

protected:
  ruvoVMEVolumeRGB();
  ~ruvoVMEVolumeRGB() override;

  int SetDataByComponents(vtkDataObject* data, double t, int mode);
};

#endif
