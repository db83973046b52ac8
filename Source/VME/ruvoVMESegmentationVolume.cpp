/*
 * Keeps a custom segmentation pipe in step with a node's two links and its settings attribute, and
 * gives the node one fixed pose. Initialisation attaches missing attributes, then pushes links and
 * settings to the pipe. After that the update hooks compare only the volume link, so a later
 * change in the attribute reaches the pipe through another ConfigurePipe call or a direct call on
 * the pipe. The output and SetMatrix work on the same transform object, which is stored and
 * restored after the base node's data.
 */
#include "ruvoVMESegmentationVolume.h"

#include "qxaVolumeMaterial.h"
#include "ruvoAttributeSegmentationVolume.h"
#include "ruvoDataPipeCustomSegmentationVolume.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoMatrix.h"
#include "ruvoStorageElement.h"
#include "ruvoTransform.h"
#include "ruvoVMEOutputVolume.h"
#include "ruvoVMEVolume.h"

#include <wx/intl.h>

namespace {

// Both names are lookup keys: under a changed name GetAttribute finds nothing, and a fresh
// attribute is attached in place of the existing one.
const char* const kAttributeName = "SegmentationVolumeData";
const char* const kMaterialName = "VolumeMaterialAttributes";

} // namespace

ruvoVMESegmentationVolume::ruvoVMESegmentationVolume()
{
  m_Transform = ruvoTransform::New();
  // This reference belongs to the node and is paired with the UnRegister in the destructor.
  m_Transform->Register(this);
  ruvoVMEOutputVolume* output = ruvoVMEOutputVolume::New();
  output->SetTransform(m_Transform);
  SetOutput(output);
  ruvoDataPipeCustomSegmentationVolume* pipe = ruvoDataPipeCustomSegmentationVolume::New();
  // A temporary reference holds the pipe through the hand-over; once it is dropped below, the pipe
  // lives on the references SetDataPipe took.
  pipe->Register(this);
  SetDataPipe(pipe);
  pipe->UnRegister(this);
}

ruvoVMESegmentationVolume::~ruvoVMESegmentationVolume()
{
  // The output was given m_Transform, so it is let go while the node still holds that transform.
  SetOutput(nullptr);
  m_Transform->UnRegister(this);
  m_Transform = nullptr;
}

const char* const* ruvoVMESegmentationVolume::GetIcon()
{
  return ruvoVMEVolume::GetIcon();
}

bool ruvoVMESegmentationVolume::AcceptVolume(ruvoVME* node)
{
  return node != nullptr && node->IsA("ruvoVMEVolume");
}

ruvoDataPipeCustomSegmentationVolume* ruvoVMESegmentationVolume::GetSegmentationPipe() const
{
  // The cast gives null for a missing pipe and also for one of another type, hence the null checks
  // in the callers.
  return ruvoDataPipeCustomSegmentationVolume::SafeDownCast(m_DataPipe);
}

int ruvoVMESegmentationVolume::SetVolumeLink(ruvoVME* volume)
{
  ruvoDataPipeCustomSegmentationVolume* pipe = GetSegmentationPipe();
  if (pipe == nullptr || pipe->SetVolume(volume) != 0) {
    return 1;
  }
  SetLink("Volume", volume);
  Modified();
  return 0;
}

void ruvoVMESegmentationVolume::SetManualVolumeMaskLink(ruvoVME* mask)
{
  // Unlike the volume, the mask is linked before the pipe is looked at, so the link stands even
  // without a pipe and ConfigurePipe can hand it over later.
  SetLink("ManualVolumeMask", mask);
  if (ruvoDataPipeCustomSegmentationVolume* pipe = GetSegmentationPipe()) {
    pipe->SetManualVolumeMask(mask);
  }
  Modified();
}

ruvoAttributeSegmentationVolume* ruvoVMESegmentationVolume::GetSegmentationVolumeAttribute()
{
  ruvoAttributeSegmentationVolume* attribute =
    ruvoAttributeSegmentationVolume::SafeDownCast(GetAttribute(kAttributeName));
  // An attribute of another type under this name fails the cast too, and is then replaced.
  if (attribute == nullptr) {
    attribute = ruvoAttributeSegmentationVolume::New();
    SetAttribute(kAttributeName, attribute);
  }
  return attribute;
}

void ruvoVMESegmentationVolume::ConfigurePipe()
{
  ruvoDataPipeCustomSegmentationVolume* pipe = GetSegmentationPipe();
  if (pipe == nullptr) {
    return;
  }
  ruvoAttributeSegmentationVolume* attribute = GetSegmentationVolumeAttribute();
  pipe->SetVolume(GetLink("Volume"));
  pipe->SetManualVolumeMask(GetLink("ManualVolumeMask"));
  pipe->DependOnVMETimeOff();
  pipe->Modified();
  pipe->SetAutomaticSegmentationThresholdModality(
    attribute->GetAutomaticSegmentationThresholdModality());
  pipe->SetUseDoubleThreshold(attribute->GetUseDoubleThreshold());
  // In double-threshold mode the upper thresholds bound the mask: they go
  // to the pipe as stored.
  pipe->SetAutomaticSegmentationGlobalThreshold(
    attribute->GetAutomaticSegmentationGlobalThreshold(),
    attribute->GetAutomaticSegmentationGlobalUpperThreshold());
  // The pipe's ranges are rebuilt from the attribute. Without this clearing, a second call with
  // two stored ranges would add them again to the two already there.
  pipe->RemoveAllRanges();
  for (const ruvoAttributeSegmentationVolume::Range& range : attribute->GetRanges()) {
    pipe->AddRange(range.m_StartSlice, range.m_EndSlice, range.m_Threshold, range.m_UpperThreshold);
  }
}

int ruvoVMESegmentationVolume::InternalInitialize()
{
  if (ruvoVME::InternalInitialize() != 0) {
    return 1;
  }
  // Only a missing material is made, so one that is already attached keeps its settings.
  if (GetAttribute(kMaterialName) == nullptr) {
    SetAttribute(kMaterialName, qxaVolumeMaterial::New());
  }
  GetSegmentationVolumeAttribute();
  ConfigurePipe();
  return 0;
}

void ruvoVMESegmentationVolume::FollowVolumeLink()
{
  ruvoDataPipeCustomSegmentationVolume* pipe = GetSegmentationPipe();
  ruvoVME* volume = GetLink("Volume");
  // SetVolume is called only on a difference, as this runs in both update hooks. A removed link
  // counts as one: null is then passed to a pipe that still holds a volume.
  if (pipe != nullptr && volume != pipe->GetVolume()) {
    pipe->SetVolume(volume);
  }
}

void ruvoVMESegmentationVolume::InternalPreUpdate()
{
  FollowVolumeLink();
  if (m_Gui != nullptr) {
    m_Gui->Update();
  }
}

void ruvoVMESegmentationVolume::InternalUpdate()
{
  FollowVolumeLink();
}

bool ruvoVMESegmentationVolume::IsDataAvailable()
{
  ruvoVME* volume = GetLink("Volume");
  return volume != nullptr && volume->IsDataAvailable();
}

ruvoVMEOutput* ruvoVMESegmentationVolume::GetOutput()
{
  // A replacement output gets the same transform as the one made in the constructor, so the pose
  // carries over.
  if (m_Output == nullptr) {
    ruvoVMEOutputVolume* output = ruvoVMEOutputVolume::New();
    output->SetTransform(m_Transform);
    SetOutput(output);
  }
  return m_Output;
}

ruvoString ruvoVMESegmentationVolume::GetVisualPipe()
{
  return ruvoString("ruvoPipeBox");
}

void ruvoVMESegmentationVolume::SetMatrix(const ruvoMatrix& matrix)
{
  m_Transform->SetMatrix(matrix);
  Modified();
}

bool ruvoVMESegmentationVolume::CanCopy(ruvoVME* source)
{
  return source != nullptr && source->IsA(typeid(ruvoVMESegmentationVolume));
}

int ruvoVMESegmentationVolume::DeepCopy(ruvoVME* other)
{
  // The node copy copies the links and a copy of the other's pipe with
  // all its settings.
  if (ruvoVME::DeepCopy(other) != 0) {
    return 1;
  }
  ruvoDataPipeCustomSegmentationVolume* pipe = GetSegmentationPipe();
  if (pipe == nullptr) {
    return 0;
  }
  pipe->DependOnVMETimeOff();
  ruvoVME* volume = GetLink("Volume");
  // A volume the copied pipe refuses loses its link, so that the next update does not offer it
  // again through FollowVolumeLink. The copy still succeeds.
  if (volume != nullptr && pipe->SetVolume(volume) != 0) {
    RemoveLink("Volume");
  }
  pipe->SetManualVolumeMask(GetLink("ManualVolumeMask"));
  Modified();
  return 0;
}

bool ruvoVMESegmentationVolume::Equals(ruvoVME* other)
{
  ruvoVMESegmentationVolume* node = ruvoVMESegmentationVolume::SafeDownCast(other);
  if (node == nullptr || !ruvoVME::Equals(other)) {
    return false;
  }
  // Links are compared by address: two nodes without links match, while links to two separate but
  // identical volumes do not.
  return GetLink("Volume") == node->GetLink("Volume") &&
         GetLink("ManualVolumeMask") == node->GetLink("ManualVolumeMask");
}

ruvoGUI* ruvoVMESegmentationVolume::CreateGui()
{
  ruvoGUI* gui = ruvoVME::CreateGui();
  if (gui == nullptr) {
    return nullptr;
  }
  gui->Divider(0);
  ruvoVME* volume = GetLink("Volume");
  // The button gets the address of m_VolumeName, so a new name shows after m_Gui->Update().
  m_VolumeName = volume != nullptr ? ruvoString(volume->GetName())
                                   : ruvoString(wxGetTranslation("none").utf8_str().data());
  gui->Button(ID_VOLUME_LINK, &m_VolumeName, "Volume", "Select the volume to be segmented");
  return gui;
}

void ruvoVMESegmentationVolume::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  // The id alone is not enough: the slicer node's volume button uses 13236 as well, so the sender
  // must be this node's own panel.
  if (e != nullptr && m_Gui != nullptr && e->GetSender() == static_cast<void*>(m_Gui) &&
      e->GetId() == ID_VOLUME_LINK) {
    ruvoString title("Choose volume vme");
    ruvoEvent choose(this, VME_CHOOSE, &title);
    choose.SetNodeAccept(&ruvoVMESegmentationVolume::AcceptVolume);
    ForwardUpEvent(&choose);
    // Without an answer the link and the shown name stay as they were.
    if (ruvoVME* chosen = choose.GetVme()) {
      SetVolumeLink(chosen);
      m_VolumeName = chosen->GetName();
      if (m_Gui != nullptr) {
        m_Gui->Update();
      }
    }
    return;
  }
  ruvoVME::OnEvent(event);
}

int ruvoVMESegmentationVolume::InternalStore(ruvoStorageElement* parent)
{
  if (ruvoVME::InternalStore(parent) != 0) {
    return 1;
  }
  parent->StoreMatrix("Transform", m_Transform->GetMatrix());
  return 0;
}

int ruvoVMESegmentationVolume::InternalRestore(ruvoStorageElement* node)
{
  if (ruvoVME::InternalRestore(node) != 0) {
    return 1;
  }
  // The pose is read into a local matrix first, so a missing or unreadable "Transform" leaves
  // m_Transform untouched by this method.
  ruvoMatrix pose;
  if (node->FindNestedElement("Transform") == nullptr ||
      node->RestoreMatrix("Transform", &pose) != 0) {
    return 1;
  }
  m_Transform->SetMatrix(pose);
  return 0;
}
