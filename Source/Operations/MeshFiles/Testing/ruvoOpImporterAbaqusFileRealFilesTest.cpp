// Abaqus files that real tools wrote: gmsh's meshes of every element kind
// read with positive volumes, and the CalculiX test inputs imported whole
// or refused with a message naming the file.

#include "ruvoMeshTestSupport.h"
#include "ruvoOpImporterAbaqusFileTestSupport.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <vtkCell.h>
#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using ruvoAbaqusTest::AbaqusImport;

namespace {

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
