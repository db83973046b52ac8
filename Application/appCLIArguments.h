// Argument checks of the console tool: one parser per positional argument,
// each filling its members of appCLIParameters and answering 0 (accepted) or
// 1 (rejected, after its message, if it has one). With console flag 1
// messages are framed blocks on standard output; with 0 they go to the error
// box. The mesh parsers read ".inp" as the record's Mode says, so the mode is
// set before them.
#ifndef appCLIArguments_h
#define appCLIArguments_h

#include "appCLIParameters.h"

void appPrintUsage();
int appParseInputMesh(ruvoString argument, appCLIParameters& parameters, int console);
int appParseScalarSource(ruvoString argument, appCLIParameters& parameters, int console);
int appParseConfiguration(ruvoString argument, appCLIParameters& parameters, int console);
// Also refuses an output that is one of the inputs already in the record
// (appCheckOutputsAreNoInputs).
int appParseOutputMesh(ruvoString argument, appCLIParameters& parameters, int console);
// EGap: a leading number read by "%lf" (finite); ON|OFF in any letter case.
// Neither prints a message of its own.
int appParseElasticityGap(ruvoString argument, appCLIParameters& parameters, int console);
int appParseBackCalculation(ruvoString argument, appCLIParameters& parameters, int console);

// 0 when no output file of the record (with the index of part `index` when
// there are `several`) is one of its inputs, the file itself compared (links
// resolved: same device and inode), or the cache a ".conf" configuration
// leaves beside itself, or an existing file under the DICOM folder; else 1
// after the block "OutputMesh names an input file" naming both.
int appCheckOutputsAreNoInputs(const appCLIParameters& parameters,
                               int index,
                               bool several,
                               int console);

// True when a regular file of that path exists (console flag 0: a missing
// file also shows a message box).
bool appFileExists(const char* path, int console);
ruvoString appMakeAbsolutePath(const char* path);

// The whole console entry after the application object exists: banner, mode,
// checks, priority and one run. Returns the exit status: 1 for a rejected
// command line, 2 for a run that failed, 0 for a run that succeeded.
int appCommandLineMain(int argc, char** argv);

#endif
