#include "ruvoProcessPriority.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/resource.h>

// Best effort: whatever the privileges, the answer matches the priority
// the process has afterwards, and the priority never drops.
TEST(ruvoProcessPriority, RaiseReportsWhetherTheProcessRunsHigh)
{
  const int before = getpriority(PRIO_PROCESS, 0);
  const bool raised = ruvoProcessPriority::RaiseToHigh();
  const int after = getpriority(PRIO_PROCESS, 0);
  EXPECT_LE(after, before);
  EXPECT_EQ(raised, after <= ruvoProcessPriority::HighNice);
  // A second call changes nothing and answers the same.
  EXPECT_EQ(ruvoProcessPriority::RaiseToHigh(), raised);
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), after);
}
