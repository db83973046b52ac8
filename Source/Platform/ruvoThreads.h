#ifndef ruvoThreads_h
#define ruvoThreads_h

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The parallel stages (element loop, writers, slice decoding) on TBB, the
// scheduler VTK uses too. Work is cut into fixed blocks, so what each block
// computes does not depend on the number of threads; only the order of the
// work does.
namespace ruvoThreads {
// Every CPU the process may run on (its affinity mask) by default; the
// environment variable QUORVEL_THREADS (a whole number from 1) caps it, and
// 1 runs everything on the calling thread. A value that is not such a
// number is ignored with one warning on standard error. Read once, at the
// first call.
int GetCount();

// Makes GetCount answer `count` (tests comparing thread counts), with that
// many threads even above the CPUs allowed; 0 goes back to the
// environment's value.
void SetCountForTesting(int count);

// What GetCount reads from `value` (the variable's text, null when unset)
// with `cores` usable CPUs; `warning` receives why a value was ignored.
int CountFor(const char* value, int cores, const char** warning);

// Calls work(begin, end) for the blocks [0, grain), [grain, 2 grain), ...
// up to n, each block once, on at most GetCount() threads of TBB (the
// calling thread included), and returns when every block is done. With one
// thread, or one block, the blocks run in order on the calling thread. A
// thread waiting in For runs only blocks of this For (or of loops inside
// them), so a For may run inside a block of another and on several threads
// at once. `work` must not throw.
void For(std::size_t n,
         std::size_t grain,
         const std::function<void(std::size_t begin, std::size_t end)>& work);

// For(n, grain, work) on the other threads while meanwhile() runs on the
// calling thread, which then helps with the blocks; returns when both are
// done. With one thread, meanwhile() runs first, then the blocks in order.
void ForWhile(std::size_t n,
              std::size_t grain,
              const std::function<void(std::size_t begin, std::size_t end)>& work,
              const std::function<void()>& meanwhile);

// Ordered output. Items [0, n) are cut into fixed blocks of `block` items;
// each block's text is made by format(begin, end, text) (text empty on
// entry) on the worker threads, a batch of `blocksPerThread` blocks per
// thread at a time. On the calling thread, put(text) takes the blocks of a
// batch in item order while the next batch is formatted (so put must not
// change what format reads), and report(begin, end) then takes each written
// block in item order while nothing is formatted (progress, warnings). A
// block's text depends only on its items, so what put and report see is
// the same for every thread count. Stops after the first put or report
// that returns false (nothing after it is put); the result is false then.
template<class Format, class Put, class Report>
bool WriteInOrder(std::size_t n,
                  std::size_t block,
                  std::size_t blocksPerThread,
                  Format&& format,
                  Put&& put,
                  Report&& report)
{
  block = std::max<std::size_t>(block, 1);
  const std::size_t threads = static_cast<std::size_t>(std::max(GetCount(), 1));
  const std::size_t batch = block * threads * std::max<std::size_t>(blocksPerThread, 1);
  // Two batches in hand: one being written, the next being formatted.
  std::vector<std::string> texts[2];
  int formatting = 0;
  // The batch in hand to write: its first item and its number of items.
  std::size_t written = 0;
  std::size_t writing = 0;
  for (std::size_t start = 0;; start += batch) {
    const std::size_t count = start < n ? std::min(batch, n - start) : 0;
    std::vector<std::string>& formatted = texts[formatting];
    const std::vector<std::string>& previous = texts[1 - formatting];
    formatted.resize((count + block - 1) / block);
    bool ok = true;
    ForWhile(
      count,
      block,
      [&](std::size_t begin, std::size_t end) {
        // Formatted in a string of this thread's own (the strings of the
        // batch share cache lines), keeping the block's earlier buffer.
        std::string text;
        text.swap(formatted[begin / block]);
        text.clear();
        format(start + begin, start + end, text);
        formatted[begin / block].swap(text);
      },
      [&] {
        for (std::size_t b = 0; ok && b * block < writing; ++b) {
          ok = put(previous[b]);
        }
      });
    if (!ok) {
      return false;
    }
    for (std::size_t b = 0; b * block < writing; ++b) {
      const std::size_t begin = written + b * block;
      if (!report(begin, std::min(written + writing, begin + block))) {
        return false;
      }
    }
    if (count == 0) {
      return true;
    }
    written = start;
    writing = count;
    formatting = 1 - formatting;
  }
}
}

#endif
