/*
 * Keeps landmark children and a mirror of them in step: for each stored time a poly data holds one
 * point, one visibility bit and, for a visible point, one vertex cell per landmark, all addressed
 * by the landmark's index. AddChild and RemoveChild change the child list, the index map, the
 * flags and the stored points together, and SetLandmark and SetVisibility write the landmark's
 * pose first and the mirror second. Open turns a cloud stored as bare points into children. After
 * a restore, InternalInitialize must run to drop the points of children that could not be rebuilt
 * and to choose whether to call Open.
 */
#include "ruvoVMELandmarkCloud.h"

#include "qxaMaterial.h"
#include "ruvoAttributeSupport.h"
#include "ruvoAutoPointer.h"
#include "ruvoDataVector.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoMatrixVector.h"
#include "ruvoStorageElement.h"
#include "ruvoTagArray.h"
#include "ruvoUtilities.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMELandmark.h"
#include "ruvoVMEOutputLandmarkCloud.h"

#include <vtkBitArray.h>
#include <vtkCellArray.h>
#include <vtkCellArrayIterator.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <algorithm>
#include <cstring>
#include <locale>
#include <set>
#include <sstream>
#include <string>

// The event ids are allocated from names at start-up, so they are not compile-time constants and
// cannot be used as case labels.
int ruvoVMELandmarkCloud::CLOUD_RADIUS_MODIFIED =
  ruvoAllocateIdByName("ruvoVMELandmarkCloud::CLOUD_RADIUS_MODIFIED");
int ruvoVMELandmarkCloud::CLOUD_SPHERE_RES =
  ruvoAllocateIdByName("ruvoVMELandmarkCloud::CLOUD_SPHERE_RES");

namespace {

const char* const kSource = "Source\\VME\\ruvoVMELandmarkCloud";
const char* const kHeader = "Source\\VME\\ruvoVMELandmarkCloud.h";

// Links to a landmark by cloud and index are answered from start-up on.
const bool g_AccessorRegistered =
  (ruvoVME::SetLandmarkAccessor(&ruvoVMELandmarkCloud::AccessLandmark), true);

// The classic locale keeps the decimal point a point whatever the global locale is, so 0.5 gives
// "0.5" in the messages.
std::string NumberText(double value)
{
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << value;
  return text.str();
}

// The poly data's own vertex array; null when it has none (VTK then hands
// out a shared empty array that must not be written).
vtkCellArray* OwnVerts(vtkPolyData* polydata)
{
  // An untouched poly data returns the same shared array, so comparing pointers tells whether the
  // vertices belong to this one.
  static vtkNew<vtkPolyData> empty;
  vtkCellArray* verts = polydata->GetVerts();
  return verts != empty->GetVerts() ? verts : nullptr;
}

// Visibility lives in the active point scalars. The result is null when there are none or when
// they are of another array type, and callers must check for it.
vtkBitArray* VisibilityBits(vtkPolyData* polydata)
{
  return vtkBitArray::SafeDownCast(polydata->GetPointData()->GetScalars());
}

// Rebuilds the vertex cells without the cell of point `idx`; with `shift`
// the cells of later points move down one place. A cell of another size is
// left out, with a message when `report` is set.
void DropVertexCell(vtkPolyData* polydata, vtkCellArray* verts, int idx, bool shift, bool report)
{
  // With cells 0, 1, 2, 3 and idx 1, the result is 0, 1, 2 when shifting, as the point itself is
  // gone, and 0, 2, 3 when not, as the point stays and is merely hidden.
  vtkNew<vtkCellArray> kept;
  // NewIterator returns a reference the caller owns; TakeSmartPointer adopts it without adding
  // another, so it is released on leaving.
  auto cell = vtk::TakeSmartPointer(verts->NewIterator());
  for (cell->GoToFirstCell(); !cell->IsDoneWithTraversal(); cell->GoToNextCell()) {
    vtkIdType count = 0;
    const vtkIdType* ids = nullptr;
    cell->GetCurrentCell(count, ids);
    if (count != 1) {
      if (report) {
        std::string message =
          "SetLandmarkVisibility: Corrupted polydata, found a cell with erong number of points: ";
        message += std::to_string(count);
        ruvoLogError(kSource, 660, message.c_str());
      }
      continue;
    }
    if (ids[0] == idx) {
      continue;
    }
    const vtkIdType id = shift && ids[0] > idx ? ids[0] - 1 : ids[0];
    kept->InsertNextCell(1, &id);
  }
  // This replaces the poly data's reference to the old array, so a caller's `verts` pointer may
  // dangle after the call.
  polydata->SetVerts(kept);
  // VTK rebuilds its cell and link tables from the new cells.
  polydata->DeleteCells();
}

// Null when the item does not hold VTK data or its data is not poly data, which lets callers pass
// over such items.
vtkPolyData* ItemPolyData(ruvoVMEItem* item)
{
  ruvoVMEItemVTK* vtkItem = ruvoVMEItemVTK::SafeDownCast(item);
  return vtkItem != nullptr ? vtkPolyData::SafeDownCast(vtkItem->GetData()) : nullptr;
}

static const char* const kIcon[] = {
  "15 15 3 1",       "  c None",        "o c #D09020",     "+ c #FFF0C0",     "               ",
  "               ", "   ooo         ", "  o+ooo        ", "  ooooo  ooo   ", "  ooooo o+ooo  ",
  "   ooo  ooooo  ", "        ooooo  ", "         ooo   ", "     ooo       ", "    o+ooo      ",
  "    ooooo      ", "    ooooo      ", "     ooo       ", "               "
};

} // namespace

ruvoVMELandmarkCloud::ruvoVMELandmarkCloud()
{
  (void)g_AccessorRegistered;
  SetOutput(ruvoVMEOutputLandmarkCloud::New());
}

ruvoVMELandmarkCloud::~ruvoVMELandmarkCloud() = default;

const char* const* ruvoVMELandmarkCloud::GetIcon()
{
  return kIcon;
}

// Static so that it can be registered as a plain function. A node that is not a cloud and an index
// out of range both give null.
ruvoVME* ruvoVMELandmarkCloud::AccessLandmark(ruvoVME* cloud, int index)
{
  ruvoVMELandmarkCloud* landmarkCloud = SafeDownCast(cloud);
  return landmarkCloud != nullptr ? landmarkCloud->GetLandmark(index) : nullptr;
}

ruvoString ruvoVMELandmarkCloud::GetVisualPipe()
{
  return ruvoString("ruvoPipeLandmarkCloud");
}

int ruvoVMELandmarkCloud::SetData(vtkDataObject* data, double t, int mode)
{
  return ruvoVMEPointSet::SetData(data, t, mode);
}

// ---------------------------------------------------------------------------
// Tree

int ruvoVMELandmarkCloud::AddChild(ruvoVME* node)
{
  if (Superclass::AddChild(node) != 0) {
    return 1;
  }
  ruvoVMELandmark* landmark = ruvoVMELandmark::SafeDownCast(node);
  // The map decides whether a landmark is already mirrored; without this test a nested call would
  // give it a second index and a second point.
  if (landmark == nullptr || m_LMIndexes.count(landmark) != 0) {
    // Another kind of child, or a landmark a nested call has mirrored.
    return 0;
  }

  // The new landmark takes the next free index. The list, the flags, the map and the count must
  // grow together, since each is read by that same index.
  const int index = m_NumberOfLandmarks;
  m_LMChildren.push_back(landmark);
  m_LMFlags.push_back(false);
  m_LMIndexes[landmark] = index;
  // Done before the poses are copied, so that existing items gain the point at `index` and any
  // poly data made below is created with it already counted.
  SetNumberOfLandmarks(index + 1);

  // While the cloud is restored its stored items are the mirror already.
  std::vector<double> times;
  if (!m_Restoring) {
    landmark->GetMatrixVector()->GetTimeStamps(times);
  }
  for (double t : times) {
    // Each time at which the landmark has a pose needs an item of the cloud, so one is made where
    // none exists.
    vtkPolyData* polydata = GetPolyData(t);
    if (polydata == nullptr) {
      polydata = NewPolyData(t);
    }
    if (polydata == nullptr) {
      continue;
    }
    // The landmark's own position at that time, hidden in the cloud.
    ruvoMatrix pose;
    landmark->GetOutput()->GetMatrix(pose, t);
    const double* e = pose.GetElements();
    PolyDataSetPoint(polydata, index, e[3], e[7], e[11], kSource);
    SetLandmarkVisibility(polydata, index, false);
  }

  GetOutput()->Update();
  return 0;
}

void ruvoVMELandmarkCloud::RemoveChild(ruvoVME* node)
{
  // Typed before the removal: the child may be destroyed by it.
  ruvoVMELandmark* landmark = ruvoVMELandmark::SafeDownCast(node);
  // The flag tells the index overload that the base class is already removing. If the base class
  // calls it, it then goes straight to the base version instead of coming back here.
  m_Removing = true;
  Superclass::RemoveChild(node);
  m_Removing = false;
  if (landmark == nullptr) {
    return;
  }
  // From here on the pointer serves only as a map key and is never dereferenced, as the landmark
  // may be gone.
  auto found = m_LMIndexes.find(landmark);
  if (found == m_LMIndexes.end()) {
    ruvoLogMessage("%s", "Warning trying to remove of unattached LandMark");
    return;
  }
  const int index = found->second;
  // Later landmarks move down one place: removing index 1 of 0, 1, 2, 3 turns 2 into 1 and 3 into
  // 2. Only values change, so `found` stays valid until it is erased below.
  for (auto& entry : m_LMIndexes) {
    if (entry.second > index) {
      --entry.second;
    }
  }
  m_LMChildren.erase(m_LMChildren.begin() + index);
  m_LMFlags.erase(m_LMFlags.begin() + index);
  m_LMIndexes.erase(found);

  if (m_DataVector != nullptr) {
    // The point goes from every stored time, or the indexes would disagree between times.
    for (auto it = m_DataVector->Begin(); it != m_DataVector->End(); ++it) {
      RemovePoint(ItemPolyData(it->second), index);
    }
  }
  GetOutput()->Update();
  --m_NumberOfLandmarks;
}

void ruvoVMELandmarkCloud::RemoveChild(int idx, bool onlyVisible)
{
  ruvoVME* child = GetChild(idx, onlyVisible);
  // Redirects a removal by index to the overload that also updates the mirror. A missing child, or
  // a removal already under way, is left to the base class.
  if (m_Removing || child == nullptr) {
    Superclass::RemoveChild(idx, onlyVisible);
    return;
  }
  RemoveChild(child);
}

// Takes the latest time among the cloud and its landmarks, so a change to one landmark makes the
// cloud count as modified.
vtkMTimeType ruvoVMELandmarkCloud::GetMTime()
{
  vtkMTimeType latest = Superclass::GetMTime();
  for (ruvoVMELandmark* landmark : m_LMChildren) {
    latest = std::max(latest, landmark->GetMTime());
  }
  return latest;
}

// ---------------------------------------------------------------------------
// Point API

int ruvoVMELandmarkCloud::AppendPoint(vtkPolyData* polydata,
                                      double x,
                                      double y,
                                      double z,
                                      int count)
{
  // The new points must follow the existing ones: with 3 points and a count of 2 the last index is
  // 4, and 4 - 3 + 1 gives 2 again. Any other result is logged and returned before bits or cells
  // are written.
  const int before = polydata != nullptr ? static_cast<int>(polydata->GetNumberOfPoints()) : 0;
  const int last = PolyDataAppendPoint(polydata, x, y, z, count, kSource);
  if (last - before + 1 != count) {
    ruvoLogError(kSource, 372, "AppendPoint: DEBUG, cannot add points to cloud...");
    return last;
  }
  vtkCellArray* verts = polydata != nullptr ? OwnVerts(polydata) : nullptr;
  vtkBitArray* bits = polydata != nullptr ? VisibilityBits(polydata) : nullptr;
  if (verts == nullptr || bits == nullptr) {
    ruvoLogError(kSource,
                 380,
                 "AppendPoint: Corrupted PolyData inside VME-LandmarkCloud: Cannot found Vertex "
                 "cells or point scalars.");
    return last;
  }
  for (vtkIdType id = before; id < before + count; ++id) {
    // Each point gets a bit, but only a visible one gets a vertex cell, since a point without a
    // cell is not drawn. The number of cells can therefore be lower than the number of points.
    bits->InsertNextValue(m_DefaultVisibility);
    if (m_DefaultVisibility) {
      verts->InsertNextCell(1, &id);
    }
  }
  verts->Modified();
  polydata->Modified();
  return last;
}

// The inherited calls that change points by index and time are refused here and below, because
// they would alter the mirror without its landmark children. They log an error and change nothing.
int ruvoVMELandmarkCloud::AppendPoint(double, double, double, double)
{
  ruvoLogError(kHeader, 118, "Unsupported function, use AppendLandmark instead!");
  return -1;
}

int ruvoVMELandmarkCloud::RemovePoint(vtkPolyData* polydata, int idx)
{
  // When the point cannot be removed, its bit and cell are left untouched so that the three still
  // agree.
  if (PolyDataRemovePoint(polydata, idx, kSource) != 0) {
    return 1;
  }
  // The point's visibility bit and vertex cell go with it, and the cells of
  // later points follow them down one place.
  if (vtkBitArray* bits = VisibilityBits(polydata)) {
    const vtkIdType count = bits->GetNumberOfTuples();
    if (idx < count) {
      // Closes the gap by copying each later bit down: 1, 0, 1, 1 without index 1 becomes 1, 1, 1,
      // and the spare last tuple is then cut off.
      for (vtkIdType i = idx; i + 1 < count; ++i) {
        bits->SetValue(i, bits->GetValue(i + 1));
      }
      bits->SetNumberOfTuples(count - 1);
      bits->Modified();
    }
  }
  if (vtkCellArray* verts = OwnVerts(polydata)) {
    DropVertexCell(polydata, verts, idx, true, false);
  }
  polydata->Modified();
  return 0;
}

int ruvoVMELandmarkCloud::RemovePoint(int, double)
{
  ruvoLogError(kHeader, 124, "Unsupported function, use RemoveLandmark instead!");
  return 1;
}

int ruvoVMELandmarkCloud::SetPoint(int, double*, double)
{
  ruvoLogError(kHeader, 130, "Unsupported function, use SetLandmark instead!");
  return 1;
}

int ruvoVMELandmarkCloud::SetPoint(int, double, double, double, double)
{
  ruvoLogError(kHeader, 133, "Unsupported function, use SetLandmark instead!");
  return 1;
}

void ruvoVMELandmarkCloud::SetNumberOfPoints(int, double)
{
  ruvoLogError(kHeader, 139, "Unsupported function, use SetNumberOfLandmarks instead!");
}

vtkPolyData* ruvoVMELandmarkCloud::NewPolyData(double t)
{
  vtkPolyData* polydata = Superclass::NewPolyData(t);
  if (polydata == nullptr) {
    return nullptr;
  }
  // The poly data needs its own vertex array and bit scalars before AppendPoint runs, because that
  // method gives up when either is missing.
  vtkNew<vtkCellArray> verts;
  polydata->SetVerts(verts);
  vtkNew<vtkBitArray> bits;
  bits->SetNumberOfComponents(1);
  polydata->GetPointData()->SetScalars(bits);
  // A new time starts with a point at the origin for each landmark, in the default visibility; the
  // caller then sets the ones it knows.
  if (m_NumberOfLandmarks > 0) {
    AppendPoint(polydata, 0.0, 0.0, 0.0, m_NumberOfLandmarks);
  }
  return polydata;
}

// ---------------------------------------------------------------------------
// Landmarks

int ruvoVMELandmarkCloud::SetNumberOfLandmarks(int num)
{
  const int current = m_NumberOfLandmarks;
  if (num == current) {
    return 0;
  }
  // With no stored items there is nothing to resize. A later NewPolyData creates its points from
  // this count.
  if (m_DataVector == nullptr || m_DataVector->GetNumberOfItems() == 0) {
    m_NumberOfLandmarks = num;
    return 0;
  }
  for (auto it = m_DataVector->Begin(); it != m_DataVector->End(); ++it) {
    vtkPolyData* polydata = ItemPolyData(it->second);
    if (polydata == nullptr) {
      continue; // no poly data to mirror the landmarks into
    }
    const int before = static_cast<int>(polydata->GetNumberOfPoints());
    if (num > current) {
      const int last = AppendPoint(polydata, 0.0, 0.0, 0.0, num - current);
      if (last != num - 1 && before != num) {
        std::string message = "AppendLandmark: unexpected number of landmarks for timestamp t = ";
        message += NumberText(it->first);
        ruvoLogError(kSource, 420, message.c_str());
        return 1;
      }
    } else {
      // Removal runs from the highest index down, so no remaining point is renumbered: going from
      // 5 points to 3 removes index 4 and then 3.
      for (int i = before - 1; i >= num; --i) {
        if (RemovePoint(polydata, i) != 0) {
          std::string message = "RemoveLandmark: unexpected number of landmarks for timestamp t=";
          message += NumberText(it->first);
          ruvoLogError(kSource, 433, message.c_str());
          return 1;
        }
      }
    }
  }
  // The count is stored after all items have been handled, so an error return leaves it at its old
  // value.
  m_NumberOfLandmarks = num;
  return 0;
}

ruvoVMELandmark* ruvoVMELandmarkCloud::GetLandmark(int idx)
{
  // Count and list are checked separately because they can differ: SetNumberOfLandmarks changes
  // the count without adding children, and RemoveChild shortens the list before it lowers the
  // count.
  if (idx < 0 || idx >= m_NumberOfLandmarks || idx >= static_cast<int>(m_LMChildren.size())) {
    return nullptr;
  }
  return m_LMChildren[idx];
}

const char* ruvoVMELandmarkCloud::GetLandmarkName(int idx)
{
  ruvoVMELandmark* landmark = GetLandmark(idx);
  return landmark != nullptr ? landmark->GetName() : nullptr;
}

void ruvoVMELandmarkCloud::SetLandmarkName(int idx, const char* name)
{
  if (ruvoVMELandmark* landmark = GetLandmark(idx)) {
    landmark->SetName(name);
  }
}

// Compares whole names with regard to case and returns the first match. A null name matches
// nothing and gives -1.
int ruvoVMELandmarkCloud::FindLandmarkIndex(const char* name)
{
  if (name == nullptr) {
    return -1;
  }
  for (std::size_t i = 0; i < m_LMChildren.size(); ++i) {
    if (std::strcmp(m_LMChildren[i]->GetName(), name) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Looks the pointer up in the map without using the landmark itself; one that is not mirrored here
// gives -1.
int ruvoVMELandmarkCloud::GetLandmarkIndex(ruvoVMELandmark* landmark)
{
  auto found = m_LMIndexes.find(landmark);
  return found != m_LMIndexes.end() ? found->second : -1;
}

int ruvoVMELandmarkCloud::GetLandmarkPosition(int idx, double pos[3], double)
{
  ruvoVMELandmark* landmark = GetLandmark(idx);
  // Success is 1 and a missing landmark is 0, the reverse of the setters, where 0 means success.
  // `pos` is left untouched on failure.
  if (landmark == nullptr) {
    return 0;
  }
  landmark->GetPoint(pos, -1);
  return 1;
}

int ruvoVMELandmarkCloud::SetLandmark(int idx, double x, double y, double z, double t)
{
  if (idx < 0) {
    ruvoLogError(kSource, 512, "SetLandmark: point index out of range");
    return 1;
  }
  ruvoVMELandmark* landmark = GetLandmark(idx);
  if (landmark == nullptr) {
    std::string message = "Problems setting position of ";
    message += std::to_string(idx);
    message += "th landmark in the open cloud";
    ruvoLogError(kSource, 519, message.c_str());
    return 1;
  }
  // A pose built anew: the landmark is visible at t.
  landmark->SetPose(x, y, z, 0.0, 0.0, 0.0, t);
  // The negative value is resolved here so that the mirror is looked up, and created if needed, at
  // the actual current time.
  if (t < 0) {
    t = GetTimeStamp();
  }
  vtkPolyData* polydata = GetPolyData(t);
  if (polydata == nullptr) {
    polydata = NewPolyData(t);
  }
  PolyDataSetPoint(polydata, idx, x, y, z, kSource);
  // The flag is the visibility of the cloud's own point, apart from the landmark's. AddChild
  // starts it as false, so moving such a landmark does not make the cloud's point appear.
  return SetLandmarkVisibility(polydata, idx, m_LMFlags[idx]);
}

void ruvoVMELandmarkCloud::SetRadius(double radius, bool force)
{
  // Values that are nearly equal count as no change, so listeners are not told of rounding noise.
  // `force` skips the test for callers that have already written the member.
  if (!force && ruvoNearlyEqual(m_Radius, radius)) {
    return;
  }
  m_Radius = radius;
  Modified();
  InvokeEvent(this, CLOUD_RADIUS_MODIFIED);
}

double ruvoVMELandmarkCloud::GetRadius()
{
  return m_Radius;
}

void ruvoVMELandmarkCloud::SetSphereResolution(int res, bool force)
{
  if (!force && res == m_SphereResolution) {
    return;
  }
  m_SphereResolution = res;
  Modified();
  // Sent after the new value is stored, so a listener that asks for the resolution gets the new
  // one.
  InvokeEvent(this, CLOUD_SPHERE_RES);
}

int ruvoVMELandmarkCloud::GetSphereResolution()
{
  return m_SphereResolution;
}

bool ruvoVMELandmarkCloud::GetLandmarkVisibility(vtkPolyData* polydata, int idx)
{
  vtkBitArray* bits = polydata != nullptr ? VisibilityBits(polydata) : nullptr;
  if (bits == nullptr) {
    ruvoLogError(kSource,
                 602,
                 "GetLandmarkVisibility: Corrupted PolyData inside VME-PointSet, cannot found "
                 "visibility scalars");
    // Missing scalars, like an index outside them below, count as visible. Open depends on this
    // for stored points that have no visibility bit.
    return true;
  }
  if (idx < 0 || idx >= bits->GetNumberOfTuples()) {
    return true;
  }
  return bits->GetValue(idx) != 0;
}

int ruvoVMELandmarkCloud::SetLandmarkVisibility(vtkPolyData* polydata, int idx, bool visible)
{
  if (polydata == nullptr || idx < 0 || idx >= polydata->GetNumberOfPoints()) {
    ruvoLogError(kSource, 617, "SetLandmarkVisibility: point index out of range");
    return 1;
  }
  vtkBitArray* bits = VisibilityBits(polydata);
  if (bits != nullptr) {
    // Returning when nothing changes is more than a shortcut: showing a visible point again would
    // insert a second vertex cell for it.
    if (idx < bits->GetNumberOfTuples() && (bits->GetValue(idx) != 0) == visible) {
      return 0;
    }
  } else {
    ruvoLogError(kSource,
                 626,
                 "GetLandmarkVisibility: Corrupted PolyData inside VME-PointSet, cannot found "
                 "visibility scalars");
  }
  vtkCellArray* verts = OwnVerts(polydata);
  if (verts == nullptr || bits == nullptr) {
    ruvoLogError(kSource,
                 632,
                 "SetLandmarkVisibility: Corrupted PolyData inside VME-LandmarkCloud, cannot "
                 "found Vertx cells or scalars");
    return 1;
  }
  // InsertValue enlarges the array when the point has no bit yet, where SetValue would require the
  // place to exist.
  bits->InsertValue(idx, visible ? 1 : 0);
  bits->Modified();

  if (visible) {
    vtkIdType id = idx;
    // The cell is added at the end, so after hiding and showing again the order of cells may no
    // longer follow the order of points. Code must read the point id in a cell, not its position.
    verts->InsertNextCell(1, &id);
    verts->Modified();
    polydata->Modified();
    return 0;
  }

  // Hidden: rebuild the vertex cells without the point's.
  DropVertexCell(polydata, verts, idx, false, true);
  polydata->Modified();
  return 0;
}

int ruvoVMELandmarkCloud::SetVisibility(int idx, bool visible, double t)
{
  ruvoVMELandmark* landmark = GetLandmark(idx);
  if (landmark == nullptr) {
    std::string message = "SetVisibility: problems retrieving ";
    message += std::to_string(idx);
    message += "th child landamark for setting its visibility!";
    ruvoLogError(kSource, 690, message.c_str());
    return 1;
  }
  // The landmark's pose is written first, as GetVisibility reads from there; the rest of the
  // method brings the cloud's copy in line.
  landmark->SetLandmarkVisibility(visible, t);

  if (vtkPolyData* polydata = GetPolyData(t)) {
    if (GetLandmarkVisibility(polydata, idx) == visible) {
      return 0;
    }
    return SetLandmarkVisibility(polydata, idx, visible);
  }
  vtkPolyData* polydata = NewPolyData(t);
  if (polydata == nullptr) {
    std::string message = "SetVisibility: problems generarting Polydata at time";
    message += NumberText(t);
    ruvoLogError(kSource, 706, message.c_str());
    return 1;
  }
  // Every point of a new poly data has the default visibility.
  if (visible != (m_DefaultVisibility != 0)) {
    return SetLandmarkVisibility(polydata, idx, visible);
  }
  return 0;
}

bool ruvoVMELandmarkCloud::GetVisibility(int idx, double t)
{
  ruvoVMELandmark* landmark = GetLandmark(idx);
  if (landmark == nullptr) {
    std::string message = "GetVisibility: problems retrieving ";
    message += std::to_string(idx);
    message += "th child landamark for getting its visibility!";
    ruvoLogError(kSource, 723, message.c_str());
    return true;
  }
  // Answers from the landmark's pose and not from the mirror, in which AddChild hides the point
  // even when the landmark itself is visible.
  return landmark->GetLandmarkVisibility(t);
}

// ---------------------------------------------------------------------------
// Opening a point-only cloud

void ruvoVMELandmarkCloud::Open()
{
  // The new landmarks are held here by counted pointers until the cloud has taken them, because
  // the old items must be read and cleared before any child is added.
  std::vector<ruvoAutoPointer<ruvoVMELandmark>> landmarks;
  ruvoTagArray* tags = GetTagArray();
  std::vector<std::string> names;
  tags->GetTagList(names);
  for (const std::string& name : names) {
    // Eight is the length of the prefix, so only tags that begin with it count as landmark names.
    if (name.compare(0, 8, "LM_NAME_") != 0) {
      continue;
    }
    ruvoAutoPointer<ruvoVMELandmark> landmark = ruvoVMELandmark::New();
    const char* value = tags->GetTag(name.c_str())->GetValue(0);
    landmark->SetName(value != nullptr ? value : "");
    landmarks.push_back(landmark);
  }

  // Without name tags the first item decides how many landmarks there are: 3 points give "Landmark
  // 0", "Landmark 1" and "Landmark 2".
  if (landmarks.empty() && m_DataVector != nullptr) {
    vtkDataSet* first = nullptr;
    if (ruvoVMEItemVTK* item = ruvoVMEItemVTK::SafeDownCast(m_DataVector->GetItemByIndex(0))) {
      first = item->GetData();
    }
    const vtkIdType count = first != nullptr ? first->GetNumberOfPoints() : 0;
    for (vtkIdType i = 0; i < count; ++i) {
      ruvoAutoPointer<ruvoVMELandmark> landmark = ruvoVMELandmark::New();
      landmark->SetName(("Landmark " + std::to_string(i)).c_str());
      landmarks.push_back(landmark);
    }
  }

  if (m_DataVector != nullptr) {
    for (auto it = m_DataVector->Begin(); it != m_DataVector->End(); ++it) {
      const double t = it->first;
      vtkPolyData* polydata = ItemPolyData(it->second);
      if (polydata == nullptr) {
        std::string message = "Open: problems retrieving polydata for timestamp: ";
        message += NumberText(t);
        ruvoLogError(kSource, 790, message.c_str());
        continue;
      }
      for (std::size_t i = 0; i < landmarks.size(); ++i) {
        // Landmark i takes point i of every stored time, so each item becomes one pose per
        // landmark.
        const bool visible = GetLandmarkVisibility(polydata, static_cast<int>(i));
        double xyz[3] = { 0.0, 0.0, 0.0 };
        GetPoint(polydata, static_cast<int>(i), xyz);
        landmarks[i]->SetPoint(xyz, t);
        // The visibility has to follow SetPoint, which builds a fresh visible pose and would undo
        // an earlier hiding.
        landmarks[i]->SetLandmarkVisibility(visible, t);
      }
    }
    // Everything needed is now in the poses. Items kept here would have new points appended after
    // the old ones when the children are added.
    m_DataVector->RemoveAllItems();
  }
  // Restarts the numbering, so the first landmark added below gets index 0.
  SetNumberOfLandmarks(0);

  for (ruvoAutoPointer<ruvoVMELandmark>& landmark : landmarks) {
    landmark->ReparentTo(this); // rebuilds the items through AddChild
    landmark.UnRef();
  }
}

// ---------------------------------------------------------------------------
// Node operations

int ruvoVMELandmarkCloud::InternalInitialize()
{
  if (Superclass::InternalInitialize() != 0) {
    return 1;
  }
  // The positions recorded by InternalRestore are applied here, where the data vector's items can
  // be loaded.
  if (!m_LandmarksLeftOut.empty() && m_DataVector != nullptr) {
    const int stored = m_NumberOfLandmarks + static_cast<int>(m_LandmarksLeftOut.size());
    for (auto it = m_DataVector->Begin(); it != m_DataVector->End(); ++it) {
      // An item's data need not be in memory yet, and the points can be counted only once it is.
      it->second->UpdateData();
      vtkPolyData* polydata = ItemPolyData(it->second);
      // Only an item that still has a point for every recorded child is trimmed. With 3 landmarks
      // and 1 child of another kind, `stored` is 4 while the items have 3 points, so they are left
      // as they are.
      if (polydata == nullptr || polydata->GetNumberOfPoints() != stored) {
        continue;
      }
      // The positions were recorded in rising order and are removed from the back: for 1 and 3,
      // point 3 goes first and 1 still means the same point. The other way round, 3 would by then
      // name the former point 4.
      for (auto left = m_LandmarksLeftOut.rbegin(); left != m_LandmarksLeftOut.rend(); ++left) {
        RemovePoint(polydata, *left);
      }
    }
  }
  // Cleared so that a second initialisation does not remove further points.
  m_LandmarksLeftOut.clear();
  ruvoTagArray* tags = GetTagArray();
  const ruvoTagItem* state = tags->GetTag("QZT_VME_LANDMARK_CLOUD_STATE");
  // State 1 without the version tag marks a cloud held as bare points, which Open converts. In all
  // other cases it is enough that an item exists for the current time.
  if (!tags->IsTagPresent("RUVO_LMC_VERSION") && state != nullptr &&
      state->GetValueAsDouble(0) == 1) {
    Open();
  } else if (GetPolyData(GetTimeStamp()) == nullptr) {
    NewPolyData(GetTimeStamp());
  }
  // Written after the test above, so the cloud is not opened again the next time.
  tags->SetTag("QZT_VME_LANDMARK_CLOUD_STATE", 2);

  // Stored as an attribute of the cloud, where its landmarks look first when they are initialised.
  qxaMaterial* material = ruvoFindOrAddAttribute<qxaMaterial>(this, "MaterialAttributes");
  if (ruvoVMEOutputPointSet* output = ruvoVMEOutputPointSet::SafeDownCast(GetOutput())) {
    output->SetMaterial(material);
  }
  return 0;
}

bool ruvoVMELandmarkCloud::IsDataAvailable()
{
  if (m_DataVector == nullptr) {
    return true;
  }
  const double t = GetTimeStamp();
  ruvoVMEItem* item = m_DataVector->GetItemByTimeStamp(t);
  if (item != nullptr) {
    item->UpdateData();
  }
  // An animated cloud without an item at this exact time falls back on an end of its range: with
  // items at 1 and 5, time 0 uses the first and time 9 the last.
  if (item == nullptr && IsAnimated() && m_DataVector->GetNumberOfItems() > 0) {
    ruvoVMEItem* first = m_DataVector->GetItemByIndex(0);
    item = t < first->GetTimeStamp()
             ? first
             : m_DataVector->GetItemByIndex(m_DataVector->GetNumberOfItems() - 1);
  }
  // With no item to load there is nothing to wait for, so the data counts as available.
  return item != nullptr ? item->IsDataPresent() : true;
}

int ruvoVMELandmarkCloud::DeepCopy(ruvoVME* source)
{
  ruvoVMELandmarkCloud* cloud = SafeDownCast(source);
  if (cloud == nullptr || Superclass::DeepCopy(source) != 0) {
    return 1;
  }
  m_Radius = cloud->m_Radius;
  m_DefaultVisibility = cloud->m_DefaultVisibility;
  m_SphereResolution = cloud->m_SphereResolution;
  // The items are rebuilt as landmark children are added.
  if (m_DataVector != nullptr) {
    m_DataVector->RemoveAllItems();
  }
  // Set after the base copy. With this tag present, InternalInitialize does not send the copy
  // through Open, whatever state tag it carries.
  GetTagArray()->SetTag("RUVO_LMC_VERSION", 2);
  return 0;
}

// The radius is compared exactly here, unlike in SetRadius, so a tiny difference makes two clouds
// unequal.
bool ruvoVMELandmarkCloud::Equals(ruvoVME* other)
{
  ruvoVMELandmarkCloud* cloud = SafeDownCast(other);
  return cloud != nullptr && Superclass::Equals(other) && m_Radius == cloud->m_Radius &&
         m_NumberOfLandmarks == cloud->m_NumberOfLandmarks &&
         m_DefaultVisibility == cloud->m_DefaultVisibility &&
         m_SphereResolution == cloud->m_SphereResolution;
}

void ruvoVMELandmarkCloud::Print(std::ostream& os, const int indent) const
{
  Superclass::Print(os, indent);
  os << ruvoIndent(indent) << "Current Landmarks State:"
     << "\n";
  // Positions are absolute and, like the visibilities, read from the landmarks at the current time
  // rather than from the mirror.
  for (ruvoVMELandmark* landmark : m_LMChildren) {
    double xyz[3];
    landmark->GetPoint(xyz, -1);
    os << ruvoIndent(indent) << "LM: \"" << landmark->GetName() << "\" (" << xyz[0] << "," << xyz[1]
       << "," << xyz[2] << ") Visibility=" << (landmark->GetLandmarkVisibility(-1) ? 1 : 0) << "\n";
  }
}

ruvoGUI* ruvoVMELandmarkCloud::CreateGui()
{
  ruvoGUI* gui = ruvoVME::CreateGui();
  gui->SetListener(this);
  gui->Divider(0);
  // The field is given the address of the member and writes to it directly; OnEvent then only has
  // to announce the change. The integer field below works alike, with the largest 32-bit integer
  // as its limit.
  gui->Double(ID_LM_RADIUS, "Radius", &m_Radius, 0, 1e299);
  gui->Integer(ID_LM_SPHERE_RESOLUTION, "Resolution", &m_SphereResolution, 0, 2147483647);
  gui->Divider(0);
  return gui;
}

void ruvoVMELandmarkCloud::OnEvent(ruvoEventBase* event)
{
  if (ruvoEvent* e = ruvoEvent::SafeDownCast(event)) {
    switch (e->GetId()) {
      case ID_LM_RADIUS:
        // By now the panel has already written the new value into m_Radius, so comparing it with
        // itself would find no change. Forcing the call makes it mark the cloud as modified and
        // send the event.
        SetRadius(m_Radius, true);
        break;
      case ID_LM_SPHERE_RESOLUTION:
        SetSphereResolution(m_SphereResolution, true);
        break;
      default:
        ruvoVME::OnEvent(event);
        break;
    }
    return;
  }
  ruvoVMEGenericAbstract::OnEvent(event);
}

int ruvoVMELandmarkCloud::InternalStore(ruvoStorageElement* parent)
{
  // Set before the base class stores the node, so the tag is in the tag array by then;
  // InternalInitialize reads it to recognise a cloud that needs no opening.
  GetTagArray()->SetTag("RUVO_LMC_VERSION", 2);
  if (Superclass::InternalStore(parent) != 0) {
    return 1;
  }
  if (parent->StoreInteger("LM_SPHERE_RESOLUTION", m_SphereResolution) != 0) {
    return 1;
  }
  return parent->StoreDouble("LM_RADIUS", m_Radius) != 0 ? 1 : 0;
}

int ruvoVMELandmarkCloud::InternalRestore(ruvoStorageElement* node)
{
  // While this is set, AddChild does not copy poses into the mirror. It is cleared before the
  // result is checked, so a failed restore does not leave later additions unmirrored.
  m_Restoring = true;
  const int generic = Superclass::InternalRestore(node);
  m_Restoring = false;
  if (generic != 0) {
    return 1;
  }
  // A landmark of a type no factory knows was left out: its point must go
  // too, or every later landmark would read its predecessor's point.
  m_LandmarksLeftOut.clear();
  if (ruvoStorageElement* children = node->FindNestedElement("Children")) {
    // The ids of the landmarks that were really rebuilt, to be compared with the ids of the stored
    // nodes.
    std::set<int> restored;
    for (ruvoVMELandmark* landmark : m_LMChildren) {
      restored.insert(landmark->GetId());
    }
    int position = 0;
    for (ruvoStorageElement* item : children->GetChildren()) {
      if (item->GetName() == nullptr || std::strcmp(item->GetName(), "Node") != 0) {
        continue;
      }
      ruvoString text;
      int id = -1;
      // A node whose id is missing, unreadable or not among the restored landmarks has its place
      // recorded. With stored ids 7, 8, 9 and only 7 and 9 restored, position 1 is noted.
      if (!item->GetAttribute("Id", text) ||
          !ruvoStorageElement::ParseInteger(text.GetCStr(), id) || restored.count(id) == 0) {
        m_LandmarksLeftOut.push_back(position);
      }
      // Counts "Node" elements only, so other elements in between do not shift the positions.
      ++position;
    }
    if (position != m_NumberOfLandmarks + static_cast<int>(m_LandmarksLeftOut.size())) {
      m_LandmarksLeftOut.clear(); // other children than landmarks: no mapping
    }
  }
  // Both values are required: if either cannot be read, the restore as a whole reports failure.
  if (node->RestoreInteger("LM_SPHERE_RESOLUTION", m_SphereResolution) != 0) {
    return 1;
  }
  return node->RestoreDouble("LM_RADIUS", m_Radius) != 0 ? 1 : 0;
}
