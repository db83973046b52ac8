/*
 * Offers point-by-point editing on a surface node by passing each call on. Calls that take a time
 * go to the ruvoVMEPointEditing templates, which find the item and call back the overloads here
 * that take poly data; those use the static functions of ruvoVMEPointSet. kSource goes along so
 * that logged errors name this class.
 */
#include "ruvoVMEPointCloud.h"

#include "ruvoUpdateVTKData.h"
#include "ruvoVMEPointEditing.h"
#include "ruvoVMEPointSet.h"

#include <vtkPolyData.h>

namespace {

const char* const kSource = "Source\\VME\\ruvoVMEPointCloud";

static const char* const kIcon[] = {
  "15 15 3 1",       "  c None",        "o c #A03080",     ". c #C8A0C0",     "               ",
  "     .....     ", "   ..  o  ..   ", "  ..    o  ..  ", "  . o    o  .  ", " .   o    o  . ",
  " .    o    o . ", " .o    o    o. ", " . o    o    . ", " .  o    o   . ", "  .  o    o .  ",
  "  ..  o    ..  ", "   ..  o  ..   ", "     .....     ", "               "
};

} // namespace

ruvoVMEPointCloud::ruvoVMEPointCloud() = default;

ruvoVMEPointCloud::~ruvoVMEPointCloud() = default;

const char* const* ruvoVMEPointCloud::GetIcon()
{
  return kIcon;
}

ruvoString ruvoVMEPointCloud::GetVisualPipe()
{
  return ruvoString("ruvoPipePointCloud");
}

// Unlike the point set's SetData, this one does not look at the cells, so poly data with polygons,
// strips or lines is stored too.
int ruvoVMEPointCloud::SetData(vtkDataObject* data, double t, int mode)
{
  vtkPolyData* polydata = vtkPolyData::SafeDownCast(data);
  if (polydata == nullptr) {
    return 1;
  }
  ruvoUpdateVTKData(polydata);
  return ruvoVMEGeneric::SetData(data, t, mode);
}

int ruvoVMEPointCloud::SetData(vtkPolyData* data, double t, int mode)
{
  // The cast picks the vtkDataObject overload; without it this method would call itself without
  // end.
  return SetData(static_cast<vtkDataObject*>(data), t, mode);
}

int ruvoVMEPointCloud::InternalInitialize()
{
  return Superclass::InternalInitialize();
}

// ---------------------------------------------------------------------------
// Point API (the point set's, over the items of this cloud)

vtkPolyData* ruvoVMEPointCloud::GetPolyData(double t)
{
  return ruvoVMEPointSet::PolyDataAt(this, t);
}

int ruvoVMEPointCloud::AppendPoint(vtkPolyData* polydata, double x, double y, double z, int count)
{
  return ruvoVMEPointSet::PolyDataAppendPoint(polydata, x, y, z, count, kSource);
}

int ruvoVMEPointCloud::AppendPoint(double x, double y, double z, double t)
{
  // A missing item is created at t first, so the first point can be appended to an empty node. 118
  // is the line number a logged error carries.
  return ruvoVMEPointEditing::AppendPoint(this, x, y, z, t, kSource, 118);
}

int ruvoVMEPointCloud::RemovePoint(vtkPolyData* polydata, int idx)
{
  return ruvoVMEPointSet::PolyDataRemovePoint(polydata, idx, kSource);
}

int ruvoVMEPointCloud::RemovePoint(int idx, double t)
{
  // 160 is logged for a negative index, 168 for a missing item; removal never creates an item.
  return ruvoVMEPointEditing::RemovePoint(this, idx, t, kSource, 160, 168);
}

int ruvoVMEPointCloud::SetPoint(int idx, double xyz[3], double t)
{
  return SetPoint(idx, xyz[0], xyz[1], xyz[2], t);
}

int ruvoVMEPointCloud::SetPoint(int idx, double x, double y, double z, double t)
{
  // With no item at t an empty one is made, in which every index is out of range, so the result is
  // 1.
  return ruvoVMEPointEditing::SetPoint(this, idx, x, y, z, t, kSource, 182);
}

int ruvoVMEPointCloud::SetPoint(vtkPolyData* polydata, int idx, double x, double y, double z)
{
  return ruvoVMEPointSet::PolyDataSetPoint(polydata, idx, x, y, z, kSource);
}

int ruvoVMEPointCloud::GetPoint(vtkPolyData* polydata, int idx, double xyz[3])
{
  return ruvoVMEPointSet::PolyDataGetPoint(polydata, idx, xyz, kSource);
}

int ruvoVMEPointCloud::GetPoint(int idx, double xyz[3], double t)
{
  // The item stored at exactly t.
  return ruvoVMEPointEditing::GetPoint(
    this, idx, xyz, t, [this](double at) { return GetPolyData(at); });
}

int ruvoVMEPointCloud::GetPoint(int idx, double& x, double& y, double& z, double t)
{
  return ruvoVMEPointEditing::GetPoint(this, idx, x, y, z, t);
}

int ruvoVMEPointCloud::GetNumberOfPoints(double t)
{
  // A time without an item counts as 0 points.
  return ruvoVMEPointEditing::GetNumberOfPoints(this, t);
}

void ruvoVMEPointCloud::SetNumberOfPoints(int num, double t)
{
  ruvoVMEPointEditing::SetNumberOfPoints(this, num, t);
}

vtkPolyData* ruvoVMEPointCloud::NewPolyData(double t)
{
  return ruvoVMEPointEditing::NewPolyData(this, t);
}
