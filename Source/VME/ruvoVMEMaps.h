#ifndef ruvoVMEMaps_h
#define ruvoVMEMaps_h

#include "ruvoVME.h"

class qxaMaterial;
class ruvoTransform;
class vtkPolyData;
class vtkPolyDataNormals;
class vtkRUVODistanceFilter;

// A node whose output is a copy of a linked surface ("MappedVME") with one
// value per point computed from a linked volume ("SourceVME"): the distance
// along the point's normal to where the volume reaches Threshold (at most
// MaxDistance), or the volume's value at the point. The values are the
// point array "Distance_density", the result's active scalars. Each point
// is carried by the surface's absolute pose and then into the volume's own
// frame before the look-up.
//
// Ownership: the node owns the normals and distance filters and the result
// (input 0 of its custom data pipe), holds one reference on its pose and
// one on the source volume it uses, which follows the "SourceVME" link. The
// material is a node attribute.
class ruvoVMEMaps : public ruvoVME
{
public:
  ruvoObjectMacro(ruvoVMEMaps, ruvoVME);

  // Owner id of the panel's distance/density choice.
  enum MAPS_WIDGET_ID
  {
    ID_DENSITY_DISTANCE = ruvoVME::ID_LAST
  };

  ~ruvoVMEMaps() override;

  // The type's picture (that of surfaces).
  static const char* const* GetIcon();

  // The "MaterialAttributes" attribute, made with lookup-table preset 0
  // when missing. Never null.
  qxaMaterial* GetMaterial();

  // Recomputes the result from the two links: nothing without a mapped
  // surface or a source volume (a "SourceVME" link to a node that is not a
  // volume is removed).
  void UpdateMaps();

  // 0 distance, 1 density (the panel's choice); other values are refused.
  // Takes effect at the next mapping.
  int GetDensityDistance() const { return m_DensityDistance; }
  void SetDensityDistance(int densityDistance);
  int GetThreshold() const { return m_Threshold; }
  int GetMaxDistance() const { return m_MaxDistance; }
  // The mapped node's name, "none" without one (after an update).
  const char* GetMappedName() const { return m_MappedName.GetCStr(); }
  // The source volume in use (null until one is found).
  ruvoVME* GetSourceVolume() const { return m_SourceVolume; }

  // The pose (never null) and the result (never null; empty until the
  // first mapping).
  ruvoTransform* GetTransform() const { return m_Transform; }
  vtkPolyData* GetResult() const { return m_Result; }

  // Only another maps node is copied (1, logged, nothing changed
  // otherwise): the node copy, the pose, the name, threshold and maximum
  // distance, the links, then a mapping. The copy keeps its own choice of
  // distance or density.
  bool CanCopy(ruvoVME* source) override;
  int DeepCopy(ruvoVME* source) override;
  // The node comparison, equal poses, thresholds, maximum distances and
  // names (not the distance/density choice).
  bool Equals(ruvoVME* other) override;
  void SetMatrix(const ruvoMatrix& matrix) override;
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override { timeStamps.clear(); }
  // "ruvoPipeSurface".
  ruvoString GetVisualPipe() override;

  // The node panel and the distance/density choice, enabled once a source
  // volume is in use.
  ruvoGUI* CreateGui() override;
  // The choice brings the output up to date and maps again.
  void OnEvent(ruvoEventBase* event) override;

  // The node keys, then "Transform" (required on restore).
  int InternalStore(ruvoStorageElement* parent) override;
  int InternalRestore(ruvoStorageElement* node) override;

protected:
  ruvoVMEMaps();

  // Maps, then the mapped node's name.
  void InternalPreUpdate() override;
  void InternalUpdate() override;
  // The source volume follows the "SourceVME" link; false without one.
  bool FollowSourceLink();

  ruvoString m_MappedName;
  vtkPolyDataNormals* m_Normals = nullptr;
  vtkRUVODistanceFilter* m_DistanceFilter = nullptr;
  ruvoVME* m_SourceVolume = nullptr;
  ruvoTransform* m_Transform = nullptr;
  vtkPolyData* m_Result = nullptr;
  int m_DensityDistance = 0;
  int m_Threshold = 700;
  int m_MaxDistance = 2;
};

#endif
