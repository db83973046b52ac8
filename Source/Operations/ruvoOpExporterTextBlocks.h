#ifndef ruvoOpExporterTextBlocks_h
#define ruvoOpExporterTextBlocks_h

#include "ruvoThreads.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Text of a writer's section formatted in parallel and handed on in order.
// Items [0, n) are cut into fixed blocks of kBlock items; each block's text
// is made by format(begin, end, text) (text empty on entry) on the worker
// threads, a batch of blocks at a time, and emit(begin, end, text) then
// takes the blocks one by one in item order on the calling thread (where
// the writer reports progress and writes). A block's text depends only on
// its items, so the output is the same for every thread count. Stops at
// the first emit that returns false; the result is false then.
//
// WriteInOrder goes one step further for text bound for a file: while the
// workers format a batch, one of them writes the batch before it.
namespace ruvoOpExporterTextBlocks {

constexpr std::size_t kBlock = 1024;

// Blocks per thread in a batch of WriteInOrder; 0 is the default (tests
// set 1 so that small files take many batches).
inline std::atomic<std::size_t> g_BlocksPerThreadForTesting{ 0 };

// Writes `text` to `file`; false when the write fails.
inline bool Put(FILE* file, const std::string& text)
{
  return text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

template<class Format, class Emit>
bool FormatInOrder(std::size_t n, Format&& format, Emit&& emit)
{
  // Sixteen blocks per thread: few thread starts, a batch of a few MB.
  return ruvoThreads::FormatBlocksInOrder(n, kBlock, 16, format, emit);
}

// Items [0, n) cut into blocks of kBlock as in FormatInOrder; each batch's
// blocks go to put(text) in item order while the worker threads format the
// next batch (put runs on one thread at a time, whichever is free, so it
// must only write), and report(begin, end) then runs on the calling thread
// for each written block, in item order (progress, warnings). Stops after
// the first put or report that returns false (nothing after it is put);
// the result is false then. With one thread, put, format and report take
// turns on the calling thread.
template<class Format, class Put, class Report>
bool WriteInOrder(std::size_t n, Format&& format, Put&& put, Report&& report)
{
  const std::size_t threads = static_cast<std::size_t>(std::max(ruvoThreads::GetCount(), 1));
  const std::size_t perThread = g_BlocksPerThreadForTesting.load();
  // Eight blocks per thread: with the batch being written, as much text
  // in hand as FormatInOrder keeps.
  const std::size_t batch = kBlock * threads * (perThread != 0 ? perThread : 8);
  std::vector<std::string> texts[2];
  int formatting = 0;
  // The batch in hand to write: its first item and its number of items.
  std::size_t written = 0;
  std::size_t writing = 0;
  for (std::size_t start = 0;; start += batch) {
    const std::size_t count = start < n ? std::min(batch, n - start) : 0;
    std::vector<std::string>& formatted = texts[formatting];
    const std::vector<std::string>& previous = texts[1 - formatting];
    formatted.resize((count + kBlock - 1) / kBlock);
    bool ok = true;
    // Job 0 writes the batch before; job b formats block b - 1.
    ruvoThreads::For(formatted.size() + 1, 1, [&](std::size_t first, std::size_t last) {
      for (std::size_t job = first; job < last; ++job) {
        if (job == 0) {
          for (std::size_t b = 0; ok && b * kBlock < writing; ++b) {
            ok = put(previous[b]);
          }
          continue;
        }
        std::string text;
        text.swap(formatted[job - 1]);
        text.clear();
        const std::size_t begin = start + (job - 1) * kBlock;
        format(begin, std::min(start + count, begin + kBlock), text);
        formatted[job - 1].swap(text);
      }
    });
    if (!ok) {
      return false;
    }
    for (std::size_t b = 0; b * kBlock < writing; ++b) {
      const std::size_t begin = written + b * kBlock;
      if (!report(begin, std::min(written + writing, begin + kBlock))) {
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

} // namespace ruvoOpExporterTextBlocks

#endif
