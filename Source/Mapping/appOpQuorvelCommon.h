#ifndef appOpQuorvelCommon_h
#define appOpQuorvelCommon_h

#include "QuorvelConfiguration.h"
#include "ruvoIds.h"
#include "ruvoOp.h"
#include "ruvoString.h"

#include <string>
#include <vector>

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

  // Owner ids of the panel's controls. A control bound to a record member
  // has the id GetFieldId gives for that member (the bounds row: that of
  // minElasticity).
  enum QUORVEL_WIDGET_ID
  {
    ID_OPEN_CONFIGURATION_FILE = MINID + 1,
    ID_SAVE_CONFIGURATION_FILE,
    ID_SAVE_CONFIGURATION_FILE_AS,
    ID_CORRECTION_SINGLE_ROLLOUT,
    ID_CORRECTION_THREE_ROLLOUT,
    ID_DENSITY_SINGLE_ROLLOUT,
    ID_DENSITY_THREE_ROLLOUT,
    ID_ADVANCED_ROLLOUT,
    ID_FIRST_FIELD
  };
  // The owner id of the control bound to a record member; -1 for a name
  // that is not a member.
  static int GetFieldId(const char* member);

  // The roll-out sections of the panel, each with its own sub-panel.
  enum Section
  {
    CORRECTION_SINGLE = 0,
    CORRECTION_THREE,
    DENSITY_SINGLE,
    DENSITY_THREE,
    ADVANCED,
    SECTION_COUNT
  };
  ruvoGUI* GetSectionGui(Section section) const;
  ruvoGUIRollOut* GetSectionRollOut(Section section) const;

  // Maps the configuration onto the input mesh; 0 success, 1 failure.
  virtual int Execute() = 0;
  // Builds the settings panel (once), fits and refreshes it.
  virtual void CreateGui();
  // Picks m_HUSource among the nodes of the input's tree.
  virtual void ChooseHUSource();

  // Sets the enabled and open states of the panel from the record; a wet
  // density output without the wet conversion becomes RhoAsh (logged).
  virtual void EnableWidgets();
  // Asks for a configuration file (XML or ".conf") and loads it; the
  // loader's result, 1 when none was chosen. Save is enabled afterwards.
  int OpenConfigurationFile();

  // Legacy reader for paths ending in ".conf", XML reader otherwise; 0
  // success, 1 when the file cannot be read (the configuration is unchanged).
  // A loaded record that maps oddly is warned about
  // (QuorvelConfigurationWarnings), once while the loads give the same
  // warnings, as in a console run that loads the file for every mesh.
  int LoadConfigurationFile(const char* path);
  // 0 success, 1 failure (the reason is logged naming the file).
  int LoadXMLConfigurationFile(const char* path);
  int LoadLegacyConfigurationFile(const char* path);
  // Why the last load failed (the first problem, without the file), for
  // the console's error block; empty after a successful load.
  const std::string& GetConfigurationError() const { return m_ConfigurationError; }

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

  // Poly-data switch of the sampler when the HU source is a surface.
  int m_PolyDataSampling = 0;

protected:
  // Save configuration file as: asks for a path (proposing `proposed`) and
  // writes the record there; the path does not become the file name.
  void SaveConfigurationFileAs(const std::string& proposed);
  // Copies the record into the panels (and the bounds row's pair).
  void UpdatePanels();

  QuorvelConfiguration m_Configuration;

  // Panel parts; they die with m_Gui.
  ruvoGUI* m_SectionGui[SECTION_COUNT] = {};
  ruvoGUIRollOut* m_SectionRollOut[SECTION_COUNT] = {};
  // The bounds row edits this pair; its event copies it into the record.
  double m_ElasticityBounds[2] = { 0, 0 };

private:
  std::string m_ConfigurationError;
  // The warnings of the last successful load.
  std::vector<std::string> m_LoadWarnings;
  // Whether the values a legacy file does not hold were logged.
  bool m_LegacyMembersTold = false;
};

#endif
