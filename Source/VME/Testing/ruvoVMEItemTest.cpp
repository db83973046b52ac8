/*
 * Checks what a data item does around its data: handing files back to the storage, deciding
 * whether to read or write, reporting failures, and saving its fields in a document. A matrix item
 * serves as the concrete item under test. Its requests go to a recording listener, which answers
 * with a recording storage, so tests can count events, storage requests, released names and file
 * moves. Setting the listener's storage to null plays the case where no storage answers. Items
 * must lose their listener before the storage is deleted.
 */
#include "ruvoVMEItem.h"

#include "ruvoEventIO.h"
#include "ruvoIds.h"
#include "ruvoStorageElement.h"
#include "ruvoTagArray.h"
#include "ruvoTestLog.h"
#include "ruvoVMEItemScalarMatrix.h"
#include "ruvoVMEItemTestSupport.h"
#include "ruvoXMLStorage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {
using ruvoVMETesting::ItemFolder;
using ruvoVMETesting::ReadFile;
using ruvoVMETesting::WriteFile;

// An XML storage that records released names and can refuse to move files.
class RecordingStorage : public ruvoXMLStorage
{
public:
  ruvoObjectMacro(RecordingStorage, ruvoXMLStorage);

  int ReleaseURL(const char* name) override
  {
    // A null name is recorded as an empty string, because a std::string cannot be built from a
    // null pointer.
    Released.push_back(name != nullptr ? name : "");
    return ruvoXMLStorage::ReleaseURL(name);
  }
  int StoreToURL(const char* localFile, const char* name) override
  {
    // Counted before the refusal, so Moves holds attempts and not successes. A refused move
    // returns 1 without reaching the real storage, which leaves the local file where it was.
    ++Moves;
    return FailMoves ? 1 : ruvoXMLStorage::StoreToURL(localFile, name);
  }

  std::vector<std::string> Released;
  bool FailMoves = false;
  int Moves = 0;
};

// The item's listener: answers storage requests and records every event.
class ItemListener : public ruvoObserver
{
public:
  void OnEvent(ruvoEventBase* event) override
  {
    // The id is recorded before the event is looked at, so storage requests appear in Ids as well.
    Ids.push_back(event->GetId());
    if (event->GetId() == NODE_GET_STORAGE) {
      ++StorageRequests;
      if (ruvoEventIO* io = dynamic_cast<ruvoEventIO*>(event)) {
        // A null Storage is passed on too. The request is then counted but the item gets no
        // storage.
        io->SetStorage(Storage);
      }
    }
  }
  int Count(int id) const
  {
    int n = 0;
    for (int i : Ids) {
      n += (i == id) ? 1 : 0;
    }
    return n;
  }

  // Borrowed from the fixture, which deletes it. Tests set it to null to leave a request
  // unanswered.
  ruvoStorage* Storage = nullptr;
  std::vector<int> Ids;
  int StorageRequests = 0;
};

// Fills the matrix row by row with rising values. With start 1, a 2 by 2 matrix holds 1 2 in the
// first row and 3 4 in the second.
vnl_matrix<double> Matrix(unsigned int rows, unsigned int cols, double start)
{
  vnl_matrix<double> m(rows, cols);
  for (unsigned int i = 0; i < rows; ++i) {
    for (unsigned int j = 0; j < cols; ++j) {
      m(i, j) = start + i * cols + j;
    }
  }
  return m;
}

class VMEItem : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Storage = RecordingStorage::New();
    m_Storage->SetURL(m_Folder.File("doc.xml").c_str());
    m_Storage->SetParserURL(m_Folder.File("doc.xml").c_str());
    m_Listener.Storage = m_Storage;
    m_Item = ruvoVMEItemScalarMatrix::New();
    m_Item->Register(nullptr);
    m_Item->SetListener(&m_Listener);
  }
  void TearDown() override
  {
    // The item is released while the storage still exists, and without a listener it no longer
    // asks for it.
    m_Item->SetListener(nullptr);
    m_Item->UnRegister(nullptr);
    m_Storage->Delete();
  }

  // A new item of the same kind, listening to the same storage.
  ruvoVMEItemScalarMatrix* NewItem()
  {
    ruvoVMEItemScalarMatrix* item = ruvoVMEItemScalarMatrix::New();
    item->Register(nullptr);
    item->SetListener(&m_Listener);
    return item;
  }
  // Cuts the listener first, so the item finds no storage while it goes away and its file is not
  // handed back. A test that wants the file released calls UnRegister directly.
  static void Release(ruvoVMEItem* item)
  {
    item->SetListener(nullptr);
    item->UnRegister(nullptr);
  }

  ItemFolder m_Folder{ "ruvoVMEItemTest" };
  RecordingStorage* m_Storage = nullptr;
  ItemListener m_Listener;
  ruvoVMEItemScalarMatrix* m_Item = nullptr;
};

TEST_F(VMEItem, URLChangeHandsTheOldFileBackOnlyWhenAStorageAnswers)
{
  m_Item->SetURL("a.sca");
  EXPECT_EQ(0, m_Listener.StorageRequests) << "an empty URL never asks the storage";
  m_Item->SetURL("a.sca");
  EXPECT_EQ(0, m_Listener.StorageRequests) << "the same URL is only assigned";

  // Clearing the ids lets the count below show only the events caused by the change from a.sca to
  // b.sca.
  m_Listener.Ids.clear();
  m_Item->SetURL("b.sca");
  EXPECT_EQ(1, m_Listener.StorageRequests);
  EXPECT_EQ(std::vector<std::string>{ "a.sca" }, m_Storage->Released);
  EXPECT_TRUE(m_Item->GetDataModified());
  EXPECT_EQ(1, m_Listener.Count(ruvoVMEItem::VME_ITEM_DATA_MODIFIED));
  EXPECT_STREQ("b.sca", m_Item->GetURL());

  m_Item->SetReleaseOldFile(false);
  m_Item->SetURL("c.sca");
  EXPECT_EQ(1u, m_Storage->Released.size()) << "ReleaseOldFile off keeps the old file";

  // Without a storage nothing is released and nothing is marked.
  m_Listener.Storage = nullptr;
  m_Item->SetReleaseOldFile(true);
  // The flag is still set from the earlier URL changes, so it is cleared to show that the next one
  // leaves it alone.
  m_Item->SetDataModified(false);
  m_Item->SetURL("d.sca");
  EXPECT_FALSE(m_Item->GetDataModified());
  EXPECT_STREQ("d.sca", m_Item->GetURL());

  // Destruction hands the current file back.
  m_Listener.Storage = m_Storage;
  ruvoVMEItemScalarMatrix* other = NewItem();
  other->SetURL("e.sca");
  // Released with its listener still set, because the item needs it to reach the storage while it
  // is destroyed.
  other->UnRegister(nullptr);
  EXPECT_EQ("e.sca", m_Storage->Released.back());
}

TEST_F(VMEItem, DataModifiedEventGoesOutForFalseAsWell)
{
  const vtkMTimeType before = m_Item->GetMTime();
  // The call sends the event and moves the modified time even though the value is false. A
  // listener therefore cannot take the event alone as a sign of unsaved data.
  m_Item->SetDataModified(false);
  EXPECT_EQ(1, m_Listener.Count(ruvoVMEItem::VME_ITEM_DATA_MODIFIED));
  EXPECT_GT(m_Item->GetMTime(), before);
  EXPECT_EQ("ruvoVMEItem::VME_ITEM_DATA_MODIFIED",
            ruvoGetAllocatedIdName(ruvoVMEItem::VME_ITEM_DATA_MODIFIED));
}

TEST_F(VMEItem, NothingToReadIsNotAFailedRead)
{
  // No URL: nothing to do, and a later SetData still counts as a change.
  EXPECT_EQ(4, m_Item->ReadData());
  EXPECT_EQ(0, m_Item->IsReadFailed());
  m_Item->SetDataModified(false);
  m_Item->SetData(Matrix(1, 2, 0));
  EXPECT_TRUE(m_Item->GetDataModified());

  // No listener: no storage, nothing to do.
  ruvoVMEItemScalarMatrix* lonely = ruvoVMEItemScalarMatrix::New();
  lonely->Register(nullptr);
  // The URL is set here, so the missing listener is the only reason left for the 4.
  lonely->SetURL("x.sca");
  EXPECT_EQ(4, lonely->ReadData());
  lonely->UnRegister(nullptr);

  // A file the storage cannot find: 2, and the read counts as failed.
  ruvoVMEItemScalarMatrix* missing = NewItem();
  missing->SetURL("missing.sca");
  EXPECT_EQ(2, missing->ReadData());
  EXPECT_EQ(1, missing->IsReadFailed());
  Release(missing);
}

TEST_F(VMEItem, StoreWritesUnlessTheFileInTheFolderIsCurrent)
{
  // A successful store clears the modified flag and takes over the given name as the item's URL.
  // The cases below start from that state.
  m_Item->SetData(Matrix(2, 2, 1));
  ASSERT_EQ(0, m_Item->StoreData("doc.1.sca"));
  const std::string path = m_Folder.File("doc.1.sca");
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_FALSE(m_Item->GetDataModified());
  EXPECT_STREQ("doc.1.sca", m_Item->GetURL());

  struct Case
  {
    const char* Name;
    bool ListFolder; // the storage knows the file is in the folder
    const char* Url;
    bool Modified;
    bool Written;
  };
  // Writing is skipped only when three things hold together: the name is unchanged, the data is
  // unmodified and the storage lists the file. The later rows each break one of them.
  const Case cases[] = {
    { "current file", true, "doc.1.sca", false, false },
    { "changed data", true, "doc.1.sca", true, true },
    { "other name", true, "doc.2.sca", false, true },
    { "file not listed", false, "doc.1.sca", false, true },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ruvoVMEItemScalarMatrix* item = NewItem();
    item->SetData(Matrix(2, 2, 1));
    ASSERT_EQ(0, item->StoreData("doc.1.sca"));
    // The file is overwritten behind the item's back. If the marker survives the second store, the
    // item skipped the write.
    WriteFile(path, "sentinel");
    // The storage's listing of the folder: with the file, or an empty one.
    std::filesystem::create_directory(m_Folder.File("empty"));
    ASSERT_EQ(
      0,
      m_Storage->OpenDirectory((c.ListFolder ? m_Folder.Path() : m_Folder.File("empty")).c_str()));
    // Set after the first store, which cleared the flag and would otherwise undo the case.
    item->SetDataModified(c.Modified);
    EXPECT_EQ(0, item->StoreData(c.Url));
    EXPECT_FALSE(item->GetDataModified());
    const std::string written = m_Folder.File(c.Url);
    EXPECT_EQ(c.Written, ReadFile(written) != "sentinel") << ReadFile(written);
    Release(item);
    // Removes the file left by the "other name" case, so the next pass starts without it.
    std::filesystem::remove(m_Folder.File("doc.2.sca"));
  }
}

TEST_F(VMEItem, StoreFailuresAreReportedAsFailures)
{
  ruvoTestLog log;
  m_Item->SetData(Matrix(1, 1, 5));

  // In file mode a null name is an error, unlike in memory mode, where the bytes go to a buffer.
  EXPECT_EQ(1, m_Item->StoreData(nullptr));
  EXPECT_TRUE(log.Contains("No filename specified: cannot write data to disk"));
  EXPECT_TRUE(log.Contains("Source\\VME\\ruvoVMEItemScalarMatrix"));

  log.Clear();
  m_Item->SetIOMode(1);
  EXPECT_EQ(1, m_Item->StoreData("doc.3.sca"));
  EXPECT_TRUE(log.Contains("Unsupported I/O Mode"));
  // File mode is put back so that the next calls get past the mode check and fail at the storage.
  m_Item->SetIOMode(ruvoVMEItem::FILE_MODE);

  // No storage answers: the file cannot be placed.
  m_Listener.Storage = nullptr;
  EXPECT_EQ(1, m_Item->StoreData("doc.3.sca"));
  m_Listener.Storage = m_Storage;

  // The move fails: failure, the data still to be written, no file left.
  log.Clear();
  m_Storage->FailMoves = true;
  EXPECT_EQ(1, m_Item->StoreData("doc.3.sca"));
  // One attempt in all shows that the earlier failures ended before a file was moved.
  EXPECT_EQ(1, m_Storage->Moves);
  EXPECT_TRUE(m_Item->GetDataModified());
  EXPECT_TRUE(log.Contains("doc.3.sca")) << log.Text();
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File("doc.3.sca")));
  // HOME and XDG_DATA_HOME also lie below this folder, so the search covers temporary folders made
  // there as well as the document's own.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Folder.Path())) {
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find("#tmp."))
      << "temporary file left: " << entry.path();
  }
}

TEST_F(VMEItem, NamesFromTheDocumentStayInsideItsFolder)
{
  // A file outside the document's folder, and a link to it from inside.
  const std::string outside = m_Folder.File("outside.sca");
  WriteFile(outside, "1 2 \n");
  std::filesystem::create_directory(m_Folder.File("doc"));
  // This makes doc/ the document's folder. outside.sca, one level up, exists and is readable but
  // no longer belongs to it.
  m_Storage->SetParserURL(m_Folder.File("doc/doc.xml").c_str());
  WriteFile(m_Folder.File("doc/inside.sca"), "3 4 \n");
  // The link's own name looks like a file of the folder. Only following it shows that its target
  // lies elsewhere.
  std::filesystem::create_symlink(outside, m_Folder.File("doc/link.sca"));

  // The names cover an absolute path, a parent step, a link, a subfolder, the parent alone and a
  // backslash path. A name with a subfolder is refused too, even though it points below the
  // folder.
  for (const char* name :
       { outside.c_str(), "../outside.sca", "link.sca", "sub/inside.sca", "..", "..\\x.sca" }) {
    SCOPED_TRACE(name);
    ruvoTestLog log;
    ruvoVMEItemScalarMatrix* item = NewItem();
    item->SetURL(name);
    // The result is 1 and not the 2 of a missing file, so the name itself was turned down.
    EXPECT_EQ(1, item->ReadData());
    EXPECT_TRUE(item->GetData().empty());
    EXPECT_TRUE(log.Contains("document's folder")) << log.Text();
    Release(item);
  }

  // The same check guards the archive name of a memory-mode item.
  ruvoVMEItemScalarMatrix* archived = NewItem();
  archived->SetURL("inside.sca");
  archived->SetIOMode(ruvoVMEItem::MEMORY_MODE);
  archived->SetArchiveFileName("../outside.zsca");
  EXPECT_EQ(1, archived->ReadData());
  Release(archived);

  // The counterpart: a bare name in the folder reads normally, and "3 4" gives one row with two
  // columns.
  ruvoVMEItemScalarMatrix* item = NewItem();
  item->SetURL("inside.sca");
  EXPECT_EQ(0, item->ReadData());
  EXPECT_EQ(2u, item->GetData().cols());
  Release(item);
}

TEST_F(VMEItem, DocumentElementRoundTripsTheFields)
{
  m_Item->SetURL("doc.7.sca");
  m_Item->SetId(7);
  m_Item->SetTimeStamp(2.5);
  m_Item->SetCrypting(true);
  m_Item->GetTagArray()->SetTag("Colour", "red", RUVO_STRING_TAG);
  m_Item->SetData(Matrix(1, 3, 0));

  struct ItemDocument : ruvoStorable
  {
    ruvoVMEItem* Item = nullptr;
    int InternalStore(ruvoStorageElement* e) override
    {
      // StoreObject returns a pointer, while the storage expects 0 for success, so the result is
      // turned round here.
      return e->StoreObject("VItem", Item) != nullptr ? 0 : 1;
    }
    int InternalRestore(ruvoStorageElement* e) override { return e->RestoreObject("VItem", Item); }
  };

  const std::string path = m_Folder.File("items.xml");
  ruvoXMLStorage* writer = ruvoXMLStorage::New();
  ItemDocument document;
  // The document only borrows the item. The fixture still owns it.
  document.Item = m_Item;
  writer->SetFileType("TEST");
  writer->SetVersion("2.2");
  writer->SetDocument(&document);
  writer->SetURL(path.c_str());
  ASSERT_EQ(0, writer->Store());
  writer->Delete();
  const std::string text = ReadFile(path);
  for (const char* key : { "<URL>doc.7.sca</URL>",
                           "<Id>7</Id>",
                           "<DataType>vnl_matrix</DataType>",
                           "<TimeStamp>2.5</TimeStamp>",
                           "<Crypting>true</Crypting>",
                           "<Bounds",
                           "Type=\"ruvoTagArray\"" }) {
    EXPECT_NE(std::string::npos, text.find(key)) << key << "\n" << text;
  }

  struct Spelling
  {
    const char* Text;
    bool Crypting;
  };
  // Only "true" and "True" switch crypting on. Other spellings, including "TRUE", read as false
  // and do not make the restore fail.
  for (const Spelling& s : { Spelling{ "true", true },
                             Spelling{ "True", true },
                             Spelling{ "TRUE", false },
                             Spelling{ "yes", false } }) {
    SCOPED_TRACE(s.Text);
    // Each pass edits a fresh copy of the stored text, so one spelling does not carry over into
    // the next.
    std::string edited = text;
    edited.replace(edited.find("<Crypting>true"),
                   std::strlen("<Crypting>true"),
                   std::string("<Crypting>") + s.Text);
    WriteFile(path, edited);
    ruvoXMLStorage* reader = ruvoXMLStorage::New();
    ruvoVMEItemScalarMatrix* restored = ruvoVMEItemScalarMatrix::New();
    restored->Register(nullptr);
    ItemDocument target;
    target.Item = restored;
    reader->SetFileType("TEST");
    reader->SetVersion("2.2");
    reader->SetDocument(&target);
    reader->SetURL(path.c_str());
    ASSERT_EQ(0, reader->Restore());
    EXPECT_STREQ("doc.7.sca", restored->GetURL());
    EXPECT_EQ(7, restored->GetId());
    EXPECT_STREQ("vnl_matrix", restored->GetDataType());
    EXPECT_EQ(2.5, restored->GetTimeStamp());
    EXPECT_EQ(s.Crypting, restored->GetCrypting());
    const double* bounds = restored->GetOBB().GetBounds();
    EXPECT_EQ(0.0, bounds[0]);
    EXPECT_EQ(0.0, bounds[1]);
    // Asserted first, because the next line follows the pointer.
    ASSERT_NE(nullptr, restored->GetTagArray()->GetTag("Colour"));
    EXPECT_STREQ("red", restored->GetTagArray()->GetTag("Colour")->GetValue(0));
    restored->UnRegister(nullptr);
    reader->Delete();
  }
}

TEST_F(VMEItem, EqualsComparesClassTypeTimeBoundsAndTags)
{
  ruvoVMEItemScalarMatrix* other = NewItem();
  m_Item->SetTimeStamp(1.0);
  // Doubles just above 1.0 are about 2.2e-16 apart, so adding 1e-16 rounds back to exactly 1.0.
  // The 1e-12 used further down is thousands of steps away and does count as a difference.
  other->SetTimeStamp(1.0 + 1e-16);
  m_Item->SetData(Matrix(2, 2, 0));
  other->SetData(Matrix(2, 2, 100));
  EXPECT_TRUE(m_Item->Equals(other)) << "data is not compared without the global flag";

  other->SetTimeStamp(1.0 + 1e-12);
  EXPECT_FALSE(m_Item->Equals(other));
  other->SetTimeStamp(1.0);

  other->GetTagArray()->SetTag("T", 1.0);
  EXPECT_FALSE(m_Item->Equals(other));
  m_Item->GetTagArray()->SetTag("T", 1.0);
  EXPECT_TRUE(m_Item->Equals(other));

  // The flag is shared by all items, so it is put back right after the comparison and before the
  // result is checked. The values run from 0 to 3 in one item and from 100 to 103 in the other.
  ruvoVMEItem::GetGlobalCompareDataFlag() = true;
  const bool withData = m_Item->Equals(other);
  ruvoVMEItem::GetGlobalCompareDataFlag() = false;
  EXPECT_FALSE(withData) << "different value ranges";
  EXPECT_FALSE(m_Item->Equals(nullptr));
  Release(other);
}

TEST_F(VMEItem, InputMemoryIsACopyReplacedOrClearedByTheNextSet)
{
  std::string bytes = "entry";
  m_Item->SetInputMemory(bytes.data(), static_cast<int>(bytes.size()));
  // Changing the source after the call shows that the item holds its own bytes.
  bytes[0] = 'X';
  ASSERT_EQ(5, m_Item->GetInputMemorySize());
  EXPECT_EQ("entry", std::string(m_Item->GetInputMemory(), 5));

  m_Item->SetInputMemory("ab", 2);
  ASSERT_EQ(2, m_Item->GetInputMemorySize());
  EXPECT_EQ("ab", std::string(m_Item->GetInputMemory(), 2));

  const struct
  {
    const char* buffer;
    int size;
  } empty[] = { { nullptr, 4 }, { "abc", 0 }, { "abc", -1 } };
  for (const auto& c : empty) {
    // Filled first, so that the null pointer, the zero size and the negative size each have
    // something to clear.
    m_Item->SetInputMemory("ab", 2);
    m_Item->SetInputMemory(c.buffer, c.size);
    EXPECT_EQ(nullptr, m_Item->GetInputMemory()) << c.size;
    EXPECT_EQ(0, m_Item->GetInputMemorySize()) << c.size;
  }
}

TEST_F(VMEItem, DownloadNoticeReadsTheDeliveredFile)
{
  const std::string file = m_Folder.File("delivered.sca");
  WriteFile(file, "7 8 9 \n");
  ruvoVMEItemAsynchObserver* observer = m_Item->GetAsynchObserver();
  ASSERT_NE(nullptr, observer);
  // The notice carries no name, so the observer must know the file before the event arrives.
  observer->SetFileName(file.c_str());
  ruvoEventBase other(nullptr, ruvoVMEItem::VME_ITEM_DATA_MODIFIED);
  observer->OnEvent(&other);
  EXPECT_TRUE(m_Item->GetData().empty()) << "only the download notice reads";
  ruvoEventBase notice(nullptr, ruvoVMEItemAsynchObserver::VME_ITEM_DATA_DOWNLOADED);
  observer->OnEvent(&notice);
  // The single line "7 8 9" gives one row and three columns. The item has no URL, so the data can
  // only have come through the observer.
  EXPECT_EQ(3u, m_Item->GetData().cols());
}

} // namespace
