#ifndef ruvoVMEProber_h
#define ruvoVMEProber_h

#include "ruvoVME.h"

class ruvoDataPipeCustomProber;
class ruvoTransform;

// A node that probes a linked volume ("Volume") with a linked surface
// ("Surface"): its output is the surface placed at the node's own pose, one
// value per point taken from the volume, either the volume's value there
// (density mode) or the distance along the point's normal to where the
// volume reaches a threshold (distance mode, as a scalar or as a vector).
// The computation is done by the node's ruvoDataPipeCustomProber.
//
// The six settings live in the node's tags (QZT_MAP_MODE and the others);
// they are read from the tags at construction and again on restore, so a
// stored mode comes back. A tag that holds a value the setting cannot take
// gives the default.
//
// Ownership: the node holds one reference on its pose, hands its output and
// data pipe to ruvoVME and holds its panel; the linked nodes are not owned.
class ruvoVMEProber : public ruvoVME
{
public:
  ruvoObjectMacro(ruvoVMEProber, ruvoVME);

  enum PROBING_MODALITY
  {
    DENSITY_MODE = 0,
    DISTANCE_MODE
  };
  enum DISTANCE_MODALITY
  {
    DISTANCE_MODE_SCALAR = 0,
    DISTANCE_MODE_VECTOR
  };

  // Owner ids of the panel's widgets.
  enum PROBER_WIDGET_ID
  {
    ID_VOLUME_LINK = ruvoVME::ID_LAST,
    ID_SURFACE_LINK,
    ID_MODALITY
  };

  ~ruvoVMEProber() override;

  // The type's picture (that of surfaces).
  static const char* const* GetIcon();

  // What the two links take: volume nodes, and nodes with a surface output.
  static bool AcceptVolume(ruvoVME* node);
  static bool AcceptSurface(ruvoVME* node);

  // The links, handed to the data pipe as well; Modified.
  void SetVolumeLink(ruvoVME* volume);
  ruvoVME* GetVolumeLink() { return GetLink("Volume"); }
  void SetSurfaceLink(ruvoVME* surface);
  ruvoVME* GetSurfaceLink() { return GetLink("Surface"); }

  // 0 (density) or 1 (distance): the setting, the "QZT_MAP_MODE" tag and the
  // pipe; any other value is refused with an error and changes nothing.
  void SetMode(int mode);
  int GetMode() const { return m_Mode; }
  // The other settings, read from their tags.
  float GetDistanceThreshold() const { return m_DistanceThreshold; }
  float GetMaxDistance() const { return m_MaxDistance; }
  int GetDistanceMode() const { return m_DistanceMode; }
  float GetHighDensity() const { return m_HighDensity; }
  float GetLowDensity() const { return m_LowDensity; }
  // The names the panel shows ("none" when unlinked).
  const char* GetVolumeName() const { return m_VolumeName.GetCStr(); }
  const char* GetSurfaceName() const { return m_SurfaceName.GetCStr(); }

  // The pose (never null) and the data pipe (null only while none is bound).
  ruvoTransform* GetTransform() const { return m_Transform; }
  ruvoDataPipeCustomProber* GetProberPipe() const;

  // Only another prober is copied (1, logged, nothing changed otherwise):
  // the node copy, the links, the pose and the settings.
  bool CanCopy(ruvoVME* source) override;
  int DeepCopy(ruvoVME* source) override;
  // The node comparison (pose included), the same linked nodes, the same
  // settings (floats exactly) and the same names.
  bool Equals(ruvoVME* other) override;
  void SetMatrix(const ruvoMatrix& matrix) override;
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override { timeStamps.clear(); }
  // Both links resolve and both linked nodes have data.
  bool IsDataAvailable() override;
  // "ruvoPipeSurface".
  ruvoString GetVisualPipe() override;

  // The node panel, the volume and surface buttons and the modality combo.
  ruvoGUI* CreateGui() override;
  // The link buttons ask up the tree (VME_CHOOSE) and link the answer; the
  // combo sets the mode; the destruction of a linked node reaches the pipe.
  void OnEvent(ruvoEventBase* event) override;

  // The node keys, then "Transform" (required on restore). The settings
  // are stored in the tags only; restore reads them from there again.
  int InternalStore(ruvoStorageElement* parent) override;
  int InternalRestore(ruvoStorageElement* node) override;

protected:
  ruvoVMEProber();

  // The base initialisation, the material, the links into the pipe.
  int InternalInitialize() override;
  // The links into the pipe, the names, the panel refreshed.
  void InternalPreUpdate() override;

  // Each setting from its tag (or its default when the tag is missing or
  // holds a value the setting cannot take); with `onlyUnset` only the
  // settings still at -1. The values then go to the pipe.
  void ReadSettingsFromTags(bool onlyUnset);
  // Hands the six settings to the pipe.
  void PushSettingsToPipe();
  // Hands the current links to the pipe.
  void PushLinksToPipe();
  // The names of the linked nodes, "none" for a missing one.
  void UpdateNames();
  // Asks up the tree for a node with `accept` under `title`; null for none.
  ruvoVME* ChooseNode(const char* title, bool (*accept)(ruvoVME*));

  float m_DistanceThreshold = -1.0f;
  float m_MaxDistance = -1.0f;
  int m_DistanceMode = -1;
  int m_Mode = -1;
  float m_HighDensity = -1.0f;
  float m_LowDensity = -1.0f;
  ruvoString m_VolumeName;
  ruvoString m_SurfaceName;
  ruvoTransform* m_Transform = nullptr;
};

#endif
