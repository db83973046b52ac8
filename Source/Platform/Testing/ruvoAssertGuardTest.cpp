// Failed assertions under the guard end the work, not the process: in the
// project's own code (as inline assertions of library headers are) and
// inside a shared library, on the main thread and on worker threads.
#include "ruvoAssertGuard.h"

#undef NDEBUG
#include <cassert>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// C linkage keeps the name unmangled, so it matches the definition in the library. That assertion
// is compiled with the library, so the NDEBUG setting here has no effect on it.
extern "C" int ruvoAssertGuardTestLibraryCheck(int value);

namespace {

int InlineCheck(int value)
{
  assert(value > 0 && "a positive value");
  return value * 2;
}

struct Case
{
  const char* Name;
  int (*Check)(int);
};

const Case kCases[] = {
  { "inline", InlineCheck },
  { "shared library", ruvoAssertGuardTestLibraryCheck },
};

TEST(ruvoAssertGuard, AFailedAssertionFailsTheWorkWithItsText)
{
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    // The stale text shows that a passing run clears the string instead of leaving it as it was.
    std::string failure = "stale";
    int result = 0;
    EXPECT_TRUE(ruvoAssertGuard::Run([&] { result = c.Check(4); }, failure));
    EXPECT_EQ(8, result);
    EXPECT_EQ("", failure);

    // This stays false only if the failed assertion leaves the work at once, before the statement
    // after the check.
    bool after = false;
    EXPECT_FALSE(ruvoAssertGuard::Run(
      [&] {
        result = c.Check(-1);
        after = true;
      },
      failure));
    EXPECT_FALSE(after);
    EXPECT_NE(std::string::npos,
              failure.find("Assertion `value > 0 && \"a positive value\"' failed"))
      << failure;
    // Both source file names begin with this text, so one search fits the inline and the library
    // case.
    EXPECT_NE(std::string::npos, failure.find("ruvoAssertGuardTest")) << failure;
    EXPECT_FALSE(ruvoAssertGuard::IsActive());
  }
}

TEST(ruvoAssertGuard, GuardsNestAndExceptionsPassThrough)
{
  std::string outer;
  std::string inner;
  bool innerPassed = true;
  bool outerGoesOn = false;
  EXPECT_TRUE(ruvoAssertGuard::Run(
    [&] {
      // The inner failure must end the inner work only: the outer guard is still active and its
      // work runs to the end.
      innerPassed = ruvoAssertGuard::Run([&] { InlineCheck(0); }, inner);
      EXPECT_TRUE(ruvoAssertGuard::IsActive());
      outerGoesOn = true;
    },
    outer));
  EXPECT_FALSE(innerPassed);
  EXPECT_TRUE(outerGoesOn);
  EXPECT_NE(std::string::npos, inner.find("Assertion")) << inner;

  std::string failure;
  EXPECT_THROW(ruvoAssertGuard::Run([] { throw std::runtime_error("thrown"); }, failure),
               std::runtime_error);
  EXPECT_FALSE(ruvoAssertGuard::IsActive());
}

TEST(ruvoAssertGuard, EachThreadHasItsOwnGuard)
{
  // -1 marks a thread that stored no count. Each thread writes its own element once and the vector
  // is not resized, so no lock is needed.
  std::vector<int> failed(8, -1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &failed] {
      int count = 0;
      for (int i = 0; i < 200; ++i) {
        std::string failure;
        // The value cycles through -1, 0 and 1, shifted by the thread number. For t = 0 the 200
        // rounds hold 66 full cycles and then -1 and 0, which makes 66 * 2 + 2 = 134 failures.
        const int value = (i + t) % 3 - 1;
        const bool passed =
          ruvoAssertGuard::Run([&] { ruvoAssertGuardTestLibraryCheck(value); }, failure);
        count += passed ? 0 : 1;
      }
      failed[t] = count;
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int t = 0; t < 8; ++t) {
    // Values -1 and 0 fail, 1 passes.
    int expected = 0;
    for (int i = 0; i < 200; ++i) {
      expected += (i + t) % 3 - 1 <= 0 ? 1 : 0;
    }
    EXPECT_EQ(expected, failed[t]) << t;
  }
}

TEST(ruvoAssertGuardDeathTest, WithoutAGuardAnAssertionAbortsWithGlibcsMessage)
{
  // The abort happens in a child process, whose error output is matched against the pattern.
  EXPECT_DEATH(InlineCheck(-5), "ruvoAssertGuardTest.cpp:[0-9]+: .*Assertion `value > 0");
  EXPECT_DEATH(ruvoAssertGuardTestLibraryCheck(-5), "Assertion `value > 0");
}

} // namespace
