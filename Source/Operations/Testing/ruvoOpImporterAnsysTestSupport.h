#ifndef ruvoOpImporterAnsysTestSupport_h
#define ruvoOpImporterAnsysTestSupport_h

// Shared by the tests of the Ansys importers: a tree root to import under,
// a private folder for the reader cache and for written fixtures, and
// lookups into the imported meshes.

#include "ruvoOpImporterAnsysCommon.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMERoot.h"

#include <gtest/gtest.h>

#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkIntArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkUnstructuredGrid.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

class ruvoAnsysImportTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/ruvoAnsysImportTest-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    m_Folder = pattern;
    m_Root = ruvoVMERoot::New();
    m_Root->Register(nullptr);
  }
  void TearDown() override
  {
    m_Root->UnRegister(nullptr);
    std::error_code error;
    std::filesystem::remove_all(m_Folder, error);
  }

  // Writes `text` into the private folder as `name`; returns its path.
  std::string WriteFile(const std::string& name, const std::string& text)
  {
    const std::string path = m_Folder + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  // Runs the importer on `path` in test mode, the cache in the private
  // folder; returns the result of Import.
  int Import(ruvoOpImporterAnsysCommon* op, const std::string& path)
  {
    op->SetTestMode(true);
    op->SetCacheDataFolder(m_Folder + "/Data");
    op->SetFileName(path.c_str());
    op->SetInput(m_Root);
    return op->Import();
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
    vtkIntArray* ids = vtkIntArray::SafeDownCast(grid->GetPointData()->GetArray("Id"));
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

  // Cell index of element `id`, or -1.
  static vtkIdType CellOfElement(vtkUnstructuredGrid* grid, int id)
  {
    vtkIntArray* ids = vtkIntArray::SafeDownCast(grid->GetCellData()->GetArray("Id"));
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

  std::string m_Folder;
  ruvoVMERoot* m_Root = nullptr;
};

#endif
