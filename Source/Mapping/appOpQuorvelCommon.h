#ifndef appOpQuorvelCommon_h
#define appOpQuorvelCommon_h

#include "QuorvelConfiguration.h"
#include "ruvoOp.h"
#include "ruvoString.h"

#include <xercesc/util/XercesDefs.hpp>

class ruvoEventBase;
class ruvoVME;
class ruvoVMEMesh;
class ruvoGUI;
class ruvoGUIRollOut;

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
class DOMElement;
XERCES_CPP_NAMESPACE_END

// Operation base of the density mapping: holds the working configuration,
// the HU source and the result mesh, loads configuration files (XML or
// legacy ".conf"), accepts mesh inputs and runs the interactive flow. The
// concrete operation supplies Execute.
class appOpQuorvelCommon : public ruvoOp
{
public:
  ruvoTypeMacro(appOpQuorvelCommon, ruvoOp);

  explicit appOpQuorvelCommon(const char* label);
  // Releases the reference to m_OutputMesh that a run without OpStop (the
  // console driver's) still holds; a mesh in the tree lives on there.
  ~appOpQuorvelCommon() override;

  void OnEvent(ruvoEventBase* event) override;
  void OpRun() override;
  ruvoVME* GetOutput() override;
  bool Accept(ruvoVME* node) override;
  void OpStop(int result) override;

  // Maps the configuration onto the input mesh; 0 success, 1 failure.
  virtual int Execute() = 0;
  // Builds the settings panel; nothing in this base.
  virtual void CreateGui() {}
  // Picks m_HUSource among the nodes of the input's tree.
  virtual void ChooseHUSource();

  // Legacy reader for paths ending in ".conf", XML reader otherwise; 0
  // success, 1 when the file cannot be read (the configuration is unchanged).
  int LoadConfigurationFile(const char* path);
  // 0 success, 1 failure (the reason is logged naming the file).
  int LoadXMLConfigurationFile(const char* path);
  int LoadLegacyConfigurationFile(const char* path);

  // Result mesh: a deep copy of the input named "<input> Quorvel", sibling
  // of the input.
  void CreateOutputMesh();

  // True for gray volumes (and their subclasses).
  static bool AcceptHUSource(ruvoVME* node);

  // Helpers of the XML reader.
  static bool IsElementNamed(XERCES_CPP_NAMESPACE::DOMNode* node, const char* name);
  static double GetDoubleAttribute(XERCES_CPP_NAMESPACE::DOMElement* element, const char* name);

  // The working configuration record.
  QuorvelConfiguration& GetConfiguration() { return m_Configuration; }
  void SetConfiguration(const QuorvelConfiguration& config) { m_Configuration = config; }

  ruvoString m_ConfigurationFileName;
  // The node whose CT values are mapped, set by the caller; not owned.
  ruvoVME* m_HUSource = nullptr;
  // One reference held by the operation.
  ruvoVMEMesh* m_OutputMesh = nullptr;
  bool (*m_AcceptHUSource)(ruvoVME* node) = &appOpQuorvelCommon::AcceptHUSource;

  // Panel parts (built by the panel code).
  ruvoGUI* m_GuiCalibration = nullptr;
  ruvoGUI* m_GuiCorrection = nullptr;
  ruvoGUI* m_GuiWet = nullptr;
  ruvoGUI* m_GuiElasticity = nullptr;
  ruvoGUI* m_GuiAdvanced = nullptr;
  ruvoGUIRollOut* m_RollOutCalibration = nullptr;
  ruvoGUIRollOut* m_RollOutCorrection = nullptr;
  ruvoGUIRollOut* m_RollOutWet = nullptr;
  ruvoGUIRollOut* m_RollOutElasticity = nullptr;
  ruvoGUIRollOut* m_RollOutAdvanced = nullptr;

  // Poly-data switch of the sampler when the HU source is a surface.
  int m_PolyDataSampling = 0;

protected:
  // Enables the panel's widgets; nothing in this base.
  virtual void EnableWidgets() {}

  QuorvelConfiguration m_Configuration;
};

#endif
