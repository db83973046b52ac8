/*
 * Computes the meter's path and its length for the wrap mode in force. The manual mode chains line
 * segments through the middle points; the automated modes look for a tangent point from each end,
 * cut the surface with the plane through both points and its centre, and join the clipped arc to
 * two straight lines. Positions are read in absolute coordinates and brought into the node's frame
 * with m_TmpTransform, which has to hold the inverse of the output's pose by then. The modes share
 * m_Goniometer as the collector of pieces, so each clears its inputs before adding new ones, and
 * PublishPath then copies the result to m_OutputData.
 */
#include "ruvoVMEWrappedMeter.h"

#include "qxaMaterial.h"
#include "qxaMeter.h"
#include "ruvoAttributeSupport.h"
#include "ruvoIds.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoTransform.h"
#include "ruvoVMELandmarkCloud.h"
#include "ruvoVMEOutputWrappedMeter.h"

#include <vtkAppendPolyData.h>
#include <vtkCell.h>
#include <vtkClipPolyData.h>
#include <vtkCutter.h>
#include <vtkLineSource.h>
#include <vtkMath.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkOBBTree.h>
#include <vtkPlane.h>
#include <vtkPlaneSource.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <wx/translation.h>

#include <algorithm>
#include <cmath>

namespace {

ruvoString Tr(const char* text)
{
  return ruvoString(wxGetTranslation(wxString::FromUTF8(text)));
}

double Distance(const double a[3], const double b[3])
{
  return std::sqrt(vtkMath::Distance2BetweenPoints(a, b));
}

// Switches VTK's process-wide warnings off for its lifetime and gives the
// caller's setting back afterwards.
class QuietVTK
{
public:
  QuietVTK()
    : m_Saved(vtkObject::GetGlobalWarningDisplay())
  {
    vtkObject::GlobalWarningDisplayOff();
  }
  ~QuietVTK() { vtkObject::SetGlobalWarningDisplay(m_Saved); }
  // A copy would restore the setting when it is destroyed and so end the quiet period too early.
  QuietVTK(const QuietVTK&) = delete;
  QuietVTK& operator=(const QuietVTK&) = delete;

private:
  int m_Saved;
};

// A unit vector perpendicular to `a`: the part of `hint` across `a` when it
// has one, else any perpendicular.
void Across(const double a[3], const double hint[3], double out[3])
{
  double unit[3] = { a[0], a[1], a[2] };
  // Normalize returns the former length, so a zero vector is caught here and gives a zero result
  // instead of a direction.
  if (vtkMath::Normalize(unit) == 0.0) {
    out[0] = out[1] = out[2] = 0.0;
    return;
  }
  const double along = vtkMath::Dot(hint, unit);
  for (int i = 0; i < 3; ++i) {
    out[i] = hint[i] - along * unit[i];
  }
  // For a = (0,0,2), the hint (1,0,1) leaves (1,0,0), while the hint (0,0,1) leaves nothing across
  // a and any perpendicular is taken.
  if (vtkMath::Normalize(out) < 1e-9) {
    double other[3];
    vtkMath::Perpendiculars(unit, out, other, 0.0);
  }
}

} // namespace

int ruvoVMEWrappedMeter::InternalInitialize()
{
  if (ruvoVME::InternalInitialize() != 0) {
    return 1;
  }
  qxaMaterial* material = ruvoFindOrAddAttribute<qxaMaterial>(this, "MaterialAttributes");
  if (ruvoVMEOutputWrappedMeter* output = ruvoVMEOutputWrappedMeter::SafeDownCast(GetOutput())) {
    output->SetMaterial(material);
  }
  return 0;
}

void ruvoVMEWrappedMeter::InternalPreUpdate()
{
  // Called for its side effect: the settings attribute is made and attached when the node has
  // none.
  GetMeterAttributes();
}

void ruvoVMEWrappedMeter::InternalUpdate()
{
  // Done in any mode, so the panel's names follow the links even when the mode computes nothing.
  // In that case the last path and distance stay.
  RefreshLinkNames();
  if (m_WrapMode == MANUAL_WRAP) {
    InternalUpdateManual();
  } else if (m_WrapMode == AUTOMATED_WRAP) {
    InternalUpdateAutomated();
  } else if (m_WrapMode == AUTOMATED_WRAP_BY_AXES) {
    InternalUpdateAutomatedByAxes();
  }
}

void ruvoVMEWrappedMeter::RefreshLinkNames()
{
  const ruvoString none = Tr("none");
  auto nameOf = [&none](ruvoVME* node) {
    return node != nullptr ? ruvoString(node->GetName()) : none;
  };
  m_StartVmeName = nameOf(GetLink("StartVME"));
  m_EndVme1Name = nameOf(GetLink("EndVME1"));
  m_WrappedVmeName = nameOf(GetLink("WrappedVME"));
}

bool ruvoVMEWrappedMeter::GetAbsPosition(ruvoVME* node, double position[3])
{
  ruvoVMEOutput* output = node != nullptr ? node->GetOutput() : nullptr;
  if (output == nullptr) {
    return false;
  }
  // The output is brought up to date before its pose is read, else the position could be that of
  // an earlier state.
  output->Update();
  output->GetAbsPose(position, nullptr, -1);
  return true;
}

void ruvoVMEWrappedMeter::PublishPath()
{
  // With no piece connected the data set is emptied, so a failed update doesn't leave the previous
  // path on show. Otherwise the data is copied into the same object, and those who hold
  // m_OutputData keep a valid pointer.
  if (m_Goniometer->GetNumberOfInputConnections(0) == 0) {
    m_OutputData->Initialize();
  } else {
    m_Goniometer->Update();
    m_OutputData->DeepCopy(m_Goniometer->GetOutput());
  }
  m_OutputData->Modified();
}

void ruvoVMEWrappedMeter::InternalUpdateManual()
{
  NamesFromOrderWhenEmpty();
  qxaMeter* settings = GetMeterAttributes();
  const double threshold = settings->PrepareThreshold();
  // Any other meter mode leaves the path, the middle points and the distance of the last update
  // untouched.
  if (settings->m_MeterMode != 0) {
    return;
  }

  ruvoVME* start = GetLink("StartVME");
  ruvoVME* end = GetLink("EndVME1");
  const bool consistent = CheckMiddlePointLinks();

  m_Goniometer->RemoveAllInputs();
  m_MiddlePoints.clear();
  m_LineSourceList.clear();

  // The test also fills m_StartPoint and m_EndPoint. They are read only when both links exist and
  // the middle points are consistent; otherwise they keep their former values.
  bool valid = start != nullptr && end != nullptr && consistent &&
               GetAbsPosition(start, m_StartPoint) && GetAbsPosition(end, m_EndPoint);
  for (std::size_t i = 0; valid && i < m_MiddlePointNames.size(); ++i) {
    ruvoVME* node = GetMiddlePointNode(static_cast<int>(i));
    std::array<double, 3> point{ 0, 0, 0 };
    if (ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::SafeDownCast(node)) {
      // The cloud gives its landmarks' positions in the world already.
      const int index = cloud->FindLandmarkIndex(m_MiddlePointNames[i].GetCStr());
      // A landmark that isn't found, or a position call that returns 0, gives up the whole path; a
      // point is never skipped, since that would give a shorter length that looks valid.
      if (index < 0 || cloud->GetLandmarkPosition(index, point.data(), -1) == 0) {
        valid = false;
        break;
      }
    } else if (!GetAbsPosition(node, point.data())) {
      // A name without a node of that name has no position.
      valid = false;
      break;
    }
    m_MiddlePoints.push_back(point);
  }

  if (!valid) {
    m_MiddlePoints.clear();
    m_Distance = -1.0;
  } else {
    // The length is summed over the absolute points, before they are moved into the node's frame.
    // Start (0,0,0), middle (3,4,0) and end (3,4,12) give 5 + 12 = 17; with measure type 1 and an
    // initial measure of 10 the distance is 7.
    const double* previous = m_StartPoint;
    m_Distance = 0.0;
    for (const auto& point : m_MiddlePoints) {
      m_Distance += Distance(previous, point.data());
      previous = point.data();
    }
    m_Distance += Distance(previous, m_EndPoint);
    if (settings->m_MeasureType == 1) {
      m_Distance -= settings->m_InitMeasure;
    }

    m_TmpTransform->SetMatrix(*GetOutput()->GetAbsMatrix());
    m_TmpTransform->Invert();
    double s[3], e[3];
    m_TmpTransform->TransformPoint(m_StartPoint, s);
    m_TmpTransform->TransformPoint(m_EndPoint, e);
    // The path is then one line from s to e. The second line is shrunk to the point s, so it adds
    // no length and keeps no points of an earlier path.
    if (m_MiddlePoints.empty()) {
      m_LineSource2->SetPoint1(s);
      m_LineSource2->SetPoint2(s);
      m_LineSource->SetPoint1(s);
      m_LineSource->SetPoint2(e);
      m_Goniometer->AddInputConnection(m_LineSource->GetOutputPort());
      m_Goniometer->AddInputConnection(m_LineSource2->GetOutputPort());
    } else {
      // Holds the end of the previous segment, so the pieces join up: two middle points give three
      // segments, the last one added after the loop.
      double from[3] = { s[0], s[1], s[2] };
      for (const auto& point : m_MiddlePoints) {
        double to[3];
        m_TmpTransform->TransformPoint(point.data(), to);
        auto segment = vtkSmartPointer<vtkLineSource>::New();
        segment->SetPoint1(from);
        segment->SetPoint2(to);
        m_Goniometer->AddInputConnection(segment->GetOutputPort());
        m_LineSourceList.push_back(segment);
        std::copy(to, to + 3, from);
      }
      auto segment = vtkSmartPointer<vtkLineSource>::New();
      segment->SetPoint1(from);
      segment->SetPoint2(e);
      m_Goniometer->AddInputConnection(segment->GetOutputPort());
      m_LineSourceList.push_back(segment);
    }
  }
  PublishPath();

  InvokeEvent(this, VME_OUTPUT_DATA_UPDATE);
  // Only the plain measure with the event switched on is checked. The test for a distance of at
  // least 0 keeps the failure value -1 from counting as a length, which it otherwise would with a
  // threshold of -5.
  if (settings->m_MeasureType == 0 && settings->m_ThresholdEvent > 0 && m_Distance >= 0 &&
      m_Distance >= threshold) {
    InvokeEvent(this, LENGTH_THRESHOLD_EVENT);
  }
}

void ruvoVMEWrappedMeter::InternalUpdateAutomated()
{
  UpdateAutomated(false);
}

void ruvoVMEWrappedMeter::InternalUpdateAutomatedByAxes()
{
  UpdateAutomated(true);
}

void ruvoVMEWrappedMeter::UpdateStraightLine(const double s[3], const double e[3])
{
  // Relies on the caller having cleared m_Goniometer. Both points are in the node's frame, and the
  // distance is measured there.
  m_LineSource->SetPoint1(s);
  m_LineSource->SetPoint2(e);
  m_Goniometer->AddInputConnection(m_LineSource->GetOutputPort());
  m_Distance = Distance(s, e);
  PublishPath();
  InvokeEvent(this, VME_OUTPUT_DATA_UPDATE);
  GetOutput()->Update();
}

bool ruvoVMEWrappedMeter::FindTangent(const double p[3],
                                      const double c[3],
                                      const double q[3],
                                      bool first,
                                      bool byAxes,
                                      const double y[3],
                                      const double z[3],
                                      vtkOBBTree* tree,
                                      vtkPoints* found)
{
  // The first ray passes through the centre and ends three times as far behind it: p at -10 and c
  // at 0 on an axis put the target at 30. The target then slides along a straight line while p
  // stays fixed, which swings the ray.
  double target[3];
  for (int i = 0; i < 3; ++i) {
    target[i] = c[i] + 3.0 * (c[i] - p[i]);
  }
  // The search goes out in steps of 50 until the ray misses, then back in steps of 5 until it hits
  // again. If it hits at 0, 50 and 100 and misses at 150, it tries 145, 140 and so on. The ray is
  // four times as long as the way from p to c, so 5 at the target is 1.25 at the centre's
  // distance, which limits how closely the tangent is met.
  double step = 50.0;
  double sign = 1.0;
  double direction[3] = { 0, 0, 0 };
  vtkNew<vtkPoints> hits;
  found->Reset();
  for (int iteration = 0; iteration < MAX_TANGENT_STEPS; ++iteration) {
    tree->IntersectWithLine(p, target, hits, nullptr);
    const vtkIdType k = hits->GetNumberOfPoints();
    if (k == 0) {
      // Only the first miss turns the sweep round; later misses keep stepping back by 5.
      if (sign > 0) {
        sign = -1.0;
        step = 5.0;
      }
    } else {
      // Hits on the way out are stored but don't end the search; the first hit on the way back
      // does, and its points are the result.
      found->DeepCopy(hits);
      if (sign < 0) {
        return true;
      }
    }
    // The direction is chosen once and kept for all later steps, so the target stays on one line
    // and the way back retraces the way out.
    if (iteration == 0) {
      double a[3], b[3];
      for (int i = 0; i < 3; ++i) {
        a[i] = target[i] - p[i];
        b[i] = q[i] - target[i];
      }
      if (!byAxes) {
        double ab[3];
        vtkMath::Cross(a, b, ab);
        // (a x b) x a is the part of b across the ray, scaled by the square of a's length, so the
        // direction points to q's side of the ray.
        vtkMath::Cross(ab, a, direction);
        if (vtkMath::Normalize(direction) < 1e-12) {
          // The ray runs along the segment: swing it across, towards the
          // surface's y axis.
          Across(a, y, direction);
        }
      } else {
        double toCenter[3], toOther[3], normal[3];
        for (int i = 0; i < 3; ++i) {
          toCenter[i] = c[i] - p[i];
          toOther[i] = q[i] - p[i];
        }
        vtkMath::Cross(toCenter, toOther, normal);
        if (vtkMath::Normalize(normal) < 1e-12) {
          Across(toCenter, y, direction);
        } else {
          vtkMath::Cross(normal, toCenter, direction);
          vtkMath::Normalize(direction);
        }
        // The sign is now settled by the surface's y axis. For the first end the height is fixed
        // at -1, so the direction is turned to negative y, and the reversed move below sweeps
        // towards positive y. For the other end it is the height of p over the centre along z: 3
        // above gives 3 and a sweep towards negative y, below the centre one towards positive y. A
        // direction with no y part is left alone.
        const double dotY = vtkMath::Dot(direction, y);
        const double dotZ = vtkMath::Dot(direction, z);
        ruvoLogMessage("DotVersorY %.2f ", dotY);
        ruvoLogMessage("DotVersorZ %.2f ", dotZ);
        // Written as a height, never as "-0.00".
        const double height = first ? -1.0 : 0.0 - vtkMath::Dot(toCenter, z) + 0.0;
        ruvoLogMessage("Z: %.2f", height);
        const bool wantPositive = height >= 0;
        if (dotY != 0.0 && (dotY > 0) != wantPositive) {
          for (double& v : direction) {
            v = -v;
          }
        }
      }
    }
    // The sign carries the phase, out or back. Mode 2 and side 0 move against the direction, any
    // other side along it.
    double move = sign * step;
    if (byAxes) {
      move = -move;
    } else if (m_WrapSide == 0) {
      move = -move;
    }
    for (int i = 0; i < 3; ++i) {
      target[i] += move * direction[i];
    }
  }
  return false;
}

void ruvoVMEWrappedMeter::UpdateAutomated(bool byAxes)
{
  ruvoVME* start = GetLink("StartVME");
  ruvoVME* end = GetLink("EndVME1");
  ruvoVME* wrapped = GetLink("WrappedVME");
  // Cleared before any test, so the exits that only call PublishPath hand out an empty path.
  m_Goniometer->RemoveAllInputs();

  // Stays null when a link, an output or a position is missing, or when the wrapped node's data
  // isn't poly data; the one test below covers all these cases.
  vtkPolyData* surfaceData = nullptr;
  ruvoMatrix wrappedPose;
  if (start != nullptr && end != nullptr && wrapped != nullptr && wrapped->GetOutput() != nullptr &&
      GetAbsPosition(start, m_StartPoint) && GetAbsPosition(end, m_EndPoint)) {
    wrapped->GetOutput()->Update();
    surfaceData = vtkPolyData::SafeDownCast(wrapped->GetOutput()->GetVTKData());
    wrappedPose = *wrapped->GetOutput()->GetAbsMatrix();
  }
  // Zero stands for a path that isn't wrapped, so the points of an earlier wrap are wiped before
  // any exit.
  for (int i = 0; i < 3; ++i) {
    m_FirstTangentPoint[i] = 0.0;
    m_LastTangentPoint[i] = 0.0;
  }
  if (surfaceData == nullptr) {
    m_Distance = -1.0;
    PublishPath();
    return;
  }

  // The centre of the surface's data taken where the surface lies, its
  // rotation included.
  double bounds[6];
  surfaceData->GetBounds(bounds);
  const double localCenter[3] = { (bounds[0] + bounds[1]) / 2,
                                  (bounds[2] + bounds[3]) / 2,
                                  (bounds[4] + bounds[5]) / 2 };
  {
    ruvoTransform* toWorld = ruvoTransform::New();
    toWorld->SetMatrix(wrappedPose);
    toWorld->TransformPoint(localCenter, m_WrappedCenter);
    toWorld->Delete();
  }

  m_Distance = 0.0;
  m_TmpTransform->SetMatrix(*GetOutput()->GetAbsMatrix());
  m_TmpTransform->Invert();
  double s[3], e[3], c[3];
  m_TmpTransform->TransformPoint(m_StartPoint, s);
  m_TmpTransform->TransformPoint(m_EndPoint, e);
  m_TmpTransform->TransformPoint(m_WrappedCenter, c);

  double sc[3], se[3], cross[3];
  for (int i = 0; i < 3; ++i) {
    sc[i] = s[i] - c[i];
    se[i] = s[i] - e[i];
  }
  vtkMath::Cross(sc, se, cross);
  // Exactly zero when s, e and c lie on one line, or when s falls on e or c. There is no side to
  // choose then, and only a real crossing of the surface leads to a wrap.
  const bool collinear = cross[0] == 0.0 && cross[1] == 0.0 && cross[2] == 0.0;

  // The surface in this node's frame: its own pose, then this node's
  // inverse pose.
  vtkNew<vtkMatrix4x4> toNode;
  vtkMatrix4x4::Multiply4x4(
    m_TmpTransform->GetMatrix()->GetVTKMatrix(), wrappedPose.GetVTKMatrix(), toNode);
  vtkNew<vtkTransform> surfaceTransform;
  surfaceTransform->SetMatrix(toNode);
  vtkNew<vtkTransformPolyDataFilter> surfaceFilter;
  surfaceFilter->SetInputData(surfaceData);
  surfaceFilter->SetTransform(surfaceTransform);
  surfaceFilter->Update();
  vtkPolyData* surface = surfaceFilter->GetOutput();

  // Lives until the method returns, so the tree and the clipping below run without VTK's warnings,
  // and each return gives the setting back.
  const QuietVTK quiet;
  vtkNew<vtkOBBTree> tree;
  tree->SetDataSet(surface);
  tree->BuildLocator();

  // InsideOrOutside gives 1 for outside, -1 for inside and 0 when it can't tell. A tangent needs
  // an end outside the surface, so any other answer takes the straight line.
  if (tree->InsideOrOutside(s) != 1 || tree->InsideOrOutside(e) != 1) {
    UpdateStraightLine(s, e);
    return;
  }
  vtkNew<vtkPoints> crossings;
  tree->IntersectWithLine(s, e, crossings, nullptr);
  const vtkIdType n = crossings->GetNumberOfPoints();

  // The surface's axes, turned into this node's frame.
  double y[3], z[3];
  {
    double worldY[3], worldZ[3];
    ruvoMatrix::GetVersor(1, wrappedPose, worldY);
    ruvoMatrix::GetVersor(2, wrappedPose, worldZ);
    // Only the 3 by 3 part of the row-ordered matrix is used; an axis is a direction, and adding
    // the translation would bend it.
    const double* m = m_TmpTransform->GetMatrix()->GetElements();
    for (int r = 0; r < 3; ++r) {
      y[r] = m[4 * r] * worldY[0] + m[4 * r + 1] * worldY[1] + m[4 * r + 2] * worldY[2];
      z[r] = m[4 * r] * worldZ[0] + m[4 * r + 1] * worldZ[1] + m[4 * r + 2] * worldZ[2];
    }
  }

  // A straight segment is taken only when it misses the surface.
  bool wrap = n > 0;
  if (!collinear && !wrap) {
    if (!byAxes) {
      double t = 0.0;
      double x[3];
      // The segment has to cross the plane through the centre across z, at a point whose y in the
      // node's frame is below the centre's. With the centre at y = 0, a crossing at -2 wraps and
      // one at 2 stays straight.
      if (vtkPlane::IntersectWithLine(s, e, z, c, t, x) == 1 && x[1] - c[1] < 0) {
        wrap = true;
      }
    } else {
      double v[3], w[3], vw[3], m[3];
      for (int i = 0; i < 3; ++i) {
        v[i] = e[i] - s[i];
        w[i] = c[i] - s[i];
      }
      vtkMath::Cross(v, w, vw);
      // m points from the segment's line straight to the centre, so a positive product means that
      // the centre lies on the surface's positive y side. With s = (-10,-2,0), e = (10,-2,0), c at
      // the origin and y = (0,1,0), m is (0,800,0) and the path wraps.
      vtkMath::Cross(vw, v, m);
      wrap = vtkMath::Dot(m, y) > 0;
    }
  }
  if (!wrap) {
    UpdateStraightLine(s, e);
    return;
  }

  vtkNew<vtkPoints> firstSet;
  vtkNew<vtkPoints> secondSet;
  // The two searches swap the roles of the ends. The second isn't run when the first fails, and a
  // path with only one tangent point is given up.
  if (!FindTangent(s, c, e, true, byAxes, y, z, tree, firstSet) ||
      !FindTangent(e, c, s, false, byAxes, y, z, tree, secondSet) ||
      firstSet->GetNumberOfPoints() == 0 || secondSet->GetNumberOfPoints() == 0) {
    ruvoLogMessage("No way around the wrapped surface was found.");
    m_Distance = -1.0;
    PublishPath();
    InvokeEvent(this, VME_OUTPUT_DATA_UPDATE);
    return;
  }

  double a[3], b[3];
  firstSet->GetPoint(0, a);
  secondSet->GetPoint(0, b);
  // The two straight parts; the arc's length is added once it has been clipped.
  m_Distance = Distance(s, a) + Distance(b, e);

  double ca[3], cb[3], normal[3];
  for (int i = 0; i < 3; ++i) {
    ca[i] = a[i] - c[i];
    cb[i] = b[i] - c[i];
  }
  // The normal of the plane through the centre and both tangent points, so the curve cut from the
  // surface passes through both.
  vtkMath::Cross(ca, cb, normal);
  vtkMath::Normalize(normal);
  m_PlaneSource->SetOrigin(c);
  m_PlaneSource->SetPoint1(a);
  m_PlaneSource->SetPoint2(b);
  m_PlaneCutter->SetOrigin(c);
  m_PlaneCutter->SetNormal(normal);
  m_Cutter->SetInputData(surface);

  double mid[3], v[3];
  for (int i = 0; i < 3; ++i) {
    mid[i] = (a[i] + b[i]) / 2;
    v[i] = mid[i] - c[i];
  }
  if (v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0) {
    PublishPath();
    return;
  }
  // w sums the two straight parts and so points the way they run on to the surface. When v points
  // against it and the parallel test doesn't hold, v is reversed, which makes the clip keep the
  // other part of the curve.
  if (byAxes) {
    vtkMath::Normalize(v);
    double w[3], u1[3], u2[3], u[3];
    for (int i = 0; i < 3; ++i) {
      w[i] = (a[i] - s[i]) + (b[i] - e[i]);
      u1[i] = a[i] - s[i];
      u2[i] = b[i] - e[i];
    }
    vtkMath::Normalize(w);
    vtkMath::Normalize(u1);
    vtkMath::Normalize(u2);
    vtkMath::Cross(u1, u2, u);
    const bool parallel = u[0] < 0.05 && u[1] < 0.05 && u[2] < 0.05;
    if (vtkMath::Dot(w, v) < 0 && !parallel) {
      for (double& value : v) {
        value = -value;
      }
    }
  }
  // The clip plane stands on the middle of the chord from a to b and faces along v. When both
  // points are equally far from the centre it contains the chord: a = (4,3,0) and b = (-4,3,0)
  // around the origin give the plane y = 3, and the arc ends exactly at a and b.
  m_PlaneClip->SetOrigin(mid);
  m_PlaneClip->SetNormal(v);
  m_Clip->Update();
  vtkPolyData* arc = m_Clip->GetOutput();
  double arcLength = 0.0;
  for (vtkIdType i = 0; i < arc->GetNumberOfCells(); ++i) {
    // GetLength2 is the squared diagonal of the cell's bounding box, which equals the squared
    // length for a line of two points: (0,0,0) to (3,4,0) gives 25 and adds 5. A cell with a bend
    // in it would be counted too short.
    arcLength += std::sqrt(arc->GetCell(i)->GetLength2());
  }
  m_Distance += arcLength;

  // Stored only now that the wrap has succeeded; the exits above leave the zeros set at the start.
  std::copy(a, a + 3, m_FirstTangentPoint);
  std::copy(b, b + 3, m_LastTangentPoint);
  m_LineSource2->SetPoint1(b);
  m_LineSource2->SetPoint2(e);
  m_LineSource->SetPoint1(s);
  m_LineSource->SetPoint2(a);
  m_Goniometer->AddInputConnection(m_LineSource->GetOutputPort());
  m_Goniometer->AddInputConnection(m_LineSource2->GetOutputPort());
  m_Goniometer->AddInputConnection(m_Clip->GetOutputPort());
  // Published before the event, so observers that read the data in their handler get the new path.
  PublishPath();
  InvokeEvent(this, VME_OUTPUT_DATA_UPDATE);
  GetOutput()->Update();
}
