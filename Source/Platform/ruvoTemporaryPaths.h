#ifndef ruvoTemporaryPaths_h
#define ruvoTemporaryPaths_h

#include <string>

#include <sys/types.h>

// The private temporary files and folders of the process that are still in
// place: the folders of a run and the files written beside a target before
// they are renamed over it. Whoever makes one registers it and unregisters
// it once it is removed or renamed into place (remove or rename first, then
// unregister), so an interrupted run can take away what is left. Folders are
// removed with everything in them, without following symbolic links.
// Every function may be called from any thread.
namespace ruvoTemporaryPaths {
// mkdtemp and mkstemp (same arguments and results) that register what they
// make while the registry is locked, so no path exists unregistered.
char* MakeFolder(char* pattern);
int MakeFile(char* pattern);
// mkstemp that creates the file with `mode` less the process's umask (as
// open does), for a file that is renamed into place as the user's own;
// -1 with errno set on failure (EINVAL when `pattern` does not end in
// "XXXXXX", which is then left as it was).
int MakeFile(char* pattern, mode_t mode);

// Adds a path made elsewhere; a path registered again takes the new kind.
void Register(const std::string& path, bool isFolder);
// Forgets a path; nothing when it is not registered.
void Unregister(const std::string& path);
bool IsRegistered(const std::string& path);

// Removes every registered path and forgets them all.
void RemoveAll();

// Removes every registered path and ends the process at once with `status`
// (_exit: no destructors, no buffered output). The registry stays locked, so
// no other thread makes a new path meanwhile.
[[noreturn]] void RemoveAllAndExit(int status);
}

#endif
