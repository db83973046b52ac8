/*
 * Checks which logic manager a service client hands out. A client looks up the process-wide
 * manager when asked and keeps the first real one it finds. While none is set it gets the shared
 * no-op manager, which it does not keep, so a later call can still find a real one.
 */
#include "ruvoServiceClient.h"
#include "ruvoNullLogicManager.h"
#include "ruvoSetLogicManager.h"

#include <gtest/gtest.h>

namespace {
class CountingManager : public ruvoNullLogicManager
{
public:
  void CameraUpdate() override { ++CameraUpdates; }
  int CameraUpdates = 0;
};

// Every test starts and ends without a process-wide manager.
class ruvoServiceClientTest : public ::testing::Test
{
protected:
  void SetUp() override { ruvoSetLogicManager(nullptr); }
  // The managers set by the tests are local variables and no longer exist at this point; clearing
  // the pointer keeps the next test from reaching one.
  void TearDown() override { ruvoSetLogicManager(nullptr); }
};
}

TEST_F(ruvoServiceClientTest, WithoutManagerClientsGetTheSharedNoOpManager)
{
  EXPECT_EQ(ruvoGetLogicManager(), nullptr);
  ruvoServiceClient a;
  ruvoServiceClient b;
  ruvoAbsLogicManager* manager = a.GetLogicManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager, ruvoNullLogicManager::GetInstance());
  EXPECT_EQ(b.GetLogicManager(), manager);

  // Framework code calls it without a null test; every answer is trivial.
  manager->CameraUpdate();
  manager->VmeRemove(nullptr);
  manager->VmeModified(nullptr);
  EXPECT_FALSE(manager->IsVMEExpanded(nullptr));
  EXPECT_EQ(manager->GetManagerObject(), nullptr);
  EXPECT_STREQ(manager->GetApplicationCode(), "");
  EXPECT_STREQ(manager->GetBuildName(), "");
  EXPECT_STREQ(manager->GetFrameworkBuildName(), "");
}

TEST_F(ruvoServiceClientTest, ClientAskingBeforeTheManagerIsSetFindsItAfterwards)
{
  ruvoServiceClient early;
  EXPECT_EQ(early.GetLogicManager(), ruvoNullLogicManager::GetInstance());

  CountingManager manager;
  ruvoSetLogicManager(&manager);
  EXPECT_EQ(ruvoGetLogicManager(), &manager);
  // The same client got the no-op manager a moment ago. Had it cached that fallback, the camera
  // update below would never be counted.
  EXPECT_EQ(early.GetLogicManager(), &manager);
  early.GetLogicManager()->CameraUpdate();
  EXPECT_EQ(manager.CameraUpdates, 1);
}

TEST_F(ruvoServiceClientTest, ClientsKeepTheManagerTheyCachedWhenItIsReplaced)
{
  // Declared before the clients, so both managers outlive the pointers the clients cache.
  CountingManager first;
  CountingManager second;
  ruvoSetLogicManager(&first);
  ruvoServiceClient a;
  ruvoServiceClient b;
  EXPECT_EQ(a.GetLogicManager(), &first);
  EXPECT_EQ(b.GetLogicManager(), &first);

  ruvoSetLogicManager(&second);
  EXPECT_EQ(a.GetLogicManager(), &first);
  EXPECT_EQ(b.GetLogicManager(), &first);
  // This client has cached nothing yet, so it sees the replacement.
  ruvoServiceClient later;
  EXPECT_EQ(later.GetLogicManager(), &second);

  // Clearing the process-wide manager does not take it from a client.
  ruvoSetLogicManager(nullptr);
  EXPECT_EQ(a.GetLogicManager(), &first);
}
