// appRunQuorvel: one console run. Builds a data tree in a fresh storage,
// imports the mesh (one node per part) and the CT source, maps every mesh
// with one density-mapping operation and writes each result with the writer
// the output form asks for. Returns true when the run failed, at whatever
// stage, after printing (text mode) or showing its message.
#ifndef appRunQuorvel_h
#define appRunQuorvel_h

#include "appCLIParameters.h"

class ruvoObserver;

bool appRunQuorvel(int mode,
                   appCLIParameters parameters,
                   ruvoObserver* listener,
                   bool textMode,
                   double gap,
                   int backCalculation);

// The name unchanged when `several` is false; otherwise folder + "/" + base
// name + index + "." + extension.
ruvoString appMakeOutputFileName(const ruvoString& name, int index, bool several);

#endif
