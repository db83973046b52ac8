#ifndef vtkRUVOTextOrientator_h
#define vtkRUVOTextOrientator_h

#include "vtkActor2D.h"

class vtkPolyDataMapper2D;
class vtkTextSource;

// Four letters at the middle of the four sides of a view, each as text on a
// small backing box, placed again on every render so that they keep to the
// sides when the view is resized. The orientator owns the letters' sources,
// mappers and actors; the view sets their texts ("U", "D", "L", "R") and
// colours and shows or hides the orientator as one prop.
class vtkRUVOTextOrientator : public vtkActor2D
{
public:
  static vtkRUVOTextOrientator* New();
  vtkTypeMacro(vtkRUVOTextOrientator, vtkActor2D);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // Texts of the letters (all empty at first).
  void SetTextUp(const char* text);
  void SetTextDown(const char* text);
  void SetTextLeft(const char* text);
  void SetTextRight(const char* text);
  // Letter and backing-box colours (0..1) of all four letters.
  void SetTextColor(double r, double g, double b);
  void SetBackgroundColor(double r, double g, double b);

  // Display positions of the letters (left, bottom, right, top, each x then
  // y) for a viewport of width x height pixels.
  static void ComputeLayout(int width, int height, int positions[8]);
  // The letter actors: 0 left, 1 bottom, 2 right, 3 top.
  vtkActor2D* GetLetterActor(int index);

  // Both lay the letters out for the viewport, then render the visible
  // letters; the opaque pass returns 0, the overlay 1.
  int RenderOpaqueGeometry(vtkViewport* viewport) override;
  int RenderOverlay(vtkViewport* viewport) override;
  // Nothing translucent (the base class would ask for a mapper).
  vtkTypeBool HasTranslucentPolygonalGeometry() override { return 0; }
  void ReleaseGraphicsResources(vtkWindow* window) override;

  vtkRUVOTextOrientator(const vtkRUVOTextOrientator&) = delete;
  void operator=(const vtkRUVOTextOrientator&) = delete;

protected:
  vtkRUVOTextOrientator();
  ~vtkRUVOTextOrientator() override;

  // Places the four letter actors for the viewport's size.
  void LayoutLetters(vtkViewport* viewport);

  enum
  {
    Left = 0,
    Bottom,
    Right,
    Top,
    LetterCount
  };
  // Size in pixels by which the letters are inset from the sides.
  const int LetterSize;
  vtkActor2D* LetterActors[LetterCount];
  vtkPolyDataMapper2D* LetterMappers[LetterCount];
  vtkTextSource* LetterSources[LetterCount];
};

#endif
