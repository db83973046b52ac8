#ifndef ruvoVMEStorage_h
#define ruvoVMEStorage_h

#include "ruvoEventSender.h"
#include "ruvoObserver.h"
#include "ruvoXMLStorage.h"

#include <memory>

class qxuKDXDocument;
class ruvoVMERoot;

// Holder of one data tree: owns the root (named "Root") and writes the tree
// to, and reads it from, an XML document of file type "KDX", version "2.2".
// It is the end of the tree's upward event path: MCH_UP events that the
// root passes on reach the storage's single listener (not owned). Changing
// the file name sends KDX_FILENAME_CHANGED down the tree. Deleting the
// storage releases the root, which deletes the tree unless someone else
// holds it.
class ruvoVMEStorage
  : public ruvoXMLStorage
  , public ruvoObserver
  , public ruvoEventSender
{
public:
  ruvoObjectMacro(ruvoVMEStorage, ruvoXMLStorage);

  // ID of the file-name change event, allocated by name.
  static int KDX_FILENAME_CHANGED;

  // The root; never null.
  ruvoVMERoot* GetRoot() const { return m_Root; }

  // A different name also sends KDX_FILENAME_CHANGED down the tree.
  void SetURL(const char* name) override;

  // MCH_UP events go on to the listener; others are dropped.
  void OnEvent(ruvoEventBase* event) override;

  void SetListener(ruvoObserver* listener) override { m_Listener = listener; }
  ruvoObserver* GetListener() override { return m_Listener; }
  bool HasObservers() override { return m_Listener != nullptr; }
  void InvokeEvent(void* sender, int id, void* data = nullptr) override;
  void InvokeEvent(ruvoEventBase* event) override;
  void InvokeEvent(ruvoEventBase& event) override;

protected:
  ruvoVMEStorage();
  ~ruvoVMEStorage() override;

  ruvoObserver* m_Listener = nullptr;
  ruvoVMERoot* m_Root = nullptr;
  std::unique_ptr<qxuKDXDocument> m_KDXDocument;
};

#endif
