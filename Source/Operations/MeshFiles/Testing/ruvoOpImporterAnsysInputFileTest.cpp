/*
 * Tests the import of .inp text files from end to end: each test hands a file to the importer,
 * then reads back the meshes placed under the root node, the return code and the logged messages.
 * Input is either a data file from the test folder or text written on the spot, so that a single
 * line or field can be varied. The table-driven tests share one fixture and restart it by hand for
 * each case, because every case expects an empty scene. Successful imports are judged by element
 * numbers, node numbers and exact coordinates. Refused ones must return 1 and log a message,
 * mostly with the line of the input.
 */
#include "ruvoOpImporterAnsysInputFile.h"

#include "ruvoOpImporterAnsysTestSupport.h"

#include "ruvoTestLog.h"

#include <vtkCellType.h>
#include <vtkFieldData.h>

#include <memory>
#include <string>
#include <vector>

using ruvoAnsysTest::TestDataFolder;

using ruvoOpImporterAnsysInputFileTest = ruvoAnsysImporterTest<ruvoOpImporterAnsysInputFile>;

// Each element component becomes a mesh of its own, named after the file and the component joined
// by a hyphen. The two meshes are looked up by that name, so the order in which they were made
// does not matter.
TEST_F(ruvoOpImporterAnsysInputFileTest, ComponentsTakeSingleElementsAndRanges)
{
  ruvoTestLog log;
  ASSERT_EQ(0, ImportQuietly(TestDataFolder() + "/components.inp")) << log.Text();
  auto meshes = Meshes();
  // The node component TOP makes no mesh.
  ASSERT_EQ(2u, meshes.size());
  ASSERT_EQ(1u, meshes.count("components-BONE"));
  ASSERT_EQ(1u, meshes.count("components-SINGLE"));
  // "1, 3, -5": element 1, then the range 3 to 5.
  vtkUnstructuredGrid* bone = meshes["components-BONE"]->GetUnstructuredGridData();
  EXPECT_EQ(std::vector<int>({ 1, 3, 4, 5 }), ElementIds(bone));
  // A single entry takes that element only.
  vtkUnstructuredGrid* single = meshes["components-SINGLE"]->GetUnstructuredGridData();
  EXPECT_EQ(std::vector<int>({ 6 }), ElementIds(single));
  // The mesh holds six points although its only cell uses four of them, so the point count must
  // not be taken as the number of nodes in use.
  EXPECT_EQ(6, single->GetNumberOfPoints());
  EXPECT_EQ(VTK_TETRA, single->GetCellType(0));
  EXPECT_EQ(std::vector<int>({ 2, 4, 5, 6 }), CellNodes(single, 0));

  // Properties of both materials, every digit kept; material 2 keeps the
  // Poisson's ratio default.
  const vtkIdType first = CellOfElement(bone, 1);
  // The row is found from the element number, because a cell's index in the grid need not match
  // it. The comparisons are exact, so a value that passed through float or was rounded on the way
  // would fail.
  EXPECT_EQ(1, CellValue(bone, "Material", first));
  EXPECT_EQ(17000.5, CellValue(bone, "EX", first));
  EXPECT_EQ(0.25, CellValue(bone, "NUXY", first));
  EXPECT_EQ(1.8e-9, CellValue(bone, "DENS", first));
  const vtkIdType fourth = CellOfElement(bone, 4);
  EXPECT_EQ(2, CellValue(bone, "Material", fourth));
  EXPECT_EQ(12345.678901234, CellValue(bone, "EX", fourth));
  EXPECT_EQ(0.3, CellValue(bone, "NUXY", fourth));
  EXPECT_EQ(1.2e-9, CellValue(bone, "DENS", fourth));

  double x[3];
  single->GetPoint(PointOfNode(single, 6), x);
  EXPECT_EQ(0.12345678901234567, x[0]);
  EXPECT_EQ(2.5e-3, x[1]);
  EXPECT_EQ(-1.75, x[2]);
  // A finished import must leave nothing behind in the cache folder.
  EXPECT_TRUE(CacheFolderIsEmpty());
}

TEST_F(ruvoOpImporterAnsysInputFileTest, ElementsContinueOverEveryEmoreLine)
{
  vtkUnstructuredGrid* grid = ImportGrid(TestDataFolder() + "/hex20.inp", "hex20");
  ASSERT_NE(nullptr, grid);
  ASSERT_EQ(2, grid->GetNumberOfCells());
  // Both cells list the same twenty nodes, so the points are shared and the count stays at 20
  // instead of 40.
  EXPECT_EQ(20, grid->GetNumberOfPoints());
  std::vector<int> nodes;
  for (int n = 1; n <= 20; ++n) {
    nodes.push_back(n);
  }
  // Element 1 continues on two lines of eight and four nodes, element 2 on
  // one line of twelve.
  for (vtkIdType cell = 0; cell < 2; ++cell) {
    // The twenty nodes add up as 8 + 8 + 4 for element 1 and 8 + 12 for element 2, counting the
    // eight on the element's own first line. Comparing the full list in order also catches a
    // continuation line that is lost, repeated or appended to the wrong element.
    EXPECT_EQ(VTK_QUADRATIC_HEXAHEDRON, grid->GetCellType(cell));
    EXPECT_EQ(nodes, CellNodes(grid, cell));
  }
  double x[3];
  grid->GetPoint(PointOfNode(grid, 7), x);
  EXPECT_EQ(0.5, x[0]);
  EXPECT_EQ(0.5, x[1]);
  EXPECT_EQ(0.5, x[2]);
  // Only EX is given: the all-zero density column is left out.
  EXPECT_EQ(2000.0, CellValue(grid, "EX", 0));
  EXPECT_EQ(nullptr, grid->GetCellData()->GetArray("DENS"));
}

TEST_F(ruvoOpImporterAnsysInputFileTest, BlocksWithoutCountsAndArchiveMaterialLines)
{
  vtkUnstructuredGrid* grid = ImportGrid(TestDataFolder() + "/blocks.inp", "blocks");
  ASSERT_NE(nullptr, grid);
  ASSERT_EQ(2, grid->GetNumberOfCells());
  // Cell 1 alone names all ten nodes, so the other cell must use points from the same set.
  EXPECT_EQ(10, grid->GetNumberOfPoints());
  EXPECT_EQ(VTK_QUADRATIC_TETRA, grid->GetCellType(1));
  EXPECT_EQ(std::vector<int>({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }), CellNodes(grid, 1));
  // The element lines carry material 3; a PRXY line leaves NUXY at 0.3.
  EXPECT_EQ(3, CellValue(grid, "Material", 0));
  EXPECT_EQ(5000.0, CellValue(grid, "EX", 0));
  EXPECT_EQ(0.3, CellValue(grid, "NUXY", 0));
  EXPECT_EQ(1.5e-9, CellValue(grid, "DENS", 0));
}

TEST_F(ruvoOpImporterAnsysInputFileTest, CommandGrammarCases)
{
  const std::string nodes = "N,1,0,0,0\nN,2,1,0,0\nN,3,0,1,0\nN,4,0,0,1\nN,5,1,1,1\n";
  struct Case
  {
    const char* name;
    std::string text;
    // The return value of the import: 0 when a mesh is made, 1 when the file is refused.
    int result;
    // Element numbers of the one mesh made, when the import succeeds.
    std::vector<int> elements;
    // Compared with the first cell only. In the case that mixes node counts, element 1 has 4 nodes
    // and element 2 has 8, and 4 is expected.
    int nodesPerElement;
    // Whether the grid carries a "Material" array. The one case that expects it also has an MP
    // line; a MAT number without any property gives no array.
    bool hasMaterial;
    // A part of the text that must be logged; an empty string means that no message is checked.
    const char* message;
  };
  const Case cases[] = {
    { "four-node elements, one per EN line, without materials",
      nodes + "TYPE, 1 $ MAT, 1 $ REAL, 1\nEN,7,1,2,3,4\nEN,8,2,3,4,5\nFINISH\n",
      0,
      { 7, 8 },
      4,
      false,
      "" },
    { "elements after MAT and REAL lines, ESYS and blank lines between",
      nodes + "MP,EX,4,100\nTYPE,1\nMAT,4\nREAL,1\nEN,1,1,2,3,4\n\nESYS,0\nEN,2,2,3,4,5\n",
      0,
      { 1, 2 },
      4,
      true,
      "" },
    { "missing coordinates of a node command are zero",
      "N,1\nN,2,1\nN,3,0,1\nN,4,0,0,1\nTYPE, 1 $ MAT, 1 $ REAL, 1\nEN,1,1,2,3,4\n",
      0,
      { 1 },
      4,
      false,
      "" },
    { "node commands in lower case define no nodes",
      "n,1,0,0,0\nn,2,1,0,0\nn,3,0,1,0\nn,4,0,0,1\nTYPE, 1 $ MAT, 1 $ REAL, 1\nEN,1,1,2,3,4\n",
      1,
      {},
      0,
      false,
      "element 1 names node 1, which is not defined" },
    { "commands in lower case give nothing to read",
      "/prep7\net,1,185\nn,1,0,0,0\nnblock,6,solid\n(3i8,6e20.13)\n       2       0       0 1.0\n"
      "n,r5.3,loc,-1,\ntype, 1 $ mat, 1 $ real, 1\nen,1,1,2,3,4\neblock,19,solid\n(19i8)\n-1\n",
      1,
      {},
      0,
      false,
      "grammar.inp: the file holds no node or element block in capitals (N, NBLOCK, EN, "
      "EBLOCK); commands are read in capitals only" },
    { "element commands in lower case after node commands in capitals",
      nodes + "type, 1 $ mat, 1 $ real, 1\nen,1,1,2,3,4\n",
      1,
      {},
      0,
      false,
      "the file holds no element block in capitals (EN, EBLOCK); commands are read in capitals "
      "only" },
    { "eight nodes and one EMORE line of eight give sixteen nodes",
      nodes + "TYPE, 1 $ MAT, 1 $ REAL, 1\nEN,1,1,2,3,4,5,1,2,3\nEMORE,4,5,1,2,3,4,5,1\n",
      1,
      {},
      0,
      false,
      "line 7: element 1 has 16 nodes; solid elements of 4, 6, 8, 10 or 20 nodes are read" },
    { "a part mixing node counts",
      nodes + "TYPE, 1 $ MAT, 1 $ REAL, 1\nEN,1,1,2,3,4\nEN,2,1,2,3,4,5,1,2,3\n",
      0,
      { 1, 2 },
      4,
      false,
      "" },
    { "an element naming an undefined node",
      nodes + "TYPE, 1 $ MAT, 1 $ REAL, 1\nEN,1,1,2,3,44\n",
      1,
      {},
      0,
      false,
      "line 7: element 1 names node 44, which is not defined" },
    { "EN lines with blanks, empty node fields, signs, leading zeros, exponents and comments",
      nodes + "TYPE, 1 $ MAT, 1 $ REAL, 1\nEN, 7 ,\t1, 2 ,3,4\nEN,8,,2,3,4,5,\n"
              "EN,+9,01,2,3,4 ! nine\nEN,10,1D0,2,3,4\nEN,1234567890,1,2,3,4\n",
      0,
      { 7, 8, 9, 10, 1234567890 },
      4,
      false,
      "" },
    { "an EN line of nine nodes",
      nodes + "TYPE, 1 $ MAT, 1 $ REAL, 1\nEN,7,1,2,3,4,5,1,2,3,4\n",
      1,
      {},
      0,
      false,
      "element 7 lists more than 8 nodes on its EN line" },
    { "element number 0",
      nodes + "TYPE, 1 $ MAT, 1 $ REAL, 1\nEN,0,1,2,3,4\n",
      1,
      {},
      0,
      false,
      "element number 0" },
    { "an element number of eleven digits",
      nodes + "TYPE, 1 $ MAT, 1 $ REAL, 1\nEN,12345678901,1,2,3,4\n",
      1,
      {},
      0,
      false,
      "element number 12345678901" },
    { "a malformed node coordinate",
      "N,1,0,zero,0\n",
      1,
      {},
      0,
      false,
      "line 1: malformed coordinate \"zero\" of node 1" },
    { "a coordinate that is not a finite number",
      "N,1,0,0,nan\n",
      1,
      {},
      0,
      false,
      "line 1: malformed coordinate \"nan\" of node 1" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // GoogleTest sets the fixture up once for the whole test, so each case ends the current state
    // and starts a new one. Without this, meshes of an earlier case would still be under the root.
    // The order keeps the calls paired: the first TearDown answers the framework's SetUp, and the
    // last SetUp is answered by the framework's TearDown.
    TearDown();
    SetUp();
    const std::string path = WriteFile("grammar.inp", c.text);
    ruvoTestLog log;
    EXPECT_EQ(c.result, ImportQuietly(path)) << log.Text();
    if (*c.message) {
      EXPECT_TRUE(log.Contains(c.message)) << log.Text();
    }
    auto meshes = Meshes();
    // A refused file must leave no partial mesh, and there is no grid for the checks below to look
    // at.
    if (c.result != 0) {
      EXPECT_TRUE(meshes.empty());
      continue;
    }
    // This has to hold before the lookup on the next line, which would have no node to dereference
    // under a missing name. A failed ASSERT also leaves the whole test, so later cases do not run.
    ASSERT_EQ(1u, meshes.count("grammar"));
    vtkUnstructuredGrid* grid = meshes["grammar"]->GetUnstructuredGridData();
    EXPECT_EQ(c.elements, ElementIds(grid));
    EXPECT_EQ(c.nodesPerElement, grid->GetCell(0)->GetNumberOfPoints());
    EXPECT_EQ(c.hasMaterial, grid->GetCellData()->GetArray("Material") != nullptr);
  }
}

TEST_F(ruvoOpImporterAnsysInputFileTest, ImportingTwiceDoesNotRepeatTheFirstFile)
{
  // One importer object serves both imports, so anything it kept from the first would show in the
  // second. The file has two elements, and counts that piled up would give 4 instead of 2.
  auto op = std::make_unique<ruvoOpImporterAnsysInputFile>();
  ASSERT_EQ(0, Import(op.get(), TestDataFolder() + "/hex20.inp"));
  ASSERT_EQ(0, Import(op.get(), TestDataFolder() + "/hex20.inp"));
  EXPECT_EQ(2, op->GetNumberOfElements());
  EXPECT_EQ(1, op->GetNumberOfParts());
  EXPECT_EQ(1, op->GetNumberOfMaterials());
  EXPECT_STREQ("inp files (*.inp)|*.inp|All Files (*.*)|*.*", op->GetWildcard().GetCStr());
  op.reset();
  // Both imports add their own mesh to the scene, and the meshes must outlive the importer, which
  // is destroyed just before this check.
  EXPECT_EQ(2, m_Root->GetNumberOfChildren());
}

TEST_F(ruvoOpImporterAnsysInputFileTest, LooseNodeLinesAndBlocksEndingAtTheNextKeyword)
{
  // Node lines that do not follow their format line are read in free
  // format (with or without the two integer fields after the node number);
  // the block without counts ends at the next command, which is still
  // read.
  const std::string text = "/PREP7\nNBLOCK,6,SOLID\n(3i8,6e20.13)\n"
                           "1 0 0 0.5 0.25 -1.0\n"
                           "2 1.5 2.5 3.5\n"
                           "3 0 0 1.0e-3,2,3\n"
                           "4 0 0 -1.5-2.5-3.5\n"
                           "TYPE, 1 $ MAT, 1 $ REAL, 1\nEN,1,1,2,3,4\n";
  vtkUnstructuredGrid* grid = ImportGrid(WriteFile("loose.inp", text), "loose");
  ASSERT_NE(nullptr, grid);
  ASSERT_EQ(4, grid->GetNumberOfPoints());
  ASSERT_EQ(1, grid->GetNumberOfCells());
  // How the four lines split: node 1 has five values after its number, so the first two are the
  // integer fields and are dropped; node 2 has only three, which are all coordinates. In node 4 a
  // sign starts the next number without any blank, while the minus in "1.0e-3" of node 3 belongs
  // to its exponent.
  const double expected[4][3] = {
    { 0.5, 0.25, -1.0 }, { 1.5, 2.5, 3.5 }, { 1.0e-3, 2, 3 }, { -1.5, -2.5, -3.5 }
  };
  for (int id = 1; id <= 4; ++id) {
    double x[3];
    grid->GetPoint(PointOfNode(grid, id), x);
    EXPECT_EQ(expected[id - 1][0], x[0]) << "node " << id;
    EXPECT_EQ(expected[id - 1][1], x[1]) << "node " << id;
    EXPECT_EQ(expected[id - 1][2], x[2]) << "node " << id;
  }
}

TEST_F(ruvoOpImporterAnsysInputFileTest, NumbersOutOfRangeAreRefusedWithFileAndLine)
{
  // Line 1 ET, 2-5 nodes, 6 MP, 7 TYPE, 8 EN, 9 EMORE.
  const std::vector<std::string> good = { "ET,1,185",
                                          "N,1,0,0,0",
                                          "N,2,1,0,0",
                                          "N,3,0,1,0",
                                          "N,4,0,0,1",
                                          "MP,EX,1,1000",
                                          "TYPE, 1 $ MAT, 1 $ REAL, 1",
                                          "EN,1,1,2,3,4,1,2,3,4",
                                          "EMORE,1,2,3,4,1,2,3,4,1,2,3,4" };
  // The limits depend on the role of the number. Nodes and elements being defined start at 1, and
  // material and type numbers may be 0. Node numbers listed by an element may carry a sign, but
  // the range is symmetric, so -2147483648 is refused although it fits a 32-bit integer.
  const std::string positive = " is not a whole number from 1 to 2147483647";
  const std::string natural = " is not a whole number from 0 to 2147483647";
  const std::string integer = " is not a whole number from -2147483647 to 2147483647";
  struct Case
  {
    // Counted from 1. It selects the line of the good file to replace and is also the line number
    // expected in the message.
    int line;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
    { 2, "N,2.1e11,0,0,0", "node number 2.1e11" + positive },
    { 2, "N,3000000000,0,0,0", "node number 3000000000" + positive },
    { 2, "N,-1,0,0,0", "node number -1" + positive },
    { 2, "N,nan,0,0,0", "node number nan" + positive },
    { 2, "N,inf,0,0,0", "node number inf" + positive },
    { 6, "MP,EX,3000000000,1000", "material number 3000000000" + natural },
    { 6, "MPDATA,EX,-1,,1000", "material number -1" + natural },
    { 7, "TYPE, 3e9 $ MAT, 1 $ REAL, 1", "type number 3e9" + natural },
    { 7, "TYPE, -1 $ MAT, 1 $ REAL, 1", "type number -1" + natural },
    { 7, "TYPE, 1 $ MAT, 2.1e11 $ REAL, 1", "material number 2.1e11" + natural },
    { 7, "TYPE, 1 $ MAT, nan $ REAL, 1", "material number nan" + natural },
    { 8, "EN,2.1e11,1,2,3,4,1,2,3,4", "element number 2.1e11" + positive },
    { 8, "EN,-1,1,2,3,4,1,2,3,4", "element number -1" + positive },
    { 8, "EN,1,1,2,3,3000000000,1,2,3,4", "node number 3000000000" + integer + " of element 1" },
    { 9, "EMORE,1,2,3,4,1,2,3,4,1,2,3,-2147483648", "node number -2147483648" + integer },
    { 1, "ET,3000000000,185", "element type number 3000000000" + natural },
  };
  {
    // The unchanged file must import first; otherwise a refusal below could come from something
    // other than the replaced line. Its element has 8 + 12 = 20 nodes, an accepted count.
    std::string text;
    for (const std::string& line : good) {
      text += line + "\n";
    }
    ruvoTestLog log;
    ASSERT_EQ(0, ImportQuietly(WriteFile("good.inp", text))) << log.Text();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    std::string text;
    for (size_t i = 0; i < good.size(); ++i) {
      text += (static_cast<int>(i) + 1 == c.line ? c.text : good[i]) + "\n";
    }
    const std::string path = WriteFile("range.inp", text);
    ruvoTestLog log;
    EXPECT_EQ(1, ImportQuietly(path));
    EXPECT_TRUE(
      log.Contains("File " + path + ", line " + std::to_string(c.line) + ": " + c.message))
      << log.Text();
    EXPECT_EQ(0, m_Root->GetNumberOfChildren());
  }
}

// Numbers of the command fields in every spelling they take: a Fortran "D"
// exponent, a sign, hexadecimal, below the range of double, any length;
// node numbers in the spellings of a whole number. Other texts are no
// numbers.
TEST_F(ruvoOpImporterAnsysInputFileTest, CommandFieldsReadNumbersInEverySpellingTheyTake)
{
  const std::string zeros(70, '0');
  struct Case
  {
    // Node 2's number and X coordinate, and the EX of material 1.
    std::string Node;
    std::string X;
    // Expected for both the X coordinate and EX, since the same text is written into both
    // commands. It is not looked at when the text is refused.
    double Value;
    // The message of a refused X (empty: read).
    std::string Refused;
  };
  // In "0x1d" the d is a hexadecimal digit, giving 16 + 13 = 29, and not an exponent. "1e-400" is
  // too small for a double and becomes 0 instead of an error. "1,5" is split at the comma, so X is
  // 1 and the 5 moves on to the Y field.
  const Case cases[] = {
    { "2", "1.5D+01", 15.0, "" },
    { "2", "1.5d1", 15.0, "" },
    { "2", "+1.5", 1.5, "" },
    { "2", "-.5", -0.5, "" },
    { "2", "5.", 5.0, "" },
    { "2", "0x10", 16.0, "" },
    { "2", "0x1d", 29.0, "" },
    { "2", "1e-400", 0.0, "" },
    { "2", zeros + "1.5", 1.5, "" },
    { "2", "1." + zeros, 1.0, "" },
    { "+2", "1", 1.0, "" },
    { "2.0", "1", 1.0, "" },
    { "2D0", "1", 1.0, "" },
    { zeros + "2", "1", 1.0, "" },
    { "2", "1.5D", 0.0, "malformed coordinate \"1.5D\" of node 2" },
    { "2", "nan", 0.0, "malformed coordinate \"nan\" of node 2" },
    { "2", "inf", 0.0, "malformed coordinate \"inf\" of node 2" },
    { "2", "--1", 0.0, "malformed coordinate \"--1\" of node 2" },
    { "2", "1,5", 1.0, "" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Node.substr(0, 8) + " " + c.X.substr(0, 12));
    TearDown();
    SetUp();
    // The element names node 2 in plain digits, so spellings such as "2.0" or "2D0" must define
    // that same node for the import to succeed.
    const std::string text = "ET,1,185\nN,1,0,0,0\nN," + c.Node + "," + c.X +
                             ",0,0\nN,3,0,1,0\nN,4,0,0,1\nMP,EX,1," + c.X +
                             "\nTYPE, 1 $ MAT, 1 $ REAL, 1\nEN,1,1,2,3,4\n";
    ruvoTestLog log;
    const int result = ImportQuietly(WriteFile("spelled.inp", text));
    if (!c.Refused.empty()) {
      EXPECT_EQ(1, result);
      EXPECT_TRUE(log.Contains(", line 3: " + c.Refused)) << log.Text();
      continue;
    }
    ASSERT_EQ(0, result) << log.Text();
    vtkUnstructuredGrid* grid = ruvoAnsysTest::OnlyGrid(m_Root);
    ASSERT_NE(nullptr, grid);
    double x[3];
    grid->GetPoint(PointOfNode(grid, 2), x);
    EXPECT_EQ(c.Value, x[0]);
    // (A property that is 0 for every material makes no array.)
    if (c.Value != 0.0) {
      EXPECT_EQ(c.Value, CellValue(grid, "EX", 0));
    }
  }
}

// A plane element does not make the import fail: it is left out with a warning, and the solid
// element in the same file is still read.
TEST_F(ruvoOpImporterAnsysInputFileTest, PlaneElementsAreSkippedWithAWarningNamingTheirType)
{
  const std::string text = "ET,1,PLANE182\nET,2,SOLID185\n"
                           "N,1,0,0,0\nN,2,1,0,0\nN,3,1,1,0\nN,4,0,1,0\n"
                           "N,5,0,0,1\nN,6,1,0,1\nN,7,1,1,1\nN,8,0,1,1\n"
                           "TYPE, 1 $ MAT, 1 $ REAL, 1\nEN,1,1,2,3,4\n"
                           "TYPE, 2 $ MAT, 1 $ REAL, 1\nEN,2,1,2,3,4,5,6,7,8\n";
  ruvoTestLog log;
  ASSERT_EQ(0, ImportQuietly(WriteFile("mixed.inp", text))) << log.Text();
  EXPECT_TRUE(log.Contains(
    "element type 1 (PLANE182) is not a three-dimensional solid type; its 1 element is skipped"))
    << log.Text();
  vtkUnstructuredGrid* grid = ruvoAnsysTest::OnlyGrid(m_Root);
  ASSERT_NE(nullptr, grid);
  ASSERT_EQ(1, grid->GetNumberOfCells());
  EXPECT_EQ(VTK_HEXAHEDRON, grid->GetCellType(0));
  // The remaining element keeps its number 2 from the file, even though it is now the first cell.
  EXPECT_EQ(std::vector<int>({ 2 }), ElementIds(grid));
}
