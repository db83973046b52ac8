/*
 * Passes one limit to two glibc mallopt settings, trying both before reporting the outcome.
 */
#include "ruvoProcessMemory.h"

#include <malloc.h>

bool ruvoProcessMemory::KeepFreedMemoryForReuse()
{
  const int limit = 1 << 30;
  const bool mmap = mallopt(M_MMAP_THRESHOLD, limit) == 1;
  const bool trim = mallopt(M_TRIM_THRESHOLD, limit) == 1;
  return mmap && trim;
}
