/*
 * Exercises the parallel loops and the ordered output of ruvoThreads with one, three and eight
 * threads. The loop tests count visits in arrays of atomics and compare block limits or
 * floating-point sums, so lost, repeated or differently split work shows. NestedLoops builds those
 * sums for the nested test, and WriteItems records what the callbacks of WriteInOrder receive for
 * the two output tests. Tests that run loops set the thread count first, directly or through a
 * ruvoThreadsScope.
 */
#include "ruvoThreads.h"
#include "ruvoThreadsScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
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
  // Only a plain positive number counts as a cap: "3" on 8 cores gives 3, and "64" is limited to 8
  // without a warning. "0", "-2", "2x" and " 2" are refused with a warning and leave all 8 cores.
  // Unset and empty both mean no cap, and an unknown core count still gives one thread.
  const Case cases[] = {
    { nullptr, 8, 8, false }, { "", 8, 8, false },   { "1", 8, 1, false },     { "3", 8, 3, false },
    { "64", 8, 8, false },    { "0", 8, 8, true },   { "-2", 8, 8, true },     { "2x", 8, 8, true },
    { " 2", 8, 8, true },     { "two", 8, 8, true }, { nullptr, 0, 1, false }, // unknown core count
  };
  for (const Case& c : cases) {
    // Null again for each row, so a warning from an earlier row cannot pass for this one.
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
      // Atomic because blocks may run on several threads at once; the vector starts every counter
      // at zero.
      std::vector<std::atomic<int>> seen(n);
      std::mutex lock;
      // A set, since blocks may finish in any order. A block run twice would collapse into one
      // entry here, but the counters in seen would show it.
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
      // Blocks start at multiples of 100 and the last is cut at n: 12345 items make (12345 + 99) /
      // 100 = 124 blocks, ending with [12300, 12345). For n = 0 the expected count is 0, so the
      // body must not be called even with an empty range.
      for (const auto& b : blocks) {
        EXPECT_EQ(b.first % 100, 0u);
        EXPECT_EQ(b.second, std::min(n, b.first + 100));
      }
    }
  }
  ruvoThreads::SetCountForTesting(0);
}

using CountScope = ruvoThreadsScope;

// What a block knows of itself on its thread; another block run on the
// same thread while it waits would change it.
thread_local long t_Block = -1;

// A loop of `outer` blocks of one item, each running a loop of `inner`
// items in blocks of 7 that sums sin(i * j) block by block. Counts every
// visit in `seen` (outer * inner) and returns each outer item's sum, which
// depends on where the inner blocks end (floating-point sums are not
// associative). Fails when a block finds its own mark changed after its
// inner loop.
std::vector<double> NestedLoops(std::size_t outer,
                                std::size_t inner,
                                std::vector<std::atomic<int>>& seen)
{
  std::vector<double> sums(outer, 0.0);
  std::atomic<int> disturbed{ 0 };
  ruvoThreads::For(outer, 1, [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      // Only outer blocks write this mark. If it differs after the inner loop, another outer block
      // ran on this thread in the meantime.
      t_Block = static_cast<long>(i);
      // One slot for each inner block: 500 items give (500 + 6) / 7 = 72 slots, the last one for
      // the 3 items from 497 on.
      std::vector<double> parts((inner + 6) / 7, 0.0);
      ruvoThreads::For(inner, 7, [&](std::size_t begin, std::size_t end) {
        double part = 0;
        for (std::size_t j = begin; j < end; ++j) {
          // Row i of a flat table: with inner = 500, item 5 of outer item 2 is counter 1005.
          ++seen[i * inner + j];
          part += std::sin(static_cast<double>((i + 1) * (j + 1)));
        }
        // Each inner block has its own slot (begin 14 gives slot 2), so the plain doubles need no
        // lock.
        parts[begin / 7] += part;
      });
      if (t_Block != static_cast<long>(i)) {
        ++disturbed;
      }
      // An outer block leaves -1 behind, which matches no index, so a block that cut in is noticed
      // even after it has finished.
      t_Block = -1;
      // Added in slot order, not in the order the blocks finished, so the rounding is the same in
      // every run.
      for (const double part : parts) {
        sums[i] += part;
      }
    }
  });
  EXPECT_EQ(disturbed.load(), 0) << "a block ran on a thread waiting inside another";
  return sums;
}

// Tallies the wrong counters and checks once, so a broken loop over 64 * 500 = 32000 indices gives
// one message instead of thousands.
void ExpectEachOnce(const std::vector<std::atomic<int>>& seen, const char* what)
{
  std::size_t wrong = 0;
  for (const std::atomic<int>& count : seen) {
    wrong += count.load() != 1 ? 1 : 0;
  }
  EXPECT_EQ(wrong, 0u) << what << ": indices not visited exactly once";
}

TEST(ruvoThreads, NestedAndConcurrentLoopsVisitEveryIndexOnceWithTheSameResults)
{
  const std::size_t outer = 64;
  const std::size_t inner = 500;
  std::vector<double> expected;
  {
    // The run with one thread sets the reference that every later run must match.
    CountScope one(1);
    std::vector<std::atomic<int>> seen(outer * inner);
    expected = NestedLoops(outer, inner, seen);
    ExpectEachOnce(seen, "one thread");
  }
  for (const int threads : { 3, 8 }) {
    SCOPED_TRACE(threads);
    CountScope count(threads);
    {
      std::vector<std::atomic<int>> seen(outer * inner);
      // Compared with == and no tolerance on purpose: equal block limits and an equal order of
      // additions must give identical doubles.
      EXPECT_TRUE(NestedLoops(outer, inner, seen) == expected);
      ExpectEachOnce(seen, "nested");
    }
    // Several threads running nested loops at once, a few rounds each.
    const int callers = 4;
    std::vector<std::vector<std::atomic<int>>> seen;
    for (int c = 0; c < callers; ++c) {
      // Built in place at full size, because vectors of atomics cannot be copied.
      seen.emplace_back(outer * inner);
    }
    // Each caller writes only its own element, so plain ints need no lock; they are read after the
    // joins.
    std::vector<int> same(callers, 0);
    std::vector<std::thread> running;
    for (int c = 0; c < callers; ++c) {
      // The caller's number is captured by value, since c changes while the threads run;
      // everything else is shared by reference and outlives them.
      running.emplace_back([&, c] {
        for (int round = 0; round < 5; ++round) {
          // Fresh counters for each round, so an index skipped in one round cannot be offset by a
          // double visit in another. An index correct in all rounds brings seen to 5.
          std::vector<std::atomic<int>> once(outer * inner);
          same[c] += NestedLoops(outer, inner, once) == expected ? 1 : 0;
          for (std::size_t k = 0; k < once.size(); ++k) {
            seen[c][k] += once[k].load() == 1 ? 1 : 0;
          }
        }
      });
    }
    for (std::thread& t : running) {
      t.join();
    }
    for (int c = 0; c < callers; ++c) {
      EXPECT_EQ(same[c], 5) << "caller " << c;
      std::size_t wrong = 0;
      for (const std::atomic<int>& rounds : seen[c]) {
        wrong += rounds.load() != 5 ? 1 : 0;
      }
      EXPECT_EQ(wrong, 0u) << "caller " << c << ": indices not visited exactly once a round";
    }
  }
}

TEST(ruvoThreads, ForWhileRunsTheSideWorkOnTheCallingThread)
{
  for (const int threads : { 1, 3, 8 }) {
    CountScope count(threads);
    for (const std::size_t n : { std::size_t(0), std::size_t(1), std::size_t(5000) }) {
      std::vector<std::atomic<int>> seen(n);
      // A default id belongs to no running thread, so the check below also fails when the side
      // work never ran, including for n = 0.
      std::thread::id ranOn;
      ruvoThreads::ForWhile(
        n,
        64,
        [&](std::size_t begin, std::size_t end) {
          for (std::size_t i = begin; i < end; ++i) {
            ++seen[i];
          }
        },
        [&] { ranOn = std::this_thread::get_id(); });
      EXPECT_EQ(ranOn, std::this_thread::get_id()) << threads << " threads, n " << n;
      // Read straight after the call, so ForWhile may return only when the blocks are finished,
      // not just the side work.
      ExpectEachOnce(seen, "ForWhile");
    }
  }
}

// Ordered output: what put and report receive, and on which thread.
struct Written
{
  std::string Text;
  std::vector<std::pair<std::size_t, std::size_t>> Reported;
  bool Result = false;
  bool OffThread = false;
  bool ReportedWhileFormatting = false;
};

// Writes items [0, n) as "i," in blocks of `block`; put fails at its
// `failPut`-th call and report at its `failReport`-th (from 1; 0 never).
Written WriteItems(std::size_t n,
                   std::size_t block,
                   std::size_t perThread,
                   int failPut = 0,
                   int failReport = 0)
{
  Written w;
  const std::thread::id caller = std::this_thread::get_id();
  // Raised while a block is being formatted; report reads it to detect formatting that is still
  // going on.
  std::atomic<int> formatting{ 0 };
  int puts = 0;
  int reports = 0;
  w.Result = ruvoThreads::WriteInOrder(
    n,
    block,
    perThread,
    [&](std::size_t begin, std::size_t end, std::string& text) {
      ++formatting;
      w.OffThread = w.OffThread || !text.empty();
      for (std::size_t i = begin; i < end; ++i) {
        text += std::to_string(i) + ',';
      }
      --formatting;
    },
    [&](const std::string& text) {
      w.OffThread = w.OffThread || std::this_thread::get_id() != caller;
      // Counted before the comparison, so the first call is 1 and a failPut of 0 never matches.
      // The text of the failing call is not added to w.Text.
      if (++puts == failPut) {
        return false;
      }
      w.Text += text;
      return true;
    },
    [&](std::size_t begin, std::size_t end) {
      w.OffThread = w.OffThread || std::this_thread::get_id() != caller;
      w.ReportedWhileFormatting = w.ReportedWhileFormatting || formatting.load() != 0;
      // Recorded before the result is decided, so the report call that fails is in the list too.
      w.Reported.push_back({ begin, end });
      return ++reports != failReport;
    });
  return w;
}

TEST(ruvoThreads, WriteInOrderPutsAndReportsEveryBlockInOrderOnTheCallingThread)
{
  for (const int threads : { 1, 3, 8 }) {
    CountScope count(threads);
    for (const std::size_t n :
         { std::size_t(0), std::size_t(1), std::size_t(99), std::size_t(100), std::size_t(4321) }) {
      for (const std::size_t perThread : { std::size_t(1), std::size_t(3) }) {
        SCOPED_TRACE(std::to_string(threads) + " threads, n " + std::to_string(n) + ", " +
                     std::to_string(perThread) + " blocks a thread");
        std::string text;
        std::vector<std::pair<std::size_t, std::size_t>> blocks;
        // The expected text and blocks are built serially, one block at each multiple of 100: 4321
        // items give 44 blocks, the last [4300, 4321).
        for (std::size_t i = 0; i < n; ++i) {
          text += std::to_string(i) + ',';
          if (i % 100 == 0) {
            blocks.push_back({ i, std::min(n, i + 100) });
          }
        }
        const Written w = WriteItems(n, 100, perThread);
        EXPECT_TRUE(w.Result);
        EXPECT_EQ(w.Text, text);
        EXPECT_EQ(w.Reported, blocks);
        EXPECT_FALSE(w.OffThread) << "put or report off the calling thread, or text not empty";
        EXPECT_FALSE(w.ReportedWhileFormatting);
      }
    }
  }
}

TEST(ruvoThreads, WriteInOrderStopsAtTheFirstFailure)
{
  const std::size_t n = 5000;
  for (const int threads : { 1, 3, 8 }) {
    CountScope count(threads);
    SCOPED_TRACE(threads);
    // The 7th put fails: six blocks written, no block after them.
    const Written put = WriteItems(n, 100, 1, 7, 0);
    EXPECT_FALSE(put.Result);
    std::string six;
    for (std::size_t i = 0; i < 600; ++i) {
      six += std::to_string(i) + ',';
    }
    EXPECT_EQ(put.Text, six);
    for (std::size_t b = 0; b < put.Reported.size(); ++b) {
      EXPECT_EQ(put.Reported[b].first, b * 100);
    }
    // How many blocks were reported before the failing put may vary with the thread count, so only
    // their order and the limit of six are checked.
    EXPECT_LT(put.Reported.size(), 7u);
    // The 2nd report fails: the batches up to its block are put, nothing
    // after them.
    const Written report = WriteItems(n, 100, 1, 0, 2);
    EXPECT_FALSE(report.Result);
    EXPECT_EQ(report.Reported.size(), 2u);
    const std::size_t batch = 100 * static_cast<std::size_t>(threads);
    // The second report covers items up to 200, and the text runs to the end of that batch. With 3
    // threads a batch is 300 items and (200 + 299) / 300 * 300 = 300; with 8 threads it is 800,
    // with one 200.
    EXPECT_EQ(report.Text, WriteItems((200 + batch - 1) / batch * batch, 100, 1).Text);
  }
}

} // namespace
