#include "ruvoVMEPointCloud.h"

#include "ruvoDataPipe.h"
#include "ruvoLog.h"
#include "ruvoUpdateVTKData.h"
#include "ruvoVMEPointSet.h"

#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

namespace {

const char* const kSource = "Source\\VME\\ruvoVMEPointCloud";
const char* const kCorruptedItem =
  "Currupted VME-item: wrong (not PolyData) or empty dataset in VME-PointSet";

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
  if (t < 0) {
    t = GetTimeStamp();
  }
  vtkPolyData* polydata = GetPolyData(t);
  if (polydata == nullptr) {
    polydata = NewPolyData(t);
  }
  if (polydata == nullptr) {
    ruvoLogError(kSource, 118, kCorruptedItem);
    return -1;
  }
  return AppendPoint(polydata, x, y, z, 1);
}

int ruvoVMEPointCloud::RemovePoint(vtkPolyData* polydata, int idx)
{
  return ruvoVMEPointSet::PolyDataRemovePoint(polydata, idx, kSource);
}

int ruvoVMEPointCloud::RemovePoint(int idx, double t)
{
  if (idx < 0) {
    ruvoLogError(kSource, 160, "RemovePoint: point index out of range");
    return 1;
  }
  if (t < 0) {
    t = GetTimeStamp();
  }
  vtkPolyData* polydata = GetPolyData(t);
  if (polydata == nullptr) {
    ruvoLogError(kSource, 168, kCorruptedItem);
    return 1;
  }
  return RemovePoint(polydata, idx);
}

int ruvoVMEPointCloud::SetPoint(int idx, double xyz[3], double t)
{
  return SetPoint(idx, xyz[0], xyz[1], xyz[2], t);
}

int ruvoVMEPointCloud::SetPoint(int idx, double x, double y, double z, double t)
{
  if (idx < 0) {
    ruvoLogError(kSource, 182, "SetPoint: point index out of range");
    return 1;
  }
  if (t < 0) {
    t = GetTimeStamp();
  }
  vtkPolyData* polydata = GetPolyData(t);
  if (polydata == nullptr) {
    polydata = NewPolyData(t);
  }
  return SetPoint(polydata, idx, x, y, z);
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
  const double now = GetTimeStamp();
  if (t < 0) {
    t = now;
  }
  ruvoDataPipe* pipe = GetDataPipe();
  const bool moved = t != now && pipe != nullptr;
  if (moved) {
    pipe->SetTimeStamp(t);
    pipe->Update();
  }
  // The item stored at exactly t.
  vtkPolyData* polydata = GetPolyData(t);
  const int result = polydata != nullptr ? GetPoint(polydata, idx, xyz) : 1;
  if (moved) {
    pipe->SetTimeStamp(now);
    pipe->Update();
  }
  return result;
}

int ruvoVMEPointCloud::GetPoint(int idx, double& x, double& y, double& z, double t)
{
  double xyz[3];
  if (GetPoint(idx, xyz, t) != 0) {
    return 1;
  }
  x = xyz[0];
  y = xyz[1];
  z = xyz[2];
  return 0;
}

int ruvoVMEPointCloud::GetNumberOfPoints(double t)
{
  if (t < 0) {
    t = GetTimeStamp();
  }
  vtkPolyData* polydata = GetPolyData(t);
  return polydata != nullptr ? static_cast<int>(polydata->GetNumberOfPoints()) : 0;
}

void ruvoVMEPointCloud::SetNumberOfPoints(int num, double t)
{
  if (t < 0) {
    t = GetTimeStamp();
  }
  vtkPolyData* polydata = GetPolyData(t);
  if (polydata == nullptr) {
    polydata = NewPolyData(t);
  }
  if (polydata == nullptr) {
    return;
  }
  const int before = static_cast<int>(polydata->GetNumberOfPoints());
  if (num > before) {
    AppendPoint(polydata, 0.0, 0.0, 0.0, num - before);
  } else {
    for (int i = before - 1; i >= num; --i) {
      RemovePoint(polydata, i);
    }
  }
}

vtkPolyData* ruvoVMEPointCloud::NewPolyData(double t)
{
  vtkNew<vtkPolyData> polydata;
  vtkNew<vtkPoints> points;
  polydata->SetPoints(points);
  if (SetData(static_cast<vtkDataObject*>(polydata.GetPointer()), t, VME_REFERENCE_DATA) != 0) {
    return nullptr;
  }
  return polydata.GetPointer(); // kept by the data item
}
