/*
 * Checks the reader that joins a nodes, an elements and an optional materials text file into one
 * unstructured grid. The fixture writes the texts, passes their names to its importer and reads;
 * the tests then look at points, cells, cell arrays and the material table in the field data.
 * Because the importer and the log belong to the fixture, repeated reads in a test act on the same
 * mesh. For faulty input the tests expect a result of 1, a message in the log and no new mesh. The
 * last test merges several elements files in a given order.
 */
#include "ruvoVMEMeshAnsysTextImporter.h"

#include "ruvoMeshTestSupport.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTestLog.h"
#include "ruvoVMEMesh.h"

#include <gtest/gtest.h>

#include <vtkCell.h>
#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkFieldData.h>
#include <vtkIntArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkUnstructuredGrid.h>

#include <string>

using ruvoMeshTest::TempFolder;
using ruvoMeshTest::WriteText;

namespace {
// Five nodes numbered from 10, coordinates that need double precision.
const char* const kNodes = "10\t0.1234567890123456\t0\t0\n"
                           "11\t1\t0\t0\n"
                           "12\t0\t1.000000000000001\t0\n"
                           "13\t0\t0\t1\n"
                           "14\t1\t1\t1\n";

class TextImporterTest : public testing::Test
{
protected:
  std::string Put(const char* name, const std::string& text)
  {
    const std::string path = m_Folder.File(name);
    EXPECT_TRUE(WriteText(path, text));
    return path;
  }
  // Reads nodes, elements and (unless empty) materials texts.
  int Read(const std::string& nodes, const std::string& elements, const std::string& materials)
  {
    // The names are fixed, so a second Read in a test overwrites the files of the first.
    m_Importer.SetNodesFileName(Put("nodes.lis", nodes));
    m_Importer.SetElementsFileName(Put("elements.lis", elements));
    // Both branches set the flag, because the same importer may read again and would otherwise
    // keep the earlier choice.
    if (materials.empty()) {
      m_Importer.SetMaterialsMissing(1);
    } else {
      m_Importer.SetMaterialsMissing(0);
      m_Importer.SetMaterialsFileName(Put("materials.lis", materials));
    }
    return m_Importer.Read();
  }
  vtkUnstructuredGrid* Grid()
  {
    return m_Importer.GetMesh() ? m_Importer.GetMesh()->GetUnstructuredGridData() : nullptr;
  }

  TempFolder m_Folder;
  // Declared before the importer, so the log is already recording when the importer is built and
  // still there when it is destroyed.
  ruvoTestLog m_Log;
  ruvoVMEMeshAnsysTextImporter m_Importer;
};
} // namespace

TEST_F(TextImporterTest, ReadsNodesElementsAndMaterialsIntoArraysAndFieldData)
{
  // Element rows hold the id, the material and the nodes: the second is element 2 of material 7
  // with nodes 11 to 14. Materials 2 and 7 differ from their row numbers in the table, so using
  // the id as a row index would show up.
  ASSERT_EQ(Read(kNodes,
                 "1 2 10 11 12 13\n"
                 "2 7 11 12 13 14\n",
                 "MAT_N\tEx\tNUxy\tDens\n"
                 "2\t1234.5678901234567\t0.3\t1.8e-09\n"
                 "7\t20000\t0.25\t1.75\n"),
            0);
  ruvoVMEMesh* mesh = m_Importer.GetMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_STREQ(mesh->GetName(), "imported mesh");
  ASSERT_NE(mesh->GetTagArray()->GetTag("VME_NATURE"), nullptr);
  EXPECT_STREQ(mesh->GetTagArray()->GetTag("VME_NATURE")->GetValue(), "NATURAL");

  vtkUnstructuredGrid* grid = Grid();
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->GetNumberOfPoints(), 5);
  ASSERT_EQ(grid->GetNumberOfCells(), 2);
  EXPECT_EQ(grid->GetPoints()->GetDataType(), VTK_DOUBLE);
  // Exact equality needs points in double precision; as a float, 1.000000000000001 would become 1.
  EXPECT_EQ(grid->GetPoint(0)[0], 0.1234567890123456);
  EXPECT_EQ(grid->GetPoint(2)[1], 1.000000000000001);
  EXPECT_EQ(grid->GetCellType(0), VTK_TETRA);
  vtkIdType npts;
  const vtkIdType* pts;
  grid->GetCellPoints(1, npts, pts);
  ASSERT_EQ(npts, 4);
  // Cells refer to points by their row in the nodes file, not by node id: node 11 is in the second
  // row and becomes 1, node 14 becomes 4.
  EXPECT_EQ(pts[0], 1);
  EXPECT_EQ(pts[3], 4);

  vtkIntArray* nodeIds = vtkIntArray::SafeDownCast(grid->GetPointData()->GetArray("Id"));
  ASSERT_NE(nodeIds, nullptr);
  EXPECT_EQ(nodeIds->GetValue(4), 14);
  vtkIntArray* ids = vtkIntArray::SafeDownCast(grid->GetCellData()->GetArray("Id"));
  vtkIntArray* material = vtkIntArray::SafeDownCast(grid->GetCellData()->GetArray("Material"));
  ASSERT_NE(ids, nullptr);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(ids->GetValue(1), 2);
  EXPECT_EQ(material->GetValue(1), 7);

  // Gives -1 after the recorded failure, so a missing array does not end in a null access.
  auto cellValue = [&](const char* name, int cell) {
    vtkDoubleArray* a = vtkDoubleArray::SafeDownCast(grid->GetCellData()->GetArray(name));
    EXPECT_NE(a, nullptr) << name;
    return a ? a->GetValue(cell) : -1.0;
  };
  // The arrays are called EX, NUXY and DENS although the header of the table writes Ex, NUxy and
  // Dens.
  EXPECT_EQ(cellValue("EX", 0), 1234.5678901234567);
  EXPECT_EQ(cellValue("DENS", 0), 1.8e-9);
  // Cell 1 has material 7, the second row of the table, hence 0.25.
  EXPECT_EQ(cellValue("NUXY", 1), 0.25);
  EXPECT_EQ(cellValue("DENS", 1), 1.75);
  // A cell carries its material number in "Material"; "material_id" is a column of the table and
  // belongs to the field data alone.
  EXPECT_EQ(grid->GetCellData()->GetArray("material_id"), nullptr);

  vtkFieldData* table = grid->GetFieldData();
  for (const char* name : { "material_id", "EX", "NUXY", "DENS" }) {
    vtkDoubleArray* a = vtkDoubleArray::SafeDownCast(table->GetArray(name));
    ASSERT_NE(a, nullptr) << name;
    // Two values because the table has two materials; the grid having two cells is a coincidence.
    EXPECT_EQ(a->GetNumberOfValues(), 2);
  }
  EXPECT_TRUE(m_Log.Contains("Materials file found. Building mesh attribute data"));
}

TEST_F(TextImporterTest, CellTypeFollowsTheNodeCountOfTheFirstLine)
{
  struct Case
  {
    int nodes;
    int cellType;
    int kind;
    int order;
  };
  // The count is the width of the row less the id and the material: "5 1 1 2 3 4" has six numbers,
  // so four nodes and a linear tetrahedron. The order is 0 for the linear kinds and 1 for the two
  // parabolic ones.
  const Case cases[] = {
    { 4, VTK_TETRA, ruvoVMEMeshAnsysTextImporter::LINEAR_TETRA, 0 },
    { 6, VTK_WEDGE, ruvoVMEMeshAnsysTextImporter::LINEAR_WEDGE, 0 },
    { 8, VTK_HEXAHEDRON, ruvoVMEMeshAnsysTextImporter::LINEAR_HEXAHEDRON, 0 },
    { 10, VTK_QUADRATIC_TETRA, ruvoVMEMeshAnsysTextImporter::PARABOLIC_TETRA, 1 },
    { 20, VTK_QUADRATIC_HEXAHEDRON, ruvoVMEMeshAnsysTextImporter::PARABOLIC_HEXAHEDRON, 1 },
  };
  std::string nodes;
  for (int i = 1; i <= 20; ++i) {
    // All the points lie on one line, which is enough because only types and connectivity are
    // checked.
    nodes += std::to_string(i) + " " + std::to_string(i) + " 0 0\n";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nodes);
    std::string element = "5 1";
    for (int k = 1; k <= c.nodes; ++k) {
      element += " " + std::to_string(k);
    }
    // One importer reads all the cases in turn, so each read has to replace the type, kind and
    // order found by the one before.
    ASSERT_EQ(Read(nodes, element + "\n", "1 100 0.3 1\n"), 0);
    EXPECT_EQ(m_Importer.GetCellType(), c.cellType);
    EXPECT_EQ(m_Importer.GetElementKind(), c.kind);
    EXPECT_EQ(m_Importer.GetElementOrder(), c.order);
    ASSERT_EQ(Grid()->GetNumberOfCells(), 1);
    EXPECT_EQ(Grid()->GetCellType(0), c.cellType);
    EXPECT_EQ(Grid()->GetCell(0)->GetNumberOfPoints(), c.nodes);
  }
}

TEST_F(TextImporterTest, UnsupportedNodeCountFailsAndNamesTheCount)
{
  // Nine numbers less the id and the material leave seven nodes. The repeated nodes 10 and 11 are
  // not the reason for the failure.
  EXPECT_EQ(Read(kNodes, "1 1 10 11 12 13 14 10 11\n", "1 100 0.3 1\n"), 1);
  EXPECT_TRUE(m_Log.Contains("Element type with 7 not supported!"));
  EXPECT_EQ(m_Importer.GetMesh(), nullptr);
}

TEST_F(TextImporterTest, MaterialColumnWithoutMaterialsFileIsSkipped)
{
  std::string nodes;
  for (int i = 1; i <= 10; ++i) {
    nodes += std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i * i) + " 1\n";
  }
  // Twelve numbers without materials first read as an id and eleven nodes, which is logged as
  // unsupported. Leaving out one column as the material gives ten nodes, a quadratic tetrahedron,
  // so the read succeeds in spite of that message.
  ASSERT_EQ(Read(nodes, "1 3 1 2 3 4 5 6 7 8 9 10\n", ""), 0);
  EXPECT_TRUE(m_Log.Contains("Element type with 11 not supported!"));
  EXPECT_TRUE(m_Log.Contains("Materials file not found! Not building attribute data"));
  ASSERT_NE(Grid(), nullptr);
  EXPECT_EQ(Grid()->GetCellType(0), VTK_QUADRATIC_TETRA);
  EXPECT_EQ(Grid()->GetCellData()->GetArray("Material"), nullptr);
  EXPECT_NE(Grid()->GetCellData()->GetArray("Id"), nullptr);
}

TEST_F(TextImporterTest, RepeatedNodeIdUsesTheLaterRowAndKeepsBothPoints)
{
  // Node 11 stands in the second and the sixth row. The element takes the sixth, point 5, and the
  // earlier point stays in the grid, unused.
  ASSERT_EQ(Read(std::string(kNodes) + "11\t5\t5\t5\n", "1 10 11 12 13\n", ""), 0);
  EXPECT_EQ(Grid()->GetNumberOfPoints(), 6);
  vtkIdType npts;
  const vtkIdType* pts;
  Grid()->GetCellPoints(0, npts, pts);
  EXPECT_EQ(pts[1], 5);
}

TEST_F(TextImporterTest, SparseNodeIdsAreFound)
{
  // The ids are far apart and one is negative, so they have to be looked up by value and cannot
  // serve as positions in an array.
  ASSERT_EQ(
    Read("7 0 0 0\n2000000000 1 0 0\n-5 0 1 0\n300000 0 0 1\n", "1 7 2000000000 -5 300000\n", ""),
    0);
  vtkIdType npts;
  const vtkIdType* pts;
  Grid()->GetCellPoints(0, npts, pts);
  // Points keep the order of the file: -5 is the smallest id but stands in the third row, so it is
  // point 2.
  EXPECT_EQ(std::vector<vtkIdType>(pts, pts + npts), (std::vector<vtkIdType>{ 0, 1, 2, 3 }));
}

TEST_F(TextImporterTest, HeaderLinesAreSkipped)
{
  // None of the three headers may count as data, so the grid has five points and one cell.
  ASSERT_EQ(Read("ID X Y Z\n" + std::string(kNodes),
                 "Id Mat N1 N2 N3 N4\n1 1 10 11 12 13\n",
                 "MAT_N\tEx\tNUxy\tDens\n1\t100\t0.3\t1\n"),
            0);
  EXPECT_EQ(Grid()->GetNumberOfPoints(), 5);
  EXPECT_EQ(Grid()->GetNumberOfCells(), 1);
}

TEST_F(TextImporterTest, AllZeroPropertyColumnIsLeftOutButZeroMaterialIdIsKept)
{
  // The density is 0 in the only material, so DENS is left out of both the cells and the table.
  // The material id is 0 as well, but it is a key and not a property, so its column stays.
  ASSERT_EQ(Read(kNodes, "1 0 10 11 12 13\n2 0 11 12 13 14\n", "0 500 0.3 0\n"), 0);
  EXPECT_EQ(Grid()->GetCellData()->GetArray("DENS"), nullptr);
  EXPECT_EQ(Grid()->GetFieldData()->GetArray("DENS"), nullptr);
  vtkDoubleArray* ex = vtkDoubleArray::SafeDownCast(Grid()->GetCellData()->GetArray("EX"));
  ASSERT_NE(ex, nullptr);
  // Both elements have material 0, which must find its row like any other number and not mean "no
  // material".
  EXPECT_EQ(ex->GetValue(1), 500.0);
  EXPECT_NE(Grid()->GetFieldData()->GetArray("material_id"), nullptr);
}

// Faults in the files: each fails the read with a message naming the file
// and, where there is one, the line.
TEST_F(TextImporterTest, MalformedFilesFailWithFileAndLine)
{
  struct Case
  {
    const char* name;
    std::string nodes;
    // Ids are read as numbers first and checked afterwards. 11.5 and 3000000000, which is over the
    // int limit of 2147483647, are fine as numbers but out of range as the id of a node. Where an
    // element names its nodes, 10.5 and 3000000000 are reported as nodes that the nodes file does
    // not define.
    std::string elements;
    // An empty text means a read without materials, and the element rows of such a case then hold
    // just the id and the nodes.
    std::string materials;
    std::string message; // "%N", "%E", "%M" stand for the file paths
  };
  // Made by count, because a literal would end at the NUL. Its place is counted from 1: "13 2.5"
  // has six characters, so the NUL after it is character 7.
  const std::string nul(1, '\0');
  const Case cases[] = {
    { "undefined node",
      kNodes,
      "1 1 10 11 12 13\n2 1 11 12 13 99\n",
      "1 1 0.3 1\n",
      "%E, line 2: element 2 names node 99, which the nodes file" },
    { "material not in the table",
      kNodes,
      "1 1 10 11 12 13\n\n2 4 11 12 13 14\n",
      "1 1 0.3 1\n",
      "%E, line 3: element 2 has material 4, which the materials file %M does not define" },
    { "short node row",
      "1 0 0 0\n2 0 0\n3 0 0 0\n",
      "1 1 2 3 1\n",
      "",
      "%N, line 2: the row holds 3 numbers instead of 4" },
    { "text in the middle",
      kNodes + std::string("15 0 x 0\n"),
      "1 10 11 12 13\n",
      "",
      "%N, line 6: \"x\" is not a number" },
    { "nodes file without numbers",
      "id x y z\n",
      "1 10 11 12 13\n",
      "",
      "Wrong Node file! File:%N" },
    { "too few node columns", "1 0 0\n2 0 0\n", "1 1 2 1 2\n", "", "Wrong Node file! File:%N" },
    { "element rows of different width",
      kNodes,
      "1 1 10 11 12 13\n2 1 11 12 13\n",
      "1 1 0.3 1\n",
      "%E, line 2: the row holds 5 numbers instead of 6" },
    { "three material columns",
      kNodes,
      "1 1 10 11 12 13\n",
      "1 1 0.3\n",
      "Wrong Materials file!\nWrong column number, File:%M" },
    { "node id beyond int",
      "3000000000 0 0 0\n11 1 0 0\n",
      "1 3000000000 11 12 13\n",
      "",
      "%N, line 1: the node id is out of range." },
    { "node id that is not a whole number",
      "10 0 0 0\n11.5 1 0 0\n",
      "1 10 11 12 13\n",
      "",
      "%N, line 2: the node id is out of range." },
    { "element id beyond int",
      kNodes,
      "1 1 10 11 12 13\n2.1e11 1 10 11 12 13\n",
      "1 1 0.3 1\n",
      "%E, line 2: the element id is out of range." },
    { "element material that is not a whole number",
      kNodes,
      "1 1.5 10 11 12 13\n",
      "1 1 0.3 1\n",
      "%E, line 1: the material id is out of range." },
    { "material table id that is not a whole number",
      kNodes,
      "1 1 10 11 12 13\n",
      "1.5 1 0.3 1\n",
      "%M, line 1: the material id is out of range." },
    { "material table id that is not a whole number, after a header and a blank line",
      kNodes,
      "1 1 10 11 12 13\n",
      "MAT_N EX NUXY DENS\n1 1 0.3 1\n\n1.5 1 0.3 1\n",
      "%M, line 4: the material id is out of range." },
    { "element node beyond int",
      kNodes,
      "1 10 11 12 3000000000\n",
      "",
      "%E, line 1: element 1 names node 3000000000, which the nodes file %N does not define" },
    // A line holding a NUL byte is refused (as text it would end there),
    // a skipped header too; a fault on an earlier line comes first.
    { "NUL in a node row",
      "10 0 0 0\n11 1 0 0\n12 0 1 0\n13 2.5" + nul + "E+01 0 1\n14 1 1 1\n",
      "1 10 11 12 13\n",
      "",
      "%N, line 4: the line holds a NUL byte (character 7); the file cannot be read" },
    { "NUL in the header of a materials file",
      kNodes,
      "1 1 10 11 12 13\n",
      "MAT" + nul + " EX NUXY DENS\n1 1 0.3 1\n",
      "%M, line 1: the line holds a NUL byte (character 4); the file cannot be read" },
    { "NUL in the first element row, without materials",
      kNodes,
      "\n1 10 11" + nul + " 12 13\n",
      "",
      "%E, line 2: the line holds a NUL byte (character 8); the file cannot be read" },
    { "text line before a NUL in the first element row",
      kNodes,
      "\nEL MAT\n1 1 10 11" + nul + " 12 13\n",
      "1 1 0.3 1\n",
      "%E, line 2: \"EL\" is not a number" },
    { "node number that is not a whole number",
      kNodes,
      "1 1 10.5 11 12 13\n",
      "1 1 0.3 1\n",
      "%E, line 1: element 1 names node 10.5, which the nodes file %N does not define" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a message left by an earlier case could satisfy the check of a later one.
    m_Log.Clear();
    // A new importer for each case: the null mesh checked below would mean nothing on one that had
    // already read a mesh.
    ruvoVMEMeshAnsysTextImporter importer;
    const std::string nodes = Put("n.lis", c.nodes);
    const std::string elements = Put("e.lis", c.elements);
    const std::string materials = Put("m.lis", c.materials);
    importer.SetNodesFileName(nodes);
    importer.SetElementsFileName(elements);
    importer.SetMaterialsFileName(materials);
    // The materials file is written and named even when it is empty; this flag is what makes the
    // importer do without it.
    importer.SetMaterialsMissing(c.materials.empty() ? 1 : 0);
    EXPECT_EQ(importer.Read(), 1);
    EXPECT_EQ(importer.GetMesh(), nullptr);
    std::string expected = c.message;
    for (auto [key, value] : { std::pair<std::string, std::string>{ "%N", nodes },
                               { "%E", elements },
                               { "%M", materials } }) {
      // Replaces every occurrence of the key; a message may name two files, as the one for an
      // unknown material does with %E and %M.
      for (size_t at; (at = expected.find(key)) != std::string::npos;) {
        expected.replace(at, key.size(), value);
      }
    }
    EXPECT_TRUE(m_Log.Contains(expected)) << "log: " << m_Log.Text();
  }
}

TEST_F(TextImporterTest, MissingNamesAndFilesFail)
{
  // Each importer in this test is set up a little further than the last, so the read gets past the
  // earlier check and fails on the next one.
  ruvoVMEMeshAnsysTextImporter empty;
  EXPECT_EQ(empty.Read(), 1);
  EXPECT_TRUE(m_Log.Contains("Nodes filename not specified!"));

  m_Log.Clear();
  ruvoVMEMeshAnsysTextImporter noElements;
  noElements.SetNodesFileName(Put("n.lis", kNodes));
  EXPECT_EQ(noElements.Read(), 1);
  EXPECT_TRUE(m_Log.Contains("Elements filename not specified!"));

  m_Log.Clear();
  ruvoVMEMeshAnsysTextImporter absent;
  absent.SetNodesFileName(Put("n.lis", kNodes));
  absent.SetElementsFileName(m_Folder.File("absent.lis"));
  EXPECT_EQ(absent.Read(), 1);
  EXPECT_TRUE(m_Log.Contains("File: " + m_Folder.File("absent.lis") + " does not exist"));

  m_Log.Clear();
  ruvoVMEMeshAnsysTextImporter folder;
  // A folder given as the nodes file is expected to fail when it is read, not when it is looked
  // for, so the log has both the read error and the general message about the node file.
  folder.SetNodesFileName(m_Folder.Path());
  folder.SetElementsFileName(Put("e.lis", "1 10 11 12 13\n"));
  folder.SetMaterialsMissing(1);
  EXPECT_EQ(folder.Read(), 1);
  EXPECT_TRUE(m_Log.Contains(m_Folder.Path() + ", line 1: read error")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("Wrong Node file! File:" + m_Folder.Path())) << m_Log.Text();

  m_Log.Clear();
  // SetMaterialsMissing is not called here: by default the importer expects materials, and a
  // missing name is an error, not a read without them.
  ruvoVMEMeshAnsysTextImporter noMaterials;
  noMaterials.SetNodesFileName(Put("n.lis", kNodes));
  noMaterials.SetElementsFileName(Put("e.lis", "1 1 10 11 12 13\n"));
  EXPECT_EQ(noMaterials.Read(), 1);
  EXPECT_TRUE(m_Log.Contains("Materials filename not specified!"));
}

TEST_F(TextImporterTest, FailedReadLeavesTheEarlierMeshUnchanged)
{
  ASSERT_EQ(Read(kNodes, "1 10 11 12 13\n", ""), 0);
  ruvoVMEMesh* mesh = m_Importer.GetMesh();
  // Node 99 is not defined, so the read fails on the elements, after a nodes file that is in
  // order.
  EXPECT_EQ(Read(kNodes, "1 10 11 12 99\n", ""), 1);
  // The mesh must be the same object with its one cell, so a caller that holds the pointer sees no
  // half-read data.
  EXPECT_EQ(m_Importer.GetMesh(), mesh);
  ASSERT_EQ(Grid()->GetNumberOfCells(), 1);
  // Reading again replaces the data of the same mesh.
  ASSERT_EQ(Read(kNodes, "1 10 11 12 13\n2 11 12 13 14\n", ""), 0);
  EXPECT_EQ(m_Importer.GetMesh(), mesh);
  EXPECT_EQ(Grid()->GetNumberOfCells(), 2);
}

TEST_F(TextImporterTest, ReadsFilesWithWindowsLineEndsAndWithoutALastLineFeed)
{
  // The last node row ends with the file, and the elements file ends with a blank line of CR LF,
  // which must not count as a short row.
  ASSERT_EQ(Read("1 0 0 0\r\n2 1 0 0\r\n3 0 1 0\r\n4 0 0 1",
                 "MAT_N\tN1\r\n7 1 1 2 3 4\r\n\r\n",
                 "MAT_N\tEx\tNUxy\tDens\r\n1\t100\t0.3\t1.8e-9\r\n"),
            0);
  ASSERT_EQ(Grid()->GetNumberOfPoints(), 4);
  ASSERT_EQ(Grid()->GetNumberOfCells(), 1);
  // This is the very last character of the nodes file, which would be lost if a row needed a line
  // end.
  EXPECT_EQ(Grid()->GetPoint(3)[2], 1.0);
  EXPECT_EQ(Grid()->GetCellData()->GetArray("DENS")->GetTuple1(0), 1.8e-9);
}

TEST_F(TextImporterTest, SeveralElementsFilesMakeOneGridInTheGivenOrder)
{
  using File = ruvoVMEMeshAnsysTextImporter::ElementsFile;
  const std::string materials = "1 100 0.3 1\n2 200 0.3 1\n";
  const std::string tets = Put("e4.lis", "5 1 10 11 12 13\n6 2 11 12 13 14\n");
  // Only five nodes exist, so the wedge uses node 10 twice; connectivity is all that matters here.
  const std::string wedges = Put("e6.lis", "7 2 10 11 12 13 14 10\n");
  m_Importer.SetNodesFileName(Put("nodes.lis", kNodes));
  m_Importer.SetMaterialsFileName(Put("materials.lis", materials));
  // The order has one entry for each cell of the grid, the index of the file that gives the next
  // element. 1, 0, 0 takes the wedge first and then both tetrahedra in the order of their file, so
  // the ids run 7, 5, 6. Each file also states its node count and cell type.
  m_Importer.SetElementsFiles({ File{ tets, 4, VTK_TETRA }, File{ wedges, 6, VTK_WEDGE } },
                              { 1, 0, 0 });
  ASSERT_EQ(m_Importer.Read(), 0) << m_Log.Text();
  vtkUnstructuredGrid* grid = Grid();
  ASSERT_EQ(grid->GetNumberOfCells(), 3);
  const int types[] = { VTK_WEDGE, VTK_TETRA, VTK_TETRA };
  const int ids[] = { 7, 5, 6 };
  // The property follows the element to its new place: 7 and 6 have material 2 with 200, and 5 has
  // material 1 with 100.
  const double ex[] = { 200, 100, 200 };
  vtkIntArray* idArray = vtkIntArray::SafeDownCast(grid->GetCellData()->GetArray("Id"));
  vtkDataArray* exArray = grid->GetCellData()->GetArray("EX");
  ASSERT_NE(idArray, nullptr);
  ASSERT_NE(exArray, nullptr);
  for (vtkIdType c = 0; c < 3; ++c) {
    EXPECT_EQ(grid->GetCellType(c), types[c]);
    EXPECT_EQ(idArray->GetValue(c), ids[c]);
    EXPECT_EQ(exArray->GetComponent(c, 0), ex[c]);
  }
  // The sixth node of the wedge is node 10 again, point 0. The last node of element 6 is 14, point
  // 4.
  EXPECT_EQ(grid->GetCell(0)->GetPointId(5), 0);
  EXPECT_EQ(grid->GetCell(2)->GetPointId(3), 4);

  // Files that do not agree with the order fail and name the file.
  struct Case
  {
    std::vector<unsigned char> order;
    std::string wedgeRows;
    std::string message;
  };
  // The tetrahedra file has two elements, so an order with a single 0 leaves one over, while 1, 1,
  // 0, 0 asks for two wedges where there is one. The third row has five nodes where six were
  // declared, material 3 is not in the table, and index 2 is past the two files given.
  const Case cases[] = {
    { { 1, 0 }, "7 2 10 11 12 13 14 10\n", "holds more than its 1 elements" },
    { { 1, 1, 0, 0 }, "7 2 10 11 12 13 14 10\n", "holds 1 elements, not 2" },
    { { 1, 0, 0 }, "7 2 10 11 12 13 14\n", "line 1: the row holds 5 node columns, not 6" },
    { { 1, 0, 0 }, "7 3 10 11 12 13 14 10\n", "element 7 has material 3" },
    { { 2, 0, 0 }, "7 2 10 11 12 13 14 10\n", "names an elements file not given" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    m_Log.Clear();
    const std::string bad = Put("bad6.lis", c.wedgeRows);
    ruvoVMEMeshAnsysTextImporter importer;
    // The nodes and materials files written above are still in the folder and are used again; only
    // the wedge file changes.
    importer.SetNodesFileName(m_Folder.File("nodes.lis"));
    importer.SetMaterialsFileName(m_Folder.File("materials.lis"));
    importer.SetElementsFiles({ File{ tets, 4, VTK_TETRA }, File{ bad, 6, VTK_WEDGE } }, c.order);
    EXPECT_EQ(importer.Read(), 1);
    EXPECT_TRUE(m_Log.Contains(c.message)) << m_Log.Text();
    // With the order 1, 0, 0 the fault lies in the wedge file, so its path must be in the log. In
    // the first case it lies in the tetrahedra file, and in the last in the order itself.
    if (c.order.size() == 3 && c.order[0] == 1) {
      EXPECT_TRUE(m_Log.Contains(bad)) << m_Log.Text();
    }
  }
}
