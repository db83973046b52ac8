/*
 * Manages one time-stamped data item: its tags, bounds and file name, and the steps around reading
 * and writing its data, while InternalRestoreData and InternalStoreData handle the data itself. An
 * item knows no storage; it asks for one by an event sent up through its listener. Reading goes
 * from ReadData or RestoreData through name and folder checks to InternalRestoreData, with
 * PrepareRestore as a helper. For writing, PrepareStore decides whether a file is needed and
 * FinishFileStore moves the finished temporary file into place. The data-modified flag links the
 * two sides, as an unchanged file is not written again.
 */
#include "ruvoVMEItem.h"

#include "ruvoCrypt.h"
#include "ruvoEventBase.h"
#include "ruvoEventIO.h"
#include "ruvoIds.h"
#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoStorage.h"
#include "ruvoStorageElement.h"
#include "ruvoTagArray.h"
#include "ruvoUtilities.h"

#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>

namespace {

const char* const kSource = "Source\\VME\\ruvoVMEItem";

std::string Text(const char* text)
{
  return text != nullptr ? std::string(text) : std::string();
}

} // namespace

int ruvoVMEItem::VME_ITEM_DATA_MODIFIED =
  ruvoAllocateIdByName("ruvoVMEItem::VME_ITEM_DATA_MODIFIED");

int ruvoVMEItemAsynchObserver::VME_ITEM_DATA_DOWNLOADED =
  ruvoAllocateIdByName("ruvoVMEItemAsynchObserver::VME_ITEM_DATA_DOWNLOADED");

void ruvoVMEItemAsynchObserver::OnEvent(ruvoEventBase* event)
{
  if (event == nullptr || m_Item == nullptr || event->GetId() != VME_ITEM_DATA_DOWNLOADED) {
    return;
  }
  // Status 0 says the file is on disk now, the same value RestoreData passes for a local file.
  m_Item->InternalRestoreData(m_FileName.GetCStr(), 0);
}

ruvoVMEItem::ruvoVMEItem()
{
  m_TagArray = ruvoTagArray::New();
  m_TagArray->Register(this);
  m_AsynchObserver = std::make_unique<ruvoVMEItemAsynchObserver>(this);
}

ruvoVMEItem::~ruvoVMEItem()
{
  // The observer points back to this item, so it goes before anything it could restore into.
  m_AsynchObserver.reset();
  // An item inside a tree hands its file back to the storage.
  ReleaseCurrentURL("");
  m_URL = "";
  if (m_TagArray != nullptr) {
    m_TagArray->UnRegister(this);
    m_TagArray = nullptr;
  }
  ReleaseInputMemory();
}

bool& ruvoVMEItem::GetGlobalCompareDataFlag()
{
  // One flag shared by all items, returned by reference so that callers can set it.
  static bool flag = false;
  return flag;
}

ruvoStorage* ruvoVMEItem::GetStorage()
{
  // The request travels up the listeners, and whoever owns the storage fills it in. Callers have
  // to expect null, as for an item outside a tree.
  ruvoEventIO request(this, NODE_GET_STORAGE, -1, nullptr, MCH_UP);
  if (m_Listener != nullptr) {
    m_Listener->OnEvent(&request);
  }
  return request.GetStorage();
}

void ruvoVMEItem::ReleaseCurrentURL(const char* newURL)
{
  // A null name counts as empty. Going from "a.vtk" to "a.vtk" does nothing; going to "b.vtk"
  // gives "a.vtk" back and marks the data as changed, so that it is written under the new name.
  if (m_URL.IsEmpty() || m_URL == (newURL != nullptr ? newURL : "")) {
    return;
  }
  ruvoStorage* storage = GetStorage();
  if (storage == nullptr) {
    return;
  }
  if (m_ReleaseOldFile) {
    storage->ReleaseURL(m_URL.GetCStr());
  }
  SetDataModified(true);
}

void ruvoVMEItem::SetURL(const char* url)
{
  // The old name must still be in m_URL here, since that is the file to release.
  ReleaseCurrentURL(url);
  m_URL = url != nullptr ? url : "";
}

void ruvoVMEItem::DeepCopy(ruvoVMEItem* other)
{
  if (other == nullptr) {
    return;
  }
  // The id and the file name are not copied: with a shared name, one item could release the file
  // the other still needs.
  m_TagArray->DeepCopy(other->m_TagArray);
  m_TimeStamp = other->m_TimeStamp;
  m_DataType = other->m_DataType;
  Modified();
  SetDataModified(true);
}

void ruvoVMEItem::ShallowCopy(ruvoVMEItem* other)
{
  // The qualified call keeps a subclass's own DeepCopy from running here.
  ruvoVMEItem::DeepCopy(other);
}

void ruvoVMEItem::DeepCopyByFile(ruvoVMEItem* other)
{
  DeepCopy(other);
}

int ruvoVMEItem::StoreData(const char* url)
{
  return InternalStoreData(url);
}

int ruvoVMEItem::ReadData()
{
  const int mode = m_IOMode;
  // Set before the read, so code reached during RestoreData sees a read that has not succeeded
  // yet.
  m_ReadFailed = 1;
  if (m_ArchiveFileName.IsEmpty()) {
    // Without an archive the item reads its own file.
    m_IOMode = FILE_MODE;
  }
  const int result = RestoreData();
  m_IOMode = mode;
  // "Nothing to do" is not a failed read: a later SetData must still count
  // as a change.
  m_ReadFailed = (result != 0 && result != 4) ? 1 : 0;
  return result;
}

void ruvoVMEItem::SetInputMemory(const char* buffer, int size)
{
  // The old buffer goes first, so null, a size of 0 or less, or a failed allocation all leave the
  // item without a buffer and with size 0. The bytes are copied and the caller keeps its own.
  ReleaseInputMemory();
  if (buffer == nullptr || size <= 0) {
    return;
  }
  try {
    m_InputMemory = std::make_unique<char[]>(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return;
  }
  std::memcpy(m_InputMemory.get(), buffer, static_cast<std::size_t>(size));
  m_InputMemorySize = size;
}

void ruvoVMEItem::ReleaseInputMemory()
{
  m_InputMemory.reset();
  m_InputMemorySize = 0;
}

bool ruvoVMEItem::Equals(ruvoVMEItem* other)
{
  // The other item may be of this type or one derived from it. Times are compared with a
  // tolerance, and both bounds are brought up to date before they are compared.
  if (other == nullptr || !other->IsA(GetTypeId()) || m_DataType != other->m_DataType ||
      !ruvoNearlyEqual(m_TimeStamp, other->m_TimeStamp)) {
    return false;
  }
  UpdateBounds();
  other->UpdateBounds();
  return m_Bounds.Equals(other->m_Bounds) && m_TagArray->Equals(other->m_TagArray);
}

void ruvoVMEItem::SetDataModified(bool modified)
{
  // The event is sent on each call, even if the flag keeps its value or is cleared, so listeners
  // must not take it as proof of a change.
  m_DataModified = modified;
  Modified();
  InvokeEvent(this, VME_ITEM_DATA_MODIFIED);
}

void ruvoVMEItem::SetCrypting(bool crypting)
{
  m_Crypting = crypting;
  Modified();
}

void ruvoVMEItem::GetBounds(double bounds[6])
{
  UpdateBounds();
  m_Bounds.GetBounds(bounds);
}

const double* ruvoVMEItem::GetBounds()
{
  UpdateBounds();
  return m_Bounds.GetBounds();
}

void ruvoVMEItem::InvokeEvent(void* sender, int id, void* data)
{
  ruvoEventBase event(sender, id, data);
  InvokeEvent(&event);
}

void ruvoVMEItem::InvokeEvent(ruvoEventBase* event)
{
  if (event != nullptr && m_Listener != nullptr) {
    m_Listener->OnEvent(event);
  }
}

void ruvoVMEItem::InvokeEvent(ruvoEventBase& event)
{
  InvokeEvent(&event);
}

// Accepts a bare file name: "a.vtk" passes, while "../a.vtk", "sub\a.vtk", ".." and an empty name
// do not. Both kinds of slash are refused on every platform, as a document may have been written
// on another one.
bool ruvoVMEItem::IsConfinedName(const char* name)
{
  if (name == nullptr || *name == '\0') {
    return false;
  }
  std::string text(name);
  if (text == "." || text == "..") {
    return false;
  }
  return text.find_first_of("/\\") == std::string::npos && !ruvoStorage::HasFolder(name);
}

bool ruvoVMEItem::IsInsideFolder(const char* file, const char* folder)
{
  std::error_code error;
  // Resolves links and ".." parts and fails for a file that does not exist, which then counts as
  // not inside.
  std::filesystem::path resolved = std::filesystem::canonical(Text(file), error);
  if (error) {
    return false;
  }
  std::string folderText = Text(folder);
  std::filesystem::path base =
    std::filesystem::canonical(folderText.empty() ? std::string(".") : folderText, error);
  if (error) {
    return false;
  }
  // Only direct children match: /doc/a.vtk is inside /doc, /doc/sub/a.vtk is not.
  return resolved.parent_path() == base;
}

// Returns 4 when there is nothing to do, 1 when the name or location is refused and 2 while a
// download is under way; otherwise the result comes from InternalRestoreData.
int ruvoVMEItem::RestoreData()
{
  if (IsDataPresent() || m_URL.IsEmpty()) {
    return 4;
  }
  ruvoStorage* storage = GetStorage();
  if (storage == nullptr) {
    return 4;
  }
  // In memory mode the data sits inside the archive, so the archive is the file to locate.
  const ruvoString& name = (m_IOMode == MEMORY_MODE) ? m_ArchiveFileName : m_URL;
  // Names come from the document: only files of the document's own folder
  // are read.
  if (!IsConfinedName(name.GetCStr())) {
    std::string message = "Refusing to read data file \"" + Text(name.GetCStr()) +
                          "\": it is not in the document's folder.";
    ruvoLogError(kSource, 310, message.c_str());
    return 1;
  }
  ruvoString resolved;
  // The observer goes along for answer 2: it continues the restore when the file has arrived.
  const int answer = storage->ResolveInputURL(name.GetCStr(), resolved, m_AsynchObserver.get());
  if (answer == 2) {
    return 2;
  }
  if (answer == 0) {
    // The name test cannot see where a link points, so the resolved path is checked as well.
    std::string folder = ruvoStorage::GetFolderPart(storage->GetParserURL());
    if (!IsInsideFolder(resolved.GetCStr(), folder.c_str())) {
      std::string message = "Refusing to read data file \"" + Text(resolved.GetCStr()) +
                            "\": it leads out of the document's folder.";
      ruvoLogError(kSource, 318, message.c_str());
      return 1;
    }
  }
  return InternalRestoreData(resolved.GetCStr(), answer);
}

// A result of -1 tells the caller to go on and read; 0, 1 and 4 are final results to hand back.
// Only status 0 leads to reading.
int ruvoVMEItem::PrepareRestore(const char* fileName, int status)
{
  if (status == 1) {
    return 4;
  }
  if (status != 0) {
    return 0;
  }
  // Cleared even without encryption, so text from an earlier read cannot be taken for this file's.
  m_DecryptedData.clear();
  if (m_Crypting && m_IOMode != MEMORY_MODE) {
    if (!DecryptFileToString(fileName, m_DecryptedData)) {
      m_DecryptedData.clear();
      std::string message = "Cannot decrypt data file " + Text(fileName);
      ruvoLogError(kSource, 340, message.c_str());
      return 1;
    }
  }
  return -1;
}

// A result of -1 tells the caller to write the data, 0 that the stored file is current and 1 that
// storing is impossible. In file mode `storage` is then set and `tmpFile` names the file to write;
// in memory mode `storage` may be null and `tmpFile` is left alone.
int ruvoVMEItem::PrepareStore(const char* url,
                              const char* source,
                              ruvoStorage*& storage,
                              ruvoString& tmpFile)
{
  storage = GetStorage();
  bool inFolder = false;
  if (m_IOMode == FILE_MODE) {
    if (url == nullptr || *url == '\0') {
      ruvoLogWarning(source, 200, "No filename specified: cannot write data to disk");
      return 1;
    }
    if (storage == nullptr) {
      ruvoLogError(source, 204, "No storage available: cannot write data to disk");
      return 1;
    }
    inFolder = storage->IsFileInDirectory(url);
  } else if (m_IOMode != MEMORY_MODE) {
    ruvoLogError(source, 210, "Unsupported I/O Mode");
    return 1;
  }

  // All three conditions are needed: a new name, a file outside the folder or changed data each
  // call for a new file.
  if (inFolder && m_URL == url && !m_DataModified) {
    // The file next to the document is current.
    UpdateBounds();
    SetDataModified(false);
    return 0;
  }
  if (m_IOMode == FILE_MODE) {
    storage->GetTmpFile(tmpFile);
  }
  return -1;
}

int ruvoVMEItem::FinishFileStore(const char* url, ruvoStorage* storage, const char* tmpFile)
{
  // Copied first, because `url` may point into m_URL, which SetURL assigns.
  std::string target = Text(url);
  // Under a new name this also gives the old file back, before the new one is moved in.
  SetURL(target.c_str());
  const int result = storage->StoreToURL(tmpFile, m_URL.GetCStr());
  // The temporary name is forgotten; a file left by a failed move goes.
  storage->ReleaseTmpFile(tmpFile);
  if (result != 0) {
    std::string message = "Cannot move the data file into place: " + target;
    ruvoLogError(kSource, 380, message.c_str());
    // Still to be written.
    SetDataModified(true);
    return 1;
  }
  SetDataModified(false);
  return 0;
}

void ruvoVMEItem::Print(std::ostream& os, const int indent) const
{
  ruvoIndent in(indent);
  os << in << GetTypeName() << " Contents:\n";
  ruvoReferenceCounted::Print(os, indent);
  os << in << "DataType: \"" << m_DataType.GetCStr() << "\"" << std::endl;
  os << in << "TimeStamp: " << m_TimeStamp << std::endl;
  os << in << "TagArray:\n";
  m_TagArray->Print(os, in.GetNextIndent());
}

int ruvoVMEItem::InternalStore(ruvoStorageElement* element)
{
  if (element == nullptr) {
    return 1;
  }
  // Data changed in place since the bounds were last taken.
  if (IsDataPresent()) {
    UpdateBounds();
  }
  // The chain stops at the first element that cannot be written.
  if (element->StoreText("URL", m_URL.GetCStr()) != 0 || element->StoreInteger("Id", m_Id) != 0 ||
      element->StoreText("DataType", m_DataType.GetCStr()) != 0 ||
      element->StoreDouble("TimeStamp", m_TimeStamp) != 0 ||
      element->StoreText("Crypting", m_Crypting ? "true" : "false") != 0 ||
      element->StoreVectorN("Bounds", m_Bounds.GetBounds(), 6) != 0) {
    return 1;
  }
  return element->StoreObject("TagArray", m_TagArray) != nullptr ? 0 : 1;
}

int ruvoVMEItem::InternalRestore(ruvoStorageElement* element)
{
  if (element == nullptr) {
    return 1;
  }
  ruvoString text;
  if (element->RestoreText("URL", text) != 0) {
    return 1;
  }
  // Assigned directly: SetURL would release the file named before and mark the data as changed,
  // although it has only been located.
  m_URL = text;
  if (element->RestoreInteger("Id", m_Id) != 0) {
    return 1;
  }
  if (element->RestoreText("DataType", text) != 0) {
    return 1;
  }
  m_DataType = text;
  if (element->RestoreDouble("TimeStamp", m_TimeStamp) != 0) {
    return 1;
  }
  if (element->RestoreText("Crypting", text) != 0) {
    return 1;
  }
  // Any other spelling, such as "TRUE" or "1", reads as not encrypted.
  m_Crypting = (text == "true" || text == "True");
  double bounds[6];
  if (element->RestoreVectorN("Bounds", bounds, 6) != 0) {
    return 1;
  }
  m_Bounds.SetBounds(bounds);
  return element->RestoreObject("TagArray", m_TagArray) != 0 ? 1 : 0;
}

// Returns true when the archive cannot be opened and false once it could be, even if the entry is
// missing or damaged. Success therefore shows only in the item's input memory.
bool ExtractFromArchive(ruvoVMEItem* item, const char* archiveFileName, const char* entryName)
{
  if (item == nullptr || archiveFileName == nullptr || *archiveFileName == '\0') {
    return true;
  }
  // Silences wxWidgets' own log messages until the function returns.
  wxLogNull quiet;
  wxFFileInputStream file(wxString::FromUTF8(archiveFileName));
  if (!file.IsOk()) {
    return true;
  }
  wxZipInputStream zip(file);
  if (!zip.IsOk()) {
    return true;
  }
  // Both names are compared in the zip's internal form, so the platform's path separators make no
  // difference.
  const wxString wanted = wxZipEntry::GetInternalName(wxString::FromUTF8(Text(entryName)));
  std::unique_ptr<wxZipEntry> entry;
  for (entry.reset(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry())) {
    if (entry->GetInternalName() != wanted || entry->IsDir()) {
      continue;
    }
    std::string bytes;
    char chunk[65536];
    while (zip.CanRead()) {
      zip.Read(chunk, sizeof(chunk));
      const size_t got = zip.LastRead();
      if (got == 0) {
        break;
      }
      bytes.append(chunk, got);
      // SetInputMemory takes the size as an int, so a larger entry cannot be handed over.
      if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        return false;
      }
    }
    // A damaged entry (CRC or size mismatch) leaves nothing to read.
    if (zip.GetLastError() != wxSTREAM_EOF && zip.GetLastError() != wxSTREAM_NO_ERROR) {
      return false;
    }
    item->SetInputMemory(bytes.data(), static_cast<int>(bytes.size()));
    return false;
  }
  // A file that is no zip archive cannot be opened as one.
  return zip.GetLastError() == wxSTREAM_READ_ERROR;
}
