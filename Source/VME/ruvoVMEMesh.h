#ifndef ruvoVMEMesh_h
#define ruvoVMEMesh_h

#include "ruvoVMEGeneric.h"

#include <memory>

class qxaMaterial;
class ruvoVME;
class vtkDataObject;
class vtkIntArray;
class vtkUnstructuredGrid;
struct QuorvelConfiguration;

// Finite-element mesh data object: a vtkUnstructuredGrid over time. Node
// numbers are the point array "Id" (older files "id"); element numbers,
// types and real-constant sets are the cell arrays "Id", "Type" and "Real"
// (older files "ANSYS_ELEMENT_ID", "ANSYS_ELEMENT_TYPE",
// "ANSYS_ELEMENT_REAL"), the material number the cell array "Material";
// the material table is field data ("material_id" and one array per
// property). After a mapping the cells carry "EX", "NUXY" and "DENS" and the
// node carries the mapping configuration as "qvlConf_" tags.
//
// The configuration record lives with the application; the mesh keeps its
// copy behind a shared pointer and reads the tags into any record through
// the LoadConfigurationTags template.
class ruvoVMEMesh : public ruvoVMEGeneric
{
public:
  ruvoObjectMacro(ruvoVMEMesh, ruvoVMEGeneric);

  // The type's 15x15 XPM picture.
  static const char* const* GetIcon();

  // The mesh output, made on first request.
  ruvoVMEOutput* GetOutput() override;
  // "ruvoPipeMesh".
  ruvoString GetVisualPipe() override;

  // Only a vtkUnstructuredGrid is stored (0); anything else is logged and
  // refused (1), and this form then resets both counts to "0".
  int SetData(vtkDataObject* data, double t, int mode = VME_COPY_DATA) override;
  // The same check; a refusal leaves the counts as they were.
  virtual int SetData(vtkUnstructuredGrid* data, double t, int mode = VME_COPY_DATA);

  // The "MaterialAttributes" material, made and attached when missing.
  qxaMaterial* GetMaterial();

  // The arrays of the current data (null when missing, not integer, or
  // when there is no grid); the older names are tried second.
  vtkIntArray* GetNodesIDArray();
  vtkIntArray* GetElementsIDArray();
  vtkIntArray* GetElementsTypeArray();
  vtkIntArray* GetElementsRealArray();
  static vtkIntArray* GetNodesIDArrayFromGrid(vtkUnstructuredGrid* grid);
  static vtkIntArray* GetElementsIDArrayFromGrid(vtkUnstructuredGrid* grid);

  // The current data: the output's grid at the node's current time.
  vtkUnstructuredGrid* GetUnstructuredGridData();

  // Decimal texts of the counts of the last accepted data.
  const ruvoString& GetNumberOfElements() const { return m_NumberOfElements; }
  const ruvoString& GetNumberOfNodes() const { return m_NumberOfNodes; }

  // True when the node carries the flag tag "QVL_CONFIG_TAG".
  static bool HasConfigurationTags(ruvoVME* node);
  // The number in tag "qvlConf_" + key, or -1 when there is no such tag.
  static double GetConfigurationTag(ruvoVME* node, const char* key);

  // False (record untouched) without a node or the flag tag; otherwise
  // every member of the record is read from its tag (-1 when missing, int
  // members truncated toward zero) and the result is true.
  template<class Record>
  static bool LoadConfigurationTags(ruvoVME* node, Record& out);

  // The record read back from the tags for the panel; null until set.
  const std::shared_ptr<QuorvelConfiguration>& GetConfiguration() const { return m_Configuration; }
  void SetConfiguration(std::shared_ptr<QuorvelConfiguration> configuration)
  {
    m_Configuration = std::move(configuration);
  }

protected:
  ruvoVMEMesh();
  ~ruvoVMEMesh() override;

  // The base's initialisation, then the material (plain colour, "gray"
  // lookup table).
  int InternalInitialize() override;

  ruvoString m_NumberOfElements;
  ruvoString m_NumberOfNodes;
  std::shared_ptr<QuorvelConfiguration> m_Configuration;

private:
  template<class T>
  static void AssignTag(ruvoVME* node, const char* key, T& member)
  {
    member = static_cast<T>(GetConfigurationTag(node, key));
  }
};

template<class Record>
bool ruvoVMEMesh::LoadConfigurationTags(ruvoVME* node, Record& out)
{
  if (!HasConfigurationTags(node)) {
    return false;
  }
#define RUVO_MESH_CONF_TAG(member) AssignTag(node, #member, out.member)
  RUVO_MESH_CONF_TAG(rhoIntercept);
  RUVO_MESH_CONF_TAG(rhoSlope);
  RUVO_MESH_CONF_TAG(rhoCalibrationCorrectionIsActive);
  RUVO_MESH_CONF_TAG(rhoCalibrationCorrectionType);
  RUVO_MESH_CONF_TAG(rhoQCT1);
  RUVO_MESH_CONF_TAG(rhoQCT2);
  RUVO_MESH_CONF_TAG(a_CalibrationCorrection);
  RUVO_MESH_CONF_TAG(b_CalibrationCorrection);
  RUVO_MESH_CONF_TAG(a_RhoQCTLessThanRhoQCT1);
  RUVO_MESH_CONF_TAG(b_RhoQCTLessThanRhoQCT1);
  RUVO_MESH_CONF_TAG(a_RhoQCTBetweenRhoQCT1AndRhoQCT2);
  RUVO_MESH_CONF_TAG(b_RhoQCTBetweenRhoQCT1AndRhoQCT2);
  RUVO_MESH_CONF_TAG(a_RhoQCTBiggerThanRhoQCT2);
  RUVO_MESH_CONF_TAG(b_RhoQCTBiggerThanRhoQCT2);
  RUVO_MESH_CONF_TAG(rhoWetConversionIsActive);
  RUVO_MESH_CONF_TAG(a_rhoWet);
  RUVO_MESH_CONF_TAG(densityIntervalsNumber);
  RUVO_MESH_CONF_TAG(rho1);
  RUVO_MESH_CONF_TAG(rho2);
  RUVO_MESH_CONF_TAG(a_OneInterval);
  RUVO_MESH_CONF_TAG(b_OneInterval);
  RUVO_MESH_CONF_TAG(c_OneInterval);
  RUVO_MESH_CONF_TAG(a_RhoLessThanRho1);
  RUVO_MESH_CONF_TAG(b_RhoLessThanRho1);
  RUVO_MESH_CONF_TAG(c_RhoLessThanRho1);
  RUVO_MESH_CONF_TAG(a_RhoBetweenRho1andRho2);
  RUVO_MESH_CONF_TAG(b_RhoBetweenRho1andRho2);
  RUVO_MESH_CONF_TAG(c_RhoBetweenRho1andRho2);
  RUVO_MESH_CONF_TAG(a_RhoBiggerThanRho2);
  RUVO_MESH_CONF_TAG(b_RhoBiggerThanRho2);
  RUVO_MESH_CONF_TAG(c_RhoBiggerThanRho2);
  RUVO_MESH_CONF_TAG(minElasticity);
  RUVO_MESH_CONF_TAG(maxElasticity);
  RUVO_MESH_CONF_TAG(m_IntegrationSteps);
  RUVO_MESH_CONF_TAG(m_YoungModuleCalculationModality);
  RUVO_MESH_CONF_TAG(m_DensityOutput);
  RUVO_MESH_CONF_TAG(m_PoissonRatio);
  RUVO_MESH_CONF_TAG(m_ElasticityBoundsOnInteg);
#undef RUVO_MESH_CONF_TAG
  return true;
}

#endif
