/*
 * Runs the mesh importer operation from its file names to the finished tree. The fixture writes a
 * mesh of one tetrahedron as three text files; a test hands over their names, calls Import and
 * inspects GetOutput, and OpDo then puts that mesh under the input node. Tests in test mode judge
 * the return value, the log and the captured printout. Tests with a panel send events to OnEvent
 * in place of a user, watch the listener and the recorded dialogs, and are skipped when the GUI
 * cannot start.
 */
#include "ruvoOpImporterMesh.h"

#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMEMesh.h"

#include <gtest/gtest.h>

#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkUnstructuredGrid.h>

#include <wx/window.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using ruvoMeshTest::TempFolder;
using ruvoMeshTest::WriteText;

namespace {
// Records the ids of the events an operation sends to its listener.
class EventRecorder : public ruvoObserver
{
public:
  void OnEvent(ruvoEventBase* event) override { Ids.push_back(event->GetId()); }
  bool Saw(int id) const { return std::find(Ids.begin(), Ids.end(), id) != Ids.end(); }
  std::vector<int> Ids;
};

// Whether every window of the panel bound to `ownerId` is enabled.
bool OwnerEnabled(ruvoGUI* gui, int ownerId)
{
  // Tells "no window has this owner" from "all of them are enabled": `enabled` starts true and
  // would stay true if nothing matched.
  bool found = false;
  bool enabled = true;
  std::vector<wxWindow*> stack{ gui };
  while (!stack.empty()) {
    wxWindow* w = stack.back();
    stack.pop_back();
    // The walk starts at the panel itself, which is only the container and must not count as one
    // of the owner's windows.
    if (w != gui && gui->GetOwnerId(w->GetId()) == ownerId) {
      found = true;
      // IsThisEnabled gives the window's own state, so a disabled parent does not make its
      // children look disabled here.
      enabled = enabled && w->IsThisEnabled();
    }
    for (wxWindow* child : w->GetChildren()) {
      stack.push_back(child);
    }
  }
  EXPECT_TRUE(found) << ownerId;
  return found && enabled;
}

class OpImporterMeshTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // The three names share the stem "femur"; the part before _NODES is the mesh name the import
    // test expects.
    m_Nodes = m_Folder.File("femur_NODES.txt");
    m_Elements = m_Folder.File("femur_ELEMENTS.txt");
    m_Materials = m_Folder.File("femur_MATERIALS.txt");
    // Node rows hold an id and three coordinates. The element row below reads as element 1,
    // material 1, nodes 1 to 4. A fatal failure in SetUp keeps the test body from running on
    // missing files.
    ASSERT_TRUE(WriteText(m_Nodes, "1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n"));
    ASSERT_TRUE(WriteText(m_Elements, "1 1 1 2 3 4\n"));
    ASSERT_TRUE(WriteText(m_Materials, "MAT_N\tEx\tNUxy\tDens\n1\t15000\t0.3\t1.8e-09\n"));
  }

  TempFolder m_Folder;
  std::string m_Nodes, m_Elements, m_Materials;
};
} // namespace

TEST(OpImporterMeshName, MeshIsNamedAfterTheNodesFile)
{
  // The folder and the extension go first, with a backslash also ending a folder name, then a
  // trailing "nodes" in either case with its underscore. "nodes.txt" keeps its name because
  // nothing would be left, and "femur_nodes", which has no extension, is kept whole. In
  // "/a.b/femurNodes.v2.txt" the dot of the folder does not count, and the name is cut at "Nodes"
  // to give "femur".
  const std::pair<const char*, const char*> cases[] = {
    { "femur_NODES.txt", "femur" },
    { "/data/mesh_nodes.lis", "mesh" },
    { "C:\\models\\NLIST.txt", "NLIST" },
    { "nodes.txt", "nodes" },
    { "femur_nodes", "femur_nodes" },
    { "/a.b/femurNodes.v2.txt", "femur" },
    { "knee.lis", "knee" },
  };
  for (const auto& [file, name] : cases) {
    EXPECT_STREQ(ruvoOpImporterMesh::MeshNameFromNodesFileName(file).GetCStr(), name) << file;
  }
}

TEST_F(OpImporterMeshTest, ImportMakesTheOutputMeshAndCommitAttachesIt)
{
  ruvoVMEGeneric* root = ruvoVMEGeneric::New();
  // Takes a reference for the test, given back by the UnRegister at the end, so the root outlives
  // the operation in the inner block.
  root->Register(nullptr);
  {
    ruvoOpImporterMesh op("mesh importer");
    EXPECT_EQ(op.GetType(), ruvoOp::OPTYPE_IMPORTER);
    EXPECT_TRUE(op.CanUndo());
    op.SetTestMode(true);
    op.SetInput(root);
    op.SetNodesFileName(m_Nodes.c_str());
    op.SetElementsFileName(m_Elements.c_str());
    op.SetMaterialsFileName(m_Materials.c_str());
    testing::internal::CaptureStdout();
    ASSERT_EQ(op.Import(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Loading file: ..."), std::string::npos);

    ruvoVMEMesh* mesh = ruvoVMEMesh::SafeDownCast(op.GetOutput());
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetName(), "femur");
    ASSERT_NE(mesh->GetTagArray()->GetTag("VME_NATURE"), nullptr);
    EXPECT_STREQ(mesh->GetTagArray()->GetTag("VME_NATURE")->GetValue(), "NATURAL");
    vtkUnstructuredGrid* grid = mesh->GetUnstructuredGridData();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetNumberOfCells(), 1);
    EXPECT_EQ(grid->GetCellType(0), VTK_TETRA);
    ASSERT_NE(grid->GetCellData()->GetArray("DENS"), nullptr);
    // An exact comparison is right here: "1.8e-09" in the file and the literal 1.8e-9 must give
    // the same double.
    EXPECT_EQ(grid->GetCellData()->GetArray("DENS")->GetTuple1(0), 1.8e-9);

    // Import only prepares the output; the node found under the root after OpDo must be that same
    // object, not a copy.
    op.OpDo();
    ASSERT_EQ(root->GetNumberOfChildren(), 1);
    EXPECT_EQ(root->GetChild(0), mesh);
  }
  // The tree keeps the mesh after the operation is gone.
  ASSERT_EQ(root->GetNumberOfChildren(), 1);
  EXPECT_NE(ruvoVMEMesh::SafeDownCast(root->GetChild(0))->GetUnstructuredGridData(), nullptr);
  root->UnRegister(nullptr);
}

TEST_F(OpImporterMeshTest, ImportWithoutMaterialsReadsAMaterialColumnAndSkipsIt)
{
  ruvoOpImporterMesh op("mesh importer");
  op.SetTestMode(true);
  op.SetNodesFileName(m_Nodes.c_str());
  op.SetElementsFileName(m_Elements.c_str());
  // The element row still has six numbers. Read as an id and nodes it would have five nodes, which
  // fits no cell, so the importer has to drop the material column to get the four nodes of a
  // tetrahedron.
  op.SetImportMaterials(0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(op.Import(), 0);
  testing::internal::GetCapturedStdout();
  ruvoVMEMesh* mesh = ruvoVMEMesh::SafeDownCast(op.GetOutput());
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetUnstructuredGridData()->GetCellData()->GetArray("Material"), nullptr);
}

TEST_F(OpImporterMeshTest, FailedImportInTextModeGivesNoOutputAndOpensNoBox)
{
  ruvoTestLog log;
  ruvoOpImporterMesh op("mesh importer");
  op.SetTestMode(true);
  op.SetNodesFileName(m_Nodes.c_str());
  // Nodes and materials exist, so the missing elements file is the only cause of the failure.
  op.SetElementsFileName(m_Folder.File("missing.txt").c_str());
  op.SetMaterialsFileName(m_Materials.c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(op.Import(), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  // The fault must reach the log alone and leave no error text in the printout.
  EXPECT_EQ(out.find("ERROR"), std::string::npos);
  EXPECT_EQ(op.GetOutput(), nullptr);
  EXPECT_TRUE(log.Contains("does not exist"));
}

TEST_F(OpImporterMeshTest, FailedImportOutsideTextModeShowsTheErrorBox)
{
  if (!ruvoTestStartGUI()) {
    GTEST_SKIP() << "no display";
  }
  ruvoMeshTest::ModeScope mode(false, true);
  // Must exist before Import so that the box opened by the failure is recorded.
  ruvoMeshTest::DialogRecorder dialogs;
  ruvoOpImporterMesh op("mesh importer");
  op.SetNodesFileName(m_Nodes.c_str());
  op.SetElementsFileName(m_Elements.c_str());
  op.SetMaterialsFileName(m_Folder.File("missing.txt").c_str());
  EXPECT_EQ(op.Import(), 1);
  ASSERT_EQ(dialogs.Dialogs.size(), 1u);
  EXPECT_EQ(dialogs.Dialogs[0].Caption, "Error");
  EXPECT_EQ(dialogs.Dialogs[0].Message, "Error parsing input files! See log window for details...");
}

TEST_F(OpImporterMeshTest, PanelEnablesOkOnlyWhenTheNeededFilesAreChosen)
{
  if (!ruvoTestStartGUI()) {
    GTEST_SKIP() << "no display";
  }
  ruvoMeshTest::ModeScope mode(false, true);
  ruvoOpImporterMesh op("mesh importer");
  op.CreateGui();
  ruvoGUI* gui = op.GetGui();
  ASSERT_NE(gui, nullptr);
  EXPECT_FALSE(op.OkEnabled());
  EXPECT_TRUE(OwnerEnabled(gui, ruvoOpImporterMesh::ID_MATERIALS_FILE));

  // The setters change the operation from code, so this sends the event that an edit in the panel
  // would cause; the state of OK is checked after each one.
  auto changed = [&](int id) {
    ruvoEvent event(gui, id);
    op.OnEvent(&event);
  };
  op.SetNodesFileName(m_Nodes.c_str());
  op.SetElementsFileName(m_Elements.c_str());
  changed(ruvoOpImporterMesh::ID_ELEMENTS_FILE);
  EXPECT_FALSE(op.OkEnabled()) << "materials are on and no materials file is chosen";

  op.SetImportMaterials(0);
  changed(ruvoOpImporterMesh::ID_IMPORT_MATERIALS);
  EXPECT_TRUE(op.OkEnabled());
  EXPECT_FALSE(OwnerEnabled(gui, ruvoOpImporterMesh::ID_MATERIALS_FILE));

  // Switching materials on again must bring back the need for the third file, although nodes and
  // elements are still chosen.
  op.SetImportMaterials(1);
  changed(ruvoOpImporterMesh::ID_IMPORT_MATERIALS);
  EXPECT_FALSE(op.OkEnabled());
  EXPECT_TRUE(OwnerEnabled(gui, ruvoOpImporterMesh::ID_MATERIALS_FILE));

  op.SetMaterialsFileName(m_Materials.c_str());
  changed(ruvoOpImporterMesh::ID_MATERIALS_FILE);
  EXPECT_TRUE(op.OkEnabled());
}

TEST_F(OpImporterMeshTest, OkImportsAndStopsCancelStopsWithCancel)
{
  if (!ruvoTestStartGUI()) {
    GTEST_SKIP() << "no display";
  }
  ruvoMeshTest::ModeScope mode(false, true);
  ruvoMeshTest::DialogRecorder dialogs;
  {
    // Declared before the operation, so it is destroyed after it and the listener pointer stays
    // valid for the operation's whole life.
    EventRecorder listener;
    ruvoOpImporterMesh op("mesh importer");
    op.SetListener(&listener);
    op.SetNodesFileName(m_Nodes.c_str());
    op.SetElementsFileName(m_Elements.c_str());
    op.SetMaterialsFileName(m_Folder.File("missing.txt").c_str());
    op.OpRun();
    // In this test, id 4 from the panel starts the import, and id 16 in the second block ends the
    // run with cancel.
    ruvoEvent ok(op.GetGui(), 4);
    op.OnEvent(&ok);
    // A failed import keeps the panel open.
    EXPECT_FALSE(listener.Saw(OP_RUN_OK));
    EXPECT_EQ(dialogs.Dialogs.size(), 1u);
    // The same operation is used again after the failure: correcting the one name must be enough
    // for the next event to succeed.
    op.SetMaterialsFileName(m_Materials.c_str());
    op.OnEvent(&ok);
    EXPECT_TRUE(listener.Saw(OP_RUN_OK));
    EXPECT_NE(op.GetOutput(), nullptr);
  }
  {
    EventRecorder listener;
    ruvoOpImporterMesh op("mesh importer");
    op.SetListener(&listener);
    op.OpRun();
    ruvoEvent cancel(op.GetGui(), 16);
    op.OnEvent(&cancel);
    EXPECT_TRUE(listener.Saw(OP_RUN_CANCEL));
    EXPECT_EQ(op.GetOutput(), nullptr);
  }
  ruvoTestYield();
}

TEST(OpImporterMeshCopy, CopyIsANewImporterWithTheSameLabel)
{
  ruvoOpImporterMesh op("mesh importer");
  std::unique_ptr<ruvoOp> copy(op.Copy());
  ASSERT_NE(ruvoOpImporterMesh::SafeDownCast(copy.get()), nullptr);
  EXPECT_STREQ(copy->GetLabel(), "mesh importer");
  // Copy carries the label over, while NewObjectInstance makes a default object with the label
  // "MeshImporter", whatever the label of the object it is called on.
  ruvoObject* made = op.NewObjectInstance();
  EXPECT_STREQ(static_cast<ruvoOp*>(made)->GetLabel(), "MeshImporter");
  EXPECT_STREQ(made->GetTypeName(), "ruvoOpImporterMesh");
  made->Delete();
}
