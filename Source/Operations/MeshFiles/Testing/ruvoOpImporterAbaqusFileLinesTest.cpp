// The data lines of an Abaqus file: faults reported with file and line,
// element and node lines in every layout the format allows, and the
// numbers of node lines in every spelling.

#include "ruvoMeshTestSupport.h"
#include "ruvoOpImporterAbaqusFileTestSupport.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <vtkCellData.h>
#include <vtkIdList.h>
#include <vtkIntArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkUnstructuredGrid.h>

#include <string>

using ruvoAbaqusTest::AbaqusImport;

namespace {

// Each case is a whole small file with one fault. The import must return 1, make no mesh, and log
// both the message and the place of the fault. A new case with the fault in its own line needs
// that line counted through all the text put before it.
TEST_F(OpImporterAbaqusFileTest, FaultsAreReportedWithFileAndLine)
{
  const std::string nodes = "*Node\n1,0,0,0\n2,1,0,0\n3,0,1,0\n4,0,0,1\n";
  // At 700 characters this overflows the line reader's field of 510, both as a data line and
  // inside a keyword line. Cut to 300 digits it makes an element line of 308 characters, which
  // fits, so there the number itself is refused and not the length of the line.
  const std::string longToken(700, '7');
  // The rows are built at run time because most of them join `nodes` or `longToken` into their
  // text.
  struct Case
  {
    std::string text;
    int line;
    // A piece of the logged text, matched with its case. Names and numbers are expected in
    // capitals even where the file has small letters: `part=Bone1` is reported as "BONE1" and
    // `2.1e11` as 2.1E11.
    const char* message;
  } cases[] = {
    { nodes + "*Element, type=C3D4\n1, 1, 2, 3, 9\n", 7, "names node 9" },
    { nodes + "*Element, type=C3D4, elset=E\n1,1,2,3,4\n*Solid section, elset=E, material=X\n",
      8,
      "material X" },
    { nodes + "*Element, type=C3D4, elset=E\n1,1,2,3,4\n*Solid section, elset=F, material=X\n",
      8,
      "element set F" },
    { nodes + "*Element, type=C3D4\n1,1,2,3,4\n*Elset, elset=G, generate\n1, 5, 0\n",
      9,
      "positive increment" },
    { nodes + "*Element, type=C3D10\n1, 1, 2, 3, 4\n", 7, "4 of its 10 nodes" },
    { nodes + "*Element, type=C3D4\n1, 1, 2, 3, 4, 4\n", 7, "more than 4 nodes" },
    { "*Node\n1, 0.0, zero, 0.0\n", 2, "malformed node line" },
    { nodes + "*Element, type=C3D13\n1,1,2,3,4\n", 6, "C3D13 (13 nodes) is not supported" },
    { nodes + "*Element, type=S4R\n1,1,2,3,4\n", 0, "no three-dimensional solid elements" },
    { nodes + "*Element, type=C3D4\n1,1,2,3,4\n1,2,3,4,1\n", 8, "defined again" },
    { nodes + "*Element, type=C3D4\n1,1,2,3,4\n*Elset, elset=E\n" + longToken + "\n",
      9,
      "too long" },
    { nodes + "*Element, type=C3D4\n" + longToken.substr(0, 300) + ",1,2,3,4\n",
      7,
      "is not an integer from 1 to 2147483647" },
    { nodes + "*Element, type=C3D4, elset=E\n1,1,2,3,4\n*Elset, elset=F\nE, NOSUCH\n",
      9,
      "NOSUCH" },
    { "*Include, input=mesh.inp\n", 1, "*INCLUDE is not supported" },
    // What places nodes or makes nodes and elements that are not read.
    { nodes + "*Ngen, nset=N\n1, 4, 1\n", 6, "*NGEN is not supported" },
    { nodes + "*NFILL\nA, B, 4, 10\n", 6, "*NFILL is not supported" },
    { nodes + "*Ncopy, old set=A, change number=10, shift\n1., 0., 0.\n",
      6,
      "*NCOPY is not supported" },
    { nodes + "*Nmap, nset=A, type=rectangular\n0,0,0, 1,0,0\n2,2,2\n",
      6,
      "*NMAP is not supported" },
    { nodes + "*Element, type=C3D4\n1,1,2,3,4\n*Elgen, elset=E\n1, 3, 1, 1\n",
      8,
      "*ELGEN is not supported" },
    { nodes + "*Element, type=C3D4\n1,1,2,3,4\n*Elcopy, element shift=10, old set=E, new set=F\n",
      8,
      "*ELCOPY is not supported" },
    { "*System\n10., 0., 0.\n" + nodes,
      1,
      "*SYSTEM with a local coordinate system is not supported" },
    { "*System\n0., 0., 0., 0., 1., 0.\n" + nodes,
      1,
      "*SYSTEM with a local coordinate system is not supported" },
    { "*System\n0., 0., 0., 1., 0., 0., 0., 0., 1.\n" + nodes,
      1,
      "*SYSTEM with a local coordinate system is not supported" },
    { "*System\n0., 0., 0., 1., 0., 0., 0., -1., 0.\n" + nodes,
      1,
      "*SYSTEM with a local coordinate system is not supported" },
    { "*System\n0., 0., 0., -1., 0., 0.\n" + nodes,
      1,
      "*SYSTEM with a local coordinate system is not supported" },
    { "*System\n0., 0., zero\n" + nodes, 2, "malformed *SYSTEM data line" },
    { "*System\n0., 0., 0.\n1., 0., 0.\n" + nodes,
      3,
      "unexpected data line after the data line of *SYSTEM" },
    { "*Part, name=Bone\n" + nodes +
        "*Element, type=C3D4\n1,1,2,3,4\n*End Part\n*Assembly, name=A\n"
        "*Instance, name=Bone-1, part=Bone1\n*End Instance\n*End Assembly\n",
      11,
      "*INSTANCE names part \"BONE1\", which is not defined" },
    { "*Element, type=C3D4, " + longToken + "\n", 1, "keyword line too long" },
    { nodes + "*Element, type=C3D4, elset=E\n1,1,2,3,4\n*Element, type=C3D4\n2,1,2,3,4\n"
              "*Solid section, elset=E, material=M\n*Material, name=M\n*Elastic\n1., 0.3\n",
      9,
      "element 2 of part of the file has no material" },
    // Numbers out of range.
    { "*Node\n3000000000, 0, 0, 0\n", 2, "node number 3000000000 is not an integer from 1" },
    { "*Node\n2.1e11, 0, 0, 0\n", 2, "node number 2.1E11 is not an integer from 1" },
    { "*Node\n-1, 0, 0, 0\n", 2, "node number -1 is not an integer from 1" },
    { "*Node\n0, 0, 0, 0\n", 2, "node number 0 is not an integer from 1" },
    { "*Node\nnan, 0, 0, 0\n", 2, "node number NAN is not an integer from 1" },
    { nodes + "*Element, type=C3D4\n3000000000, 1, 2, 3, 4\n",
      7,
      "element number 3000000000 is not an integer from 1 to 2147483647" },
    { nodes + "*Element, type=C3D4\n-1, 1, 2, 3, 4\n", 7, "element number -1 is not an integer" },
    { nodes + "*Element, type=C3D4\n1, 1, 2, 3, 3000000000\n",
      7,
      "node number 3000000000 of element 1 is not an integer from -2147483648 to 2147483647" },
    { "*Part, name=P\n" + nodes +
        "*Element, type=C3D4\n1,1,2,3,4\n*End Part\n*Assembly\n"
        "*Instance, name=I, part=P\n0, 0, 0\n0, 0, 0, 1e-200, 0, 0, 90\n",
      13,
      "rotation axis of instance of part P is too short or too long" },
    { "*Part, name=P\n" + nodes +
        "*Element, type=C3D4\n1,1,2,3,4\n*End Part\n*Assembly\n"
        "*Instance, name=I, part=P\n1.5e308, 1.5e308, 1.5e308\n0, 0, 0, 1, 0, 0, 45\n",
      11,
      "the placement of the instance of part P is not finite" },
    // Keyword lines without what they need.
    { "*Node, input=n.inp\n", 1, "*NODE with INPUT= (data in another file) is not supported" },
    { nodes + "*Element, type=C3D4, input=e.inp\n", 6, "*ELEMENT with INPUT=" },
    { nodes + "*Elset, elset=A, input=e.inp\n", 6, "*ELSET with INPUT=" },
    { "*Node, system=C\n1,0,0,0\n", 1, "*NODE with SYSTEM=C is not supported" },
    { "*Part\n" + nodes, 1, "*PART without NAME" },
    { "*Instance, name=I\n", 1, "*INSTANCE without PART" },
    { nodes + "*Element\n1,1,2,3,4\n", 6, "*ELEMENT without TYPE" },
    { nodes + "*Elset\n1\n", 6, "*ELSET without ELSET" },
    { nodes + "*Solid section, elset=E\n", 6, "*SOLID SECTION needs ELSET and MATERIAL" },
    { "*Material\n", 1, "*MATERIAL without NAME" },
    { "*Material, name=M\n*Density\n*Elastic\n1,0.3\n", 3, "*DENSITY without a data line" },
    { "*Material, name=M\n*Density\nabc\n", 3, "malformed *DENSITY data line" },
    { "*Material, name=M\n*Elastic\n", 2, "*ELASTIC without a data line" },
    { "*Material, name=M\n*Elastic\n1, x\n", 3, "malformed *ELASTIC data line" },
  };
  for (const Case& c : cases) {
    // The rows have no name, so the expected message tells which one failed.
    SCOPED_TRACE(c.message);
    const std::string file = Write("bad.inp", c.text);
    // A log for each case, set up before the import runs, so that a message from an earlier case
    // cannot satisfy this one.
    ruvoTestLog log;
    AbaqusImport import(CacheFolder());
    EXPECT_EQ(import.Run(file), 1);
    EXPECT_EQ(import.Meshes(), 0);
    EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
    if (c.line > 0) {
      EXPECT_NE(log.Text().find(file + ":" + std::to_string(c.line) + ":"), std::string::npos)
        << log.Text();
    }
  }
}

} // namespace

// Element and node lines in every layout the format allows read as the
// plain "10, 1, 2, 3, 4" does; lines that are not element lines are refused
// with the same message whatever their layout.
TEST_F(OpImporterAbaqusFileTest, DataLinesInEveryLayoutReadAsThePlainOne)
{
  // Accepted and refused rows stand in pairs that mark the limits. Six values after a node's
  // number are read, seven are refused; empty fields at the end of an element line are passed
  // over, but one between two nodes is refused. An empty coordinate reads as zero: in "1, 0., 0.,,
  // 0." the third coordinate is the empty field.
  struct Case
  {
    // Takes the place of the line of node 1; nodes 2 to 4 stay the same in every case.
    const char* node;
    // May hold a line break, for an element that goes on in the next line.
    const char* element;
    // The element number expected in the grid; refused rows put 0 here, which is not looked at.
    int id;
    // Null means that the file must be read; otherwise a piece of the expected message.
    const char* error;
  } cases[] = {
    { "1, 0., 0., 0.", "10, 1, 2, 3, 4", 10, nullptr },
    { "1,0.,0.,0.", "10,1,2,3,4", 10, nullptr },
    { "\t1 ,\t0. , +0.0 ,0 ,", "  10 ,\t1 , 2, 3 , 4 ,", 10, nullptr },
    { "0001, 0D0, 0., 0.", "0010, 01, 2, 3, 4,,", 10, nullptr },
    { "+1, 0., 0., 0.", "+10, +1, 2, 3, 4", 10, nullptr },
    { "1, 0., 0., 0.", "10, 1, 2,\n3, 4", 10, nullptr },
    { "1, 0., 0., 0.", "10,\n1, 2, 3, 4", 10, nullptr },
    { "1, 0., 0., 0.", "1234567890, 1, 2, 3, 4", 1234567890, nullptr },
    { "1, 0., 0., 0., 0., 0., 1.", "10, 1, 2, 3, 4", 10, nullptr },
    { "1, 0., 0., 0.", "10, 1, 2, 3, 4, 5", 0, "has more than 4 nodes" },
    { "1, 0., 0., 0.", "0, 1, 2, 3, 4", 0, "element number 0 is not an integer" },
    { "1, 0., 0., 0.", "10, 1,, 3, 4", 0, "malformed node number in element 10" },
    { "1, 0., 0., 0.", "12345678901, 1, 2, 3, 4", 0, "is not an integer from 1" },
    { "1, 0., 0., 0.", "10, 1, 2, 3, 4 5", 0, "malformed node number in element 10" },
    { "1, 0., 0., 0., 0., 0., 1., 2.", "10, 1, 2, 3, 4", 0, "malformed node line" },
    { "1, 0., 0.,, 0.", "10, 1, 2, 3, 4", 10, nullptr },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.node) + " / " + c.element);
    const std::string text = std::string("*NODE\n") + c.node +
                             "\n2, 1., 0., 0.\n3, 0., 1., 0.\n4, 0., 0., 1.\n"
                             "*ELEMENT, TYPE=C3D4\n" +
                             c.element + "\n";
    const std::string file = Write("layout.inp", text);
    ruvoTestLog log;
    AbaqusImport import(CacheFolder());
    const int result = import.Run(file);
    // A refused file ends its case here, as the checks below need a grid.
    if (c.error) {
      EXPECT_EQ(result, 1);
      EXPECT_NE(log.Text().find(c.error), std::string::npos) << log.Text();
      continue;
    }
    ASSERT_EQ(result, 0) << log.Text();
    vtkUnstructuredGrid* grid = import.Grid(0);
    ASSERT_NE(grid, nullptr);
    // An element spread over two lines must still give one cell, not two.
    ASSERT_EQ(grid->GetNumberOfCells(), 1);
    EXPECT_EQ(vtkIntArray::SafeDownCast(grid->GetCellData()->GetArray("Id"))->GetValue(0), c.id);
    vtkNew<vtkIdList> points;
    grid->GetCellPoints(0, points);
    ASSERT_EQ(points->GetNumberOfIds(), 4);
    vtkIntArray* nodeIds = vtkIntArray::SafeDownCast(grid->GetPointData()->GetArray("Id"));
    for (vtkIdType k = 0; k < 4; ++k) {
      // The cell refers to points by their index in the grid, so the "Id" array leads back to the
      // node numbers of the file. Every accepted row lists nodes 1, 2, 3, 4 in this order, hence k
      // + 1 at corner k.
      EXPECT_EQ(nodeIds->GetValue(points->GetId(k)), k + 1);
    }
    // Corner 0 is node 1, the one whose layout varies. Its coordinates are zero in every accepted
    // row, whether written 0D0, +0.0 or left empty.
    double origin[3];
    grid->GetPoint(points->GetId(0), origin);
    EXPECT_EQ(origin[0], 0.0);
    EXPECT_EQ(origin[1], 0.0);
    EXPECT_EQ(origin[2], 0.0);
  }
}

// Numbers of node lines in every spelling these files use: Fortran
// exponents, signs, points without digits on one side, numbers of any
// length; other texts (a sign twice, hexadecimal, infinities, numbers
// beyond the range of double) are refused, named as numbers where they are
// node numbers that are numbers.
TEST_F(OpImporterAbaqusFileTest, NumbersOfNodeLinesAreReadInTheirSpellings)
{
  // The 1 stands in the 69th decimal place, after 68 zeros, so the value is 1e-69. The text has 71
  // characters, which tests that a long spelling is neither cut nor refused.
  const std::string longNumber = "0." + std::string(68, '0') + "1";
  // The limits of double are tried from both sides: 4.9e-324, the smallest positive value, is
  // read, while 1e-400 is refused and not rounded to zero. In the place of the node number, 1e3
  // and inf count as numbers and are named in the message, but 0x10 is no number at all and makes
  // the line malformed.
  struct Case
  {
    std::string Node;
    // The expected first coordinate of node 1; refused rows put 0.0 here, which is not looked at.
    double X;
    const char* Error;
  } cases[] = {
    { "1, 1.5D+03, 0, 0", 1500.0, nullptr },
    { "1, 1.5d3, 0, 0", 1500.0, nullptr },
    { "1, -2.5e-3, 0, 0", -2.5e-3, nullptr },
    { "1, .5, 0, 0", 0.5, nullptr },
    { "1, 5., 0, 0", 5.0, nullptr },
    { "1, +5, 0, 0", 5.0, nullptr },
    // A plus before a minus has always been passed over.
    { "1, +-5, 0, 0", -5.0, nullptr },
    { "1, " + longNumber + ", 0, 0", 1e-69, nullptr },
    { "1, 4.9e-324, 0, 0", 4.9e-324, nullptr },
    { "1, ++5, 0, 0", 0.0, "malformed node line" },
    { "1, -+5, 0, 0", 0.0, "malformed node line" },
    { "1, 0x10, 0, 0", 0.0, "malformed node line" },
    { "1, 1e400, 0, 0", 0.0, "malformed node line" },
    { "1, 1e-400, 0, 0", 0.0, "malformed node line" },
    { "1, inf, 0, 0", 0.0, "malformed node line" },
    { "1, nan, 0, 0", 0.0, "malformed node line" },
    { "1, 1.5D, 0, 0", 0.0, "malformed node line" },
    { "0x10, 0, 0, 0", 0.0, "malformed node line" },
    { "1e3, 0, 0, 0", 0.0, "node number 1E3 is not an integer from 1" },
    { "inf, 0, 0, 0", 0.0, "node number INF is not an integer from 1" },
    { "+-7, 0, 0, 0", 0.0, "node number +-7 is not an integer from 1" },
    { "99999999999, 0, 0, 0", 0.0, "node number 99999999999 is not an integer from 1" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Node);
    const std::string file = Write("numbers.inp",
                                   "*Node\n" + c.Node +
                                     "\n2, 1., 0., 0.\n3, 0., 1., 0.\n4, 0., 0., 1.\n"
                                     "*Element, type=C3D4\n10, 1, 2, 3, 4\n");
    ruvoTestLog log;
    AbaqusImport import(CacheFolder());
    const int result = import.Run(file);
    if (c.Error) {
      EXPECT_EQ(result, 1);
      // The message must follow the position directly, and the line is 2 in every case, since the
      // varied node line comes right after *Node.
      EXPECT_TRUE(log.Contains(file + ":2: " + c.Error)) << log.Text();
      continue;
    }
    ASSERT_EQ(result, 0) << log.Text();
    vtkUnstructuredGrid* grid = import.Grid(0);
    vtkIntArray* ids = vtkIntArray::SafeDownCast(grid->GetPointData()->GetArray("Id"));
    ASSERT_NE(ids, nullptr);
    // Node 1 is looked up by its number, so the test does not depend on the order of the points in
    // the grid.
    for (vtkIdType p = 0; p < grid->GetNumberOfPoints(); ++p) {
      if (ids->GetValue(p) == 1) {
        double x[3];
        grid->GetPoint(p, x);
        // Compared exactly: each spelling must give the very double that the compiler makes of the
        // literal. A tolerance would let 4.9e-324 or 1e-69 pass as zero.
        EXPECT_EQ(x[0], c.X);
      }
    }
  }
}
