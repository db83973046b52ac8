#ifndef ruvoVMEMesh_h
#define ruvoVMEMesh_h

#include "QuorvelConfigurationRecord.h"
#include "ruvoVMEGeneric.h"

class qxaMaterial;
class ruvoGUI;
class ruvoGUIRollOut;
class ruvoVME;
class vtkDataObject;
class vtkIntArray;
class vtkUnstructuredGrid;

// Finite-element mesh data object: a vtkUnstructuredGrid over time. Node
// numbers are the point array "Id" (older files "id"); element numbers,
// types and real-constant sets are the cell arrays "Id", "Type" and "Real"
// (older files "ANSYS_ELEMENT_ID", "ANSYS_ELEMENT_TYPE",
// "ANSYS_ELEMENT_REAL"), the material number the cell array "Material";
// the material table is field data ("material_id" and one array per
// property). After a mapping the cells carry "EX", "NUXY" and "DENS" and the
// node carries the mapping configuration as "qvlConf_" tags.
//
// The panel shows the element and node counts and, for a mapped mesh, its
// configuration read-only with a button that saves it as a configuration
// file. The file writer belongs to the mapping library, which installs it
// with SetConfigurationWriter when its program starts.
class ruvoVMEMesh : public ruvoVMEGeneric
{
public:
  ruvoObjectMacro(ruvoVMEMesh, ruvoVMEGeneric);

  // Owner ids of the mesh panel's widgets (after the generic node's).
  enum MESH_WIDGET_ID
  {
    ID_CONFIGURATION_VALUE = ID_VME_CRYPTING + 1,
    ID_CONFIGURATION_ROLLOUT,
    ID_SAVE_CONFIGURATION
  };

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

  // False (record untouched) without a node or flag tag; else every member
  // is set from its tag (a missing tag gives -1) and the result is true.
  static bool LoadConfigurationTags(ruvoVME* node, QuorvelConfiguration& config);

  // Writes `config` as a configuration file at `path` through the installed
  // writer: 0 success, 1 failure (also, with an error logged, when no
  // writer is installed).
  static int WriteConfigurationFile(QuorvelConfiguration config, const char* path);
  using ConfigurationWriter = int (*)(const QuorvelConfiguration& config, const char* path);
  // The writer used by WriteConfigurationFile; null uninstalls it.
  static void SetConfigurationWriter(ConfigurationWriter writer);
  static ConfigurationWriter GetConfigurationWriter();

  // The record read back from the tags when the panel was last built.
  const QuorvelConfiguration& GetConfiguration() const { return m_Configuration; }

  // The node panel with the counts and, when the mesh carries a
  // configuration, its read-only roll-out (closed).
  ruvoGUI* CreateGui() override;
  // Save Configuration asks for a file and writes the record; the roll-out
  // tells the logic manager that the node changed; the rest goes to the
  // base.
  void OnEvent(ruvoEventBase* event) override;

  // The configuration part of the panel (null when the panel has none).
  ruvoGUI* GetConfigurationGui() const
  {
    return GetGuiIfAny() != nullptr ? m_GuiConfiguration : nullptr;
  }
  ruvoGUIRollOut* GetConfigurationRollOut() const
  {
    return GetGuiIfAny() != nullptr ? m_RollOutConfiguration : nullptr;
  }

protected:
  ruvoVMEMesh();
  ~ruvoVMEMesh() override;

  // The base's initialisation, then the material (plain colour, "gray"
  // lookup table).
  int InternalInitialize() override;

  ruvoString m_NumberOfElements;
  ruvoString m_NumberOfNodes;
  QuorvelConfiguration m_Configuration;
  ruvoGUI* m_GuiConfiguration = nullptr;
  ruvoGUIRollOut* m_RollOutConfiguration = nullptr;
};

#endif
