// Abaqus input file through the console's mesh import (ABAQUS mode).
#include "quorvelFuzzSupport.h"
#include "ruvoOpImporterAbaqusFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  quorvelFuzz::Folder folder;
  const std::string file = folder.Write("model.inp", data, size);
  quorvelFuzz::ImportMeshFile<ruvoOpImporterAbaqusFile>("AbaqusImporter", file);
  return 0;
}
