/*
 * Runs a tree node's construction and teardown, event routing, time, pose, pipes, output and
 * settings panel. OnEvent answers time, matrix and output updates itself and leaves the rest to
 * OnNodeEvent, which sends them up, down or to the link handling. Setters that notify change the
 * state first, so observers read the new values. The pipes share the node's clock, m_CurrentTime:
 * InternalSetTimeStamp pushes it to them, and a newly set matrix or data pipe is stamped with it.
 * The absolute matrix pipe is handed the node again at initialization and when the matrix pipe or
 * the output is replaced.
 */
#include "ruvoVME.h"

#include "ruvoAbsLogicManager.h"
#include "ruvoAbsMatrixPipe.h"
#include "ruvoAttribute.h"
#include "ruvoDataPipe.h"
#include "ruvoEvent.h"
#include "ruvoEventIO.h"
#include "ruvoGUI.h"
#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoMatrixPipe.h"
#include "ruvoObjectFactory.h"
#include "ruvoTransform.h"
#include "ruvoVMEOutput.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace {

const char* const kSource = "Source\\Core\\ruvoVME";

// Constant-initialized, so a registration made by another source file's static initializer is not
// overwritten at startup.
ruvoVME::LandmarkAccessor g_LandmarkAccessor = nullptr;

// Event logs name the nodes they carry.
const char* NodeNameForEventLog(ruvoVME* node)
{
  return node != nullptr ? node->GetName() : "";
}

// Its constructor installs the resolver during static initialization, so no explicit setup call is
// needed.
struct NodeNameResolverRegistration
{
  NodeNameResolverRegistration() { ruvoEvent::SetNodeNameResolver(&NodeNameForEventLog); }
};
const NodeNameResolverRegistration g_NodeNameResolverRegistration;

// The data-item modification event, declared by name by the item class.
int ItemDataModifiedId()
{
  static int id = -1;
  // The id is looked up on the first call and then cached; a negative value means not looked up
  // yet.
  if (id < 0) {
    id = ruvoGetAllocatedId("ruvoVMEItem::VME_ITEM_DATA_MODIFIED");
  }
  return id;
}

// The description registered for a class name by the first factory that
// knows one.
std::string FactoryDescription(const char* typeName)
{
  for (ruvoObjectFactory* factory : ruvoObjectFactory::GetRegisteredFactories()) {
    if (factory == nullptr) {
      continue;
    }
    const char* text = factory->GetObjectDescription(typeName);
    // An empty description counts as unknown, so the search goes on to the next factory.
    if (text != nullptr && *text != '\0') {
      return text;
    }
  }
  // With no description the class name itself is shown. Null is turned into an empty text because
  // a std::string must not be built from a null pointer.
  return typeName != nullptr ? typeName : "";
}

// clang-format off
const char* const kNodeIcon[] = {
  "15 15 3 1",
  "  c None",
  ". c #000000",
  "X c #7F9FD0",
  "               ",
  "   .........   ",
  "   .XXXXXXX.   ",
  "   .XXXXXXX.   ",
  "   .XXXXXXX.   ",
  "   .........   ",
  "       .       ",
  "       .       ",
  "   .........   ",
  "   .       .   ",
  "  ...     ...  ",
  "  .X.     .X.  ",
  "  ...     ...  ",
  "               ",
  "               ",
};
// clang-format on

// Hands `slot` (a matrix or data pipe of `vme`) over to `pipe`, which is set
// to `now`: 0, or 1 when the new pipe refuses the node (nothing changes).
template<typename Pipe>
int ReplacePipe(ruvoVME* vme, Pipe*& slot, Pipe* pipe, double now)
{
  // Asking the new pipe first, before the slot or the old pipe is touched, is what keeps a refusal
  // free of side effects. A null pipe skips the question and just empties the slot.
  if (pipe != nullptr && pipe->SetVME(vme) != 0) {
    return 1;
  }
  Pipe* old = slot;
  if (old != nullptr) {
    old->SetVME(nullptr);
  }
  slot = pipe;
  if (pipe != nullptr) {
    pipe->Register(vme);
  }
  // The old pipe is released only after the slot points elsewhere, since this may be its last
  // reference.
  if (old != nullptr) {
    old->UnRegister(vme);
  }
  // The second SetVME runs with the slot already filled, so the pipe now finds itself installed if
  // it looks at the node. The time follows, so it starts at the node's current time and not at its
  // own.
  if (pipe != nullptr) {
    pipe->SetVME(vme);
    pipe->SetTimeStamp(now);
  }
  return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

ruvoVME::ruvoVME()
{
  SetChannel(MCH_NODE);
  // The node makes this pipe itself and keeps it until destruction. SetMatrixPipe, SetOutput and
  // InternalInitialize use it without a null check, so it must stay set.
  m_AbsMatrixPipe = ruvoAbsMatrixPipe::New();
  m_AbsMatrixPipe->Register(this);
  m_AbsMatrixPipe->SetVME(this);
}

// The order matters: output and pipes go first, then links, then observers hear NODE_DESTROYED
// while children, parent and attributes are still in place. Virtual calls made from here reach
// this class's versions, not those of derived types.
ruvoVME::~ruvoVME()
{
  delete m_Output;
  m_Output = nullptr;

  if (m_DataPipe != nullptr) {
    // The slot is cleared before the pipe is told, so a pipe that looks at the node during
    // SetVME(nullptr) finds none. UnRegister comes last because it may destroy the pipe.
    ruvoDataPipe* pipe = m_DataPipe;
    m_DataPipe = nullptr;
    pipe->SetVME(nullptr);
    pipe->UnRegister(this);
  }
  if (m_AbsMatrixPipe != nullptr) {
    ruvoAbsMatrixPipe* pipe = m_AbsMatrixPipe;
    m_AbsMatrixPipe = nullptr;
    pipe->SetVME(nullptr);
    pipe->UnRegister(this);
  }
  if (m_MatrixPipe != nullptr) {
    ruvoMatrixPipe* pipe = m_MatrixPipe;
    m_MatrixPipe = nullptr;
    pipe->SetVME(nullptr);
    pipe->UnRegister(this);
  }

  // Done before NODE_DESTROYED goes out, so the node holds no links or back links while observers
  // handle that event.
  RemoveAllLinks();
  m_BackLinks.clear();
  m_PendingSubIdLinks.clear();

  InvokeEvent(this, NODE_DESTROYED);

  RemoveAllChildren();

  // ForwardUpEvent needs m_Parent to climb, so the pointer is cleared only after the ancestors and
  // then the observers have been told.
  if (m_Parent != nullptr) {
    ruvoEventBase detached(this, NODE_DETACHED_FROM_TREE);
    ForwardUpEvent(&detached);
    InvokeEvent(this, NODE_DETACHED_FROM_TREE);
    m_Parent = nullptr;
    Modified();
  }

  RemoveAllAttributes();
  DeleteGui();
}

void ruvoVME::UnRegister(void* owner)
{
  // A count of 1 or less on an attached node means this release would drop the last reference
  // while the parent still lists the node. RemoveChild does the release instead, and the node may
  // be gone afterwards, so the function returns without touching it or calling the base.
  if (m_ReferenceCount <= 1 && m_Parent != nullptr) {
    ruvoLogWarning(
      kSource, 1425, "Deallocating a node still attached to the tree, detaching it immediatelly");
    m_Parent->RemoveChild(this);
    return;
  }
  ruvoReferenceCounted::UnRegister(owner);
}

const char* const* ruvoVME::GetIcon()
{
  return kNodeIcon;
}

void ruvoVME::SetLandmarkAccessor(LandmarkAccessor accessor)
{
  g_LandmarkAccessor = accessor;
}

ruvoVME::LandmarkAccessor ruvoVME::GetLandmarkAccessor()
{
  return g_LandmarkAccessor;
}

void ruvoVME::SetName(const char* name)
{
  m_Name = name;
  m_GuiName = name;
  Modified();
  GetLogicManager()->VmeModified(this);
}

// ---------------------------------------------------------------------------
// Events

void ruvoVME::ForwardUpEvent(ruvoEventBase* event)
{
  if (event == nullptr) {
    return;
  }
  // Without a parent, only a root takes the event, through its own OnEvent. In a detached subtree
  // the event ends silently at the top node.
  if (m_Parent != nullptr) {
    event->SetChannel(MCH_UP);
    m_Parent->OnEvent(event);
  } else if (IsA("ruvoVMERoot")) {
    event->SetChannel(MCH_UP);
    OnEvent(event);
  }
}

void ruvoVME::ForwardDownEvent(ruvoEventBase* event)
{
  if (event == nullptr || m_Children.empty()) {
    return;
  }
  for (std::size_t i = 0; i < m_Children.size(); ++i) {
    // Set again for each child, so every one starts on MCH_DOWN whatever the previous child's
    // handling did to the channel.
    event->SetChannel(MCH_DOWN);
    m_Children[i]->OnEvent(event);
  }
}

void ruvoVME::OnEvent(ruvoEventBase* event)
{
  if (event == nullptr) {
    return;
  }
  // Plain and payload events are told apart by type, and the id checks below apply to plain ones
  // only. A payload event goes straight to OnNodeEvent whatever its id.
  const bool payload = ruvoEvent::SafeDownCast(event) != nullptr;
  const int id = event->GetId();

  // Handled on any channel and consumed here: the output is refreshed and the event is not passed
  // on.
  if (!payload && id == ItemDataModifiedId()) {
    if (m_Output != nullptr) {
      m_Output->Update();
    }
    return;
  }
  if (payload) {
    OnNodeEvent(event);
    return;
  }

  switch (event->GetChannel()) {
    case MCH_DOWN:
      // Time reaches a subtree in two kinds of event. With data, the node takes the new time
      // without telling its observers; without data, it only tells them. Sending the first kind
      // through the whole tree before the second lets observers see all nodes at the new time.
      // Both go on to the children below.
      if (id == VME_TIME_SET) {
        if (event->GetData() != nullptr) {
          InternalSetTimeStamp(*static_cast<double*>(event->GetData()));
        } else {
          InvokeEvent(this, VME_TIME_SET);
        }
      }
      OnNodeEvent(event);
      break;
    case MCH_UP:
      if (id == VME_MATRIX_UPDATE) {
        // A new pose also moves everything below the node. When the sender is the node's own
        // absolute pipe, observers get the absolute update in place of the original event. Direct
        // children's observers get the absolute update in either case. The event does not climb to
        // the parent.
        ruvoEventBase absUpdate(this, VME_ABSMATRIX_UPDATE, nullptr, MCH_UP);
        if (event->GetSender() == static_cast<void*>(m_AbsMatrixPipe)) {
          InvokeEvent(absUpdate);
        } else {
          InvokeEvent(event);
        }
        for (std::size_t i = 0; i < m_Children.size(); ++i) {
          m_Children[i]->InvokeEvent(absUpdate);
        }
      } else if (id == VME_OUTPUT_DATA_PREUPDATE) {
        // The hook runs before the broadcast, so observers find its work done;
        // VME_OUTPUT_DATA_UPDATE follows the same order.
        InternalPreUpdate();
        InvokeEvent(event);
      } else if (id == VME_OUTPUT_DATA_UPDATE) {
        InternalUpdate();
        InvokeEvent(event);
      } else {
        OnNodeEvent(event);
      }
      break;
    case MCH_NODE:
      OnNodeEvent(event);
      break;
    default:
      break;
  }
}

void ruvoVME::OnNodeEvent(ruvoEventBase* event)
{
  switch (event->GetChannel()) {
    case MCH_UP: {
      ruvoEvent* e = ruvoEvent::SafeDownCast(event);
      // Events sent by the node's own panel are settled here and do not climb, even for ids the
      // switch ignores. Comparing the sender keeps other payload events with the same ids out of
      // it.
      if (e != nullptr && m_Gui != nullptr && e->GetSender() == static_cast<void*>(m_Gui)) {
        switch (e->GetId()) {
          case ID_NAME:
            SetName(m_GuiName.GetCStr());
            break;
          case ID_PRINT_INFO:
            PrintToLog();
            break;
          case ID_HELP: {
            ruvoString typeName(GetTypeName());
            ruvoEvent help(this, OPEN_HELP_PAGE, &typeName);
            ForwardUpEvent(&help);
            break;
          }
          default:
            break;
        }
        return;
      }
      if (e == nullptr && event->GetId() == NODE_GET_ROOT) {
        ruvoEventIO* request = ruvoEventIO::SafeDownCast(event);
        // The first node reached answers for the whole tree, so the request stops here.
        if (request != nullptr) {
          request->SetRoot(GetRoot());
        }
        return;
      }
      ForwardUpEvent(event);
      break;
    }
    case MCH_DOWN:
      ForwardDownEvent(event);
      break;
    case MCH_NODE:
      OnLinkedNodeEvent(event);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Time

void ruvoVME::SetTimeStamp(double t)
{
  InternalSetTimeStamp(t);
  InvokeEvent(this, VME_TIME_SET);
}

// Sets the time without notifying observers, which SetTimeStamp adds. Negative times become 0, so
// -3 is stored and passed to the pipes as 0.
void ruvoVME::InternalSetTimeStamp(double t)
{
  if (t < 0) {
    t = 0;
  }
  m_CurrentTime = t;
  if (m_DataPipe != nullptr) {
    m_DataPipe->SetTimeStamp(t);
  }
  if (m_MatrixPipe != nullptr) {
    m_MatrixPipe->SetTimeStamp(t);
  }
  if (m_AbsMatrixPipe != nullptr) {
    m_AbsMatrixPipe->SetTimeStamp(t);
  }
  Modified();
}

// The base has no time range of its own, so both bounds are the current time.
void ruvoVME::GetLocalTimeBounds(double timeBounds[2])
{
  timeBounds[0] = m_CurrentTime;
  timeBounds[1] = m_CurrentTime;
}

// Merges the node's own times with those of each ancestor, because its absolute pose can change
// whenever one of them moves.
void ruvoVME::GetAbsTimeStamps(std::vector<double>& timeStamps)
{
  GetLocalTimeStamps(timeStamps);
  std::vector<double> ancestorTimes;
  for (ruvoVME* node = m_Parent; node != nullptr; node = node->m_Parent) {
    ancestorTimes.clear();
    node->GetLocalTimeStamps(ancestorTimes);
    MergeTimeStamps(timeStamps, ancestorTimes, timeStamps);
  }
}

// Recursion through the children's GetTimeStamps gathers the times of the whole subtree.
void ruvoVME::GetTimeStamps(std::vector<double>& timeStamps)
{
  GetLocalTimeStamps(timeStamps);
  std::vector<double> childTimes;
  for (std::size_t i = 0; i < m_Children.size(); ++i) {
    childTimes.clear();
    m_Children[i]->GetTimeStamps(childTimes);
    MergeTimeStamps(timeStamps, childTimes, timeStamps);
  }
}

// Merging {0, 2} with {1, 2} gives {0, 1, 2}. The work is done in a separate vector swapped in at
// the end, which is why the result may also be an input. Duplicates are found by exact equality,
// so times differing by a rounding error both stay.
void ruvoVME::MergeTimeStamps(const std::vector<double>& first,
                              const std::vector<double>& second,
                              std::vector<double>& result)
{
  std::vector<double> merged;
  merged.reserve(first.size() + second.size());
  merged.insert(merged.end(), first.begin(), first.end());
  merged.insert(merged.end(), second.begin(), second.end());
  std::sort(merged.begin(), merged.end());
  merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
  result.swap(merged);
}

// ---------------------------------------------------------------------------
// Pose

void ruvoVME::SetAbsMatrix(const ruvoMatrix& matrix)
{
  // Without a parent the absolute and the local pose are the same.
  if (m_Parent == nullptr) {
    SetMatrix(matrix);
    return;
  }
  ruvoMatrix parentAbs;
  // The parent's output is preferred because it can give the pose at the matrix's own time; the
  // absolute pipe gives only its present matrix.
  if (m_Parent->GetOutput() != nullptr) {
    m_Parent->GetOutput()->GetAbsMatrix(parentAbs, matrix.GetTimeStamp());
  } else if (m_Parent->GetAbsMatrixPipe() != nullptr) {
    parentAbs.DeepCopy(m_Parent->GetAbsMatrixPipe()->GetMatrix());
  }
  double inverse[16];
  ruvoMatrix::Identity(inverse);
  ruvoMatrix::Invert(parentAbs.GetElements(), inverse);

  ruvoMatrix local;
  // Local pose = inverse(parent absolute) * absolute. With a parent shifted by 10 along x and a
  // wanted absolute x of 15, both unrotated, the local x is 5.
  ruvoMatrix::Multiply4x4(inverse, matrix.GetElements(), local.GetElements());
  local.Modified();
  local.SetTimeStamp(matrix.GetTimeStamp());
  SetMatrix(local);
}

void ruvoVME::SetAbsMatrix(const ruvoMatrix& matrix, double t)
{
  ruvoMatrix copy(matrix);
  copy.SetTimeStamp(t < 0 ? m_CurrentTime : t);
  SetAbsMatrix(copy);
}

void ruvoVME::SetPose(double x, double y, double z, double rx, double ry, double rz, double t)
{
  const double position[3] = { x, y, z };
  const double orientation[3] = { rx, ry, rz };
  SetPose(position, orientation, t);
}

void ruvoVME::SetPose(const double xyz[3], const double rxyz[3], double t)
{
  ruvoMatrix matrix;
  ruvoTransform::SetOrientation(matrix, rxyz);
  ruvoTransform::SetPosition(matrix, xyz);
  // With the default t of -1 and a current time of 4, the matrix is stamped 4; a t of 0 is a real
  // time and is kept.
  matrix.SetTimeStamp(t < 0 ? m_CurrentTime : t);
  SetMatrix(matrix);
}

int ruvoVME::SetMatrixPipe(ruvoMatrixPipe* pipe)
{
  if (pipe == m_MatrixPipe) {
    return 0;
  }
  if (ReplacePipe(this, m_MatrixPipe, pipe, m_CurrentTime) != 0) {
    return 1;
  }
  // Runs once the slot is filled, so the absolute pipe finds the new matrix pipe if it asks the
  // node.
  m_AbsMatrixPipe->SetVME(this);
  InvokeEvent(this, VME_MATRIX_CHANGED);
  return 0;
}

// ---------------------------------------------------------------------------
// Data and output

int ruvoVME::SetDataPipe(ruvoDataPipe* pipe)
{
  if (pipe == m_DataPipe) {
    return 0;
  }
  if (ReplacePipe(this, m_DataPipe, pipe, m_CurrentTime) != 0) {
    return 1;
  }
  InvokeEvent(this, VME_OUTPUT_DATA_CHANGED);
  return 0;
}

void ruvoVME::SetOutput(ruvoVMEOutput* output)
{
  // Setting the same output again must stop here, or the delete below would destroy the object
  // about to be stored.
  if (output == m_Output) {
    return;
  }
  delete m_Output;
  m_Output = output;
  if (m_Output != nullptr) {
    m_Output->SetVME(this);
  }
  m_AbsMatrixPipe->SetVME(this);
}

// ---------------------------------------------------------------------------
// Update and initialization

void ruvoVME::Update()
{
  if (m_MatrixPipe != nullptr) {
    m_MatrixPipe->Update();
  }
  if (m_DataPipe != nullptr) {
    m_DataPipe->Update();
  }
  // Evaluated after both pipes have updated, so the flag reflects their latest state.
  m_DataUnavailable = IsDataAvailable() ? 0 : 1;
}

int ruvoVME::Initialize()
{
  if (m_Initialized) {
    return 0;
  }
  // Raised before the work, so a nested Initialize call returns at once; lowered again on failure
  // so that a later call can retry.
  m_Initialized = true;
  if (InternalInitialize() != 0) {
    m_Initialized = false;
    return 1;
  }
  return 0;
}

void ruvoVME::Shutdown()
{
  if (m_Initialized) {
    // The flag drops only after the hook, which therefore still sees an initialized node.
    InternalShutdown();
    m_Initialized = false;
  }
}

// Resolves this node's links before going down to the children. The first failing child ends the
// loop and fails the parent too, while siblings done earlier stay initialized and are skipped on a
// retry.
int ruvoVME::InternalInitialize()
{
  ResolveLinks();
  ResolveSubIdLinks();
  for (std::size_t i = 0; i < m_Children.size(); ++i) {
    ruvoVME* child = m_Children[i];
    if (!child->m_Initialized) {
      child->m_Initialized = true;
      if (child->InternalInitialize() != 0) {
        child->m_Initialized = false;
        return 1;
      }
    }
  }
  m_AbsMatrixPipe->SetVME(this);
  return 0;
}

// ---------------------------------------------------------------------------
// Flags, printout and panel

void ruvoVME::SetCrypting(int crypting)
{
  if (crypting == m_Crypting) {
    return;
  }
  // Stored as 0 or 1 only: 3 becomes 1 and -2 becomes 0.
  m_Crypting = crypting > 0 ? 1 : 0;
  if (m_Gui != nullptr) {
    m_Gui->Update();
  }
  Modified();
  GetLogicManager()->VmeModified(this);
}

void ruvoVME::Print(std::ostream& os, const int indent) const
{
  ruvoObject::Print(os, indent);
  const ruvoIndent ind(indent);
  const ruvoIndent next = ind.GetNextIndent();

  os << ind << "Name: \"" << m_Name.GetCStr() << "\"\n";
  os << ind << "Initialized: " << (m_Initialized ? 1 : 0) << "\n";
  os << ind << "VisibleToTraverse: " << (m_VisibleToTraverse ? 1 : 0) << "\n";
  os << ind << "Parent: \"" << (m_Parent != nullptr ? m_Parent->GetName() : "NULL") << "\"\n";
  os << ind << "Number of Children: " << m_Children.size() << "\n";
  os << ind << "Id: " << m_Id << "\n";
  os << ind << "Attributes:\n";
  for (const auto& entry : m_Attributes) {
    entry.second->Print(os, next);
  }
  os << ind << "Links:\n";
  os << ind << "Number of links:" << m_Links.size() << "\n";
  for (const auto& entry : m_Links) {
    // Prints the Id stored in the link record without resolving the link, since this method is
    // const and GetLink may refresh the record.
    os << next << "Name: " << entry.first << "\tNodeId: " << entry.second.m_NodeId << "\n";
  }
  os << ind << "Current Time: " << m_CurrentTime << "\n";
  os << ind << "Output:\n";
  if (m_Output != nullptr) {
    m_Output->Print(os, next);
  }
  os << ind << "Matrix Pipe: ";
  if (m_MatrixPipe != nullptr) {
    os << "\n";
    m_MatrixPipe->Print(os, next);
  } else {
    os << "\n";
  }
  os << ind << "DataPipe: ";
  if (m_DataPipe != nullptr) {
    os << "\n";
    m_DataPipe->Print(os, next);
  } else {
    os << "\n";
  }
}

void ruvoVME::PrintToLog()
{
  std::ostringstream text;
  Print(text, 0);
  ruvoLogMessage("%s", "[VME PRINTOUT:]\n");
  std::istringstream lines(text.str());
  std::string line;
  while (std::getline(lines, line)) {
    // The text goes in as an argument, not as the format, so a percent sign in a node name is
    // printed as it is.
    ruvoLogMessage("%s", line.c_str());
  }
}

ruvoGUI* ruvoVME::CreateGui()
{
  // Each call replaces the panel, so pointers from earlier calls become invalid.
  DeleteGui();
  m_Gui = new ruvoGUI(this);

  const std::string description = FactoryDescription(GetTypeName());

  ruvoString typeName(GetTypeName());
  // Asks the nodes above whether a help page exists for this class name; the answer is read back
  // from the event's argument once the call returns. Only an answer of 1 adds the help button.
  ruvoEvent query(this, HELP_PAGE_QUERY, &typeName);
  ForwardUpEvent(&query);

  if (query.GetArg() == 1) {
    m_Gui->ButtonAndHelp(
      ID_PRINT_INFO, ID_HELP, description.c_str(), "Print node debug information");
  } else {
    m_Gui->Button(ID_PRINT_INFO, description.c_str(), "", "Print node debug information");
  }
  m_Gui->Divider(1);
  // The widget edits m_GuiName directly. The node's real name changes only when the ID_NAME event
  // reaches OnNodeEvent, which calls SetName.
  m_Gui->String(ID_NAME, "Name", &m_GuiName);
  m_Gui->Divider();
  return m_Gui;
}

ruvoGUI* ruvoVME::GetGui()
{
  if (m_Gui == nullptr) {
    CreateGui();
  }
  return m_Gui;
}

void ruvoVME::DeleteGui()
{
  delete m_Gui;
  // Cleared so that GetGui builds a new panel on the next request and OnNodeEvent matches no
  // sender against a deleted one.
  m_Gui = nullptr;
}
