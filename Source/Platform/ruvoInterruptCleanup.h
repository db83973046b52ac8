#ifndef ruvoInterruptCleanup_h
#define ruvoInterruptCleanup_h

// Ends a console run cleanly on SIGINT, SIGTERM or SIGHUP: the registered
// temporary paths (ruvoTemporaryPaths) are removed and the process exits
// with 128 + the signal number. No work is done in a signal handler: the
// signals are blocked and one thread waits for them.
namespace ruvoInterruptCleanup {
// Blocks the three signals in the calling thread and starts the waiting
// thread. Call it first thing in main, before any other thread exists, so
// every later thread inherits the mask. A signal that was ignored when the
// program started (nohup, a background job) is left ignored. False, with the
// mask and the signals as they were, when the thread cannot be started.
bool Install();
}

#endif
