// VTK legacy file as the CT source (image or rectilinear grid).
#include "quorvelFuzzSupport.h"
#include "ruvoOpImporterVTK.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  quorvelFuzz::Folder folder;
  const std::string file = folder.Write("volume.vtk", data, size);
  quorvelFuzz::ImportScalarFile<ruvoOpImporterVTK>("VTKImporter", file);
  return 0;
}
