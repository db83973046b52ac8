/*
 * Keeps the cell and point counts of a node's unstructured grid as texts, reading them on each
 * Update after the base update has run.
 */
#include "ruvoVMEOutputMesh.h"

#include "ruvoGUI.h"

#include <vtkDataSet.h>
#include <vtkUnstructuredGrid.h>

ruvoVMEOutputMesh::ruvoVMEOutputMesh()
  : m_NumCells("0")
  , m_NumPoints("0")
{
}

vtkUnstructuredGrid* ruvoVMEOutputMesh::GetUnstructuredGridData()
{
  vtkDataSet* data = GetVTKData();
  if (data == nullptr || !data->IsA("vtkUnstructuredGrid")) {
    return nullptr;
  }
  return vtkUnstructuredGrid::SafeDownCast(data);
}

void ruvoVMEOutputMesh::Update()
{
  ruvoVMEOutput::Update();
  if (vtkUnstructuredGrid* grid = GetUnstructuredGridData()) {
    m_NumCells = static_cast<double>(grid->GetNumberOfCells());
    m_NumPoints = static_cast<double>(grid->GetNumberOfPoints());
  } else {
    // Data of another class, or none, resets both texts, so counts of an earlier grid do not
    // linger.
    m_NumCells = "0";
    m_NumPoints = "0";
  }
  if (m_Gui) {
    m_Gui->Update();
  }
}

ruvoGUI* ruvoVMEOutputMesh::CreateGui()
{
  ruvoGUI* gui = ruvoVMEOutput::CreateGui();
  gui->Divider(0);
  return gui;
}
