#ifndef ruvoThreads_h
#define ruvoThreads_h

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Worker threads of the parallel stages (element loop, writers, slice
// decoding). Work is cut into fixed blocks, so what each block computes does
// not depend on the number of threads; only the order of the work does.
namespace ruvoThreads {
// Every CPU the process may run on (its affinity mask) by default; the
// environment variable QUORVEL_THREADS (a whole number from 1) caps it, and
// 1 runs everything on the calling thread. A value that is not such a
// number is ignored with one warning on standard error. Read once, at the
// first call.
int GetCount();

// Makes GetCount answer `count` (tests comparing thread counts); 0 goes
// back to the environment's value.
void SetCountForTesting(int count);

// What GetCount reads from `value` (the variable's text, null when unset)
// with `cores` usable CPUs; `warning` receives why a value was ignored.
int CountFor(const char* value, int cores, const char** warning);

// Calls work(begin, end) for the blocks [0, grain), [grain, 2 grain), ...
// up to n, on at most GetCount() threads (the calling thread included; the
// others are kept from one call to the next), and returns when every block
// is done. With one thread, or one block, the blocks run in order on the
// calling thread. `work` must not throw.
void For(std::size_t n,
         std::size_t grain,
         const std::function<void(std::size_t begin, std::size_t end)>& work);

// Items [0, n) cut into blocks of `block` items; each block's text is made
// by format(begin, end, text) (text empty on entry) on the worker threads,
// `blocksPerThread` blocks per thread at a time, and emit(begin, end, text)
// then takes the blocks one by one in item order on the calling thread.
// A block's text depends only on its items, so what emit sees is the same
// for every thread count. Stops at the first emit that returns false; the
// result is false then.
template<class Format, class Emit>
bool FormatBlocksInOrder(std::size_t n,
                         std::size_t block,
                         std::size_t blocksPerThread,
                         Format&& format,
                         Emit&& emit)
{
  const std::size_t threads = static_cast<std::size_t>(std::max(GetCount(), 1));
  const std::size_t batch = block * threads * blocksPerThread;
  std::vector<std::string> texts;
  for (std::size_t start = 0; start < n; start += batch) {
    const std::size_t count = std::min(batch, n - start);
    texts.resize((count + block - 1) / block);
    For(count, block, [&](std::size_t begin, std::size_t end) {
      // Formatted in a string of this thread's own (the strings of the
      // batch share cache lines), keeping the block's earlier buffer.
      std::string text;
      text.swap(texts[begin / block]);
      text.clear();
      format(start + begin, start + end, text);
      texts[begin / block].swap(text);
    });
    for (std::size_t b = 0; b < texts.size(); ++b) {
      const std::size_t begin = start + b * block;
      if (!emit(begin, std::min(n, begin + block), texts[b])) {
        return false;
      }
    }
  }
  return true;
}
}

#endif
