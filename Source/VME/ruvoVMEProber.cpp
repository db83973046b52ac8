/*
 * Turns a linked volume and a linked surface into a surface output that carries probed values, by
 * passing links, settings and pose on to a data pipe that does the probing. The constructor
 * creates the pose, output and pipe, fills the settings from the tags and gives them to the pipe.
 * Later changes come from the setters, the panel or a restore, and each of these must reach the
 * pipe too, since it holds its own values. Links that change elsewhere are caught by
 * PushLinksToPipe, which runs at initialisation, before an update and after a node is destroyed.
 */
#include "ruvoVMEProber.h"

#include "qxaMaterial.h"
#include "ruvoDataPipeCustomProber.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoStorageElement.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTransform.h"
#include "ruvoVMEOutputSurface.h"
#include "ruvoVMESurface.h"

#include <wx/intl.h>

#include <cfloat>
#include <cmath>

namespace {

const char* const kSource = "Source\\VME\\ruvoVMEProber";
const char* const kMaterialName = "MaterialAttributes";

// These strings are the keys under which the settings are stored, so renaming one makes nodes
// stored earlier fall back to the default for that setting.
const char* const kModeTag = "QZT_MAP_MODE";
const char* const kThresholdTag = "QZT_MAP_DISTANCE_THRESHOLD";
const char* const kMaxDistanceTag = "QZT_MAP_MAX_DISTANCE";
const char* const kDistanceModeTag = "QZT_MAP_DISTANCE_MODE";
const char* const kHighDensityTag = "QZT_MAP_HIGH_DENSITY";
const char* const kLowDensityTag = "QZT_MAP_LOW_DENSITY";

const int kDefaultMode = 0;
const float kDefaultThreshold = 0.0f;
const float kDefaultMaxDistance = 1.0f;
const int kDefaultDistanceMode = 0;
const float kDefaultHighDensity = 600.0f;
const float kDefaultLowDensity = 300.0f;

// The first component of the tag `name`; false when there is no such tag.
bool TagValue(ruvoTagArray* tags, const char* name, double& value)
{
  // A null tag array counts as a missing tag, and `value` is then left as the caller set it.
  const ruvoTagItem* tag = tags != nullptr ? tags->GetTag(name) : nullptr;
  if (tag == nullptr) {
    return false;
  }
  value = tag->GetValueAsDouble(0);
  return true;
}

void LogRefusedTag(const char* name, double value)
{
  ruvoLogMessage(
    "The tag %s holds %g, which the prober cannot take: the default is used.", name, value);
}

// A 0/1 switch from its tag (the value truncated), else the default.
int SwitchFromTag(ruvoTagArray* tags, const char* name, int fallback)
{
  double value = 0.0;
  if (!TagValue(tags, name, value)) {
    return fallback;
  }
  // The cast below truncates towards zero, so the accepted values lie strictly between -1 and 2:
  // -0.5 gives 0, 1.9 gives 1, and 2.0 is logged and gives the fallback. The test must come before
  // the cast, because converting a NaN or a double outside the int range is undefined.
  if (!std::isfinite(value) || value <= -1.0 || value >= 2.0) {
    LogRefusedTag(name, value);
    return fallback;
  }
  return static_cast<int>(value);
}

// A finite float from its tag, at least `minimum`, else the default.
float FloatFromTag(ruvoTagArray* tags, const char* name, float fallback, double minimum = -FLT_MAX)
{
  double value = 0.0;
  if (!TagValue(tags, name, value)) {
    return fallback;
  }
  // The range is tested in double, before the narrowing: 1e300 is finite as a double but exceeds
  // FLT_MAX and is refused. The default minimum is -FLT_MAX because FLT_MIN is the smallest
  // positive normal float, not the most negative one.
  if (!std::isfinite(value) || value < minimum || value > FLT_MAX) {
    LogRefusedTag(name, value);
    return fallback;
  }
  return static_cast<float>(value);
}

ruvoString NameOrNone(ruvoVME* node)
{
  if (node != nullptr) {
    return ruvoString(node->GetName());
  }
  return ruvoString(wxGetTranslation("none").utf8_str().data());
}

} // namespace

ruvoVMEProber::ruvoVMEProber()
{
  m_Transform = ruvoTransform::New();
  m_Transform->Register(this);
  ruvoVMEOutputSurface* output = ruvoVMEOutputSurface::New();
  output->SetTransform(m_Transform);
  SetOutput(output);
  SetDependsOnLinkedNode(true);

  ruvoDataPipeCustomProber* pipe = ruvoDataPipeCustomProber::New();
  // This reference holds the pipe during the set-up and is given back at the end, once SetDataPipe
  // has taken the pipe over.
  pipe->Register(this);
  pipe->DependOnAbsPoseOn();
  pipe->Modified();

  // A new node has no tags: every setting takes its default here. The pipe
  // is bound only afterwards, so it gets the settings directly.
  ReadSettingsFromTags(true);
  pipe->SetMode(m_Mode);
  pipe->SetDistanceThreshold(m_DistanceThreshold);
  pipe->SetMaxDistance(m_MaxDistance);
  pipe->SetDistanceMode(m_DistanceMode);
  pipe->SetHighDensity(m_HighDensity);
  pipe->SetLowDensity(m_LowDensity);
  SetDataPipe(pipe);
  pipe->UnRegister(this);
}

ruvoVMEProber::~ruvoVMEProber()
{
  // The panel goes first: its widgets are bound to this node's members.
  DeleteGui();
  SetOutput(nullptr);
  m_Transform->UnRegister(this);
  m_Transform = nullptr;
}

const char* const* ruvoVMEProber::GetIcon()
{
  return ruvoVMESurface::GetIcon();
}

bool ruvoVMEProber::AcceptVolume(ruvoVME* node)
{
  return node != nullptr && node->IsA("ruvoVMEVolume");
}

bool ruvoVMEProber::AcceptSurface(ruvoVME* node)
{
  // The test looks at the output rather than the node's class, so another prober, whose output is
  // also a ruvoVMEOutputSurface, passes as well.
  return node != nullptr && ruvoVMEOutputSurface::SafeDownCast(node->GetOutput()) != nullptr;
}

ruvoDataPipeCustomProber* ruvoVMEProber::GetProberPipe() const
{
  // Null also stands for a bound pipe of another type, which is why the callers test the result
  // before using it.
  return ruvoDataPipeCustomProber::SafeDownCast(m_DataPipe);
}

void ruvoVMEProber::SetVolumeLink(ruvoVME* volume)
{
  // The node's link and the pipe's own pointer are set together. With the link alone, the pipe
  // would keep the earlier volume until PushLinksToPipe next compares the two.
  SetLink("Volume", volume);
  if (ruvoDataPipeCustomProber* pipe = GetProberPipe()) {
    pipe->SetVolume(volume);
  }
  Modified();
}

void ruvoVMEProber::SetSurfaceLink(ruvoVME* surface)
{
  SetLink("Surface", surface);
  if (ruvoDataPipeCustomProber* pipe = GetProberPipe()) {
    pipe->SetSurface(surface);
  }
  Modified();
}

void ruvoVMEProber::SetMode(int mode)
{
  // The check comes before any write, so a refused mode leaves the member, the tag and the pipe in
  // agreement.
  if (mode != DENSITY_MODE && mode != DISTANCE_MODE) {
    ruvoLogError(kSource,
                 295,
                 "trying to set the map mode to invalid type: allowed types are DENSITY_MODE & "
                 "DISTANCE_MODE");
    return;
  }
  m_Mode = mode;
  // The tag carries the mode through store and restore: InternalStore adds only the pose to what
  // the base class writes.
  GetTagArray()->SetTag(kModeTag, static_cast<double>(mode));
  if (ruvoDataPipeCustomProber* pipe = GetProberPipe()) {
    pipe->SetMode(mode);
  }
  Modified();
}

// A member at -1 has not been read yet. The constructor passes true and finds all six at -1;
// InternalRestore passes false, because the members then already hold values that would keep the
// restored tags from being read.
void ruvoVMEProber::ReadSettingsFromTags(bool onlyUnset)
{
  ruvoTagArray* tags = GetTagArray();
  if (!onlyUnset || m_Mode == -1) {
    m_Mode = SwitchFromTag(tags, kModeTag, kDefaultMode);
  }
  if (!onlyUnset || m_DistanceThreshold == -1.0f) {
    m_DistanceThreshold = FloatFromTag(tags, kThresholdTag, kDefaultThreshold);
  }
  if (!onlyUnset || m_MaxDistance == -1.0f) {
    // The maximum distance has a lower bound of 0: a tag of 0 is taken, while -5 is logged and
    // replaced by the default 1.
    m_MaxDistance = FloatFromTag(tags, kMaxDistanceTag, kDefaultMaxDistance, 0.0);
  }
  if (!onlyUnset || m_DistanceMode == -1) {
    m_DistanceMode = SwitchFromTag(tags, kDistanceModeTag, kDefaultDistanceMode);
  }
  if (!onlyUnset || m_HighDensity == -1.0f) {
    m_HighDensity = FloatFromTag(tags, kHighDensityTag, kDefaultHighDensity);
  }
  if (!onlyUnset || m_LowDensity == -1.0f) {
    m_LowDensity = FloatFromTag(tags, kLowDensityTag, kDefaultLowDensity);
  }
}

void ruvoVMEProber::PushSettingsToPipe()
{
  ruvoDataPipeCustomProber* pipe = GetProberPipe();
  if (pipe == nullptr) {
    return;
  }
  pipe->SetMode(m_Mode);
  pipe->SetDistanceThreshold(m_DistanceThreshold);
  pipe->SetMaxDistance(m_MaxDistance);
  pipe->SetDistanceMode(m_DistanceMode);
  pipe->SetHighDensity(m_HighDensity);
  pipe->SetLowDensity(m_LowDensity);
}

void ruvoVMEProber::PushLinksToPipe()
{
  ruvoDataPipeCustomProber* pipe = GetProberPipe();
  if (pipe == nullptr) {
    return;
  }
  ruvoVME* surface = GetLink("Surface");
  ruvoVME* volume = GetLink("Volume");
  // The pointers are compared first because this runs before updates, and an unconditional
  // Modified would mark the pipe as changed although nothing is new. If either link differs both
  // are set, and a link that no longer resolves arrives as null.
  if (pipe->GetSurface() != surface || pipe->GetVolume() != volume) {
    pipe->SetSurface(surface);
    pipe->SetVolume(volume);
    pipe->Modified();
  }
}

void ruvoVMEProber::UpdateNames()
{
  m_SurfaceName = NameOrNone(GetLink("Surface"));
  m_VolumeName = NameOrNone(GetLink("Volume"));
}

int ruvoVMEProber::InternalInitialize()
{
  if (ruvoVME::InternalInitialize() != 0) {
    return 1;
  }
  // A material that is already attached is kept, so a restored one is not replaced by a fresh
  // default.
  if (GetAttribute(kMaterialName) == nullptr) {
    SetAttribute(kMaterialName, qxaMaterial::New());
  }
  // The links resolve now (a restored node): the pipe follows them.
  PushLinksToPipe();
  return 0;
}

void ruvoVMEProber::InternalPreUpdate()
{
  // The links go first so that the update works on the current nodes. The names are read again
  // because a linked node may have been renamed since the panel was built.
  PushLinksToPipe();
  UpdateNames();
  if (m_Gui != nullptr) {
    m_Gui->Update();
  }
}

bool ruvoVMEProber::IsDataAvailable()
{
  ruvoVME* volume = GetLink("Volume");
  ruvoVME* surface = GetLink("Surface");
  return volume != nullptr && surface != nullptr && volume->IsDataAvailable() &&
         surface->IsDataAvailable();
}

ruvoString ruvoVMEProber::GetVisualPipe()
{
  return ruvoString("ruvoPipeSurface");
}

void ruvoVMEProber::SetMatrix(const ruvoMatrix& matrix)
{
  // The matrix goes into the existing transform, the object the output was given in the
  // constructor. Putting a new transform in its place would leave the output with the old one.
  m_Transform->SetMatrix(matrix);
  Modified();
}

bool ruvoVMEProber::CanCopy(ruvoVME* source)
{
  return source != nullptr && source->IsA(typeid(ruvoVMEProber));
}

int ruvoVMEProber::DeepCopy(ruvoVME* source)
{
  // The node copy refuses other types (CanCopy) and replaces the pipe with
  // a copy of the source's, which carries the settings and the nodes.
  if (ruvoVME::DeepCopy(source) != 0) {
    return 1;
  }
  ruvoVMEProber* prober = ruvoVMEProber::SafeDownCast(source);
  if (prober == nullptr) {
    return 1;
  }
  if (prober == this) {
    return 0;
  }
  // The pipe is looked up only now, because the base copy has replaced it and a pointer taken
  // earlier would refer to the old one.
  ruvoDataPipeCustomProber* pipe = GetProberPipe();
  if (pipe != nullptr) {
    // The pipe's flags are not part of its copy.
    pipe->DependOnAbsPoseOn();
    pipe->Modified();
  }
  // The link is set again on the node and on the new pipe together, as in SetVolumeLink. Where the
  // source has no link, whatever the base copy left stays in place.
  if (ruvoVME* volume = prober->GetLink("Volume")) {
    SetLink("Volume", volume);
    if (pipe != nullptr) {
      pipe->SetVolume(volume);
    }
    Modified();
  }
  if (ruvoVME* surface = prober->GetLink("Surface")) {
    SetLink("Surface", surface);
    if (pipe != nullptr) {
      pipe->SetSurface(surface);
    }
    Modified();
  }
  m_Transform->SetMatrix(*prober->m_Transform->GetMatrix());
  m_Mode = prober->m_Mode;
  m_DistanceThreshold = prober->m_DistanceThreshold;
  m_MaxDistance = prober->m_MaxDistance;
  m_DistanceMode = prober->m_DistanceMode;
  m_HighDensity = prober->m_HighDensity;
  m_LowDensity = prober->m_LowDensity;
  m_VolumeName = prober->m_VolumeName;
  m_SurfaceName = prober->m_SurfaceName;
  Modified();
  return 0;
}

bool ruvoVMEProber::Equals(ruvoVME* other)
{
  ruvoVMEProber* prober = ruvoVMEProber::SafeDownCast(other);
  if (prober == nullptr || !ruvoVME::Equals(other)) {
    return false;
  }
  // The links are compared as pointers, so two probers linked to separate volumes with identical
  // contents are not equal.
  return m_Transform->GetMatrix()->Equals(prober->m_Transform->GetMatrix()) &&
         GetLink("Volume") == prober->GetLink("Volume") &&
         GetLink("Surface") == prober->GetLink("Surface") && m_Mode == prober->m_Mode &&
         m_DistanceThreshold == prober->m_DistanceThreshold &&
         m_MaxDistance == prober->m_MaxDistance && m_DistanceMode == prober->m_DistanceMode &&
         m_HighDensity == prober->m_HighDensity && m_LowDensity == prober->m_LowDensity &&
         m_VolumeName == prober->m_VolumeName.GetCStr() &&
         m_SurfaceName == prober->m_SurfaceName.GetCStr();
}

ruvoVME* ruvoVMEProber::ChooseNode(const char* title, bool (*accept)(ruvoVME*))
{
  ruvoString text(wxGetTranslation(title).utf8_str().data());
  // The event points to the local text, and its answer is read as soon as ForwardUpEvent returns,
  // so both can live on the stack.
  ruvoEvent choose(this, VME_CHOOSE, &text);
  choose.SetNodeAccept(accept);
  ForwardUpEvent(&choose);
  return choose.GetVme();
}

ruvoGUI* ruvoVMEProber::CreateGui()
{
  ruvoGUI* gui = ruvoVME::CreateGui();
  if (gui == nullptr) {
    return nullptr;
  }
  gui->Divider(0);
  // The buttons are bound to the addresses of the name members, so these are filled before the
  // buttons are made.
  UpdateNames();
  gui->Button(ID_VOLUME_LINK, &m_VolumeName, "Volume", "Select the volume to be probed");
  gui->Button(
    ID_SURFACE_LINK, &m_SurfaceName, "Surface", "Select the polydata to probe the volume");
  if (m_Mode == -1) {
    m_Mode = SwitchFromTag(GetTagArray(), kModeTag, kDefaultMode);
  }
  // The combo is bound to m_Mode by index, so this order must match the enum: 0 is DENSITY_MODE
  // and 1 is DISTANCE_MODE.
  const wxString modes[2] = { _("Density"), _("Distance") };
  gui->Combo(ID_MODALITY, "Modality", &m_Mode, 2, modes);
  gui->Divider(0);
  return gui;
}

void ruvoVMEProber::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (e != nullptr && m_Gui != nullptr && e->GetSender() == static_cast<void*>(m_Gui)) {
    switch (e->GetId()) {
      case ID_VOLUME_LINK:
        if (ruvoVME* chosen = ChooseNode("Choose volume vme", &ruvoVMEProber::AcceptVolume)) {
          SetVolumeLink(chosen);
          m_VolumeName = chosen->GetName();
          // The choice runs code further up the tree, so the panel is tested again before it is
          // refreshed.
          if (m_Gui != nullptr) {
            m_Gui->Update();
          }
        }
        return;
      case ID_SURFACE_LINK:
        if (ruvoVME* chosen = ChooseNode("Choose surface vme", &ruvoVMEProber::AcceptSurface)) {
          SetSurfaceLink(chosen);
          m_SurfaceName = chosen->GetName();
          if (m_Gui != nullptr) {
            m_Gui->Update();
          }
        }
        return;
      case ID_MODALITY:
        // The combo has already written m_Mode; the call carries the new value on to the tag and
        // the pipe.
        SetMode(m_Mode);
        return;
      default:
        break;
    }
  }
  ruvoVME::OnEvent(event);
  // A destroyed linked node has left the links: the pipe lets go of it too.
  if (event != nullptr && event->GetChannel() == MCH_NODE && event->GetId() == NODE_DESTROYED) {
    PushLinksToPipe();
  }
}

int ruvoVMEProber::InternalStore(ruvoStorageElement* parent)
{
  if (ruvoVME::InternalStore(parent) != 0) {
    return 1;
  }
  return parent->StoreMatrix("Transform", m_Transform->GetMatrix()) != 0 ? 1 : 0;
}

int ruvoVMEProber::InternalRestore(ruvoStorageElement* node)
{
  if (ruvoVME::InternalRestore(node) != 0) {
    return 1;
  }
  // The pose is read into a local matrix and handed over only when the element exists and can be
  // read, so a failure here leaves the node's pose as it was.
  ruvoMatrix pose;
  if (node->FindNestedElement("Transform") == nullptr ||
      node->RestoreMatrix("Transform", &pose) != 0) {
    return 1;
  }
  m_Transform->SetMatrix(pose);
  // The restored tags hold the settings written before the store.
  ReadSettingsFromTags(false);
  // The pipe still holds the settings given to it in the constructor, so the restored ones must be
  // pushed. The links follow in InternalInitialize, once they resolve.
  PushSettingsToPipe();
  return 0;
}
