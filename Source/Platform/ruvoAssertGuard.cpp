/*
 * Replaces glibc's assertion entry points so that a failure can return to ruvoAssertGuard::Run.
 * Run keeps a Guard in its own frame, makes it the thread's current one through Scope and marks
 * the return point with sigsetjmp. The entry points all end in Fail, which fills that guard and
 * jumps, or aborts when the thread has none.
 */
#include "ruvoAssertGuard.h"

#include <errno.h>
#include <setjmp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The entry points are declared as <assert.h> declares them (not throwing):
// a failure leaves them by a jump, never by an exception.

namespace {

struct Guard
{
  sigjmp_buf Jump;
  std::string Failure;
  Guard* Outer = nullptr;
};

// One per thread, as a jump may only go to a frame on the same stack.
thread_local Guard* t_Guard = nullptr;

// Restores the outer guard however Run is left.
struct Scope
{
  explicit Scope(Guard* guard)
    : Saved(t_Guard)
  {
    guard->Outer = Saved;
    t_Guard = guard;
  }
  ~Scope() { t_Guard = Saved; }
  Guard* Saved;
};

[[noreturn]] void Fail(const char* expression,
                       const char* file,
                       unsigned int line,
                       const char* function)
{
  Guard* guard = t_Guard;
  if (!guard) {
    // glibc's message and end.
    std::fprintf(stderr,
                 "%s%s%s:%u: %s%sAssertion `%s' failed.\n",
                 program_invocation_short_name,
                 program_invocation_short_name[0] ? ": " : "",
                 file ? file : "",
                 line,
                 function ? function : "",
                 function ? ": " : "",
                 expression ? expression : "");
    std::fflush(stderr);
    std::abort();
  }
  // The text goes into the guard in Run's frame, which outlives the abandoned ones.
  guard->Failure = std::string(file ? file : "?") + ":" + std::to_string(line) + ": Assertion `" +
                   (expression ? expression : "") + "' failed";
  siglongjmp(guard->Jump, 1);
}

} // namespace

extern "C" __attribute__((visibility("default"), noreturn)) void __assert_fail(
  const char* expression,
  const char* file,
  unsigned int line,
  const char* function) noexcept
{
  Fail(expression, file, line, function);
}

extern "C" __attribute__((visibility("default"), noreturn)) void
__assert_perror_fail(int error, const char* file, unsigned int line, const char* function) noexcept
{
  char text[128];
  // The GNU strerror_r may return a string other than the buffer, so its result is used.
  const std::string message = strerror_r(error, text, sizeof text);
  Fail(message.c_str(), file, line, function);
}

extern "C" __attribute__((visibility("default"), noreturn)) void __assert(const char* expression,
                                                                          const char* file,
                                                                          int line) noexcept
{
  Fail(expression, file, static_cast<unsigned int>(line), nullptr);
}

bool ruvoAssertGuard::Run(const std::function<void()>& work, std::string& failure)
{
  Guard guard;
  Scope scope(&guard);
  // Zero on the first pass, 1 when Fail jumps back. The signal mask is not saved.
  if (sigsetjmp(guard.Jump, 0) == 0) {
    work();
    failure.clear();
    return true;
  }
  // Scope's destructor still runs on this path, so a nested failure hands control back to the
  // outer guard.
  failure = guard.Failure;
  return false;
}

bool ruvoAssertGuard::IsActive()
{
  return t_Guard != nullptr;
}
