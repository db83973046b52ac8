#ifndef ruvoVMEVolumeGray_h
#define ruvoVMEVolumeGray_h

#include "ruvoVMEVolume.h"

class vtkDataObject;

// Gray volume: a vtkImageData or vtkRectilinearGrid whose active point
// scalars have one component, over time; the CT volume of a density-mapping
// run. Output, material and panel are the volume's.
//
// The event ID_TRANSFER_FUNCTION_2D from the node's own panel runs the
// two-dimensional transfer-function editor on the node (not in text mode).
class ruvoVMEVolumeGray : public ruvoVMEVolume
{
public:
  ruvoObjectMacro(ruvoVMEVolumeGray, ruvoVMEVolume);

  // Owner ID that opens the transfer-function editor (MINID + 4).
  enum VOLUME_GRAY_WIDGET_ID
  {
    ID_TRANSFER_FUNCTION_2D = MINID + 4
  };

  // Brings the data up to date and stores it when it is an image or a
  // rectilinear grid with one-component active point scalars; otherwise
  // logs the wrong-data message and returns 1.
  int SetData(vtkDataObject* data, double t, int mode = 0) override;

  void OnEvent(ruvoEventBase* event) override;

protected:
  ruvoVMEVolumeGray();
  ~ruvoVMEVolumeGray() override;
};

#endif
