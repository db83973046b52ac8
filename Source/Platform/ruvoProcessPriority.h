#ifndef ruvoProcessPriority_h
#define ruvoProcessPriority_h

// Process scheduling priority. Raising it is best effort: an unprivileged
// user may not lower the nice value, and that is not an error.
namespace ruvoProcessPriority {
// The nice value asked for by RaiseToHigh.
constexpr int HighNice = -10;

// Lowers the process's nice value to HighNice unless it is already at or
// below it. True when the process now runs at that priority or higher.
bool RaiseToHigh();
}

#endif
