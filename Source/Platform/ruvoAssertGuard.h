#ifndef ruvoAssertGuard_h
#define ruvoAssertGuard_h

#include <functional>
#include <string>

// Turns a failed assert() into the failure of the work in hand. Debian's
// third-party libraries (GDCM among them) are built with their assertions
// on, and some assertions fire on damaged or merely unusual input files.
//
// The process defines glibc's assertion entry points (__assert_fail and its
// kin). Since the executable defines them, calls from shared libraries bind
// to them too, as do inline assertions of library headers compiled into
// the project. While a thread runs work under Run, a failed assertion on
// that thread ends the work at once and Run returns false with the
// assertion's text; anywhere else it prints glibc's message and aborts, as
// before.
//
// The work's frames are abandoned, not unwound (the libraries' assertion
// calls are marked as not throwing, so no exception could leave them): the
// destructors of objects that live inside the work do not run and what
// they hold is leaked. Keep the objects that matter (readers, buffers)
// outside the work and let it only call into them; after a failure treat
// them as spent and only destroy them.
class ruvoAssertGuard
{
public:
  // Runs work on the calling thread. True when it returned; false when an
  // assertion failed in it, with `failure` set to "file:line: Assertion
  // `expression' failed". Exceptions of the work pass through. Guards nest.
  static bool Run(const std::function<void()>& work, std::string& failure);

  // True while the calling thread runs work under Run.
  static bool IsActive();

  ruvoAssertGuard() = delete;
};

#endif
