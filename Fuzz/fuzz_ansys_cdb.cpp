// Ansys CDB archive through the console's mesh import.
#include "quorvelFuzzSupport.h"
#include "ruvoOpImporterAnsysCDBFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  quorvelFuzz::Folder folder;
  const std::string file = folder.Write("model.cdb", data, size);
  quorvelFuzz::ImportMeshFile<ruvoOpImporterAnsysCDBFile>("MeshImporter", file);
  return 0;
}
