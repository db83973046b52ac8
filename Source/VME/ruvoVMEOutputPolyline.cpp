/*
 * Keeps the length and point count of a node's polyline as texts and shows them with the VTK class
 * name. Update refreshes the first two from the data after the base update; the class name is set
 * only when CreateGui builds the panel.
 */
#include "ruvoVMEOutputPolyline.h"

#include "ruvoGUI.h"

#include <wx/intl.h>
#include <wx/utils.h>

#include <vtkDataSet.h>
#include <vtkPolyData.h>

#include <cmath>

namespace {
ruvoString Tr(const char* text)
{
  return ruvoString(wxGetTranslation(wxString::FromUTF8(text)));
}
} // namespace

ruvoVMEOutputPolyline::ruvoVMEOutputPolyline()
  : m_NumPoints("0")
{
}

vtkPolyData* ruvoVMEOutputPolyline::GetPolylineData()
{
  // Null when the node holds another kind of data set (a stored document
  // may give it one).
  return vtkPolyData::SafeDownCast(GetVTKData());
}

double ruvoVMEOutputPolyline::CalculateLength(vtkDataSet* data) const
{
  // Points are joined in storage order and the line cells are ignored: (0,0,0), (3,4,0), (3,4,2)
  // give 5 + 2 = 7, shown as "7.00". No point or a single one gives 0.
  double length = 0.0;
  double previous[3];
  const vtkIdType count = data->GetNumberOfPoints();
  for (vtkIdType i = 0; i < count; ++i) {
    double point[3];
    data->GetPoint(i, point);
    // The first point has no predecessor, and previous is still unset then.
    if (i > 0) {
      const double dx = point[0] - previous[0];
      const double dy = point[1] - previous[1];
      const double dz = point[2] - previous[2];
      length += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    previous[0] = point[0];
    previous[1] = point[1];
    previous[2] = point[2];
  }
  return length;
}

void ruvoVMEOutputPolyline::Update()
{
  ruvoVMEOutput::Update();
  if (vtkDataSet* data = GetVTKData()) {
    m_Length.Printf("%.2f", CalculateLength(data));
    m_NumPoints = static_cast<double>(data->GetNumberOfPoints());
  }
  if (m_Gui) {
    m_Gui->Update();
  }
}

ruvoGUI* ruvoVMEOutputPolyline::CreateGui()
{
  wxBusyCursor wait;
  if (NodeHasData()) {
    Update();
  }
  // Placeholder that stays when there is no data set to name.
  m_VtkDataType = "--";
  vtkDataSet* data = GetVTKData();
  if (data != nullptr) {
    m_VtkDataType = data->GetClassName();
  }
  ruvoGUI* gui = ruvoVMEOutput::CreateGui();
  gui->Label(Tr("Vtk type:"), &m_VtkDataType, true, false, false, 0.35);
  gui->Label(Tr("Length:"), &m_Length, true);
  if (data != nullptr) {
    m_NumPoints = static_cast<double>(data->GetNumberOfPoints());
  }
  gui->Label(Tr("Points:"), &m_NumPoints, true);
  return gui;
}
