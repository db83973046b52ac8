// The configuration panels: the operation's controls, their bindings and
// ranges, the enabling rules, Open, Save and Save as, the mapped mesh's Save
// Configuration with the real writer, and the writer's results.

#include "../../Widgets/Testing/ruvoTestEventRecorder.h"
#include "QuorvelConfiguration.h"
#include "QuorvelConfigurationTags.h"
#include "QuorvelConfigurationXML.h"
#include "appOpQuorvelCommon.h"
#include "ruvoAutoPointer.h"
#include "ruvoEvent.h"
#include "ruvoFileDialogAnswer.h"
#include "ruvoGUI.h"
#include "ruvoGUIRollOut.h"
#include "ruvoTestConfiguration.h"
#include "ruvoTestLog.h"
#include "ruvoVMEMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Every program that links the mapping installs its writer at start-up.
class WriterEnvironment : public testing::Environment
{
public:
  // GoogleTest runs this once before the first test, so the mesh's Save Configuration and
  // WriteConfigurationFile find a writer installed.
  void SetUp() override { QuorvelInstallConfigurationWriter(); }
};
// The initialiser registers the environment before main starts, early enough for the test run.
// GoogleTest owns the object from then on, so it must not be deleted here.
testing::Environment* const kWriterEnvironment =
  testing::AddGlobalTestEnvironment(new WriterEnvironment);

// Lets the panels be built and driven without a mapping run: Execute just reports 0.
class TestOp : public appOpQuorvelCommon
{
public:
  TestOp()
    : appOpQuorvelCommon("test")
  {
  }
  int Execute() override { return 0; }
};

// A private folder removed with its files and folders.
class TempFolder
{
public:
  TempFolder()
  {
    char pattern[] = "/tmp/qvlpanelXXXXXX";
    // mkdtemp fills in the X characters in place and creates the folder, which the destructor
    // later removes.
    m_Path = ::mkdtemp(pattern);
  }
  ~TempFolder() { Remove(m_Path); }
  std::string Path(const std::string& name) const { return m_Path + "/" + name; }
  // Names come in the order the system lists them, which is not sorted, so a caller expecting
  // several must sort them first. A folder that cannot be opened gives an empty list.
  std::vector<std::string> Names() const
  {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(m_Path.c_str())) {
      while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
          names.push_back(name);
        }
      }
      ::closedir(dir);
    }
    return names;
  }

private:
  static void Remove(const std::string& path)
  {
    // What opendir accepts is treated as a folder: its entries go first, since rmdir refuses a
    // folder that still holds any. Everything else is removed as a file.
    if (DIR* dir = ::opendir(path.c_str())) {
      while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Without this test the recursion would enter the folder itself again and climb into its
        // parent.
        if (name != "." && name != "..") {
          Remove(path + "/" + name);
        }
      }
      ::closedir(dir);
      ::rmdir(path.c_str());
      return;
    }
    std::remove(path.c_str());
  }
  std::string m_Path;
};

std::string Read(const std::string& path)
{
  // Binary mode keeps the bytes as they are, so two reads can be compared exactly. A file that
  // cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A valid record with every member away from its default.
QuorvelConfiguration Distinct()
{
  // The tests below lean on two of these values: rhoSlope appears in its entry as 1.5, and the
  // active correction has three intervals.
  return ruvoTestDistinctConfiguration(0.5, 1.0, 5);
}

void ExpectSameRecord(const QuorvelConfiguration& a, const QuorvelConfiguration& b)
{
  ruvoTestSameConfiguration(a, b);
}

QuorvelConfiguration ReadBack(const std::string& path)
{
  QuorvelConfiguration read;
  read.rhoSlope = -12345; // must be overwritten
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return
  // the record.
  EXPECT_EQ(0, QuorvelReadConfigurationXML(path.c_str(), read)) << path;
  return read;
}

// The windows of `panel` bound to `ownerId`, in creation order (nested
// panels keep their own bindings and are searched with their own panel).
template<class T>
std::vector<T*> Bound(ruvoGUI* panel, int ownerId)
{
  std::vector<T*> found;
  std::vector<wxWindow*> order;
  // A stack in place of recursion. A window is listed when it is popped, so a parent comes before
  // its children.
  std::vector<wxWindow*> stack{ panel };
  while (!stack.empty()) {
    wxWindow* w = stack.back();
    stack.pop_back();
    order.push_back(w);
    const wxWindowList& children = w->GetChildren();
    // Pushed last to first, so that the first child is popped first: for children A and B the
    // order is A, everything inside A, then B. Callers that index a row of entries depend on this.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      stack.push_back(*it);
    }
  }
  for (wxWindow* w : order) {
    // An entry and its label carry the same owner id, so the type T is what tells them apart.
    T* typed = dynamic_cast<T*>(w);
    if (typed != nullptr && w != panel && panel->GetOwnerId(w->GetId()) == ownerId) {
      found.push_back(typed);
    }
  }
  return found;
}

template<class T>
T* One(ruvoGUI* panel, int ownerId)
{
  // Any count but one is reported as a failure, yet the test goes on with the first match. With no
  // match the result is null, which callers must check before using it.
  std::vector<T*> all = Bound<T>(panel, ownerId);
  EXPECT_EQ(all.size(), 1u) << "owner " << ownerId;
  return all.empty() ? nullptr : all[0];
}

std::vector<std::string> Choices(wxComboBox* combo)
{
  std::vector<std::string> choices;
  // A null combo box gives an empty list, so the caller's comparison fails with a message instead
  // of a crash.
  for (unsigned i = 0; combo != nullptr && i < combo->GetCount(); ++i) {
    choices.push_back(combo->GetString(i).utf8_string());
  }
  return choices;
}

// Builds the operation's panel anew for each test and reaches its controls through the record
// member or command they are bound to, not through their place on the screen.
class QuorvelPanel : public testing::Test
{
protected:
  using S = appOpQuorvelCommon::Section;

  void SetUp() override
  {
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use m_Gui without
    // a check. TearDown still runs.
    ASSERT_TRUE(ruvoTestStartWidgets());
    m_Op.CreateGui();
    m_Gui = m_Op.GetGui();
    ASSERT_NE(m_Gui, nullptr);
  }
  void TearDown() override
  {
    m_Op.OpStop(OP_RUN_CANCEL);
    ruvoTestYield();
  }

  // The panel holding a section's controls (the main panel for -1).
  ruvoGUI* Panel(int section) const
  {
    return section < 0 ? m_Gui : m_Op.GetSectionGui(static_cast<S>(section));
  }
  // Turns the name of a record member into the owner id of its controls, so the tables below can
  // name members and need no id numbers.
  static int Field(const char* member) { return appOpQuorvelCommon::GetFieldId(member); }
  void Press(int id)
  {
    // Hands the command straight to the operation, as if the panel had sent it. No button is
    // clicked, so this works whether or not the button is enabled.
    ruvoEvent e(m_Gui, id);
    m_Op.OnEvent(&e);
  }
  bool SaveEnabled() const
  {
    wxButton* save = One<wxButton>(m_Gui, appOpQuorvelCommon::ID_SAVE_CONFIGURATION_FILE);
    // IsThisEnabled gives the button's own state, without regard to a disabled parent window.
    return save != nullptr && save->IsThisEnabled();
  }

  TestOp m_Op;
  // Borrowed from m_Op, which creates the panel in CreateGui; the fixture does not delete it.
  ruvoGUI* m_Gui = nullptr;
};

// Section columns in the tables are int, so that this value can stand beside the Section
// enumerators; Panel takes any negative number as the main panel.
const int kMain = -1;

} // namespace

TEST_F(QuorvelPanel, ControlsCarryTheirTexts)
{
  const struct
  {
    int id;
    const char* text;
  } buttons[] = {
    { appOpQuorvelCommon::ID_OPEN_CONFIGURATION_FILE, "Open configuration file" },
    { appOpQuorvelCommon::ID_SAVE_CONFIGURATION_FILE, "Save configuration file" },
    { appOpQuorvelCommon::ID_SAVE_CONFIGURATION_FILE_AS, "Save configuration file as" },
  };
  for (const auto& b : buttons) {
    wxButton* button = One<wxButton>(m_Gui, b.id);
    ASSERT_NE(button, nullptr) << b.text;
    EXPECT_EQ(button->GetLabel().utf8_string(), b.text);
  }
  // No file has been opened yet, so there is nothing for Save to write back to.
  EXPECT_FALSE(SaveEnabled());
  EXPECT_NE(dynamic_cast<wxButton*>(m_Gui->FindWindow(4)), nullptr);
  EXPECT_NE(dynamic_cast<wxButton*>(m_Gui->FindWindow(16)), nullptr);

  const struct
  {
    int section;
    const char* member;
    const char* text;
  } boxes[] = {
    { kMain, "rhoCalibrationCorrectionIsActive", "Apply calibration correction" },
    { kMain, "rhoWetConversionIsActive", "Enable RhoWet Conversion" },
    { S::ADVANCED, "m_ElasticityBoundsOnInteg", "Apply Elasticity bounds on Integration" },
  };
  for (const auto& b : boxes) {
    wxCheckBox* box = One<wxCheckBox>(Panel(b.section), Field(b.member));
    ASSERT_NE(box, nullptr) << b.member;
    EXPECT_EQ(box->GetLabel().utf8_string(), b.text);
  }

  // The place of a choice is the number kept in the record, so the order counts as much as the
  // words: 0 is "Single interval" and 1 is "Three intervals".
  const std::vector<std::string> intervals{ "Single interval", "Three intervals" };
  const struct
  {
    int section;
    const char* member;
    std::vector<std::string> choices;
  } combos[] = {
    { kMain, "rhoCalibrationCorrectionType", intervals },
    { kMain, "densityIntervalsNumber", intervals },
    { kMain, "m_YoungModuleCalculationModality", { "HU integration", "E integration" } },
    { S::ADVANCED, "m_DensityOutput", { "Use rhoQCT", "Use rhoAsh", "Use rhoWet" } },
  };
  for (const auto& c : combos) {
    // A combo box that is not found, or is bound twice, is already reported by One; Choices
    // accepts the null.
    EXPECT_EQ(Choices(One<wxComboBox>(Panel(c.section), Field(c.member))), c.choices) << c.member;
  }

  // Entries with their labels, each in its section.
  const struct
  {
    int section;
    const char* member;
    const char* label;
  } entries[] = {
    { kMain, "rhoIntercept", "a" },
    { kMain, "rhoSlope", "b" },
    { S::CORRECTION_SINGLE, "a_CalibrationCorrection", "a" },
    { S::CORRECTION_SINGLE, "b_CalibrationCorrection", "b" },
    { S::CORRECTION_THREE, "rhoQCT1", "RhoQCT1" },
    { S::CORRECTION_THREE, "rhoQCT2", "RhoQCT2" },
    { S::CORRECTION_THREE, "a_RhoQCTLessThanRhoQCT1", "a" },
    { S::CORRECTION_THREE, "b_RhoQCTBetweenRhoQCT1AndRhoQCT2", "b" },
    { S::CORRECTION_THREE, "b_RhoQCTBiggerThanRhoQCT2", "b" },
    { kMain, "a_rhoWet", "a" },
    { S::DENSITY_SINGLE, "a_OneInterval", "a" },
    { S::DENSITY_SINGLE, "c_OneInterval", "c" },
    { S::DENSITY_THREE, "rho1", "Rho1" },
    { S::DENSITY_THREE, "rho2", "Rho2" },
    { S::DENSITY_THREE, "b_RhoLessThanRho1", "b" },
    { S::DENSITY_THREE, "c_RhoBetweenRho1andRho2", "c" },
    { S::DENSITY_THREE, "a_RhoBiggerThanRho2", "a" },
  };
  for (const auto& e : entries) {
    // Labels such as "a" and "b" occur in several sections, so each entry is looked up in its own
    // section's panel and by its member's id.
    ruvoGUI* panel = Panel(e.section);
    EXPECT_EQ(Bound<wxTextCtrl>(panel, Field(e.member)).size(), 1u) << e.member;
    wxStaticText* label = One<wxStaticText>(panel, Field(e.member));
    ASSERT_NE(label, nullptr) << e.member;
    EXPECT_EQ(label->GetLabel().utf8_string(), e.label) << e.member;
  }
  // The two elasticity bounds share one row under minElasticity's id: the first entry is the
  // minimum, the second the maximum.
  EXPECT_EQ(Bound<wxTextCtrl>(m_Gui, Field("minElasticity")).size(), 2u);
  EXPECT_EQ(Bound<wxTextCtrl>(m_Gui, Field("m_IntegrationSteps")).size(), 1u);
  EXPECT_EQ(Bound<wxTextCtrl>(Panel(S::ADVANCED), Field("m_PoissonRatio")).size(), 1u);

  const struct
  {
    S section;
    int id;
    const char* title;
  } rollOuts[] = {
    { S::CORRECTION_SINGLE, appOpQuorvelCommon::ID_CORRECTION_SINGLE_ROLLOUT, "Single interval" },
    { S::CORRECTION_THREE, appOpQuorvelCommon::ID_CORRECTION_THREE_ROLLOUT, "Three intervals" },
    { S::DENSITY_SINGLE, appOpQuorvelCommon::ID_DENSITY_SINGLE_ROLLOUT, "Single interval" },
    { S::DENSITY_THREE, appOpQuorvelCommon::ID_DENSITY_THREE_ROLLOUT, "Three intervals" },
    { S::ADVANCED, appOpQuorvelCommon::ID_ADVANCED_ROLLOUT, "Advanced Configuration" },
  };
  for (const auto& r : rollOuts) {
    ruvoGUIRollOut* rollOut = m_Op.GetSectionRollOut(r.section);
    ASSERT_NE(rollOut, nullptr) << r.title;
    // The roll-out itself is bound in the main panel under an id of its own, while the controls
    // inside are bound in the section's panel.
    EXPECT_EQ(m_Gui->GetOwnerId(rollOut->GetId()), r.id);
    EXPECT_EQ(rollOut->GetRollPanel(), m_Op.GetSectionGui(r.section));
    bool titled = false;
    // Titles belong to no member and so have owner 0. "Single interval" and "Three intervals" each
    // occur twice, so a title counts only if its parent is this roll-out.
    for (wxStaticText* label : Bound<wxStaticText>(m_Gui, 0)) {
      titled = titled || (label->GetParent() == rollOut && label->GetLabel() == r.title);
    }
    EXPECT_TRUE(titled) << r.title;
  }
}

// Enter stores a number as typed; leaving the entry, as a user does on the
// way to Run, brings it into its range: a bound comes back as its text,
// with six significant digits.
TEST_F(QuorvelPanel, EditsLandInTheRecordWithinTheirRanges)
{
  // The float nearest to 1e38, widened to double. It is about 3e-8 of its size below 1e38, well
  // within the tolerance used below.
  const double boundMax = static_cast<double>(1e38f);
  const struct
  {
    int section;
    const char* member;
    int entry; // which entry of the row
    const char* typed;
    double expected;
  } cases[] = {
    { kMain, "rhoIntercept", 0, "2.25", 2.25 },
    { kMain, "rhoSlope", 0, "1e300", 1e299 },
    { kMain, "rhoSlope", 0, "-3e299", -1e299 },
    { S::CORRECTION_THREE, "b_RhoQCTBiggerThanRhoQCT2", 0, "-7e299", -1e299 },
    { S::DENSITY_THREE, "c_RhoBiggerThanRho2", 0, "3.5", 3.5 },
    { S::DENSITY_SINGLE, "b_OneInterval", 0, "1e299", 1e299 },
    { kMain, "a_rhoWet", 0, "2", 2 },
    { S::ADVANCED, "m_PoissonRatio", 0, "0.25", 0.25 },
    { kMain, "m_IntegrationSteps", 0, "7", 7 },
    { kMain, "m_IntegrationSteps", 0, "-2147483648", -2147483648.0 },
    { kMain, "minElasticity", 0, "1e39", boundMax },
    { kMain, "minElasticity", 0, "0.125", 0.125 },
    { kMain, "maxElasticity", 1, "-1e40", -boundMax },
    { kMain, "maxElasticity", 1, "5000", 5000 },
  };
  std::size_t count = 0;
  const QuorvelConfigurationField* fields = QuorvelConfigurationFields(&count);
  // All cases edit the same record, so later ones run with the earlier edits in place; each checks
  // just the member it typed into.
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.member << " " << test.typed);
    // maxElasticity has no row of its own id: its entry is number 1 in the row bound to
    // minElasticity.
    const char* bound = test.entry == 0 ? test.member : "minElasticity";
    std::vector<wxTextCtrl*> row = Bound<wxTextCtrl>(Panel(test.section), Field(bound));
    // Checked before indexing: a row with too few entries ends the test here instead of reading
    // past the vector.
    ASSERT_GT(row.size(), static_cast<std::size_t>(test.entry));
    ruvoTestCommitText(row[test.entry], test.typed);
    // Both steps are needed: the commit stores the number as typed, and losing the focus limits
    // it. "1e300" typed for rhoSlope thus ends as 1e299, while "1e299", on the limit, stays.
    ruvoTestLeaveFocus(row[test.entry]);
    for (std::size_t i = 0; i < count; ++i) {
      if (std::string(fields[i].name) == test.member) {
        // A limited value comes back through a text of six significant digits, so it is compared
        // within a millionth of its size.
        EXPECT_NEAR(QuorvelGetField(m_Op.GetConfiguration(), fields[i]),
                    test.expected,
                    std::fabs(test.expected) * 1e-6);
      }
    }
  }
  // The other members kept their defaults.
  EXPECT_EQ(m_Op.GetConfiguration().rhoQCT1, 0);
  // Its default is 1, unlike rhoQCT1, whose default is 0.
  EXPECT_EQ(m_Op.GetConfiguration().b_CalibrationCorrection, 1);
}

TEST_F(QuorvelPanel, EnablingFollowsTheRecord)
{
  // The second case sets the three-interval type with the correction off, to show that the type
  // alone opens nothing.
  const struct
  {
    int correction, type, density, wet, modality;
  } cases[] = {
    { 0, 0, 0, 0, 0 },
    { 0, 1, 1, 1, 1 },
    { 1, 0, 0, 0, 1 },
    { 1, 1, 1, 1, 0 },
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message()
                 << test.correction << test.type << test.density << test.wet << test.modality);
    QuorvelConfiguration& c = m_Op.GetConfiguration();
    c.rhoCalibrationCorrectionIsActive = test.correction;
    c.rhoCalibrationCorrectionType = test.type;
    c.densityIntervalsNumber = test.density;
    c.rhoWetConversionIsActive = test.wet;
    c.m_YoungModuleCalculationModality = test.modality;
    // Writing to the record does not touch the widgets; this call brings them into line with it.
    m_Op.EnableWidgets();

    EXPECT_EQ(One<wxComboBox>(m_Gui, Field("rhoCalibrationCorrectionType"))->IsThisEnabled(),
              test.correction == 1);
    // In the order of the first four sections. Correction 1, type 1 and density 1 give false,
    // true, false, true: a density section is open in each case, a correction section only while
    // the correction is active.
    const bool shown[] = { test.correction == 1 && test.type == 0,
                           test.correction == 1 && test.type == 1,
                           test.density == 0,
                           test.density == 1 };
    for (int s = 0; s < 4; ++s) {
      ruvoGUIRollOut* rollOut = m_Op.GetSectionRollOut(static_cast<S>(s));
      EXPECT_EQ(rollOut->IsOpen(), shown[s]) << "section " << s;
      // Open and enabled are separate states, checked on the roll-out and on the panel inside it,
      // so that a closed section cannot be edited either.
      EXPECT_EQ(rollOut->IsThisEnabled(), shown[s]) << "section " << s;
      EXPECT_EQ(m_Op.GetSectionGui(static_cast<S>(s))->IsThisEnabled(), shown[s]) << s;
    }
    EXPECT_EQ(One<wxTextCtrl>(m_Gui, Field("a_rhoWet"))->IsThisEnabled(), test.wet == 1);
    // Bounds on integration apply to E integration, modality 1, so the box is off for HU
    // integration.
    EXPECT_EQ(
      One<wxCheckBox>(Panel(S::ADVANCED), Field("m_ElasticityBoundsOnInteg"))->IsThisEnabled(),
      test.modality == 1);
  }
}

TEST_F(QuorvelPanel, WetDensityOutputNeedsTheWetConversion)
{
  // A reference into the operation's record, so the checks below see what the panel's handlers
  // change.
  QuorvelConfiguration& c = m_Op.GetConfiguration();
  wxComboBox* output = One<wxComboBox>(Panel(S::ADVANCED), Field("m_DensityOutput"));
  ASSERT_NE(output, nullptr);
  c.rhoWetConversionIsActive = 1;
  c.m_DensityOutput = 2;
  // With the conversion on, choice 2 is allowed and must survive the update.
  m_Op.EnableWidgets();
  EXPECT_EQ(c.m_DensityOutput, 2);
  EXPECT_EQ(output->GetValue(), "Use rhoWet");

  // Turning the conversion off from its check box brings the output back
  // to RhoAsh.
  wxCheckBox* wet = One<wxCheckBox>(m_Gui, Field("rhoWetConversionIsActive"));
  ruvoTestLog log;
  wet->SetValue(false);
  // SetValue changes the box without sending an event, so the command a user's click would cause
  // is sent by hand.
  ruvoTestSendCommand(wet, wxEVT_CHECKBOX, 0);
  EXPECT_EQ(c.rhoWetConversionIsActive, 0);
  // Falls from 2, rhoWet, to 1, rhoAsh, in the record; the combo box and the log must tell the
  // user the same.
  EXPECT_EQ(c.m_DensityOutput, 1);
  EXPECT_EQ(output->GetValue(), "Use rhoAsh");
  EXPECT_TRUE(
    log.Contains("Rho Wet Conversion is disabled, enable it to store rho wet as Density Output"))
    << log.Text();
  EXPECT_FALSE(One<wxTextCtrl>(m_Gui, Field("a_rhoWet"))->IsThisEnabled());
}

TEST_F(QuorvelPanel, CorrectionCheckBoxOpensItsSection)
{
  wxCheckBox* box = One<wxCheckBox>(m_Gui, Field("rhoCalibrationCorrectionIsActive"));
  ASSERT_NE(box, nullptr);
  box->SetValue(true);
  ruvoTestSendCommand(box, wxEVT_CHECKBOX, 1);
  EXPECT_EQ(m_Op.GetConfiguration().rhoCalibrationCorrectionIsActive, 1);
  EXPECT_TRUE(One<wxComboBox>(m_Gui, Field("rhoCalibrationCorrectionType"))->IsThisEnabled());
  // The type is still the default 0, so the single-interval section opens and the other stays
  // shut.
  EXPECT_TRUE(m_Op.GetSectionRollOut(S::CORRECTION_SINGLE)->IsOpen());
  EXPECT_FALSE(m_Op.GetSectionRollOut(S::CORRECTION_THREE)->IsOpen());
}

TEST_F(QuorvelPanel, OpenReadsAFileAndSaveWritesItBack)
{
  TempFolder folder;
  const std::string path = folder.Path("opened.xml");
  const QuorvelConfiguration written = Distinct();
  ASSERT_EQ(0, QuorvelWriteConfigurationXML(written, path.c_str()));

  // Cancelled: nothing changes and Save stays off.
  {
    // An empty answer stands for Cancel. The answer object serves the dialogs opened in its block
    // and counts them.
    ruvoFileDialogAnswer cancel("");
    EXPECT_EQ(1, m_Op.OpenConfigurationFile());
    EXPECT_EQ(cancel.Dialogs, 1);
    EXPECT_EQ(cancel.Title, "Open File");
    // rfind from position 0 can match only at the start, so this asks whether the wildcard begins
    // with the XML choice and then the legacy one.
    EXPECT_EQ(cancel.Wildcard.rfind(
                "configuration xml file (*.xml)|*.xml|configuration file (*.conf)|*.conf", 0),
              0u);
  }
  ExpectSameRecord(m_Op.GetConfiguration(), QuorvelConfiguration());
  EXPECT_FALSE(SaveEnabled());

  {
    ruvoFileDialogAnswer answer(path);
    EXPECT_EQ(0, m_Op.OpenConfigurationFile());
    EXPECT_EQ(answer.Dialogs, 1);
  }
  ExpectSameRecord(m_Op.GetConfiguration(), written);
  // The path is remembered on opening; this is where Save writes later.
  EXPECT_STREQ(m_Op.m_ConfigurationFileName.GetCStr(), path.c_str());
  EXPECT_TRUE(SaveEnabled());
  // The panel shows what was read, with the sections of the file.
  EXPECT_EQ(One<wxTextCtrl>(m_Gui, Field("rhoSlope"))->GetValue(), "1.5");
  EXPECT_TRUE(m_Op.GetSectionRollOut(S::CORRECTION_THREE)->IsOpen());

  // Save writes back to the opened file without asking.
  m_Op.GetConfiguration().rhoSlope = 9.75;
  {
    // Nothing should ask for a file here; the object is present to count a dialog if one opens.
    ruvoFileDialogAnswer none("");
    Press(appOpQuorvelCommon::ID_SAVE_CONFIGURATION_FILE);
    EXPECT_EQ(none.Dialogs, 0);
  }
  QuorvelConfiguration expected = written;
  // The file must hold the one edit made after opening and keep all other values as they were
  // read.
  expected.rhoSlope = 9.75;
  ExpectSameRecord(ReadBack(path), expected);
  // Saving leaves no second file behind in the folder.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{ "opened.xml" });
}

TEST_F(QuorvelPanel, FailedOpenStillEnablesSave)
{
  TempFolder folder;
  const std::string path = folder.Path("broken.xml");
  // The closing tag does not match the open element, so the text is not well-formed XML and the
  // read fails.
  std::ofstream(path) << "<CONFIGURATION Version=\"2\"><unclosed></CONFIGURATION>";
  ruvoTestLog log;
  ruvoFileDialogAnswer answer(path);
  EXPECT_EQ(1, m_Op.OpenConfigurationFile());
  // Save is enabled once a file has been chosen, even though reading it returned 1.
  EXPECT_TRUE(SaveEnabled());
  EXPECT_EQ(m_Op.GetConfiguration().rhoWetConversionIsActive, 0);
}

TEST_F(QuorvelPanel, SaveAsWritesWhereTheUserChoseAndKeepsTheFileName)
{
  TempFolder folder;
  const std::string path = folder.Path("chosen.xml");
  // Filled in directly, without opening a file, so the operation has no file name when Save as is
  // pressed.
  m_Op.GetConfiguration() = Distinct();
  {
    ruvoFileDialogAnswer answer(path);
    Press(appOpQuorvelCommon::ID_SAVE_CONFIGURATION_FILE_AS);
    EXPECT_EQ(answer.Dialogs, 1);
    EXPECT_EQ(answer.Title, "Save File");
    EXPECT_EQ(answer.Name, "newConfigurationFile.xml");
    EXPECT_EQ(answer.Wildcard.rfind("configuration xml file (*.xml)|*.xml", 0), 0u);
    // The dialog itself must ask before an existing file is replaced.
    EXPECT_TRUE(answer.OverwritePrompt);
  }
  ExpectSameRecord(ReadBack(path), Distinct());
  // Save as writes a copy and does not adopt its path: the name stays empty, and Save therefore
  // stays off.
  EXPECT_STREQ(m_Op.m_ConfigurationFileName.GetCStr(), "");
  EXPECT_FALSE(SaveEnabled());
}

TEST_F(QuorvelPanel, SaveAfterOpeningALegacyFileKeepsItAndWritesXmlBesideIt)
{
  TempFolder folder;
  const std::string legacy = folder.Path("old.conf");
  std::string numbers;
  for (int i = 0; i < 32; ++i) {
    // Positions count from 0 here: 2, 3, 14 and 29 are choices and need a whole number, 30 holds
    // the 5 integration steps, and the rest take 2.5.
    numbers += (i == 2 || i == 3 || i == 14 || i == 29) ? "1 " : i == 30 ? "5 " : "2.5 ";
  }
  std::ofstream(legacy) << "# legacy\n" << numbers << "\n";
  // Kept so that the legacy file can be compared byte for byte after the save.
  const std::string before = Read(legacy);
  m_Op.SetTestMode(true); // no obsolete-file box
  {
    ruvoFileDialogAnswer answer(legacy);
    EXPECT_EQ(0, m_Op.OpenConfigurationFile());
  }
  EXPECT_EQ(m_Op.GetConfiguration().m_IntegrationSteps, 5);
  const std::string beside = folder.Path("old.xml");
  {
    ruvoFileDialogAnswer answer(beside);
    Press(appOpQuorvelCommon::ID_SAVE_CONFIGURATION_FILE);
    // Save asks this time, unlike after opening an XML file, and proposes the same name with the
    // xml extension.
    EXPECT_EQ(answer.Dialogs, 1);
    EXPECT_EQ(answer.Name, "old.xml");
  }
  // The numbers and the leading "# legacy" line must both be untouched.
  EXPECT_EQ(Read(legacy), before);
  ExpectSameRecord(ReadBack(beside), m_Op.GetConfiguration());
}

TEST(QuorvelMeshPanel, SaveConfigurationWritesAFileThatReadsBackToTheMeshRecord)
{
  // This test does not use the QuorvelPanel fixture, so it starts the widgets itself.
  ASSERT_TRUE(ruvoTestStartWidgets());
  TempFolder folder;
  const std::string path = folder.Path("mesh.xml");
  ruvoAutoPointer<ruvoVMEMesh> mesh = ruvoVMEMesh::New();
  const QuorvelConfiguration stored = Distinct();
  // The record travels as tags on the mesh, and the tags must be there before CreateGui, since the
  // panel is built from the mesh's state.
  QuorvelStoreConfigurationTags(mesh, stored);
  ruvoGUI* gui = mesh->CreateGui();
  ASSERT_NE(mesh->GetConfigurationGui(), nullptr);
  {
    ruvoFileDialogAnswer answer(path);
    // The event names the configuration panel as its sender, not the mesh's main panel, and goes
    // straight to OnEvent.
    ruvoEvent save(mesh->GetConfigurationGui(), ruvoVMEMesh::ID_SAVE_CONFIGURATION);
    mesh->OnEvent(&save);
    EXPECT_EQ(answer.Dialogs, 1);
  }
  ExpectSameRecord(ReadBack(path), stored);
  // Saving must not have replaced or deleted the mesh's panel.
  EXPECT_EQ(gui, mesh->GetGuiIfAny());
  mesh->DeleteGui();
  ruvoTestYield();
}

TEST(QuorvelWriteConfigurationFile, WritesOrFailsWithoutLeavingAnything)
{
  TempFolder folder;
  const QuorvelConfiguration c = Distinct();
  const std::string good = folder.Path("good.xml");
  // Goes through the writer that WriterEnvironment installed; 0 means success, 1 failure.
  EXPECT_EQ(0, ruvoVMEMesh::WriteConfigurationFile(c, good.c_str()));
  ExpectSameRecord(ReadBack(good), c);

  // Replacing keeps the file whole: the second write is what is read.
  QuorvelConfiguration second = c;
  second.rhoIntercept = -4;
  // Writes over a file that already exists, which must succeed without a question.
  EXPECT_EQ(0, ruvoVMEMesh::WriteConfigurationFile(second, good.c_str()));
  ExpectSameRecord(ReadBack(good), second);

  // A folder under the target's name blocks the write even though its parent exists.
  ASSERT_EQ(0, ::mkdir(folder.Path("folder.xml").c_str(), 0700));
  // Two ways to fail: a parent folder that does not exist, and a target that is itself a folder.
  for (const char* name : { "missing/sub/x.xml", "folder.xml" }) {
    SCOPED_TRACE(name);
    ruvoTestLog log;
    EXPECT_EQ(1, ruvoVMEMesh::WriteConfigurationFile(c, folder.Path(name).c_str()));
    std::vector<std::string> names = folder.Names();
    std::sort(names.begin(), names.end());
    // Sorted first, because the listing has no fixed order. The same two names as before show that
    // a failed write leaves neither a partial file nor a new folder.
    EXPECT_EQ(names, (std::vector<std::string>{ "folder.xml", "good.xml" }));
  }
  // The failed writes must not have touched the good file, which still holds the second record.
  ExpectSameRecord(ReadBack(good), second);
}
