/*
 * Checks how the console program reads its command line, from two sides. The rejection test starts
 * the built program as a child process in a scratch folder and compares its standard output and
 * exit status, while the other parser tests call the parsing functions directly and read back the
 * record they fill. Input parsers look at the disk as well as at the names, so the fixture first
 * creates the files and folders that the tables refer to. The remaining tests cover the numbering
 * of output file names and the removal of a node from its tree.
 */
#include "appCLIArguments.h"
#include "appCLILogic.h"
#include "appCLITestSupport.h"
#include "appRunQuorvel.h"

#include "../../Source/Core/Testing/ruvoVMETestNodes.h"
#include "../../Source/VME/Testing/ruvoTestFolderSupport.h"
#include "ruvoVMERoot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using ruvoVMETesting::WriteFile;

namespace {
// Only the beginning of the usage text: it is matched as a prefix, so whatever the program prints
// after it is not checked.
const char* kUsageStart = "Usage:\n  QuorvelCLI [ANSYS|ABAQUS] InputMesh ScalarSource";

class appCLICommandLine : public ruvoVMETesting::ruvoTestFolderFixture
{
protected:
  appCLICommandLine()
    : ruvoTestFolderFixture("qvl-cli")
  {
  }
  void SetUp() override
  {
    ruvoTestFolderFixture::SetUp();
    // The spelling of these names matters. "ct.MHA" exists and "ct.mha" does not, so the first is
    // refused for its extension and the second as not found; this needs a file system that tells
    // case apart. A file named "abaqus" exists so that the mode word is refused as a first
    // argument of six even when it could be opened as a file.
    for (const char* name : { "m.inp",
                              "M.INP",
                              "abaqus",
                              "ct.vtk",
                              "ct.MHA",
                              "model.ply",
                              "v.bin",
                              "conf.xml",
                              "n.txt",
                              "e.txt" }) {
      // The content is neither a mesh nor an image. The parsers still accept these files, which
      // shows that they judge the name and the presence of a file, not what is in it.
      WriteFile(Path(name), "x\n");
    }
    ::mkdir(Path("dicom.vtk").c_str(), 0700);
    ::mkdir(Path("sub").c_str(), 0700);
    ::mkdir(Path("home").c_str(), 0700);
  }
  // The program runs inside the fixture's folder, so the relative names in the table are looked up
  // there and come back unchanged in the messages.
  appCLIResult Run(const std::vector<std::string>& args)
  {
    return appRunCLI(args, m_Folder, Path("home"));
  }
};

// Adds no line break between the message and the closing dashes, so a message must end with its
// own "\n": "File not found:x\n" puts the dashes on a line of their own.
std::string Framed(const std::string& message)
{
  return "-----ERROR-----\n" + message + "---------------\n";
}
} // namespace

// Every rejected command line: its exact output after the banner and status 1.
TEST_F(appCLICommandLine, RejectedCommandLinesPrintTheirMessageAndExitWithOne)
{
  // One command line and what it must print. The program's own name is not part of the arguments.
  struct Case
  {
    std::vector<std::string> args;
    std::string expected; // the output after the banner (and the mode line)
    // True when the usage text follows the message: the output then only has to start with the
    // expected text and kUsageStart. False means that the whole output after the banner must be
    // equal.
    bool usage;
  };
  const std::string banner = std::string(80, '-') +
                             "\n                          QUORVEL Command Line Interface          "
                             "              \n" +
                             std::string(80, '-') + "\n\n\n";
  // Printed when six arguments come without a mode word, before the first of them is checked.
  // Command lines refused for their number of arguments, or for a mode word in the place of the
  // mesh, stop before this line.
  const std::string ansys = "Default mode: Ansys file format selected\n";
  // The rows follow the order of the checks: input mesh, scalar source, configuration, output
  // mesh, gap, back calculation. Within one argument the order shows too: "model.ply;v.txt" is
  // refused for the extension of v.txt although that file does not exist either. Output names are
  // compared as paths, so "on.txt" and "./on.txt" count as one file even before it exists.
  const std::vector<Case> cases = {
    { {}, "\n\nERROR: Wrong parameter number!!!\n\n", true },
    { { "m.inp", "ct.vtk", "conf.xml", "out.inp", "5" },
      "\n\nERROR: Wrong parameter number!!!\n\n",
      true },
    { { "abaqus", "ct.vtk", "conf.xml", "out.inp", "5", "ON" },
      "\n\nERROR: Wrong parameter!!!\n\n",
      true },
    { { "nastran", "m.inp", "ct.vtk", "conf.xml", "out.inp", "5", "ON" },
      "\n\nERROR: Wrong parameter number!!!\n\n",
      true },
    { { "M.INP", "ct.vtk", "conf.xml", "out.inp", "5", "ON" },
      ansys + Framed("Input mesh single file should be .vtk, .inp or .cdb\nM.INP is wrong\n") +
        "\n\nERROR: Wrong Input Mesh parameter!!!\n\n",
      false },
    { { "missing.cdb", "ct.MHA", "conf.xml", "out.inp", "5", "ON" },
      ansys + Framed("File not found:missing.cdb\n") +
        "\n\nERROR: Wrong Input Mesh parameter!!!\n\n",
      false },
    { { "n.txt;nothing.txt", "ct.vtk", "conf.xml", "out.inp", "5", "ON" },
      ansys + Framed("File not found:nothing.txt\n") +
        "\n\nERROR: Wrong Input Mesh parameter!!!\n\n",
      false },
    { { "m.inp", "ct.mha", "conf.xml", "out.inp", "5", "ON" },
      ansys + Framed("File not found:ct.mha\n") + "\n\nERROR: Wrong Scalar Source parameter!!!\n\n",
      false },
    { { "m.inp", "ct.MHA", "conf.xml", "out.inp", "5", "ON" },
      ansys +
        Framed("The Scalar Source file should be .vtk, .mha, .isq or .aim\nct.MHA is wrong\n") +
        "\n\nERROR: Wrong Scalar Source parameter!!!\n\n",
      false },
    { { "m.inp", "gone.ply;v.bin", "conf.xml", "out.inp", "5", "ON" },
      ansys + Framed("File not found:gone.ply\n") +
        "\n\nERROR: Wrong Scalar Source parameter!!!\n\n",
      false },
    { { "m.inp", "model.ply;v.txt", "conf.xml", "out.inp", "5", "ON" },
      ansys +
        Framed(
          "The second file in StradView Scalar Source Modality should be .bin\nv.txt is wrong\n") +
        "\n\nERROR: Wrong Scalar Source parameter!!!\n\n",
      false },
    { { "m.inp", "ct.vtk", "none.xml", "out.inp", "5", "ON" },
      ansys + Framed("File not found:none.xml\n") +
        "\n\nERROR: Wrong Configuration file parameter!!!\n\n",
      false },
    { { "m.inp", "ct.vtk", "conf.xml", "out.txt", "5", "ON" },
      ansys + Framed("Output mesh single file should be .vtk, .inp or .cdb\nout.txt is wrong\n") +
        "\n\nERROR: Wrong Output Mesh parameter!!!\n\n",
      false },
    { { "m.inp", "ct.vtk", "conf.xml", "n.txt;e.txt", "5", "ON" },
      ansys + Framed("Output mesh should contains three files\nn.txt;e.txt is wrong\n") +
        "\n\nERROR: Wrong Output Mesh parameter!!!\n\n",
      false },
    // Three files, each named once and none left empty.
    { { "m.inp", "ct.vtk", "conf.xml", "x.txt;x.txt;x.txt", "5", "ON" },
      ansys +
        Framed("Output mesh should contains three different files\nx.txt is given as the nodes, "
               "the elements and the materials file\nx.txt;x.txt;x.txt is wrong\n") +
        "\n\nERROR: Wrong Output Mesh parameter!!!\n\n",
      false },
    { { "m.inp", "ct.vtk", "conf.xml", "on.txt;oe.txt;./on.txt", "5", "ON" },
      ansys +
        Framed("Output mesh should contains three different files\non.txt is given twice, as "
               "the nodes and the materials file\non.txt;oe.txt;./on.txt is wrong\n") +
        "\n\nERROR: Wrong Output Mesh parameter!!!\n\n",
      false },
    // An existing file under two spellings.
    { { "m.inp", "ct.vtk", "conf.xml", "on.txt;n.txt;sub/../n.txt", "5", "ON" },
      ansys +
        Framed("Output mesh should contains three different files\nn.txt is given twice, as "
               "the elements and the materials file\non.txt;n.txt;sub/../n.txt is wrong\n") +
        "\n\nERROR: Wrong Output Mesh parameter!!!\n\n",
      false },
    { { "m.inp", "ct.vtk", "conf.xml", "y.txt;;z.txt", "5", "ON" },
      ansys +
        Framed("Output mesh file names must not be empty: the elements file is missing\n"
               "y.txt;;z.txt is wrong\n") +
        "\n\nERROR: Wrong Output Mesh parameter!!!\n\n",
      false },
    // One trailing ';' is forgiven, the second one leaves the materials empty.
    { { "m.inp", "ct.vtk", "conf.xml", "y.txt;z.txt;;", "5", "ON" },
      ansys +
        Framed("Output mesh file names must not be empty: the materials file is missing\n"
               "y.txt;z.txt; is wrong\n") +
        "\n\nERROR: Wrong Output Mesh parameter!!!\n\n",
      false },
    { { "m.inp", "ct.vtk", "conf.xml", "out.inp", "abc", "ON" },
      ansys + "EGap must be a numeric value\n",
      false },
    { { "m.inp", "ct.vtk", "conf.xml", "out.inp", "nan", "ON" },
      ansys + "EGap must be a numeric value\n",
      false },
    { { "m.inp", "ct.vtk", "conf.xml", "out.inp", "5", "maybe" },
      ansys + "Density Back Calculation must be ON or OFF\n",
      false },
    // The first rejected argument stops the checks.
    { { "M.INP", "ct.mha", "conf.xml", "out.txt", "x", "y" },
      ansys + Framed("Input mesh single file should be .vtk, .inp or .cdb\nM.INP is wrong\n") +
        "\n\nERROR: Wrong Input Mesh parameter!!!\n\n",
      false },
    { { "Abaqus", "m.inp", "ct.vtk", "conf.xml", "out.inp", "5", "sometimes" },
      "Abaqus file format selected\nDensity Back Calculation must be ON or OFF\n",
      false },
  };
  for (const Case& c : cases) {
    // Brackets around each argument keep an empty one, or one with a ';' in it, readable in a
    // failure report.
    std::string line;
    for (const std::string& a : c.args) {
      line += "[" + a + "] ";
    }
    SCOPED_TRACE(line);
    const appCLIResult r = Run(c.args);
    // A program that could not be started gives 127 and one ended by a signal gives more than 128,
    // so neither passes for a refusal.
    EXPECT_EQ(1, r.status);
    // This has to be an ASSERT: the substr below throws when the output is shorter than the
    // banner.
    ASSERT_EQ(0u, r.out.find(banner)) << r.out;
    const std::string after = r.out.substr(banner.size());
    if (c.usage) {
      EXPECT_EQ(0u, after.find(c.expected + kUsageStart)) << after;
    } else {
      // Equality also proves that nothing follows the message, such as a second error for a later
      // argument.
      EXPECT_EQ(c.expected, after);
    }
  }
}

// Each format is decided once, by the parser, from the extension and (for
// ".inp") the mode; a name no format fits is refused and leaves no format.
TEST_F(appCLICommandLine, ParsersDecideEachFormatFromTheExtensionAndTheMode)
{
  // "m.stl" and "ct.raw" are created as well, so their refusal below can only come from the
  // extension and not from a missing file. The single output names "o.*" are not created, as an
  // output need not exist.
  for (const char* name : { "m.cdb", "m.vtk", "m.stl", "ct.mha", "ct.isq", "ct.aim", "ct.raw" }) {
    WriteFile(Path(name), "x\n");
  }
  using Mode = appFileFormatMode;
  using Parser = int (*)(ruvoString, appCLIParameters&, int);
  // Holds the parser and the record field it fills as pointers, so that one loop can run input and
  // output meshes through the same checks.
  struct MeshCase
  {
    Parser parse;
    // Pointer to the member of the record that receives the kind, read back as p.*c.kind after the
    // call.
    appMeshKind appCLIParameters::*kind;
    std::string argument;
    Mode mode;
    int result;
    appMeshKind expected;
  };
  const auto in = &appParseInputMesh;
  const auto out = &appParseOutputMesh;
  const auto inKind = &appCLIParameters::InputMeshKind;
  const auto outKind = &appCLIParameters::OutputMeshKind;
  // The mode changes the result for ".inp" only: m.inp is AnsysInput in one mode and AbaqusInput
  // in the other, while m.cdb stays AnsysCDB in Abaqus mode. Two names make an input text mesh,
  // three an output one, so a single "o.txt" is refused.
  const MeshCase meshCases[] = {
    { in, inKind, Path("m.inp"), Mode::Ansys, 0, appMeshKind::AnsysInput },
    { in, inKind, Path("m.inp"), Mode::Abaqus, 0, appMeshKind::AbaqusInput },
    { in, inKind, Path("m.cdb"), Mode::Abaqus, 0, appMeshKind::AnsysCDB },
    { in, inKind, Path("m.vtk"), Mode::Abaqus, 0, appMeshKind::VTK },
    { in, inKind, Path("n.txt") + ";" + Path("e.txt"), Mode::Abaqus, 0, appMeshKind::GenericText },
    { in, inKind, Path("m.stl"), Mode::Ansys, 1, appMeshKind::None },
    { in, inKind, Path("M.INP"), Mode::Abaqus, 1, appMeshKind::None },
    { out, outKind, Path("o.inp"), Mode::Ansys, 0, appMeshKind::AnsysInput },
    { out, outKind, Path("o.inp;"), Mode::Abaqus, 0, appMeshKind::AbaqusInput },
    { out, outKind, Path("o.cdb"), Mode::Abaqus, 0, appMeshKind::AnsysCDB },
    { out, outKind, Path("o.vtk"), Mode::Ansys, 0, appMeshKind::VTK },
    { out, outKind, "n;e;m", Mode::Ansys, 0, appMeshKind::GenericText },
    { out, outKind, Path("o.txt"), Mode::Ansys, 1, appMeshKind::None },
  };
  for (const MeshCase& c : meshCases) {
    SCOPED_TRACE(c.argument + (c.mode == Mode::Abaqus ? " ABAQUS" : " ANSYS"));
    // A new record for each row, so a kind left by an earlier row cannot hide a parser that sets
    // nothing.
    appCLIParameters p;
    p.Mode = c.mode;
    testing::internal::CaptureStdout(); // the refusal's block
    const int result = c.parse(c.argument, p, 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.expected, p.*c.kind);
  }

  struct SourceCase
  {
    std::string argument;
    int result;
    appScalarSourceKind expected;
  };
  // A folder is recognised before the extension is looked at, so "dicom.vtk" is a DICOM folder and
  // not a VTK file. "ct.MHA" exists, yet is refused because extensions are compared with their
  // case.
  const SourceCase sourceCases[] = {
    { Path("ct.vtk"), 0, appScalarSourceKind::VTK },
    { Path("ct.mha"), 0, appScalarSourceKind::MetaImage },
    { Path("ct.isq"), 0, appScalarSourceKind::Scanco },
    { Path("ct.aim"), 0, appScalarSourceKind::Scanco },
    { Path("dicom.vtk"), 0, appScalarSourceKind::DicomFolder },
    { Path("model.ply") + ";" + Path("v.bin"), 0, appScalarSourceKind::PlyAndBin },
    { Path("ct.raw"), 1, appScalarSourceKind::None },
    { Path("ct.MHA"), 1, appScalarSourceKind::None },
  };
  for (const SourceCase& c : sourceCases) {
    SCOPED_TRACE(c.argument);
    appCLIParameters p;
    testing::internal::CaptureStdout();
    const int result = appParseScalarSource(c.argument, p, 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.expected, p.ScalarSourceKind);
  }
}

// The two last arguments: a leading number for the gap, ON or OFF in any case.
TEST(appCLIArguments, GapAndBackCalculationGoIntoTheRecord)
{
  struct Case
  {
    const char* argument;
    int result;
    double gap;
  };
  // Reading stops at the first character that is not part of the number, so "25abc" gives 25. A
  // text without a leading number is refused, and so is "inf", which is no finite value. Negative
  // gaps pass: the parser sets no lower limit.
  const Case gaps[] = {
    { "2.5e1", 0, 25.0 }, { "25abc", 0, 25.0 }, { "-3", 0, -3.0 },
    { "abc", 1, 7.0 },    { "inf", 1, 7.0 },    { "", 1, 7.0 },
  };
  for (const Case& c : gaps) {
    SCOPED_TRACE(c.argument);
    appCLIParameters p;
    // A value that no row contains. A refused argument must leave it in place, so "abc" returns 1
    // and the gap is still 7.
    p.ElasticityGap = 7.0;
    EXPECT_EQ(c.result, appParseElasticityGap(c.argument, p, 1));
    EXPECT_EQ(c.gap, p.ElasticityGap);
  }
  struct Switch
  {
    const char* argument;
    int result;
    int on;
  };
  // The whole word must match: "ONE" begins with ON and is still refused, and "1" is no substitute
  // for it.
  const Switch switches[] = {
    { "ON", 0, 1 }, { "on", 0, 1 }, { "Off", 0, 0 }, { "1", 1, 7 }, { "ONE", 1, 7 },
  };
  for (const Switch& c : switches) {
    SCOPED_TRACE(c.argument);
    appCLIParameters p;
    // Neither 0 nor 1, so an untouched field can be told from one set to OFF.
    p.BackCalculation = 7;
    EXPECT_EQ(c.result, appParseBackCalculation(c.argument, p, 1));
    EXPECT_EQ(c.on, p.BackCalculation);
  }
}

// Uses relative names on purpose, which means that the working directory of the whole test process
// is changed for a while and has to be put back.
TEST(appCLIArguments, ParsersFillTheRecordWithAbsolutePaths)
{
  // An array and not a pointer to a literal, because mkdtemp writes the final name over the X
  // characters.
  char pattern[] = "/tmp/qvl-parse.XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  const std::string folder = pattern;
  // One name has spaces and a letter outside ASCII, to show that such names come through the
  // parser unchanged.
  for (const char* name : { "m.inp", "n.txt", "e.txt", "s p ä.ply", "v.bin" }) {
    WriteFile(folder + "/" + name, "x");
  }
  ::mkdir((folder + "/dicom.vtk").c_str(), 0700);
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
  ASSERT_EQ(0, chdir(folder.c_str()));

  // The same record serves all calls, so each parser must overwrite the kind left by the one
  // before. Its mode is never set here, and "m.inp" comes out as AnsysInput: that is the default.
  appCLIParameters p;
  EXPECT_EQ(0, appParseInputMesh("m.inp;", p, 1)); // one trailing ';' is forgiven
  EXPECT_EQ(appMeshKind::AnsysInput, p.InputMeshKind);
  EXPECT_STREQ((folder + "/m.inp").c_str(), p.InputMeshFileName.GetCStr());
  EXPECT_EQ(0, appParseInputMesh("n.txt;e.txt;", p, 1));
  EXPECT_EQ(appMeshKind::GenericText, p.InputMeshKind);
  EXPECT_STREQ((folder + "/e.txt").c_str(), p.InputElementsFileName.GetCStr());
  EXPECT_EQ(0, appParseScalarSource("dicom.vtk", p, 1)); // a folder is DICOM whatever its name
  EXPECT_EQ(appScalarSourceKind::DicomFolder, p.ScalarSourceKind);
  EXPECT_STREQ((folder + "/dicom.vtk").c_str(), p.DicomDirectory.GetCStr());
  EXPECT_EQ(0, appParseScalarSource("s p ä.ply;v.bin", p, 1));
  EXPECT_EQ(appScalarSourceKind::PlyAndBin, p.ScalarSourceKind);
  EXPECT_STREQ((folder + "/s p ä.ply").c_str(), p.PlyFileName.GetCStr());
  // Mixes both kinds of path: "/abs/n.txt" is kept as it is, while "m.txt" gets the working folder
  // in front.
  EXPECT_EQ(0, appParseOutputMesh("/abs/n.txt;oe.txt;m.txt", p, 1)); // need not exist
  EXPECT_EQ(appMeshKind::GenericText, p.OutputMeshKind);
  EXPECT_STREQ("/abs/n.txt", p.OutputNodesFileName.GetCStr());
  EXPECT_STREQ((folder + "/m.txt").c_str(), p.OutputMaterialsFileName.GetCStr());

  // Goes back before the clean-up, so that later tests do not start in a removed folder.
  ASSERT_EQ(0, chdir(cwd));
  // rmdir removes empty folders only, so each file created above has to go first.
  for (const char* name : { "m.inp", "n.txt", "e.txt", "s p ä.ply", "v.bin" }) {
    std::remove((folder + "/" + name).c_str());
  }
  ::rmdir((folder + "/dicom.vtk").c_str());
  ::rmdir(folder.c_str());
}

TEST(appCLIArguments, OutputNamesGetTheMeshIndexWhenThereAreSeveral)
{
  // With false as the last argument the index is ignored, even when it is not 0.
  EXPECT_STREQ("/out/Femur.inp", appMakeOutputFileName("/out/Femur.inp", 2, false).GetCStr());
  // The index goes before the extension of the last path component. In "/o.d/n.txt" the dot of the
  // folder does not count, so index 0 gives "/o.d/n0.txt". A dot that starts the name is no
  // extension either: ".hidden" with 7 becomes ".hidden7". Index 0 is written like any other.
  const struct
  {
    const char* name;
    int index;
    const char* expected;
  } cases[] = {
    { "/out/Femur.inp", 2, "/out/Femur2.inp" },
    { "/o.d/n.txt", 0, "/o.d/n0.txt" },
    { "out.inp", 1, "out1.inp" }, // relative names keep their folder
    { "sub/dir/out.inp", 3, "sub/dir/out3.inp" },
    { "./out.cdb", 4, "./out4.cdb" },
    { "/out.vtk", 5, "/out5.vtk" },
    { "o.d/nodes", 6, "o.d/nodes6" }, // no extension: no dot is added
    { "o.d/.hidden", 7, "o.d/.hidden7" },
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(c.expected, appMakeOutputFileName(c.name, c.index, true).GetCStr()) << c.name;
  }
}

TEST(appCLILogic, RemovingANodeTakesItOutOfItsTree)
{
  appCLILogic logic;
  ruvoVMERoot* root = ruvoVMERoot::New();
  // The test holds a reference of its own to the root, released by UnRegister at the end.
  root->Register(nullptr);
  ruvoVME* child = ruvoTestNode::New();
  root->AddChild(child);
  // Taken before the removal, so that the child outlives its place in the tree and can still be
  // asked for its parent.
  child->Register(nullptr);
  logic.VmeRemove(child);
  EXPECT_EQ(0, root->GetNumberOfChildren());
  EXPECT_EQ(nullptr, child->GetParent());
  EXPECT_TRUE(logic.IsVMEExpanded(nullptr));
  EXPECT_EQ(nullptr, logic.GetManagerObject());
  EXPECT_STREQ("qvl", logic.GetApplicationCode());
  child->UnRegister(nullptr);
  root->UnRegister(nullptr);
}
