#include "ruvoVMEWrappedMeter.h"

#include "qxaMaterial.h"
#include "qxaMeter.h"
#include "ruvoAbsLogicManager.h"
#include "ruvoAttributeSupport.h"
#include "ruvoDataPipeCustom.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoScan.h"
#include "ruvoStorageElement.h"
#include "ruvoTextMode.h"
#include "ruvoTransform.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMELandmark.h"
#include "ruvoVMELandmarkCloud.h"
#include "ruvoVMEOutputWrappedMeter.h"
#include "ruvoVMESurfaceParametric.h"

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

#include <wx/listbox.h>
#include <wx/msgdlg.h>

#include <cmath>
#include <cstring>
#include <string>

int ruvoVMEWrappedMeter::LENGTH_THRESHOLD_EVENT =
  ruvoAllocateIdByName("ruvoVMEWrappedMeter::LENGTH_THRESHOLD_EVENT");

namespace {

const char* const kSource = "Source\\VME\\ruvoVMEWrappedMeter";

const char* const kReservedNames[] = { "StartVME", "EndVME1", "EndVME2", "WrappedVME" };

ruvoString Tr(const char* text)
{
  return ruvoString(wxGetTranslation(wxString::FromUTF8(text)));
}

bool AcceptAnyNode(ruvoVME* node)
{
  return node != nullptr;
}

bool AcceptParametricSurface(ruvoVME* node)
{
  return node != nullptr && node->IsA(typeid(ruvoVMESurfaceParametric));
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
  if (vtkMath::Normalize(unit) == 0.0) {
    out[0] = out[1] = out[2] = 0.0;
    return;
  }
  const double along = vtkMath::Dot(hint, unit);
  for (int i = 0; i < 3; ++i) {
    out[i] = hint[i] - along * unit[i];
  }
  if (vtkMath::Normalize(out) < 1e-9) {
    double other[3];
    vtkMath::Perpendiculars(unit, out, other, 0.0);
  }
}

} // namespace

ruvoVMEWrappedMeter::ruvoVMEWrappedMeter()
{
  SetDependsOnLinkedNode(true);

  m_Transform = ruvoTransform::New();
  m_Transform->Register(this);
  m_TmpTransform = ruvoTransform::New();
  m_TmpTransform->Register(this);

  m_LineSource = vtkSmartPointer<vtkLineSource>::New();
  m_LineSource2 = vtkSmartPointer<vtkLineSource>::New();
  m_Goniometer = vtkSmartPointer<vtkAppendPolyData>::New();
  m_Goniometer->AddInputConnection(m_LineSource->GetOutputPort());
  m_Goniometer->AddInputConnection(m_LineSource2->GetOutputPort());
  m_OutputData = vtkSmartPointer<vtkPolyData>::New();

  m_PlaneSource = vtkSmartPointer<vtkPlaneSource>::New();
  m_PlaneCutter = vtkSmartPointer<vtkPlane>::New();
  m_Cutter = vtkSmartPointer<vtkCutter>::New();
  m_Cutter->SetCutFunction(m_PlaneCutter);
  m_PlaneClip = vtkSmartPointer<vtkPlane>::New();
  m_Clip = vtkSmartPointer<vtkClipPolyData>::New();
  m_Clip->SetClipFunction(m_PlaneClip);
  m_Clip->SetInputConnection(m_Cutter->GetOutputPort());

  ruvoVMEOutputWrappedMeter* output = ruvoVMEOutputWrappedMeter::New();
  output->SetTransform(m_Transform);
  SetOutput(output);

  ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::New();
  pipe->SetDependOnAbsPose(1);
  SetDataPipe(pipe);
  pipe->SetInput(m_OutputData);

  m_StartVmeName = Tr("none");
  m_EndVme1Name = Tr("none");
  m_WrappedVmeName = Tr("none");
}

ruvoVMEWrappedMeter::~ruvoVMEWrappedMeter()
{
  m_ListBox = nullptr;
  SetOutput(nullptr);
  m_Transform->UnRegister(this);
  m_Transform = nullptr;
  m_TmpTransform->UnRegister(this);
  m_TmpTransform = nullptr;
}

const char* const* ruvoVMEWrappedMeter::GetIcon()
{
  return ruvoVMEGeneric::GetIcon();
}

ruvoString ruvoVMEWrappedMeter::GetVisualPipe()
{
  return ruvoString("ruvoPipeWrappedMeter");
}

vtkPolyData* ruvoVMEWrappedMeter::GetPolylineData() const
{
  return m_OutputData;
}

void ruvoVMEWrappedMeter::GetLocalTimeStamps(std::vector<double>& timeStamps)
{
  timeStamps.clear();
}

void ruvoVMEWrappedMeter::SetMatrix(const ruvoMatrix& matrix)
{
  m_Transform->SetMatrix(matrix);
  Modified();
}

void ruvoVMEWrappedMeter::SetWrapMode(int mode)
{
  if (mode != m_WrapMode) {
    m_WrapMode = mode;
    Modified();
  }
}

void ruvoVMEWrappedMeter::SetWrapSide(int side)
{
  if (side != m_WrapSide) {
    m_WrapSide = side;
    Modified();
  }
}

void ruvoVMEWrappedMeter::SetWrapReverse(int reverse)
{
  if (reverse != m_WrapReverse) {
    m_WrapReverse = reverse;
    Modified();
  }
}

qxaMeter* ruvoVMEWrappedMeter::GetMeterAttributes()
{
  return ruvoFindOrAddAttribute<qxaMeter>(this, "MeterAttributes");
}

int ruvoVMEWrappedMeter::GetMeterMode()
{
  return GetMeterAttributes()->m_MeterMode;
}

// ---------------------------------------------------------------------------
// Middle points

bool ruvoVMEWrappedMeter::IsReservedName(const char* name)
{
  if (name == nullptr) {
    return false;
  }
  for (const char* reserved : kReservedNames) {
    if (std::strcmp(name, reserved) == 0) {
      return true;
    }
  }
  return false;
}

double* ruvoVMEWrappedMeter::GetMiddlePoint(int i)
{
  if (i < 0 || i >= static_cast<int>(m_MiddlePoints.size())) {
    return nullptr;
  }
  return m_MiddlePoints[static_cast<std::size_t>(i)].data();
}

ruvoVME* ruvoVMEWrappedMeter::GetMiddlePointNode(int i)
{
  if (i < 0 || i >= static_cast<int>(m_MiddlePointNames.size())) {
    return nullptr;
  }
  const ruvoString& name = m_MiddlePointNames[static_cast<std::size_t>(i)];
  if (m_Links.find(name.GetCStr()) == m_Links.end()) {
    return nullptr;
  }
  return GetLink(name.GetCStr());
}

void ruvoVMEWrappedMeter::SetMeterLink(const char* name, ruvoVME* node)
{
  SetLink(name, node);
  if (!IsReservedName(name) && node != nullptr) {
    m_MiddlePointNames.emplace_back(node->GetName());
  }
}

void ruvoVMEWrappedMeter::RemoveMeterLink(const char* name)
{
  if (name == nullptr) {
    return;
  }
  RemoveLink(name);
  if (IsReservedName(name)) {
    return;
  }
  for (auto it = m_MiddlePointNames.begin(); it != m_MiddlePointNames.end(); ++it) {
    if (std::strcmp(it->GetCStr(), name) == 0) {
      m_MiddlePointNames.erase(it);
      break;
    }
  }
}

bool ruvoVMEWrappedMeter::CheckMiddlePointLinks()
{
  std::vector<std::string> names;
  for (const auto& link : m_Links) {
    if (!IsReservedName(link.first.c_str())) {
      names.push_back(link.first);
    }
  }
  for (const std::string& name : names) {
    if (GetLink(name.c_str()) == nullptr) {
      return false;
    }
  }
  if (names.size() != m_MiddlePointNames.size()) {
    return false;
  }
  if (names.empty()) {
    return true;
  }
  for (const ruvoString& name : m_MiddlePointNames) {
    if (names.front() == name.GetCStr()) {
      return true;
    }
  }
  return false;
}

void ruvoVMEWrappedMeter::RebuildMiddlePointNames()
{
  m_MiddlePointNames.clear();
  std::vector<std::string> names;
  for (const auto& link : m_Links) {
    if (!IsReservedName(link.first.c_str())) {
      names.push_back(link.first);
    }
  }
  const std::size_t count = m_OrderMiddlePointVme.size();
  for (std::size_t i = 0; i < count; ++i) {
    const int id = m_OrderMiddlePointVme[i];
    ruvoVME* node = nullptr;
    for (const std::string& name : names) {
      ruvoVME* linked = GetLink(name.c_str());
      if (linked != nullptr && linked->GetId() == id) {
        node = linked;
        break;
      }
    }
    ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::SafeDownCast(node);
    if (cloud != nullptr) {
      // A cloud's entry is followed by the index of its landmark.
      ++i;
      if (i < count) {
        if (ruvoVMELandmark* landmark = cloud->GetLandmark(m_OrderMiddlePointVme[i])) {
          m_MiddlePointNames.emplace_back(landmark->GetName());
        }
      }
    } else if (node != nullptr) {
      m_MiddlePointNames.emplace_back(node->GetName());
    }
  }
}

void ruvoVMEWrappedMeter::NamesFromOrderWhenEmpty()
{
  // A restored meter knows its middle points by the stored order only; the
  // order is refreshed at a save, the names at every edit.
  if (m_MiddlePointNames.empty()) {
    RebuildMiddlePointNames();
  }
}

// ---------------------------------------------------------------------------
// Copy, compare, print

namespace {

// The stored order of a names list: node Ids, with a landmark index after
// a cloud (the last landmark of that name, -1 when none).
std::vector<int> OrderOf(ruvoVMEWrappedMeter* meter)
{
  std::vector<int> order;
  const int count = static_cast<int>(meter->GetMiddlePointNames().size());
  for (int i = 0; i < count; ++i) {
    ruvoVME* node = meter->GetMiddlePointNode(i);
    if (node == nullptr) {
      continue;
    }
    order.push_back(node->GetId());
    if (ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::SafeDownCast(node)) {
      const ruvoString& name = meter->GetMiddlePointNames()[static_cast<std::size_t>(i)];
      int index = -1;
      for (int j = 0; j < cloud->GetNumberOfLandmarks(); ++j) {
        const char* landmark = cloud->GetLandmarkName(j);
        if (landmark != nullptr && name == landmark) {
          index = j;
        }
      }
      order.push_back(index);
    }
  }
  return order;
}

// The whitespace-separated whole numbers of an element's text (C locale);
// false without the element or with anything else in the text.
bool ReadStoredInts(ruvoStorageElement* element, std::vector<int>& values)
{
  values.clear();
  if (element == nullptr) {
    return false;
  }
  ruvoString text;
  if (element->RestoreText(text) != 0) {
    return false;
  }
  const std::string content = text.GetCStr() != nullptr ? text.GetCStr() : "";
  const char* at = content.c_str();
  const char* end = at + content.size();
  while (true) {
    at = ruvoScan::SkipSpaces(at, end);
    if (at == end) {
      return true;
    }
    int value = 0;
    const ruvoScan::Result read = ruvoScan::Integer(at, end, value);
    if (!read.Ok() || (read.Stop < end && !ruvoScan::IsSpace(*read.Stop))) {
      return false;
    }
    values.push_back(value);
    at = read.Stop;
  }
}

bool SameNode(ruvoVME* a, ruvoVME* b)
{
  return (a == nullptr) == (b == nullptr) && (a == nullptr || a->GetId() == b->GetId());
}

} // namespace

int ruvoVMEWrappedMeter::DeepCopy(ruvoVME* source)
{
  ruvoVMEWrappedMeter* meter = ruvoVMEWrappedMeter::SafeDownCast(source);
  if (meter == nullptr) {
    return RefuseCopy(source, kSource, __LINE__);
  }
  if (ruvoVME::DeepCopy(source) != 0) {
    return 1;
  }
  if (meter == this) {
    return 0;
  }
  m_Transform->SetMatrix(*meter->m_Transform->GetMatrix());
  m_WrapMode = meter->m_WrapMode;
  m_WrapSide = meter->m_WrapSide;
  m_WrapReverse = meter->m_WrapReverse;
  meter->NamesFromOrderWhenEmpty();
  m_MiddlePointNames = meter->m_MiddlePointNames;
  m_OrderMiddlePointVme = meter->m_OrderMiddlePointVme;
  m_StoredOrderCount = meter->m_StoredOrderCount;
  // The copy draws what the source drew until its next update.
  m_OutputData->DeepCopy(meter->m_OutputData);
  if (ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::SafeDownCast(GetDataPipe())) {
    pipe->SetDependOnAbsPose(1);
    pipe->SetInput(m_OutputData);
  }
  Modified();
  return 0;
}

bool ruvoVMEWrappedMeter::Equals(ruvoVME* other)
{
  ruvoVMEWrappedMeter* meter = ruvoVMEWrappedMeter::SafeDownCast(other);
  if (meter == nullptr || !ruvoVME::Equals(other)) {
    return false;
  }
  if (!m_Transform->GetMatrix()->Equals(meter->m_Transform->GetMatrix())) {
    return false;
  }
  for (const char* name : kReservedNames) {
    if (!SameNode(GetLink(name), meter->GetLink(name))) {
      return false;
    }
  }
  if (m_WrapMode != meter->m_WrapMode || m_WrapSide != meter->m_WrapSide ||
      m_WrapReverse != meter->m_WrapReverse) {
    return false;
  }
  NamesFromOrderWhenEmpty();
  meter->NamesFromOrderWhenEmpty();
  if (m_MiddlePointNames.size() != meter->m_MiddlePointNames.size()) {
    return false;
  }
  for (std::size_t i = 0; i < m_MiddlePointNames.size(); ++i) {
    if (!(m_MiddlePointNames[i] == meter->m_MiddlePointNames[i].GetCStr())) {
      return false;
    }
  }
  return OrderOf(this) == OrderOf(meter);
}

void ruvoVMEWrappedMeter::Print(std::ostream& os, const int indent) const
{
  ruvoVME::Print(os, indent);
  const ruvoIndent ind(indent);
  m_Transform->GetMatrix()->Print(os, ind.GetNextIndent());
}

// ---------------------------------------------------------------------------
// Storage

int ruvoVMEWrappedMeter::InternalStore(ruvoStorageElement* parent)
{
  NamesFromOrderWhenEmpty();
  if (ruvoVME::InternalStore(parent) != 0) {
    return 1;
  }
  parent->StoreMatrix("Transform", m_Transform->GetMatrix());
  m_OrderMiddlePointVme = OrderOf(this);
  const int count = static_cast<int>(m_OrderMiddlePointVme.size());
  parent->StoreInteger("OrderMiddlePointVmeNumberOfElements", count);
  parent->StoreVectorN("OrderMiddlePointVme", m_OrderMiddlePointVme, count);
  parent->StoreInteger("WrapMode", m_WrapMode);
  parent->StoreInteger("WrapSide", m_WrapSide);
  parent->StoreInteger("WrapReverse", m_WrapReverse);
  return 0;
}

int ruvoVMEWrappedMeter::InternalRestore(ruvoStorageElement* node)
{
  if (ruvoVME::InternalRestore(node) != 0) {
    return 1;
  }
  ruvoMatrix pose;
  if (node->RestoreMatrix("Transform", &pose) != 0) {
    return 1;
  }
  m_Transform->SetMatrix(pose);

  int count = 0;
  if (node->RestoreInteger("OrderMiddlePointVmeNumberOfElements", count) != 0) {
    count = 0;
  }
  m_StoredOrderCount = count;
  m_OrderMiddlePointVme.clear();
  m_MiddlePointNames.clear();
  if (count != 0) {
    // The values are counted before anything is sized to the count; a count
    // that disagrees with them drops the middle points.
    std::vector<int> order;
    if (count < 0 || !ReadStoredInts(node->FindNestedElement("OrderMiddlePointVme"), order) ||
        order.size() != static_cast<std::size_t>(count)) {
      ruvoLogWarning(kSource,
                     __LINE__,
                     "The stored middle-point count does not match the stored middle points: "
                     "the middle points are dropped.");
    } else {
      m_OrderMiddlePointVme = std::move(order);
    }
  }
  node->RestoreInteger("WrapMode", m_WrapMode);
  node->RestoreInteger("WrapSide", m_WrapSide);
  node->RestoreInteger("WrapReverse", m_WrapReverse);
  Modified();
  return 0;
}

// ---------------------------------------------------------------------------
// Update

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
  GetMeterAttributes();
}

void ruvoVMEWrappedMeter::InternalUpdate()
{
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
  output->Update();
  output->GetAbsPose(position, nullptr, -1);
  return true;
}

void ruvoVMEWrappedMeter::PublishPath()
{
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
  if (settings->m_MeterMode != 0) {
    return;
  }

  ruvoVME* start = GetLink("StartVME");
  ruvoVME* end = GetLink("EndVME1");
  const bool consistent = CheckMiddlePointLinks();

  m_Goniometer->RemoveAllInputs();
  m_MiddlePoints.clear();
  m_LineSourceList.clear();

  bool valid = start != nullptr && end != nullptr && consistent &&
               GetAbsPosition(start, m_StartPoint) && GetAbsPosition(end, m_EndPoint);
  for (std::size_t i = 0; valid && i < m_MiddlePointNames.size(); ++i) {
    ruvoVME* node = GetMiddlePointNode(static_cast<int>(i));
    std::array<double, 3> point{ 0, 0, 0 };
    if (ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::SafeDownCast(node)) {
      // The cloud gives its landmarks' positions in the world already.
      const int index = cloud->FindLandmarkIndex(m_MiddlePointNames[i].GetCStr());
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
    if (m_MiddlePoints.empty()) {
      m_LineSource2->SetPoint1(s);
      m_LineSource2->SetPoint2(s);
      m_LineSource->SetPoint1(s);
      m_LineSource->SetPoint2(e);
      m_Goniometer->AddInputConnection(m_LineSource->GetOutputPort());
      m_Goniometer->AddInputConnection(m_LineSource2->GetOutputPort());
    } else {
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
  double target[3];
  for (int i = 0; i < 3; ++i) {
    target[i] = c[i] + 3.0 * (c[i] - p[i]);
  }
  double step = 50.0;
  double sign = 1.0;
  double direction[3] = { 0, 0, 0 };
  vtkNew<vtkPoints> hits;
  found->Reset();
  for (int iteration = 0; iteration < MAX_TANGENT_STEPS; ++iteration) {
    tree->IntersectWithLine(p, target, hits, nullptr);
    const vtkIdType k = hits->GetNumberOfPoints();
    if (k == 0) {
      if (sign > 0) {
        sign = -1.0;
        step = 5.0;
      }
    } else {
      found->DeepCopy(hits);
      if (sign < 0) {
        return true;
      }
    }
    if (iteration == 0) {
      double a[3], b[3];
      for (int i = 0; i < 3; ++i) {
        a[i] = target[i] - p[i];
        b[i] = q[i] - target[i];
      }
      if (!byAxes) {
        double ab[3];
        vtkMath::Cross(a, b, ab);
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
  m_Goniometer->RemoveAllInputs();

  vtkPolyData* surfaceData = nullptr;
  ruvoMatrix wrappedPose;
  if (start != nullptr && end != nullptr && wrapped != nullptr && wrapped->GetOutput() != nullptr &&
      GetAbsPosition(start, m_StartPoint) && GetAbsPosition(end, m_EndPoint)) {
    wrapped->GetOutput()->Update();
    surfaceData = vtkPolyData::SafeDownCast(wrapped->GetOutput()->GetVTKData());
    wrappedPose = *wrapped->GetOutput()->GetAbsMatrix();
  }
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

  const QuietVTK quiet;
  vtkNew<vtkOBBTree> tree;
  tree->SetDataSet(surface);
  tree->BuildLocator();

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
  m_Distance = Distance(s, a) + Distance(b, e);

  double ca[3], cb[3], normal[3];
  for (int i = 0; i < 3; ++i) {
    ca[i] = a[i] - c[i];
    cb[i] = b[i] - c[i];
  }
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
  m_PlaneClip->SetOrigin(mid);
  m_PlaneClip->SetNormal(v);
  m_Clip->Update();
  vtkPolyData* arc = m_Clip->GetOutput();
  double arcLength = 0.0;
  for (vtkIdType i = 0; i < arc->GetNumberOfCells(); ++i) {
    arcLength += std::sqrt(arc->GetCell(i)->GetLength2());
  }
  m_Distance += arcLength;

  std::copy(a, a + 3, m_FirstTangentPoint);
  std::copy(b, b + 3, m_LastTangentPoint);
  m_LineSource2->SetPoint1(b);
  m_LineSource2->SetPoint2(e);
  m_LineSource->SetPoint1(s);
  m_LineSource->SetPoint2(a);
  m_Goniometer->AddInputConnection(m_LineSource->GetOutputPort());
  m_Goniometer->AddInputConnection(m_LineSource2->GetOutputPort());
  m_Goniometer->AddInputConnection(m_Clip->GetOutputPort());
  PublishPath();
  InvokeEvent(this, VME_OUTPUT_DATA_UPDATE);
  GetOutput()->Update();
}

// ---------------------------------------------------------------------------
// Panel

void ruvoVMEWrappedMeter::EnableManualWidgets(bool enable)
{
  if (m_Gui == nullptr) {
    return;
  }
  for (int id : { ID_LISTBOX, ID_ADD_POINT, ID_REMOVE_POINT, ID_UP, ID_DOWN }) {
    m_Gui->Enable(id, enable);
  }
}

void ruvoVMEWrappedMeter::EnableModeWidgets()
{
  if (m_Gui == nullptr) {
    return;
  }
  EnableManualWidgets(m_WrapMode == MANUAL_WRAP);
  m_Gui->Enable(ID_WRAPPED_METER_LINK,
                m_WrapMode == AUTOMATED_WRAP || m_WrapMode == AUTOMATED_WRAP_BY_AXES);
  m_Gui->Enable(ID_WRAP_SIDE, m_WrapMode == AUTOMATED_WRAP);
}

ruvoGUI* ruvoVMEWrappedMeter::CreateGui()
{
  ruvoGUI* gui = ruvoVME::CreateGui();
  gui->SetListener(this);
  gui->Divider();
  const wxString modes[] = { wxGetTranslation("Manual"),
                             wxGetTranslation("Automated"),
                             wxGetTranslation("VKT_automated") };
  gui->Combo(ID_WRAP_MODE, Tr("Wrap"), &m_WrapMode, 3, modes, Tr("Choose the meter mode"));
  gui->Divider();
  RefreshLinkNames();
  gui->Button(
    ID_START_METER_LINK, &m_StartVmeName, Tr("Start"), Tr("Select the start vme for the meter"));
  gui->Button(
    ID_END1_METER_LINK, &m_EndVme1Name, Tr("End 1"), Tr("Select the end vme for point distance"));
  gui->Button(ID_WRAPPED_METER_LINK,
              &m_WrappedVmeName,
              Tr("Wrapped"),
              Tr("Select the vme representing Vme to be wrapped"));
  gui->Bool(ID_WRAP_SIDE, Tr("Reverse direction"), &m_WrapSide);
  gui->Label(Tr("MidPoints"), true);
  m_ListBox = gui->ListBox(ID_LISTBOX, wxEmptyString, 60);
  // The names the user edited since the last save win over the stored order.
  NamesFromOrderWhenEmpty();
  for (const ruvoString& name : m_MiddlePointNames) {
    m_ListBox->Append(wxString::FromUTF8(name.GetCStr()));
  }
  gui->TwoButtons(ID_ADD_POINT, ID_REMOVE_POINT, "Add", "Remove");
  gui->TwoButtons(ID_UP, ID_DOWN, "Up", "Down");
  gui->Divider();
  gui->Divider();
  gui->Divider();
  m_Gui = gui;
  EnableModeWidgets();
  InternalUpdate();
  return gui;
}

ruvoVME* ruvoVMEWrappedMeter::ChooseNode(const char* title, bool (*accept)(ruvoVME*))
{
  ruvoString text = Tr(title);
  ruvoEvent choose(this, VME_CHOOSE, &text);
  choose.SetNodeAccept(accept);
  ForwardUpEvent(&choose);
  return choose.GetVme();
}

void ruvoVMEWrappedMeter::ShowMessage(const char* text)
{
  if (ruvoCanShowDialogs()) {
    wxMessageBox(wxGetTranslation(wxString::FromUTF8(text)), wxGetTranslation("Message"), wxOK);
  } else {
    ruvoLogMessage("%s", text);
  }
}

void ruvoVMEWrappedMeter::NamesFromListBox()
{
  m_MiddlePointNames.clear();
  if (m_ListBox == nullptr) {
    return;
  }
  for (unsigned int i = 0; i < m_ListBox->GetCount(); ++i) {
    m_MiddlePointNames.emplace_back(m_ListBox->GetString(i).utf8_str().data());
  }
}

void ruvoVMEWrappedMeter::AddMiddlePoint(ruvoVME* node)
{
  const wxString name = wxString::FromUTF8(node->GetName());
  if (m_ListBox != nullptr && m_ListBox->FindString(name, false) != wxNOT_FOUND) {
    ShowMessage("Can't introduce vme with the same name");
    return;
  }
  if (IsReservedName(node->GetName())) {
    ShowMessage(
      "Can't introduce vme with the name of StartVME or EndVME1 or EndVME2 or WrappedVME");
    return;
  }
  SetMeterLink(node->GetName(), node);
  if (m_ListBox != nullptr) {
    m_ListBox->Append(name);
    m_ListBox->SetSelection(static_cast<int>(m_ListBox->GetCount()) - 1);
    m_ListBox->Update();
  }
  RefreshPanel();
  Modified();
  InternalUpdate();
  if (ruvoAbsLogicManager* manager = GetLogicManager()) {
    manager->CameraReset();
  }
  ruvoEvent camera(this, CAMERA_UPDATE);
  ForwardUpEvent(&camera);
  RefreshPanel();
}

void ruvoVMEWrappedMeter::RefreshPanel()
{
  if (m_Gui == nullptr) {
    return;
  }
  // The panel's refresh resets the list's selection: it is kept.
  const int selected = m_ListBox != nullptr ? m_ListBox->GetSelection() : wxNOT_FOUND;
  m_Gui->Update();
  if (m_ListBox != nullptr && selected != wxNOT_FOUND) {
    m_ListBox->SetSelection(selected);
  }
}

void ruvoVMEWrappedMeter::OnEvent(ruvoEventBase* event)
{
  // Only the panel speaks with these IDs.
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  const bool fromPanel = e != nullptr && m_Gui != nullptr && e->GetSender() == m_Gui;
  const int id = fromPanel ? e->GetId() : 0;
  switch (id) {
    case ID_START_METER_LINK:
    case ID_END1_METER_LINK:
    case ID_WRAPPED_METER_LINK: {
      const bool wrapped = id == ID_WRAPPED_METER_LINK;
      ruvoVME* node =
        ChooseNode("Choose meter vme link", wrapped ? &AcceptParametricSurface : &AcceptAnyNode);
      if (node == nullptr) {
        return;
      }
      const char* link =
        id == ID_START_METER_LINK ? "StartVME" : (wrapped ? "WrappedVME" : "EndVME1");
      SetMeterLink(link, node);
      ruvoString& name =
        id == ID_START_METER_LINK ? m_StartVmeName : (wrapped ? m_WrappedVmeName : m_EndVme1Name);
      name = node->GetName();
      RefreshPanel();
      InternalUpdate();
      return;
    }
    case ID_WRAP_MODE: {
      EnableModeWidgets();
      Modified();
      InternalUpdate();
      e->SetId(CAMERA_UPDATE);
      ForwardUpEvent(e);
      return;
    }
    case ID_WRAP_SIDE: {
      InternalUpdate();
      ruvoEvent camera(this, CAMERA_UPDATE);
      ForwardUpEvent(&camera);
      return;
    }
    case ID_ADD_POINT: {
      ruvoVME* node = ChooseNode("Choose a vme", &AcceptAnyNode);
      if (node != nullptr) {
        AddMiddlePoint(node);
      }
      return;
    }
    case ID_REMOVE_POINT: {
      const int selected = m_ListBox != nullptr ? m_ListBox->GetSelection() : wxNOT_FOUND;
      if (selected == wxNOT_FOUND) {
        return;
      }
      const std::string name =
        m_ListBox->GetString(static_cast<unsigned int>(selected)).ToStdString();
      RemoveMeterLink(name.c_str());
      m_ListBox->Delete(static_cast<unsigned int>(selected));
      NamesFromListBox();
      Modified();
      InternalUpdate();
      ruvoEvent camera(this, CAMERA_UPDATE);
      ForwardUpEvent(&camera);
      return;
    }
    case ID_UP:
    case ID_DOWN: {
      const int selected = m_ListBox != nullptr ? m_ListBox->GetSelection() : wxNOT_FOUND;
      const int count = m_ListBox != nullptr ? static_cast<int>(m_ListBox->GetCount()) : 0;
      const int target = id == ID_UP ? selected - 1 : selected + 1;
      if (selected == wxNOT_FOUND || target < 0 || target >= count) {
        return;
      }
      const wxString text = m_ListBox->GetString(static_cast<unsigned int>(selected));
      m_ListBox->Delete(static_cast<unsigned int>(selected));
      m_ListBox->Insert(text, static_cast<unsigned int>(target));
      m_ListBox->SetSelection(target);
      NamesFromListBox();
      Modified();
      InternalUpdate();
      if (id == ID_UP) {
        RefreshPanel();
      }
      ruvoEvent camera(this, CAMERA_UPDATE);
      ForwardUpEvent(&camera);
      return;
    }
    default:
      ruvoVME::OnEvent(event);
  }
}
