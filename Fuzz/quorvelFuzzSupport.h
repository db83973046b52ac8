#ifndef quorvelFuzzSupport_h
#define quorvelFuzzSupport_h

// What every fuzz target shares: the process set-up of the console tool
// (done once by LLVMFuzzerInitialize, defined here), a private folder per
// input that receives the input as files, and the import steps of the
// console run driver (storage, importer in test mode under the root,
// Import, OpDo, then the meshes' grids or the CT source's data). Every
// object an input makes is released before the next input, so that the
// leak check that runs on each input sees only real leaks.
//
// The process runs with HOME, the XDG folders and TMPDIR inside a private
// folder (under $TMPDIR), so settings and caches never reach the real home.
// Logs are dropped unless QUORVEL_FUZZ_LOG is set (then they go to stderr).
// VTK's parallel loops run on one thread.

#include "ruvoOp.h"
#include "ruvoVME.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quorvelFuzz {

// A private folder (mkdtemp) for one input, removed with its contents.
class Folder
{
public:
  Folder();
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::string& Path() const { return m_Path; }
  // Writes `bytes` as the file `name` of the folder; its path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  std::string Write(const std::string& name, const uint8_t* data, size_t size) const;

private:
  std::string m_Path;
};

// The line that separates the files of a target reading two files.
extern const char* const Separator;

// The input cut at the first Separator: the first file, and the second
// (HasSecond false when there is no separator; Second is then empty).
struct Parts
{
  std::string First;
  std::string Second;
  bool HasSecond = false;
};
Parts Split(const uint8_t* data, size_t size);

// The storage of one run, deleted when the object goes unless released
// earlier (as the run driver does before an operation it failed with).
class Storage
{
public:
  Storage()
    : m_Storage(ruvoVMEStorage::New())
  {
  }
  ~Storage() { Release(); }
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;

  ruvoVMEStorage* Get() const { return m_Storage; }
  ruvoVMERoot* Root() const { return m_Storage->GetRoot(); }
  void Release()
  {
    if (m_Storage != nullptr) {
      m_Storage->Delete();
      m_Storage = nullptr;
    }
  }

private:
  ruvoVMEStorage* m_Storage;
};

// A new operation as the run driver makes one: test mode, input root.
template<class Op>
Op* MakeOperation(const char* label, Storage& storage)
{
  Op* op = new Op(label);
  op->SetTestMode(true);
  op->SetInput(storage.Root());
  return op;
}

// The run driver's step after a mesh import: every node under the root
// updates and gives its unstructured grid; with `checkConnectivity` the
// grid also goes through the connectivity check, when the build has it.
void CollectMeshGrids(ruvoVMERoot* root, bool checkConnectivity);

// The run driver's step after a CT source import: the source and its
// output update and give their data set.
void UpdateScalarSource(ruvoVME* source);

// A digest of every mesh grid under the root: points, cells and arrays.
std::string DigestMeshGrids(ruvoVMERoot* root);

// Runs import(storage) (an import into the storage; it returns the digest
// of what it made) twice: on one thread, and on four threads with blocks
// of a few bytes, so that the mesh readers' block edges fall after every
// line. Aborts when the two runs differ.
void OnOneAndManyThreads(const std::function<std::string(Storage&)>& import);

// Imports `file` with a mesh importer (one taking SetFileName) as the run
// driver does, then collects the meshes; on one thread and on several
// (OnOneAndManyThreads).
template<class Op>
void ImportMeshFile(const char* label, const std::string& file, bool checkConnectivity = false)
{
  OnOneAndManyThreads([&](Storage& storage) -> std::string {
    Op* op = MakeOperation<Op>(label, storage);
    op->SetFileName(file.c_str());
    if (op->Import() == 1) {
      storage.Release();
      delete op;
      return "import failed";
    }
    op->OpDo();
    delete op;
    CollectMeshGrids(storage.Root(), checkConnectivity);
    return DigestMeshGrids(storage.Root());
  });
}

// Imports `file` with a CT source importer (one output) as the run driver
// does, then updates the source.
template<class Op>
void ImportScalarFile(const char* label, const std::string& file)
{
  Storage storage;
  Op* op = MakeOperation<Op>(label, storage);
  op->SetFileName(file.c_str());
  if (op->Import() == 1) {
    storage.Release();
    delete op;
    return;
  }
  ruvoVME* source = op->GetOutput();
  op->OpDo();
  delete op;
  UpdateScalarSource(source);
}

// Loads `data` as the configuration file `fileName` (its extension picks
// the form), as the console does, then validates it and puts it through the
// density-elasticity law for a few CT values.
void LoadConfiguration(const char* fileName, const uint8_t* data, size_t size);

// Registers, once, the classes a stored document may name: every type of
// the data-object factory, as the console tool does at start-up.
void RegisterStorageClasses();

} // namespace quorvelFuzz

#endif
