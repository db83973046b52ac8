#ifndef ruvoHugePages_h
#define ruvoHugePages_h

#include <cstddef>

// Asks for huge pages behind the 2 MiB-aligned part of [data, data + bytes),
// a large buffer about to be filled once: its pages then come 2 MiB at a
// time instead of 4 KiB (far fewer page faults). Only a hint; nothing changes
// when the system declines it, and buffers under 4 MiB are left alone.
void ruvoAdviseHugePages(const void* data, std::size_t bytes);

// Huge pages for a fresh buffer about to be overwritten in full, and its
// pages faulted in (zeroed by the system) on the worker threads instead of
// one by one by the single writer that follows. Writes zeros into it.
void ruvoPrepareLargeBuffer(void* data, std::size_t bytes);

#endif
