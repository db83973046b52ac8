/*
 * Turns listed PLY files into surfaces in two separate steps: Import reads the files into
 * m_ImportedVmes, and OpDo later moves those surfaces into the tree. A file goes to vtkPLYReader
 * only after ruvoCheckPLYFile has accepted its structure, and an observer gathers the reader's
 * errors. A failure does not stop the loop: it is logged and makes the result 1. The surfaces stay
 * referenced until the next Import or the destructor, so OpDo and OpUndo act on the same objects.
 */
#include "ruvoOpImporterPLY.h"

#include "ruvoAbsLogicManager.h"
#include "ruvoEvent.h"
#include "ruvoGUIBusyInfo.h"
#include "ruvoIds.h"
#include "ruvoLog.h"
#include "ruvoPLYCheck.h"
#include "ruvoTagArray.h"
#include "ruvoUtilities.h"
#include "ruvoVMESurface.h"

#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkPLYReader.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* const kSource = "Source\\Operations\\ruvoOpImporterPLY";

// Counts the reader's errors, which also keeps them out of VTK's output
// window; they are logged as a warning instead.
struct ReaderErrors
{
  // Empty means that the reader reported no error.
  std::string Text;
  static void Collect(vtkObject*, unsigned long, void* clientData, void* callData)
  {
    auto* self = static_cast<ReaderErrors*>(clientData);
    // For an ErrorEvent the call data is the message text. Without one a word is still added, so
    // that the failure shows in Text.
    self->Text += callData != nullptr ? static_cast<const char*>(callData) : "error";
  }
};

} // namespace

ruvoOpImporterPLY::ruvoOpImporterPLY(const char* label)
  : ruvoOp(label)
{
  m_OpType = OPTYPE_IMPORTER;
  m_Canundo = true;
}

ruvoOpImporterPLY::~ruvoOpImporterPLY()
{
  ReleaseImported();
}

void ruvoOpImporterPLY::ReleaseImported()
{
  // Gives back the reference taken in Import; a surface that the tree holds too lives on. Clearing
  // the list prevents a second release.
  for (ruvoVMESurface* surface : m_ImportedVmes) {
    surface->UnRegister(this);
  }
  m_ImportedVmes.clear();
}

ruvoOp* ruvoOpImporterPLY::Copy()
{
  ruvoOpImporterPLY* copy = new ruvoOpImporterPLY(m_Label.GetCStr());
  // The imported surfaces are not copied, so the copy has no references to give back.
  copy->m_Files = m_Files;
  return copy;
}

bool ruvoOpImporterPLY::Accept(ruvoVME* /*node*/)
{
  return true;
}

void ruvoOpImporterPLY::SetFileName(const char* name)
{
  m_Files.clear();
  // A null name becomes an empty one, so the list still has one entry.
  m_Files.emplace_back(name != nullptr ? name : "");
}

void ruvoOpImporterPLY::AddFileName(const char* name)
{
  m_Files.emplace_back(name != nullptr ? name : "");
}

void ruvoOpImporterPLY::GetImportedVMEs(std::vector<ruvoVME*>& list)
{
  // The pointers carry no reference of their own: a caller that needs a surface beyond the next
  // import must take one.
  list.assign(m_ImportedVmes.begin(), m_ImportedVmes.end());
}

void ruvoOpImporterPLY::OpRun()
{
  if (!m_TestMode && m_Files.empty()) {
    std::vector<std::string> chosen;
    ruvoGetOpenMultiFiles(
      ruvoGetLastUserFolder().c_str(), "Polygon File Format (*.ply)|*.ply", chosen, "Open Files");
    m_Files.clear();
    for (const std::string& path : chosen) {
      m_Files.emplace_back(path);
    }
  }
  int result = OP_RUN_CANCEL;
  if (!m_Files.empty()) {
    // The result is not passed on: the listener gets OP_RUN_OK even if a file failed, and the log
    // tells which.
    Import();
    result = OP_RUN_OK;
  }
  ruvoEvent event(this, result);
  SendToListener(&event);
}

void ruvoOpImporterPLY::OpDo()
{
  // The operation keeps its references, so the surfaces outlive an undo and can be put back.
  for (ruvoVMESurface* surface : m_ImportedVmes) {
    surface->ReparentTo(m_Input);
  }
  if (ruvoAbsLogicManager* logic = GetLogicManager()) {
    logic->CameraUpdate();
  }
}

void ruvoOpImporterPLY::OpUndo()
{
  ruvoAbsLogicManager* logic = GetLogicManager();
  // Removal goes through the logic manager; without one the tree is left as it is.
  if (logic == nullptr) {
    return;
  }
  for (ruvoVMESurface* surface : m_ImportedVmes) {
    logic->VmeRemove(surface);
  }
  logic->CameraUpdate();
}

int ruvoOpImporterPLY::Import()
{
  ruvoGUIBusyInfo wait("Loading file: ...", m_TestMode ? 1 : 0);

  ReleaseImported();

  int result = 0;
  for (const ruvoString& file : m_Files) {
    const std::string fileName = file.GetCStr();
    auto reader = vtkSmartPointer<vtkPLYReader>::New();
    if (m_Listener != nullptr) {
      ruvoEvent bind(this, PROGRESSBAR_BIND, static_cast<vtkObject*>(reader.Get()));
      m_Listener->OnEvent(&bind);
    }
    // Made anew for each file, so one file's errors do not count against the next.
    ReaderErrors errors;
    auto observer = vtkSmartPointer<vtkCallbackCommand>::New();
    observer->SetClientData(&errors);
    observer->SetCallback(&ReaderErrors::Collect);
    reader->AddObserver(vtkCommand::ErrorEvent, observer);
    reader->SetFileName(fileName.c_str());
    std::string reason;
    // VTK's PLY reader trusts the header and body it is given; it sees
    // only a file whose whole structure holds.
    const bool readable = ruvoCheckPLYFile(fileName.c_str(), reason) == 0;
    if (readable) {
      reader->Update();
    }

    ruvoVMESurface* surface = ruvoVMESurface::New();
    // This is the operation's own reference, matched by UnRegister in ReleaseImported.
    surface->Register(this);
    surface->SetName(std::filesystem::path(fileName).stem().string().c_str());
    // Null for a refused file, which skips SetData below.
    vtkPolyData* polydata = readable ? reader->GetOutput() : nullptr;
    // Points without faces are no surface.
    if (readable && errors.Text.empty() && polydata != nullptr &&
        polydata->GetNumberOfPoints() > 0 && polydata->GetNumberOfPolys() == 0 &&
        polydata->GetNumberOfStrips() == 0) {
      reason = "The file has " + std::to_string(polydata->GetNumberOfPoints()) +
               " vertices and no faces: it is not a surface";
    }
    if (!readable || !errors.Text.empty() || polydata == nullptr ||
        polydata->GetNumberOfPoints() == 0 || !reason.empty()) {
      std::string message = "No surface read from PLY file: " + fileName + "\n";
      if (!reason.empty()) {
        message += reason + "\n";
      }
      ruvoLogError(kSource, 88, message.c_str());
      result = 1;
    }
    // A refused poly data leaves a surface without data, which the caller
    // finds when it needs the data.
    if (polydata != nullptr) {
      surface->SetData(polydata, 0.0, ruvoVMEGeneric::VME_DETACH_DATA);
    }
    surface->GetTagArray()->SetTag("VME_NATURE", "NATURAL", RUVO_STRING_TAG);
    // Added after a failure too, so entry i belongs to file i.
    m_ImportedVmes.push_back(surface);
  }
  return result;
}
