#ifndef QuorvelLegacyConfiguration_h
#define QuorvelLegacyConfiguration_h

struct QuorvelConfiguration;

// Reads a legacy ".conf" file (32 white-space separated numbers, lines that
// start with "#" are comments) into `config`, in memory: nothing is written
// beside the file. `config` changes only on success; m_DensityOutput is then
// derived from the modality. With `showDialogs` the obsolete-format warning
// box is shown after a successful load. 0 success, 1 failure.
int QuorvelReadLegacyConfiguration(const char* path,
                                   QuorvelConfiguration& config,
                                   bool showDialogs);

#endif
