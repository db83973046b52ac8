#ifndef ruvoVMERoot_h
#define ruvoVMERoot_h

#include "ruvoAutoPointer.h"
#include "ruvoTransform.h"
#include "ruvoVME.h"

#include <climits>

class ruvoStorage;

// The node at the top of a data tree. It hands out the node Ids of its tree
// (MaxNodeId) and the data-item Ids (MaxItemId), knows the storage holding
// the tree (not owned), answers NODE_GET_STORAGE and VME_GET_NEWITEM_ID
// requests coming up the tree and passes every other upward event to the
// storage. It carries the application stamp, the text of its tag
// "APP_STAMP". The root's output reports its own pose and no data.
class ruvoVMERoot : public ruvoVME
{
public:
  ruvoObjectMacro(ruvoVMERoot, ruvoVME);

  enum VME_ROOT_WIDGET_ID
  {
    ID_APP_STAMP = ruvoVME::ID_LAST,
    ID_LAST_ROOT
  };

  static const char* const* GetIcon();

  // Remembers the storage and makes it the only observer and listener of the
  // root's broadcaster (null unbinds).
  void SetStorage(ruvoStorage* storage);
  ruvoStorage* GetStorage() const { return m_Storage; }

  // Id counters of the tree.
  int GetMaxNodeId() const { return m_MaxNodeId; }
  void SetMaxNodeId(int id) { m_MaxNodeId = id; }
  int GetMaxItemId() const { return m_MaxItemId; }
  void SetMaxItemId(int id) { m_MaxItemId = id; }
  // Hands out the next node Id (the counter incremented); -1 once every Id
  // has been handed out.
  int GetNextNodeId() { return m_MaxNodeId < INT_MAX ? ++m_MaxNodeId : -1; }

  const char* GetApplicationStamp() const { return m_ApplicationStamp.GetCStr(); }

  // A root never goes under another node.
  bool CanReparentTo(ruvoVME* parent) override;
  // The root transform takes a copy of the matrix (elements and time).
  void SetMatrix(const ruvoMatrix& matrix) override;
  // Exactly one time: that of the root transform's matrix.
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override;
  ruvoString GetVisualPipe() override { return ruvoString("ruvoPipeBox"); }
  int DeepCopy(ruvoVME* source) override;
  bool Equals(ruvoVME* other) override;
  // Node update, then the application stamp from the tag "APP_STAMP".
  void Update() override;
  ruvoGUI* CreateGui() override;
  void Print(std::ostream& os, const int indent = 0) const override;

  // The root's pose (never null).
  ruvoTransform* GetTransform() const { return m_Transform; }

  // "MaxNodeId" as an attribute of the element; restore 1 when missing or
  // out of range (the counter unchanged).
  virtual int StoreNodeId(ruvoStorageElement* element);
  virtual int RestoreNodeId(ruvoStorageElement* element);

  void OnEvent(ruvoEventBase* event) override;

  // Node keys, then "MaxNodeId", "MaxItemId" and the matrix "Transform". A
  // restore fails when "Transform" is missing or a counter is out of range
  // (below -1, or MaxNodeId below an Id of the restored tree).
  int InternalStore(ruvoStorageElement* element) override;
  int InternalRestore(ruvoStorageElement* element) override;

protected:
  ruvoVMERoot();
  ~ruvoVMERoot() override;

  int m_MaxItemId = -1;
  ruvoAutoPointer<ruvoTransform> m_Transform;
  ruvoString m_ApplicationStamp;
  int m_MaxNodeId = 0;
  ruvoStorage* m_Storage = nullptr;
};

#endif
