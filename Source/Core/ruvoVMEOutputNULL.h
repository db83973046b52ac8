#ifndef ruvoVMEOutputNULL_h
#define ruvoVMEOutputNULL_h

#include "ruvoVMEOutput.h"

// Output of nodes without data, such as the tree root: it reports pose and
// bounds like any output but never a data set, and its Update does nothing.
class ruvoVMEOutputNULL : public ruvoVMEOutput
{
public:
  ruvoObjectMacro(ruvoVMEOutputNULL, ruvoVMEOutput);

  // Always null, whatever the node's data pipe holds.
  vtkDataSet* GetVTKData() override;
  // Nothing to bring up to date.
  void Update() override;

  ruvoVMEOutputNULL() = default;
  ~ruvoVMEOutputNULL() override = default;
};

#endif
