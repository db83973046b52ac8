#ifndef ruvoOpExporterTextBlocks_h
#define ruvoOpExporterTextBlocks_h

#include "ruvoThreads.h"

#include <algorithm>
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
namespace ruvoOpExporterTextBlocks {

constexpr std::size_t kBlock = 1024;

// Writes `text` to `file`; false when the write fails.
inline bool Put(FILE* file, const std::string& text)
{
  return text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

template<class Format, class Emit>
bool FormatInOrder(std::size_t n, Format&& format, Emit&& emit)
{
  const std::size_t threads = static_cast<std::size_t>(std::max(ruvoThreads::GetCount(), 1));
  // Sixteen blocks per thread: few thread starts, a batch of a few MB.
  const std::size_t batch = kBlock * threads * 16;
  std::vector<std::string> texts;
  for (std::size_t start = 0; start < n; start += batch) {
    const std::size_t count = std::min(batch, n - start);
    texts.resize((count + kBlock - 1) / kBlock);
    ruvoThreads::For(count, kBlock, [&](std::size_t begin, std::size_t end) {
      // Formatted in a string of this thread's own (the strings of the
      // batch share cache lines), keeping the block's earlier buffer.
      std::string text;
      text.swap(texts[begin / kBlock]);
      text.clear();
      format(start + begin, start + end, text);
      texts[begin / kBlock].swap(text);
    });
    for (std::size_t b = 0; b < texts.size(); ++b) {
      const std::size_t begin = start + b * kBlock;
      if (!emit(begin, std::min(n, begin + kBlock), texts[b])) {
        return false;
      }
    }
  }
  return true;
}

} // namespace ruvoOpExporterTextBlocks

#endif
