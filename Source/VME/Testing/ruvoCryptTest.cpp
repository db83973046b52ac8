/*
 * Checks the checksum and encryption functions with known digests, round trips and deliberately
 * damaged input. The tests write into a private folder, change what was written and read it back
 * through the same functions. Decryption has one contract throughout: on success the output string
 * is replaced by the plain bytes, on failure the result is false and the string is empty. The last
 * test changes the environment and the shared settings store, so it resets that store at both
 * ends.
 */
#include "ruvoCrypt.h"

#include "ruvoSettingsStore.h"
#include "ruvoTestFolderSupport.h"
#include "ruvoTestLog.h"

#include <gtest/gtest.h>

#include <cryptopp/default.h>
#include <cryptopp/files.h>
#include <cryptopp/filters.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <ftw.h>
#include <unistd.h>

#include <wx/confbase.h>

namespace {
using ruvoVMETesting::ReadFile;
using ruvoVMETesting::ruvoTestFolderFixture;
using ruvoVMETesting::ScopedEnv;
using ruvoVMETesting::WriteFile;

// A private folder for the files of one test, removed afterwards.
class CryptTest : public ruvoTestFolderFixture
{
protected:
  CryptTest()
    : ruvoTestFolderFixture("ruvoCryptTest")
  {
  }

  // Lists every name except the two dot entries, hidden files included, so a leftover temporary
  // file would show up. The order is whatever readdir gives, which is enough for a folder expected
  // to hold one file. A folder that cannot be opened gives an empty list.
  std::vector<std::string> ListFolder() const
  {
    std::vector<std::string> names;
    if (DIR* dir = opendir(m_Folder.c_str())) {
      while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") {
          names.push_back(name);
        }
      }
      closedir(dir);
    }
    return names;
  }
};

// Binary payload with zero bytes, longer than one cipher block.
std::string Payload()
{
  // The explicit length of 27 covers the text and its newline without the terminator. The 300
  // bytes that follow run from 0 to 255 and then from 0 to 43, so the payload of 327 bytes holds
  // two zeros and every byte value.
  std::string bytes("# vtk DataFile Version 3.0\n", 27);
  for (int i = 0; i < 300; ++i) {
    bytes.push_back(static_cast<char>(i % 256));
  }
  return bytes;
}

// Both pass phrases have 30 lower-case letters, so a refusal of the other one is due to its
// content and not to its length.
const char* const PASS = "abcdefghijklmnopqrstuvwxyzabcd";
const char* const OTHER_PASS = "zyxwvutsrqponmlkjihgfedcbazyxw";
} // namespace

TEST_F(CryptTest, ChecksumsAreUpperCaseMD5OfFilesAndBuffers)
{
  struct Case
  {
    std::string bytes;
    const char* md5;
  };
  // The third case has a zero byte in the middle and needs the length constructor. Code that
  // stopped at the zero would give the digest of "a" instead.
  const Case cases[] = {
    { std::string(), "D41D8CD98F00B204E9800998ECF8427E" },
    { std::string("abc"), "900150983CD24FB0D6963F7D28E17F72" },
    { std::string("a\0b", 3), "70350F6027BCE3713F6B76473084309B" },
  };
  for (const Case& c : cases) {
    // Starts empty for each case, because the checksum functions append to the string and do not
    // clear it.
    std::string fromBuffer;
    ChecksumOfBuffer(c.bytes.data(), static_cast<int>(c.bytes.size()), fromBuffer);
    EXPECT_EQ(c.md5, fromBuffer);

    WriteFile(Path("data.bin"), c.bytes);
    std::string fromFile;
    ChecksumOfFile(Path("data.bin").c_str(), fromFile);
    EXPECT_EQ(c.md5, fromFile);
  }
  // The text is appended to what the caller passes.
  std::string text = "x";
  ChecksumOfBuffer("abc", 3, text);
  EXPECT_EQ("x900150983CD24FB0D6963F7D28E17F72", text);
}

TEST_F(CryptTest, ChecksumOfUnreadableFileReportsTheFileAndGivesNoText)
{
  // The two names fail at different points: a missing file cannot be opened, while a folder can be
  // opened on Linux but not read as data.
  const std::string names[] = { Path("missing.vtk"), m_Folder };
  for (const std::string& name : names) {
    std::string text;
    // Checksum errors go to standard output, not to the log, so the output is captured around this
    // one call.
    testing::internal::CaptureStdout();
    ChecksumOfFile(name.c_str(), text);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(text.empty()) << name;
    EXPECT_NE(std::string::npos, out.find("-----ERROR-----")) << out;
    EXPECT_NE(std::string::npos,
              out.find("Problem on calculating Checksum on file " + name + " !!"))
      << out;
  }
  std::string text;
  testing::internal::CaptureStdout();
  // A null buffer with a length of 4 is reported as an error and is not read.
  ChecksumOfBuffer(nullptr, 4, text);
  EXPECT_NE(
    std::string::npos,
    testing::internal::GetCapturedStdout().find("Problem on calculating Checksum on string!!"));
  EXPECT_TRUE(text.empty());
}

TEST_F(CryptTest, FileEncryptionRoundTripsBinaryBytesAndReplacesAtomically)
{
  const std::string payload = Payload();
  const std::string file = Path("item.vtk");
  // The target already exists, so the write has to replace it instead of creating it.
  WriteFile(file, "old contents");
  ASSERT_TRUE(
    EncryptBufferToFile(payload.data(), static_cast<int>(payload.size()), file.c_str(), PASS));
  EXPECT_EQ(std::vector<std::string>{ "item.vtk" }, ListFolder()); // no temporary left
  const std::string cipher = ReadFile(file);
  EXPECT_EQ(std::string::npos, cipher.find("vtk DataFile"));

  // The old text shows that decryption replaces the string, where the checksum functions append to
  // it.
  std::string plain = "stale";
  ASSERT_TRUE(DecryptFileToString(file.c_str(), plain, PASS));
  EXPECT_EQ(payload, plain);

  // Empty input round-trips too.
  ASSERT_TRUE(EncryptBufferToFile("", 0, file.c_str(), PASS));
  ASSERT_TRUE(DecryptFileToString(file.c_str(), plain, PASS));
  EXPECT_TRUE(plain.empty());

  // A folder that does not exist: false, nothing made.
  EXPECT_FALSE(EncryptBufferToFile("x", 1, Path("no/such/file").c_str(), PASS));
  // An empty pass phrase is refused, even though the target file could be written.
  EXPECT_FALSE(EncryptBufferToFile("x", 1, file.c_str(), ""));
}

TEST_F(CryptTest, FailedDecryptionGivesNoDataAndIsLoggedWithoutThePassPhrase)
{
  const std::string payload = Payload();
  const std::string file = Path("item.vtk");
  ASSERT_TRUE(
    EncryptBufferToFile(payload.data(), static_cast<int>(payload.size()), file.c_str(), PASS));
  const std::string cipher = ReadFile(file);

  // One bit changes in the middle and one in the last byte. The length stays the same, so the
  // damage can only be found by checking the decrypted content.
  std::string flipped = cipher;
  flipped[flipped.size() / 2] ^= 0x01;
  std::string lastByte = cipher;
  lastByte.back() ^= 0x80;

  struct Case
  {
    const char* what;
    std::string bytes;
    const char* pass;
  };
  const Case cases[] = {
    { "other pass phrase", cipher, OTHER_PASS },
    { "flipped body byte", flipped, PASS },
    { "flipped MAC byte", lastByte, PASS },
    { "truncated", cipher.substr(0, cipher.size() - 5), PASS },
    { "header only", cipher.substr(0, 20), PASS },
    { "empty file", std::string(), PASS },
    { "plain data", payload, PASS },
  };
  for (const Case& c : cases) {
    WriteFile(file, c.bytes);
    // A new log for each case keeps a message from an earlier case from satisfying this one.
    ruvoTestLog log;
    std::string plain = "stale";
    EXPECT_FALSE(DecryptFileToString(file.c_str(), plain, c.pass)) << c.what;
    EXPECT_TRUE(plain.empty()) << c.what;
    EXPECT_TRUE(log.Contains("Cannot decrypt")) << c.what << log.Text();
    EXPECT_FALSE(log.Contains(c.pass)) << c.what;
  }

  std::string plain = "stale";
  EXPECT_FALSE(DecryptFileToString(Path("missing").c_str(), plain, PASS));
  EXPECT_TRUE(plain.empty());
}

TEST_F(CryptTest, FilesOfTheOlderTripleDESSchemeAreStillRead)
{
  const std::string payload = Payload();
  std::string legacy;
  // Passing true makes the source push all its data through in the constructor, so the string is
  // complete after this statement. Each filter owns the one attached to it, so nothing is deleted
  // by hand.
  CryptoPP::StringSource(
    payload, true, new CryptoPP::LegacyEncryptorWithMAC(PASS, new CryptoPP::StringSink(legacy)));
  WriteFile(Path("old.vtk"), legacy);

  std::string plain;
  ASSERT_TRUE(DecryptFileToString(Path("old.vtk").c_str(), plain, PASS));
  EXPECT_EQ(payload, plain);
  // A wrong pass phrase must fail for the older scheme too, and must leave nothing of the earlier
  // successful result in the string.
  EXPECT_FALSE(DecryptFileToString(Path("old.vtk").c_str(), plain, OTHER_PASS));
  EXPECT_TRUE(plain.empty());

  // New files use the current scheme (AES with HMAC-SHA-256).
  ASSERT_TRUE(EncryptBufferToFile(
    payload.data(), static_cast<int>(payload.size()), Path("new.vtk").c_str(), PASS));
  std::string current;
  // Decrypts with the library directly. DecryptFileToString accepts both schemes, so it could not
  // show which one was used for writing.
  EXPECT_NO_THROW(CryptoPP::FileSource(
    Path("new.vtk").c_str(),
    true,
    new CryptoPP::DefaultDecryptorWithMAC(PASS, new CryptoPP::StringSink(current))));
  EXPECT_EQ(payload, current);
}

TEST_F(CryptTest, TextEncryptionWritesBase64LinesOfAtMost72AndDecryptsBack)
{
  const std::string payload = Payload();
  std::string text;
  ASSERT_TRUE(EncryptStringToText(payload.data(), static_cast<int>(payload.size()), text, PASS));

  std::istringstream lines(text);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_LE(line.size(), 72u);
    EXPECT_EQ(
      std::string::npos,
      line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="));
  }
  // Base64 turns 327 bytes into at least 436 characters, more than six lines of 72, so the line
  // breaking is really exercised.
  EXPECT_GT(count, 1);

  std::string plain;
  ASSERT_TRUE(DecryptTextToString(text.data(), static_cast<int>(text.size()), plain, PASS));
  EXPECT_EQ(payload, plain);
  // The text written to a file (an archive entry extracted) is read as well.
  WriteFile(Path("entry.vtk"), text);
  ASSERT_TRUE(DecryptFileToString(Path("entry.vtk").c_str(), plain, PASS));
  EXPECT_EQ(payload, plain);

  ruvoTestLog log;
  EXPECT_FALSE(DecryptTextToString(text.data(), static_cast<int>(text.size()), plain, OTHER_PASS));
  EXPECT_TRUE(plain.empty());
  // The character is always changed, and always to another Base64 letter. The text still decodes,
  // so the failure has to come from decryption. Index 10 is inside the first line, so no line
  // break is hit.
  text[10] = text[10] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(DecryptTextToString(text.data(), static_cast<int>(text.size()), plain, PASS));
  EXPECT_TRUE(plain.empty());
}

// The built-in pass phrase: environment variable, else settings key, else
// the default of 30 lower-case letters, used by the forms without one.
TEST_F(CryptTest, BuiltInPassPhraseComesFromTheEnvironmentOrTheSettings)
{
  // The settings are looked up under the home folder, so it is moved to the private one and the
  // variables that could override it are unset. The store is reset only after that, so that it
  // opens again with these values.
  ScopedEnv home("HOME", m_Folder.c_str());
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  ScopedEnv variable("RUVO_DATA_ENCRYPTION_PASS_PHRASE", nullptr);
  ruvoSettingsStoreReset();

  const std::string builtIn = ruvoGetDataEncryptionPassPhrase();
  ASSERT_EQ(30u, builtIn.size());
  EXPECT_EQ(std::string::npos, builtIn.find_first_not_of("abcdefghijklmnopqrstuvwxyz"));

  const std::string payload = Payload();
  const std::string file = Path("item.vtk");
  ASSERT_TRUE(EncryptBufferToFile(payload.data(), static_cast<int>(payload.size()), file.c_str()));
  std::string plain;
  ASSERT_TRUE(DecryptFileToString(file.c_str(), plain, builtIn.c_str()));
  EXPECT_EQ(payload, plain);
  ASSERT_TRUE(DecryptFileToString(file.c_str(), plain));
  EXPECT_EQ(payload, plain);

  ruvoSettingsStore().Write("DataEncryptionPassPhrase", wxString(OTHER_PASS));
  EXPECT_EQ(OTHER_PASS, ruvoGetDataEncryptionPassPhrase());
  {
    ruvoTestLog log;
    // The file was written with the default phrase, so it no longer decrypts. The phrase is looked
    // up on each call and not remembered from the first one.
    EXPECT_FALSE(DecryptFileToString(file.c_str(), plain));
    EXPECT_FALSE(log.Contains(OTHER_PASS));
    EXPECT_FALSE(log.Contains(builtIn));
  }
  std::string text;
  ASSERT_TRUE(EncryptStringToText("abc", 3, text));
  ASSERT_TRUE(DecryptTextToString(text.data(), static_cast<int>(text.size()), plain, OTHER_PASS));
  EXPECT_EQ("abc", plain);

  // The settings key still holds the other phrase here, which shows that the environment wins over
  // it.
  variable.Set(PASS);
  EXPECT_EQ(PASS, ruvoGetDataEncryptionPassPhrase());
  variable.Set(nullptr);

  ruvoSettingsStore().DeleteEntry("DataEncryptionPassPhrase");
  EXPECT_EQ(builtIn, ruvoGetDataEncryptionPassPhrase());

  // Drops the store that belongs to the private folder, so that later tests do not go on using it.
  ruvoSettingsStoreReset();
}
