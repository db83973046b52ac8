/*
 * Colours a linked surface by its distance to a linked volume, or by the volume's value at each
 * point. An update enters through InternalPreUpdate, where UpdateMaps gives the surface normals,
 * lets the distance filter probe the volume and copies surface and values into m_Result. The data
 * pipe takes m_Result as its input, so a mapping rewrites that one object in place instead of
 * replacing it. FollowSourceLink keeps the reference on the volume in step with its link. A
 * mapping that cannot finish leaves m_Result with its earlier content.
 */
#include "ruvoVMEMaps.h"

#include "qxaMaterial.h"
#include "ruvoDataPipeCustom.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoLog.h"
#include "ruvoLutPresets.h"
#include "ruvoMatrix.h"
#include "ruvoStorageElement.h"
#include "ruvoTransform.h"
#include "ruvoVMEOutputSurface.h"
#include "ruvoVMESurface.h"
#include "ruvoVMEVolume.h"
#include "vtkRUVODistanceFilter.h"

#include <vtkDataArray.h>
#include <vtkFloatArray.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataNormals.h>

#include <wx/intl.h>

namespace {

const char* const kMaterialName = "MaterialAttributes";
const char* const kArrayName = "Distance_density";

} // namespace

ruvoVMEMaps::ruvoVMEMaps()
{
  m_Transform = ruvoTransform::New();
  m_Transform->Register(this);
  m_Normals = vtkPolyDataNormals::New();
  m_DistanceFilter = vtkRUVODistanceFilter::New();
  m_Result = vtkPolyData::New();

  ruvoVMEOutputSurface* output = ruvoVMEOutputSurface::New();
  output->SetTransform(m_Transform);
  SetOutput(output);
  SetDependsOnLinkedNode(true);

  // The local reference spans the set-up and is dropped once the node has been given the pipe, so
  // the constructor keeps none of its own.
  ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::New();
  pipe->Register(this);
  pipe->DependOnAbsPoseOn();
  pipe->Modified();
  pipe->SetInput(m_Result);
  SetDataPipe(pipe);
  pipe->UnRegister(this);

  GetMaterial()->m_MaterialType = qxaMaterial::MATERIAL_LOOKUP_TABLE;
}

ruvoVMEMaps::~ruvoVMEMaps()
{
  // The panel goes first: its widgets are bound to this node's members.
  DeleteGui();
  if (m_SourceVolume != nullptr) {
    m_SourceVolume->UnRegister(this);
    m_SourceVolume = nullptr;
  }
  m_Normals->Delete();
  m_DistanceFilter->Delete();
  m_Transform->UnRegister(this);
  m_Transform = nullptr;
  SetOutput(nullptr);
  m_Result->Delete();
  m_Result = nullptr;
}

const char* const* ruvoVMEMaps::GetIcon()
{
  return ruvoVMESurface::GetIcon();
}

qxaMaterial* ruvoVMEMaps::GetMaterial()
{
  // The look-up by name makes creation happen once per node. The material type is not set here;
  // the constructor and DeepCopy set it after this call.
  qxaMaterial* material = qxaMaterial::SafeDownCast(GetAttribute(kMaterialName));
  if (material == nullptr) {
    material = qxaMaterial::New();
    SetAttribute(kMaterialName, material);
    ruvoLutPreset(0, material->m_ColorLut);
    material->UpdateFromTables();
    material->UpdateProp();
  }
  return material;
}

void ruvoVMEMaps::SetDensityDistance(int densityDistance)
{
  // A refused value leaves both the choice and the modification time untouched. The panel's radio
  // writes the member directly and does not pass through this check.
  if (densityDistance != 0 && densityDistance != 1) {
    return;
  }
  m_DensityDistance = densityDistance;
  Modified();
}

bool ruvoVMEMaps::FollowSourceLink()
{
  ruvoVME* linked = GetLink("SourceVME");
  ruvoVME* volume = ruvoVMEVolume::SafeDownCast(linked);
  if (linked != nullptr && volume == nullptr) {
    // Only a volume can be the source.
    SetLink("SourceVME", nullptr);
  }
  // Compared first so that repeated calls with the same volume neither pile up references nor mark
  // the node modified. UpdateMaps gets here only with a mapped surface in hand; until then
  // m_SourceVolume keeps its former value.
  if (volume != m_SourceVolume) {
    if (volume != nullptr) {
      volume->Register(this);
    }
    if (m_SourceVolume != nullptr) {
      m_SourceVolume->UnRegister(this);
    }
    m_SourceVolume = volume;
    Modified();
  }
  if (m_Gui != nullptr) {
    m_Gui->Enable(ID_DENSITY_DISTANCE, m_SourceVolume != nullptr);
  }
  return m_SourceVolume != nullptr;
}

void ruvoVMEMaps::UpdateMaps()
{
  ruvoVME* mapped = GetLink("MappedVME");
  if (mapped == nullptr || mapped->GetOutput() == nullptr) {
    return;
  }
  mapped->GetOutput()->Update();
  vtkPolyData* surface = vtkPolyData::SafeDownCast(mapped->GetOutput()->GetVTKData());
  if (surface == nullptr) {
    return;
  }
  m_Normals->SetInputData(surface);
  m_Normals->ComputePointNormalsOn();
  // Splitting would duplicate points along sharp edges, and the values could then no longer be
  // matched one to one with the points of the surface.
  m_Normals->SplittingOff();
  m_Normals->Update();

  if (!FollowSourceLink() || m_SourceVolume->GetOutput() == nullptr) {
    return;
  }
  m_DistanceFilter->SetFilterMode(m_DensityDistance == 0
                                    ? vtkRUVODistanceFilter::DISTANCE_FILTER_MODE
                                    : vtkRUVODistanceFilter::DENSITY_FILTER_MODE);
  m_SourceVolume->GetOutput()->Update();
  vtkDataSet* volume = m_SourceVolume->GetOutput()->GetVTKData();
  if (volume == nullptr) {
    return;
  }
  m_DistanceFilter->SetDistanceMode(vtkRUVODistanceFilter::DISTANCE_MODE_SCALAR);
  m_DistanceFilter->SetSource(volume);
  m_DistanceFilter->SetInputData(m_Normals->GetOutput());
  m_DistanceFilter->SetMaxDistance(static_cast<float>(m_MaxDistance));
  m_DistanceFilter->SetThreshold(static_cast<float>(m_Threshold));

  // Each point goes by the mapped node's absolute pose into the world, then
  // into the volume's own frame.
  ruvoMatrix* mappedPose = mapped->GetOutput()->GetAbsMatrix();
  ruvoMatrix* volumePose = m_SourceVolume->GetOutput()->GetAbsMatrix();
  // Starts as the identity, so a missing pose on either side simply drops out of the product.
  vtkNew<vtkMatrix4x4> toVolume;
  if (mappedPose != nullptr) {
    toVolume->DeepCopy(mappedPose->GetVTKMatrix());
  }
  if (volumePose != nullptr) {
    vtkNew<vtkMatrix4x4> fromVolume;
    vtkMatrix4x4::Invert(volumePose->GetVTKMatrix(), fromVolume);
    // The inverse stands on the left because it applies last. With the surface moved by 10 along x
    // and the volume by 4, a surface point at x = 1 goes to 11 in the world and to 7 in the
    // volume's frame.
    vtkMatrix4x4::Multiply4x4(fromVolume, toVolume, toVolume);
  }
  m_DistanceFilter->SetInputMatrix(toVolume);
  m_DistanceFilter->Update();

  vtkDataSet* probed = m_DistanceFilter->GetOutput();
  vtkDataArray* values = probed != nullptr ? probed->GetPointData()->GetScalars() : nullptr;
  // Values are matched to points by index: a surface of 500 points needs exactly 500 values,
  // otherwise the previous result stays.
  if (values == nullptr || values->GetNumberOfTuples() != surface->GetNumberOfPoints()) {
    return;
  }
  vtkNew<vtkFloatArray> array;
  // A copy of its own, so naming the array does not touch the filter's output, which the next
  // mapping reuses.
  array->DeepCopy(values);
  array->SetName(kArrayName);
  // Copied from the surface, not from the normals filter, so points stay in the mapped node's own
  // frame. This must come before AddArray, since the copy replaces the point data, and the array
  // must be there before it can be made active by name.
  m_Result->DeepCopy(surface);
  m_Result->GetPointData()->AddArray(array);
  m_Result->GetPointData()->SetActiveScalars(kArrayName);
  m_Result->Modified();
}

void ruvoVMEMaps::InternalPreUpdate()
{
  UpdateMaps();
  ruvoVME* mapped = GetLink("MappedVME");
  m_MappedName = mapped != nullptr ? ruvoString(mapped->GetName())
                                   : ruvoString(wxGetTranslation("none").utf8_str().data());
}

void ruvoVMEMaps::InternalUpdate()
{
  // Marks the result as changed even when the mapping before it returned early.
  m_Result->Modified();
}

ruvoString ruvoVMEMaps::GetVisualPipe()
{
  return ruvoString("ruvoPipeSurface");
}

void ruvoVMEMaps::SetMatrix(const ruvoMatrix& matrix)
{
  m_Transform->SetMatrix(matrix);
  Modified();
}

bool ruvoVMEMaps::CanCopy(ruvoVME* source)
{
  return source != nullptr && source->IsA(typeid(ruvoVMEMaps));
}

int ruvoVMEMaps::DeepCopy(ruvoVME* source)
{
  if (ruvoVME::DeepCopy(source) != 0) {
    return 1;
  }
  ruvoVMEMaps* maps = ruvoVMEMaps::SafeDownCast(source);
  if (maps == nullptr) {
    return 1;
  }
  // Copying a node onto itself ends here, before its links are set again.
  if (maps == this) {
    return 0;
  }
  m_Transform->SetMatrix(*maps->m_Transform->GetMatrix());
  // The node copy gave this node a copy of the source's pipe: it takes this
  // node's result, and its flags again.
  if (ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::SafeDownCast(m_DataPipe)) {
    pipe->DependOnAbsPoseOn();
    pipe->Modified();
    pipe->SetInput(m_Result);
  }
  m_MappedName = maps->m_MappedName;
  GetMaterial()->m_MaterialType = qxaMaterial::MATERIAL_LOOKUP_TABLE;
  // The limits must be in place before UpdateMaps runs below, because it hands them to the
  // distance filter.
  m_Threshold = maps->m_Threshold;
  m_MaxDistance = maps->m_MaxDistance;
  // The source link is set before the mapped one, whose branch maps at once and needs the volume.
  if (ruvoVME* volume = maps->GetLink("SourceVME")) {
    SetLink("SourceVME", volume);
    Modified();
  }
  if (ruvoVME* mapped = maps->GetLink("MappedVME")) {
    SetLink("MappedVME", mapped);
    UpdateMaps();
  }
  return 0;
}

bool ruvoVMEMaps::Equals(ruvoVME* other)
{
  ruvoVMEMaps* maps = ruvoVMEMaps::SafeDownCast(other);
  if (maps == nullptr || !ruvoVME::Equals(other)) {
    return false;
  }
  // The names compared are those cached by the last update or copy, not read afresh from the
  // links.
  return m_Transform->GetMatrix()->Equals(maps->m_Transform->GetMatrix()) &&
         m_Threshold == maps->m_Threshold && m_MaxDistance == maps->m_MaxDistance &&
         m_MappedName == maps->m_MappedName.GetCStr();
}

ruvoGUI* ruvoVMEMaps::CreateGui()
{
  ruvoGUI* gui = ruvoVME::CreateGui();
  if (gui == nullptr) {
    return nullptr;
  }
  gui->Divider(0);
  const wxString choices[2] = { _("Distance"), _("Density") };
  // The button index is the stored value, 0 for distance and 1 for density, so the order of the
  // choices must not change.
  gui->Radio(ID_DENSITY_DISTANCE, "", &m_DensityDistance, 2, choices, 1, "");
  gui->Enable(ID_DENSITY_DISTANCE, m_SourceVolume != nullptr);
  gui->Divider(0);
  InternalUpdate();
  return gui;
}

void ruvoVMEMaps::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (e != nullptr && m_Gui != nullptr && e->GetSender() == static_cast<void*>(m_Gui) &&
      e->GetId() == ID_DENSITY_DISTANCE) {
    if (GetOutput() != nullptr) {
      GetOutput()->Update();
    }
    // Nothing in this handler marks the node modified, so the new choice is applied by this direct
    // call and does not depend on the output update having mapped again.
    UpdateMaps();
    return;
  }
  ruvoVME::OnEvent(event);
}

int ruvoVMEMaps::InternalStore(ruvoStorageElement* parent)
{
  if (ruvoVME::InternalStore(parent) != 0) {
    return 1;
  }
  return parent->StoreMatrix("Transform", m_Transform->GetMatrix()) != 0 ? 1 : 0;
}

int ruvoVMEMaps::InternalRestore(ruvoStorageElement* node)
{
  if (ruvoVME::InternalRestore(node) != 0) {
    return 1;
  }
  // Read into a local first, so a missing or unreadable element leaves the current pose as it was,
  // although the base part has been restored by then.
  ruvoMatrix pose;
  if (node->FindNestedElement("Transform") == nullptr ||
      node->RestoreMatrix("Transform", &pose) != 0) {
    return 1;
  }
  m_Transform->SetMatrix(pose);
  return 0;
}
