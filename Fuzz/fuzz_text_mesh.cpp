// Generic text mesh (nodes file, elements file) through the console's
// mesh import: the input up to the separator line is the nodes file, the
// rest the elements file.
#include "quorvelFuzzSupport.h"
#include "ruvoOpImporterMesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const quorvelFuzz::Parts parts = quorvelFuzz::Split(data, size);
  quorvelFuzz::Folder folder;
  const std::string nodes = folder.Write("bone_NODES.txt", parts.First);
  const std::string elements = folder.Write("bone_ELEMENTS.txt", parts.Second);

  quorvelFuzz::OnOneAndManyThreads([&](quorvelFuzz::Storage& storage) -> std::string {
    auto* op = quorvelFuzz::MakeOperation<ruvoOpImporterMesh>("mesh importer", storage);
    op->SetNodesFileName(nodes.c_str());
    op->SetElementsFileName(elements.c_str());
    op->SetImportMaterials(0);
    if (op->Import() == 1) {
      storage.Release();
      delete op;
      return "import failed";
    }
    op->OpDo();
    delete op;
    quorvelFuzz::CollectMeshGrids(storage.Root(), false);
    return quorvelFuzz::DigestMeshGrids(storage.Root());
  });
  return 0;
}
