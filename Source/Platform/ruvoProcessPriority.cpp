#include "ruvoProcessPriority.h"

#include <cerrno>

#include <sys/resource.h>

bool ruvoProcessPriority::RaiseToHigh()
{
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, 0);
  if (current == -1 && errno != 0) {
    return false;
  }
  if (current <= HighNice) {
    return true;
  }
  // Fails with EACCES for unprivileged users; the run goes on as it is.
  return setpriority(PRIO_PROCESS, 0, HighNice) == 0;
}
