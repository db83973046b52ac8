/*
 * Gives typed access to a volume's data set and keeps its figures as texts for the panel. Update
 * writes class name, bounds, dimensions and scalar range into member strings, then refreshes the
 * panel if there is one. CreateGui fills those strings first and hands their addresses to the
 * labels.
 */
#include "ruvoVMEOutputVolume.h"

#include "qxaVolumeMaterial.h"
#include "ruvoDataPipe.h"
#include "ruvoGUI.h"
#include "ruvoVME.h"

#include <wx/intl.h>

#include <vtkDataSet.h>
#include <vtkImageData.h>
#include <vtkRectilinearGrid.h>
#include <vtkUnstructuredGrid.h>

namespace {
ruvoString Tr(const char* text)
{
  return ruvoString(wxGetTranslation(wxString::FromUTF8(text)));
}

// IsA follows the VTK class hierarchy, so a data set of a class derived from the one named passes
// too. Null data gives null.
template<class T>
T* DataAs(vtkDataSet* data, const char* className)
{
  if (data == nullptr || !data->IsA(className)) {
    return nullptr;
  }
  return T::SafeDownCast(data);
}
} // namespace

vtkImageData* ruvoVMEOutputVolume::GetStructuredData()
{
  return DataAs<vtkImageData>(GetVTKData(), "vtkImageData");
}

vtkRectilinearGrid* ruvoVMEOutputVolume::GetRectilinearData()
{
  return DataAs<vtkRectilinearGrid>(GetVTKData(), "vtkRectilinearGrid");
}

vtkUnstructuredGrid* ruvoVMEOutputVolume::GetUnstructuredData()
{
  return DataAs<vtkUnstructuredGrid>(GetVTKData(), "vtkUnstructuredGrid");
}

// The attribute is looked up at each call, so a replaced attribute is picked up without another
// SetMaterial.
qxaVolumeMaterial* ruvoVMEOutputVolume::GetMaterial()
{
  if (m_Material != nullptr) {
    return m_Material;
  }
  if (m_VME == nullptr) {
    return nullptr;
  }
  return qxaVolumeMaterial::SafeDownCast(m_VME->GetAttribute("VolumeMaterialAttributes"));
}

void ruvoVMEOutputVolume::Update()
{
  ruvoVMEOutput::Update();
  if (vtkDataSet* data = GetVTKData()) {
    m_VtkDataType = data->GetClassName();
    FormatBounds(m_VolumeBounds[0], m_VolumeBounds[1], m_VolumeBounds[2]);
    // The zeros stay for data without a regular grid: an unstructured grid is shown as "[0, 0,
    // 0]".
    int dims[3] = { 0, 0, 0 };
    if (vtkImageData* image = vtkImageData::SafeDownCast(data)) {
      image->GetDimensions(dims);
    } else if (vtkRectilinearGrid* grid = vtkRectilinearGrid::SafeDownCast(data)) {
      grid->GetDimensions(dims);
    }
    m_VolumeDims.Printf("[%d, %d, %d]", dims[0], dims[1], dims[2]);
    // The data set cannot update itself: its pipe does.
    m_VME->GetDataPipe()->Update();
    double range[2];
    data->GetScalarRange(range);
    // Each number is padded to six characters, so 1.5 is written as "  1.50".
    m_ScalarRangeString.Printf("min: %6.2f max: %6.2f", range[0], range[1]);
  }
  if (m_Gui) {
    m_Gui->Update();
  }
}

ruvoGUI* ruvoVMEOutputVolume::CreateGui()
{
  if (NodeHasData()) {
    Update();
  }
  // The dashes remain only when the node gives no data set.
  m_VtkDataType = "--";
  if (vtkDataSet* data = GetVTKData()) {
    m_VtkDataType = data->GetClassName();
  }
  ruvoGUI* gui = ruvoVMEOutput::CreateGui();
  gui->Label(Tr("Vtk type:"), &m_VtkDataType, true, false, false, 0.35);
  gui->Label(Tr("Bounds:"), true);
  gui->Label(&m_VolumeBounds[0]);
  gui->Label(&m_VolumeBounds[1]);
  gui->Label(&m_VolumeBounds[2]);
  gui->Label(Tr("Dims:"), true);
  gui->Label(&m_VolumeDims);
  gui->Label(Tr("Scalar range:"), true);
  gui->Label(&m_ScalarRangeString);
  gui->Divider(0);
  return gui;
}
