/*
 * Calls ruvoVMEOutput directly in both methods, so the surface output's triangle count and label
 * are skipped.
 */
#include "ruvoVMEOutputSurfaceEditor.h"

#include "ruvoGUI.h"

void ruvoVMEOutputSurfaceEditor::Update()
{
  ruvoVMEOutput::Update();
  if (m_Gui) {
    m_Gui->Update();
  }
}

ruvoGUI* ruvoVMEOutputSurfaceEditor::CreateGui()
{
  return ruvoVMEOutput::CreateGui();
}
