#ifndef ruvoEventIO_h
#define ruvoEventIO_h

#include "ruvoEventBase.h"

class ruvoStorage;
class ruvoVMERoot;

// Event record of the tree's requests NODE_GET_STORAGE, NODE_GET_ROOT and
// VME_GET_NEWITEM_ID: the requester sends it up the tree and reads the
// answer (storage, root or new item Id) from it after the call returns.
// The storage and root pointers are borrowed.
class ruvoEventIO : public ruvoEventBase
{
public:
  ruvoObjectMacro(ruvoEventIO, ruvoEventBase);

  // New gives sender null, id 0, item Id -1, no data, channel MCH_UP.
  explicit ruvoEventIO(void* sender = nullptr,
                       int id = 0,
                       int itemId = -1,
                       void* data = nullptr,
                       int channel = MCH_UP);
  ~ruvoEventIO() override = default;

  using ruvoEventBase::DeepCopy;
  // Copies the base fields and the item Id (not the storage and root).
  virtual void DeepCopy(const ruvoEventIO* other);

  // The item Id asked for or concerned.
  void SetItemId(int id) { m_ItemId = id; }
  int GetItemId() const { return m_ItemId; }
  // The storage answered to NODE_GET_STORAGE.
  void SetStorage(ruvoStorage* storage) { m_Storage = storage; }
  ruvoStorage* GetStorage() const { return m_Storage; }
  // The root answered to NODE_GET_ROOT; a node that is not a root is
  // stored as null.
  void SetRoot(ruvoObject* node);
  ruvoVMERoot* GetRoot() const { return m_Root; }

protected:
  int m_ItemId;
  ruvoStorage* m_Storage = nullptr;
  ruvoVMERoot* m_Root = nullptr;
};

#endif
