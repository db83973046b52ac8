// A node or element number defined twice, in an Abaqus file and in the
// generic text pair a user gives: refused, naming the number and both
// lines; or, where the format takes the later row (nodes of the text
// pair), warned of with both lines, the node held once at its last
// definition. Every thread count and block size gives the same answer.

#include "ruvoAutoPointer.h"
#include "ruvoMeshDigestTestSupport.h"
#include "ruvoMeshReaderBlocksTestSupport.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoOpImporterMesh.h"
#include "ruvoTestLog.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEOutput.h"

#include <gtest/gtest.h>

#include <vtkDataArray.h>
#include <vtkPointData.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ruvoMeshBlocksTest;
using namespace ruvoMeshDigestTest;
using ruvoMeshTest::TempFolder;
using ruvoMeshTest::WriteText;

namespace {

// The text pair as the console reads it (the generic mesh import, no
// materials), under `root`.
void ReadTextPairWith(ruvoOpImporterMesh& op,
                      ruvoVMEGeneric* root,
                      const std::string& nodes,
                      const std::string& elements)
{
  op.SetTestMode(true);
  op.SetInput(root);
  op.SetNodesFileName(nodes.c_str());
  op.SetElementsFileName(elements.c_str());
  op.SetImportMaterials(0);
}

// Reads the text pair as the console does under a root of its own.
Imported ImportTextPair(const std::string& nodes, const std::string& elements)
{
  ruvoAutoPointer<ruvoVMEGeneric> root = ruvoVMEGeneric::New();
  ruvoOpImporterMesh op("mesh importer");
  ReadTextPairWith(op, root, nodes, elements);
  const int result = op.Import();
  if (result == 0 && op.GetOutput() != nullptr) {
    op.GetOutput()->ReparentTo(root);
  }
  Imported imported;
  DigestMeshes(root, result, imported);
  return imported;
}

// The point of node `id` of the text pair's mesh, as "x y z"; every point
// with that id, one after another.
std::string PointsOfNode(const std::string& nodes, const std::string& elements, int id)
{
  ruvoAutoPointer<ruvoVMEGeneric> root = ruvoVMEGeneric::New();
  ruvoOpImporterMesh op("mesh importer");
  ReadTextPairWith(op, root, nodes, elements);
  if (op.Import() != 0) {
    return "not read";
  }
  vtkUnstructuredGrid* grid = ruvoVMEMesh::SafeDownCast(op.GetOutput())->GetUnstructuredGridData();
  vtkDataArray* ids = grid->GetPointData()->GetArray("Id");
  std::string found;
  for (vtkIdType p = 0; p < grid->GetNumberOfPoints(); ++p) {
    if (ids->GetTuple1(p) == id) {
      double x[3];
      grid->GetPoint(p, x);
      found += (found.empty() ? "" : ", ") + std::to_string(int(x[0])) + " " +
               std::to_string(int(x[1])) + " " + std::to_string(int(x[2]));
      // The cell that names it uses this point.
      vtkIdType count = 0;
      const vtkIdType* points = nullptr;
      grid->GetCellPoints(0, count, points);
      found += std::find(points, points + count, p) != points + count ? " used" : " unused";
    }
  }
  return found;
}

} // namespace

TEST(MeshReaderRepeats, NumbersDefinedAgainAreRefusedOrTheLastRowIsKeptWithAWarning)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const std::string inp = folder.File("repeats.inp");
  const std::string nodes = folder.File("nodes.txt");
  const std::string elements = folder.File("elements.txt");
  const std::string tet = "*Element, type=C3D4\n1, 1, 2, 3, 4\n";
  const std::string fourNodes = "*Node\n1, 0, 0, 0\n2, 1, 0, 0\n3, 0, 1, 0\n4, 0, 0, 1\n";
  struct Case
  {
    const char* Name;
    // An Abaqus file, or else the text pair.
    std::string Abaqus;
    std::string Nodes;
    std::string Elements;
    int Result;
    // Logged exactly so (empty: no warning and no error).
    std::string Logged;
    // With the text pair: the points of node 2 ("x y z used|unused").
    std::string NodeTwo;
  };
  const Case cases[] = {
    { "Abaqus node again in its block",
      fourNodes + "2, 5, 5, 5\n" + tet,
      "",
      "",
      1,
      inp + ":6: node number 2 is defined again (first at line 3)" },
    { "Abaqus node again in a later block of the part",
      "*Part, name=P\n" + fourNodes + tet +
        "** more nodes\n*Node\n5, 1, 1, 1\n** comment\n3, 2, 2, 2\n" + "*End Part\n",
      "",
      "",
      1,
      inp + ":13: node number 3 is defined again (first at line 5)" },
    { "Abaqus node numbers of two parts",
      "*Part, name=A\n" + fourNodes + tet + "*End Part\n*Part, name=B\n" + fourNodes + tet +
        "*End Part\n",
      "",
      "",
      0,
      "" },
    { "Abaqus element again",
      fourNodes + tet + "*Element, type=C3D4\n7, 1, 2, 3, 4\n1, 4, 3, 2, 1\n",
      "",
      "",
      1,
      inp + ":10: element number 1 is defined again (first at line 7)" },
    { "text node again",
      "",
      "ID X Y Z\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n2 5 5 5\n",
      "1 1 2 3 4\n",
      0,
      nodes + ", line 6: node number 2 is defined again (first at line 3); the last definition is "
              "used",
      "5 5 5 used" },
    { "text nodes again, one of them twice",
      "",
      "1 0 0 0\n2 1 0 0\n\n3 0 1 0\n4 0 0 1\n3 7 7 7\n2 6 6 6\n2 5 5 5\n",
      "1 1 2 3 4\n",
      0,
      nodes + ", line 6: node number 3 is defined again (first at line 4); the last definition of "
              "each node number is used (3 rows left out)",
      "5 5 5 used" },
    { "text element again",
      "",
      "1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n",
      "5 1 2 3 4\n1 1 2 3 4\n5 4 3 2 1\n",
      1,
      elements + ", line 3: element number 5 is defined again (first at line 1)." },
    { "text elements out of order, each once",
      "",
      "1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n",
      "5 1 2 3 4\n1 1 2 3 4\n3 4 3 2 1\n",
      0,
      "",
      "1 0 0 used" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool abaqus = !c.Abaqus.empty();
    if (abaqus) {
      ASSERT_TRUE(WriteText(inp, c.Abaqus));
    } else {
      ASSERT_TRUE(WriteText(nodes, c.Nodes));
      ASSERT_TRUE(WriteText(elements, c.Elements));
    }
    std::string reference;
    for (const Setting& s : kSettings) {
      SCOPED_TRACE(Described(s));
      BlocksScope scope(s.Threads, s.BlockSize);
      ruvoTestLog log;
      const Imported imported =
        abaqus ? Import(Reader::Abaqus, inp, folder.File("Data")) : ImportTextPair(nodes, elements);
      EXPECT_EQ(imported.Result, c.Result) << log.Text();
      const bool warned = log.Contains("Warning in:");
      const bool failed = log.Contains("Error in:");
      EXPECT_EQ(warned, c.Result == 0 && !c.Logged.empty()) << log.Text();
      EXPECT_EQ(failed, c.Result != 0) << log.Text();
      if (!c.Logged.empty()) {
        EXPECT_TRUE(log.Contains(c.Logged + "\n")) << log.Text();
      }
      const std::string got = imported.Digest + log.Text();
      if (&s == kSettings) {
        reference = got;
      }
      EXPECT_EQ(got, reference);
    }
    if (!c.NodeTwo.empty()) {
      EXPECT_EQ(PointsOfNode(nodes, elements, 2), c.NodeTwo);
    }
  }
}
