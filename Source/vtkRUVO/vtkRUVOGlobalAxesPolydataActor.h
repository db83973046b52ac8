#ifndef vtkRUVOGlobalAxesPolydataActor_h
#define vtkRUVOGlobalAxesPolydataActor_h

#include "vtkProp3D.h"

#include <string>

class vtkActor;
class vtkAssembly;
class vtkMatrix4x4;
class vtkPolyData;
class vtkPolyDataMapper;
class vtkPolyDataReader;
class vtkPropCollection;

// An orientation marker made of a surface model of a human head or body
// ("3dHead.vtk", "3dBody.vtk", legacy VTK poly data), read from the helper
// data folder of the installation: <prefix>/share/quorvel/HelperData, found
// from the running program's location (<prefix>/bin/...), unless a folder
// was set with SetHelperDataFolder. A model that is missing is reported as
// a VTK error and leaves the marker empty. The marker owns its reader, its
// copy of the model, the surface actor and the assembly that draws it.
class vtkRUVOGlobalAxesPolydataActor : public vtkProp3D
{
public:
  static vtkRUVOGlobalAxesPolydataActor* New();
  vtkTypeMacro(vtkRUVOGlobalAxesPolydataActor, vtkProp3D);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  enum ModelType
  {
    Head = 0,
    Body = 1
  };
  // Chooses the model (0 head, 1 body; other values keep the file name)
  // and loads it into a new surface actor, replacing an earlier one.
  void SetType(int type);
  int GetType() { return this->Type; }
  // Bare name of the model file ("UNDEFINED_ABSFileName" before SetType).
  const char* GetFileName() { return this->FileName.c_str(); }
  // Path of the model file in the helper data folder, or the bare name
  // followed by " NOT FOUND!" when no regular file is there.
  std::string GetABSFileName();

  // The folder that holds the models: the one set here, or by default
  // <program folder>/../share/quorvel/HelperData. An empty or null folder
  // brings the default back.
  static void SetHelperDataFolder(const char* folder);
  static std::string GetHelperDataFolder();

  // Moves the model by `matrix`, on top of earlier moves.
  void ApplyPoseMatrix(vtkMatrix4x4* matrix);
  // The model after loading and moves (empty when none was read).
  vtkPolyData* GetSurface() { return this->Surface; }

  // The surface actor's visibility (0, and unchanged, before SetType).
  void SetVisibility(vtkTypeBool visible) override;
  vtkTypeBool GetVisibility() override;

  // The assembly's rendering, resources, bounds, time and actors.
  int RenderOpaqueGeometry(vtkViewport* viewport) override;
  void ReleaseGraphicsResources(vtkWindow* window) override;
  double* GetBounds() override;
  using vtkProp3D::GetBounds;
  vtkMTimeType GetMTime() override;
  void GetActors(vtkPropCollection* actors) override;

  vtkRUVOGlobalAxesPolydataActor(const vtkRUVOGlobalAxesPolydataActor&) = delete;
  void operator=(const vtkRUVOGlobalAxesPolydataActor&) = delete;

protected:
  vtkRUVOGlobalAxesPolydataActor();
  ~vtkRUVOGlobalAxesPolydataActor() override;

  vtkPolyDataReader* Reader;
  vtkPolyData* Surface;
  vtkActor* SurfaceActor;
  vtkAssembly* Assembly;
  int Type;
  std::string FileName;
};

#endif
