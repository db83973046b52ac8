// Parts that mix solid element kinds, read by the three solver importers.
#include "ruvoAutoPointer.h"
#include "ruvoMeshGridTestSupport.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoOpExporterAbaqusFile.h"
#include "ruvoOpExporterAnsysCDBFile.h"
#include "ruvoOpExporterAnsysInputFile.h"
#include "ruvoOpExporterMesh.h"
#include "ruvoOpExporterVTK.h"
#include "ruvoOpImporterAbaqusFileTestSupport.h"
#include "ruvoOpImporterAnsysCDBFile.h"
#include "ruvoOpImporterAnsysInputFile.h"
#include "ruvoOpImporterAnsysTestSupport.h"
#include "ruvoOpImporterMesh.h"
#include "ruvoOpImporterVTK.h"
#include "ruvoTestLog.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMERoot.h"
#include "ruvoWriterTestSupport.h"

#include <gtest/gtest.h>

#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkCellValidator.h>
#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkIntArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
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

// Writes `mesh` to `path` with a solver file writer (no gap, no back
// calculation); 0 on success.
template <class Writer>
int WriteSolverFile(Writer& writer, ruvoVMEMesh* mesh, const std::string& path)
{
  writer.SetTestMode(true);
  writer.SetInput(mesh);
  writer.SetFileName(path.c_str());
  writer.SetElasticityGap(0);
  writer.SetBackCalculation(0);
  return writer.Write();
}

// The reader of an Ansys archive (cdb) or input file.
std::unique_ptr<ruvoOpImporterAnsysCommon> AnsysReader(bool cdb)
{
  if (cdb) {
    return std::make_unique<ruvoOpImporterAnsysCDBFile>("MeshImporter");
  }
  return std::make_unique<ruvoOpImporterAnsysInputFile>("MeshImporter");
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
    if (kind == "abaqus") {
      ruvoOpExporterAbaqusFile writer("op export Abaqus inp");
      ASSERT_EQ(0, WriteSolverFile(writer, mesh, path)) << log.Text();
    } else if (kind == "cdb") {
      ruvoOpExporterAnsysCDBFile writer("op export Ansys CDB");
      ASSERT_EQ(0, WriteSolverFile(writer, mesh, path)) << log.Text();
    } else {
      ruvoOpExporterAnsysInputFile writer("op export Ansys inp");
      ASSERT_EQ(0, WriteSolverFile(writer, mesh, path)) << log.Text();
    }

    ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
    if (kind == "abaqus") {
      ASSERT_EQ(0, ruvoAbaqusTest::ImportAbaqus(path, folder.Path(), root)) << log.Text();
    } else {
      const std::unique_ptr<ruvoOpImporterAnsysCommon> reader = AnsysReader(kind == "cdb");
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
    // The collapsed bricks keep the orientation of the brick: every cell is
    // right-handed. VTK's validator calls the pyramid left a brick (element
    // 4643) invalid, and the quadratic wedge (4488) too: it judges that
    // cell's faces as if its triangles ran the other way round from the
    // linear wedge's, which its own shape functions do not.
    EXPECT_EQ((std::vector<int>{ 4488, 4643 }), InvalidCells(grid));
    const auto at = NodesOf(grid);
    cells += static_cast<int>(grid->GetNumberOfCells());
    for (const CellRecord& c : CellsOf(grid)) {
      ++types[c.Type];
      std::vector<ruvoMeshGridTest::Point> corners;
      for (int id : c.Nodes) {
        corners.push_back(at.at(id));
      }
      EXPECT_GT(ruvoMeshGridTest::CellVolume(c.Type, corners), 0.0) << c;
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
  // apex, as archives give it). A wedge's triangles run the other way round
  // in VTK, the linear and the quadratic one's alike.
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
    { wedge20, VTK_QUADRATIC_WEDGE, { 1, 3, 2, 4, 6, 5, 9, 8, 7, 12, 11, 10, 13, 15, 14 } },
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

namespace {

using ruvoMeshGridTest::CellVolume;
using ruvoMeshGridTest::MidsideOffset;
using ruvoMeshGridTest::Point;

// The mesh formats with a writer and a reader each.
enum class Format
{
  Cdb,
  AnsysInput,
  Abaqus,
  Vtk,
  Text
};

const char* FormatName(Format f)
{
  switch (f) {
    case Format::Cdb:
      return "cdb";
    case Format::AnsysInput:
      return "ansys input";
    case Format::Abaqus:
      return "abaqus";
    case Format::Vtk:
      return "vtk";
    default:
      return "text";
  }
}

// Writes `mesh` as `format` under `base` (the text pair: base_NODES.txt,
// base_ELEMENTS.txt, base_MATERIALS.txt); 0 on success.
int WriteAs(Format format, ruvoVMEMesh* mesh, const std::string& base)
{
  ruvoMeshTest::ModeScope mode(true, false);
  switch (format) {
    case Format::Cdb: {
      ruvoOpExporterAnsysCDBFile writer("op export Ansys CDB");
      return WriteSolverFile(writer, mesh, base + ".cdb");
    }
    case Format::AnsysInput: {
      ruvoOpExporterAnsysInputFile writer("op export Ansys inp");
      return WriteSolverFile(writer, mesh, base + ".inp");
    }
    case Format::Abaqus: {
      ruvoOpExporterAbaqusFile writer("op export Abaqus inp");
      return WriteSolverFile(writer, mesh, base + ".inp");
    }
    case Format::Vtk: {
      ruvoOpExporterVTK writer;
      writer.SetTestMode(true);
      writer.SetInput(mesh);
      writer.SetFileName((base + ".vtk").c_str());
      return writer.Export();
    }
    default: {
      ruvoOpExporterMesh writer("mesh exporter");
      writer.SetTestMode(true);
      writer.SetInput(mesh);
      writer.SetFileNodes((base + "_NODES.txt").c_str());
      writer.SetFileElements((base + "_ELEMENTS.txt").c_str());
      writer.SetFileMaterials((base + "_MATERIALS.txt").c_str());
      writer.SetElasticityGap(0);
      writer.SetBackCalculation(0);
      return writer.Write();
    }
  }
}

// Reads the file `WriteAs` wrote under `base` with the format's reader;
// the first mesh's grid (null when none was read).
vtkSmartPointer<vtkUnstructuredGrid> ReadAs(Format format,
                                            const std::string& base,
                                            const std::string& folder)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  vtkSmartPointer<vtkUnstructuredGrid> grid;
  auto take = [&grid](ruvoVMEMesh* mesh) {
    if (mesh && mesh->GetUnstructuredGridData()) {
      grid = mesh->GetUnstructuredGridData();
    }
  };
  switch (format) {
    case Format::Cdb:
    case Format::AnsysInput: {
      const std::unique_ptr<ruvoOpImporterAnsysCommon> reader = AnsysReader(format == Format::Cdb);
      const std::string path = base + (format == Format::Cdb ? ".cdb" : ".inp");
      if (ruvoAnsysTest::ImportAnsys(reader.get(), path, folder, root) == 0 &&
          root->GetNumberOfChildren() > 0) {
        take(ruvoVMEMesh::SafeDownCast(root->GetChild(0)));
      }
      break;
    }
    case Format::Abaqus:
      if (ruvoAbaqusTest::ImportAbaqus(base + ".inp", folder, root) == 0 &&
          root->GetNumberOfChildren() > 0) {
        take(ruvoVMEMesh::SafeDownCast(root->GetChild(0)));
      }
      break;
    case Format::Vtk: {
      ruvoOpImporterVTK reader;
      reader.SetTestMode(true);
      reader.SetInput(root);
      reader.SetFileName((base + ".vtk").c_str());
      if (reader.Import() == 0 && reader.GetOutput()) {
        take(ruvoVMEMesh::SafeDownCast(reader.GetOutput()));
        reader.GetOutput()->ReparentTo(nullptr);
      }
      break;
    }
    default: {
      ruvoOpImporterMesh reader("mesh importer");
      reader.SetTestMode(true);
      reader.SetInput(root);
      reader.SetNodesFileName((base + "_NODES.txt").c_str());
      reader.SetElementsFileName((base + "_ELEMENTS.txt").c_str());
      reader.SetMaterialsFileName((base + "_MATERIALS.txt").c_str());
      testing::internal::CaptureStdout();
      if (reader.Import() == 0) {
        take(ruvoVMEMesh::SafeDownCast(reader.GetOutput()));
      }
      testing::internal::GetCapturedStdout();
      break;
    }
  }
  return grid;
}

// The numbers of a line, with commas and blanks between them.
std::vector<long long> Numbers(const std::string& line)
{
  std::vector<long long> numbers;
  std::string text = line;
  std::replace(text.begin(), text.end(), ',', ' ');
  std::istringstream in(text);
  long long v = 0;
  while (in >> v) {
    numbers.push_back(v);
  }
  return numbers;
}

// The node numbers of each element of a written solver file, as the file
// lists them: EBLOCK records (cdb), EN and EMORE commands (Ansys input) or
// *Element data lines (Abaqus).
std::vector<std::vector<int>> WrittenElements(Format format, const std::string& text)
{
  std::vector<std::vector<int>> elements;
  const std::vector<std::string> lines = ruvoMeshGridTest::Lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (format == Format::Cdb && line.rfind("(19i", 0) == 0) {
      for (std::size_t k = i + 1; k < lines.size(); ++k) {
        const std::vector<long long> v = Numbers(lines[k]);
        if (v.size() < 11) {
          break;
        }
        std::vector<int> nodes(v.begin() + 11, v.end());
        if (v[8] > 8) {
          const std::vector<long long> more = Numbers(lines[++k]);
          nodes.insert(nodes.end(), more.begin(), more.end());
        }
        elements.push_back(nodes);
      }
    } else if (format == Format::AnsysInput && line.rfind("EN,", 0) == 0) {
      const std::vector<long long> v = Numbers(line.substr(3));
      elements.emplace_back(v.begin() + 1, v.end());
    } else if (format == Format::AnsysInput && line.rfind("EMORE,", 0) == 0) {
      const std::vector<long long> v = Numbers(line.substr(6));
      elements.back().insert(elements.back().end(), v.begin(), v.end());
    } else if (format == Format::Abaqus && line.rfind("*Element, type=C3D", 0) == 0) {
      const std::size_t nodes = std::stoul(line.substr(18));
      std::vector<int> element;
      for (std::size_t k = i + 1; k < lines.size() && lines[k][0] != '*'; ++k) {
        const std::vector<long long> v = Numbers(lines[k]);
        element.insert(element.end(), v.begin() + (element.empty() ? 1 : 0), v.end());
        if (element.size() == nodes) {
          elements.push_back(element);
          element.clear();
        }
      }
    }
  }
  return elements;
}

// Signed volume of a written element in its format's own order: an Ansys
// element of 8 or 20 nodes is a brick (its first eight, repeated for the
// collapsed forms), of 4 or 10 a tetrahedron; an Abaqus wedge's triangles
// turn as a brick's faces do; every other order is VTK's.
double WrittenVolume(Format format, const std::vector<Point>& p)
{
  const bool ansys = format == Format::Cdb || format == Format::AnsysInput;
  if (ansys && (p.size() == 8 || p.size() == 20)) {
    return ruvoMeshGridTest::BrickVolume(p.data());
  }
  if (format == Format::Abaqus && (p.size() == 6 || p.size() == 15)) {
    const Point b[8] = { p[0], p[1], p[2], p[2], p[3], p[4], p[5], p[5] };
    return ruvoMeshGridTest::BrickVolume(b);
  }
  return CellVolume(ruvoMeshGridTest::CellTypeOf(p.size()), p);
}

// The cell an Ansys reader gives back for the cell of VTK type `type` on
// nodes `nodes`: pyramids stay the bricks they are written as.
std::pair<int, std::vector<int>> AnsysCellOf(int type, const std::vector<int>& n)
{
  if (type == VTK_PYRAMID) {
    return { VTK_HEXAHEDRON, { n[0], n[1], n[2], n[3], n[4], n[4], n[4], n[4] } };
  }
  if (type == VTK_QUADRATIC_PYRAMID) {
    const int order[20] = { 0, 1, 2, 3, 4, 4, 4, 4, 5, 6, 7, 8, 4, 4, 4, 4, 9, 10, 11, 12 };
    std::vector<int> brick;
    for (int k : order) {
      brick.push_back(n[static_cast<std::size_t>(k)]);
    }
    return { VTK_QUADRATIC_HEXAHEDRON, brick };
  }
  return { type, n };
}

// Points of the nodes `nodes` (by id) of `grid`.
std::vector<Point> PointsOf(const std::map<int, Point>& at, const std::vector<int>& nodes)
{
  std::vector<Point> points;
  for (int id : nodes) {
    const auto found = at.find(id);
    points.push_back(found != at.end() ? found->second : Point{ 0, 0, 0 });
  }
  return points;
}

// Runs CalculiX on the Abaqus file `path` (every node held) and returns its
// log, or nothing when CalculiX is not installed.
std::string CalculixLog(const std::string& folder, const std::string& path, int nodes)
{
  if (!ruvoWriterTest::HaveProgram("ccx")) {
    return std::string();
  }
  {
    std::ofstream out(path, std::ios::app);
    out << "*Nset, nset=ALLN\n";
    for (int n = 11; n < 11 + nodes; ++n) {
      out << n << "\n";
    }
    out << "*Boundary\nALLN, 1, 3\n*Step\n*Static\n*End step\n";
  }
  const std::string job = std::filesystem::path(path).stem().string();
  ruvoWriterTest::Run("cd " + folder + " && OMP_NUM_THREADS=1 ccx -i " + job + " > ccx.log 2>&1");
  return ruvoMeshTest::ReadText(folder + "/ccx.log");
}

} // namespace

// Every solid kind, written by every writer and read back by its reader:
// each written cell is right-handed in its format's own order, with the
// cell's corners and its midside nodes at the middles of their edges; each
// cell read back is the cell written, right-handed in VTK's order.
TEST(MixedSolidsImport, EveryCellKindKeepsItsOrientationThroughEveryWriterAndReader)
{
  const int kinds[] = { VTK_TETRA,           VTK_HEXAHEDRON,           VTK_WEDGE,
                        VTK_PYRAMID,         VTK_QUADRATIC_TETRA,      VTK_QUADRATIC_HEXAHEDRON,
                        VTK_QUADRATIC_WEDGE, VTK_QUADRATIC_PYRAMID };
  const Format formats[] = {
    Format::Cdb, Format::AnsysInput, Format::Abaqus, Format::Vtk, Format::Text
  };
  for (const Format format : formats) {
    for (const int kind : kinds) {
      const MeshRecipe recipe = ruvoMeshGridTest::RightHandedCell(kind);
      const std::size_t nodes = recipe.Points.size();
      // The Abaqus writer has no 13-node pyramid, the generic text files
      // no pyramid or 15-node wedge.
      if ((format == Format::Abaqus && nodes == 13) ||
          (format == Format::Text && (nodes == 5 || nodes == 13 || nodes == 15))) {
        continue;
      }
      SCOPED_TRACE(std::string(FormatName(format)) + ", VTK cell type " + std::to_string(kind));
      ruvoMeshTest::TempFolder folder;
      const std::string base = folder.File(format == Format::Abaqus ? "cell_abq" : "cell");
      ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(recipe);
      const CellRecord source = CellsOf(mesh->GetUnstructuredGridData()).at(0);
      const auto at = NodesOf(mesh->GetUnstructuredGridData());
      ASSERT_GT(CellVolume(kind, PointsOf(at, source.Nodes)), 0.0);
      ruvoTestLog log;
      ASSERT_EQ(0, WriteAs(format, mesh, base)) << log.Text();

      if (format == Format::Cdb || format == Format::AnsysInput || format == Format::Abaqus) {
        const std::string path = base + (format == Format::Cdb ? ".cdb" : ".inp");
        const auto written = WrittenElements(format, ruvoMeshTest::ReadText(path));
        ASSERT_EQ(1u, written.size());
        const std::vector<Point> p = PointsOf(at, written[0]);
        EXPECT_GT(WrittenVolume(format, p), 0.0);
        EXPECT_EQ(0.0, MidsideOffset(p));
        EXPECT_EQ(std::set<int>(source.Nodes.begin(), source.Nodes.end()),
                  std::set<int>(written[0].begin(), written[0].end()));
        if (format == Format::Abaqus && nodes != 5) {
          const std::string calculix = CalculixLog(folder.Path(), path, static_cast<int>(nodes));
          EXPECT_EQ(std::string::npos, calculix.find("*ERROR")) << calculix;
        }
      }

      // The Abaqus reader takes no pyramid.
      if (format == Format::Abaqus && nodes == 5) {
        continue;
      }
      const auto grid = ReadAs(format, base, folder.Path());
      ASSERT_NE(nullptr, grid) << log.Text();
      const std::vector<CellRecord> back = CellsOf(grid);
      ASSERT_EQ(1u, back.size());
      const bool ansys = format == Format::Cdb || format == Format::AnsysInput;
      const auto expected =
        ansys ? AnsysCellOf(kind, source.Nodes) : std::make_pair(kind, source.Nodes);
      EXPECT_EQ(expected.first, back[0].Type);
      EXPECT_EQ(expected.second, back[0].Nodes);
      const std::vector<Point> p = PointsOf(NodesOf(grid), back[0].Nodes);
      EXPECT_GT(CellVolume(back[0].Type, p), 0.0);
      EXPECT_EQ(0.0, MidsideOffset(p));
    }
  }
}

// A right-handed 15-node wedge crosses between Abaqus (C3D15, checked by
// CalculiX where it is installed) and Ansys (the SOLID186 prism) and stays
// right-handed in the file it ends in.
TEST(MixedSolidsImport, QuadraticWedgeStaysRightHandedBetweenAbaqusAndAnsys)
{
  const MeshRecipe recipe = ruvoMeshGridTest::RightHandedCell(VTK_QUADRATIC_WEDGE);
  std::map<int, Point> at;
  for (std::size_t p = 0; p < recipe.Points.size(); ++p) {
    at[recipe.NodeIds[p]] = recipe.Points[p];
  }
  std::string nodes;
  for (const auto& node : at) {
    std::ostringstream line;
    line.precision(17);
    line << node.first << ", " << node.second[0] << ", " << node.second[1] << ", "
         << node.second[2] << "\n";
    nodes += line.str();
  }
  // The wedge of RightHandedCell in Abaqus's order (VTK's triangles turned)
  // and as the SOLID186 prism I J K K M N O O.
  const std::vector<int> c3d15 = { 11, 13, 12, 14, 16, 15, 19, 18, 17, 22, 21, 20, 23, 25, 24 };
  const std::vector<int> prism = { 11, 13, 12, 12, 14, 16, 15, 15, 19, 18, 12, 17,
                                   22, 21, 15, 20, 23, 25, 24, 24 };
  ASSERT_GT(WrittenVolume(Format::Abaqus, PointsOf(at, c3d15)), 0.0);
  ASSERT_GT(WrittenVolume(Format::Cdb, PointsOf(at, prism)), 0.0);
  ASSERT_EQ(0.0, MidsideOffset(PointsOf(at, prism)));

  struct Case
  {
    const char* name;
    Format from;
    std::string text;
    Format to;
  };
  std::string element = "5";
  for (int n : c3d15) {
    element += ", " + std::to_string(n);
  }
  std::string en = "EN,5";
  for (std::size_t k = 0; k < prism.size(); ++k) {
    en += (k == 8 || k == 16 ? "\nEMORE," : ",") + std::to_string(prism[k]);
  }
  std::string ansysNodes;
  for (const std::string& line : ruvoMeshGridTest::Lines(nodes)) {
    ansysNodes += "N," + line + "\n";
  }
  const Case cases[] = {
    { "abaqus to cdb",
      Format::Abaqus,
      "*Node\n" + nodes + "*Element, type=C3D15, elset=E\n" + element + "\n",
      Format::Cdb },
    { "ansys input to abaqus",
      Format::AnsysInput,
      "ET,1,186\n" + ansysNodes + "TYPE,1\nMAT,1\n" + en + "\n",
      Format::Abaqus },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ruvoMeshTest::TempFolder folder;
    const std::string from = folder.File(c.from == Format::Abaqus ? "from_abq" : "from");
    ASSERT_TRUE(ruvoMeshTest::WriteText(from + ".inp", c.text));
    ruvoTestLog log;
    const auto grid = ReadAs(c.from, from, folder.Path());
    ASSERT_NE(nullptr, grid) << log.Text();
    // The moduli a mapping would give.
    for (const char* name : { "EX", "NUXY", "DENS" }) {
      vtkNew<vtkDoubleArray> values;
      values->SetName(name);
      values->InsertNextValue(name[0] == 'N' ? 0.3 : 1000.0);
      grid->GetCellData()->AddArray(values);
    }
    ruvoAutoPointer<ruvoVMEMesh> mesh = ruvoVMEMesh::New();
    mesh->SetData(grid, 0.0);
    mesh->Update();
    const std::string to = folder.File(c.to == Format::Abaqus ? "to_abq" : "to");
    ASSERT_EQ(0, WriteAs(c.to, mesh, to)) << log.Text();
    const std::string path = to + (c.to == Format::Cdb ? ".cdb" : ".inp");
    const auto written = WrittenElements(c.to, ruvoMeshTest::ReadText(path));
    ASSERT_EQ(1u, written.size());
    EXPECT_EQ(c.to == Format::Cdb ? prism : c3d15, written[0]);
    EXPECT_GT(WrittenVolume(c.to, PointsOf(at, written[0])), 0.0);
    if (c.to == Format::Abaqus) {
      const std::string calculix = CalculixLog(folder.Path(), path, 15);
      EXPECT_EQ(std::string::npos, calculix.find("*ERROR")) << calculix;
    }
  }
}
