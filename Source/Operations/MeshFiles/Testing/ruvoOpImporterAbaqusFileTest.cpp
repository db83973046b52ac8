#include "ruvoOpImporterAbaqusFile.h"

#include "ruvoAutoPointer.h"
#include "ruvoEventBase.h"
#include "ruvoIds.h"
#include "ruvoLineBlocks.h"
#include "ruvoMatrix.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoObserver.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTestLog.h"
#include "ruvoThreads.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEOutput.h"

#include <gtest/gtest.h>

#include <vtkCell.h>
#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkDataArray.h>
#include <vtkFieldData.h>
#include <vtkIdList.h>
#include <vtkIntArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using ruvoMeshTest::TempFolder;
using ruvoMeshTest::WriteText;

namespace {

// Imports a file under a root of its own and keeps both.
class AbaqusImport
{
public:
  explicit AbaqusImport(const std::string& cacheFolder)
    : m_Root(ruvoVMEGeneric::New())
    , m_Op(std::make_unique<ruvoOpImporterAbaqusFile>())
  {
    m_Op->SetTestMode(true);
    m_Op->SetInput(m_Root);
    m_Op->SetCacheDataFolder(cacheFolder);
  }

  int Run(const std::string& fileName)
  {
    m_Op->m_FileName = fileName;
    testing::internal::CaptureStdout();
    const int result = m_Op->Import();
    m_Stdout = testing::internal::GetCapturedStdout();
    return result;
  }

  int Meshes() const { return m_Root->GetNumberOfChildren(); }
  ruvoVMEMesh* Mesh(int i) const { return ruvoVMEMesh::SafeDownCast(m_Root->GetChild(i)); }
  vtkUnstructuredGrid* Grid(int i) const
  {
    ruvoVMEMesh* mesh = Mesh(i);
    return mesh ? mesh->GetUnstructuredGridData() : nullptr;
  }
  ruvoOpImporterAbaqusFile* Op() { return m_Op.get(); }
  const std::string& Stdout() const { return m_Stdout; }

private:
  ruvoAutoPointer<ruvoVMEGeneric> m_Root;
  std::unique_ptr<ruvoOpImporterAbaqusFile> m_Op;
  std::string m_Stdout;
};

// Volume of a 3D cell from its outward faces (corner points only).
double CellVolume(vtkUnstructuredGrid* grid, vtkIdType cellId)
{
  vtkCell* cell = grid->GetCell(cellId);
  double volume = 0.0;
  for (int f = 0; f < cell->GetNumberOfFaces(); ++f) {
    vtkCell* face = cell->GetFace(f);
    const int corners =
      face->GetCellType() == VTK_QUAD || face->GetCellType() == VTK_QUADRATIC_QUAD ? 4 : 3;
    double p0[3];
    grid->GetPoint(face->GetPointId(0), p0);
    for (int k = 1; k + 1 < corners; ++k) {
      double p1[3];
      double p2[3];
      grid->GetPoint(face->GetPointId(k), p1);
      grid->GetPoint(face->GetPointId(k + 1), p2);
      volume += (p0[0] * (p1[1] * p2[2] - p1[2] * p2[1]) - p0[1] * (p1[0] * p2[2] - p1[2] * p2[0]) +
                 p0[2] * (p1[0] * p2[1] - p1[1] * p2[0])) /
                6.0;
    }
  }
  return volume;
}

// Number of solid (C3D, DC3D, AC3D, F3D) elements in an Abaqus file,
// counted independently of the importer: every integer of the data lines
// of such a block, divided by the node count plus one.
long CountSolidElements(const std::string& text)
{
  std::istringstream in(text);
  std::string line;
  long total = 0;
  int nodeCount = 0;
  long integers = 0;
  auto flush = [&]() {
    if (nodeCount > 0) {
      total += integers / (nodeCount + 1);
    }
    nodeCount = 0;
    integers = 0;
  };
  while (std::getline(in, line)) {
    std::string upper;
    for (char c : line) {
      if (c != ' ' && c != '\t' && c != '\r') {
        upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
      }
    }
    if (upper.rfind("**", 0) == 0 || upper.empty()) {
      continue;
    }
    if (upper[0] == '*') {
      flush();
      if (upper.rfind("*ELEMENT,", 0) == 0) {
        const size_t at = upper.find("TYPE=");
        if (at != std::string::npos) {
          std::string type = upper.substr(at + 5);
          type = type.substr(0, type.find(','));
          for (const char* prefix : { "C3D", "DC3D", "AC3D", "F3D" }) {
            if (type.rfind(prefix, 0) == 0) {
              nodeCount = std::atoi(type.c_str() + std::string(prefix).size());
            }
          }
        }
      }
      continue;
    }
    if (nodeCount > 0) {
      std::istringstream fields(upper);
      std::string field;
      while (std::getline(fields, field, ',')) {
        if (!field.empty()) {
          ++integers;
        }
      }
    }
  }
  flush();
  return total;
}

class OpImporterAbaqusFileTest : public testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(m_Folder.IsValid()); }

  std::string Write(const std::string& name, const std::string& text)
  {
    const std::string path = m_Folder.File(name);
    EXPECT_TRUE(WriteText(path, text));
    return path;
  }
  std::string CacheFolder() const { return m_Folder.File("cache"); }

  TempFolder m_Folder;
};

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
  EXPECT_EQ(p[0], 0.1234567890123456789);
  EXPECT_EQ(grid->GetCellData()->GetArray("Id")->GetTuple1(1), 11);
  ASSERT_NE(grid->GetCellData()->GetArray("Material"), nullptr);
  EXPECT_EQ(grid->GetCellData()->GetArray("Material")->GetTuple1(0), 1);
  ASSERT_NE(grid->GetCellData()->GetArray("EX"), nullptr);
  EXPECT_EQ(grid->GetCellData()->GetArray("EX")->GetTuple1(1), 17000.5);
  EXPECT_EQ(grid->GetCellData()->GetArray("NUXY")->GetTuple1(1), 0.3);
  EXPECT_EQ(grid->GetCellData()->GetArray("DENS")->GetTuple1(0), 1.8e-9);
  // The node print request of the step reads no nodes.
  EXPECT_EQ(import.Op()->GetParts().size(), 1u);
  EXPECT_EQ(import.Op()->GetParts()[0].NodeIds.size(), 5u);
}

TEST_F(OpImporterAbaqusFileTest, PartsGetUpperCasedNamesAndTheirInstancePoses)
{
  const std::string part = "*Node\n"
                           "1, 2., 0., 0.\n"
                           "2, 3., 0., 0.\n"
                           "3, 2., 1., 0.\n"
                           "4, 2., 0., 1.\n"
                           "*Element, type=C3D4\n"
                           "1, 1, 2, 3, 4\n";
  const std::string text = "*Heading\n"
                           "*Part, name=Bone\n" +
                           part +
                           "*End Part\n"
                           "*Part, name=Cup\n" +
                           part +
                           "*End Part\n"
                           "*Part, name=Free\n" +
                           part +
                           "*End Part\n"
                           "*Assembly, name=A\n"
                           "*Instance, name=Bone-1, part=Bone\n"
                           "10., 0., 0.\n"
                           "*End Instance\n"
                           "*Instance, name=Cup-1, part=Cup\n"
                           "1., 0., 0.\n"
                           "0., 0., 0., 0., 0., 1., 90.\n"
                           "*End Instance\n"
                           "*End Assembly\n";
  const std::string file = Write("femur.inp", text);
  AbaqusImport import(CacheFolder());
  ASSERT_EQ(import.Run(file), 0);
  ASSERT_EQ(import.Meshes(), 3);
  const char* names[] = { "femur-BONE", "femur-CUP", "femur-FREE" };
  // Where node 1 (2, 0, 0) of each part is placed.
  const double placed[3][3] = { { 12, 0, 0 }, { 0, 3, 0 }, { 2, 0, 0 } };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    ruvoVMEMesh* mesh = import.Mesh(i);
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetName(), names[i]);
    double p[3];
    import.Grid(i)->GetPoint(0, p);
    EXPECT_EQ(p[0], 2.0); // coordinates stay as the part defines them
    ruvoMatrix pose;
    mesh->GetOutput()->GetAbsMatrix(pose);
    const double in[4] = { p[0], p[1], p[2], 1.0 };
    double out[4];
    ruvoMatrix::MultiplyPoint(pose.GetElements(), in, out);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(out[k], placed[i][k], 1e-12);
    }
  }
}

// A file in the layout a graphical pre-processor writes: a part, an
// assembly with an instance, sets and surfaces, the materials after the
// assembly and an analysis step.
TEST_F(OpImporterAbaqusFileTest, PreprocessorLayoutIsReadWithItsMaterialAndPlacement)
{
  AbaqusImport import(CacheFolder());
  ASSERT_EQ(import.Run(ruvoMeshTest::TestDataDir() + "/Abaqus/cae_bone.inp"), 0);
  ASSERT_EQ(import.Meshes(), 1);
  EXPECT_STREQ(import.Mesh(0)->GetName(), "cae_bone-BONE");
  vtkUnstructuredGrid* grid = import.Grid(0);
  ASSERT_EQ(grid->GetNumberOfPoints(), 5);
  ASSERT_EQ(grid->GetNumberOfCells(), 2);
  vtkCellData* cells = grid->GetCellData();
  ASSERT_NE(cells->GetArray("EX"), nullptr);
  ASSERT_NE(cells->GetArray("DENS"), nullptr);
  for (vtkIdType c = 0; c < 2; ++c) {
    EXPECT_EQ(cells->GetArray("EX")->GetTuple1(c), 17000.0);
    EXPECT_EQ(cells->GetArray("NUXY")->GetTuple1(c), 0.3);
    EXPECT_EQ(cells->GetArray("DENS")->GetTuple1(c), 1.8e-9);
  }
  ruvoMatrix pose;
  import.Mesh(0)->GetOutput()->GetAbsMatrix(pose);
  EXPECT_EQ(pose.GetElements()[3], 5.0);
}

TEST_F(OpImporterAbaqusFileTest, AxisRotationTurnsRightHandedAboutAnOffsetAxis)
{
  const double a[3] = { 1, 0, 0 };
  const double b[3] = { 1, 0, 5 };
  double pose[16];
  ruvoOpImporterAbaqusFile::AxisRotationMatrix(a, b, 90.0, pose);
  const double in[4] = { 2, 0, 7, 1 };
  double out[4];
  ruvoMatrix::MultiplyPoint(pose, in, out);
  EXPECT_NEAR(out[0], 1.0, 1e-12);
  EXPECT_NEAR(out[1], 1.0, 1e-12);
  EXPECT_NEAR(out[2], 7.0, 1e-12);
  EXPECT_NEAR(out[3], 1.0, 1e-12);
}

TEST_F(OpImporterAbaqusFileTest, MaterialKeywordsAreReadByNameInEitherOrder)
{
  struct Case
  {
    const char* material;
    double modulus;
    double ratio;
    double density;
  } cases[] = {
    { "*Material, name=M\n*Elastic\n1000., 0.25\n*Density\n2.5\n", 1000, 0.25, 2.5 },
    { "*MATERIAL,NAME=M\n*DENSITY\n2.5,\n*ELASTIC,TYPE=ISOTROPIC\n1000.,0.25,0.\n",
      1000,
      0.25,
      2.5 },
    { "*material, name = M\n*expansion\n1e-5\n*elastic, type = iso\n 2.1D5 , 0.3\n",
      2.1e5,
      0.3,
      0 },
    // Temperature-dependent elasticity: the first line is used.
    { "*Material, name=M\n*Elastic\n500., 0.2, 20.\n600., 0.2, 100.\n", 500, 0.2, 0 },
    // Not isotropic: modulus 0 and ratio 0.3, with a warning; the material
    // then has no modulus column.
    { "*Material, name=M\n*Density\n3.\n*Elastic, type=ORTHO\n1,2,3,4,5,6,7,8,\n9\n", 0, 0.3, 3 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.material);
    const std::string text = std::string("*Node\n1,0,0,0\n2,1,0,0\n3,0,1,0\n4,0,0,1\n"
                                         "*Element, type=C3D4, elset=E\n1,1,2,3,4\n"
                                         "*Solid section, elset=E, material=M\n") +
                             c.material;
    const std::string file = Write("m.inp", text);
    ruvoTestLog log;
    AbaqusImport import(CacheFolder());
    ASSERT_EQ(import.Run(file), 0) << log.Text();
    ASSERT_EQ(import.Op()->GetMaterials().size(), 1u);
    const auto& material = import.Op()->GetMaterials()[0];
    EXPECT_EQ(material.Modulus, c.modulus);
    EXPECT_EQ(material.Ratio, c.ratio);
    EXPECT_EQ(material.Density, c.density);
    vtkCellData* cells = import.Grid(0)->GetCellData();
    if (c.modulus != 0) {
      ASSERT_NE(cells->GetArray("EX"), nullptr);
      EXPECT_EQ(cells->GetArray("EX")->GetTuple1(0), c.modulus);
    } else {
      EXPECT_NE(log.Text().find("not isotropic"), std::string::npos);
    }
  }
}

TEST_F(OpImporterAbaqusFileTest, ElementLinesContinueUntilAllNodesAreRead)
{
  std::string text = "*Node\n";
  for (int i = 1; i <= 20; ++i) {
    text += std::to_string(i) + ", " + std::to_string(i) + ".0, 0.0, 0.0\n";
  }
  const std::string tet10 = text + "*Element, type=C3D10\n"
                                   "1, 1, 2, 3, 4, 5, 6,\n"
                                   "7, 8, 9, 10\n"
                                   "2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10\n";
  const std::string hex20 = text + "*Element, type=C3D20R\n"
                                   "1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,\n"
                                   "16,\n"
                                   "** comment between continuation lines\n"
                                   "17, 18, 19, 20\n";
  struct Case
  {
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
    for (int k = 0; k < c.nodes; ++k) {
      EXPECT_EQ(ids->GetId(k), k); // node k + 1 is point k
    }
  }
}

TEST_F(OpImporterAbaqusFileTest, ElementSetsByNumbersRangesAndNamesCarryTheirSections)
{
  std::string text = "*Node\n";
  for (int i = 1; i <= 8; ++i) {
    text += std::to_string(i) + ", " + std::to_string(i % 2) + ", " + std::to_string(i / 2 % 2) +
            ", " + std::to_string(i / 4) + "\n";
  }
  text += "*Element, type=C3D4\n";
  for (int e = 1; e <= 6; ++e) {
    text += std::to_string(e) + ", 1, 2, 3, " + std::to_string(4 + e % 4) + "\n";
  }
  text += "*Elset, elset=LOW, generate\n"
          "1, 3\n"
          "*Elset, elset=HIGH\n"
          "4, 5,\n"
          "*Elset, elset=ALLHIGH\n"
          "HIGH, 6\n"
          // An unbounded range is not enumerated; it covers what exists.
          "*Elset, elset=EVERY, generate\n"
          "1, 2000000000, 1\n"
          "*Solid Section, elset=EVERY, material=SOFT\n"
          "*Solid Section, elset=ALLHIGH, material=HARD\n"
          "*Elset, elset=LOW\n" // a later set of the same name adds to it
          "1\n"
          "*Material, name=SOFT\n*Density\n1.\n*Elastic\n100., 0.3\n"
          "*Material, name=HARD\n*Elastic\n900., 0.3\n";
  const std::string file = Write("sets.inp", text);
  AbaqusImport import(CacheFolder());
  ASSERT_EQ(import.Run(file), 0);
  vtkDataArray* material = import.Grid(0)->GetCellData()->GetArray("Material");
  ASSERT_NE(material, nullptr);
  const int expected[6] = { 1, 1, 1, 2, 2, 2 };
  for (int e = 0; e < 6; ++e) {
    EXPECT_EQ(material->GetTuple1(e), expected[e]) << "element " << e + 1;
  }
  vtkDataArray* ex = import.Grid(0)->GetCellData()->GetArray("EX");
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(ex->GetTuple1(5), 900.0);
  // Material 2 has no density: 0, never a fabricated value.
  EXPECT_EQ(import.Grid(0)->GetCellData()->GetArray("DENS")->GetTuple1(5), 0.0);
}

// Sets and sections find their elements by number whatever the numbering:
// consecutive, rising with gaps, or in no order; an element that no
// section covers is named with its line in each of them.
TEST_F(OpImporterAbaqusFileTest, SectionsFindTheirElementsInEveryNumbering)
{
  struct Numbering
  {
    const char* Name;
    std::vector<int> Ids;
  };
  const Numbering numberings[] = {
    { "consecutive", { 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112 } },
    { "rising with gaps", { 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60 } },
    { "in no order", { 35, 5, 60, 20, 10, 55, 15, 45, 25, 50, 30, 40 } },
  };
  for (const Numbering& numbering : numberings) {
    SCOPED_TRACE(numbering.Name);
    std::vector<int> sorted = numbering.Ids;
    std::sort(sorted.begin(), sorted.end());
    const int threshold = sorted[6];
    // Elements below the threshold are listed by number (all but the one
    // left out), those from it on by ranges (one naming numbers that no
    // element has); a section over a range wider than the part comes first
    // and is overridden.
    auto text = [&](int leftOut, bool everyElement) {
      std::string t = "*Node\n1,0,0,0\n2,1,0,0\n3,0,1,0\n4,0,0,1\n*Element, type=C3D4\n";
      for (int id : numbering.Ids) {
        t += std::to_string(id) + ", 1, 2, 3, 4\n";
      }
      t += "*Elset, elset=LOW\n";
      for (int id : numbering.Ids) {
        if (id < threshold && id != leftOut) {
          t += std::to_string(id) + ",\n";
        }
      }
      t += "*Elset, elset=HIGH, generate\n" + std::to_string(threshold) + ", " +
           std::to_string(sorted.back()) + ", " + std::to_string(sorted[1] - sorted[0]) + "\n" +
           std::to_string(threshold) + ", " + std::to_string(threshold + 3) + ", 1\n";
      if (everyElement) {
        t += "*Elset, elset=EVERY, generate\n1, 2000000000, 1\n"
             "*Solid Section, elset=EVERY, material=HARD\n";
      }
      t += "*Solid Section, elset=LOW, material=SOFT\n"
           "*Solid Section, elset=HIGH, material=HARD\n"
           "*Material, name=SOFT\n*Elastic\n100., 0.3\n"
           "*Material, name=HARD\n*Elastic\n900., 0.3\n";
      return t;
    };
    {
      AbaqusImport import(CacheFolder());
      ASSERT_EQ(import.Run(Write("numbers.inp", text(0, true))), 0);
      vtkDataArray* material = import.Grid(0)->GetCellData()->GetArray("Material");
      ASSERT_NE(material, nullptr);
      for (size_t e = 0; e < numbering.Ids.size(); ++e) {
        EXPECT_EQ(material->GetTuple1(static_cast<vtkIdType>(e)),
                  numbering.Ids[e] < threshold ? 1 : 2)
          << "element " << numbering.Ids[e];
      }
    }
    // The element left out is the one reported, at its line (the nodes
    // take lines 1 to 5, the element lines follow).
    const int leftOut = sorted[2];
    const size_t at = static_cast<size_t>(
      std::find(numbering.Ids.begin(), numbering.Ids.end(), leftOut) - numbering.Ids.begin());
    const std::string file = Write("uncovered.inp", text(leftOut, false));
    AbaqusImport import(CacheFolder());
    ruvoTestLog log;
    EXPECT_EQ(import.Run(file), 1);
    EXPECT_TRUE(log.Contains(file + ":" + std::to_string(7 + at) + ": element " +
                             std::to_string(leftOut) + " of part of the file has no material"))
      << log.Text();
  }
}

TEST_F(OpImporterAbaqusFileTest, FaultsAreReportedWithFileAndLine)
{
  const std::string nodes = "*Node\n1,0,0,0\n2,1,0,0\n3,0,1,0\n4,0,0,1\n";
  const std::string longToken(700, '7');
  struct Case
  {
    std::string text;
    int line;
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
    SCOPED_TRACE(c.message);
    const std::string file = Write("bad.inp", c.text);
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

// Material data outside a material, a material defined twice and a part
// placed twice are read past with a warning; what is read stays the first.
TEST_F(OpImporterAbaqusFileTest, MisplacedOrRepeatedDefinitionsAreWarnedAndTheFirstIsKept)
{
  const std::string mesh = "*Part, name=P\n*Node\n1,0,0,0\n2,1,0,0\n3,0,1,0\n4,0,0,1\n"
                           "*Element, type=C3D4, elset=E\n1,1,2,3,4\n"
                           "*Solid section, elset=E, material=M\n*End Part\n";
  struct Case
  {
    std::string text;
    int line;
    const char* warning;
    double modulus;
  } cases[] = {
    { mesh + "*Density\n1.0\n*Material, name=M\n*Elastic\n5., 0.3\n",
      12,
      "*DENSITY outside a material definition is not read",
      5 },
    { mesh + "*Material, name=M\n*Elastic\n5., 0.3\n*Step\n*Elastic\n7., 0.3\n",
      15,
      "*ELASTIC outside a material definition is not read",
      5 },
    { mesh + "*Material, name=M\n*Elastic\n5., 0.3\n*Material, name=M\n*Elastic\n9., 0.3\n",
      14,
      "material \"M\" is defined again; the first definition is kept",
      5 },
    { mesh + "*Material, name=M\n*Plastic\n1., 0.\n*Elastic\n5., 0.3\n*Assembly\n"
             "*Instance, name=A, part=P\n1, 2, 3\n*End Instance\n"
             "*Instance, name=B, part=P\n*End Instance\n*End Assembly\n",
      17,
      "part \"P\" has 2 instances; the mesh takes the placement of the first",
      5 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    const std::string file = Write("warn.inp", c.text);
    ruvoTestLog log;
    AbaqusImport import(CacheFolder());
    ASSERT_EQ(import.Run(file), 0) << log.Text();
    ASSERT_EQ(import.Meshes(), 1);
    EXPECT_NE(log.Text().find(file + ":" + std::to_string(c.line) + ": " + c.warning),
              std::string::npos)
      << log.Text();
    ASSERT_NE(import.Grid(0)->GetCellData()->GetArray("EX"), nullptr);
    EXPECT_EQ(import.Grid(0)->GetCellData()->GetArray("EX")->GetTuple1(0), c.modulus);
  }
  // The placement is the first instance's.
  ruvoTestLog log;
  AbaqusImport import(CacheFolder());
  ASSERT_EQ(import.Run(Write("warn.inp", cases[3].text)), 0);
  ruvoMatrix pose;
  import.Mesh(0)->GetOutput()->GetAbsMatrix(pose);
  EXPECT_EQ(pose.GetElements()[3], 1.0);
  EXPECT_EQ(pose.GetElements()[7], 2.0);
}

TEST_F(OpImporterAbaqusFileTest, NonSolidElementsAreLeftOutWithAWarning)
{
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
  EXPECT_EQ(import.Grid(0)->GetCellData()->GetArray("Id")->GetTuple1(0), 3);
  EXPECT_NE(log.Text().find("S4R are not three-dimensional solid elements"), std::string::npos);
  EXPECT_NE(log.Text().find("B31 are not"), std::string::npos);
}

TEST_F(OpImporterAbaqusFileTest, PartWithoutSectionsIsReadWithoutMaterials)
{
  const std::string text = "*Part, name=A\n*Node\n1,0,0,0\n2,1,0,0\n3,0,1,0\n4,0,0,1\n"
                           "*Element, type=C3D4, elset=E\n1,1,2,3,4\n"
                           "*Solid section, elset=E, material=M\n*End Part\n"
                           "*Part, name=B\n*Node\n1,0,0,0\n2,1,0,0\n3,0,1,0\n4,0,0,1\n"
                           "*Element, type=C3D4\n1,1,2,3,4\n*End Part\n"
                           "*Material, name=M\n*Elastic\n5., 0.3\n";
  const std::string file = Write("two.inp", text);
  ruvoTestLog log;
  AbaqusImport import(CacheFolder());
  ASSERT_EQ(import.Run(file), 0);
  ASSERT_EQ(import.Meshes(), 2);
  ASSERT_NE(import.Grid(0)->GetCellData()->GetArray("EX"), nullptr);
  EXPECT_EQ(import.Grid(0)->GetCellData()->GetArray("EX")->GetTuple1(0), 5.0);
  EXPECT_EQ(import.Grid(1)->GetCellData()->GetArray("Material"), nullptr);
  EXPECT_NE(log.Text().find("no *SOLID SECTION gives the elements of part \"B\" a material"),
            std::string::npos)
    << log.Text();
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
  ruvoEventBase other(nullptr, 12345);
  op.OnEvent(&other);
  EXPECT_EQ(listener.Ids.back(), 12345);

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
  for (const auto& entry : std::filesystem::directory_iterator(CacheFolder())) {
    (void)entry;
    ++left;
  }
  EXPECT_EQ(left, 0);
}

// Meshes written by gmsh (tetrahedra, 10-node tetrahedra, hexahedra,
// wedges): every element is read, with the node order that gives each cell
// a positive volume, and the volumes add up to the geometry's.
TEST_F(OpImporterAbaqusFileTest, GmshMeshesAreReadWithPositiveVolumes)
{
  if (std::system("gmsh --version > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "gmsh is not installed";
  }
  struct Case
  {
    const char* geo;
    const char* options;
    int cellType;
    double volume;
  } cases[] = {
    { "tet.geo", "", VTK_TETRA, 1.0 },
    { "tet.geo", "-order 2", VTK_QUADRATIC_TETRA, 1.0 },
    { "hex.geo", "", VTK_HEXAHEDRON, 2.0 },
    { "wedge.geo", "", VTK_WEDGE, 0.5 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.geo) + " " + c.options);
    const std::string geo = ruvoMeshTest::TestDataDir() + "/Abaqus/" + c.geo;
    const std::string out = m_Folder.File("gmsh.inp");
    const std::string command = "gmsh -3 -format inp " + std::string(c.options) + " -o '" + out +
                                "' '" + geo + "' -v 0 > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const long expected = CountSolidElements(ruvoMeshTest::ReadText(out));
    ASSERT_GT(expected, 0);

    AbaqusImport import(CacheFolder());
    ASSERT_EQ(import.Run(out), 0);
    ASSERT_EQ(import.Meshes(), 1);
    vtkUnstructuredGrid* grid = import.Grid(0);
    ASSERT_EQ(grid->GetNumberOfCells(), expected);
    // No material in the file: no material arrays.
    EXPECT_EQ(grid->GetCellData()->GetArray("Material"), nullptr);
    double total = 0.0;
    for (vtkIdType i = 0; i < grid->GetNumberOfCells(); ++i) {
      ASSERT_EQ(grid->GetCellType(i), c.cellType);
      const double v = CellVolume(grid, i);
      ASSERT_GT(v, 0.0) << "cell " << i;
      total += v;
    }
    EXPECT_NEAR(total, c.volume, 1e-9);
  }
}

// The CalculiX test inputs: every file imports, with all of its solid
// elements, or is rejected with a message naming it.
TEST_F(OpImporterAbaqusFileTest, CalculiXInputsImportOrAreRejectedClearly)
{
  const std::string folder = "/usr/share/doc/calculix-ccx-test/examples/test";
  if (!std::filesystem::is_directory(folder)) {
    GTEST_SKIP() << "calculix-ccx-test is not installed";
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && (name.substr(name.size() - 4) == ".inp" ||
                            (name.size() > 7 && name.substr(name.size() - 7) == ".inp.gz"))) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 100u);

  int imported = 0;
  int rejected = 0;
  int withoutSolids = 0;
  for (const auto& path : files) {
    std::string name = path.filename().string();
    std::string input = path.string();
    if (name.size() > 3 && name.substr(name.size() - 3) == ".gz") {
      name.erase(name.size() - 3);
      input = m_Folder.File(name);
      const std::string command = "gzip -dc '" + path.string() + "' > '" + input + "'";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    SCOPED_TRACE(name);
    const std::string text = ruvoMeshTest::ReadText(input);
    const long solids = CountSolidElements(text);

    ruvoTestLog log;
    AbaqusImport import(CacheFolder());
    const int result = import.Run(input);
    if (result == 0) {
      ++imported;
      long cells = 0;
      long inverted = 0;
      for (int i = 0; i < import.Meshes(); ++i) {
        vtkUnstructuredGrid* grid = import.Grid(i);
        ASSERT_NE(grid, nullptr);
        cells += grid->GetNumberOfCells();
        // The node order is VTK's: no cell is turned inside out.
        for (vtkIdType c = 0; c < grid->GetNumberOfCells(); ++c) {
          inverted += CellVolume(grid, c) <= 0.0 ? 1 : 0;
        }
      }
      EXPECT_EQ(inverted, 0);
      EXPECT_EQ(cells, solids) << "elements dropped";
      // A file that gives its elements a section gives the meshes materials.
      std::string upper;
      for (char ch : text) {
        if (ch != ' ') {
          upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
        }
      }
      if (upper.find("\n*SOLIDSECTION") != std::string::npos) {
        for (int i = 0; i < import.Meshes(); ++i) {
          EXPECT_NE(import.Grid(i)->GetCellData()->GetArray("Material"), nullptr)
            << "materials dropped";
        }
      }
    } else {
      ASSERT_EQ(result, 1);
      EXPECT_NE(log.Text().find(input + ":"), std::string::npos) << log.Text();
      // The first error, for the record.
      const size_t at = log.Text().find(input + ":");
      if (at != std::string::npos && solids > 0) {
        const std::string reason = log.Text().substr(at, log.Text().find('\n', at) - at);
        std::printf("rejected %s\n", reason.c_str());
      }
      if (solids == 0) {
        ++withoutSolids;
        EXPECT_NE(log.Text().find("no three-dimensional solid elements"), std::string::npos);
      } else {
        ++rejected;
      }
    }
    if (input != path.string()) {
      std::filesystem::remove(input);
    }
  }
  std::printf("CalculiX inputs: %d imported, %d rejected, %d without solid elements\n",
              imported,
              rejected,
              withoutSolids);
  EXPECT_GT(imported, 150);
}

} // namespace

// Element and node lines in every layout the format allows read as the
// plain "10, 1, 2, 3, 4" does; lines that are not element lines are refused
// with the same message whatever their layout.
TEST_F(OpImporterAbaqusFileTest, DataLinesInEveryLayoutReadAsThePlainOne)
{
  struct Case
  {
    const char* node;
    const char* element;
    int id;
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
    if (c.error) {
      EXPECT_EQ(result, 1);
      EXPECT_NE(log.Text().find(c.error), std::string::npos) << log.Text();
      continue;
    }
    ASSERT_EQ(result, 0) << log.Text();
    vtkUnstructuredGrid* grid = import.Grid(0);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetNumberOfCells(), 1);
    EXPECT_EQ(vtkIntArray::SafeDownCast(grid->GetCellData()->GetArray("Id"))->GetValue(0), c.id);
    vtkNew<vtkIdList> points;
    grid->GetCellPoints(0, points);
    ASSERT_EQ(points->GetNumberOfIds(), 4);
    vtkIntArray* nodeIds = vtkIntArray::SafeDownCast(grid->GetPointData()->GetArray("Id"));
    for (vtkIdType k = 0; k < 4; ++k) {
      EXPECT_EQ(nodeIds->GetValue(points->GetId(k)), k + 1);
    }
    double origin[3];
    grid->GetPoint(points->GetId(0), origin);
    EXPECT_EQ(origin[0], 0.0);
    EXPECT_EQ(origin[1], 0.0);
    EXPECT_EQ(origin[2], 0.0);
  }
}

namespace {

// Thread count and block size for the scope of a read.
class ThreadsAndBlocks
{
public:
  ThreadsAndBlocks(int threads, size_t blockSize)
  {
    ruvoThreads::SetCountForTesting(threads);
    ruvoLineBlocks::SetBlockSizeForTesting(blockSize);
  }
  ~ThreadsAndBlocks()
  {
    ruvoThreads::SetCountForTesting(0);
    ruvoLineBlocks::SetBlockSizeForTesting(0);
  }
  ThreadsAndBlocks(const ThreadsAndBlocks&) = delete;
  ThreadsAndBlocks& operator=(const ThreadsAndBlocks&) = delete;
};

// Thread counts and block sizes, the first the reference: one thread,
// blocks of the default size.
const std::pair<int, size_t> kSettings[] = { { 1, 0 },   { 4, 1 },    { 3, 37 },
                                             { 8, 500 }, { 2, 4096 }, { 8, 0 } };

// `text` padded with blanks to `length` characters.
std::string Padded(std::string text, size_t length)
{
  text.resize(length, ' ');
  return text;
}

} // namespace

// Lines at the edge of the line reader's field (510 characters and a line
// end): whole lines are data like any other; the reader cuts longer ones
// and says so, and then a cut comment or blank line is passed over (also
// between the lines of an element), a cut data or keyword line is refused
// at its line, and a NUL byte ends the reading with that one error. Block
// and window edges fall anywhere: the same on every thread count and
// block size.
TEST_F(OpImporterAbaqusFileTest, LinesAtTheEdgeOfTheLineFieldAreTakenInTheirPlace)
{
  ruvoMeshTest::ModeScope mode(true, false);
  // 300 nodes, `InNodes` after node 150, then 200 ten-node elements on two
  // lines each, `InElement` between the lines of element 100, then `AtEnd`.
  struct Case
  {
    const char* Name;
    std::string InNodes;
    std::string InElement;
    std::string AtEnd;
    // Whether the reader cuts a line (and warns).
    bool Cut;
    // The nodes read; 0: the file is refused with `Message` at line `Line`
    // (counted from the first line put in, from 0).
    int Nodes;
    int Line = 0;
    const char* Message = nullptr;
  };
  const std::string node = "1001, 1., 2., 3.";
  const std::string nul(1, '\0');
  const Case cases[] = {
    { "node line of 510 characters", Padded(node, 510) + "\n", "", "", false, 301 },
    { "node line of 509 characters and CR LF", Padded(node, 509) + "\r\n", "", "", false, 301 },
    { "last line of 511 characters", "", "", "*Node\n" + Padded(node, 511), false, 301 },
    { "blank line of 600 characters", std::string(600, ' ') + "\n", "", "", true, 300 },
    { "comment of 600 characters in an element",
      "",
      Padded("** a long comment", 600) + "\n",
      "",
      true,
      300 },
    { "node line of 511 characters",
      Padded(node, 511) + "\n",
      "",
      "",
      true,
      0,
      0,
      "data line too long" },
    { "node line of 510 characters and CR LF",
      Padded(node, 510) + "\r\n",
      "",
      "",
      true,
      0,
      0,
      "data line too long" },
    { "last line of 512 characters",
      "",
      "",
      "*Node\n" + Padded(node, 512),
      true,
      0,
      1,
      "data line too long" },
    { "continuation line of 600 characters",
      "",
      Padded("11", 600) + "\n",
      "",
      true,
      0,
      0,
      "data line too long" },
    { "keyword line of 600 characters",
      Padded("*Elset, elset=A", 600) + "\n",
      "",
      "",
      true,
      0,
      0,
      "keyword line too long" },
    // A fault ends the reading before a cut line after it.
    { "malformed node line before a cut comment",
      "1001, x, 0, 0\n" + Padded("** cut", 600) + "\n",
      "",
      "",
      false,
      0,
      0,
      "malformed node line" },
    { "element line of too many nodes before a cut comment",
      "",
      "8, 9, 10, 11, 12\n" + Padded("** cut", 600) + "\n",
      "",
      false,
      0,
      0,
      "element 100 has more than 10 nodes" },
    { "NUL byte in an element",
      "",
      "8, 9" + nul + ", 10\n",
      "",
      false,
      0,
      0,
      "the line holds a NUL byte (character 5); the file cannot be read" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string text = "*Node\n";
    int line = 1;
    int inserted = 0;
    for (int n = 1; n <= 300; ++n) {
      text += std::to_string(n) + ", " + std::to_string(n % 7) + ".5, " + std::to_string(n % 3) +
              ", -" + std::to_string(n) + "e-3\n";
      ++line;
      if (n == 150 && !c.InNodes.empty()) {
        inserted = line + 1;
        text += c.InNodes;
        line += static_cast<int>(std::count(c.InNodes.begin(), c.InNodes.end(), '\n'));
      }
    }
    text += "*Element, type=C3D10, elset=ALL\n";
    ++line;
    for (int e = 1; e <= 200; ++e) {
      std::string first = std::to_string(e);
      for (int k = 0; k < 6; ++k) {
        first += ", " + std::to_string(1 + (e + 37 * k) % 300);
      }
      text += first + ",\n";
      ++line;
      if (e == 100 && !c.InElement.empty()) {
        inserted = line + 1;
        text += c.InElement;
        line += static_cast<int>(std::count(c.InElement.begin(), c.InElement.end(), '\n'));
      }
      text += std::to_string(1 + (e + 11) % 300) + ", " + std::to_string(1 + (e + 22) % 300) +
              ", " + std::to_string(1 + (e + 33) % 300) + ", " +
              std::to_string(1 + (e + 44) % 300) + "\n";
      ++line;
    }
    if (!c.AtEnd.empty()) {
      inserted = line + 1;
      text += c.AtEnd;
    }
    const std::string file = Write("edge.inp", text);
    std::string reference;
    for (const auto& setting : kSettings) {
      SCOPED_TRACE(std::to_string(setting.first) + " threads, blocks of " +
                   std::to_string(setting.second));
      ThreadsAndBlocks scope(setting.first, setting.second);
      ruvoTestLog log;
      AbaqusImport import(CacheFolder());
      const int result = import.Run(file);
      if (&setting == kSettings) {
        reference = log.Text();
        EXPECT_EQ(log.Contains("the line is longer than 510 characters"), c.Cut) << log.Text();
      }
      EXPECT_EQ(log.Text(), reference);
      if (c.Nodes > 0) {
        ASSERT_EQ(result, 0) << log.Text();
        ASSERT_EQ(import.Op()->GetParts().size(), 1u);
        EXPECT_EQ(import.Op()->GetParts()[0].NodeIds.size(), static_cast<size_t>(c.Nodes));
        ASSERT_EQ(import.Meshes(), 1);
        EXPECT_EQ(import.Grid(0)->GetNumberOfCells(), 200);
        continue;
      }
      EXPECT_EQ(result, 1);
      const std::string at = std::to_string(inserted + c.Line);
      EXPECT_TRUE(log.Contains(file + ":" + at + ": " + c.Message) ||
                  log.Contains(file + ", line " + at + ": " + c.Message))
        << log.Text();
      size_t errors = 0;
      for (size_t p = log.Text().find("Error in:"); p != std::string::npos;
           p = log.Text().find("Error in:", p + 1)) {
        ++errors;
      }
      EXPECT_EQ(errors, 1u) << log.Text();
    }
  }
}

// Data lines are parsed in windows that grow from a few kilobytes, and
// this file is larger than the reader's buffer too; elements of twenty
// nodes on three lines, with comments and cut comment lines among their
// lines, run over the edges of windows and blocks: every element is read
// whole, with its nodes in order and its line, on every thread count and
// block size.
TEST_F(OpImporterAbaqusFileTest, ElementsRunningOverWindowEdgesAreReadWhole)
{
  ruvoMeshTest::ModeScope mode(true, false);
  const int nodes = 2000;
  const int elements = 12000;
  auto nodeOf = [&](int e, int k) { return 1 + (e * 7 + k * 101) % nodes; };
  std::string text = "*Node\n";
  for (int n = 1; n <= nodes; ++n) {
    text += std::to_string(n) + ", " + std::to_string(n % 17) + ", " + std::to_string(n % 5) +
            ", " + std::to_string(n / 100) + "\n";
  }
  text += "*Element, type=C3D20R\n";
  int line = nodes + 3;
  std::vector<int> lines;
  for (int e = 1; e <= elements; ++e) {
    lines.push_back(line);
    std::string row = std::to_string(e);
    for (int k = 0; k < 20; ++k) {
      row += ", " + std::to_string(nodeOf(e, k));
      if (k == 6 || k == 14) {
        text += row + ",\n";
        ++line;
        row.clear();
        if (e % 97 == 0) {
          text += e % 3 == 0 ? Padded("** cut", 700) + "\n" : "** between\n";
          ++line;
        }
        row = std::to_string(nodeOf(e, ++k));
      }
    }
    text += row + "\n";
    ++line;
  }
  ASSERT_GT(text.size(), size_t(1) << 20);
  const std::string file = Write("windows.inp", text);

  std::string reference;
  for (const auto& setting : kSettings) {
    // Blocks of 37 bytes already put an edge in nearly every element; one
    // of a byte is only slow on a file this large.
    if (setting.second == 1) {
      continue;
    }
    SCOPED_TRACE(std::to_string(setting.first) + " threads, blocks of " +
                 std::to_string(setting.second));
    ThreadsAndBlocks scope(setting.first, setting.second);
    ruvoTestLog log;
    AbaqusImport import(CacheFolder());
    ASSERT_EQ(import.Run(file), 0) << log.Text();
    if (&setting == kSettings) {
      reference = log.Text();
    }
    EXPECT_EQ(log.Text(), reference);
    const ruvoOpImporterAbaqusFile::PartRecord& part = import.Op()->GetParts()[0];
    ASSERT_EQ(part.Elements.size(), static_cast<size_t>(elements));
    for (int e = 1; e <= elements; ++e) {
      const ruvoOpImporterAbaqusFile::ElementRecord& element = part.Elements[e - 1];
      ASSERT_EQ(element.Id, e);
      ASSERT_EQ(element.NodeCount, 20);
      ASSERT_EQ(element.Line, lines[e - 1]) << "element " << e;
      for (int k = 0; k < 20; ++k) {
        ASSERT_EQ(part.ElementNodes[element.FirstNode + k], nodeOf(e, k))
          << "element " << e << ", node " << k;
      }
    }
    ASSERT_EQ(import.Meshes(), 1);
    EXPECT_EQ(import.Grid(0)->GetNumberOfCells(), elements);
  }
}

// Numbers of node lines in every spelling these files use: Fortran
// exponents, signs, points without digits on one side, numbers of any
// length; other texts (a sign twice, hexadecimal, infinities, numbers
// beyond the range of double) are refused, named as numbers where they are
// node numbers that are numbers.
TEST_F(OpImporterAbaqusFileTest, NumbersOfNodeLinesAreReadInTheirSpellings)
{
  const std::string longNumber = "0." + std::string(68, '0') + "1";
  struct Case
  {
    std::string Node;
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
      EXPECT_TRUE(log.Contains(file + ":2: " + c.Error)) << log.Text();
      continue;
    }
    ASSERT_EQ(result, 0) << log.Text();
    vtkUnstructuredGrid* grid = import.Grid(0);
    vtkIntArray* ids = vtkIntArray::SafeDownCast(grid->GetPointData()->GetArray("Id"));
    ASSERT_NE(ids, nullptr);
    for (vtkIdType p = 0; p < grid->GetNumberOfPoints(); ++p) {
      if (ids->GetValue(p) == 1) {
        double x[3];
        grid->GetPoint(p, x);
        EXPECT_EQ(x[0], c.X);
      }
    }
  }
}

// The reader only reports a file it cannot open; outside text mode the
// operation shows it: once, as the console block without a GUI, else as a
// box.
TEST_F(OpImporterAbaqusFileTest, MissingFileOutsideTextModeIsShownOnce)
{
  auto import = [&] {
    AbaqusImport import(CacheFolder());
    import.Op()->SetTestMode(false);
    EXPECT_EQ(import.Run(m_Folder.File("absent.inp")), 1);
    return import.Stdout();
  };
  {
    ruvoMeshTest::ModeScope mode(false, false);
    EXPECT_EQ(import(),
              "-----ERROR-----\nError parsing input files! File not found.\n---------------\n");
  }
  if (!ruvoTestStartGUI()) {
    GTEST_SKIP() << "no display";
  }
  ruvoMeshTest::ModeScope mode(false, true);
  ruvoMeshTest::DialogRecorder dialogs;
  import();
  ASSERT_EQ(dialogs.Dialogs.size(), 1u);
  EXPECT_EQ(dialogs.Dialogs[0].Caption, "Error");
  EXPECT_EQ(dialogs.Dialogs[0].Message, "Error parsing input files! File not found.");
}
