#ifndef ruvoVMEPointEditing_h
#define ruvoVMEPointEditing_h

#include "ruvoDataPipe.h"
#include "ruvoLog.h"
#include "ruvoVMEGeneric.h"

#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

// The time-level point API that ruvoVMEPointSet and ruvoVMEPointCloud share.
// `Node` is either class: the functions call its (virtual) per-poly-data
// point methods, GetPolyData and NewPolyData, so overrides still apply.
// `source` is the framework path the errors name; the line numbers are the
// calling class's own.
namespace ruvoVMEPointEditing {

inline const char* const kCorruptedItem =
  "Currupted VME-item: wrong (not PolyData) or empty dataset in VME-PointSet";

// The poly data at t (a negative t is the node's time), made when missing.
template<typename Node>
vtkPolyData* PolyDataOrNew(Node* node, double& t)
{
  if (t < 0) {
    t = node->GetTimeStamp();
  }
  vtkPolyData* polydata = node->GetPolyData(t);
  if (polydata == nullptr) {
    polydata = node->NewPolyData(t);
  }
  return polydata;
}

template<typename Node>
int AppendPoint(Node* node, double x, double y, double z, double t, const char* source, int line)
{
  vtkPolyData* polydata = PolyDataOrNew(node, t);
  if (polydata == nullptr) {
    ruvoLogError(source, line, kCorruptedItem);
    return -1;
  }
  return node->AppendPoint(polydata, x, y, z, 1);
}

template<typename Node>
int RemovePoint(Node* node, int idx, double t, const char* source, int rangeLine, int itemLine)
{
  if (idx < 0) {
    ruvoLogError(source, rangeLine, "RemovePoint: point index out of range");
    return 1;
  }
  if (t < 0) {
    t = node->GetTimeStamp();
  }
  vtkPolyData* polydata = node->GetPolyData(t);
  if (polydata == nullptr) {
    ruvoLogError(source, itemLine, kCorruptedItem);
    return 1;
  }
  return node->RemovePoint(polydata, idx);
}

template<typename Node>
int SetPoint(Node* node,
             int idx,
             double x,
             double y,
             double z,
             double t,
             const char* source,
             int line)
{
  if (idx < 0) {
    ruvoLogError(source, line, "SetPoint: point index out of range");
    return 1;
  }
  return node->SetPoint(PolyDataOrNew(node, t), idx, x, y, z);
}

// Reads point `idx` from what `polyDataAt(t)` gives, with the data pipe
// moved to t for the read (and back) when t is not the node's time.
template<typename Node, typename PolyDataAt>
int GetPoint(Node* node, int idx, double xyz[3], double t, PolyDataAt polyDataAt)
{
  const double now = node->GetTimeStamp();
  if (t < 0) {
    t = now;
  }
  ruvoDataPipe* pipe = node->GetDataPipe();
  const bool moved = t != now && pipe != nullptr;
  if (moved) {
    pipe->SetTimeStamp(t);
    pipe->Update();
  }
  vtkPolyData* polydata = polyDataAt(t);
  const int result = polydata != nullptr ? node->GetPoint(polydata, idx, xyz) : 1;
  if (moved) {
    pipe->SetTimeStamp(now);
    pipe->Update();
  }
  return result;
}

template<typename Node>
int GetPoint(Node* node, int idx, double& x, double& y, double& z, double t)
{
  double xyz[3];
  if (node->GetPoint(idx, xyz, t) != 0) {
    return 1;
  }
  x = xyz[0];
  y = xyz[1];
  z = xyz[2];
  return 0;
}

template<typename Node>
int GetNumberOfPoints(Node* node, double t)
{
  if (t < 0) {
    t = node->GetTimeStamp();
  }
  vtkPolyData* polydata = node->GetPolyData(t);
  return polydata != nullptr ? static_cast<int>(polydata->GetNumberOfPoints()) : 0;
}

template<typename Node>
void SetNumberOfPoints(Node* node, int num, double t)
{
  vtkPolyData* polydata = PolyDataOrNew(node, t);
  if (polydata == nullptr) {
    return;
  }
  const int before = static_cast<int>(polydata->GetNumberOfPoints());
  if (num > before) {
    node->AppendPoint(polydata, 0.0, 0.0, 0.0, num - before);
  } else {
    for (int i = before - 1; i >= num; --i) {
      node->RemovePoint(polydata, i);
    }
  }
}

// A new empty poly data stored at t in reference mode, or null when the
// store is refused; owned by its data item.
template<typename Node>
vtkPolyData* NewPolyData(Node* node, double t)
{
  vtkNew<vtkPolyData> polydata;
  vtkNew<vtkPoints> points;
  polydata->SetPoints(points);
  if (node->SetData(static_cast<vtkDataObject*>(polydata.GetPointer()),
                    t,
                    ruvoVMEGeneric::VME_REFERENCE_DATA) != 0) {
    return nullptr;
  }
  return polydata.GetPointer(); // kept by the data item
}

} // namespace ruvoVMEPointEditing

#endif
