#include "ruvoThreads.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
}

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
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const int n = CountFor(std::getenv("QUORVEL_THREADS"), cores, &warning);
    if (warning != nullptr) {
      std::fprintf(stderr, "Warning: %s.\n", warning);
    }
    return n;
  }();
  return count;
}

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
