/*
 * Runs the importer of Ansys CDB archives on real archives and on small texts built in place, and
 * checks the meshes attached under m_Root, the log, the printout and the events a listener gets.
 * Most tests import through the fixture's helpers and then look up cells and points by their
 * element and node numbers. Tests that loop over cases call TearDown and SetUp by hand, so that
 * one case's meshes do not count in the next. The failure tests compare line numbers, which ties
 * their tables to the exact layout of the texts above them.
 */
#include "ruvoOpImporterAnsysCDBFile.h"

#include "ruvoOpImporterAnsysTestSupport.h"

#include "ruvoEvent.h"
#include "ruvoIds.h"
#include "ruvoObserver.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTestGUI.h"
#include "ruvoTestLog.h"

#include <vtkCellType.h>

#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {
std::string ArchivesFolder()
{
  return ruvoMeshTest::AnsysArchivesDir();
}

using ruvoAnsysTest::TestDataFolder;

// The nodes of a unit tetrahedron, as the node lines of an NBLOCK in
// (3i8,6e20.13); then the counted block of them.
const std::string kTetrahedronNodeLines =
  "       1       0       0 0.0000000000000E+00 0.0000000000000E+00 0.0000000000000E+00\n"
  "       2       0       0 1.0000000000000E+00 0.0000000000000E+00 0.0000000000000E+00\n"
  "       3       0       0 0.0000000000000E+00 1.0000000000000E+00 0.0000000000000E+00\n"
  "       4       0       0 0.0000000000000E+00 0.0000000000000E+00 1.0000000000000E+00\n";
const std::string kTetrahedronNodes =
  "NBLOCK,6,SOLID,4,4\n(3i8,6e20.13)\n" + kTetrahedronNodeLines + "N,R5.3,LOC,       -1,\n";

struct NodeCheck
{
  // The node number of the archive, not a point index; PointOfNode turns one into the other.
  int id;
  double x, y, z;
};

struct PartCheck
{
  // The name of the mesh: the archive's name, followed by a hyphen and the component's name where
  // the archive has element components.
  const char* name;
  int elements;
  int cellType;
  // First and last element numbers in cell order.
  int firstElement;
  // The numbers between first and last may have gaps: HexBeam-ECOMP1 runs from 17 to 40, which
  // would be 24 elements, but holds 22 because 19 and 20 belong to the other component.
  int lastElement;
};

struct ArchiveCase
{
  const char* file;
  int nodes;
  std::vector<PartCheck> parts;
  std::vector<NodeCheck> checks;
  // EX and DENS of every cell, when the archive has material lines.
  bool hasMaterials;
  // Read only when hasMaterials is set; the zeros in the other cases are placeholders, and there
  // the grid must have no Material array.
  double ex;
  double dens;
};

class Listener : public ruvoObserver
{
public:
  void OnEvent(ruvoEventBase* event) override { ids.push_back(event->GetId()); }
  std::vector<int> ids;
};
} // namespace

using ruvoOpImporterAnsysCDBFileTest = ruvoAnsysImporterTest<ruvoOpImporterAnsysCDBFile>;

TEST_F(ruvoOpImporterAnsysCDBFileTest, RealArchivesImportWithTheirCountsAndCoordinates)
{
  // The node count belongs to the archive and is compared with the grid of each part, so both
  // HexBeam parts are expected to hold all 321 points and not just the points their own 22 cells
  // use.
  const ArchiveCase cases[] = {
    { "HexBeam.cdb",
      321,
      { { "HexBeam-ECOMP1", 22, VTK_QUADRATIC_HEXAHEDRON, 17, 40 },
        { "HexBeam-ECOMP2", 22, VTK_QUADRATIC_HEXAHEDRON, 1, 24 } },
      { { 1, 0, 0, 0 }, { 161, 1.0, 0.5, 4.0 }, { 321, 0.75, 0.5, 4.5 } },
      true,
      7.0e10,
      2700.0 },
    // Its SOLID187 elements list their four corner nodes only: ten-node
    // tetrahedra dropping every midside node, one point made per edge.
    { "TetBeam.cdb",
      6690,
      { { "TetBeam", 3913, VTK_QUADRATIC_TETRA, 1, 3913 } },
      { { 1, 0.0, -0.5, -0.5 },
        { 521, 4.4999999999874, -0.015352416914605, 0.5 },
        { 1041, 5.937575340271, 0.0076067792251706, -0.25005263090134 } },
      false,
      0,
      0 },
    { "all_solid_cells.cdb",
      52,
      { { "all_solid_cells", 4, VTK_QUADRATIC_HEXAHEDRON, 2170, 4644 } },
      { { 635, 3.78265398292, 1.2788958692644, -1.022088095364 },
        { 5630, 3.9810868976408, 0.23910377061737, -0.54962360790281 },
        { 14371, 3.8594834323787, 1.4225065965966, -0.93308978018331 } },
      false,
      0,
      0 },
  };
  for (const ArchiveCase& c : cases) {
    SCOPED_TRACE(c.file);
    // The framework has already called SetUp once and will call TearDown after the body. Tearing
    // down first and setting up again keeps the calls paired and gives each archive an empty tree.
    TearDown();
    SetUp();
    auto op = std::make_unique<ruvoOpImporterAnsysCDBFile>();
    ruvoTestLog log;
    EXPECT_EQ(0, Import(op.get(), ArchivesFolder() + "/" + c.file)) << log.Text();
    EXPECT_EQ(nullptr, op->GetOutput());
    // The operation is destroyed before the tree is read, so the meshes have to live on through
    // the tree alone.
    op.reset();

    auto meshes = Meshes();
    ASSERT_EQ(c.parts.size(), meshes.size()) << log.Text();
    for (const PartCheck& p : c.parts) {
      SCOPED_TRACE(p.name);
      // Looking up a missing name with the brackets below would insert a null mesh, so the name is
      // checked first and the test stops if it is absent.
      ASSERT_EQ(1u, meshes.count(p.name));
      ruvoVMEMesh* mesh = meshes[p.name];
      ruvoTagItem* nature = mesh->GetTagArray()->GetTag("VME_NATURE");
      ASSERT_NE(nullptr, nature);
      EXPECT_STREQ("NATURAL", nature->GetValue(0));
      vtkUnstructuredGrid* grid = mesh->GetUnstructuredGridData();
      ASSERT_NE(nullptr, grid);
      EXPECT_EQ(c.nodes, grid->GetNumberOfPoints());
      ASSERT_EQ(p.elements, grid->GetNumberOfCells());
      EXPECT_EQ(p.cellType, grid->GetCellType(0));
      const std::vector<int> ids = ElementIds(grid);
      EXPECT_EQ(p.firstElement, ids.front());
      EXPECT_EQ(p.lastElement, ids.back());
      for (const NodeCheck& n : c.checks) {
        const vtkIdType point = PointOfNode(grid, n.id);
        ASSERT_GE(point, 0) << "node " << n.id;
        double x[3];
        grid->GetPoint(point, x);
        // Allows a difference of a few units in the last place, unlike the exact comparisons of
        // the small archives further down.
        EXPECT_DOUBLE_EQ(n.x, x[0]) << "node " << n.id;
        EXPECT_DOUBLE_EQ(n.y, x[1]) << "node " << n.id;
        EXPECT_DOUBLE_EQ(n.z, x[2]) << "node " << n.id;
      }
      if (c.hasMaterials) {
        // One property is read at the last cell and the other at the first, so a value set at only
        // one end of the part would show.
        EXPECT_DOUBLE_EQ(c.ex, CellValue(grid, "EX", p.elements - 1));
        EXPECT_DOUBLE_EQ(c.dens, CellValue(grid, "DENS", 0));
      } else {
        EXPECT_EQ(nullptr, grid->GetCellData()->GetArray("Material"));
      }
    }
    EXPECT_TRUE(CacheFolderIsEmpty());
    // TetBeam declares a MESH200 type that none of its elements use.
    EXPECT_FALSE(log.Contains("is not a three-dimensional solid type")) << log.Text();
  }
}

TEST_F(ruvoOpImporterAnsysCDBFileTest, ShellArchiveIsRefusedForHavingNoSolidElement)
{
  // HyperMesh's export holds 80 four-node SHELL181 elements in the solid
  // record layout: flat quadrilaterals, not tetrahedra.
  auto op = std::make_unique<ruvoOpImporterAnsysCDBFile>();
  ruvoTestLog log;
  testing::internal::CaptureStdout();
  EXPECT_EQ(1, Import(op.get(), ArchivesFolder() + "/hypermesh.cdb"));
  testing::internal::GetCapturedStdout();
  // The counts describe what was read, not what was imported: they stay available after the failed
  // import, and have to be taken before the operation is destroyed.
  EXPECT_EQ(80, op->GetNumberOfElements());
  EXPECT_EQ(105, op->GetNumberOfNodes());
  op.reset();
  EXPECT_TRUE(log.Contains(
    "element type 1 (SHELL181) is not a three-dimensional solid type; its 80 elements are skipped"))
    << log.Text();
  EXPECT_TRUE(log.Contains("part hypermesh has no solid element")) << log.Text();
  ExpectNothingLeft();
}

TEST_F(ruvoOpImporterAnsysCDBFileTest, ComponentsTakeTheirRangesAndNodeComponentsAreIgnored)
{
  ASSERT_EQ(0, ImportQuietly(ArchivesFolder() + "/HexBeam.cdb"));
  auto meshes = Meshes();
  ASSERT_EQ(2u, meshes.size());
  // ECOMP1 is 17..18 and 21..40; ECOMP2 is 1..20 and 23..24.
  std::vector<int> first;
  // Both ends of a range are included. This gives 2 + 20 = 22 elements for the first component and
  // 20 + 2 = 22 for the second, the counts expected of HexBeam above.
  for (int id = 17; id <= 18; ++id)
    first.push_back(id);
  for (int id = 21; id <= 40; ++id)
    first.push_back(id);
  std::vector<int> second;
  for (int id = 1; id <= 20; ++id)
    second.push_back(id);
  second.push_back(23);
  second.push_back(24);
  // The vectors are compared in order, so the cells of a part also have to follow ascending
  // element numbers here.
  EXPECT_EQ(first, ElementIds(meshes["HexBeam-ECOMP1"]->GetUnstructuredGridData()));
  EXPECT_EQ(second, ElementIds(meshes["HexBeam-ECOMP2"]->GetUnstructuredGridData()));
  // Element 1 reads all twenty nodes from its two lines.
  vtkUnstructuredGrid* grid = meshes["HexBeam-ECOMP2"]->GetUnstructuredGridData();
  // Node numbers in cell order: the eight corners first, then the twelve midside nodes, as VTK
  // orders a quadratic hexahedron.
  const std::vector<int> nodes = { 1,  4,  19, 15,  63,  91,  286, 240, 3,   18,
                                   17, 16, 81, 276, 267, 258, 62,  90,  285, 239 };
  EXPECT_EQ(nodes, CellNodes(grid, CellOfElement(grid, 1)));
}

TEST_F(ruvoOpImporterAnsysCDBFileTest, FieldsThatTouchAreReadByTheWidthsOfTheFormatLine)
{
  // Splitting the lines at blanks would join neighbouring numbers into one; only the widths of the
  // format line separate them.
  vtkUnstructuredGrid* grid = ImportGrid(TestDataFolder() + "/widefields.cdb", "widefields");
  ASSERT_NE(nullptr, grid);
  ASSERT_EQ(4, grid->GetNumberOfPoints());
  ASSERT_EQ(1, grid->GetNumberOfCells());
  EXPECT_EQ(std::vector<int>({ 12345678 }), ElementIds(grid));
  EXPECT_EQ(std::vector<int>({ 10000001, 10000002, 10000003, 10000004 }), CellNodes(grid, 0));
  double x[3];
  grid->GetPoint(PointOfNode(grid, 10000001), x);
  // Coordinates and properties keep every digit on their way through the
  // reader cache.
  EXPECT_EQ(0.1, x[0]);
  EXPECT_EQ(-0.2, x[1]);
  EXPECT_EQ(0.3, x[2]);
  EXPECT_EQ(1.8e-9, CellValue(grid, "DENS", 0));
  EXPECT_EQ(17000.0, CellValue(grid, "EX", 0));
  EXPECT_EQ(0.3, CellValue(grid, "NUXY", 0));
}

// The X of a node line in the spellings a field takes: by the widths of
// the format line a Fortran "D" exponent, a sign, hexadecimal, below the
// range of double; in free format (no format line understood) the same but
// for the "D" exponent, which makes the line malformed.
TEST_F(ruvoOpImporterAnsysCDBFileTest, NodeLinesReadCoordinatesInEverySpellingTheyTake)
{
  struct Case
  {
    // Chooses both the format line and the layout of the node lines: columns for "(3i8,6e20.13)",
    // values separated by single blanks for "(free)".
    bool Fixed;
    std::string X;
    // The value read; NaN: the line is malformed.
    double Value;
  };
  // NaN compares unequal even to itself, so this marker has to be recognised with std::isnan, as
  // the loop does, and not with ==.
  const double malformed = std::nan("");
  // In "0x1d" the d is a hexadecimal digit and not an exponent: 1 * 16 + 13 = 29, whereas "1.5d1"
  // is 1.5 * 10 = 15. The value 1e-400 is too small for a double and is read as 0 instead of being
  // refused.
  const Case cases[] = {
    { true, "1.5000000000000D+01", 15.0 },
    { true, "1.5d1", 15.0 },
    { true, "+1.5", 1.5 },
    { true, "0x1d", 29.0 },
    { true, "1e-400", 0.0 },
    { true, " -.5 ", -0.5 },
    { false, "1.5E+01", 15.0 },
    { false, "0x10", 16.0 },
    { false, "1e-400", 0.0 },
    { false, "1.5D+01", malformed },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.Fixed ? "fixed " : "free ") + c.X);
    TearDown();
    SetUp();
    std::string text =
      std::string("/PREP7\nNBLOCK,6,SOLID,4,4\n") + (c.Fixed ? "(3i8,6e20.13)\n" : "(free)\n");
    for (int n = 1; n <= 4; ++n) {
      // Only node 2 takes the spelling under test. Nodes 1, 3 and 4 all lie at (0, 0, 1), so the
      // element has no volume and still has to import.
      const std::string x = n == 2 ? c.X : "0.0";
      // Pads X to the twenty columns of an e20.13 field: "1.5d1" has 5 characters and gets 15
      // blanks. The spelling must not be longer than 20 characters, because the unsigned
      // difference would wrap round.
      text += c.Fixed ? "       " + std::to_string(n) + "       0       0" +
                          std::string(20 - x.size(), ' ') + x +
                          " 0.0000000000000E+00 1.0000000000000E+00\n"
                      : std::to_string(n) + " 0 0 " + x + " 0.0 1.0\n";
    }
    // In the element line the ninth field is the node count 4 and the eleventh the element number;
    // the nodes follow from the twelfth on. The line with -1 closes the block.
    text += "N,R5.3,LOC,       -1,\nEBLOCK,19,SOLID,1,1\n(19i8)\n"
            "       1       1       1       1       0       0       0       0       4       0"
            "       1       1       2       3       4\n      -1\n";
    ruvoTestLog log;
    const int result = ImportQuietly(WriteFile("spelled.cdb", text));
    if (std::isnan(c.Value)) {
      EXPECT_EQ(1, result);
      EXPECT_TRUE(log.Contains(", line 5: malformed node line in NBLOCK of line 2")) << log.Text();
      continue;
    }
    ASSERT_EQ(0, result) << log.Text();
    vtkUnstructuredGrid* grid = ruvoAnsysTest::OnlyGrid(m_Root);
    ASSERT_NE(nullptr, grid);
    double x[3];
    grid->GetPoint(PointOfNode(grid, 2), x);
    EXPECT_EQ(c.Value, x[0]);
  }
}

TEST_F(ruvoOpImporterAnsysCDBFileTest, MalformedArchivesFailWithFileAndLine)
{
  const std::string nodes3 =
    "NBLOCK,6,SOLID,3,3\n(3i8,6e20.13)\n"
    "       1       0       0 0.0000000000000E+00 0.0000000000000E+00 0.0000000000000E+00\n"
    "       2       0       0 1.0000000000000E+00 0.0000000000000E+00 0.0000000000000E+00\n"
    "       3       0       0 0.0000000000000E+00 1.0000000000000E+00 0.0000000000000E+00\n"
    "N,R5.3,LOC,       -1,\n";
  const std::string& node4 = kTetrahedronNodes;
  // One element line: element 1 of type 1 on nodes 1 to 4, in columns of eight.
  const std::string tet =
    "       1       1       1       1       0       0       0       0       4       0       "
    "1       1       2       3       4\n";
  struct Case
  {
    const char* name;
    std::string text;
    const char* message;
    // The line where the fault becomes certain. A block that is too short is reported where it
    // ends: the closing line for four announced nodes of which one came (5), the last line read if
    // the file stops first (11), the last entry line for a component (15).
    int line;
  };
  // Component entries are counted as written, not as the elements they stand for: "1 -2" is a
  // range, yet it counts as two entries and falls short of the three announced.
  const Case cases[] = {
    { "node block shorter than announced",
      "/PREP7\nNBLOCK,6,SOLID,3,4\n(3i8,6e20.13)\n"
      "       1       0       0 0.0000000000000E+00\nN,R5.3,LOC,       -1,\n",
      "announces 4 nodes but holds 1",
      5 },
    { "node block without counts never closed",
      "/PREP7\nNBLOCK,6,SOLID\n(3i8,6e20.13)\n       1       0       0 0.0000000000000E+00\n",
      "is not closed",
      4 },
    { "element block cut by the end of the file",
      "/PREP7\n" + node4 + "EBLOCK,19,SOLID,2,2\n(19i8)\n" + tet,
      "announces 2 elements but the file ends after 1",
      11 },
    { "element naming a node that was not defined",
      "/PREP7\n" + nodes3 + "EBLOCK,19,SOLID,1,1\n(19i8)\n" + tet + "      -1\n",
      "element 1 names node 4, which is not defined",
      10 },
    { "component header without its count",
      "/PREP7\n" + node4 + "EBLOCK,19,SOLID,1,1\n(19i8)\n" + tet +
        "      -1\nCMBLOCK,PART,ELEM\n(8i10)\n",
      "malformed CMBLOCK header",
      13 },
    { "component with fewer entries than announced",
      "/PREP7\n" + node4 + "EBLOCK,19,SOLID,1,1\n(19i8)\n" + tet +
        "      -1\nCMBLOCK,PART,ELEM,3\n(8i10)\n         1        -2\n/GO\n",
      "announces 3 entries but holds 2",
      15 },
    { "element with more than twenty nodes",
      "/PREP7\n" + node4 + "EBLOCK,19,SOLID,1,1\n(19i8)\n" +
        "       1       1       1       1       0       0       0       0      27       0       1  "
        "     1       2"
        "       3       4\n",
      "element 1 has 27 nodes",
      11 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::string path = WriteFile("bad.cdb", c.text);
    ruvoTestLog log;
    std::string out;
    EXPECT_EQ(1, ImportQuietly(path, &out));
    // The printout carries just the general message, while the reason with file and line goes to
    // the log.
    EXPECT_NE(std::string::npos, out.find("Error parsing input files!"));
    EXPECT_TRUE(log.Contains(c.message)) << log.Text();
    EXPECT_TRUE(log.Contains("File " + path + ", line " + std::to_string(c.line) + ":"))
      << log.Text();
    ExpectNothingLeft();
  }
}

TEST_F(ruvoOpImporterAnsysCDBFileTest, FailingPartIsReportedWhileTheOthersAreAttached)
{
  // Component GOOD holds element 1; BAD holds element 2, which names a
  // node that the file does not define.
  const std::string text =
    "/PREP7\n" + kTetrahedronNodes +
    "EBLOCK,19,SOLID,2,2\n(19i8)\n"
    "       1       1       1       1       0       0       0       0       4       0       1      "
    " 1       2"
    "       3       4\n"
    "       1       1       1       1       0       0       0       0       4       0       2      "
    " 1       2"
    "       3       9\n"
    "      -1\n"
    "CMBLOCK,BAD,ELEM,1\n(8i10)\n         2\n"
    "CMBLOCK,GOOD,ELEM,1\n(8i10)\n         1\n";
  // BAD comes first in the file, so GOOD is attached only if the import goes on after a part has
  // failed.
  const std::string path = WriteFile("parts.cdb", text);
  ruvoTestLog log;
  std::string out;
  // The result 1 does not mean that nothing was imported: it reports that at least one part
  // failed, and the mesh of GOOD is in the tree all the same.
  EXPECT_EQ(1, ImportQuietly(path, &out));
  EXPECT_NE(std::string::npos, out.find("Error parsing input files!"));
  EXPECT_TRUE(log.Contains("element 2 names node 9, which is not defined")) << log.Text();
  auto meshes = Meshes();
  ASSERT_EQ(1u, meshes.size());
  ASSERT_EQ(1u, meshes.count("parts-GOOD"));
  EXPECT_EQ(std::vector<int>({ 1 }), ElementIds(meshes["parts-GOOD"]->GetUnstructuredGridData()));
}

namespace {
// Records the message boxes opened, with what the import had done by then:
// the meshes attached under `root` and the log.
class FailureBoxes : public wxModalDialogHook
{
public:
  FailureBoxes(ruvoVMERoot* root, const ruvoTestLog& log)
    : m_Root(root)
    , m_Log(log)
  {
    // The hook has no effect until it is registered, so boxes are recorded from here until the
    // destructor. wxWidgets keeps the address of the hook, which is why copying is ruled out
    // below.
    Register();
  }
  ~FailureBoxes() override { Unregister(); }
  FailureBoxes(const FailureBoxes&) = delete;
  FailureBoxes& operator=(const FailureBoxes&) = delete;

  struct Box
  {
    std::string Message;
    // The number of children of the root at the moment the box opens, not at the end of the
    // import.
    int Meshes;
    std::string Log;
  };
  std::vector<Box> Boxes;

protected:
  // Any result other than wxID_NONE keeps wxWidgets from showing the dialog and becomes the result
  // of ShowModal, so the test does not wait for a user.
  int Enter(wxDialog* dialog) override
  {
    // A dialog of another kind is recorded too, with an empty message, so an unexpected one still
    // raises the count of boxes.
    auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
    Boxes.push_back({ box ? box->GetMessage().utf8_string() : std::string(),
                      m_Root->GetNumberOfChildren(),
                      m_Log.Text() });
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}

private:
  // Neither the root nor the log is owned; both have to outlive the hook, and the test declares
  // its log before it for that reason.
  ruvoVMERoot* m_Root;
  const ruvoTestLog& m_Log;
};
} // namespace

// Parts that fail are shown once the import is over: in text mode one line
// for each; outside it one box, opened when every part has been read.
TEST_F(ruvoOpImporterAnsysCDBFileTest, FailingPartsAreShownOnceTheImportIsOver)
{
  // BAD holds element 2 and WORSE element 3, which name nodes that the
  // file does not define; GOOD, between them, holds element 1.
  std::string text = "/PREP7\nNBLOCK,6,SOLID,4,4\n(3i8,6e20.13)\n";
  // All four nodes get the same coordinates (0, 1, 2), as these parts succeed or fail by node
  // numbers alone.
  for (int n = 1; n <= 4; ++n) {
    text += "       " + std::to_string(n) + "       0       0" +
            " 0.0000000000000E+00 1.0000000000000E+00 2.0000000000000E+00\n";
  }
  text += "N,R5.3,LOC,       -1,\nEBLOCK,19,SOLID,3,3\n(19i8)\n";
  // Each string holds the last five fields of an element line: the element number, then its four
  // nodes. Elements 2 and 3 end in nodes 9 and 8, beyond the four defined.
  for (const char* element : { "1       1       2       3       4",
                               "2       1       2       3       9",
                               "3       1       2       3       8" }) {
    text +=
      "       1       1       1       1       0       0       0       0       4       0       " +
      std::string(element) + "\n";
  }
  text += "      -1\nCMBLOCK,BAD,ELEM,1\n(8i10)\n         2\n"
          "CMBLOCK,GOOD,ELEM,1\n(8i10)\n         1\n"
          "CMBLOCK,WORSE,ELEM,1\n(8i10)\n         3\n";
  {
    const std::string path = WriteFile("parts.cdb", text);
    ruvoTestLog log;
    std::string out;
    EXPECT_EQ(1, ImportQuietly(path, &out));
    size_t lines = 0;
    // Counts the lines by searching again one character past each match; the two failing parts
    // must give exactly two.
    for (size_t at = out.find("Error parsing input files!\n"); at != std::string::npos;
         at = out.find("Error parsing input files!\n", at + 1)) {
      ++lines;
    }
    EXPECT_EQ(2u, lines) << out;
    EXPECT_EQ(1, m_Root->GetNumberOfChildren());
  }
  if (!ruvoTestStartGUI()) {
    GTEST_SKIP() << "no display";
  }
  // The first import has left the mesh of GOOD in the tree. A fresh fixture makes the count of
  // children start from zero, and it has to come before the hook takes m_Root and before the file
  // is written again.
  TearDown();
  SetUp();
  const std::string path = WriteFile("parts.cdb", text);
  ruvoMeshTest::ModeScope mode(false, true);
  ruvoTestLog log;
  FailureBoxes boxes(m_Root, log);
  // Set up by hand and without test mode, because here the failures have to reach the user as a
  // box.
  auto op = std::make_unique<ruvoOpImporterAnsysCDBFile>();
  op->SetCacheDataFolder(m_Folder + "/Data");
  op->SetFileName(path.c_str());
  op->SetInput(m_Root);
  testing::internal::CaptureStdout();
  EXPECT_EQ(1, op->Import());
  // With a GUI nothing may be printed as well, or the failures would be shown twice.
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  ASSERT_EQ(1u, boxes.Boxes.size());
  EXPECT_EQ("Error parsing input files! See log window for details...", boxes.Boxes[0].Message);
  EXPECT_EQ(1, boxes.Boxes[0].Meshes);
  // Element 3 belongs to WORSE, the last component. Finding it in the log taken when the box
  // opened, together with the failure of BAD, proves that the box waited for the last part.
  EXPECT_NE(std::string::npos, boxes.Boxes[0].Log.find("element 2 names node 9"));
  EXPECT_NE(std::string::npos, boxes.Boxes[0].Log.find("element 3 names node 8"));
}

TEST_F(ruvoOpImporterAnsysCDBFileTest, LongTokensAndLinesDoNotOverflow)
{
  const std::string longName(300, 'Q');
  // Three lengths are tried at once: a first line of 2000 digits, a property label of 700
  // characters and a component name of 300. The first two must not disturb the import, and the
  // name has to come through uncut.
  const std::string text =
    std::string(2000, '7') + "\n/PREP7\nMPDATA,R5.0, 1," + std::string(700, 'P') +
    ", 1, 1, 1.0,\n" + kTetrahedronNodes +
    "EBLOCK,19,SOLID,1,1\n(19i8)\n"
    "       1       1       1       1       0       0       0       0       4       0       1      "
    " 1       2"
    "       3       4\n      -1\n"
    "CMBLOCK," +
    longName + ",ELEM,1\n(8i10)\n         1\n";
  const std::string path = WriteFile("long.cdb", text);
  ruvoTestLog log;
  EXPECT_EQ(0, ImportQuietly(path)) << log.Text();
  auto meshes = Meshes();
  ASSERT_EQ(1u, meshes.size());
  // The whole name is compared, so a component name cut to some shorter length fails here.
  EXPECT_EQ("long-" + longName, meshes.begin()->first);
  EXPECT_EQ(1, meshes.begin()->second->GetUnstructuredGridData()->GetNumberOfCells());
}

TEST_F(ruvoOpImporterAnsysCDBFileTest, MissingFileFailsWithoutMeshes)
{
  ruvoTestLog log;
  std::string out;
  EXPECT_EQ(1, ImportQuietly(m_Folder + "/absent.cdb", &out));
  // Two messages are expected: the short one in the printout and, in the log, one that names the
  // path.
  EXPECT_NE(std::string::npos, out.find("File not found."));
  EXPECT_TRUE(log.Contains("Cannot Open: " + m_Folder + "/absent.cdb")) << log.Text();
  ExpectNothingLeft();
}

TEST_F(ruvoOpImporterAnsysCDBFileTest, OperationPiecesAndInteractiveRunWithoutDialogs)
{
  auto op = std::make_unique<ruvoOpImporterAnsysCDBFile>();
  EXPECT_STREQ("MeshImporter", op->GetLabel());
  EXPECT_EQ(ruvoOp::OPTYPE_IMPORTER, op->GetType());
  EXPECT_TRUE(op->CanUndo());
  EXPECT_STREQ("cdb files (*.cdb)|*.cdb|All Files (*.*)|*.*", op->GetWildcard().GetCStr());
  EXPECT_TRUE(op->IsA("ruvoOpImporterAnsysCommon"));
  {
    // The label is given explicitly, so a copy that fell back on the default "MeshImporter" would
    // be noticed.
    ruvoOpImporterAnsysCDBFile labelled("Femur import");
    std::unique_ptr<ruvoOp> copy(labelled.Copy());
    ASSERT_NE(nullptr, ruvoOpImporterAnsysCDBFile::SafeDownCast(copy.get()));
    EXPECT_STREQ("Femur import", copy->GetLabel());
  }

  // Without dialogs no file can be chosen: the run reports a cancel.
  Listener listener;
  op->SetListener(&listener);
  op->SetTestMode(true);
  // A name set beforehand does not stand in for a choice: the run reports a cancel and leaves the
  // file name empty.
  op->SetFileName("something.cdb");
  op->OpRun();
  ASSERT_EQ(1u, listener.ids.size());
  EXPECT_EQ(OP_RUN_CANCEL, listener.ids[0]);
  EXPECT_STREQ("", op->GetFileName());
  // Null is accepted and gives an empty name, so GetFileName can still be compared as a string.
  op->SetFileName(nullptr);
  EXPECT_STREQ("", op->GetFileName());

  // The panel's OK button imports, then stops with OP_RUN_OK; Cancel stops
  // with OP_RUN_CANCEL; other events reach the listener unchanged.
  listener.ids.clear();
  op->SetCacheDataFolder(m_Folder + "/Data");
  op->SetInput(m_Root);
  op->SetFileName((TestDataFolder() + "/widefields.cdb").c_str());
  ruvoEvent ok(nullptr, 4);
  // The import is finished when OnEvent returns, so the mesh can be counted on the next line.
  op->OnEvent(&ok);
  EXPECT_EQ(1, m_Root->GetNumberOfChildren());
  ruvoEvent cancel(nullptr, 16);
  op->OnEvent(&cancel);
  ruvoEvent other(nullptr, 12345);
  op->OnEvent(&other);
  EXPECT_EQ(std::vector<int>({ OP_RUN_OK, OP_RUN_CANCEL, 12345 }), listener.ids);
  // The listener was declared after the operation and would be destroyed before it. Ending the
  // operation here keeps it from outliving the listener it points to.
  op.reset();
}

TEST_F(ruvoOpImporterAnsysCDBFileTest, BlockWithoutTerminatorEndsAtTheNextKeyword)
{
  // The node block has no counts and no "N,R5" line: the element block
  // right after it (written in lower case) is still found.
  const std::string text =
    "/PREP7\nNBLOCK,6,SOLID\n(3i8,6e20.13)\n" + kTetrahedronNodeLines +
    "eblock,19,solid\n(19i8)\n"
    "       1       1       1       1       0       0       0       0       4       0       5      "
    " 1       2"
    "       3       4\n"
    "      -1\n";
  // Both the missing counts and the missing closing line leave the next keyword as the only sign
  // that the nodes are over. If the element header were swallowed as a node line, no element would
  // be found.
  vtkUnstructuredGrid* grid = ImportGrid(WriteFile("open.cdb", text), "open");
  ASSERT_NE(nullptr, grid);
  EXPECT_EQ(4, grid->GetNumberOfPoints());
  EXPECT_EQ(std::vector<int>({ 5 }), ElementIds(grid));
}

namespace {
// A CDB line of integer fields, each right-aligned in `width` columns.
std::string FixedLine(const std::vector<std::string>& fields, size_t width = 12)
{
  std::string line;
  for (const std::string& f : fields) {
    // The test on the width keeps the unsigned difference from wrapping round. A field as wide as
    // its column or wider gets no blanks, and a wider one shifts the columns after it. With the
    // default of 12, "-3000000000" has 11 characters and still gets one blank.
    line += std::string(width > f.size() ? width - f.size() : 0, ' ') + f;
  }
  return line + "\n";
}

// The same, of the fields in `fields` separated by blanks.
std::string FieldsLine(const std::string& fields, size_t width)
{
  std::istringstream in(fields);
  std::vector<std::string> list;
  // Reading with >> skips any run of blanks, so the spacing of the argument does not matter, only
  // the order of its fields.
  for (std::string field; in >> field;) {
    list.push_back(field);
  }
  return FixedLine(list, width);
}

// The fields of a small archive (one tetrahedron in a component) that the
// range cases below change one at a time.
struct ArchiveFields
{
  // Strings and not numbers, so that a case can insert text that no int can hold, such as "2.1E11"
  // or "NAN". The defaults together form an archive that imports.
  std::string type = "1";
  std::string nodeBlockCount = "4";
  std::string node = "1";
  std::string elementBlockCount = "1";
  std::string material = "1";
  std::string elementType = "1";
  std::string nodeCount = "4";
  std::string element = "1";
  std::string elementNode = "1";
  std::string componentCount = "1";
  std::string entry = "1";

  // Lines: 1 /PREP7, 2 ET, 3 NBLOCK, 5-8 nodes, 10 EBLOCK, 12 element,
  // 14 CMBLOCK, 16 entry.
  std::string Text() const
  {
    const char* const xyz[4] = { " 0.0000000000000E+00 0.0000000000000E+00 0.0000000000000E+00",
                                 " 1.0000000000000E+00 0.0000000000000E+00 0.0000000000000E+00",
                                 " 0.0000000000000E+00 1.0000000000000E+00 0.0000000000000E+00",
                                 " 0.0000000000000E+00 0.0000000000000E+00 1.0000000000000E+00" };
    std::string text =
      "/PREP7\nET," + type + ",185\nNBLOCK,6,SOLID,4," + nodeBlockCount + "\n(3i12,6e20.13)\n";
    for (int n = 0; n < 4; ++n) {
      // Only the first node line takes the variable number; the others stay 2, 3 and 4, so one bad
      // field leaves the rest of the archive valid.
      std::string line = FixedLine({ n == 0 ? node : std::to_string(n + 1), "0", "0" });
      // Removes the line break that FixedLine adds, because the coordinates have to follow on the
      // same line.
      line.pop_back();
      text += line + xyz[n] + "\n";
    }
    // The variable fields of the element line are the first, second, ninth, eleventh and twelfth;
    // the last of these is just the first of the four nodes.
    text += "N,R5.3,LOC,       -1,\nEBLOCK,19,SOLID,1," + elementBlockCount + "\n(19i12)\n" +
            FixedLine({ material,
                        elementType,
                        "1",
                        "1",
                        "0",
                        "0",
                        "0",
                        "0",
                        nodeCount,
                        "0",
                        element,
                        elementNode,
                        "2",
                        "3",
                        "4" }) +
            "          -1\nCMBLOCK,PART,ELEM," + componentCount + "\n(8i12)\n" +
            FixedLine({ entry });
    return text;
  }
};
} // namespace

TEST_F(ruvoOpImporterAnsysCDBFileTest, NumbersOutOfRangeAreRefusedWithFileAndLine)
{
  {
    // The archive as it stands imports.
    ruvoTestLog log;
    ASSERT_EQ(0, ImportQuietly(WriteFile("good.cdb", ArchiveFields().Text()))) << log.Text();
    ASSERT_EQ(1u, Meshes().count("good-PART"));
  }
  // Three ranges, by the use of the number: node and element numbers start at 1; materials, types
  // and counts may be 0; the nodes of an element and component entries may carry a sign.
  const std::string positive = " is not a whole number from 1 to 2147483647";
  const std::string natural = " is not a whole number from 0 to 2147483647";
  // The lower end is -2147483647 and not the smallest int, whose opposite, 2147483648, no longer
  // fits into an int. The case "element node most negative" checks that limit.
  const std::string integer = " is not a whole number from -2147483647 to 2147483647";
  struct Case
  {
    const char* name;
    // A pointer to a member: each case names the one field of ArchiveFields that it replaces.
    std::string ArchiveFields::*field;
    const char* value;
    int line;
    // Only a part of the log text is compared. A number from a data line is reported written out,
    // so "2.1E11" becomes 210000000000, while a count from a block header is quoted as it stands
    // in the file.
    std::string message;
  };
  const Case cases[] = {
    // Node numbers: a real too big for int, the first number past it (which
    // once came out as node -2147483648), negative and zero ones, nan.
    { "huge real node number",
      &ArchiveFields::node,
      "2.1E11",
      5,
      "node number 210000000000" + positive },
    { "node number past int",
      &ArchiveFields::node,
      "2147483648",
      5,
      "node number 2147483648" + positive },
    { "node number beyond int",
      &ArchiveFields::node,
      "3000000000",
      5,
      "node number 3000000000" + positive },
    { "negative node number", &ArchiveFields::node, "-1", 5, "node number -1" + positive },
    { "node number zero", &ArchiveFields::node, "0", 5, "node number 0" + positive },
    { "fractional node number", &ArchiveFields::node, "1.5", 5, "node number 1.5" + positive },
    { "nan node number", &ArchiveFields::node, "NAN", 5, "malformed node line" },
    { "huge element number",
      &ArchiveFields::element,
      "2.1E11",
      12,
      "element number 210000000000" + positive },
    { "negative element number",
      &ArchiveFields::element,
      "-1",
      12,
      "element number -1" + positive },
    { "material beyond int",
      &ArchiveFields::material,
      "3000000000",
      12,
      "material number 3000000000" + natural },
    { "negative material", &ArchiveFields::material, "-1", 12, "material number -1" + natural },
    { "nan material", &ArchiveFields::material, "NAN", 12, "malformed element line" },
    { "type beyond int",
      &ArchiveFields::elementType,
      "3000000000",
      12,
      "type number 3000000000" + natural },
    { "negative type", &ArchiveFields::elementType, "-1", 12, "type number -1" + natural },
    { "node count beyond int",
      &ArchiveFields::nodeCount,
      "3000000000",
      12,
      "element 1 has 3000000000 nodes" },
    { "infinite node count", &ArchiveFields::nodeCount, "INF", 12, "malformed element line" },
    { "element node beyond int",
      &ArchiveFields::elementNode,
      "3000000000",
      12,
      "node number 3000000000" + integer + " of element 1" },
    { "element node most negative",
      &ArchiveFields::elementNode,
      "-2147483648",
      12,
      "node number -2147483648" + integer },
    { "component entry beyond int",
      &ArchiveFields::entry,
      "3000000000",
      16,
      "entry 3000000000" + integer + " of CMBLOCK PART" },
    { "component range end beyond int",
      &ArchiveFields::entry,
      "-3000000000",
      16,
      "entry -3000000000" + integer },
    { "type number of an ET command",
      &ArchiveFields::type,
      "3000000000",
      2,
      "element type number 3000000000" + natural },
    { "negative type number of an ET command",
      &ArchiveFields::type,
      "-1",
      2,
      "element type number -1" + natural },
    // Counts: beyond int, or beyond what the file holds (no room is taken
    // for them).
    { "node count of NBLOCK beyond int",
      &ArchiveFields::nodeBlockCount,
      "3000000000",
      3,
      "node count of the NBLOCK header 3000000000" + natural },
    { "node count of NBLOCK beyond the file",
      &ArchiveFields::nodeBlockCount,
      "2000000000",
      9,
      "announces 2000000000 nodes but holds 4" },
    { "element count of EBLOCK beyond the file",
      &ArchiveFields::elementBlockCount,
      "2000000000",
      13,
      "announces 2000000000 elements but holds 1" },
    { "nan element count of EBLOCK",
      &ArchiveFields::elementBlockCount,
      "NAN",
      10,
      "element count of the EBLOCK header NAN" + natural },
    { "entry count of CMBLOCK beyond the file",
      &ArchiveFields::componentCount,
      "2000000000",
      16,
      "announces 2000000000 entries but holds 1" },
    { "entry count of CMBLOCK beyond int",
      &ArchiveFields::componentCount,
      "2.1E11",
      14,
      "entry count of CMBLOCK PART 2.1E11" + natural },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ArchiveFields fields;
    // Starts from the default archive each time, so a refusal can come only from the field
    // replaced here.
    fields.*c.field = c.value;
    const std::string path = WriteFile("range.cdb", fields.Text());
    ruvoTestLog log;
    EXPECT_EQ(1, ImportQuietly(path));
    EXPECT_TRUE(log.Contains("File " + path + ", line " + std::to_string(c.line) + ": "))
      << log.Text();
    EXPECT_TRUE(log.Contains(c.message)) << log.Text();
    ExpectNothingLeft();
  }
}

TEST_F(ruvoOpImporterAnsysCDBFileTest, PlaneElementsAreSkippedWithAWarningNamingTheirType)
{
  // The eight corners of a unit cube, numbered so that 1 to 4 form the lower face and 5 to 8 the
  // upper one.
  const std::string nodes =
    "NBLOCK,6,SOLID,8,8\n(3i8,6e20.13)\n"
    "       1       0       0 0.0000000000000E+00 0.0000000000000E+00 0.0000000000000E+00\n"
    "       2       0       0 1.0000000000000E+00 0.0000000000000E+00 0.0000000000000E+00\n"
    "       3       0       0 1.0000000000000E+00 1.0000000000000E+00 0.0000000000000E+00\n"
    "       4       0       0 0.0000000000000E+00 1.0000000000000E+00 0.0000000000000E+00\n"
    "       5       0       0 0.0000000000000E+00 0.0000000000000E+00 1.0000000000000E+00\n"
    "       6       0       0 1.0000000000000E+00 0.0000000000000E+00 1.0000000000000E+00\n"
    "       7       0       0 1.0000000000000E+00 1.0000000000000E+00 1.0000000000000E+00\n"
    "       8       0       0 0.0000000000000E+00 1.0000000000000E+00 1.0000000000000E+00\n"
    "N,R5.3,LOC,       -1,\n";
  // Two PLANE182 quadrilaterals of type 1 and a SOLID185 brick of type 2.
  const std::string mixed = "/PREP7\nET,1,182\nET,2,185\n" + nodes +
                            "EBLOCK,19,SOLID,3,3\n(19i8)\n" +
                            FieldsLine("1 1 1 1 0 0 0 0 4 0 1 1 2 3 4", 8) +
                            FieldsLine("1 1 1 1 0 0 0 0 4 0 2 5 6 7 8", 8) +
                            FieldsLine("1 2 1 1 0 0 0 0 8 0 3 1 2 3 4 5 6 7 8", 8) + "      -1\n";
  {
    ruvoTestLog log;
    ASSERT_EQ(0, ImportQuietly(WriteFile("mixed.cdb", mixed))) << log.Text();
    EXPECT_TRUE(log.Contains("element type 1 (PLANE182) is not a three-dimensional solid type; its "
                             "2 elements are skipped"))
      << log.Text();
    EXPECT_FALSE(log.Contains("type 2 (")) << log.Text();
    vtkUnstructuredGrid* grid = ruvoAnsysTest::OnlyGrid(m_Root);
    ASSERT_NE(nullptr, grid);
    ASSERT_EQ(1, grid->GetNumberOfCells());
    EXPECT_EQ(VTK_HEXAHEDRON, grid->GetCellType(0));
    // The brick keeps its number 3 even though the two elements before it are dropped.
    EXPECT_EQ(std::vector<int>({ 3 }), ElementIds(grid));
  }

  // Eight-node PLANE183 elements only: nothing to import.
  TearDown();
  SetUp();
  // Eight nodes are also what the SOLID185 brick above has, so again only the type tells these
  // elements from solids.
  const std::string plane = "/PREP7\nET,1,183\n" + nodes + "EBLOCK,19,SOLID,2,2\n(19i8)\n" +
                            FieldsLine("1 1 1 1 0 0 0 0 8 0 1 1 2 3 4 5 6 7 8", 8) +
                            FieldsLine("1 1 1 1 0 0 0 0 8 0 2 8 7 6 5 4 3 2 1", 8) + "      -1\n";
  const std::string path = WriteFile("plane.cdb", plane);
  ruvoTestLog log;
  std::string out;
  // The file is well formed, yet the import fails because no part is left to attach.
  EXPECT_EQ(1, ImportQuietly(path, &out));
  EXPECT_NE(std::string::npos, out.find("Error parsing input files!"));
  EXPECT_TRUE(log.Contains("element type 1 (PLANE183) is not a three-dimensional solid type; its "
                           "2 elements are skipped"))
    << log.Text();
  // The part is reported first with its count of skipped elements; a second message then states
  // that the file as a whole has nothing to import.
  EXPECT_TRUE(log.Contains("File " + path +
                           ": part plane has no solid element (its 2 elements are of types that "
                           "are not three-dimensional solids); it is skipped"))
    << log.Text();
  EXPECT_TRUE(log.Contains("File " + path + ": no part holds a solid element to import"))
    << log.Text();
  // The elements are dropped for their type, so the message about unsupported node counts must not
  // appear.
  EXPECT_FALSE(log.Contains("solid elements of 4, 6, 8, 10 or 20 nodes")) << log.Text();
  ExpectNothingLeft();
}

// The reader only reports a file it cannot open; outside text mode the
// operation shows it: once, as the console block without a GUI, else as a
// box.
TEST_F(ruvoOpImporterAnsysCDBFileTest, MissingFileOutsideTextModeIsShownOnce)
{
  // Builds a new operation for each call and leaves test mode unset, so that the mode in force at
  // the call decides how the message is shown.
  auto import = [&] {
    auto op = std::make_unique<ruvoOpImporterAnsysCDBFile>();
    op->SetCacheDataFolder(m_Folder + "/Data");
    op->SetFileName((m_Folder + "/absent.cdb").c_str());
    op->SetInput(m_Root);
    EXPECT_EQ(1, op->Import());
  };
  {
    ruvoMeshTest::ModeScope mode(false, false);
    // The printout is captured just for the run without a GUI; the second run is judged by the
    // recorded boxes.
    testing::internal::CaptureStdout();
    import();
    EXPECT_EQ("-----ERROR-----\nError parsing input files! File not found.\n---------------\n",
              testing::internal::GetCapturedStdout());
  }
  if (!ruvoTestStartGUI()) {
    GTEST_SKIP() << "no display";
  }
  ruvoMeshTest::ModeScope mode(false, true);
  ruvoMeshTest::DialogRecorder dialogs;
  import();
  // Exactly one box: a second would mean that both the reader and the operation had shown the
  // failure.
  ASSERT_EQ(1u, dialogs.Dialogs.size());
  EXPECT_EQ("Error", dialogs.Dialogs[0].Caption);
  EXPECT_EQ("Error parsing input files! File not found.", dialogs.Dialogs[0].Message);
}
