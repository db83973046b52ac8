#ifndef ruvoSettingsStore_h
#define ruvoSettingsStore_h

#include <string>

class wxConfigBase;

// The process-wide settings store: one wxFileConfig under the application
// name, kept in <config folder>/<app name>.conf (~/.config/Quorvel.conf),
// apart from the data folder. Every change is written to disk at once (an
// atomic replace, file mode 0600), so values persist across runs without a
// flush at exit. Every user of settings shares this one store; it is not
// installed as wxConfigBase's global object, which the application object
// would delete at its clean-up. Created on first use; interface thread.
wxConfigBase& ruvoSettingsStore();

// The file the store reads and writes.
std::string ruvoSettingsStorePath();

// Drops the store (its changes are already on disk); the next
// ruvoSettingsStore reopens it from the file, under the current HOME.
void ruvoSettingsStoreReset();

#endif
