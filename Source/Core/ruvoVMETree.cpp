// Tree queries and editing of ruvoVME: children, the root, ancestors,
// parents set and changed, children added and removed, and moves.
#include "ruvoVME.h"

#include "ruvoAbsLogicManager.h"
#include "ruvoAbsMatrixPipe.h"
#include "ruvoEventBase.h"
#include "ruvoLog.h"
#include "ruvoVMEIterator.h"
#include "ruvoVMERoot.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {
const char* const kSource = "Source\\Core\\ruvoVME";
}

// Keeps a node alive across calls that take and drop temporary references
// (iterators), without ever destroying it on the way out.
class ruvoVMEKeepAlive
{
public:
  explicit ruvoVMEKeepAlive(int& count)
    : m_Count(count)
  {
    ++m_Count;
  }
  ~ruvoVMEKeepAlive() { --m_Count; }
  ruvoVMEKeepAlive(const ruvoVMEKeepAlive&) = delete;
  ruvoVMEKeepAlive& operator=(const ruvoVMEKeepAlive&) = delete;

private:
  int& m_Count;
};

// ---------------------------------------------------------------------------
// Tree queries

ruvoVME* ruvoVME::GetChild(int idx, bool onlyVisible) const
{
  if (idx < 0) {
    return nullptr;
  }
  if (!onlyVisible) {
    return idx < GetNumberOfChildren() ? m_Children[static_cast<std::size_t>(idx)] : nullptr;
  }
  int visible = 0;
  for (ruvoVME* child : m_Children) {
    if (child->IsVisible()) {
      if (visible == idx) {
        return child;
      }
      ++visible;
    }
  }
  return nullptr;
}

ruvoVME* ruvoVME::GetRoot()
{
  ruvoVME* node = this;
  while (node->m_Parent != nullptr) {
    node = node->m_Parent;
  }
  return node;
}

bool ruvoVME::IsAncestorOf(ruvoVME* node) const
{
  for (ruvoVME* n = node; n != nullptr; n = n->m_Parent) {
    if (n == this) {
      return true;
    }
  }
  return false;
}

ruvoVME* ruvoVME::FindInTreeById(int id)
{
  // Pre-order without recursion: children pushed last-first.
  std::vector<ruvoVME*> stack{ this };
  while (!stack.empty()) {
    ruvoVME* node = stack.back();
    stack.pop_back();
    if (node->m_Id == id) {
      return node;
    }
    for (auto it = node->m_Children.rbegin(); it != node->m_Children.rend(); ++it) {
      stack.push_back(*it);
    }
  }
  return nullptr;
}

ruvoVMEIterator* ruvoVME::NewIterator()
{
  ruvoVMEIterator* iterator = ruvoVMEIterator::New();
  iterator->SetRootNode(this);
  return iterator;
}

// ---------------------------------------------------------------------------
// Tree editing

bool ruvoVME::CanReparentTo(ruvoVME* parent)
{
  return parent == nullptr || !IsAncestorOf(parent);
}

int ruvoVME::SetParent(ruvoVME* parent)
{
  if (parent == nullptr) {
    if (m_Parent != nullptr) {
      ruvoEventBase detached(this, NODE_DETACHED_FROM_TREE);
      ForwardUpEvent(&detached);
      InvokeEvent(this, NODE_DETACHED_FROM_TREE);
      m_Parent = nullptr;
      Modified();
      // A detached node no longer follows its old parent's pose.
      if (m_AbsMatrixPipe != nullptr) {
        m_AbsMatrixPipe->SetVME(this);
      }
    }
    return 0;
  }

  if (!CanReparentTo(parent)) {
    std::string msg = "Cannot reparent the VME: ";
    msg += GetName();
    msg += " under the ";
    msg += parent->GetTypeName();
    msg += " named ";
    msg += parent->GetName();
    ruvoLogError(kSource, 341, msg.c_str());
    return 1;
  }

  // Iterators and initialization take temporary references; a node nobody
  // holds yet must survive them.
  ruvoVMEKeepAlive keepAlive(m_ReferenceCount);

  ruvoVME* oldRoot = m_Parent != nullptr ? m_Parent->GetRoot() : nullptr;
  ruvoVME* newRoot = parent->GetRoot();
  const bool leavesTree = oldRoot != nullptr && oldRoot != newRoot;

  if (leavesTree) {
    ruvoEventBase detached(this, NODE_DETACHED_FROM_TREE);
    ForwardUpEvent(&detached);
    InvokeEvent(this, NODE_DETACHED_FROM_TREE);
  }

  m_Parent = parent;

  if (oldRoot != newRoot) {
    if (newRoot->IsA("ruvoVMERoot")) {
      ruvoVMEIterator* iterator = NewIterator();
      for (ruvoVME* node = iterator->GetFirstNode(); node != nullptr;
           node = iterator->GetNextNode()) {
        ruvoVMERoot* root = ruvoVMERoot::SafeDownCast(node->GetRoot());
        if (root != nullptr) {
          node->SetId(root->GetNextNodeId());
          node->Modified();
        }
      }
      iterator->Delete();
    } else {
      m_Id = -1;
      Modified();
    }

    if (parent->IsInitialized() && !m_Initialized) {
      m_Initialized = true;
      if (InternalInitialize() != 0) {
        // Not listed by the new parent: leave the node detached.
        m_Initialized = false;
        m_Parent = nullptr;
        m_AbsMatrixPipe->SetVME(this);
        Modified();
        return 1;
      }
    }
  }

  Modified();
  m_AbsMatrixPipe->SetVME(this);

  if (leavesTree) {
    ruvoEventBase attached(this, NODE_ATTACHED_TO_TREE);
    ForwardUpEvent(&attached);
    InvokeEvent(this, NODE_ATTACHED_TO_TREE);
  }
  return 0;
}

int ruvoVME::AddChild(ruvoVME* node)
{
  if (node == nullptr) {
    return 1;
  }
  if (std::find(m_Children.begin(), m_Children.end(), node) != m_Children.end()) {
    return 0; // already a child
  }
  ruvoVME* current = node->m_Parent;
  if (current != nullptr && current != this &&
      std::find(current->m_Children.begin(), current->m_Children.end(), node) !=
        current->m_Children.end()) {
    // Still listed by another parent: a move, or it would be in two lists.
    return node->ReparentTo(this);
  }

  if (node->SetParent(this) != 0) {
    return 1;
  }
  m_Children.push_back(node);
  node->Register(this);

  ruvoEventBase attached(node, NODE_ATTACHED_TO_TREE);
  node->ForwardUpEvent(&attached);
  node->InvokeEvent(this, NODE_ATTACHED_TO_TREE);

  Modified();
  return 0;
}

void ruvoVME::RemoveChild(ruvoVME* node)
{
  int idx = -1;
  auto it = std::find(m_Children.begin(), m_Children.end(), node);
  if (it != m_Children.end()) {
    idx = static_cast<int>(it - m_Children.begin());
  }
  RemoveChild(idx, false);
}

void ruvoVME::RemoveChild(int idx, bool onlyVisible)
{
  ruvoVME* child = GetChild(idx, onlyVisible);
  if (child == nullptr) {
    std::string msg = "Trying to remove a child node with wrong index: ";
    msg += std::to_string(idx);
    ruvoLogWarning(kSource, 1330, msg.c_str());
    return;
  }

  if (child->m_Initialized) {
    child->InternalShutdown();
    child->m_Initialized = false;
  }

  if (child->m_Parent == this) {
    child->SetParent(nullptr);
  } else {
    std::string msg =
      "Wrong Parent pointer found in child node while removing it: should point to \"";
    msg += GetName();
    msg += "\", instead points to ";
    msg += child->m_Parent != nullptr ? child->m_Parent->GetName() : "(NULL)";
    msg += "\"";
    ruvoLogError(kSource, 1320, msg.c_str());
  }

  auto it = std::find(m_Children.begin(), m_Children.end(), child);
  if (it != m_Children.end()) {
    m_Children.erase(it);
    child->UnRegister(this);
  }

  GetLogicManager()->VmeRemoved();
  Modified();
}

void ruvoVME::RemoveAllChildren()
{
  for (std::size_t i = 0; i < m_Children.size(); ++i) {
    m_Children[i]->SetParent(nullptr);
  }
  ChildrenVector children;
  children.swap(m_Children);
  for (ruvoVME* child : children) {
    child->UnRegister(this);
  }
}

int ruvoVME::ReparentTo(ruvoVME* parent)
{
  if (parent != nullptr && IsAncestorOf(parent)) {
    return 1;
  }
  if (parent == m_Parent) {
    return 0;
  }

  Register(this);
  ruvoVME* oldParent = m_Parent;
  // The Ids of the subtree, which a failed move puts back.
  std::vector<std::pair<ruvoVME*, int>> oldIds;
  if (oldParent != nullptr) {
    std::vector<ruvoVME*> pending{ this };
    while (!pending.empty()) {
      ruvoVME* node = pending.back();
      pending.pop_back();
      oldIds.emplace_back(node, node->m_Id);
      pending.insert(pending.end(), node->m_Children.begin(), node->m_Children.end());
    }
    oldParent->RemoveChild(this);
  }

  auto putBack = [this, &oldIds](ruvoVME* home) {
    // With the parent link naming the old parent the node stays in its
    // tree: no new Ids and no initialization on the way.
    m_Parent = home;
    if (home->AddChild(this) != 0) {
      // The old parent refuses it now too: list it there all the same, as
      // it was before the move.
      m_Parent = home;
      home->m_Children.push_back(this);
      Register(home);
      m_AbsMatrixPipe->SetVME(this);
      ruvoEventBase attached(this, NODE_ATTACHED_TO_TREE);
      ForwardUpEvent(&attached);
      InvokeEvent(home, NODE_ATTACHED_TO_TREE);
      home->Modified();
    }
    for (const auto& entry : oldIds) {
      if (entry.first->m_Id != entry.second) {
        entry.first->m_Id = entry.second;
        entry.first->Modified();
      }
    }
    if (home->IsInitialized() && !m_Initialized) {
      m_Initialized = true;
      if (InternalInitialize() != 0) {
        m_Initialized = false;
      }
    }
  };

  if (parent != nullptr) {
    m_Parent = oldParent; // lets SetParent see whether the node stays in its tree
    if (parent->AddChild(this) != 0) {
      // Refused, or initialization under the new parent failed: the node
      // goes back under the old parent with its Ids.
      if (oldParent != nullptr) {
        putBack(oldParent);
      } else {
        m_Parent = nullptr;
      }
      // The move failed: give the reference back without destroying a
      // node that nobody held before the call.
      ReleaseWithoutDestroy();
      return 1;
    }
  } else {
    SetParent(nullptr);
  }

  UnRegister(this);
  return 0;
}
