#include "ruvoThreads.h"

#include <sched.h>
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace ruvoThreads {

int CountFor(const char* value, int cores, const char** warning)
{
  cores = std::max(cores, 1);
  if (warning != nullptr) {
    *warning = nullptr;
  }
  if (value == nullptr || *value == '\0') {
    return cores;
  }
  long long n = 0;
  const char* end = value + std::strlen(value);
  const std::from_chars_result r = std::from_chars(value, end, n);
  if (r.ec != std::errc() || r.ptr != end || n < 1) {
    if (warning != nullptr) {
      *warning = "QUORVEL_THREADS is not a whole number from 1; every core is used";
    }
    return cores;
  }
  return static_cast<int>(std::min<long long>(n, cores));
}

namespace {
std::atomic<int> g_CountForTesting{ 0 };

// The CPUs this process may run on (its affinity mask: cpusets, containers,
// taskset), which is what TBB grants; the machine's cores when the mask
// cannot be read.
int UsableCpus()
{
  for (int cpus = CPU_SETSIZE; cpus <= (1 << 20); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) {
      break;
    }
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    const int result = sched_getaffinity(0, size, set);
    const int count = result == 0 ? CPU_COUNT_S(size, set) : 0;
    const bool tooSmall = result != 0 && errno == EINVAL;
    CPU_FREE(set);
    if (count > 0) {
      return count;
    }
    if (!tooSmall) {
      break;
    }
  }
  return static_cast<int>(std::thread::hardware_concurrency());
}
} // namespace

// A count forced above the CPUs allowed still gets its threads (TBB would
// grant only as many as there are CPUs, with a warning).
void SetCountForTesting(int count)
{
  static std::mutex lock;
  static std::unique_ptr<tbb::global_control> above;
  std::lock_guard<std::mutex> guard(lock);
  g_CountForTesting = std::max(count, 0);
  above.reset();
  if (count > UsableCpus()) {
    above = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                  static_cast<std::size_t>(count));
  }
}

int GetCount()
{
  if (const int forced = g_CountForTesting.load()) {
    return forced;
  }
  static const int count = [] {
    const char* warning = nullptr;
    const int n = CountFor(std::getenv("QUORVEL_THREADS"), UsableCpus(), &warning);
    if (warning != nullptr) {
      std::fprintf(stderr, "Warning: %s.\n", warning);
    }
    return n;
  }();
  return count;
}

namespace {

// The arena of `threads` threads, made at its first use and kept (never
// destroyed: its workers may run until the process ends). One count is in
// use outside tests.
tbb::task_arena& Arena(int threads)
{
  static std::mutex lock;
  static auto* arenas = new std::map<int, std::unique_ptr<tbb::task_arena>>;
  std::lock_guard<std::mutex> guard(lock);
  std::unique_ptr<tbb::task_arena>& arena = (*arenas)[threads];
  if (!arena) {
    arena = std::make_unique<tbb::task_arena>(threads);
    arena->initialize();
  }
  return *arena;
}

// The blocks of [0, n) on the arena's threads, one task each. Each block
// runs isolated: a thread that waits inside it (a nested loop, VTK's own)
// takes no other block of this loop, so what a block keeps on its thread
// stays its own.
void RunBlocks(std::size_t n,
               std::size_t grain,
               const std::function<void(std::size_t, std::size_t)>& work)
{
  const std::size_t blocks = (n + grain - 1) / grain;
  tbb::parallel_for(
    tbb::blocked_range<std::size_t>(0, blocks, 1),
    [&](const tbb::blocked_range<std::size_t>& range) {
      for (std::size_t b = range.begin(); b < range.end(); ++b) {
        tbb::this_task_arena::isolate([&] { work(b * grain, std::min(n, (b + 1) * grain)); });
      }
    },
    tbb::simple_partitioner());
}

void RunInOrder(std::size_t n,
                std::size_t grain,
                const std::function<void(std::size_t, std::size_t)>& work)
{
  for (std::size_t begin = 0; begin < n; begin += grain) {
    work(begin, std::min(n, begin + grain));
  }
}

} // namespace

void For(std::size_t n,
         std::size_t grain,
         const std::function<void(std::size_t begin, std::size_t end)>& work)
{
  if (n == 0) {
    return;
  }
  grain = std::max<std::size_t>(grain, 1);
  const int threads = GetCount();
  if (threads <= 1 || n <= grain) {
    RunInOrder(n, grain, work);
    return;
  }
  // Isolated too: while it waits, the calling thread takes only blocks of
  // this loop, not those of a For that another thread runs at the time.
  Arena(threads).execute(
    [&] { tbb::this_task_arena::isolate([&] { RunBlocks(n, grain, work); }); });
}

void ForWhile(std::size_t n,
              std::size_t grain,
              const std::function<void(std::size_t begin, std::size_t end)>& work,
              const std::function<void()>& meanwhile)
{
  grain = std::max<std::size_t>(grain, 1);
  const int threads = GetCount();
  if (threads <= 1 || n == 0) {
    meanwhile();
    RunInOrder(n, grain, work);
    return;
  }
  Arena(threads).execute([&] {
    tbb::this_task_arena::isolate([&] {
      tbb::task_group group;
      group.run([&] { RunBlocks(n, grain, work); });
      meanwhile();
      group.wait();
    });
  });
}

} // namespace ruvoThreads
