/*
 * Checks that a VTK data set stored by one item comes back the same when another item reads it,
 * from a plain file or a zip archive entry, encrypted or not. Small builders make the data, and
 * the reading item gets the first one's URL, type, crypting flag and tags but not its data. The
 * fixture owns the storage, the listener, the items and a scratch folder, and sets the pass phrase
 * variable aside. Order matters: a log is opened or cleared just before the read it judges, and
 * output memory is released after it is archived.
 */
#include "ruvoVMEItemVTK.h"

#include "ruvoCrypt.h"
#include "ruvoEventIO.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTestLog.h"
#include "ruvoVMEItemTestSupport.h"
#include "ruvoXMLStorage.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkRectilinearGrid.h>
#include <vtkSmartPointer.h>
#include <vtkStructuredGrid.h>
#include <vtkStructuredPoints.h>
#include <vtkUnstructuredGrid.h>

#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {
using ruvoVMETesting::ItemFolder;
using ruvoVMETesting::ItemStorageListener;
using ruvoVMETesting::ReadFile;
using ruvoVMETesting::WriteFile;

// The values step by 0.5 from -1, so four of them are -1, -0.5, 0 and 0.5. Float holds them
// exactly, and the exact comparisons in ExpectSameData rely on nothing being rounded.
vtkSmartPointer<vtkFloatArray> Scalars(vtkIdType n)
{
  vtkSmartPointer<vtkFloatArray> scalars = vtkSmartPointer<vtkFloatArray>::New();
  scalars->SetName("Density");
  for (vtkIdType i = 0; i < n; ++i) {
    scalars->InsertNextValue(0.5f * static_cast<float>(i) - 1.0f);
  }
  return scalars;
}

// The points wrap into rows of three: i % 3 picks the y step and the integer division i / 3 the z
// layer. Point 4 is (5, 0.5, 2), exact in the float storage vtkPoints uses by default.
vtkSmartPointer<vtkPoints> Points(int n)
{
  vtkSmartPointer<vtkPoints> points = vtkSmartPointer<vtkPoints>::New();
  for (int i = 0; i < n; ++i) {
    points->InsertNextPoint(i * 1.25, (i % 3) * 0.5, (i / 3) * 2.0);
  }
  return points;
}

// Two triangles share the edge between points 1 and 2. The scalar count has to equal the point
// count, as in the builders below.
vtkSmartPointer<vtkDataSet> MakePolyData()
{
  auto data = vtkSmartPointer<vtkPolyData>::New();
  data->SetPoints(Points(4));
  auto polys = vtkSmartPointer<vtkCellArray>::New();
  const vtkIdType a[3] = { 0, 1, 2 };
  const vtkIdType b[3] = { 1, 2, 3 };
  polys->InsertNextCell(3, a);
  polys->InsertNextCell(3, b);
  data->SetPolys(polys);
  data->GetPointData()->SetScalars(Scalars(4));
  return data;
}

vtkSmartPointer<vtkDataSet> MakeImage()
{
  auto data = vtkSmartPointer<vtkImageData>::New();
  // 3 x 2 x 2 gives 12 points, hence the 12 scalars. With this origin and spacing the bounds are
  // -1 to 0, 0 to 1.5 and 1 to 3.
  data->SetDimensions(3, 2, 2);
  data->SetSpacing(0.5, 1.5, 2.0);
  data->SetOrigin(-1, 0, 1);
  data->GetPointData()->SetScalars(Scalars(12));
  return data;
}

vtkSmartPointer<vtkDataSet> MakeStructuredGrid()
{
  auto data = vtkSmartPointer<vtkStructuredGrid>::New();
  // 3 x 2 x 1 gives 6 points. A structured grid takes its cells from the dimensions, so both
  // arrays below must have that length.
  data->SetDimensions(3, 2, 1);
  data->SetPoints(Points(6));
  data->GetPointData()->SetScalars(Scalars(6));
  return data;
}

vtkSmartPointer<vtkDataSet> MakeRectilinearGrid()
{
  auto data = vtkSmartPointer<vtkRectilinearGrid>::New();
  // The three coordinate arrays must hold 2, 3 and 1 values to match these dimensions, which gives
  // 6 points.
  data->SetDimensions(2, 3, 1);
  auto x = vtkSmartPointer<vtkDoubleArray>::New();
  auto y = vtkSmartPointer<vtkDoubleArray>::New();
  auto z = vtkSmartPointer<vtkDoubleArray>::New();
  x->InsertNextValue(0.0);
  // 0.1 and 0.3 have no exact binary form, so the exact comparison also shows that coordinates
  // keep their full double precision through a store and a read.
  x->InsertNextValue(0.1);
  y->InsertNextValue(-2.0);
  y->InsertNextValue(0.3);
  y->InsertNextValue(7.0);
  z->InsertNextValue(4.0);
  data->SetXCoordinates(x);
  data->SetYCoordinates(y);
  data->SetZCoordinates(z);
  data->GetPointData()->SetScalars(Scalars(6));
  return data;
}

// Mixes a tetrahedron and a triangle that share points 2 and 3, so cells of different size and
// type pass through one file.
vtkSmartPointer<vtkDataSet> MakeUnstructuredGrid()
{
  auto data = vtkSmartPointer<vtkUnstructuredGrid>::New();
  data->SetPoints(Points(5));
  const vtkIdType tetra[4] = { 0, 1, 2, 3 };
  const vtkIdType tri[3] = { 2, 3, 4 };
  data->InsertNextCell(VTK_TETRA, 4, tetra);
  data->InsertNextCell(VTK_TRIANGLE, 3, tri);
  data->GetPointData()->SetScalars(Scalars(5));
  return data;
}

// Same class, points, cells, bounds and scalars.
void ExpectSameData(vtkDataSet* expected, vtkDataSet* actual)
{
  // A fatal assertion leaves just this helper, not the test that called it. Here it keeps a failed
  // read from being dereferenced.
  ASSERT_NE(nullptr, actual);
  EXPECT_EQ(expected->GetNumberOfPoints(), actual->GetNumberOfPoints());
  EXPECT_EQ(expected->GetNumberOfCells(), actual->GetNumberOfCells());
  double a[6];
  double b[6];
  expected->GetBounds(a);
  actual->GetBounds(b);
  // No tolerance is used, here or below: the data is stored in binary form, so the numbers must
  // come back bit for bit.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(a[i], b[i]) << "bound " << i;
  }
  for (vtkIdType i = 0; i < expected->GetNumberOfPoints(); ++i) {
    double p[3];
    double q[3];
    expected->GetPoint(i, p);
    actual->GetPoint(i, q);
    EXPECT_EQ(p[0], q[0]);
    EXPECT_EQ(p[1], q[1]);
    EXPECT_EQ(p[2], q[2]);
  }
  // The expected side is used without a null check, so data passed as expected must carry point
  // scalars, as the builders' results do.
  vtkDataArray* s = expected->GetPointData()->GetScalars();
  vtkDataArray* t = actual->GetPointData()->GetScalars();
  ASSERT_NE(nullptr, t);
  ASSERT_EQ(s->GetNumberOfTuples(), t->GetNumberOfTuples());
  for (vtkIdType i = 0; i < s->GetNumberOfTuples(); ++i) {
    EXPECT_EQ(s->GetTuple1(i), t->GetTuple1(i));
  }
}

class VMEItemVTK : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The value and whether it was set at all are kept before the variable is cleared, so a phrase
    // in the caller's environment cannot affect a test and TearDown can put it back.
    ItemFolder::Save("RUVO_DATA_ENCRYPTION_PASS_PHRASE", m_OldPhrase, m_HadPhrase);
    ::unsetenv("RUVO_DATA_ENCRYPTION_PASS_PHRASE");
    m_Storage = ruvoXMLStorage::New();
    m_Storage->SetURL(m_Folder.File("doc.xml").c_str());
    m_Storage->SetParserURL(m_Folder.File("doc.xml").c_str());
    // The items reach the storage through this listener, so it must be filled in before NewItem
    // hands it out.
    m_Listener.Storage = m_Storage;
  }
  void TearDown() override
  {
    // Items are cut off from the listener before they are released, and all of this happens before
    // the storage goes, so no item can call into a deleted storage.
    for (ruvoVMEItemVTK* item : m_Items) {
      item->SetListener(nullptr);
      item->UnRegister(nullptr);
    }
    m_Storage->Delete();
    ItemFolder::Restore("RUVO_DATA_ENCRYPTION_PASS_PHRASE", m_OldPhrase, m_HadPhrase);
  }

  // A new item listening to the storage; released by the fixture.
  ruvoVMEItemVTK* NewItem()
  {
    ruvoVMEItemVTK* item = ruvoVMEItemVTK::New();
    // This takes the reference that TearDown gives back, so tests use the returned pointer without
    // releasing it.
    item->Register(nullptr);
    item->SetListener(&m_Listener);
    m_Items.push_back(item);
    return item;
  }

  // An item that reads `url` (file mode) as a document restore leaves it.
  ruvoVMEItemVTK* RestoredItem(ruvoVMEItemVTK* stored)
  {
    // The data itself is not copied, so the first GetData or ReadData on the new item has to go to
    // the file or the archive.
    ruvoVMEItemVTK* item = NewItem();
    item->SetURL(stored->GetURL());
    item->SetDataType(stored->GetDataType());
    item->SetCrypting(stored->GetCrypting());
    // The stored checksum travels in the tags. Without this copy the read would have no digest to
    // compare with.
    item->GetTagArray()->DeepCopy(stored->GetTagArray());
    return item;
  }

  // Writes the item's output memory as the one entry of a zip archive.
  bool WriteArchive(ruvoVMEItemVTK* item, const std::string& archive)
  {
    wxFFileOutputStream file(wxString::FromUTF8(m_Folder.File(archive)));
    wxZipOutputStream zip(file);
    // The result is kept instead of returned at once, so that a failed store still closes both
    // streams.
    const bool stored = item->StoreToArchive(&zip);
    // The zip stream is closed first because closing it writes the archive's directory into the
    // file stream beneath it.
    return zip.Close() && file.Close() && stored;
  }

  ItemFolder m_Folder{ "ruvoVMEItemVTKTest" };
  ruvoXMLStorage* m_Storage = nullptr;
  ItemStorageListener m_Listener;
  // Holds one reference for each item made by NewItem.
  std::vector<ruvoVMEItemVTK*> m_Items;
  std::string m_OldPhrase;
  // Tells a variable that was unset from one that was set to an empty text.
  bool m_HadPhrase = false;
};

TEST_F(VMEItemVTK, FileIsBinaryLegacyLayoutWithHeaderAndDigestAndReadsBack)
{
  vtkSmartPointer<vtkDataSet> data = MakePolyData();
  ruvoVMEItemVTK* item = NewItem();
  item->SetData(data);
  ASSERT_EQ(0, item->StoreData("doc.3.vtk"));
  const std::string path = m_Folder.File("doc.3.vtk");
  const std::string bytes = ReadFile(path);
  const std::string head = "# vtk DataFile Version 4.2\n"
                           "# RUVO data file - ruvoVMEItemVTK output\n";
  EXPECT_EQ(head, bytes.substr(0, head.size()));
  // The search starts behind the two header lines, so a match cannot come from the title.
  EXPECT_NE(std::string::npos, bytes.find("BINARY\n", head.size())) << bytes.substr(0, 120);
  EXPECT_NE(std::string::npos, bytes.find("DATASET POLYDATA"));

  std::string digest;
  // The digest is worked out again from the finished file, so the tag and the item must both
  // describe the bytes on disk, header included.
  ChecksumOfFile(path.c_str(), digest);
  ASSERT_NE(nullptr, item->GetTagArray()->GetTag("MD5Checksum"));
  EXPECT_EQ(digest, item->GetTagArray()->GetTag("MD5Checksum")->GetValue(0));
  EXPECT_EQ(digest, item->GetChecksum());

  // Opened after the store, so the check for warnings below is about the read.
  ruvoTestLog log;
  ruvoVMEItemVTK* restored = RestoredItem(item);
  ExpectSameData(data, restored->GetData());
  EXPECT_STREQ("vtkPolyData", restored->GetDataType());
  EXPECT_FALSE(restored->GetDataModified()) << "data delivered by a read is not a change";
  EXPECT_FALSE(log.Contains("Warning")) << log.Text();
}

TEST_F(VMEItemVTK, MemoryRoundTripThroughTheArchiveKeepsEveryKindOfDataSet)
{
  struct Case
  {
    const char* Name;
    std::function<vtkSmartPointer<vtkDataSet>()> Make;
    const char* ReadType; // the class the item holds after the read
  };
  const Case cases[] = {
    { "poly data", MakePolyData, "vtkPolyData" },
    // The legacy reader gives structured points; an image stays an image.
    { "image", MakeImage, "vtkImageData" },
    { "structured points",
      [] {
        // vtkStructuredPoints derives from vtkImageData and DeepCopy fills it from the same image,
        // so this case differs from the one above by class alone.
        auto points = vtkSmartPointer<vtkStructuredPoints>::New();
        points->DeepCopy(MakeImage());
        return vtkSmartPointer<vtkDataSet>(points);
      },
      "vtkStructuredPoints" },
    { "structured grid", MakeStructuredGrid, "vtkStructuredGrid" },
    { "rectilinear grid", MakeRectilinearGrid, "vtkRectilinearGrid" },
    { "unstructured grid", MakeUnstructuredGrid, "vtkUnstructuredGrid" },
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    vtkSmartPointer<vtkDataSet> data = c.Make();
    ruvoVMEItemVTK* item = NewItem();
    item->SetData(data);
    item->SetIOMode(ruvoVMEItem::MEMORY_MODE);
    // In memory mode no file name is needed: the result is left in the item's output memory.
    ASSERT_EQ(0, item->StoreData(nullptr));
    const char* buffer = nullptr;
    int size = 0;
    item->GetOutputMemory(buffer, size);
    ASSERT_NE(nullptr, buffer);
    ASSERT_GT(size, 0);
    // 27 is the length of the first header line with its newline. The length is given because the
    // buffer is binary and may hold zero bytes.
    EXPECT_EQ("# vtk DataFile Version 4.2\n", std::string(buffer, 27));
    std::string digest;
    ChecksumOfBuffer(buffer, size, digest);
    EXPECT_EQ(digest, item->GetChecksum());

    // The counter is raised here and used again on the next line, so the first case gets doc.1.vtk
    // inside doc.91.zvtk and no case reuses a name.
    const std::string entry = "doc." + std::to_string(++n) + ".vtk";
    const std::string archive = "doc.9" + std::to_string(n) + ".zvtk";
    // The memory store was given no name, so the URL is set before the archive is written.
    // RestoredItem copies it, and the reader looks for that entry.
    item->SetURL(entry.c_str());
    ASSERT_TRUE(WriteArchive(item, archive));
    // Must follow WriteArchive, which sends these very bytes. Afterwards the buffer is null and
    // the size 0.
    item->ReleaseOutputMemory();
    item->GetOutputMemory(buffer, size);
    EXPECT_EQ(nullptr, buffer);
    EXPECT_EQ(0, size);

    ruvoVMEItemVTK* restored = RestoredItem(item);
    restored->SetIOMode(ruvoVMEItem::MEMORY_MODE);
    // The name carries no folder, although WriteArchive put the file in the test folder; the item
    // finds it through its storage.
    restored->SetArchiveFileName(archive.c_str());
    ASSERT_EQ(0, restored->ReadData());
    ExpectSameData(data, restored->GetData());
    EXPECT_STREQ(c.ReadType, restored->GetDataType());
    EXPECT_EQ(0, restored->GetInputMemorySize()) << "the entry bytes are consumed";
  }
}

TEST_F(VMEItemVTK, DigestMismatchWarnsNamingTheFileAndStillReads)
{
  vtkSmartPointer<vtkDataSet> data = MakeUnstructuredGrid();
  ruvoVMEItemVTK* item = NewItem();
  item->SetData(data);
  ASSERT_EQ(0, item->StoreData("doc.4.vtk"));

  ruvoVMEItemVTK* restored = RestoredItem(item);
  // Just the reading item's copy of the tag is changed. The file stays intact, so the digest is
  // the one thing that can be complained about.
  restored->GetTagArray()->SetTag(
    "MD5Checksum", "00000000000000000000000000000000", RUVO_STRING_TAG);
  ruvoTestLog log;
  // A wrong digest is a warning and not an error, so the full data is still expected.
  ExpectSameData(data, restored->GetData());
  EXPECT_TRUE(log.Contains("Warning in:")) << log.Text();
  EXPECT_TRUE(log.Contains(m_Folder.File("doc.4.vtk"))) << log.Text();
  EXPECT_TRUE(log.Contains("checksum")) << log.Text();
}

TEST_F(VMEItemVTK, UnreadableInputIsAFailedReadWithoutData)
{
  ruvoVMEItemVTK* item = NewItem();
  item->SetData(MakePolyData());
  ASSERT_EQ(0, item->StoreData("doc.5.vtk"));
  // Real file bytes, so that the third case below has a valid header and breaks off later.
  const std::string good = ReadFile(m_Folder.File("doc.5.vtk"));

  struct Case
  {
    const char* Name;
    std::string Content;
  };
  const Case cases[] = {
    { "not a VTK file", "hello world\n" },
    { "empty file", "" },
    { "cut in the middle", good.substr(0, good.size() / 2) },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(m_Folder.File("bad.vtk"), c.Content);
    // A fresh item for each case keeps the failed state of one read out of the next. It has no
    // checksum tag, so the failure must come from the content.
    ruvoVMEItemVTK* bad = NewItem();
    bad->SetURL("bad.vtk");
    bad->SetDataType("vtkPolyData");
    ruvoTestLog log;
    EXPECT_EQ(1, bad->ReadData());
    EXPECT_FALSE(bad->IsDataPresent());
    EXPECT_EQ(1, bad->IsReadFailed());
    EXPECT_TRUE(log.Contains("Cannot read data file " + m_Folder.File("bad.vtk"))) << log.Text();
  }

  // A missing archive entry fails as well.
  item->SetIOMode(ruvoVMEItem::MEMORY_MODE);
  ASSERT_EQ(0, item->StoreData(nullptr));
  ASSERT_TRUE(WriteArchive(item, "doc.6.zvtk"));
  ruvoVMEItemVTK* absent = NewItem();
  // The archive is a valid zip, but its single entry has another name, so opening it works and
  // finding the entry does not.
  absent->SetURL("doc.77.vtk");
  absent->SetDataType("vtkPolyData");
  absent->SetIOMode(ruvoVMEItem::MEMORY_MODE);
  absent->SetArchiveFileName("doc.6.zvtk");
  ruvoTestLog log;
  EXPECT_EQ(1, absent->ReadData());
  EXPECT_FALSE(absent->IsDataPresent());
  EXPECT_TRUE(log.Contains("Cannot read data file")) << log.Text();

  // An archive that is no zip at all.
  WriteFile(m_Folder.File("doc.8.zvtk"), "not a zip");
  absent->SetArchiveFileName("doc.8.zvtk");
  // The same item reads again after a failure. Clearing the log keeps the earlier message from
  // satisfying the check below.
  log.Clear();
  EXPECT_EQ(1, absent->ReadData());
  EXPECT_TRUE(log.Contains("Error extracting item from the archive!")) << log.Text();
}

TEST_F(VMEItemVTK, UnknownDataTypeIsReadWithTheGenericReader)
{
  vtkSmartPointer<vtkDataSet> data = MakeRectilinearGrid();
  ruvoVMEItemVTK* item = NewItem();
  item->SetData(data);
  ASSERT_EQ(0, item->StoreData("doc.10.vtk"));
  ruvoVMEItemVTK* restored = RestoredItem(item);
  // The file still holds a rectilinear grid. A type name the item does not know must not stop the
  // read, and afterwards it is replaced by the class really found.
  restored->SetDataType("vtkSomethingElse");
  ruvoTestLog log;
  ExpectSameData(data, restored->GetData());
  EXPECT_TRUE(log.Contains("Unknown data type, using generic VTK dataset reader"));
  EXPECT_STREQ("vtkRectilinearGrid", restored->GetDataType());
}

TEST_F(VMEItemVTK, EncryptedItemsRoundTripAndAnotherPassPhraseGivesNoData)
{
  vtkSmartPointer<vtkDataSet> data = MakeImage();
  ::setenv("RUVO_DATA_ENCRYPTION_PASS_PHRASE", "abcdefghijklmnopqrstuvwxyzabcd", 1);

  // File mode: the file holds no readable VTK text; its digest is current.
  ruvoVMEItemVTK* item = NewItem();
  item->SetData(data);
  item->SetCrypting(true);
  ASSERT_EQ(0, item->StoreData("doc.11.vtk"));
  const std::string path = m_Folder.File("doc.11.vtk");
  const std::string bytes = ReadFile(path);
  // The VTK header would be readable in a plain file, so its absence shows that the encryption
  // covers the file from its start.
  EXPECT_EQ(std::string::npos, bytes.find("vtk DataFile"));
  std::string digest;
  ChecksumOfFile(path.c_str(), digest);
  // The digest is taken over the encrypted bytes, so it can be checked without the pass phrase.
  EXPECT_EQ(digest, item->GetChecksum());

  ruvoTestLog log;
  ruvoVMEItemVTK* restored = RestoredItem(item);
  ExpectSameData(data, restored->GetData());
  EXPECT_FALSE(log.Contains("Warning in:")) << log.Text();

  // Memory mode: the entry is Base64 text, read back through the archive.
  item->SetIOMode(ruvoVMEItem::MEMORY_MODE);
  ASSERT_EQ(0, item->StoreData(nullptr));
  const char* buffer = nullptr;
  int size = 0;
  item->GetOutputMemory(buffer, size);
  ASSERT_GT(size, 0);
  // Built with the explicit size, so the check below covers the whole buffer and would also see a
  // zero byte.
  const std::string entryText(buffer, size);
  EXPECT_EQ(std::string::npos,
            entryText.find_first_not_of(
              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\n"));
  // Gives the entry its own name, apart from the file doc.11.vtk that is read again further down.
  item->SetURL("doc.12.vtk");
  ASSERT_TRUE(WriteArchive(item, "doc.13.zvtk"));
  ruvoVMEItemVTK* archived = RestoredItem(item);
  archived->SetIOMode(ruvoVMEItem::MEMORY_MODE);
  archived->SetArchiveFileName("doc.13.zvtk");
  ExpectSameData(data, archived->GetData());

  // Another pass phrase: an error, never data; the phrase is not logged.
  ::setenv("RUVO_DATA_ENCRYPTION_PASS_PHRASE", "zyxwvutsrqponmlkjihgfedcbazyxw", 1);
  log.Clear();
  // Made from the earlier restored item, whose tags still date from the file store; item has been
  // stored to memory since then.
  ruvoVMEItemVTK* wrong = RestoredItem(restored);
  wrong->SetURL("doc.11.vtk");
  EXPECT_EQ(1, wrong->ReadData());
  EXPECT_FALSE(wrong->IsDataPresent());
  // Made from item, whose URL and tags belong to the archive entry, so both ways of reading are
  // tried with the wrong phrase.
  ruvoVMEItemVTK* wrongEntry = RestoredItem(item);
  wrongEntry->SetIOMode(ruvoVMEItem::MEMORY_MODE);
  wrongEntry->SetArchiveFileName("doc.13.zvtk");
  EXPECT_EQ(1, wrongEntry->ReadData());
  EXPECT_FALSE(wrongEntry->IsDataPresent());
  EXPECT_TRUE(log.Contains("Error in:")) << log.Text();
  EXPECT_FALSE(log.Contains("zyxwvutsrqponmlkjihgfedcbazyxw"));
  EXPECT_FALSE(log.Contains("abcdefghijklmnopqrstuvwxyzabcd"));
}

TEST_F(VMEItemVTK, SettingTheHeldDataSetAgainChangesNothing)
{
  vtkSmartPointer<vtkDataSet> data = MakePolyData();
  ruvoVMEItemVTK* item = NewItem();
  item->SetData(data);
  EXPECT_EQ(1, m_Listener.ModifiedEvents);
  EXPECT_STREQ("vtkPolyData", item->GetDataType());
  // Both times are taken after the first SetData, so equality below means that the second call
  // touched neither of them.
  const vtkMTimeType mtime = item->GetMTime();
  const vtkMTimeType updateTime = item->GetUpdateTime();
  item->SetData(data);
  EXPECT_EQ(1, m_Listener.ModifiedEvents);
  EXPECT_EQ(mtime, item->GetMTime());
  EXPECT_EQ(updateTime, item->GetUpdateTime());

  // Clearing the data also clears what was derived from it, the type name and the bounds.
  item->SetData(nullptr);
  EXPECT_STREQ("", item->GetDataType());
  EXPECT_FALSE(item->GetOBB().IsValid());
}

TEST_F(VMEItemVTK, CopyThroughAFileUsesAPrivateFolderAndFreesTheSource)
{
  vtkSmartPointer<vtkDataSet> data = MakeUnstructuredGrid();
  ruvoVMEItemVTK* source = NewItem();
  source->SetData(data);
  source->SetTimeStamp(3.0);
  source->GetTagArray()->SetTag("Label", "femur", RUVO_STRING_TAG);
  // With this reference gone, the data is really freed when the source lets go of it, so the
  // comparison needs a newly built equal set.
  data = nullptr; // the source item holds the only reference now
  vtkSmartPointer<vtkDataSet> expected = MakeUnstructuredGrid();

  ruvoTestLog log;
  ruvoVMEItemVTK* copy = NewItem();
  copy->DeepCopyByFile(source);
  ExpectSameData(expected, copy->GetData());
  EXPECT_EQ(3.0, copy->GetTimeStamp());
  EXPECT_NE(nullptr, copy->GetTagArray()->GetTag("Label"));
  // The source gives up its data during the copy, so a caller that still needs it there has to
  // load it again.
  EXPECT_FALSE(source->IsDataPresent());

  const std::string created = "<<<<<Creating temp file : ";
  const std::size_t at = log.Text().find(created);
  ASSERT_NE(std::string::npos, at) << log.Text();
  // The temporary path is known from the log alone: the text after the marker, up to the end of
  // that line.
  std::string path = log.Text().substr(at + created.size());
  path = path.substr(0, path.find_first_of("\r\n"));
  EXPECT_NE(std::string::npos, path.find("/TMP.vtk"));
  EXPECT_NE(m_Folder.File(".local/share/Quorvel/TMP.vtk"), path) << "no shared fixed name";
  EXPECT_FALSE(std::filesystem::exists(path));
  // The folder was made for this copy, so it must disappear together with the file.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path()));
  EXPECT_TRUE(log.Contains("<<<<<Read temp file : " + path));
}

TEST_F(VMEItemVTK, GlobalCompareFlagComparesTheDataSets)
{
  ruvoVMEItemVTK* a = NewItem();
  ruvoVMEItemVTK* b = NewItem();
  a->SetData(MakePolyData());
  vtkSmartPointer<vtkDataSet> other = MakePolyData();
  // Changes the first scalar from -1 to 100. The range goes from -1..0.5 to -0.5..100 while type,
  // points and bounds stay equal.
  other->GetPointData()->GetScalars()->SetTuple1(0, 100.0);
  b->SetData(other);
  EXPECT_TRUE(a->Equals(b)) << "same type, time, bounds and tags";
  // The flag is shared by all items, so it is on just for these two comparisons. The results are
  // kept and checked after it is off again, which keeps it from leaking into other tests.
  ruvoVMEItem::GetGlobalCompareDataFlag() = true;
  const bool different = a->Equals(b);
  b->SetData(MakePolyData());
  const bool same = a->Equals(b);
  ruvoVMEItem::GetGlobalCompareDataFlag() = false;
  EXPECT_FALSE(different) << "scalar ranges differ";
  EXPECT_TRUE(same);
}

} // namespace
