#ifndef vtkRUVOGridActor_h
#define vtkRUVOGridActor_h

#include "vtkActor.h"

class vtkCamera;
class vtkTextActor;

// The reference grid of a view: a square grid of NumberOfCells x
// NumberOfCells cells in one coordinate plane (the one across GridNormal,
// at GridPosition along it), with the two world axes of that plane drawn as
// thick lines. Before a render that follows a camera change, the spacing is
// re-chosen as 1, 2 or 5 times a power of ten from the visible extent and
// the grid is centred on the focal point, aligned to multiples of the
// spacing; the label actor (lower-left corner) shows the spacing. The grid
// actor owns its three line actors and the label; the view adds the grid
// and GetLabelActor() to its renderer and shows or hides both. The grid
// actor carries the grid's mapper and placement so that its bounds are the
// visible grid's, but draws nothing itself.
class vtkRUVOGridActor : public vtkActor
{
public:
  static vtkRUVOGridActor* New();
  vtkTypeMacro(vtkRUVOGridActor, vtkActor);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // 0 grid in the YZ plane, 1 in the XZ plane, 2 in the XY plane; other
  // values are ignored. Turns the grid at once; spacing and origin follow
  // at the next camera change.
  void SetGridNormal(int axis);
  vtkGetMacro(GridNormal, int);
  // Coordinate of the grid plane along the normal axis; applied at the
  // next camera change.
  void SetGridPosition(double position);
  vtkGetMacro(GridPosition, double);
  // Colour (0..1) of the grid lines and both axis lines.
  void SetGridColor(double r, double g, double b);
  // World distance between two grid lines, as last computed.
  float GetSpacing() { return this->Spacing; }
  int GetNumberOfCells() { return this->NumberOfCells; }
  // The text actor that shows the spacing; owned by the grid.
  vtkTextActor* GetLabelActor() { return this->Label; }

  // Re-chooses spacing and placement for `camera` (the render pass runs it
  // when the camera changed since the grid's last modification).
  void UpdateFromCamera(vtkCamera* camera);
  // Spacing for a visible extent per cell: 1, 2 or 5 times a power of ten
  // (negative for a negative extent), 1 for 0.
  static float ComputeSpacing(double extentPerCell);

  // Updates from the viewport's active camera when needed, then renders
  // the grid lines and the two axes; returns 1.
  int RenderOpaqueGeometry(vtkViewport* viewport) override;
  void ReleaseGraphicsResources(vtkWindow* window) override;

  vtkRUVOGridActor(const vtkRUVOGridActor&) = delete;
  void operator=(const vtkRUVOGridActor&) = delete;

protected:
  vtkRUVOGridActor();
  ~vtkRUVOGridActor() override;

  int NumberOfCells;
  float Spacing;
  int GridNormal;
  double GridPosition;
  vtkActor* GridActor;
  vtkActor* Axis1Actor;
  vtkActor* Axis2Actor;
  vtkTextActor* Label;
};

#endif
