// A shared library built with its assertions on, as Debian builds the
// third-party libraries the project calls.
#undef NDEBUG
#include <cassert>

extern "C" int ruvoAssertGuardTestLibraryCheck(int value)
{
  assert(value > 0 && "a positive value");
  return value * 2;
}
