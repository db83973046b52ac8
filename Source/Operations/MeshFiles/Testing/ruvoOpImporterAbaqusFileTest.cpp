// The Abaqus importer on small files: a flat file gives one mesh with every
// digit and its materials, elements continue over lines, elements that are
// not solids are left out; the operation's interactive path, and a missing
// file that leaves no cache behind.

#include "ruvoOpImporterAbaqusFile.h"

#include "ruvoEventBase.h"
#include "ruvoIds.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoObserver.h"
#include "ruvoOpImporterAbaqusFileTestSupport.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTestLog.h"
#include "ruvoVMEMesh.h"

#include <gtest/gtest.h>

#include <vtkCell.h>
#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkDataArray.h>
#include <vtkIdList.h>
#include <vtkUnstructuredGrid.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using ruvoAbaqusTest::AbaqusImport;

namespace {

// The material section writes BONE and the material itself Bone, so the checks on EX and DENS hold
// only if names are matched without regard to case. The comment line holds "*NODE" and the step
// holds "*Node Print": neither may be taken for the keyword that starts the node table.
const char* const kTwoTetras = "*HEADING\n"
                               "two tetrahedra\n"
                               "** a comment: *NODE is not a keyword here\n"
                               "*Node, nset=all\n"
                               "1, 0.1234567890123456789, 0., 0.\n"
                               "2, 1.0, 0.0, 0.0\n"
                               "3, 0.0, 1.0, 0.0\n"
                               "4, 0.0, 0.0, 1.0\n"
                               "5, 1.0, 1.0, 1.0\n"
                               "*Element, type=C3D4, elset=EALL\n"
                               "10, 1, 2, 3, 4\n"
                               "11, 2, 3, 4, 5\n"
                               "*Solid Section, elset=EALL, material=BONE\n"
                               "*Material, name=Bone\n"
                               "*Density\n"
                               "1.8e-9\n"
                               "*Elastic\n"
                               "17000.5, 0.3\n"
                               "*Step\n"
                               "*Static\n"
                               "*Node Print, nset=all\n"
                               "U\n"
                               "*End Step\n";

TEST_F(OpImporterAbaqusFileTest, FlatFileYieldsOneMeshWithFullPrecisionAndMaterials)
{
  const std::string file = Write("femur.inp", kTwoTetras);
  AbaqusImport import(CacheFolder());
  ASSERT_EQ(import.Run(file), 0);
  ASSERT_EQ(import.Meshes(), 1);
  ruvoVMEMesh* mesh = import.Mesh(0);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh, import.Op()->GetLastMesh());
  EXPECT_STREQ(mesh->GetName(), "femur");
  ASSERT_NE(mesh->GetTagArray()->GetTag("VME_NATURE"), nullptr);
  EXPECT_STREQ(mesh->GetTagArray()->GetTag("VME_NATURE")->GetValue(), "NATURAL");
  EXPECT_EQ(import.Op()->GetOutput(), nullptr);

  vtkUnstructuredGrid* grid = import.Grid(0);
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->GetNumberOfPoints(), 5);
  ASSERT_EQ(grid->GetNumberOfCells(), 2);
  EXPECT_EQ(grid->GetCellType(0), VTK_TETRA);
  double p[3];
  grid->GetPoint(0, p);
  // Compared exactly: the literal here has the digits of the file, so both round to the same
  // double. A coordinate held as float on the way would come back as about 0.12345679 and fail.
  EXPECT_EQ(p[0], 0.1234567890123456789);
  EXPECT_EQ(grid->GetCellData()->GetArray("Id")->GetTuple1(1), 11);
  ASSERT_NE(grid->GetCellData()->GetArray("Material"), nullptr);
  // Materials are numbered from 1, so the single material of the file gives 1, not 0.
  EXPECT_EQ(grid->GetCellData()->GetArray("Material")->GetTuple1(0), 1);
  ASSERT_NE(grid->GetCellData()->GetArray("EX"), nullptr);
  EXPECT_EQ(grid->GetCellData()->GetArray("EX")->GetTuple1(1), 17000.5);
  EXPECT_EQ(grid->GetCellData()->GetArray("NUXY")->GetTuple1(1), 0.3);
  EXPECT_EQ(grid->GetCellData()->GetArray("DENS")->GetTuple1(0), 1.8e-9);
  // The node print request of the step reads no nodes.
  EXPECT_EQ(import.Op()->GetParts().size(), 1u);
  // Shared nodes count once: elements 10 and 11 name four nodes each and have 2, 3 and 4 in
  // common, so 4 + 4 - 3 = 5.
  EXPECT_EQ(import.Op()->GetParts()[0].NodeIds.size(), 5u);
}

TEST_F(OpImporterAbaqusFileTest, ElementLinesContinueUntilAllNodesAreRead)
{
  // Node i lies at (i, 0, 0). The elements built on these nodes are flat, which does no harm here
  // because just the counts, types and connectivity are checked.
  std::string text = "*Node\n";
  for (int i = 1; i <= 20; ++i) {
    text += std::to_string(i) + ", " + std::to_string(i) + ".0, 0.0, 0.0\n";
  }
  // Element 1 stops after six nodes with a trailing comma and takes the other four from the next
  // line. That line starts with 7, which would be read as an element number if the reader did not
  // count nodes. Element 2 fits on one line and shows that the count starts afresh.
  const std::string tet10 = text + "*Element, type=C3D10\n"
                                   "1, 1, 2, 3, 4, 5, 6,\n"
                                   "7, 8, 9, 10\n"
                                   "2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10\n";
  // The twenty nodes come as 15 + 1 + 4 over three lines, and the comment line before the last
  // four must not end the element.
  const std::string hex20 = text + "*Element, type=C3D20R\n"
                                   "1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,\n"
                                   "16,\n"
                                   "** comment between continuation lines\n"
                                   "17, 18, 19, 20\n";
  struct Case
  {
    // Points at the strings above, which therefore have to outlive the table.
    const std::string* text;
    int cells;
    int cellType;
    int nodes;
  } cases[] = { { &tet10, 2, VTK_QUADRATIC_TETRA, 10 },
                { &hex20, 1, VTK_QUADRATIC_HEXAHEDRON, 20 } };
  for (const Case& c : cases) {
    const std::string file = Write("cont.inp", *c.text);
    AbaqusImport import(CacheFolder());
    ASSERT_EQ(import.Run(file), 0);
    vtkUnstructuredGrid* grid = import.Grid(0);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetNumberOfCells(), c.cells);
    EXPECT_EQ(grid->GetCellType(0), c.cellType);
    vtkIdList* ids = grid->GetCell(0)->GetPointIds();
    ASSERT_EQ(ids->GetNumberOfIds(), c.nodes);
    // The file's node order is expected unchanged in the cell, for the midside nodes as well as
    // for the corners.
    for (int k = 0; k < c.nodes; ++k) {
      EXPECT_EQ(ids->GetId(k), k); // node k + 1 is point k
    }
  }
}

TEST_F(OpImporterAbaqusFileTest, NonSolidElementsAreLeftOutWithAWarning)
{
  // The S4R shell has four nodes, as many as the C3D4 tetrahedron, so the choice has to go by the
  // type name and not by the number of nodes.
  const std::string text = "*Node\n1,0,0,0\n2,1,0,0\n3,0,1,0\n4,0,0,1\n"
                           "*Element, type=S4R, elset=SHELL\n1, 1, 2, 3, 4\n"
                           "*Element, type=B31\n2, 1, 2\n"
                           "*Element, type=C3D4\n3, 1, 2, 3, 4\n";
  const std::string file = Write("mixed.inp", text);
  ruvoTestLog log;
  AbaqusImport import(CacheFolder());
  ASSERT_EQ(import.Run(file), 0);
  ASSERT_EQ(import.Meshes(), 1);
  ASSERT_EQ(import.Grid(0)->GetNumberOfCells(), 1);
  // The element keeps its number 3 from the file, although it is now cell 0.
  EXPECT_EQ(import.Grid(0)->GetCellData()->GetArray("Id")->GetTuple1(0), 3);
  EXPECT_NE(log.Text().find("S4R are not three-dimensional solid elements"), std::string::npos);
  EXPECT_NE(log.Text().find("B31 are not"), std::string::npos);
}

// Records the ids of the events an operation sends to its listener.
class EventRecorder : public ruvoObserver
{
public:
  void OnEvent(ruvoEventBase* event) override { Ids.push_back(event->GetId()); }
  std::vector<int> Ids;
};

TEST_F(OpImporterAbaqusFileTest, InteractivePathReportsCancelWithoutAFileAndCopiesKeepTheLabel)
{
  ruvoMeshTest::ModeScope mode(true, false);
  // Declared before the operation, so that it is destroyed after it and the operation's listener
  // pointer stays valid.
  EventRecorder listener;
  ruvoOpImporterAbaqusFile op("my import");
  EXPECT_EQ(op.GetType(), ruvoOp::OPTYPE_IMPORTER);
  EXPECT_TRUE(op.CanUndo());
  op.SetTestMode(true);
  op.SetListener(&listener);
  op.OpRun(); // no dialog in text mode: nothing chosen
  ASSERT_FALSE(listener.Ids.empty());
  EXPECT_EQ(listener.Ids.back(), OP_RUN_CANCEL);
  ruvoEventBase cancel(nullptr, 16);
  op.OnEvent(&cancel);
  EXPECT_EQ(listener.Ids.back(), OP_RUN_CANCEL);
  // An id the operation does not handle itself is passed on to the listener unchanged.
  ruvoEventBase other(nullptr, 12345);
  op.OnEvent(&other);
  EXPECT_EQ(listener.Ids.back(), 12345);

  // Copy and NewObjectInstance hand over ownership, hence the unique_ptr. A copy takes the label
  // of its source, while a new instance starts with the default "AbaqusImporter".
  const std::unique_ptr<ruvoOp> copy(op.Copy());
  ASSERT_NE(ruvoOpImporterAbaqusFile::SafeDownCast(copy.get()), nullptr);
  EXPECT_STREQ(copy->GetLabel(), "my import");
  const std::unique_ptr<ruvoObject> made(op.NewObjectInstance());
  ASSERT_NE(ruvoOpImporterAbaqusFile::SafeDownCast(made.get()), nullptr);
  EXPECT_STREQ(ruvoOpImporterAbaqusFile::SafeDownCast(made.get())->GetLabel(), "AbaqusImporter");
}

TEST_F(OpImporterAbaqusFileTest, MissingFileFailsAndTheCacheFolderIsRemoved)
{
  {
    // Each import has a block of its own, so that it is destroyed before the entries of the cache
    // folder are counted below.
    AbaqusImport import(CacheFolder());
    EXPECT_EQ(import.Run(m_Folder.File("absent.inp")), 1);
    EXPECT_NE(import.Stdout().find("Error parsing input files! File not found."),
              std::string::npos);
    EXPECT_EQ(import.Meshes(), 0);
  }
  {
    const std::string file = Write("ok.inp", kTwoTetras);
    AbaqusImport import(CacheFolder());
    ASSERT_EQ(import.Run(file), 0);
  }
  // No private cache folder outlives its import.
  int left = 0;
  // The iterator throws if the folder itself is missing: what has to disappear is the content that
  // the imports put there, not the folder.
  for (const auto& entry : std::filesystem::directory_iterator(CacheFolder())) {
    (void)entry;
    ++left;
  }
  EXPECT_EQ(left, 0);
}

} // namespace

// The reader only reports a file it cannot open; outside text mode the
// operation shows it: once, as the console block without a GUI, else as a
// box.
TEST_F(OpImporterAbaqusFileTest, MissingFileOutsideTextModeIsShownOnce)
{
  auto import = [&] {
    // The import lives only for the call. The lambda's return type is deduced as std::string, so
    // the printout is copied out before the object that holds it goes.
    AbaqusImport import(CacheFolder());
    import.Op()->SetTestMode(false);
    EXPECT_EQ(import.Run(m_Folder.File("absent.inp")), 1);
    return import.Stdout();
  };
  {
    // Neither text mode nor a GUI: the message goes to the console block.
    ruvoMeshTest::ModeScope mode(false, false);
    EXPECT_EQ(import(),
              "-----ERROR-----\nError parsing input files! File not found.\n---------------\n");
  }
  if (!ruvoTestStartGUI()) {
    GTEST_SKIP() << "no display";
  }
  ruvoMeshTest::ModeScope mode(false, true);
  // The recorder has to exist before the import runs, as the box is opened during that call.
  ruvoMeshTest::DialogRecorder dialogs;
  import();
  ASSERT_EQ(dialogs.Dialogs.size(), 1u);
  EXPECT_EQ(dialogs.Dialogs[0].Caption, "Error");
  EXPECT_EQ(dialogs.Dialogs[0].Message, "Error parsing input files! File not found.");
}
