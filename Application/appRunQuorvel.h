// appRunQuorvel: one console run. Builds a data tree in a fresh storage,
// imports the mesh (one node per part) and the CT source, maps every mesh
// with one density-mapping operation and writes each result with the writer
// the output form asks for, handing it the mapping's law. Every output is
// written beside its target and all of them replace their targets together,
// once the last one is complete: a failed run leaves every output as it
// was. Returns 0 when every mesh was mapped and written, 1 when the run
// failed, at whatever stage, after printing (text mode) or showing its
// message, and appRunOutputRefused when a numbered output of a mesh of
// several parts names an input (refused as the command line refuses an
// output, before the CT source is read).
#ifndef appRunQuorvel_h
#define appRunQuorvel_h

#include "appCLIParameters.h"

class ruvoObserver;

constexpr int appRunOutputRefused = 2;

int appRunQuorvel(appCLIParameters parameters, ruvoObserver* listener, bool textMode);

// The name unchanged when `several` is false; otherwise folder + "/" + base
// name + index + "." + extension.
ruvoString appMakeOutputFileName(const ruvoString& name, int index, bool several);

#endif
