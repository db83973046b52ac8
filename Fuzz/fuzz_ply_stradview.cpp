// PLY surface with its Stradview values as the CT source: the input up to
// the separator line is "model.ply", the rest "values.bin".
#include "appOpSurfaceDensityFromStradwin.h"
#include "quorvelFuzzSupport.h"
#include "ruvoOpImporterPLY.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const quorvelFuzz::Parts parts = quorvelFuzz::Split(data, size);
  quorvelFuzz::Folder folder;
  const std::string ply = folder.Write("model.ply", parts.First);
  // Written without testing HasSecond, so the loader is given a file name even when the input has
  // no separator line.
  const std::string bin = folder.Write("values.bin", parts.Second);

  quorvelFuzz::Storage storage;
  auto* op = quorvelFuzz::MakeOperation<ruvoOpImporterPLY>("PLYImporter", storage);
  op->SetFileName(ply.c_str());
  // Import signals failure with 1, whereas LoadBinFile below signals success with 0.
  if (op->Import() == 1) {
    storage.Release();
    delete op;
    return 0;
  }
  op->OpDo();
  std::vector<ruvoVME*> surfaces;
  op->GetImportedVMEs(surfaces);
  ruvoVME* source = nullptr;
  // Only the first imported surface becomes the source; with an empty list it stays null and the
  // values are not loaded.
  if (!surfaces.empty()) {
    source = surfaces.front();
    source->Update();
    if (source->GetOutput() != nullptr) {
      source->GetOutput()->Update();
    }
    auto* loader = appOpSurfaceDensityFromStradwin::New();
    loader->SetTestMode(true);
    loader->SetInput(source);
    loader->SetFileName(bin.c_str());
    const int loaded = loader->LoadBinFile();
    // The values are applied only after a load that returned 0. The code is kept in loaded because
    // the loader is deleted before the second test, which ends the run without updating the
    // source.
    if (loaded == 0) {
      loader->OpDo();
    }
    loader->Delete();
    if (loaded != 0) {
      storage.Release();
      delete op;
      return 0;
    }
  }
  delete op;
  quorvelFuzz::UpdateScalarSource(source);
  return 0;
}
