// The writers format their sections in blocks on the worker threads: the
// files and the progress they print are the same for every thread count,
// also when each batch is written while the next one is formatted; a write
// that fails midway leaves no file.

#include "ruvoAutoPointer.h"
#include "ruvoMeshGridTestSupport.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoOpExporterAbaqusFile.h"
#include "ruvoOpExporterAnsysCDBFile.h"
#include "ruvoOpExporterAnsysInputFile.h"
#include "ruvoOpExporterMesh.h"
#include "ruvoOpExporterTextBlocks.h"
#include "ruvoThreadsScope.h"
#include "ruvoVMEMesh.h"
#include "ruvoWriterTestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using ruvoMeshGridTest::MakeMesh;
using ruvoMeshGridTest::MeshRecipe;
using ruvoMeshTest::ReadText;
using ruvoMeshTest::TempFolder;
using ruvoWriterTest::BoxCells;
using ruvoWriterTest::MakeBox;

namespace {

// Appends `part` to `whole` (points and cells).
void Append(MeshRecipe& whole, const MeshRecipe& part, double shift)
{
  const vtkIdType offset = static_cast<vtkIdType>(whole.Points.size());
  for (auto p : part.Points) {
    p[0] += shift;
    whole.Points.push_back(p);
  }
  for (auto cell : part.Cells) {
    for (vtkIdType& v : cell) {
      v += offset;
    }
    whole.Cells.push_back(cell);
  }
}

// Some thousands of hexahedra, tetrahedra and wedges, in runs of one kind
// of uneven length (so kinds change inside blocks and across their ends),
// with moduli spread over many cards. One node has a seven-digit id and
// coordinates that need every digit or an exponent, which widen the
// columns of the fixed-width formats.
MeshRecipe MixedMesh()
{
  MeshRecipe kinds;
  Append(kinds, MakeBox(11, 10, 10, 1.1, 1.0, 1.0, BoxCells::Hexahedra), 0.0);
  Append(kinds, MakeBox(7, 7, 7, 0.7, 0.7, 0.7, BoxCells::Tetrahedra), 2.0);
  Append(kinds, MakeBox(9, 9, 9, 0.9, 0.9, 0.9, BoxCells::Wedges), 3.0);
  const size_t hexes = 1100;
  const size_t tets = 7 * 7 * 7 * 6;
  const size_t runs[3][2] = { { 0, hexes },
                              { hexes, hexes + tets },
                              { hexes + tets, kinds.Cells.size() } };

  MeshRecipe mesh;
  mesh.Points = kinds.Points;
  size_t next[3] = { runs[0][0], runs[1][0], runs[2][0] };
  unsigned state = 12345;
  for (int kind = 0; mesh.Cells.size() < kinds.Cells.size(); kind = (kind + 1) % 3) {
    state = state * 1103515245u + 12345u;
    const size_t length = 1 + (state >> 8) % 700;
    for (size_t k = 0; k < length && next[kind] < runs[kind][1]; ++k) {
      mesh.Cells.push_back(kinds.Cells[next[kind]++]);
    }
  }
  for (size_t p = 0; p < mesh.Points.size(); ++p) {
    mesh.NodeIds.push_back(static_cast<int>(p + 1));
  }
  mesh.NodeIds[17] = 1234567;
  mesh.Points[17] = { -123456.78901234567, 1.0 / 3.0, -2.5e-300 };
  for (size_t c = 0; c < mesh.Cells.size(); ++c) {
    mesh.ElementIds.push_back(static_cast<int>(10 + 3 * c));
    mesh.EX.push_back(100.0 + static_cast<double>((c * 7919) % 20000) / 3.0);
    mesh.NUXY.push_back(0.3);
    mesh.DENS.push_back(1.0);
  }
  return mesh;
}

// An all-tetrahedra mesh for the generic text writer (one node count).
MeshRecipe TetraMesh()
{
  MeshRecipe mesh = MakeBox(9, 8, 8, 0.9, 0.8, 0.8, BoxCells::Tetrahedra);
  mesh.NodeIds[5] = 1234567;
  mesh.Points[5] = { 98765.4321012345678, -1.0 / 7.0, 3.0e-310 };
  for (size_t c = 0; c < mesh.Cells.size(); ++c) {
    mesh.ElementIds.push_back(static_cast<int>(c + 1));
    mesh.EX.push_back(50.0 + static_cast<double>((c * 104729) % 9000) / 7.0);
    mesh.NUXY.push_back(0.3);
    mesh.DENS.push_back(1.0);
  }
  return mesh;
}

// Writes `mesh` into `path` with the solver writer `Writer` (Abaqus or Ansys).
template<class Writer>
int WriteSolverFile(ruvoVMEMesh* mesh, const std::string& path)
{
  Writer writer("op export");
  writer.SetTestMode(true);
  writer.SetInput(mesh);
  writer.SetFileName(path.c_str());
  writer.SetBackCalculation(0);
  return writer.Write();
}

int WriteText(ruvoVMEMesh* mesh, const std::string& path)
{
  ruvoOpExporterMesh writer("mesh exporter");
  writer.SetTestMode(true);
  writer.SetInput(mesh);
  writer.SetFileNodes((path + "_NODES.txt").c_str());
  writer.SetFileElements((path + "_ELEMENTS.txt").c_str());
  writer.SetFileMaterials((path + "_MATERIALS.txt").c_str());
  writer.SetBackCalculation(0);
  return writer.Write();
}

struct WriterCase
{
  const char* Name;
  bool Mixed;
  std::function<int(ruvoVMEMesh*, const std::string&)> Write;
  std::vector<const char*> Files;
};

std::string AllFiles(const std::string& path, const WriterCase& c)
{
  std::string text;
  for (const char* suffix : c.Files) {
    text += ReadText(path + suffix);
    text += '\f';
  }
  return text;
}

std::vector<WriterCase> Writers()
{
  return {
    { "Abaqus", true, WriteSolverFile<ruvoOpExporterAbaqusFile>, { "" } },
    { "CDB", true, WriteSolverFile<ruvoOpExporterAnsysCDBFile>, { "" } },
    { "Ansys input", true, WriteSolverFile<ruvoOpExporterAnsysInputFile>, { "" } },
    { "generic text", false, WriteText, { "_NODES.txt", "_ELEMENTS.txt", "_MATERIALS.txt" } },
  };
}

// Batches of one block per thread, so that the small meshes take many
// batches, each written while the next one is formatted.
class BatchScope
{
public:
  BatchScope() { ruvoOpExporterTextBlocks::g_BlocksPerThreadForTesting = 1; }
  ~BatchScope() { ruvoOpExporterTextBlocks::g_BlocksPerThreadForTesting = 0; }
  BatchScope(const BatchScope&) = delete;
  BatchScope& operator=(const BatchScope&) = delete;
};

using ThreadCountScope = ruvoThreadsScope;

} // namespace

TEST(ruvoOpExporterThreadCount, EveryWriterGivesTheSameFilesAndProgressOnOneAndEightThreads)
{
  ruvoMeshTest::ModeScope mode(true, false);
  ruvoMeshTest::FixedTime time;
  const MeshRecipe mixed = MixedMesh();
  ASSERT_GT(mixed.Cells.size(), 3000u);
  ruvoAutoPointer<ruvoVMEMesh> mixedMesh = MakeMesh(mixed);
  ruvoAutoPointer<ruvoVMEMesh> tetraMesh = MakeMesh(TetraMesh());

  const std::vector<WriterCase> cases = Writers();
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ruvoVMEMesh* mesh = c.Mixed ? mixedMesh.GetPointer() : tetraMesh.GetPointer();
    std::string files[2];
    std::string progress[2];
    const int counts[2] = { 1, 8 };
    for (int t = 0; t < 2; ++t) {
      ThreadCountScope threads(counts[t]);
      const std::string path = folder.File(std::string("out") + std::to_string(counts[t]));
      int result = -1;
      progress[t] = ruvoBaseTesting::CaptureStdout([&] { result = c.Write(mesh, path); });
      ASSERT_EQ(0, result);
      files[t] = AllFiles(path, c);
    }
    EXPECT_GT(files[0].size(), 100000u);
    EXPECT_TRUE(files[0] == files[1]) << "the files differ between 1 and 8 threads";
    EXPECT_EQ(progress[0], progress[1]);
  }
}

TEST(ruvoOpExporterThreadCount, FilesAndProgressStayTheSameWhenBatchesAreWrittenWhileOthersFormat)
{
  ruvoMeshTest::ModeScope mode(true, false);
  ruvoMeshTest::FixedTime time;
  ruvoAutoPointer<ruvoVMEMesh> mixedMesh = MakeMesh(MixedMesh());
  ruvoAutoPointer<ruvoVMEMesh> tetraMesh = MakeMesh(TetraMesh());
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  for (const WriterCase& c : Writers()) {
    SCOPED_TRACE(c.Name);
    ruvoVMEMesh* mesh = c.Mixed ? mixedMesh.GetPointer() : tetraMesh.GetPointer();
    std::string files[3];
    std::string progress[3];
    const int counts[3] = { 1, 8, 3 };
    for (int t = 0; t < 3; ++t) {
      ThreadCountScope threads(counts[t]);
      std::unique_ptr<BatchScope> batches(t > 0 ? new BatchScope : nullptr);
      const std::string path = folder.File("batch" + std::to_string(t));
      int result = -1;
      progress[t] = ruvoBaseTesting::CaptureStdout([&] { result = c.Write(mesh, path); });
      ASSERT_EQ(0, result);
      files[t] = AllFiles(path, c);
    }
    for (int t = 1; t < 3; ++t) {
      EXPECT_TRUE(files[0] == files[t]) << counts[t] << " threads, small batches";
      EXPECT_EQ(progress[0], progress[t]);
    }
  }
}

// A write that fails in the middle of the file (the file-size limit) stops
// the writer: it reports the system's reason and leaves no file behind.
TEST(ruvoOpExporterThreadCount, AWriteFailingMidwayLeavesNoFileAndSaysWhy)
{
  ruvoMeshTest::ModeScope mode(true, false);
  ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(MixedMesh());
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  struct rlimit saved
  {};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  for (const int count : { 1, 8 }) {
    ThreadCountScope threads(count);
    BatchScope batches;
    const std::string path = folder.File("limited" + std::to_string(count) + ".inp");
    struct rlimit limit = saved;
    limit.rlim_cur = 64 * 1024;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    ruvoOpExporterAbaqusFile writer("op export Abaqus inp");
    writer.SetTestMode(true);
    writer.SetInput(mesh);
    writer.SetFileName(path.c_str());
    writer.SetBackCalculation(0);
    int result = -1;
    ruvoBaseTesting::CaptureStdout([&] { result = writer.Write(); });
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &saved));
    EXPECT_EQ(1, result) << count << " threads";
    EXPECT_NE(std::string::npos, writer.GetWriteError().find(std::strerror(EFBIG)))
      << writer.GetWriteError();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
  }
  std::signal(SIGXFSZ, previous);
}

// Sections that open where the element kind or the card changes: a kind
// that goes on across the end of a block opens no new section.
TEST(ruvoOpExporterThreadCount, SectionsOpenOnlyWhereTheElementsChangeAcrossBlockEnds)
{
  ruvoMeshTest::ModeScope mode(true, false);
  ThreadCountScope threads(8);
  const MeshRecipe mixed = MixedMesh();
  const size_t block = ruvoOpExporterTextBlocks::kBlock;
  bool runAcrossBlockEnd = false;
  std::vector<size_t> runs; // node count of each run of one kind, in order
  for (size_t c = 0; c < mixed.Cells.size(); ++c) {
    const size_t n = mixed.Cells[c].size();
    if (c == 0 || n != mixed.Cells[c - 1].size()) {
      runs.push_back(n);
    } else if (c % block == 0) {
      runAcrossBlockEnd = true;
    }
  }
  ASSERT_TRUE(runAcrossBlockEnd);
  ASSERT_GT(mixed.Cells.size(), 3 * block);
  ruvoAutoPointer<ruvoVMEMesh> mesh = MakeMesh(mixed);
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());

  ASSERT_EQ(0, WriteSolverFile<ruvoOpExporterAbaqusFile>(mesh, folder.File("mixed.inp")));
  std::vector<size_t> sections;
  std::istringstream abaqus(ReadText(folder.File("mixed.inp")));
  for (std::string line; std::getline(abaqus, line);) {
    if (line.rfind("*Element, type=C3D", 0) == 0) {
      sections.push_back(std::stoul(line.substr(18)));
    }
  }
  EXPECT_EQ(runs, sections);

  // Ansys input: one TYPE line per (element type, card), sorted by both.
  ruvoOpExporterAnsysInputFile writer("op export");
  writer.SetTestMode(true);
  writer.SetInput(mesh);
  writer.SetFileName(folder.File("mixed_ansys.inp").c_str());
  writer.SetBackCalculation(0);
  ASSERT_EQ(0, writer.Write());
  const int64_t* cards = writer.GetMaterialsIndices();
  ASSERT_NE(nullptr, cards);
  std::set<std::pair<int, int64_t>> groups; // (Ansys type 185 / 285, card)
  for (size_t c = 0; c < mixed.Cells.size(); ++c) {
    groups.insert({ mixed.Cells[c].size() == 4 ? 285 : 185, cards[c] });
  }
  size_t typeLines = 0;
  size_t elementLines = 0;
  std::istringstream ansys(ReadText(folder.File("mixed_ansys.inp")));
  for (std::string line; std::getline(ansys, line);) {
    typeLines += line.rfind("TYPE, ", 0) == 0 ? 1 : 0;
    elementLines += line.rfind("EN,", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(groups.size(), typeLines);
  EXPECT_EQ(mixed.Cells.size(), elementLines);
}
