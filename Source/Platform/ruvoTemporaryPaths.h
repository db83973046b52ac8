#ifndef ruvoTemporaryPaths_h
#define ruvoTemporaryPaths_h

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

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

// Puts the temporary `temp`, written whole beside `target`, in place of
// `target` (rename) and forgets it: 0, or -1 with errno set, the temporary
// then left in place and registered for the caller to remove. While a
// HeldRenames holds, nothing is renamed: the pair is noted there, the
// temporary stays registered, and the answer is 0.
int RenameIntoPlace(const std::string& temp, const std::string& target);

// The renames of the outputs of one piece of work, held until every output
// is written, so that the targets are replaced together or not at all.
// Between Hold and Stop, RenameIntoPlace (on any thread) notes its pairs
// here; one HeldRenames holds at a time.
class HeldRenames
{
public:
  HeldRenames() = default;
  // Discards what is still noted: those targets stay as they were.
  ~HeldRenames();

  void Hold();
  void Stop();

  // Renames every noted temporary over its target, in the order noted,
  // after checking that each temporary is still there and no target is a
  // folder. True when all were renamed. Otherwise the temporaries not
  // renamed are removed and `report` says why, in the system's words
  // ("Cannot replace out.txt: Is a directory"), followed, when the failure
  // came after some targets were replaced, by a line naming those and one
  // naming the targets left as they were.
  bool RenameAll(std::string& report);
  // Removes every noted temporary.
  void Discard();
  std::size_t Count() const { return m_Pairs.size(); }

  HeldRenames(const HeldRenames&) = delete;
  HeldRenames& operator=(const HeldRenames&) = delete;

private:
  friend int RenameIntoPlace(const std::string& temp, const std::string& target);
  // (temporary, target) in the order noted.
  std::vector<std::pair<std::string, std::string>> m_Pairs;
};
}

#endif
