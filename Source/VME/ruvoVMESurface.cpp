/*
 * Takes poly data into a node over time only when it forms a surface, and supplies that node's
 * output, visual pipe name and material. Both SetData overloads run IsSurfaceData first and then
 * hand the data to the generic store. Output and material are each made on first request, and
 * InternalInitialize asks for both and joins them.
 */
#include "ruvoVMESurface.h"

#include "qxaMaterial.h"
#include "ruvoUpdateVTKData.h"
#include "ruvoVMEOutputSurface.h"

#include <vtkCellArray.h>
#include <vtkPolyData.h>

namespace {

// A missing cell array counts as zero cells, so the surface test needs no null checks of its own.
vtkIdType CellCount(vtkCellArray* cells)
{
  return cells != nullptr ? cells->GetNumberOfCells() : 0;
}

// Points, polygons or strips, and neither vertices nor lines.
bool IsSurfaceData(vtkDataObject* data)
{
  vtkPolyData* polydata = vtkPolyData::SafeDownCast(data);
  if (polydata == nullptr) {
    return false;
  }
  // Runs ahead of the counts, so that they are read from updated data and not from a pipeline
  // output that is still empty.
  ruvoUpdateVTKData(polydata);
  return polydata->GetPoints() != nullptr && CellCount(polydata->GetVerts()) == 0 &&
         CellCount(polydata->GetLines()) == 0 &&
         (CellCount(polydata->GetPolys()) > 0 || CellCount(polydata->GetStrips()) > 0);
}

static const char* const kIcon[] = {
  "15 15 4 1",       "  c None",        "o c #1E3C78",     "+ c #8CB4F0",     ". c #4678C8",
  "               ", "     ooooo     ", "   oo+++++oo   ", "  oo+++++..oo  ", "  o+++++....o  ",
  " o+++++......o ", " o++++.......o ", " o+++........o ", " o++.........o ", " o+..........o ",
  "  o.........o  ", "  oo.......oo  ", "   oo.....oo   ", "     ooooo     ", "               "
};

} // namespace

ruvoVMESurface::ruvoVMESurface() = default;

ruvoVMESurface::~ruvoVMESurface() = default;

const char* const* ruvoVMESurface::GetIcon()
{
  return kIcon;
}

ruvoVMEOutput* ruvoVMESurface::GetOutput()
{
  if (m_Output == nullptr) {
    SetOutput(ruvoVMEOutputSurface::New());
  }
  return m_Output;
}

ruvoString ruvoVMESurface::GetVisualPipe()
{
  return ruvoString("ruvoPipeSurface");
}

int ruvoVMESurface::SetData(vtkDataObject* data, double t, int mode)
{
  if (!IsSurfaceData(data)) {
    return 1;
  }
  return ruvoVMEGeneric::SetData(data, t, mode);
}

int ruvoVMESurface::SetData(vtkPolyData* data, double t, int mode)
{
  if (!IsSurfaceData(data)) {
    return 1;
  }
  const int result = ruvoVMEGeneric::SetData(data, t, mode);
  // Only this overload updates the output, and only after a successful store.
  if (result == 0) {
    GetOutput()->Update();
  }
  return result;
}

qxaMaterial* ruvoVMESurface::GetMaterial()
{
  qxaMaterial* material = qxaMaterial::SafeDownCast(GetAttribute("MaterialAttributes"));
  if (material == nullptr) {
    material = qxaMaterial::New();
    SetAttribute("MaterialAttributes", material);
    // Looks at m_Output directly, since GetOutput() would create an output just because the
    // material was asked for.
    if (ruvoVMEOutputSurface* output = ruvoVMEOutputSurface::SafeDownCast(m_Output)) {
      output->SetMaterial(material);
    }
  }
  return material;
}

int ruvoVMESurface::InternalInitialize()
{
  if (Superclass::InternalInitialize() != 0) {
    return 1;
  }
  qxaMaterial* material = GetMaterial();
  if (ruvoVMEOutputSurface* output = ruvoVMEOutputSurface::SafeDownCast(GetOutput())) {
    output->SetMaterial(material);
  }
  return 0;
}
