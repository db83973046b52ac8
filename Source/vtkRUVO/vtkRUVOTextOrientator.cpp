/*
 * Draws four letters at the sides of a view, each through its own chain of text source, 2D mapper
 * and actor. The setters change only the sources; the mappers pull the new output through the
 * pipeline connection when they draw. Each render pass first recomputes the positions from the
 * viewport size and then draws the letters whose actors are visible. The three arrays run in
 * parallel, with one index standing for the same side in all of them.
 */
#include "vtkRUVOTextOrientator.h"

#include <vtkCoordinate.h>
#include <vtkObjectFactory.h>
#include <vtkPolyDataMapper2D.h>
#include <vtkTextSource.h>
#include <vtkViewport.h>

vtkObjectFactoryNewMacro(vtkRUVOTextOrientator);

vtkRUVOTextOrientator::vtkRUVOTextOrientator()
  : LetterSize(10)
{
  for (int i = 0; i < LetterCount; ++i) {
    vtkTextSource* source = vtkTextSource::New();
    source->SetText("");
    // Without backing the source would draw the letter alone and the background colour would not
    // show.
    source->BackingOn();
    source->SetForegroundColor(1, 1, 1);
    source->SetBackgroundColor(0, 0, 0);
    source->Update();
    vtkPolyDataMapper2D* mapper = vtkPolyDataMapper2D::New();
    mapper->SetInputConnection(source->GetOutputPort());
    vtkActor2D* actor = vtkActor2D::New();
    actor->SetMapper(mapper);
    this->LetterSources[i] = source;
    this->LetterMappers[i] = mapper;
    this->LetterActors[i] = actor;
  }
}

vtkRUVOTextOrientator::~vtkRUVOTextOrientator()
{
  for (int i = 0; i < LetterCount; ++i) {
    // Each Delete drops the reference from New(); the mapper and actor hold references of their
    // own to what they use, so the order is not critical.
    this->LetterActors[i]->Delete();
    this->LetterMappers[i]->Delete();
    this->LetterSources[i]->Delete();
  }
}

void vtkRUVOTextOrientator::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  // The order must match the enum Left, Bottom, Right, Top, because the same index selects the
  // source.
  static const char* const names[LetterCount] = { "Left", "Bottom", "Right", "Top" };
  for (int i = 0; i < LetterCount; ++i) {
    const char* text = this->LetterSources[i]->GetText();
    os << indent << names[i] << "Text: " << (text ? text : "(none)") << "\n";
  }
}

void vtkRUVOTextOrientator::SetTextUp(const char* text)
{
  this->LetterSources[Top]->SetText(text);
}

void vtkRUVOTextOrientator::SetTextDown(const char* text)
{
  this->LetterSources[Bottom]->SetText(text);
}

void vtkRUVOTextOrientator::SetTextLeft(const char* text)
{
  this->LetterSources[Left]->SetText(text);
}

void vtkRUVOTextOrientator::SetTextRight(const char* text)
{
  this->LetterSources[Right]->SetText(text);
}

void vtkRUVOTextOrientator::SetTextColor(double r, double g, double b)
{
  for (vtkTextSource* source : this->LetterSources) {
    source->SetForegroundColor(r, g, b);
    source->Update();
  }
}

void vtkRUVOTextOrientator::SetBackgroundColor(double r, double g, double b)
{
  for (vtkTextSource* source : this->LetterSources) {
    source->SetBackgroundColor(r, g, b);
    source->Update();
  }
}

vtkActor2D* vtkRUVOTextOrientator::GetLetterActor(int index)
{
  // The orientator keeps its ownership of the returned actor. Hiding that actor hides one letter,
  // since both render passes test its visibility.
  return index >= 0 && index < LetterCount ? this->LetterActors[index] : nullptr;
}

void vtkRUVOTextOrientator::ComputeLayout(int width, int height, int positions[8])
{
  // Integer arithmetic throughout (1.5 c is c + c / 2).
  const int c = 10;
  // For 200 x 100 pixels the results are left (2, 45), bottom (98, 2), right (185, 45) and top
  // (98, 80); c / 4 truncates to 2.
  positions[0] = c / 4;
  positions[1] = height / 2 - c / 2;
  positions[2] = width / 2 - c / 4;
  positions[3] = c / 4;
  positions[4] = width - (c + c / 2);
  positions[5] = height / 2 - c / 2;
  positions[6] = width / 2 - c / 4;
  positions[7] = height - 2 * c;
}

void vtkRUVOTextOrientator::LayoutLetters(vtkViewport* viewport)
{
  const int* size = viewport->GetSize();
  int positions[8];
  ComputeLayout(size[0], size[1], positions);
  for (int i = 0; i < LetterCount; ++i) {
    // The layout is in pixels, so the position has to be read as display coordinates.
    this->LetterActors[i]->GetPositionCoordinate()->SetCoordinateSystemToDisplay();
    this->LetterActors[i]->SetPosition(positions[2 * i], positions[2 * i + 1]);
  }
}

int vtkRUVOTextOrientator::RenderOpaqueGeometry(vtkViewport* viewport)
{
  // Has to come before the drawing loop, or the letters would appear where the previous viewport
  // size put them.
  this->LayoutLetters(viewport);
  this->Modified();
  for (vtkActor2D* actor : this->LetterActors) {
    if (actor->GetVisibility()) {
      actor->RenderOpaqueGeometry(viewport);
    }
  }
  return 0;
}

int vtkRUVOTextOrientator::RenderOverlay(vtkViewport* viewport)
{
  this->LayoutLetters(viewport);
  this->Modified();
  for (vtkActor2D* actor : this->LetterActors) {
    if (actor->GetVisibility()) {
      actor->RenderOverlay(viewport);
    }
  }
  return 1;
}

void vtkRUVOTextOrientator::ReleaseGraphicsResources(vtkWindow* window)
{
  for (vtkActor2D* actor : this->LetterActors) {
    actor->ReleaseGraphicsResources(window);
  }
  this->Superclass::ReleaseGraphicsResources(window);
}
