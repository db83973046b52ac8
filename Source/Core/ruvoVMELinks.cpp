// Links, attributes, copy and compare of ruvoVME.
#include "ruvoVME.h"

#include "ruvoAttribute.h"
#include "ruvoDataPipe.h"
#include "ruvoEventBase.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoMatrixPipe.h"
#include "ruvoTagArray.h"
#include "ruvoVMEOutput.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {
const char* const kSource = "Source\\Core\\ruvoVME";
}

// ---------------------------------------------------------------------------
// Links

void ruvoVME::UnhookLink(const std::string& name, ruvoVMELink& link)
{
  if (link.m_Node == nullptr) {
    return;
  }
  if (link.m_Type == MANDATORY_LINK) {
    link.m_Node->RemoveBackLink(name.c_str(), this);
  }
  link.m_Node->RemoveObserver(this);
}

// Replaces whatever link had this name; a null `node` just removes it. The new link is a normal
// one even if the old was mandatory, and MakeLinkOptional relies on that.
void ruvoVME::SetLink(const char* name, ruvoVME* node)
{
  if (name == nullptr) {
    return;
  }
  auto it = m_Links.find(name);
  if (it != m_Links.end()) {
    // Copied because erasing the entry destroys it, while UnhookLink still needs its node and
    // type. Erasing first also means the map no longer lists the link while the old node is being
    // called.
    ruvoVMELink old = it->second;
    m_Links.erase(it);
    UnhookLink(name, old);
    Modified();
  }
  if (node != nullptr) {
    m_Links[name] = ruvoVMELink(node->GetId(), node, NORMAL_LINK);
    node->AddObserver(this);
  }
  Modified();
}

void ruvoVME::SetMandatoryLink(const char* name, ruvoVME* node)
{
  // SetLink has to come first. If the same node was already linked as mandatory, SetLink removes
  // its back link, so a back link added earlier would be lost.
  SetLink(name, node);
  if (name != nullptr && node != nullptr) {
    m_Links[name].m_Type = MANDATORY_LINK;
    node->AddBackLink(name, this);
  }
}

void ruvoVME::MakeLinkMandatory(const char* name)
{
  if (name == nullptr) {
    return;
  }
  // The node is fetched before SetLink, which erases the entry it is read from.
  ruvoVME* node = GetLink(name);
  SetLink(name, node);
  if (node != nullptr) {
    m_Links[name].m_Type = MANDATORY_LINK;
    node->AddBackLink(name, this);
  }
}

void ruvoVME::MakeLinkOptional(const char* name)
{
  if (name == nullptr) {
    return;
  }
  // Setting the link again to its own node is enough: the old mandatory entry is unhooked together
  // with its back link, and the new one is normal.
  SetLink(name, GetLink(name));
}

// Unlike SetLink with a null node, this does not call Modified when there is no such link.
void ruvoVME::RemoveLink(const char* name)
{
  if (name == nullptr) {
    return;
  }
  auto it = m_Links.find(name);
  if (it == m_Links.end()) {
    return;
  }
  ruvoVMELink old = it->second;
  m_Links.erase(it);
  UnhookLink(name, old);
  Modified();
}

void ruvoVME::RemoveAllLinks()
{
  LinksMap links;
  // The links are moved out first, so calls made while unhooking find m_Links empty and cannot
  // disturb the loop.
  links.swap(m_Links);
  for (auto& entry : links) {
    UnhookLink(entry.first, entry.second);
  }
  Modified();
}

// Also refreshes the stored id, which Equals compares and which a detach sets to -1. A link that
// has an id but no node yet gives null until ResolveLinks has found the node.
ruvoVME* ruvoVME::GetLink(const char* name)
{
  if (name == nullptr) {
    return nullptr;
  }
  auto it = m_Links.find(name);
  if (it == m_Links.end() || it->second.m_Node == nullptr) {
    return nullptr;
  }
  ruvoVMELink& link = it->second;
  if (link.m_Node->GetId() != link.m_NodeId) {
    link.m_NodeId = link.m_Node->GetId();
  }
  return link.m_Node;
}

void ruvoVME::AddBackLink(const char* name, ruvoVME* node)
{
  if (name == nullptr) {
    return;
  }
  // The pair of name and node is unique, so adding it twice has no effect and one RemoveBackLink
  // undoes it. Different nodes may link here under the same name.
  for (const auto& entry : m_BackLinks) {
    if (entry.first == name && entry.second == node) {
      return;
    }
  }
  m_BackLinks.emplace_back(name, node);
}

void ruvoVME::RemoveBackLink(const char* name, ruvoVME* node)
{
  const std::string key = name != nullptr ? name : "";
  for (auto it = m_BackLinks.begin(); it != m_BackLinks.end(); ++it) {
    if (it->first == key && it->second == node) {
      m_BackLinks.erase(it);
      return;
    }
  }
  ruvoLogMessage("Error Cannot delete backlink from %s to %s, the link does not exist",
                 GetName(),
                 node != nullptr ? node->GetName() : "");
}

// Keeps the links in step with what happens to their nodes. Senders are compared by address and
// not called, which matters most for a node that is being destroyed.
void ruvoVME::OnLinkedNodeEvent(ruvoEventBase* event)
{
  void* sender = event->GetSender();
  switch (event->GetId()) {
    case NODE_DETACHED_FROM_TREE:
      for (auto& entry : m_Links) {
        if (static_cast<void*>(entry.second.m_Node) == sender) {
          // Only the id is dropped. The pointer and the observer stay, so when the node is
          // attached again the branch below can see the -1 and store the new id.
          entry.second.m_NodeId = -1;
        }
      }
      break;
    case NODE_ATTACHED_TO_TREE: {
      // The sender is the attached node or, when a parent adopts a child,
      // the new parent: refresh every link whose node now lies in this
      // node's tree.
      ruvoVME* root = GetRoot();
      for (auto& entry : m_Links) {
        ruvoVME* node = entry.second.m_Node;
        if (node == nullptr) {
          continue;
        }
        // A link is refreshed if its node is the sender or if it lost its id earlier, the latter
        // for nodes that came along inside an adopted subtree. Nodes under another root are left
        // alone, as their ids belong to that tree.
        if ((static_cast<void*>(node) == sender || entry.second.m_NodeId < 0) &&
            node->GetRoot() == root) {
          entry.second.m_NodeId = node->GetId();
        }
      }
      break;
    }
    case NODE_DESTROYED:
      for (auto it = m_Links.begin(); it != m_Links.end();) {
        if (static_cast<void*>(it->second.m_Node) == sender) {
          // Erased without UnhookLink, which would call RemoveBackLink and RemoveObserver on a
          // node that is going away. The iterator comes from erase because the old one is no
          // longer valid.
          it = m_Links.erase(it);
        } else {
          ++it;
        }
      }
      break;
    default:
      break;
  }
}

// Gives a node to links that so far hold just an id. Links whose id is not in the tree stay as
// they are, so a later call can still resolve them.
void ruvoVME::ResolveLinks()
{
  ruvoVME* root = GetRoot();
  for (auto& entry : m_Links) {
    ruvoVMELink& link = entry.second;
    if (link.m_Node != nullptr || link.m_NodeId < 0) {
      continue;
    }
    ruvoVME* node = root->FindInTreeById(link.m_NodeId);
    if (node == nullptr) {
      continue;
    }
    link.m_Node = node;
    // The same hooks that SetLink and SetMandatoryLink set up, so UnhookLink can later undo this
    // link like any other.
    node->AddObserver(this);
    if (link.m_Type == MANDATORY_LINK) {
      node->AddBackLink(entry.first.c_str(), this);
    }
  }
}

// Turns pending entries, each a cloud id plus a sub-id, into ordinary links to a landmark. The
// list is emptied first, so an entry is tried once and is not put back if its cloud is missing or
// of another type.
void ruvoVME::ResolveSubIdLinks()
{
  SubIdLinksList pending;
  pending.swap(m_PendingSubIdLinks);
  for (const ruvoVMESubIdLink& entry : pending) {
    ruvoVME* cloud = GetRoot()->FindInTreeById(entry.m_NodeId);
    if (cloud == nullptr || !cloud->IsA("ruvoVMELandmarkCloud")) {
      continue;
    }
    if (!cloud->m_Initialized) {
      // Set before the call so that a check of the flag during InternalInitialize sees it as done;
      // a failure clears it again, which lets a later attempt run.
      cloud->m_Initialized = true;
      if (cloud->InternalInitialize() != 0) {
        cloud->m_Initialized = false;
      }
    }
    LandmarkAccessor accessor = GetLandmarkAccessor();
    // Without an accessor the landmark is null, and SetLink then just drops any link of that name.
    ruvoVME* landmark = accessor != nullptr ? accessor(cloud, entry.m_SubId) : nullptr;
    SetLink(entry.m_Name.c_str(), landmark);
  }
}

// ---------------------------------------------------------------------------
// Attributes

void ruvoVME::SetAttribute(const char* name, ruvoAttribute* attribute)
{
  // A null attribute is ignored and does not clear the entry; RemoveAttribute does that.
  if (name == nullptr || attribute == nullptr) {
    return;
  }
  auto it = m_Attributes.find(name);
  if (it != m_Attributes.end()) {
    if (it->second == attribute) {
      return;
    }
    // Registered before the old one is released, in case the old attribute holds the last other
    // reference to the new one.
    attribute->Register(this);
    ruvoAttribute* old = it->second;
    it->second = attribute;
    old->UnRegister(this);
    return;
  }
  attribute->Register(this);
  m_Attributes[name] = attribute;
}

ruvoAttribute* ruvoVME::GetAttribute(const char* name) const
{
  if (name == nullptr) {
    return nullptr;
  }
  auto it = m_Attributes.find(name);
  return it != m_Attributes.end() ? it->second : nullptr;
}

void ruvoVME::RemoveAttribute(const char* name)
{
  if (name == nullptr) {
    return;
  }
  auto it = m_Attributes.find(name);
  if (it != m_Attributes.end()) {
    ruvoAttribute* old = it->second;
    // Taken out of the map before the release, so the map does not point at an attribute that may
    // be destroyed by it.
    m_Attributes.erase(it);
    old->UnRegister(this);
  }
}

void ruvoVME::RemoveAllAttributes()
{
  AttributesMap attributes;
  attributes.swap(m_Attributes);
  for (auto& entry : attributes) {
    entry.second->UnRegister(this);
  }
}

// Creates the array on first use, and also replaces an attribute stored under that name if it is
// not a ruvoTagArray. The node keeps the reference that SetAttribute takes, so callers borrow the
// pointer.
ruvoTagArray* ruvoVME::GetTagArray()
{
  ruvoTagArray* tags = ruvoTagArray::SafeDownCast(GetAttribute("TagArray"));
  if (tags == nullptr) {
    tags = ruvoTagArray::New();
    tags->SetName("TagArray");
    SetAttribute("TagArray", tags);
  }
  return tags;
}

// ---------------------------------------------------------------------------
// Copy and compare

int ruvoVME::RefuseCopy(ruvoVME* source, const char* location, int line) const
{
  std::string message = "Cannot copy VME of type ";
  message += source != nullptr ? source->GetTypeName() : "(NULL)";
  message += " into a VME of type ";
  message += GetTypeName();
  ruvoLogError(location, line, message.c_str());
  return 1;
}

bool ruvoVME::CanCopy(ruvoVME* source)
{
  return source != nullptr && source->IsA(typeid(ruvoVME));
}

// Copies attributes, name, links, pipes, time and pose, in that order. Returns 0 on success and 1
// if CanCopy refuses the source, in which case this node is unchanged.
int ruvoVME::DeepCopy(ruvoVME* source)
{
  if (!CanCopy(source)) {
    return RefuseCopy(source, kSource, 201);
  }
  // Must come before RemoveAllAttributes, which would otherwise delete the very attributes about
  // to be copied.
  if (source == this) {
    return 0;
  }

  RemoveAllAttributes();
  for (const auto& entry : source->m_Attributes) {
    ruvoAttribute* copy = entry.second->MakeCopy();
    if (copy == nullptr) {
      continue;
    }
    // Hold it across SetAttribute so a refusal cannot leak it.
    copy->Register(this);
    SetAttribute(copy->GetName(), copy);
    copy->UnRegister(this);
  }

  SetName(source->GetName());

  // The loop runs over a copy of the map, so it does not depend on the source's links staying put
  // while nodes are being hooked. The linked nodes themselves are shared, not copied.
  const LinksMap sourceLinks = source->m_Links;
  for (const auto& entry : sourceLinks) {
    ruvoVME* node = entry.second.m_Node;
    SetLink(entry.first.c_str(), node);
    // SetLink made the link normal, so its type and back link have to be added again.
    if (entry.second.m_Type == MANDATORY_LINK && node != nullptr) {
      m_Links[entry.first].m_Type = MANDATORY_LINK;
      node->AddBackLink(entry.first.c_str(), this);
    }
  }

  ruvoMatrixPipe* matrixPipe =
    source->GetMatrixPipe() != nullptr ? source->GetMatrixPipe()->MakeACopy() : nullptr;
  // Skips the case where neither node has a matrix pipe. The Register and UnRegister around
  // SetMatrixPipe hold the copy during the call and let go of it afterwards, whether or not it was
  // taken.
  if (matrixPipe != m_MatrixPipe) {
    if (matrixPipe != nullptr) {
      matrixPipe->Register(this);
    }
    SetMatrixPipe(matrixPipe);
    if (matrixPipe != nullptr) {
      matrixPipe->UnRegister(this);
    }
  }

  ruvoDataPipe* dataPipe =
    source->GetDataPipe() != nullptr ? source->GetDataPipe()->MakeACopy() : nullptr;
  if (dataPipe != nullptr) {
    dataPipe->Register(this);
  }
  SetDataPipe(dataPipe);
  if (dataPipe != nullptr) {
    dataPipe->UnRegister(this);
  }

  SetTimeStamp(source->GetTimeStamp());

  // The pose comes last, once the pipes and the time are in place: it is the source's local matrix
  // at its current time.
  if (source->GetOutput() != nullptr) {
    ruvoMatrix* pose = source->GetOutput()->GetMatrix();
    if (pose != nullptr) {
      SetMatrix(*pose);
    }
  }
  return 0;
}

// There is no lighter copy: attributes and pipes are duplicated here too, with the same return
// codes.
int ruvoVME::ShallowCopy(ruvoVME* source)
{
  return DeepCopy(source);
}

bool ruvoVME::Equals(ruvoVME* other)
{
  if (other == nullptr) {
    return false;
  }
  // The equal sizes are needed by the loops below, which advance two iterators but test just one
  // of them for the end. The type test runs one way: `other` may be of a type derived from this
  // one.
  if (!other->IsA(GetTypeName()) || std::strcmp(GetName(), other->GetName()) != 0 ||
      m_Attributes.size() != other->m_Attributes.size() ||
      m_Links.size() != other->m_Links.size()) {
    return false;
  }

  for (auto a = m_Attributes.begin(), b = other->m_Attributes.begin(); a != m_Attributes.end();
       ++a, ++b) {
    if (!a->second->Equals(b->second)) {
      return false;
    }
  }
  for (auto a = m_Links.begin(), b = other->m_Links.begin(); a != m_Links.end(); ++a, ++b) {
    // Compared by id and not by pointer, so two nodes in separate trees can be equal when their
    // links lead to nodes with the same ids.
    if (a->second.m_NodeId != b->second.m_NodeId) {
      return false;
    }
  }
  if (GetTimeStamp() != other->GetTimeStamp()) {
    return false;
  }

  ruvoVMEOutput* mine = GetOutput();
  ruvoVMEOutput* theirs = other->GetOutput();
  if (mine == nullptr || theirs == nullptr) {
    return mine == theirs;
  }
  // This node's parent decides for both sides, so that two matrices of the same kind are compared.
  ruvoMatrix* a = m_Parent != nullptr ? mine->GetAbsMatrix() : mine->GetMatrix();
  ruvoMatrix* b = m_Parent != nullptr ? theirs->GetAbsMatrix() : theirs->GetMatrix();
  if (a == nullptr || b == nullptr) {
    return a == b;
  }
  return a->Equals(b);
}

// With m_DependsOnLinkedNode set, a change in a linked node makes this node look newer too. The
// flag m_InGetMTime stops cycles: if A (time 5) and B (time 8) link to each other, A asks B, B
// asks A, A answers 5 at once, B returns 8 and so does A.
vtkMTimeType ruvoVME::GetMTime()
{
  vtkMTimeType latest = ruvoTimeStamped::GetMTime();
  if (!m_DependsOnLinkedNode || m_InGetMTime) {
    return latest;
  }
  m_InGetMTime = true;
  for (const auto& entry : m_Links) {
    if (entry.second.m_Node != nullptr) {
      latest = std::max(latest, entry.second.m_Node->GetMTime());
    }
  }
  m_InGetMTime = false;
  return latest;
}
