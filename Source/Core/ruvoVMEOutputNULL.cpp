/*
 * Gives data-less nodes an output with no data set.
 */
#include "ruvoVMEOutputNULL.h"

vtkDataSet* ruvoVMEOutputNULL::GetVTKData()
{
  return nullptr;
}

void ruvoVMEOutputNULL::Update() {}
