/*
 * Keeps line-only poly data over time and ties a material to the output that shows it. The
 * vtkDataObject overload of SetData updates the data and counts its cells before the generic
 * store; the vtkPolyData overload goes straight to that store. Material and output may come in
 * either order: GetOutput gives a new output the material found among the attributes, and
 * InternalInitialize gives a new material to an output that already exists.
 */
#include "ruvoVMEPolyline.h"

#include "qxaMaterial.h"
#include "ruvoUpdateVTKData.h"
#include "ruvoVMEOutputPolyline.h"

#include <vtkCellArray.h>
#include <vtkPolyData.h>

namespace {

vtkIdType CellCount(vtkCellArray* cells)
{
  return cells != nullptr ? cells->GetNumberOfCells() : 0;
}

static const char* const kIcon[] = { "15 15 2 1",       "  c None",        "o c #C03020",
                                     "               ", "               ", "             o ",
                                     "    o       oo ", "    oo     oo  ", "   o o     o   ",
                                     "   o oo   oo   ", "   o  o   o    ", "  o    o oo    ",
                                     "  o    ooo     ", "  o     o      ", " o             ",
                                     " o             ", "               ", "               " };

} // namespace

ruvoVMEPolyline::ruvoVMEPolyline() = default;

ruvoVMEPolyline::~ruvoVMEPolyline() = default;

const char* const* ruvoVMEPolyline::GetIcon()
{
  return kIcon;
}

ruvoVMEOutput* ruvoVMEPolyline::GetOutput()
{
  if (m_Output == nullptr) {
    // A material made before the output (at initialization) is shown too.
    ruvoVMEOutputPolyline* output = ruvoVMEOutputPolyline::New();
    output->SetMaterial(qxaMaterial::SafeDownCast(GetAttribute("MaterialAttributes")));
    SetOutput(output);
  }
  return m_Output;
}

ruvoString ruvoVMEPolyline::GetVisualPipe()
{
  return ruvoString("ruvoPipePolyline");
}

int ruvoVMEPolyline::SetData(vtkDataObject* data, double t, int mode)
{
  vtkPolyData* polydata = vtkPolyData::SafeDownCast(data);
  if (polydata == nullptr) {
    return 1;
  }
  // The update must precede the counts, since data fed by a pipeline may hold no cells until it
  // has run.
  ruvoUpdateVTKData(polydata);
  // Lines and bare points only.
  if (CellCount(polydata->GetPolys()) != 0 || CellCount(polydata->GetStrips()) != 0 ||
      CellCount(polydata->GetVerts()) != 0) {
    return 1;
  }
  return ruvoVMEGeneric::SetData(data, t, mode);
}

int ruvoVMEPolyline::SetData(vtkPolyData* data, double t, int mode)
{
  return ruvoVMEGeneric::SetData(data, t, mode);
}

int ruvoVMEPolyline::InternalInitialize()
{
  if (Superclass::InternalInitialize() != 0) {
    return 1;
  }
  // A material that is already there is kept, and a second initialization makes no new one.
  if (GetAttribute("MaterialAttributes") != nullptr) {
    return 0;
  }
  qxaMaterial* material = qxaMaterial::New();
  SetAttribute("MaterialAttributes", material);
  // m_Output is read directly, because GetOutput would create the output here; one made later
  // fetches the material itself.
  if (ruvoVMEOutputPolyline* output = ruvoVMEOutputPolyline::SafeDownCast(m_Output)) {
    output->SetMaterial(material);
  }
  return 0;
}
