// The model of an Abaqus file as the importer reads it: parts with their
// names and instance poses, materials by keyword, element sets and the
// sections that give their elements a material, and definitions misplaced
// or repeated.

#include "ruvoOpImporterAbaqusFile.h"

#include "ruvoAbaqusElementTypes.h"
#include "ruvoMatrix.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoOpImporterAbaqusFileTestSupport.h"
#include "ruvoTestLog.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEOutput.h"

#include <gtest/gtest.h>

#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <string>
#include <vector>

using ruvoAbaqusTest::AbaqusImport;

namespace {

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

// Material data outside a material and a material defined twice are read
// past with a warning; what is read stays the first.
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
}

namespace {

// Where `mesh` places the point `point` of its grid.
std::vector<double> Placed(ruvoVMEMesh* mesh, vtkIdType point)
{
  double p[3];
  mesh->GetUnstructuredGridData()->GetPoint(point, p);
  ruvoMatrix pose;
  mesh->GetOutput()->GetAbsMatrix(pose);
  const double in[4] = { p[0], p[1], p[2], 1.0 };
  double out[4];
  ruvoMatrix::MultiplyPoint(pose.GetElements(), in, out);
  return { out[0], out[1], out[2] };
}

} // namespace

// Every instance of a part is a mesh of its own at its placement, in the
// order of the parts, then of their instances; a part that no instance
// of the assembly places keeps its coordinates with a warning (without an
// assembly, silently).
TEST_F(OpImporterAbaqusFileTest, InstancesGiveEachItsOwnMeshAtItsPlacement)
{
  const std::string part = "*Node\n1, 2., 0., 0.\n2, 3., 0., 0.\n3, 2., 1., 0.\n4, 2., 0., 1.\n"
                           "*Element, type=C3D4, elset=E\n1, 1, 2, 3, 4\n"
                           "*Solid section, elset=E, material=M\n";
  const std::string parts = "*Part, name=P\n" + part + "*End Part\n" + // lines 1-10
                            "*Part, name=Q\n" + part + "*End Part\n" + // lines 11-20
                            "*Part, name=R\n" + part + "*End Part\n";  // lines 21-30
  const std::string assembly = "*Assembly, name=A\n"
                               "*Instance, name=Q-1, part=Q\n*End Instance\n"
                               "*Instance, name=P-1, part=P\n1., 2., 3.\n*End Instance\n"
                               "*Instance, name=P-2, part=P\n10., 0., 0.\n"
                               "0., 0., 0., 0., 0., 1., 90.\n*End Instance\n"
                               "*End Assembly\n";
  const std::string material = "*Material, name=M\n*Elastic\n5., 0.3\n";
  {
    const std::string file = Write("f.inp", parts + assembly + material);
    ruvoTestLog log;
    AbaqusImport import(CacheFolder());
    ASSERT_EQ(import.Run(file), 0) << log.Text();
    ASSERT_EQ(import.Meshes(), 4);
    const struct
    {
      const char* Name;
      std::vector<double> Node1;
    } expected[] = { { "f-P-P-1", { 3, 2, 3 } },
                     { "f-P-P-2", { 0, 12, 0 } },
                     { "f-Q", { 2, 0, 0 } },
                     { "f-R", { 2, 0, 0 } } };
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(expected[i].Name);
      EXPECT_STREQ(import.Mesh(i)->GetName(), expected[i].Name);
      const std::vector<double> placed = Placed(import.Mesh(i), 0);
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(placed[k], expected[i].Node1[k], 1e-12);
      }
      ASSERT_NE(import.Grid(i)->GetCellData()->GetArray("EX"), nullptr);
      EXPECT_EQ(import.Grid(i)->GetCellData()->GetArray("EX")->GetTuple1(0), 5.0);
    }
    // The two instances hold grids of their own.
    EXPECT_NE(import.Grid(0), import.Grid(1));
    EXPECT_EQ(import.Grid(1)->GetNumberOfCells(), 1);
    EXPECT_TRUE(log.Contains(file + ":21: part \"R\" is placed by no *INSTANCE of the assembly: "
                                    "it is mapped at its own coordinates"))
      << log.Text();
    EXPECT_EQ(log.Text().find("\"P\" is placed by no"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("\"Q\" is placed by no"), std::string::npos) << log.Text();
  }
  {
    const std::string file = Write("f.inp", parts + material);
    ruvoTestLog log;
    AbaqusImport import(CacheFolder());
    ASSERT_EQ(import.Run(file), 0) << log.Text();
    ASSERT_EQ(import.Meshes(), 3);
    EXPECT_STREQ(import.Mesh(0)->GetName(), "f-P");
    EXPECT_EQ(log.Text().find("is placed by no"), std::string::npos) << log.Text();
  }
}

// A *SYSTEM whose axes are the global ones (no data line, the origin
// only, or points b and c on the positive global x axis and y side) leaves
// the nodes where they are.
TEST_F(OpImporterAbaqusFileTest, GlobalSystemLeavesTheNodesInPlace)
{
  const char* const systems[] = {
    "*System\n",
    "*System\n0., 0., 0.\n",
    "*System\n** origin, x axis\n0., 0., 0., 5., 0., 0.\n",
    "*SYSTEM\n0, 0, 0, 1, 0, 0, 3, 2, 0\n",
    "*System\n,,, 2.,,\n",
  };
  for (const char* system : systems) {
    SCOPED_TRACE(system);
    const std::string file =
      Write("s.inp",
            std::string(system) + "*Node\n1, 2., 0., 0.\n2, 3., 0., 0.\n3, 2., 1., 0.\n"
                                  "4, 2., 0., 1.\n*Element, type=C3D4\n1, 1, 2, 3, 4\n");
    ruvoTestLog log;
    AbaqusImport import(CacheFolder());
    ASSERT_EQ(import.Run(file), 0) << log.Text();
    double p[3];
    import.Grid(0)->GetPoint(2, p);
    EXPECT_EQ(p[0], 2.0);
    EXPECT_EQ(p[1], 1.0);
    EXPECT_EQ(p[2], 0.0);
  }
}

// Each element keeps the type name it was read with, in runs of cells of
// one type (a later block of the same type goes on with the run; elements
// that are not read have none).
TEST_F(OpImporterAbaqusFileTest, ElementTypeNamesAreKeptWithTheMesh)
{
  std::string text = "*Node\n";
  for (int i = 1; i <= 10; ++i) {
    text += std::to_string(i) + ", " + std::to_string(i % 2) + ", " + std::to_string(i / 2 % 2) +
            ", " + std::to_string(i / 4) + "\n";
  }
  text += "*Element, type=C3D8R\n1, 1, 2, 3, 4, 5, 6, 7, 8\n"
          "*Element, type=c3d8r, elset=B\n2, 1, 2, 3, 4, 5, 6, 7, 8\n"
          "*Element, type=C3D8\n3, 1, 2, 3, 4, 5, 6, 7, 8\n"
          "*Element, type=S4R\n4, 1, 2, 3, 4\n"
          "*Element, type=C3D4H\n5, 1, 2, 3, 4\n"
          "*Element, type=C3D10M\n6, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10\n";
  const std::string file = Write("types.inp", text);
  ruvoTestLog log;
  AbaqusImport import(CacheFolder());
  ASSERT_EQ(import.Run(file), 0) << log.Text();
  ASSERT_EQ(import.Grid(0)->GetNumberOfCells(), 5);
  std::vector<ruvoAbaqusElementTypes::Run> runs;
  std::string problem;
  ASSERT_EQ(ruvoAbaqusElementTypes::Load(import.Mesh(0), import.Grid(0), runs, problem), 0)
    << problem;
  const std::vector<std::pair<int64_t, std::string>> expected = {
    { 0, "C3D8R" }, { 2, "C3D8" }, { 3, "C3D4H" }, { 4, "C3D10M" }
  };
  ASSERT_EQ(runs.size(), expected.size());
  for (size_t r = 0; r < runs.size(); ++r) {
    EXPECT_EQ(runs[r].FirstCell, expected[r].first);
    EXPECT_EQ(runs[r].Name, expected[r].second);
  }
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

} // namespace
