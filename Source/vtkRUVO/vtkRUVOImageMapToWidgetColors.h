#ifndef vtkRUVOImageMapToWidgetColors_h
#define vtkRUVOImageMapToWidgetColors_h

#include <vtkImageMapToColors.h>
#include <vtkTimeStamp.h>

#include <vector>

class vtkRUVOTransferFunction2D;

// Colours a scalar image for the slice preview of the transfer-function
// editor: blue and green carry a window/level grey of the value, red the
// weight of one widget of a two-dimensional transfer function at the voxel's
// value and gradient magnitude. The gradient magnitudes are cached per input
// and extent, so changing the window, level or widget only re-maps. The
// filter holds a reference to its function; output is unsigned char RGB.
class vtkRUVOImageMapToWidgetColors : public vtkImageMapToColors
{
public:
  static vtkRUVOImageMapToWidgetColors* New();
  vtkTypeMacro(vtkRUVOImageMapToWidgetColors, vtkImageMapToColors);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // The function whose widget is shown; may be null.
  virtual void SetTransferFunction(vtkRUVOTransferFunction2D* function);
  vtkGetObjectMacro(TransferFunction, vtkRUVOTransferFunction2D);

  // The widget shown in red (out of range: none), and the grey window.
  vtkSetMacro(WidgetIndex, int);
  vtkGetMacro(WidgetIndex, int);
  vtkSetMacro(Window, double);
  vtkGetMacro(Window, double);
  vtkSetMacro(Level, double);
  vtkGetMacro(Level, double);

  // The later of the filter's and the function's modification times.
  vtkMTimeType GetMTime() override;

  // Number of gradient passes run so far (the cache refills).
  int GetGradientPasses() const { return this->GradientPasses; }

protected:
  vtkRUVOImageMapToWidgetColors();
  ~vtkRUVOImageMapToWidgetColors() override;

  int RequestInformation(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;
  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector*) override;
  void ThreadedRequestData(vtkInformation*,
                           vtkInformationVector**,
                           vtkInformationVector*,
                           vtkImageData*** inData,
                           vtkImageData** outData,
                           int outExt[6],
                           int threadId) override;

  template<class T>
  void ComputeGradients(vtkImageData* input, const T* type);
  template<class T>
  void MapVoxels(vtkImageData* input, vtkImageData* output, const int extent[6], const T* type);

  vtkRUVOTransferFunction2D* TransferFunction = nullptr;
  int WidgetIndex = -1;
  double Window = 255.0;
  double Level = 127.5;

  std::vector<double> GradientCache;
  int GradientCacheSize = 0;
  vtkTimeStamp GradientCacheTime;
  int GradientCacheExtent[6] = { 0, -1, 0, -1, 0, -1 };
  int GradientPasses = 0;

private:
  vtkRUVOImageMapToWidgetColors(const vtkRUVOImageMapToWidgetColors&) = delete;
  void operator=(const vtkRUVOImageMapToWidgetColors&) = delete;
};

#endif
