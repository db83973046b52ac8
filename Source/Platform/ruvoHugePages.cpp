/*
 * Advises the kernel to use huge pages for large buffers and touches their pages in parallel.
 */
#include "ruvoHugePages.h"

#include "ruvoThreads.h"

#include <sys/mman.h>

#include <cstdint>

void ruvoAdviseHugePages(const void* data, std::size_t bytes)
{
  const std::uintptr_t huge = std::uintptr_t(1) << 21;
  if (data == nullptr || bytes < 2 * huge) {
    return;
  }
  // Rounds the start up and the end down to 2 MiB: 4 MiB of data starting at 3 MiB gives [4 MiB, 6
  // MiB).
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge - 1);
  if (end > begin) {
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
}

void ruvoPrepareLargeBuffer(void* data, std::size_t bytes)
{
  // The advice must come before the first write, which already brings pages in.
  ruvoAdviseHugePages(data, bytes);
  if (data == nullptr) {
    return;
  }
  // One byte per 4 KiB page faults the page in; blocks of 2 MiB.
  const std::size_t page = 4096;
  const std::size_t block = std::size_t(1) << 21;
  char* bytesOf = static_cast<char*>(data);
  ruvoThreads::For(bytes, block, [bytesOf](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; i += page) {
      bytesOf[i] = 0;
    }
  });
}
