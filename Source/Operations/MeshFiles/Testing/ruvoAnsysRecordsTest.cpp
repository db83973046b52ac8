// The records of the Ansys files at every thread count and block size:
// counted blocks holding more records than their headers announce, node
// and element numbers defined again, "EMORE," lines that continue no
// element or come after an attribute command, the line that holds a fault
// on an element's second line, and Abaqus input read as Ansys input.

#include "ruvoAutoPointer.h"
#include "ruvoMeshDigestTestSupport.h"
#include "ruvoMeshReaderBlocksAnsysTestSupport.h"
#include "ruvoMeshReaderBlocksTestSupport.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoTestLog.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMEMesh.h"

#include <gtest/gtest.h>

#include <vtkIdList.h>
#include <vtkIntArray.h>
#include <vtkPointData.h>
#include <vtkUnstructuredGrid.h>

#include <string>
#include <vector>

using namespace ruvoMeshBlocksTest;
using namespace ruvoMeshDigestTest;
using ruvoMeshTest::TempFolder;
using ruvoMeshTest::WriteText;

namespace {

// An EBLOCK record of a brick in (19i8) on nodes first .. first + 7.
std::string Brick(int id, int first)
{
  std::string line;
  for (int v : { 1, 1, 1, 1, 0, 0, 0, 0, 8, 0, id }) {
    line += Column(v);
  }
  for (int k = 0; k < 8; ++k) {
    line += Column(first + k);
  }
  return line;
}

// An archive: an NBLOCK announcing `nodeCount` over nodes 1 .. `nodes`,
// an EBLOCK announcing `elementCount` over `bricks` bricks (brick e on
// nodes e .. e + 7), each block closed by its "-1" line unless `open`;
// `extra` lines are put before the EBLOCK.
std::string Archive(int nodeCount,
                    int nodes,
                    int elementCount,
                    int bricks,
                    const std::vector<std::string>& extra = {},
                    bool open = false)
{
  Lines out;
  out << "/PREP7"
      << "ET,1,185";
  out << "NBLOCK,6,SOLID," + Column(nodes, 10) + "," + Column(nodeCount, 10) << "(3i8,6e20.13)";
  for (int n = 1; n <= nodes; ++n) {
    out << NodeLine(n);
  }
  if (!open) {
    out << "N,R5.3,LOC,       -1,";
  }
  for (const std::string& line : extra) {
    out << line;
  }
  out << "EBLOCK,19,SOLID," + Column(bricks, 10) + "," + Column(elementCount, 10) << "(19i8)";
  for (int e = 1; e <= bricks; ++e) {
    out << Brick(e, e);
  }
  if (!open) {
    out << Column(-1);
  }
  return out.Text();
}

// Node commands for nodes 1 .. count.
std::string NodeCommands(int count)
{
  std::string text;
  for (int n = 1; n <= count; ++n) {
    text += "N," + std::to_string(n) + "," + std::to_string(n) + ",0," + std::to_string(n % 3) +
            "\n";
  }
  return text;
}

// The node ids of the cells of `grid` and the number of its points whose
// id is `node`.
struct GridView
{
  std::vector<std::vector<int>> Cells;
  int PointsWithId = 0;
  double X = 0.0;
};

GridView View(ruvoVMEGeneric* root, int node)
{
  GridView view;
  if (root->GetNumberOfChildren() != 1) {
    return view;
  }
  vtkUnstructuredGrid* grid =
    ruvoVMEMesh::SafeDownCast(root->GetChild(0))->GetUnstructuredGridData();
  vtkIntArray* ids = vtkIntArray::SafeDownCast(grid->GetPointData()->GetArray("Id"));
  vtkIntArray* cellIds = vtkIntArray::SafeDownCast(grid->GetCellData()->GetArray("Id"));
  for (vtkIdType p = 0; p < grid->GetNumberOfPoints(); ++p) {
    if (ids->GetValue(p) == node) {
      ++view.PointsWithId;
      view.X = grid->GetPoint(p)[0];
    }
  }
  vtkNew<vtkIdList> points;
  for (vtkIdType c = 0; c < grid->GetNumberOfCells(); ++c) {
    grid->GetCellPoints(c, points);
    std::vector<int> cell{ cellIds->GetValue(c) };
    for (vtkIdType k = 0; k < points->GetNumberOfIds(); ++k) {
      cell.push_back(ids->GetValue(points->GetId(k)));
    }
    view.Cells.push_back(cell);
  }
  return view;
}

std::vector<int> Range(int first, int last, int id)
{
  std::vector<int> values{ id };
  for (int v = first; v <= last; ++v) {
    values.push_back(v);
  }
  return values;
}

} // namespace

// Each file gives one answer at every setting: the same result, log and
// meshes; a refusal names its line and what is wrong, a repeat is warned of
// with both lines and read once, as its later definition.
TEST(AnsysRecords, CountsRepeatsAndContinuationsGiveOneAnswerAtEverySetting)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  // Node 7 again, at x = 5, in place of node 10 (line 14; node 7 is on
  // line 11).
  std::string repeatedNode = Archive(12, 12, 2, 2);
  {
    std::string later = NodeLine(7);
    later.replace(later.find(" 1.0000000000000E+00"), 20, " 5.0000000000000E+00");
    repeatedNode.replace(repeatedNode.find(NodeLine(10)), NodeLine(10).size(), later);
  }
  // Element 1 again on nodes 3 .. 10, after element 2.
  std::string repeatedElement = Archive(12, 12, 3, 2);
  repeatedElement.insert(repeatedElement.rfind(Column(-1)), Brick(1, 3) + "\n");
  // The second line of element 9 (line 40) names node 99.
  const std::vector<std::string> brick20 = EBlockLines(Head("1", "20", "9"), NodeTexts(20, 9, "99"));
  std::string secondLine = Archive(30, 30, 2, 1);
  secondLine.insert(secondLine.rfind(Column(-1)), brick20[0] + "\n" + brick20[1] + "\n");
  const std::string en8 = "ET,1,185\n" + NodeCommands(16) + "TYPE,1\nEN,1,1,2,3,4,5,6,7,8\n";
  struct Case
  {
    const char* Name;
    Reader Kind;
    std::string Text;
    int Result;
    // Texts the log holds ("%f" stands for "File <path>").
    std::vector<std::string> Logged;
    // Cells of the mesh read (id, then node ids); node 7's points and x.
    std::vector<std::vector<int>> Cells;
    int SevenPoints;
    double SevenX;
  };
  const Case cases[] = {
    { "EBLOCK count under its records",
      Reader::CDB,
      Archive(12, 12, 1, 2),
      1,
      { "%f, line 21: EBLOCK of line 18 announces 1 elements but holds 2" } },
    { "NBLOCK count under its records",
      Reader::CDB,
      Archive(8, 12, 2, 2),
      1,
      { "%f, line 16: NBLOCK of line 3 announces 8 nodes but holds 12" } },
    { "counted blocks up to the end of the file",
      Reader::CDB,
      Archive(12, 12, 2, 2, {}, true),
      0,
      {},
      { Range(1, 8, 1), Range(2, 9, 2) },
      1,
      1.0 },
    { "counted blocks with their counts",
      Reader::CDB,
      Archive(12, 12, 2, 2),
      0,
      {},
      { Range(1, 8, 1), Range(2, 9, 2) },
      1,
      1.0 },
    { "a node defined again",
      Reader::CDB,
      repeatedNode,
      0,
      { "%f, line 14: node number 7 is defined again (first at line 11); the later definition "
        "replaces the earlier" },
      { Range(1, 8, 1), Range(2, 9, 2) },
      1,
      5.0 },
    { "an element defined again",
      Reader::CDB,
      repeatedElement,
      0,
      { "%f, line 22: element number 1 is defined again (first at line 20); the later "
        "definition replaces the earlier" },
      { Range(2, 9, 2), Range(3, 10, 1) },
      1,
      1.0 },
    { "an undefined node on the second line of an element",
      Reader::CDB,
      secondLine,
      1,
      { "%f, line 40: element 9 names node 99, which is not defined" } },
    { "node and element commands given again",
      Reader::AnsysInput,
      en8 + "N,7,9,0,0\nEN,1,9,10,11,12,13,14,15,16\n",
      0,
      { "%f, line 21: element number 1 is defined again (first at line 19); the later "
        "definition replaces the earlier",
        "%f, line 20: node number 7 is defined again (first at line 8); the later definition "
        "replaces the earlier" },
      { Range(9, 16, 1) },
      1,
      9.0 },
    { "many node numbers given again, far apart",
      Reader::AnsysInput,
      "ET,1,185\nN,2000000000,0,0,0\n" + NodeCommands(16) + NodeCommands(16) +
        "TYPE,1\nEN,1,1,2,3,4,5,6,7,8\n",
      0,
      { "%f, line 19: node number 1 is defined again (first at line 3)",
        "%f, line 28: node number 10 is defined again (first at line 12)",
        "%f: 6 more node numbers are defined again; each later definition replaces the earlier" },
      { Range(1, 8, 1) },
      1,
      7.0 },
    { "EMORE lines making twelve nodes",
      Reader::AnsysInput,
      en8 + "EMORE,10,11\nEMORE,13,14\n",
      1,
      { "%f, line 19: element 1 has 12 nodes" } },
    { "EMORE lines around a MAT command",
      Reader::AnsysInput,
      en8 + "EMORE,10,11\nMAT,1\nEMORE,13,14\n",
      1,
      { "%f, line 19: element 1 has 12 nodes" } },
    { "an undefined node on an EMORE line",
      Reader::AnsysInput,
      "ET,1,186\n" + NodeCommands(16) + "TYPE,1\nEN,1,1,2,3,4,5,6,7,8\nEMORE,9,10,99,12\n",
      1,
      { "%f, line 20: element 1 names node 99, which is not defined" } },
    // Lines between them: the element's first line is named.
    { "an undefined node on an EMORE line after a MAT command",
      Reader::AnsysInput,
      "ET,1,186\n" + NodeCommands(16) + "TYPE,1\nEN,1,1,2,3,4,5,6,7,8\nMAT,2\nEMORE,9,10,99,12\n",
      1,
      { "%f, line 19: element 1 names node 99, which is not defined" } },
    { "EMORE without an element",
      Reader::AnsysInput,
      NodeCommands(8) + "EMORE,1,2\nTYPE,1\nEN,1,1,2,3,4,5,6,7,8\n",
      1,
      { "%f, line 9: EMORE line without an element" } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder.File(c.Kind == Reader::CDB ? "case.cdb" : "case.inp");
    ASSERT_TRUE(WriteText(path, c.Text));
    std::string reference;
    std::string digest;
    for (const Setting& s : kSettings) {
      SCOPED_TRACE(std::to_string(s.Threads) + " threads, blocks of " + std::to_string(s.BlockSize));
      BlocksScope scope(s.Threads, s.BlockSize);
      ruvoTestLog log;
      ruvoAutoPointer<ruvoVMEGeneric> root = ruvoVMEGeneric::New();
      const Imported read = Import(c.Kind, path, folder.File("Data"), root);
      EXPECT_EQ(c.Result, read.Result) << log.Text();
      if (&s != kSettings) {
        EXPECT_EQ(reference, log.Text());
        EXPECT_EQ(digest, read.Digest);
        continue;
      }
      reference = log.Text();
      digest = read.Digest;
      for (std::string text : c.Logged) {
        text.replace(0, 2, "File " + path);
        EXPECT_TRUE(log.Contains(text)) << text << "\nin\n" << log.Text();
      }
      if (c.Result == 0) {
        const GridView view = View(root, 7);
        EXPECT_EQ(c.Cells, view.Cells);
        EXPECT_EQ(c.SevenPoints, view.PointsWithId);
        EXPECT_EQ(c.SevenX, view.X);
      }
    }
  }
}

// An Abaqus file read as an Ansys input file is refused with the capitals
// message and the hint that the first word chooses the reader; a file that
// only looks like neither gets the message alone.
TEST(AnsysRecords, AbaqusInputReadAsAnsysInputIsNamedAsSuch)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  const std::string hint = "It looks like Abaqus input (*NODE, *ELEMENT or *HEADING lines): the "
                           "first word of the command line chooses the reader of an .inp file; "
                           "give ABAQUS to read it as Abaqus input";
  struct Case
  {
    std::string Text;
    bool Hint;
  };
  const Case cases[] = {
    { "*Heading\n bone\n*Node\n1, 0, 0, 0\n2, 1, 0, 0\n3, 0, 1, 0\n4, 0, 0, 1\n"
      "*Element, type=C3D4, elset=E\n1, 1, 2, 3, 4\n",
      true },
    { "*node\n1, 0, 0, 0\n", true },
    { "/prep7\nn,1,0,0,0\n*GET,x,NODE,,COUNT\n", false },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const std::string path = folder.File("bone.inp");
    ASSERT_TRUE(WriteText(path, c.Text));
    ruvoTestLog log;
    EXPECT_EQ(1, Import(Reader::AnsysInput, path, folder.File("Data")).Result);
    EXPECT_TRUE(log.Contains("commands are read in capitals only")) << log.Text();
    EXPECT_EQ(c.Hint, log.Contains(hint)) << log.Text();
  }
}
