// The XML configuration as the console loads it, then validated and
// put through the density-elasticity law for a few CT values.
#include "quorvelFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  quorvelFuzz::LoadConfiguration("config.xml", data, size);
  return 0;
}
