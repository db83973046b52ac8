// What Ansys models exported by preprocessors hold: dropped midside nodes
// (read at the middle of their edge, written back as 0 in Ansys files and
// as real nodes elsewhere), components without a solid element (skipped),
// materials without property lines (read with the defaults).
#include "ruvoAutoPointer.h"
#include "ruvoMeshDigestTestSupport.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoOpExporterAbaqusFile.h"
#include "ruvoOpExporterAnsysCDBFile.h"
#include "ruvoOpExporterAnsysInputFile.h"
#include "ruvoOpExporterVTK.h"
#include "ruvoOpImporterAbaqusFileTestSupport.h"
#include "ruvoOpImporterAnsysCDBFile.h"
#include "ruvoOpImporterAnsysInputFile.h"
#include "ruvoOpImporterAnsysTestSupport.h"
#include "ruvoTestLog.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEMeshAnsysTextImporter.h"
#include "ruvoVMERoot.h"

#include <gtest/gtest.h>

#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkDataArray.h>
#include <vtkIntArray.h>
#include <vtkPointData.h>
#include <vtkUnstructuredGrid.h>
#include <vtkUnstructuredGridReader.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Point = std::array<double, 3>;
using ruvoMeshDigestTest::Reader;

struct Element
{
  int Id;
  int Type;
  int Material;
  std::vector<int> Nodes;
};

// A CDB archive of nodes 1..n at `points`, the element types `types`
// ("ET,t,name"), `elements` and the text `tail` (components, properties).
std::string Archive(const std::vector<Point>& points,
                    const std::string& types,
                    const std::vector<Element>& elements,
                    const std::string& tail = "")
{
  char line[256];
  std::string text = "/PREP7\n" + types;
  std::snprintf(
    line, sizeof(line), "NBLOCK,6,SOLID,%8zu,%8zu\n(3i8,6e20.13)\n", points.size(), points.size());
  text += line;
  for (std::size_t n = 0; n < points.size(); ++n) {
    std::snprintf(line,
                  sizeof(line),
                  "%8zu%8d%8d%20.13E%20.13E%20.13E\n",
                  n + 1,
                  0,
                  0,
                  points[n][0],
                  points[n][1],
                  points[n][2]);
    text += line;
  }
  text += "N,R5.3,LOC,      -1,\n";
  std::snprintf(line, sizeof(line), "EBLOCK,19,SOLID,%8d,%8zu\n(19i8)\n", 1000, elements.size());
  text += line;
  for (const Element& e : elements) {
    std::vector<int> fields = {
      e.Material, e.Type, 1, 1, 0, 0, 0, 0, static_cast<int>(e.Nodes.size()), 0, e.Id
    };
    fields.insert(fields.end(), e.Nodes.begin(), e.Nodes.end());
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (k == 19) {
        text += "\n";
      }
      std::snprintf(line, sizeof(line), "%8d", fields[k]);
      text += line;
    }
    text += "\n";
  }
  return text + "      -1\n" + tail;
}

// A component of the element numbers `ids`.
std::string Component(const std::string& name, const std::vector<int>& ids)
{
  std::string text = "CMBLOCK," + name + ",ELEM," + std::to_string(ids.size()) + "\n(8i10)\n";
  char field[16];
  for (std::size_t k = 0; k < ids.size(); ++k) {
    std::snprintf(field, sizeof(field), "%10d", ids[k]);
    text += field;
    if (k % 8 == 7 || k + 1 == ids.size()) {
      text += "\n";
    }
  }
  return text;
}

// Unit cube 1..8, nodes 9 (2,0,0) and 10 (2,1,0) beside it, and node 11
// off the middle of edge 2-9 (a curved edge).
std::vector<Point> CubeAndWedgeNodes()
{
  return { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 0, 0, 1 },     { 1, 0, 1 },
           { 1, 1, 1 }, { 0, 1, 1 }, { 2, 0, 0 }, { 2, 1, 0 }, { 1.5, -0.1, 0 } };
}

// An 8-node brick, two 10-node tetrahedra dropping all midside nodes but
// one, and a 20-node brick dropping all of its: they share dropped edges
// 9-3, 3-6, 9-6 (the tetrahedra), 2-3, 2-6, 3-7, 6-7 (brick and tetrahedra).
const char* const kTypes = "ET,1,185\nET,2,187\nET,3,186\n";
std::vector<Element> DroppingElements()
{
  return {
    { 1, 1, 1, { 1, 2, 3, 4, 5, 6, 7, 8 } },
    { 10, 2, 1, { 2, 9, 3, 6, 11, 0, 0, 0, 0, 0 } },
    { 20, 2, 1, { 3, 9, 7, 6, 0, 0, 0, 0, 0, 0 } },
    { 30, 3, 1, { 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
  };
}

// Node ids of every cell by element id, and coordinates by node id.
std::map<int, std::vector<int>> CellNodesById(vtkUnstructuredGrid* grid)
{
  std::map<int, std::vector<int>> cells;
  vtkIntArray* nodeIds = vtkIntArray::SafeDownCast(grid->GetPointData()->GetArray("Id"));
  vtkIntArray* ids = vtkIntArray::SafeDownCast(grid->GetCellData()->GetArray("Id"));
  for (vtkIdType c = 0; nodeIds && ids && c < grid->GetNumberOfCells(); ++c) {
    vtkIdType n = 0;
    const vtkIdType* points = nullptr;
    grid->GetCellPoints(c, n, points);
    std::vector<int>& nodes = cells[ids->GetValue(c)];
    for (vtkIdType k = 0; k < n; ++k) {
      nodes.push_back(nodeIds->GetValue(points[k]));
    }
  }
  return cells;
}

// The coordinates of every cell's points by element id.
std::map<int, std::vector<Point>> CellPointsById(vtkUnstructuredGrid* grid)
{
  std::map<int, std::vector<Point>> cells;
  vtkIntArray* ids = vtkIntArray::SafeDownCast(grid->GetCellData()->GetArray("Id"));
  for (vtkIdType c = 0; c < grid->GetNumberOfCells(); ++c) {
    vtkIdType n = 0;
    const vtkIdType* points = nullptr;
    grid->GetCellPoints(c, n, points);
    std::vector<Point>& out = cells[ids ? ids->GetValue(c) : static_cast<int>(c + 1)];
    for (vtkIdType k = 0; k < n; ++k) {
      Point x;
      grid->GetPoint(points[k], x.data());
      out.push_back(x);
    }
  }
  return cells;
}

// How often `needle` occurs in `text`.
int Count(const std::string& text, const std::string& needle)
{
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

Point Middle(const Point& a, const Point& b)
{
  return { (a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2 };
}

class AnsysModelsImport : public ruvoAnsysImportTest
{
protected:
  // Imports the archive `text` as `name`; the result of Import, stdout
  // captured.
  int ImportArchive(const std::string& name, const std::string& text)
  {
    const std::string path = WriteFile(name, text);
    ruvoOpImporterAnsysCDBFile reader("MeshImporter");
    testing::internal::CaptureStdout();
    const int result = Import(&reader, path);
    m_Stdout = testing::internal::GetCapturedStdout();
    return result;
  }
  // The grid of the archive of DroppingElements(), or null (a failure).
  vtkUnstructuredGrid* ImportDroppingArchive()
  {
    EXPECT_EQ(
      0, ImportArchive("dropped.cdb", Archive(CubeAndWedgeNodes(), kTypes, DroppingElements())));
    return m_Root->GetNumberOfChildren() == 1 ? ruvoAnsysTest::OnlyGrid(m_Root) : nullptr;
  }
  std::string m_Stdout;
};

} // namespace

TEST_F(AnsysModelsImport, DroppedMidsideNodesLieAtTheMiddleOfTheirEdgeSharedByTheCellsOnIt)
{
  ruvoTestLog log;
  vtkUnstructuredGrid* grid = ImportDroppingArchive();
  ASSERT_NE(nullptr, grid) << log.Text();
  // The 11 nodes of the file, then one node per dropped edge, numbered on
  // from the largest node number in the order the cells drop them.
  const std::map<int, std::vector<int>> expected = {
    { 1, { 1, 2, 3, 4, 5, 6, 7, 8 } },
    { 10, { 2, 9, 3, 6, 11, 12, 13, 14, 15, 16 } },
    { 20, { 3, 9, 7, 6, 12, 17, 18, 16, 15, 19 } },
    { 30, { 1, 2, 3, 4, 5, 6, 7, 8, 20, 13, 21, 22, 23, 19, 24, 25, 26, 14, 18, 27 } },
  };
  EXPECT_EQ(expected, CellNodesById(grid));
  ASSERT_EQ(27, grid->GetNumberOfPoints());
  EXPECT_EQ(VTK_QUADRATIC_TETRA, grid->GetCellType(1));
  EXPECT_EQ(VTK_QUADRATIC_HEXAHEDRON, grid->GetCellType(3));

  // Every midside point is at the middle of its edge, but the one the file
  // gives; the new points alone are marked as dropped.
  const std::map<int, std::vector<Point>> points = CellPointsById(grid);
  const int tetra[6][2] = { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 0, 3 }, { 1, 3 }, { 2, 3 } };
  const int brick[12][2] = { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 }, { 4, 5 }, { 5, 6 },
                             { 6, 7 }, { 7, 4 }, { 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 } };
  for (int element : { 10, 20 }) {
    const std::vector<Point>& p = points.at(element);
    for (int k = element == 10 ? 1 : 0; k < 6; ++k) {
      EXPECT_EQ(Middle(p[tetra[k][0]], p[tetra[k][1]]), p[4 + k]) << element << " midside " << k;
    }
  }
  EXPECT_EQ((Point{ 1.5, -0.1, 0 }), points.at(10)[4]);
  for (int k = 0; k < 12; ++k) {
    const std::vector<Point>& p = points.at(30);
    EXPECT_EQ(Middle(p[brick[k][0]], p[brick[k][1]]), p[8 + k]) << "brick midside " << k;
  }
  vtkDataArray* dropped =
    grid->GetPointData()->GetArray(ruvoVMEMeshAnsysTextImporter::DroppedNodesArrayName());
  ASSERT_NE(nullptr, dropped);
  vtkIntArray* ids = vtkIntArray::SafeDownCast(grid->GetPointData()->GetArray("Id"));
  for (vtkIdType p = 0; p < grid->GetNumberOfPoints(); ++p) {
    EXPECT_EQ(ids->GetValue(p) > 11 ? 1.0 : 0.0, dropped->GetComponent(p, 0)) << ids->GetValue(p);
  }
  EXPECT_FALSE(log.Contains("Warning in:")) << log.Text();
}

TEST_F(AnsysModelsImport, DroppedNodesOfDegenerateBricksCollapseWithTheBrick)
{
  // A SOLID186 prism (K = L, O = P, S on K, W on O, A = B) and tetrahedron
  // (K = L, M = N = O = P and its midsides) dropping the midside nodes of
  // collapsed and of real edges alike.
  const std::vector<Point> nodes = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 },
                                     { 0, 0, 1 }, { 1, 0, 1 }, { 0, 1, 1 } };
  const std::vector<Element> elements = {
    { 1, 1, 1, { 1, 2, 3, 3, 4, 5, 6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
    { 2, 1, 1, { 1, 2, 3, 3, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
  };
  ruvoTestLog log;
  ASSERT_EQ(0, ImportArchive("collapsed.cdb", Archive(nodes, "ET,1,186\n", elements)))
    << log.Text();
  vtkUnstructuredGrid* grid = ruvoAnsysTest::OnlyGrid(m_Root);
  ASSERT_NE(nullptr, grid);
  ASSERT_EQ(2, grid->GetNumberOfCells());
  EXPECT_EQ(VTK_QUADRATIC_WEDGE, grid->GetCellType(0));
  EXPECT_EQ(VTK_QUADRATIC_TETRA, grid->GetCellType(1));
  const std::map<int, std::vector<Point>> points = CellPointsById(grid);
  const int wedge[9][2] = { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 3, 4 }, { 4, 5 },
                            { 5, 3 }, { 0, 3 }, { 1, 4 }, { 2, 5 } };
  for (int k = 0; k < 9; ++k) {
    const std::vector<Point>& p = points.at(1);
    EXPECT_EQ(Middle(p[wedge[k][0]], p[wedge[k][1]]), p[6 + k]) << "wedge midside " << k;
  }
  const int tetra[6][2] = { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 0, 3 }, { 1, 3 }, { 2, 3 } };
  for (int k = 0; k < 6; ++k) {
    const std::vector<Point>& p = points.at(2);
    EXPECT_EQ(Middle(p[tetra[k][0]], p[tetra[k][1]]), p[4 + k]) << "tetra midside " << k;
  }
}

TEST_F(AnsysModelsImport, DroppedCornerNodesAreRefusedNamingTheElement)
{
  struct Case
  {
    Element element;
    const char* message;
  };
  const Case cases[] = {
    { { 40, 2, 1, { 2, 0, 3, 6, 0, 0, 0, 0, 0, 0 } },
      "element 40 drops its corner node 2 (node number 0); only midside nodes can be dropped" },
    { { 41, 3, 1, { 1, 2, 3, 4, 5, 6, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
      "element 41 drops its corner node 7 (node number 0); only midside nodes can be dropped" },
    // A linear element has no midside node to drop.
    { { 42, 1, 1, { 1, 2, 3, 4, 5, 6, 7, 0 } }, "element 42 names node 0, which is not defined" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TearDown();
    SetUp();
    ruvoTestLog log;
    EXPECT_EQ(1, ImportArchive("corner.cdb", Archive(CubeAndWedgeNodes(), kTypes, { c.element })));
    EXPECT_TRUE(log.Contains(c.message)) << log.Text();
    EXPECT_NE(std::string::npos, m_Stdout.find("Error parsing input files!"));
    EXPECT_EQ(0, m_Root->GetNumberOfChildren());
  }
}

TEST_F(AnsysModelsImport, WritersKeepDroppedNodesDroppedInAnsysFilesAndRealElsewhere)
{
  ruvoTestLog log;
  vtkUnstructuredGrid* grid = ImportDroppingArchive();
  ASSERT_NE(nullptr, grid) << log.Text();
  ruvoVMEMesh* mesh = ruvoVMEMesh::SafeDownCast(m_Root->GetChild(0));
  const std::map<int, std::vector<Point>> cells = CellPointsById(grid);

  struct Format
  {
    const char* file;
    std::unique_ptr<ruvoOpExporterFEMCommon> writer;
  };
  std::vector<Format> formats;
  formats.push_back({ "out.cdb", std::make_unique<ruvoOpExporterAnsysCDBFile>("cdb") });
  formats.push_back({ "out.inp", std::make_unique<ruvoOpExporterAnsysInputFile>("inp") });
  formats.push_back({ "out_abq.inp", std::make_unique<ruvoOpExporterAbaqusFile>("abaqus") });
  for (Format& f : formats) {
    SCOPED_TRACE(f.file);
    const std::string path = m_Temp->File(f.file);
    f.writer->SetTestMode(true);
    f.writer->SetInput(mesh);
    f.writer->SetElasticityGap(0);
    f.writer->SetBackCalculation(0);
    if (auto* ansys = dynamic_cast<ruvoOpExporterAnsysCommon*>(f.writer.get())) {
      ansys->SetFileName(path.c_str());
      ASSERT_EQ(0, ansys->Write()) << log.Text();
    } else {
      auto* abaqus = static_cast<ruvoOpExporterAbaqusFile*>(f.writer.get());
      abaqus->SetFileName(path.c_str());
      ASSERT_EQ(0, abaqus->Write()) << log.Text();
    }
    const std::string text = ruvoMeshTest::ReadText(path);

    ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
    const std::string kind = f.file;
    int result = 1;
    if (kind == "out_abq.inp") {
      // Real nodes at the middle: 11 of the file and 16 made.
      EXPECT_NE(std::string::npos, text.find("\n\t27,\t")) << text;
      EXPECT_EQ(std::string::npos, text.find("\n\t28,\t")) << text;
      result = ruvoAbaqusTest::ImportAbaqus(path, m_Folder, root);
    } else {
      // The node block holds the file's 11 nodes, the elements 0 again.
      if (kind == "out.cdb") {
        EXPECT_NE(std::string::npos, text.find("NBLOCK,6,SOLID,   11,    11\n")) << text;
      } else {
        EXPECT_NE(std::string::npos, text.find("\nN,11,")) << text;
        EXPECT_EQ(std::string::npos, text.find("\nN,12,")) << text;
      }
      std::unique_ptr<ruvoOpImporterAnsysCommon> reader;
      if (kind == "out.cdb") {
        reader = std::make_unique<ruvoOpImporterAnsysCDBFile>("MeshImporter");
      } else {
        reader = std::make_unique<ruvoOpImporterAnsysInputFile>("MeshImporter");
      }
      result = ruvoAnsysTest::ImportAnsys(reader.get(), path, m_Folder, root);
      ASSERT_EQ(0, result) << log.Text();
      std::vector<Element> written;
      for (int e = 0; e < static_cast<int>(reader->GetElements().size()); ++e) {
        const auto& r = reader->GetElements()[static_cast<std::size_t>(e)];
        const int* n = reader->GetElementNodes(e);
        written.push_back({ r.Id, 0, 0, std::vector<int>(n, n + r.NodeCount) });
      }
      // Each element names the nodes it came with, 0 where it dropped one.
      for (const Element& original : DroppingElements()) {
        bool found = false;
        for (const Element& w : written) {
          if (w.Id == original.Id) {
            found = true;
            EXPECT_EQ(original.Nodes, w.Nodes) << "element " << w.Id;
          }
        }
        EXPECT_TRUE(found) << "element " << original.Id;
      }
    }
    ASSERT_EQ(0, result) << log.Text();
    vtkUnstructuredGrid* back = ruvoAnsysTest::OnlyGrid(root);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(cells, CellPointsById(back));
  }

  // VTK: the points are there, with their ids and marks.
  const std::string vtkPath = m_Temp->File("out.vtk");
  ruvoOpExporterVTK vtkWriter;
  vtkWriter.SetTestMode(true);
  vtkWriter.SetInput(mesh);
  vtkWriter.SetFileName(vtkPath.c_str());
  ASSERT_EQ(0, vtkWriter.Export()) << log.Text();
  vtkNew<vtkUnstructuredGridReader> vtkReader;
  vtkReader->SetFileName(vtkPath.c_str());
  vtkReader->ReadAllScalarsOn();
  vtkReader->ReadAllFieldsOn();
  vtkReader->Update();
  EXPECT_EQ(cells, CellPointsById(vtkReader->GetOutput()));
  EXPECT_NE(nullptr,
            vtkReader->GetOutput()->GetPointData()->GetArray(
              ruvoVMEMeshAnsysTextImporter::DroppedNodesArrayName()));
}

TEST_F(AnsysModelsImport, PartsWithoutASolidElementAreSkippedWithOneWarningEach)
{
  // Bricks 1-2 (SOLID185), shells 3-5 (SHELL181), a contact block in the
  // layout that is not read (6-7).
  const std::vector<Element> elements = {
    { 1, 1, 1, { 1, 2, 3, 4, 5, 6, 7, 8 } },
    { 2, 1, 1, { 2, 9, 10, 3, 6, 9, 10, 7 } },
    { 3, 2, 1, { 1, 2, 3, 4 } },
    { 4, 2, 1, { 5, 6, 7, 8 } },
    { 5, 2, 1, { 1, 2, 6, 5 } },
  };
  const std::string contact = "EBLOCK,10,,       7,       2\n(15i9)\n"
                              "        6        1        1        1        0        1        2\n"
                              "        7        1        1        1        0        3        4\n"
                              "       -1\n";
  const std::string types = "ET,1,185\nET,2,181\n";
  const std::string bone = Component("BONE", { 1, -2 });
  const std::string skin = Component("SKIN", { 3, -5 });
  struct Case
  {
    const char* name;
    std::string tail;
    int result;
    std::vector<std::string> meshes;
    std::vector<std::string> warnings;
  };
  const std::string shells = "(its 3 elements are of types that are not three-dimensional "
                             "solids); it is skipped";
  const Case cases[] = {
    { "a shell component beside the bone",
      bone + skin,
      0,
      { "model-BONE" },
      { "part model-SKIN has no solid element " + shells } },
    { "components of missing and of unread element numbers",
      Component("GONE", { 50, -60 }) + bone + Component("CONTACT", { 6, 7 }),
      0,
      { "model-BONE" },
      { "part model-GONE has no solid element (none of its element numbers is in the file); "
        "it is skipped",
        "part model-CONTACT has no solid element (its 2 elements are in element blocks that "
        "are not in the solid layout); it is skipped" } },
    { "no component with a solid element",
      skin + Component("GONE", { 99 }),
      1,
      {},
      { "part model-SKIN has no solid element " + shells,
        "no part holds a solid element to import" } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ruvoTestLog log;
    std::vector<Point> nodes = CubeAndWedgeNodes();
    nodes.resize(10);
    EXPECT_EQ(c.result,
              ImportArchive("model.cdb", Archive(nodes, types, elements, contact + c.tail)))
      << log.Text();
    std::vector<std::string> names;
    for (const auto& mesh : Meshes()) {
      names.push_back(mesh.first);
    }
    EXPECT_EQ(c.meshes, names);
    for (const std::string& warning : c.warnings) {
      EXPECT_EQ(1, Count(log.Text(), warning)) << warning << "\n" << log.Text();
    }
    // A run that leaves a part prints no failure.
    EXPECT_EQ(c.result != 0, m_Stdout.find("Error parsing input files!") != std::string::npos)
      << m_Stdout;
    if (c.result == 0) {
      EXPECT_EQ(std::vector<int>({ 1, 2 }),
                ElementIds(Meshes()["model-BONE"]->GetUnstructuredGridData()));
    }
  }
}

TEST_F(AnsysModelsImport, MaterialsWithoutPropertyLinesAreReadWithTheDefaults)
{
  // Material 1 has properties; 2 has a table only, 3 nothing at all.
  std::vector<Point> nodes = CubeAndWedgeNodes();
  const std::vector<Element> elements = {
    { 1, 1, 1, { 1, 2, 3, 4, 5, 6, 7, 8 } },
    { 2, 1, 2, { 2, 9, 10, 3, 6, 9, 10, 7 } },
    { 3, 1, 3, { 1, 2, 3, 4, 5, 6, 7, 8 } },
  };
  const std::string tail = "MPTEMP,R5.0, 1, 1,  0.00000000    ,\n"
                           "MPDATA,R5.0, 1,EX  ,       1, 1,  17000.0000    ,\n"
                           "MPDATA,R5.0, 1,NUXY,       1, 1, 0.250000000    ,\n"
                           "TB,ELAS,2,1,2,ISOT\nTBDATA,1,1000,0.2\n";
  ruvoTestLog log;
  ASSERT_EQ(0, ImportArchive("materials.cdb", Archive(nodes, "ET,1,185\n", elements, tail)))
    << log.Text();
  vtkUnstructuredGrid* grid = ruvoAnsysTest::OnlyGrid(m_Root);
  ASSERT_NE(nullptr, grid);
  ASSERT_EQ(3, grid->GetNumberOfCells());
  const double ex[] = { 17000, 0, 0 };
  const double nuxy[] = { 0.25, 0.3, 0.3 };
  const int material[] = { 1, 2, 3 };
  for (vtkIdType c = 0; c < 3; ++c) {
    EXPECT_EQ(material[c], CellValue(grid, "Material", c));
    EXPECT_EQ(ex[c], CellValue(grid, "EX", c));
    EXPECT_EQ(nuxy[c], CellValue(grid, "NUXY", c));
  }
  EXPECT_FALSE(log.Contains("Warning in:")) << log.Text();
  EXPECT_FALSE(log.Contains("Error in:")) << log.Text();
}

namespace {

// Midside nodes of a 10-node tetrahedron and of a 20-node brick: the ends
// of their edges, in Ansys (and VTK) order.
const int kTetraEdges[6][2] = { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 0, 3 }, { 1, 3 }, { 2, 3 } };
const int kBrickEdges[12][2] = { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 }, { 4, 5 }, { 5, 6 },
                                 { 6, 7 }, { 7, 4 }, { 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 } };

// Quadratic solids of four types, each with nodes of its own, its midside
// nodes at the middle of its edges: SOLID186 and SOLID95 bricks, SOLID187
// and SOLID92 tetrahedra (types 3, 4, 2, 1), and how many trailing midside
// nodes each drops.
struct QuadraticModel
{
  std::vector<Point> Points;
  std::vector<Element> Elements;
  std::vector<int> Dropped;
};
const char* const kQuadraticTypes = "ET,1,92\nET,2,SOLID187\nET,3,186\nET,4,95\n";

QuadraticModel QuadraticSolids()
{
  QuadraticModel model;
  struct Solid
  {
    int Id;
    int Type;
    int Dropped;
  };
  const Solid solids[] = { { 1, 3, 0 }, { 2, 3, 7 }, { 3, 4, 12 }, { 4, 4, 1 },
                           { 5, 2, 1 }, { 6, 2, 6 }, { 7, 1, 3 },  { 8, 1, 0 } };
  for (const Solid& s : solids) {
    const bool brick = s.Type >= 3;
    const double x = 3.0 * s.Id;
    std::vector<Point> corners;
    if (brick) {
      corners = { { x, 0, 0 },   { x + 2, 0, 0 },   { x + 2, 1, 0 },   { x, 1, 0 },
                  { x, 0, 1.5 }, { x + 2, 0, 1.5 }, { x + 2, 1, 1.5 }, { x, 1, 1.5 } };
    } else {
      corners = { { x, 0, 0 }, { x + 2, 0, 0 }, { x, 1, 0 }, { x, 0, 1.5 } };
    }
    Element e{ s.Id, s.Type, 1, {} };
    for (const Point& p : corners) {
      model.Points.push_back(p);
      e.Nodes.push_back(static_cast<int>(model.Points.size()));
    }
    const std::size_t edges = brick ? 12 : 6;
    for (std::size_t k = 0; k < edges; ++k) {
      const int* ends = brick ? kBrickEdges[k] : kTetraEdges[k];
      model.Points.push_back(Middle(corners[ends[0]], corners[ends[1]]));
      e.Nodes.push_back(static_cast<int>(model.Points.size()));
    }
    model.Elements.push_back(e);
    model.Dropped.push_back(s.Dropped);
  }
  return model;
}

// The model's elements with the trailing midside nodes each drops left
// out, or (`zeros`) given as 0.
std::vector<Element> Dropping(const QuadraticModel& model, bool zeros)
{
  std::vector<Element> elements = model.Elements;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    std::vector<int>& nodes = elements[i].Nodes;
    const std::size_t kept = nodes.size() - static_cast<std::size_t>(model.Dropped[i]);
    if (zeros) {
      std::fill(nodes.begin() + static_cast<std::ptrdiff_t>(kept), nodes.end(), 0);
    } else {
      nodes.resize(kept);
    }
  }
  return elements;
}

// The same elements as input file commands: "TYPE" lines, "EN" lines of up
// to eight nodes and "EMORE" lines.
std::string InputFile(const std::vector<Point>& points,
                      const std::string& types,
                      const std::vector<Element>& elements)
{
  char line[256];
  std::string text = "/PREP7\n" + types;
  for (std::size_t n = 0; n < points.size(); ++n) {
    std::snprintf(line,
                  sizeof(line),
                  "N,%zu,%.17g,%.17g,%.17g\n",
                  n + 1,
                  points[n][0],
                  points[n][1],
                  points[n][2]);
    text += line;
  }
  for (const Element& e : elements) {
    text += "TYPE, " + std::to_string(e.Type) + " $ MAT, 1 $ REAL, 1\nEN," + std::to_string(e.Id);
    for (std::size_t k = 0; k < e.Nodes.size(); ++k) {
      if (k > 0 && k % 8 == 0) {
        text += "\nEMORE";
      }
      text += "," + std::to_string(e.Nodes[k]);
    }
    text += "\n";
  }
  return text + "FINISH\n";
}

} // namespace

// Elements listing fewer nodes than the 10- or 20-node solid type of their
// ET command leave their trailing midside nodes out: they read as the same
// elements with those nodes given as 0 (the same mesh, bit for bit, and the
// same files written from it, where they are 0 again), and as the elements
// with every midside node given at the middle of its edge (the same cells
// at the same points), in archives and in input files alike.
TEST_F(AnsysModelsImport, TrailingMidsideNodesLeftOutReadAsDroppedNodes)
{
  ruvoMeshTest::FixedTime time;
  const QuadraticModel model = QuadraticSolids();
  struct Form
  {
    const char* Name;
    std::string Text;
    ruvoMeshDigestTest::Reader Kind;
  };
  const Form forms[] = {
    { "given", Archive(model.Points, kQuadraticTypes, model.Elements), Reader::CDB },
    { "zeros", Archive(model.Points, kQuadraticTypes, Dropping(model, true)), Reader::CDB },
    { "short", Archive(model.Points, kQuadraticTypes, Dropping(model, false)), Reader::CDB },
    { "short input",
      InputFile(model.Points, kQuadraticTypes, Dropping(model, false)),
      Reader::AnsysInput },
  };
  std::map<std::string, ruvoMeshDigestTest::Imported> digests;
  std::map<std::string, std::map<int, std::vector<Point>>> cells;
  std::map<std::string, std::string> written;
  for (const Form& f : forms) {
    SCOPED_TRACE(f.Name);
    // One name for all, as the meshes take the name of their file.
    const std::string folder = m_Temp->File(f.Name);
    std::filesystem::create_directories(folder);
    const std::string path = folder + (f.Kind == Reader::CDB ? "/model.cdb" : "/model.inp");
    ASSERT_TRUE(ruvoMeshTest::WriteText(path, f.Text));
    ruvoTestLog log;
    ruvoAutoPointer<ruvoVMEGeneric> root = ruvoVMEGeneric::New();
    digests[f.Name] = ruvoMeshDigestTest::Import(f.Kind, path, m_Folder + "/Data", root);
    ASSERT_EQ(0, digests[f.Name].Result) << log.Text();
    EXPECT_FALSE(log.Contains("Warning in:")) << log.Text();
    ASSERT_EQ(1, root->GetNumberOfChildren());
    ruvoVMEMesh* mesh = ruvoVMEMesh::SafeDownCast(root->GetChild(0));
    ASSERT_NE(nullptr, mesh);
    vtkUnstructuredGrid* grid = mesh->GetUnstructuredGridData();
    ASSERT_NE(nullptr, grid);
    ASSERT_EQ(8, grid->GetNumberOfCells());
    for (vtkIdType c = 0; c < 8; ++c) {
      EXPECT_EQ(c < 4 ? VTK_QUADRATIC_HEXAHEDRON : VTK_QUADRATIC_TETRA, grid->GetCellType(c));
    }
    cells[f.Name] = CellPointsById(grid);
    ruvoOpExporterAnsysCDBFile writer("cdb");
    writer.SetTestMode(true);
    writer.SetInput(mesh);
    writer.SetElasticityGap(0);
    writer.SetBackCalculation(0);
    writer.SetFileName(m_Temp->File("out.cdb").c_str());
    testing::internal::CaptureStdout();
    ASSERT_EQ(0, writer.Write()) << log.Text();
    testing::internal::GetCapturedStdout();
    written[f.Name] = ruvoMeshTest::ReadText(m_Temp->File("out.cdb"));
  }
  EXPECT_EQ(digests["zeros"].Digest, digests["short"].Digest);
  EXPECT_EQ(written["zeros"], written["short"]);
  EXPECT_EQ(written["zeros"], written["short input"]);
  for (const char* name : { "zeros", "short", "short input" }) {
    EXPECT_EQ(cells["given"], cells[name]) << name;
  }
  // Written in full, with 0 for each dropped node: element 2 lists 20 nodes,
  // its last 7 zero; element 3 its 8 corners and 12 zeros.
  const std::string& cdb = written["short"];
  EXPECT_NE(std::string::npos,
            cdb.find("  20   0   2  21  22  23  24  25  26  27  28\n"
                     "  29  30  31  32  33   0   0   0   0   0   0   0\n"))
    << cdb;
  EXPECT_NE(std::string::npos,
            cdb.find("  20   0   3  41  42  43  44  45  46  47  48\n"
                     "   0   0   0   0   0   0   0   0   0   0   0   0\n"))
    << cdb;
}

// A count that leaves out a corner node of its type, or that is no node
// count read when its type gives none, is refused naming the element.
TEST_F(AnsysModelsImport, CountsLeavingOutCornerNodesOrOfUnknownTypesAreRefused)
{
  struct Case
  {
    Element element;
    const char* message;
  };
  const Case cases[] = {
    { { 40, 3, 1, { 1, 2, 3, 4, 5, 6 } },
      "element 40 lists 6 nodes, fewer than the 8 corner nodes of its type 3 (SOLID186, 20 "
      "nodes)" },
    { { 41, 2, 1, { 1, 2, 3 } },
      "element 41 lists 3 nodes, fewer than the 4 corner nodes of its type 2 (SOLID187, 10 "
      "nodes)" },
    // Type 5 has no ET command, type 1 is a linear brick.
    { { 42, 5, 1, { 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
      "element 42 has 9 nodes; solid elements of 4, 6, 8, 10 or 20 nodes are read" },
    { { 43, 1, 1, { 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
      "element 43 has 9 nodes; solid elements of 4, 6, 8, 10 or 20 nodes are read" },
    // Left out or not, a corner node is not dropped.
    { { 44, 3, 1, { 1, 2, 3, 4, 5, 6, 0, 8, 9 } },
      "element 44 drops its corner node 7 (node number 0)" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TearDown();
    SetUp();
    ruvoTestLog log;
    EXPECT_EQ(1, ImportArchive("counts.cdb", Archive(CubeAndWedgeNodes(), kTypes, { c.element })));
    EXPECT_TRUE(log.Contains(c.message)) << log.Text();
    EXPECT_EQ(0, m_Root->GetNumberOfChildren());
  }
}
