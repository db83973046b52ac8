/*
 * Keeps the pose of the tree's top node in one transform that its output shares, and serves the
 * nodes below through OnEvent, which answers Id and storage requests and hands other traffic to
 * the storage. The application stamp exists twice: Update and CreateGui copy it from the tag into
 * m_ApplicationStamp, and OnEvent copies a panel edit back into the tag. On restore the two Id
 * counters are read before the children, and the restored Ids are then checked against the node
 * counter.
 */
#include "ruvoVMERoot.h"

#include "ruvoAbsLogicManager.h"
#include "ruvoEvent.h"
#include "ruvoEventIO.h"
#include "ruvoGUI.h"
#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoStorage.h"
#include "ruvoStorageElement.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoVMEOutputNULL.h"

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const kSource = "Source\\Core\\ruvoVMERoot";

// A box: the root's picture in tree views.
const char* const kRootIcon[] = {
  "16 16 3 1",         "  c None",          ". c #000000",       "+ c #C0C0C0",
  "                ",  " ..............  ", " .++++++++++++.  ", " .+..........+.  ",
  " .+.++++++++.+.  ", " .+.+......+.+.  ", " .+.+.++++.+.+.  ", " .+.+.+..+.+.+.  ",
  " .+.+.+..+.+.+.  ", " .+.+.++++.+.+.  ", " .+.+......+.+.  ", " .+.++++++++.+.  ",
  " .+..........+.  ", " .++++++++++++.  ", " ..............  ", "                ",
};

// Gives null both for a null storage and for one that is not an observer, so callers test the
// result before sending to it.
ruvoObserver* StorageObserver(ruvoStorage* storage)
{
  return dynamic_cast<ruvoObserver*>(storage);
}

} // namespace

ruvoVMERoot::ruvoVMERoot()
{
  // The output gets the same transform object, not a copy, so a later SetMatrix on the root is
  // seen by the output as well.
  m_Transform = ruvoTransform::New();
  ruvoVMEOutputNULL* output = ruvoVMEOutputNULL::New();
  output->SetTransform(m_Transform);
  SetOutput(output);
}

ruvoVMERoot::~ruvoVMERoot()
{
  m_Storage = nullptr;
  m_ApplicationStamp = "";
}

const char* const* ruvoVMERoot::GetIcon()
{
  return kRootIcon;
}

void ruvoVMERoot::SetStorage(ruvoStorage* storage)
{
  m_Storage = storage;
  // The listener becomes the broadcaster's only observer.
  SetListener(StorageObserver(storage));
}

bool ruvoVMERoot::CanReparentTo(ruvoVME* parent)
{
  // SetParent asks this before it changes anything, so adding a root under another node fails
  // there with a logged error.
  return parent == nullptr;
}

void ruvoVMERoot::SetMatrix(const ruvoMatrix& matrix)
{
  m_Transform->SetMatrix(matrix);
  Modified();
}

void ruvoVMERoot::GetLocalTimeStamps(std::vector<double>& timeStamps)
{
  timeStamps.clear();
  timeStamps.push_back(m_Transform->GetMatrix()->GetTimeStamp());
}

int ruvoVMERoot::DeepCopy(ruvoVME* source)
{
  // The base copy runs first, and its failure leaves the transform untouched. A source that is not
  // a root still succeeds, and this root then keeps its own pose.
  if (ruvoVME::DeepCopy(source) != 0) {
    std::string message = std::string("Cannot copy VME of type ") +
                          (source != nullptr ? source->GetTypeName() : "(NULL)") +
                          " into a VME     VME of type " + GetTypeName();
    ruvoLogError(kSource, 90, message.c_str());
    return 1;
  }
  if (ruvoVMERoot* root = ruvoVMERoot::SafeDownCast(source)) {
    m_Transform->SetMatrix(*root->m_Transform->GetMatrix());
  }
  return 0;
}

bool ruvoVMERoot::Equals(ruvoVME* other)
{
  if (!ruvoVME::Equals(other)) {
    return false;
  }
  ruvoVMERoot* root = ruvoVMERoot::SafeDownCast(other);
  if (root == nullptr) {
    return false;
  }
  // Beyond the base comparison only the pose counts; the counters, the stamp and the storage are
  // not compared.
  return m_Transform->GetMatrix()->Equals(root->m_Transform->GetMatrix());
}

void ruvoVMERoot::Update()
{
  ruvoVME::Update();
  ruvoTagArray* tags = GetTagArray();
  const ruvoTagItem* stamp = tags != nullptr ? tags->GetTag("APP_STAMP") : nullptr;
  // Without the tag the field keeps its last text. A tag with a null value clears it.
  if (stamp != nullptr) {
    const char* value = stamp->GetValue(0);
    m_ApplicationStamp = value != nullptr ? value : "";
    if (m_Gui != nullptr) {
      m_Gui->Update();
    }
  }
}

ruvoGUI* ruvoVMERoot::CreateGui()
{
  ruvoGUI* gui = ruvoVME::CreateGui();
  ruvoTagArray* tags = GetTagArray();
  const ruvoTagItem* stamp = tags != nullptr ? tags->GetTag("APP_STAMP") : nullptr;
  // The stamp is read before the widget is made, so the panel opens with the tag's current text.
  // The widget works on the address of m_ApplicationStamp, and an edit comes back to OnEvent as
  // ID_APP_STAMP.
  if (stamp != nullptr) {
    const char* value = stamp->GetValue(0);
    m_ApplicationStamp = value != nullptr ? value : "";
  }
  if (gui != nullptr) {
    gui->String(ID_APP_STAMP,
                "App Stamp",
                &m_ApplicationStamp,
                "Tag to associate a kdx file \nto a particular application.");
    gui->Divider();
  }
  return gui;
}

void ruvoVMERoot::Print(std::ostream& os, const int indent) const
{
  ruvoVME::Print(os, indent);
  os << ruvoIndent(indent) << "MaxItemId: " << m_MaxItemId << "\n";
}

int ruvoVMERoot::StoreNodeId(ruvoStorageElement* element)
{
  element->SetAttributeAsInteger("MaxNodeId", m_MaxNodeId);
  return 0;
}

int ruvoVMERoot::RestoreNodeId(ruvoStorageElement* element)
{
  int value = 0;
  if (!element->GetAttributeAsInteger("MaxNodeId", value)) {
    return 1;
  }
  m_MaxNodeId = value;
  return 0;
}

// Sorts events in three steps: ruvoEvents first, from the panel or for the storage, whatever their
// channel; then events not going up, which the base handles; last the upward requests. The order
// matters because the first step returns before the channel is looked at.
void ruvoVMERoot::OnEvent(ruvoEventBase* event)
{
  if (event == nullptr) {
    return;
  }
  if (ruvoEvent* e = ruvoEvent::SafeDownCast(event)) {
    if (m_Gui != nullptr && e->GetSender() == m_Gui) {
      if (e->GetId() == ID_APP_STAMP) {
        ruvoTagArray* tags = GetTagArray();
        // An existing tag is changed in place; otherwise a new one is added, so the stamp is kept
        // with the node's tags.
        if (ruvoTagItem* stamp = tags->GetTag("APP_STAMP")) {
          stamp->SetValue(m_ApplicationStamp.GetCStr(), 0);
        } else {
          ruvoTagItem item;
          item.SetName("APP_STAMP");
          item.SetValue(m_ApplicationStamp.GetCStr(), 0);
          tags->SetTag(item);
        }
      } else {
        ruvoVME::OnEvent(event);
      }
      GetLogicManager()->VmeModified(this);
      return;
    }
    if (ruvoObserver* storage = StorageObserver(m_Storage)) {
      storage->OnEvent(event);
    }
    return;
  }

  if (event->GetChannel() != MCH_UP) {
    ruvoVME::OnEvent(event);
    return;
  }

  switch (event->GetId()) {
    case NODE_GET_STORAGE:
      if (ruvoEventIO* request = ruvoEventIO::SafeDownCast(event)) {
        // The answer is null while no storage is set.
        request->SetStorage(m_Storage);
      }
      break;
    case VME_GET_NEWITEM_ID:
      if (ruvoEventIO* request = ruvoEventIO::SafeDownCast(event)) {
        // Tested before the increment, which would otherwise overflow a signed int. The requester
        // gets -1 instead of an Id.
        if (m_MaxItemId == INT_MAX) {
          ruvoLogError(kSource, 230, "No data-item Id is left in this tree.");
          request->SetItemId(-1);
          break;
        }
        Modified();
        // The counter holds the last Id given out and starts at -1, so the first request gets 0
        // and the next gets 1.
        ++m_MaxItemId;
        request->SetItemId(m_MaxItemId);
      }
      break;
    default:
      if (ruvoObserver* storage = StorageObserver(m_Storage)) {
        storage->OnEvent(event);
      }
      break;
  }
}

int ruvoVMERoot::InternalStore(ruvoStorageElement* element)
{
  // The base refuses a null element, so the lines below can use it.
  if (ruvoVME::InternalStore(element) != 0) {
    return 1;
  }
  StoreNodeId(element);
  element->StoreInteger("MaxItemId", m_MaxItemId);
  element->StoreMatrix("Transform", m_Transform->GetMatrix());
  return 0;
}

int ruvoVMERoot::InternalRestore(ruvoStorageElement* element)
{
  // A missing "MaxNodeId" keeps the counter; one that is present must be a
  // usable counter.
  ruvoString text;
  const bool hasMaxNodeId = element->GetAttribute("MaxNodeId", text);
  if (hasMaxNodeId) {
    int value = 0;
    if (!ruvoStorageElement::ParseInteger(text.GetCStr(), value) || value < 0) {
      std::string message =
        std::string("I/O error restoring the tree root: \"MaxNodeId\" is out of range: ") +
        (text.GetCStr() != nullptr ? text.GetCStr() : "");
      ruvoLogError(kSource, 301, message.c_str());
      return 1;
    }
    m_MaxNodeId = value;
  }

  if (element->FindNestedElement("MaxItemId") != nullptr) {
    int value = m_MaxItemId;
    // -1 is a valid counter, meaning that no item Id has been handed out; only lower values are
    // refused.
    if (element->RestoreInteger("MaxItemId", value) != 0 || value < -1) {
      ruvoLogError(
        kSource, 310, "I/O error restoring the tree root: \"MaxItemId\" is out of range.");
      return 1;
    }
    m_MaxItemId = value;
  }

  if (ruvoVME::InternalRestore(element) != 0) {
    return 1;
  }

  ruvoMatrix* matrix = ruvoMatrix::New();
  // The temporary matrix is held by this reference and let go by UnRegister on success and failure
  // alike. The root's pose changes only if the read succeeded.
  matrix->Register(nullptr);
  int result = element->RestoreMatrix("Transform", matrix);
  if (result == 0) {
    m_Transform->SetMatrix(*matrix);
  }
  matrix->UnRegister(nullptr);
  if (result != 0) {
    return 1;
  }

  // Every node below the root needs an Id of its own, handed out before the
  // counter; otherwise new nodes would take Ids that are in use. Without a
  // stored counter (older documents) the counter moves past every restored
  // Id.
  std::set<int> ids;
  // The walk starts at the children, so the root's own Id is not tested.
  std::vector<ruvoVME*> pending(GetChildren().begin(), GetChildren().end());
  int highest = m_MaxNodeId;
  while (!pending.empty()) {
    ruvoVME* node = pending.back();
    pending.pop_back();
    int id = node->GetId();
    highest = std::max(highest, id);
    // GetNextNodeId starts at 1, so lower Ids are refused. With a stored counter of 7, a node with
    // Id 9 fails; without one, Ids 3 and 9 raise a fresh counter to 9 and the next node gets 10.
    if (id < 1 || (hasMaxNodeId && id > m_MaxNodeId) || !ids.insert(id).second) {
      std::string message = "I/O error restoring the tree root: node \"" +
                            std::string(node->GetName() != nullptr ? node->GetName() : "") +
                            "\" has the Id " + std::to_string(id) +
                            ", which is used twice or is not within \"MaxNodeId\" " +
                            std::to_string(m_MaxNodeId) + ".";
      ruvoLogError(kSource, 330, message.c_str());
      return 1;
    }
    pending.insert(pending.end(), node->GetChildren().begin(), node->GetChildren().end());
  }
  m_MaxNodeId = highest;
  return 0;
}
