#include "appRunQuorvel.h"

#include "appCLIArguments.h"

#include "appOpQuorvel.h"
#include "appOpSurfaceDensityFromStradwin.h"
#include "ruvoGUIBusyInfo.h"
#include "ruvoGUIDicomSettings.h"
#include "ruvoLog.h"
#include "ruvoMeshConnectivity.h"
#include "ruvoOpExporterAbaqusFile.h"
#include "ruvoOpExporterAnsysCDBFile.h"
#include "ruvoOpExporterAnsysInputFile.h"
#include "ruvoOpExporterMesh.h"
#include "ruvoOpExporterVTK.h"
#include "ruvoOpImporterAbaqusFile.h"
#include "ruvoOpImporterAnsysCDBFile.h"
#include "ruvoOpImporterAnsysInputFile.h"
#include "ruvoOpImporterDicom.h"
#include "ruvoOpImporterMesh.h"
#include "ruvoOpImporterMetaImage.h"
#include "ruvoOpImporterPLY.h"
#include "ruvoOpImporterScancoImageIO.h"
#include "ruvoOpImporterVTK.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"

#include <vtkDataSet.h>
#include <vtkUnstructuredGrid.h>
#include <wx/string.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {
// One call's owned state; every failure path goes through Fail, which
// releases in the order of the contract: storage, operations, message, box.
class Run
{
public:
  Run(bool textMode, ruvoObserver* listener)
    : m_TextMode(textMode)
    , m_Listener(listener)
  {
  }
  ~Run()
  {
    DeleteStorage();
    delete m_Busy;
  }

  bool m_TextMode;
  ruvoObserver* m_Listener;
  ruvoVMEStorage* m_Storage = nullptr;
  ruvoGUIBusyInfo* m_Busy = nullptr;

  ruvoVMERoot* Root() const { return m_Storage->GetRoot(); }

  void DeleteStorage()
  {
    if (m_Storage != nullptr) {
      m_Storage->Delete();
      m_Storage = nullptr;
    }
  }

  // Storage first, then the operations still in hand, then the message.
  bool Fail(const std::string& message, std::initializer_list<ruvoOp*> operations = {})
  {
    DeleteStorage();
    for (ruvoOp* op : operations) {
      if (op != nullptr) {
        delete op;
      }
    }
    if (m_TextMode) {
      ruvoPrintErrorBlock(message.c_str());
    } else {
      ruvoShowErrorMessage("%s", message.c_str());
    }
    delete m_Busy;
    m_Busy = nullptr;
    return true;
  }

  void SetBusy(const char* message)
  {
    if (m_Busy != nullptr) {
      m_Busy->SetMessage(message);
    }
  }

  // Test mode on, listener set (unless the contract keeps it null), input root.
  template<class Op>
  Op* Make(const char* label, bool withListener = true)
  {
    Op* op = new Op(label);
    op->SetTestMode(true);
    if (withListener) {
      op->SetListener(m_Listener);
    }
    op->SetInput(Root());
    return op;
  }
};

void LogFramed(const char* text)
{
  const std::string dashes(54, '-');
  ruvoLogMessage("%s", ("\n" + dashes + "\n" + text + dashes).c_str());
}

std::string WithPath(const char* format, const char* path)
{
  return ruvoString::Format(format, path).utf8_string();
}

std::string Extension(const ruvoString& path)
{
  const std::string text = path.GetCStr();
  const std::string::size_type slash = text.rfind('/');
  const std::string::size_type dot = text.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return std::string();
  }
  return text.substr(dot + 1);
}

// The folder of an output file must exist and be writable before any work.
bool CanWriteFile(const char* path)
{
  std::string folder = path != nullptr ? path : "";
  const std::string::size_type slash = folder.rfind('/');
  folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
  if (folder.empty()) {
    folder = "/";
  }
  struct stat st
  {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return false;
  }
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// Step 2: one mesh node per part under the root. Returns true on failure.
bool ImportMesh(Run& run, int mode, const appCLIParameters& p)
{
  if (p.InputMeshKind == 0) {
    auto* op = run.Make<ruvoOpImporterMesh>("mesh importer", false);
    op->SetNodesFileName(p.InputNodesFileName.GetCStr());
    op->SetElementsFileName(p.InputElementsFileName.GetCStr());
    op->SetImportMaterials(0);
    if (op->Import() == 1) {
      return run.Fail(ruvoString::Format("Generic Mesh import error:\nNodes: %s\nElements: %s",
                                         p.InputNodesFileName.GetCStr(),
                                         p.InputElementsFileName.GetCStr())
                        .utf8_string(),
                      { op });
    }
    op->OpDo();
    delete op;
    return false;
  }
  const char* file = p.InputMeshFileName.GetCStr();
  const std::string extension = Extension(p.InputMeshFileName);
  ruvoOp* op = nullptr;
  int result = 0;
  const char* message = nullptr;
  if (extension == "vtk") {
    auto* vtk = run.Make<ruvoOpImporterVTK>("VTKImporter");
    vtk->SetFileName(file);
    op = vtk;
    result = vtk->Import();
    message = "VTK import error on file: %s";
  } else if (extension == "cdb") {
    auto* cdb = run.Make<ruvoOpImporterAnsysCDBFile>("MeshImporter");
    cdb->SetFileName(file);
    op = cdb;
    result = cdb->Import();
    message = "CDB import error on file: %s";
  } else if (extension == "inp" && mode == 0) {
    auto* inp = run.Make<ruvoOpImporterAnsysInputFile>("MeshImporter");
    inp->SetFileName(file);
    op = inp;
    result = inp->Import();
    message = "Ansys INP import error on file: %s";
  } else if (extension == "inp") {
    auto* abaqus = run.Make<ruvoOpImporterAbaqusFile>("AbaqusImporter");
    abaqus->SetFileName(file);
    op = abaqus;
    result = abaqus->Import();
    message = "Abaqus INP import error on file: %s";
  } else {
    return false; // no importer: the collection finds no mesh
  }
  if (result == 1) {
    return run.Fail(WithPath(message, file), { op });
  }
  op->OpDo();
  delete op;
  return false;
}

// Step 3: every child of the root must be a mesh with an unstructured grid
// of sound connectivity.
bool CollectMeshes(Run& run, const appCLIParameters& p, std::vector<ruvoVMEMesh*>& meshes)
{
  ruvoVMERoot* root = run.Root();
  const int n = root->GetNumberOfChildren();
  for (int i = 0; i < n; ++i) {
    meshes.push_back(ruvoVMEMesh::SafeDownCast(root->GetChild(i)));
  }
  if (n == 0) {
    std::string text = "             ERROR importing mesh file!\n";
    if (p.InputMeshKind == 1 && p.InputMeshFileName.EndsWith(".inp")) {
      text += "      Check if the type (Ansys-Abaqus) is correct.\n";
    }
    LogFramed(text.c_str());
    return run.Fail("Error importing mesh file!\nCheck if the type (Ansys-Abaqus) is correct.\n\n"
                    "See log window for details...");
  }
  for (ruvoVMEMesh* mesh : meshes) {
    if (mesh == nullptr) {
      return run.Fail("Input Mesh error\n");
    }
    mesh->Modified();
    mesh->Update();
    vtkDataSet* data = mesh->GetOutput() != nullptr ? mesh->GetOutput()->GetVTKData() : nullptr;
    auto* grid = vtkUnstructuredGrid::SafeDownCast(data);
    if (grid == nullptr) {
      return run.Fail("Input Mesh Datatype error\n");
    }
    // Once per mesh, whatever the format it came from: ids in range and
    // node counts matching the cell types.
    std::string problem;
    if (ruvoCheckMeshConnectivity(grid, problem) != 0) {
      return run.Fail("Input Mesh error\n" + problem);
    }
    grid->Modified();
  }
  return false;
}

// Step 4: the HU source. Returns true on failure.
bool ImportScalarSource(Run& run, const appCLIParameters& p, ruvoVME*& source)
{
  LogFramed("             Importing Scalar Source...\n");
  run.SetBusy("Please wait importing Scalar Source...");
  source = nullptr;
  if (p.ScalarSourceKind == 2) {
    const char* file = p.ScalarSourceFileName.GetCStr();
    ruvoLogMessage("Importing Scalar Source file:%s", file);
    ruvoOp* op = nullptr;
    int result = 0;
    const char* message = nullptr;
    if (p.ScalarSourceFileName.EndsWith(".vtk")) {
      auto* vtk = run.Make<ruvoOpImporterVTK>("VTKImporter");
      vtk->SetFileName(file);
      op = vtk;
      result = vtk->Import();
      message = "VTK Volume import error, file: %s";
    } else if (p.ScalarSourceFileName.EndsWith(".mha")) {
      auto* mha = run.Make<ruvoOpImporterMetaImage>("Importer Meta Image");
      mha->SetFileName(file);
      op = mha;
      result = mha->Import();
      message = "MHA Volume import error, file: %s";
    } else {
      auto* scanco = run.Make<ruvoOpImporterScancoImageIO>("Importer SCANCO");
      scanco->SetFileName(file);
      op = scanco;
      result = scanco->Import();
      message = "Scanco File import error, file: %s";
    }
    if (result == 1) {
      return run.Fail(WithPath(message, file), { op });
    }
    source = op->GetOutput();
    op->OpDo();
    delete op;
  } else if (p.ScalarSourceKind == 1) {
    ruvoLogMessage("Importing Stradview Scalar source ply: %s bin: %s",
                   p.PlyFileName.GetCStr(),
                   p.BinFileName.GetCStr());
    auto* ply = run.Make<ruvoOpImporterPLY>("PLYImporter");
    ply->SetFileName(p.PlyFileName.GetCStr());
    if (ply->Import() == 1) {
      return run.Fail(WithPath("STRADVIEW Surface import error, ply: %s", p.PlyFileName.GetCStr()),
                      { ply });
    }
    ply->OpDo();
    std::vector<ruvoVME*> surfaces;
    ply->GetImportedVMEs(surfaces);
    if (!surfaces.empty()) {
      source = surfaces.front();
      source->Update();
      if (source->GetOutput() != nullptr) {
        source->GetOutput()->Update();
      }
      auto* loader = appOpSurfaceDensityFromStradwin::New(); // "Load Density from Stradview Bin"
      loader->SetTestMode(true);
      loader->SetInput(source);
      loader->SetFileName(p.BinFileName.GetCStr());
      const int loaded = loader->LoadBinFile();
      if (loaded == 0) {
        loader->OpDo();
      }
      loader->Delete(); // made by New
      if (loaded != 0) {
        return run.Fail(
          WithPath("STRADVIEW Scalars import error, Bin: %s", p.BinFileName.GetCStr()), { ply });
      }
    }
    delete ply;
  } else {
    ruvoLogMessage("Importing Scalar Source from Dicom dir:%s", p.DicomDirectory.GetCStr());
    ruvoGUIDicomSettings settings(nullptr, "DICOM");
    settings.m_AcquisitionNumberStrategy = 0;
    settings.StoreInt("AcquisitionNumberStrategy", 0);
    settings.m_DCM_ImagePositionPatientchoice = 0;
    settings.StoreInt("DCM_ImagePositionPatientchoice", 0);
    auto* dicom = run.Make<ruvoOpImporterDicom>("Importer DICOM");
    dicom->SetSettings(&settings);
    dicom->CreateSliceVTKPipeline();
    bool ok = dicom->OpenDir(p.DicomDirectory.GetCStr());
    if (ok) {
      dicom->SelectSeriesWithMostSlices();
      dicom->ImportDicomTags();
      dicom->CalculateCropExtent();
      ok = dicom->BuildVMEVolume() != 1;
    }
    if (!ok) {
      return run.Fail(WithPath("Dicom Volume import error, dir: %s", p.DicomDirectory.GetCStr()),
                      { dicom });
    }
    source = dicom->GetOutput();
    dicom->OpDo();
    delete dicom;
  }
  if (source == nullptr) {
    return run.Fail("Error: no Scalar Source");
  }
  source->Modified();
  source->Update();
  if (ruvoVMEOutput* out = source->GetOutput()) {
    out->Update();
    if (vtkDataSet* data = out->GetVTKData()) {
      data->Modified();
    }
  }
  ruvoLogMessage("%s", "\nScalar Source imported correctly \n\n");
  return false;
}

// Sets a solver writer up as the run driver does, writes and frees it.
template<class Writer>
int WriteSolverFile(Writer* op,
                    Run& run,
                    ruvoVME* result,
                    const ruvoString& name,
                    double gap,
                    int backCalculation)
{
  op->SetFileName(name.GetCStr());
  op->SetInput(result);
  op->SetBackCalculation(backCalculation);
  op->SetElasticityGap(gap);
  op->SetListener(run.m_Listener);
  op->SetTestMode(true);
  const int rc = op->Write();
  delete op;
  return rc;
}

// Writes one result; returns 1 on failure and appends the summary lines.
int Export(Run& run,
           int mode,
           const appCLIParameters& p,
           ruvoVME* result,
           int index,
           bool several,
           double gap,
           int backCalculation,
           std::string& summary)
{
  if (p.OutputMeshKind == 0) {
    auto* op = new ruvoOpExporterMesh("mesh exporter");
    op->SetTestMode(true);
    op->SetInput(result);
    const ruvoString nodes = appMakeOutputFileName(p.OutputNodesFileName, index, several);
    const ruvoString elements = appMakeOutputFileName(p.OutputElementsFileName, index, several);
    const ruvoString materials = appMakeOutputFileName(p.OutputMaterialsFileName, index, several);
    op->SetFileNodes(nodes.GetCStr());
    op->SetFileElements(elements.GetCStr());
    op->SetFileMaterials(materials.GetCStr());
    op->SetBackCalculation(backCalculation);
    op->SetElasticityGap(gap);
    const int rc = op->Write();
    delete op;
    if (rc == 1) {
      return 1;
    }
    summary += std::string("Output Nodes file generated: ") + nodes.GetCStr() + "\n";
    summary += std::string("Output Elements file generated: ") + elements.GetCStr() + "\n";
    summary += std::string("Output Materials file generated: ") + materials.GetCStr() + "\n";
    return 0;
  }
  const ruvoString name = appMakeOutputFileName(p.OutputMeshFileName, index, several);
  const std::string extension = Extension(p.OutputMeshFileName);
  int rc = 1;
  if (extension == "vtk") {
    auto* op = new ruvoOpExporterVTK("op export VTK");
    op->SetTestMode(true);
    op->SetListener(run.m_Listener);
    op->SetInput(result);
    op->SetFileName(name.GetCStr());
    // The exporter writes through a temporary file, so only this run's
    // successful write leaves the file in place with a zero result.
    const int exported = op->Export();
    rc = exported == 0 && appFileExists(name.GetCStr(), 1) ? 0 : 1;
    delete op;
  } else if (extension == "cdb") {
    rc = WriteSolverFile(new ruvoOpExporterAnsysCDBFile("op export Ansys CDB"),
                         run,
                         result,
                         name,
                         gap,
                         backCalculation);
  } else if (extension == "inp" && mode == 0) {
    rc = WriteSolverFile(new ruvoOpExporterAnsysInputFile("op export Ansys inp"),
                         run,
                         result,
                         name,
                         gap,
                         backCalculation);
  } else if (extension == "inp") {
    rc = WriteSolverFile(new ruvoOpExporterAbaqusFile("op export Abaqus inp"),
                         run,
                         result,
                         name,
                         gap,
                         backCalculation);
  }
  if (rc == 1) {
    return 1;
  }
  summary += std::string("Output Mesh file generated: ") + name.GetCStr() + "\n";
  return 0;
}

bool CheckOutputs(Run& run, const appCLIParameters& p)
{
  std::vector<const ruvoString*> names;
  if (p.OutputMeshKind == 1) {
    names.push_back(&p.OutputMeshFileName);
  } else {
    names = { &p.OutputNodesFileName, &p.OutputElementsFileName, &p.OutputMaterialsFileName };
  }
  for (const ruvoString* name : names) {
    if (!CanWriteFile(name->GetCStr())) {
      return run.Fail(WithPath("Cannot write the output file: %s\n", name->GetCStr()));
    }
  }
  return false;
}
} // namespace

ruvoString appMakeOutputFileName(const ruvoString& name, int index, bool several)
{
  if (!several) {
    return name;
  }
  const std::string text = name.GetCStr();
  const std::string::size_type slash = text.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : text.substr(0, slash);
  std::string base = slash == std::string::npos ? text : text.substr(slash + 1);
  std::string extension;
  const std::string::size_type dot = base.rfind('.');
  if (dot != std::string::npos && dot != 0) {
    extension = base.substr(dot + 1);
    base = base.substr(0, dot);
  }
  return ruvoString(folder + "/" + base + std::to_string(index) + "." + extension);
}

bool appRunQuorvel(int mode,
                   appCLIParameters parameters,
                   ruvoObserver* listener,
                   bool textMode,
                   double gap,
                   int backCalculation)
{
  const appCLIParameters& p = parameters;
  Run run(textMode, listener);

  LogFramed("                   Importing Mesh...\n");
  run.m_Storage = ruvoVMEStorage::New();
  run.m_Busy = new ruvoGUIBusyInfo("Please wait importing Mesh...", textMode ? 1 : 0);
  if (CheckOutputs(run, p)) {
    return true;
  }

  if (ImportMesh(run, mode, p)) {
    return true;
  }
  std::vector<ruvoVMEMesh*> meshes;
  if (CollectMeshes(run, p, meshes)) {
    return true;
  }
  ruvoVME* source = nullptr;
  if (ImportScalarSource(run, p, source)) {
    return true;
  }

  LogFramed("                   Executing Quorvel... \n");
  auto* quorvel = new appOpQuorvel("op quorvel");
  quorvel->SetTestMode(true);
  quorvel->SetListener(listener);
  const int n = static_cast<int>(meshes.size());
  for (int i = 0; i < n; ++i) {
    if (n == 1) {
      run.SetBusy("Running Quorvel...");
    } else {
      run.SetBusy(
        ruvoString::Format("Running Quorvel on Mesh: %d/%d", i + 1, n).utf8_string().c_str());
    }
    quorvel->SetInput(meshes[i]);
    quorvel->m_HUSource = source;
    if (quorvel->LoadConfigurationFile(p.ConfigurationFileName.GetCStr()) != 0) {
      return run.Fail(WithPath("Configuration file error: %s\n", p.ConfigurationFileName.GetCStr()),
                      { quorvel });
    }
    if (quorvel->Execute() == 1) {
      std::string message = "Quorvel Execution Error";
      if (!quorvel->GetErrorMessage().empty()) {
        message += "\n" + quorvel->GetErrorMessage();
      }
      return run.Fail(message, { quorvel });
    }
    quorvel->OpDo();
    ruvoVME* result = quorvel->GetOutput();
    result->Update();
    if (result->GetOutput() != nullptr) {
      result->GetOutput()->Update();
    }

    LogFramed("               Exporting Quorvel Mesh... \n");
    run.SetBusy("Please wait for Quorvel Mesh export");
    std::string summary = "\n-----------------\nFinished run: " + std::to_string(i + 1) + "\n";
    if (Export(run, mode, p, result, i, n > 1, gap, backCalculation, summary) == 1) {
      return run.Fail("Mesh export error", { quorvel });
    }
    summary += "-----------------\n\n";
    ruvoLogMessage("%s", summary.c_str());
  }
  delete quorvel;
  run.DeleteStorage();
  delete run.m_Busy;
  run.m_Busy = nullptr;
  return false;
}
