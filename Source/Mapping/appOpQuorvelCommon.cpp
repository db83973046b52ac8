/*
 * Runs the interactive side of a mapping operation: it finds the CT volume, loads the
 * configuration, shows a panel for it and starts the mapping. OpRun builds the panel and picks the
 * volume; after that, control arrives through OnEvent, which calls Execute or reacts to a changed
 * entry, and OpStop ends the run. The panel entries work directly on m_Configuration, except for
 * the two elasticity bounds, which pass through m_ElasticityBounds and must be copied in both
 * directions. The result mesh is held by a reference that OpStop gives back, so it must be used
 * before that call.
 */
#include "appOpQuorvelCommon.h"

#include "QuorvelConfigurationXML.h"
#include "QuorvelLegacyConfiguration.h"
#include "ruvoAbsLogicManager.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoGUIRollOut.h"
#include "ruvoIds.h"
#include "ruvoLog.h"
#include "ruvoTextMode.h"
#include "ruvoUtilities.h"
#include "ruvoVMEIterator.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEVolumeGray.h"
#include "ruvoXMLString.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>

#include <wx/intl.h>

XERCES_CPP_NAMESPACE_USE

namespace {

const char kXMLWildcard[] = "configuration xml file (*.xml)|*.xml";
const char kOpenWildcard[] =
  "configuration xml file (*.xml)|*.xml|configuration file (*.conf)|*.conf";

// Ranges of the panel's entries.
const double kValueMin = -1e299;
const double kValueMax = 1e299;
// The limit is 1e38 rounded to float and widened back, so it differs from the double 1e38 in its
// lower digits.
const double kBoundMin = static_cast<double>(-1e38f);
const double kBoundMax = static_cast<double>(1e38f);

// The text is read as UTF-8 and comes back unchanged when the message catalog has no translation
// for it.
ruvoString Tr(const char* text)
{
  return ruvoString(wxGetTranslation(wxString::FromUTF8(text)));
}

// Case counts: "a.conf" ends with ".conf", "a.CONF" does not. The size test has to come first,
// because text.size() - n would wrap around for a text shorter than the suffix.
bool EndsWith(const std::string& text, const char* suffix)
{
  const std::size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

} // namespace

appOpQuorvelCommon::appOpQuorvelCommon(const char* label)
  : ruvoOp(label)
{
  m_OpType = OPTYPE_OP;
  m_Canundo = false;
  // A null m_Gui means that the panel is not built yet; CreateGui, the section getters and
  // EnableWidgets all test it.
  m_Gui = nullptr;
}

// Gives back the reference when the operation goes away without OpStop. After OpStop the pointer
// is null, so nothing is released twice.
appOpQuorvelCommon::~appOpQuorvelCommon()
{
  if (m_OutputMesh != nullptr) {
    m_OutputMesh->UnRegister(this);
    m_OutputMesh = nullptr;
  }
}

bool appOpQuorvelCommon::Accept(ruvoVME* node)
{
  return node != nullptr && ruvoVMEMesh::SafeDownCast(node) != nullptr;
}

// The caller gets the operation's own pointer without a new reference; it is null before a result
// exists and again after OpStop.
ruvoVME* appOpQuorvelCommon::GetOutput()
{
  return m_OutputMesh;
}

bool appOpQuorvelCommon::AcceptHUSource(ruvoVME* node)
{
  return node != nullptr && node->IsA("ruvoVMEVolumeGray");
}

// The suffix alone chooses the reader: names ending in ".conf" go to the legacy one, all others,
// including the empty name made from a null path, to the XML one. The result is that of the
// reader, 0 being success.
int appOpQuorvelCommon::LoadConfigurationFile(const char* path)
{
  ruvoString name(path != nullptr ? path : "");
  const int result = name.EndsWith(".conf") ? LoadLegacyConfigurationFile(name.GetCStr())
                                            : LoadXMLConfigurationFile(name.GetCStr());
  if (result == 0) {
    const std::vector<std::string> warnings = QuorvelConfigurationWarnings(m_Configuration);
    // Warnings are logged only when the list differs from that of the previous successful load.
    // Loads that give A, A, nothing, A log A at the first and the fourth, because the empty list
    // is remembered too.
    if (warnings != m_LoadWarnings) {
      for (const std::string& warning : warnings) {
        ruvoLogWarning("Application\\appOpQuorvelCommon", 95, warning.c_str());
      }
      m_LoadWarnings = warnings;
    }
  }
  return result;
}

int appOpQuorvelCommon::LoadXMLConfigurationFile(const char* path)
{
  return QuorvelReadConfigurationXML(path, m_Configuration, &m_ConfigurationError);
}

int appOpQuorvelCommon::LoadLegacyConfigurationFile(const char* path)
{
  // Dialogs need both a run outside test mode and a display that allows them. The flag also
  // decides below whether the values are told in the log instead; a failed load does not use up
  // that single message.
  bool dialogs = !m_TestMode && ruvoCanShowDialogs();
  const int result =
    QuorvelReadLegacyConfiguration(path, m_Configuration, dialogs, &m_ConfigurationError);
  // Without the obsolete-file box (a console run loads the file before every
  // mesh), the values the file cannot give are told once.
  if (result == 0 && !dialogs && !m_LegacyMembersTold) {
    m_LegacyMembersTold = true;
    ruvoLogMessage("%s", QuorvelLegacyMembersNotHeld(path, m_Configuration).c_str());
  }
  return result;
}

bool appOpQuorvelCommon::IsElementNamed(DOMNode* node, const char* name)
{
  if (node == nullptr || name == nullptr || node->getNodeType() != DOMNode::ELEMENT_NODE) {
    return false;
  }
  // The cast to DOMElement is valid only because the node type was checked above; text and comment
  // nodes have already returned false.
  ruvoXMLString tag(static_cast<DOMElement*>(node)->getTagName());
  const char* text = tag.GetCStr();
  return text != nullptr && std::string(text) == name;
}

// Returns 0 for a null argument, a missing attribute and an unreadable text alike, so a caller
// cannot tell these from a stored 0.
double appOpQuorvelCommon::GetDoubleAttribute(DOMElement* element, const char* name)
{
  if (element == nullptr || name == nullptr) {
    return 0;
  }
  ruvoXMLString key(name);
  ruvoXMLString value(element->getAttribute(key.GetXMLStr()));
  const char* text = value.GetCStr();
  if (text == nullptr) {
    return 0;
  }
  // Longest leading number, C locale; nothing readable gives 0.
  std::istringstream in(text);
  // A new stream takes the global locale, which may use a decimal comma. With the classic one
  // "1.5" is 1.5 under every user setting, and "1,5" stops at the comma and gives 1.
  in.imbue(std::locale::classic());
  double number = 0;
  in >> number;
  // A number too large for a double, such as "1e999", also sets the fail state and gives 0.
  return in.fail() ? 0 : number;
}

// Makes the result as a deep copy of the input, placed beside it under the same parent. When the
// input is not a mesh, it returns early and a previous result stays held.
void appOpQuorvelCommon::CreateOutputMesh()
{
  ruvoVMEMesh* input = ruvoVMEMesh::SafeDownCast(m_Input);
  if (input == nullptr) {
    return;
  }
  std::string name = std::string(input->GetName()) + " Quorvel";
  // The previous result stays where OpDo put it; only this operation's
  // reference to it goes.
  if (m_OutputMesh != nullptr) {
    m_OutputMesh->UnRegister(this);
    m_OutputMesh = nullptr;
  }
  m_OutputMesh = ruvoVMEMesh::New();
  // This reference belongs to the operation; OpStop, the destructor or the next call of this
  // method gives it back.
  m_OutputMesh->Register(this);
  m_OutputMesh->DeepCopy(input);
  // Set after the copy, so that a name brought along by DeepCopy cannot replace it.
  m_OutputMesh->SetName(name.c_str());
  m_OutputMesh->ReparentTo(input->GetParent());
  m_OutputMesh->Update();
}

// Searches the whole tree from the root, not just the surroundings of the input. No match leaves
// m_HUSource null, one match is taken without asking, and several are put to the listener. Without
// an m_AcceptHUSource test no node matches.
void appOpQuorvelCommon::ChooseHUSource()
{
  m_HUSource = nullptr;
  if (m_Input == nullptr) {
    return;
  }
  ruvoVMERoot* root = ruvoVMERoot::SafeDownCast(m_Input->GetRoot());
  if (root == nullptr) {
    return;
  }
  int accepted = 0;
  ruvoVMEIterator* iterator = root->NewIterator();
  for (ruvoVME* node = iterator->GetFirstNode(); node != nullptr; node = iterator->GetNextNode()) {
    if (m_AcceptHUSource != nullptr && m_AcceptHUSource(node)) {
      if (accepted == 0) {
        m_HUSource = node;
      }
      ++accepted;
    }
  }
  iterator->Delete();
  if (accepted > 1) {
    // The first match is dropped before asking, so that it does not count as the source while the
    // choice is open.
    m_HUSource = nullptr;
    ruvoString title("Choose HU source");
    ruvoEvent event(this, VME_CHOOSE, &title);
    event.SetNodeAccept(m_AcceptHUSource);
    // The listener answers through this local event, which is read on the next line, so the choice
    // must be finished before SendToListener returns.
    SendToListener(&event);
    m_HUSource = event.GetVme();
  }
  if (m_HUSource != nullptr) {
    ruvoVMEOutput* output = m_HUSource->GetOutput();
    if (output != nullptr && output->GetVTKData() != nullptr) {
      output->Update();
    }
    m_HUSource->Update();
  }
}

// Starts the operation: with a source the panel is shown and the run waits for events; without one
// it is cancelled at once, with a message box or, in test mode, a log entry.
void appOpQuorvelCommon::OpRun()
{
  CreateGui();
  ChooseHUSource();
  if (m_HUSource != nullptr) {
    if (m_Gui != nullptr) {
      ShowGui();
    }
    if (m_SectionRollOut[ADVANCED] != nullptr) {
      // Folded here because EnableWidgets leaves the advanced roll-out alone.
      m_SectionRollOut[ADVANCED]->RollOutOpen(false);
    }
    EnableWidgets();
    return;
  }
  if (!m_TestMode) {
    ruvoShowWarningMessage("%s", "Cannot find HU Source to perform Quorvel");
  } else {
    ruvoLogWarning(
      "Application\\appOpQuorvelCommon", 170, "Cannot find HU Source to perform Quorvel");
  }
  OpStop(OP_RUN_CANCEL);
}

// Handled events return without reaching the base class. A change of the elasticity bounds is the
// exception: it is copied and then passed on to ruvoOp::OnEvent.
void appOpQuorvelCommon::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (e != nullptr) {
    if (e->GetId() == 4) {
      if (Execute() == 0) {
        // Selecting and showing must come before OpStop, which sets m_OutputMesh to null.
        GetLogicManager()->VmeSelect(m_OutputMesh);
        GetLogicManager()->VmeShow(m_OutputMesh, true);
        OpStop(OP_RUN_OK);
      } else {
        OpStop(OP_RUN_CANCEL);
      }
      return;
    }
    if (e->GetId() == 16) {
      OpStop(OP_RUN_CANCEL);
      return;
    }
    const int id = e->GetId();
    if (id == ID_OPEN_CONFIGURATION_FILE) {
      OpenConfigurationFile();
      return;
    }
    if (id == ID_SAVE_CONFIGURATION_FILE) {
      const std::string name = m_ConfigurationFileName.GetCStr();
      // Cutting five characters takes off ".conf": "femur.conf" is proposed as "femur.xml", and
      // nothing is written until the user confirms a path.
      if (EndsWith(name, ".conf")) {
        // The legacy file stays as it is: the XML form goes beside it.
        SaveConfigurationFileAs(name.substr(0, name.size() - 5) + ".xml");
      } else {
        ruvoVMEMesh::WriteConfigurationFile(m_Configuration, name.c_str());
      }
      return;
    }
    if (id == ID_SAVE_CONFIGURATION_FILE_AS) {
      SaveConfigurationFileAs(ruvoGetDocumentsDirectory() + "/newConfigurationFile.xml");
      return;
    }
    // Both bounds share one entry under the id of minElasticity, so one event covers the pair and
    // both values are copied.
    if (id == GetFieldId("minElasticity")) {
      m_Configuration.minElasticity = m_ElasticityBounds[0];
      m_Configuration.maxElasticity = m_ElasticityBounds[1];
    } else if (id == GetFieldId("rhoCalibrationCorrectionIsActive") ||
               id == GetFieldId("rhoCalibrationCorrectionType") ||
               id == GetFieldId("rhoWetConversionIsActive") ||
               id == GetFieldId("densityIntervalsNumber") ||
               id == GetFieldId("m_YoungModuleCalculationModality") ||
               id == GetFieldId("m_DensityOutput")) {
      EnableWidgets();
      return;
    }
  }
  ruvoOp::OnEvent(event);
}

// The id is ID_FIRST_FIELD plus the member's position in the field table, so the third field has
// ID_FIRST_FIELD + 2. Reordering the table moves the ids, which is why callers ask by name. A null
// or unknown name gives -1.
int appOpQuorvelCommon::GetFieldId(const char* member)
{
  std::size_t count = 0;
  const QuorvelConfigurationField* fields = QuorvelConfigurationFields(&count);
  for (std::size_t i = 0; member != nullptr && i < count; ++i) {
    if (std::strcmp(fields[i].name, member) == 0) {
      return ID_FIRST_FIELD + static_cast<int>(i);
    }
  }
  return -1;
}

// Returns null for a section out of range and as long as CreateGui has not run.
ruvoGUI* appOpQuorvelCommon::GetSectionGui(Section section) const
{
  return section >= 0 && section < SECTION_COUNT && m_Gui != nullptr ? m_SectionGui[section]
                                                                     : nullptr;
}

ruvoGUIRollOut* appOpQuorvelCommon::GetSectionRollOut(Section section) const
{
  return section >= 0 && section < SECTION_COUNT && m_Gui != nullptr ? m_SectionRollOut[section]
                                                                     : nullptr;
}

// Builds the panel once; later calls return at once. The entries keep pointers into
// m_Configuration, so that object must stay in place, and a change made from code shows only after
// UpdatePanels.
void appOpQuorvelCommon::CreateGui()
{
  if (m_Gui != nullptr) {
    return;
  }
  QuorvelConfiguration& c = m_Configuration;
  // A double entry bound to a member, with that member's id.
  auto number = [](ruvoGUI* gui, const char* label, const char* member, double* var) {
    gui->Double(GetFieldId(member), label, var, kValueMin, kValueMax, -1);
  };
// The one member name yields both the field id and the address of the value, so the two cannot
// drift apart.
#define QVL_ENTRY(gui, label, member) number(gui, label, #member, &c.member)
  // The position in the list is the stored value: EnableWidgets takes 0 as the single interval and
  // any other value as three, so the order must not change.
  const wxString intervals[] = { "Single interval", "Three intervals" };

  m_Gui = new ruvoGUI(this);
  ruvoGUI* gui = m_Gui;
  gui->Label("", true);
  gui->Label("Configuration File:", true);
  gui->Button(ID_OPEN_CONFIGURATION_FILE, "Open configuration file");
  gui->Button(ID_SAVE_CONFIGURATION_FILE, "Save configuration file");
  gui->Button(ID_SAVE_CONFIGURATION_FILE_AS, "Save configuration file as");
  // Saving needs the file name that OpenConfigurationFile stores, so the button stays off until
  // then.
  gui->Enable(ID_SAVE_CONFIGURATION_FILE, false);

  gui->Divider(1);
  gui->Label("CT densitometric calibration", true);
  gui->Label("RhoQCT = a + b * HU");
  QVL_ENTRY(gui, "a", rhoIntercept);
  QVL_ENTRY(gui, "b", rhoSlope);
  gui->Divider(1);

  gui->Label("Correction of the calibration", true);
  gui->Label("RhoAsh = a + b * RhoQCT");
  gui->Bool(GetFieldId("rhoCalibrationCorrectionIsActive"),
            "Apply calibration correction",
            &c.rhoCalibrationCorrectionIsActive,
            true);
  gui->Combo(
    GetFieldId("rhoCalibrationCorrectionType"), "", &c.rhoCalibrationCorrectionType, 2, intervals);
  gui->Divider();
  ruvoGUI* single = m_SectionGui[CORRECTION_SINGLE] = new ruvoGUI(this);
  QVL_ENTRY(single, "a", a_CalibrationCorrection);
  QVL_ENTRY(single, "b", b_CalibrationCorrection);
  m_SectionRollOut[CORRECTION_SINGLE] =
    gui->RollOut(ID_CORRECTION_SINGLE_ROLLOUT, Tr("Single interval"), single, false);
  gui->Divider();
  ruvoGUI* three = m_SectionGui[CORRECTION_THREE] = new ruvoGUI(this);
  QVL_ENTRY(three, "RhoQCT1", rhoQCT1);
  QVL_ENTRY(three, "RhoQCT2", rhoQCT2);
  three->Divider();
  three->Label("RhoQCT < RhoQCT1");
  QVL_ENTRY(three, "a", a_RhoQCTLessThanRhoQCT1);
  QVL_ENTRY(three, "b", b_RhoQCTLessThanRhoQCT1);
  three->Label("RhoQCT1 <= RhoQCT <= RhoQCT2");
  QVL_ENTRY(three, "a", a_RhoQCTBetweenRhoQCT1AndRhoQCT2);
  QVL_ENTRY(three, "b", b_RhoQCTBetweenRhoQCT1AndRhoQCT2);
  three->Label("RhoQCT > RhoQCT2");
  QVL_ENTRY(three, "a", a_RhoQCTBiggerThanRhoQCT2);
  QVL_ENTRY(three, "b", b_RhoQCTBiggerThanRhoQCT2);
  m_SectionRollOut[CORRECTION_THREE] =
    gui->RollOut(ID_CORRECTION_THREE_ROLLOUT, Tr("Three intervals"), three, false);

  gui->Divider(1);
  gui->Label("RhoAsh -> RhoWet Conversion", true);
  gui->Label("RhoAsh = a * RhoWet");
  gui->Bool(GetFieldId("rhoWetConversionIsActive"),
            "Enable RhoWet Conversion",
            &c.rhoWetConversionIsActive,
            true);
  QVL_ENTRY(gui, "a", a_rhoWet);

  gui->Divider(1);
  gui->Label("Density-elasticity relationship", true);
  gui->Label("E = a + b * Rho^c");
  gui->Label("Elasticity Modulus Bounds [Min, Max]");
  // The entry needs two adjacent doubles, while the configuration has two separate members; hence
  // the array in between.
  gui->VectorN(GetFieldId("minElasticity"), "", m_ElasticityBounds, 2, kBoundMin, kBoundMax, -1);
  gui->Divider();
  gui->Divider();
  gui->Divider();
  gui->Combo(GetFieldId("densityIntervalsNumber"), "", &c.densityIntervalsNumber, 2, intervals);
  single = m_SectionGui[DENSITY_SINGLE] = new ruvoGUI(this);
  QVL_ENTRY(single, "a", a_OneInterval);
  QVL_ENTRY(single, "b", b_OneInterval);
  QVL_ENTRY(single, "c", c_OneInterval);
  m_SectionRollOut[DENSITY_SINGLE] =
    gui->RollOut(ID_DENSITY_SINGLE_ROLLOUT, Tr("Single interval"), single, false);
  gui->Divider();
  three = m_SectionGui[DENSITY_THREE] = new ruvoGUI(this);
  QVL_ENTRY(three, "Rho1", rho1);
  QVL_ENTRY(three, "Rho2", rho2);
  three->Label("Rho < Rho1");
  QVL_ENTRY(three, "a", a_RhoLessThanRho1);
  QVL_ENTRY(three, "b", b_RhoLessThanRho1);
  QVL_ENTRY(three, "c", c_RhoLessThanRho1);
  three->Label("Rho1 <= Rho <= Rho2");
  QVL_ENTRY(three, "a", a_RhoBetweenRho1andRho2);
  QVL_ENTRY(three, "b", b_RhoBetweenRho1andRho2);
  QVL_ENTRY(three, "c", c_RhoBetweenRho1andRho2);
  three->Label("Rho > Rho2");
  QVL_ENTRY(three, "a", a_RhoBiggerThanRho2);
  QVL_ENTRY(three, "b", b_RhoBiggerThanRho2);
  QVL_ENTRY(three, "c", c_RhoBiggerThanRho2);
  three->Divider(1);
  m_SectionRollOut[DENSITY_THREE] =
    gui->RollOut(ID_DENSITY_THREE_ROLLOUT, Tr("Three intervals"), three, false);

  gui->Divider();
  gui->Label("Quorvel integration parameter", true);
  // The order matters here too: EnableWidgets tests for 1, the E integration.
  const wxString modalities[] = { "HU integration", "E integration" };
  gui->Combo(GetFieldId("m_YoungModuleCalculationModality"),
             "",
             &c.m_YoungModuleCalculationModality,
             2,
             modalities);
  gui->Label("Integration steps");
  gui->Integer(GetFieldId("m_IntegrationSteps"), "", &c.m_IntegrationSteps, INT_MIN, INT_MAX);
  gui->Divider();
  gui->Divider(1);

  ruvoGUI* advanced = m_SectionGui[ADVANCED] = new ruvoGUI(this);
  advanced->Bool(GetFieldId("m_ElasticityBoundsOnInteg"),
                 "Apply Elasticity bounds on Integration",
                 &c.m_ElasticityBoundsOnInteg,
                 true);
  advanced->Label("Density Output", true);
  const wxString outputs[] = { "Use rhoQCT", "Use rhoAsh", "Use rhoWet" };
  advanced->Combo(GetFieldId("m_DensityOutput"), "", &c.m_DensityOutput, 3, outputs);
  advanced->Label("Poisson's Ratio", true);
  QVL_ENTRY(advanced, "", m_PoissonRatio);
  m_SectionRollOut[ADVANCED] =
    gui->RollOut(ID_ADVANCED_ROLLOUT, Tr("Advanced Configuration"), advanced, false);
#undef QVL_ENTRY

  gui->Divider(1);
  gui->Label("");
  gui->OkCancel();
  gui->Label("");
  gui->Label("");
  // Fills m_ElasticityBounds from the configuration before the panel is first shown.
  UpdatePanels();
  gui->FitGui();
  gui->Update();
}

// Carries the configuration to the panel. It overwrites m_ElasticityBounds, so an edited bound
// must already have been copied to the configuration, as OnEvent does.
void appOpQuorvelCommon::UpdatePanels()
{
  m_ElasticityBounds[0] = m_Configuration.minElasticity;
  m_ElasticityBounds[1] = m_Configuration.maxElasticity;
  for (ruvoGUI* section : m_SectionGui) {
    if (section != nullptr) {
      section->Update();
    }
  }
  if (m_Gui != nullptr) {
    m_Gui->Update();
  }
}

// Brings the panel in line with the configuration's switches: sections that do not apply are
// disabled and folded, the others enabled and opened. It has to run after each change of a switch,
// whether by the user or by a loaded file.
void appOpQuorvelCommon::EnableWidgets()
{
  QuorvelConfiguration& c = m_Configuration;
  // This comes before the panel test because it changes the configuration itself: with the wet
  // conversion off, an output of 2 (rhoWet) becomes 1 (rhoAsh), also when no panel exists.
  if (c.rhoWetConversionIsActive == 0 && c.m_DensityOutput == 2) {
    ruvoLogMessage("%s",
                   "Rho Wet Conversion is disabled, enable it to store rho wet as Density Output");
    c.m_DensityOutput = 1;
  }
  if (m_Gui == nullptr) {
    return;
  }
  const bool correction = c.rhoCalibrationCorrectionIsActive != 0;
  m_Gui->Enable(GetFieldId("rhoCalibrationCorrectionType"), correction);
  // The entries must follow the order of the Section values. With the correction on, its type 1
  // and a single density interval, they are false, true, true, false. The slot of ADVANCED is not
  // read, as the loop stops before it.
  const bool shown[SECTION_COUNT] = {
    correction && c.rhoCalibrationCorrectionType == 0,
    correction && c.rhoCalibrationCorrectionType != 0,
    c.densityIntervalsNumber == 0,
    c.densityIntervalsNumber != 0,
  };
  for (int s = 0; s < ADVANCED; ++s) {
    if (m_SectionRollOut[s] != nullptr) {
      m_SectionRollOut[s]->Enable(shown[s]);
      m_SectionGui[s]->Enable(shown[s]);
      m_SectionRollOut[s]->RollOutOpen(shown[s]);
    }
  }
  m_Gui->Enable(GetFieldId("a_rhoWet"), c.rhoWetConversionIsActive != 0);
  if (m_SectionGui[ADVANCED] != nullptr) {
    // The option to apply the bounds during integration can be edited only in the E modality.
    m_SectionGui[ADVANCED]->Enable(GetFieldId("m_ElasticityBoundsOnInteg"),
                                   c.m_YoungModuleCalculationModality == 1);
  }
  UpdatePanels();
  m_Gui->FitGui();
  m_Gui->Refresh();
}

// Returns 1 when the file dialog gives no path, with everything left as it was; otherwise the
// result of the load.
int appOpQuorvelCommon::OpenConfigurationFile()
{
  const std::string path = ruvoGetOpenFile("", kOpenWildcard, "Open File");
  if (path.empty()) {
    return 1;
  }
  m_ConfigurationFileName = path.c_str();
  const int result = LoadConfigurationFile(path.c_str());
  if (m_Gui != nullptr) {
    m_Gui->Enable(ID_SAVE_CONFIGURATION_FILE, true);
  }
  // Acts as if a switch had been changed: OnEvent then calls EnableWidgets, so that sections and
  // entries follow the values now in the configuration.
  ruvoEvent toggle(this, GetFieldId("rhoCalibrationCorrectionIsActive"));
  OnEvent(&toggle);
  if (m_Gui != nullptr) {
    m_Gui->Refresh();
  }
  return result;
}

// An empty path means that no file was chosen, and nothing is written. The chosen path does not
// become m_ConfigurationFileName, so a plain save still refers to the file that was opened.
void appOpQuorvelCommon::SaveConfigurationFileAs(const std::string& proposed)
{
  const std::string path = ruvoGetSaveFile(proposed.c_str(), kXMLWildcard, "Save File");
  if (!path.empty()) {
    ruvoVMEMesh::WriteConfigurationFile(m_Configuration, path.c_str());
  }
}

// Ends the run. On cancel the result is first taken out of the tree, while the operation's
// reference still holds it; on success it stays in the tree and only the reference goes.
void appOpQuorvelCommon::OpStop(int result)
{
  if (result == OP_RUN_CANCEL && m_OutputMesh != nullptr) {
    m_OutputMesh->ReparentTo(nullptr);
  }
  if (m_OutputMesh != nullptr) {
    m_OutputMesh->UnRegister(this);
    m_OutputMesh = nullptr;
  }
  if (m_Gui != nullptr) {
    HideGui();
  }
  ruvoEvent event(this, result);
  // Sent last, when the mesh is released and the panel hidden; no member is used after it, and the
  // callers in OnEvent and OpRun do nothing more either.
  SendToListener(&event);
}
