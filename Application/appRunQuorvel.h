// appRunQuorvel: one console run. Builds a data tree in a fresh storage,
// imports the mesh (one node per part) and the CT source, maps every mesh
// with one density-mapping operation and writes each result with the writer
// the output form asks for, handing it the mapping's law. Returns 0 when
// every mesh was mapped and written, 1 when the run failed, at whatever
// stage, after printing (text mode) or showing its message.
#ifndef appRunQuorvel_h
#define appRunQuorvel_h

#include "appCLIParameters.h"

class ruvoObserver;

int appRunQuorvel(appCLIParameters parameters, ruvoObserver* listener, bool textMode);

// The name unchanged when `several` is false; otherwise folder + "/" + base
// name + index + "." + extension.
ruvoString appMakeOutputFileName(const ruvoString& name, int index, bool several);

#endif
