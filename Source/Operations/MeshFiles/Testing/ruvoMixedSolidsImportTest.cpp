// Parts that mix solid element kinds, read by the three solver importers.
#include "ruvoAutoPointer.h"
#include "ruvoMeshGridTestSupport.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoOpExporterAbaqusFile.h"
#include "ruvoOpExporterAnsysCDBFile.h"
#include "ruvoOpExporterAnsysInputFile.h"
#include "ruvoOpImporterAbaqusFileTestSupport.h"
#include "ruvoOpImporterAnsysCDBFile.h"
#include "ruvoOpImporterAnsysInputFile.h"
#include "ruvoOpImporterAnsysTestSupport.h"
#include "ruvoTestLog.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMERoot.h"

#include <gtest/gtest.h>

#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkCellValidator.h>
#include <vtkDataArray.h>
#include <vtkIntArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkUnstructuredGrid.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using ruvoMeshGridTest::MakeMesh;
using ruvoMeshGridTest::MeshRecipe;

namespace {

// One cell as read: element id, VTK type, node ids, modulus.
struct CellRecord
{
  int Id;
  int Type;
  std::vector<int> Nodes;
  double EX;
  bool operator==(const CellRecord& o) const
  {
    return Id == o.Id && Type == o.Type && Nodes == o.Nodes && EX == o.EX;
  }
};

std::ostream& operator<<(std::ostream& out, const CellRecord& c)
{
  out << "{id " << c.Id << ", type " << c.Type << ", EX " << c.EX << ", nodes";
  for (int n : c.Nodes) {
    out << ' ' << n;
  }
  return out << '}';
}

// The cells of `grid` in their order.
std::vector<CellRecord> CellsOf(vtkUnstructuredGrid* grid)
{
  std::vector<CellRecord> cells;
  vtkIntArray* nodeIds = vtkIntArray::SafeDownCast(grid->GetPointData()->GetArray("Id"));
  vtkIntArray* ids = vtkIntArray::SafeDownCast(grid->GetCellData()->GetArray("Id"));
  vtkDataArray* ex = grid->GetCellData()->GetArray("EX");
  if (!nodeIds || !ids) {
    return cells;
  }
  for (vtkIdType c = 0; c < grid->GetNumberOfCells(); ++c) {
    CellRecord record{
      ids->GetValue(c), grid->GetCellType(c), {}, ex ? ex->GetComponent(c, 0) : -1
    };
    vtkIdType n = 0;
    const vtkIdType* points = nullptr;
    grid->GetCellPoints(c, n, points);
    for (vtkIdType k = 0; k < n; ++k) {
      record.Nodes.push_back(nodeIds->GetValue(points[k]));
    }
    cells.push_back(record);
  }
  return cells;
}

// Coordinates by node id.
std::map<int, std::array<double, 3>> NodesOf(vtkUnstructuredGrid* grid)
{
  std::map<int, std::array<double, 3>> nodes;
  vtkIntArray* nodeIds = vtkIntArray::SafeDownCast(grid->GetPointData()->GetArray("Id"));
  for (vtkIdType p = 0; nodeIds && p < grid->GetNumberOfPoints(); ++p) {
    double x[3];
    grid->GetPoint(p, x);
    nodes[nodeIds->GetValue(p)] = { x[0], x[1], x[2] };
  }
  return nodes;
}

// Element ids of the cells VTK finds invalid (inverted, faces turned
// inwards, ...).
std::vector<int> InvalidCells(vtkUnstructuredGrid* grid)
{
  vtkNew<vtkCellValidator> validator;
  validator->SetInputData(grid);
  validator->Update();
  vtkDataArray* state = validator->GetOutput()->GetCellData()->GetArray("ValidityState");
  vtkIntArray* ids = vtkIntArray::SafeDownCast(grid->GetCellData()->GetArray("Id"));
  std::vector<int> invalid;
  for (vtkIdType c = 0; state && ids && c < grid->GetNumberOfCells(); ++c) {
    if (state->GetComponent(c, 0) != 0) {
      invalid.push_back(ids->GetValue(c));
    }
  }
  return invalid;
}

std::vector<int> Range(int first, int last)
{
  std::vector<int> values;
  for (int v = first; v <= last; ++v) {
    values.push_back(v);
  }
  return values;
}

// A tetrahedron, a hexahedron, a 10-node tetrahedron and a wedge, each on
// nodes of its own, element ids out of order, one modulus each.
MeshRecipe MixedMesh()
{
  MeshRecipe recipe;
  const std::array<double, 3> tet[4] = { { 2, 0, 0 }, { 3, 0, 0 }, { 2, 1, 0 }, { 2, 0, 1 } };
  for (const auto& p : tet) {
    recipe.Points.push_back(p);
  }
  const double cube[8][3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 },
                              { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } };
  for (const auto& p : cube) {
    recipe.Points.push_back({ p[0], p[1], p[2] });
  }
  static const int edges[6][2] = { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 0, 3 }, { 1, 3 }, { 2, 3 } };
  for (const auto& p : tet) {
    recipe.Points.push_back({ p[0] + 4, p[1], p[2] });
  }
  for (const auto& e : edges) {
    recipe.Points.push_back({ (tet[e[0]][0] + tet[e[1]][0]) / 2 + 4,
                              (tet[e[0]][1] + tet[e[1]][1]) / 2,
                              (tet[e[0]][2] + tet[e[1]][2]) / 2 });
  }
  const double wedge[6][3] = { { 8, 0, 0 }, { 8, 1, 0 }, { 9, 0, 0 },
                               { 8, 0, 1 }, { 8, 1, 1 }, { 9, 0, 1 } };
  for (const auto& p : wedge) {
    recipe.Points.push_back({ p[0], p[1], p[2] });
  }
  auto cell = [](int first, int count) {
    std::vector<vtkIdType> ids;
    for (int k = 0; k < count; ++k) {
      ids.push_back(first + k);
    }
    return ids;
  };
  recipe.Cells = { cell(0, 4), cell(4, 8), cell(12, 10), cell(22, 6) };
  for (const auto& c : recipe.Cells) {
    recipe.CellTypes.push_back(ruvoMeshGridTest::CellTypeOf(c.size()));
  }
  recipe.NodeIds = Range(101, 128);
  recipe.ElementIds = { 40, 10, 30, 20 };
  recipe.EX = { 1100, 1200, 1300, 1400 };
  recipe.NUXY = { 0.3, 0.3, 0.3, 0.3 };
  recipe.DENS = { 1, 1, 1, 1 };
  return recipe;
}

} // namespace

TEST(MixedSolidsImport, WritersOutputOfAMixedMeshReadsBackCellByCell)
{
  ruvoMeshTest::ModeScope mode(true, false);
  const MeshRecipe recipe = MixedMesh();
  ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(recipe);
  vtkUnstructuredGrid* original = mesh->GetUnstructuredGridData();
  ASSERT_NE(nullptr, original);
  std::vector<CellRecord> expected = CellsOf(original);
  ASSERT_EQ(4u, expected.size());
  ASSERT_EQ(std::vector<int>(), InvalidCells(original));
  const auto nodes = NodesOf(original);

  struct Format
  {
    const char* name;
    const char* file;
  };
  for (const Format& format : { Format{ "cdb", "out.cdb" },
                                Format{ "ansys input", "out.inp" },
                                Format{ "abaqus", "out_abq.inp" } }) {
    SCOPED_TRACE(format.name);
    ruvoMeshTest::TempFolder folder;
    const std::string path = folder.File(format.file);
    const std::string kind = format.name;
    ruvoTestLog log;
    const auto write = [&](auto& writer) {
      writer.SetTestMode(true);
      writer.SetInput(mesh);
      writer.SetFileName(path.c_str());
      writer.SetElasticityGap(0);
      writer.SetBackCalculation(0);
      return writer.Write();
    };
    if (kind == "abaqus") {
      ruvoOpExporterAbaqusFile writer("op export Abaqus inp");
      ASSERT_EQ(0, write(writer)) << log.Text();
    } else if (kind == "cdb") {
      ruvoOpExporterAnsysCDBFile writer("op export Ansys CDB");
      ASSERT_EQ(0, write(writer)) << log.Text();
    } else {
      ruvoOpExporterAnsysInputFile writer("op export Ansys inp");
      ASSERT_EQ(0, write(writer)) << log.Text();
    }

    ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
    if (kind == "abaqus") {
      ASSERT_EQ(0, ruvoAbaqusTest::ImportAbaqus(path, folder.Path(), root)) << log.Text();
    } else {
      std::unique_ptr<ruvoOpImporterAnsysCommon> reader;
      if (kind == "cdb") {
        reader = std::make_unique<ruvoOpImporterAnsysCDBFile>("MeshImporter");
      } else {
        reader = std::make_unique<ruvoOpImporterAnsysInputFile>("MeshImporter");
      }
      ASSERT_EQ(0, ruvoAnsysTest::ImportAnsys(reader.get(), path, folder.Path(), root))
        << log.Text();
    }
    ASSERT_EQ(1, root->GetNumberOfChildren());
    ruvoVMEMesh* back = ruvoVMEMesh::SafeDownCast(root->GetChild(0));
    ASSERT_NE(nullptr, back);
    vtkUnstructuredGrid* grid = back->GetUnstructuredGridData();
    ASSERT_NE(nullptr, grid);
    // Cells may come back sorted by id; each comes back whole.
    std::map<int, CellRecord> want, got;
    for (const CellRecord& c : expected) {
      want.emplace(c.Id, c);
    }
    for (const CellRecord& c : CellsOf(grid)) {
      got.emplace(c.Id, c);
    }
    EXPECT_EQ(want, got);
    EXPECT_EQ(nodes, NodesOf(grid));
    EXPECT_EQ(std::vector<int>(), InvalidCells(grid));
  }
}

TEST(MixedSolidsImport, CdbComponentOfSolid185And187KeepsFileOrder)
{
  ruvoMeshTest::TempFolder folder;
  ruvoOpImporterAnsysCDBFile reader("MeshImporter");
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  ruvoTestLog log;
  ASSERT_EQ(
    0,
    ruvoAnsysTest::ImportAnsys(
      &reader, ruvoMeshTest::TestDataDir() + "/Ansys/mixed_solids.cdb", folder.Path(), root))
    << log.Text();
  ASSERT_EQ(1, root->GetNumberOfChildren());
  ruvoVMEMesh* mesh = ruvoVMEMesh::SafeDownCast(root->GetChild(0));
  ASSERT_NE(nullptr, mesh);
  EXPECT_STREQ("mixed_solids-BONE", mesh->GetName());
  // Element 4 lies outside the component; the brick with K = L and O = P
  // comes back as the wedge it stands for, its triangles turned for VTK.
  const std::vector<CellRecord> expected = {
    { 3, VTK_QUADRATIC_TETRA, Range(9, 18), 2500 },
    { 1, VTK_HEXAHEDRON, Range(1, 8), 17000 },
    { 5, VTK_WEDGE, { 19, 21, 20, 22, 24, 23 }, 17000 },
  };
  EXPECT_EQ(expected, CellsOf(mesh->GetUnstructuredGridData()));
}

TEST(MixedSolidsImport, InputFilesMixingKindsInOnePartKeepIdsMaterialsAndOrder)
{
  // Nodes 1-8 a unit cube, 9-18 a 10-node tetrahedron beside it.
  const std::string ansysNodes =
    "N,1,0,0,0\nN,2,1,0,0\nN,3,1,1,0\nN,4,0,1,0\nN,5,0,0,1\nN,6,1,0,1\nN,7,1,1,1\nN,8,0,1,1\n"
    "N,9,2,0,0\nN,10,3,0,0\nN,11,2,1,0\nN,12,2,0,1\nN,13,2.5,0,0\nN,14,2.5,0.5,0\n"
    "N,15,2,0.5,0\nN,16,2,0,0.5\nN,17,2.5,0,0.5\nN,18,2,0.5,0.5\n";
  std::string abaqusNodes = "*Node\n";
  for (const std::string& line : ruvoMeshGridTest::Lines(ansysNodes)) {
    abaqusNodes += line.substr(2) + "\n";
  }
  struct Case
  {
    const char* name;
    const char* file;
    std::string text;
    std::vector<CellRecord> cells;
  };
  const Case cases[] = {
    { "ansys input",
      "mixed.inp",
      ansysNodes + "MP,EX,1,100\nMP,EX,2,200\nET,1,185\nET,2,187\n"
                   "TYPE,1\nMAT,1\nEN,7,1,2,3,4,5,6,7,8\n"
                   "TYPE,2\nMAT,2\nEN,3,9,10,11,12,13,14,15,16\nEMORE,17,18\n"
                   "TYPE,1\nMAT,2\nEN,5,1,2,3,3,5,6,7,7\n"
                   "EN,2,9,10,11,11,12,12,12,12\n",
      { { 7, VTK_HEXAHEDRON, Range(1, 8), 100 },
        { 3, VTK_QUADRATIC_TETRA, Range(9, 18), 200 },
        { 5, VTK_WEDGE, { 1, 3, 2, 5, 7, 6 }, 200 },
        { 2, VTK_TETRA, { 9, 10, 11, 12 }, 200 } } },
    { "abaqus",
      "mixed_abq.inp",
      abaqusNodes + "*Element, type=C3D8R, elset=CUBE\n7,1,2,3,4,5,6,7,8\n"
                    "*Element, type=C3D10, elset=TETS\n3,9,10,11,12,13,14,15,16,17,18\n"
                    "*Element, type=C3D6, elset=CUBE\n5,1,2,3,5,6,7\n"
                    "*Element, type=C3D4H, elset=TETS\n2,9,10,11,12\n"
                    "*Solid section, elset=CUBE, material=SOFT\n"
                    "*Solid section, elset=TETS, material=HARD\n"
                    "*Material, name=SOFT\n*Elastic\n100., 0.3\n"
                    "*Material, name=HARD\n*Elastic\n200., 0.3\n",
      // The wedge's triangles run the other way round in VTK.
      { { 7, VTK_HEXAHEDRON, Range(1, 8), 100 },
        { 3, VTK_QUADRATIC_TETRA, Range(9, 18), 200 },
        { 5, VTK_WEDGE, { 1, 3, 2, 5, 7, 6 }, 100 },
        { 2, VTK_TETRA, { 9, 10, 11, 12 }, 200 } } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ruvoMeshTest::TempFolder folder;
    const std::string path = folder.File(c.file);
    ASSERT_TRUE(ruvoMeshTest::WriteText(path, c.text));
    ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
    ruvoTestLog log;
    if (std::string(c.name) == "abaqus") {
      ASSERT_EQ(0, ruvoAbaqusTest::ImportAbaqus(path, folder.Path(), root)) << log.Text();
    } else {
      ruvoOpImporterAnsysInputFile reader("MeshImporter");
      ASSERT_EQ(0, ruvoAnsysTest::ImportAnsys(&reader, path, folder.Path(), root)) << log.Text();
    }
    ASSERT_EQ(1, root->GetNumberOfChildren());
    ruvoVMEMesh* mesh = ruvoVMEMesh::SafeDownCast(root->GetChild(0));
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(c.cells, CellsOf(mesh->GetUnstructuredGridData()));
    // The cache folder is gone.
    EXPECT_TRUE(!std::filesystem::exists(folder.Path() + "/Data") ||
                std::filesystem::is_empty(folder.Path() + "/Data"));
  }
}

TEST(MixedSolidsImport, RealArchiveMixingSolidsGivesEveryKind)
{
  const std::string path = ruvoMeshTest::AnsysArchivesDir() + "/all_solid_cells.cdb";
  ruvoMeshTest::TempFolder folder;
  ruvoOpImporterAnsysCDBFile reader("MeshImporter");
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  ruvoTestLog log;
  ASSERT_EQ(0, ruvoAnsysTest::ImportAnsys(&reader, path, folder.Path(), root)) << log.Text();
  std::map<int, int> types;
  int cells = 0;
  for (int i = 0; i < root->GetNumberOfChildren(); ++i) {
    vtkUnstructuredGrid* grid =
      ruvoVMEMesh::SafeDownCast(root->GetChild(i))->GetUnstructuredGridData();
    // The collapsed bricks keep the orientation of the brick; only the
    // pyramid, left a brick (element 4643), has a face VTK calls invalid.
    EXPECT_EQ(std::vector<int>{ 4643 }, InvalidCells(grid));
    cells += static_cast<int>(grid->GetNumberOfCells());
    for (vtkIdType c = 0; c < grid->GetNumberOfCells(); ++c) {
      ++types[grid->GetCellType(c)];
    }
  }
  EXPECT_EQ(reader.GetNumberOfElements(), cells);
  // A 10-node tetrahedron, a 20-node brick and 20-node bricks with the
  // repeated nodes of a prism (a wedge) and of a pyramid (left a brick).
  const std::map<int, int> expected = {
    { VTK_QUADRATIC_TETRA, 1 },
    { VTK_QUADRATIC_HEXAHEDRON, 2 },
    { VTK_QUADRATIC_WEDGE, 1 },
  };
  EXPECT_EQ(expected, types);
}

TEST(MixedSolidsImport, AnsysBricksWithRepeatedNodesComeBackAsTheCellsTheyStandFor)
{
  struct Case
  {
    std::vector<int> brick;
    int type;
    std::vector<int> cell;
  };
  // The 20-node forms of a wedge, a pyramid and a tetrahedron (S at the
  // apex, as archives give it). A linear wedge's triangles run the other
  // way round in VTK; VTK turns the quadratic wedge as a brick is turned.
  const std::vector<int> wedge20 = { 1, 2, 3,  3,  4, 5,  6,  6,  7,  8,
                                     3, 9, 10, 11, 6, 12, 13, 14, 15, 15 };
  const std::vector<int> pyramid20 = { 1, 2, 3, 4, 5, 5, 5,  5,  6,  7,
                                       8, 9, 5, 5, 5, 5, 10, 11, 12, 13 };
  const std::vector<int> tetra20 = {
    1, 2, 3, 3, 5, 5, 5, 5, 6, 7, 5, 8, 5, 5, 5, 5, 9, 10, 11, 11
  };
  const Case cases[] = {
    { Range(1, 8), VTK_HEXAHEDRON, Range(1, 8) },
    { { 1, 2, 3, 3, 5, 6, 7, 7 }, VTK_WEDGE, { 1, 3, 2, 5, 7, 6 } },
    // A pyramid stays a brick: the mapping integrates bricks, not pyramids.
    { { 1, 2, 3, 4, 5, 5, 5, 5 }, VTK_HEXAHEDRON, { 1, 2, 3, 4, 5, 5, 5, 5 } },
    { { 1, 2, 3, 3, 5, 5, 5, 5 }, VTK_TETRA, { 1, 2, 3, 5 } },
    // Other repeats are no form of a solid: the brick stays as written.
    { { 1, 2, 3, 3, 5, 6, 7, 8 }, VTK_HEXAHEDRON, { 1, 2, 3, 3, 5, 6, 7, 8 } },
    { { 1, 1, 3, 3, 5, 5, 5, 5 }, VTK_HEXAHEDRON, { 1, 1, 3, 3, 5, 5, 5, 5 } },
    { Range(1, 20), VTK_QUADRATIC_HEXAHEDRON, Range(1, 20) },
    { wedge20, VTK_QUADRATIC_WEDGE, Range(1, 15) },
    { pyramid20, VTK_QUADRATIC_HEXAHEDRON, pyramid20 },
    { tetra20, VTK_QUADRATIC_TETRA, { 1, 2, 3, 5, 6, 7, 8, 9, 10, 11 } },
  };
  std::string text = "ET,1,185\nET,2,186\n";
  for (int n = 1; n <= 20; ++n) {
    text += "N," + std::to_string(n) + "," + std::to_string(n) + ",0,0\n";
  }
  std::vector<CellRecord> expected;
  int id = 0;
  for (const Case& c : cases) {
    ++id;
    text += c.brick.size() == 8 ? "TYPE,1\n" : "TYPE,2\n";
    for (size_t k = 0; k < c.brick.size(); ++k) {
      text += k == 0 ? "EN," + std::to_string(id) : k % 8 == 0 ? "\nEMORE" : "";
      text += "," + std::to_string(c.brick[k]);
    }
    text += "\n";
    expected.push_back({ id, c.type, c.cell, -1 });
  }
  ruvoMeshTest::TempFolder folder;
  const std::string path = folder.File("bricks.inp");
  ASSERT_TRUE(ruvoMeshTest::WriteText(path, text));
  ruvoOpImporterAnsysInputFile reader("MeshImporter");
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  ruvoTestLog log;
  ASSERT_EQ(0, ruvoAnsysTest::ImportAnsys(&reader, path, folder.Path(), root)) << log.Text();
  ASSERT_EQ(1, root->GetNumberOfChildren());
  ruvoVMEMesh* mesh = ruvoVMEMesh::SafeDownCast(root->GetChild(0));
  ASSERT_NE(nullptr, mesh);
  EXPECT_EQ(expected, CellsOf(mesh->GetUnstructuredGridData()));
}
