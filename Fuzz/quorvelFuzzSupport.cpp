/*
 * Gives the fuzz targets one process set-up and the steps from raw input bytes to a checked
 * import. LLVMFuzzerInitialize moves the environment into a private folder before it builds the
 * application objects. A target then writes its bytes into a Folder, imports them, and for meshes
 * compares the digests of two runs. The process folder, the class registration, the thread count
 * and the block size are shared across inputs; OnOneAndManyThreads sets the last two back to 0
 * after each pass. A failed write or a digest mismatch aborts, which libFuzzer reports as a crash.
 */
#include "quorvelFuzzSupport.h"

#include "appCLILogic.h"
#include "appOpQuorvel.h"
#include "ruvoObjectFactory.h"
#include "ruvoSetLogicManager.h"
#include "ruvoTextMode.h"
#include "ruvoVMEFactory.h"
#include "ruvoVMEGenericAbstract.h"
#include "ruvoVMEMesh.h"

#include "ruvoLineBlocks.h"
#include "ruvoMeshConnectivity.h"
#include "ruvoThreads.h"

#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkDataSet.h>
#include <vtkFieldData.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkSMPTools.h>
#include <vtkUnstructuredGrid.h>

#include <wx/app.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

namespace {
// Drops every record: the targets run millions of inputs.
class QuietLog : public wxLog
{
protected:
  // Overriding DoLogRecord rather than a later hook drops the record before wxLog formats it into
  // text.
  void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {}
};

std::string& ProcessFolder()
{
  static std::string folder;
  return folder;
}

// Runs as an exit handler. The error_code form of remove_all reports failure through its argument,
// so an undeletable file does not throw while the process is ending.
void RemoveProcessFolder()
{
  std::error_code error;
  std::filesystem::remove_all(ProcessFolder(), error);
}

std::string MakePrivateFolder(const std::string& parent, const char* prefix)
{
  // mkdtemp replaces the six X's in place and needs a writable, NUL-terminated buffer, hence the
  // copy into a vector. Parent "/tmp" with prefix "input-" gives the pattern "/tmp/input-XXXXXX".
  std::string pattern = parent + "/" + prefix + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  return buffer.data();
}

// HOME, the XDG folders and TMPDIR inside one private folder.
void UsePrivateHome()
{
  const char* tmp = std::getenv("TMPDIR");
  // Copied into a string because the setenv of TMPDIR below may invalidate the pointer from
  // getenv. An empty TMPDIR counts as unset.
  const std::string parent = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  // This first call constructs the static string before atexit registers the handler. Exit work
  // runs in reverse order, so the handler still finds the string alive; registering it first would
  // let it read a destroyed one.
  ProcessFolder() = MakePrivateFolder(parent, "quorvel-fuzz-");
  std::atexit(RemoveProcessFolder);
  const std::string home = ProcessFolder();
  const std::string temporary = home + "/tmp";
  std::filesystem::create_directories(temporary);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  ::setenv("TMPDIR", temporary.c_str(), 1);
  ::unsetenv("RUVO_AUTOLOAD_PATH");
}

class FuzzFactory : public ruvoObjectFactory
{
public:
  ruvoObjectMacro(FuzzFactory, ruvoObjectFactory);
  const char* GetDescription() const override { return "Fuzz target classes"; }
};

// Gives each class a plain function returning ruvoObject*, the form in which RegisterNewObject is
// handed its creators.
template<class T>
ruvoObject* Create()
{
  return T::New();
}
} // namespace

// The console tool's set-up (Application/main.cpp), once per process.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  // Must come first, so that whatever the application objects below read from the environment
  // already lies in the private folder.
  UsePrivateHome();
  // The application object exists only for its name, as in the console tool.
  wxApp::SetInstance(new wxApp);
  wxTheApp->SetAppName("Quorvel");
  ruvoSetLogicManager(new appCLILogic);
  if (std::getenv("QUORVEL_FUZZ_LOG") != nullptr) {
    // SetActiveTarget hands back the previous target, which then belongs to the caller; deleting
    // it here avoids a leak.
    delete wxLog::SetActiveTarget(new wxLogStderr(stderr));
  } else {
    delete wxLog::SetActiveTarget(new QuietLog);
  }
  wxLog::SetTimestamp(wxString());
  ruvoSetTextMode(true);
  // One thread: runs repeat exactly, and parallel targets do not compete.
  vtkSMPTools::Initialize(1);
  return 0;
}

namespace quorvelFuzz {

const char* const Separator = "\n--8<--\n";

// After LLVMFuzzerInitialize, TMPDIR is the process folder's "tmp", so a folder left behind by an
// input goes with the process folder at normal exit.
Folder::Folder()
{
  const char* tmp = std::getenv("TMPDIR");
  m_Path = MakePrivateFolder(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp", "input-");
}

Folder::~Folder()
{
  std::error_code error;
  std::filesystem::remove_all(m_Path, error);
}

std::string Folder::Write(const std::string& name, const std::string& bytes) const
{
  const std::string path = m_Path + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so this one check covers opening as
  // well as writing.
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
  return path;
}

// The explicit size keeps zero bytes in the input; nothing here treats the data as a C string.
std::string Folder::Write(const std::string& name, const uint8_t* data, size_t size) const
{
  return Write(name, std::string(reinterpret_cast<const char*>(data), size));
}

// The separator's own line breaks belong to neither part. With "a\n--8<--\nb" the separator is
// found at 1 and is 8 characters long, so First is "a" and Second starts at 9 with "b". Later
// separators stay inside Second.
Parts Split(const uint8_t* data, size_t size)
{
  Parts parts;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string::size_type at = input.find(Separator);
  if (at == std::string::npos) {
    parts.First = input;
    return parts;
  }
  parts.First = input.substr(0, at);
  parts.Second = input.substr(at + std::strlen(Separator));
  parts.HasSecond = true;
  return parts;
}

// The walk ends at the first child that is not a mesh or has no unstructured grid, leaving the
// children after it untouched.
void CollectMeshGrids(ruvoVMERoot* root, bool checkConnectivity)
{
  const int n = root->GetNumberOfChildren();
  for (int i = 0; i < n; ++i) {
    auto* mesh = ruvoVMEMesh::SafeDownCast(root->GetChild(i));
    if (mesh == nullptr) {
      return;
    }
    mesh->Modified();
    mesh->Update();
    vtkDataSet* data = mesh->GetOutput() != nullptr ? mesh->GetOutput()->GetVTKData() : nullptr;
    auto* grid = vtkUnstructuredGrid::SafeDownCast(data);
    if (grid == nullptr) {
      return;
    }
    grid->Modified();
    if (checkConnectivity) {
      std::string message;
      // Neither the verdict nor the message is used: the check runs for the code it exercises.
      ruvoCheckMeshConnectivity(grid, message);
    }
  }
}

// Each byte is mixed in by xor and multiplication, so the order of points, cells and arrays counts
// as well as their values. The result is the child count, a colon and the hash, for instance "2:"
// followed by the hash for two children.
std::string DigestMeshGrids(ruvoVMERoot* root)
{
  uint64_t hash = 1469598103934665603ull;
  auto bytes = [&hash](const void* data, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      hash = (hash ^ p[i]) * 1099511628211ull;
    }
  };
  auto number = [&bytes](double value) { bytes(&value, sizeof(value)); };
  auto arrays = [&](vtkFieldData* data) {
    for (int a = 0; data != nullptr && a < data->GetNumberOfArrays(); ++a) {
      vtkDataArray* array = data->GetArray(a);
      // GetArray gives null for arrays that are not numeric, such as string arrays; those stay out
      // of the digest.
      if (array == nullptr) {
        continue;
      }
      const char* name = array->GetName() ? array->GetName() : "";
      bytes(name, std::strlen(name));
      for (vtkIdType t = 0; t < array->GetNumberOfTuples(); ++t) {
        for (int c = 0; c < array->GetNumberOfComponents(); ++c) {
          number(array->GetComponent(t, c));
        }
      }
    }
  };
  vtkNew<vtkIdList> ids;
  for (int i = 0; i < root->GetNumberOfChildren(); ++i) {
    auto* mesh = ruvoVMEMesh::SafeDownCast(root->GetChild(i));
    vtkUnstructuredGrid* grid = mesh != nullptr ? mesh->GetUnstructuredGridData() : nullptr;
    if (grid == nullptr) {
      // A child without a grid still leaves a mark, so its position among the children affects the
      // hash.
      number(-1.0);
      continue;
    }
    const char* name = mesh->GetName() ? mesh->GetName() : "";
    bytes(name, std::strlen(name));
    for (vtkIdType p = 0; p < grid->GetNumberOfPoints(); ++p) {
      double x[3];
      grid->GetPoint(p, x);
      bytes(x, sizeof(x));
    }
    for (vtkIdType c = 0; c < grid->GetNumberOfCells(); ++c) {
      number(grid->GetCellType(c));
      grid->GetCellPoints(c, ids);
      for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k) {
        number(static_cast<double>(ids->GetId(k)));
      }
    }
    arrays(grid->GetPointData());
    arrays(grid->GetCellData());
    arrays(grid->GetFieldData());
  }
  return std::to_string(root->GetNumberOfChildren()) + ":" + std::to_string(hash);
}

// The first pass uses one thread and block size 0, the second four threads and block size 7. Two
// failed imports both return the same text and therefore agree; a failure in only one pass aborts.
void OnOneAndManyThreads(const std::function<std::string(Storage&)>& import)
{
  std::string first;
  for (int pass = 0; pass < 2; ++pass) {
    ruvoThreads::SetCountForTesting(pass == 0 ? 1 : 4);
    ruvoLineBlocks::SetBlockSizeForTesting(pass == 0 ? 0 : 7);
    std::string digest;
    {
      // The inner scope deletes the storage while the pass's settings still hold; the digest is
      // declared outside it to survive.
      Storage storage;
      digest = import(storage);
    }
    ruvoThreads::SetCountForTesting(0);
    ruvoLineBlocks::SetBlockSizeForTesting(0);
    if (pass == 0) {
      first = digest;
    } else if (digest != first) {
      std::fprintf(stderr,
                   "one thread and four threads with small blocks read different meshes: %s, %s\n",
                   first.c_str(),
                   digest.c_str());
      std::abort();
    }
  }
}

// A missing source, output or data set ends the update quietly instead of counting as an error.
void UpdateScalarSource(ruvoVME* source)
{
  if (source == nullptr) {
    return;
  }
  source->Modified();
  source->Update();
  if (ruvoVMEOutput* out = source->GetOutput()) {
    out->Update();
    if (vtkDataSet* data = out->GetVTKData()) {
      data->Modified();
    }
  }
}

void RegisterStorageClasses()
{
  // The initialiser of a local static runs once, even with concurrent callers, so repeated calls
  // register nothing twice.
  static const bool registered = [] {
    ruvoVMEFactory::Initialize();
    // The abstract base is not a data-object type of its own, but stored
    // documents may still name it.
    FuzzFactory* factory = FuzzFactory::New();
    factory->RegisterNewObject("ruvoVMEGenericAbstract", "", &Create<ruvoVMEGenericAbstract>);
    ruvoObjectFactory::RegisterFactory(factory);
    return true;
  }();
  (void)registered;
}

} // namespace quorvelFuzz

void quorvelFuzz::LoadConfiguration(const char* fileName, const uint8_t* data, size_t size)
{
  Folder folder;
  const std::string file = folder.Write(fileName, data, size);
  auto* quorvel = new appOpQuorvel("op quorvel");
  quorvel->SetTestMode(true);
  // Both calls return 0 on success. The law is evaluated only with a configuration that loaded and
  // passed validation, and its results are dropped because only the run itself matters.
  if (quorvel->LoadConfigurationFile(file.c_str()) == 0 &&
      appOpQuorvel::ValidateConfiguration(quorvel->GetConfiguration(), nullptr) == 0) {
    for (const double hu : { -1000.0, 0.0, 400.0, 1600.0, 3000.0 }) {
      appOpQuorvel::ElasticityFromHU(hu, quorvel->GetConfiguration());
    }
  }
  delete quorvel;
}
