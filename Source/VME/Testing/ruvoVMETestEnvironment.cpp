// Every data-object type is known before the first test runs, as it is in
// the console tool from its start-up on.
#include "ruvoVMEFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class ruvoVMEFactoryEnvironment : public ::testing::Environment
{
public:
  void SetUp() override
  {
    // No plug-in of the developer's environment stands before the built-in types.
    ::unsetenv("RUVO_AUTOLOAD_PATH");
    ASSERT_EQ(0, ruvoVMEFactory::Initialize());
  }
};

::testing::Environment* const g_Environment =
  ::testing::AddGlobalTestEnvironment(new ruvoVMEFactoryEnvironment);

} // namespace
