// A storage document ("scene.kdx") read back into a data tree, with the
// classes a document may name registered; every restored node updates.
#include "quorvelFuzzSupport.h"

namespace {
void UpdateTree(ruvoVME* node)
{
  node->Update();
  for (int i = 0; i < node->GetNumberOfChildren(); ++i) {
    UpdateTree(node->GetChild(i));
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  quorvelFuzz::RegisterStorageClasses();
  quorvelFuzz::Folder folder;
  const std::string file = folder.Write("scene.kdx", data, size);
  quorvelFuzz::Storage storage;
  storage.Get()->SetURL(file.c_str());
  storage.Get()->SetParserURL(file.c_str());
  if (storage.Get()->Restore() == 0) {
    UpdateTree(storage.Root());
  }
  return 0;
}
