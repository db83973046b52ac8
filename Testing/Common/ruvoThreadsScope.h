#ifndef ruvoThreadsScope_h
#define ruvoThreadsScope_h

#include "ruvoThreads.h"

// Sets the thread count of the parallel loops for the scope's life.
class ruvoThreadsScope
{
public:
  explicit ruvoThreadsScope(int threads) { ruvoThreads::SetCountForTesting(threads); }
  ~ruvoThreadsScope() { ruvoThreads::SetCountForTesting(0); }
  ruvoThreadsScope(const ruvoThreadsScope&) = delete;
  ruvoThreadsScope& operator=(const ruvoThreadsScope&) = delete;
};

#endif
