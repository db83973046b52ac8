// Compiled with g++ in the fuzz build: the item's header includes the
// numerics library, whose headers refuse clang.
#include "ruvoObjectFactory.h"
#include "ruvoVMEItemScalarMatrix.h"

namespace {
ruvoObject* CreateScalarMatrix()
{
  return ruvoVMEItemScalarMatrix::New();
}
} // namespace

void quorvelFuzzRegisterScalarMatrix(ruvoObjectFactory* factory)
{
  factory->RegisterNewObject("ruvoVMEItemScalarMatrix", "", &CreateScalarMatrix);
}
