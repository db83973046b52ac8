#ifndef ruvoVMEItem_h
#define ruvoVMEItem_h

#include "ruvoEventSender.h"
#include "ruvoMTime.h"
#include "ruvoOBB.h"
#include "ruvoObserver.h"
#include "ruvoReferenceCounted.h"
#include "ruvoStorable.h"
#include "ruvoString.h"

#include <memory>
#include <string>
#include <vector>

class ruvoStorage;
class ruvoTagArray;
class ruvoVMEItem;
class wxZipOutputStream;

// Receiver of the notice that a storage fetching files later has delivered
// an item's file: on VME_ITEM_DATA_DOWNLOADED it reads FileName into the
// item (InternalRestoreData with status 0). Owned by its item.
class ruvoVMEItemAsynchObserver : public ruvoObserver
{
public:
  // "ruvoVMEItemAsynchObserver::VME_ITEM_DATA_DOWNLOADED", allocated by name.
  static int VME_ITEM_DATA_DOWNLOADED;

  explicit ruvoVMEItemAsynchObserver(ruvoVMEItem* item = nullptr)
    : m_Item(item)
  {
  }

  void OnEvent(ruvoEventBase* event) override;

  // The item fed (not referenced) and the local file delivered.
  void SetItem(ruvoVMEItem* item) { m_Item = item; }
  ruvoVMEItem* GetItem() const { return m_Item; }
  void SetFileName(const char* name) { m_FileName = name; }
  const char* GetFileName() const { return m_FileName.GetCStr(); }

protected:
  ruvoVMEItem* m_Item;
  ruvoString m_FileName;
};

// One time-stamped data item of a data object: its tags, bounds, data type
// and everything needed to find, load and write its data. The data lives
// outside the storage document, in a file of its own next to it (IOMode 0)
// or as an entry of the data vector's archive (IOMode 2); it is loaded on
// demand and written only when it changed or has to move. The item never
// keeps the storage: it asks its listener (the data vector) with a
// NODE_GET_STORAGE request whenever it needs it. The item owns its tag
// array, its observer and its memory buffers; the kinds (ruvoVMEItemVTK,
// ruvoVMEItemScalarMatrix) own their data.
//
// Results of StoreData, InternalStoreData, ReadData, RestoreData and
// InternalRestoreData: 0 done, 1 failure, 2 file not available, 4 nothing
// to do (no data to write, data already present, no URL or no storage).
//
// Names read from a document are confined to the document's folder: a URL
// or archive name with a folder part, "..", or a link leading out of the
// folder is refused when read.
class ruvoVMEItem
  : public ruvoReferenceCounted
  , public ruvoStorable
  , public ruvoEventSender
  , public ruvoTimeStamped
{
  ruvoTypeMacro(ruvoVMEItem, ruvoReferenceCounted);

public:
  // "ruvoVMEItem::VME_ITEM_DATA_MODIFIED", allocated by name; sent to the
  // listener whenever the data-modified flag is set (to true or false).
  static int VME_ITEM_DATA_MODIFIED;

  enum VME_ITEM_IO_MODES
  {
    FILE_MODE = 0,
    MEMORY_MODE = 2
  };

  // Copies tags, time stamp and data type (not URL, Id, Crypting, bounds,
  // IOMode, archive name), then marks the data modified; kinds add data.
  virtual void DeepCopy(ruvoVMEItem* other);
  virtual void ShallowCopy(ruvoVMEItem* other);
  // A copy through a temporary file so that the source can free its data.
  virtual void DeepCopyByFile(ruvoVMEItem* other);
  virtual void ReleaseData() = 0;

  // Changing a non-empty URL hands the old file back to the storage (when
  // ReleaseOldFile) and marks the data modified; then stores the text.
  virtual void SetURL(const char* url);
  const char* GetURL() const { return m_URL.GetCStr(); }

  // "vtk" or "sca".
  virtual const char* GetDataFileExtension() = 0;

  // Writes the data under `url` (file mode) or into the output memory
  // (memory mode, url unused).
  virtual int StoreData(const char* url);
  // Reads the data through the storage; ReadFailed stays 1 on failure.
  virtual int ReadData();

  virtual void SetIOMode(int mode) { m_IOMode = mode; }
  int GetIOMode() const { return m_IOMode; }

  // Archive entry bytes for the next read; the item keeps its own copy.
  virtual void SetInputMemory(const char* buffer, int size);
  const char* GetInputMemory() const { return m_InputMemory.get(); }
  int GetInputMemorySize() const { return m_InputMemorySize; }

  // The serialised data of a memory-mode write, valid until
  // ReleaseOutputMemory; null and 0 when there is none.
  virtual void ReleaseOutputMemory() = 0;
  virtual void GetOutputMemory(const char*& buffer, int& size) = 0;

  // Same class, data type, time stamp (tolerant), bounds and tags; with
  // the global compare flag the kinds compare their data as well.
  virtual bool Equals(ruvoVMEItem* other);

  virtual bool IsDataPresent() = 0;
  virtual int IsReadFailed() { return m_ReadFailed; }
  virtual void UpdateBounds() = 0;
  // Loads the data when the item holds none.
  virtual void UpdateData() = 0;

  // Reads the data from a resolved file (status: the storage's answer).
  virtual int InternalRestoreData(const char* fileName, int status) = 0;
  // Writes the prepared output memory as the archive entry named by URL;
  // true on success.
  virtual bool StoreToArchive(wxZipOutputStream* zip) = 0;
  // The MD5 text of written data into Checksum and the tag "MD5Checksum";
  // 0, or 1 when no digest could be made.
  virtual int CalculateBufferChecksum(const char* buffer, int size) = 0;
  virtual int CalculateFileChecksum(const char* fileName) = 0;
  // Resolves the URL (or the archive in memory mode) through the storage
  // and reads it; 4 when data is present, no URL or no storage.
  virtual int RestoreData();
  virtual int InternalStoreData(const char* url) = 0;

  // Plain accessors; the data vector sets Id, ReleaseOldFile and the
  // archive name directly.
  int GetId() const { return m_Id; }
  void SetId(int id) { m_Id = id; }
  double GetTimeStamp() const { return m_TimeStamp; }
  void SetTimeStamp(double t) { m_TimeStamp = t; }
  const char* GetDataType() const { return m_DataType.GetCStr(); }
  void SetDataType(const char* type) { m_DataType = type; }
  const char* GetArchiveFileName() const { return m_ArchiveFileName.GetCStr(); }
  void SetArchiveFileName(const char* name) { m_ArchiveFileName = name; }
  bool GetReleaseOldFile() const { return m_ReleaseOldFile; }
  void SetReleaseOldFile(bool release) { m_ReleaseOldFile = release; }
  ruvoTagArray* GetTagArray() const { return m_TagArray; }
  const char* GetChecksum() const { return m_Checksum.GetCStr(); }
  vtkMTimeType GetUpdateTime() const { return m_UpdateTime.GetMTime(); }
  ruvoVMEItemAsynchObserver* GetAsynchObserver() const { return m_AsynchObserver.get(); }

  // The flag, Modified, then VME_ITEM_DATA_MODIFIED to the listener.
  bool GetDataModified() const { return m_DataModified; }
  void SetDataModified(bool modified);

  // Stores the flag and calls Modified.
  bool GetCrypting() const { return m_Crypting; }
  void SetCrypting(bool crypting);

  // The six bounds after UpdateBounds.
  void GetBounds(double bounds[6]);
  const double* GetBounds();
  ruvoOBB& GetOBB() { return m_Bounds; }

  // Shared by all items: Equals compares data contents when true.
  static bool& GetGlobalCompareDataFlag();

  // The listener carried by the item's event-sender part.
  void SetListener(ruvoObserver* listener) override { m_Listener = listener; }
  ruvoObserver* GetListener() override { return m_Listener; }
  bool HasObservers() override { return m_Listener != nullptr; }
  void InvokeEvent(void* sender, int id, void* data = nullptr) override;
  void InvokeEvent(ruvoEventBase* event) override;
  void InvokeEvent(ruvoEventBase& event) override;

  // Type name and " Contents:", the object printout, data type, time
  // stamp and tags.
  void Print(std::ostream& os, const int indent = 0) const override;

  // "URL", "Id", "DataType", "TimeStamp", "Crypting", "Bounds", "TagArray".
  int InternalStore(ruvoStorageElement* element) override;
  int InternalRestore(ruvoStorageElement* element) override;

protected:
  ruvoVMEItem();
  ~ruvoVMEItem() override;

  // The storage that answers NODE_GET_STORAGE through the listener, or null.
  ruvoStorage* GetStorage();

  // Step 1 of SetURL: hands the current file back when the URL changes.
  void ReleaseCurrentURL(const char* newURL);

  // Status handling and decryption common to both kinds' readers. Returns
  // -1 when the kind's reader goes on, else the read's result.
  int PrepareRestore(const char* fileName, int status);

  // The common frame of a write. Returns -1 when the kind writes (then
  // `storage` and, in file mode, `tmpFile` are set), else the result.
  // `source` is the log location of the kind.
  int PrepareStore(const char* url, const char* source, ruvoStorage*& storage, ruvoString& tmpFile);
  // The end of a file-mode write: URL set, temporary file moved into
  // place, data no longer modified.
  int FinishFileStore(const char* url, ruvoStorage* storage, const char* tmpFile);

  // Frees the archive input bytes.
  void ReleaseInputMemory();

  // True when `name` is a bare file name with no folder part and no "..".
  static bool IsConfinedName(const char* name);
  // True when the resolved file lies in `folder` (links followed).
  static bool IsInsideFolder(const char* file, const char* folder);

  ruvoTagArray* m_TagArray = nullptr;
  bool m_DataModified = false;
  bool m_ReleaseOldFile = true;
  int m_Id = -1;
  bool m_Crypting = false;
  std::string m_DecryptedData;
  ruvoString m_URL;
  double m_TimeStamp = 0;
  ruvoString m_DataType;
  ruvoOBB m_Bounds;
  ruvoMTime m_UpdateTime;
  int m_ReadFailed = 0;
  ruvoString m_ArchiveFileName;
  int m_IOMode = FILE_MODE;
  std::unique_ptr<char[]> m_InputMemory;
  int m_InputMemorySize = 0;
  const char* m_OutputMemory = nullptr;
  int m_OutputMemorySize = 0;
  std::unique_ptr<ruvoVMEItemAsynchObserver> m_AsynchObserver;
  ruvoString m_Checksum;
  ruvoObserver* m_Listener = nullptr;
};

// Reads the entry `entryName` of the zip archive into the item's input
// memory. True means failure: the archive could not be opened. A missing
// entry leaves the input memory empty and gives false.
bool ExtractFromArchive(ruvoVMEItem* item, const char* archiveFileName, const char* entryName);

#endif
