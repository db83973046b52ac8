/*
 * Exposes a scalar node's value at its current time as a number, a text and a small poly data.
 * GetScalarData supplies the value to the other two: Update prints it for the panel, while
 * GetVTKData rebuilds the poly data on each call, so neither depends on the other having run.
 */
#include "ruvoVMEOutputScalar.h"

#include "ruvoGUI.h"
#include "ruvoScalarVector.h"
#include "ruvoVMEScalar.h"

#include <wx/intl.h>

#include <vtkCellArray.h>
#include <vtkDoubleArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <cstdio>

ruvoVMEOutputScalar::ruvoVMEOutputScalar()
  : m_Representation(vtkSmartPointer<vtkPolyData>::New())
{
}

ruvoVMEOutputScalar::~ruvoVMEOutputScalar() = default;

double ruvoVMEOutputScalar::GetScalarData()
{
  ruvoVMEScalar* node = ruvoVMEScalar::SafeDownCast(m_VME);
  if (node == nullptr || node->GetScalarVector() == nullptr) {
    return -1e299;
  }
  return node->GetScalarVector()->GetScalar(node->GetTimeStamp());
}

vtkDataSet* ruvoVMEOutputScalar::GetVTKData()
{
  UpdateVTKRepresentation();
  return m_Representation;
}

void ruvoVMEOutputScalar::Update()
{
  char text[64];
  // Sixteen significant digits; a node without a scalar vector prints as "-1e+299".
  std::snprintf(text, sizeof(text), "%.16g", GetScalarData());
  m_Value = text;
  if (m_Gui != nullptr) {
    m_Gui->Update();
  }
}

ruvoGUI* ruvoVMEOutputScalar::CreateGui()
{
  ruvoGUI* gui = ruvoVMEOutput::CreateGui();
  if (m_VME != nullptr) {
    Update();
  }
  gui->Label(ruvoString(wxGetTranslation("Data:")), &m_Value);
  gui->Divider(0);
  return gui;
}

void ruvoVMEOutputScalar::UpdateVTKRepresentation()
{
  vtkNew<vtkPoints> points;
  points->InsertNextPoint(0.0, 0.0, 0.0);
  vtkNew<vtkCellArray> lines;
  // A line cell that uses the single point twice, so the poly data has a cell although there is
  // only one position.
  const vtkIdType ids[2] = { 0, 0 };
  lines->InsertNextCell(2, ids);
  vtkNew<vtkDoubleArray> scalars;
  scalars->SetNumberOfComponents(1);
  scalars->InsertNextValue(GetScalarData());
  m_Representation->SetPoints(points);
  m_Representation->SetLines(lines);
  m_Representation->GetPointData()->SetScalars(scalars);
  m_Representation->Modified();
}
