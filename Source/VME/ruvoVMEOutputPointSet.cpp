#include "ruvoVMEOutputPointSet.h"

#include "ruvoGUI.h"

#include <wx/intl.h>

#include <vtkPolyData.h>

namespace {
ruvoString Tr(const char* text)
{
  return ruvoString(wxGetTranslation(wxString::FromUTF8(text)));
}
} // namespace

ruvoVMEOutputPointSet::ruvoVMEOutputPointSet()
  : m_NumPoints("0")
{
}

vtkPolyData* ruvoVMEOutputPointSet::GetPointSetData()
{
  // Null when the node holds another kind of data set (a stored document
  // may give it one).
  return vtkPolyData::SafeDownCast(GetVTKData());
}

void ruvoVMEOutputPointSet::Update()
{
  ruvoVMEOutput::Update();
  if (vtkPolyData* points = GetPointSetData()) {
    m_NumPoints = static_cast<double>(points->GetNumberOfVerts());
  } else {
    m_NumPoints = "0";
  }
  if (m_Gui) {
    m_Gui->Update();
  }
}

ruvoGUI* ruvoVMEOutputPointSet::CreateGui()
{
  if (GetPointSetData() != nullptr) {
    Update();
  }
  ruvoGUI* gui = ruvoVMEOutput::CreateGui();
  gui->Label(Tr("Points:"), &m_NumPoints, true);
  gui->Divider(0);
  return gui;
}
