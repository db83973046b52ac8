#ifndef QuorvelLegacyConfiguration_h
#define QuorvelLegacyConfiguration_h

#include <string>

struct QuorvelConfiguration;

// Reads a legacy ".conf" file (32 white-space separated numbers, lines that
// start with "#" are comments) into `config`. The file without its comment
// lines is left beside it as path + ".Load.cache" (replaced whole; a folder
// that takes no new file gives a warning, not a failure). A file of an
// earlier version, with fewer values, is read for those it has, with one
// warning; the later members keep their values; values after the 32nd are
// not read, with a warning. A UTF-8 byte-order mark is skipped. A value
// that is not a number (or out of range), a selector or flag other than 0
// or 1, UTF-16 text, a file without values and a record the mapping cannot
// use are refused. `config` changes only on success; m_DensityOutput is then derived
// from the modality. With `showDialogs` the obsolete-format warning box is
// shown after a successful load. 0 success, 1 failure (`reason`, when
// given, then holds the first problem as a sentence, without the file).
int QuorvelReadLegacyConfiguration(const char* path,
                                   QuorvelConfiguration& config,
                                   bool showDialogs,
                                   std::string* reason = nullptr);

// What the legacy form does not hold, and the values `config` (the record
// after a load) uses for them, as one line to log: the wet conversion, the
// elasticity bounds, the Poisson ratio and where the bounds apply, named as
// the XML file names them; and the density output the modality gives.
std::string QuorvelLegacyMembersNotHeld(const char* path, const QuorvelConfiguration& config);

#endif
