// The mesh's panel: the counts, the read-only configuration of a mapped
// mesh with only its active sections, Save Configuration through the
// installed writer, and the writer's absence.

#include "ruvoVMEMesh.h"

#include "../../Widgets/Testing/ruvoTestEventRecorder.h"
#include "ruvoAbsLogicManager.h"
#include "ruvoAutoPointer.h"
#include "ruvoEvent.h"
#include "ruvoFileDialogAnswer.h"
#include "ruvoGUI.h"
#include "ruvoGUIPicButton.h"
#include "ruvoGUIRollOut.h"
#include "ruvoSetLogicManager.h"
#include "ruvoTagArray.h"
#include "ruvoTestLog.h"
#include "ruvoTestLogicManager.h"
#include "ruvoTestConfiguration.h"

#include <gtest/gtest.h>

#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Builds five points and two tetrahedra that share the face of points 1, 2 and 3. The two counts
// differ (2 elements, 5 nodes), so a panel that swapped them or showed one twice would fail the
// label checks.
vtkSmartPointer<vtkUnstructuredGrid> TwoTetras()
{
  auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  vtkNew<vtkPoints> points;
  points->InsertNextPoint(0, 0, 0);
  points->InsertNextPoint(1, 0, 0);
  points->InsertNextPoint(0, 1, 0);
  points->InsertNextPoint(0, 0, 1);
  points->InsertNextPoint(1, 1, 1);
  grid->SetPoints(points);
  vtkIdType first[4] = { 0, 1, 2, 3 };
  vtkIdType second[4] = { 1, 2, 3, 4 };
  grid->InsertNextCell(VTK_TETRA, 4, first);
  grid->InsertNextCell(VTK_TETRA, 4, second);
  return grid;
}

// Every member a value of its own (ints kept as selectors and flags).
QuorvelConfiguration Distinct()
{
  // The text "1.5" that the section test looks for among the entries comes from the record built
  // here, so changing these arguments can mean changing that literal too.
  return ruvoTestDistinctConfiguration(0.5, 1.0, 6);
}

// Writes the record as the mapping does: one numeric tag per member and
// the flag tag.
void Tag(ruvoVME* node, const QuorvelConfiguration& c)
{
  // The tag names are taken from the field table, so a field added to that table is tagged here
  // with no further change. The flag tag set at the end is what makes the mesh treat the others as
  // a configuration; the first test below sets a value tag without it and gets no configuration
  // panel.
  ruvoTagArray* tags = node->GetTagArray();
  std::size_t count = 0;
  const QuorvelConfigurationField* fields = QuorvelConfigurationFields(&count);
  for (std::size_t i = 0; i < count; ++i) {
    tags->SetTag((std::string("qvlConf_") + fields[i].name).c_str(), QuorvelGetField(c, fields[i]));
  }
  tags->SetTag("QVL_CONFIG_TAG", "true", RUVO_MISSING_TAG);
}

bool SameRecord(const QuorvelConfiguration& a, const QuorvelConfiguration& b)
{
  return ruvoTestSameConfiguration(a, b);
}

// Every window below `root` of type T.
template<class T>
std::vector<T*> All(wxWindow* root)
{
  // Walks the window tree with an explicit stack. The root itself is tested too, and the
  // dynamic_cast also accepts classes derived from T, so All<wxWindow> returns the whole tree. The
  // last child is visited first, so the result is not in layout order and callers should search it
  // instead of indexing it.
  std::vector<T*> found;
  std::vector<wxWindow*> stack{ root };
  while (!stack.empty()) {
    wxWindow* w = stack.back();
    stack.pop_back();
    if (T* typed = dynamic_cast<T*>(w)) {
      found.push_back(typed);
    }
    for (wxWindow* child : w->GetChildren()) {
      stack.push_back(child);
    }
  }
  return found;
}

bool HasLabel(wxWindow* root, const char* text)
{
  for (wxStaticText* label : All<wxStaticText>(root)) {
    // The whole label has to match, so "2" is not found inside a longer number or text.
    if (label->GetLabel().utf8_string() == text) {
      return true;
    }
  }
  return false;
}

// The writer the tests install: records what it was given.
struct FakeWriter
{
  // The mesh takes its writer as a plain function pointer, so this is a static function and what
  // it records has to live in static members. The returned Result is set by the test to play a
  // successful (0) or a failing (1) write.
  static int Write(const QuorvelConfiguration& config, const char* path)
  {
    ++Calls;
    Record = config;
    // A std::string must not be built from a null pointer, so a null path is recorded as an empty
    // one.
    Path = path != nullptr ? path : "";
    return Result;
  }
  static int Calls;
  static int Result;
  static QuorvelConfiguration Record;
  static std::string Path;
};
int FakeWriter::Calls = 0;
int FakeWriter::Result = 0;
QuorvelConfiguration FakeWriter::Record;
std::string FakeWriter::Path;

class VMEMeshPanel : public testing::Test
{
protected:
  // Puts the fake writer in place and gives each test a fresh mesh with two elements and five
  // nodes. A failed assertion leaves this method early, but TearDown still runs, which is why it
  // checks m_Mesh for null.
  void SetUp() override
  {
    ASSERT_TRUE(ruvoTestStartWidgets());
    // The writer is shared by all meshes, so the one found here is kept and put back in TearDown;
    // otherwise later tests would go on writing into the fake.
    m_Writer = ruvoVMEMesh::GetConfigurationWriter();
    ruvoVMEMesh::SetConfigurationWriter(&FakeWriter::Write);
    // The fake's statics outlive a test, so the count and the result start again here. Record and
    // Path keep their last values until the next write, so they mean something only together with
    // a checked call count.
    FakeWriter::Calls = 0;
    FakeWriter::Result = 0;
    m_Mesh = ruvoVMEMesh::New();
    // The temporary smart pointer gives up its reference at the end of this statement, so the
    // tests rely on the mesh holding on to what it needs.
    ASSERT_EQ(0, m_Mesh->SetData(TwoTetras().Get(), 0.0));
  }
  void TearDown() override
  {
    // The mesh itself is released later, with the fixture's members, so its panel is taken down
    // here while the mesh is still alive.
    if (m_Mesh != nullptr) {
      m_Mesh->DeleteGui();
    }
    ruvoVMEMesh::SetConfigurationWriter(m_Writer);
    ruvoTestYield();
  }

  // Hands the mesh an event that names its own panel as the sender, as a button of that panel
  // would. The handler runs before this returns, so results can be checked straight away.
  void Press(int id)
  {
    ruvoEvent e(m_Mesh->GetGui(), id);
    m_Mesh->OnEvent(&e);
  }

  // Declared before m_Mesh and therefore destroyed after it, since members go in reverse order:
  // the mesh never outlives the logic manager.
  ruvoTestLogicManager m_Logic;
  ruvoVMEMesh::ConfigurationWriter m_Writer = nullptr;
  ruvoAutoPointer<ruvoVMEMesh> m_Mesh;
};

} // namespace

TEST_F(VMEMeshPanel, MeshWithoutConfigurationShowsOnlyTheCounts)
{
  // Configuration tags without the flag tag do not count.
  m_Mesh->GetTagArray()->SetTag("qvlConf_rhoSlope", 3.0);
  ruvoGUI* gui = m_Mesh->CreateGui();
  ASSERT_NE(gui, nullptr);
  EXPECT_TRUE(HasLabel(gui, "Elem: "));
  EXPECT_TRUE(HasLabel(gui, "2"));
  EXPECT_TRUE(HasLabel(gui, "Nodes: "));
  EXPECT_TRUE(HasLabel(gui, "5"));
  EXPECT_EQ(m_Mesh->GetConfigurationGui(), nullptr);
  EXPECT_EQ(m_Mesh->GetConfigurationRollOut(), nullptr);
  EXPECT_TRUE(All<ruvoGUIRollOut>(gui).empty());
}

TEST_F(VMEMeshPanel, MappedMeshShowsItsActiveSectionsReadOnly)
{
  // Each row gives the switches and the labels they bring or keep away. "Single interval" and
  // "Three intervals" can come from two sections: in the second row the correction type 0 gives
  // the single one and density 1 the three, while in the third row type 1 gives the three and
  // density 0 the single one. Only the "RhoQCT" and "Rho" lines tell which section is split.
  const struct
  {
    int correction;
    int correctionType;
    int wet;
    int density;
    // Labels that only the active sections show.
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
  } cases[] = {
    { 0,
      0,
      0,
      0,
      { "Single interval" },
      { "Correction of the calibration",
        "RhoAsh -> RhoWet Conversion",
        "Three intervals",
        "RhoQCT < RhoQCT1",
        "Rho < Rho1" } },
    { 1,
      0,
      0,
      1,
      { "Correction of the calibration",
        "Single interval",
        "Three intervals",
        "Rho < Rho1",
        "Rho1 <= Rho <= Rho2",
        "Rho > Rho2" },
      { "RhoQCT < RhoQCT1", "RhoAsh -> RhoWet Conversion" } },
    { 1,
      1,
      1,
      0,
      { "Correction of the calibration",
        "Three intervals",
        "RhoQCT < RhoQCT1",
        "RhoQCT1 <= RhoQCT <= RhoQCT2",
        "RhoQCT > RhoQCT2",
        "RhoAsh -> RhoWet Conversion",
        "Single interval" },
      { "Rho < Rho1" } },
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message()
                 << test.correction << test.correctionType << test.wet << test.density);
    QuorvelConfiguration c = Distinct();
    c.rhoCalibrationCorrectionIsActive = test.correction;
    c.rhoCalibrationCorrectionType = test.correctionType;
    c.rhoWetConversionIsActive = test.wet;
    c.densityIntervalsNumber = test.density;
    // The same mesh is tagged anew in each pass, which overwrites the tags of the pass before. The
    // panel has to be created again after that, and the roll-out and value panel fetched from the
    // mesh again, as pointers from an earlier pass may no longer hold.
    Tag(m_Mesh, c);

    ruvoGUI* gui = m_Mesh->CreateGui();
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(SameRecord(m_Mesh->GetConfiguration(), c));
    ruvoGUIRollOut* rollOut = m_Mesh->GetConfigurationRollOut();
    ruvoGUI* values = m_Mesh->GetConfigurationGui();
    ASSERT_NE(rollOut, nullptr);
    ASSERT_NE(values, nullptr);
    EXPECT_FALSE(rollOut->IsOpen());
    EXPECT_EQ(rollOut->GetRollPanel(), values);

    for (const char* text : test.shown) {
      EXPECT_TRUE(HasLabel(values, text)) << text;
    }
    for (const char* text : test.hidden) {
      EXPECT_FALSE(HasLabel(values, text)) << text;
    }
    // Every value widget is disabled; only Save Configuration works.
    int valueWidgets = 0;
    for (wxWindow* w : All<wxWindow>(values)) {
      // Skips the value panel itself and windows bound to no ID (owner 0), which are neither a
      // value nor the button.
      if (w == values || values->GetOwnerId(w->GetId()) == 0) {
        continue;
      }
      const int owner = values->GetOwnerId(w->GetId());
      if (owner == ruvoVMEMesh::ID_SAVE_CONFIGURATION) {
        // IsThisEnabled() reads the widget's own state and ignores its parents, so a disabled
        // parent could not make a value look read-only by itself.
        EXPECT_TRUE(w->IsThisEnabled());
      } else {
        EXPECT_EQ(owner, ruvoVMEMesh::ID_CONFIGURATION_VALUE);
        EXPECT_FALSE(w->IsThisEnabled());
        ++valueWidgets;
      }
    }
    // Without this the loop would pass on a panel that held no value widgets at all.
    EXPECT_GT(valueWidgets, 10);
    // The values are the record's.
    bool slopeShown = false;
    for (wxTextCtrl* entry : All<wxTextCtrl>(values)) {
      // The walk has no useful order, so one match among all the entries is enough.
      slopeShown = slopeShown || entry->GetValue() == "1.5";
    }
    EXPECT_TRUE(slopeShown);
    std::vector<std::string> combos;
    for (wxComboBox* combo : All<wxComboBox>(values)) {
      combos.push_back(combo->GetValue().utf8_string());
    }
    EXPECT_NE(std::find(combos.begin(), combos.end(), "rhoWet"), combos.end());
    EXPECT_NE(std::find(combos.begin(), combos.end(), "E integration"), combos.end());
  }
}

TEST_F(VMEMeshPanel, SaveConfigurationWritesTheMeshRecordWhereTheUserChose)
{
  const QuorvelConfiguration c = Distinct();
  Tag(m_Mesh, c);
  m_Mesh->CreateGui();
  // The dialog opens in a private folder: in /tmp, GTK's file list loses
  // memory on the files other tests remove while it reads them.
  char folder[] = "/tmp/ruvoVMEMeshPanelTest.XXXXXX";
  // mkdtemp() replaces the six X in place, so the name must be a writable array, and the path
  // below may be built only after the call has succeeded.
  ASSERT_NE(nullptr, mkdtemp(folder));
  const std::string chosen = std::string(folder) + "/chosen-configuration.xml";
  {
    ruvoFileDialogAnswer answer(chosen);
    Press(ruvoVMEMesh::ID_SAVE_CONFIGURATION);
    EXPECT_EQ(answer.Dialogs, 1);
    EXPECT_EQ(answer.Title, "Save File");
    EXPECT_EQ(answer.Name, "newConfigurationFile.xml");
    // rfind() with position 0 tries only the start of the text, so this asks for a prefix and lets
    // further file types follow it.
    EXPECT_EQ(answer.Wildcard.rfind("configuration xml file (*.xml)|*.xml", 0), 0u);
    EXPECT_TRUE(answer.OverwritePrompt);
  }
  EXPECT_EQ(FakeWriter::Calls, 1);
  EXPECT_EQ(FakeWriter::Path, chosen);
  EXPECT_TRUE(SameRecord(FakeWriter::Record, c));

  // A cancelled dialog writes nothing.
  {
    ruvoFileDialogAnswer cancel("");
    Press(ruvoVMEMesh::ID_SAVE_CONFIGURATION);
    EXPECT_EQ(cancel.Dialogs, 1);
  }
  // Still the one call of the first press, so the cancelled dialog never reached the writer.
  EXPECT_EQ(FakeWriter::Calls, 1);
  std::error_code error;
  // The error_code form does not throw, so a folder that cannot be removed does not fail the test.
  std::filesystem::remove_all(folder, error);
}

TEST_F(VMEMeshPanel, RollingTheConfigurationTellsTheLogicManager)
{
  Tag(m_Mesh, Distinct());
  m_Mesh->CreateGui();
  ruvoGUIRollOut* rollOut = m_Mesh->GetConfigurationRollOut();
  ASSERT_NE(rollOut, nullptr);
  // Sends the click through the roll-out's real button, so the whole way from the roll-out to the
  // mesh and on to the logic manager is covered.
  ruvoTestSendCommand(rollOut->GetRollButton(), wxEVT_BUTTON);
  EXPECT_TRUE(rollOut->IsOpen());
  // Exactly one notice is expected, and the size is asserted first because the next line reads
  // element 0.
  ASSERT_EQ(m_Logic.Modified.size(), 1u);
  EXPECT_EQ(m_Logic.Modified[0], m_Mesh.GetPointer());
}

TEST_F(VMEMeshPanel, WritingWithoutAnInstalledWriterFailsWithAReason)
{
  const QuorvelConfiguration c = Distinct();
  EXPECT_EQ(0, ruvoVMEMesh::WriteConfigurationFile(c, "/tmp/a.xml"));
  EXPECT_EQ(FakeWriter::Path, "/tmp/a.xml");
  EXPECT_TRUE(SameRecord(FakeWriter::Record, c));
  FakeWriter::Result = 1;
  // The writer's own result comes back to the caller unchanged.
  EXPECT_EQ(1, ruvoVMEMesh::WriteConfigurationFile(c, "/tmp/b.xml"));

  // Removes the writer for the rest of this test only; TearDown installs the saved one again.
  ruvoVMEMesh::SetConfigurationWriter(nullptr);
  ruvoTestLog log;
  EXPECT_EQ(1, ruvoVMEMesh::WriteConfigurationFile(c, "/tmp/c.xml"));
  EXPECT_TRUE(log.Contains("Cannot save the configuration file \"/tmp/c.xml\"")) << log.Text();
  // Two calls from the writes above; the third write failed without reaching the fake.
  EXPECT_EQ(FakeWriter::Calls, 2);
}
