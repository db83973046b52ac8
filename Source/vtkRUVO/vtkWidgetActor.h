#ifndef vtkWidgetActor_h
#define vtkWidgetActor_h

#include <vtkProp.h>
#include <vtkSmartPointer.h>

class vtkActor2D;
class vtkImageData;
class vtkImageMapper;
class vtkPolyData;
class vtkPolyDataMapper2D;
class vtkRenderer;
class vtkRUVOTransferFunction2D;
struct TransferFunction2DWidget;

// The value/gradient graph of the transfer-function editor, drawn as an
// overlay over its renderer: the function rasterised as a colour image
// across the value axis (width) and the gradient axis (height), every widget
// as an outline with five handles, the selected widget on top in red, and a
// cursor mark shown for one render. The actor holds a reference to its
// function and owns the 2D actors it draws with.
class vtkWidgetActor : public vtkProp
{
public:
  static vtkWidgetActor* New();
  vtkTypeMacro(vtkWidgetActor, vtkProp);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  void SetTransferFunction(vtkRUVOTransferFunction2D* function);
  vtkRUVOTransferFunction2D* GetTransferFunction() const { return this->TransferFunction; }

  // The value range across the graph's width, the gradient range across its
  // height.
  vtkSetVector2Macro(ValueAxis, double);
  vtkGetVector2Macro(ValueAxis, double);
  vtkSetVector2Macro(GradientAxis, double);
  vtkGetVector2Macro(GradientAxis, double);

  // The widget drawn as selected, and the widget and handle under the mouse
  // (-1: none).
  vtkSetMacro(SelectedWidget, int);
  vtkGetMacro(SelectedWidget, int);
  vtkSetMacro(HighlightedWidget, int);
  vtkGetMacro(HighlightedWidget, int);
  vtkSetMacro(HighlightedHandle, int);
  vtkGetMacro(HighlightedHandle, int);

  // The point marked at the next render only; -1e299 means none.
  vtkSetVector2Macro(CursorMark, double);
  vtkGetVector2Macro(CursorMark, double);

  // The widget under a display position of the renderer (y up), or -1;
  // `handle` is the handle hit (0..4) or -1 for the widget's body. The
  // selected widget is tried first.
  int PickWidget(vtkRenderer* renderer, int x, int y, int& handle);

  // A widget's five handles in data units: the outline's corners (value
  // minimum and maximum at the gradient maximum, then the bottom edge shrunk
  // towards the peak by the ratio at the gradient minimum) and the peak.
  static void GetHandles(const TransferFunction2DWidget& widget, double handles[5][2]);

  // Draws the graph; 0 without a function.
  int RenderOverlay(vtkViewport* viewport) override;
  void ReleaseGraphicsResources(vtkWindow* window) override;

protected:
  vtkWidgetActor();
  ~vtkWidgetActor() override;

  void UpdateBackground(int width, int height);
  void UpdateOutlines(int width, int height);

  vtkRUVOTransferFunction2D* TransferFunction = nullptr;
  double ValueAxis[2] = { 0.0, 1.0 };
  double GradientAxis[2] = { 0.0, 1.0 };
  int SelectedWidget = -1;
  int HighlightedWidget = -1;
  int HighlightedHandle = -1;
  double CursorMark[2] = { -1e299, -1e299 };

  vtkSmartPointer<vtkImageData> Background;
  vtkSmartPointer<vtkImageMapper> BackgroundMapper;
  vtkSmartPointer<vtkActor2D> BackgroundActor;
  vtkSmartPointer<vtkPolyData> Outlines;
  vtkSmartPointer<vtkPolyDataMapper2D> OutlinesMapper;
  vtkSmartPointer<vtkActor2D> OutlinesActor;

private:
  vtkWidgetActor(const vtkWidgetActor&) = delete;
  void operator=(const vtkWidgetActor&) = delete;
};

#endif
