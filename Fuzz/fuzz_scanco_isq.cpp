// Scanco ISQ file as the CT source.
#include "quorvelFuzzSupport.h"
#include "ruvoOpImporterScancoImageIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  quorvelFuzz::Folder folder;
  const std::string file = folder.Write("sample.isq", data, size);
  quorvelFuzz::ImportScalarFile<ruvoOpImporterScancoImageIO>("Importer SCANCO", file);
  return 0;
}
