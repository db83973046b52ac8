/*
 * Implements a tree node that keeps a pose history and, when present, a data history, and joins
 * both for time queries, copies, comparisons and storage. Poses enter through SetMatrix, and the
 * interpolator pipe set up in the constructor picks the one for the current time. Copying,
 * comparing, storing and restoring run the base node's step first and stop there if it fails, so
 * the vectors are reached only after it succeeds. A move into another tree first loads the
 * subtree's data and cuts it from its files while the nodes still hang in the old tree.
 */
#include "ruvoVMEGenericAbstract.h"

#include "ruvoDataPipeInterpolatorVTK.h"
#include "ruvoDataVector.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoMatrixInterpolator.h"
#include "ruvoMatrixVector.h"
#include "ruvoStorageElement.h"
#include "ruvoVMEItem.h"
#include "ruvoVMEIterator.h"
#include "ruvoVMEOutput.h"
#include "vtkRUVODataPipe.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

const char* const kSource = "Source\\VME\\ruvoVMEGenericAbstract";

// The storage's file-name change, allocated by name by the storage class
// (-1 while no storage class is linked in).
bool IsStorageRenameEvent(int id)
{
  // Without the id > 0 test, an event with id -1 would match the -1 that stands for a name not yet
  // allocated.
  return id > 0 && id == ruvoGetAllocatedId("ruvoVMEStorage::KDX_FILENAME_CHANGED");
}

// Walks both histories in step and compares the matrices pair by pair; the equal counts checked
// first keep the second iterator valid. Two null vectors are equal, a null and a real one are not.
bool PoseVectorsEqual(ruvoMatrixVector* a, ruvoMatrixVector* b)
{
  if (a == nullptr || b == nullptr) {
    return a == b;
  }
  if (a->GetNumberOfItems() != b->GetNumberOfItems()) {
    return false;
  }
  for (auto i = a->Begin(), j = b->Begin(); i != a->End(); ++i, ++j) {
    if (!(*i->second == *j->second)) {
      return false;
    }
  }
  return true;
}

} // namespace

ruvoVMEGenericAbstract::ruvoVMEGenericAbstract()
{
  m_MatrixVector = ruvoMatrixVector::New();
  SetMatrixPipe(ruvoMatrixInterpolator::New());
}

ruvoVMEGenericAbstract::~ruvoVMEGenericAbstract()
{
  // The interpolator goes first, since it picks its poses from the vector deleted next.
  SetMatrixPipe(nullptr);
  if (m_MatrixVector != nullptr) {
    m_MatrixVector->Delete();
    m_MatrixVector = nullptr;
  }
  if (m_DataVector != nullptr) {
    // The member is cleared before the delete, so code reached while the vector and its items are
    // torn down finds no data vector instead of a half-destroyed one.
    ruvoDataVector* vector = m_DataVector;
    m_DataVector = nullptr;
    vector->Delete();
  }
}

// ---------------------------------------------------------------------------
// Pose and time

void ruvoVMEGenericAbstract::SetMatrix(const ruvoMatrix& matrix)
{
  // The pose is stored before the output is asked for its absolute pose, which is computed from
  // it. Without an output only that update is skipped; the node is still marked as modified.
  m_MatrixVector->SetMatrix(matrix);
  // The absolute pipe recomputes now and announces the new pose.
  if (ruvoVMEOutput* output = GetOutput()) {
    output->GetAbsMatrix();
  }
  Modified();
}

void ruvoVMEGenericAbstract::GetDataTimeStamps(std::vector<double>& timeStamps)
{
  if (m_DataVector != nullptr) {
    m_DataVector->GetTimeStamps(timeStamps);
  }
}

void ruvoVMEGenericAbstract::GetLocalTimeStamps(std::vector<double>& timeStamps)
{
  // GetDataTimeStamps leaves its argument alone when there is no data vector, so this list must
  // start out empty for the merge to see only the pose times.
  std::vector<double> dataTimes;
  GetDataTimeStamps(dataTimes);
  std::vector<double> poseTimes;
  m_MatrixVector->GetTimeStamps(poseTimes);
  MergeTimeStamps(dataTimes, poseTimes, timeStamps);
}

void ruvoVMEGenericAbstract::GetLocalTimeBounds(double timeBounds[2])
{
  // The range covers both histories: data from 2 to 5 and poses from 3 to 8 give 2 to 8. An empty
  // data vector is marked by -1, and the tests at the end then take the pose times alone.
  double dataStart = 0.0;
  double dataEnd = 0.0;
  if (m_DataVector != nullptr) {
    if (m_DataVector->GetNumberOfItems() == 0) {
      dataStart = dataEnd = -1.0;
    } else {
      dataStart = m_DataVector->Begin()->first;
      dataEnd = m_DataVector->Last()->first;
    }
  }
  double poseStart = 0.0;
  double poseEnd = 0.0;
  if (m_MatrixVector->GetNumberOfItems() > 0) {
    // Negative pose times are clamped, so poses from -3 to 4 count as 0 to 4.
    poseStart = std::max(0.0, m_MatrixVector->Begin()->first);
    poseEnd = std::max(0.0, m_MatrixVector->Last()->first);
  }
  timeBounds[0] = (dataStart < 0 || dataStart > poseStart) ? poseStart : dataStart;
  timeBounds[1] = (dataEnd < 0 || dataEnd < poseEnd) ? poseEnd : dataEnd;
}

bool ruvoVMEGenericAbstract::IsAnimated()
{
  // Each history is counted by itself: one pose at time 0 and one data item at time 5 do not make
  // the node animated.
  return m_MatrixVector->GetNumberOfItems() > 1 ||
         (m_DataVector != nullptr && m_DataVector->GetNumberOfItems() > 1);
}

bool ruvoVMEGenericAbstract::IsDataAvailable()
{
  if (m_DataVector == nullptr) {
    return true;
  }
  const double t = GetTimeStamp();
  ruvoVMEItem* item = m_DataVector->GetItemByTimeStamp(t);
  if (item != nullptr) {
    return item->IsDataPresent();
  }
  if (!IsAnimated()) {
    return true;
  }
  // An empty vector must be caught before the first and last items are read below.
  if (m_DataVector->GetNumberOfItems() == 0) {
    return true;
  }
  auto first = m_DataVector->Begin();
  item = t < first->first ? first->second : m_DataVector->Last()->second;
  return item != nullptr && item->IsDataPresent();
}

// ---------------------------------------------------------------------------
// Copy and compare

void ruvoVMEGenericAbstract::PrepareDataVectorFor(ruvoDataVector* other)
{
  // A vector this node already has is kept and only emptied. A new one takes the other's class and
  // item type name, so that it can make items of the same kind.
  if (m_DataVector == nullptr) {
    m_DataVector = ruvoDataVector::SafeDownCast(other->NewObjectInstance());
    if (m_DataVector == nullptr) {
      m_DataVector = ruvoDataVector::New();
    }
    m_DataVector->SetItemTypeName(other->GetItemTypeName());
  }
  // The listener is set before the items are removed, so whatever the vector reports while it is
  // emptied reaches this node.
  m_DataVector->SetListener(this);
  m_DataVector->RemoveAllItems();
}

int ruvoVMEGenericAbstract::DeepCopy(ruvoVME* other)
{
  ruvoVMEGenericAbstract* source = ruvoVMEGenericAbstract::SafeDownCast(other);
  if (source == nullptr) {
    return RefuseCopy(other, kSource, 201);
  }
  if (ruvoVME::DeepCopy(other) != 0) {
    return 1;
  }
  // A self copy must end here: PrepareDataVectorFor would remove the very items that are to be
  // copied.
  if (source == this) {
    return 0;
  }
  m_MatrixVector->DeepCopy(source->m_MatrixVector);
  if (source->m_DataVector != nullptr) {
    PrepareDataVectorFor(source->m_DataVector);
    m_DataVector->DeepCopy(source->m_DataVector);
    // Set again after the copy, so the vector reports to this node whatever the copy did to its
    // listener.
    m_DataVector->SetListener(this);
  }
  return 0;
}

int ruvoVMEGenericAbstract::ShallowCopy(ruvoVME* other)
{
  // The deep copy does the type check, the base node and the set-up of the data vector; the
  // vector's own ShallowCopy then runs on the result.
  if (DeepCopy(other) != 0) {
    return 1;
  }
  ruvoVMEGenericAbstract* source = ruvoVMEGenericAbstract::SafeDownCast(other);
  if (source == this) {
    return 0;
  }
  m_MatrixVector->DeepCopy(source->m_MatrixVector);
  if (m_DataVector != nullptr && source->m_DataVector != nullptr) {
    m_DataVector->ShallowCopy(source->m_DataVector);
  }
  return 0;
}

int ruvoVMEGenericAbstract::DeepCopyByFile(ruvoVME* other)
{
  ruvoVMEGenericAbstract* source = ruvoVMEGenericAbstract::SafeDownCast(other);
  if (source == nullptr) {
    return DeepCopy(other); // refused there, with its message
  }
  if (source == this) {
    return 0;
  }
  if (ruvoVME::DeepCopy(other) != 0) {
    return 1;
  }
  m_MatrixVector->DeepCopy(source->m_MatrixVector);
  if (source->m_DataVector != nullptr) {
    // The source pipe lets go of the data so the source items can free it.
    ruvoDataPipeInterpolatorVTK* pipe =
      ruvoDataPipeInterpolatorVTK::SafeDownCast(source->GetDataPipe());
    // A data pipe of another class fails the cast and is left connected.
    if (pipe != nullptr && pipe->GetVTKDataPipe() != nullptr) {
      pipe->GetVTKDataPipe()->RemoveAllInputsAndOutputs();
    }
    PrepareDataVectorFor(source->m_DataVector);
    m_DataVector->DeepCopyByFile(source->m_DataVector);
    m_DataVector->Modified();
    m_DataVector->SetListener(this);
  }
  return 0;
}

bool ruvoVMEGenericAbstract::Equals(ruvoVME* other)
{
  if (!ruvoVME::Equals(other)) {
    return false;
  }
  ruvoVMEGenericAbstract* node = ruvoVMEGenericAbstract::SafeDownCast(other);
  if (node == nullptr) {
    return false;
  }
  const bool posesEqual = PoseVectorsEqual(m_MatrixVector, node->m_MatrixVector);
  if (m_DataVector == nullptr) {
    return posesEqual;
  }
  if (!posesEqual || node->m_DataVector == nullptr ||
      m_DataVector->GetNumberOfItems() != node->m_DataVector->GetNumberOfItems()) {
    return false;
  }
  // Equal counts let one end test serve both iterators. Times are not compared here, as an item's
  // Equals includes its time stamp; a null item makes the nodes unequal.
  for (auto i = m_DataVector->Begin(), j = node->m_DataVector->Begin(); i != m_DataVector->End();
       ++i, ++j) {
    if (i->second == nullptr || !i->second->Equals(j->second)) {
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Tree editing

int ruvoVMEGenericAbstract::ReparentTo(ruvoVME* parent)
{
  // Moving a node below one of its own descendants would close a loop in the tree, so it is
  // refused before anything changes.
  if (!CanReparentTo(parent) || (parent != nullptr && IsAncestorOf(parent))) {
    return 1;
  }
  if (parent != nullptr && parent->GetRoot() != GetRoot()) {
    // The iterator below holds this node while it walks; a node nobody
    // holds yet (fresh from New) would be freed when the iterator lets go,
    // so it is held here and handed back in the state it came in.
    Register(this);
    // Into another tree: every item of the subtree takes its data along and
    // is written anew by the new tree's storage.
    ruvoVMEIterator* iter = NewIterator();
    for (ruvoVME* node = iter->GetFirstNode(); node != nullptr; node = iter->GetNextNode()) {
      ruvoVMEGenericAbstract* generic = ruvoVMEGenericAbstract::SafeDownCast(node);
      ruvoDataVector* vector = generic != nullptr ? generic->GetDataVector() : nullptr;
      if (vector == nullptr) {
        continue;
      }
      for (auto it = vector->Begin(); it != vector->End(); ++it) {
        ruvoVMEItem* item = it->second;
        if (item == nullptr) {
          ruvoLogError(kSource, 311, "found a NULL item in the node!!!!");
          continue;
        }
        // Data still on disk is loaded now, while the item can reach the old tree's storage
        // through its listeners.
        if (!item->IsDataPresent()) {
          item->UpdateData();
        }
        if (item->IsDataPresent()) {
          // The item becomes one that was never written. Clearing the URL hands the old file back
          // to the storage that owns it and marks the data as changed, so this has to happen
          // before the node moves.
          item->SetId(-1);
          item->Modified();
          item->SetURL("");
          vector->Modified();
        }
      }
    }
    iter->Delete();
    if (m_DataVector != nullptr) {
      m_DataVector->Modified();
    }
    const int result = ruvoVME::ReparentTo(parent);
    // Worked example: a fresh node goes from 0 to 1 by the Register above. If the parent took a
    // reference the count is 2, and UnRegister leaves 1. If the move failed it is still 1, and
    // UnRegister would free the node under its caller, hence the plain decrement to 0.
    if (m_ReferenceCount > 1) {
      UnRegister(this);
    } else {
      --m_ReferenceCount; // back to unowned, not freed
    }
    return result;
  }
  return ruvoVME::ReparentTo(parent);
}

// ---------------------------------------------------------------------------
// Printout, panel and events

void ruvoVMEGenericAbstract::Print(std::ostream& os, const int indent) const
{
  ruvoVME::Print(os, indent);
  const ruvoIndent ind(indent);
  const ruvoIndent next = ind.GetNextIndent();
  os << ind << "Encryption: " << (m_Crypting != 0 ? 1 : 0) << "\n";
  os << ind << "DataVector:";
  if (m_DataVector != nullptr) {
    os << "\n";
    m_DataVector->Print(os, next);
  } else {
    os << "(NULL)\n";
  }
  os << ind << "MatrixVector:";
  if (m_MatrixVector != nullptr) {
    os << "\n";
    m_MatrixVector->Print(os, next);
  } else {
    os << "(NULL)\n";
  }
}

ruvoGUI* ruvoVMEGenericAbstract::CreateGui()
{
  ruvoGUI* gui = ruvoVME::CreateGui();
  if (gui != nullptr) {
    gui->SetListener(this);
    gui->Divider(0);
  }
  return gui;
}

void ruvoVMEGenericAbstract::OnEvent(ruvoEventBase* event)
{
  if (event == nullptr) {
    return;
  }
  if (ruvoEvent::SafeDownCast(event) != nullptr && event->GetId() == ID_VME_CRYPTING) {
    SetCrypting(m_Crypting);
  } else if (event->GetChannel() == MCH_DOWN && IsStorageRenameEvent(event->GetId())) {
    if (m_DataVector != nullptr) {
      m_DataVector->Modified();
    }
  }
  ruvoVME::OnEvent(event);
}

// ---------------------------------------------------------------------------
// Persistence

int ruvoVMEGenericAbstract::InternalStore(ruvoStorageElement* parent)
{
  if (ruvoVME::InternalStore(parent) != 0) {
    return 1;
  }
  if (m_StoreDataVector && m_DataVector != nullptr) {
    // The node's encryption flag is handed down right before the items are written, so they are
    // stored with its current value.
    m_DataVector->SetCrypting(m_Crypting != 0);
    ruvoStorageElement* data = parent->AppendChild("DataVector");
    if (data == nullptr || m_DataVector->Store(data) != 0) {
      return 1;
    }
  }
  // Poses are written even when the data vector is switched off by SetStoreDataVector.
  ruvoStorageElement* poses = parent->AppendChild("MatrixVector");
  if (poses == nullptr || m_MatrixVector->Store(poses) != 0) {
    return 1;
  }
  return 0;
}

int ruvoVMEGenericAbstract::InternalRestore(ruvoStorageElement* node)
{
  if (ruvoVME::InternalRestore(node) != 0) {
    return 1;
  }
  // A missing element is no failure and leaves the result at 0. Data is restored only into a
  // vector that exists already, and a failed data restore skips the poses.
  int result = 0;
  if (m_DataVector != nullptr) {
    if (ruvoStorageElement* data = node->FindNestedElement("DataVector")) {
      result = m_DataVector->Restore(data);
    }
  }
  if (result == 0) {
    if (ruvoStorageElement* poses = node->FindNestedElement("MatrixVector")) {
      result = m_MatrixVector->Restore(poses);
    }
  }
  return result;
}
