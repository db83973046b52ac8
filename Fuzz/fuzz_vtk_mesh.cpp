// VTK legacy file as the input mesh: the console's import, the mesh grids
// and the connectivity check.
#include "quorvelFuzzSupport.h"
#include "ruvoOpImporterVTK.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  quorvelFuzz::Folder folder;
  const std::string file = folder.Write("mesh.vtk", data, size);
  quorvelFuzz::ImportMeshFile<ruvoOpImporterVTK>("VTKImporter", file, true);
  return 0;
}
