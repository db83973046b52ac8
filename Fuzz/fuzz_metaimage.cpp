// MetaImage as the CT source: the input up to the separator line is the
// ".mha" header (with its data inline, or in "image.raw"), the rest is
// "image.raw".
#include "quorvelFuzzSupport.h"
#include "ruvoOpImporterMetaImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const quorvelFuzz::Parts parts = quorvelFuzz::Split(data, size);
  quorvelFuzz::Folder folder;
  const std::string file = folder.Write("image.mha", parts.First);
  if (parts.HasSecond) {
    folder.Write("image.raw", parts.Second);
  }
  quorvelFuzz::ImportScalarFile<ruvoOpImporterMetaImage>("Importer Meta Image", file);
  return 0;
}
