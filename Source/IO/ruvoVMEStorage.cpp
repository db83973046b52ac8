/*
 * Ties a data tree to its XML storage. The constructor creates the root and hands the document
 * object that stores it to the base class; after that, upward events from the tree reach the
 * listener through OnEvent, and a new file name travels down the tree as an event.
 */
#include "ruvoVMEStorage.h"

#include "qxuKDXDocument.h"
#include "ruvoEventBase.h"
#include "ruvoIds.h"
#include "ruvoVMERoot.h"

int ruvoVMEStorage::KDX_FILENAME_CHANGED =
  ruvoAllocateIdByName("ruvoVMEStorage::KDX_FILENAME_CHANGED");

ruvoVMEStorage::ruvoVMEStorage()
{
  SetVersion("2.2");
  SetFileType("KDX");
  m_Root = ruvoVMERoot::New();
  m_Root->Register(this);
  m_Root->SetName("Root");
  m_Root->SetStorage(this);
  m_Root->Initialize();
  m_KDXDocument = std::make_unique<qxuKDXDocument>(m_Root);
  SetDocument(m_KDXDocument.get());
}

ruvoVMEStorage::~ruvoVMEStorage()
{
  // The root may outlive the storage when someone else holds it, so its pointer back is cleared
  // before the reference is given up.
  m_Root->SetStorage(nullptr);
  SetDocument(nullptr);
  m_KDXDocument.reset();
  ruvoVMERoot* root = m_Root;
  m_Root = nullptr;
  root->UnRegister(this);
}

void ruvoVMEStorage::SetURL(const char* name)
{
  // A null name counts as empty, so null on an empty URL sends no event.
  if (m_URL == (name != nullptr ? name : "")) {
    return;
  }
  ruvoXMLStorage::SetURL(name);
  ruvoEventBase event(this, KDX_FILENAME_CHANGED, nullptr, MCH_UP);
  m_Root->ForwardDownEvent(&event);
}

void ruvoVMEStorage::OnEvent(ruvoEventBase* event)
{
  if (event != nullptr && event->GetChannel() == MCH_UP) {
    InvokeEvent(event);
  }
}

void ruvoVMEStorage::InvokeEvent(void* sender, int id, void* data)
{
  ruvoEventBase event(sender, id, data, MCH_UP);
  InvokeEvent(&event);
}

void ruvoVMEStorage::InvokeEvent(ruvoEventBase* event)
{
  if (m_Listener != nullptr && event != nullptr) {
    m_Listener->OnEvent(event);
  }
}

void ruvoVMEStorage::InvokeEvent(ruvoEventBase& event)
{
  InvokeEvent(&event);
}
