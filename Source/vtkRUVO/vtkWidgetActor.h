#ifndef vtkWidgetActor_h
#define vtkWidgetActor_h

#include <vtkProp.h>
#include <vtkSmartPointer.h>

#include <memory>
#include <vector>

class vtkActor2D;
class vtkImageData;
class vtkImageMapper;
class vtkOpenGLBufferObject;
class vtkOpenGLHelper;
class vtkRenderer;
class vtkRUVOTransferFunction2D;
struct TransferFunction2DWidget;

// The value/gradient graph of the transfer-function editor, drawn as an
// overlay over its renderer: the function rasterised as a colour image
// across the value axis (width) and the gradient axis (height), every widget
// as an outline with five handles, and a cursor mark shown for one render.
//
// The outlines are drawn with a depth test: the selected widget first and
// nearest, in red, then the others, each with a depth-only fill of its
// outline. Inside the selected widget the later widgets' solid lines and
// handles are hidden, while every unselected widget's outline is also drawn
// as a grey dashed loop without the depth test, so that its hidden parts
// stay visible as dashes. The lines, handles and fills are drawn by a small
// shader of the actor's own (the dashes come from the distance along the
// loop, as a 4-on 4-off stipple), so they work in core-profile contexts.
// The actor holds a reference to its function.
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

  // One draw of the outline pass: vertices [First, First + Count) of the
  // vertex buffer as Mode (GL_LINE_STRIP or GL_TRIANGLES).
  struct Draw
  {
    unsigned int Mode;
    int First;
    int Count;
    bool DepthTest;
    bool ColourWrites;
  };

  void UpdateBackground(int width, int height);
  // Fills Vertices and Draws for a graph of width x height pixels; resets
  // the cursor mark.
  void UpdateOutlines(int width, int height);
  // Runs the outline pass in the renderer's viewport; false when the window
  // is not an OpenGL one or the shader failed.
  bool RenderOutlines(vtkRenderer* renderer);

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
  // Per vertex: x and y in pixels of the graph, depth in normalised device
  // units, red, green, blue, and the dash coordinate (pixels along the loop;
  // negative: solid).
  std::vector<float> Vertices;
  std::vector<Draw> Draws;
  std::unique_ptr<vtkOpenGLHelper> Outlines;
  vtkSmartPointer<vtkOpenGLBufferObject> OutlineBuffer;

private:
  vtkWidgetActor(const vtkWidgetActor&) = delete;
  void operator=(const vtkWidgetActor&) = delete;
};

#endif
