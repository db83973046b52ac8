// Whole runs of the console program on legacy VTK meshes: one whose cell
// list lies ends with exit status 2, the framed import error with its
// reason, and leaves no private folder behind, at one thread and at four;
// gmsh's mesh with its vertices, edges and faces beside the solids maps
// its solids only.
#include "appCLITestSupport.h"
#include "ruvoFolderListing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The big-endian bytes of a 32-bit value.
std::string Big(std::uint32_t v)
{
  // Each cast keeps the low eight bits of its shift, most significant byte first: 1999 is 0x07CF
  // and becomes 00 00 07 CF.
  const char bytes[4] = { static_cast<char>(v >> 24),
                          static_cast<char>(v >> 16),
                          static_cast<char>(v >> 8),
                          static_cast<char>(v) };
  // The explicit length matters: small values begin with zero bytes, at which a plain C string
  // would end.
  return std::string(bytes, 4);
}

// Eight points and "CELLS 1000 2000" whose first cell claims 1999 of the
// 2000 entries, ASCII or binary.
std::string Overclaiming(const char* version, bool binary)
{
  std::string text = std::string("# vtk DataFile Version ") + version + "\nmesh\n" +
                     (binary ? "BINARY" : "ASCII") +
                     "\nDATASET UNSTRUCTURED_GRID\nPOINTS 8 float\n";
  // Eight points of three coordinates make 24 values. With v % 3 each point is (0, 1, 2), and in
  // ASCII each takes one line.
  for (int v = 0; v < 24; ++v) {
    const float value = static_cast<float>(v % 3);
    std::uint32_t raw = 0;
    static_assert(sizeof raw == sizeof value, "float is 32 bits");
    // Copies the float's bit pattern, so that Big can write its bytes in the big-endian order
    // legacy binary VTK uses.
    std::memcpy(&raw, &value, sizeof raw);
    text += binary ? Big(raw) : std::to_string(v % 3) + (v % 3 == 2 ? "\n" : " ");
  }
  // Raw bytes carry no line end, so the binary form adds one before the keyword; the ASCII
  // coordinates already ended theirs.
  text += std::string(binary ? "\n" : "") + "CELLS 1000 2000\n";
  for (int i = 0; i < 2000; ++i) {
    // Entry 0 is the first cell's point count. With its 1999 points it takes all 2000 entries,
    // leaving none for the other 999 declared cells. The remaining entries cycle through 0 to 7,
    // which are valid point indices, so the count is what is wrong with the list.
    const std::uint32_t value = i == 0 ? 1999u : static_cast<std::uint32_t>(i % 8);
    text += binary ? Big(value) : std::to_string(value) + (i % 20 == 19 ? "\n" : " ");
  }
  text += "\nCELL_TYPES 1000\n";
  for (int i = 0; i < 1000; ++i) {
    text += binary ? Big(10) : std::string(i % 20 == 19 ? "10\n" : "10 ");
  }
  return text + "\n";
}

// Sets an environment variable for the scope's life (the program started
// inherits it).
class EnvironmentScope
{
public:
  EnvironmentScope(const char* name, const std::string& value)
    : m_Name(name)
  {
    // The old value is copied before setenv runs, because the pointer getenv returns may not
    // survive a change to the environment.
    if (const char* old = std::getenv(name)) {
      m_Old = old;
      m_Had = true;
    }
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvironmentScope()
  {
    // A variable that was unset before is removed again rather than left behind as an empty one.
    if (m_Had) {
      ::setenv(m_Name.c_str(), m_Old.c_str(), 1);
    } else {
      ::unsetenv(m_Name.c_str());
    }
  }
  // A copy would restore the variable a second time, possibly after a later change.
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
  std::string m_Name;
  std::string m_Old;
  // Tells a variable that was unset from one that was set to an empty string; m_Old is empty in
  // both cases.
  bool m_Had = false;
};

// A CT of 2 x 2 x 2 voxels over the unit cube and a configuration, in
// `work`.
void WriteCTAndConfiguration(const fs::path& work)
{
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before any program reads it.
  std::ofstream(work / "ct.vtk") << "# vtk DataFile Version 3.0\nct\nASCII\nDATASET "
                                    "STRUCTURED_POINTS\nDIMENSIONS 2 2 2\nORIGIN 0 0 0\nSPACING 1 "
                                    "1 1\nPOINT_DATA 8\nSCALARS HU float 1\nLOOKUP_TABLE "
                                    "default\n1 2 3 4 5 6 7 8\n";
  std::ofstream(work / "conf.xml")
    << "<?xml version=\"1.0\"?>\n<CONFIGURATION Version=\"2\">"
       "<CT_DENSITOMETRIC_CALIBRATION ROIntercept=\"0\" ROSlope=\"0.001\" "
       "ROCalibrationCorrectionIsActive=\"false\"/>"
       "<DENSITY_ELASTICITY_RELATIONSHIP IntervalsType=\"SINGLE\" MinElasticity=\"0\" "
       "MaxElasticity=\"1e9\"><DENSITY_SINGLE_INTERVAL a=\"0\" b=\"6850\" c=\"1.49\"/>"
       "</DENSITY_ELASTICITY_RELATIONSHIP>"
       "<YOUNGMODULE CalculationModality=\"HU\" StepsNumber=\"10\"/>"
       "<ADVANCED RhoUsage=\"rhoQCT\" PoissonRatio=\"0.3\" "
       "ElasticityBoundsOnIntegration=\"false\"/></CONFIGURATION>\n";
}

} // namespace

// Two versions, two encodings and two thread counts give eight runs over one shared folder tree.
// The checks on leftovers sit inside the innermost loop, so a failure is reported under the trace
// of the run that caused it.
TEST(appRunRefusedMesh, CellsOverrunningTheirListEndWithTwoItsReasonAndNoFolderLeft)
{
  // A writable array, since mkdtemp replaces the X characters in place with the name it creates.
  char pattern[] = "/tmp/qvl-refused.XXXXXX";
  ASSERT_NE(nullptr, ::mkdtemp(pattern));
  const fs::path root = pattern;
  for (const char* name : { "tmp", "home", "work" }) {
    fs::create_directory(root / name);
  }
  const fs::path work = root / "work";
  WriteCTAndConfiguration(work);
  // Points the program's temporary files at an otherwise empty folder, where whatever a run leaves
  // behind can be seen.
  const EnvironmentScope tmp("TMPDIR", (root / "tmp").string());
  for (const char* version : { "1.0", "4.2" }) {
    for (const bool binary : { false, true }) {
      const std::string mesh = (work / "mesh.vtk").string();
      std::ofstream(mesh, std::ios::binary) << Overclaiming(version, binary);
      for (const char* threads : { "1", "4" }) {
        SCOPED_TRACE(std::string(version) + (binary ? " binary, " : " ASCII, ") + threads +
                     " threads");
        const EnvironmentScope count("QUORVEL_THREADS", threads);
        const appCLIResult run = appRunCLI({ mesh, "ct.vtk", "conf.xml", "out.vtk", "0", "OFF" },
                                           work.string(),
                                           (root / "home").string());
        EXPECT_EQ(2, run.status) << run.out << run.err;
        const std::string reason = "Cannot read VTK file: " + mesh +
                                   "\nlegacy VTK file, CELLS (line " + (binary ? "8" : "114") +
                                   "): 1000 cells declared, the list of 2000 entries holds 1\n";
        EXPECT_NE(std::string::npos,
                  run.out.find("-----ERROR-----\nVTK import error on file: " + mesh + "\n" +
                               reason + "---------------\n"))
          << run.out;
        EXPECT_NE(std::string::npos, run.err.find(reason)) << run.err;
        EXPECT_TRUE(Entries(root / "tmp").empty());
        EXPECT_FALSE(fs::exists(work / "out.vtk"));
      }
    }
  }
  // With an error code, a failed clean-up does not throw and so cannot fail the test.
  std::error_code error;
  fs::remove_all(root, error);
}

// gmsh's cube without physical groups: 8 vertices, 12 lines and 24
// triangles beside its 24 tetrahedra. The run maps and writes the
// tetrahedra only, with one warning for each type left out; the triangles
// alone are no solid mesh and are still refused.
TEST(appRunRefusedMesh, GmshMeshMapsItsSolidsAndSkipsItsOtherCells)
{
  char pattern[] = "/tmp/qvl-gmsh.XXXXXX";
  ASSERT_NE(nullptr, ::mkdtemp(pattern));
  const fs::path root = pattern;
  for (const char* name : { "home", "work" }) {
    fs::create_directory(root / name);
  }
  const fs::path work = root / "work";
  WriteCTAndConfiguration(work);
  std::ifstream in(std::string(QUORVEL_TEST_DATA_DIR) + "/VTK/cube.vtk");
  const std::string cube((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened reads as an empty string, so the test stops here instead of
  // running on an empty mesh.
  ASSERT_FALSE(cube.empty());
  std::ofstream(work / "cube.vtk") << cube;
  const appCLIResult run =
    appRunCLI({ (work / "cube.vtk").string(), "ct.vtk", "conf.xml", "out.inp", "0", "OFF" },
              work.string(),
              (root / "home").string());
  EXPECT_EQ(0, run.status) << run.out << run.err;
  EXPECT_EQ(std::string::npos, run.out.find("-----ERROR-----")) << run.out;
  EXPECT_EQ(std::string::npos, run.err.find("Error in:")) << run.err;
  for (const char* skipped :
       { "cell type 1 (vtkVertex) is not a three-dimensional solid type; its 8 cells are skipped\n",
         "cell type 3 (vtkLine) is not a three-dimensional solid type; its 12 cells are skipped\n",
         "cell type 5 (vtkTriangle) is not a three-dimensional solid type; its 24 cells are "
         "skipped\n" }) {
    EXPECT_NE(std::string::npos, run.err.find(skipped)) << run.err;
  }
  // The written elements (Ansys input, grouped by card): 24 tetrahedra,
  // numbered 1 to 24.
  std::ifstream out(work / "out.inp");
  std::string line;
  std::vector<int> numbers;
  while (std::getline(out, line)) {
    // rfind with position 0 is a prefix test. The number starts after the three characters of
    // "EN,", and atoi stops at the first character that is not a digit.
    if (line.rfind("EN,", 0) == 0) {
      numbers.push_back(std::atoi(line.c_str() + 3));
    }
    // Lines that do not start with "ET," pass; one that does must be exactly this, so a second
    // element type in the output fails.
    EXPECT_TRUE(line.rfind("ET,", 0) != 0 || line == "ET,1,285") << line;
  }
  // Sorting leaves the order of the elements in the file free; the loop below then finds gaps and
  // duplicates.
  std::sort(numbers.begin(), numbers.end());
  // Must stop the test on a mismatch, because the loop below indexes 24 entries.
  ASSERT_EQ(24u, numbers.size());
  for (int k = 0; k < 24; ++k) {
    EXPECT_EQ(k + 1, numbers[static_cast<size_t>(k)]);
  }

  // The triangles alone.
  std::string faces;
  // Keeps the header and points of the gmsh file unchanged, so the triangles' point indices stay
  // valid.
  std::string text = cube.substr(0, cube.find("CELLS"));
  // Each triangle takes four entries, its count and three indices: 24 x 4 = 96.
  text += "CELLS 24 96\n";
  std::istringstream cells(cube.substr(cube.find("CELLS")));
  // Drops the original CELLS line, which the new one replaces.
  std::getline(cells, line);
  while (std::getline(cells, line) && !line.empty()) {
    // A cell line starts with its point count, so '3' picks the triangles and passes over vertices
    // (1), lines (2) and tetrahedra (4). The loop ends at the first empty line, before the cell
    // types.
    if (line[0] == '3') {
      text += line + "\n";
    }
  }
  text += "\nCELL_TYPES 24\n";
  for (int c = 0; c < 24; ++c) {
    text += "5\n";
  }
  std::ofstream(work / "faces.vtk") << text;
  const appCLIResult refused =
    appRunCLI({ (work / "faces.vtk").string(), "ct.vtk", "conf.xml", "faces.inp", "0", "OFF" },
              work.string(),
              (root / "home").string());
  EXPECT_EQ(2, refused.status) << refused.out << refused.err;
  // The status is the same 2 as for a malformed file, but the heading differs from the import
  // error's. No skip warning is expected either: the mesh is refused as a whole.
  EXPECT_NE(std::string::npos, refused.out.find("-----ERROR-----\nQuorvel Execution Error"))
    << refused.out;
  EXPECT_EQ(std::string::npos, refused.err.find("skipped")) << refused.err;
  EXPECT_FALSE(fs::exists(work / "faces.inp"));
  std::error_code error;
  fs::remove_all(root, error);
}
