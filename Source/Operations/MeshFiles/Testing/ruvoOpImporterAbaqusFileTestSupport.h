#ifndef ruvoOpImporterAbaqusFileTestSupport_h
#define ruvoOpImporterAbaqusFileTestSupport_h

// Shared by the tests of the Abaqus importer: an import under a root of its
// own or a given one, and a fixture with a private folder for the files it
// writes and for the reader cache.

#include "ruvoAutoPointer.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoOpImporterAbaqusFile.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMEMesh.h"

#include <gtest/gtest.h>

#include <vtkUnstructuredGrid.h>

#include <memory>
#include <string>

namespace ruvoAbaqusTest {

// Runs a new importer on `path` in test mode under `root`, its cache in
// `folder`/Data and its printout kept off the terminal; returns the result
// of Import.
inline int ImportAbaqus(const std::string& path, const std::string& folder, ruvoVME* root)
{
  ruvoOpImporterAbaqusFile reader;
  reader.SetTestMode(true);
  reader.SetInput(root);
  reader.SetCacheDataFolder(folder + "/Data");
  reader.SetFileName(path.c_str());
  testing::internal::CaptureStdout();
  const int result = reader.Import();
  testing::internal::GetCapturedStdout();
  return result;
}

// Imports a file under a root of its own and keeps both.
class AbaqusImport
{
public:
  explicit AbaqusImport(const std::string& cacheFolder)
    : m_Root(ruvoVMEGeneric::New())
    , m_Op(std::make_unique<ruvoOpImporterAbaqusFile>())
  {
    m_Op->SetTestMode(true);
    m_Op->SetInput(m_Root);
    m_Op->SetCacheDataFolder(cacheFolder);
  }

  int Run(const std::string& fileName)
  {
    m_Op->m_FileName = fileName;
    testing::internal::CaptureStdout();
    const int result = m_Op->Import();
    m_Stdout = testing::internal::GetCapturedStdout();
    return result;
  }

  int Meshes() const { return m_Root->GetNumberOfChildren(); }
  ruvoVMEMesh* Mesh(int i) const { return ruvoVMEMesh::SafeDownCast(m_Root->GetChild(i)); }
  vtkUnstructuredGrid* Grid(int i) const
  {
    ruvoVMEMesh* mesh = Mesh(i);
    return mesh ? mesh->GetUnstructuredGridData() : nullptr;
  }
  ruvoOpImporterAbaqusFile* Op() { return m_Op.get(); }
  const std::string& Stdout() const { return m_Stdout; }

private:
  ruvoAutoPointer<ruvoVMEGeneric> m_Root;
  std::unique_ptr<ruvoOpImporterAbaqusFile> m_Op;
  std::string m_Stdout;
};

} // namespace ruvoAbaqusTest

class OpImporterAbaqusFileTest : public testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(m_Folder.IsValid()); }

  std::string Write(const std::string& name, const std::string& text)
  {
    const std::string path = m_Folder.File(name);
    EXPECT_TRUE(ruvoMeshTest::WriteText(path, text));
    return path;
  }
  std::string CacheFolder() const { return m_Folder.File("cache"); }

  ruvoMeshTest::TempFolder m_Folder;
};

#endif
