/*
 * Projects a coordinate's value with a private camera and renderer, not with those of the
 * viewport. Each conversion copies the view camera's settings, refits the copy to a fixed cube and
 * then projects, so the result follows the view's rotation but not its pan or zoom.
 */
#include "vtkRUVOGlobalAxisCoordinate.h"

#include <vtkCamera.h>
#include <vtkObjectFactory.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkViewport.h>

vtkObjectFactoryNewMacro(vtkRUVOGlobalAxisCoordinate);

vtkRUVOGlobalAxisCoordinate::vtkRUVOGlobalAxisCoordinate()
  : RenderWindow(vtkRenderWindow::New())
  , Renderer(vtkRenderer::New())
  , Camera(vtkCamera::New())
{
  // This mode makes vtkCoordinate call GetComputedUserDefinedValue for its conversions.
  this->SetCoordinateSystem(VTK_USERDEFINED);
  this->Renderer->SetActiveCamera(this->Camera);
  this->RenderWindow->AddRenderer(this->Renderer);
  this->RenderWindow->SetSize(40, 40);
}

vtkRUVOGlobalAxisCoordinate::~vtkRUVOGlobalAxisCoordinate()
{
  this->Camera->Delete();
  this->RenderWindow->RemoveRenderer(this->Renderer);
  this->Renderer->Delete();
  this->RenderWindow->Delete();
}

void vtkRUVOGlobalAxisCoordinate::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "Frame: 40 x 40 pixels\n";
}

double* vtkRUVOGlobalAxisCoordinate::GetComputedUserDefinedValue(vtkViewport* viewport)
{
  vtkRenderer* view = vtkRenderer::SafeDownCast(viewport);
  vtkCamera* camera = view ? view->GetActiveCamera() : nullptr;
  // Without an active camera the last copied settings stay in use.
  if (camera) {
    this->Camera->SetViewAngle(camera->GetViewAngle());
    this->Camera->SetPosition(camera->GetPosition());
    this->Camera->SetFocalPoint(camera->GetFocalPoint());
    this->Camera->SetViewUp(camera->GetViewUp());
    this->Camera->SetParallelProjection(camera->GetParallelProjection());
    this->Camera->SetParallelScale(camera->GetParallelScale());
  }
  // This must follow the copy: it replaces the position, focal point and parallel scale but keeps
  // the viewing direction and view angle.
  this->Renderer->ResetCamera(-0.5, 0.5, -0.5, 0.5, -0.5, 0.5);
  this->Renderer->SetWorldPoint(this->Value[0], this->Value[1], this->Value[2], 1.0);
  this->Renderer->WorldToView();
  this->Renderer->ViewToDisplay();
  this->Renderer->GetDisplayPoint(this->ComputedUserDefinedValue);
  return this->ComputedUserDefinedValue;
}
