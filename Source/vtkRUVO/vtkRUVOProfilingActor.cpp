/*
 * Draws a frame-rate text over a view by wrapping a text actor. Each render pass reads the
 * renderer's last render time, runs one profiling step that moves the text and perhaps rewrites
 * it, and then passes the draw call on to the text actor. The gathered render time persists
 * between passes and decides when the text is due.
 */
#include "vtkRUVOProfilingActor.h"

#include <vtkAutoInit.h>
#include <vtkObjectFactory.h>
#include <vtkRenderer.h>
#include <vtkTextActor.h>
#include <vtkViewport.h>

#include <cstdio>

// The frame-rate text needs the text renderer.
VTK_MODULE_INIT(vtkRenderingFreeType);

vtkObjectFactoryNewMacro(vtkRUVOProfilingActor);

vtkRUVOProfilingActor::vtkRUVOProfilingActor()
  : TextActor(vtkTextActor::New())
  , AccumulatedTime(1e299)
  , RefreshInterval(0.5)
  , Text{}
{
}

vtkRUVOProfilingActor::~vtkRUVOProfilingActor()
{
  // Drops the reference that New() gave in the constructor.
  this->TextActor->Delete();
}

void vtkRUVOProfilingActor::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "AccumulatedTime: " << this->AccumulatedTime << "\n";
  os << indent << "RefreshInterval: " << this->RefreshInterval << "\n";
  os << indent << "Text: " << this->Text << "\n";
}

void vtkRUVOProfilingActor::UpdateProfiling(double seconds, int height)
{
  this->AccumulatedTime += seconds;
  // Placed before the early return, so the text follows a resized viewport even when its wording
  // stays.
  this->TextActor->SetPosition(10, height - 40);
  this->TextActor->Modified();
  // A zero time counts as faster than 120 frames per second.
  if (this->AccumulatedTime < this->RefreshInterval || seconds <= 0.0 || 1.0 / seconds > 120.0) {
    // The gathered time is kept here, so the next render that is slow enough refreshes at once.
    return;
  }
  // With renders of 0.2 s the sum runs 0.2, 0.4, 0.6, so every third one refreshes, showing 5.0
  // fps and 0.200 s.
  this->AccumulatedTime = 0;
  std::snprintf(
    this->Text, sizeof(this->Text), "fps: %.1f \nrender time: %.3f s", 1.0 / seconds, seconds);
  this->TextActor->SetInput(this->Text);
}

void vtkRUVOProfilingActor::UpdateFromViewport(vtkViewport* viewport)
{
  vtkRenderer* renderer = vtkRenderer::SafeDownCast(viewport);
  // A viewport that is not a renderer yields 0, which places the text but never refreshes it.
  const double seconds = renderer ? renderer->GetLastRenderTimeInSeconds() : 0.0;
  this->UpdateProfiling(seconds, viewport->GetSize()[1]);
  this->Modified();
}

int vtkRUVOProfilingActor::RenderOpaqueGeometry(vtkViewport* viewport)
{
  this->UpdateFromViewport(viewport);
  this->TextActor->RenderOpaqueGeometry(viewport);
  return 0;
}

int vtkRUVOProfilingActor::RenderOverlay(vtkViewport* viewport)
{
  this->UpdateFromViewport(viewport);
  this->TextActor->RenderOverlay(viewport);
  return 1;
}

void vtkRUVOProfilingActor::ReleaseGraphicsResources(vtkWindow* window)
{
  this->TextActor->ReleaseGraphicsResources(window);
  this->Superclass::ReleaseGraphicsResources(window);
}
