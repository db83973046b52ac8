// Round trips of generic data objects with several time stamps through a
// storage document: items as single files and as one archive.
#include "ruvoVMEGeneric.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "ruvoDataVector.h"
#include "ruvoMatrix.h"
#include "ruvoMatrixVector.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTestLog.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"

#include <gtest/gtest.h>

#include <vtkDataSet.h>
#include <vtkPointSet.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Registers what a document of these tests names by class.
void RegisterGenericClasses()
{
  ruvoTestRegisterStorageClasses();
}

vtkSmartPointer<vtkPolyData> Line(int points, double scale)
{
  vtkNew<vtkPoints> p;
  for (int i = 0; i < points; ++i) {
    p->InsertNextPoint(scale * i, scale * i * i, -scale);
  }
  auto data = vtkSmartPointer<vtkPolyData>::New();
  data->SetPoints(p);
  return data;
}

ruvoMatrix PoseAt(double t, double x)
{
  ruvoMatrix m;
  m.GetElements()[3] = x;
  // A factor in the rotation and scale part, so that a round trip keeping just the translation
  // would be noticed.
  m.GetElements()[0] = 0.5;
  m.Modified();
  m.SetTimeStamp(t);
  return m;
}

// Output of a shell command, and whether it succeeded.
bool Run(const std::string& command, std::string* output = nullptr)
{
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return false;
  }
  std::array<char, 4096> buffer;
  std::string text;
  std::size_t n = 0;
  // The output is read to its end before the pipe is closed, so a command with much output is
  // neither blocked nor cut short. The text is handed over even when the command fails, as the
  // message for the test report.
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    text.append(buffer.data(), n);
  }
  const int status = ::pclose(pipe);
  if (output != nullptr) {
    *output = text;
  }
  return status == 0;
}

// Single quotes keep spaces and dollar signs from the shell. The path itself must not contain a
// single quote.
std::string Quote(const std::string& path)
{
  return "'" + path + "'";
}

// The upper-case md5sum of a file.
std::string Md5Upper(const std::string& path)
{
  std::string out;
  // The tool prints the 32 hexadecimal digits first and the file name after them, so shorter
  // output counts as failure. The text returned then can never equal a digest.
  if (!Run("md5sum " + Quote(path), &out) || out.size() < 32) {
    return "<md5sum failed>";
  }
  std::string digest = out.substr(0, 32);
  // The parameter is unsigned char because toupper is undefined for negative values other than
  // EOF.
  std::transform(digest.begin(), digest.end(), digest.begin(), [](unsigned char c) {
    return static_cast<char>(std::toupper(c));
  });
  return digest;
}

bool HaveUnzip()
{
  return ::access("/usr/bin/unzip", X_OK) == 0;
}

// Tests the archive with unzip (Python's zipfile where unzip is missing).
bool ArchiveTestsClean(const std::string& archive, std::string* report)
{
  if (HaveUnzip()) {
    // Error output is joined to the normal output, so the report holds the reason when the test of
    // an entry fails.
    return Run("unzip -t " + Quote(archive) + " 2>&1", report);
  }
  return Run("/usr/bin/python3 -m zipfile -t " + Quote(archive) + " 2>&1", report);
}

bool ExtractArchive(const std::string& archive, const std::string& folder)
{
  if (HaveUnzip()) {
    // The -o option overwrites without asking; a question from unzip would leave the test waiting
    // for input.
    return Run("unzip -qq -o " + Quote(archive) + " -d " + Quote(folder) + " 2>&1");
  }
  return Run("/usr/bin/python3 -m zipfile -e " + Quote(archive) + " " + Quote(folder) + " 2>&1");
}

std::vector<std::string> FilesEndingWith(const std::string& folder, const std::string& suffix)
{
  std::vector<std::string> found;
  for (const std::string& name : ruvoTestListFolder(folder)) {
    // The length is checked first because the subtraction would wrap around for a name shorter
    // than the suffix. The dot in the suffix matters: ".vtk" does not match "scene.1.zvtk", so
    // files and archives are told apart.
    if (name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      found.push_back(name);
    }
  }
  // Sorted so that results do not depend on the order in which the folder is listed.
  std::sort(found.begin(), found.end());
  return found;
}

// The text for a missing tag differs from the one Md5Upper() returns on failure, so two failures
// cannot compare as equal checksums.
std::string ChecksumTag(ruvoVMEItem* item)
{
  const ruvoTagItem* tag = item->GetTagArray()->GetTag("MD5Checksum");
  return tag != nullptr && tag->GetValue(0) != nullptr ? tag->GetValue(0) : "<no tag>";
}

// Holds the storage being written and, after Load(), a second one read from the same document.
// Nodes handed out by the helpers belong to the trees of these storages and must not be deleted by
// the tests.
class VMEGenericStorage : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterGenericClasses();
    m_Path = m_Folder.File("scene.kdx");
    m_Storage = ruvoVMEStorage::New();
  }
  void TearDown() override
  {
    // Stays null in a test that never loads; the other storage is made for each test in SetUp.
    if (m_Loaded != nullptr) {
      m_Loaded->Delete();
    }
    m_Storage->Delete();
  }

  // A node under the root with items (point counts) at the given times and
  // poses at 0 and at the last time.
  ruvoVMEGeneric* AddNode(const std::vector<std::pair<double, int>>& items)
  {
    ruvoVMEGeneric* node = ruvoVMEGeneric::New();
    node->SetName("moving");
    EXPECT_EQ(0, m_Storage->GetRoot()->AddChild(node));
    for (const auto& item : items) {
      // The scale depends on the time, so each item has its own bounds: time 1.5 gives scale 2,
      // time 4 gives 4.5. An item restored at the wrong time is then noticed even if its number of
      // points were right.
      EXPECT_EQ(0, node->SetData(Line(item.second, 0.5 + item.first), item.first, 0));
    }
    node->SetMatrix(PoseAt(0, 1.25));
    // The list must not be empty, since its last time is used here. With a single item at time 0,
    // both poses fall on the same time.
    node->SetMatrix(PoseAt(items.back().first, -3));
    return node;
  }

  int Save()
  {
    m_Storage->SetURL(m_Path.c_str());
    return m_Storage->Store();
  }

  // Reads the document into a new storage; its first node.
  ruvoVMEGeneric* Load()
  {
    // Loading again deletes the storage of the previous load, and nodes obtained from it become
    // invalid.
    if (m_Loaded != nullptr) {
      m_Loaded->Delete();
    }
    m_Loaded = ruvoVMEStorage::New();
    m_Loaded->SetURL(m_Path.c_str());
    EXPECT_EQ(0, m_Loaded->Restore());
    if (m_Loaded->GetRoot()->GetNumberOfChildren() != 1) {
      // Fatal assertions cannot be used in a function that returns a value, so the failure is
      // recorded by hand and null is returned. Callers have to check the pointer.
      ADD_FAILURE() << "restored children: " << m_Loaded->GetRoot()->GetNumberOfChildren();
      return nullptr;
    }
    return ruvoVMEGeneric::SafeDownCast(m_Loaded->GetRoot()->GetChild(0));
  }

  // The node's data and pose at each time match what AddNode gave it.
  void ExpectSameHistory(ruvoVMEGeneric* original, ruvoVMEGeneric* loaded)
  {
    // Returns from this helper only; a test that goes on using the loaded node needs a check of
    // its own.
    ASSERT_NE(nullptr, loaded);
    std::vector<double> times;
    std::vector<double> loadedTimes;
    original->GetDataTimeStamps(times);
    loaded->GetDataTimeStamps(loadedTimes);
    EXPECT_EQ(times, loadedTimes);
    // From here on the list holds the times of poses and items together, so the loop also visits
    // times that only a pose has. Both nodes are left at the last of these times.
    original->GetLocalTimeStamps(times);
    loaded->GetLocalTimeStamps(loadedTimes);
    EXPECT_EQ(times, loadedTimes);
    for (double t : times) {
      original->SetTimeStamp(t);
      loaded->SetTimeStamp(t);
      vtkDataSet* expected = original->GetOutput()->GetVTKData();
      vtkDataSet* got = loaded->GetOutput()->GetVTKData();
      ASSERT_NE(nullptr, expected) << "t = " << t;
      ASSERT_NE(nullptr, got) << "t = " << t;
      original->GetOutput()->Update();
      loaded->GetOutput()->Update();
      // The data sets are fetched again after Update(), so that the comparison does not rest on
      // pointers taken before it.
      expected = original->GetOutput()->GetVTKData();
      got = loaded->GetOutput()->GetVTKData();
      EXPECT_EQ(expected->GetNumberOfPoints(), got->GetNumberOfPoints()) << "t = " << t;
      double a[6];
      double b[6];
      expected->GetBounds(a);
      got->GetBounds(b);
      for (int i = 0; i < 6; ++i) {
        // Bounds are compared exactly, without a tolerance: the stored form has to give back the
        // same coordinates.
        EXPECT_EQ(a[i], b[i]) << "t = " << t << " bound " << i;
      }
      EXPECT_TRUE(original->GetOutput()->GetMatrix()->Equals(loaded->GetOutput()->GetMatrix()))
        << "t = " << t;
    }
  }

  ruvoTestFolder m_Folder;
  std::string m_Path;
  ruvoVMEStorage* m_Storage = nullptr;
  ruvoVMEStorage* m_Loaded = nullptr;
};

} // namespace

TEST_F(VMEGenericStorage, SeveralTimeStampsGoIntoOneArchive)
{
  ruvoVMEGeneric* node = AddNode({ { 0, 3 }, { 1.5, 5 }, { 4, 7 } });
  ASSERT_EQ(0, Save());

  const std::vector<std::string> archives = FilesEndingWith(m_Folder.Path(), ".zvtk");
  ASSERT_EQ(1u, archives.size()) << "folder has no single archive";
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the name begins with "scene.".
  EXPECT_EQ(0u, archives[0].rfind("scene.", 0)) << archives[0];
  EXPECT_TRUE(FilesEndingWith(m_Folder.Path(), ".vtk").empty());
  const std::string archive = m_Folder.File(archives[0]);
  std::string report;
  EXPECT_TRUE(ArchiveTestsClean(archive, &report)) << report;

  // Each entry is named after its item and carries the item's checksum.
  const std::string unpacked = m_Folder.File("unpacked");
  ASSERT_TRUE(ExtractArchive(archive, unpacked));
  ruvoDataVector* items = node->GetDataVector();
  ASSERT_EQ(3, items->GetNumberOfItems());
  for (int i = 0; i < 3; ++i) {
    ruvoVMEItem* item = items->GetItemByIndex(i);
    // The entry name comes from the document name and the item's id, for example "scene.1.vtk" for
    // id 1. The item keeps the entry in its URL and the archive in a separate name.
    EXPECT_EQ("scene." + std::to_string(item->GetId()) + ".vtk", std::string(item->GetURL()));
    EXPECT_STREQ(archives[0].c_str(), item->GetArchiveFileName());
    const std::string entry = unpacked + "/" + item->GetURL();
    EXPECT_EQ(0u, ruvoTestReadFile(entry).rfind("# vtk DataFile Version", 0)) << entry;
    // The checksum belongs to the unpacked entry, not to the archive around it.
    EXPECT_EQ(Md5Upper(entry), ChecksumTag(item)) << entry;
  }

  ruvoVMEGeneric* loaded = Load();
  ExpectSameHistory(node, loaded);
  // The helper above returns void, so its own null check does not stop this test before the
  // pointer is used below.
  ASSERT_NE(nullptr, loaded);
  // The restored tags are the ones written.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ChecksumTag(items->GetItemByIndex(i)),
              ChecksumTag(loaded->GetDataVector()->GetItemByIndex(i)));
  }
}

TEST_F(VMEGenericStorage, SingleFilesKeepTheirLayoutWhenTimeStampsAreAdded)
{
  // One item is written as a file of its own; the layout then stays for
  // the items added before the next store under the same name.
  ruvoVMEGeneric* node = AddNode({ { 0, 4 } });
  // This first store settles the layout: one item gives one .vtk file and no archive.
  ASSERT_EQ(0, Save());
  std::vector<std::string> files = FilesEndingWith(m_Folder.Path(), ".vtk");
  ASSERT_EQ(1u, files.size());
  ruvoVMEItem* first = node->GetDataVector()->GetItemByIndex(0);
  EXPECT_EQ(files[0], std::string(first->GetURL()));
  EXPECT_EQ(Md5Upper(m_Folder.File(files[0])), ChecksumTag(first));

  node->SetData(Line(6, 2), 2, ruvoVMEGeneric::VME_COPY_DATA);
  node->SetData(Line(8, 3), 5, ruvoVMEGeneric::VME_COPY_DATA);
  node->SetMatrix(PoseAt(5, 7));
  // Now there are three items, which would go into one archive in a fresh document, as the test
  // above shows. Under the unchanged name they must become three single files instead.
  ASSERT_EQ(0, Save());
  files = FilesEndingWith(m_Folder.Path(), ".vtk");
  ASSERT_EQ(3u, files.size());
  EXPECT_TRUE(FilesEndingWith(m_Folder.Path(), ".zvtk").empty());
  ruvoDataVector* items = node->GetDataVector();
  for (int i = 0; i < 3; ++i) {
    ruvoVMEItem* item = items->GetItemByIndex(i);
    const std::string file = m_Folder.File(item->GetURL());
    EXPECT_NE(files.end(), std::find(files.begin(), files.end(), std::string(item->GetURL())));
    // Checked for each item after the second store, so the tag of the first one must still fit its
    // file as well.
    EXPECT_EQ(Md5Upper(file), ChecksumTag(item)) << file;
  }

  ExpectSameHistory(node, Load());
}

TEST_F(VMEGenericStorage, ANodeMovedFromAnotherDocumentIsWrittenAnew)
{
  AddNode({ { 0, 3 }, { 1, 4 } });
  ASSERT_EQ(0, Save());
  ruvoVMEGeneric* loaded = Load();
  ASSERT_NE(nullptr, loaded);

  // Into a second document in another folder.
  const std::string otherFolder = m_Folder.File("other");
  ASSERT_TRUE(std::filesystem::create_directory(otherFolder));
  ruvoVMEStorage* target = ruvoVMEStorage::New();
  // Holds the node while it passes from one tree to the other. The reference can be given up once
  // the target's root holds the node.
  loaded->Register(nullptr);
  ASSERT_EQ(0, loaded->ReparentTo(target->GetRoot()));
  loaded->UnRegister(nullptr);
  target->SetURL((otherFolder + "/moved.kdx").c_str());
  EXPECT_EQ(0, target->Store());
  // The archive has to be in the new folder: the moved items may not go on pointing at the files
  // of the first document.
  const std::vector<std::string> archives = FilesEndingWith(otherFolder, ".zvtk");
  ASSERT_EQ(1u, archives.size());
  std::string report;
  EXPECT_TRUE(ArchiveTestsClean(otherFolder + "/" + archives[0], &report)) << report;

  // A separate storage is used because Load() reads the fixture's own path. It is compared with
  // the moved node in the target, not with the node first created.
  ruvoVMEStorage* again = ruvoVMEStorage::New();
  again->SetURL((otherFolder + "/moved.kdx").c_str());
  EXPECT_EQ(0, again->Restore());
  ASSERT_EQ(1, again->GetRoot()->GetNumberOfChildren());
  ruvoVMEGeneric* copy = ruvoVMEGeneric::SafeDownCast(again->GetRoot()->GetChild(0));
  ASSERT_NE(nullptr, copy);
  ExpectSameHistory(ruvoVMEGeneric::SafeDownCast(target->GetRoot()->GetChild(0)), copy);
  again->Delete();
  target->Delete();
}

TEST_F(VMEGenericStorage, DocumentWithoutVectorsRestoresAnEmptyHistory)
{
  ruvoVMEGeneric* node = ruvoVMEGeneric::New();
  node->SetName("bare");
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(node));
  // Switched off before the store, so the item added next exists in memory but leaves neither a
  // DataVector element nor a file. The matrix vector is written all the same, though it is empty.
  node->SetStoreDataVector(false);
  node->SetData(Line(2, 1), 0, ruvoVMEGeneric::VME_COPY_DATA);
  ASSERT_EQ(0, Save());
  const std::string text = ruvoTestReadFile(m_Path);
  EXPECT_EQ(std::string::npos, text.find("<DataVector")) << text;
  EXPECT_NE(std::string::npos, text.find("<MatrixVector")) << text;
  EXPECT_TRUE(FilesEndingWith(m_Folder.Path(), ".vtk").empty());

  ruvoVMEGeneric* loaded = Load();
  ASSERT_NE(nullptr, loaded);
  EXPECT_EQ(0, loaded->GetDataVector()->GetNumberOfItems());
  // No pose was ever set on this node, so the element written for the matrix vector restores to
  // zero entries.
  EXPECT_EQ(0, loaded->GetMatrixVector()->GetNumberOfItems());
}

namespace {

// Data moved in place after its bounds were taken is written with the
// bounds it has now, as the restored item reports them before loading.
TEST_F(VMEGenericStorage, DataChangedInPlaceIsStoredWithItsNewBounds)
{
  ruvoVMEGeneric* node = AddNode({ { 0, 3 } });
  ruvoVMEItem* item = node->GetDataVector()->GetItemByIndex(0);
  ASSERT_NE(nullptr, item);
  // Three points at scale 0.5 have x values 0, 0.5 and 1, so the largest x is 1. Asking for the
  // bounds here makes the item take them before the data changes.
  EXPECT_EQ(1.0, item->GetBounds()[1]);
  vtkPointSet* data = vtkPointSet::SafeDownCast(ruvoVMEItemVTK::SafeDownCast(item)->GetData());
  ASSERT_NE(nullptr, data);
  data->GetPoints()->SetPoint(0, 40, 0, 0);
  // SetPoint() does not update the modification time. Without these calls neither the points nor
  // the data set would look changed, and the old bounds could be stored.
  data->GetPoints()->Modified();
  data->Modified();
  ASSERT_EQ(0, Save());

  ruvoVMEGeneric* loaded = Load();
  ASSERT_NE(nullptr, loaded);
  ruvoVMEItem* restored = loaded->GetDataVector()->GetItemByIndex(0);
  ASSERT_NE(nullptr, restored);
  // Checked before the bounds are read: the data is not in memory yet, so the value 40 has to come
  // from the document. It is the x of the moved point, as the other two stay at 0.5 and 1.
  EXPECT_FALSE(restored->IsDataPresent());
  EXPECT_EQ(40.0, restored->GetBounds()[1]);
  EXPECT_TRUE(item->Equals(restored));
}

} // namespace
