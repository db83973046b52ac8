#ifndef ruvoZipUtility_h
#define ruvoZipUtility_h

#include "ruvoString.h"

#include <vector>

// Unpacking of a data vector's zip archive into files, so that each item
// can load its data from a file of its own before a new archive replaces
// the old one.
//
// The file entries lying in a folder named like the archive without its
// extension ("scene.7/" inside "scene.7.zvtk") are extracted when there are
// any, else the entries at the archive's root. Entries are written flat,
// under the last component of their name, into a new private folder (mode
// 0700, made with mkdtemp beside the archive), so no file other than the
// extraction's own is ever written over; names that are empty, "." or ".."
// are skipped. The paths written are returned in the order the entries
// were found. `result` (when given) is 0 when every chosen entry was
// written (an archive without entries included), 1 when the path has no
// folder part, the archive could not be read, an entry was damaged or a
// file could not be written; the list then holds what was written before
// (nothing in the first cases, and no folder is left behind).
std::vector<ruvoString> ExtractZipArchive(const ruvoString& archive, int* result = nullptr);

// Deletes the files ExtractZipArchive returned and then their private
// folder (removed only when empty).
void RemoveExtractedFiles(const std::vector<ruvoString>& files);

#endif
