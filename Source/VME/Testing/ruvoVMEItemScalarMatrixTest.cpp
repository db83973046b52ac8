/*
 * Checks how a matrix item writes its numbers to a file, an encrypted file or a zip entry and gets
 * them back. The fixture puts a storage on a private temporary folder, and an item reaches that
 * storage by asking its listener for it. One item writes through StoreData, then a second one, set
 * up by Reader with the same name, loads the text when its data is asked for. The remaining tests
 * cover refused texts and values, change tracking, copying and printing.
 */
#include "ruvoVMEItemScalarMatrix.h"

#include "ruvoEventIO.h"
#include "ruvoTagArray.h"
#include "ruvoTagItem.h"
#include "ruvoTestLog.h"
#include "ruvoVMEItemTestSupport.h"
#include "ruvoXMLStorage.h"

#include <gtest/gtest.h>

#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {
using ruvoVMETesting::ItemStorageListener;
using ruvoVMETesting::ReadFile;
using ruvoVMETesting::WriteFile;

// A private folder that is also HOME.
class MatrixFolder
{
public:
  MatrixFolder()
  {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/ruvoVMEItemScalarMatrixTest.XXXXXX";
    const char* made = ::mkdtemp(pattern);
    m_Path = made != nullptr ? made : "";
    const char* home = std::getenv("HOME");
    m_HadHome = home != nullptr;
    // The old value is copied because the pointer from getenv may no longer hold after setenv. The
    // flag keeps an unset HOME apart from an empty one, so the destructor can put back either
    // state.
    m_OldHome = m_HadHome ? home : "";
    ::setenv("HOME", m_Path.c_str(), 1);
  }
  ~MatrixFolder()
  {
    if (m_HadHome) {
      ::setenv("HOME", m_OldHome.c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    // The error_code overload reports a failure instead of throwing, and an exception leaving a
    // destructor would end the program.
    std::error_code error;
    std::filesystem::remove_all(m_Path, error);
  }
  std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
  std::string m_Path;
  std::string m_OldHome;
  bool m_HadHome = false;
};

// The column count comes from the first row, so later rows must be at least that long. An empty
// list gives a 0 by 0 matrix.
vnl_matrix<double> Rows(std::vector<std::vector<double>> rows)
{
  vnl_matrix<double> m(static_cast<unsigned int>(rows.size()),
                       static_cast<unsigned int>(rows.empty() ? 0 : rows[0].size()));
  for (unsigned int i = 0; i < m.rows(); ++i) {
    for (unsigned int j = 0; j < m.cols(); ++j) {
      m(i, j) = rows[i][j];
    }
  }
  return m;
}

// Compares without tolerance, because the text form has to bring back the same doubles. 0.0 and
// -0.0 count as equal, so the sign of a zero is not checked. The sizes are asserted first, since
// the loop would otherwise index outside the smaller matrix.
void ExpectSameMatrix(const vnl_matrix<double>& expected, const vnl_matrix<double>& actual)
{
  ASSERT_EQ(expected.rows(), actual.rows());
  ASSERT_EQ(expected.cols(), actual.cols());
  for (unsigned int i = 0; i < expected.rows(); ++i) {
    for (unsigned int j = 0; j < expected.cols(); ++j) {
      EXPECT_EQ(expected(i, j), actual(i, j)) << "(" << i << ", " << j << ")";
    }
  }
}

class VMEItemScalarMatrix : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Storage = ruvoXMLStorage::New();
    m_Storage->SetURL(m_Folder.File("doc.xml").c_str());
    m_Storage->SetParserURL(m_Folder.File("doc.xml").c_str());
    m_Listener.Storage = m_Storage;
  }
  void TearDown() override
  {
    // Items go before the storage they may ask for. Cutting the listener first keeps an item from
    // sending events to the fixture while it is released.
    for (ruvoVMEItemScalarMatrix* item : m_Items) {
      item->SetListener(nullptr);
      item->UnRegister(nullptr);
    }
    m_Storage->Delete();
  }
  ruvoVMEItemScalarMatrix* NewItem()
  {
    ruvoVMEItemScalarMatrix* item = ruvoVMEItemScalarMatrix::New();
    // TearDown drops this reference through m_Items, so a test must not release the item itself.
    item->Register(nullptr);
    item->SetListener(&m_Listener);
    m_Items.push_back(item);
    return item;
  }
  // An item reading `url`, with or without the size tag.
  ruvoVMEItemScalarMatrix* Reader(const char* url, const double* dimensions)
  {
    // Nothing is read here. The load waits for GetData or ReadData, so a caller can still set
    // crypting, I/O mode or archive name.
    ruvoVMEItemScalarMatrix* item = NewItem();
    item->SetURL(url);
    item->SetDataType("vnl_matrix");
    if (dimensions != nullptr) {
      item->GetTagArray()->SetTag(ruvoTagItem("SCALAR_MATRIX_DIMENSIONS", dimensions, 2));
    }
    return item;
  }

  MatrixFolder m_Folder;
  ruvoXMLStorage* m_Storage = nullptr;
  ItemStorageListener m_Listener;
  std::vector<ruvoVMEItemScalarMatrix*> m_Items;
};

TEST_F(VMEItemScalarMatrix, FileHoldsOneRowPerLineAndTheSizeGoesIntoTheTag)
{
  ruvoVMEItemScalarMatrix* item = NewItem();
  item->SetData(Rows({ { 1, 2, 3 }, { 4.5, 0.000001, -7 } }));
  ASSERT_EQ(0, item->StoreData("doc.1.sca"));
  // A space follows each number, and the file ends with one newline more than GetMatrixText
  // returns. 0.000001 comes out as 1e-06.
  EXPECT_EQ("1 2 3 \n4.5 1e-06 -7 \n\n", ReadFile(m_Folder.File("doc.1.sca")));
  EXPECT_STREQ("1 2 3 \n4.5 1e-06 -7 \n", item->GetMatrixText());
  const ruvoTagItem* tag = item->GetTagArray()->GetTag("SCALAR_MATRIX_DIMENSIONS");
  ASSERT_NE(nullptr, tag);
  EXPECT_EQ(RUVO_NUMERIC_TAG, tag->GetType());
  ASSERT_EQ(2, tag->GetNumberOfComponents());
  EXPECT_EQ(2.0, tag->GetValueAsDouble(0));
  EXPECT_EQ(3.0, tag->GetValueAsDouble(1));
  EXPECT_STREQ("vnl_matrix", item->GetDataType());
}

TEST_F(VMEItemScalarMatrix, ValuesReadBackExactlyWithAndWithoutTheSizeTag)
{
  // The values sit at the edges of double: the largest, the smallest normal and the smallest
  // subnormal. Fractions such as 1/3 come back exactly only if enough digits are written, up to
  // 17.
  const vnl_matrix<double> data =
    Rows({ { 3.14159265, 0.1, 1.0 / 3.0, 1234567.89 },
           { -1e-300, DBL_MAX, -DBL_MIN, std::numeric_limits<double>::denorm_min() },
           { 0.0, -0.0, 2.0 / 3.0 * 1e17, 123456789012345678.0 } });
  ruvoVMEItemScalarMatrix* item = NewItem();
  item->SetData(data);
  ASSERT_EQ(0, item->StoreData("doc.2.sca"));

  // The text is what vnl's own reader takes back exactly.
  vnl_matrix<double> parsed(3, 4);
  std::istringstream stream(item->GetMatrixText());
  ASSERT_TRUE(parsed.read_ascii(stream));
  ExpectSameMatrix(data, parsed);

  const double size[2] = { 3, 4 };
  ruvoVMEItemScalarMatrix* tagged = Reader("doc.2.sca", size);
  ExpectSameMatrix(data, tagged->GetData());
  EXPECT_FALSE(tagged->GetDataModified());
  double range[2];
  tagged->GetScalarRange(range);
  // -DBL_MIN is about -2.2e-308 and so lies nearer to zero than -1e-300, which is the lowest of
  // the twelve values.
  EXPECT_EQ(-1e-300, range[0]);
  EXPECT_EQ(DBL_MAX, range[1]);

  // With no tag the shape has to come from the text itself: three lines of four numbers give 3 by
  // 4.
  ruvoVMEItemScalarMatrix* untagged = Reader("doc.2.sca", nullptr);
  ExpectSameMatrix(data, untagged->GetData());
}

TEST_F(VMEItemScalarMatrix, TextsThatDoNotHoldTheMatrixFailToRead)
{
  const double twoByThree[2] = { 2, 3 };
  // This asks for 4e18 elements while the text holds three numbers. It has to end as an ordinary
  // failed read.
  const double huge[2] = { 2e9, 2e9 };
  const double negative[2] = { -1, 3 };
  struct Case
  {
    const char* Name;
    const char* Text;
    const double* Size;
  };
  // A null Size leaves the tag out. In the third case 2 by 3 needs six numbers and the text has
  // five.
  const Case cases[] = {
    { "empty text", "", nullptr },
    { "no number", "abc def\n", nullptr },
    { "fewer numbers than the size", "1 2 3 \n4 5 \n", twoByThree },
    { "a word among the numbers", "1 2 3 \n4 x 6 \n", twoByThree },
    { "a size the text cannot hold", "1 2 3 \n", huge },
    { "a negative size", "1 2 3 \n", negative },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(m_Folder.File("bad.sca"), c.Text);
    ruvoVMEItemScalarMatrix* item = Reader("bad.sca", c.Size);
    ruvoTestLog log;
    EXPECT_EQ(1, item->ReadData());
    // Numbers read before the failure must not remain: "1 2 3" followed by "4 x 6" gives an empty
    // matrix, not a half-filled one.
    EXPECT_TRUE(item->GetData().empty());
    EXPECT_EQ(1, item->IsReadFailed());
    EXPECT_TRUE(log.Contains("Cannot read data file " + m_Folder.File("bad.sca"))) << log.Text();
    EXPECT_TRUE(log.Contains("Source\\VME\\ruvoVMEItemScalarMatrix"));
  }
}

TEST_F(VMEItemScalarMatrix, NonFiniteValuesAreRefusedWhenWritten)
{
  ruvoVMEItemScalarMatrix* item = NewItem();
  item->SetData(Rows({ { 1, std::nan("") } }));
  ruvoTestLog log;
  EXPECT_EQ(1, item->StoreData("doc.3.sca"));
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File("doc.3.sca")));
  EXPECT_TRUE(log.Contains("Error on writing data!"));
  // The data still counts as unsaved after the refusal, so a later store does not take it for
  // written.
  EXPECT_TRUE(item->GetDataModified());
}

TEST_F(VMEItemScalarMatrix, SettingAnEqualMatrixChangesNothing)
{
  ruvoVMEItemScalarMatrix* item = NewItem();
  item->SetData(Rows({ { 1, 2 } }));
  EXPECT_EQ(1, m_Listener.ModifiedEvents);
  const vtkMTimeType mtime = item->GetMTime();
  const vtkMTimeType updateTime = item->GetUpdateTime();
  // An equal matrix sends no event and moves neither time, so the counter stays at the 1 from the
  // first call.
  item->SetData(Rows({ { 1, 2 } }));
  EXPECT_EQ(1, m_Listener.ModifiedEvents);
  EXPECT_EQ(mtime, item->GetMTime());
  EXPECT_EQ(updateTime, item->GetUpdateTime());

  // An empty matrix also resets what was derived from the old one: the data type, the bounds and
  // the range, which falls back to 0 and 0.
  item->SetData(vnl_matrix<double>());
  EXPECT_STREQ("", item->GetDataType());
  EXPECT_FALSE(item->GetOBB().IsValid());
  EXPECT_EQ(0.0, item->GetScalarRange()[0]);
  EXPECT_EQ(0.0, item->GetScalarRange()[1]);
}

TEST_F(VMEItemScalarMatrix, ShallowCopyTakesOnlyTheMatrixAndDeepCopyTheRest)
{
  ruvoVMEItemScalarMatrix* source = NewItem();
  source->SetData(Rows({ { 5, 6 } }));
  source->SetTimeStamp(9.0);
  source->GetTagArray()->SetTag("Source", 1.0);

  ruvoVMEItemScalarMatrix* shallow = NewItem();
  shallow->SetTimeStamp(2.0);
  shallow->ShallowCopy(source);
  ExpectSameMatrix(source->GetData(), shallow->GetData());
  EXPECT_EQ(2.0, shallow->GetTimeStamp());
  EXPECT_FALSE(shallow->GetTagArray()->IsTagPresent("Source"));
  // The type name stays empty although the matrix was taken over, because ShallowCopy leaves the
  // other fields as they were.
  EXPECT_STREQ("", shallow->GetDataType());

  ruvoVMEItemScalarMatrix* deep = NewItem();
  deep->DeepCopy(source);
  ExpectSameMatrix(source->GetData(), deep->GetData());
  EXPECT_EQ(9.0, deep->GetTimeStamp());
  EXPECT_TRUE(deep->GetTagArray()->IsTagPresent("Source"));
  EXPECT_STREQ("vnl_matrix", deep->GetDataType());
  EXPECT_TRUE(deep->GetDataModified());
  EXPECT_EQ(5.0, deep->GetScalarRange()[0]);
}

TEST_F(VMEItemScalarMatrix, PrintShowsRangeAndSize)
{
  ruvoVMEItemScalarMatrix* item = NewItem();
  item->SetData(Rows({ { 1, 2, 3 }, { 4.5, 0.000001, -7 } }));
  std::ostringstream out;
  item->Print(out);
  const std::string text = out.str();
  EXPECT_EQ(0u, text.find("ruvoVMEItemScalarMatrix Contents:\n")) << text;
  EXPECT_NE(std::string::npos, text.find("DataType: \"vnl_matrix\"\n")) << text;
  // The two range ends are printed with nothing between them, so -7 and 4.5 appear as -74.5.
  EXPECT_NE(std::string::npos, text.find("Scalar Range: -74.5\n")) << text;
  EXPECT_NE(std::string::npos, text.find("Num rows: 2\n")) << text;
  EXPECT_NE(std::string::npos, text.find("Num columns: 3\n")) << text;
}

TEST_F(VMEItemScalarMatrix, EncryptedAndArchivedMatricesRoundTrip)
{
  const vnl_matrix<double> data = Rows({ { 0.1, 0.2 }, { 0.3, -1e200 } });
  const double size[2] = { 2, 2 };

  // Encrypted file.
  ruvoVMEItemScalarMatrix* item = NewItem();
  item->SetData(data);
  item->SetCrypting(true);
  ASSERT_EQ(0, item->StoreData("doc.4.sca"));
  EXPECT_EQ(std::string::npos, ReadFile(m_Folder.File("doc.4.sca")).find("0.1 0.2"));
  ruvoVMEItemScalarMatrix* restored = Reader("doc.4.sca", size);
  // The crypting flag has to be set before GetData, since the read depends on it. The next item
  // leaves it off and fails on the same file.
  restored->SetCrypting(true);
  ExpectSameMatrix(data, restored->GetData());
  ruvoVMEItemScalarMatrix* plain = Reader("doc.4.sca", size);
  ruvoTestLog log;
  EXPECT_EQ(1, plain->ReadData()) << "encrypted bytes are no matrix text";

  // Archive entries, plain and encrypted.
  for (bool crypting : { false, true }) {
    SCOPED_TRACE(crypting ? "encrypted entry" : "plain entry");
    const std::string archive = crypting ? "doc.6.zsca" : "doc.5.zsca";
    ruvoVMEItemScalarMatrix* entry = NewItem();
    entry->SetData(data);
    entry->SetCrypting(crypting);
    entry->SetIOMode(ruvoVMEItem::MEMORY_MODE);
    // Memory mode needs no file name: the bytes go to a buffer in the item, which is fetched
    // below.
    ASSERT_EQ(0, entry->StoreData(nullptr));
    EXPECT_FALSE(entry->GetDataModified());
    const char* buffer = nullptr;
    int bytes = 0;
    entry->GetOutputMemory(buffer, bytes);
    ASSERT_GT(bytes, 0);
    // A plain buffer equals the matrix text exactly, without the extra newline a file gets. An
    // encrypted one must differ.
    EXPECT_EQ(!crypting, std::string(buffer, bytes) == entry->GetMatrixText());
    // The URL names the entry inside the archive, and the reader below asks for the same name.
    entry->SetURL("doc.7.sca");
    {
      // The inner scope ends both streams before the archive is opened for reading. The zip stream
      // is declared second, so it is destroyed before the file it writes to.
      wxFFileOutputStream file(wxString::FromUTF8(m_Folder.File(archive)));
      wxZipOutputStream zip(file);
      ASSERT_TRUE(entry->StoreToArchive(&zip));
      ASSERT_TRUE(zip.Close());
    }
    entry->ReleaseOutputMemory();

    ruvoVMEItemScalarMatrix* back = Reader("doc.7.sca", size);
    back->SetCrypting(crypting);
    back->SetIOMode(ruvoVMEItem::MEMORY_MODE);
    back->SetArchiveFileName(archive.c_str());
    ExpectSameMatrix(data, back->GetData());
  }
}

} // namespace
