/*
 * Sets up a meter node that draws into one poly data, m_OutputData, and keeps its links, wrap
 * settings and middle points. The middle points exist in two forms: a list of names, changed by
 * SetMeterLink and RemoveMeterLink, and a list of integers built from node Ids, which is what gets
 * stored. A restore fills only the integers; NamesFromOrderWhenEmpty turns them into names through
 * the links, and DeepCopy, Equals and InternalStore call it before they use the names.
 */
#include "ruvoVMEWrappedMeter.h"

#include "qxaMeter.h"
#include "ruvoAttributeSupport.h"
#include "ruvoDataPipeCustom.h"
#include "ruvoIds.h"
#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoScan.h"
#include "ruvoStorageElement.h"
#include "ruvoTransform.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMELandmark.h"
#include "ruvoVMELandmarkCloud.h"
#include "ruvoVMEOutputWrappedMeter.h"

#include <vtkAppendPolyData.h>
#include <vtkClipPolyData.h>
#include <vtkCutter.h>
#include <vtkLineSource.h>
#include <vtkPlane.h>
#include <vtkPlaneSource.h>
#include <vtkPolyData.h>

#include <wx/translation.h>

#include <cstring>
#include <string>

// Allocated by name at start-up, so the value is not a compile-time constant and cannot serve as a
// case label.
int ruvoVMEWrappedMeter::LENGTH_THRESHOLD_EVENT =
  ruvoAllocateIdByName("ruvoVMEWrappedMeter::LENGTH_THRESHOLD_EVENT");

namespace {

const char* const kSource = "Source\\VME\\ruvoVMEWrappedMeter";

// Links with these names have fixed roles; any other key in m_Links counts as a middle point.
// Equals also walks this list, so a name added here changes both the sorting of links and the
// comparison.
const char* const kReservedNames[] = { "StartVME", "EndVME1", "EndVME2", "WrappedVME" };

ruvoString Tr(const char* text)
{
  return ruvoString(wxGetTranslation(wxString::FromUTF8(text)));
}

} // namespace

ruvoVMEWrappedMeter::ruvoVMEWrappedMeter()
{
  SetDependsOnLinkedNode(true);

  // Each Register(this) here is matched by an UnRegister(this) in the destructor.
  m_Transform = ruvoTransform::New();
  m_Transform->Register(this);
  m_TmpTransform = ruvoTransform::New();
  m_TmpTransform->Register(this);

  m_LineSource = vtkSmartPointer<vtkLineSource>::New();
  m_LineSource2 = vtkSmartPointer<vtkLineSource>::New();
  m_Goniometer = vtkSmartPointer<vtkAppendPolyData>::New();
  // Both lines are appended into one poly data, so the two arms can be drawn as a single data set.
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
  // The clipper reads the cutter's output: the surface is first cut to a contour, then the contour
  // is clipped.
  m_Clip->SetInputConnection(m_Cutter->GetOutputPort());

  ruvoVMEOutputWrappedMeter* output = ruvoVMEOutputWrappedMeter::New();
  // The output works with the node's own transform, so the destructor drops the output before it
  // releases the transform.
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
  // The meter adds no time stamps of its own.
  timeStamps.clear();
}

void ruvoVMEWrappedMeter::SetMatrix(const ruvoMatrix& matrix)
{
  // Unlike the wrap setters, this marks the node as modified even when the matrix is the same.
  m_Transform->SetMatrix(matrix);
  Modified();
}

void ruvoVMEWrappedMeter::SetWrapMode(int mode)
{
  // Setting the present value again does not mark the node as modified; the next two setters keep
  // the same rule.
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
  // The attribute is added when missing, so even a plain read such as GetMeterMode can change the
  // node's attributes.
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

// The pointer leads into the element's own storage, so it must not be kept across a change to
// m_MiddlePoints. An index out of range gives null.
double* ruvoVMEWrappedMeter::GetMiddlePoint(int i)
{
  if (i < 0 || i >= static_cast<int>(m_MiddlePoints.size())) {
    return nullptr;
  }
  return m_MiddlePoints[static_cast<std::size_t>(i)].data();
}

// The index runs over the names, not over m_MiddlePoints. A name that is no key in m_Links gives
// null, which OrderOf skips.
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
    // The list records the node's name, not the link's. GetMiddlePointNode later uses that entry
    // as a link name, so for a middle point the two have to be equal. The entry goes to the end,
    // which makes the order of calls the order of the points.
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
  // Reserved links never enter the list, so only middle points get this far. The first matching
  // entry is erased and the others keep their order.
  for (auto it = m_MiddlePointNames.begin(); it != m_MiddlePointNames.end(); ++it) {
    if (std::strcmp(it->GetCStr(), name) == 0) {
      m_MiddlePointNames.erase(it);
      break;
    }
  }
}

bool ruvoVMEWrappedMeter::CheckMiddlePointLinks()
{
  // The names are copied out first, so the GetLink calls below do not run while m_Links is being
  // walked.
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
  // After the links have resolved, the counts must agree and the first link name must be in the
  // list; the order plays no part. Links A and B with names B, A give true, with A alone false.
  // Just after a restore the list is empty, so existing middle links give false until the names
  // are rebuilt.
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

// Walks the stored integers and finds the linked node for each Id. With 30 a cloud, the order 12,
// 30, 2 gives two names: that of node 12 and that of landmark 2 in cloud 30. An Id without a
// linked node adds no name.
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
      // An order that ends right after a cloud's Id has no index to read.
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

// A list with entries is left alone, so edits are not overwritten by an older order.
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
    // An entry without a node is left out, so the order can cover fewer points than the list has
    // names.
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
      // Pushed even when it is -1: a cloud always takes two places, and RebuildMiddlePointNames
      // counts on that.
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
    // Skipping spaces before the end test lets empty text and trailing spaces count as a proper
    // end.
    at = ruvoScan::SkipSpaces(at, end);
    if (at == end) {
      return true;
    }
    int value = 0;
    const ruvoScan::Result read = ruvoScan::Integer(at, end, value);
    // A number must be followed by a space or the end of the text: "12 7" gives 12 and 7, while
    // "12x" is refused. Numbers read before the bad one stay in values, so the caller must heed
    // the result.
    if (!read.Ok() || (read.Stop < end && !ruvoScan::IsSpace(*read.Stop))) {
      return false;
    }
    values.push_back(value);
    at = read.Stop;
  }
}

bool SameNode(ruvoVME* a, ruvoVME* b)
{
  // Two nulls are the same, a null and a node are not. Nodes are compared by Id, not by address,
  // so links in two separate trees can match.
  return (a == nullptr) == (b == nullptr) && (a == nullptr || a->GetId() == b->GetId());
}

} // namespace

int ruvoVMEWrappedMeter::DeepCopy(ruvoVME* source)
{
  ruvoVMEWrappedMeter* meter = ruvoVMEWrappedMeter::SafeDownCast(source);
  if (meter == nullptr) {
    return RefuseCopy(source, kSource, 428);
  }
  if (ruvoVME::DeepCopy(source) != 0) {
    return 1;
  }
  // Copying a meter onto itself ends here, before its members are assigned to themselves.
  if (meter == this) {
    return 0;
  }
  m_Transform->SetMatrix(*meter->m_Transform->GetMatrix());
  m_WrapMode = meter->m_WrapMode;
  m_WrapSide = meter->m_WrapSide;
  m_WrapReverse = meter->m_WrapReverse;
  // Fills the source's own list when it is empty, so a source that was just restored hands over
  // names as well as the order.
  meter->NamesFromOrderWhenEmpty();
  m_MiddlePointNames = meter->m_MiddlePointNames;
  m_OrderMiddlePointVme = meter->m_OrderMiddlePointVme;
  m_StoredOrderCount = meter->m_StoredOrderCount;
  // The copy draws what the source drew until its next update.
  m_OutputData->DeepCopy(meter->m_OutputData);
  // The pipe must read this node's poly data, not the source's.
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
  // Both lists are filled first; otherwise a restored meter would differ from an edited one with
  // the same middle points.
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
  // Equal names can belong to different nodes, so the Ids and landmark indexes have to agree too.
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
  // Has to come before OrderOf: a restored meter that was never edited has no names yet, and the
  // order computed from the empty list would replace the stored one with nothing.
  NamesFromOrderWhenEmpty();
  if (ruvoVME::InternalStore(parent) != 0) {
    return 1;
  }
  parent->StoreMatrix("Transform", m_Transform->GetMatrix());
  m_OrderMiddlePointVme = OrderOf(this);
  const int count = static_cast<int>(m_OrderMiddlePointVme.size());
  // Counts integers, not points: the order 12, 30, 2 stores 3 for two middle points.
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
  // The transform is required, and without it the restore fails.
  if (node->RestoreMatrix("Transform", &pose) != 0) {
    return 1;
  }
  m_Transform->SetMatrix(pose);

  int count = 0;
  // A missing count is read as no middle points, not as a failure.
  if (node->RestoreInteger("OrderMiddlePointVmeNumberOfElements", count) != 0) {
    count = 0;
  }
  m_StoredOrderCount = count;
  m_OrderMiddlePointVme.clear();
  // Cleared so that the next NamesFromOrderWhenEmpty builds the names from the order read here.
  m_MiddlePointNames.clear();
  if (count != 0) {
    // The values are counted before anything is sized to the count; a count
    // that disagrees with them drops the middle points.
    std::vector<int> order;
    // The sign is tested first, so the cast to size_t only sees a positive count. A count of 3
    // with the text "12 30" is a mismatch: the warning is logged, the order stays empty and the
    // restore goes on.
    if (count < 0 || !ReadStoredInts(node->FindNestedElement("OrderMiddlePointVme"), order) ||
        order.size() != static_cast<std::size_t>(count)) {
      ruvoLogWarning(kSource,
                     537,
                     "The stored middle-point count does not match the stored middle points: "
                     "the middle points are dropped.");
    } else {
      m_OrderMiddlePointVme = std::move(order);
    }
  }
  // The results of these three reads are not tested, so a missing wrap setting does not fail the
  // restore.
  node->RestoreInteger("WrapMode", m_WrapMode);
  node->RestoreInteger("WrapSide", m_WrapSide);
  node->RestoreInteger("WrapReverse", m_WrapReverse);
  Modified();
  return 0;
}
