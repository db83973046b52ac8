/*
 * Moves an iterator through a node tree one structural step at a time and filters the stops by
 * visibility. The GoTo moves call StepForward or StepBackward, then ask Settle whether to stop,
 * finish or step again; the Get variants wrap them and turn a finished walk into null. The steps
 * share m_CurrentNode, m_IsDone and m_CurrentIdx, whose top is the current node's index within its
 * parent. The root has no entry there. A walk has to start with GoToFirstNode or GoToLastNode,
 * which rebuild that state from the root.
 */
#include "ruvoVMEIterator.h"

#include "ruvoLog.h"
#include "ruvoVME.h"

namespace {
const char* const kSource = "Source\\Core\\ruvoVMEIterator";
}

ruvoVMEIterator::~ruvoVMEIterator()
{
  SetRootNode(nullptr);
}

// Leaves the current node and the index stack alone, so after a change of root they still describe
// the old tree until GoToFirstNode or GoToLastNode runs.
void ruvoVMEIterator::SetRootNode(ruvoVME* root)
{
  if (root == m_RootNode) {
    return;
  }
  // The new root is registered before the old one is released, so a release that tears down the
  // old tree cannot take the new root with it.
  if (root != nullptr) {
    root->Register(this);
  }
  ruvoVME* old = m_RootNode;
  m_RootNode = root;
  if (old != nullptr) {
    old->UnRegister(this);
  }
}

bool ruvoVMEIterator::IsVisible(ruvoVME* node)
{
  return node != nullptr && node->IsVisible();
}

// Adds to the index stack without clearing it: the entries already there must lead to `node`. A
// childless `node` is returned as it is and pushes nothing.
ruvoVME* ruvoVMEIterator::FindLeftMostLeaf(ruvoVME* node)
{
  if (node == nullptr) {
    return nullptr;
  }
  while (node->GetNumberOfChildren() > 0) {
    m_CurrentIdx.Push(0);
    node = node->GetChild(0);
  }
  return node;
}

ruvoVME* ruvoVMEIterator::FindRightMostLeaf(ruvoVME* node)
{
  if (node == nullptr) {
    return nullptr;
  }
  while (node->GetNumberOfChildren() > 0) {
    const int last = node->GetNumberOfChildren() - 1;
    m_CurrentIdx.Push(last);
    node = node->GetChild(last);
  }
  return node;
}

// Reads the state the last step left behind, which is why callers can ignore the step's own return
// value. The end of the walk is tested first, because a finished walk may still have a current
// node. A null node counts as not visible, and the repeated step then ends the walk.
int ruvoVMEIterator::Settle()
{
  if (m_IsDone) {
    return 1;
  }
  if (m_IgnoreVisibleToTraverse || IsVisible(m_CurrentNode)) {
    return 0;
  }
  return 2;
}

int ruvoVMEIterator::GoToFirstNode()
{
  // Indices left from an earlier walk would otherwise sit below the new ones and be popped as if
  // they belonged to this path.
  m_CurrentIdx.RemoveAllItems();
  switch (m_TraversalMode) {
    case PreOrder:
      m_CurrentNode = m_RootNode;
      break;
    case PostOrder:
      m_CurrentNode = FindLeftMostLeaf(m_RootNode);
      break;
    default:
      ruvoLogError(kSource, 373, "Unsupported Traversal Mode");
      m_CurrentNode = nullptr;
      m_IsDone = 1;
      return 1;
  }
  m_IsDone = m_CurrentNode == nullptr ? 1 : 0;
  const int state = Settle();
  // A hidden start node is passed over by walking on in the same direction. An empty tree does not
  // get here with 2, since a null node has already set m_IsDone.
  return state == 2 ? GoToNextNode() : state;
}

int ruvoVMEIterator::GoToLastNode()
{
  m_CurrentIdx.RemoveAllItems();
  switch (m_TraversalMode) {
    case PreOrder:
      // In pre-order the last node visited is the rightmost leaf, while in post-order it is the
      // root itself.
      m_CurrentNode = FindRightMostLeaf(m_RootNode);
      break;
    case PostOrder:
      m_CurrentNode = m_RootNode;
      break;
    default:
      ruvoLogError(kSource, 407, "Unsupported Traversal Mode");
      m_CurrentNode = nullptr;
      m_IsDone = 1;
      return 1;
  }
  m_IsDone = m_CurrentNode == nullptr ? 1 : 0;
  const int state = Settle();
  return state == 2 ? GoToPreviousNode() : state;
}

int ruvoVMEIterator::GoToNextNode()
{
  for (;;) {
    StepForward();
    const int state = Settle();
    if (state != 2) {
      return state;
    }
  }
}

int ruvoVMEIterator::GoToPreviousNode()
{
  for (;;) {
    StepBackward();
    const int state = Settle();
    if (state != 2) {
      return state;
    }
  }
}

// Pre-order goes to the first child, else to the next sibling of the nearest ancestor that has
// one. Post-order goes to the leftmost leaf of the next sibling, else to the parent.
int ruvoVMEIterator::StepForward()
{
  ruvoVME* current = m_CurrentNode;
  if (m_TraversalMode == PreOrder) {
    if (current == nullptr) {
      m_IsDone = 1;
      return 1;
    }
    if (current->GetNumberOfChildren() > 0) {
      m_CurrentNode = current->GetChild(0);
      m_CurrentIdx.Push(0);
      m_IsDone = 0;
      return 0;
    }
    if (current == m_RootNode || current->GetParent() == nullptr) {
      m_IsDone = 1;
      return 1;
    }
    // Popping gives the position of the current leaf among its siblings, from which the next
    // sibling is found.
    std::int32_t b = 0;
    if (!m_CurrentIdx.Pop(b)) {
      ruvoLogError(kSource, 155, "Stack Underflow");
      m_CurrentNode = nullptr;
      m_IsDone = 1;
      return 1;
    }
    ruvoVME* parent = current->GetParent();
    // Climbs while the node just left was a last child. Say the root has children A and B, and A
    // has two leaves. From A's second leaf b is 1, the last index, so the climb reaches the root
    // and pops A's index 0; 0 is below 1, so the walk goes on to child 1, which is B.
    while (parent != nullptr && parent != m_RootNode && b == parent->GetNumberOfChildren() - 1) {
      parent = parent->GetParent();
      if (parent == nullptr) {
        break;
      }
      if (!m_CurrentIdx.Pop(b)) {
        ruvoLogError(kSource, 155, "Stack Underflow");
        m_CurrentNode = nullptr;
        m_IsDone = 1;
        return 1;
      }
    }
    // Reached with the last index only at the root, so no sibling is left anywhere on the path and
    // the walk is over.
    if (parent == nullptr || b >= parent->GetNumberOfChildren() - 1) {
      m_IsDone = 1;
      return 1;
    }
    m_CurrentNode = parent->GetChild(b + 1);
    m_CurrentIdx.Push(b + 1);
    m_IsDone = 0;
    return 0;
  }

  if (m_TraversalMode == PostOrder) {
    if (current == nullptr || current == m_RootNode) {
      m_IsDone = 1;
      return 1;
    }
    ruvoVME* parent = current->GetParent();
    if (parent == nullptr) {
      ruvoLogError(
        kSource, 176, "Troubles: found an orphan node: stopping traversing immediately!");
      m_CurrentNode = nullptr;
      m_IsDone = 1;
      return 1;
    }
    std::int32_t c = 0;
    if (!m_CurrentIdx.Pop(c)) {
      ruvoLogError(kSource, 155, "Stack Underflow");
      m_CurrentNode = nullptr;
      m_IsDone = 1;
      return 1;
    }
    m_IsDone = 0;
    if (c < parent->GetNumberOfChildren() - 1) {
      // The sibling's index goes on the stack before the descent, because FindLeftMostLeaf pushes
      // the deeper indices on top of it.
      m_CurrentIdx.Push(c + 1);
      m_CurrentNode = FindLeftMostLeaf(parent->GetChild(c + 1));
    } else {
      // Nothing is pushed here: with the child's index popped, the top of the stack is already the
      // parent's own index.
      m_CurrentNode = parent;
    }
    return 0;
  }

  ruvoLogError(kSource, 189, "Unsupported Traversal Mode");
  m_CurrentNode = nullptr;
  m_IsDone = 1;
  return 1;
}

int ruvoVMEIterator::StepBackward()
{
  ruvoVME* current = m_CurrentNode;
  if (m_TraversalMode == PreOrder) {
    if (current == nullptr || current == m_RootNode) {
      m_IsDone = 1;
      return 1;
    }
    ruvoVME* parent = current->GetParent();
    if (parent == nullptr) {
      ruvoLogError(kSource, 241, "Find an orphan node: stopping traversing immediately!");
      m_CurrentNode = nullptr;
      m_IsDone = 1;
      return 1;
    }
    std::int32_t b = 0;
    if (!m_CurrentIdx.Pop(b)) {
      ruvoLogError(kSource, 220, "Stack Underflow");
      m_CurrentNode = nullptr;
      m_IsDone = 1;
      return 1;
    }
    m_IsDone = 0;
    // A first child is preceded by its parent. Otherwise the predecessor is the rightmost leaf
    // under the previous sibling: from index 1, index 0 is pushed and the descent adds the rest.
    if (b <= 0) {
      m_CurrentNode = parent;
    } else {
      m_CurrentIdx.Push(b - 1);
      m_CurrentNode = FindRightMostLeaf(parent->GetChild(b - 1));
    }
    return 0;
  }

  if (m_TraversalMode == PostOrder) {
    if (current == nullptr) {
      m_IsDone = 1;
      return 1;
    }
    // Backwards in post-order a parent comes before its children, so the step goes down into the
    // last child first.
    if (current->GetNumberOfChildren() > 0) {
      const int last = current->GetNumberOfChildren() - 1;
      m_CurrentIdx.Push(last);
      m_CurrentNode = current->GetChild(last);
      m_IsDone = 0;
      return 0;
    }
    if (current == m_RootNode) {
      // A root without children: the walk back is over.
      m_IsDone = 1;
      return 1;
    }
    ruvoVME* parent = current->GetParent();
    std::int32_t c = 0;
    if (!m_CurrentIdx.Pop(c)) {
      ruvoLogError(kSource, 286, "Stack Underflow");
      m_CurrentNode = nullptr;
      m_IsDone = 1;
      return 1;
    }
    // Mirror of the forward pre-order climb: index 0 means no earlier sibling, so go up until an
    // ancestor has one or the root is reached.
    while (parent != nullptr && parent != m_RootNode && c == 0) {
      parent = parent->GetParent();
      if (!m_CurrentIdx.Pop(c)) {
        ruvoLogError(kSource, 277, "Stack Underflow");
        m_CurrentNode = nullptr;
        m_IsDone = 1;
        return 1;
      }
    }
    if (parent == nullptr) {
      m_IsDone = 1;
      ruvoLogError(
        kSource, 311, "Troubles: found an orphan node: stopping traversing immediately!");
      m_CurrentNode = nullptr;
      return 1;
    }
    // Still 0 at the root: the first leaf of the tree has been passed and nothing precedes it.
    if (c <= 0) {
      m_IsDone = 1;
      return 1;
    }
    m_CurrentIdx.Push(c - 1);
    m_CurrentNode = parent->GetChild(c - 1);
    m_IsDone = 0;
    return 0;
  }

  ruvoLogError(kSource, 320, "Unsupported Traversal Mode");
  m_IsDone = 1;
  return 1;
}

ruvoVME* ruvoVMEIterator::GetFirstNode()
{
  GoToFirstNode();
  return m_IsDone ? nullptr : m_CurrentNode;
}

ruvoVME* ruvoVMEIterator::GetLastNode()
{
  GoToLastNode();
  return m_IsDone ? nullptr : m_CurrentNode;
}

ruvoVME* ruvoVMEIterator::GetNextNode()
{
  GoToNextNode();
  return m_IsDone ? nullptr : m_CurrentNode;
}

ruvoVME* ruvoVMEIterator::GetPreviousNode()
{
  GoToPreviousNode();
  return m_IsDone ? nullptr : m_CurrentNode;
}
