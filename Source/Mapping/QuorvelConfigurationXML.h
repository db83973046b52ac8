#ifndef QuorvelConfigurationXML_h
#define QuorvelConfigurationXML_h

#include <string>

struct QuorvelConfiguration;

// The XML configuration file (root "CONFIGURATION", version "2"). Numbers
// are read and written in the C locale.

// Reads `path` into `config`. The wet conversion is turned off first, so a
// file without it (or one that fails) leaves it off; every other member
// changes only when the whole file was read. Refused, naming the file, the
// problem and its line: a known element in another letter case or place; a
// file without the calibration, the density-elasticity section, or an
// element or attribute the selected computation uses; a selector or flag
// word other than the writer's; a number that is not one or is out of
// range. Warned about: unknown elements and attributes, an element given
// twice (the later one is read), a missing optional section, an absent
// attribute that is not used. 0 success, 1 failure (`reason`, when given,
// then holds the first problem as a sentence, without the file).
int QuorvelReadConfigurationXML(const char* path,
                                QuorvelConfiguration& config,
                                std::string* reason = nullptr);

// Writes `config` into `path` (temporary file in the same folder, then
// renamed over it). 0 success, 1 failure.
int QuorvelWriteConfigurationXML(const QuorvelConfiguration& config, const char* path);

// Makes QuorvelWriteConfigurationXML the writer of the mesh's Save
// Configuration (ruvoVMEMesh::WriteConfigurationFile). Every program that
// links the mapping calls it once at start-up.
void QuorvelInstallConfigurationWriter();

#endif
