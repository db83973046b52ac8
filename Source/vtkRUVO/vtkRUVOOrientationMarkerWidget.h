#ifndef vtkRUVOOrientationMarkerWidget_h
#define vtkRUVOOrientationMarkerWidget_h

#include "vtkInteractorObserver.h"

class vtkActor2D;
class vtkPolyData;
class vtkProp;
class vtkRenderer;
class vtkRUVOOrientationMarkerWidgetObserver;

// Shows an orientation marker (any prop) in a small viewport laid over a
// corner of a view, turned with the view's camera before every render of
// the view. While interactive, the left mouse button drags the viewport and
// resizes it from its corners (within Tolerance pixels of them); on release
// it is made square again. The widget owns its marker renderer (added to
// the view's render window while enabled), the outline shown while the
// mouse is over the viewport, and the camera observer; it holds one
// reference on the marker.
//
// Typical use: SetOrientationMarker(cube); SetInteractor(interactor);
// SetEnabled(1); InteractiveOff(); SetViewport(0, 0, 0.4, 0.4).
class vtkRUVOOrientationMarkerWidget : public vtkInteractorObserver
{
public:
  static vtkRUVOOrientationMarkerWidget* New();
  vtkTypeMacro(vtkRUVOOrientationMarkerWidget, vtkInteractorObserver);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // The prop shown in the marker viewport.
  virtual void SetOrientationMarker(vtkProp* prop);
  vtkGetObjectMacro(OrientationMarker, vtkProp);

  // Needs an interactor and an orientation marker; takes the renderer under
  // the interactor's last event as the view renderer when none is set.
  void SetEnabled(int enabling) override;

  // Mouse interaction on or off; only while enabled with an interactor
  // (otherwise a warning, and nothing changes).
  virtual void SetInteractive(int interact);
  vtkGetMacro(Interactive, int);
  virtual void InteractiveOn() { this->SetInteractive(1); }
  virtual void InteractiveOff() { this->SetInteractive(0); }

  // Pick distance in pixels around the viewport's edges and corners.
  vtkSetClampMacro(Tolerance, int, 1, 10);
  vtkGetMacro(Tolerance, int);

  // Marker viewport in normalised render-window coordinates.
  void SetViewport(double minX, double minY, double maxX, double maxY);
  double* GetViewport();
  // The renderer that draws the marker.
  vtkRenderer* GetMarkerRenderer() { return this->Renderer; }

  // Interaction states.
  enum WidgetState
  {
    Outside = 0,
    Inside,
    Translating,
    ResizingBottomLeft,
    ResizingBottomRight,
    ResizingTopRight,
    ResizingTopLeft
  };
  vtkGetMacro(State, int);
  // State of a mouse position (x, y) against the viewport (x0, y0)-(x1, y1)
  // in pixels: Outside beyond the tolerance, a corner state within it of a
  // corner, otherwise `inside`.
  static int ComputeState(int x, int y, int x0, int y0, int x1, int y1, int tolerance, int inside);

  vtkRUVOOrientationMarkerWidget(const vtkRUVOOrientationMarkerWidget&) = delete;
  void operator=(const vtkRUVOOrientationMarkerWidget&) = delete;

protected:
  vtkRUVOOrientationMarkerWidget();
  ~vtkRUVOOrientationMarkerWidget() override;

  friend class vtkRUVOOrientationMarkerWidgetObserver;

  // Dispatches the mouse events while interactive.
  static void ProcessEvents(vtkObject* object,
                            unsigned long event,
                            void* clientdata,
                            void* calldata);
  void OnLeftButtonDown();
  void OnLeftButtonUp();
  void OnMouseMove();

  // The marker viewport's corners in display pixels.
  void GetCorners(double lower[2], double upper[2]);
  // ComputeState for the pointer at (x, y) against the current viewport.
  int StateAt(int x, int y, int inside);
  void SetCorners(const double lower[2], const double upper[2]);
  void MoveWidget(int x, int y);
  void ResizeCorner(int state, int x, int y);
  void SquareRenderer();
  void UpdateOutline();
  // Turns the marker's camera as the view's (run before each view render).
  void ExecuteCameraUpdateEvent();
  void AddMouseObservers();

  vtkRenderer* Renderer;
  vtkProp* OrientationMarker;
  vtkPolyData* Outline;
  vtkActor2D* OutlineActor;
  unsigned long StartEventObserverId;
  vtkRUVOOrientationMarkerWidgetObserver* Observer;
  int Interactive;
  int Tolerance;
  int Moving;
  int StartPosition[2];
  int State;
};

#endif
