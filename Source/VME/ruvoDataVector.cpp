/*
 * Keeps data items in a time map, relays their events to a listener, and writes and reads them
 * with the storage document. A store first settles the base URL, then decides whether data must be
 * written and in which layout, and lastly describes the items, because writing can change their
 * Ids, URLs and archive name. The single-file layout loads the items, writes a temporary zip and
 * moves it into place; an error before that puts the earlier names back. A restore rebuilds the
 * items from their elements and leaves their data to be loaded later. The modified flag, the last
 * base URL and the just-restored flag link one store or restore to the next.
 */
#include "ruvoDataVector.h"

#include "ruvoEventBase.h"
#include "ruvoEventIO.h"
#include "ruvoIds.h"
#include "ruvoLog.h"
#include "ruvoProgressBarHelper.h"
#include "ruvoStorage.h"
#include "ruvoStorageElement.h"
#include "ruvoTextMode.h"
#include "ruvoVMERoot.h"
#include "ruvoZipUtility.h"

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

namespace {
const char* const kSource = "Source\\VME\\ruvoDataVector";

// A null pointer becomes an empty string, since building a std::string from null is undefined.
// Callers can then test for "no name" with empty() alone.
std::string Text(const char* text)
{
  return text != nullptr ? std::string(text) : std::string();
}

// A name read from a document must be a bare file name of the document's
// folder.
bool IsBareFileName(const char* name)
{
  // Both kinds of slash are refused on every platform, as are the two dot names. "scene.5.zvtk"
  // can pass, while "../scene.5.zvtk" and "sub\\scene.5.zvtk" cannot. HasFolder is reached with a
  // non-null name, because a null one has already failed the empty test.
  const std::string text = Text(name);
  return !text.empty() && text != "." && text != ".." &&
         text.find_first_of("/\\") == std::string::npos && !ruvoStorage::HasFolder(name);
}

// True when `file`, links followed, lies directly in `folder`.
bool IsDirectlyInFolder(const std::string& file, const std::string& folder)
{
  std::error_code error;
  // canonical needs an existing file, so a missing one ends here with false instead of an
  // exception.
  std::filesystem::path resolved = std::filesystem::canonical(file, error);
  if (error) {
    return false;
  }
  // An empty folder part means the current directory. The comparison asks for the same parent, so
  // a file in a subfolder is refused as well.
  std::filesystem::path base = std::filesystem::canonical(folder.empty() ? "." : folder, error);
  return !error && resolved.parent_path() == base;
}

// BaseURL: the URL without the extension of its file name.
std::string BaseURLOf(const std::string& url)
{
  // The dot counts when it comes after the last slash. "/data/scene.ext" gives "/data/scene", but
  // "/data.v2/scene" is returned whole because its last dot belongs to a folder.
  const std::size_t slash = url.find_last_of('/');
  const std::size_t dot = url.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return url;
  }
  return url.substr(0, dot);
}

// BaseName: BaseURL without its folder ('/' only).
std::string BaseNameOf(const std::string& baseURL)
{
  const std::size_t slash = baseURL.find_last_of('/');
  return slash == std::string::npos ? baseURL : baseURL.substr(slash + 1);
}

// The URL and archive name an item had before a store renamed it.
struct ItemNames
{
  // A plain pointer that holds no reference. The list lives within one StoreSingleFile call,
  // during which the time map keeps its items.
  ruvoVMEItem* Item;
  ruvoString URL;
  ruvoString Archive;
};

// Puts the names back after a failed archive write; no file is handed back
// to the storage while doing so.
void RestoreNames(const std::vector<ItemNames>& names)
{
  for (const ItemNames& n : names) {
    const bool release = n.Item->GetReleaseOldFile();
    n.Item->SetReleaseOldFile(false);
    n.Item->SetURL(n.URL.GetCStr());
    n.Item->SetReleaseOldFile(release);
    n.Item->SetArchiveFileName(n.Archive.GetCStr());
  }
}
} // namespace

ruvoDataVector::ruvoDataVector() = default;

ruvoDataVector::~ruvoDataVector()
{
  // Items outliving the vector no longer reach it; the time map releases
  // the entries.
  for (auto& entry : m_TimeMap) {
    if (entry.second != nullptr) {
      entry.second->SetListener(nullptr);
    }
  }
}

void ruvoDataVector::AppendItem(ruvoVMEItem* item)
{
  // The listener is set before the time map takes the item, so the item already reports here when
  // it is inserted. PrependItem and InsertItem keep the same order.
  if (item != nullptr) {
    item->SetListener(this);
  }
  ruvoTimeMap<ruvoVMEItem>::AppendItem(item);
}

void ruvoDataVector::PrependItem(ruvoVMEItem* item)
{
  if (item != nullptr) {
    item->SetListener(this);
  }
  ruvoTimeMap<ruvoVMEItem>::PrependItem(item);
}

void ruvoDataVector::InsertItem(ruvoVMEItem* item)
{
  if (item != nullptr) {
    item->SetListener(this);
  }
  ruvoTimeMap<ruvoVMEItem>::InsertItem(item);
}

void ruvoDataVector::Modified()
{
  // This flag makes the next InternalStore write the data again even when the document's base URL
  // is unchanged.
  m_ContentModified = true;
  ruvoTimeMap<ruvoVMEItem>::Modified();
}

void ruvoDataVector::OnEvent(ruvoEventBase* event)
{
  if (event == nullptr) {
    return;
  }
  // Consumed here and not passed to the listener. It sets the flag directly, so the time map's own
  // Modified is not called.
  if (event->GetId() == ruvoVMEItem::VME_ITEM_DATA_MODIFIED) {
    m_ContentModified = true;
    return;
  }
  if (m_Listener != nullptr) {
    m_Listener->OnEvent(event);
  }
}

void ruvoDataVector::InvokeEvent(void* sender, int id, void* data)
{
  // The event lives on the stack, so a listener must not keep its address after OnEvent returns.
  ruvoEventBase event(sender, id, data, MCH_UP);
  InvokeEvent(&event);
}

void ruvoDataVector::InvokeEvent(ruvoEventBase* event)
{
  if (event != nullptr && m_Listener != nullptr) {
    m_Listener->OnEvent(event);
  }
}

void ruvoDataVector::InvokeEvent(ruvoEventBase& event)
{
  InvokeEvent(&event);
}

void ruvoDataVector::SetCrypting(bool crypting)
{
  // Setting the same value again must not force a rewrite of the data. The new value reaches the
  // items during the next store that writes them.
  if (crypting != m_Crypting) {
    m_Crypting = crypting;
    Modified();
  }
}

void ruvoDataVector::DeepCopy(ruvoDataVector* other)
{
  CopyItems(other, &ruvoVMEItem::DeepCopy);
}

void ruvoDataVector::ShallowCopy(ruvoDataVector* other)
{
  CopyItems(other, &ruvoVMEItem::ShallowCopy);
}

void ruvoDataVector::DeepCopyByFile(ruvoDataVector* other)
{
  CopyItems(other, &ruvoVMEItem::DeepCopyByFile);
}

void ruvoDataVector::CopyItems(ruvoDataVector* other, void (ruvoVMEItem::*copyItem)(ruvoVMEItem*))
{
  // Copying a vector onto itself would empty the source in RemoveAllItems before it was read.
  if (other == nullptr || other == this) {
    return;
  }
  RemoveAllItems();
  for (auto& entry : other->m_TimeMap) {
    ruvoVMEItem* source = entry.second;
    // The copy gets the class of its source, not merely the base item class. Null entries are
    // skipped, so the result can hold fewer entries than the source.
    ruvoVMEItem* copy =
      source != nullptr ? ruvoVMEItem::SafeDownCast(source->NewObjectInstance()) : nullptr;
    if (copy == nullptr) {
      continue;
    }
    (copy->*copyItem)(source);
    // Appended after copyItem has filled it, so the item enters the time map with its copied
    // contents.
    AppendItem(copy);
  }
  Modified();
}

ruvoVMERoot* ruvoDataVector::GetRoot()
{
  // The request travels up through the listener, and whoever knows the root writes it into this
  // same object. The call is synchronous, so the answer is there when InvokeEvent returns.
  ruvoEventIO request(this, NODE_GET_ROOT, -1, nullptr, MCH_UP);
  InvokeEvent(&request);
  return request.GetRoot();
}

void ruvoDataVector::NumberItem(ruvoVMERoot* root, ruvoVMEItem* item)
{
  // An Id already given is kept, because the item's file name contains it.
  if (root == nullptr || item == nullptr || item->GetId() >= 0) {
    return;
  }
  root->Modified();
  // Items and vectors draw from this one counter. With a maximum of 7, the next item gets 8 and a
  // vector numbered after it gets 9.
  root->SetMaxItemId(root->GetMaxItemId() + 1);
  item->SetId(root->GetMaxItemId());
  item->Modified();
}

ruvoString ruvoDataVector::GetItemName(const ruvoString& baseName, ruvoVMEItem* item)
{
  ruvoString name = baseName;
  // With base name "scene", Id 12 and extension "vtk" the result is "scene.12.vtk". The item must
  // have its Id by now, so both store layouts call NumberItem first.
  name << "." << item->GetId() << "." << item->GetDataFileExtension();
  return name;
}

int ruvoDataVector::InternalStore(ruvoStorageElement* element)
{
  if (element == nullptr) {
    return 1;
  }
  const int count = GetNumberOfItems();
  element->SetAttributeAsInteger("NumberOfItems", count);
  element->SetAttribute("ItemTypeName", GetItemTypeName());

  ruvoVMERoot* root = GetRoot();
  // The vector takes its Id once and keeps it, since the archive name is built from it.
  if (m_VectorID < 0 && root != nullptr) {
    root->Modified();
    root->SetMaxItemId(root->GetMaxItemId() + 1);
    m_VectorID = root->GetMaxItemId();
  }
  element->SetAttributeAsInteger("VectorID", m_VectorID);

  ruvoStorage* storage = root != nullptr ? root->GetStorage() : nullptr;
  if (storage == nullptr || Text(storage->GetURL()).empty()) {
    ruvoLogError(kSource, 220, "Cannot store the data items: no storage document is reachable");
    return 1;
  }
  const std::string baseURL = BaseURLOf(Text(storage->GetURL()));
  const ruvoString baseName(BaseNameOf(baseURL));

  bool write = false;
  bool release = false;
  // A new base URL means a first store or a store under another name: everything is written, and
  // release stays false so that the files of the former document remain. Otherwise data is written
  // when the content changed, and old files may be released if an earlier store recorded a base.
  // Going from "/a/doc" to "/b/doc" gives write true and release false.
  if (m_LastBaseURL != baseURL.c_str() && !m_JustRestored) {
    write = true;
  } else {
    release = !m_LastBaseURL.IsEmpty();
    write = m_ContentModified;
  }

  if (write) {
    if (m_LastBaseURL != baseURL.c_str()) {
      // The layout is chosen when the base URL changes: two or more items share an archive, a
      // single item gets its own file. Later stores to the same base keep that layout even if the
      // number of items changes.
      m_SingleFileMode = count > 1;
      Modified();
    }
    const int result = m_SingleFileMode ? StoreSingleFile(root, storage, baseName, release)
                                        : StoreMultipleFiles(root, storage, baseName, release);
    if (result != 0) {
      return 1;
    }
    // Recorded after a successful write. A failed store leaves the base URL and both flags as they
    // are, so the next attempt decides to write again.
    m_LastBaseURL = baseURL;
    m_JustRestored = false;
  }

  // The layout, archive name, item Ids and URLs can all change while the data is written, so they
  // are described to the document after it.
  element->SetAttribute("SingleFileMode", m_SingleFileMode ? "true" : "false");
  if (m_SingleFileMode) {
    element->SetAttribute("ArchiveFileName", m_ArchiveFileName.GetCStr());
  }
  for (auto& entry : m_TimeMap) {
    if (entry.second != nullptr && element->StoreObject("VItem", entry.second) == nullptr) {
      return 1;
    }
  }
  // Cleared at the very end, which also drops the changes that numbering and renaming the items
  // reported during this store.
  m_ContentModified = false;
  return 0;
}

// Works in two passes. The first extracts the archive once and feeds the files to items that lack
// data; the second lets each item still empty try its own read and reports those that fail. An
// empty or unresolvable archive name skips the first pass.
int ruvoDataVector::LoadItemsFromArchive(ruvoStorage* storage)
{
  const int count = GetNumberOfItems();
  ruvoString resolved;
  if (IsBareFileName(m_ArchiveFileName.GetCStr()) &&
      storage->ResolveInputURL(m_ArchiveFileName.GetCStr(), resolved) == 0) {
    const std::string file = Text(resolved.GetCStr());
    std::vector<ruvoString> extracted;
    // The folder part comes from the resolved path itself, so this check catches an archive name
    // that is a link to a file in another folder.
    if (IsDirectlyInFolder(file, ruvoStorage::GetFolderPart(file.c_str()))) {
      int result = 0;
      extracted = ExtractZipArchive(resolved, &result);
      if (result != 0) {
        std::string message = "Problems extracting the archive " + file;
        // A warning is enough here, because items left without data are found by the second pass.
        ruvoLogWarning(kSource, 300, message.c_str());
      }
    } else {
      std::string message =
        "Refusing to read archive \"" + file + "\": it leads out of the document's folder.";
      ruvoLogError(kSource, 305, message.c_str());
    }
    std::map<std::string, std::string> byName;
    for (const ruvoString& path : extracted) {
      // Items are matched by file name without folder, since the extracted files lie in a
      // different folder from the one the URLs refer to. If two paths share a name, the later one
      // wins.
      byName[ruvoString::BaseName(path.GetCStr())] = path.GetCStr();
    }

    ruvoProgressBarHelper progress(m_Listener);
    progress.SetTextMode(ruvoGetTextMode());
    progress.InitProgressBar();
    int i = 0;
    for (auto& entry : m_TimeMap) {
      // Integer percentage of the entries already passed: four items give 0, 25, 50 and 75.
      progress.UpdateProgressBar(i * 100 / count);
      ++i;
      ruvoVMEItem* item = entry.second;
      if (item == nullptr || item->IsDataPresent()) {
        continue;
      }
      auto found = byName.find(Text(ruvoString::BaseName(item->GetURL())));
      if (found != byName.end()) {
        // The extracted entry is an ordinary file, so the item is switched to file mode for this
        // one read and then gets its former mode back.
        const int mode = item->GetIOMode();
        item->SetIOMode(ruvoVMEItem::FILE_MODE);
        item->InternalRestoreData(found->second.c_str(), 0);
        item->SetIOMode(mode);
      }
    }
    progress.CloseProgressBar();
    RemoveExtractedFiles(extracted);
  }

  int failed = 0;
  for (auto& entry : m_TimeMap) {
    ruvoVMEItem* item = entry.second;
    if (item == nullptr || item->IsDataPresent()) {
      continue;
    }
    // The item's own read: its archive entry or its file.
    item->UpdateData();
    // An item with neither data nor URL has nothing to load and is no failure. The loop goes on
    // after an error so that every missing item is logged.
    if (!item->IsDataPresent() && !Text(item->GetURL()).empty()) {
      std::string message = "Cannot load the data of item " + std::to_string(item->GetId()) + " (" +
                            Text(item->GetURL()) + ") from archive " +
                            Text(m_ArchiveFileName.GetCStr());
      ruvoLogError(kSource, 320, message.c_str());
      failed = 1;
    }
  }
  return failed;
}

int ruvoDataVector::StoreSingleFile(ruvoVMERoot* root,
                                    ruvoStorage* storage,
                                    const ruvoString& baseName,
                                    bool release)
{
  // An empty vector succeeds without an archive. The return also protects the begin() dereference
  // below.
  if (GetNumberOfItems() == 0) {
    return 0;
  }
  // Every item's data is in memory before the old archive can be replaced.
  if (LoadItemsFromArchive(storage) != 0) {
    return 1;
  }

  const ruvoString oldArchive = m_ArchiveFileName;
  ruvoVMEItem* first = m_TimeMap.begin()->second;
  first->UpdateData();
  ruvoString archive = baseName;
  // With base name "scene", vector Id 5 and a first item of extension "vtk" the archive is
  // "scene.5.zvtk". The extension comes from the first item in time order.
  archive << "." << m_VectorID << ".z" << first->GetDataFileExtension();
  m_ArchiveFileName = archive;

  ruvoString tmp;
  // The zip is built in a temporary file, so the old archive stays untouched until StoreToURL
  // replaces it.
  storage->GetTmpFile(tmp);
  std::vector<ItemNames> renamed;
  // The common way out on an error: it restores the names changed so far, the archive name and the
  // temporary file's slot, and returns 1. An empty message means the user has already been told.
  auto fail = [&](const std::string& message) {
    if (!message.empty()) {
      ruvoLogError(kSource, 380, message.c_str());
    }
    RestoreNames(renamed);
    m_ArchiveFileName = oldArchive;
    storage->ReleaseTmpFile(tmp.GetCStr());
    return 1;
  };

  {
    // Silences wxWidgets' own log messages in this block; errors are reported through fail
    // instead. The block also ends the streams' lifetime before the file is moved.
    wxLogNull quiet;
    wxFFileOutputStream file(wxString::FromUTF8(tmp.GetCStr()), "wb");
    if (!file.IsOk()) {
      return fail("Cannot create the archive file " + Text(tmp.GetCStr()));
    }
    wxZipOutputStream zip(file, -1, wxConvUTF8);
    if (!zip.IsOk()) {
      return fail("Cannot create the archive file " + Text(tmp.GetCStr()));
    }
    for (auto& entry : m_TimeMap) {
      ruvoVMEItem* item = entry.second;
      if (item == nullptr) {
        continue;
      }
      NumberItem(root, item);
      item->SetCrypting(m_Crypting);
      item->SetIOMode(ruvoVMEItem::MEMORY_MODE);
      // The flag governs what StoreData and SetURL do with the old file. Each path out of this
      // iteration sets it back to true.
      item->SetReleaseOldFile(release);
      const int k = item->StoreData(nullptr);
      if (k == 1) {
        item->SetReleaseOldFile(true);
        item->ReleaseOutputMemory();
        return fail("Cannot write item " + std::to_string(item->GetId()) + " into the archive");
      }
      if (k == 4 && !item->IsDataPresent()) {
        // An item without data has no entry.
        item->SetReleaseOldFile(true);
        continue;
      }
      const ruvoString name = GetItemName(baseName, item);
      // Saved before SetURL, so that fail can also restore the item being written when its entry
      // fails.
      renamed.push_back(
        { item, ruvoString(item->GetURL()), ruvoString(item->GetArchiveFileName()) });
      item->SetURL(name.GetCStr());
      item->SetReleaseOldFile(true);
      item->SetArchiveFileName(m_ArchiveFileName.GetCStr());
      if (!item->StoreToArchive(&zip)) {
        ruvoShowInformation(
          "Unable to write %s into archive file %s", name.GetCStr(), m_ArchiveFileName.GetCStr());
        item->ReleaseOutputMemory();
        return fail(std::string());
      }
      item->ReleaseOutputMemory();
    }
    // Closing the zip writes its central directory and closing the file flushes it, so a full disk
    // may show up only now. Both are closed before either result is tested, and the zip must go
    // first.
    const bool zipClosed = zip.Close();
    const bool fileClosed = file.Close();
    if (!zipClosed || !fileClosed) {
      return fail("Cannot write the archive file " + Text(tmp.GetCStr()));
    }
  }

  if (storage->StoreToURL(tmp.GetCStr(), m_ArchiveFileName.GetCStr()) != 0) {
    return fail("Cannot move the archive into place: " + Text(m_ArchiveFileName.GetCStr()));
  }
  storage->ReleaseTmpFile(tmp.GetCStr());
  return 0;
}

int ruvoDataVector::StoreMultipleFiles(ruvoVMERoot* root,
                                       ruvoStorage* storage,
                                       const ruvoString& baseName,
                                       bool release)
{
  (void)storage;
  for (auto& entry : m_TimeMap) {
    ruvoVMEItem* item = entry.second;
    if (item == nullptr) {
      continue;
    }
    // The data is loaded before the item's name changes.
    item->UpdateData();
    if (!item->IsDataPresent() && !Text(item->GetURL()).empty()) {
      std::string message = "Cannot load the data of item " + std::to_string(item->GetId()) + " (" +
                            Text(item->GetURL()) + ")";
      ruvoLogError(kSource, 420, message.c_str());
      return 1;
    }
    NumberItem(root, item);
    item->SetCrypting(m_Crypting);
    item->SetReleaseOldFile(release);
    item->SetIOMode(ruvoVMEItem::FILE_MODE);
    // Ids, encryption and release flag are set before this call because the file name and the
    // write depend on them. Results 1 and 2 end the store; any other counts as done.
    const int k = item->StoreData(GetItemName(baseName, item).GetCStr());
    item->SetReleaseOldFile(true);
    if (k == 1 || k == 2) {
      return 1;
    }
  }
  return 0;
}

int ruvoDataVector::InternalRestore(ruvoStorageElement* element)
{
  if (element == nullptr) {
    return 1;
  }
  // Set before anything can fail. It keeps the next InternalStore from rewriting untouched data
  // just because no base URL has been recorded yet.
  m_JustRestored = true;
  int count = 0;
  int vectorID = -1;
  ruvoString itemType;
  ruvoString single;
  if (!element->GetAttributeAsInteger("NumberOfItems", count) ||
      !element->GetAttribute("ItemTypeName", itemType) ||
      !element->GetAttribute("SingleFileMode", single) ||
      !element->GetAttributeAsInteger("VectorID", vectorID)) {
    return 1;
  }
  m_VectorID = vectorID;
  SetItemTypeName(itemType.GetCStr());
  m_SingleFileMode = (single == "true" || single == "True" || single == "TRUE");
  // This raises the modified flag, which is lowered again at the end. A restore that fails in
  // between leaves it raised.
  Modified();
  if (m_SingleFileMode) {
    ruvoString archive;
    if (element->GetAttribute("ArchiveFileName", archive)) {
      // The name comes from the document and is later used to read and replace a file, so one that
      // carries a folder is refused. An empty name is accepted.
      if (!archive.IsEmpty() && !IsBareFileName(archive.GetCStr())) {
        std::string message = "Refusing the archive name \"" + Text(archive.GetCStr()) +
                              "\": it is not a file of the document's folder.";
        ruvoLogError(kSource, 480, message.c_str());
        return 1;
      }
      m_ArchiveFileName = archive;
    }
  }
  if (count < 0) {
    ruvoLogError(kSource, 490, "Cannot restore VME-Item: Wrong object type or I/O problems");
    return 1;
  }

  std::vector<ruvoStorageElement*> items;
  element->GetNestedElementsByName("VItem", items);
  const int available = static_cast<int>(items.size());
  // Stops at the smaller number: surplus elements are ignored, while missing ones cause an error
  // after the loop.
  for (int i = 0; i < count && i < available; ++i) {
    ruvoObject* object = items[static_cast<std::size_t>(i)]->RestoreObject();
    ruvoVMEItem* item = ruvoVMEItem::SafeDownCast(object);
    // An item needs the right class, the recorded type if one is named, and a time stamp not yet
    // taken. A second item at the same time is refused rather than replacing the first.
    bool accepted = item != nullptr &&
                    (GetItemTypeName()[0] == '\0' || item->IsA(GetItemTypeName())) &&
                    GetItemByTimeStamp(item->GetTimeStamp()) == nullptr;
    if (!accepted) {
      if (item != nullptr) {
        // A refused item never hands its file back to the storage.
        item->SetReleaseOldFile(false);
        item->SetListener(nullptr);
      }
      if (object != nullptr) {
        object->Delete();
      }
      ruvoLogError(kSource, 505, "Cannot restore VME-Item: Wrong object type or I/O problems");
      return 1;
    }
    // The item must know its archive before its data is asked for, as its own read takes the entry
    // from there.
    if (m_SingleFileMode) {
      item->SetIOMode(ruvoVMEItem::MEMORY_MODE);
      item->SetArchiveFileName(m_ArchiveFileName.GetCStr());
    }
    AppendItem(item);
  }
  if (available < count) {
    ruvoLogError(
      kSource, 520, "Cannot restore VME-Item: the document holds fewer items than NumberOfItems");
    return 1;
  }
  m_ContentModified = false;
  return 0;
}
