/*
 * Checks ruvoDirectory against real folders: the order of names, how loads add up, and what a
 * failed load leaves behind. Each test gets a fresh temporary folder and its own directory object,
 * and Names copies the listing into strings that can be compared whole.
 */
#include "ruvoDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <stdlib.h>

namespace fs = std::filesystem;

namespace {
class Directory : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/ruvoDirectoryXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Root = pattern;
    m_Dir = ruvoDirectory::New();
  }
  void TearDown() override
  {
    m_Dir->Delete();
    fs::remove_all(m_Root);
  }

  std::vector<std::string> Names() const
  {
    std::vector<std::string> names;
    for (int i = 0; i < m_Dir->GetNumberOfFiles(); ++i) {
      names.push_back(m_Dir->GetFile(i));
    }
    return names;
  }

  fs::path m_Root;
  ruvoDirectory* m_Dir = nullptr;
};
} // namespace

TEST_F(Directory, EmptyFolderListsDotAndDotDotOnly)
{
  EXPECT_STREQ(m_Dir->GetTypeName(), "ruvoDirectory");
  ASSERT_TRUE(m_Dir->Load(m_Root.c_str()));
  EXPECT_EQ(Names(), (std::vector<std::string>{ ".", ".." }));
  EXPECT_STREQ(m_Dir->GetDirectoryName(), m_Root.c_str());
  // Valid indexes here are 0 and 1; one step outside on either side gives null.
  EXPECT_EQ(m_Dir->GetFile(-1), nullptr);
  EXPECT_EQ(m_Dir->GetFile(2), nullptr);
}

TEST_F(Directory, NamesComeSortedByteWiseAndLoadsAppend)
{
  const fs::path first = m_Root / "first";
  const fs::path second = m_Root / "second";
  fs::create_directories(first / "sub");
  fs::create_directories(second);
  for (const char* name : { "b", "B", "a.txt", "#x", "\xc3\xa9" }) {
    std::ofstream(first / name) << "x";
  }
  std::ofstream(second / "only") << "x";

  ASSERT_TRUE(m_Dir->Load(first.c_str()));
  // Byte values set the order: '#' 0x23, '.' 0x2e, 'B' 0x42, 'a' 0x61, and 0xc3, the first byte of
  // the UTF-8 name, last.
  EXPECT_EQ(Names(),
            (std::vector<std::string>{ "#x", ".", "..", "B", "a.txt", "b", "sub", "\xc3\xa9" }));
  // A trailing '/' names the same folder; the names of both loads remain.
  ASSERT_TRUE(m_Dir->Load((second.string() + "/").c_str()));
  // The second load appends ".", ".." and "only" at 8 to 10, without merging them into the first
  // eight.
  EXPECT_EQ(m_Dir->GetNumberOfFiles(), 8 + 3);
  EXPECT_STREQ(m_Dir->GetFile(10), "only");
  EXPECT_EQ(m_Dir->GetDirectoryName(), second.string() + "/");
}

TEST_F(Directory, UnlistableFolderFailsAndLeavesTheListAlone)
{
  ASSERT_TRUE(m_Dir->Load(m_Root.c_str()));
  std::ofstream(m_Root / "file") << "x";
  EXPECT_FALSE(m_Dir->Load((m_Root / "missing").c_str()));
  EXPECT_FALSE(m_Dir->Load((m_Root / "file").c_str()));
  // "file" was created after the successful load, so its absence shows the list is a snapshot.
  EXPECT_EQ(Names(), (std::vector<std::string>{ ".", ".." }));
  EXPECT_STREQ(m_Dir->GetDirectoryName(), m_Root.c_str());
}
