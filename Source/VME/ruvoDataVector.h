#ifndef ruvoDataVector_h
#define ruvoDataVector_h

#include "ruvoEventSender.h"
#include "ruvoObserver.h"
#include "ruvoStorable.h"
#include "ruvoString.h"
#include "ruvoTimeMap.h"
#include "ruvoVMEItem.h"

class ruvoStorage;
class ruvoStorageElement;
class ruvoVMERoot;

// The data items of one generic data object over time: a time map of
// ruvoVMEItem that passes its items' requests up to its data object (its
// listener), notices when an item's data changes, names the items' files
// and writes them next to the storage document, one file per item or all
// of them as the entries of one zip archive, and describes itself and its
// items in the document. Not reference counted: the data object owns and
// deletes it; each entry holds one reference to its item.
//
// Names are relative to the document's folder: item files BaseName.Id.ext,
// the archive BaseName.VectorID.z<ext of the first item>, BaseName being
// the document name without its extension and folder. A store fails (1)
// when an item's data cannot be loaded, an item or the archive cannot be
// written or the archive cannot be moved into place; the old archive is
// then left as it was.
class ruvoDataVector
  : public ruvoTimeMap<ruvoVMEItem>
  , public ruvoObserver
  , public ruvoStorable
  , public ruvoEventSender
{
public:
  ruvoObjectMacro(ruvoDataVector, ruvoTimeMap<ruvoVMEItem>);

  // Clears every item's listener, then releases the entries.
  ~ruvoDataVector() override;

  // Make this vector the item's listener, then the time map's operation.
  void AppendItem(ruvoVMEItem* item) override;
  void PrependItem(ruvoVMEItem* item) override;
  void InsertItem(ruvoVMEItem* item) override;

  // Marks the content modified, then the plain Modified.
  void Modified() override;

  // VME_ITEM_DATA_MODIFIED marks the content modified; every other event
  // goes to the listener unchanged (dropped without one).
  void OnEvent(ruvoEventBase* event) override;

  // Whether the items are stored encrypted; a change calls Modified.
  void SetCrypting(bool crypting);
  bool GetCrypting() const { return m_Crypting; }

  // Replace the entries by shallow copies (shared data) or by copies made
  // through a temporary file of the other's items, in time order.
  // Replace the items by copies of the other vector's items.
  void DeepCopy(ruvoDataVector* other);
  void ShallowCopy(ruvoDataVector* other);
  void DeepCopyByFile(ruvoDataVector* other);

  // Layout and naming state.
  const char* GetArchiveFileName() const { return m_ArchiveFileName.GetCStr(); }
  void SetArchiveFileName(const char* name) { m_ArchiveFileName = name; }
  bool GetSingleFileMode() const { return m_SingleFileMode; }
  void SetSingleFileMode(bool single) { m_SingleFileMode = single; }
  int GetVectorID() const { return m_VectorID; }
  void SetVectorID(int id) { m_VectorID = id; }
  bool GetContentModified() const { return m_ContentModified; }
  const char* GetLastBaseURL() const { return m_LastBaseURL.GetCStr(); }
  bool GetJustRestored() const { return m_JustRestored; }

  // The event-sender part: one listener, the data object.
  void SetListener(ruvoObserver* listener) override { m_Listener = listener; }
  ruvoObserver* GetListener() override { return m_Listener; }
  bool HasObservers() override { return m_Listener != nullptr; }
  void InvokeEvent(void* sender, int id, void* data = nullptr) override;
  void InvokeEvent(ruvoEventBase* event) override;
  void InvokeEvent(ruvoEventBase& event) override;

  // Attributes "NumberOfItems", "ItemTypeName", "VectorID",
  // "SingleFileMode" (and "ArchiveFileName"), then one "VItem" element per
  // item; the items' data is written when it has to be. 0 or 1.
  int InternalStore(ruvoStorageElement* element) override;
  int InternalRestore(ruvoStorageElement* element) override;

protected:
  // One new item of each item's class per item of `other`, filled by
  // `copyItem`, replaces this vector's items.
  void CopyItems(ruvoDataVector* other, void (ruvoVMEItem::*copyItem)(ruvoVMEItem*));

  ruvoDataVector();

  // The root answering NODE_GET_ROOT through the listener, or null.
  ruvoVMERoot* GetRoot();
  // Gives the item the next item Id of the root when its Id is negative.
  void NumberItem(ruvoVMERoot* root, ruvoVMEItem* item);
  // BaseName.Id.ext of an item.
  ruvoString GetItemName(const ruvoString& baseName, ruvoVMEItem* item);

  // The two layouts of a store; 0 or 1.
  int StoreSingleFile(ruvoVMERoot* root,
                      ruvoStorage* storage,
                      const ruvoString& baseName,
                      bool release);
  int StoreMultipleFiles(ruvoVMERoot* root,
                         ruvoStorage* storage,
                         const ruvoString& baseName,
                         bool release);
  // Loads every item's data before the old archive is replaced, from the
  // archive extracted into a private folder; 1 when an item stays empty.
  int LoadItemsFromArchive(ruvoStorage* storage);

  ruvoObserver* m_Listener = nullptr;
  ruvoString m_ArchiveFileName;
  bool m_SingleFileMode = true;
  int m_VectorID = -1;
  bool m_ContentModified = false;
  bool m_Crypting = false;
  ruvoString m_LastBaseURL;
  bool m_JustRestored = false;
};

#endif
