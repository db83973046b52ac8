/*
 * Exports the data of one VME to a legacy VTK file, either through a settings dialog or directly.
 * OpRun builds the dialog on the member options, and OnEvent starts the write when the dialog is
 * confirmed. Export takes the direct way, and both end in Write. Write updates the input,
 * optionally casts or transforms its data, writes a temporary file and renames it over the target.
 * A failed Export also deletes an earlier file at the target, while a failed dialog run leaves it
 * there.
 */
#include "ruvoOpExporterVTK.h"

#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoGUIBusyInfo.h"
#include "ruvoIds.h"
#include "ruvoImporterSupport.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoProgressBarHelper.h"
#include "ruvoTemporaryPaths.h"
#include "ruvoTextMode.h"
#include "ruvoUtilities.h"
#include "ruvoVME.h"
#include "ruvoVMELandmarkCloud.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMERoot.h"
#include "ruvoVTKLegacyMeshWriter.h"

#include <vtkDataSet.h>
#include <vtkDataSetWriter.h>
#include <vtkErrorCode.h>
#include <vtkImageCast.h>
#include <vtkImageData.h>
#include <vtkSmartPointer.h>
#include <vtkTransform.h>
#include <vtkTransformFilter.h>
#include <vtkUnstructuredGrid.h>

#include <wx/msgdlg.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kSource = "Source\\Operations\\ruvoOpExporterVTK";

void LogFailure(const std::string& message)
{
  ruvoLogError(kSource, 150, (message + "\n").c_str());
}

// Removes a file left at `path` by an earlier run, so that it cannot be
// taken for the result of this one.
void RemoveStale(const std::string& path)
{
  // A missing file makes unlink fail, so nothing is logged when there was no earlier result.
  if (!path.empty() && ::unlink(path.c_str()) == 0) {
    ruvoLogMessage("Removed the earlier file %s", path.c_str());
  }
}

} // namespace

ruvoOpExporterVTK::ruvoOpExporterVTK(const char* label)
  : ruvoOp(label)
{
  m_OpType = OPTYPE_EXPORTER;
  m_Canundo = true;
}

ruvoOpExporterVTK::~ruvoOpExporterVTK() = default;

ruvoOp* ruvoOpExporterVTK::Copy()
{
  ruvoOpExporterVTK* copy = new ruvoOpExporterVTK(m_Label.GetCStr());
  copy->m_File = m_File;
  return copy;
}

const char** ruvoOpExporterVTK::GetIcon()
{
  return ruvoVTKFileIcon();
}

// Refuses a null node, the root and groups; other nodes pass here even if they turn out to have no
// data, which Write then reports.
bool ruvoOpExporterVTK::Accept(ruvoVME* node)
{
  return node != nullptr && !node->IsA(typeid(ruvoVMERoot)) && !node->IsA("ruvoVMEGroup");
}

void ruvoOpExporterVTK::OpRun()
{
  m_FileDir = ruvoGetLastUserFolder();
  m_File = m_FileDir;
  // Proposes a target named after the input: folder "/data" and a VME named "femur" give
  // "/data/femur.vtk".
  m_File << "/" << (m_Input != nullptr ? m_Input->GetName() : "") << ".vtk";

  vtkDataSet* data = nullptr;
  if (m_Input != nullptr && m_Input->GetOutput() != nullptr) {
    // The output is brought up to date first, because the type of its data decides below which
    // options are shown.
    m_Input->GetOutput()->Update();
    data = m_Input->GetOutput()->GetVTKData();
  }

  m_Gui = new ruvoGUI(this);
  m_Gui->FileSave(
    ID_CHOOSE_FILENAME, ruvoImporterTranslate("VTK file"), &m_File, "vtk Data (*.vtk)|*.vtk");
  m_Gui->Bool(ID_VTK_BINARY_FILE, "Binary File type", &m_Binary, false);
  m_Gui->Bool(ID_ABS_MATRIX, "Apply Absolute matrix", &m_ABSMatrixFlag, false);
  const bool poseApplies =
    m_Input != nullptr && (m_Input->IsA("ruvoVMESurface") || m_Input->IsA("ruvoVMEPointSet") ||
                           m_Input->IsA("ruvoVMEGroup") || m_Input->IsA("ruvoVMEMesh") ||
                           m_Input->IsA("ruvoVMEPolyline"));
  m_Gui->Enable(ID_ABS_MATRIX, poseApplies);
  // Write casts only image data, so the option appears only for it. A null data pointer fails this
  // test too.
  if (vtkImageData::SafeDownCast(data) != nullptr) {
    m_Gui->Divider(2);
    m_Gui->Bool(ID_FORCE_UNSIGNED_SHORT,
                "Force unsigned short scalar output",
                &m_ForceUnsignedShortScalarOutputForStructuredPoints,
                false);
  }
  m_Gui->Label("");
  m_Gui->Divider(1);
  m_Gui->OkCancel();
  m_Gui->Label("");
  // Id 4 is the event that starts the write in OnEvent, so its control stays disabled while there
  // is no target path.
  m_Gui->Enable(4, !m_File.IsEmpty());
  ShowGui();
}

// Handles the dialog's events: 4 writes and stops the operation with the outcome, 16 cancels
// without writing. Ids not handled here go on to the listener, and events that are not a ruvoEvent
// are dropped.
void ruvoOpExporterVTK::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (e == nullptr) {
    return;
  }
  switch (e->GetId()) {
    case 4:
      // The user's file at the target stays when the export fails.
      OpStop(Write(false) == 0 ? OP_RUN_OK : OP_RUN_CANCEL);
      break;
    case 16:
      OpStop(OP_RUN_CANCEL);
      break;
    case ID_CHOOSE_FILENAME:
      if (m_Gui != nullptr) {
        m_Gui->Enable(4, !m_File.IsEmpty());
      }
      break;
    case ID_ABS_MATRIX:
      break;
    default:
      SendToListener(e);
      break;
  }
}

int ruvoOpExporterVTK::Export()
{
  return Write(true);
}

// Returns 0 on success and 1 on failure. m_WriteError is cleared at the start and filled only when
// creating, writing or replacing the file fails; missing or empty input leaves it empty.
int ruvoOpExporterVTK::Write(bool removeStale)
{
  const std::string target = m_File.GetCStr();
  m_WriteError.clear();
  // Common exit for failures. An empty message means the caller has already told the user, so only
  // the stale file is dealt with.
  const auto fail = [&](const std::string& message) {
    if (!message.empty()) {
      LogFailure(message);
    }
    if (removeStale) {
      RemoveStale(target);
    }
    return 1;
  };
  if (m_Input == nullptr || m_Input->GetOutput() == nullptr) {
    return fail("No data object to export to " + target);
  }
  ruvoVMEOutput* output = m_Input->GetOutput();
  output->Update();

  if (m_Input->IsA("ruvoVMELandmarkCloud")) {
    ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::SafeDownCast(m_Input);
    if (cloud != nullptr && cloud->GetNumberOfLandmarks() < 1) {
      if (!m_TestMode && ruvoCanShowDialogs()) {
        ruvoGUIBusyInfo::HideAll();
        wxMessageBox(ruvoImporterTranslate("Data not present!"),
                     ruvoImporterTranslate("Warning"),
                     wxOK | wxICON_WARNING,
                     nullptr);
        ruvoGUIBusyInfo::ShowAll();
      } else {
        ruvoLogWarning(kSource, 118, "Data not present!\n");
      }
      return fail("");
    }
  }

  ruvoProgressBarHelper progress(m_Listener);
  progress.SetTextMode(m_TestMode);
  progress.InitProgressBar("", true);

  vtkDataSet* inputData = output->GetVTKData();
  if (inputData == nullptr) {
    return fail("The data object has no data to write to " + target);
  }
  // Holds a reference of its own, so that a result assigned below outlives the local cast or
  // transform filter that made it.
  vtkSmartPointer<vtkDataSet> data = inputData;

  if (m_ForceUnsignedShortScalarOutputForStructuredPoints != 0) {
    auto cast = vtkSmartPointer<vtkImageCast>::New();
    if (vtkImageData* image = vtkImageData::SafeDownCast(inputData)) {
      cast->SetInputData(image);
      cast->SetOutputScalarType(VTK_UNSIGNED_SHORT);
      cast->Update();
      data = cast->GetOutput();
    }
  }

  if (m_ABSMatrixFlag != 0) {
    auto transform = vtkSmartPointer<vtkTransform>::New();
    ruvoMatrix* pose = output->GetAbsMatrix();
    // Without a pose the transform stays the identity, and the points keep their coordinates.
    if (pose != nullptr) {
      transform->SetMatrix(pose->GetElements());
    }
    // One filter for every data set: point sets keep their type, images
    // and rectilinear grids come out as structured grids.
    auto filter = vtkSmartPointer<vtkTransformFilter>::New();
    filter->SetInputData(inputData);
    filter->SetTransform(transform);
    filter->Update();
    data = vtkDataSet::SafeDownCast(filter->GetOutputDataObject(0));
    if (data == nullptr) {
      return fail("The data could not be moved by the absolute pose for " + target);
    }
  }

  // A private temporary file beside the target, renamed over it once the
  // writer has finished without error.
  std::vector<char> temp(target.begin(), target.end());
  const char suffix[] = ".tmpXXXXXX";
  // sizeof counts the terminating zero, so 11 bytes are added: an 11-character target such as
  // "/data/a.vtk" gives a 22-byte buffer holding a 21-character string. The buffer must be
  // writable, since the final name is read back from it after MakeFile.
  temp.insert(temp.end(), suffix, suffix + sizeof suffix);
  const int fd = target.empty() ? -1 : ruvoTemporaryPaths::MakeFile(temp.data(), 0666);
  if (fd < 0) {
    // The text is taken at once, because the logging and unlinking inside fail may change errno.
    const std::string reason = std::strerror(errno);
    m_WriteError = "Cannot write " + target + ": " + reason;
    return fail("Cannot create a file beside " + target + ": " + reason);
  }
  ::close(fd);
  const std::string tempPath(temp.data());

  progress.UpdateProgressBar(50);
  // An unstructured grid is written on the worker threads, the same bytes
  // as VTK's writer gives; what that writer does not cover goes to VTK's.
  bool written = false;
  int writeErrno = 0;
  vtkUnstructuredGrid* grid = vtkUnstructuredGrid::SafeDownCast(data);
  // The cast gives null for other kinds of data, which then take the VTK writer below.
  if (grid != nullptr && ruvoVTKLegacyMeshWriter::Covers(grid)) {
    // Cleared so that an error left by earlier calls is not reported as the cause of this one,
    // then saved right after the write, before stat and remove can overwrite it.
    errno = 0;
    written = ruvoVTKLegacyMeshWriter::Write(grid, m_Binary != 0, tempPath.c_str());
    writeErrno = errno;
  } else {
    auto writer = vtkSmartPointer<vtkDataSetWriter>::New();
    writer->SetInputData(data);
    writer->SetFileName(tempPath.c_str());
    if (m_Binary != 0) {
      writer->SetFileTypeToBinary();
    } else {
      writer->SetFileTypeToASCII();
    }
    errno = 0;
    // Both the return value and the error code must report success before the file counts as
    // written.
    written = writer->Write() == 1 && writer->GetErrorCode() == vtkErrorCode::NoError;
    writeErrno = errno;
  }
  struct stat info;
  // An empty or missing file counts as a failure even if the writer reported success, so it never
  // replaces the target.
  const bool hasContent = ::stat(tempPath.c_str(), &info) == 0 && info.st_size > 0;
  if (!written || !hasContent) {
    // The target has not been touched yet, so dropping the temporary file and its registration is
    // all the cleanup needed here.
    std::remove(tempPath.c_str());
    ruvoTemporaryPaths::Unregister(tempPath);
    m_WriteError = "Cannot write " + target;
    if (writeErrno != 0) {
      m_WriteError += std::string(": ") + std::strerror(writeErrno);
    }
    return fail("Cannot write the VTK file " + target);
  }
  // The target changes only at this step. If it fails, the reason is saved before remove can
  // change errno, and the temporary file is discarded.
  if (ruvoTemporaryPaths::RenameIntoPlace(tempPath, target) != 0) {
    const std::string reason = std::strerror(errno);
    std::remove(tempPath.c_str());
    ruvoTemporaryPaths::Unregister(tempPath);
    m_WriteError = "Cannot replace " + target + ": " + reason;
    return fail("Cannot put the VTK file in place at " + target + ": " + reason);
  }
  return 0;
}
