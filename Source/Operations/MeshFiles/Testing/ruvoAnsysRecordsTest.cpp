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

#include <cstdio>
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
    text +=
      "N," + std::to_string(n) + "," + std::to_string(n) + ",0," + std::to_string(n % 3) + "\n";
  }
  return text;
}

// The node ids of the cells of `grid` and the number of its points whose
// id is `node`.
struct GridView
{
  std::vector<std::vector<int>> Cells = {};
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

// The nodes of an archive whose NBLOCK is in (3i8,6e20.13), with the line
// of node `n` (line 4 + n) replaced by `line`.
std::string ArchiveWithNodeLine(int n, const std::string& line)
{
  std::string text = Archive(12, 12, 2, 2);
  text.replace(text.find(NodeLine(n)), NodeLine(n).size(), line);
  return text;
}

// `value` in e21.13e3: a negative number fills its field.
std::string E21(double value)
{
  char text[40];
  std::snprintf(text, sizeof(text), "%.13E", value);
  std::string e = text;
  e.insert(e.find('E') + 2, "0");
  return std::string(21 - e.size(), ' ') + e;
}

// A node line in (3i9,6e21.13e3) at (x, y, z), its three integer fields
// `ints` characters long in all.
std::string WideNodeLine(int n, double x, double y, double z, int ints = 27)
{
  return Column(n, 9) + Column(0, 9) + Column(0, ints - 18) + E21(x) + E21(y) + E21(z);
}

// An archive of bricks over nodes 1 .. 12 in (3i9,6e21.13e3), node 7 on
// `seven`.
std::string WideArchive(const std::string& seven)
{
  std::string text = Archive(12, 12, 2, 2);
  text.replace(text.find("(3i8,6e20.13)"), 13, "(3i9,6e21.13e3)");
  for (int n = 1; n <= 12; ++n) {
    text.replace(text.find(NodeLine(n)),
                 NodeLine(n).size(),
                 n == 7 ? seven : WideNodeLine(n, n / 7.0, 0.25 * (n % 11), n * 1e-3));
  }
  return text;
}

// A file, the result of its import, the texts the log holds ("%f" stands
// for "File <path>"), and for an import that succeeds the cells of its one
// mesh (id, then node ids) and node 7's points and x.
struct Case
{
  std::string Name;
  Reader Kind;
  std::string Text;
  int Result;
  std::vector<std::string> Logged = {};
  std::vector<std::vector<int>> Cells = {};
  int SevenPoints = 0;
  double SevenX = 0.0;
};

// Reads `c` at every setting: the same result, log and meshes at each, and
// the ones the case gives.
void ExpectOneAnswer(const Case& c, TempFolder& folder)
{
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
  const std::vector<std::string> brick20 =
    EBlockLines(Head("1", "20", "9"), NodeTexts(20, 9, "99"));
  std::string secondLine = Archive(30, 30, 2, 1);
  secondLine.insert(secondLine.rfind(Column(-1)), brick20[0] + "\n" + brick20[1] + "\n");
  const std::string en8 = "ET,1,185\n" + NodeCommands(16) + "TYPE,1\nEN,1,1,2,3,4,5,6,7,8\n";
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
    // A component's data lines from line 20 on, after its header (line 18)
    // and its format line.
    { "CMBLOCK count under the entries of its line",
      Reader::CDB,
      Archive(12, 12, 2, 2, { "CMBLOCK,PART,ELEM,       1", "(8i10)", "         1        -2" }),
      1,
      { "%f, line 20: CMBLOCK PART of line 18 announces 1 entries but holds 2" } },
    { "CMBLOCK count 0 over a data line",
      Reader::CDB,
      Archive(12, 12, 2, 2, { "CMBLOCK,PART,ELEM,       0", "(8i10)", "         1        -2" }),
      1,
      { "%f, line 20: CMBLOCK PART of line 18 announces 0 entries but holds 2" } },
    { "CMBLOCK count under its data lines",
      Reader::CDB,
      Archive(12,
              12,
              2,
              2,
              { "CMBLOCK,PART,ELEM,       8",
                "(8i10)",
                "         1         2         3         4         5         6         7         8",
                "         9        10" }),
      1,
      { "%f, line 21: CMBLOCK PART of line 18 announces 8 entries but holds 10" } },
    { "CMBLOCK of nodes with a count under its data",
      Reader::CDB,
      Archive(12, 12, 2, 2, { "CMBLOCK,TOP,NODE,       1", "(8i10)", "         1         2" }),
      1,
      { "%f, line 20: CMBLOCK TOP of line 18 announces 1 entries but holds 2" } },
    { "CMBLOCK with its count, before the next command",
      Reader::CDB,
      Archive(12, 12, 2, 2, { "CMBLOCK,PART,ELEM,       2", "(8i10)", "         1        -2" }),
      0,
      {},
      { Range(1, 8, 1), Range(2, 9, 2) },
      1,
      1.0 },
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
    ExpectOneAnswer(c, folder);
  }
}

// A node line is read by the columns of its format line, or in free format
// when it is not in them; a line in the columns with a field that does not
// read there is refused, naming the field, and its node never moves: a
// stray digit in an integer field, a field one character short, a blank
// field, a coordinate field holding two numbers.
TEST(AnsysRecords, NodeLinesAreReadByTheirColumnsOrRefusedNamingTheField)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const std::string five = NodeLine(5);
  const std::string seven = NodeLine(7);
  const std::string format = " (columns %c of the format (3i8,6e20.13)) holds ";
  auto fault = [&](const char* field, const char* columns, const std::string& text) {
    std::string message = format;
    message.replace(message.find("%c"), 2, columns);
    return "%f, line 9: malformed node line in NBLOCK of line 3: field " + std::string(field) +
           message + text;
  };
  const Case cases[] = {
    { "a stray digit in the third integer field",
      Reader::CDB,
      ArchiveWithNodeLine(5, five.substr(0, 16) + "    5  0" + five.substr(24)),
      1,
      { fault("3", "17 to 24", "\"    5  0\", which is not an integer") } },
    { "a stray digit in the node number field",
      Reader::CDB,
      ArchiveWithNodeLine(5, "    5  3" + five.substr(8)),
      1,
      { fault("1", "1 to 8", "\"    5  3\", which is not an integer") } },
    { "two numbers in the X field",
      Reader::CDB,
      ArchiveWithNodeLine(5, five.substr(0, 24) + " 7.14285714 8571E-01" + five.substr(44)),
      1,
      { fault("4", "25 to 44", "\" 7.14285714 8571E-01\", which is not a number") } },
    { "two numbers in the Z field",
      Reader::CDB,
      ArchiveWithNodeLine(5, five.substr(0, 64) + " 5.000000 000000E-03"),
      1,
      { fault("6", "65 to 84", "\" 5.000000 000000E-03\", which is not a number") } },
    { "a blank Y field",
      Reader::CDB,
      ArchiveWithNodeLine(5, five.substr(0, 44) + std::string(20, ' ') + five.substr(64)),
      1,
      { fault("5", "45 to 64", "\"                    \", which is not a number") } },
    // A negative X fills its field and touches the third integer field,
    // which does not read by the columns: read in free format, as the
    // columns of Y agree. A positive X starts with a blank: the line reads
    // by the columns. Either way the node is where the line puts it.
    { "integer fields one character short before a negative X",
      Reader::CDB,
      WideArchive(WideNodeLine(7, -1.0, 2.5, 2.5, 26)),
      0,
      {},
      { Range(1, 8, 1), Range(2, 9, 2) },
      1,
      -1.0 },
    { "integer fields one character short before a positive X",
      Reader::CDB,
      WideArchive(WideNodeLine(7, 1.5, 2.5, 2.5, 26)),
      0,
      {},
      { Range(1, 8, 1), Range(2, 9, 2) },
      1,
      1.5 },
    { "the lines in columns",
      Reader::CDB,
      WideArchive(WideNodeLine(7, -1.5, 2.5, 2.5)),
      0,
      {},
      { Range(1, 8, 1), Range(2, 9, 2) },
      1,
      -1.5 },
    // Lines in free format among lines in columns, a node number as long
    // as its field and one longer.
    { "a line in free format",
      Reader::CDB,
      ArchiveWithNodeLine(7, "7 0 0 -2.5 0.25 7e-3"),
      0,
      {},
      { Range(1, 8, 1), Range(2, 9, 2) },
      1,
      -2.5 },
    { "a line in free format with a node number of seven digits",
      Reader::CDB,
      ArchiveWithNodeLine(7, "0000007 0 0 -3.5 0.25 7e-3"),
      0,
      {},
      { Range(1, 8, 1), Range(2, 9, 2) },
      1,
      -3.5 },
    { "a line in free format whose node number runs over its field",
      Reader::CDB,
      ArchiveWithNodeLine(5, "3000000000 0 0 1.0 2.0 3.0"),
      1,
      { "%f, line 9: node number 3000000000 is not a whole number from 1" } },
    // Past the count, a line off its columns is refused as any other.
    { "a line off its columns after the count",
      Reader::CDB,
      [&] {
        std::string text = Archive(11, 11, 2, 2);
        const std::string twelve = NodeLine(12);
        text.insert(text.find("N,R5.3"),
                    twelve.substr(0, 16) + "    5  0" + twelve.substr(24) + "\n");
        return text;
      }(),
      1,
      { "%f, line 16: malformed node line in NBLOCK of line 3: field 3" } },
  };
  for (const Case& c : cases) {
    ExpectOneAnswer(c, folder);
  }
}

// An element line is read by the columns of its format line, or in free
// format when it is not in them (lines in other widths than the format
// line, lines in free format, a field one character short); a line in the
// columns with a field that does not read there is refused, naming the
// field, and its element keeps its nodes: a stray digit in the element
// number or a node field, a blank node field, on a first or a second line,
// past the count, deep in a long block.
TEST(AnsysRecords, ElementLinesAreReadByTheirColumnsOrRefusedNamingTheField)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const std::string two = Brick(2, 2);
  // The archive of two bricks with the line of brick 2 (line 21) replaced.
  auto withBrick2 = [&](const std::string& line) {
    std::string text = Archive(12, 12, 2, 2);
    text.replace(text.find(two), two.size(), line);
    return text;
  };
  // Both bricks in `width` columns under the format line `format`, or in
  // free format (width 0).
  auto inWidth = [&](int width, const std::string& format) {
    std::string text = Archive(12, 12, 2, 2);
    text.replace(text.find("(19i8)"), 6, format);
    for (int e = 1; e <= 2; ++e) {
      std::string line;
      for (
        int v :
        { 1, 1, 1, 1, 0, 0, 0, 0, 8, 0, e, e, e + 1, e + 2, e + 3, e + 4, e + 5, e + 6, e + 7 }) {
        line += width > 0 ? Column(v, width) : (line.empty() ? "" : " ") + std::to_string(v);
      }
      text.replace(text.find(Brick(e, e)), Brick(e, e).size(), line);
    }
    return text;
  };
  // The refusal of line `line` in the EBLOCK of line `header`.
  auto fault = [](int line, const std::string& rest, int header = 18) {
    return "%f, line " + std::to_string(line) + ": malformed element line in EBLOCK of line " +
           std::to_string(header) + ": field " + rest + ", which is not an integer";
  };
  const std::vector<std::vector<int>> bricks = { Range(1, 8, 1), Range(2, 9, 2) };
  std::vector<Case> cases = {
    { "a stray digit in the element number field",
      Reader::CDB,
      withBrick2(two.substr(0, 80) + "   3   2" + two.substr(88)),
      1,
      { fault(21, "11 (columns 81 to 88 of the format (19i8)) holds \"   3   2\"") } },
    { "a stray digit in a node field",
      Reader::CDB,
      withBrick2(two.substr(0, 104) + "   1   4" + two.substr(112)),
      1,
      { fault(21, "14 (columns 105 to 112 of the format (19i8)) holds \"   1   4\"") } },
    { "a blank node field",
      Reader::CDB,
      withBrick2(two.substr(0, 104) + std::string(8, ' ') + two.substr(112)),
      1,
      { fault(21, "14 (columns 105 to 112 of the format (19i8)) holds \"        \"") } },
    { "a stray digit in the last node field",
      Reader::CDB,
      withBrick2(two.substr(0, 144) + "   3   9"),
      1,
      { fault(21, "19 (columns 145 to 152 of the format (19i8)) holds \"   3   9\"") } },
    { "a line in columns past the count",
      Reader::CDB,
      [&] {
        std::string text = Archive(12, 12, 2, 2);
        const std::string three = Brick(3, 3);
        text.insert(text.rfind(Column(-1)),
                    three.substr(0, 104) + "   1   6" + three.substr(112) + "\n");
        return text;
      }(),
      1,
      { fault(22, "14 (columns 105 to 112 of the format (19i8)) holds \"   1   6\"") } },
    { "the lines in ten columns under (19i8)",
      Reader::CDB,
      inWidth(10, "(19i8)"),
      0,
      {},
      bricks,
      1,
      1.0 },
    { "the lines in nine columns under (19i8)",
      Reader::CDB,
      inWidth(9, "(19i8)"),
      0,
      {},
      bricks,
      1,
      1.0 },
    { "the lines in eight columns under (19i10)",
      Reader::CDB,
      inWidth(8, "(19i10)"),
      0,
      {},
      bricks,
      1,
      1.0 },
    { "the lines in free format under (19i8)",
      Reader::CDB,
      inWidth(0, "(19i8)"),
      0,
      {},
      bricks,
      1,
      1.0 },
    { "the element number one character short",
      Reader::CDB,
      withBrick2(two.substr(0, 80) + "      2" + two.substr(88)),
      0,
      {},
      bricks,
      1,
      1.0 },
  };
  {
    // The second line of a 20-node element (line 40) with a stray digit.
    std::vector<std::string> brick20 = EBlockLines(Head("1", "20", "9"), NodeTexts(20));
    brick20[1].replace(16, 8, "   3  31");
    std::string text = Archive(30, 30, 2, 1);
    text.insert(text.rfind(Column(-1)), brick20[0] + "\n" + brick20[1] + "\n");
    cases.push_back(
      { "a stray digit on the second line of an element",
        Reader::CDB,
        text,
        1,
        { fault(40, "3 (columns 17 to 24 of the format (19i8)) holds \"   3  31\"", 36) } });
  }
  {
    // Deep in a long block: brick 2500 (line 5514) of 3000.
    std::string text = Archive(3007, 3007, 3000, 3000);
    const std::string brick = Brick(2500, 2500);
    text.replace(
      text.find(brick), brick.size(), brick.substr(0, 96) + "  7 2501" + brick.substr(104));
    cases.push_back(
      { "deep in a long block",
        Reader::CDB,
        text,
        1,
        { fault(5514, "13 (columns 97 to 104 of the format (19i8)) holds \"  7 2501\"", 3013) } });
  }
  for (const Case& c : cases) {
    ExpectOneAnswer(c, folder);
  }
}

// A node command given while a coordinate system other than the global
// Cartesian one is active is refused at its line, naming the line that
// made the system active: CSYS with a system other than 0, and the
// commands that make the system they define active, in any letter case,
// after blanks, among commands joined by "$", between element commands,
// deep in a long file. Nodes given after CSYS,0, or before the system
// changes, map as they are. Commands that generate or move nodes or
// elements are refused at their own line, found alike; so is a command
// that gives nodes or elements inside a loop, naming the loop's line.
TEST(AnsysRecords, NodeCommandsInAnotherCoordinateSystemAreRefusedAtEverySetting)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const std::string elements = "TYPE,1\nEN,1,1,2,3,4,5,6,7,8\n";
  const std::string tail = "; node commands are read in the global Cartesian system only: give the "
                           "nodes in it, after CSYS,0";
  std::vector<Case> cases;
  struct System
  {
    const char* Line;
    const char* Active;
  };
  const System systems[] = {
    { "CSYS,1", "coordinate system 1 is active (CSYS,1" },
    { "CSYS, 2 ! spherical", "coordinate system 2 is active (CSYS,2" },
    { "   csys,1", "coordinate system 1 is active (CSYS,1" },
    { "CSYS,ARG1", "coordinate system ARG1 is active (CSYS,ARG1" },
    { "LOCAL,11,1,0,0,10", "coordinate system 11 is active (LOCAL,11" },
    { "local,12,0,5", "coordinate system 12 is active (LOCAL,12" },
    { "CS,13,0,1,2,3", "coordinate system 13 is active (CS,13" },
    { "CLOCAL,14,1,0,0,5", "coordinate system 14 is active (CLOCAL,14" },
    { "CSKP,15,0,1,2,3", "coordinate system 15 is active (CSKP,15" },
    { "CSWPLA,16,1", "coordinate system 16 is active (CSWPLA,16" },
    { "LOCAL", "a coordinate system of its own is active (LOCAL" },
    { "/PREP7 $ CSYS,1", "coordinate system 1 is active (CSYS,1" },
    { "CSYS,0 $ CSYS,1", "coordinate system 1 is active (CSYS,1" },
  };
  for (const System& system : systems) {
    cases.push_back({ system.Line,
                      Reader::AnsysInput,
                      "ET,1,185\n" + std::string(system.Line) + "\n" + NodeCommands(16) + elements,
                      1,
                      { "%f, line 3: node 1 is given while " + std::string(system.Active) +
                        " at line 2)" + tail } });
  }
  const char* const global[] = { "CSYS,1\nCSYS,0",
                                 "LOCAL,11,1\nCSYS",
                                 "CSYS,1 $ CSYS,0",
                                 "CSYS,5\nCSYS, 0 ! back",
                                 "ESYS,11\nCSDELE,11" };
  for (const char* lines : global) {
    cases.push_back({ std::string("global after ") + lines,
                      Reader::AnsysInput,
                      "ET,1,185\n" + std::string(lines) + "\n" + NodeCommands(16) + elements,
                      0,
                      {},
                      { Range(1, 8, 1) },
                      1,
                      7.0 });
  }
  cases.push_back({ "a system made active after the node commands",
                    Reader::AnsysInput,
                    "ET,1,185\n" + NodeCommands(16) + "LOCAL,11,1,0,0,10\n" + elements,
                    0,
                    {},
                    { Range(1, 8, 1) },
                    1,
                    7.0 });
  // Line 20 among the element commands makes the system active; node 17
  // comes on line 22.
  const std::string run = "ET,1,185\n" + NodeCommands(16) + elements;
  for (const char* line : { "CSYS,1", "MAT,1 $ CSYS,1", "TYPE,1 $ CSYS,1" }) {
    cases.push_back({ std::string("among element commands: ") + line,
                      Reader::AnsysInput,
                      run + line + "\nEN,2,9,10,11,12,13,14,15,16\nN,17,1,1,1\n",
                      1,
                      { "%f, line 22: node 17 is given while coordinate system 1 is active "
                        "(CSYS,1 at line 20)" +
                        tail } });
  }
  // Deep in a long file: a system made active after 3000 node commands
  // (line 3002), or among 3000 element commands after them (line 5003).
  const std::string many = "ET,1,185\n" + NodeCommands(3000);
  cases.push_back({ "deep among node commands",
                    Reader::AnsysInput,
                    many + "CSYS,1\nN,3001,1,2,3\n" + elements,
                    1,
                    { "%f, line 3003: node 3001 is given while coordinate system 1 is active "
                      "(CSYS,1 at line 3002)" +
                      tail } });
  {
    std::string text = many + "TYPE,1\n";
    for (int e = 1; e <= 3000; ++e) {
      text += "EN," + std::to_string(e) + ",1,2,3,4,5,6,7,8\n";
      if (e == 2000) {
        text += "LOCAL,11,1,0,0,10\n";
      }
    }
    cases.push_back({ "deep among element commands",
                      Reader::AnsysInput,
                      text + "N,3001,1,2,3\n",
                      1,
                      { "%f, line 6004: node 3001 is given while coordinate system 11 is active "
                        "(LOCAL,11 at line 5003)" +
                        tail } });
  }
  // Commands that generate or move nodes or elements are refused at their
  // line, naming them, in any letter case, after "$",
  // among element commands, deep in a long file.
  const std::string nodes = "; nodes are read only as N commands and NBLOCKs give them: give every "
                            "node ";
  const std::string fromBefore =
    " generates nodes from nodes given before it" + nodes + "by one of them";
  struct Generator
  {
    const char* Line;
    std::string Refusal;
  };
  const Generator generators[] = {
    { "NGEN,2,16,1,16,1,0,0,10", "NGEN" + fromBefore },
    { "ngen,2,16,1,16,1,0,0,10", "NGEN" + fromBefore },
    { "  NGEN , 2,16", "NGEN" + fromBefore },
    { "/PREP7 $ NGEN,2,16,1,16,1,0,0,10 ! copies", "NGEN" + fromBefore },
    { "FILL,1,16",
      "FILL generates nodes between two nodes given before it" + nodes + "by one of them" },
    { "NMODIF,7,2,0,0",
      "NMODIF moves a node given before it" + nodes + "where it is, by one of them" },
    { "Nmodif,7,2", "NMODIF moves a node given before it" + nodes + "where it is, by one of them" },
    { "EGEN,2,8,1",
      "EGEN generates elements from elements given before it; elements are read only as EN "
      "commands and EBLOCKs give them: give every element by one of them" },
  };
  for (const Generator& g : generators) {
    cases.push_back({ std::string("refused: ") + g.Line,
                      Reader::AnsysInput,
                      "ET,1,185\n" + NodeCommands(16) + g.Line + "\n" + elements,
                      1,
                      { "%f, line 18: " + g.Refusal } });
  }
  // Commands that change no node or element, or only look alike, map.
  for (const char* line :
       { "NROTAT,ALL", "*ENDDO", "NGENX,2", "*DOC", "! NGEN,2,16", "NSEL,ALL" }) {
    cases.push_back({ std::string("passed over: ") + line,
                      Reader::AnsysInput,
                      "ET,1,185\n" + NodeCommands(16) + line + "\n" + elements,
                      0,
                      {},
                      { Range(1, 8, 1) },
                      1,
                      7.0 });
  }
  for (const char* line : { "NGEN,2,16,1,16,1,0,0,10", "MAT,1 $ EGEN,2,8,1" }) {
    cases.push_back({ std::string("among element commands: ") + line,
                      Reader::AnsysInput,
                      run + line + "\nEN,2,9,10,11,12,13,14,15,16\n",
                      1,
                      { std::string("%f, line 20: ") + (line[0] == 'M' ? "EGEN" : "NGEN") } });
  }
  // Loops: one that gives no node or element maps as if it were not there;
  // a node or element command (or generator) inside one is refused at its
  // line, naming the innermost loop open there, found in file order among
  // element commands too; a loop never closed runs to the end of the file,
  // and an "*ENDDO" without its loop closes none opened after it.
  const std::string inLoop =
    "; commands are read once, as they stand: give every node and element without a loop";
  const std::string head = "ET,1,185\n" + NodeCommands(16);
  struct Loop
  {
    const char* Name;
    std::string Text;
    std::string Refusal;
  };
  const Loop loops[] = {
    { "a loop of loads", head + "*DO,I,1,10\nF,I,FX,1\n*ENDDO\n" + elements, "" },
    { "a loop of loads on one line", head + "*do,i,1,10 $ F,I,FX,1 $ *enddo\n" + elements, "" },
    { "nested loops of loads",
      head + "*DO,I,1,2\n*DOWHILE,GO\nF,I,FX,1\n*ENDDO\n*ENDDO\n" + elements,
      "" },
    { "a loop of loads among element commands",
      run + "*DO,I,1,3\nSFE,1,1,PRES,,1\n*ENDDO\nN,17,1,1,1\n",
      "" },
    { "a loop opened on the first line of element commands",
      head + "TYPE,1 $ *DO,I,1,2\nSFE,1,1,PRES,,1\n*ENDDO\nEN,1,1,2,3,4,5,6,7,8\n",
      "" },
    { "*ENDDO alone", head + "*ENDDO\n*ENDDO\n" + elements, "" },
    { "around N lines",
      "ET,1,185\n*DO,I,1,2\n" + NodeCommands(16) + "*ENDDO\n" + elements,
      "line 3: node 1 is given inside the *DO loop of line 2" },
    { "around a long N line",
      head + "*DO,I,1,2\nN,17,  1.2500000000000, 2.5000000000000, 3.7500000000000\n" + elements,
      "line 19: node 17 is given inside the *DO loop of line 18" },
    { "around N lines, joined",
      head + "*DO,I,1,2 $ N,17,1,1,1 $ *ENDDO\n" + elements,
      "line 18: node 17 is given inside the *DO loop of line 18" },
    { "around EN lines",
      head + "TYPE,1\n*DO,I,1,2\nEN,1,1,2,3,4,5,6,7,8\n*ENDDO\n",
      "line 20: element 1 is given inside the *DO loop of line 19" },
    { "around EN lines of a *DOWHILE",
      head + "TYPE,1\n  *dowhile,go\nMAT,1\nEN,1,1,2,3,4,5,6,7,8\n*ENDDO\n",
      "line 21: element 1 is given inside the *DOWHILE loop of line 19" },
    { "around an EMORE line",
      head + elements + "*DO,I,1,2\nEMORE,9\n*ENDDO\n",
      "line 21: nodes of element 1 are given inside the *DO loop of line 20" },
    { "around an NBLOCK",
      "ET,1,185\n*DO,I,1,2\nNBLOCK,6,SOLID\n(3i8,6e20.13)\n",
      "line 3: an NBLOCK is given inside the *DO loop of line 2" },
    { "around an EBLOCK",
      head + "*DO,I,1,2\nEBLOCK,19,SOLID\n(19i8)\n*ENDDO\n",
      "line 19: an EBLOCK is given inside the *DO loop of line 18" },
    { "around a generator",
      head + "*DO,I,1,2\nngen,2,16\n*ENDDO\n" + elements,
      "line 19: NGEN is given inside the *DO loop of line 18" },
    { "nested, inner closed",
      "ET,1,185\n*DO,I,1,2\n*DO,J,1,2\n*ENDDO\n" + NodeCommands(16) + elements,
      "line 5: node 1 is given inside the *DO loop of line 2" },
    { "nested, inside the inner",
      "ET,1,185\n*DO,I,1,2\n*DOWHILE,GO\n" + NodeCommands(16) + elements,
      "line 4: node 1 is given inside the *DOWHILE loop of line 3" },
    { "never closed, N lines after it",
      run + "*DO,I,1,2\nF,1,FX,1\nN,17,1,1,1\n",
      "line 22: node 17 is given inside the *DO loop of line 20" },
    { "*ENDDO before its *DO",
      "ET,1,185\n*ENDDO\n*DO,I,1,2\n" + NodeCommands(16) + elements,
      "line 4: node 1 is given inside the *DO loop of line 3" },
  };
  for (const Loop& l : loops) {
    if (l.Refusal.empty()) {
      cases.push_back({ std::string("loop maps: ") + l.Name,
                        Reader::AnsysInput,
                        l.Text,
                        0,
                        {},
                        { Range(1, 8, 1) },
                        1,
                        7.0 });
    } else {
      cases.push_back({ std::string("loop refused: ") + l.Name,
                        Reader::AnsysInput,
                        l.Text,
                        1,
                        { "%f, " + l.Refusal + inLoop } });
    }
  }
  {
    std::string text = many + "TYPE,1\n";
    for (int e = 1; e <= 3000; ++e) {
      text += "EN," + std::to_string(e) + ",1,2,3,4,5,6,7,8\n";
      if (e == 2000) {
        text += "fill,1,16\n";
      }
    }
    cases.push_back({ "generator deep among element commands",
                      Reader::AnsysInput,
                      text,
                      1,
                      { "%f, line 5003: FILL generates nodes between two nodes" } });
  }
  {
    std::string text = many + "TYPE,1\n";
    for (int e = 1; e <= 3000; ++e) {
      text += "EN," + std::to_string(e) + ",1,2,3,4,5,6,7,8\n";
      if (e == 2000) {
        text += "*DO,I,1,2\n";
      }
    }
    cases.push_back(
      { "loop deep among element commands",
        Reader::AnsysInput,
        text,
        1,
        { "%f, line 5004: element 2001 is given inside the *DO loop of line 5003" + inLoop } });
  }
  for (const Case& c : cases) {
    ExpectOneAnswer(c, folder);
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
