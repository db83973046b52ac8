// Whole runs of the console program on CT sources that cannot map right:
// each ends with exit status 2 and the framed block gives the reason (a
// colour MetaImage, a structured grid, a volume of one slice or of zero
// spacing, a PLY without faces, and the MetaImage files refused for their
// layout). A Stradview surface still maps, its form read logged, and warned
// when the size of its values fits two forms.
#include "appCLITestSupport.h"

#include "../../Source/VME/Testing/ruvoTestFolderSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using ruvoVMETesting::WriteFile;

namespace {

const char* const kTetrahedron =
  "# vtk DataFile Version 3.0\ntet\nASCII\nDATASET UNSTRUCTURED_GRID\n"
  "POINTS 4 float\n0 0 0 1 0 0 0 1 0 0 0 1\n"
  "CELLS 1 5\n4 0 1 2 3\nCELL_TYPES 1\n10\n";

const char* const kConfiguration =
  "<?xml version=\"1.0\"?>\n<CONFIGURATION Version=\"2\"><CT_DENSITOMETRIC_CALIBRATION "
  "ROIntercept=\"0\" ROSlope=\"0.001\" ROCalibrationCorrectionIsActive=\"false\"/>"
  "<CORRECTION_OF_CALIBRATION IntervalsType=\"SINGLE\"><CALIBRATION_SINGLE_INTERVAL a=\"0\" "
  "b=\"1\"/></CORRECTION_OF_CALIBRATION><RO_WET_CONVERSION a=\"1\" "
  "ROWetConversionIsActive=\"false\"/>"
  "<DENSITY_ELASTICITY_RELATIONSHIP IntervalsType=\"SINGLE\" MinElasticity=\"0\" "
  "MaxElasticity=\"1e9\"><DENSITY_SINGLE_INTERVAL a=\"0\" b=\"6850\" c=\"1.49\"/>"
  "</DENSITY_ELASTICITY_RELATIONSHIP><YOUNGMODULE CalculationModality=\"HU\" "
  "StepsNumber=\"4\"/><ADVANCED RhoUsage=\"rhoQCT\" PoissonRatio=\"0.3\" "
  "ElasticityBoundsOnIntegration=\"false\"/></CONFIGURATION>\n";

// A MetaImage header of short voxels after the given keys, data following.
std::string MetaImage(const std::string& keys, std::size_t voxelBytes)
{
  return "ObjectType = Image\n" + keys + "ElementType = MET_SHORT\nElementDataFile = LOCAL\n" +
         std::string(voxelBytes, '\x01');
}

// A structured-points or structured-grid CT of eight points.
std::string VTKVolume(const std::string& geometry)
{
  return "# vtk DataFile Version 3.0\nct\nASCII\n" + geometry +
         "POINT_DATA 8\nSCALARS HU float 1\nLOOKUP_TABLE default\n1 2 3 4 5 6 7 8\n";
}

// The little-endian bytes of the doubles 100, 101, ...
std::string Doubles(int count)
{
  std::string bytes;
  for (int k = 0; k < count; ++k) {
    const double value = 100.0 + k;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int b = 0; b < 8; ++b) {
      bytes.push_back(static_cast<char>((bits >> (8 * b)) & 0xFF));
    }
  }
  return bytes;
}

// An ASCII PLY of n x n points in the plane z = 0.5 over the unit square,
// with two triangles per square between them, or with no faces.
std::string GridPLY(int n, bool faces)
{
  const int squares = faces ? (n - 1) * (n - 1) : 0;
  std::string text = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(n * n) +
                     "\nproperty float x\nproperty float y\nproperty float z\n";
  if (faces) {
    text +=
      "element face " + std::to_string(2 * squares) + "\nproperty list uchar int vertex_indices\n";
  }
  text += "end_header\n";
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      text +=
        std::to_string(double(i) / (n - 1)) + " " + std::to_string(double(j) / (n - 1)) + " 0.5\n";
    }
  }
  for (int j = 0; faces && j < n - 1; ++j) {
    for (int i = 0; i < n - 1; ++i) {
      const int a = j * n + i;
      text += "3 " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
              std::to_string(a + n + 1) + "\n";
      text += "3 " + std::to_string(a) + " " + std::to_string(a + n + 1) + " " +
              std::to_string(a + n) + "\n";
    }
  }
  return text;
}

class appRunScalarSourceReasons : public ruvoVMETesting::ruvoTestFolderFixture
{
protected:
  appRunScalarSourceReasons()
    : ruvoTestFolderFixture("qvl-source")
  {
  }
  void SetUp() override
  {
    ruvoTestFolderFixture::SetUp();
    ::mkdir(Path("home").c_str(), 0700);
    WriteFile(Path("tet.vtk"), kTetrahedron);
    WriteFile(Path("conf.xml"), kConfiguration);
  }
  appCLIResult Run(const std::string& source)
  {
    return appRunCLI({ Path("tet.vtk"), source, Path("conf.xml"), Path("out.vtk"), "0", "OFF" },
                     m_Folder,
                     Path("home"));
  }
};

} // namespace

TEST_F(appRunScalarSourceReasons, SourcesThatCannotMapRightAreRefusedWithTheirReasonInTheBlock)
{
  const std::string outside =
    ", so no sample point of any element lies inside it (mesh x 0 to 1, y 0 to 1, z 0 to 1; "
    "volume x 0 to 1, y 0 to 1, z 0 to 0)\n";
  struct Case
  {
    const char* name;
    std::vector<std::pair<const char*, std::string>> files;
    const char* source; // "<dir>/" stands for the test folder
    std::string block;  // after "-----ERROR-----\n"; "<dir>/" as above
  };
  const std::string mhaImport =
    "MHA Volume import error, file: <dir>/ct.mha\nCannot read image file: <dir>/ct.mha\n";
  const Case cases[] = {
    { "three channels",
      { { "ct.mha", MetaImage("NDims = 3\nDimSize = 2 2 2\nElementNumberOfChannels = 3\n", 48) } },
      "<dir>/ct.mha",
      mhaImport + "The image has 3 channels (ElementNumberOfChannels 3): an image of more than "
                  "one channel per voxel is not supported as CT values\n" },
    { "structured grid",
      { { "ct.vtk",
          VTKVolume("DATASET STRUCTURED_GRID\nDIMENSIONS 2 2 2\nPOINTS 8 float\n"
                    "0 0 0 1 0 0 0 1 0 1 1 0 0 0 1 1 0 1 0 1 1 1 1 1\n") } },
      "<dir>/ct.vtk",
      "Quorvel Execution Error\nThe HU source cannot be sampled: A structured grid "
      "(curvilinear) is not a CT source: a CT volume is structured points or a rectilinear "
      "grid.\n" },
    { "one slice (NDims 2)",
      { { "ct.mha", MetaImage("NDims = 2\nDimSize = 3 3\nElementSpacing = 0.5 0.5\n", 18) } },
      "<dir>/ct.mha",
      "Quorvel Execution Error\nThe CT volume has one slice along z" + outside },
    { "zero spacing",
      { { "ct.vtk",
          VTKVolume("DATASET STRUCTURED_POINTS\nDIMENSIONS 2 2 2\nORIGIN 0 0 0\n"
                    "SPACING 1 1 0\n") } },
      "<dir>/ct.vtk",
      "Quorvel Execution Error\nThe CT volume has a zero spacing along z" + outside },
    { "PLY without faces",
      { { "v.ply", GridPLY(2, false) }, { "v.bin", Doubles(4) } },
      "<dir>/v.ply;<dir>/v.bin",
      "STRADVIEW Surface import error, ply: <dir>/v.ply\nNo surface read from PLY file: "
      "<dir>/v.ply\nThe file has 4 vertices and no faces: it is not a surface\n" },
    // Refused for their layout, as before.
    { "compressed without its size",
      { { "ct.mha", MetaImage("NDims = 3\nCompressedData = True\nDimSize = 3 2 1\n", 12) } },
      "<dir>/ct.mha",
      mhaImport + "Compressed data without CompressedDataSize\n" },
    { "bytes after the voxels",
      { { "ct.mha", MetaImage("NDims = 3\nDimSize = 3 2 1\n", 13) } },
      "<dir>/ct.mha",
      mhaImport + "The file holds 13 bytes of voxels, its header announces 12\n" },
    { "list of slices",
      { { "ct.mha",
          "ObjectType = Image\nNDims = 3\nDimSize = 3 2 1\nElementType = MET_SHORT\n"
          "ElementDataFile = LIST\n" } },
      "<dir>/ct.mha",
      mhaImport + "line 5: Lists of data files are not read\n" },
  };
  const auto here = [this](std::string text) {
    for (std::string::size_type at; (at = text.find("<dir>/")) != std::string::npos;) {
      text.replace(at, 6, m_Folder + "/");
    }
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& file : c.files) {
      WriteFile(Path(file.first), file.second);
    }
    const appCLIResult run = Run(here(c.source));
    EXPECT_EQ(2, run.status) << run.out << run.err;
    const std::string block = "-----ERROR-----\n" + here(c.block) + "---------------\n";
    EXPECT_NE(std::string::npos, run.out.find(block)) << run.out;
    EXPECT_EQ(std::string::npos, run.out.find("wholly outside")) << run.out;
    EXPECT_EQ(std::string::npos, run.out.find("Bin:")) << run.out;
    EXPECT_EQ(-1, ::access(Path("out.vtk").c_str(), F_OK));
  }
}

TEST_F(appRunScalarSourceReasons, StradviewSurfacesMapWithTheFormReadLoggedAndTwoFormsWarned)
{
  struct Case
  {
    int side;  // points per side of the surface
    int count; // doubles in the values file, from byte 0
    const char* logged;
    const char* warned; // null: no warning
  };
  const Case cases[] = {
    { 2,
      4,
      "read as the full form without header: 4 values from byte 0 for a surface of 4 points",
      nullptr },
    // An odd surface maps in a full form (its half form is refused).
    { 3,
      9,
      "read as the full form without header: 9 values from byte 0 for a surface of 9 points",
      nullptr },
    // 64 values written as the full form without header: the half form
    // comes first in the order, and the run says so.
    { 8,
      64,
      "read as the half form: 32 values from byte 256 for a surface of 64 points",
      "of 512 bytes fits two forms for a surface of 64 points: the half form (32 values from "
      "byte 256) and the full form without header (64 values from byte 0); it is read as the "
      "half form" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    WriteFile(Path("s.ply"), GridPLY(c.side, true));
    WriteFile(Path("s.bin"), Doubles(c.count));
    const appCLIResult run = Run(Path("s.ply") + ";" + Path("s.bin"));
    EXPECT_EQ(0, run.status) << run.out << run.err;
    EXPECT_EQ(std::string::npos, run.out.find("-----ERROR-----")) << run.out;
    EXPECT_EQ(std::string::npos, run.err.find("Error in:")) << run.err;
    EXPECT_NE(std::string::npos,
              run.err.find("Stradview values file " + Path("s.bin") + " " + c.logged + "\n"))
      << run.err;
    if (c.warned != nullptr) {
      EXPECT_NE(std::string::npos,
                run.err.find("Warning in: Application\\appOpSurfaceDensityFromStradwin"))
        << run.err;
      EXPECT_NE(std::string::npos,
                run.err.find("The Stradview values file " + Path("s.bin") + " " + c.warned + "\n"))
        << run.err;
    } else {
      EXPECT_EQ(std::string::npos, run.err.find("Warning")) << run.err;
    }
    EXPECT_EQ(0, ::access(Path("out.vtk").c_str(), F_OK));
    ::unlink(Path("out.vtk").c_str());
  }
}
