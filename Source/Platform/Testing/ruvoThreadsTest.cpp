#include "ruvoThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace {

TEST(ruvoThreads, CountIsEveryCoreUnlessTheVariableCapsIt)
{
  struct Case
  {
    const char* value;
    int cores;
    int count;
    bool warned;
  };
  const Case cases[] = {
    { nullptr, 8, 8, false }, { "", 8, 8, false },   { "1", 8, 1, false },     { "3", 8, 3, false },
    { "64", 8, 8, false },    { "0", 8, 8, true },   { "-2", 8, 8, true },     { "2x", 8, 8, true },
    { " 2", 8, 8, true },     { "two", 8, 8, true }, { nullptr, 0, 1, false }, // unknown core count
  };
  for (const Case& c : cases) {
    const char* warning = nullptr;
    EXPECT_EQ(ruvoThreads::CountFor(c.value, c.cores, &warning), c.count)
      << (c.value ? c.value : "(unset)");
    EXPECT_EQ(warning != nullptr, c.warned) << (c.value ? c.value : "(unset)");
  }
}

TEST(ruvoThreads, ForCoversEveryIndexOnceInFixedBlocks)
{
  for (const int threads : { 1, 3, 8 }) {
    ruvoThreads::SetCountForTesting(threads);
    EXPECT_EQ(ruvoThreads::GetCount(), threads);
    for (const std::size_t n : { std::size_t(0),
                                 std::size_t(1),
                                 std::size_t(999),
                                 std::size_t(1000),
                                 std::size_t(12345) }) {
      std::vector<std::atomic<int>> seen(n);
      std::mutex lock;
      std::set<std::pair<std::size_t, std::size_t>> blocks;
      ruvoThreads::For(n, 100, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
          ++seen[i];
        }
        std::lock_guard<std::mutex> guard(lock);
        blocks.insert({ begin, end });
      });
      for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(seen[i].load(), 1) << "n " << n << " index " << i;
      }
      // The blocks are the same whatever the number of threads.
      EXPECT_EQ(blocks.size(), (n + 99) / 100) << n;
      for (const auto& b : blocks) {
        EXPECT_EQ(b.first % 100, 0u);
        EXPECT_EQ(b.second, std::min(n, b.first + 100));
      }
    }
  }
  ruvoThreads::SetCountForTesting(0);
}

} // namespace
