// The solver mesh readers give, bit for bit, the meshes recorded from an
// earlier build: every point's coordinates, cell types and connectivity,
// every point, cell and field array, mesh names and poses. The inputs are
// the real CDB archives and the other fixtures of the repository, gmsh
// meshes and a few files written here with numbers in every form the
// readers accept (signs, Fortran exponents, hexadecimal, values that
// round, subnormals).
#include "ruvoMeshDigestTestSupport.h"
#include "ruvoMeshTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using ruvoMeshDigestTest::ImportDigest;
using ruvoMeshDigestTest::Reader;

namespace {

// Files written by the test: numbers in every accepted spelling.
const char* const kNumbersInput =
  "/PREP7\n"
  "ET,1,187\n"
  "N,1,0x1p-2,+.5,1.5D2\n"
  "N,2,4.9E-324,1.00000000000000011102230246251565404,-0.1234567890123456789e1\n"
  "N,3,1e-310, 2.5d-1 ,-0\n"
  "N,4,+1,1.797e308,\n"
  "NBLOCK,6,SOLID\n"
  "(3i8,6e20.13)\n"
  "       5       0       0 5.0000000000000D-01+1.0000000000000E+00 0x1.8p1\n"
  "       6       0       0   .333333333333333333       -7.5E-1\n"
  "7 0 0 0x10 +.5 1.5-2.5\n"
  "8 0.125 ,0.25, 3.0E+0\n"
  "       9       0       0 1.0000000000000E+00 1.0000000000000E+00 1.0000000000000E+00\n"
  "      10       0       0 2.2250738585072011e-308 0.1 0.7\n"
  "N,R5.3,LOC,       -1,\n"
  "TYPE, 1 $ MAT, 2 $ REAL, 1\n"
  "EBLOCK,19,SOLID\n"
  "(19i8)\n"
  "       2       1       1       1       0       0       0       0      "
  "10       0       1       1       2       3       4       5       6       7       8\n"
  "       9      10\n"
  "      -1\n"
  "MP,EX,2,1.7D4\n"
  "MP,NUXY,2,+.3\n"
  "MP,DENS,2,0x1p-30\n"
  "FINISH\n";

const char* const kNumbersAbaqus = "*NODE\n"
                                   "1, +0.5, 1.5D2, -1.25e-1\n"
                                   "2, 4.9E-324, 1.00000000000000011102230246251565404, 7\n"
                                   "3, .333333333333333333, -0, 2.5d-1\n"
                                   "4, 1e-310, 0.1, 1.797e308\n"
                                   "*ELEMENT, TYPE=C3D4, ELSET=E\n"
                                   "1, 1, 2, 3, 4\n"
                                   "*SOLID SECTION, ELSET=E, MATERIAL=M\n"
                                   "*MATERIAL, NAME=M\n"
                                   "*DENSITY\n"
                                   "1.5D-9\n"
                                   "*ELASTIC\n"
                                   "+17000., .3\n";

} // namespace

TEST(MeshReaderDigestTest, ReadersGiveTheRecordedMeshes)
{
  ruvoMeshTest::ModeScope mode(true, false);
  ruvoMeshTest::TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  ASSERT_TRUE(ruvoMeshTest::WriteText(folder.File("numbers.inp"), kNumbersInput));
  ASSERT_TRUE(ruvoMeshTest::WriteText(folder.File("numbers_abaqus.inp"), kNumbersAbaqus));
  const std::string archives = ruvoMeshTest::AnsysArchivesDir() + "/";
  const std::string data = ruvoMeshTest::TestDataDir();
  const bool haveGmsh = std::system("gmsh --version > /dev/null 2>&1") == 0;

  struct Case
  {
    Reader kind;
    // A file, or with `gmsh` set the .geo file gmsh meshes with `options`.
    std::string path;
    const char* gmsh;
    const char* digest;
  };
  const Case cases[] = {
    { Reader::CDB, archives + "HexBeam.cdb", nullptr, "3f8287cb34b2fb52" },
    { Reader::CDB, archives + "TetBeam.cdb", nullptr, "7d2c67cfef81e1b3" },
    { Reader::CDB, archives + "all_solid_cells.cdb", nullptr, "b13a61410c7896fe" },
    { Reader::CDB, archives + "hypermesh.cdb", nullptr, "5420115802dc1402" },
    { Reader::CDB, data + "/Ansys/mixed_solids.cdb", nullptr, "0e5d880d30adcde1" },
    { Reader::CDB, data + "/Ansys/widefields.cdb", nullptr, "7648ff4a26093f49" },
    { Reader::AnsysInput, data + "/Ansys/blocks.inp", nullptr, "48042244e6f88f39" },
    { Reader::AnsysInput, data + "/Ansys/components.inp", nullptr, "bbee93a864462922" },
    { Reader::AnsysInput, data + "/Ansys/hex20.inp", nullptr, "1d1322f4a6aaed4c" },
    { Reader::AnsysInput, folder.File("numbers.inp"), nullptr, "462a49103c23856f" },
    { Reader::Abaqus, data + "/Abaqus/cae_bone.inp", nullptr, "188c6f58ac4d842f" },
    { Reader::Abaqus, folder.File("numbers_abaqus.inp"), nullptr, "80aa7be27e1a94a8" },
    { Reader::Abaqus, data + "/Abaqus/tet.geo", "", "84a0ed593c0eebcc" },
    { Reader::Abaqus, data + "/Abaqus/tet.geo", "-order 2", "41e01c0cb32266d1" },
    { Reader::Abaqus, data + "/Abaqus/hex.geo", "", "7034c7549ab7c57f" },
    { Reader::Abaqus, data + "/Abaqus/wedge.geo", "", "592b191836f88123" },
  };
  int checked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.gmsh ? std::string(" gmsh ") + c.gmsh : std::string()));
    std::string input = c.path;
    if (c.gmsh) {
      if (!haveGmsh) {
        std::printf("skipped: gmsh is not installed\n");
        continue;
      }
      input = folder.File("gmsh.inp");
      const std::string command = "gmsh -3 -format inp " + std::string(c.gmsh) + " -o '" + input +
                                  "' '" + c.path + "' -v 0 > /dev/null 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    EXPECT_EQ(ImportDigest(c.kind, input, folder.File("Data")), c.digest);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}
