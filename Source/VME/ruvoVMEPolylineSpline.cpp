/*
 * Computes a resampled spline curve from the points of a linked polyline or landmark cloud.
 * InternalUpdate runs UpdateSpline, which gets the points from SourcePoints and hands them to
 * Resample; that fills m_SplinePoints and then m_Polyline, the input of the custom data pipe. The
 * setters change a setting and mark the node modified without computing anything, while panel
 * changes go through Rebuild, which also updates the output and the views. Pose and output share
 * one transform, m_Transform.
 */
#include "ruvoVMEPolylineSpline.h"

#include "ruvoAbsLogicManager.h"
#include "ruvoDataPipeCustom.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoStorageElement.h"
#include "ruvoTransform.h"
#include "ruvoVMELandmarkCloud.h"
#include "ruvoVMEOutputPolyline.h"
#include "ruvoVMEPolyline.h"

#include <vtkCardinalSpline.h>
#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <wx/intl.h>

#include <algorithm>
#include <string>

namespace {

const char* const kSource = "Source\\VME\\ruvoVMEPolylineSpline";
// GetPolylineLink in the header spells this name out itself, so the two must stay equal.
const char* const kLinkName = "PolylineSource";

const char* const kIcon[] = {
  "15 15 3 1",       "  c None",        "o c #2060C0",     "+ c #C03020",     "               ",
  " +             ", " o             ", " o             ", "  o         +  ", "  o        oo  ",
  "   o      o    ", "   +o    o     ", "     o   o     ", "      o o      ", "      o+       ",
  "               ", "               ", "               ", "               "
};

// The points of `source`, turned round when the coordinate `axis` (0 x,
// 1 y, 2 z) of the first is greater than that of the last.
vtkSmartPointer<vtkPoints> InIncreasingOrder(vtkPoints* source, int axis)
{
  auto points = vtkSmartPointer<vtkPoints>::New();
  points->SetDataTypeToDouble();
  const vtkIdType n = source->GetNumberOfPoints();
  points->SetNumberOfPoints(n);
  // An AxisReorder of 0 arrives as axis -1 and keeps the order. Just the two end points are
  // compared: x values 5, 9, 2 give 5 > 2 and become 2, 9, 5, so the points between need not end
  // up sorted.
  const bool reverse =
    axis >= 0 && n > 1 && source->GetPoint(0)[axis] > source->GetPoint(n - 1)[axis];
  for (vtkIdType i = 0; i < n; ++i) {
    points->SetPoint(i, source->GetPoint(reverse ? n - 1 - i : i));
  }
  return points;
}

} // namespace

ruvoVMEPolylineSpline::ruvoVMEPolylineSpline()
{
  m_Transform = ruvoTransform::New();
  // This reference is the one the destructor gives back with UnRegister.
  m_Transform->Register(this);

  ruvoVMEOutputPolyline* output = ruvoVMEOutputPolyline::New();
  output->SetTransform(m_Transform);
  SetOutput(output);

  m_Polyline = vtkPolyData::New();
  m_SplinePoints = vtkPoints::New();
  m_SplinePoints->SetDataTypeToDouble();

  ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::New();
  // The pipe is given this one poly data object, which is why Resample refills m_Polyline in place
  // and does not replace it.
  pipe->SetInput(m_Polyline);
  pipe->DependOnAbsPoseOn();
  SetDataPipe(pipe);

  SetDependsOnLinkedNode(true);
}

ruvoVMEPolylineSpline::~ruvoVMEPolylineSpline()
{
  // The panel goes first: its widgets are bound to this node's members.
  DeleteGui();
  // The output was given m_Transform, so it is let go before the node drops its own reference to
  // the transform.
  SetOutput(nullptr);
  m_Transform->UnRegister(this);
  m_Transform = nullptr;
  m_SplinePoints->Delete();
  m_SplinePoints = nullptr;
  m_Polyline->Delete();
  m_Polyline = nullptr;
}

const char* const* ruvoVMEPolylineSpline::GetIcon()
{
  return kIcon;
}

bool ruvoVMEPolylineSpline::AcceptPolylineOrLandmarkCloud(ruvoVME* node)
{
  return node != nullptr && (node->IsA("ruvoVMEPolyline") || node->IsA("ruvoVMELandmarkCloud"));
}

// ---------------------------------------------------------------------------
// Settings

void ruvoVMEPolylineSpline::SetPolylineLink(ruvoVME* source)
{
  SetMandatoryLink(kLinkName, source);
  Modified();
}

void ruvoVMEPolylineSpline::SetSamplesPerPoint(int samples)
{
  // Clamping comes before the comparison: 5000 becomes 1000, and a second call with 5000 then
  // finds no change and does not mark the node modified.
  samples = std::clamp(samples, 0, MAX_SAMPLES_PER_POINT);
  if (samples != m_SamplesPerPoint) {
    m_SamplesPerPoint = samples;
    Modified();
  }
}

void ruvoVMEPolylineSpline::SetAxisReorder(int axis)
{
  if (axis >= 0 && axis <= 3 && axis != m_AxisReorder) {
    m_AxisReorder = axis;
    Modified();
  }
}

void ruvoVMEPolylineSpline::SetClosePolyline(int close)
{
  if (close != m_ClosePolyline) {
    m_ClosePolyline = close;
    Modified();
  }
}

// ---------------------------------------------------------------------------
// Node operations

void ruvoVMEPolylineSpline::Print(std::ostream& os, const int indent) const
{
  ruvoVME::Print(os, indent);
  m_Transform->GetMatrix()->Print(os, ruvoIndent(indent).GetNextIndent());
}

void ruvoVMEPolylineSpline::SetMatrix(const ruvoMatrix& matrix)
{
  m_Transform->SetMatrix(matrix);
  Modified();
}

void ruvoVMEPolylineSpline::GetLocalTimeStamps(std::vector<double>& timeStamps)
{
  timeStamps.clear();
}

bool ruvoVMEPolylineSpline::IsDataAvailable()
{
  ruvoVME* source = GetLink(kLinkName);
  return source != nullptr && source->IsDataAvailable();
}

ruvoString ruvoVMEPolylineSpline::GetVisualPipe()
{
  return ruvoString("ruvoPipePolyline");
}

int ruvoVMEPolylineSpline::DeepCopy(ruvoVME* source)
{
  ruvoVMEPolylineSpline* other = ruvoVMEPolylineSpline::SafeDownCast(source);
  if (other == nullptr) {
    return RefuseCopy(source, kSource, __LINE__);
  }
  if (ruvoVME::DeepCopy(source) != 0) {
    return 1;
  }
  if (other == this) {
    return 0;
  }
  // When the other node has no source, this node's link stays as the base copy left it.
  if (ruvoVME* polyline = other->GetLink(kLinkName)) {
    SetMandatoryLink(kLinkName, polyline);
  }
  m_Transform->SetMatrix(*other->m_Transform->GetMatrix());
  // The node copy gave this node a copy of the other's pipe: it computes
  // into this node's curve.
  if (ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::SafeDownCast(GetDataPipe())) {
    pipe->SetInput(m_Polyline);
    pipe->DependOnAbsPoseOn();
  }
  // The settings are assigned directly, not through their setters, so one Modified at the end
  // covers them all.
  m_SamplesPerPoint = other->m_SamplesPerPoint;
  m_AxisReorder = other->m_AxisReorder;
  m_ClosePolyline = other->m_ClosePolyline;
  Modified();
  return 0;
}

bool ruvoVMEPolylineSpline::Equals(ruvoVME* other)
{
  ruvoVMEPolylineSpline* node = ruvoVMEPolylineSpline::SafeDownCast(other);
  if (node == nullptr || !ruvoVME::Equals(other)) {
    return false;
  }
  // Sources are compared by pointer: two splines linked to separate polylines with the same points
  // are not equal.
  return m_Transform->GetMatrix()->Equals(node->m_Transform->GetMatrix()) &&
         GetLink(kLinkName) == node->GetLink(kLinkName) && m_AxisReorder == node->m_AxisReorder &&
         m_SamplesPerPoint == node->m_SamplesPerPoint && m_ClosePolyline == node->m_ClosePolyline;
}

// ---------------------------------------------------------------------------
// Persistence

int ruvoVMEPolylineSpline::InternalStore(ruvoStorageElement* parent)
{
  // SamplesPerPoint gets no key, so a restored node keeps the value it has, 100 for a newly built
  // one. The chain stops at the first key that fails.
  if (ruvoVME::InternalStore(parent) != 0 ||
      parent->StoreMatrix("Transform", m_Transform->GetMatrix()) != 0 ||
      parent->StoreInteger("AxisReorder", m_AxisReorder) != 0 ||
      parent->StoreInteger("ClosePolyline", m_ClosePolyline) != 0) {
    return 1;
  }
  return 0;
}

int ruvoVMEPolylineSpline::InternalRestore(ruvoStorageElement* node)
{
  if (ruvoVME::InternalRestore(node) != 0) {
    return 1;
  }
  // The pose is read into a local matrix, so a missing or unreadable "Transform" leaves
  // m_Transform as it was, although the node keys have been restored by then.
  ruvoMatrix pose;
  if (node->FindNestedElement("Transform") == nullptr ||
      node->RestoreMatrix("Transform", &pose) != 0) {
    return 1;
  }
  int value = 0;
  if (node->FindNestedElement("AxisReorder") != nullptr &&
      node->RestoreInteger("AxisReorder", value) == 0) {
    // The setter ignores values outside 0..3, so an out-of-range stored number changes nothing.
    SetAxisReorder(value);
  }
  if (node->FindNestedElement("ClosePolyline") != nullptr &&
      node->RestoreInteger("ClosePolyline", value) == 0) {
    SetClosePolyline(value);
  }
  m_Transform->SetMatrix(pose);
  Modified();
  GetLogicManager()->CameraUpdate();
  return 0;
}

// ---------------------------------------------------------------------------
// Curve

void ruvoVMEPolylineSpline::InternalUpdate()
{
  UpdateSpline();
}

vtkSmartPointer<vtkPoints> ruvoVMEPolylineSpline::SourcePoints()
{
  ruvoVME* source = GetLink(kLinkName);
  if (ruvoVMEPolyline* polyline = ruvoVMEPolyline::SafeDownCast(source)) {
    polyline->Update();
    vtkPolyData* data = vtkPolyData::SafeDownCast(polyline->GetOutput()->GetVTKData());
    if (data == nullptr || data->GetPoints() == nullptr) {
      // An empty set, unlike null, still reaches Resample and clears the curve; null would leave
      // the previous curve in place.
      return vtkSmartPointer<vtkPoints>::New();
    }
    // The setting's 1, 2, 3 become coordinate indices 0, 1, 2. ClosePolyline plays no part for a
    // polyline source.
    return InIncreasingOrder(data->GetPoints(), m_AxisReorder - 1);
  }

  ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::SafeDownCast(source);
  if (cloud == nullptr) {
    return nullptr;
  }
  cloud->Update();
  auto points = vtkSmartPointer<vtkPoints>::New();
  points->SetDataTypeToDouble();
  for (int i = 0; i < cloud->GetNumberOfChildren(); ++i) {
    ruvoVMEOutput* output = cloud->GetChild(i)->GetOutput();
    // A landmark without an output is left out, and the curve runs directly between its
    // neighbours.
    if (output == nullptr) {
      continue;
    }
    double position[3];
    double orientation[3];
    output->GetPose(position, orientation, -1);
    points->InsertNextPoint(position);
  }
  // Landmarks A, B, C become A, B, C, A, so 100 samples per point give 400 samples, not 300. The
  // position is copied to a local array first because the insertion may reallocate the points'
  // storage.
  if (m_ClosePolyline != 0 && points->GetNumberOfPoints() > 0) {
    double first[3];
    points->GetPoint(0, first);
    points->InsertNextPoint(first);
  }

  // The positions are the cloud's local ones: the curve takes the cloud's
  // pose (only when it moved, so that the curve does not keep itself out
  // of date).
  if (ruvoMatrix* cloudPose = cloud->GetOutput()->GetAbsMatrix()) {
    ruvoMatrix target(*cloudPose);
    ruvoMatrix current(*GetOutput()->GetAbsMatrix());
    // With equal time stamps, the comparison can differ in the pose alone.
    target.SetTimeStamp(current.GetTimeStamp());
    if (!current.Equals(&target)) {
      SetAbsMatrix(*cloudPose, cloud->GetTimeStamp());
    }
  }
  return points;
}

void ruvoVMEPolylineSpline::Resample(vtkPoints* points)
{
  m_SplinePoints->Reset();
  const vtkIdType n = points->GetNumberOfPoints();
  // No points or a setting of 0 makes m zero; both branches below then do nothing and the curve
  // ends up empty.
  const vtkIdType m = n * m_SamplesPerPoint;
  m_SplinePoints->SetNumberOfPoints(m);
  if (n == 1) {
    // A spline needs two points: one point is a curve standing still.
    for (vtkIdType j = 0; j < m; ++j) {
      m_SplinePoints->SetPoint(j, points->GetPoint(0));
    }
  } else if (m > 0) {
    // One spline per coordinate, with the point index as parameter, so the distance between points
    // has no effect on how many samples fall between them.
    vtkNew<vtkCardinalSpline> splines[3];
    for (vtkIdType i = 0; i < n; ++i) {
      const double* p = points->GetPoint(i);
      for (int c = 0; c < 3; ++c) {
        splines[c]->AddPoint(static_cast<double>(i), p[c]);
      }
    }
    // Here n is at least 2 and the setting at least 1, so m - 1 is never zero. With 3 points and 4
    // samples each, m is 12 and the step 2/11; the middle point, at t = 1, falls between samples 5
    // and 6, so source points inside the curve need not be samples themselves.
    const double step = static_cast<double>(n - 1) / static_cast<double>(m - 1);
    for (vtkIdType j = 0; j < m; ++j) {
      // The last parameter is exactly the last point's.
      const double t = j == m - 1 ? static_cast<double>(n - 1) : step * static_cast<double>(j);
      m_SplinePoints->SetPoint(
        j, splines[0]->Evaluate(t), splines[1]->Evaluate(t), splines[2]->Evaluate(t));
    }
  }

  vtkNew<vtkCellArray> lines;
  // Four samples give the segments 0-1, 1-2 and 2-3; a single sample gives a point without a line.
  for (vtkIdType j = 0; j + 1 < m; ++j) {
    const vtkIdType segment[2] = { j, j + 1 };
    lines->InsertNextCell(2, segment);
  }
  vtkNew<vtkPoints> samples;
  samples->SetDataTypeToDouble();
  // The curve gets its own copy, because the next run resets and refills m_SplinePoints.
  samples->DeepCopy(m_SplinePoints);
  m_Polyline->Initialize();
  m_Polyline->SetPoints(samples);
  m_Polyline->SetLines(lines);
  m_Polyline->Modified();
}

void ruvoVMEPolylineSpline::UpdateSpline()
{
  vtkSmartPointer<vtkPoints> points = SourcePoints();
  if (points != nullptr) {
    Resample(points);
  }
}

// ---------------------------------------------------------------------------
// Panel

ruvoGUI* ruvoVMEPolylineSpline::CreateGui()
{
  ruvoGUI* gui = ruvoVME::CreateGui();
  if (gui == nullptr) {
    return nullptr;
  }
  gui->Divider(0);
  // The entry is bound to the member and bypasses SetSamplesPerPoint, so OnEvent does the clamping
  // and the Modified call for it.
  gui->Integer(ID_DEGREE, _("Degree"), &m_SamplesPerPoint, 0, MAX_SAMPLES_PER_POINT, "");
  ruvoVME* source = GetLink(kLinkName);
  // The button shows this member by address; after a new choice OnEvent changes the string and
  // refreshes the panel.
  m_PolylineName = source != nullptr ? ruvoString(source->GetName()) : ruvoString(_("none"));
  gui->Button(ID_LINK_POLYLINE,
              &m_PolylineName,
              _("Polyline / Landmark Cloud"),
              _("Select the Polyline or Landmark Cloud to create the Spline"));
  gui->Bool(ID_CLOSE_POLYLINE, _("Close Polyline"), &m_ClosePolyline, true, "");
  gui->Update();
  return gui;
}

void ruvoVMEPolylineSpline::Rebuild()
{
  // The node is marked modified before the output is updated, so that the update finds it changed;
  // the views follow once the curve is new.
  Modified();
  GetOutput()->Update();
  GetLogicManager()->CameraUpdate();
}

void ruvoVMEPolylineSpline::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (e != nullptr && m_Gui != nullptr && e->GetSender() == static_cast<void*>(m_Gui)) {
    switch (e->GetId()) {
      case ID_LINK_POLYLINE: {
        ruvoString title(_("Choose vme"));
        ruvoEvent choose(this, VME_CHOOSE, &title);
        choose.SetNodeAccept(&ruvoVMEPolylineSpline::AcceptPolylineOrLandmarkCloud);
        // The event is local and is answered in place: the chosen node is read back from it, and
        // null leaves the link alone.
        ForwardUpEvent(&choose);
        ruvoVME* chosen = choose.GetVme();
        // The answer is tested again here, since SourcePoints can read just these two types.
        if (chosen != nullptr && AcceptPolylineOrLandmarkCloud(chosen)) {
          SetPolylineLink(chosen);
          m_PolylineName = chosen->GetName();
          Rebuild();
          if (m_Gui != nullptr) {
            m_Gui->Update();
          }
        }
        return;
      }
      case ID_DEGREE:
        // The entry keeps the range; a value set behind its back is
        // brought into it too.
        m_SamplesPerPoint = std::clamp(m_SamplesPerPoint, 0, MAX_SAMPLES_PER_POINT);
        m_Gui->Update();
        Rebuild();
        return;
      case ID_CLOSE_POLYLINE:
        Rebuild();
        return;
      default:
        break;
    }
  }
  // Events from other senders and panel ids not handled above arrive here; the handled cases have
  // returned already.
  ruvoVME::OnEvent(event);
}
