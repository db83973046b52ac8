/*
 * Stores poly data per time stamp and edits its points by index. Calls that take a time go through
 * the ruvoVMEPointEditing templates, which find the item, or for some edits create it, and call
 * back the virtual overloads taking poly data. Those pass on to the PolyData functions, which
 * ruvoVMEPointCloud shares under its own source path. Material and output may be made in either
 * order, as GetOutput and InternalInitialize each look for what the other has made.
 */
#include "ruvoVMEPointSet.h"

#include "qxaMaterial.h"
#include "ruvoDataVector.h"
#include "ruvoLog.h"
#include "ruvoUpdateVTKData.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMEOutputPointSet.h"
#include "ruvoVMEPointEditing.h"

#include <vtkCellArray.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

namespace {

const char* const kSource = "Source\\VME\\ruvoVMEPointSet";
using ruvoVMEPointEditing::kCorruptedItem;

// A missing cell array counts as no cells, so callers need no null check.
vtkIdType CellCount(vtkCellArray* cells)
{
  return cells != nullptr ? cells->GetNumberOfCells() : 0;
}

static const char* const kIcon[] = { "15 15 2 1",       "  c None",        "o c #208040",
                                     "               ", "               ", "  oo           ",
                                     "  oo     oo    ", "         oo    ", "               ",
                                     "               ", "     oo        ", "     oo     oo ",
                                     "            oo ", "               ", "   oo          ",
                                     "   oo     oo   ", "          oo   ", "               " };

} // namespace

ruvoVMEPointSet::ruvoVMEPointSet() = default;

ruvoVMEPointSet::~ruvoVMEPointSet() = default;

const char* const* ruvoVMEPointSet::GetIcon()
{
  return kIcon;
}

// The output is made at the first call and reused after that.
ruvoVMEOutput* ruvoVMEPointSet::GetOutput()
{
  if (m_Output == nullptr) {
    // A material made before the output (at initialization) is shown too.
    ruvoVMEOutputPointSet* output = ruvoVMEOutputPointSet::New();
    output->SetMaterial(qxaMaterial::SafeDownCast(GetAttribute("MaterialAttributes")));
    SetOutput(output);
  }
  return m_Output;
}

int ruvoVMEPointSet::SetData(vtkDataObject* data, double t, int mode)
{
  vtkPolyData* polydata = vtkPolyData::SafeDownCast(data);
  if (polydata == nullptr) {
    return 1;
  }
  // The update comes before the cell counts because data fed by a filter may have no cells until
  // its pipeline has run.
  ruvoUpdateVTKData(polydata);
  // Vertex cells and bare points only.
  if (CellCount(polydata->GetPolys()) != 0 || CellCount(polydata->GetStrips()) != 0 ||
      CellCount(polydata->GetLines()) != 0) {
    // Refused data is never stored: a single line cell is enough to return 1, and the item already
    // at t stays as it was.
    return 1;
  }
  return ruvoVMEGeneric::SetData(data, t, mode);
}

int ruvoVMEPointSet::SetData(vtkPolyData* data, double t, int mode)
{
  // The cast selects the vtkDataObject overload, which holds the checks; without it the call would
  // recurse into itself.
  return SetData(static_cast<vtkDataObject*>(data), t, mode);
}

int ruvoVMEPointSet::InternalInitialize()
{
  if (Superclass::InternalInitialize() != 0) {
    return 1;
  }
  // An attribute that is already there is kept, so initializing does not replace an existing
  // material.
  if (GetAttribute("MaterialAttributes") == nullptr) {
    qxaMaterial* material = qxaMaterial::New();
    SetAttribute("MaterialAttributes", material);
    // Without an output yet this step is skipped, and GetOutput fetches the material from the
    // attribute later.
    if (ruvoVMEOutputPointSet* output = ruvoVMEOutputPointSet::SafeDownCast(m_Output)) {
      output->SetMaterial(material);
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Shared poly-data editing

vtkPolyData* ruvoVMEPointSet::PolyDataAt(ruvoVMEGeneric* node, double t)
{
  // Null covers each way of having no poly data: no node, no data vector, no VTK item at t, or an
  // item holding another kind of data.
  ruvoDataVector* vector = node != nullptr ? node->GetDataVector() : nullptr;
  if (vector == nullptr) {
    return nullptr;
  }
  ruvoVMEItemVTK* item = ruvoVMEItemVTK::SafeDownCast(vector->GetItemByTimeStamp(t));
  return item != nullptr ? vtkPolyData::SafeDownCast(item->GetData()) : nullptr;
}

// Adds count copies of one point and returns the index of the last. With 3 points present and
// count 2, the copies get indices 3 and 4 and the result is 4. Failure gives -1, since 0 is a
// valid index.
int ruvoVMEPointSet::PolyDataAppendPoint(vtkPolyData* polydata,
                                         double x,
                                         double y,
                                         double z,
                                         int count,
                                         const char* source)
{
  if (count <= 0) {
    return -1;
  }
  vtkPoints* points = polydata != nullptr ? polydata->GetPoints() : nullptr;
  if (points == nullptr) {
    ruvoLogError(
      source, 212, "Corrupted PolyData inside VME-PointSet: Cannot found Points or Vertx cells");
    return -1;
  }
  vtkIdType last = -1;
  for (int i = 0; i < count; ++i) {
    last = points->InsertNextPoint(x, y, z);
  }
  // InsertNextPoint does not change the modification time, so without these calls filters and
  // mappers downstream could keep showing the old points.
  points->Modified();
  polydata->Modified();
  return static_cast<int>(last);
}

// Keeps the order of the remaining points, so each point after idx moves down by one index.
// Callers removing several points should go from the highest index down, as SetNumberOfPoints
// does.
int ruvoVMEPointSet::PolyDataRemovePoint(vtkPolyData* polydata, int idx, const char* source)
{
  if (polydata == nullptr) {
    ruvoLogError(source,
                 262,
                 "RemovePoint: Currupted VME-item, wrong (not PolyData) or empty dataset in "
                 "VME-PointSet");
    return 1;
  }
  vtkPoints* points = polydata->GetPoints();
  if (points == nullptr) {
    ruvoLogError(source,
                 270,
                 "RemovePoint: Currupted Polydata inside VME-PointSet, cannot found Points or "
                 "Vertx cells");
    return 1;
  }
  const vtkIdType count = points->GetNumberOfPoints();
  if (idx < 0 || idx >= count) {
    ruvoLogError(source, 277, "RemovePoint: point index out of range");
    return 1;
  }
  double xyz[3];
  // Each later point is copied one place down. Removing index 1 from A B C D gives A C D D, and
  // the shorter count then drops the last D. For the last index the loop does nothing.
  for (vtkIdType i = idx; i + 1 < count; ++i) {
    points->GetPoint(i + 1, xyz);
    points->SetPoint(i, xyz);
  }
  points->SetNumberOfPoints(count - 1);
  points->Modified();
  polydata->Modified();
  return 0;
}

int ruvoVMEPointSet::PolyDataSetPoint(vtkPolyData* polydata,
                                      int idx,
                                      double x,
                                      double y,
                                      double z,
                                      const char* source)
{
  // Null poly data and poly data without points take the same error path, which lets the SetPoint
  // template pass on the result of a failed creation unchecked.
  vtkPoints* points = polydata != nullptr ? polydata->GetPoints() : nullptr;
  if (points == nullptr) {
    ruvoLogError(
      source, 330, "SetPoint: Corrupted PolyData inside VME-PointSet, Points' data not found");
    return 1;
  }
  if (idx < 0 || idx >= points->GetNumberOfPoints()) {
    ruvoLogError(source, 336, "SetPoint: point index out of range");
    return 1;
  }
  points->SetPoint(idx, x, y, z);
  points->Modified();
  polydata->Modified();
  return 0;
}

// On any failure xyz is left untouched and 1 is returned, so callers must check the result before
// using the coordinates.
int ruvoVMEPointSet::PolyDataGetPoint(vtkPolyData* polydata,
                                      int idx,
                                      double xyz[3],
                                      const char* source)
{
  if (polydata == nullptr) {
    ruvoLogError(source, 371, kCorruptedItem);
    return 1;
  }
  // Brought up to date first, so that the range check below uses the current number of points.
  ruvoUpdateVTKData(polydata);
  vtkPoints* points = polydata->GetPoints();
  if (points == nullptr) {
    ruvoLogError(source, 378, "Corrupted vtkPolyDaya in VME-item: Points data not found");
    return 1;
  }
  if (idx < 0 || idx >= points->GetNumberOfPoints()) {
    ruvoLogError(source, 383, "GetPoint: point index out of range");
    return 1;
  }
  points->GetPoint(idx, xyz);
  return 0;
}

// ---------------------------------------------------------------------------
// Point API

vtkPolyData* ruvoVMEPointSet::GetPolyData(double t)
{
  return PolyDataAt(this, t);
}

int ruvoVMEPointSet::AppendPoint(vtkPolyData* polydata, double x, double y, double z, int count)
{
  return PolyDataAppendPoint(polydata, x, y, z, count, kSource);
}

int ruvoVMEPointSet::AppendPoint(double x, double y, double z, double t)
{
  // The template calls back the virtual overload above with a count of 1. A negative t stands for
  // the node's own time, here and in the other calls that default to -1.
  return ruvoVMEPointEditing::AppendPoint(this, x, y, z, t, kSource, 240);
}

int ruvoVMEPointSet::RemovePoint(vtkPolyData* polydata, int idx)
{
  return PolyDataRemovePoint(polydata, idx, kSource);
}

int ruvoVMEPointSet::RemovePoint(int idx, double t)
{
  // The two numbers are the lines logged for a negative index and for a missing item. An index
  // past the end is caught later, in PolyDataRemovePoint.
  return ruvoVMEPointEditing::RemovePoint(this, idx, t, kSource, 296, 304);
}

int ruvoVMEPointSet::SetPoint(int idx, double xyz[3], double t)
{
  return SetPoint(idx, xyz[0], xyz[1], xyz[2], t);
}

int ruvoVMEPointSet::SetPoint(int idx, double x, double y, double z, double t)
{
  // Only a negative index is refused before the item is looked up, so an index that is too large
  // can still leave a new empty item at t.
  return ruvoVMEPointEditing::SetPoint(this, idx, x, y, z, t, kSource, 318);
}

int ruvoVMEPointSet::SetPoint(vtkPolyData* polydata, int idx, double x, double y, double z)
{
  return PolyDataSetPoint(polydata, idx, x, y, z, kSource);
}

int ruvoVMEPointSet::GetPoint(vtkPolyData* polydata, int idx, double xyz[3])
{
  return PolyDataGetPoint(polydata, idx, xyz, kSource);
}

int ruvoVMEPointSet::GetPoint(int idx, double xyz[3], double t)
{
  // What the data pipe gives for t.
  return ruvoVMEPointEditing::GetPoint(this, idx, xyz, t, [this](double) {
    // The lambda ignores its time because the template has already moved the pipe to t, and it
    // moves the pipe back only after the point has been copied into xyz.
    return vtkPolyData::SafeDownCast(GetOutput()->GetVTKData());
  });
}

int ruvoVMEPointSet::GetPoint(int idx, double& x, double& y, double& z, double t)
{
  // The three references are written only when the read succeeds.
  return ruvoVMEPointEditing::GetPoint(this, idx, x, y, z, t);
}

int ruvoVMEPointSet::GetNumberOfPoints(double t)
{
  return ruvoVMEPointEditing::GetNumberOfPoints(this, t);
}

void ruvoVMEPointSet::SetNumberOfPoints(int num, double t)
{
  // Growing appends points at the origin, and shrinking removes from the end. From 3 points, 5
  // appends two at (0, 0, 0), while 1 removes index 2 and then index 1.
  ruvoVMEPointEditing::SetNumberOfPoints(this, num, t);
}

vtkPolyData* ruvoVMEPointSet::NewPolyData(double t)
{
  // The store goes through SetData above, which an empty poly data passes because it has no cells.
  // The returned pointer is owned by the data item, so callers must not delete it.
  return ruvoVMEPointEditing::NewPolyData(this, t);
}
