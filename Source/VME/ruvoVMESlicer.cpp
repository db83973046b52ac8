#include "ruvoVMESlicer.h"

#include "qxaMaterial.h"
#include "qxaVolumeMaterial.h"
#include "ruvoAbsMatrixPipe.h"
#include "ruvoDataPipeCustom.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoLutPresets.h"
#include "ruvoMatrix.h"
#include "ruvoStorageElement.h"
#include "ruvoTransform.h"
#include "ruvoVMEOutputSurface.h"
#include "ruvoVMEVolume.h"
#include "ruvoVMEVolumeGray.h"
#include "vtkRUVODataPipe.h"
#include "vtkRUVOToLinearTransform.h"
#include "vtkRUVOVolumeSlicer.h"

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkLookupTable.h>
#include <vtkMath.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkTransformPolyDataFilter.h>

#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

const char* const kSource = "Source\\VME\\ruvoVMESlicer";
const char* const kVolumeLink = "SlicedVME";
const char* const kMaterialName = "MaterialAttributes";
// Number of the "gray" lookup-table preset.
const int kGrayPreset = 4;

const char* const kIcon[] = {
  "15 15 4 1",       "  c None",        ". c #404040",     "X c #A0A0A0",     "o c #FFFFFF",
  "               ", "    .......... ", "   .XXXXXXXXX. ", "  .XXoXXXXXX.. ", " .XXXXoXXXX.X. ",
  ".........X.XX. ", ".XXXXXXX..XXX. ", ".XXoooXX.XXXX. ", ".XXoooXX.XXX.  ", ".XXoooXX.XX.   ",
  ".XXXXXXX.X.    ", ".XXXXXXX..     ", ".........      ", "               ", "               "
};

ruvoString Translated(const char* text)
{
  return ruvoString(wxGetTranslation(text));
}

bool AllFinite(const double* v, int n)
{
  return std::all_of(v, v + n, [](double x) { return std::isfinite(x); });
}

// The inverse of a pose; false (out untouched) when the pose is singular
// or its inverse is not finite.
bool InvertPose(const double in[16], double out[16])
{
  double inverse[16];
  std::fill(inverse, inverse + 16, std::nan(""));
  ruvoMatrix::Invert(in, inverse);
  if (!AllFinite(inverse, 16)) {
    return false;
  }
  std::copy(inverse, inverse + 16, out);
  return true;
}

// Normalises v in place; a zero vector stays zero.
void Normalize(double v[3])
{
  const double length = vtkMath::Norm(v);
  if (length > 0.0) {
    for (int i = 0; i < 3; ++i) {
      v[i] /= length;
    }
  }
}

// A unit vector (the normalised axes of a degenerate pose are zero, or not
// finite).
bool IsUnit(const double v[3])
{
  return AllFinite(v, 3) && std::fabs(vtkMath::Norm(v) - 1.0) < 1e-6;
}

// Sets a flag for the length of a scope.
class FlagScope
{
public:
  explicit FlagScope(bool& flag)
    : m_Flag(flag)
  {
    m_Flag = true;
  }
  ~FlagScope() { m_Flag = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

private:
  bool& m_Flag;
};

// Copies the entries, the number of values and the range of a colour table.
// The entries are written one by one, so the copy keeps them when it is
// built later (a table copied wholesale is rebuilt from its hue range).
void CopyColourTable(vtkLookupTable* from, vtkLookupTable* to)
{
  const vtkIdType n = from->GetNumberOfTableValues();
  to->SetNumberOfTableValues(n);
  for (vtkIdType i = 0; i < n; ++i) {
    double rgba[4];
    from->GetTableValue(i, rgba);
    to->SetTableValue(i, rgba);
  }
  to->SetHueRange(from->GetHueRange());
  to->SetSaturationRange(from->GetSaturationRange());
  to->SetTableRange(from->GetTableRange());
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

ruvoVMESlicer::ruvoVMESlicer()
{
  m_Transform = ruvoTransform::New();
  m_Transform->Register(this);
  m_SliceTransform = ruvoTransform::New();
  m_SliceTransform->Register(this);

  ruvoVMEOutputSurface* output = ruvoVMEOutputSurface::New();
  output->SetTransform(m_Transform);
  SetOutput(output);

  // The texture slicer's auto spacing replaces spacing and origin when it
  // slices.
  m_TextureImage = vtkImageData::New();
  m_TextureImage->SetExtent(0, m_TextureRes - 1, 0, m_TextureRes - 1, 0, 0);
  m_TextureImage->SetSpacing(m_XspacingTexture, m_YspacingTexture, 1.0);

  m_SlicePolygon = vtkPolyData::New();
  m_PolygonSlicer = vtkRUVOVolumeSlicer::New();
  m_TextureSlicer = vtkRUVOVolumeSlicer::New();
  m_TextureSlicer->SetOutput(m_TextureImage);
  m_PolygonSlicer->SetOutput(m_SlicePolygon);
  // Through the texture slicer's port, so that the polygon slicer runs it
  // first.
  m_PolygonSlicer->SetTextureConnection(m_TextureSlicer->GetOutputPort());

  m_BackTransformFilter = vtkTransformPolyDataFilter::New();
  m_BackTransformFilter->SetInputData(m_SlicePolygon);
  m_BackTransformFilter->SetTransform(m_SliceTransform->GetVTKTransform()->GetLinearInverse());

  SetDependsOnLinkedNode(true);
  ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::New();
  pipe->SetDependOnAbsPose(1);
  pipe->Modified();
  SetDataPipe(pipe);
  BindPipeAndOutput();

  qxaMaterial* material = GetMaterial();
  material->SetMaterialTexture(m_TextureImage);
  material->m_MaterialType = qxaMaterial::MATERIAL_TEXTURE;
  material->m_TextureMappingMode = 0;
}

ruvoVMESlicer::~ruvoVMESlicer()
{
  // The panel goes first: its widgets are bound to this node's members.
  DeleteGui();
  // The filter holds the inverse of the slice transform's adaptor.
  m_BackTransformFilter->Delete();
  m_BackTransformFilter = nullptr;
  m_SliceTransform->UnRegister(this);
  m_SliceTransform = nullptr;
  m_Transform->UnRegister(this);
  m_Transform = nullptr;
  SetOutput(nullptr);
  m_PolygonSlicer->Delete();
  m_PolygonSlicer = nullptr;
  m_TextureSlicer->Delete();
  m_TextureSlicer = nullptr;
  m_SlicePolygon->Delete();
  m_SlicePolygon = nullptr;
  m_TextureImage->Delete();
  m_TextureImage = nullptr;
}

const char* const* ruvoVMESlicer::GetIcon()
{
  return kIcon;
}

bool ruvoVMESlicer::AcceptVolume(ruvoVME* node)
{
  return node != nullptr && node->IsA(typeid(ruvoVMEVolume));
}

void ruvoVMESlicer::BindPipeAndOutput()
{
  ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::SafeDownCast(GetDataPipe());
  ruvoVMEOutputSurface* output = ruvoVMEOutputSurface::SafeDownCast(m_Output);
  if (pipe == nullptr || output == nullptr) {
    return;
  }
  pipe->SetInput(m_BackTransformFilter->GetOutput());
  pipe->SetNthInput(1, m_TextureImage);
  // Asking for output 1 runs the pipe's information pass, and with it the
  // pre-update.
  output->SetTexture(vtkImageData::SafeDownCast(pipe->GetVTKDataPipe()->GetOutput(1)));
}

qxaMaterial* ruvoVMESlicer::GetMaterial()
{
  qxaMaterial* material = qxaMaterial::SafeDownCast(GetAttribute(kMaterialName));
  if (material == nullptr) {
    material = qxaMaterial::New();
    SetAttribute(kMaterialName, material);
    ruvoVMEVolumeGray* gray = ruvoVMEVolumeGray::SafeDownCast(GetLink(kVolumeLink));
    qxaVolumeMaterial* volumeMaterial = gray != nullptr ? gray->GetMaterial() : nullptr;
    if (volumeMaterial != nullptr && volumeMaterial->m_ColorLut != nullptr) {
      CopyColourTable(volumeMaterial->m_ColorLut, material->m_ColorLut);
    } else {
      ruvoLutPreset(kGrayPreset, material->m_ColorLut);
    }
    material->UpdateFromTables();
  }
  if (ruvoVMEOutputSurface* output = ruvoVMEOutputSurface::SafeDownCast(m_Output)) {
    output->SetMaterial(material);
  }
  return material;
}

// ---------------------------------------------------------------------------
// Node operations

void ruvoVMESlicer::SetMatrix(const ruvoMatrix& matrix)
{
  m_Transform->SetMatrix(matrix);
  Modified();
}

void ruvoVMESlicer::GetLocalTimeStamps(std::vector<double>& timeStamps)
{
  timeStamps.clear();
}

bool ruvoVMESlicer::IsDataAvailable()
{
  // Slicers linked round in a ring ask each other: the question that
  // comes back here has no data for an answer.
  ruvoVME* volume = GetLink(kVolumeLink);
  if (volume == nullptr || volume == this || m_InDataAvailable) {
    return false;
  }
  FlagScope asking(m_InDataAvailable);
  return volume->IsDataAvailable();
}

ruvoString ruvoVMESlicer::GetVisualPipe()
{
  return ruvoString("ruvoPipeSurfaceTextured");
}

vtkMTimeType ruvoVMESlicer::GetMTime()
{
  vtkMTimeType latest = ruvoVME::GetMTime();
  // Pose pipes ask their node's time: links that lead back here (slicers
  // linked to each other) stop at this guard.
  if (m_InGetMTime) {
    return latest;
  }
  const auto link = m_Links.find(kVolumeLink);
  ruvoVME* volume = link != m_Links.end() ? link->second.m_Node : nullptr;
  if (volume != nullptr && volume != this && volume->GetAbsMatrixPipe() != nullptr) {
    m_InGetMTime = true;
    latest = std::max(latest, volume->GetAbsMatrixPipe()->GetMTime());
    m_InGetMTime = false;
  }
  return latest;
}

bool ruvoVMESlicer::CanCopy(ruvoVME* source)
{
  return source != nullptr && source->IsA(typeid(ruvoVMESlicer));
}

int ruvoVMESlicer::DeepCopy(ruvoVME* source)
{
  ruvoVMESlicer* other = ruvoVMESlicer::SafeDownCast(source);
  if (other == nullptr) {
    std::string message = "Cannot copy VME of type ";
    message += source != nullptr ? source->GetTypeName() : "(NULL)";
    message += " into a VME of type ";
    message += GetTypeName();
    ruvoLogError(kSource, __LINE__, message.c_str());
    return 1;
  }
  if (ruvoVME::DeepCopy(source) != 0) {
    return 1;
  }
  if (other == this) {
    return 0;
  }
  if (ruvoVME* volume = other->GetLink(kVolumeLink)) {
    SetMandatoryLink(kVolumeLink, volume);
  }
  m_Transform->SetMatrix(*other->m_Transform->GetMatrix());
  // The node copy made a pipe of its own and copied the material: both are
  // bound to this node's filters and image again.
  if (ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::SafeDownCast(GetDataPipe())) {
    pipe->SetDependOnAbsPose(1);
    pipe->Modified();
  }
  BindPipeAndOutput();
  m_VolumeName = other->m_VolumeName;
  GetMaterial()->SetMaterialTexture(m_TextureImage);
  Modified();
  return 0;
}

bool ruvoVMESlicer::Equals(ruvoVME* other)
{
  ruvoVMESlicer* slicer = ruvoVMESlicer::SafeDownCast(other);
  if (slicer == nullptr) {
    return false;
  }
  // The names the links give now: a node linked since its last update
  // still shows the name it had.
  RefreshVolumeName();
  slicer->RefreshVolumeName();
  if (!ruvoVME::Equals(other) ||
      !m_Transform->GetMatrix()->Equals(slicer->m_Transform->GetMatrix()) ||
      m_VolumeName != slicer->m_VolumeName.GetCStr()) {
    return false;
  }
  // The same node: the same object, or the node of the same Id in a tree
  // restored from the same document.
  ruvoVME* mine = GetLink(kVolumeLink);
  ruvoVME* theirs = slicer->GetLink(kVolumeLink);
  if (mine == nullptr || theirs == nullptr) {
    return mine == theirs;
  }
  return mine == theirs || (mine->GetId() != -1 && mine->GetId() == theirs->GetId());
}

void ruvoVMESlicer::Print(std::ostream& os, const int indent) const
{
  ruvoVME::Print(os, indent);
  const ruvoIndent ind(indent);
  os << ind << "Transform:\n";
  m_Transform->GetMatrix()->Print(os, ind.GetNextIndent());
}

// ---------------------------------------------------------------------------
// Persistence

int ruvoVMESlicer::InternalStore(ruvoStorageElement* parent)
{
  if (ruvoVME::InternalStore(parent) != 0) {
    return 1;
  }
  return parent->StoreMatrix("Transform", m_Transform->GetMatrix()) != 0 ? 1 : 0;
}

int ruvoVMESlicer::InternalRestore(ruvoStorageElement* node)
{
  const int result = ruvoVME::InternalRestore(node);
  // The node keys may have replaced the material: the output shows the
  // node's one, with this node's slice.
  GetMaterial()->SetMaterialTexture(m_TextureImage);
  if (result != 0) {
    return 1;
  }
  ruvoMatrix pose;
  if (node->RestoreMatrix("Transform", &pose) != 0) {
    return 1;
  }
  m_Transform->SetMatrix(pose);
  Modified();
  return 0;
}

int ruvoVMESlicer::InternalInitialize()
{
  if (ruvoVME::InternalInitialize() != 0) {
    return 1;
  }
  RefreshVolumeName();
  return 0;
}

void ruvoVMESlicer::RefreshVolumeName()
{
  ruvoVME* volume = GetLink(kVolumeLink);
  m_VolumeName = volume != nullptr ? ruvoString(volume->GetName()) : Translated("none");
}

// ---------------------------------------------------------------------------
// Slicing

bool ruvoVMESlicer::IsSlicing(ruvoVME* node)
{
  ruvoVMESlicer* slicer = ruvoVMESlicer::SafeDownCast(node);
  return slicer != nullptr && slicer->m_Slicing;
}

vtkDataSet* ruvoVMESlicer::LinkedData(ruvoVME* volume)
{
  // A node linked to itself, or slicers linked round in a ring, would each
  // update the other while it slices.
  if (volume == nullptr || volume == this || IsSlicing(volume) || volume->GetOutput() == nullptr) {
    return nullptr;
  }
  return volume->GetOutput()->GetVTKData();
}

void ruvoVMESlicer::InternalPreUpdate()
{
  if (m_Slicing) {
    return;
  }
  FlagScope slicing(m_Slicing);
  ruvoVME* volume = GetLink(kVolumeLink);
  if (volume == nullptr) {
    m_VolumeName = Translated("none");
    return;
  }
  vtkDataSet* data = LinkedData(volume);
  if (data == nullptr) {
    m_VolumeName = volume->GetName();
    return;
  }

  // The pose in the volume's frame: S = inverse(A_v) x A_p x P. Without a
  // parent the pose is the absolute pose.
  double slice[16];
  std::copy(
    m_Transform->GetMatrix()->GetElements(), m_Transform->GetMatrix()->GetElements() + 16, slice);
  if (m_Parent != nullptr && m_Parent->GetOutput() != nullptr) {
    ruvoMatrix::Multiply4x4(m_Parent->GetOutput()->GetAbsMatrix()->GetElements(), slice, slice);
  }
  double volumeInverse[16];
  double sliceInverse[16];
  if (!InvertPose(volume->GetOutput()->GetAbsMatrix()->GetElements(), volumeInverse)) {
    m_VolumeName = volume->GetName();
    return;
  }
  ruvoMatrix::Multiply4x4(volumeInverse, slice, slice);
  // A plane that is not finite, or a pose that cannot be undone (the
  // polygon goes back through its inverse), is not sliced.
  if (!AllFinite(slice, 16) || !InvertPose(slice, sliceInverse)) {
    m_VolumeName = volume->GetName();
    return;
  }
  // Plane: the translation column and the first two columns. The Y axis
  // handed on is the negated part of column 1 perpendicular to X; the
  // slicers negate it back.
  const double origin[3] = { slice[3], slice[7], slice[11] };
  double x[3] = { slice[0], slice[4], slice[8] };
  double y[3] = { slice[1], slice[5], slice[9] };
  double z[3];
  Normalize(x);
  Normalize(y);
  vtkMath::Cross(y, x, z);
  Normalize(z);
  vtkMath::Cross(z, x, y);
  Normalize(y);
  if (!IsUnit(x) || !IsUnit(y)) {
    m_VolumeName = volume->GetName();
    return;
  }
  const float axisX[3] = { float(x[0]), float(x[1]), float(x[2]) };
  const float axisY[3] = { float(y[0]), float(y[1]), float(y[2]) };

  vtkDataArray* scalars = data->GetPointData()->GetScalars();
  if (scalars == nullptr) {
    return;
  }
  // Only a plane that is sliced moves the polygon: the back-transform
  // follows the slice transform.
  ruvoMatrix sliceMatrix;
  std::copy(slice, slice + 16, sliceMatrix.GetElements());
  sliceMatrix.Modified();
  m_SliceTransform->SetMatrix(sliceMatrix);
  // The slice image is of the volume's own scalar type and components: the
  // texture slicer takes both from its input.
  m_TextureImage->Modified();
  UpdateMaterial(volume);

  for (vtkRUVOVolumeSlicer* slicer : { m_PolygonSlicer, m_TextureSlicer }) {
    slicer->SetInputData(data);
    slicer->SetPlaneOrigin(origin);
    slicer->SetPlaneAxisX(axisX);
    slicer->SetPlaneAxisY(axisY);
  }
  m_BackTransformFilter->SetTransform(m_SliceTransform->GetVTKTransform()->GetLinearInverse());
  // The polygon slicer runs the texture slicer first.
  m_PolygonSlicer->Update();
  UpdateBackTransform();
  m_VolumeName = volume->GetName();
}

void ruvoVMESlicer::InternalUpdate()
{
  if (m_Slicing) {
    return;
  }
  FlagScope slicing(m_Slicing);
  ruvoVME* volume = GetLink(kVolumeLink);
  if (volume == nullptr || volume == this || IsSlicing(volume)) {
    return;
  }
  volume->Update();
  vtkDataSet* data = LinkedData(volume);
  if (data == nullptr) {
    return;
  }
  // Slicers that were never given a volume and a plane have nothing to do.
  if (m_PolygonSlicer->GetNumberOfInputConnections(0) == 0) {
    return;
  }
  m_PolygonSlicer->Update();
  m_TextureSlicer->Update();
  UpdateBackTransform();
  if (data->GetPointData()->GetScalars() == nullptr) {
    return;
  }
  UpdateMaterial(volume);
}

void ruvoVMESlicer::UpdateBackTransform()
{
  // A plane that misses the volume leaves no polygon: the output is empty
  // too (the filter refuses an input without points).
  if (m_SlicePolygon->GetNumberOfPoints() == 0) {
    m_BackTransformFilter->GetOutput()->Initialize();
    return;
  }
  m_BackTransformFilter->Update();
}

void ruvoVMESlicer::UpdateMaterial(ruvoVME* volume)
{
  qxaMaterial* material = GetMaterial();
  material->SetMaterialTexture(m_TextureImage);
  ruvoVMEVolumeGray* gray = ruvoVMEVolumeGray::SafeDownCast(volume);
  qxaVolumeMaterial* volumeMaterial = gray != nullptr ? gray->GetMaterial() : nullptr;
  if (volumeMaterial != nullptr && volumeMaterial->m_ColorLut != nullptr) {
    volumeMaterial->m_ColorLut->GetTableRange(material->m_TableRange);
  } else if (m_TextureImage->GetPointData()->GetScalars() != nullptr) {
    m_TextureImage->GetScalarRange(material->m_TableRange);
  }
  material->UpdateProp();
}

// ---------------------------------------------------------------------------
// Panel and events

ruvoGUI* ruvoVMESlicer::CreateGui()
{
  ruvoGUI* gui = ruvoVME::CreateGui();
  if (gui == nullptr) {
    return nullptr;
  }
  gui->Divider(0);
  RefreshVolumeName();
  gui->Button(ID_VOLUME_LINK,
              &m_VolumeName,
              Translated("Volume"),
              Translated("Select the volume to be sliced"));
  gui->Divider(0);
  return gui;
}

void ruvoVMESlicer::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (e != nullptr && m_Gui != nullptr && e->GetSender() == static_cast<void*>(m_Gui) &&
      e->GetId() == ID_VOLUME_LINK) {
    ruvoString title = Translated("Choose volume vme");
    e->SetId(VME_CHOOSE);
    e->SetString(&title);
    e->SetVme(nullptr);
    e->SetNodeAccept(&ruvoVMESlicer::AcceptVolume);
    ForwardUpEvent(e);
    if (ruvoVME* chosen = e->GetVme()) {
      SetLink(kVolumeLink, chosen);
      Modified();
      m_VolumeName = chosen->GetName();
      if (m_Gui != nullptr) {
        m_Gui->Update();
      }
      e->SetId(CAMERA_UPDATE);
      e->SetArg(0);
      ForwardUpEvent(e);
    }
    e->SetString(nullptr);
    return;
  }
  ruvoVME::OnEvent(event);
}
