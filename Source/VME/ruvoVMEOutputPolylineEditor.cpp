#include "ruvoVMEOutputPolylineEditor.h"

#include "ruvoGUI.h"

#include <vtkPolyData.h>

vtkPolyData* ruvoVMEOutputPolylineEditor::GetPolylineData()
{
  // Handed out unexamined: the editor holds poly data only.
  return static_cast<vtkPolyData*>(GetVTKData());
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
