/*
 * Holds the working data of a polyline graph editor in a node that its constructor hides. SetData
 * refreshes poly data and then passes any data object to the generic store, whose result it
 * returns, so acceptance is decided there.
 */
#include "ruvoVMEPolylineEditor.h"

#include "ruvoTagArray.h"
#include "ruvoUpdateVTKData.h"
#include "ruvoVMEOutputPolylineEditor.h"

#include <vtkPolyData.h>

ruvoVMEPolylineEditor::ruvoVMEPolylineEditor()
  : m_VisualPipeName("ruvoPipePolylineGraphEditor")
{
  GetTagArray()->SetTag("VISIBLE_IN_THE_TREE", 0.0);
  SetVisibleToTraverse(false);
}

ruvoVMEOutput* ruvoVMEPolylineEditor::GetOutput()
{
  if (m_Output == nullptr) {
    SetOutput(ruvoVMEOutputPolylineEditor::New());
  }
  return m_Output;
}

ruvoString ruvoVMEPolylineEditor::GetVisualPipe()
{
  return m_VisualPipeName;
}

int ruvoVMEPolylineEditor::SetData(vtkDataObject* data, double t, int mode)
{
  if (vtkPolyData* polydata = vtkPolyData::SafeDownCast(data)) {
    ruvoUpdateVTKData(polydata);
  }
  return ruvoVMEGeneric::SetData(data, t, mode);
}
