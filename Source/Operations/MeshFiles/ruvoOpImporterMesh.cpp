/*
 * Lets the user pick the text files of a mesh in a panel, reads them and publishes the result as
 * the operation's output. OpRun builds and shows the panel, whose widgets write straight into the
 * file name members and the materials switch. Their events come back through OnEvent, which either
 * refreshes the enabled states or, on OK, runs Import. Import works from those members alone, so
 * it can also run without a panel once the names are set.
 */
#include "ruvoOpImporterMesh.h"

#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoGUIBusyInfo.h"
#include "ruvoImporterSupport.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEMeshAnsysTextImporter.h"
#include "ruvoVMEOutput.h"

#include <vtkUnstructuredGrid.h>

#include <cctype>
#include <string>

#include <wx/intl.h>

namespace {
const char* const kWildcard = "Lis and TXT files (*.lis;*.txt)|*.lis;*.txt|Lis files "
                              "(*.lis)|*.lis|TXT files (*.txt)|*.txt|All Files (*.*)|*.*";

std::string Translated(const char* text)
{
  return wxGetTranslation(wxString::FromUTF8(text)).utf8_string();
}
} // namespace

ruvoOpImporterMesh::ruvoOpImporterMesh(const char* label)
  : ruvoOp(label)
{
  m_OpType = OPTYPE_IMPORTER;
  m_Canundo = true;
}

ruvoOpImporterMesh::~ruvoOpImporterMesh()
{
  // A panel that has been shown has a non-null m_Guih and is not destroyed here.
  if (m_Gui != nullptr && m_Guih == nullptr) {
    // A panel that was never shown is still ours.
    m_Gui->Destroy();
    m_Gui = nullptr;
  }
  if (m_ImportedMesh) {
    // Gives back the reference Import took with Register(this).
    m_ImportedMesh->UnRegister(this);
    m_ImportedMesh = nullptr;
  }
}

ruvoOp* ruvoOpImporterMesh::Copy()
{
  // Only the label carries over; the copy starts with empty file names and the materials switch at
  // its default of 1.
  return new ruvoOpImporterMesh(m_Label.GetCStr());
}

void ruvoOpImporterMesh::OpRun()
{
  CreateGui();
  ShowGui();
}

// Positions are found in an upper-cased copy of the same length, then applied to the original, so
// the result keeps its case. A name without a dot is returned whole, even if it contains "NODES".
ruvoString ruvoOpImporterMesh::MeshNameFromNodesFileName(const char* nodesFileName)
{
  const char* base = ruvoString::BaseName(nodesFileName ? nodesFileName : "");
  const std::string name = base ? base : "";
  std::string upper = name;
  for (char& c : upper) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  const std::string::size_type dot = upper.find('.');
  if (dot == std::string::npos) {
    return ruvoString(name);
  }
  std::string::size_type cut = dot;
  const std::string::size_type nodes = upper.find("NODES");
  // The match must lie before the first dot and leave at least one character: "nodes.txt" matches
  // at 0, is passed over and gives "nodes".
  if (nodes != std::string::npos && nodes > 0 && nodes <= cut) {
    cut = nodes;
  }
  // Takes the underscore off as well: in "model_NODES.lis" the dot is at 11, "NODES" at 6 and
  // "_NODES" at 5, so the name becomes "model".
  const std::string::size_type underscoreNodes = upper.find("_NODES");
  if (underscoreNodes != std::string::npos && underscoreNodes > 0 && underscoreNodes <= cut) {
    cut = underscoreNodes;
  }
  return ruvoString(name.substr(0, cut));
}

int ruvoOpImporterMesh::Import()
{
  ruvoGUIBusyInfo busy(Translated("Loading file: ...").c_str(), m_TestMode ? 1 : 0);

  ruvoVMEMeshAnsysTextImporter reader;
  reader.SetNodesFileName(m_NodesFileName.GetCStr());
  reader.SetElementsFileName(m_ElementsFileName.GetCStr());
  reader.SetCheckRepeatedIds(true);
  if (m_ImportMaterials) {
    reader.SetMaterialsFileName(m_MaterialsFileName.GetCStr());
  } else {
    reader.SetMaterialsMissing(1);
  }

  int result = reader.Read();
  vtkUnstructuredGrid* grid = nullptr;
  if (result == 0 && reader.GetMesh() && reader.GetMesh()->GetOutput()) {
    grid = vtkUnstructuredGrid::SafeDownCast(reader.GetMesh()->GetOutput()->GetVTKData());
  }
  // A read that reports success but yields no unstructured grid counts as a failure.
  if (result == 0 && !grid) {
    result = 1;
  }

  if (result == 1) {
    if (!m_TestMode) {
      ruvoImporterShowErrorBox("Error parsing input files! See log window for details...");
    }
    return 1;
  }

  // The earlier mesh is released only here, after the failure return above, so a failed second
  // import leaves it and the output in place.
  if (m_ImportedMesh) {
    m_ImportedMesh->UnRegister(this);
    m_ImportedMesh = nullptr;
  }
  m_ImportedMesh = ruvoVMEMesh::New();
  m_ImportedMesh->Register(this);
  m_ImportedMesh->SetName(MeshNameFromNodesFileName(m_NodesFileName.GetCStr()).GetCStr());
  m_ImportedMesh->SetData(grid, 0.0, ruvoVMEGeneric::VME_DETACH_DATA);
  m_ImportedMesh->GetTagArray()->SetTag("VME_NATURE", "NATURAL", RUVO_STRING_TAG);
  SetOutput(m_ImportedMesh);
  return 0;
}

void ruvoOpImporterMesh::CreateGui()
{
  // Drops a panel that was built but not shown, so repeated calls do not pile up panels.
  if (m_Gui != nullptr && m_Guih == nullptr) {
    m_Gui->Destroy();
  }
  m_Gui = new ruvoGUI(this);
  m_Gui->Label("");
  m_Gui->Label(ruvoString(Translated("Nodes file:")));
  m_Gui->FileOpen(ID_NODES_FILE, "", &m_NodesFileName, kWildcard);
  m_Gui->Divider(0);
  m_Gui->Label(ruvoString(Translated("Elements file:")));
  m_Gui->FileOpen(ID_ELEMENTS_FILE, "", &m_ElementsFileName, kWildcard);
  m_Gui->Divider(0);
  m_Gui->Bool(
    ID_IMPORT_MATERIALS, ruvoString(Translated("Import Materials")), &m_ImportMaterials, true);
  m_Gui->Label(ruvoString(Translated("Materials file:")));
  m_Gui->FileOpen(ID_MATERIALS_FILE, "", &m_MaterialsFileName, kWildcard);
  m_Gui->Divider(2);
  m_Gui->Label("");
  m_Gui->OkCancel();

  m_Gui->Enable(ID_MATERIALS_FILE, m_ImportMaterials != 0);
  // OK starts disabled whatever names are already set; a later field event enables it through
  // UpdateGuiState.
  m_Gui->Enable(4, false);
  m_Gui->FitGui();
  m_Gui->Update();
}

void ruvoOpImporterMesh::UpdateGuiState()
{
  if (m_Gui == nullptr) {
    return;
  }
  m_Gui->Enable(ID_MATERIALS_FILE, m_ImportMaterials != 0);
  // Checks only that names are present, not that the files exist; that comes out in Import. With
  // the materials switch at 0, an empty materials name does not block OK.
  const bool ok = !m_NodesFileName.IsEmpty() && !m_ElementsFileName.IsEmpty() &&
                  (!m_ImportMaterials || !m_MaterialsFileName.IsEmpty());
  m_Gui->Enable(4, ok);
}

void ruvoOpImporterMesh::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (e != nullptr) {
    switch (e->GetId()) {
      case 4:
        // After a failed import the operation keeps running, so the user can correct the names and
        // press OK again.
        if (Import() == 0) {
          OpStop(OP_RUN_OK);
        }
        return;
      case 16:
        OpStop(OP_RUN_CANCEL);
        return;
      case ID_IMPORT_MATERIALS:
      case ID_NODES_FILE:
      case ID_ELEMENTS_FILE:
      case ID_MATERIALS_FILE:
        UpdateGuiState();
        return;
      default:
        break;
    }
  }
  ruvoOp::OnEvent(event);
}
