/*
 * Checks how a storage carries a document to and from disk: the form of the written file, which
 * files a read accepts, and what stays in the folder after a store, release, delete or move. Store
 * and Restore reach the document through its OnStore and OnRestore callbacks, which the tests set
 * directly or through the fixture's Write and Read. The URL to store to and the URL to parse are
 * set separately, and files released for deletion belong to the store URL. Many tests compare the
 * folder before and after, since a failed step must leave the old files in place.
 */
#include "ruvoXMLStorage.h"
#include "ruvoUserFolders.h"
#include "ruvoIOTestSupport.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Extends the shared storage fixture with the path of its document and a short way to store a
// single value.
class XMLStorage : public ruvoStorageTest
{
protected:
  // The fixture's Write and Read use this same file, so a test can plant content here before a
  // Read or inspect the file after a Write.
  std::string DocumentPath() const { return m_Folder.File("doc.xml"); }

  // Writes a first document holding `value`.
  void WriteValue(const char* value)
  {
    Write([value](ruvoStorageElement* e) { e->StoreText("Value", value); });
  }
};

TEST_F(XMLStorage, WrittenDocumentIsStandaloneUTF8WithCarriageReturnLines)
{
  std::string text = Write([](ruvoStorageElement* e) {
    e->StoreText("A", "x");
    e->AppendChild("B")->StoreInteger("C", 1);
  });
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(0, text.compare(0, 5, "<?xml")) << "no byte-order mark before the declaration";
  // Cut out up to and including the closing mark, so that the checks below cannot be met by text
  // further down, such as the Version attribute of the top element.
  std::string declaration = text.substr(0, text.find("?>") + 2);
  EXPECT_NE(declaration.find("version=\"1.0\""), std::string::npos) << declaration;
  EXPECT_NE(declaration.find("encoding=\"UTF-8\""), std::string::npos) << declaration;
  EXPECT_NE(declaration.find("standalone=\"yes\""), std::string::npos) << declaration;
  EXPECT_NE(text.find("<TEST Version=\"2.2\">"), std::string::npos) << text;
  EXPECT_NE(text.find("\r"), std::string::npos);
  EXPECT_EQ(text.find("\n"), std::string::npos) << "lines end in single carriage returns";
  EXPECT_EQ(text.find("\r\r"), std::string::npos) << "no blank lines";
  // Each level is indented by two spaces and closing tags of nested elements stand on their own
  // line.
  EXPECT_NE(text.find("\r  <B>\r    <C>1</C>\r  </B>\r</TEST>"), std::string::npos)
    << "pretty-printed";

  // Reading the file back shows that the single carriage returns do not disturb the parser; XML
  // treats them as line breaks.
  std::string a;
  EXPECT_EQ(0, Read([&](ruvoStorageElement* e) {
              ruvoString value;
              e->RestoreText("A", value);
              a = value.GetCStr();
            }));
  EXPECT_EQ("x", a);
}

// Versions compare as decimal numbers: "2.10" is 2.1, below 2.2, and so is marked for upgrade like
// 2.0. Version 1.9 is refused, while 3.0 is read as it is. A top element without a version gives
// 0, yet the document is never asked to restore.
TEST_F(XMLStorage, VersionAndTypeOfTheTopElementDecideTheRead)
{
  struct Case
  {
    const char* Top; // the whole opening tag
    int Result;
    bool Restored;
    bool Upgrade;
    const char* Log;
  };
  const Case cases[] = {
    { "<TEST Version=\"2.2\">", 0, true, false, nullptr },
    { "<TEST Version=\"3.0\">", 0, true, false, nullptr },
    { "<TEST Version=\"2.0\">", 0, true, true, nullptr },
    { "<TEST Version=\"2.10\">", 0, true, true, nullptr },
    { "<TEST Version=\"1.9\">",
      1,
      false,
      false,
      "line 495\nXML parsing error: wrong file version v1.9, should be > v2.2" },
    { "<TEST>", 0, false, false, nullptr },
    { "<OTHER Version=\"2.2\">",
      1,
      false,
      false,
      "line 511\nXML parsing error: wrong file type, expected \"TEST\", found OTHER" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Top);
    ruvoTestLog log;
    std::string top = c.Top;
    // Takes the text between the opening bracket and the first space or closing bracket, so both
    // "<TEST>" and "<TEST Version=...>" give TEST for the end tag.
    std::string name = top.substr(1, top.find_first_of(" >") - 1);
    ruvoTestWriteFile(DocumentPath(), "<?xml version=\"1.0\"?>" + top + "<V>1</V></" + name + ">");
    bool restored = false;
    std::string versionSeen;
    EXPECT_EQ(c.Result, Read([&](ruvoStorageElement* e) {
                restored = true;
                ruvoString version;
                e->GetAttribute("Version", version);
                versionSeen = version.GetCStr();
              }));
    EXPECT_EQ(c.Restored, restored);
    // One storage serves every case, so the refused 1.9 right after 2.10 also shows that the
    // upgrade mark does not linger.
    EXPECT_EQ(c.Upgrade, m_Storage->NeedsUpgrade());
    if (c.Upgrade) {
      // In an upgraded document the callback finds the current version in the attribute, not the
      // one in the file.
      EXPECT_EQ("2.2", versionSeen);
    }
    if (c.Log != nullptr) {
      EXPECT_TRUE(log.Contains(c.Log)) << log.Text();
    }
  }
}

// A missing file has a result of its own, 8, while content that does not parse gives 1. In none of
// these cases does the document's callback run.
TEST_F(XMLStorage, ReadsThatCannotStartOrParseFail)
{
  struct Case
  {
    const char* Name;
    const char* Content; // null: no file
    int Result;
  };
  const Case cases[] = {
    { "missing file", nullptr, 8 },
    { "malformed", "<?xml version=\"1.0\"?><TEST Version=\"2.2\"><A></TEST>", 1 },
    { "empty", "", 1 },
    { "not xml", "KDX 2.2", 1 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Clears what the previous case wrote, so that a case without content really finds no file;
    // removing a file that is not there is no error.
    std::filesystem::remove(DocumentPath());
    if (c.Content != nullptr) {
      ruvoTestWriteFile(DocumentPath(), c.Content);
    }
    bool restored = false;
    EXPECT_EQ(c.Result, Read([&](ruvoStorageElement*) { restored = true; }));
    EXPECT_FALSE(restored);
    // The storage keeps the result as its error code, so a caller can still ask for it after the
    // read.
    EXPECT_EQ(c.Result, m_Storage->GetErrorCode());
  }
}

TEST_F(XMLStorage, ADocumentThatFailsToRestoreFailsTheRead)
{
  ruvoTestWriteFile(DocumentPath(), "<?xml version=\"1.0\"?><TEST Version=\"2.2\"/>");
  // Set directly instead of through Read, whose callbacks here return nothing, because this test
  // needs the document itself to report a failure. The parser URL then has to be set by hand too.
  m_Document.OnRestore = [](ruvoStorageElement*) { return 1; };
  m_Storage->SetParserURL(DocumentPath().c_str());
  EXPECT_EQ(1, m_Storage->Restore());
}

// Covers entities declared in the document, in an outside file and not at all. Each such document
// gives 1 and its callback is not run, so the text stays empty.
TEST_F(XMLStorage, DocumentTypesAndEntitiesAreNeverLoaded)
{
  ruvoTestWriteFile(m_Folder.File("secret.txt"), "TOP SECRET");
  // If it were loaded, this file would define "leak" as the content of secret.txt beside it.
  ruvoTestWriteFile(m_Folder.File("external.dtd"), "<!ENTITY leak SYSTEM \"secret.txt\">");
  const std::string secret = m_Folder.File("secret.txt");
  // Eight entities each repeat the one before ten times, starting from three letters: fully
  // expanded, the short text would grow to 3 times 10^8 characters.
  const std::string laughs = "<!DOCTYPE TEST [<!ENTITY a \"lol\">"
                             "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                             "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                             "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                             "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                             "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
                             "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
                             "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">"
                             "<!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">]>"
                             "<TEST Version=\"2.2\"><V>&i;</V></TEST>";
  struct Case
  {
    const char* Name;
    std::string Content;
  };
  const Case cases[] = {
    { "billion laughs", laughs },
    { "external entity",
      "<!DOCTYPE TEST [<!ENTITY leak SYSTEM \"file://" + secret +
        "\">]><TEST Version=\"2.2\"><V>&leak;</V></TEST>" },
    { "external DTD",
      "<!DOCTYPE TEST SYSTEM \"external.dtd\"><TEST Version=\"2.2\"><V>&leak;</V></TEST>" },
    { "parameter entity",
      "<!DOCTYPE TEST [<!ENTITY % p SYSTEM \"external.dtd\"> %p;]>"
      "<TEST Version=\"2.2\"><V>&leak;</V></TEST>" },
    { "undeclared entity", "<TEST Version=\"2.2\"><V>&leak;</V></TEST>" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ruvoTestWriteFile(DocumentPath(), "<?xml version=\"1.0\"?>" + c.Content);
    std::string seen;
    EXPECT_EQ(1, Read([&](ruvoStorageElement* e) {
                ruvoString text;
                e->RestoreText("V", text);
                seen = text.GetCStr();
              }));
    EXPECT_EQ(std::string::npos, seen.find("SECRET"));
    EXPECT_TRUE(seen.empty()) << "the document object never sees a refused document";
  }
  // Predefined and character references are ordinary text.
  ruvoTestWriteFile(DocumentPath(),
                    "<?xml version=\"1.0\"?><TEST Version=\"2.2\"><V>&lt;&amp;&#233;</V></TEST>");
  std::string seen;
  EXPECT_EQ(0, Read([&](ruvoStorageElement* e) {
              ruvoString text;
              e->RestoreText("V", text);
              seen = text.GetCStr();
            }));
  // The two named references become plain characters, and number 233 becomes its two UTF-8 bytes.
  EXPECT_EQ("<&\xC3\xA9", seen);
}

TEST_F(XMLStorage, EveryReadStartsWithoutTheStateOfTheLastOne)
{
  // Leaves two traces at once: the old version sets the upgrade mark and the callback sets an
  // error code. Both can still be read after this call and must be gone after the next one.
  ReadVersioned("2.0", "", [](ruvoStorageElement* e) { e->GetStorage()->SetErrorCode(2); });
  EXPECT_TRUE(m_Storage->NeedsUpgrade());
  EXPECT_EQ(2, m_Storage->GetErrorCode());
  EXPECT_EQ(0, ReadBody("", [](ruvoStorageElement*) {}));
  EXPECT_FALSE(m_Storage->NeedsUpgrade());
  EXPECT_EQ(0, m_Storage->GetErrorCode());
}

TEST_F(XMLStorage, AFailedStoreKeepsThePreviousDocument)
{
  WriteValue("old");
  const std::string old = ruvoTestReadFile(DocumentPath());
  ASSERT_NE(old.find("old"), std::string::npos);

  struct Case
  {
    const char* Name;
    std::function<int(ruvoStorageElement*)> Store;
    // 1 is passed on from the document's own callback; 2 stands for an error met while building or
    // writing the XML.
    int Result;
  };
  const Case cases[] = {
    { "document store fails",
      [](ruvoStorageElement* e) {
        e->StoreText("Value", "new");
        return 1;
      },
      1 },
    { "DOM exception",
      [](ruvoStorageElement* e) {
        e->StoreText("Value", "new");
        // An element name cannot hold spaces, so the append raises an exception, and the store
        // gives 2 although the callback has no failure of its own to report.
        e->AppendChild("not a name");
        return 0;
      },
      2 },
    { "text that XML cannot hold",
      [](ruvoStorageElement* e) {
        // XML 1.0 has no way to hold the control character 1. The callback succeeds, and the
        // failure shows only in the result of the store.
        e->StoreText("Value", "new\x01");
        return 0;
      },
      2 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    m_Document.OnStore = c.Store;
    EXPECT_EQ(c.Result, m_Storage->Store());
    EXPECT_EQ(old, ruvoTestReadFile(DocumentPath()));
    // A count of one means that no half-written file is left beside the document either.
    EXPECT_EQ(ruvoTestListFolder(m_Folder.Path()).size(), 1u) << "only doc.xml";
  }
}

TEST_F(XMLStorage, AStoreIntoAFolderThatCannotBeWrittenKeepsThePreviousDocument)
{
  // Root may write into a folder whatever its mode, so the store below would succeed.
  if (::geteuid() == 0) {
    GTEST_SKIP() << "folder permissions do not bind root";
  }
  std::filesystem::create_directory(m_Folder.File("locked"));
  const std::string path = m_Folder.File("locked/doc.xml");
  // Set before the first Write, so the old document lands inside the folder that is locked
  // afterwards.
  m_Storage->SetURL(path.c_str());
  Write([](ruvoStorageElement* e) { e->StoreText("Value", "old"); });
  const std::string old = ruvoTestReadFile(path);
  ::chmod(m_Folder.File("locked").c_str(), 0500);
  // Mode 0500 still allows reading and entering the folder but not creating files in it. The
  // document itself stays writable, so a store that overwrote it in place would succeed; the
  // expected 1 shows that a new file is needed first.
  m_Document.OnStore = [](ruvoStorageElement* e) { return e->StoreText("Value", "new"); };
  EXPECT_EQ(1, m_Storage->Store());
  ::chmod(m_Folder.File("locked").c_str(), 0700);
  EXPECT_EQ(old, ruvoTestReadFile(path));
  EXPECT_EQ(ruvoTestListFolder(m_Folder.File("locked")), std::vector<std::string>{ "doc.xml" });
}

TEST_F(XMLStorage, ANewDocumentThatCannotTakeItsNameStaysInItsOwnFile)
{
  // The name is taken by a folder: the folder stays, the new document is
  // kept beside it under the name the message gives.
  std::filesystem::create_directory(m_Folder.File("taken"));
  // A file inside makes sure the folder is not empty, so its survival can be checked by content.
  ruvoTestWriteFile(m_Folder.File("taken/inside.txt"), "i");
  m_Storage->SetURL(m_Folder.File("taken").c_str());
  m_Document.OnStore = [](ruvoStorageElement* e) { return e->StoreText("Value", "new"); };
  // 4 sets this case apart from the other failures: the document was written in full and only the
  // final name could not be given.
  EXPECT_EQ(4, m_Storage->Store());
  EXPECT_EQ("i", ruvoTestReadFile(m_Folder.File("taken/inside.txt")));
  std::vector<std::string> names = ruvoTestListFolder(m_Folder.Path());
  // Only the start of the name is fixed, so the file is searched for by prefix; rfind from
  // position 0 matches at the very beginning or not at all.
  auto copy = std::find_if(names.begin(), names.end(), [](const std::string& name) {
    return name.rfind("taken.#tmp.", 0) == 0;
  });
  ASSERT_NE(copy, names.end());
  EXPECT_NE(ruvoTestReadFile(m_Folder.File(*copy)).find("new"), std::string::npos);
}

TEST_F(XMLStorage, AReplacedDocumentKeepsItsPermissions)
{
  WriteValue("old");
  ::chmod(DocumentPath().c_str(), 0640);
  // This second store must carry the mode over. A newly created file would usually get another
  // one, for example 0644 under a umask of 022.
  WriteValue("new");
  struct stat info;
  ASSERT_EQ(0, ::stat(DocumentPath().c_str(), &info));
  // The mask drops the file type bits, which st_mode holds as well.
  EXPECT_EQ(0640u, info.st_mode & 0777);
  EXPECT_NE(ruvoTestReadFile(DocumentPath()).find("new"), std::string::npos);
}

// Names are numbered from 0 within a folder that belongs to one storage and that only its owner
// may enter. Releasing a name deletes its file; deleting the storage removes the folder with
// whatever is still inside.
TEST_F(XMLStorage, TemporaryFilesAreNamedInAPrivateFolderThatIsRemovedWithTheStorage)
{
  ruvoString first, second;
  m_Storage->GetTmpFile(first);
  m_Storage->GetTmpFile(second);
  // Kept as a copy, since it is compared again after the storage that gave it is gone.
  const std::string folder = m_Storage->GetTmpFolder();
  EXPECT_EQ(folder + "/#tmp.0", first.GetCStr());
  EXPECT_EQ(folder + "/#tmp.1", second.GetCStr());
  // Finding the text at position 0 means the folder path starts with it; what follows varies.
  EXPECT_EQ(0u, folder.find(ruvoUserFolders::GetTempFolder() + "/quorvel-storage."));
  struct stat info;
  ASSERT_EQ(0, ::stat(folder.c_str(), &info));
  EXPECT_EQ(0700u, info.st_mode & 0777);

  ruvoTestWriteFile(first.GetCStr(), "x");
  m_Storage->ReleaseTmpFile(first.GetCStr());
  EXPECT_FALSE(std::filesystem::exists(first.GetCStr()));

  // This file is never released, so the folder is not empty when the storage is deleted.
  ruvoTestWriteFile(second.GetCStr(), "y");
  m_Storage->Delete();
  // The fixture's pointer must not be left on the deleted object, and the new storage also shows
  // that a folder name is not used twice.
  m_Storage = ruvoXMLStorage::New();
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_NE(folder, m_Storage->GetTmpFolder());
}

// A release only marks a file. As long as the store has not succeeded, the old document is still
// the one on disk and may refer to it.
TEST_F(XMLStorage, ReleasedFilesGoOnlyAfterTheNextSuccessfulStore)
{
  ruvoTestWriteFile(m_Folder.File("bare.vtk"), "1");
  ruvoTestWriteFile(m_Folder.File("full.vtk"), "2");
  ASSERT_EQ(0, m_Storage->OpenDirectory(m_Folder.Path().c_str()));
  EXPECT_TRUE(m_Storage->IsFileInDirectory("bare.vtk"));
  // One file is released by bare name and one by full path; both forms must lead to the document's
  // folder.
  m_Storage->ReleaseURL("bare.vtk");
  m_Storage->ReleaseURL(m_Folder.File("full.vtk").c_str());

  m_Document.OnStore = [](ruvoStorageElement*) { return 1; };
  EXPECT_EQ(1, m_Storage->Store());
  EXPECT_TRUE(std::filesystem::exists(m_Folder.File("bare.vtk")));
  EXPECT_TRUE(std::filesystem::exists(m_Folder.File("full.vtk")));

  // Nothing is released again after the failed store, so the marks must have survived it for the
  // files to go now.
  WriteValue("v");
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File("bare.vtk")));
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File("full.vtk")));

  // A new document name forgets what was released for the old one.
  ruvoTestWriteFile(m_Folder.File("kept.vtk"), "3");
  m_Storage->ReleaseURL(m_Folder.File("kept.vtk").c_str());
  // Changing the URL between release and store drops the mark, so the successful store below
  // leaves the file alone.
  m_Storage->SetURL(m_Folder.File("other.xml").c_str());
  WriteValue("v");
  EXPECT_TRUE(std::filesystem::exists(m_Folder.File("kept.vtk")));
}

// A delete is carried out for a bare name found when the folder was listed, or for a full path
// inside the document's folder. Otherwise it gives 1 and the file stays.
TEST_F(XMLStorage, OnlyFilesOfTheDocumentAreDeleted)
{
  ruvoTestFolder elsewhere;
  ruvoTestWriteFile(elsewhere.File("precious.txt"), "p");
  ruvoTestWriteFile(m_Folder.File("listed.vtk"), "l");
  ruvoTestWriteFile(m_Folder.File("unlisted.vtk"), "u");
  ASSERT_EQ(0, m_Storage->OpenDirectory(m_Folder.Path().c_str()));
  // Created after the folder was listed, so its bare name is unknown to the storage even though
  // the file exists.
  ruvoTestWriteFile(m_Folder.File("later.vtk"), "n");

  ruvoTestLog log;
  EXPECT_EQ(1, m_Storage->DeleteURL(elsewhere.File("precious.txt").c_str()));
  // The path begins with the document's folder but climbs out of it into the neighbouring one, so
  // comparing the start of the text would not be enough to refuse it.
  EXPECT_EQ(1,
            m_Storage->DeleteURL((m_Folder.Path() + "/../" +
                                  std::filesystem::path(elsewhere.Path()).filename().string() +
                                  "/precious.txt")
                                   .c_str()));
  EXPECT_TRUE(std::filesystem::exists(elsewhere.File("precious.txt")));
  EXPECT_EQ(1, m_Storage->DeleteURL("later.vtk"));
  EXPECT_TRUE(std::filesystem::exists(m_Folder.File("later.vtk")));
  EXPECT_EQ(0, m_Storage->DeleteURL("listed.vtk"));
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File("listed.vtk")));
  // A full path in the document's folder is accepted. Despite its name, this file was already
  // there when the folder was listed.
  EXPECT_EQ(0, m_Storage->DeleteURL(m_Folder.File("unlisted.vtk").c_str()));
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File("unlisted.vtk")));
}

TEST_F(XMLStorage, FinishedFilesReplaceTheirTargetOrLeaveItAlone)
{
  ruvoTestWriteFile(m_Folder.File("item.vtk"), "old");
  ruvoString local;
  m_Storage->GetTmpFile(local);
  ruvoTestWriteFile(local.GetCStr(), "new");
  // The bare target name means a file beside the document. On success the source is used up: it
  // becomes the target and no longer exists under its old name.
  EXPECT_EQ(0, m_Storage->StoreToURL(local.GetCStr(), "item.vtk"));
  EXPECT_EQ("new", ruvoTestReadFile(m_Folder.File("item.vtk")));
  EXPECT_FALSE(std::filesystem::exists(local.GetCStr()));

  // The source is gone after the first call, so this one must fail, and it must do so without
  // first removing the target.
  EXPECT_EQ(1, m_Storage->StoreToURL(local.GetCStr(), m_Folder.File("item.vtk").c_str()));
  EXPECT_EQ("new", ruvoTestReadFile(m_Folder.File("item.vtk")));
}

// A plain rename cannot cross file systems, so the content has to be copied and the source
// removed, with the same outcome as a move within one folder.
TEST_F(XMLStorage, FinishedFilesMoveAcrossFileSystems)
{
  struct stat here, there;
  // Different device numbers prove that the two folders lie on different file systems; without
  // that the test would only repeat the ordinary move.
  if (::stat(m_Folder.Path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
      here.st_dev == there.st_dev) {
    GTEST_SKIP() << "no second file system at hand";
  }
  // A writable array rather than a pointer to a literal, because mkstemp puts the final name in
  // place of the X characters.
  char pattern[] = "/dev/shm/ruvoIOTest.XXXXXX";
  int fd = ::mkstemp(pattern);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ruvoTestWriteFile(pattern, "moved");
  ruvoTestWriteFile(m_Folder.File("item.vtk"), "old");
  EXPECT_EQ(0, m_Storage->StoreToURL(pattern, "item.vtk"));
  EXPECT_EQ("moved", ruvoTestReadFile(m_Folder.File("item.vtk")));
  EXPECT_FALSE(std::filesystem::exists(pattern));
  // Cleans up when the move failed; after a successful one there is nothing left to remove.
  std::filesystem::remove(pattern);
}

TEST_F(XMLStorage, BareNamesAreLookedUpBesideTheDocumentBeingRead)
{
  ruvoString resolved;
  // This parser URL has no folder part, so there is no place to look beside: the result is 2 and
  // the name is handed back unchanged.
  m_Storage->SetParserURL("doc.xml");
  EXPECT_EQ(2, m_Storage->ResolveInputURL("item.vtk", resolved));
  EXPECT_STREQ("item.vtk", resolved.GetCStr());

  ruvoTestWriteFile(m_Folder.File("item.vtk"), "x");
  m_Storage->SetParserURL(DocumentPath().c_str());
  EXPECT_EQ(0, m_Storage->ResolveInputURL("item.vtk", resolved));
  EXPECT_EQ(m_Folder.File("item.vtk"), resolved.GetCStr());
  // A full path needs no lookup beside the document and is accepted with 0 as well.
  EXPECT_EQ(0, m_Storage->ResolveInputURL(m_Folder.File("item.vtk").c_str(), resolved));
}

} // namespace
