/*
 * Checks the part of the mapping operation that does not map: its defaults, how it loads a
 * configuration file, and which inputs it accepts. A small subclass stands in for a real
 * operation, and the outcome is read from return values and from the captured log. Two tests work
 * in a folder of their own under /tmp and must empty it before removing it. The last one also
 * follows the output mesh from its creation to the cancel that drops it.
 */
#include "appOpQuorvelCommon.h"
#include "ruvoTestLog.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Execute does no work and reports 0, so the tests meet just the behaviour of the base class.
class TestOp : public appOpQuorvelCommon
{
public:
  TestOp()
    : appOpQuorvelCommon("test")
  {
  }
  int Execute() override { return 0; }
};

} // namespace

TEST(appOpQuorvelCommonTest, FreshOperationHoldsTheDefaults)
{
  TestOp op;
  EXPECT_TRUE(QuorvelConfigurationEqual(op.GetConfiguration(), QuorvelConfiguration()));
  EXPECT_EQ(op.GetType(), ruvoOp::OPTYPE_OP);
  EXPECT_FALSE(op.CanUndo());
  EXPECT_EQ(op.GetOutput(), nullptr);
}

TEST(appOpQuorvelCommonTest, ConfigurationPathChoosesTheReaderByLowerCaseConf)
{
  char pattern[] = "/tmp/qvlopXXXXXX";
  // mkdtemp writes the chosen name over the X characters, so pattern has to be a writable array
  // and not a pointer to a literal.
  std::string folder = ::mkdtemp(pattern);
  TestOp op;
  op.SetTestMode(true);
  struct Case
  {
    const char* name;
    const char* reader;
  };
  // The comparison minds the case: "a.CONF" goes to the XML reader just as a name with no
  // extension does.
  const Case cases[] = {
    { "a.conf", "QuorvelLegacyConfiguration" },
    { "a.CONF", "QuorvelConfigurationXML" },
    { "a.xml", "QuorvelConfigurationXML" },
    { "a", "QuorvelConfigurationXML" },
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::string path = folder + "/" + test.name;
    ruvoTestLog log;
    // None of these files exists, so each load fails with 1. The failure is what makes the chosen
    // reader put its name and the path in the log.
    EXPECT_EQ(1, op.LoadConfigurationFile(path.c_str()));
    EXPECT_TRUE(log.Contains(test.reader)) << log.Text();
    EXPECT_TRUE(log.Contains(path)) << log.Text();
  }
  ::rmdir(folder.c_str());
}

// A console run loads the file before every mesh: what a legacy file does
// not hold, and the values used for it, is told once.
TEST(appOpQuorvelCommonTest, LegacyFileInATestModeRunTellsOnceWhatItDoesNotHold)
{
  char pattern[] = "/tmp/qvlopXXXXXX";
  const std::string folder = ::mkdtemp(pattern);
  const std::string path = folder + "/old.conf";
  std::string values;
  // A sane law (no coefficient 0), every choice off but E integration.
  for (int i = 1; i <= 32; ++i) {
    // Positions count from 1: 3, 4 and 15 are choices set to 0, 30 keeps the 1 that selects E
    // integration, and 31 holds 4 integration steps.
    values += i == 31 ? "4 " : (i == 3 || i == 4 || i == 15 ? "0 " : "1 ");
  }
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // first load.
  std::ofstream(path) << values << "\n";
  struct Case
  {
    bool wet;
    const char* told;
  };
  // The first message lists the default values and the second those already in the record, since a
  // legacy load leaves alone what the file does not hold.
  const Case cases[] = {
    { false,
      "\" is in the legacy form, which holds no wet conversion, elasticity bounds, Poisson ratio "
      "or place of the bounds; used for them: ROWetConversionIsActive \"false\", MinElasticity "
      "1e-06, MaxElasticity 1000000, PoissonRatio 0.3, ElasticityBoundsOnIntegration \"false\"; "
      "RhoUsage \"rhoQCT\" follows from CalculationModality \"E\"\n" },
    { true,
      "\" is in the legacy form, which holds no wet conversion, elasticity bounds, Poisson ratio "
      "or place of the bounds; used for them: ROWetConversionIsActive \"true\" with a 0.6, "
      "MinElasticity 2, MaxElasticity 9000, PoissonRatio 0.25, ElasticityBoundsOnIntegration "
      "\"true\"; RhoUsage \"rhoQCT\" follows from CalculationModality \"E\"\n" },
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.wet);
    TestOp op;
    op.SetTestMode(true);
    // Has to happen before the load, which reports the values it finds in the record.
    if (test.wet) {
      QuorvelConfiguration& c = op.GetConfiguration();
      c.rhoWetConversionIsActive = 1;
      c.a_rhoWet = 0.6;
      c.minElasticity = 2;
      c.maxElasticity = 9000;
      c.m_PoissonRatio = 0.25;
      c.m_ElasticityBoundsOnInteg = 1;
    }
    ruvoTestLog log;
    EXPECT_EQ(0, op.LoadConfigurationFile(path.c_str()));
    // The second load of the same file must succeed as well but add no second message.
    EXPECT_EQ(0, op.LoadConfigurationFile(path.c_str()));
    const std::string told = "Configuration file \"" + path + test.told;
    const std::size_t first = log.Text().find(told);
    EXPECT_NE(first, std::string::npos) << log.Text();
    // Searching from one character past the first match finds a repeat, if there is one.
    EXPECT_EQ(log.Text().find(told, first + 1), std::string::npos) << log.Text();
    EXPECT_FALSE(log.Contains("Warning") || log.Contains("Error")) << log.Text();
  }
  std::remove(path.c_str());
  // Loading can leave this file beside the configuration; rmdir removes a folder only when it is
  // empty.
  std::remove((path + ".Load.cache").c_str());
  ::rmdir(folder.c_str());
}

TEST(appOpQuorvelCommonTest, AcceptsMeshesAndGrayVolumes)
{
  TestOp op;
  ruvoVMEMesh* mesh = ruvoVMEMesh::New();
  // The test holds a reference of its own to each object until the UnRegister calls at the end, so
  // both outlive their use by the operation.
  mesh->Register(nullptr);
  ruvoVMEVolumeGray* volume = ruvoVMEVolumeGray::New();
  volume->Register(nullptr);
  EXPECT_FALSE(op.Accept(nullptr));
  EXPECT_TRUE(op.Accept(mesh));
  EXPECT_FALSE(op.Accept(volume));
  EXPECT_TRUE(appOpQuorvelCommon::AcceptHUSource(volume));
  EXPECT_FALSE(appOpQuorvelCommon::AcceptHUSource(mesh));
  EXPECT_FALSE(appOpQuorvelCommon::AcceptHUSource(nullptr));

  mesh->SetName("Femur");
  op.SetInput(mesh);
  // The output takes its name from the input, so the input must be set and named first: "Femur"
  // gives "Femur Quorvel".
  op.CreateOutputMesh();
  ASSERT_NE(op.GetOutput(), nullptr);
  EXPECT_STREQ(op.GetOutput()->GetName(), "Femur Quorvel");
  op.OpStop(OP_RUN_CANCEL);
  EXPECT_EQ(op.GetOutput(), nullptr);
  volume->UnRegister(nullptr);
  mesh->UnRegister(nullptr);
}
