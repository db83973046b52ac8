#ifndef vtkRUVOProfilingActor_h
#define vtkRUVOProfilingActor_h

#include "vtkActor2D.h"

class vtkTextActor;

// The frame-rate overlay of a view: "fps" and the last render time of the
// renderer it is drawn in, near the top-left corner. The text is refreshed
// once at least RefreshInterval seconds of render time have gathered, and
// only while the frame rate is at most 120 per second. Owns its text actor.
class vtkRUVOProfilingActor : public vtkActor2D
{
public:
  static vtkRUVOProfilingActor* New();
  vtkTypeMacro(vtkRUVOProfilingActor, vtkActor2D);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // The text last handed to the text actor ("" before the first refresh).
  const char* GetText() { return this->Text; }
  vtkTextActor* GetTextActor() { return this->TextActor; }

  // One profiling step for a render of `seconds` in a viewport `height`
  // pixels high: places the text and refreshes it when due (the render
  // passes run it with the renderer's last render time).
  void UpdateProfiling(double seconds, int height);

  // Both run the profiling step, then render the text; the opaque pass
  // returns 0, the overlay 1.
  int RenderOpaqueGeometry(vtkViewport* viewport) override;
  int RenderOverlay(vtkViewport* viewport) override;
  // Nothing translucent (the base class would ask for a mapper).
  vtkTypeBool HasTranslucentPolygonalGeometry() override { return 0; }
  void ReleaseGraphicsResources(vtkWindow* window) override;

  vtkRUVOProfilingActor(const vtkRUVOProfilingActor&) = delete;
  void operator=(const vtkRUVOProfilingActor&) = delete;

protected:
  vtkRUVOProfilingActor();
  ~vtkRUVOProfilingActor() override;

  // Runs the profiling step for the viewport's renderer.
  void UpdateFromViewport(vtkViewport* viewport);

  vtkTextActor* TextActor;
  // Render time gathered since the last refresh (huge at first, so that the
  // first render refreshes).
  double AccumulatedTime;
  double RefreshInterval;
  char Text[128];
};

#endif
