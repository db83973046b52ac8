/*
 * Assembles a lettered cube from VTK parts and keeps its letters and their outlines in step. The
 * constructor wires two paths into one assembly: each text source feeds its own letter actor, and
 * an append filter feeds an edge extractor whose lines form the outline actor. UpdateProps() joins
 * them, placing the letter actors and then copying the letters, moved by the actors' matrices,
 * into the append filter's inputs. It runs at the end of construction, on a change of scale and
 * before each opaque render. Bounds, modification time and graphics resources are those of the
 * assembly.
 */
#include "vtkRUVOAnnotatedCubeActor.h"

#include <vtkActor.h>
#include <vtkAppendPolyData.h>
#include <vtkAssembly.h>
#include <vtkCubeSource.h>
#include <vtkFeatureEdges.h>
#include <vtkNew.h>
#include <vtkObjectFactory.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkPropCollection.h>
#include <vtkProperty.h>
#include <vtkTransform.h>
#include <vtkTransformFilter.h>
#include <vtkVectorText.h>

#include <algorithm>
#include <cmath>

vtkObjectFactoryNewMacro(vtkRUVOAnnotatedCubeActor);

// The text pointers must start as null, because the string setters called below free the previous
// value. The closing UpdateProps() uses the sources, actors, append inputs and transform filter,
// so it has to come after all of them exist.
vtkRUVOAnnotatedCubeActor::vtkRUVOAnnotatedCubeActor()
  : XPlusFaceText(nullptr)
  , XMinusFaceText(nullptr)
  , YPlusFaceText(nullptr)
  , YMinusFaceText(nullptr)
  , ZPlusFaceText(nullptr)
  , ZMinusFaceText(nullptr)
  , FaceTextScale(0.5)
  , XFaceTextRotation(0.0)
  , YFaceTextRotation(0.0)
  , ZFaceTextRotation(0.0)
{
  this->Assembly = vtkAssembly::New();

  this->CubeSource = vtkCubeSource::New();
  this->CubeSource->SetBounds(-0.5, 0.5, -0.5, 0.5, -0.5, 0.5);
  this->CubeSource->SetCenter(0, 0, 0);
  // The mapper may go out of scope, as the actor holds its own reference.
  vtkNew<vtkPolyDataMapper> cubeMapper;
  cubeMapper->SetInputConnection(this->CubeSource->GetOutputPort());
  this->CubeActor = vtkActor::New();
  this->CubeActor->SetMapper(cubeMapper);
  this->Assembly->AddPart(this->CubeActor);
  vtkProperty* cube = this->CubeActor->GetProperty();
  cube->SetRepresentationToSurface();
  cube->SetColor(1, 1, 1);
  cube->SetLineWidth(1);

  this->SetXPlusFaceText("L");
  this->SetXMinusFaceText("R");
  this->SetYPlusFaceText("P");
  this->SetYMinusFaceText("A");
  this->SetZPlusFaceText("S");
  this->SetZMinusFaceText("I");

  vtkNew<vtkProperty> letters;
  letters->SetColor(1, 1, 1);
  // With no diffuse and full ambient light the letters keep their colour at any angle to the
  // lights. Culling back faces hides them from behind, which shows when the cube is drawn as
  // wires.
  letters->SetDiffuse(0);
  letters->SetAmbient(1);
  letters->BackfaceCullingOn();
  for (int i = 0; i < 6; ++i) {
    this->FaceTextSources[i] = vtkVectorText::New();
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->SetInputConnection(this->FaceTextSources[i]->GetOutputPort());
    this->FaceTextActors[i] = vtkActor::New();
    this->FaceTextActors[i]->SetMapper(mapper);
    // A deep copy gives each letter its own property, so changing one through GetFaceTextActor()
    // leaves the others as they are.
    this->FaceTextActors[i]->GetProperty()->DeepCopy(letters);
    this->Assembly->AddPart(this->FaceTextActors[i]);
  }

  this->AppendTextEdges = vtkAppendPolyData::New();
  // Setting inputs by number requires user-managed inputs and a count set beforehand. The empty
  // data sets are placeholders that stay connected; UpdateProps() refills them in place.
  this->AppendTextEdges->UserManagedInputsOn();
  this->AppendTextEdges->SetNumberOfInputs(6);
  for (int i = 0; i < 6; ++i) {
    vtkNew<vtkPolyData> empty;
    this->AppendTextEdges->SetInputDataByNumber(i, empty);
  }
  this->ExtractTextEdges = vtkFeatureEdges::New();
  // The letters are filled flat polygons, so their boundary edges are the outlines. Colouring is
  // off so that the lines take the actor's colour instead of scalars by edge type.
  this->ExtractTextEdges->BoundaryEdgesOn();
  this->ExtractTextEdges->ColoringOff();
  this->ExtractTextEdges->SetInputConnection(this->AppendTextEdges->GetOutputPort());
  vtkNew<vtkPolyDataMapper> edgesMapper;
  edgesMapper->SetInputConnection(this->ExtractTextEdges->GetOutputPort());
  this->TextEdgesActor = vtkActor::New();
  this->TextEdgesActor->SetMapper(edgesMapper);
  vtkProperty* edges = this->TextEdgesActor->GetProperty();
  edges->SetRepresentationToWireframe();
  edges->SetColor(1, 0.5, 0);
  edges->SetDiffuse(0);
  edges->SetAmbient(1);
  edges->SetLineWidth(1);
  this->Assembly->AddPart(this->TextEdgesActor);

  this->TransformFilter = vtkTransformFilter::New();
  this->Transform = vtkTransform::New();
  this->TransformFilter->SetTransform(this->Transform);

  this->UpdateProps();
}

vtkRUVOAnnotatedCubeActor::~vtkRUVOAnnotatedCubeActor()
{
  // Setting null frees each string. The Delete() calls drop this object's own references, and the
  // assembly gives up its hold on the parts when it goes.
  this->SetXPlusFaceText(nullptr);
  this->SetXMinusFaceText(nullptr);
  this->SetYPlusFaceText(nullptr);
  this->SetYMinusFaceText(nullptr);
  this->SetZPlusFaceText(nullptr);
  this->SetZMinusFaceText(nullptr);
  this->Assembly->Delete();
  this->CubeSource->Delete();
  this->CubeActor->Delete();
  for (int i = 0; i < 6; ++i) {
    this->FaceTextSources[i]->Delete();
    this->FaceTextActors[i]->Delete();
  }
  this->AppendTextEdges->Delete();
  this->ExtractTextEdges->Delete();
  this->TextEdgesActor->Delete();
  this->TransformFilter->Delete();
  this->Transform->Delete();
}

void vtkRUVOAnnotatedCubeActor::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  // Streaming a null char pointer is undefined, and a cleared text is null.
  auto text = [](const char* t) { return t ? t : "(none)"; };
  os << indent << "XPlusFaceText: " << text(this->XPlusFaceText) << "\n";
  os << indent << "XMinusFaceText: " << text(this->XMinusFaceText) << "\n";
  os << indent << "YPlusFaceText: " << text(this->YPlusFaceText) << "\n";
  os << indent << "YMinusFaceText: " << text(this->YMinusFaceText) << "\n";
  os << indent << "ZPlusFaceText: " << text(this->ZPlusFaceText) << "\n";
  os << indent << "ZMinusFaceText: " << text(this->ZMinusFaceText) << "\n";
  os << indent << "FaceTextScale: " << this->FaceTextScale << "\n";
  os << indent << "XFaceTextRotation: " << this->XFaceTextRotation << "\n";
  os << indent << "YFaceTextRotation: " << this->YFaceTextRotation << "\n";
  os << indent << "ZFaceTextRotation: " << this->ZFaceTextRotation << "\n";
}

void vtkRUVOAnnotatedCubeActor::SetFaceTextScale(double scale)
{
  // An unchanged scale skips the layout, which updates six text sources and transforms six
  // letters.
  if (this->FaceTextScale == scale) {
    return;
  }
  this->FaceTextScale = scale;
  this->UpdateProps();
}

vtkProperty* vtkRUVOAnnotatedCubeActor::GetCubeProperty()
{
  return this->CubeActor->GetProperty();
}

vtkProperty* vtkRUVOAnnotatedCubeActor::GetTextEdgesProperty()
{
  return this->TextEdgesActor->GetProperty();
}

vtkActor* vtkRUVOAnnotatedCubeActor::GetFaceTextActor(int face)
{
  // A face outside 0..5 gives null.
  return face >= 0 && face < 6 ? this->FaceTextActors[face] : nullptr;
}

// Runs in two passes over the faces: the first places and rotates the letter actors, the second
// reads their finished matrices. The passes cannot be merged, since the rotation of an even face
// is set only when the odd face after it is reached.
void vtkRUVOAnnotatedCubeActor::UpdateProps()
{
  // Faces are ordered in pairs by axis, so i / 2 is the axis and an odd i its minus side.
  const char* texts[6] = { this->XPlusFaceText,  this->XMinusFaceText, this->YPlusFaceText,
                           this->YMinusFaceText, this->ZPlusFaceText,  this->ZMinusFaceText };
  for (int i = 0; i < 6; ++i) {
    // A cleared text shows no letter.
    this->FaceTextSources[i]->SetText(texts[i] ? texts[i] : "");
  }

  // Letters sit on a surface cube just outside it, on a wire cube on it.
  const double d = this->CubeActor->GetProperty()->GetRepresentation() == VTK_SURFACE ? 0.501 : 0.5;
  const double s = this->FaceTextScale;
  const double rotations[3] = { this->XFaceTextRotation,
                                this->YFaceTextRotation,
                                this->ZFaceTextRotation };

  for (int i = 0; i < 6; ++i) {
    // The source must run first, or the bounds would be those of the previous text.
    this->FaceTextSources[i]->Update();
    const double* b = this->FaceTextSources[i]->GetOutput()->GetBounds();
    const double cx = (b[0] + b[1]) / 2;
    const double cy = (b[2] + b[3]) / 2;
    vtkActor* actor = this->FaceTextActors[i];
    actor->SetScale(s, s, s);
    // Each case turns the letter from its own xy plane onto a face and shifts it so that its
    // centre meets the face's centre. On face 3, with s = 0.5, cx = 0.4, cy = 0.5 and d = 0.501,
    // the position is (-0.2, -0.501, -0.25): the turned, scaled centre (0.2, 0, 0.25) lands on (0,
    // -0.501, 0).
    switch (i) {
      case 0:
        actor->SetPosition(d, -s * std::abs(cx), -s * std::abs(cy));
        actor->SetOrientation(90, 0, 90);
        break;
      case 1:
        actor->SetPosition(-d, s * std::abs(cx), -s * std::abs(cy));
        actor->SetOrientation(90, 0, -90);
        break;
      case 2:
        actor->SetPosition(s * cx, d, -s * cy);
        actor->SetOrientation(90, 0, 180);
        break;
      case 3:
        actor->SetPosition(-s * cx, -d, -s * cy);
        actor->SetOrientation(90, 0, 0);
        break;
      case 4:
        actor->SetPosition(-s * cy, s * cx, d);
        actor->SetOrientation(0, 0, -90);
        break;
      default:
        actor->SetPosition(-s * cy, -s * cx, -d);
        actor->SetOrientation(180, 0, 90);
        break;
    }
    // Both letters of an axis placed: the axis's extra rotation.
    const int axis = i / 2;
    if (i % 2 == 1 && rotations[axis] != 0.0) {
      vtkNew<vtkTransform> rotation;
      // The comparisons become 0 or 1 and form the unit vector of the axis. A user transform
      // applies after the actor's own placement, so the pair turns about the cube's axis and not
      // about each letter's origin.
      rotation->RotateWXYZ(rotations[axis], axis == 0, axis == 1, axis == 2);
      this->FaceTextActors[i - 1]->SetUserTransform(rotation);
      this->FaceTextActors[i]->SetUserTransform(rotation);
    }
  }

  // The letters in cube coordinates feed the outline extraction.
  for (int i = 0; i < 6; ++i) {
    vtkActor* actor = this->FaceTextActors[i];
    // Brings the matrix up to date with position, orientation, scale and user transform before it
    // is read.
    actor->ComputeMatrix();
    this->TransformFilter->SetInputConnection(this->FaceTextSources[i]->GetOutputPort());
    this->Transform->SetMatrix(actor->GetMatrix());
    this->TransformFilter->Update();
    vtkPolyData* letter = this->AppendTextEdges->GetInput(i);
    // One filter serves all six letters, so its result is taken over before the next pass.
    // Modified() then makes the append and edge filters run again.
    letter->CopyStructure(vtkPolyData::SafeDownCast(this->TransformFilter->GetOutput()));
    letter->Modified();
  }
}

int vtkRUVOAnnotatedCubeActor::RenderOpaqueGeometry(vtkViewport* viewport)
{
  // Must come first, so that the assembly draws the current texts, rotations and cube
  // representation.
  this->UpdateProps();
  return this->Assembly->RenderOpaqueGeometry(viewport);
}

void vtkRUVOAnnotatedCubeActor::ReleaseGraphicsResources(vtkWindow* window)
{
  this->Assembly->ReleaseGraphicsResources(window);
}

double* vtkRUVOAnnotatedCubeActor::GetBounds()
{
  // Kept in this->Bounds too, which vtkProp3D::GetBounds(double[6]) copies.
  const double* bounds = this->Assembly->GetBounds();
  std::copy(bounds, bounds + 6, this->Bounds);
  return this->Bounds;
}

vtkMTimeType vtkRUVOAnnotatedCubeActor::GetMTime()
{
  // The text and rotation setters stamp this object, whose own time is not part of this result.
  return this->Assembly->GetMTime();
}

void vtkRUVOAnnotatedCubeActor::GetActors(vtkPropCollection* actors)
{
  this->Assembly->GetActors(actors);
}

void vtkRUVOAnnotatedCubeActor::ShallowCopy(vtkProp* prop)
{
  // A prop of another type yields null and gets only the base class copy. The scale is set after
  // the texts, because a changed scale lays the letters out at once.
  if (auto* other = vtkRUVOAnnotatedCubeActor::SafeDownCast(prop)) {
    this->SetXPlusFaceText(other->GetXPlusFaceText());
    this->SetXMinusFaceText(other->GetXMinusFaceText());
    this->SetYPlusFaceText(other->GetYPlusFaceText());
    this->SetYMinusFaceText(other->GetYMinusFaceText());
    this->SetZPlusFaceText(other->GetZPlusFaceText());
    this->SetZMinusFaceText(other->GetZMinusFaceText());
    this->SetFaceTextScale(other->GetFaceTextScale());
  }
  this->Superclass::ShallowCopy(prop);
}
