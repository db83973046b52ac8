#ifndef ruvoTransferFunction2DEditor_h
#define ruvoTransferFunction2DEditor_h

// What the preview interactor styles of the two-dimensional transfer-function
// editor read and call on the editor that owns their views: the preview
// state, the volume's ranges, the edited and selected widget, the function,
// the renderers and slice pipeline, the graph actor and the status bar. The
// editor dialog implements it; every object it hands out stays the
// editor's. Interface thread only.

struct TransferFunction2DWidget;
class vtkActor2D;
class vtkImageMapper;
class vtkImageResample;
class vtkRenderer;
class vtkRUVOImageMapToWidgetColors;
class vtkRUVOTransferFunction2D;
class vtkWidgetActor;

class ruvoTransferFunction2DEditor
{
public:
  virtual ~ruvoTransferFunction2DEditor() = default;

  // State of the slice preview: 0 loading, 1 built, 2 shown.
  virtual int GetSliceState() const = 0;
  // Scalar range and gradient-magnitude range (0, largest) of the volume.
  virtual const double* GetDataRange() const = 0;
  virtual const double* GetGradientRange() const = 0;

  // The values shown in the panel, and the selected widget (-1: none).
  virtual const TransferFunction2DWidget& GetEditedWidget() const = 0;
  virtual int GetSelectedWidget() const = 0;
  virtual void SetSelectedWidget(int index) = 0;
  virtual vtkRUVOTransferFunction2D* GetTransferFunction() const = 0;

  // The views and the slice pipeline; null before they exist.
  virtual vtkRenderer* GetSliceRenderer() const = 0;
  virtual vtkRenderer* GetGraphRenderer() const = 0;
  virtual vtkActor2D* GetSliceActor() const = 0;
  virtual vtkImageResample* GetSliceResample() const = 0;
  virtual vtkImageMapper* GetSliceMapper() const = 0;
  virtual vtkRUVOImageMapToWidgetColors* GetSliceColors() const = 0;
  virtual vtkWidgetActor* GetGraphActor() const = 0;

  // Status-bar field 0 (value under the cursor) or 1 (hints).
  virtual void SetStatusText(const char* text, int field) = 0;
  // Renders the graph view.
  virtual void RenderGraph() = 0;

  // The edited record, written into the selected widget when there is one.
  virtual void SetEditedWidget(const TransferFunction2DWidget& widget) = 0;
  virtual void UpdateWidgetList() = 0;
  virtual void UpdateControls() = 0;
  virtual void UpdateViews() = 0;
};

#endif
