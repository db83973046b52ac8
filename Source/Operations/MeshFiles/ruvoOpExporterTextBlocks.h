#ifndef ruvoOpExporterTextBlocks_h
#define ruvoOpExporterTextBlocks_h

#include "ruvoThreads.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <string>

// The writers' ordered output (ruvoThreads::WriteInOrder) with their block
// and batch sizes: items [0, n) in fixed blocks of kBlock items, formatted
// on the worker threads, each batch put in item order on the calling
// thread while the next one is formatted, then reported block by block
// (progress, warnings). The output is the same for every thread count.
namespace ruvoOpExporterTextBlocks {

constexpr std::size_t kBlock = 1024;

// Blocks per thread in a batch; 0 is the default (tests set 1 so that small
// files take many batches).
inline std::atomic<std::size_t> g_BlocksPerThreadForTesting{ 0 };

// Writes `text` to `file`; false when the write fails.
inline bool Put(FILE* file, const std::string& text)
{
  return text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

// ruvoThreads::WriteInOrder in blocks of kBlock, eight blocks per thread in
// a batch (a few MB of text in hand).
template<class Format, class PutText, class Report>
bool WriteInOrder(std::size_t n, Format&& format, PutText&& put, Report&& report)
{
  const std::size_t perThread = g_BlocksPerThreadForTesting.load();
  return ruvoThreads::WriteInOrder(n, kBlock, perThread != 0 ? perThread : 8, format, put, report);
}

} // namespace ruvoOpExporterTextBlocks

#endif
