#ifndef vtkRUVOAnnotatedCubeActor_h
#define vtkRUVOAnnotatedCubeActor_h

#include "vtkProp3D.h"

class vtkActor;
class vtkAppendPolyData;
class vtkAssembly;
class vtkCubeSource;
class vtkFeatureEdges;
class vtkPropCollection;
class vtkProperty;
class vtkTransform;
class vtkTransformFilter;
class vtkVectorText;

// An orientation marker: a unit cube centred at the origin with a letter
// on each face ("L", "R", "P", "A", "S", "I" on +X, -X, +Y, -Y, +Z, -Z by
// default), drawn flat just outside the face, with the letters' outlines
// traced in orange. The letters are laid out again on every opaque render,
// so text, rotation and representation changes show at the next render.
// Everything is drawn by one assembly; the actor owns all its parts.
class vtkRUVOAnnotatedCubeActor : public vtkProp3D
{
public:
  static vtkRUVOAnnotatedCubeActor* New();
  vtkTypeMacro(vtkRUVOAnnotatedCubeActor, vtkProp3D);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // Scale of the letters; a new value lays them out at once.
  void SetFaceTextScale(double scale);
  virtual double GetFaceTextScale() { return this->FaceTextScale; }

  // The face letters (copied; null clears).
  vtkSetStringMacro(XPlusFaceText);
  vtkGetStringMacro(XPlusFaceText);
  vtkSetStringMacro(XMinusFaceText);
  vtkGetStringMacro(XMinusFaceText);
  vtkSetStringMacro(YPlusFaceText);
  vtkGetStringMacro(YPlusFaceText);
  vtkSetStringMacro(YMinusFaceText);
  vtkGetStringMacro(YMinusFaceText);
  vtkSetStringMacro(ZPlusFaceText);
  vtkGetStringMacro(ZPlusFaceText);
  vtkSetStringMacro(ZMinusFaceText);
  vtkGetStringMacro(ZMinusFaceText);

  // Extra rotation in degrees of the two letters of each axis about it;
  // applied while non-zero.
  vtkSetMacro(XFaceTextRotation, double);
  vtkGetMacro(XFaceTextRotation, double);
  vtkSetMacro(YFaceTextRotation, double);
  vtkGetMacro(YFaceTextRotation, double);
  vtkSetMacro(ZFaceTextRotation, double);
  vtkGetMacro(ZFaceTextRotation, double);

  // Properties of the cube and of the letters' outlines.
  vtkProperty* GetCubeProperty();
  vtkProperty* GetTextEdgesProperty();
  // The letter actor of face 0..5 (+X, -X, +Y, -Y, +Z, -Z).
  vtkActor* GetFaceTextActor(int face);

  // Lays the letters out for the current texts, scale and rotations.
  void UpdateProps();

  // Lays out, then renders the assembly.
  int RenderOpaqueGeometry(vtkViewport* viewport) override;
  // The assembly's resources, bounds, time and actors.
  void ReleaseGraphicsResources(vtkWindow* window) override;
  double* GetBounds() override;
  using vtkProp3D::GetBounds;
  vtkMTimeType GetMTime() override;
  void GetActors(vtkPropCollection* actors) override;
  // Takes another cube's texts and scale (not its rotations).
  void ShallowCopy(vtkProp* prop) override;

  vtkRUVOAnnotatedCubeActor(const vtkRUVOAnnotatedCubeActor&) = delete;
  void operator=(const vtkRUVOAnnotatedCubeActor&) = delete;

protected:
  vtkRUVOAnnotatedCubeActor();
  ~vtkRUVOAnnotatedCubeActor() override;

  vtkCubeSource* CubeSource;
  vtkActor* CubeActor;
  vtkAppendPolyData* AppendTextEdges;
  vtkFeatureEdges* ExtractTextEdges;
  vtkActor* TextEdgesActor;

  char* XPlusFaceText;
  char* XMinusFaceText;
  char* YPlusFaceText;
  char* YMinusFaceText;
  char* ZPlusFaceText;
  char* ZMinusFaceText;

  double FaceTextScale;
  double XFaceTextRotation;
  double YFaceTextRotation;
  double ZFaceTextRotation;

  vtkVectorText* FaceTextSources[6];
  vtkActor* FaceTextActors[6];
  vtkTransformFilter* TransformFilter;
  vtkTransform* Transform;
  vtkAssembly* Assembly;
};

#endif
