#include "ruvoVMEOutputPolylineEditor.h"

#include "ruvoGUI.h"

#include <vtkPolyData.h>

vtkPolyData* ruvoVMEOutputPolylineEditor::GetPolylineData()
{
  // Null when the node holds another kind of data set (a stored document
  // may give it one).
  return vtkPolyData::SafeDownCast(GetVTKData());
}

void ruvoVMEOutputPolylineEditor::Update()
{
  ruvoVMEOutput::Update();
  if (m_Gui) {
    m_Gui->Update();
  }
}

ruvoGUI* ruvoVMEOutputPolylineEditor::CreateGui()
{
  return ruvoVMEOutput::CreateGui();
}
