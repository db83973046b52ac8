/*
 * Measures a distance or an angle between linked nodes, draws it as a polyline and can plot a gray
 * volume's values along the measured line. InternalUpdate reads the links' world positions,
 * computes the measure for the current mode and moves two line sources, whose joined points become
 * m_OutputData in the meter's own frame. That one poly data object feeds the data pipe for the
 * meter's whole life. RefreshProfile depends on the points and m_Distance left by the last update.
 * Panel events change the links or settings and then ask for an update or a redraw.
 */
#include "ruvoVMEMeter.h"

#include "qxaMaterial.h"
#include "qxaMeter.h"
#include "ruvoAbsLogicManager.h"
#include "ruvoAttributeSupport.h"
#include "ruvoDataPipeCustom.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoGUIDialogPreview.h"
#include "ruvoGetFrame.h"
#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoRWI.h"
#include "ruvoStorageElement.h"
#include "ruvoTransform.h"
#include "ruvoVMEOutputMeter.h"
#include "ruvoVMEVolumeGray.h"

#include <vtkAppendPolyData.h>
#include <vtkCellArray.h>
#include <vtkDataSet.h>
#include <vtkLine.h>
#include <vtkLineSource.h>
#include <vtkMath.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkProbeFilter.h>
#include <vtkProperty2D.h>
#include <vtkRenderer.h>
#include <vtkTextProperty.h>
#include <vtkXYPlotActor.h>

#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <string>

// The id is allocated by name while static objects are initialised, so it is a runtime value: it
// cannot be a case label and should not be stored as a fixed number.
int ruvoVMEMeter::LENGTH_THRESHOLD_EVENT =
  ruvoAllocateIdByName("ruvoVMEMeter::LENGTH_THRESHOLD_EVENT");

namespace {

const char* const kSource = "Source\\VME\\ruvoVMEMeter";

const char* const kIcon[] = {
  "15 15 3 1",       "  c None",        "o c #000000",     "+ c #E0C000",     "               ",
  "               ", "               ", "               ", "ooooooooooooooo", "o+o+o+o+o+o+o+o",
  "o+o+o+o+o+o+o+o", "o+++o+++o+++o+o", "o+++++++++++++o", "ooooooooooooooo", "               ",
  "               ", "               ", "               ", "               "
};

// The degrees-per-radian factor as the single-precision value widened.
const double kRadiansToDegrees = static_cast<double>(57.29578f);

ruvoString Tr(const char* text)
{
  return ruvoString(wxGetTranslation(wxString::FromUTF8(text)));
}

// This and AcceptGrayVolume are plain functions because ChooseNode passes them on as function
// pointers; they decide which nodes may be picked.
bool AcceptAnyNode(ruvoVME* node)
{
  return node != nullptr;
}

bool AcceptGrayVolume(ruvoVME* node)
{
  return node != nullptr && node->IsA(typeid(ruvoVMEVolumeGray));
}

double Distance(const double a[3], const double b[3])
{
  // VTK returns the squared distance, hence the root.
  return std::sqrt(vtkMath::Distance2BetweenPoints(a, b));
}

} // namespace

ruvoVMEMeter::ruvoVMEMeter()
{
  SetDependsOnLinkedNode(true);

  m_Transform = ruvoTransform::New();
  // Registering with this meter as owner is paired with UnRegister(this) in the destructor; both
  // transforms need both halves.
  m_Transform->Register(this);
  m_InverseTransform = ruvoTransform::New();
  m_InverseTransform->Register(this);

  m_FirstSegment = vtkSmartPointer<vtkLineSource>::New();
  m_SecondSegment = vtkSmartPointer<vtkLineSource>::New();
  m_Join = vtkSmartPointer<vtkAppendPolyData>::New();
  // The connection order fixes the point order in the joined data: the first segment's two points,
  // then the second's. InternalUpdate relies on it when it strings the points into a polyline.
  m_Join->AddInputConnection(m_FirstSegment->GetOutputPort());
  m_Join->AddInputConnection(m_SecondSegment->GetOutputPort());
  m_OutputData = vtkSmartPointer<vtkPolyData>::New();

  ruvoVMEOutputMeter* output = ruvoVMEOutputMeter::New();
  // The output gets the meter's own transform object. SetMatrix, DeepCopy and InternalRestore
  // change that object's matrix and do not replace the object.
  output->SetTransform(m_Transform);
  SetOutput(output);

  ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::New();
  // The drawn points are world positions converted with the meter's absolute matrix, so moving the
  // meter makes them stale even when the linked nodes stay put.
  pipe->SetDependOnAbsPose(1);
  SetDataPipe(pipe);
  // The pipe is connected once to this object, so updates have to refill m_OutputData and not swap
  // it for another.
  pipe->SetInput(m_OutputData);

  m_StartName = Tr("none");
  m_End1Name = Tr("none");
  m_End2Name = Tr("none");
  m_ProbedName = Tr("none");

  m_ProbeLine = vtkSmartPointer<vtkLineSource>::New();
  m_ProbeLine->SetResolution(512);

  m_PlotActor = vtkSmartPointer<vtkXYPlotActor>::New();
  m_PlotActor->GetProperty()->SetColor(0.02, 0.06, 0.62);
  m_PlotActor->GetProperty()->SetLineWidth(2);
  m_PlotActor->SetPosition(0.03, 0.03);
  m_PlotActor->SetPosition2(0.9, 0.9);
  m_PlotActor->SetLabelFormat("%g");
  // A starting range only; RefreshProfile sets the axis to the measured distance.
  m_PlotActor->SetXRange(0, 300);
  m_PlotActor->SetNumberOfXLabels(10);
  // The horizontal axis counts samples. RefreshProfile uses about one interval per unit of length
  // up to its cap, which lets the index be read as a length.
  m_PlotActor->SetXValuesToIndex();
  m_PlotActor->SetTitle(Tr("Density vs. Length (mm)").GetCStr());
  m_PlotActor->SetXTitle("mm");
  m_PlotActor->SetYTitle(Tr("Dens.").GetCStr());
  vtkTextProperty* text = m_PlotActor->GetTitleTextProperty();
  text->SetColor(0.02, 0.06, 0.62);
  text->SetFontFamilyToArial();
  text->ItalicOff();
  text->BoldOff();
  text->SetFontSize(12);
  m_PlotActor->SetPlotColor(0, 0.8, 0.3, 0.3);
}

ruvoVMEMeter::~ruvoVMEMeter()
{
  // The actor belongs to the meter and the renderer to the dialog, so the actor is taken out
  // before the dialog goes away.
  if (m_ProfileDialog && m_ProfileDialog->m_Rwi != nullptr) {
    m_ProfileDialog->m_Rwi->GetFrontRenderer()->RemoveActor2D(m_PlotActor);
  }
  m_ProfileDialog.reset();
  m_PlottedVolume = nullptr;
  // The output was given m_Transform, so it is released before the transform is.
  SetOutput(nullptr);
  m_Transform->UnRegister(this);
  m_Transform = nullptr;
  m_InverseTransform->UnRegister(this);
  m_InverseTransform = nullptr;
}

const char* const* ruvoVMEMeter::GetIcon()
{
  return kIcon;
}

ruvoString ruvoVMEMeter::GetVisualPipe()
{
  return ruvoString("ruvoPipeMeter");
}

vtkDataSet* ruvoVMEMeter::GetProfileData() const
{
  return m_ProfileData;
}

vtkLineSource* ruvoVMEMeter::GetProbeLine() const
{
  return m_ProbeLine;
}

vtkXYPlotActor* ruvoVMEMeter::GetPlotActor() const
{
  return m_PlotActor;
}

vtkPolyData* ruvoVMEMeter::GetPolylineData() const
{
  return m_OutputData;
}

void ruvoVMEMeter::GetLocalTimeStamps(std::vector<double>& timeStamps)
{
  // The meter adds no time stamps of its own, so the caller gets an empty list whatever the vector
  // held before.
  timeStamps.clear();
}

void ruvoVMEMeter::SetMatrix(const ruvoMatrix& matrix)
{
  m_Transform->SetMatrix(matrix);
  // Changing the transform alone does not mark the node; Modified() tells it that its pose is
  // different.
  Modified();
}

// ---------------------------------------------------------------------------
// Settings

qxaMeter* ruvoVMEMeter::GetMeterAttributes()
{
  // Reading a setting can add the attribute to the node. Code that must leave the node unchanged,
  // such as Equals, looks it up with GetAttribute.
  return ruvoFindOrAddAttribute<qxaMeter>(this, "MeterAttributes");
}

int ruvoVMEMeter::GetMeterMode()
{
  return GetMeterAttributes()->m_MeterMode;
}

int ruvoVMEMeter::GetMeasureType()
{
  return GetMeterAttributes()->m_MeasureType;
}

void ruvoVMEMeter::LinkMeterNode(const char* name, ruvoVME* node)
{
  // The name is not checked. The update only reads "StartVME", "EndVME1", "EndVME2" and
  // "PlottedVME", so a node linked under another name has no effect on the measure.
  SetLink(name, node);
}

// ---------------------------------------------------------------------------
// Copy, compare, print

int ruvoVMEMeter::DeepCopy(ruvoVME* source)
{
  ruvoVMEMeter* meter = ruvoVMEMeter::SafeDownCast(source);
  if (meter == nullptr) {
    return RefuseCopy(source, kSource, __LINE__);
  }
  if (ruvoVME::DeepCopy(source) != 0) {
    return 1;
  }
  // Copying a meter onto itself stops here, before the poly data would be deep-copied from itself.
  if (meter == this) {
    return 0;
  }
  m_Transform->SetMatrix(*meter->m_Transform->GetMatrix());
  // The copy draws what the source drew until its next update.
  m_FirstSegment->SetPoint1(meter->m_FirstSegment->GetPoint1());
  m_FirstSegment->SetPoint2(meter->m_FirstSegment->GetPoint2());
  m_SecondSegment->SetPoint1(meter->m_SecondSegment->GetPoint1());
  m_SecondSegment->SetPoint2(meter->m_SecondSegment->GetPoint2());
  // A deep copy gives this meter points of its own, so a later change to the source's geometry
  // does not show up here.
  m_OutputData->DeepCopy(meter->m_OutputData);
  // Connects the pipe to this meter's poly data again, whichever pipe the node has after the base
  // copy.
  if (ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::SafeDownCast(GetDataPipe())) {
    pipe->SetDependOnAbsPose(1);
    pipe->SetInput(m_OutputData);
  }
  Modified();
  return 0;
}

bool ruvoVMEMeter::Equals(ruvoVME* other)
{
  ruvoVMEMeter* meter = ruvoVMEMeter::SafeDownCast(other);
  if (meter == nullptr || !ruvoVME::Equals(other)) {
    return false;
  }
  // A plain lookup, so that comparing two meters adds no settings to either of them.
  const qxaMeter* mine = qxaMeter::SafeDownCast(GetAttribute("MeterAttributes"));
  const qxaMeter* theirs = qxaMeter::SafeDownCast(meter->GetAttribute("MeterAttributes"));
  // Two meters without settings match in this respect; if just one has them, the meters differ.
  if ((mine == nullptr) != (theirs == nullptr) || (mine != nullptr && !mine->Equals(theirs))) {
    return false;
  }
  if (!m_Transform->GetMatrix()->Equals(meter->m_Transform->GetMatrix())) {
    return false;
  }
  for (const char* name : { "StartVME", "EndVME1", "EndVME2", "PlottedVME" }) {
    ruvoVME* a = GetLink(name);
    ruvoVME* b = meter->GetLink(name);
    // Links are compared by node id and not by address, so meters in two separate trees can be
    // equal. Two empty links match, and an empty one never matches a filled one.
    if ((a == nullptr) != (b == nullptr) || (a != nullptr && a->GetId() != b->GetId())) {
      return false;
    }
  }
  return true;
}

void ruvoVMEMeter::Print(std::ostream& os, const int indent) const
{
  ruvoVME::Print(os, indent);
  const ruvoIndent ind(indent);
  m_Transform->GetMatrix()->Print(os, ind.GetNextIndent());
}

// ---------------------------------------------------------------------------
// Storage

int ruvoVMEMeter::InternalStore(ruvoStorageElement* parent)
{
  if (ruvoVME::InternalStore(parent) != 0) {
    return 1;
  }
  // Only the pose is added to what the base stores. Points and measures are left out because
  // InternalUpdate computes them again from the links.
  parent->StoreMatrix("Transform", m_Transform->GetMatrix());
  return 0;
}

int ruvoVMEMeter::InternalRestore(ruvoStorageElement* node)
{
  if (ruvoVME::InternalRestore(node) != 0) {
    return 1;
  }
  // Read into a local matrix first, so a failed restore leaves m_Transform as it was.
  ruvoMatrix pose;
  if (node->RestoreMatrix("Transform", &pose) != 0) {
    return 1;
  }
  m_Transform->SetMatrix(pose);
  Modified();
  return 0;
}

// ---------------------------------------------------------------------------
// Update

int ruvoVMEMeter::InternalInitialize()
{
  if (ruvoVME::InternalInitialize() != 0) {
    return 1;
  }
  qxaMaterial* material = ruvoFindOrAddAttribute<qxaMaterial>(this, "MaterialAttributes");
  if (ruvoVMEOutputMeter* output = ruvoVMEOutputMeter::SafeDownCast(GetOutput())) {
    output->SetMaterial(material);
  }
  return 0;
}

void ruvoVMEMeter::InternalPreUpdate()
{
  // Called for its side effect: the settings attribute exists before the update starts.
  GetMeterAttributes();
}

void ruvoVMEMeter::RefreshLinkNames()
{
  const ruvoString none = Tr("none");
  auto nameOf = [&none](ruvoVME* node) {
    return node != nullptr ? ruvoString(node->GetName()) : none;
  };
  m_StartName = nameOf(GetLink("StartVME"));
  m_End1Name = nameOf(GetLink("EndVME1"));
  m_End2Name = nameOf(GetLink("EndVME2"));
  ruvoVME* plotted = GetLink("PlottedVME");
  m_ProbedName = nameOf(plotted);
  // Null when the link is empty or its node is not a gray volume. In the second case the panel
  // still shows the node's name, but RefreshProfile plots nothing.
  m_PlottedVolume = ruvoVMEVolumeGray::SafeDownCast(plotted);
}

bool ruvoVMEMeter::GetLinkedPosition(const char* link, double position[3])
{
  ruvoVME* node = GetLink(link);
  ruvoVMEOutput* output = node != nullptr ? node->GetOutput() : nullptr;
  if (output == nullptr) {
    // `position` keeps its old contents on failure, so callers must test the result before using
    // it.
    return false;
  }
  // The linked output is updated first, so that the pose read next is current.
  output->Update();
  output->GetAbsPose(position, nullptr, -1);
  return true;
}

void ruvoVMEMeter::InternalUpdate()
{
  qxaMeter* settings = GetMeterAttributes();
  const double threshold = settings->PrepareThreshold();
  RefreshLinkNames();

  // Linked positions arrive in world coordinates while the output is drawn in the meter's frame.
  // The inverse of the absolute matrix converts them; without it the meter's own pose would be
  // applied to them a second time.
  m_InverseTransform->SetMatrix(*GetOutput()->GetAbsMatrix());
  m_InverseTransform->Invert();
  auto local = [this](const double world[3], double out[3]) {
    m_InverseTransform->TransformPoint(world, out);
  };

  const int mode = settings->m_MeterMode;
  // Measure type 1 reports the change from a reference. With m_InitMeasure 10, a distance of 12.5
  // is reported as 2.5.
  const bool relative = settings->m_MeasureType == 1;
  bool measured = true;
  double measure = -1.0;
  if (mode == POINT_DISTANCE) {
    if (GetLinkedPosition("StartVME", m_StartPoint) && GetLinkedPosition("EndVME1", m_EndPoint)) {
      m_Distance = Distance(m_StartPoint, m_EndPoint);
      if (relative) {
        m_Distance -= settings->m_InitMeasure;
      }
      double s[3], e[3];
      local(m_StartPoint, s);
      local(m_EndPoint, e);
      // Point distance needs one segment, so the second collapses onto the start. The joined
      // points are then s, e, s, s, and the polyline runs back over the same line without drawing
      // anything extra.
      m_SecondSegment->SetPoint1(s);
      m_SecondSegment->SetPoint2(s);
      m_FirstSegment->SetPoint1(s);
      m_FirstSegment->SetPoint2(e);
      m_FirstSegment->Update();
      m_SecondSegment->Update();
      m_Join->Modified();
      // The profile follows the moved points. The call does nothing until the dialog exists, and
      // it passes the current setting, so a profile that is switched off stays hidden.
      ShowProfile(m_PlotProfile);
    } else {
      // -1 marks a missing link; the threshold test below and RefreshProfile both reject it.
      m_Distance = -1.0;
    }
    measure = m_Distance;
  } else if (mode == LINE_DISTANCE) {
    if (GetLinkedPosition("StartVME", m_StartPoint) && GetLinkedPosition("EndVME1", m_EndPoint) &&
        GetLinkedPosition("EndVME2", m_EndPoint2)) {
      double t = 0.0;
      double closest[3];
      // The closest point stays within the segment between the two ends. For ends (-1,0,0) and
      // (1,0,0), a start at (0,3,0) gives (0,0,0) and distance 3, while a start at (5,3,0) gives
      // the end (1,0,0) and distance 5. The return value is a squared distance, so the length is
      // taken from the closest point instead.
      vtkLine::DistanceToLine(m_StartPoint, m_EndPoint, m_EndPoint2, t, closest);
      m_Distance = Distance(m_StartPoint, closest);
      if (relative) {
        m_Distance -= settings->m_InitMeasure;
      }
      double s[3], c[3], e1[3], e2[3];
      local(m_StartPoint, s);
      local(closest, c);
      local(m_EndPoint, e1);
      local(m_EndPoint2, e2);
      // The polyline visits s, c, e1, e2. The connecting piece from c to e1 lies on the measured
      // segment, so the picture is the segment plus its perpendicular or shortest link.
      m_FirstSegment->SetPoint1(s);
      m_FirstSegment->SetPoint2(c);
      m_SecondSegment->SetPoint1(e1);
      m_SecondSegment->SetPoint2(e2);
      m_Join->Modified();
    } else {
      m_Distance = -1.0;
    }
    measure = m_Distance;
  } else if (mode == LINE_ANGLE) {
    if (GetLinkedPosition("StartVME", m_StartPoint) && GetLinkedPosition("EndVME1", m_EndPoint) &&
        GetLinkedPosition("EndVME2", m_EndPoint2)) {
      double a[3], b[3];
      for (int i = 0; i < 3; ++i) {
        // Both arms start at the start point, which is the vertex of the angle.
        a[i] = m_EndPoint[i] - m_StartPoint[i];
        b[i] = m_EndPoint2[i] - m_StartPoint[i];
      }
      const double na = vtkMath::Norm(a);
      const double nb = vtkMath::Norm(b);
      // An arm of zero length has no direction and would cause a division by zero. The angle is
      // set to 0, and the reference measure is not subtracted in this case.
      if (na == 0.0 || nb == 0.0) {
        m_Angle = 0.0;
      } else {
        // Rounding can carry the cosine of (anti)parallel arms past 1.
        const double cosine = std::clamp(vtkMath::Dot(a, b) / (nb * na), -1.0, 1.0);
        // Arms (1,0,0) and (0,2,0) have dot product 0, so the cosine is 0 and the result is about
        // 90 degrees.
        m_Angle = std::acos(cosine) * kRadiansToDegrees;
        if (relative) {
          m_Angle -= settings->m_InitMeasure;
        }
      }
      double s[3], e1[3], e2[3];
      local(m_StartPoint, s);
      local(m_EndPoint, e1);
      local(m_EndPoint2, e2);
      // Visiting s, e1, s, e2 retraces the first arm back to the vertex, so no line appears
      // between the two ends.
      m_FirstSegment->SetPoint1(s);
      m_FirstSegment->SetPoint2(e1);
      m_SecondSegment->SetPoint1(s);
      m_SecondSegment->SetPoint2(e2);
      m_Join->Modified();
    } else {
      m_Angle = 0.0;
    }
    measure = m_Angle;
  } else {
    // A mode outside the three known ones raises no events and leaves the texts alone; the
    // polyline is rebuilt from the segments as they stand.
    measured = false;
  }

  if (measured) {
    if (ruvoVMEOutputMeter* output = ruvoVMEOutputMeter::SafeDownCast(GetOutput())) {
      // The texts are renewed before the event goes out, so whoever handles it finds them matching
      // the new measure.
      output->UpdateTexts();
    }
    InvokeEvent(this, VME_OUTPUT_DATA_UPDATE);
    // Separates real measures from the failure values, which are -1 for distances and 0 for
    // angles. An angle of exactly 0 therefore never raises the threshold event.
    const bool valid = mode == LINE_ANGLE ? measure > 0.0 : measure >= 0.0;
    // Only measure type 0 with the event switched on can raise it. Reaching the limit is enough:
    // with a threshold of 50, a measure of 50 fires and 49.9 does not.
    if (settings->m_MeasureType == 0 && settings->m_ThresholdEvent > 0 && valid &&
        measure >= threshold) {
      InvokeEvent(this, LENGTH_THRESHOLD_EVENT);
    }
  }

  m_Join->Update();
  vtkPolyData* joined = m_Join->GetOutput();
  const vtkIdType count = joined->GetNumberOfPoints();
  vtkNew<vtkCellArray> lines;
  // Each point is joined to the next, so the four points of two segments give three lines: 0-1,
  // 1-2 and 2-3. Writing the test as i + 1 < count yields no lines for zero or one point.
  for (vtkIdType i = 0; i + 1 < count; ++i) {
    const vtkIdType ids[2] = { i, i + 1 };
    lines->InsertNextCell(2, ids);
  }
  m_OutputData->SetPoints(joined->GetPoints());
  m_OutputData->SetLines(lines);
  m_OutputData->Modified();
}

// ---------------------------------------------------------------------------
// Profile

void ruvoVMEMeter::ShowProfile(int show)
{
  // Returns before m_PlotProfile is touched, so without a dialog the setting stays as the caller
  // left it.
  if (!m_ProfileDialog) {
    return;
  }
  m_PlotProfile = show;
  if (show != 0) {
    // The curve is computed before the window appears, and not at all when the profile is being
    // hidden.
    RefreshProfile();
    if (m_ProfileDialog->m_Rwi != nullptr) {
      m_ProfileDialog->m_Rwi->CameraUpdate();
    }
  }
  m_ProfileDialog->Show(show != 0);
}

void ruvoVMEMeter::RefreshProfile()
{
  // Needs a gray volume and a distance that is not negative; otherwise the previous curve and axes
  // are kept.
  if (m_PlottedVolume == nullptr || m_PlottedVolume->GetOutput() == nullptr || m_Distance < 0) {
    return;
  }
  ruvoVMEOutput* output = m_PlottedVolume->GetOutput();
  output->Update();
  vtkDataSet* volume = output->GetVTKData();
  if (volume == nullptr) {
    return;
  }
  m_PlotActor->SetXRange(0, m_Distance);
  double range[2];
  // The vertical axis spans the whole volume's values and not just those on the line, so the scale
  // holds still while the end points move.
  volume->GetScalarRange(range);
  m_PlotActor->SetYRange(range);

  // The line is sampled where the volume lies: the volume's data is in its
  // own frame, so the world points are taken into it.
  ruvoTransform* toVolume = ruvoTransform::New();
  toVolume->SetMatrix(*output->GetAbsMatrix());
  toVolume->Invert();
  double start[3], end[3];
  toVolume->TransformPoint(m_StartPoint, start);
  toVolume->TransformPoint(m_EndPoint, end);
  // Balances the New() above; the transform is only needed for these two points.
  toVolume->Delete();
  m_ProbeLine->SetPoint1(start);
  m_ProbeLine->SetPoint2(end);
  // A distance of 42.7 gives 42 intervals and so 43 samples. Below 1 the result is 0, which
  // vtkLineSource raises to its minimum of 1. The cap is applied while the value is still a
  // double, so a huge distance cannot overflow the conversion to int.
  const double intervals = std::min(std::trunc(m_Distance), double(MAX_PROFILE_RESOLUTION));
  m_ProbeLine->SetResolution(static_cast<int>(intervals));
  m_ProbeLine->Update();

  vtkNew<vtkProbeFilter> probe;
  probe->SetInputConnection(m_ProbeLine->GetOutputPort());
  probe->SetSourceData(volume);
  probe->Update();
  m_ProfileData = probe->GetOutput();

  // The old curve is removed first; adding alone would pile up one curve per refresh.
  m_PlotActor->RemoveAllDataSetInputConnections();
  m_PlotActor->AddDataSetInput(m_ProfileData);
  if (m_ProfileDialog && m_ProfileDialog->m_Rwi != nullptr) {
    m_ProfileDialog->m_Rwi->CameraUpdate();
  }
}

void ruvoVMEMeter::CreateProfileDialog()
{
  // Called on the first use of the profile option, so meters that never plot have no window. The
  // dialog is left hidden, and ShowProfile decides when it appears.
  m_ProfileDialog = std::make_unique<ruvoGUIDialogPreview>(
    wxGetTranslation("Histogram Dialog"), ruvoDIALOG_CLOSE_BOX | ruvoDIALOG_USE_RWI);
  if (ruvoRWI* view = m_ProfileDialog->m_Rwi) {
    view->SetListener(this);
    view->GetFrontRenderer()->AddActor2D(m_PlotActor);
    view->GetFrontRenderer()->SetBackground(1, 1, 1);
    view->SetSize(0, 0, 400, 300);
  }
  wxWindow* frame = ruvoGetFrame();
  m_ProfileDialog->SetPosition(frame != nullptr ? frame->GetPosition() : wxPoint(0, 0));
  m_ProfileDialog->SetSize(wxSize(400, 300));
  m_ProfileDialog->Show(false);
}

// ---------------------------------------------------------------------------
// Panel

void ruvoVMEMeter::EnableModeWidgets()
{
  if (m_Gui == nullptr) {
    return;
  }
  const int mode = GetMeterMode();
  if (mode == POINT_DISTANCE) {
    m_Gui->Enable(ID_END2_METER_LINK, false);
  } else if (mode == LINE_DISTANCE || mode == LINE_ANGLE) {
    m_Gui->Enable(ID_END2_METER_LINK, true);
  }
  // A profile is sampled along the line from start to first end, so plotting is offered for point
  // distance only. The second end is the reverse: only the line and angle modes use it.
  m_Gui->Enable(ID_PLOT_PROFILE, mode == POINT_DISTANCE);
  m_Gui->Enable(ID_PLOTTED_VME_LINK, mode == POINT_DISTANCE);
}

ruvoGUI* ruvoVMEMeter::CreateGui()
{
  ruvoGUI* gui = ruvoVME::CreateGui();
  gui->SetListener(this);
  gui->Divider();
  const wxString modes[] = { wxGetTranslation("point distance"),
                             wxGetTranslation("line distance"),
                             wxGetTranslation("line angle") };
  // The combo is bound to the setting itself, so the mode has already changed when ID_METER_MODE
  // reaches OnEvent.
  gui->Combo(ID_METER_MODE,
             Tr("Mode"),
             &GetMeterAttributes()->m_MeterMode,
             3,
             modes,
             Tr("Choose the meter mode"));
  gui->Divider();
  // Fills the name strings before the buttons below are bound to them.
  RefreshLinkNames();
  gui->Button(
    ID_START_METER_LINK, &m_StartName, Tr("Start"), Tr("Select the start vme for the meter"));
  gui->Button(
    ID_END1_METER_LINK, &m_End1Name, Tr("End 1"), Tr("Select the end vme for point distance"));
  gui->Button(ID_END2_METER_LINK,
              &m_End2Name,
              Tr("End 2"),
              Tr("Select the vme representing \nthe point for line distance"));
  gui->Bool(ID_PLOT_PROFILE, Tr("Plot profile"), &m_PlotProfile);
  gui->Button(
    ID_PLOTTED_VME_LINK, &m_ProbedName, Tr("Probed"), Tr("Select the vme that will be plotted"));
  gui->Divider();
  EnableModeWidgets();
  // Measures at once, so the meter's values are current when the panel is returned.
  InternalUpdate();
  GetOutput()->Update();
  return gui;
}

ruvoVME* ruvoVMEMeter::ChooseNode(bool (*accept)(ruvoVME*))
{
  ruvoString title = Tr("Choose meter vme link");
  ruvoEvent choose(this, VME_CHOOSE, &title);
  choose.SetNodeAccept(accept);
  ForwardUpEvent(&choose);
  // The answer travels back in the same event object, so whoever handles it has to set the node
  // before ForwardUpEvent returns. Null means that no node was chosen, and the callers then leave
  // their link unchanged.
  return choose.GetVme();
}

void ruvoVMEMeter::OnEvent(ruvoEventBase* event)
{
  // Only the meter's own panel speaks with these IDs.
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  const bool fromPanel = e != nullptr && m_Gui != nullptr && e->GetSender() == m_Gui;
  // Events from any other sender get id 0 and fall through to the base class, even if their own id
  // equals one of the meter's.
  const int id = fromPanel ? e->GetId() : 0;
  if (id == ID_START_METER_LINK || id == ID_END1_METER_LINK || id == ID_END2_METER_LINK) {
    ruvoVME* node = ChooseNode(&AcceptAnyNode);
    if (node == nullptr) {
      return;
    }
    const char* link =
      id == ID_START_METER_LINK ? "StartVME" : (id == ID_END1_METER_LINK ? "EndVME1" : "EndVME2");
    SetLink(link, node);
    ruvoString& name = id == ID_START_METER_LINK
                         ? m_StartName
                         : (id == ID_END1_METER_LINK ? m_End1Name : m_End2Name);
    // The button shows this string through its address, so changing the text and updating the
    // panel is enough.
    name = node->GetName();
    GetOutput()->Update();
    GetLogicManager()->CameraUpdate();
    if (m_Gui != nullptr) {
      m_Gui->Update();
    }
  } else if (id == ID_PLOTTED_VME_LINK) {
    ruvoVME* node = ChooseNode(&AcceptGrayVolume);
    if (node == nullptr) {
      return;
    }
    SetLink("PlottedVME", node);
    // Set directly because RefreshProfile reads m_PlottedVolume, which would otherwise stay on the
    // old volume until the next update refreshed the link names.
    m_PlottedVolume = ruvoVMEVolumeGray::SafeDownCast(node);
    m_ProbedName = node->GetName();
    RefreshProfile();
    if (m_Gui != nullptr) {
      m_Gui->Update();
    }
  } else if (id == ID_METER_MODE) {
    EnableModeWidgets();
    Modified();
    GetLogicManager()->CameraUpdate();
  } else if (id == ID_PLOT_PROFILE) {
    // The check box has already written m_PlotProfile. The dialog has to exist before ShowProfile,
    // which ignores calls made without one.
    if (!m_ProfileDialog) {
      CreateProfileDialog();
    }
    ShowProfile(m_PlotProfile);
  } else {
    ruvoVME::OnEvent(event);
  }
}
