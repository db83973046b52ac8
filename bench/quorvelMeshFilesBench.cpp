// Reading and writing a generated mapped mesh of 1,005,000 linear
// tetrahedra (50 x 50 x 67 cubes, six tetrahedra each, 175,032 nodes) in
// every mesh file format: Ansys CDB, Ansys input, Abaqus input and the
// generic text files. Each write and each read is its own benchmark; the
// reads take the files the writers made (written once, untimed, when a
// read runs first) and include the reader cache. The writes run on the
// thread count given as the argument (wall time and the CPU time of the
// whole process). Text mode, files in a private
// temporary folder removed at exit. BM_ReadAbaqusEndToEndMesh reads the
// mesh of bench/end_to_end_bench.sh when QUORVEL_BENCH_ABAQUS names it.
// The reads, too, run on the thread count given as the argument.
// BM_WriteVTK and BM_ReadVTK (arguments: binary, threads, which) compare
// VTK's legacy classes (which 0) with the threaded writer and reader (1)
// and, for reads, the whole importer (2) on the same grid.
#include "ruvoAutoPointer.h"
#include "ruvoMappedFile.h"
#include "ruvoOpExporterAbaqusFile.h"
#include "ruvoOpExporterAnsysCDBFile.h"
#include "ruvoOpExporterAnsysInputFile.h"
#include "ruvoOpExporterMesh.h"
#include "ruvoOpExporterVTK.h"
#include "ruvoOpImporterAbaqusFile.h"
#include "ruvoOpImporterAnsysCDBFile.h"
#include "ruvoOpImporterAnsysInputFile.h"
#include "ruvoOpImporterMesh.h"
#include "ruvoOpImporterVTK.h"
#include "ruvoTextMode.h"
#include "ruvoThreads.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMERoot.h"
#include "ruvoVTKLegacyReader.h"

#include <benchmark/benchmark.h>

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkDataSetWriter.h>
#include <vtkDoubleArray.h>
#include <vtkIdTypeArray.h>
#include <vtkIntArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>
#include <vtkUnstructuredGridReader.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The cube counts along x, y and z that both MakeGrid and ExpectedCells use, so a change here
// alters the mesh and the count the reads are checked against together.
const int kCubes[3] = { 50, 50, 67 };

// A private folder for the files, removed at exit.
class Folder
{
public:
  Folder()
  {
    // An unset and an empty TMPDIR both fall back to /tmp.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvel-bench-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer. m_Path is set only on success and otherwise stays empty, which the destructor tests
    // before it removes anything.
    if (mkdtemp(pattern.data()) != nullptr) {
      m_Path = pattern;
    }
  }
  ~Folder()
  {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code error;
    if (!m_Path.empty()) {
      std::filesystem::remove_all(m_Path, error);
    }
  }
  std::string File(const char* name) const { return m_Path + "/" + name; }
  const std::string& Path() const { return m_Path; }

private:
  std::string m_Path;
};

// The folder is made at the first call and, as a function static, removed after main has returned.
// Writers, readers and the import cache share it, so a file found in it was made by this same
// process.
Folder& Files()
{
  static Folder folder;
  return folder;
}

vtkSmartPointer<vtkUnstructuredGrid> MakeGrid()
{
  const int nx = kCubes[0], ny = kCubes[1], nz = kCubes[2];
  // Casting the first factor makes the whole product run in vtkIdType. There is one more point
  // than cubes along each axis: 51 x 51 x 68 = 176,868 points.
  const vtkIdType points = vtkIdType(nx + 1) * (ny + 1) * (nz + 1);
  const vtkIdType cells = vtkIdType(nx) * ny * nz * 6;
  auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  auto xyz = vtkSmartPointer<vtkPoints>::New();
  xyz->SetDataTypeToDouble();
  xyz->SetNumberOfPoints(points);
  auto nodeIds = vtkSmartPointer<vtkIntArray>::New();
  nodeIds->SetName("Id");
  nodeIds->SetNumberOfValues(points);
  vtkIdType n = 0;
  for (int k = 0; k <= nz; ++k) {
    for (int j = 0; j <= ny; ++j) {
      // n advances with i fastest, then j, then k. The index lambda below computes the same order,
      // and the two must stay in step or the cells would join the wrong points.
      for (int i = 0; i <= nx; ++i, ++n) {
        // Irregular spacing so that coordinates need many digits.
        xyz->SetPoint(n, 0.7 * i + 0.013 * j, 0.9 * j / 3.0, 1.1 * k + 1e-3 * i);
        // The ids start at 1 while VTK's point indices start at 0, so point 0 carries id 1.
        nodeIds->SetValue(n, static_cast<int>(n + 1));
      }
    }
  }
  grid->SetPoints(xyz);
  grid->GetPointData()->AddArray(nodeIds);

  auto offsets = vtkSmartPointer<vtkIdTypeArray>::New();
  auto connectivity = vtkSmartPointer<vtkIdTypeArray>::New();
  // One offset more than there are cells: cell c owns the connectivity entries from offsets[c] up
  // to, not including, offsets[c + 1].
  offsets->SetNumberOfValues(cells + 1);
  connectivity->SetNumberOfValues(cells * 4);
  auto types = vtkSmartPointer<vtkUnsignedCharArray>::New();
  types->SetNumberOfValues(cells);
  // The point number of lattice position (i, j, k). For example (1, 2, 3) gives 1 + 51 * (2 + 51 *
  // 3) = 7906.
  auto index = [&](int i, int j, int k) { return vtkIdType(i + (nx + 1) * (j + (ny + 1) * k)); };
  // Six tetrahedra that all share the cube diagonal from corner 0 to corner 6. Opposite cube faces
  // are cut along parallel diagonals, such as 0-2 below and 4-6 above, so neighbouring cubes meet
  // in matching triangles.
  static const int tets[6][4] = { { 0, 1, 2, 6 }, { 0, 2, 3, 6 }, { 0, 3, 7, 6 },
                                  { 0, 7, 4, 6 }, { 0, 4, 5, 6 }, { 0, 5, 1, 6 } };
  vtkIdType c = 0;
  for (int k = 0; k < nz; ++k) {
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        // The corners in VTK's hexahedron order: the lower face counter-clockwise from (i, j, k),
        // then the upper face the same way. The tets table relies on this order.
        const vtkIdType v[8] = { index(i, j, k),
                                 index(i + 1, j, k),
                                 index(i + 1, j + 1, k),
                                 index(i, j + 1, k),
                                 index(i, j, k + 1),
                                 index(i + 1, j, k + 1),
                                 index(i + 1, j + 1, k + 1),
                                 index(i, j + 1, k + 1) };
        for (const auto& t : tets) {
          offsets->SetValue(c, c * 4);
          for (int q = 0; q < 4; ++q) {
            connectivity->SetValue(c * 4 + q, v[t[q]]);
          }
          types->SetValue(c, VTK_TETRA);
          ++c;
        }
      }
    }
  }
  // The closing offset, equal to the length of the connectivity array; the loop set only the start
  // of each cell.
  offsets->SetValue(cells, cells * 4);
  auto cellArray = vtkSmartPointer<vtkCellArray>::New();
  cellArray->SetData(offsets, connectivity);
  grid->SetCells(types, cellArray);

  // Mapped properties: moduli spread over 500..20500, about 400 cards at a
  // gap of 50.
  auto ids = vtkSmartPointer<vtkIntArray>::New();
  ids->SetName("Id");
  auto ex = vtkSmartPointer<vtkDoubleArray>::New();
  ex->SetName("EX");
  auto nuxy = vtkSmartPointer<vtkDoubleArray>::New();
  nuxy->SetName("NUXY");
  auto dens = vtkSmartPointer<vtkDoubleArray>::New();
  dens->SetName("DENS");
  ids->SetNumberOfValues(cells);
  ex->SetNumberOfValues(cells);
  nuxy->SetNumberOfValues(cells);
  dens->SetNumberOfValues(cells);
  for (vtkIdType e = 0; e < cells; ++e) {
    // Multiples of the golden ratio's fraction, of which the next line keeps only the part after
    // the point. This spreads the moduli evenly without a random generator, so every run gets the
    // same mesh, and consecutive elements differ widely: element 0 gets 500, element 1 about
    // 12860.7 and element 2 about 5221.4.
    const double f = 0.6180339887498949 * static_cast<double>(e);
    const double e_ = 500.0 + 20000.0 * (f - static_cast<double>(static_cast<int64_t>(f)));
    ids->SetValue(e, static_cast<int>(e + 1));
    ex->SetValue(e, e_);
    nuxy->SetValue(e, 0.3);
    // The density follows the modulus in a fixed ratio, so elements with equal moduli have equal
    // densities too.
    dens->SetValue(e, e_ * 1e-4);
  }
  grid->GetCellData()->AddArray(ids);
  grid->GetCellData()->AddArray(ex);
  grid->GetCellData()->AddArray(nuxy);
  grid->GetCellData()->AddArray(dens);
  return grid;
}

// The mesh lives until ReleaseMesh, called by main before static
// destruction begins (the framework's locks are statics too).
ruvoAutoPointer<ruvoVMEMesh>& MeshHolder()
{
  // Only the pointer is static. The holder itself is on the heap and is never deleted, so no
  // destructor of it runs during static destruction; ReleaseMesh empties it instead.
  static ruvoAutoPointer<ruvoVMEMesh>* mesh = new ruvoAutoPointer<ruvoVMEMesh>();
  return *mesh;
}

// Builds the mesh at the first call and returns the same one afterwards. The first caller pays for
// the build, so a benchmark must get here before its timed loop. Text mode is switched on as part
// of the build, which covers each benchmark that writes or needs a generated file.
ruvoVMEMesh* Mesh()
{
  ruvoAutoPointer<ruvoVMEMesh>& mesh = MeshHolder();
  if (mesh.GetPointer() == nullptr) {
    ruvoSetTextMode(true);
    mesh = ruvoVMEMesh::New();
    mesh->SetName("bench mesh");
    auto grid = MakeGrid();
    mesh->SetData(grid.Get(), 0.0);
    mesh->Update();
  }
  return mesh.GetPointer();
}

void ReleaseMesh()
{
  MeshHolder() = static_cast<ruvoVMEMesh*>(nullptr);
}

// The writers, each as the console run drives it.
template<class Writer>
int WriteAnsys(const std::string& path)
{
  // The body uses only members that both Ansys exporters offer, so one template serves the CDB and
  // the input format.
  Writer writer("op export");
  writer.SetTestMode(true);
  writer.SetInput(Mesh());
  writer.SetFileName(path.c_str());
  writer.m_BackCalculation = 1;
  writer.m_ElasticityGap = 50.0;
  return writer.Write();
}

int WriteAbaqus(const std::string& path)
{
  ruvoOpExporterAbaqusFile writer("op export Abaqus inp");
  writer.SetTestMode(true);
  writer.SetInput(Mesh());
  writer.SetFileName(path.c_str());
  writer.m_BackCalculation = 1;
  writer.m_ElasticityGap = 50.0;
  return writer.Write();
}

// One call writes the nodes, elements and materials files under fixed names, which BM_ReadText
// repeats.
int WriteText()
{
  ruvoOpExporterMesh writer("mesh exporter");
  writer.SetTestMode(true);
  writer.SetInput(Mesh());
  writer.SetFileNodes(Files().File("mesh_NODES.txt").c_str());
  writer.SetFileElements(Files().File("mesh_ELEMENTS.txt").c_str());
  writer.SetFileMaterials(Files().File("mesh_MATERIALS.txt").c_str());
  writer.m_BackCalculation = 1;
  writer.m_ElasticityGap = 50.0;
  return writer.Write();
}

// Existence alone decides whether to write. The read benchmarks call this before their loops, so
// the write, and the building of the mesh it may set off, stay out of the timing.
void EnsureFile(const std::string& path, int (*write)())
{
  if (!std::filesystem::exists(path)) {
    write();
  }
}

// This wrapper and the ones below fix the path, which gives them the plain int (*)() signature
// that EnsureFile and WriteEach take.
int WriteCDBFile()
{
  return WriteAnsys<ruvoOpExporterAnsysCDBFile>(Files().File("mesh.cdb"));
}
int WriteInputFile()
{
  return WriteAnsys<ruvoOpExporterAnsysInputFile>(Files().File("mesh_ansys.inp"));
}
int WriteAbaqusFile()
{
  return WriteAbaqus(Files().File("mesh_abaqus.inp"));
}

// Takes the combined status of all iterations, where any value but 0 marks the run as failed. The
// element count comes from the generated mesh, not from the file that was read.
void Report(benchmark::State& state, int result)
{
  if (result != 0) {
    state.SkipWithError("the operation failed");
  }
  state.counters["elements"] =
    static_cast<double>(Mesh()->GetUnstructuredGridData()->GetNumberOfCells());
}

// One write per iteration of the generated mesh, on state.range(0) threads.
void WriteEach(benchmark::State& state, int (*write)())
{
  // Builds the mesh now, so that the first iteration times a write and not the generation.
  Mesh();
  ruvoThreads::SetCountForTesting(static_cast<int>(state.range(0)));
  int result = 0;
  for (auto _ : state) {
    // Or-ing keeps a failure from any iteration: statuses 0, 1, 0 end as 1. Each iteration writes
    // to the same path again.
    result |= write();
  }
  // The thread count is process-wide and would otherwise carry over into the next benchmark.
  ruvoThreads::SetCountForTesting(0);
  Report(state, result);
  state.counters["threads"] = static_cast<double>(state.range(0));
}

void BM_WriteAnsysCDB(benchmark::State& state)
{
  WriteEach(state, WriteCDBFile);
}

void BM_WriteAnsysInput(benchmark::State& state)
{
  WriteEach(state, WriteInputFile);
}

void BM_WriteAbaqus(benchmark::State& state)
{
  WriteEach(state, WriteAbaqusFile);
}

void BM_WriteText(benchmark::State& state)
{
  WriteEach(state, WriteText);
}

// The reads' thread count, state.range(0), for the scope of a benchmark.
class ThreadCount
{
public:
  // Reads the first benchmark argument as the thread count. The VTK benchmarks have theirs in
  // second place and therefore set and reset the count by hand.
  explicit ThreadCount(benchmark::State& state)
  {
    ruvoThreads::SetCountForTesting(static_cast<int>(state.range(0)));
    state.counters["threads"] = static_cast<double>(state.range(0));
  }
  ~ThreadCount() { ruvoThreads::SetCountForTesting(0); }
  // A copy would put the count back to 0 when it was destroyed, while the original was still in
  // scope.
  ThreadCount(const ThreadCount&) = delete;
  ThreadCount& operator=(const ThreadCount&) = delete;
};

// 50 x 50 x 67 x 6 = 1,005,000, one tetrahedron for each row of the table in MakeGrid.
vtkIdType ExpectedCells()
{
  return vtkIdType(kCubes[0]) * kCubes[1] * kCubes[2] * 6;
}

// Whether the meshes under `root` hold every element.
bool CheckCells(ruvoVME* root)
{
  // Only direct children are looked at, and those that are not meshes or hold no grid are passed
  // over. The sum must match exactly, so surplus elements fail as well as lost ones.
  vtkIdType cells = 0;
  for (int i = 0; i < root->GetNumberOfChildren(); ++i) {
    ruvoVMEMesh* mesh = ruvoVMEMesh::SafeDownCast(root->GetChild(i));
    if (mesh != nullptr && mesh->GetUnstructuredGridData() != nullptr) {
      cells += mesh->GetUnstructuredGridData()->GetNumberOfCells();
    }
  }
  return cells == ExpectedCells();
}

// One import into a fresh tree; the tree is deleted outside the timing.
template<class Importer>
int ImportSolverFile(benchmark::State& state, const std::string& path)
{
  int result = 0;
  const ThreadCount threads(state);
  for (auto _ : state) {
    ruvoVMERoot* root = ruvoVMERoot::New();
    // The root is held by a raw pointer, so this reference keeps it alive until the matching
    // UnRegister, after the importer is gone and the cells are counted.
    root->Register(nullptr);
    {
      Importer importer("bench import");
      importer.SetTestMode(true);
      importer.SetInput(root);
      // Cache files go to the private folder and so disappear with it at exit.
      importer.SetCacheDataFolder(Files().Path());
      importer.SetFileName(path.c_str());
      result |= importer.Import();
      // The pause comes before the closing brace, so the importer's destructor is not timed
      // either. Creating the root and setting up the importer are part of the measured time.
      state.PauseTiming();
    }
    result |= CheckCells(root) ? 0 : 1;
    root->UnRegister(nullptr);
    state.ResumeTiming();
  }
  return result;
}

void BM_ReadAnsysCDB(benchmark::State& state)
{
  EnsureFile(Files().File("mesh.cdb"), WriteCDBFile);
  Report(state, ImportSolverFile<ruvoOpImporterAnsysCDBFile>(state, Files().File("mesh.cdb")));
}

void BM_ReadAnsysInput(benchmark::State& state)
{
  EnsureFile(Files().File("mesh_ansys.inp"), WriteInputFile);
  Report(state,
         ImportSolverFile<ruvoOpImporterAnsysInputFile>(state, Files().File("mesh_ansys.inp")));
}

void BM_ReadAbaqus(benchmark::State& state)
{
  EnsureFile(Files().File("mesh_abaqus.inp"), WriteAbaqusFile);
  Report(state, ImportSolverFile<ruvoOpImporterAbaqusFile>(state, Files().File("mesh_abaqus.inp")));
}

void BM_ReadText(benchmark::State& state)
{
  // The nodes file stands for all three, since WriteText makes them in one call.
  EnsureFile(Files().File("mesh_NODES.txt"), WriteText);
  int result = 0;
  const ThreadCount threads(state);
  for (auto _ : state) {
    // On the heap, so that it can be deleted after the pause, once its output has been checked.
    ruvoOpImporterMesh* importer = new ruvoOpImporterMesh("mesh importer");
    importer->SetTestMode(true);
    importer->SetNodesFileName(Files().File("mesh_NODES.txt").c_str());
    importer->SetElementsFileName(Files().File("mesh_ELEMENTS.txt").c_str());
    importer->SetMaterialsFileName(Files().File("mesh_MATERIALS.txt").c_str());
    importer->SetImportMaterials(1);
    result |= importer->Import();
    state.PauseTiming();
    ruvoVMEMesh* read = ruvoVMEMesh::SafeDownCast(importer->GetOutput());
    result |= (read != nullptr && read->GetUnstructuredGridData() != nullptr &&
               read->GetUnstructuredGridData()->GetNumberOfCells() == ExpectedCells())
                ? 0
                : 1;
    delete importer;
    state.ResumeTiming();
  }
  Report(state, result);
}

// The flat Abaqus mesh of the end-to-end benchmark (1,000,000 C3D4, 43 MB,
// made by bench/make_end_to_end_inputs.py), named by QUORVEL_BENCH_ABAQUS;
// skipped when the variable is not set.
void BM_ReadAbaqusEndToEndMesh(benchmark::State& state)
{
  const char* path = std::getenv("QUORVEL_BENCH_ABAQUS");
  if (path == nullptr || *path == '\0') {
    state.SkipWithError("QUORVEL_BENCH_ABAQUS names no file");
    return;
  }
  // This benchmark never goes through Mesh(), which switches text mode on for the others, so it
  // does so itself.
  ruvoSetTextMode(true);
  int result = 0;
  // Declared outside the loop because the counter reports it at the end. The file is not the
  // generated mesh, so the count is reported and not compared with ExpectedCells.
  vtkIdType cells = 0;
  const ThreadCount threads(state);
  for (auto _ : state) {
    ruvoVMERoot* root = ruvoVMERoot::New();
    root->Register(nullptr);
    {
      ruvoOpImporterAbaqusFile importer("bench import");
      importer.SetTestMode(true);
      importer.SetInput(root);
      importer.SetCacheDataFolder(Files().Path());
      importer.SetFileName(path);
      result |= importer.Import();
      state.PauseTiming();
    }
    // Starting again from 0 makes the counter the size of one import and not the sum over the
    // iterations.
    cells = 0;
    for (int i = 0; i < root->GetNumberOfChildren(); ++i) {
      ruvoVMEMesh* mesh = ruvoVMEMesh::SafeDownCast(root->GetChild(i));
      if (mesh != nullptr && mesh->GetUnstructuredGridData() != nullptr) {
        cells += mesh->GetUnstructuredGridData()->GetNumberOfCells();
      }
    }
    root->UnRegister(nullptr);
    state.ResumeTiming();
  }
  if (result != 0) {
    state.SkipWithError("the import failed");
  }
  state.counters["elements"] = static_cast<double>(cells);
}

// Each encoding has its own file, so the two can exist side by side and BM_ReadVTK can test for
// the one it needs.
std::string VTKFile(bool binary)
{
  return Files().File(binary ? "mesh_binary.vtk" : "mesh_ascii.vtk");
}

// The mesh's grid by VTK's writer (which 0) or by the exporter (1).
int WriteVTK(bool binary, int which)
{
  if (which == 0) {
    auto writer = vtkSmartPointer<vtkDataSetWriter>::New();
    writer->SetInputData(Mesh()->GetUnstructuredGridData());
    writer->SetFileName(VTKFile(binary).c_str());
    if (binary) {
      writer->SetFileTypeToBinary();
    } else {
      writer->SetFileTypeToASCII();
    }
    // VTK's writer returns 1 on success, which is turned into the 0 for success used by the other
    // writers here.
    return writer->Write() == 1 ? 0 : 1;
  }
  ruvoOpExporterVTK exporter("op export VTK");
  exporter.SetTestMode(true);
  exporter.SetInput(Mesh());
  exporter.SetBinary(binary ? 1 : 0);
  exporter.m_File = VTKFile(binary).c_str();
  exporter.Export();
  return std::filesystem::exists(VTKFile(binary)) ? 0 : 1;
}

void BM_WriteVTK(benchmark::State& state)
{
  Mesh();
  const bool binary = state.range(0) != 0;
  const int which = static_cast<int>(state.range(2));
  ruvoThreads::SetCountForTesting(static_cast<int>(state.range(1)));
  int result = 0;
  for (auto _ : state) {
    result |= WriteVTK(binary, which);
  }
  ruvoThreads::SetCountForTesting(0);
  Report(state, result);
  state.counters["threads"] = static_cast<double>(state.range(1));
}

// The file by VTK's reader (which 0), the threaded reader (1) or the
// importer (2); the cells read.
vtkIdType ReadVTK(const std::string& path, int which)
{
  if (which == 0) {
    auto reader = vtkSmartPointer<vtkUnstructuredGridReader>::New();
    reader->SetFileName(path.c_str());
    reader->Update();
    return reader->GetOutput()->GetNumberOfCells();
  }
  if (which == 1) {
    // Declared before the grid, so the file stays mapped until the grid's pointer has been
    // released.
    const ruvoMappedFile file(path.c_str());
    vtkSmartPointer<vtkUnstructuredGrid> grid =
      ruvoVTKLegacyReader::Read(file.Data(), file.Size(), true).Grid;
    return grid != nullptr ? grid->GetNumberOfCells() : 0;
  }
  // There is no benchmark state here to pause the timer with, so freeing the tree counts towards
  // the time, as freeing the reader or the grid does in the other two cases.
  ruvoVMERoot* root = ruvoVMERoot::New();
  root->Register(nullptr);
  vtkIdType cells = 0;
  {
    ruvoOpImporterVTK importer("VTKImporter");
    importer.SetTestMode(true);
    importer.SetInput(root);
    importer.SetFileName(path.c_str());
    if (importer.Import() == 0) {
      ruvoVMEMesh* mesh = ruvoVMEMesh::SafeDownCast(importer.GetOutput());
      cells = mesh != nullptr ? mesh->GetUnstructuredGridData()->GetNumberOfCells() : 0;
    }
  }
  root->UnRegister(nullptr);
  return cells;
}

void BM_ReadVTK(benchmark::State& state)
{
  const bool binary = state.range(0) != 0;
  // A missing file is written by VTK's own writer. If BM_WriteVTK ran before, the file its last
  // run left for this encoding is read instead.
  if (!std::filesystem::exists(VTKFile(binary))) {
    WriteVTK(binary, 0);
  }
  ruvoThreads::SetCountForTesting(static_cast<int>(state.range(1)));
  int result = 0;
  for (auto _ : state) {
    // A wrong cell count is the failure signal for all three readers; an import that fails returns
    // 0 cells and is caught the same way.
    result |= ReadVTK(VTKFile(binary), static_cast<int>(state.range(2))) == ExpectedCells() ? 0 : 1;
  }
  ruvoThreads::SetCountForTesting(0);
  Report(state, result);
  state.counters["threads"] = static_cast<double>(state.range(1));
}

} // namespace

// The lists fill range(0), range(1) and range(2) in order, giving 2 x 2 x 2 = 8 runs. Process CPU
// time takes in the worker threads, which the main thread's time alone would miss.
BENCHMARK(BM_WriteVTK)
  ->ArgsProduct({ { 0, 1 }, { 1, 8 }, { 0, 1 } })
  ->ArgNames({ "binary", "threads", "which" })
  ->MeasureProcessCPUTime()
  ->UseRealTime()
  ->Unit(benchmark::kMillisecond)
  ->Iterations(3);
// The third list has the importer as an extra case, so there are 2 x 2 x 3 = 12 runs.
BENCHMARK(BM_ReadVTK)
  ->ArgsProduct({ { 0, 1 }, { 1, 8 }, { 0, 1, 2 } })
  ->ArgNames({ "binary", "threads", "which" })
  ->MeasureProcessCPUTime()
  ->UseRealTime()
  ->Unit(benchmark::kMillisecond)
  ->Iterations(3);
BENCHMARK(BM_WriteAnsysCDB)
  ->Arg(1)
  ->Arg(8)
  ->MeasureProcessCPUTime()
  ->UseRealTime()
  ->Unit(benchmark::kMillisecond)
  ->Iterations(3);
BENCHMARK(BM_WriteAnsysInput)
  ->Arg(1)
  ->Arg(8)
  ->MeasureProcessCPUTime()
  ->UseRealTime()
  ->Unit(benchmark::kMillisecond)
  ->Iterations(3);
BENCHMARK(BM_WriteAbaqus)
  ->Arg(1)
  ->Arg(8)
  ->MeasureProcessCPUTime()
  ->UseRealTime()
  ->Unit(benchmark::kMillisecond)
  ->Iterations(3);
BENCHMARK(BM_WriteText)
  ->Arg(1)
  ->Arg(8)
  ->MeasureProcessCPUTime()
  ->UseRealTime()
  ->Unit(benchmark::kMillisecond)
  ->Iterations(3);
// Without MeasureProcessCPUTime the CPU column of these reads covers the main thread only; the
// wall time is what shows the effect of more threads.
BENCHMARK(BM_ReadAnsysCDB)
  ->Arg(1)
  ->Arg(8)
  ->UseRealTime()
  ->Unit(benchmark::kMillisecond)
  ->Iterations(3);
BENCHMARK(BM_ReadAnsysInput)
  ->Arg(1)
  ->Arg(8)
  ->UseRealTime()
  ->Unit(benchmark::kMillisecond)
  ->Iterations(3);
BENCHMARK(BM_ReadAbaqus)
  ->Arg(1)
  ->Arg(8)
  ->UseRealTime()
  ->Unit(benchmark::kMillisecond)
  ->Iterations(3);
BENCHMARK(BM_ReadText)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadAbaqusEndToEndMesh)
  ->Arg(1)
  ->Arg(8)
  ->MeasureProcessCPUTime()
  ->UseRealTime()
  ->Unit(benchmark::kMillisecond)
  ->Iterations(5);

// Written out in place of BENCHMARK_MAIN because the mesh has to be released after the last
// benchmark and before main returns.
int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  // Leaves before any benchmark has run, so there is no mesh to release yet.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ReleaseMesh();
  return 0;
}
