/*
 * Turns the operation's input node into separate node, element and material text files. The
 * interactive path asks for one file name, derives the three output names from it and calls Write,
 * while a caller that has already set the names can call Write directly. Write updates the input,
 * hands its grid, pose and the card data of the base class to a local exporter, and runs that
 * exporter only if no earlier step has failed. The outcome is kept both as the return value and in
 * m_WriteError.
 */
#include "ruvoOpExporterMesh.h"

#include "ruvoGUIBusyInfo.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoUtilities.h"
#include "ruvoVME.h"
#include "ruvoVMEMeshAnsysTextExporter.h"
#include "ruvoVMEOutputMesh.h"

#include <vtkMatrix4x4.h>
#include <vtkUnstructuredGrid.h>

#include <wx/intl.h>
#include <wx/string.h>

#include <string>

namespace {

const char* const kSource = "Source\\Operations\\ruvoOpExporterMesh";

std::string Translated(const char* text)
{
  return wxGetTranslation(wxString::FromUTF8(text)).utf8_string();
}

} // namespace

ruvoOpExporterMesh::ruvoOpExporterMesh(const char* label)
  : ruvoOpExporterFEMCommon(label)
{
}

ruvoOpExporterMesh::~ruvoOpExporterMesh() = default;

ruvoOp* ruvoOpExporterMesh::Copy()
{
  return new ruvoOpExporterMesh(m_Label.GetCStr());
}

void ruvoOpExporterMesh::OpRun()
{
  CreateGui();
}

bool ruvoOpExporterMesh::Accept(ruvoVME* node)
{
  // Tests the node's output, not the node's own class. An accepted node may still have no grid, so
  // Write checks for that again.
  return node != nullptr && ruvoVMEOutputMesh::SafeDownCast(node->GetOutput()) != nullptr;
}

void ruvoOpExporterMesh::MakeFileNames(const char* chosen,
                                       ruvoString& nodes,
                                       ruvoString& elements,
                                       ruvoString& materials)
{
  const std::string path = chosen != nullptr ? chosen : "";
  // Only the last dot splits the path: "leg.v2.txt" gives "leg.v2_NODES.txt". Without a dot the
  // whole path counts as the extension, so "leg" gives "_NODES.leg".
  const std::size_t dot = path.rfind('.');
  const std::string base = dot == std::string::npos ? std::string() : path.substr(0, dot);
  const std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
  nodes = base + "_NODES." + extension;
  elements = base + "_ELEMENTS." + extension;
  materials = base + "_MATERIALS." + extension;
}

void ruvoOpExporterMesh::ChooseFileAndWrite()
{
  m_DefaultFileName = std::string(m_Input != nullptr ? m_Input->GetName() : "") + ".txt";
  // The dialog adds "All Files (*.*)" itself.
  const std::string path = ruvoGetSaveFile(
    m_DefaultFileName.c_str(), "lis files (*.txt)|*.txt", "Save File", nullptr, true);
  // An empty path ends here, before any member name is replaced, so the names of an earlier choice
  // stay as they were.
  if (path.empty()) {
    return;
  }
  m_ChosenFile = path;
  MakeFileNames(path.c_str(), m_FileNodes, m_FileElements, m_FileMaterials);
  Write();
}

int ruvoOpExporterMesh::Write()
{
  ruvoGUIBusyInfo busy(Translated("Writing file ...").c_str(), m_TestMode ? 1 : 0);

  ruvoVMEOutputMesh* output =
    m_Input != nullptr ? ruvoVMEOutputMesh::SafeDownCast(m_Input->GetOutput()) : nullptr;
  vtkUnstructuredGrid* grid = nullptr;
  if (output != nullptr) {
    // Node and output are brought up to date before the grid pointer is taken, so the pointer is
    // not one from before the update.
    m_Input->Update();
    output->Update();
    grid = output->GetUnstructuredGridData();
  }
  m_WriteError.clear();
  int result = 0;
  if (grid == nullptr) {
    ruvoLogError(kSource, 95, "The input is not a finite-element mesh with data");
    result = 1;
  }

  ruvoVMEMeshAnsysTextExporter exporter;
  if (result == 0) {
    exporter.SetInput(grid);
    exporter.SetNodesFileName(m_FileNodes.GetCStr());
    exporter.SetElementsFileName(m_FileElements.GetCStr());
    exporter.SetApplyMatrix(m_AbsoluteMatrix);
    // The pose is passed only when the flag is exactly 1; otherwise the exporter gets a null
    // matrix.
    ruvoMatrix* pose = m_AbsoluteMatrix == 1 ? output->GetAbsMatrix() : nullptr;
    exporter.SetMatrix(pose != nullptr ? pose->GetVTKMatrix() : nullptr);
    // The refusal check builds the cards, and the two getters below then reuse that one build. On
    // refusal the setters still run, but the exporter's Write is skipped and the refusal text
    // stays in m_WriteError.
    if (HasMaterialData()) {
      // A card with an undefined or impossible property is never written.
      result = RefuseUnwritableCards(m_FileNodes.GetCStr());
      exporter.SetNoMaterials(0);
      exporter.SetMaterialsFileName(m_FileMaterials.GetCStr());
      exporter.SetMaterialsFieldData(GetMaterialsFieldData());
      exporter.SetMaterialIndices(GetMaterialsIndices());
    } else {
      exporter.SetNoMaterials(1);
      exporter.SetMaterialsFileName(nullptr);
    }
  }
  if (result == 0) {
    result = exporter.Write();
    // A materials file that could not be written fails the write too.
    m_WriteError = exporter.GetWriteError();
    result = m_WriteError.empty() ? result : 1;
  }
  if (result == 1 && !m_TestMode) {
    ruvoShowInformation(
      "%s", Translated("Error writing output files! See log window for details...").c_str());
  }
  return result;
}
