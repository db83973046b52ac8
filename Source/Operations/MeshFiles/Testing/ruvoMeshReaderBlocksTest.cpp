// The mesh readers parse their files in blocks of lines on the worker
// threads: the meshes they give are the same for every thread count and
// wherever the block edges fall (a block size of a few bytes puts an edge
// after every line), and the solver writers write the same bytes on one
// thread and on several.

#include "ruvoAutoPointer.h"
#include "ruvoMeshDigestTestSupport.h"
#include "ruvoMeshReaderBlocksAnsysTestSupport.h"
#include "ruvoMeshReaderBlocksTestSupport.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoOpExporterAbaqusFile.h"
#include "ruvoOpExporterAnsysCDBFile.h"
#include "ruvoOpExporterAnsysInputFile.h"
#include "ruvoVMEMeshAnsysTextImporter.h"

#include <gtest/gtest.h>

#include <vtkPointData.h>
#include <vtkUnstructuredGrid.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ruvoMeshBlocksTest;
using namespace ruvoMeshDigestTest;
using ruvoMeshTest::TempFolder;
using ruvoMeshTest::WriteText;

TEST(MeshReaderBlocks, MeshesAreTheSameForEveryThreadCountAndBlockSize)
{
  ruvoMeshTest::ModeScope mode(true, false);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  ASSERT_TRUE(WriteText(folder.File("mixed.inp"), MixedAbaqus()));
  ASSERT_TRUE(WriteText(folder.File("archive.cdb"), AnsysArchive()));
  const TextMesh text = MixedTextMesh();
  ASSERT_TRUE(WriteText(folder.File("nodes.txt"), text.Nodes));
  ASSERT_TRUE(WriteText(folder.File("elements.txt"), text.Elements));
  ASSERT_TRUE(WriteText(folder.File("materials.txt"), text.Materials));

  struct Case
  {
    const char* Name;
    std::function<ruvoMeshDigestTest::Imported()> Read;
    std::vector<size_t> Cells;
  } cases[] = {
    { "Abaqus",
      [&] { return Import(Reader::Abaqus, folder.File("mixed.inp"), folder.File("Data")); },
      { 700, 2100, 900 } },
    { "Ansys archive",
      [&] { return Import(Reader::CDB, folder.File("archive.cdb"), folder.File("Data")); },
      { 750 } },
    { "generic text",
      [&] {
        return ImportText(
          folder.File("nodes.txt"), folder.File("elements.txt"), folder.File("materials.txt"));
      },
      { 3000 } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ruvoMeshDigestTest::Imported reference;
    reference.Cells.clear();
    for (const Setting& s : kSettings) {
      SCOPED_TRACE(std::to_string(s.Threads) + " threads, blocks of " +
                   std::to_string(s.BlockSize));
      BlocksScope scope(s.Threads, s.BlockSize);
      const ruvoMeshDigestTest::Imported read = c.Read();
      if (&s == kSettings) {
        reference = read;
        EXPECT_EQ(read.Result, 0);
        EXPECT_EQ(read.Cells, c.Cells);
      }
      EXPECT_EQ(read.Digest, reference.Digest);
    }
  }
}

// The solver writers write the archive's mesh (components as parts, mixed
// kinds, dropped midside nodes) into the same bytes on one thread and on
// eight. (The generic text writer takes meshes of one node count only; the
// writers' thread-count test covers it.)
TEST(MeshReaderBlocks, WritersGiveTheSameBytesForTheArchiveOnOneAndEightThreads)
{
  ruvoMeshTest::ModeScope mode(true, false);
  ruvoMeshTest::FixedTime time;
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  ASSERT_TRUE(WriteText(folder.File("archive.cdb"), AnsysArchive()));
  ruvoAutoPointer<ruvoVMEGeneric> root = ruvoVMEGeneric::New();
  ASSERT_EQ(Import(Reader::CDB, folder.File("archive.cdb"), folder.File("Data"), root).Result, 0);
  ruvoVMEMesh* mesh = ruvoVMEMesh::SafeDownCast(root->GetChild(0));
  ASSERT_NE(mesh, nullptr);
  vtkUnstructuredGrid* grid = mesh->GetUnstructuredGridData();
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(grid->GetPointData()->GetArray(ruvoVMEMeshAnsysTextImporter::DroppedNodesArrayName()),
            nullptr);

  auto write = [&](const std::string& kind, const std::string& path) {
    testing::internal::CaptureStdout();
    int result = 1;
    if (kind == "Abaqus") {
      ruvoOpExporterAbaqusFile writer("abaqus");
      writer.SetTestMode(true);
      writer.SetInput(mesh);
      writer.SetFileName(path.c_str());
      writer.SetBackCalculation(0);
      result = writer.Write();
    } else {
      std::unique_ptr<ruvoOpExporterAnsysCommon> writer;
      if (kind == "CDB") {
        writer = std::make_unique<ruvoOpExporterAnsysCDBFile>("cdb");
      } else {
        writer = std::make_unique<ruvoOpExporterAnsysInputFile>("inp");
      }
      writer->SetTestMode(true);
      writer->SetInput(mesh);
      writer->SetFileName(path.c_str());
      writer->SetBackCalculation(0);
      result = writer->Write();
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0);
    return ruvoMeshTest::ReadText(path);
  };
  for (const std::string kind : { "CDB", "Ansys input", "Abaqus" }) {
    SCOPED_TRACE(kind);
    std::string files[2];
    const int threads[2] = { 1, 8 };
    for (int t = 0; t < 2; ++t) {
      BlocksScope scope(threads[t], 0);
      files[t] = write(kind, folder.File("out" + std::to_string(t)));
    }
    EXPECT_GT(files[0].size(), 10000u);
    EXPECT_EQ(files[0], files[1]);
  }
}
