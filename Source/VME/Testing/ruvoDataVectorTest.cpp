/*
 * Checks how a data vector writes its items, one item as its own file and several as one zip
 * archive, and how it reads them back when unchanged, changed, encrypted or damaged. The tests go
 * through a real storage: a small node keeps the vector as a nested element, so storing runs from
 * the storage through the tree to the vector and its items. A typical test adds surfaces, stores,
 * and reopens the document. Reopening deletes the previous tree, so the node, its vector and its
 * items must be fetched again afterwards.
 */
#include "ruvoDataVector.h"

#include "ruvoEventBase.h"
#include "ruvoObjectFactory.h"
#include "ruvoObjectPointer.h"
#include "ruvoStorageElement.h"
#include "ruvoTagArray.h"
#include "ruvoTestFolderSupport.h"
#include "ruvoTestLog.h"
#include "ruvoVME.h"
#include "ruvoVMEItemScalarMatrix.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMEOutputNULL.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"

#include <gtest/gtest.h>

#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <vnl/vnl_matrix.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/wfstream.h>
#include <wx/zipstrm.h>

namespace {
using ruvoVMETesting::ScopedEnv;

// A node holding one data vector, stored as its nested "DataVector".
class ruvoTestVectorNode : public ruvoVME
{
public:
  ruvoObjectMacro(ruvoTestVectorNode, ruvoVME);

  // The pointer is borrowed: the node owns the vector, so it is valid only as long as the node.
  ruvoDataVector* GetVector() const { return m_Vector.get(); }
  void SetMatrix(const ruvoMatrix&) override {}
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override { timeStamps.clear(); }

  // Stores the base part first and stops if that fails. The vector's own result is passed on, so a
  // failed item or archive makes the storage's Store fail too.
  int InternalStore(ruvoStorageElement* element) override
  {
    if (ruvoVME::InternalStore(element) != 0) {
      return 1;
    }
    return m_Vector->Store(element->AppendChild("DataVector"));
  }
  // Mirrors InternalStore. A document without the nested element is an error (1) and does not give
  // an empty vector.
  int InternalRestore(ruvoStorageElement* element) override
  {
    if (ruvoVME::InternalRestore(element) != 0) {
      return 1;
    }
    ruvoStorageElement* vector = element->FindNestedElement("DataVector");
    return vector != nullptr ? m_Vector->Restore(vector) : 1;
  }

protected:
  ruvoTestVectorNode()
    : m_Vector(ruvoDataVector::New())
  {
    // Makes the node the vector's listener. Requests the vector does not handle itself, such as
    // the one for the storage, go on to the node and so into the tree.
    m_Vector->SetListener(this);
    SetOutput(ruvoVMEOutputNULL::New());
  }
  ~ruvoTestVectorNode() override = default;

  ruvoObjectPointer<ruvoDataVector> m_Vector;
};

// Lets a restore create the test node from the type name in the document; RegisterClasses fills
// it.
class ruvoDataVectorTestFactory : public ruvoObjectFactory
{
public:
  ruvoObjectMacro(ruvoDataVectorTestFactory, ruvoObjectFactory);
  const char* GetDescription() const override { return "Data vector test factory"; }
};

// Gives each class a plain creation function that can be registered as a pointer.
template<class T>
ruvoObject* Create()
{
  return T::New();
}

void RegisterClasses()
{
  // A local static is initialised once per process, so the factory is registered a single time
  // although every SetUp calls this function.
  static bool done = [] {
    ::unsetenv("RUVO_AUTOLOAD_PATH");
    auto* factory = ruvoDataVectorTestFactory::New();
    factory->RegisterNewObject("ruvoTestVectorNode", "", &Create<ruvoTestVectorNode>);
    ruvoObjectFactory::RegisterFactory(factory);
    return true;
  }();
  (void)done;
}

// Makes a surface of points without cells. The number of points serves as its fingerprint: the
// tests give items different counts and later recognise them by these.
vtkSmartPointer<vtkPolyData> MakeSurface(int points)
{
  auto pts = vtkSmartPointer<vtkPoints>::New();
  for (int i = 0; i < points; ++i) {
    pts->InsertNextPoint(i, 2.0 * i, 0.5);
  }
  auto poly = vtkSmartPointer<vtkPolyData>::New();
  poly->SetPoints(pts);
  return poly;
}

std::string ReadFile(const std::string& path)
{
  // A file that cannot be opened gives an empty string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names and bytes of a zip archive's entries.
std::vector<std::pair<std::string, std::string>> ZipEntries(const std::string& path)
{
  std::vector<std::pair<std::string, std::string>> entries;
  wxFFileInputStream file(wxString::FromUTF8(path), "rb");
  // An archive that cannot be opened gives an empty list, which the callers notice by comparing
  // counts or names.
  if (!file.IsOk()) {
    return entries;
  }
  wxZipInputStream zip(file);
  // GetNextEntry hands over the entry, so each reset frees the one before. A null entry marks the
  // end of the archive.
  std::unique_ptr<wxZipEntry> entry;
  for (entry.reset(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry())) {
    std::string bytes;
    char chunk[4096];
    while (zip.CanRead()) {
      // Read may return less than a full chunk, so only LastRead bytes are appended. An entry of
      // 10000 bytes could arrive as 4096, 4096 and 1808; zero bytes end the entry.
      zip.Read(chunk, sizeof(chunk));
      if (zip.LastRead() == 0) {
        break;
      }
      bytes.append(chunk, zip.LastRead());
    }
    entries.emplace_back(entry->GetName().utf8_string(), bytes);
  }
  return entries;
}

// A storage document in a private folder that is also HOME (the storages'
// temporary folders live in it), with one vector node under its root.
class DataVectorTest : public ::testing::Test
{
protected:
  // The order matters: the private folder has to exist before the environment points to it, and
  // both have to be ready before Open makes a storage, which takes its temporary folder from
  // there.
  void SetUp() override
  {
    RegisterClasses();
    // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
    char pattern[] = "/tmp/ruvoDataVectorTest.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    m_Folder = pattern;
    m_Home.reset(new ScopedEnv("HOME", m_Folder.c_str()));
    m_DataHome.reset(new ScopedEnv("XDG_DATA_HOME", (m_Folder + "/.local/share").c_str()));
    std::filesystem::create_directory(Doc());
    Open(false);
  }
  void TearDown() override
  {
    // The storage goes first, while its temporary folder and the environment are still in place;
    // the folder itself is removed last. The error code keeps a failed removal from throwing.
    Close();
    m_DataHome.reset();
    m_Home.reset();
    std::error_code error;
    std::filesystem::remove_all(m_Folder, error);
  }

  std::string Doc() const { return m_Folder + "/doc"; }
  std::string File(const std::string& name) const { return Doc() + "/" + name; }
  std::string KDX() const { return File("scene.kdx"); }

  // A new storage on the document; `read` restores it.
  int Open(bool read)
  {
    // Deletes the previous storage with its tree, so no data held in memory can stand in for what
    // is on disk.
    Close();
    m_Storage = ruvoVMEStorage::New();
    m_Storage->SetURL(KDX().c_str());
    int result = 0;
    if (read) {
      m_Storage->SetParserURL(KDX().c_str());
      result = m_Storage->Restore();
      // The node is null when the restored root has no child or the first child is of another
      // type, so tests assert it before use.
      m_Node = m_Storage->GetRoot()->GetNumberOfChildren() > 0
                 ? ruvoTestVectorNode::SafeDownCast(m_Storage->GetRoot()->GetChild(0))
                 : nullptr;
    } else {
      m_Node = ruvoTestVectorNode::New();
      m_Node->SetName("vector node");
      // The tree holds the node from here on; m_Node is only a shortcut into it.
      m_Storage->GetRoot()->AddChild(m_Node);
    }
    return result;
  }
  void Close()
  {
    if (m_Storage != nullptr) {
      // The node goes with the storage's tree, so its pointer is cleared together with the
      // storage's.
      m_Storage->Delete();
      m_Storage = nullptr;
      m_Node = nullptr;
    }
  }
  int Store() { return m_Storage->Store(); }

  // An id of -1 leaves the numbering to the store; a test that needs a known file name passes its
  // own id. The item is handed to the vector and the returned pointer is borrowed.
  ruvoVMEItemVTK* AddSurface(double t, int points, int id = -1)
  {
    ruvoVMEItemVTK* item = ruvoVMEItemVTK::New();
    item->SetTimeStamp(t);
    item->SetId(id);
    item->SetData(MakeSurface(points));
    m_Node->GetVector()->AppendItem(item);
    return item;
  }
  // Asking for the data also shows that a restored item can be loaded. -1 stands for no item,
  // another item type or no data, so it cannot be confused with a surface of zero points.
  int Points(int index)
  {
    auto* item = ruvoVMEItemVTK::SafeDownCast(m_Node->GetVector()->GetItemByIndex(index));
    if (item == nullptr || item->GetData() == nullptr) {
      return -1;
    }
    return static_cast<int>(item->GetData()->GetNumberOfPoints());
  }
  std::set<std::string> DocFiles() const
  {
    // A set makes the comparison independent of the order in which the folder is read. Subfolders
    // are listed by name but not entered.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Doc())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  // The text of the vector's element in the written document.
  std::string VectorElement() const
  {
    // Takes the text from the opening tag up to the closing tag, which is left out. The item
    // elements inside are included. If either tag is missing the result is empty, so the searches
    // in it fail.
    const std::string text = ReadFile(KDX());
    const std::size_t start = text.find("<DataVector");
    const std::size_t end = text.find("</DataVector>");
    return start == std::string::npos || end == std::string::npos ? std::string()
                                                                  : text.substr(start, end - start);
  }

  std::string m_Folder;
  std::unique_ptr<ScopedEnv> m_Home;
  std::unique_ptr<ScopedEnv> m_DataHome;
  // Owned here and deleted by Close.
  ruvoVMEStorage* m_Storage = nullptr;
  ruvoTestVectorNode* m_Node = nullptr;
};
} // namespace

TEST_F(DataVectorTest, OneItemIsWrittenAsItsOwnFileNamedAfterDocumentAndId)
{
  // The fixed id makes the file name predictable: base name of the document, id, extension, thus
  // scene.12.vtk.
  AddSurface(0, 5, 12);
  ASSERT_EQ(0, Store());
  EXPECT_EQ((std::set<std::string>{ "scene.kdx", "scene.12.vtk" }), DocFiles());
  const std::string element = VectorElement();
  EXPECT_NE(std::string::npos, element.find("NumberOfItems=\"1\"")) << element;
  EXPECT_NE(std::string::npos, element.find("SingleFileMode=\"false\"")) << element;
  EXPECT_EQ(std::string::npos, element.find("ArchiveFileName")) << element;
  // Searching backwards from position 0 can only match at the start, so this tests that the file
  // begins with the header.
  EXPECT_EQ(0u, ReadFile(File("scene.12.vtk")).rfind("# vtk DataFile Version", 0));
  EXPECT_EQ(12, m_Node->GetVector()->GetItemByIndex(0)->GetId());

  ASSERT_EQ(0, Open(true));
  ASSERT_NE(nullptr, m_Node);
  EXPECT_FALSE(m_Node->GetVector()->GetSingleFileMode());
  EXPECT_EQ(5, Points(0));
}

TEST_F(DataVectorTest, SeveralItemsGoIntoOneZipArchiveThatUnzipAccepts)
{
  AddSurface(0, 3);
  AddSurface(1, 4);
  AddSurface(2, 5);
  ASSERT_EQ(0, Store());
  ruvoDataVector* vector = m_Node->GetVector();
  // The vector is numbered first, then the items in time order.
  const int v = vector->GetVectorID();
  // The archive takes the vector's id and the items' extension with a z before it. For a vector
  // numbered 0 this is scene.0.zvtk.
  const std::string archive = "scene." + std::to_string(v) + ".zvtk";
  EXPECT_EQ(archive, vector->GetArchiveFileName());
  // The set is exact: no separate item file may be left beside the archive.
  EXPECT_EQ((std::set<std::string>{ "scene.kdx", archive }), DocFiles());

  std::vector<std::string> names;
  for (const auto& entry : ZipEntries(File(archive))) {
    names.push_back(entry.first);
    EXPECT_EQ(0u, entry.second.rfind("# vtk DataFile Version", 0)) << entry.first;
  }
  std::vector<std::string> expected;
  // Entries must follow the order of the items. Their ids are above the vector's because the
  // vector was numbered first.
  for (int i = 0; i < 3; ++i) {
    expected.push_back("scene." + std::to_string(vector->GetItemByIndex(i)->GetId()) + ".vtk");
    EXPECT_GT(vector->GetItemByIndex(i)->GetId(), v);
  }
  EXPECT_EQ(expected, names);
  const std::string element = VectorElement();
  EXPECT_NE(std::string::npos, element.find("SingleFileMode=\"true\"")) << element;
  EXPECT_NE(std::string::npos, element.find("ArchiveFileName=\"" + archive + "\"")) << element;

  // An independent reader checks the archive where it is installed; elsewhere this step is
  // skipped.
  if (access("/usr/bin/unzip", X_OK) == 0) {
    const std::string command = "/usr/bin/unzip -tq '" + File(archive) + "' > /dev/null";
    EXPECT_EQ(0, std::system(command.c_str()));
  }

  ASSERT_EQ(0, Open(true));
  ASSERT_NE(nullptr, m_Node);
  // The earlier pointer belonged to the tree that Open has just deleted.
  vector = m_Node->GetVector();
  ASSERT_EQ(3, vector->GetNumberOfItems());
  EXPECT_EQ(ruvoVMEItem::MEMORY_MODE, vector->GetItemByIndex(1)->GetIOMode());
  EXPECT_EQ(archive, vector->GetItemByIndex(1)->GetArchiveFileName());
  EXPECT_EQ(3, Points(0));
  EXPECT_EQ(5, Points(2));
}

TEST_F(DataVectorTest, StoringAgainUnchangedWritesNoDataFiles)
{
  AddSurface(0, 3);
  AddSurface(1, 4);
  ASSERT_EQ(0, Store());
  const std::string archive = m_Node->GetVector()->GetArchiveFileName();
  const std::string element = VectorElement();
  // Any write of the archive would replace this marker.
  std::ofstream(File(archive), std::ios::trunc) << "marker";
  // The marker is not a valid archive, so this store would also fail if it tried to load items
  // from it.
  ASSERT_EQ(0, Store());
  EXPECT_EQ("marker", ReadFile(File(archive)));
  EXPECT_EQ(element, VectorElement());

  // The same after a restore: nothing changed, nothing written.
  std::ofstream(File(archive), std::ios::trunc) << "second marker";
  // Opening works although the archive is now plain text, which shows that item data is not read
  // until it is needed.
  ASSERT_EQ(0, Open(true));
  ASSERT_EQ(0, Store());
  EXPECT_EQ("second marker", ReadFile(File(archive)));
}

TEST_F(DataVectorTest, ChangedRestoredVectorRewritesTheArchiveKeepingEveryItem)
{
  AddSurface(0, 3);
  AddSurface(1, 4);
  AddSurface(2, 5);
  ASSERT_EQ(0, Store());
  const std::string archive = m_Node->GetVector()->GetArchiveFileName();
  // Taken before the document is opened again, while the vector is still there.
  const int firstId = m_Node->GetVector()->GetItemByIndex(0)->GetId();
  // A user's file with the name of an entry is never touched by the extraction.
  const std::string userFile = "scene." + std::to_string(firstId) + ".vtk";
  std::ofstream(File(userFile)) << "user data";

  ASSERT_EQ(0, Open(true));
  auto* item = ruvoVMEItemVTK::SafeDownCast(m_Node->GetVector()->GetItemByIndex(1));
  ASSERT_NE(nullptr, item);
  // Only the middle item gets new data, from 4 to 9 points. The store must then fetch the other
  // two from the old archive before it replaces it.
  item->SetData(MakeSurface(9));
  ASSERT_TRUE(m_Node->GetVector()->GetContentModified());
  ASSERT_EQ(0, Store());
  // Neither extracted entries nor temporary files may remain in the document's folder.
  EXPECT_EQ((std::set<std::string>{ "scene.kdx", archive, userFile }), DocFiles());
  EXPECT_EQ("user data", ReadFile(File(userFile)));
  EXPECT_EQ(3u, ZipEntries(File(archive)).size());

  ASSERT_EQ(0, Open(true));
  EXPECT_EQ(3, Points(0));
  EXPECT_EQ(9, Points(1));
  EXPECT_EQ(5, Points(2));
}

TEST_F(DataVectorTest, EncryptedItemsRoundTripInBothLayouts)
{
  struct Case
  {
    int items;
    const char* extension;
  };
  // One item gives the single-file layout, two give the archive layout.
  const Case cases[] = { { 1, ".vtk" }, { 2, ".zvtk" } };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    Open(false);
    for (int i = 0; i < c.items; ++i) {
      AddSurface(i, 3 + i);
    }
    // Set before storing, since it decides how the data files are written.
    m_Node->GetVector()->SetCrypting(true);
    ASSERT_EQ(0, Store());
    for (const std::string& name : DocFiles()) {
      if (name != "scene.kdx") {
        EXPECT_EQ(std::string::npos, ReadFile(File(name)).find("vtk DataFile")) << name;
        EXPECT_NE(std::string::npos, name.find(c.extension)) << name;
      }
    }
    // Restored, changed, stored again: the unchanged item comes back from
    // the encrypted file or archive entry.
    ASSERT_EQ(0, Open(true));
    // The last item is changed. With two items the first stays untouched and has to be decrypted
    // from the archive; with one item the changed item is the only one.
    auto* last = ruvoVMEItemVTK::SafeDownCast(m_Node->GetVector()->GetItemByIndex(c.items - 1));
    ASSERT_NE(nullptr, last);
    last->SetData(MakeSurface(11));
    m_Node->GetVector()->SetCrypting(true);
    ASSERT_EQ(0, Store());
    ASSERT_EQ(0, Open(true));
    // With one item, index 0 is the changed surface of 11 points; with two, it is the untouched
    // first one with 3.
    EXPECT_EQ(c.items == 1 ? 11 : 3, Points(0));
    EXPECT_EQ(11, Points(c.items - 1));
    std::error_code error;
    // Empties the folder, so the next case finds only its own files when it checks every name.
    for (const std::string& name : DocFiles()) {
      std::filesystem::remove(File(name), error);
    }
  }
}

TEST_F(DataVectorTest, AnItemThatCannotBeLoadedFailsTheStoreAndKeepsTheOldArchive)
{
  AddSurface(0, 3);
  AddSurface(1, 4);
  ASSERT_EQ(0, Store());
  const std::string archive = m_Node->GetVector()->GetArchiveFileName();
  const std::string document = ReadFile(KDX());

  // The archive loses the entry of the first item.
  ASSERT_EQ(0, Open(true));
  // For an item in an archive the URL is the name of its entry, which is used below to leave that
  // entry out.
  const std::string lost = m_Node->GetVector()->GetItemByIndex(0)->GetURL();
  {
    // The damaged archive is built under another name because opening the original for writing
    // would empty it before its entries are read.
    wxFFileOutputStream file(wxString::FromUTF8(File("damaged.zip")), "wb");
    wxZipOutputStream zip(file);
    for (const auto& entry : ZipEntries(File(archive))) {
      if (entry.first != lost) {
        zip.PutNextEntry(wxString::FromUTF8(entry.first));
        zip.Write(entry.second.data(), entry.second.size());
      }
    }
    // Closing writes the zip directory at the end. The archive must be complete and its file
    // closed before it is renamed.
    zip.Close();
    file.Close();
  }
  std::filesystem::rename(File("damaged.zip"), File(archive));
  const std::string damaged = ReadFile(File(archive));

  // Changing the second item forces a rewrite of the archive, and that needs the first item, whose
  // entry is gone.
  ruvoVMEItemVTK::SafeDownCast(m_Node->GetVector()->GetItemByIndex(1))->SetData(MakeSurface(8));
  ruvoTestLog log;
  EXPECT_NE(0, Store());
  EXPECT_TRUE(log.Contains("Cannot load the data of item")) << log.Text();
  // Archive and document are both left byte for byte as they were, so they still belong together
  // after the failed store.
  EXPECT_EQ(damaged, ReadFile(File(archive)));
  EXPECT_EQ(document, ReadFile(KDX()));
  EXPECT_EQ((std::set<std::string>{ "scene.kdx", archive }), DocFiles());
}

TEST_F(DataVectorTest, AFailedMoveOfTheArchiveFailsTheStore)
{
  AddSurface(0, 3);
  AddSurface(1, 4);
  // The vector will be numbered 0 in this new tree: its archive name is
  // taken by a folder.
  std::filesystem::create_directory(File("scene.0.zvtk"));
  // The inner folder keeps the outer one from being empty, so it cannot simply be removed to make
  // room for the archive.
  std::filesystem::create_directory(File("scene.0.zvtk/keep"));
  ruvoTestLog log;
  EXPECT_NE(0, Store());
  EXPECT_TRUE(log.Contains("Cannot move the archive into place")) << log.Text();
  EXPECT_TRUE(std::filesystem::is_directory(File("scene.0.zvtk/keep")));
  // The document is not written when the data could not be put in place, so it cannot refer to a
  // missing archive.
  EXPECT_FALSE(std::filesystem::exists(KDX()));
  // The vector still counts as modified, so a later store tries to write it again.
  EXPECT_TRUE(m_Node->GetVector()->GetContentModified());
}

TEST_F(DataVectorTest, DamagedVectorElementsAreRefused)
{
  AddSurface(0, 3);
  AddSurface(1, 4);
  ASSERT_EQ(0, Store());
  const std::string document = ReadFile(KDX());
  const std::string element = VectorElement();

  struct Case
  {
    const char* what;
    std::string from;
    std::string to;
    const char* message;
  };
  const std::string archive = m_Node->GetVector()->GetArchiveFileName();
  // Each case makes one text replacement in a valid document. A null message means that only the
  // failure is checked.
  const Case cases[] = {
    { "no VectorID", "VectorID=", "Vector=", nullptr },
    { "archive outside the folder",
      "ArchiveFileName=\"" + archive,
      "ArchiveFileName=\"../" + archive,
      "Refusing the archive name" },
    { "absolute archive",
      "ArchiveFileName=\"" + archive,
      "ArchiveFileName=\"/tmp/" + archive,
      "Refusing the archive name" },
    { "more items announced",
      "NumberOfItems=\"2\"",
      "NumberOfItems=\"3\"",
      "fewer items than NumberOfItems" },
    { "not an item",
      "Type=\"ruvoVMEItemVTK\"",
      "Type=\"ruvoTagArray\"",
      "Cannot restore VME-Item: Wrong object type or I/O problems" },
  };
  for (const Case& c : cases) {
    std::string changed = element;
    const std::size_t at = changed.find(c.from);
    // Without a match the document would stay intact and the case would test nothing.
    ASSERT_NE(std::string::npos, at) << c.what;
    // Only the first match is replaced, so in the wrong-type case the second item remains valid.
    changed.replace(at, c.from.size(), c.to);
    std::string text = document;
    text.replace(text.find(element), element.size(), changed);
    std::ofstream(KDX(), std::ios::trunc | std::ios::binary) << text;

    ruvoTestLog log;
    EXPECT_NE(0, Open(true)) << c.what;
    if (c.message != nullptr) {
      EXPECT_TRUE(log.Contains(c.message)) << c.what << log.Text();
    }
  }
}

TEST_F(DataVectorTest, ItemNoticesStayInTheVectorAndRequestsGoToTheListener)
{
  // Records the ids of the events that get past the vector.
  struct Listener : ruvoObserver
  {
    void OnEvent(ruvoEventBase* event) override { Ids.push_back(event->GetId()); }
    std::vector<int> Ids;
  } listener;
  ruvoDataVector* vector = ruvoDataVector::New();
  vector->SetListener(&listener);
  ruvoVMEItemScalarMatrix* item = ruvoVMEItemScalarMatrix::New();
  // The test takes a reference of its own before the vector receives the item. This keeps the item
  // alive after the vector is deleted, and the UnRegister at the end gives it back.
  item->Register(nullptr);
  vector->AppendItem(item);
  EXPECT_EQ(vector, item->GetListener());

  // A data notice from an item sets the modified flag and stops there: the listener's list is
  // still empty afterwards.
  ruvoEventBase modified(item, ruvoVMEItem::VME_ITEM_DATA_MODIFIED);
  vector->OnEvent(&modified);
  EXPECT_TRUE(vector->GetContentModified());
  EXPECT_TRUE(listener.Ids.empty());
  // A request the vector does not answer itself is passed on unchanged, and is the only id
  // recorded.
  ruvoEventBase other(item, NODE_GET_STORAGE);
  vector->OnEvent(&other);
  EXPECT_EQ(std::vector<int>{ NODE_GET_STORAGE }, listener.Ids);

  vector->Delete();
  // The item outlives the vector and no longer reaches it.
  EXPECT_EQ(nullptr, item->GetListener());
  item->UnRegister(nullptr);
}

TEST_F(DataVectorTest, ScalarMatrixItemsGoIntoAnArchiveNamedAfterTheirExtension)
{
  for (int i = 0; i < 2; ++i) {
    ruvoVMEItemScalarMatrix* item = ruvoVMEItemScalarMatrix::New();
    item->SetTimeStamp(i);
    // Two rows and three columns filled with one value, 1.5 for the first item and 2.5 for the
    // second, so the entries differ.
    vnl_matrix<double> m(2, 3, 1.5 + i);
    item->SetData(m);
    m_Node->GetVector()->AppendItem(item);
  }
  ASSERT_EQ(0, Store());
  const std::string archive = m_Node->GetVector()->GetArchiveFileName();
  // The last five characters are compared: a dot, the z and the three letters of the items'
  // extension.
  EXPECT_EQ(".zsca", archive.substr(archive.size() - 5));
  const auto entries = ZipEntries(File(archive));
  ASSERT_EQ(2u, entries.size());
  // The first entry is the first item as text: one line per row, with a space after each value,
  // including the last.
  EXPECT_EQ("1.5 1.5 1.5 \n1.5 1.5 1.5 \n", entries[0].second);
}

TEST_F(DataVectorTest, NamesComeFromTheDocumentFileNameOnly)
{
  struct Case
  {
    std::string url;
    std::string file;
  };
  std::filesystem::create_directory(File("my.folder"));
  // Only the last extension of the file name may be cut. A dot in the folder must not count:
  // cutting my.folder/scene at its last dot would leave "my". In two.dots.kdx just the final part
  // goes, which gives two.dots.12.vtk.
  const Case cases[] = {
    { File("plain"), "plain.12.vtk" },
    { File("my.folder/scene"), "my.folder/scene.12.vtk" },
    { File("two.dots.kdx"), "two.dots.12.vtk" },
  };
  for (const Case& c : cases) {
    Open(false);
    // Replaces the address that Open has set, before anything is stored.
    m_Storage->SetURL(c.url.c_str());
    AddSurface(0, 3, 12);
    ASSERT_EQ(0, Store()) << c.url;
    EXPECT_TRUE(std::filesystem::is_regular_file(File(c.file))) << c.url;
  }
}
