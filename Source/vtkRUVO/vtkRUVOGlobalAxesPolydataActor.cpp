/*
 * Shows one of two surface models, read from disk, through a private vtkAssembly that does the
 * rendering and answers for modification time and actors. SetType has to come first: it locates
 * the file, copies the reader's output into Surface and wires Surface to a fresh SurfaceActor.
 * ApplyPoseMatrix then rewrites the points of Surface itself, so poses accumulate until the next
 * SetType reloads the model. The folder override is one value shared by the whole process.
 */
#include "vtkRUVOGlobalAxesPolydataActor.h"

#include <vtkActor.h>
#include <vtkAssembly.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkObjectFactory.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkPolyDataReader.h>
#include <vtkProperty.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

vtkObjectFactoryNewMacro(vtkRUVOGlobalAxesPolydataActor);

namespace {
// A function-local static is built on first use, so the override can be set or read even while
// other statics are being initialised.
std::string& HelperDataFolderOverride()
{
  static std::string folder;
  return folder;
}

// <program folder>/../share/quorvel/HelperData, the installed layout.
std::string DefaultHelperDataFolder()
{
  std::error_code error;
  // The error_code overload reports a failure through error instead of throwing, and the caller
  // then gets an empty folder.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) {
    return std::string();
  }
  // Two parent steps drop the program name and its folder: /opt/x/bin/prog gives
  // /opt/x/share/quorvel/HelperData.
  return (program.parent_path().parent_path() / "share" / "quorvel" / "HelperData").string();
}

// Path of the model file `name` in the helper data folder; empty when no
// regular file of that name is there.
std::string FindModel(const std::string& name)
{
  const std::string folder = vtkRUVOGlobalAxesPolydataActor::GetHelperDataFolder();
  // Without this test an empty folder would turn the path into the bare name, which would be
  // looked up in the working directory.
  if (folder.empty()) {
    return std::string();
  }
  const std::filesystem::path path = std::filesystem::path(folder) / name;
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) ? path.string() : std::string();
}
} // namespace

vtkRUVOGlobalAxesPolydataActor::vtkRUVOGlobalAxesPolydataActor()
  : Reader(vtkPolyDataReader::New())
  , Surface(vtkPolyData::New())
  , SurfaceActor(nullptr)
  , Assembly(vtkAssembly::New())
  , Type(-1)
  , FileName("UNDEFINED_ABSFileName")
{
}

vtkRUVOGlobalAxesPolydataActor::~vtkRUVOGlobalAxesPolydataActor()
{
  this->Reader->Delete();
  this->Surface->Delete();
  // Only SetType creates this actor. The assembly keeps its own reference to it until the assembly
  // is deleted below.
  if (this->SurfaceActor) {
    this->SurfaceActor->Delete();
  }
  this->Assembly->Delete();
}

void vtkRUVOGlobalAxesPolydataActor::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "Type: " << this->Type << "\n";
  os << indent << "FileName: " << this->FileName << "\n";
}

void vtkRUVOGlobalAxesPolydataActor::SetHelperDataFolder(const char* folder)
{
  // Null is mapped to an empty string because a std::string must not be assigned from a null
  // pointer.
  HelperDataFolderOverride() = folder ? folder : "";
}

std::string vtkRUVOGlobalAxesPolydataActor::GetHelperDataFolder()
{
  const std::string& folder = HelperDataFolderOverride();
  return folder.empty() ? DefaultHelperDataFolder() : folder;
}

std::string vtkRUVOGlobalAxesPolydataActor::GetABSFileName()
{
  const std::string path = FindModel(this->FileName);
  return path.empty() ? this->FileName + " NOT FOUND!" : path;
}

void vtkRUVOGlobalAxesPolydataActor::SetType(int type)
{
  // The number is stored even when no model matches it: SetType(7) after SetType(1) reports type 7
  // but loads 3dBody.vtk again.
  this->Type = type;
  if (type == Head) {
    this->FileName = "3dHead.vtk";
  } else if (type == Body) {
    this->FileName = "3dBody.vtk";
  }

  // A second call replaces the first model.
  if (this->SurfaceActor) {
    // The assembly lets go of its reference first, then Delete drops the one held here.
    this->Assembly->RemovePart(this->SurfaceActor);
    this->SurfaceActor->Delete();
    this->SurfaceActor = nullptr;
  }
  // Emptying Surface first means that a failed lookup below leaves an empty marker and not the
  // previous model.
  this->Surface->Initialize();

  const std::string path = FindModel(this->FileName);
  if (!path.empty()) {
    this->Reader->SetFileName(path.c_str());
    this->Reader->Update();
    // A deep copy keeps later poses out of the reader's output, which may be reused as it is when
    // the same file is chosen again.
    this->Surface->DeepCopy(this->Reader->GetOutput());
  } else {
    vtkErrorMacro("The orientation marker model " << this->FileName
                                                  << " is not in the helper data folder \""
                                                  << GetHelperDataFolder() << "\".");
  }

  // The actor takes its own reference to the mapper, so the mapper outlives this scope. The actor
  // is built even when no model was found, around an empty Surface.
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputData(this->Surface);
  this->SurfaceActor = vtkActor::New();
  this->SurfaceActor->SetMapper(mapper);
  // The new actor starts visible, so a marker hidden earlier shows again after SetType.
  this->SurfaceActor->VisibilityOn();
  this->SurfaceActor->GetProperty()->SetRepresentationToSurface();
  this->SurfaceActor->GetProperty()->SetColor(1, 1, 1);
  this->Assembly->AddPart(this->SurfaceActor);
  this->Modified();
}

void vtkRUVOGlobalAxesPolydataActor::ApplyPoseMatrix(vtkMatrix4x4* matrix)
{
  if (!matrix || !this->SurfaceActor) {
    return;
  }
  vtkNew<vtkTransform> transform;
  transform->SetMatrix(matrix);
  vtkNew<vtkTransformPolyDataFilter> filter;
  filter->SetInputData(this->Surface);
  filter->SetTransform(transform);
  filter->Update();
  // The result goes back into the same Surface object, so the mapper and holders of GetSurface()
  // stay connected. Moving by 10 along x twice takes a point from x = 0 to x = 20.
  this->Surface->DeepCopy(filter->GetOutput());
  this->Surface->Modified();
  vtkMapper* mapper = this->SurfaceActor->GetMapper();
  mapper->Update();
  mapper->Modified();
  // GetMTime answers with the assembly's time, which takes its parts into account, so this makes
  // the move visible to callers.
  this->SurfaceActor->Modified();
}

void vtkRUVOGlobalAxesPolydataActor::SetVisibility(vtkTypeBool visible)
{
  if (this->SurfaceActor) {
    this->SurfaceActor->SetVisibility(visible);
    this->Assembly->Modified();
  }
}

vtkTypeBool vtkRUVOGlobalAxesPolydataActor::GetVisibility()
{
  return this->SurfaceActor ? this->SurfaceActor->GetVisibility() : 0;
}

int vtkRUVOGlobalAxesPolydataActor::RenderOpaqueGeometry(vtkViewport* viewport)
{
  return this->Assembly->RenderOpaqueGeometry(viewport);
}

void vtkRUVOGlobalAxesPolydataActor::ReleaseGraphicsResources(vtkWindow* window)
{
  this->Assembly->ReleaseGraphicsResources(window);
}

double* vtkRUVOGlobalAxesPolydataActor::GetBounds()
{
  // Kept in this->Bounds too, which vtkProp3D::GetBounds(double[6]) copies.
  const double* bounds = this->Assembly->GetBounds();
  std::copy(bounds, bounds + 6, this->Bounds);
  return this->Bounds;
}

vtkMTimeType vtkRUVOGlobalAxesPolydataActor::GetMTime()
{
  return this->Assembly->GetMTime();
}

void vtkRUVOGlobalAxesPolydataActor::GetActors(vtkPropCollection* actors)
{
  this->Assembly->GetActors(actors);
}
