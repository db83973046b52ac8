#include "ruvoThreads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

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

void SetCountForTesting(int count)
{
  g_CountForTesting = std::max(count, 0);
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

// Runs blocks from `next` until none is left; counts each one done.
void RunBlocks(std::size_t n,
               std::size_t grain,
               std::size_t blocks,
               const std::function<void(std::size_t, std::size_t)>& work,
               std::atomic<std::size_t>& next,
               const std::function<void()>& onDone)
{
  for (std::size_t b = next++; b < blocks; b = next++) {
    work(b * grain, std::min(n, (b + 1) * grain));
    onDone();
  }
}

// Worker threads kept for the life of the process. A For hands them its
// blocks and runs blocks itself; it returns once every block is done,
// without waiting for a worker that has not woken yet (on a busy machine a
// thread may start late, and starting threads for every call costs
// milliseconds there).
class Pool
{
public:
  static Pool& Instance()
  {
    // Never destroyed: its threads wait until the process ends.
    static Pool* pool = new Pool;
    return *pool;
  }

  // Runs the blocks on the calling thread and up to `helpers` workers;
  // false (nothing run) when another For is using the pool.
  bool Run(std::size_t n,
           std::size_t grain,
           std::size_t blocks,
           std::size_t helpers,
           const std::function<void(std::size_t, std::size_t)>& work)
  {
    std::unique_lock<std::mutex> use(m_Use, std::try_to_lock);
    if (!use.owns_lock()) {
      return false;
    }
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      while (m_Threads < helpers) {
        std::thread(&Pool::Work, this).detach();
        ++m_Threads;
      }
      m_Job = &work;
      m_N = n;
      m_Grain = grain;
      m_Blocks = blocks;
      m_Next = 0;
      m_Finished = 0;
      m_Joined = 0;
      m_Wanted = helpers;
      ++m_Generation;
    }
    m_Wake.notify_all();
    RunBlocks(n, grain, blocks, work, m_Next, m_OnDone);
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Done.wait(lock, [&] { return m_Finished.load() == blocks; });
    // A worker that has joined may still look for a block: it must be
    // out before the next job resets the counters.
    m_Job = nullptr;
    m_Done.wait(lock, [&] { return m_Inside == 0; });
    return true;
  }

private:
  Pool()
    : m_OnDone([this] {
      if (m_Finished.fetch_add(1) + 1 == m_Blocks) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Done.notify_all();
      }
    })
  {
  }

  void Work()
  {
    std::unique_lock<std::mutex> lock(m_Mutex);
    uint64_t seen = m_Generation;
    while (true) {
      m_Wake.wait(lock, [&] { return m_Generation != seen; });
      seen = m_Generation;
      if (m_Job == nullptr || m_Joined >= m_Wanted) {
        continue;
      }
      ++m_Joined;
      ++m_Inside;
      const std::function<void(std::size_t, std::size_t)>& work = *m_Job;
      const std::size_t n = m_N;
      const std::size_t grain = m_Grain;
      const std::size_t blocks = m_Blocks;
      lock.unlock();
      RunBlocks(n, grain, blocks, work, m_Next, m_OnDone);
      lock.lock();
      if (--m_Inside == 0) {
        m_Done.notify_all();
      }
    }
  }

  std::mutex m_Use;
  std::mutex m_Mutex;
  std::condition_variable m_Wake;
  std::condition_variable m_Done;
  std::size_t m_Threads = 0;
  const std::function<void(std::size_t, std::size_t)>* m_Job = nullptr;
  std::size_t m_N = 0;
  std::size_t m_Grain = 1;
  std::size_t m_Blocks = 0;
  std::atomic<std::size_t> m_Next{ 0 };
  std::atomic<std::size_t> m_Finished{ 0 };
  std::size_t m_Joined = 0;
  std::size_t m_Wanted = 0;
  std::size_t m_Inside = 0;
  uint64_t m_Generation = 0;
  const std::function<void()> m_OnDone;
};

} // namespace

void For(std::size_t n,
         std::size_t grain,
         const std::function<void(std::size_t begin, std::size_t end)>& work)
{
  if (n == 0) {
    return;
  }
  grain = std::max<std::size_t>(grain, 1);
  const std::size_t blocks = (n + grain - 1) / grain;
  const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(GetCount()), blocks);
  if (threads <= 1) {
    for (std::size_t b = 0; b < blocks; ++b) {
      work(b * grain, std::min(n, (b + 1) * grain));
    }
    return;
  }
  if (Pool::Instance().Run(n, grain, blocks, threads - 1, work)) {
    return;
  }
  // The pool is busy (a For inside a For, or one on another thread): threads
  // of this call's own.
  std::atomic<std::size_t> next{ 0 };
  auto run = [&] {
    for (std::size_t b = next++; b < blocks; b = next++) {
      work(b * grain, std::min(n, (b + 1) * grain));
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  for (std::size_t t = 1; t < threads; ++t) {
    pool.emplace_back(run);
  }
  run();
  for (std::thread& t : pool) {
    t.join();
  }
}

} // namespace ruvoThreads
