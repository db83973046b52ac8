#ifndef vtkRUVOGlobalAxisCoordinate_h
#define vtkRUVOGlobalAxisCoordinate_h

#include "vtkCoordinate.h"

class vtkCamera;
class vtkRenderWindow;
class vtkRenderer;

// A user-defined coordinate that draws the world axes triad, turned as the
// view's camera sees it, in a fixed 40 x 40 pixel frame at the lower-left
// corner of the view: a value v becomes the display position of the world
// point v seen by a copy of the view's camera fitted to the unit cube in a
// 40 x 40 window, so the origin lands on (20, 20). The private window,
// renderer and camera are owned and only serve the conversion (never
// shown or rendered).
class vtkRUVOGlobalAxisCoordinate : public vtkCoordinate
{
public:
  static vtkRUVOGlobalAxisCoordinate* New();
  vtkTypeMacro(vtkRUVOGlobalAxisCoordinate, vtkCoordinate);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // Display position in the 40 x 40 frame of the current value, for the
  // active camera of `viewport` (a renderer).
  double* GetComputedUserDefinedValue(vtkViewport* viewport) override;

  vtkRUVOGlobalAxisCoordinate(const vtkRUVOGlobalAxisCoordinate&) = delete;
  void operator=(const vtkRUVOGlobalAxisCoordinate&) = delete;

protected:
  vtkRUVOGlobalAxisCoordinate();
  ~vtkRUVOGlobalAxisCoordinate() override;

  vtkRenderWindow* RenderWindow;
  vtkRenderer* Renderer;
  vtkCamera* Camera;
};

#endif
