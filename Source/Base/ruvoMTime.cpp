/*
 * Draws modification times from one vtkTimeStamp shared by the whole process.
 */
#include "ruvoMTime.h"

#include "ruvoCriticalSection.h"

#include <vtkTimeStamp.h>

namespace {
struct TimeSource
{
  ruvoCriticalSection Lock;
  vtkTimeStamp Stamp;
};

TimeSource& GetTimeSource()
{
  static TimeSource source; // thread-safe one-time creation
  return source;
}
} // namespace

void ruvoMTime::Modified()
{
  TimeSource& source = GetTimeSource();
  // Keeps the increment and the read together; otherwise two callers could read the same time.
  ruvoCriticalSectionGuard guard(source.Lock);
  source.Stamp.Modified();
  m_MTime = source.Stamp.GetMTime();
}
