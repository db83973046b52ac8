/*
 * Blocks the ending signals, then leaves a detached thread to take them with sigwait and run the
 * cleanup.
 */
#include "ruvoInterruptCleanup.h"

#include "ruvoTemporaryPaths.h"

#include <system_error>
#include <thread>

#include <pthread.h>
#include <signal.h>

namespace {
void WaitForSignals(sigset_t signals)
{
  for (;;) {
    int signal = 0;
    if (::sigwait(&signals, &signal) == 0) {
      // SIGINT, number 2, gives exit code 130.
      ruvoTemporaryPaths::RemoveAllAndExit(128 + signal);
    }
  }
}
} // namespace

bool ruvoInterruptCleanup::Install()
{
  sigset_t signals;
  sigemptyset(&signals);
  int count = 0;
  for (int signal : { SIGINT, SIGTERM, SIGHUP }) {
    struct sigaction current
    {};
    if (::sigaction(signal, nullptr, &current) != 0) {
      continue;
    }
    // The two handler fields may share storage, so the flag decides whether sa_handler is
    // meaningful.
    const bool ignored = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
    if (!ignored) {
      sigaddset(&signals, signal);
      ++count;
    }
  }
  if (count == 0) {
    return true;
  }
  sigset_t previous;
  if (::pthread_sigmask(SIG_BLOCK, &signals, &previous) != 0) {
    return false;
  }
  try {
    // Started after the block, so the thread inherits the mask that sigwait needs.
    std::thread(WaitForSignals, signals).detach();
  } catch (const std::system_error&) {
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return false;
  }
  return true;
}
