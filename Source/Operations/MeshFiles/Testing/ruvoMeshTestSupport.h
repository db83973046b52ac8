#ifndef ruvoMeshTestSupport_h
#define ruvoMeshTestSupport_h

// Helpers shared by the mesh reader and writer tests: private temporary
// folders, small text files, the data folders, a record of modal dialogs
// (answered without showing), a scope that sets text mode and one that fixes
// the writers' time stamp.

#include "../../Base/Testing/ruvoTestModeScope.h"
#include "ruvoTestDialogRecorder.h"
#include "ruvoTextMode.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace ruvoMeshTest {

// A private folder (mkdtemp, mode 0700) under $TMPDIR or /tmp, removed with
// everything in it when the object goes.
class TempFolder
{
public:
  TempFolder()
  {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvel-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr) {
      m_Path = buffer.data();
    }
  }
  ~TempFolder()
  {
    if (!m_Path.empty()) {
      std::error_code error;
      std::filesystem::remove_all(m_Path, error);
    }
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool IsValid() const { return !m_Path.empty(); }
  const std::string& Path() const { return m_Path; }
  // Path of `name` inside the folder.
  std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
  std::string m_Path;
};

// Writes `text` as the whole file (binary, so line ends stay as given).
inline bool WriteText(const std::string& path, const std::string& text)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

inline std::string ReadText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool FileExists(const std::string& path)
{
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// The repository's fixtures, and among them the real Ansys archives (with
// their licence).
inline std::string TestDataDir()
{
  return QUORVEL_TEST_DATA_DIR;
}
inline std::string AnsysArchivesDir()
{
  return TestDataDir() + "/Ansys/archives";
}

// Sets text mode and the GUI flag for the scope and restores them.
using ModeScope = ruvoBaseTesting::ModeScope;

// Records every modal dialog and answers OK without showing it.
using DialogRecorder = ruvoTestDialogRecorder;

// The writers' time stamp fixed at the epoch (SOURCE_DATE_EPOCH 0) for the
// scope, so that repeated writes give the same bytes.
struct FixedTime
{
  FixedTime() { setenv("SOURCE_DATE_EPOCH", "0", 1); }
  ~FixedTime() { unsetenv("SOURCE_DATE_EPOCH"); }
  FixedTime(const FixedTime&) = delete;
  FixedTime& operator=(const FixedTime&) = delete;
};

} // namespace ruvoMeshTest

#endif
