// Whole runs of the console program on one-element meshes: how the numbers
// of the command line and the configuration are read or refused, and the
// rules that keep the outputs from replacing an input or being left half
// new.
#include "appCLITestSupport.h"

#include "../../Source/VME/Testing/ruvoTestFolderSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ruvoVMETesting::ReadFile;
using ruvoVMETesting::WriteFile;

namespace {
const char* const kHexahedron =
  "# vtk DataFile Version 3.0\nhex\nASCII\nDATASET UNSTRUCTURED_GRID\n"
  "POINTS 8 float\n0 0 0 1 0 0 1 1 0 0 1 0 0 0 1 1 0 1 1 1 1 0 1 1\n"
  "CELLS 1 9\n8 0 1 2 3 4 5 6 7\nCELL_TYPES 1\n12\n";
const char* const kTetrahedron =
  "# vtk DataFile Version 3.0\ntet\nASCII\nDATASET UNSTRUCTURED_GRID\n"
  "POINTS 4 float\n0 0 0 1 0 0 0 1 0 0 0 1\n"
  "CELLS 1 5\n4 0 1 2 3\nCELL_TYPES 1\n10\n";
const char* const kPyramid = "# vtk DataFile Version 3.0\npyr\nASCII\nDATASET UNSTRUCTURED_GRID\n"
                             "POINTS 5 float\n0 0 0 1 0 0 1 1 0 0 1 0 0.5 0.5 1\n"
                             "CELLS 1 6\n5 0 1 2 3 4\nCELL_TYPES 1\n14\n";
// Values that no trilinear field fits, so the number of samples shows.
const char* const kCT = "# vtk DataFile Version 3.0\nct\nASCII\nDATASET STRUCTURED_POINTS\n"
                        "DIMENSIONS 3 3 3\nORIGIN -0.5 -0.5 -0.5\nSPACING 1 1 1\nPOINT_DATA 27\n"
                        "SCALARS HU float 1\nLOOKUP_TABLE default\n"
                        "100 900 300 1700 200 2500 400 800 1200 2600 700 1500 100 2200 900 300 "
                        "1900 600 2400 1000 500 1300 2700 200 1100 800 1600\n";
// Two parts of one tetrahedron each.
const char* const kTwoParts =
  "*Heading\ntwo parts\n*Part, name=A\n*Node\n1, 0, 0, 0\n2, 1, 0, 0\n"
  "3, 0, 1, 0\n4, 0, 0, 1\n*Element, type=C3D4, elset=A\n1, 1, 2, 3, 4\n"
  "*End Part\n*Part, name=B\n*Node\n1, 1, 1, 1\n2, 0, 1, 1\n3, 1, 0, 1\n"
  "4, 1, 1, 0\n*Element, type=C3D4, elset=B\n1, 1, 2, 3, 4\n*End Part\n";

std::string Configuration(const std::string& steps, const std::string& min, const std::string& max)
{
  return "<?xml version=\"1.0\"?>\n<CONFIGURATION Version=\"2\"><CT_DENSITOMETRIC_CALIBRATION "
         "ROIntercept=\"0\" ROSlope=\"0.001\" ROCalibrationCorrectionIsActive=\"false\"/>"
         "<DENSITY_ELASTICITY_RELATIONSHIP IntervalsType=\"SINGLE\" MinElasticity=\"" +
         min + "\" MaxElasticity=\"" + max +
         "\"><DENSITY_SINGLE_INTERVAL a=\"0\" b=\"6850\" c=\"1.49\"/>"
         "</DENSITY_ELASTICITY_RELATIONSHIP><YOUNGMODULE CalculationModality=\"HU\" "
         "StepsNumber=\"" +
         steps +
         "\"/><ADVANCED RhoUsage=\"rhoQCT\" PoissonRatio=\"0.3\" "
         "ElasticityBoundsOnIntegration=\"false\"/></CONFIGURATION>\n";
}

std::string Replace(std::string text, const std::string& key, const std::string& value)
{
  for (std::string::size_type at; (at = text.find(key)) != std::string::npos;) {
    text.replace(at, key.size(), value);
  }
  return text;
}

class appRunRules : public ruvoVMETesting::ruvoTestFolderFixture
{
protected:
  appRunRules()
    : ruvoTestFolderFixture("qvl-run")
  {
  }
  void SetUp() override
  {
    ruvoTestFolderFixture::SetUp();
    ::mkdir(Path("home").c_str(), 0700);
    WriteFile(Path("hex.vtk"), kHexahedron);
    WriteFile(Path("tet.vtk"), kTetrahedron);
    WriteFile(Path("pyr.vtk"), kPyramid);
    WriteFile(Path("ct.vtk"), kCT);
    WriteFile(Path("two0.inp"), kTwoParts);
    WriteFile(Path("conf.xml"), Configuration("4", "0", "1e9"));
  }
  appCLIResult Run(const std::vector<std::string>& args)
  {
    return appRunCLI(args, m_Folder, Path("home"));
  }
  // Every file and link under the folder but the home, with its content.
  std::map<std::string, std::string> Snapshot() const
  {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(m_Folder)) {
      const std::string name = fs::relative(entry.path(), m_Folder).string();
      if (name.rfind("home", 0) == 0) {
        continue;
      }
      if (entry.is_symlink()) {
        files[name] = "-> " + fs::read_symlink(entry.path()).string();
      } else {
        files[name] = entry.is_directory() ? "folder" : ReadFile(entry.path());
      }
    }
    return files;
  }
};
} // namespace

// A gap or a number of steps is read as the command line's and the
// configuration's rules say, with a word where text is not read; a value
// that cannot map right is refused with its reason in the framed block.
TEST_F(appRunRules, NumbersAreReadByTheirRulesOrRefusedWithTheReasonInTheBlock)
{
  struct Case
  {
    const char* mesh;
    const char* gap;
    const char* steps;
    const char* min;
    const char* max;
    int status;
    std::string block;   // framed message, <conf> for the configuration's path
    std::string warning; // on standard error; empty: no word about the gap
    const char* sameAs;  // steps whose output the run's equals byte for byte
  };
  const Case cases[] = {
    { "hex.vtk",
      "2,5",
      "4",
      "0",
      "1e9",
      0,
      "",
      "EGap \"2,5\" is read as 2, the number it starts with; \",5\" is not read\n",
      nullptr },
    { "hex.vtk",
      "50x",
      "4",
      "0",
      "1e9",
      0,
      "",
      "EGap \"50x\" is read as 50, the number it starts with; \"x\" is not read\n",
      nullptr },
    { "hex.vtk",
      "12.5mm",
      "4",
      "0",
      "1e9",
      0,
      "",
      "EGap \"12.5mm\" is read as 12.5, the number it starts with; \"mm\" is not read\n",
      nullptr },
    { "hex.vtk",
      "25e",
      "4",
      "0",
      "1e9",
      0,
      "",
      "EGap \"25e\" is read as 25, the number it starts with; \"e\" is not read\n",
      nullptr },
    { "hex.vtk", "25", "4.5", "0", "1e9", 0, "", "", "4" },
    { "hex.vtk", "2.5e1", "1e1", "0", "1e9", 0, "", "", "10" },
    { "hex.vtk", "25", "1", "0", "1e9", 0, "", "", nullptr },
    { "tet.vtk", "25", "2", "0", "1e9", 0, "", "", nullptr },
    { "tet.vtk",
      "25",
      "1",
      "0",
      "1e9",
      2,
      "Quorvel Execution Error\nStepsNumber 1 gives no sample point to cell 0 (VTK cell type "
      "10); at least 2 is needed\n",
      "",
      nullptr },
    { "pyr.vtk",
      "25",
      "4",
      "0",
      "1e9",
      2,
      "Quorvel Execution Error\nUnsupported element: cell 0 (VTK cell type 14) with 5 points\n",
      "",
      nullptr },
    { "hex.vtk", "25", "4", "5", "5", 0, "", "", nullptr },
    { "hex.vtk",
      "25",
      "4",
      "0",
      "0",
      2,
      "Configuration file error: <conf>\nMaxElasticity must be positive, not 0: every element "
      "would get a modulus of 0 or less\n",
      "",
      nullptr },
    { "hex.vtk",
      "25",
      "4",
      "-5",
      "-1",
      2,
      "Configuration file error: <conf>\nMaxElasticity must be positive, not -1: every element "
      "would get a modulus of -1 or less\n",
      "",
      nullptr },
    { "hex.vtk",
      "25",
      "4",
      "5000",
      "1",
      2,
      "Configuration file error: <conf>\nMinElasticity 5000 is above MaxElasticity 1: every "
      "element would get the upper bound\n",
      "",
      nullptr },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mesh) + " EGap " + c.gap + " StepsNumber " + c.steps + " bounds " +
                 c.min + " " + c.max);
    const std::string conf = Path("case.xml");
    WriteFile(conf, Configuration(c.steps, c.min, c.max));
    std::remove(Path("out.vtk").c_str());
    const appCLIResult r = Run({ c.mesh, "ct.vtk", conf, "out.vtk", c.gap, "OFF" });
    EXPECT_EQ(c.status, r.status) << r.out << r.err;
    if (c.block.empty()) {
      EXPECT_EQ(std::string::npos, r.out.find("-----ERROR-----")) << r.out;
    } else {
      EXPECT_NE(
        std::string::npos,
        r.out.find("-----ERROR-----\n" + Replace(c.block, "<conf>", conf) + "---------------\n"))
        << r.out;
    }
    if (c.warning.empty()) {
      EXPECT_EQ(std::string::npos, r.err.find("EGap")) << r.err;
    } else {
      EXPECT_NE(std::string::npos, r.err.find(c.warning)) << r.err;
    }
    EXPECT_EQ(c.status == 0, fs::exists(Path("out.vtk")));
    if (c.sameAs != nullptr) {
      const std::string output = ReadFile(Path("out.vtk"));
      WriteFile(conf, Configuration(c.sameAs, c.min, c.max));
      ASSERT_EQ(0, Run({ c.mesh, "ct.vtk", conf, "out.vtk", c.gap, "OFF" }).status);
      EXPECT_EQ(ReadFile(Path("out.vtk")), output);
    }
  }
}

// An output that is an input, under any name, is refused before anything is
// written (exit 1, as a rejected command line); a write that fails leaves
// every output of the run as it was and no temporary behind.
TEST_F(appRunRules, OutputsNeverReplaceAnInputAndAFailedRunLeavesEveryOutputAsItWas)
{
  for (const char* name : { "old.conf", "gn.txt", "ge.txt", "s.ply", "s.bin" }) {
    WriteFile(Path(name), "input\n");
  }
  WriteFile(Path("c.vtk"), Configuration("4", "0", "1e9"));
  ASSERT_EQ(0, ::link(Path("hex.vtk").c_str(), Path("hard.vtk").c_str()));
  fs::create_symlink("hex.vtk", Path("soft.vtk"));
  fs::create_directories(Path("dicom/series"));
  WriteFile(Path("dicom/series/slice.vtk"), "slice\n");
  WriteFile(Path("hx0.vtk"), kHexahedron);
  // Outputs of earlier runs, and folders where a file is to go.
  for (const char* name : { "n.txt", "e.txt", "tw0.vtk" }) {
    WriteFile(Path(name), "earlier output\n");
  }
  fs::create_directory(Path("m.txt"));
  fs::create_directory(Path("tw1.vtk"));

  const std::string refused = "\n\nERROR: Wrong Output Mesh parameter!!!\n\n";
  struct Case
  {
    std::vector<std::string> args;
    int status;
    std::string block; // framed message, <dir> for the folder
    std::vector<std::string> made;
  };
  const std::string names = "OutputMesh names an input file\n";
  const std::vector<Case> cases = {
    { { "hex.vtk", "ct.vtk", "conf.xml", "hex.vtk" },
      1,
      names + "<dir>/hex.vtk is the input mesh\n",
      {} },
    { { "hex.vtk", "ct.vtk", "conf.xml", "./hex.vtk" },
      1,
      names + "<dir>/./hex.vtk is the input mesh <dir>/hex.vtk\n",
      {} },
    { { "hex.vtk", "ct.vtk", "conf.xml", "hard.vtk" },
      1,
      names + "<dir>/hard.vtk is the input mesh <dir>/hex.vtk\n",
      {} },
    { { "soft.vtk", "ct.vtk", "conf.xml", "hex.vtk" },
      1,
      names + "<dir>/hex.vtk is the input mesh <dir>/soft.vtk\n",
      {} },
    { { "hex.vtk", "ct.vtk", "conf.xml", "ct.vtk" },
      1,
      names + "<dir>/ct.vtk is the CT file\n",
      {} },
    { { "hex.vtk", "dicom", "conf.xml", "dicom/series/slice.vtk" },
      1,
      names + "<dir>/dicom/series/slice.vtk is a file of the DICOM folder (<dir>/dicom)\n",
      {} },
    { { "hex.vtk", "s.ply;s.bin", "conf.xml", "x.txt;s.bin;y.txt" },
      1,
      names + "<dir>/s.bin is the Stradview values file\n",
      {} },
    { { "gn.txt;ge.txt", "ct.vtk", "conf.xml", "x.txt;y.txt;ge.txt" },
      1,
      names + "<dir>/ge.txt is the elements file of the input mesh\n",
      {} },
    { { "hex.vtk", "ct.vtk", "c.vtk", "c.vtk" },
      1,
      names + "<dir>/c.vtk is the configuration\n",
      {} },
    { { "hex.vtk", "ct.vtk", "old.conf", "x.txt;old.conf.Load.cache;y.txt" },
      1,
      names + "<dir>/old.conf.Load.cache is the cache the configuration leaves beside itself\n",
      {} },
    // Numbered per part: known once the mesh is read, refused before the CT.
    { { "ABAQUS", "two0.inp", "ct.vtk", "conf.xml", "two.inp" },
      1,
      names + "<dir>/two0.inp is the input mesh\n",
      {} },
    // One part keeps the name given, so hx0.vtk is no output here.
    { { "hx0.vtk", "ct.vtk", "conf.xml", "hx.vtk" }, 0, "", { "hx.vtk" } },
    { { "hex.vtk", "ct.vtk", "conf.xml", "n.txt;e.txt;m.txt" },
      2,
      "Mesh export error\nCannot replace <dir>/m.txt: Is a directory\n",
      {} },
    { { "ABAQUS", "two0.inp", "ct.vtk", "conf.xml", "tw.vtk" },
      2,
      "Mesh export error\nCannot replace <dir>/tw1.vtk: Is a directory\n",
      {} },
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), { "5", "OFF" });
    std::string line;
    for (const std::string& a : args) {
      line += "[" + a + "] ";
    }
    SCOPED_TRACE(line);
    std::map<std::string, std::string> before = Snapshot();
    const appCLIResult r = Run(args);
    EXPECT_EQ(c.status, r.status) << r.out << r.err;
    if (!c.block.empty()) {
      const std::string block =
        "-----ERROR-----\n" + Replace(c.block, "<dir>", m_Folder) + "---------------\n";
      const std::string::size_type at = r.out.find(block);
      ASSERT_NE(std::string::npos, at) << r.out;
      if (c.status == 1) {
        EXPECT_EQ(block + refused, r.out.substr(at)) << r.out;
      }
    }
    std::map<std::string, std::string> after = Snapshot();
    for (const std::string& name : c.made) {
      EXPECT_EQ(1u, after.erase(name)) << name;
    }
    EXPECT_EQ(before, after);
  }
}

// A mapping that goes through with something to tell (elements reaching out
// of the CT, a mesh too small in it for its units to be the CT's) exits 0 and
// frames each warning on standard output, once every output is written; the
// log's summary of the run carries it too. A run refused after such a
// mapping (its cards are refused) frames the same warnings before its
// framed error.
TEST_F(appRunRules, AMappingWithAWarningFramesItOnStandardOutputAsItEndsWellOrIsRefused)
{
  const auto hexahedra = [](const std::vector<std::pair<std::string, std::string>>& boxes) {
    std::string points;
    std::string cells;
    int first = 0;
    for (const auto& box : boxes) {
      for (const char* corner : { "000", "100", "110", "010", "001", "101", "111", "011" }) {
        for (int a = 0; a < 3; ++a) {
          points += (corner[a] == '1' ? box.second : box.first) + " ";
        }
      }
      cells += "8";
      for (int k = 0; k < 8; ++k) {
        cells += " " + std::to_string(first + k);
      }
      cells += "\n";
      first += 8;
    }
    const std::string n = std::to_string(boxes.size());
    return "# vtk DataFile Version 3.0\nhex\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS " +
           std::to_string(first) + " double\n" + points + "\nCELLS " + n + " " +
           std::to_string(9 * boxes.size()) + "\n" + cells + "CELL_TYPES " + n + "\n" +
           Replace(std::string(boxes.size(), '*'), "*", "12\n");
  };
  WriteFile(Path("ct-sized.vtk"), hexahedra({ { "-0.5", "1.5" } }));
  WriteFile(Path("reaching.vtk"), hexahedra({ { "0", "2" } }));
  // The second wholly outside the CT.
  WriteFile(Path("beside.vtk"), hexahedra({ { "-0.5", "1.5" }, { "3", "4" } }));
  // The E modality, whose samples outside count as a modulus of 0, raised
  // to MinElasticity 1; the law starts at 500, so gives no density for it.
  WriteFile(Path("e.xml"),
            Replace(Replace(Configuration("4", "1", "1e9"),
                            "CalculationModality=\"HU\"",
                            "CalculationModality=\"E\""),
                    " a=\"0\" b=\"6850\"",
                    " a=\"500\" b=\"6850\""));
  const std::string volume = "volume x -0.5 to 1.5, y -0.5 to 1.5, z -0.5 to 1.5";
  const std::string units = "The mesh spans less than two voxels along every axis (mesh x 0 to "
                            "1, y 0 to 1, z 0 to 1; " +
                            volume +
                            ", voxel spacing 1, 1, 1): check the units of the mesh and the CT "
                            "(mm or m)";
  struct Case
  {
    std::vector<std::string> args;
    std::vector<std::string> warnings; // one per mesh that warns, in mesh order
    bool numbered;                     // several meshes: "Mesh i of n: " on standard output
    const char* back = "OFF";
    std::string refusal = ""; // the framed error after the warnings; none: exit 0
  };
  const std::vector<Case> cases = {
    { { "ct-sized.vtk", "ct.vtk", "conf.xml", "out.vtk" }, {}, false },
    { { "hex.vtk", "ct.vtk", "conf.xml", "out.vtk" }, { units }, false },
    { { "reaching.vtk", "ct.vtk", "conf.xml", "out.cdb" },
      { "1 of 1 elements had samples outside the volume (counted as 0): 1 partly and 0 wholly "
        "outside (mesh x 0 to 2, y 0 to 2, z 0 to 2; " +
        volume + ")" },
      false },
    { { "ABAQUS", "two0.inp", "ct.vtk", "conf.xml", "parts.inp" }, { units, units }, true },
    { { "beside.vtk", "ct.vtk", "e.xml", "out.cdb" },
      { "1 of 2 elements had samples outside the volume (counted as 0): 0 partly and 1 wholly "
        "outside; those wholly outside get a modulus of 0 in the E modality, raised to "
        "MinElasticity 1 (mesh x -0.5 to 4, y -0.5 to 4, z -0.5 to 4; " +
        volume + ")" },
      false,
      "ON",
      "Mesh export error\n1 of 2 material cards have an undefined DENS (the first card 2, with "
      "EX = 1); the density-elasticity law gives no density for their moduli\n" },
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), { "5", c.back });
    SCOPED_TRACE(args[args.size() == 8 ? 1 : 0]);
    const appCLIResult r = Run(args);
    const bool refused = !c.refusal.empty();
    EXPECT_EQ(refused ? 2 : 0, r.status) << r.out << r.err;
    // The blocks are the last lines of the run, and the only ones.
    std::string blocks;
    for (std::size_t i = 0; i < c.warnings.size(); ++i) {
      const std::string mesh =
        "Mesh " + std::to_string(i + 1) + " of " + std::to_string(c.warnings.size()) + ": ";
      blocks += "-----WARNING-----\n" + (c.numbered ? mesh : std::string()) + c.warnings[i] +
                "\n-----------------\n";
      // The summary of a run that ends well; the mapping's own line else.
      EXPECT_NE(std::string::npos,
                r.err.find(refused
                             ? "\n" + c.warnings[i] + "\n"
                             : "\nWarning: " + c.warnings[i] + "\nOutput Mesh file generated"))
        << r.err;
    }
    const std::string error =
      refused ? "-----ERROR-----\n" + c.refusal + "---------------\n" : std::string();
    blocks += error;
    ASSERT_GE(r.out.size(), blocks.size());
    EXPECT_EQ(blocks, r.out.substr(r.out.size() - blocks.size())) << r.out;
    EXPECT_EQ(r.out.find("-----WARNING-----"),
              c.warnings.empty() ? std::string::npos : r.out.size() - blocks.size())
      << r.out;
    EXPECT_EQ(refused ? r.out.size() - error.size() : std::string::npos,
              r.out.find("-----ERROR-----"))
      << r.out;
  }
}
