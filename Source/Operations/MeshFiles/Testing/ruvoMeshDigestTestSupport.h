/*
 * Runs an importer on a mesh file and boils the outcome down to one 64-bit hash in hex, so that
 * two reads compare with one string comparison. Import() and ImportText() read under a root node
 * and hand it to DigestMeshes(), which feeds the import result and the root's direct children to a
 * Digest. The hash depends on order: feeding other values, or the same ones in another order,
 * changes the digests, so recorded ones would have to be taken again.
 */
#ifndef ruvoMeshDigestTestSupport_h
#define ruvoMeshDigestTestSupport_h

// A digest of everything the meshes of an import hold (points, cells,
// arrays, names, poses), to compare the meshes of two reads or a read with
// one recorded from an earlier build.

#include "ruvoAutoPointer.h"
#include "ruvoMatrix.h"
#include "ruvoOpImporterAbaqusFile.h"
#include "ruvoOpImporterAnsysCDBFile.h"
#include "ruvoOpImporterAnsysInputFile.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEMeshAnsysTextImporter.h"
#include "ruvoVMEOutput.h"

#include <gtest/gtest.h>

#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkFieldData.h>
#include <vtkIdList.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkUnstructuredGrid.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ruvoMeshDigestTest {

// FNV-1a over everything a mesh holds.
class Digest
{
public:
  // Continues from the current hash, so successive calls act like one call on the joined bytes.
  // The product wraps modulo 2^64, and a size of 0 leaves the hash as it was.
  void Bytes(const void* data, size_t size)
  {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      m_Hash = (m_Hash ^ p[i]) * 1099511628211ull;
    }
  }
  // Widening to 64 bits keeps the digest independent of the size of vtkIdType. The bytes go in as
  // they lie in memory, so byte order does matter.
  void Int(int64_t value) { Bytes(&value, sizeof(value)); }
  // Hashes the bit pattern, without tolerance: a change in the last bit counts, and 0.0 differs
  // from -0.0.
  void Real(double value) { Bytes(&value, sizeof(value)); }
  // The length goes in first so that neighbouring texts cannot run together: "ab", "c" and "a",
  // "bc" give different input.
  void Text(const char* text)
  {
    const std::string s = text ? text : "(null)";
    Int(static_cast<int64_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  void Arrays(vtkFieldData* data)
  {
    // -1 tells missing data from data with zero arrays.
    Int(data ? data->GetNumberOfArrays() : -1);
    for (int a = 0; data && a < data->GetNumberOfArrays(); ++a) {
      vtkDataArray* array = data->GetArray(a);
      // GetArray() gives null for an array that is no vtkDataArray, such as one of strings; a
      // marker takes its place.
      if (!array) {
        Text("not numeric");
        continue;
      }
      Text(array->GetName());
      // GetComponent() turns values into double, so without the type an int array and a double
      // array of equal values would look alike.
      Int(array->GetDataType());
      Int(array->GetNumberOfComponents());
      Int(array->GetNumberOfTuples());
      for (vtkIdType t = 0; t < array->GetNumberOfTuples(); ++t) {
        for (int c = 0; c < array->GetNumberOfComponents(); ++c) {
          Real(array->GetComponent(t, c));
        }
      }
    }
  }
  void Grid(vtkUnstructuredGrid* grid)
  {
    if (!grid) {
      Text("no grid");
      return;
    }
    // GetPoint() gives doubles for float points too, so the stored precision is hashed separately.
    Int(grid->GetPoints() ? grid->GetPoints()->GetDataType() : -1);
    Int(grid->GetNumberOfPoints());
    for (vtkIdType p = 0; p < grid->GetNumberOfPoints(); ++p) {
      double x[3];
      grid->GetPoint(p, x);
      Bytes(x, sizeof(x));
    }
    Int(grid->GetNumberOfCells());
    vtkNew<vtkIdList> ids;
    for (vtkIdType c = 0; c < grid->GetNumberOfCells(); ++c) {
      Int(grid->GetCellType(c));
      grid->GetCellPoints(c, ids);
      // The node count marks where one cell's ids end and the next cell begins.
      Int(ids->GetNumberOfIds());
      for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k) {
        Int(ids->GetId(k));
      }
    }
    Arrays(grid->GetPointData());
    Arrays(grid->GetCellData());
    Arrays(grid->GetFieldData());
  }
  std::string Hex() const
  {
    // 16 digits and the terminator fit in 24 characters; zero padding keeps the length of the text
    // constant.
    char text[24];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(m_Hash));
    return text;
  }

private:
  uint64_t m_Hash = 1469598103934665603ull;
};

enum class Reader
{
  CDB,
  AnsysInput,
  Abaqus
};

// What an import gave: its result, the digest of every mesh under the
// root, and the cells of each mesh.
struct Imported
{
  // 0 is success, so a value that was never filled in does not pass for a good read.
  int Result = 1;
  std::string Digest;
  // Children that are not meshes get no entry, so an index here can differ from the child index; a
  // mesh without a grid counts 0 cells.
  std::vector<size_t> Cells;
};

inline void DigestMeshes(ruvoVMEGeneric* root, int result, Imported& imported)
{
  Digest digest;
  // Hashing the result keeps a failed import apart from a successful one that left the same
  // children.
  digest.Int(result);
  digest.Int(root->GetNumberOfChildren());
  imported.Result = result;
  imported.Cells.clear();
  for (int i = 0; i < root->GetNumberOfChildren(); ++i) {
    ruvoVMEMesh* mesh = ruvoVMEMesh::SafeDownCast(root->GetChild(i));
    if (!mesh) {
      digest.Text("not a mesh");
      continue;
    }
    digest.Text(mesh->GetName());
    ruvoMatrix pose;
    mesh->GetOutput()->GetAbsMatrix(pose);
    for (int k = 0; k < 16; ++k) {
      digest.Real(pose.GetElements()[k]);
    }
    vtkUnstructuredGrid* grid = mesh->GetUnstructuredGridData();
    digest.Grid(grid);
    imported.Cells.push_back(grid ? static_cast<size_t>(grid->GetNumberOfCells()) : 0);
  }
  imported.Digest = digest.Hex();
}

// Imports `path` with the reader of `kind` under `keep` (null: a root of
// its own).
inline Imported Import(Reader kind,
                       const std::string& path,
                       const std::string& cacheFolder,
                       ruvoVMEGeneric* keep = nullptr)
{
  // Without `keep` the root and its meshes go away on return, leaving just the digest and counts.
  // Meshes already under `keep` are digested along with the new ones.
  ruvoAutoPointer<ruvoVMEGeneric> own = keep ? nullptr : ruvoVMEGeneric::New();
  ruvoVMEGeneric* root = keep ? keep : own.GetPointer();
  int result = 1;
  // The importer's output is captured and dropped. GoogleTest allows one stdout capture at a time,
  // so a caller must not have one open.
  testing::internal::CaptureStdout();
  // In both branches the op is destroyed before the digest is taken, so the digest covers what the
  // root holds without it.
  if (kind == Reader::Abaqus) {
    auto op = std::make_unique<ruvoOpImporterAbaqusFile>();
    op->SetTestMode(true);
    op->SetInput(root);
    op->SetCacheDataFolder(cacheFolder);
    op->m_FileName = path;
    result = op->Import();
  } else {
    std::unique_ptr<ruvoOpImporterAnsysCommon> op;
    if (kind == Reader::CDB) {
      op = std::make_unique<ruvoOpImporterAnsysCDBFile>("digest");
    } else {
      op = std::make_unique<ruvoOpImporterAnsysInputFile>("digest");
    }
    op->SetTestMode(true);
    op->SetCacheDataFolder(cacheFolder);
    op->SetFileName(path.c_str());
    op->SetInput(root);
    result = op->Import();
  }
  testing::internal::GetCapturedStdout();
  Imported imported;
  DigestMeshes(root, result, imported);
  return imported;
}

inline std::string ImportDigest(Reader kind,
                                const std::string& path,
                                const std::string& cacheFolder)
{
  // Two imports that fail with the same result and leave no children give equal digests; use
  // Import() and check Result where success matters.
  return Import(kind, path, cacheFolder).Digest;
}

// Reads the generic text mesh of three files; `checked`: repeated ids are
// looked for, as in the files a user gives.
inline Imported ImportText(const std::string& nodes,
                           const std::string& elements,
                           const std::string& materials,
                           bool checked = false)
{
  ruvoAutoPointer<ruvoVMEGeneric> root = ruvoVMEGeneric::New();
  ruvoVMEMeshAnsysTextImporter reader;
  reader.SetCheckRepeatedIds(checked);
  reader.SetNodesFileName(nodes);
  reader.SetElementsFileName(elements);
  reader.SetMaterialsFileName(materials);
  const int result = reader.Read();
  // DigestMeshes() sees just the root's children, so the mesh has to be attached first. After a
  // failed read the root stays empty and the digest covers the result and a child count of 0.
  if (result == 0 && reader.GetMesh()) {
    reader.GetMesh()->ReparentTo(root);
  }
  Imported imported;
  DigestMeshes(root, result, imported);
  return imported;
}

} // namespace ruvoMeshDigestTest

#endif
