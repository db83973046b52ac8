#ifndef ruvoOpImporterAnsysTestSupport_h
#define ruvoOpImporterAnsysTestSupport_h

// Shared by the tests of the Ansys importers: a tree root to import under,
// a private folder for the reader cache and for written fixtures, lookups
// into the imported meshes, and for the tests of one importer an import
// that keeps the importer's printout off the terminal; the import and
// point checks are also used by the Ansys writer tests to read their files
// back.

#include "ruvoMeshTestSupport.h"
#include "ruvoOpImporterAnsysCommon.h"
#include "ruvoTestLog.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMERoot.h"

#include <gtest/gtest.h>

#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkIntArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkUnstructuredGrid.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ruvoAnsysTest {

// The Ansys fixtures of the repository.
inline std::string TestDataFolder()
{
  return ruvoMeshTest::TestDataDir() + "/Ansys";
}

// Runs `importer` on `path` in test mode under `root`, its cache in
// `folder`/Data; returns the result of Import.
inline int ImportAnsys(ruvoOpImporterAnsysCommon* importer,
                       const std::string& path,
                       const std::string& folder,
                       ruvoVMERoot* root)
{
  importer->SetTestMode(true);
  importer->SetCacheDataFolder(folder + "/Data");
  importer->SetFileName(path.c_str());
  importer->SetInput(root);
  return importer->Import();
}

// Index of the tuple whose "Id" is `id`, or -1.
inline vtkIdType IndexOfId(vtkDataSetAttributes* data, int id)
{
  vtkIntArray* ids = vtkIntArray::SafeDownCast(data->GetArray("Id"));
  if (!ids) {
    return -1;
  }
  for (vtkIdType i = 0; i < ids->GetNumberOfTuples(); ++i) {
    if (ids->GetValue(i) == id) {
      return i;
    }
  }
  return -1;
}

// The grid of the only mesh under `root` (null and a failure otherwise).
inline vtkUnstructuredGrid* OnlyGrid(ruvoVMERoot* root)
{
  EXPECT_EQ(1, root->GetNumberOfChildren());
  ruvoVMEMesh* mesh =
    root->GetNumberOfChildren() == 1 ? ruvoVMEMesh::SafeDownCast(root->GetChild(0)) : nullptr;
  EXPECT_NE(nullptr, mesh);
  return mesh ? mesh->GetUnstructuredGridData() : nullptr;
}

// Expects `points[p]` exactly at node `nodeIds[p]` of `grid`.
inline void ExpectPointsAtNodes(vtkUnstructuredGrid* grid,
                                const std::vector<std::array<double, 3>>& points,
                                const std::vector<int>& nodeIds)
{
  for (std::size_t p = 0; p < points.size(); ++p) {
    const vtkIdType index = IndexOfId(grid->GetPointData(), nodeIds[p]);
    ASSERT_GE(index, 0) << "node " << nodeIds[p];
    double x[3];
    grid->GetPoint(index, x);
    EXPECT_EQ(points[p][0], x[0]);
    EXPECT_EQ(points[p][1], x[1]);
    EXPECT_EQ(points[p][2], x[2]);
  }
}

} // namespace ruvoAnsysTest

class ruvoAnsysImportTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Temp = std::make_unique<ruvoMeshTest::TempFolder>();
    ASSERT_TRUE(m_Temp->IsValid());
    m_Folder = m_Temp->Path();
    m_Root = ruvoVMERoot::New();
    m_Root->Register(nullptr);
  }
  void TearDown() override
  {
    if (m_Root) {
      m_Root->UnRegister(nullptr);
      m_Root = nullptr;
    }
    m_Temp.reset();
  }

  // Writes `text` into the private folder as `name`; returns its path.
  std::string WriteFile(const std::string& name, const std::string& text)
  {
    const std::string path = m_Temp->File(name);
    EXPECT_TRUE(ruvoMeshTest::WriteText(path, text)) << path;
    return path;
  }

  // Runs the importer on `path` in test mode, the cache in the private
  // folder; returns the result of Import.
  int Import(ruvoOpImporterAnsysCommon* op, const std::string& path)
  {
    return ruvoAnsysTest::ImportAnsys(op, path, m_Folder, m_Root);
  }

  // The meshes attached under the root, by name.
  std::map<std::string, ruvoVMEMesh*> Meshes()
  {
    std::map<std::string, ruvoVMEMesh*> meshes;
    for (int i = 0; i < m_Root->GetNumberOfChildren(); ++i) {
      ruvoVMEMesh* mesh = ruvoVMEMesh::SafeDownCast(m_Root->GetChild(i));
      if (mesh) {
        meshes[mesh->GetName()] = mesh;
      }
    }
    return meshes;
  }

  // Point index of node `id`, or -1.
  static vtkIdType PointOfNode(vtkUnstructuredGrid* grid, int id)
  {
    return ruvoAnsysTest::IndexOfId(grid->GetPointData(), id);
  }

  // Cell index of element `id`, or -1.
  static vtkIdType CellOfElement(vtkUnstructuredGrid* grid, int id)
  {
    return ruvoAnsysTest::IndexOfId(grid->GetCellData(), id);
  }

  // The element numbers of the grid, in cell order.
  static std::vector<int> ElementIds(vtkUnstructuredGrid* grid)
  {
    std::vector<int> result;
    vtkIntArray* ids = vtkIntArray::SafeDownCast(grid->GetCellData()->GetArray("Id"));
    for (vtkIdType i = 0; ids && i < ids->GetNumberOfTuples(); ++i) {
      result.push_back(ids->GetValue(i));
    }
    return result;
  }

  // The node numbers of cell `cell`, in the cell's order.
  static std::vector<int> CellNodes(vtkUnstructuredGrid* grid, vtkIdType cell)
  {
    std::vector<int> result;
    vtkIntArray* ids = vtkIntArray::SafeDownCast(grid->GetPointData()->GetArray("Id"));
    vtkIdType n = 0;
    const vtkIdType* points = nullptr;
    grid->GetCellPoints(cell, n, points);
    for (vtkIdType k = 0; k < n; ++k) {
      result.push_back(ids ? ids->GetValue(points[k]) : -1);
    }
    return result;
  }

  // Value of cell array `name` at `cell`; NaN when the array is missing.
  static double CellValue(vtkUnstructuredGrid* grid, const char* name, vtkIdType cell)
  {
    vtkDataArray* a = grid->GetCellData()->GetArray(name);
    return a ? a->GetTuple1(cell) : std::nan("");
  }

  // Whether the cache's parent folder holds nothing once the import ended.
  bool CacheFolderIsEmpty() const
  {
    const std::string data = m_Folder + "/Data";
    if (!std::filesystem::exists(data)) {
      return true;
    }
    return std::filesystem::is_empty(data);
  }

  // Expects a failed import to have left no mesh and no cache behind.
  void ExpectNothingLeft()
  {
    EXPECT_EQ(0, m_Root->GetNumberOfChildren());
    EXPECT_TRUE(CacheFolderIsEmpty());
  }

  std::unique_ptr<ruvoMeshTest::TempFolder> m_Temp;
  std::string m_Folder;
  ruvoVMERoot* m_Root = nullptr;
};

// The fixture for the tests of one importer.
template<class Importer>
class ruvoAnsysImporterTest : public ruvoAnsysImportTest
{
protected:
  // Imports `path` with a new importer, its standard output captured (and
  // kept in `out` when given); the importer is deleted before the return,
  // as once an import of the application ends.
  int ImportQuietly(const std::string& path, std::string* out = nullptr)
  {
    auto op = std::make_unique<Importer>();
    testing::internal::CaptureStdout();
    const int result = Import(op.get(), path);
    const std::string printed = testing::internal::GetCapturedStdout();
    if (out) {
      *out = printed;
    }
    return result;
  }

  // Imports `path` and gives the grid of its mesh `name`; null, and a
  // failure with the log, when the import fails or makes no such mesh.
  vtkUnstructuredGrid* ImportGrid(const std::string& path, const std::string& name)
  {
    ruvoTestLog log;
    EXPECT_EQ(0, ImportQuietly(path)) << log.Text();
    std::map<std::string, ruvoVMEMesh*> meshes = Meshes();
    EXPECT_EQ(1u, meshes.count(name)) << name;
    return meshes.count(name) ? meshes[name]->GetUnstructuredGridData() : nullptr;
  }
};

#endif
