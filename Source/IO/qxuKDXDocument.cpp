#include "qxuKDXDocument.h"

#include "ruvoLog.h"
#include "ruvoStorage.h"
#include "ruvoStorageElement.h"
#include "ruvoVMERoot.h"

namespace {

const char* const kSource = "Source\\IO\\qxuKDXDocument";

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
  // A document with a node or attribute that could not be made restores
  // nothing: the tree is emptied rather than left without those objects.
  ruvoStorage* storage = element->GetStorage();
  if (element->RestoreObject("Root", m_Root) != 0 ||
      (storage != nullptr && storage->GetErrorCode() != 0)) {
    ruvoLogError(kSource, 65, "Cannot restore the tree from the <Root> element.");
    m_Root->RemoveAllChildren();
    m_Root->RemoveAllAttributes();
    m_Root->RemoveAllLinks();
    return 1;
  }
  return m_Root->Initialize();
}
