#ifndef ruvoImporterTestSupport_h
#define ruvoImporterTestSupport_h

// Helpers the file importer and exporter tests share: an operation held by a
// unique pointer, and a fixture with text mode on, a data
// tree root and a private folder (mkdtemp) removed after the test, which
// writes files with VTK writers and checks failed imports.

#include "ruvoAutoPointer.h"
#include "ruvoTestLog.h"
#include "ruvoTextMode.h"
#include "ruvoVMERoot.h"

#include <gtest/gtest.h>

#include <vtkNew.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

template<class T>
using ruvoImporterTestPointer = std::unique_ptr<T>;

class ruvoImporterTestFixture : public ::testing::Test
{
protected:
  // `prefix` starts the name of the private folder.
  explicit ruvoImporterTestFixture(const char* prefix)
    : m_Prefix(prefix)
  {
  }

  void SetUp() override
  {
    m_TextMode = ruvoGetTextMode();
    ruvoSetTextMode(true);
    const std::string pattern = "/tmp/" + m_Prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(nullptr, mkdtemp(buffer.data()));
    m_Folder = buffer.data();
    m_Root = ruvoVMERoot::New();
    m_Root->Initialize();
  }
  void TearDown() override
  {
    m_Root->RemoveAllChildren();
    m_Root = nullptr;
    ruvoSetTextMode(m_TextMode);
    std::error_code error;
    std::filesystem::remove_all(m_Folder, error);
  }

  std::string Path(const std::string& name) const { return m_Folder + "/" + name; }

  // `data` written into the folder by a VTK writer, binary or ASCII.
  template<class Writer, class Data>
  std::string WriteWith(const std::string& name, Data* data, bool binary)
  {
    const std::string path = Path(name);
    vtkNew<Writer> writer;
    writer->SetInputData(data);
    writer->SetFileName(path.c_str());
    if (binary) {
      writer->SetFileTypeToBinary();
    } else {
      writer->SetFileTypeToASCII();
    }
    EXPECT_EQ(1, writer->Write());
    return path;
  }

  // Runs `op`'s import expecting failure: 1, no output, nothing under the
  // root and an error logged from `source`. What the import printed.
  template<class Op>
  std::string ExpectImportFails(Op& op, const char* source)
  {
    ruvoTestLog log;
    testing::internal::CaptureStdout();
    EXPECT_EQ(1, op.Import());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, op.GetOutput());
    EXPECT_EQ(0, m_Root->GetNumberOfChildren());
    EXPECT_TRUE(log.Contains(std::string("Error in: ") + source)) << log.Text();
    return printed;
  }

  std::string m_Prefix;
  bool m_TextMode = false;
  std::string m_Folder;
  ruvoAutoPointer<ruvoVMERoot> m_Root;
};

#endif
