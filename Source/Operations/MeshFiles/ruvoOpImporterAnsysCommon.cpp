/*
 * Drives an Ansys import from the chosen file to meshes in the tree. OnEvent and OpRun lead to
 * Import, which runs ImportParts and then shows the failures it counted. ImportParts makes the
 * cache folder, lets the subclass fill m_Model and the nodes cache through ParseAnsysFile, and has
 * the writer turn each part into files that a fresh reader loads. The cache names must be set
 * before parsing, and the cache must last until the final part is read.
 */
#include "ruvoOpImporterAnsysCommon.h"

#include "ruvoAnsysPartWriter.h"
#include "ruvoEvent.h"
#include "ruvoGUIBusyInfo.h"
#include "ruvoIds.h"
#include "ruvoImporterSupport.h"
#include "ruvoLog.h"
#include "ruvoMeshReaderCache.h"
#include "ruvoTagArray.h"
#include "ruvoTextMode.h"
#include "ruvoUtilities.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEMeshAnsysTextImporter.h"
#include "ruvoVMEOutput.h"

#include <vtkDataSet.h>
#include <vtkUnstructuredGrid.h>

#include <wx/msgdlg.h>

#include <cstdio>
#include <sys/stat.h>

namespace {
const char* const kSource = ruvoAnsysModel::LogSource;
} // namespace

ruvoOpImporterAnsysCommon::ruvoOpImporterAnsysCommon(const char* label)
  : ruvoOp(label)
{
  Init();
  m_OpType = OPTYPE_IMPORTER;
  m_Canundo = true;
}

ruvoOpImporterAnsysCommon::~ruvoOpImporterAnsysCommon() = default;

void ruvoOpImporterAnsysCommon::SetFileName(const char* name)
{
  m_FileName = name ? name : "";
}

const int* ruvoOpImporterAnsysCommon::GetElementNodes(int index) const
{
  // An index outside the last parse's elements gives null, so callers can probe without checking
  // the count first.
  if (index < 0 || index >= static_cast<int>(m_Model.Elements.size())) {
    return nullptr;
  }
  return m_Model.NodesOf(m_Model.Elements[static_cast<size_t>(index)]);
}

void ruvoOpImporterAnsysCommon::OnEvent(ruvoEventBase* event)
{
  if (!event) {
    return;
  }
  switch (event->GetId()) {
    case 4: // OK button
      Import();
      OpStop(OP_RUN_OK);
      break;
    case 16: // Cancel button
      OpStop(OP_RUN_CANCEL);
      break;
    default:
      SendToListener(event);
      break;
  }
}

void ruvoOpImporterAnsysCommon::OpRun()
{
  const ruvoString wildcard = GetWildcard();
  // The earlier name goes first, so a cancelled dialog or a path that stat cannot find leaves no
  // file name behind.
  m_FileName.clear();
  // Text mode opens no dialog: nothing is chosen.
  const std::string chosen =
    m_TestMode ? std::string() : ruvoGetOpenFile("", wildcard.GetCStr(), "Open File", nullptr);
  int result = OP_RUN_CANCEL;
  struct stat info;
  if (!chosen.empty() && ::stat(chosen.c_str(), &info) == 0) {
    m_FileName = chosen;
    Import();
    // Import's return value does not reach the event: OP_RUN_OK says that an existing file was
    // chosen, even when parsing it failed.
    result = OP_RUN_OK;
  }
  ruvoEvent e(this, result);
  SendToListener(&e);
}

int ruvoOpImporterAnsysCommon::Import()
{
  int failures = 0;
  const int result = ImportParts(failures);
  ShowFailures(failures);
  return result;
}

void ruvoOpImporterAnsysCommon::ShowFailures(int failures)
{
  if (failures == 0) {
    return;
  }
  if (m_TestMode) {
    for (int i = 0; i < failures; ++i) {
      std::printf("Error parsing input files!\n");
    }
    std::fflush(stdout);
  } else if (ruvoCanShowDialogs()) {
    ruvoGUIBusyInfo::HideAll();
    wxMessageBox(wxGetTranslation("Error parsing input files! See log window for details..."),
                 wxGetTranslation("Error"),
                 wxOK | wxICON_ERROR);
    ruvoGUIBusyInfo::ShowAll();
  } else {
    for (int i = 0; i < failures; ++i) {
      ruvoPrintErrorBlock("Error parsing input files! See log window for details...");
    }
  }
}

int ruvoOpImporterAnsysCommon::BeginParse(const ruvoString& fileName, const char* label)
{
  return ruvoAnsysBlockParser::BeginParse(
    fileName, label, m_TestMode, m_Listener, m_NodesCacheName);
}

int ruvoOpImporterAnsysCommon::ImportParts(int& failures)
{
  if (!m_Input) {
    ruvoLogError(kSource, 180, "No input node to attach the imported meshes to.");
    return 1;
  }
  m_Cache = ruvoMeshReaderCache::CreateIn("AnsysReaderCache", m_CacheDataFolder);
  if (!m_Cache) {
    return 1;
  }
  // Both names must be known before ParseAnsysFile, because BeginParse passes m_NodesCacheName on
  // as the nodes cache to open.
  m_NodesCacheName = m_Cache->GetFilePath("nodes.lis");
  m_MaterialsCacheName = m_Cache->GetFilePath("materials.lis");

  ResetParse();
  ruvoAnsysPartWriter writer(m_Model, *m_Cache, m_FileName);
  // The order counts, and the first failure stops the chain: DropRepeats works on the nodes cache
  // that parsing has filled, and materials are written only after both succeed.
  if (ParseAnsysFile(ruvoString(m_FileName.c_str())) != 0 ||
      writer.DropRepeats(m_NodesCacheName) != 0 ||
      writer.WriteMaterials(m_MaterialsCacheName) != 0) {
    // A file that could not be opened has a message of its own.
    if (m_FileNotOpened) {
      ruvoImporterShowError(FileNotFoundText(), m_TestMode);
    } else {
      ++failures;
    }
    m_Cache.reset();
    return 1;
  }

  {
    ruvoGUIBusyInfo busy(wxGetTranslation("Please wait importing VME Mesh AnsysText..."),
                         m_TestMode ? 1 : 0);
  }

  std::vector<PartRecord>& parts = m_Model.Parts;
  // WritePart finds a part by its index in the model, so a file without components needs this
  // entry to give a mesh. For "model.cdb" the list becomes one part, "model", that takes all
  // elements.
  if (parts.empty()) {
    PartRecord whole;
    whole.Name = ruvoAnsysModel::FileBaseName(m_FileName);
    whole.AllElements = true;
    parts.push_back(whole);
  }
  writer.Prepare();

  int result = 0;
  int attached = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    ruvoVMEMeshAnsysTextImporter reader;
    reader.SetDroppedMidsideNodes(true);
    reader.SetNodesFileName(m_NodesCacheName);
    if (m_Model.Materials.empty()) {
      reader.SetMaterialsMissing(1);
    } else {
      reader.SetMaterialsFileName(m_MaterialsCacheName);
    }
    std::vector<ruvoVMEMeshAnsysTextImporter::ElementsFile> files;
    std::vector<unsigned char> order;
    int partResult = writer.WritePart(static_cast<int>(i), files, order);
    // 2 marks a part that is passed over: it counts neither as failed nor as attached. If two
    // parts both return 2, the loop ends with result 0 and attached 0, and the check after the
    // loop turns that into one failure.
    if (partResult == 2) {
      continue;
    }
    if (partResult == 0) {
      reader.SetElementsFiles(std::move(files), std::move(order));
      partResult = reader.Read();
    }
    if (partResult != 0 || !reader.GetMesh()) {
      // A failed part makes the whole import return 1, but the loop goes on so that later parts
      // are still attached.
      ++failures;
      result = 1;
      continue;
    }
    vtkDataSet* data =
      reader.GetMesh()->GetOutput() ? reader.GetMesh()->GetOutput()->GetVTKData() : nullptr;
    vtkUnstructuredGrid* grid = vtkUnstructuredGrid::SafeDownCast(data);
    if (!grid) {
      ruvoLogError(kSource, 250, ("No mesh was read for part " + parts[i].Name).c_str());
      ++failures;
      result = 1;
      continue;
    }
    ruvoVMEMesh* mesh = ruvoVMEMesh::New();
    // This reference keeps the mesh alive while it is set up. By the time UnRegister gives it up,
    // ReparentTo has placed the mesh under m_Input, which then owns it.
    mesh->Register(this);
    mesh->SetName(parts[i].Name.c_str());
    mesh->SetData(grid, 0.0, ruvoVMEGeneric::VME_DETACH_DATA);
    mesh->GetTagArray()->SetTag("VME_NATURE", "NATURAL", RUVO_STRING_TAG);
    mesh->ReparentTo(m_Input);
    mesh->Update();
    mesh->UnRegister(this);
    ++attached;
  }
  // Tested only when no part failed, since failed parts are already counted.
  if (result == 0 && attached == 0) {
    ruvoLogError(
      kSource, 262, ("File " + m_FileName + ": no part holds a solid element to import").c_str());
    ++failures;
    result = 1;
  }
  m_Cache.reset();
  return result;
}
