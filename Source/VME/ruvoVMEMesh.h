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
// copy behind a shared pointer.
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
};

#endif
