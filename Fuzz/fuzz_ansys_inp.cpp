// Ansys input file through the console's mesh import (ANSYS mode).
#include "quorvelFuzzSupport.h"
#include "ruvoOpImporterAnsysInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  quorvelFuzz::Folder folder;
  const std::string file = folder.Write("model.inp", data, size);
  quorvelFuzz::ImportMeshFile<ruvoOpImporterAnsysInputFile>("MeshImporter", file);
  return 0;
}
