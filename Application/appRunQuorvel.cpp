#include "appRunQuorvel.h"

#include "appCLIArguments.h"

#include "QuorvelConfigurationTags.h"
#include "appOpQuorvel.h"
#include "appOpQuorvelReports.h"
#include "appOpSurfaceDensityFromStradwin.h"
#include "ruvoGUIBusyInfo.h"
#include "ruvoGUIDicomSettings.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoMeshConnectivity.h"
#include "ruvoObjectPointer.h"
#include "ruvoOpExporterAbaqusFile.h"
#include "ruvoOpExporterAnsysCDBFile.h"
#include "ruvoOpExporterAnsysInputFile.h"
#include "ruvoOpExporterFEMCommon.h"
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
#include "ruvoTemporaryPaths.h"
#include "ruvoThreads.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"

#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkDataSet.h>
#include <vtkSMPTools.h>
#include <vtkUnstructuredGrid.h>
#include <wx/string.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
using OpPointer = std::unique_ptr<ruvoOp>;

template<class Op>
OpPointer NewOp(const char* label)
{
  return OpPointer(new Op(label));
}

// One importer of the run: the operation and its label, whether it gets the
// run's listener, the file (or the two files) it reads, how they are set
// before its Import, and the failure text, whose "%s" are those files.
struct Importer
{
  const char* label;
  bool listener;
  OpPointer (*make)(const char* label);
  int (*import)(ruvoOp& op, const char* file, const char* second);
  const ruvoString appCLIParameters::*file;
  const ruvoString appCLIParameters::*second; // null for one file
  const char* failure;
};

template<class Op>
int ImportFile(ruvoOp& op, const char* file, const char* /*second*/)
{
  auto& importer = static_cast<Op&>(op);
  importer.SetFileName(file);
  return importer.Import();
}

int ImportGenericMesh(ruvoOp& op, const char* nodes, const char* elements)
{
  auto& importer = static_cast<ruvoOpImporterMesh&>(op);
  importer.SetNodesFileName(nodes);
  importer.SetElementsFileName(elements);
  importer.SetImportMaterials(0);
  return importer.Import();
}

// The files one result is written to, each with its summary line.
struct OutputFile
{
  const char* summary;
  ruvoString name;
};

// One writer of the run: the operation and its label, whether it gets the
// run's listener, and how its files and card settings are set before it
// writes (result 1: failed; `why` then holds the writer's reason, or
// nothing).
struct Writer
{
  const char* label;
  bool listener;
  OpPointer (*make)(const char* label);
  int (*write)(ruvoOp& op,
               const std::vector<OutputFile>& files,
               const appCLIParameters& p,
               const QuorvelConfiguration& law,
               std::string& why);
};

// The cards: the gap, the back-calculation switch and the law it uses.
void SetCards(ruvoOpExporterFEMCommon& writer,
              const appCLIParameters& p,
              const QuorvelConfiguration& law)
{
  writer.SetBackCalculation(p.BackCalculation);
  writer.SetElasticityGap(p.ElasticityGap);
  writer.SetConfiguration(law);
}

template<class Op>
int WriteCards(ruvoOp& op,
               const std::vector<OutputFile>& files,
               const appCLIParameters& p,
               const QuorvelConfiguration& law,
               std::string& why)
{
  auto& writer = static_cast<Op&>(op);
  writer.SetFileName(files[0].name.GetCStr());
  SetCards(writer, p, law);
  const int result = writer.Write();
  why = writer.GetWriteError();
  return result;
}

int WriteGenericMesh(ruvoOp& op,
                     const std::vector<OutputFile>& files,
                     const appCLIParameters& p,
                     const QuorvelConfiguration& law,
                     std::string& why)
{
  auto& writer = static_cast<ruvoOpExporterMesh&>(op);
  writer.SetFileNodes(files[0].name.GetCStr());
  writer.SetFileElements(files[1].name.GetCStr());
  writer.SetFileMaterials(files[2].name.GetCStr());
  SetCards(writer, p, law);
  const int result = writer.Write();
  why = writer.GetWriteError();
  return result;
}

// True when the node's absolute pose is not exactly the identity.
bool IsPlaced(ruvoVME* node)
{
  ruvoVMEOutput* output = node != nullptr ? node->GetOutput() : nullptr;
  const ruvoMatrix* pose = output != nullptr ? output->GetAbsMatrix() : nullptr;
  if (pose == nullptr) {
    return false;
  }
  const double* e = pose->GetElements();
  for (int i = 0; i < 16; ++i) {
    if (e[i] != (i % 5 == 0 ? 1.0 : 0.0)) {
      return true;
    }
  }
  return false;
}

// Why the result's element moduli cannot go to a solver, as the card
// writers refuse a card's: the elements whose EX is 0 or less, the lowest
// and the first of them; empty when every EX is positive or there is none.
std::string NonPositiveModuli(ruvoVME* result)
{
  ruvoVMEOutput* output = result != nullptr ? result->GetOutput() : nullptr;
  auto* grid =
    vtkUnstructuredGrid::SafeDownCast(output != nullptr ? output->GetVTKData() : nullptr);
  vtkDataArray* ex = grid != nullptr ? grid->GetCellData()->GetArray("EX") : nullptr;
  if (ex == nullptr) {
    return std::string();
  }
  const vtkIdType cells = ex->GetNumberOfTuples();
  vtkIdType refused = 0, first = -1;
  double lowest = 0;
  for (vtkIdType i = 0; i < cells; ++i) {
    const double e = ex->GetComponent(i, 0);
    if (e > 0) {
      continue;
    }
    if (refused++ == 0) {
      first = i;
      lowest = e;
    } else if (!(e >= lowest)) {
      lowest = e;
    }
  }
  if (refused == 0) {
    return std::string();
  }
  return ruvoOpExporterFEMCommon::CountedRefusal(
    refused,
    cells,
    "elements",
    "an EX that is not positive",
    &lowest,
    "at " + appOpQuorvelReports::ElementText(grid, first),
    "a finite-element solver needs a positive modulus");
}

int WriteVTK(ruvoOp& op,
             const std::vector<OutputFile>& files,
             const appCLIParameters& /*p*/,
             const QuorvelConfiguration& /*law*/,
             std::string& why)
{
  auto& writer = static_cast<ruvoOpExporterVTK&>(op);
  // Nothing is written for such a mesh.
  why = NonPositiveModuli(writer.GetInput());
  if (!why.empty()) {
    ruvoLogError("Application\\appRunQuorvel", 225, why.c_str());
    return 1;
  }
  const char* name = files[0].name.GetCStr();
  writer.SetFileName(name);
  // A placed mesh goes out where it was sampled, as the other writers put
  // it; one at the identity pose is written as it was read.
  writer.SetApplyAbsMatrix(IsPlaced(writer.GetInput()) ? 1 : 0);
  // The exporter writes through a temporary file, so only this run's
  // successful write gives a zero result.
  const int exported = writer.Export();
  why = writer.GetWriteError();
  return exported == 0 ? 0 : 1;
}

template<class Kind, class Value>
struct Entry
{
  Kind kind;
  Value value;
};

template<class Kind, class Value, std::size_t N>
const Value* Find(const Entry<Kind, Value> (&table)[N], Kind kind)
{
  for (const Entry<Kind, Value>& entry : table) {
    if (entry.kind == kind) {
      return &entry.value;
    }
  }
  return nullptr;
}

using P = appCLIParameters;

const Entry<appMeshKind, Importer> kMeshImporters[] = {
  { appMeshKind::VTK,
    { "VTKImporter",
      true,
      &NewOp<ruvoOpImporterVTK>,
      &ImportFile<ruvoOpImporterVTK>,
      &P::InputMeshFileName,
      nullptr,
      "VTK import error on file: %s" } },
  { appMeshKind::AnsysCDB,
    { "MeshImporter",
      true,
      &NewOp<ruvoOpImporterAnsysCDBFile>,
      &ImportFile<ruvoOpImporterAnsysCDBFile>,
      &P::InputMeshFileName,
      nullptr,
      "CDB import error on file: %s" } },
  { appMeshKind::AnsysInput,
    { "MeshImporter",
      true,
      &NewOp<ruvoOpImporterAnsysInputFile>,
      &ImportFile<ruvoOpImporterAnsysInputFile>,
      &P::InputMeshFileName,
      nullptr,
      "Ansys INP import error on file: %s" } },
  { appMeshKind::AbaqusInput,
    { "AbaqusImporter",
      true,
      &NewOp<ruvoOpImporterAbaqusFile>,
      &ImportFile<ruvoOpImporterAbaqusFile>,
      &P::InputMeshFileName,
      nullptr,
      "Abaqus INP import error on file: %s" } },
  { appMeshKind::GenericText,
    { "mesh importer",
      false,
      &NewOp<ruvoOpImporterMesh>,
      &ImportGenericMesh,
      &P::InputNodesFileName,
      &P::InputElementsFileName,
      "Generic Mesh import error:\nNodes: %s\nElements: %s" } },
};

// The DICOM folder has steps of its own.
const Entry<appScalarSourceKind, Importer> kScalarSourceImporters[] = {
  { appScalarSourceKind::VTK,
    { "VTKImporter",
      true,
      &NewOp<ruvoOpImporterVTK>,
      &ImportFile<ruvoOpImporterVTK>,
      &P::ScalarSourceFileName,
      nullptr,
      "VTK Volume import error, file: %s" } },
  { appScalarSourceKind::MetaImage,
    { "Importer Meta Image",
      true,
      &NewOp<ruvoOpImporterMetaImage>,
      &ImportFile<ruvoOpImporterMetaImage>,
      &P::ScalarSourceFileName,
      nullptr,
      "MHA Volume import error, file: %s" } },
  { appScalarSourceKind::Scanco,
    { "Importer SCANCO",
      true,
      &NewOp<ruvoOpImporterScancoImageIO>,
      &ImportFile<ruvoOpImporterScancoImageIO>,
      &P::ScalarSourceFileName,
      nullptr,
      "Scanco File import error, file: %s" } },
  { appScalarSourceKind::PlyAndBin,
    { "PLYImporter",
      true,
      &NewOp<ruvoOpImporterPLY>,
      &ImportFile<ruvoOpImporterPLY>,
      &P::PlyFileName,
      nullptr,
      "STRADVIEW Surface import error, ply: %s" } },
};

const Entry<appMeshKind, Writer> kWriters[] = {
  { appMeshKind::VTK, { "op export VTK", true, &NewOp<ruvoOpExporterVTK>, &WriteVTK } },
  { appMeshKind::AnsysCDB,
    { "op export Ansys CDB",
      true,
      &NewOp<ruvoOpExporterAnsysCDBFile>,
      &WriteCards<ruvoOpExporterAnsysCDBFile> } },
  { appMeshKind::AnsysInput,
    { "op export Ansys inp",
      true,
      &NewOp<ruvoOpExporterAnsysInputFile>,
      &WriteCards<ruvoOpExporterAnsysInputFile> } },
  { appMeshKind::AbaqusInput,
    { "op export Abaqus inp",
      true,
      &NewOp<ruvoOpExporterAbaqusFile>,
      &WriteCards<ruvoOpExporterAbaqusFile> } },
  { appMeshKind::GenericText,
    { "mesh exporter", false, &NewOp<ruvoOpExporterMesh>, &WriteGenericMesh } },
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

// A failure's message followed, on lines of its own, by its reason.
std::string WithReason(const std::string& message, const std::string& reason)
{
  return reason.empty() ? message : message + "\n" + reason;
}

// A refusal's reason for one mesh of a run of several, every line of it led
// by the mesh (`label`, empty in a run of one: the reason as it is).
std::string ForMesh(const std::string& label, const std::string& reason)
{
  if (label.empty() || reason.empty()) {
    return label + reason;
  }
  std::string text;
  std::string::size_type start = 0;
  while (start < reason.size()) {
    std::string::size_type end = reason.find('\n', start);
    end = end == std::string::npos ? reason.size() : end + 1;
    const bool blank = reason[start] == '\n';
    text += (blank ? "" : label + ": ") + reason.substr(start, end - start);
    start = end;
  }
  return text;
}

// The folder of an output file must exist and be writable before any work:
// empty when it is, else why not in the system's words.
std::string OutputFolderProblem(const char* path)
{
  std::string folder = path != nullptr ? path : "";
  const std::string::size_type slash = folder.rfind('/');
  folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
  if (folder.empty()) {
    folder = "/";
  }
  struct stat st
  {};
  if (::stat(folder.c_str(), &st) != 0) {
    return std::strerror(errno);
  }
  if (!S_ISDIR(st.st_mode)) {
    return std::strerror(ENOTDIR);
  }
  return ::access(folder.c_str(), W_OK | X_OK) == 0 ? std::string() : std::strerror(errno);
}

// The files result `index` goes to; with one result, the names as parsed.
std::vector<OutputFile> OutputFiles(const appCLIParameters& p, int index, bool several)
{
  if (p.OutputMeshKind == appMeshKind::GenericText) {
    return {
      { "Output Nodes file generated: ",
        appMakeOutputFileName(p.OutputNodesFileName, index, several) },
      { "Output Elements file generated: ",
        appMakeOutputFileName(p.OutputElementsFileName, index, several) },
      { "Output Materials file generated: ",
        appMakeOutputFileName(p.OutputMaterialsFileName, index, several) },
    };
  }
  return { { "Output Mesh file generated: ",
             appMakeOutputFileName(p.OutputMeshFileName, index, several) } };
}

// Which mesh of a run of several a refusal is for: "Mesh 2 of 3 (its name,
// output the files it would have been written to)"; empty in a run of one.
std::string MeshLabel(const appCLIParameters& p, const ruvoVME* mesh, int index, int count)
{
  if (count < 2) {
    return std::string();
  }
  std::string label = "Mesh " + std::to_string(index + 1) + " of " + std::to_string(count) + " (";
  const char* name = mesh != nullptr ? mesh->GetName() : nullptr;
  if (name != nullptr && *name != '\0') {
    label += std::string(name) + ", ";
  }
  label += "output ";
  const std::vector<OutputFile> files = OutputFiles(p, index, true);
  for (std::size_t k = 0; k < files.size(); ++k) {
    label += (k == 0 ? "" : ";") + std::string(files[k].name.GetCStr());
  }
  return label + ")";
}

// One call's owned state and its steps; each step returns 0, or 1 after the
// run failed. Every failure goes through Fail, which releases in the order
// of the contract: storage, operations still in hand, message, box; the
// warnings the run gathered before it failed come before its message, as a
// run that ends well shows them after its work.
class Run
{
public:
  Run(const appCLIParameters& parameters, ruvoObserver* listener, bool textMode)
    : m_Parameters(parameters)
    , m_Listener(listener)
    , m_TextMode(textMode)
  {
  }

  int Execute();

private:
  int CheckNumberedOutputs(int parts);
  int CheckOutputs();
  int ImportMesh();
  int CollectMeshes(std::vector<ruvoVMEMesh*>& meshes);
  int ImportScalarSource(ruvoVME*& source);
  int ImportStradview(ruvoVME*& source);
  int ImportDicom(ruvoVME*& source);
  int Export(ruvoVME* result,
             int index,
             bool several,
             const QuorvelConfiguration& law,
             std::string& summary,
             std::string& why);

  // Makes the importer with the run's settings and imports; 1 after failing
  // with its message.
  int Import(const Importer& importer, OpPointer& op);

  // Test mode on, listener set (when asked), input root.
  template<class Op>
  void Prepare(Op& op, bool withListener)
  {
    op.SetTestMode(true);
    if (withListener) {
      op.SetListener(m_Listener);
    }
    op.SetInput(Root());
  }

  template<class... Ops>
  int Fail(const std::string& message, Ops&... operations)
  {
    m_Storage.reset();
    (operations.reset(), ...);
    ShowWarnings();
    if (m_TextMode) {
      ruvoPrintErrorBlock(message.c_str());
    } else {
      ruvoShowErrorMessage("%s", message.c_str());
    }
    m_Busy.reset();
    return 1;
  }

  // Each warning gathered so far, framed on standard output in text mode,
  // else in its box.
  void ShowWarnings() const
  {
    for (const std::string& warning : m_Warnings) {
      if (m_TextMode) {
        ruvoPrintWarningBlock(warning.c_str());
      } else {
        ruvoShowWarningMessage("%s", warning.c_str());
      }
    }
  }

  void SetBusy(const char* message)
  {
    if (m_Busy != nullptr) {
      m_Busy->SetMessage(message);
    }
  }

  ruvoVMERoot* Root() const { return m_Storage->GetRoot(); }

  const appCLIParameters& m_Parameters;
  ruvoObserver* m_Listener;
  bool m_TextMode;
  std::unique_ptr<ruvoGUIBusyInfo> m_Busy;
  // Made by New, released with Delete (with the whole tree).
  ruvoObjectPointer<ruvoVMEStorage> m_Storage;
  // Every output's rename, held until all of them are written; what is
  // still held when the run ends is removed.
  ruvoTemporaryPaths::HeldRenames m_Renames;
  // What the run warns of, in the order it found it: the scalar source's
  // import, then each mapping that went through. Shown once the run ends,
  // whether it ends well or is refused.
  std::vector<std::string> m_Warnings;
};

int Run::Import(const Importer& importer, OpPointer& op)
{
  const appCLIParameters& p = m_Parameters;
  const char* file = (p.*importer.file).GetCStr();
  const char* second = importer.second != nullptr ? (p.*importer.second).GetCStr() : nullptr;
  op = importer.make(importer.label);
  Prepare(*op, importer.listener);
  ruvoLogFirstError reason;
  if (importer.import(*op, file, second) == 1) {
    const std::string message = second != nullptr
                                  ? ruvoString::Format(importer.failure, file, second).utf8_string()
                                  : WithPath(importer.failure, file);
    return Fail(WithReason(message, reason.GetMessage()), op);
  }
  return 0;
}

int Run::CheckOutputs()
{
  for (const OutputFile& file : OutputFiles(m_Parameters, 0, false)) {
    const std::string problem = OutputFolderProblem(file.name.GetCStr());
    if (!problem.empty()) {
      return Fail(WithPath("Cannot write the output file: %s\n", file.name.GetCStr()) + problem +
                  "\n");
    }
  }
  return 0;
}

// The numbered outputs of a mesh of several parts, checked as the command
// line checked the names given: appRunOutputRefused after the same block
// (the caller gives the line of a rejected OutputMesh).
int Run::CheckNumberedOutputs(int parts)
{
  for (int i = 0; i < parts && parts > 1; ++i) {
    if (appCheckOutputsAreNoInputs(m_Parameters, i, true, m_TextMode ? 1 : 0) != 0) {
      m_Storage.reset();
      m_Busy.reset();
      return appRunOutputRefused;
    }
  }
  return 0;
}

// One mesh node per part under the root.
int Run::ImportMesh()
{
  const Importer* importer = Find(kMeshImporters, m_Parameters.InputMeshKind);
  if (importer == nullptr) {
    return 0; // no importer: the collection finds no mesh
  }
  OpPointer op;
  if (Import(*importer, op) != 0) {
    return 1;
  }
  op->OpDo();
  return 0;
}

// Every child of the root must be a mesh with an unstructured grid of sound
// connectivity.
int Run::CollectMeshes(std::vector<ruvoVMEMesh*>& meshes)
{
  ruvoVMERoot* root = Root();
  const int n = root->GetNumberOfChildren();
  for (int i = 0; i < n; ++i) {
    meshes.push_back(ruvoVMEMesh::SafeDownCast(root->GetChild(i)));
  }
  if (n == 0) {
    std::string text = "             ERROR importing mesh file!\n";
    const appMeshKind kind = m_Parameters.InputMeshKind;
    if (kind == appMeshKind::AnsysInput || kind == appMeshKind::AbaqusInput) {
      text += "      Check if the type (Ansys-Abaqus) is correct.\n";
    }
    LogFramed(text.c_str());
    return Fail("Error importing mesh file!\nCheck if the type (Ansys-Abaqus) is correct.\n\n"
                "See log window for details...");
  }
  for (int i = 0; i < n; ++i) {
    ruvoVMEMesh* mesh = meshes[i];
    const std::string label = MeshLabel(m_Parameters, root->GetChild(i), i, n);
    if (mesh == nullptr) {
      return Fail("Input Mesh error\n" + label);
    }
    mesh->Modified();
    mesh->Update();
    vtkDataSet* data = mesh->GetOutput() != nullptr ? mesh->GetOutput()->GetVTKData() : nullptr;
    auto* grid = vtkUnstructuredGrid::SafeDownCast(data);
    if (grid == nullptr) {
      return Fail("Input Mesh Datatype error\n" + label);
    }
    // Once per mesh, whatever the format it came from: ids in range and
    // node counts matching the cell types.
    std::string problem;
    if (ruvoCheckMeshConnectivity(grid, problem) != 0) {
      return Fail("Input Mesh error\n" + ForMesh(label, problem));
    }
    grid->Modified();
  }
  return 0;
}

// The PLY surface, then its per-point values from the .bin file.
int Run::ImportStradview(ruvoVME*& source)
{
  const appCLIParameters& p = m_Parameters;
  ruvoLogMessage("Importing Stradview Scalar source ply: %s bin: %s",
                 p.PlyFileName.GetCStr(),
                 p.BinFileName.GetCStr());
  OpPointer ply;
  if (Import(*Find(kScalarSourceImporters, p.ScalarSourceKind), ply) != 0) {
    return 1;
  }
  ply->OpDo();
  std::vector<ruvoVME*> surfaces;
  static_cast<ruvoOpImporterPLY&>(*ply).GetImportedVMEs(surfaces);
  if (surfaces.empty()) {
    return 0;
  }
  source = surfaces.front();
  source->Update();
  if (source->GetOutput() != nullptr) {
    source->GetOutput()->Update();
  }
  std::unique_ptr<appOpSurfaceDensityFromStradwin> loader(
    new appOpSurfaceDensityFromStradwin("Load Density from Stradview Bin"));
  loader->SetTestMode(true);
  loader->SetInput(source);
  loader->SetFileName(p.BinFileName.GetCStr());
  ruvoLogFirstError reason;
  if (loader->LoadBinFile() != 0) {
    return Fail(
      WithReason(WithPath("STRADVIEW Scalars import error, Bin: %s", p.BinFileName.GetCStr()),
                 reason.GetMessage()),
      loader,
      ply);
  }
  loader->OpDo();
  return 0;
}

int Run::ImportDicom(ruvoVME*& source)
{
  const char* folder = m_Parameters.DicomDirectory.GetCStr();
  ruvoLogMessage("Importing Scalar Source from Dicom dir:%s", folder);
  // Outlives the importer, which keeps a pointer to it.
  ruvoGUIDicomSettings settings(nullptr, "DICOM");
  settings.m_AcquisitionNumberStrategy = 0;
  settings.StoreInt("AcquisitionNumberStrategy", 0);
  settings.m_DCM_ImagePositionPatientchoice = 0;
  settings.StoreInt("DCM_ImagePositionPatientchoice", 0);
  std::unique_ptr<ruvoOpImporterDicom> dicom(new ruvoOpImporterDicom("Importer DICOM"));
  Prepare(*dicom, true);
  dicom->SetSettings(&settings);
  dicom->CreateSliceVTKPipeline();
  ruvoLogFirstError reason;
  bool ok = dicom->OpenDir(folder);
  if (ok) {
    dicom->SelectSeriesWithMostSlices();
    dicom->ImportDicomTags();
    dicom->CalculateCropExtent();
    ok = dicom->BuildVMEVolume() != 1;
    // Slices of the series left out at the scan are named only in the log
    // otherwise; they are warned of whether the volume is built or refused,
    // since a volume without them may be why the run goes no further.
    const std::string setAside = dicom->GetSetAsideWarning();
    if (!setAside.empty()) {
      ruvoLogMessage("Warning: %s", setAside.c_str());
      m_Warnings.push_back(setAside);
    }
  }
  if (!ok) {
    return Fail(
      WithReason(WithPath("Dicom Volume import error, dir: %s", folder), reason.GetMessage()),
      dicom);
  }
  source = dicom->GetOutput();
  dicom->OpDo();
  return 0;
}

// The HU source.
int Run::ImportScalarSource(ruvoVME*& source)
{
  LogFramed("             Importing Scalar Source...\n");
  SetBusy("Please wait importing Scalar Source...");
  source = nullptr;
  const appCLIParameters& p = m_Parameters;
  if (p.ScalarSourceKind == appScalarSourceKind::DicomFolder) {
    if (ImportDicom(source) != 0) {
      return 1;
    }
  } else if (p.ScalarSourceKind == appScalarSourceKind::PlyAndBin) {
    if (ImportStradview(source) != 0) {
      return 1;
    }
  } else if (const Importer* importer = Find(kScalarSourceImporters, p.ScalarSourceKind)) {
    ruvoLogMessage("Importing Scalar Source file:%s", p.ScalarSourceFileName.GetCStr());
    OpPointer op;
    if (Import(*importer, op) != 0) {
      return 1;
    }
    source = op->GetOutput();
    op->OpDo();
  }
  if (source == nullptr) {
    return Fail("Error: no Scalar Source");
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
  return 0;
}

// Writes one result (the writer is freed right after) and appends the
// summary lines; 1 when the writer failed (`why` then says why, when the
// writer knows) or no writer fits.
int Run::Export(ruvoVME* result,
                int index,
                bool several,
                const QuorvelConfiguration& law,
                std::string& summary,
                std::string& why)
{
  const Writer* writer = Find(kWriters, m_Parameters.OutputMeshKind);
  if (writer == nullptr) {
    return 1;
  }
  const std::vector<OutputFile> files = OutputFiles(m_Parameters, index, several);
  OpPointer op = writer->make(writer->label);
  op->SetTestMode(true);
  if (writer->listener) {
    op->SetListener(m_Listener);
  }
  op->SetInput(result);
  m_Renames.Hold();
  const int rc = writer->write(*op, files, m_Parameters, law, why);
  m_Renames.Stop();
  op.reset();
  if (rc == 1) {
    return 1;
  }
  for (const OutputFile& file : files) {
    summary += std::string(file.summary) + file.name.GetCStr() + "\n";
  }
  return 0;
}

int Run::Execute()
{
  const appCLIParameters& p = m_Parameters;
  LogFramed("                   Importing Mesh...\n");
  m_Storage.reset(ruvoVMEStorage::New());
  m_Busy.reset(new ruvoGUIBusyInfo("Please wait importing Mesh...", m_TextMode ? 1 : 0));
  if (CheckOutputs() != 0 || ImportMesh() != 0) {
    return 1;
  }
  std::vector<ruvoVMEMesh*> meshes;
  if (CollectMeshes(meshes) != 0) {
    return 1;
  }
  if (const int refused = CheckNumberedOutputs(static_cast<int>(meshes.size()))) {
    return refused;
  }
  ruvoVME* source = nullptr;
  if (ImportScalarSource(source) != 0) {
    return 1;
  }

  LogFramed("                   Executing Quorvel... \n");
  std::unique_ptr<appOpQuorvel> quorvel(new appOpQuorvel("op quorvel"));
  quorvel->SetTestMode(true);
  quorvel->SetListener(m_Listener);
  const int n = static_cast<int>(meshes.size());
  // Logged, and the warnings shown, once every output is in place.
  std::vector<std::string> summaries;
  for (int i = 0; i < n; ++i) {
    if (n == 1) {
      SetBusy("Running Quorvel...");
    } else {
      SetBusy(ruvoString::Format("Running Quorvel on Mesh: %d/%d", i + 1, n).utf8_string().c_str());
    }
    quorvel->SetInput(meshes[i]);
    quorvel->m_HUSource = source;
    if (quorvel->LoadConfigurationFile(p.ConfigurationFileName.GetCStr()) != 0) {
      std::string message =
        WithPath("Configuration file error: %s\n", p.ConfigurationFileName.GetCStr());
      if (!quorvel->GetConfigurationError().empty()) {
        message += quorvel->GetConfigurationError() + "\n";
      }
      return Fail(message, quorvel);
    }
    const std::string label = MeshLabel(p, meshes[i], i, n);
    {
      // Gone before the export's own: one keeps the first error at a time.
      ruvoLogFirstError executeError;
      if (quorvel->Execute() == 1) {
        const std::string& why = quorvel->GetErrorMessage();
        return Fail(WithReason("Quorvel Execution Error",
                               ForMesh(label, why.empty() ? executeError.GetMessage() : why)),
                    quorvel);
      }
    }
    quorvel->OpDo();
    ruvoVME* result = quorvel->GetOutput();
    result->Update();
    if (result->GetOutput() != nullptr) {
      result->GetOutput()->Update();
    }

    LogFramed("               Exporting Quorvel Mesh... \n");
    SetBusy("Please wait for Quorvel Mesh export");
    std::string summary = "\n-----------------\nFinished run: " + std::to_string(i + 1) + "\n";
    for (const std::string& warning : quorvel->GetWarnings()) {
      summary += "Warning: " + warning + "\n";
      m_Warnings.push_back(n > 1 ? "Mesh " + std::to_string(i + 1) + " of " + std::to_string(n) +
                                     ": " + warning
                                 : warning);
    }
    // The writers build their cards with the law the result carries: the
    // mapping's record as its configuration tags keep it (16 significant
    // digits), so a result written now and one written later from the
    // stored tree get the same cards.
    QuorvelConfiguration law;
    QuorvelLoadConfigurationTags(result, law);
    std::string why;
    ruvoLogFirstError exportError;
    if (Export(result, i, n > 1, law, summary, why) == 1) {
      // Elements wholly outside the CT that got a modulus no writer takes
      // are the refusal's cause, said in its block beside the warning.
      std::string reason = why.empty() ? exportError.GetMessage() : why;
      const std::string& outside = quorvel->GetOutsideRefusal();
      if (!outside.empty()) {
        reason += (reason.empty() ? "" : "\n") + outside;
      }
      return Fail(WithReason("Mesh export error", ForMesh(label, reason)), quorvel);
    }
    summary += "-----------------\n\n";
    summaries.push_back(summary);
  }
  // Every output is complete: all of them replace their targets now.
  std::string why;
  if (!m_Renames.RenameAll(why)) {
    return Fail("Mesh export error\n" + why + "\n", quorvel);
  }
  for (const std::string& summary : summaries) {
    ruvoLogMessage("%s", summary.c_str());
  }
  ShowWarnings();
  quorvel.reset();
  m_Storage.reset();
  m_Busy.reset();
  return 0;
}
} // namespace

ruvoString appMakeOutputFileName(const ruvoString& name, int index, bool several)
{
  if (!several) {
    return name;
  }
  // The index goes before the extension; the folder part, absolute,
  // relative or none, stays as given.
  const std::string text = name.GetCStr();
  const std::string::size_type slash = text.rfind('/');
  const std::string::size_type start = slash == std::string::npos ? 0 : slash + 1;
  const std::string::size_type dot = text.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > start;
  const std::string::size_type end = hasExtension ? dot : text.size();
  return ruvoString(text.substr(0, end) + std::to_string(index) + text.substr(end));
}

int appRunQuorvel(appCLIParameters parameters, ruvoObserver* listener, bool textMode)
{
  // VTK's own parallel loops keep to the same thread count as ours.
  vtkSMPTools::Initialize(ruvoThreads::GetCount());
  Run run(parameters, listener, textMode);
  return run.Execute();
}
