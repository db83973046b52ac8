#include "qxuKDXDocument.h"

#include "ruvoLog.h"
#include "ruvoStorage.h"
#include "ruvoStorageElement.h"
#include "ruvoVMERoot.h"

#include <string>
#include <vector>

namespace {

const char* const kSource = "Source\\IO\\qxuKDXDocument";

// Links naming a node that is not in the tree (it was left out of the
// restore) are dropped, so they never bind to a later node of that Id.
void DropLinksToMissingNodes(ruvoVMERoot* root)
{
  std::vector<ruvoVME*> pending{ root };
  while (!pending.empty()) {
    ruvoVME* node = pending.back();
    pending.pop_back();
    std::vector<std::string> dropped;
    for (const auto& entry : node->GetLinks()) {
      const ruvoVME::ruvoVMELink& link = entry.second;
      if (link.m_Node == nullptr && link.m_NodeId >= 0 &&
          root->FindInTreeById(link.m_NodeId) == nullptr) {
        dropped.push_back(entry.first);
      }
    }
    for (const std::string& name : dropped) {
      std::string message = "The link \"" + name + "\" of the node \"" +
                            (node->GetName() != nullptr ? node->GetName() : "") +
                            "\" names a node that was not restored; the link is dropped.";
      ruvoLogWarning(kSource, 70, message.c_str());
      node->RemoveLink(name.c_str());
    }
    pending.insert(pending.end(), node->GetChildren().begin(), node->GetChildren().end());
  }
}

} // namespace

qxuKDXDocument::qxuKDXDocument(ruvoVMERoot* root)
  : m_Root(root)
{
}

qxuKDXDocument::~qxuKDXDocument() = default;

int qxuKDXDocument::InternalStore(ruvoStorageElement* element)
{
  if (m_Root == nullptr || element == nullptr) {
    return 1;
  }
  return element->StoreObject("Root", static_cast<ruvoObject*>(m_Root)) != nullptr ? 0 : 1;
}

int qxuKDXDocument::InternalRestore(ruvoStorageElement* element)
{
  if (m_Root == nullptr || element == nullptr) {
    return 1;
  }
  m_Root->Shutdown();
  if (element->FindNestedElement("Root") == nullptr) {
    ruvoLogError(kSource, 60, "Cannot restore the tree: the document has no <Root> element.");
    return 1;
  }
  // Objects of a type no factory knows (error code 2) are left out and the
  // rest of the tree is kept; any other failure restores nothing.
  ruvoStorage* storage = element->GetStorage();
  const int restored = element->RestoreObject("Root", m_Root);
  const int code = storage != nullptr ? storage->GetErrorCode() : 0;
  if (restored != 0 || (code != 0 && code != 2)) {
    ruvoLogError(kSource, 65, "Cannot restore the tree from the <Root> element.");
    m_Root->RemoveAllChildren();
    m_Root->RemoveAllAttributes();
    m_Root->RemoveAllLinks();
    return 1;
  }
  if (code == 2) {
    DropLinksToMissingNodes(m_Root);
  }
  return m_Root->Initialize();
}
