#ifndef ruvoTestFolderSupport_h
#define ruvoTestFolderSupport_h

// Fixture pieces the file-handling VME tests share: a private folder per
// test, whole-file reads and writes, scoped environment variables.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <ftw.h>
#include <stdlib.h>

namespace ruvoVMETesting {

// The whole file, bytes as they are; empty when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file with `bytes`.
inline void WriteFile(const std::string& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Sets (or, for null, removes) an environment variable and puts the old
// value back at the end of the scope.
class ScopedEnv
{
public:
  ScopedEnv(const char* name, const char* value)
    : m_Name(name)
  {
    const char* old = std::getenv(name);
    m_Had = old != nullptr;
    m_Old = m_Had ? old : "";
    Set(value);
  }
  ~ScopedEnv() { Set(m_Had ? m_Old.c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  void Set(const char* value)
  {
    if (value != nullptr) {
      ::setenv(m_Name.c_str(), value, 1);
    } else {
      ::unsetenv(m_Name.c_str());
    }
  }

private:
  std::string m_Name;
  std::string m_Old;
  bool m_Had = false;
};

// A private folder "/tmp/<prefix>.XXXXXX" for the files of one test,
// removed with all it holds afterwards.
class ruvoTestFolderFixture : public ::testing::Test
{
protected:
  explicit ruvoTestFolderFixture(const char* prefix)
    : m_Prefix(prefix)
  {
  }

  void SetUp() override
  {
    std::string pattern = "/tmp/" + m_Prefix + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(nullptr, mkdtemp(buffer.data()));
    m_Folder = buffer.data();
  }
  void TearDown() override
  {
    nftw(
      m_Folder.c_str(),
      [](const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); },
      16,
      FTW_DEPTH | FTW_PHYS);
  }

  std::string Path(const std::string& name) const { return m_Folder + "/" + name; }

  std::string m_Folder;

private:
  std::string m_Prefix;
};

} // namespace ruvoVMETesting

#endif
