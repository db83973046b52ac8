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
  std::string folder = ::mkdtemp(pattern);
  TestOp op;
  op.SetTestMode(true);
  struct Case
  {
    const char* name;
    const char* reader;
  };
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
    EXPECT_EQ(1, op.LoadConfigurationFile(path.c_str()));
    EXPECT_TRUE(log.Contains(test.reader)) << log.Text();
    EXPECT_TRUE(log.Contains(path)) << log.Text();
  }
  ::rmdir(folder.c_str());
}

TEST(appOpQuorvelCommonTest, AcceptsMeshesAndGrayVolumes)
{
  TestOp op;
  ruvoVMEMesh* mesh = ruvoVMEMesh::New();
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
  op.CreateOutputMesh();
  ASSERT_NE(op.GetOutput(), nullptr);
  EXPECT_STREQ(op.GetOutput()->GetName(), "Femur Quorvel");
  op.OpStop(OP_RUN_CANCEL);
  EXPECT_EQ(op.GetOutput(), nullptr);
  volume->UnRegister(nullptr);
  mesh->UnRegister(nullptr);
}
