/*
 * Sets up a surface node that starts out hidden and has an output and visual pipe of its own. Its
 * SetData narrows the data to poly data and leaves the surface test and the store to
 * ruvoVMESurface.
 */
#include "ruvoVMESurfaceEditor.h"

#include "qxaMaterial.h"
#include "ruvoTagArray.h"
#include "ruvoUpdateVTKData.h"
#include "ruvoVMEOutputSurfaceEditor.h"

#include <vtkPolyData.h>

ruvoVMESurfaceEditor::ruvoVMESurfaceEditor()
  : m_VisualPipeName("ruvoPipeSurfaceEditor")
{
  GetTagArray()->SetTag("VISIBLE_IN_THE_TREE", 0.0);
  SetVisibleToTraverse(false);
}

ruvoVMEOutput* ruvoVMESurfaceEditor::GetOutput()
{
  if (m_Output == nullptr) {
    ruvoVMEOutputSurfaceEditor* output = ruvoVMEOutputSurfaceEditor::New();
    // A material made before the output (at initialization) is shown too.
    output->SetMaterial(qxaMaterial::SafeDownCast(GetAttribute("MaterialAttributes")));
    SetOutput(output);
  }
  return m_Output;
}

ruvoString ruvoVMESurfaceEditor::GetVisualPipe()
{
  return m_VisualPipeName;
}

int ruvoVMESurfaceEditor::SetData(vtkDataObject* data, double t, int mode)
{
  vtkPolyData* polydata = vtkPolyData::SafeDownCast(data);
  if (polydata != nullptr) {
    ruvoUpdateVTKData(polydata);
  }
  // The static type picks the poly-data overload, which also updates the output; a failed cast
  // arrives there as null and is refused.
  return ruvoVMESurface::SetData(polydata, t, mode);
}
