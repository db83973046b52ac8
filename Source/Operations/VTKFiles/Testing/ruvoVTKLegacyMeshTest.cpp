// The legacy VTK mesh reading and writer of the worker threads against
// VTK's own classes: for a table of grids, the writer's bytes are
// vtkDataSetWriter's (ASCII and binary, one thread and eight), and the
// reading builds the grid vtkUnstructuredGridReader gives, whatever the
// thread count and the block size. Files outside the common subset give no
// grid, so that the importer hands them to VTK as before.

#include "ruvoImporterTestSupport.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoOpExporterVTK.h"
#include "ruvoOpImporterVTK.h"
#include "ruvoTestLog.h"
#include "ruvoThreads.h"
#include "ruvoThreadsScope.h"
#include "ruvoVMEMesh.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMERoot.h"
#include "ruvoVTKLegacyMeshTypes.h"
#include "ruvoVTKLegacyMeshWriter.h"
#include "ruvoVTKLegacyReader.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCharArray.h>
#include <vtkDataSetWriter.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkIdTypeArray.h>
#include <vtkIntArray.h>
#include <vtkLongArray.h>
#include <vtkLongLongArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkShortArray.h>
#include <vtkSignedCharArray.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnsignedIntArray.h>
#include <vtkUnsignedLongArray.h>
#include <vtkUnsignedLongLongArray.h>
#include <vtkUnsignedShortArray.h>
#include <vtkUnstructuredGrid.h>
#include <vtkUnstructuredGridReader.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

using ruvoMeshTest::ReadText;
using ruvoMeshTest::WriteText;

namespace {

using ThreadsScope = ruvoThreadsScope;

// Fills an array of type A with a pattern that depends only on the index, so equal calls give
// equal arrays. It is added without being made active; the caller chooses the active scalars and
// vectors.
template<class A>
void AddArray(vtkDataSetAttributes* data, const char* name, int components, vtkIdType tuples)
{
  auto array = vtkSmartPointer<A>::New();
  array->SetName(name);
  array->SetNumberOfComponents(components);
  array->SetNumberOfTuples(tuples);
  for (vtkIdType i = 0; i < tuples * components; ++i) {
    // The first part jumps between -20 and 230, the second adds a growing fraction that needs many
    // digits. Index 0 gives -20, index 1 gives 37 - 20 + 0.123456789 = 17.123456789.
    const double v = static_cast<double>(i * 37 % 251) - 20.0 + 0.123456789 * i;
    using T = typename A::ValueType;
    // Integer types take the pattern wrapped into their range: a double
    // outside it does not convert.
    if constexpr (std::is_integral_v<T>) {
      // Going through long long makes the conversion defined: -20 stored as an unsigned char wraps
      // to 236.
      array->SetValue(i, static_cast<T>(static_cast<long long>(v)));
    } else {
      array->SetValue(i, static_cast<T>(v));
    }
  }
  data->AddArray(array);
}

// The coordinates need many digits in the ASCII form (0.1 * i + 1e-7, thirds), which makes
// differences in number formatting visible.
vtkSmartPointer<vtkUnstructuredGrid> Grid(int pointType, vtkIdType points)
{
  auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  auto xyz = vtkSmartPointer<vtkPoints>::New();
  // The type has to be set before the first point goes in, since it decides the storage the points
  // are kept in.
  xyz->SetDataType(pointType);
  for (vtkIdType i = 0; i < points; ++i) {
    xyz->InsertNextPoint(0.1 * i + 1e-7, 1.23456789e5 * i, -i / 3.0);
  }
  grid->SetPoints(xyz);
  return grid;
}

// Spreads the ids of a cell in steps of 3, wrapped to the points of the grid. In a grid of 40
// points, first = 29 gives 29, 32, 35, 38; in one of 4 points, first = 0 gives 0, 3, 2, 1. The
// points must exist already, because the count is the divisor.
void AddCell(vtkUnstructuredGrid* grid, int type, int n, vtkIdType first)
{
  std::vector<vtkIdType> ids(n);
  for (int k = 0; k < n; ++k) {
    ids[k] = (first + 3 * k) % grid->GetNumberOfPoints();
  }
  grid->InsertNextCell(type, n, ids.data());
}

// One row of the table of grids. Covered is the expected answer of the writer's Covers and also
// tells whether the reader must build a grid from VTK's file.
struct GridCase
{
  const char* Name;
  // Builds a new grid at each call, so changes one test causes in a grid do not reach another.
  std::function<vtkSmartPointer<vtkUnstructuredGrid>()> Make;
  // False for grids the fast path leaves to VTK.
  bool Covered;
};

// Other tests pick grids by position: [1] is the mixed grid with data of many types and [2] the
// small one with METADATA blocks. New grids belong behind these.
std::vector<GridCase> Grids()
{
  std::vector<GridCase> cases;
  cases.push_back({ "linear tetrahedra, float points, no data",
                    [] {
                      auto g = Grid(VTK_FLOAT, 40);
                      for (int c = 0; c < 30; ++c) {
                        AddCell(g, VTK_TETRA, 4, c);
                      }
                      return g;
                    },
                    true });
  cases.push_back({ "mixed linear and quadratic cells with data of every type",
                    [] {
                      // 61 points is not a multiple of 3, so even the 20 ids of a quadratic
                      // hexahedron, taken in steps of 3, are all different.
                      auto g = Grid(VTK_DOUBLE, 61);
                      const int cells[][2] = { { VTK_TETRA, 4 },
                                               { VTK_QUADRATIC_TETRA, 10 },
                                               { VTK_HEXAHEDRON, 8 },
                                               { VTK_QUADRATIC_HEXAHEDRON, 20 },
                                               { VTK_WEDGE, 6 },
                                               { VTK_QUADRATIC_WEDGE, 15 },
                                               { VTK_PYRAMID, 5 },
                                               { VTK_TRIANGLE, 3 },
                                               { VTK_QUADRATIC_TRIANGLE, 6 },
                                               { VTK_QUAD, 4 },
                                               { VTK_LINE, 2 },
                                               { VTK_VERTEX, 1 } };
                      // 24 cells over a table of 12 types: each type occurs twice, with different
                      // points.
                      for (int c = 0; c < 24; ++c) {
                        AddCell(g, cells[c % 12][0], cells[c % 12][1], c);
                      }
                      vtkPointData* pd = g->GetPointData();
                      AddArray<vtkFloatArray>(pd, "float scalars", 2, 61);
                      AddArray<vtkDoubleArray>(pd, "velocity", 3, 61);
                      AddArray<vtkIntArray>(pd, "Id", 1, 61);
                      AddArray<vtkIdTypeArray>(pd, "ids", 1, 61);
                      // The name holds a space, a percent sign, quotes and bytes beyond ASCII,
                      // which the legacy format cannot take literally and has to encode.
                      AddArray<vtkShortArray>(pd, "100% \"odd\"\xc3\xa9", 4, 61);
                      // Active arrays are written in sections of their own, SCALARS and VECTORS,
                      // the remaining ones in a FIELD block. Both forms thus occur in one file.
                      pd->SetActiveScalars("float scalars");
                      pd->SetActiveVectors("velocity");
                      vtkCellData* cd = g->GetCellData();
                      // Not made active, unlike the unsigned char array of the colour case, so it
                      // goes into the FIELD block as ordinary numbers.
                      AddArray<vtkUnsignedCharArray>(cd, "uc", 1, 24);
                      AddArray<vtkCharArray>(cd, "c", 1, 24);
                      AddArray<vtkSignedCharArray>(cd, "sc", 2, 24);
                      AddArray<vtkUnsignedShortArray>(cd, "us", 1, 24);
                      AddArray<vtkUnsignedIntArray>(cd, "ui", 1, 24);
                      AddArray<vtkLongArray>(cd, "l", 1, 24);
                      AddArray<vtkUnsignedLongArray>(cd, "ul", 1, 24);
                      AddArray<vtkLongLongArray>(cd, "ll", 3, 24);
                      AddArray<vtkUnsignedLongLongArray>(cd, "ull", 1, 24);
                      AddArray<vtkDoubleArray>(cd, "EX", 1, 24);
                      AddArray<vtkIntArray>(cd, "material", 1, 24);
                      cd->SetActiveScalars("EX");
                      return g;
                    },
                    true });
  cases.push_back({ "arrays whose ranges were asked for (empty METADATA blocks)",
                    [] {
                      auto g = Grid(VTK_DOUBLE, 27);
                      for (int c = 0; c < 9; ++c) {
                        AddCell(g, VTK_TETRA, 4, c);
                      }
                      AddArray<vtkDoubleArray>(g->GetCellData(), "EX", 1, 9);
                      AddArray<vtkIntArray>(g->GetPointData(), "s", 3, 27);
                      g->GetPointData()->SetActiveScalars("s");
                      // The ranges themselves are not used. Asking for them leaves information
                      // attached to the arrays, and that makes VTK write the METADATA blocks.
                      double range[2];
                      g->GetCellData()->GetArray(0)->GetRange(range);
                      g->GetPointData()->GetArray(0)->GetRange(range, 1);
                      g->GetPoints()->GetData()->GetRange(range, 0);
                      return g;
                    },
                    true });
  // For the grids marked false the test requires Covers to say no and the reader to return no
  // grid; the writer is not run on them.
  cases.push_back(
    { "an empty grid", [] { return vtkSmartPointer<vtkUnstructuredGrid>::New(); }, false });
  cases.push_back({ "points without cells", [] { return Grid(VTK_FLOAT, 5); }, false });
  cases.push_back({ "colour scalars",
                    [] {
                      auto g = Grid(VTK_FLOAT, 4);
                      AddCell(g, VTK_TETRA, 4, 0);
                      // VTK's writer puts active unsigned char scalars into a COLOR_SCALARS
                      // section, a form the fast path does not cover.
                      AddArray<vtkUnsignedCharArray>(g->GetPointData(), "rgb", 3, 4);
                      g->GetPointData()->SetActiveScalars("rgb");
                      return g;
                    },
                    false });
  return cases;
}

// Gives the bytes of the file VTK writes, which serve as the expected text; the file stays at the
// path for the readers. Version 51 uses offsets and connectivity, 42 the list of counts and ids.
std::string WriteWithVTK(vtkUnstructuredGrid* grid,
                         bool binary,
                         const std::string& path,
                         int version = 51)
{
  auto writer = vtkSmartPointer<vtkDataSetWriter>::New();
  writer->SetInputData(grid);
  writer->SetFileName(path.c_str());
  writer->SetFileVersion(version);
  if (binary) {
    writer->SetFileTypeToBinary();
  } else {
    writer->SetFileTypeToASCII();
  }
  // EXPECT and not ASSERT, because the function returns a value and gtest's fatal checks need a
  // void function.
  EXPECT_EQ(1, writer->Write());
  return ReadText(path);
}

// VTK's grid of the file (its complaints about malformed files silenced).
vtkSmartPointer<vtkUnstructuredGrid> ReadWithVTK(const std::string& path)
{
  // Warnings are switched for all of VTK at once, so the former state is restored and not simply
  // turned on.
  const vtkTypeBool warnings = vtkObject::GetGlobalWarningDisplay();
  vtkObject::GlobalWarningDisplayOff();
  auto reader = vtkSmartPointer<vtkUnstructuredGridReader>::New();
  reader->SetFileName(path.c_str());
  reader->Update();
  vtkObject::SetGlobalWarningDisplay(warnings);
  // The conversion to a smart pointer takes a reference before the local reader goes away, which
  // keeps the grid alive for the caller.
  return reader->GetOutput();
}

// Compares type, name, shape and raw memory. Both arrays may be null, but not just one of them.
void ExpectSameArray(vtkDataArray* expected, vtkDataArray* actual)
{
  ASSERT_EQ(expected == nullptr, actual == nullptr);
  if (expected == nullptr) {
    return;
  }
  // The class is compared besides the data type, as arrays of different classes can hold values of
  // the same width.
  EXPECT_STREQ(expected->GetClassName(), actual->GetClassName());
  EXPECT_EQ(expected->GetDataType(), actual->GetDataType());
  EXPECT_STREQ(expected->GetName(), actual->GetName());
  EXPECT_EQ(expected->GetNumberOfComponents(), actual->GetNumberOfComponents());
  // Fatal, because the memory comparison below reads as many bytes from the actual array as the
  // expected one has.
  ASSERT_EQ(expected->GetNumberOfTuples(), actual->GetNumberOfTuples());
  // Shows whether a METADATA block of the file left its mark on the array in the same way as with
  // VTK.
  EXPECT_EQ(expected->HasInformation(), actual->HasInformation());
  const std::size_t bytes = static_cast<std::size_t>(expected->GetNumberOfValues()) *
                            static_cast<std::size_t>(expected->GetDataTypeSize());
  // Comparing bytes is stricter than comparing numbers: 0.0 and -0.0 differ, and a NaN equals
  // itself when its bits agree. Empty arrays skip the call, so their pointers are not used.
  EXPECT_EQ(
    0, bytes == 0 ? 0 : std::memcmp(expected->GetVoidPointer(0), actual->GetVoidPointer(0), bytes))
    << expected->GetName();
}

// Arrays are matched by index, so their order counts as well. The fatal check of the number keeps
// the index valid in both.
void ExpectSameAttributes(vtkDataSetAttributes* expected, vtkDataSetAttributes* actual)
{
  ASSERT_EQ(expected->GetNumberOfArrays(), actual->GetNumberOfArrays());
  for (int i = 0; i < expected->GetNumberOfArrays(); ++i) {
    ExpectSameArray(expected->GetArray(i), actual->GetArray(i));
  }
  // Stands in for a missing attribute with "-", so that two grids without active scalars compare
  // equal and a null pointer is not followed.
  const auto name = [](vtkDataArray* a) { return std::string(a != nullptr ? a->GetName() : "-"); };
  EXPECT_EQ(name(expected->GetScalars()), name(actual->GetScalars()));
  EXPECT_EQ(name(expected->GetVectors()), name(actual->GetVectors()));
}

// The pointers are checked first, since the comparisons below follow them. A fatal failure in one
// of the helpers ends that helper only, and the remaining parts are still compared.
void ExpectSameGrid(vtkUnstructuredGrid* expected, vtkUnstructuredGrid* actual)
{
  ASSERT_NE(nullptr, actual);
  ASSERT_NE(nullptr, expected->GetPoints());
  ASSERT_NE(nullptr, actual->GetPoints());
  ExpectSameArray(expected->GetPoints()->GetData(), actual->GetPoints()->GetData());
  ASSERT_NE(nullptr, actual->GetCells());
  // Cell arrays can be stored with 32 or 64 bits; the width has to match VTK's choice before
  // comparing the arrays makes sense.
  EXPECT_EQ(expected->GetCells()->IsStorage64Bit(), actual->GetCells()->IsStorage64Bit());
  ExpectSameArray(expected->GetCells()->GetOffsetsArray(), actual->GetCells()->GetOffsetsArray());
  ExpectSameArray(expected->GetCells()->GetConnectivityArray(),
                  actual->GetCells()->GetConnectivityArray());
  ExpectSameArray(expected->GetCellTypesArray(), actual->GetCellTypesArray());
  ExpectSameAttributes(expected->GetPointData(), actual->GetPointData());
  ExpectSameAttributes(expected->GetCellData(), actual->GetCellData());
  // Of the field data only the number of arrays is compared, not their contents.
  EXPECT_EQ(expected->GetFieldData()->GetNumberOfArrays(),
            actual->GetFieldData()->GetNumberOfArrays());
}

// Thread counts and block sizes (bytes) the reader is run with.
const struct
{
  int Threads;
  // Blocks of 1 and 7 bytes are shorter than a single 8-byte value, so the results must not depend
  // on where one block ends and the next begins.
  std::size_t BlockSize;
} kReadSettings[] = { { 1, ruvoVTKLegacyReader::kDefaultBlockSize },
                      { 8, ruvoVTKLegacyReader::kDefaultBlockSize },
                      { 8, 1 },
                      { 3, 7 },
                      { 4, 64 } };

// The reading of `path` in every setting: VTK's grid of the same file when
// `covered`, no grid otherwise; the same verdict whether it builds or only
// checks.
void ExpectReadAsVTK(const std::string& path, bool covered)
{
  const std::string text = ReadText(path);
  // Read once, outside the loop: VTK's result does not depend on the settings of the other reader.
  vtkSmartPointer<vtkUnstructuredGrid> reference = ReadWithVTK(path);
  for (const auto& s : kReadSettings) {
    SCOPED_TRACE("threads " + std::to_string(s.Threads) + ", block " + std::to_string(s.BlockSize));
    ThreadsScope threads(s.Threads);
    // The third argument chooses between building the grid and only checking the text. Both calls
    // must agree in status, reason and kind, and the checking one must never hand out a grid.
    const ruvoVTKLegacyReader::Result read =
      ruvoVTKLegacyReader::Read(text.data(), text.size(), true, s.BlockSize);
    const ruvoVTKLegacyReader::Result checked =
      ruvoVTKLegacyReader::Read(text.data(), text.size(), false, s.BlockSize);
    EXPECT_EQ(checked.Status, read.Status);
    EXPECT_EQ(checked.Reason, read.Reason);
    EXPECT_EQ(checked.Kind, read.Kind);
    EXPECT_EQ(nullptr, checked.Grid.Get());
    if (!covered) {
      EXPECT_EQ(nullptr, read.Grid.Get());
      // For a file that is not covered only the absence of a grid and the agreement of both calls
      // are required. Its status is left open, as it may be refused or merely left to VTK.
      continue;
    }
    EXPECT_EQ(0, read.Status) << read.Reason;
    EXPECT_EQ(4, read.Kind);
    ExpectSameGrid(reference, read.Grid);
  }
}

// Passes the base fixture a folder name of its own; the helpers are the free functions above.
class ruvoVTKLegacyMeshTest : public ruvoImporterTestFixture
{
protected:
  ruvoVTKLegacyMeshTest()
    : ruvoImporterTestFixture("vtkmesh")
  {
  }
};

// For each grid VTK writes the reference file. The threaded writer must give the same bytes, and
// the reader must then build VTK's grid from VTK's file, so an error in the writer cannot hide one
// in the reader.
TEST_F(ruvoVTKLegacyMeshTest, WriterGivesVTKsBytesAndReaderGivesVTKsGrid)
{
  for (const GridCase& c : Grids()) {
    SCOPED_TRACE(c.Name);
    vtkSmartPointer<vtkUnstructuredGrid> grid = c.Make();
    EXPECT_EQ(c.Covered, ruvoVTKLegacyMeshWriter::Covers(grid));
    for (const bool binary : { false, true }) {
      SCOPED_TRACE(binary ? "binary" : "ASCII");
      // The two encodings go to different names, while "mine.vtk" and "old.vtk" are overwritten on
      // each turn.
      const std::string path = Path(binary ? "vtk.bin.vtk" : "vtk.vtk");
      const std::string expected = WriteWithVTK(grid, binary, path);
      if (c.Covered) {
        for (const int threads : { 1, 8 }) {
          ThreadsScope scope(threads);
          const std::string mine = Path("mine.vtk");
          ASSERT_TRUE(ruvoVTKLegacyMeshWriter::Write(grid, binary, mine.c_str()));
          // The whole text is compared, header and line breaks included, so one thread and eight
          // must also agree with each other.
          EXPECT_EQ(expected, ReadText(mine)) << threads << " threads";
        }
      }
      ExpectReadAsVTK(path, c.Covered);
      // The same grids in the "n size" cell layout of version 4.2.
      if (c.Covered) {
        // The writer is not tried in this layout; the file from VTK only gives the reader the
        // older cell list to read.
        const std::string old = Path("old.vtk");
        WriteWithVTK(grid, binary, old, 42);
        ExpectReadAsVTK(old, true);
      }
    }
  }
}

// Values the text of the ASCII form spells out in full: infinities, NaN,
// the largest and the smallest numbers, negative zero.
TEST_F(ruvoVTKLegacyMeshTest, WriterSpellsSpecialValuesAsVTK)
{
  auto grid = Grid(VTK_FLOAT, 4);
  AddCell(grid, VTK_TETRA, 4, 0);
  // Twelve values in arrays of three components make four tuples, one for each of the four points.
  // A value added here has to keep that count in step.
  const double special[] = { std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(),
                             -0.0,
                             1e-5,
                             123456.5,
                             1e15,
                             0.1 + 0.2,
                             -2.5e-300 };
  auto d = vtkSmartPointer<vtkDoubleArray>::New();
  d->SetName("d");
  d->SetNumberOfComponents(3);
  auto f = vtkSmartPointer<vtkFloatArray>::New();
  f->SetName("f");
  f->SetNumberOfComponents(3);
  for (double v : special) {
    // Both widths get the same list. In the float array the smallest double and -2.5e-300 turn
    // into zero and negative zero, so the sign of a zero is tested there as well.
    d->InsertNextValue(v);
    f->InsertNextValue(static_cast<float>(v));
  }
  grid->GetPointData()->AddArray(d);
  grid->GetPointData()->AddArray(f);
  // Special values must not push the grid out of the fast path, or the comparison below would not
  // test it.
  ASSERT_TRUE(ruvoVTKLegacyMeshWriter::Covers(grid));
  for (const bool binary : { false, true }) {
    // Both encodings use the same two paths, so each text is read back before the next turn
    // overwrites the file.
    const std::string expected = WriteWithVTK(grid, binary, Path("vtk.vtk"));
    ASSERT_TRUE(ruvoVTKLegacyMeshWriter::Write(grid, binary, Path("mine.vtk").c_str()));
    EXPECT_EQ(expected, ReadText(Path("mine.vtk"))) << binary;
  }
}

// A write that fails (a full disk, a missing folder) is reported, not
// taken for a file written.
TEST_F(ruvoVTKLegacyMeshTest, WriterReportsAFailedWrite)
{
  vtkSmartPointer<vtkUnstructuredGrid> grid = Grids()[1].Make();
  for (const bool binary : { false, true }) {
    // On Linux this device opens normally but fails each write for lack of space, so the error
    // appears only when data are written out. The missing folder below fails already at opening.
    EXPECT_FALSE(ruvoVTKLegacyMeshWriter::Write(grid, binary, "/dev/full"));
    EXPECT_FALSE(ruvoVTKLegacyMeshWriter::Write(grid, binary, Path("missing/mesh.vtk").c_str()));
  }
}

// Tests also pick rows of the table by position: kTexts[4] names a point that does not exist and
// kTexts[7] has NORMALS. A new row belongs at the end, or those indices have to follow.
struct TextCase
{
  const char* Name;
  const char* Text;
  bool Covered;
};

// Hand-made files: the layouts VTK's writer does not make itself, and files
// this reader leaves to VTK (malformed or outside the fast path).
const TextCase kTexts[] = {
  { "values spread over lines at will, no line feed at the end",
    "# vtk DataFile Version 3.0\ntitle\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS 4 float\n0 0 0\n1 "
    "0 0 0\n1 0 0 0 1\nCELLS 1 5\n4 0 1 2 3\nCELL_TYPES 1\n10\nCELL_DATA 1\nSCALARS m int "
    "1\nLOOKUP_TABLE default\n7\nSCALARS dropped float\nLOOKUP_TABLE default\n2.5\nPOINT_DATA "
    "4\nVECTORS v double 1 2 3 4 5 6 7 8 9 10 11 12\nFIELD f 1\nname%20with%20space 2 4 float\n1 2 "
    "3 4 5 6 7 +8e-1",
    true },
  { "cell data after point data, blank lines, tabs and CR LF line ends",
    "# vtk DataFile Version 5.1\r\nvtk output\r\nASCII\r\nDATASET UNSTRUCTURED_GRID\r\nPOINTS 3 "
    "double\r\n\t0 0 0 1 0 0 0 1 .5\r\n\r\nCELLS 2 3\r\nOFFSETS vtktypeint64\r\n0 "
    "3\r\nCONNECTIVITY vtktypeint64\r\n0 1 2\r\nCELL_TYPES 1\r\n5\r\n\r\nPOINT_DATA 3\r\nFIELD "
    "FieldData 1\r\np 1 3 vtkIdType\r\n-1 0 9000000000\r\nCELL_DATA 1\r\nFIELD FieldData 1\r\nq 1 "
    "1 "
    "unsigned_char\r\n300\r\n",
    false },
  { "an empty METADATA block after a blank line",
    "# vtk DataFile Version 5.1\nvtk output\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS 3 double\n0 "
    "0 0 1 0 0 0 1 0\n\nMETADATA\nINFORMATION 0\n\nCELLS 2 3\nOFFSETS vtktypeint64\n0 "
    "3\nCONNECTIVITY vtktypeint64\n0 1 2\nCELL_TYPES 1\n5\n",
    true },
  { "a value that is not a number",
    "# vtk DataFile Version 3.0\nt\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS 3 float\n0 0 0 1 0 0 "
    "0 "
    "1 0x1\nCELLS 1 4\n3 0 1 2\nCELL_TYPES 1\n5\n",
    false },
  { "a cell naming a point that does not exist",
    "# vtk DataFile Version 3.0\nt\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS 3 float\n0 0 0 1 0 0 "
    "0 "
    "1 0\nCELLS 1 4\n3 0 1 3\nCELL_TYPES 1\n5\n",
    false },
  { "a cell type that does not fit the cell",
    "# vtk DataFile Version 3.0\nt\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS 3 float\n0 0 0 1 0 0 "
    "0 "
    "1 0\nCELLS 1 4\n3 0 1 2\nCELL_TYPES 1\n10\n",
    false },
  { "fewer values than declared",
    "# vtk DataFile Version 3.0\nt\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS 3 float\n0 0 0 1 0 0 "
    "0 "
    "1 0\nCELLS 1 4\n3 0 1 2\nCELL_TYPES 1\n5\nCELL_DATA 1\nSCALARS s float\nLOOKUP_TABLE "
    "default\n",
    false },
  { "a keyword outside the fast path",
    "# vtk DataFile Version 3.0\nt\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS 3 float\n0 0 0 1 0 0 "
    "0 "
    "1 0\nCELLS 1 4\n3 0 1 2\nCELL_TYPES 1\n5\nPOINT_DATA 3\nNORMALS n float\n0 0 1 0 0 1 0 0 1\n",
    false },
  { "another data-set kind",
    "# vtk DataFile Version 3.0\nt\nASCII\nDATASET POLYDATA\nPOINTS 3 float\n0 0 0 1 0 0 0 1 0\n",
    false },
  // What the structural check refuses, which VTK's reader may take.
  { "a char value beyond its type",
    "# vtk DataFile Version 3.0\nt\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS 3 float\n0 0 0 1 0 0 "
    "0 "
    "1 0\nCELLS 1 4\n3 0 1 2\nCELL_TYPES 1\n5\nCELL_DATA 1\nFIELD f 1\na 1 1 unsigned_char\n300\n",
    false },
  { "an id beyond an int",
    "# vtk DataFile Version 3.0\nt\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS 3 float\n0 0 0 1 0 0 "
    "0 "
    "1 0\nCELLS 1 4\n3 0 1 2\nCELL_TYPES 1\n5\nCELL_DATA 1\nFIELD f 1\na 1 1 vtkIdType\n"
    "9000000000\n",
    false },
  { "a component count with a plus sign",
    "# vtk DataFile Version 3.0\nt\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS 3 float\n0 0 0 1 0 0 "
    "0 "
    "1 0\nCELLS 1 4\n3 0 1 2\nCELL_TYPES 1\n5\nCELL_DATA 1\nSCALARS s int +1\nLOOKUP_TABLE "
    "default\n4\n",
    false },
  { "a name with a control byte",
    "# vtk DataFile Version 3.0\nt\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS 3 float\n0 0 0 1 0 0 "
    "0 "
    "1 0\nCELLS 1 4\n3 0 1 2\nCELL_TYPES 1\n5\nCELL_DATA 1\nFIELD f 1\na\x01 1 1 int\n4\n",
    false },
  { "a long line after an array",
    "# vtk DataFile Version 5.1\nt\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS 3 float\n0 0 0 1 0 0 "
    "0 "
    "1 0\nCELLS 2 3\nOFFSETS vtktypeint64\n0 3\nCONNECTIVITY vtktypeint64                    "
    "                                                                                          "
    "                                                                                          "
    "                                                       \n0 1 2\nCELL_TYPES 1\n5\n",
    false },
  { "a float beyond the largest float",
    "# vtk DataFile Version 3.0\nt\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS 3 float\n0 0 0 1 0 0 "
    "0 "
    "1 3.40282349e38\nCELLS 1 4\n3 0 1 2\nCELL_TYPES 1\n5\n",
    false },
  { "a field array named like a METADATA block",
    "# vtk DataFile Version 3.0\nt\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS 3 float\n0 0 0 1 0 0 "
    "0 "
    "1 0\nCELLS 1 4\n3 0 1 2\nCELL_TYPES 1\n5\nCELL_DATA 1\nFIELD f 2\na 1 1 int\n1\nmetadata 1 1 "
    "int\n2\n",
    false },
};

// Puts each text through all thread counts and block sizes. For covered rows the grid must equal
// VTK's; for the others no grid may come out, whether or not VTK itself can read the file.
TEST_F(ruvoVTKLegacyMeshTest, HandMadeFilesReadAsByVTKOrLeftToIt)
{
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.Name);
    const std::string path = Path("text.vtk");
    ASSERT_TRUE(WriteText(path, c.Text));
    ExpectReadAsVTK(path, c.Covered);
  }
}

// meshio writes integer arrays with the sized type names of newer VTK
// (vtktypeint32 and the like), which VTK 9.1's reader does not read: it
// ends the reading there, keeping the grid and the data read before, and
// reads nothing after. The reading ends at the same place at every thread
// count and block size, giving VTK's grid, and tells what it leaves out.
TEST_F(ruvoVTKLegacyMeshTest, SizedTypeNamesEndTheReadingWhereVTKEndsIt)
{
  // gmsh's mesh of a cube: 14 points, 68 cells (8 vertices, 12 lines, 24
  // triangles, 24 tetrahedra).
  const std::string cube = ReadText(ruvoMeshTest::TestDataDir() + "/VTK/cube.vtk");
  ASSERT_FALSE(cube.empty());
  // Writes n copies of a value, ten to a line, and ends with a line feed. For n = 14 that is one
  // full line and one of four.
  auto values = [](int n, const char* value) {
    std::string text;
    for (int i = 0; i < n; ++i) {
      text += std::string(value) + (i % 10 == 9 ? "\n" : " ");
    }
    return text + "\n";
  };
  // Each case: attribute sections after the cells; the line of the type
  // keyword where the reading ends.
  struct Case
  {
    std::string Name;
    std::string Data;
    // The type name in lower case, as the message gives it, even where the file spells it in
    // capitals.
    const char* Type;
  };
  std::vector<Case> cases;
  // Each name is tried in a field of two arrays that both use it, so the reading already ends at
  // the first of them.
  for (const char* type : { "vtktypeint8",
                            "vtktypeuint8",
                            "vtktypeint16",
                            "vtktypeuint16",
                            "vtktypeint32",
                            "vtktypeuint32",
                            "vtktypefloat32",
                            "vtktypefloat64" }) {
    // As meshio writes the physical and geometrical numbers of gmsh.
    cases.push_back({ std::string("meshio's cell field of ") + type,
                      "CELL_DATA 68\nFIELD FieldData 2\ngmsh:physical 1 68 " + std::string(type) +
                        "\n" + values(68, "1") + "gmsh:geometrical 1 68 " + type + "\n" +
                        values(68, "2"),
                      type });
  }
  // Readable arrays stand before the sized one, partly in the same FIELD block. Which of them
  // survive is not written down here; the comparison with VTK's grid decides it.
  cases.push_back({ "after scalars and a field of the same section",
                    "CELL_DATA 68\nSCALARS kept int 1\nLOOKUP_TABLE default\n" + values(68, "3") +
                      "FIELD FieldData 1\nalso 1 68 double\n" + values(68, "0.5") +
                      "FIELD FieldData 2\ndropped 1 68 int\n" + values(68, "4") +
                      "sized 1 68 vtktypeint32\n" + values(68, "5"),
                    "vtktypeint32" });
  // The type is in capitals to show that case does not matter. The section with 99 points and the
  // nonsense after it would fail if anything were read beyond the stop.
  cases.push_back({ "in cell data after point data, with text after it that nothing reads",
                    "POINT_DATA 14\nSCALARS p double\nLOOKUP_TABLE default\n" + values(14, "1.5") +
                      "CELL_DATA 68\nSCALARS c VTKTYPEUINT16 1\nLOOKUP_TABLE default\n" +
                      values(68, "7") + "POINT_DATA 99\nno such section\n",
                    "vtktypeuint16" });
  // Vectors have three components, so 14 points need 42 values.
  cases.push_back({ "vectors of point data",
                    "POINT_DATA 14\nVECTORS v vtktypefloat32\n" + values(42, "1"),
                    "vtktypefloat32" });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string text = cube + c.Data;
    const std::string path = Path("sized.vtk");
    ASSERT_TRUE(WriteText(path, text));
    ExpectReadAsVTK(path, true);
    // Read once more with the default block size to get at the message, which ExpectReadAsVTK does
    // not look into.
    const ruvoVTKLegacyReader::Result read =
      ruvoVTKLegacyReader::Read(text.data(), text.size(), true);
    std::string upper = c.Type;
    for (char& ch : upper) {
      ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    // The file has the name in lower or in upper case. The search that finds nothing gives npos,
    // the largest value, so the minimum is the one that was found. Both start behind the cube's
    // own text.
    const size_t at = std::min(text.find(c.Type, cube.size()), text.find(upper, cube.size()));
    ASSERT_NE(at, std::string::npos);
    // Lines count from 1, so the number is that of the line feeds before the type name plus one.
    const long long line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n');
    EXPECT_NE(read.LeftOut.find("(line " + std::to_string(line) + "): VTK reads no data of type '" +
                                c.Type + "'; this array and the rest of the file are left out"),
              std::string::npos)
      << read.LeftOut;
  }

  // meshio's own file of the mesh, binary, its cell data of vtktypeint32.
  ExpectReadAsVTK(ruvoMeshTest::TestDataDir() + "/VTK/cube_meshio.vtk", true);

  // The same in binary form, as meshio writes it by default.
  auto grid = ReadWithVTK(Path("sized.vtk"));
  std::string binary = WriteWithVTK(grid, true, Path("binary.vtk"), 42);
  // 68 values of four bytes each, as the declared 32-bit type needs. The reading must stop at the
  // type name, so the content of the bytes does not matter.
  binary += "CELL_DATA 68\nFIELD FieldData 1\ngmsh:physical 1 68 vtktypeint32\n" +
            std::string(68 * 4, '\0') + "\n";
  ASSERT_TRUE(WriteText(Path("binary.vtk"), binary));
  ExpectReadAsVTK(Path("binary.vtk"), true);

  // An unknown type name, and a sized one among the points, stay refused.
  for (const std::string& bad :
       { cube + "CELL_DATA 68\nFIELD FieldData 1\nx 1 68 vtktypeint24\n" + values(68, "1"),
         std::string("# vtk DataFile Version 4.2\nt\nASCII\nDATASET UNSTRUCTURED_GRID\n"
                     "POINTS 3 vtktypefloat32\n0 0 0 1 0 0 0 1 0\n") }) {
    const ruvoVTKLegacyReader::Result read =
      ruvoVTKLegacyReader::Read(bad.data(), bad.size(), true);
    EXPECT_EQ(1, read.Status);
    EXPECT_NE(read.Reason.find("unknown data type"), std::string::npos) << read.Reason;
  }
}

// The exporter writes a mesh through the threaded writer: VTK's bytes, and
// nothing but the file left in the folder.
TEST_F(ruvoVTKLegacyMeshTest, ExporterWritesVTKsBytesForAMesh)
{
  // The mixed grid, so that the exporter has many cell types and data types to pass on.
  vtkSmartPointer<vtkUnstructuredGrid> grid = Grids()[1].Make();
  ruvoAutoPointer<ruvoVMEMesh> mesh = ruvoVMEMesh::New();
  ASSERT_EQ(0, mesh->SetData(grid.Get(), 0.0));
  mesh->ReparentTo(m_Root.GetPointer());
  mesh->GetOutput()->Update();
  // The reference is made from the data the node gives out, not from the grid put in, because that
  // is what the exporter gets to see.
  auto written = vtkUnstructuredGrid::SafeDownCast(mesh->GetOutput()->GetVTKData());
  ASSERT_NE(nullptr, written);
  // Makes sure the mesh is still one the threaded writer covers after passing through the node.
  ASSERT_TRUE(ruvoVTKLegacyMeshWriter::Covers(written));
  for (const bool binary : { false, true }) {
    const std::string expected = WriteWithVTK(written, binary, Path("reference.vtk"));
    // Removed as soon as its bytes are in memory, so that the count of files below sees only what
    // the exporter leaves.
    std::filesystem::remove(Path("reference.vtk"));
    for (const int threads : { 1, 8 }) {
      ThreadsScope scope(threads);
      ruvoOpExporterVTK op("op export VTK");
      op.SetTestMode(true);
      op.SetInput(mesh.GetPointer());
      op.SetBinary(binary ? 1 : 0);
      op.m_File = Path("mesh.vtk").c_str();
      op.Export();
      EXPECT_EQ(expected, ReadText(Path("mesh.vtk"))) << binary << " " << threads;
      // The export overwrites "mesh.vtk" on each turn, so the count stays at 1; a temporary file
      // left behind would make it 2.
      std::size_t files = 0;
      for (const auto& entry : std::filesystem::directory_iterator(m_Folder)) {
        files += entry.is_regular_file() ? 1 : 0;
      }
      EXPECT_EQ(1u, files);
    }
  }
}

// Eight points, then the "n size" cell list `entries` declared as
// `cells` cells (tetrahedra by their types), ASCII or binary.
std::string CellListFile(const char* version,
                         bool binary,
                         int cells,
                         const std::vector<int>& entries)
{
  // Only the split of the list into cells can be wrong in these files: the header, the points, the
  // number of entries and the cell types are all consistent.
  std::string text = std::string("# vtk DataFile Version ") + version + "\nlist\n" +
                     (binary ? "BINARY" : "ASCII") + "\nDATASET UNSTRUCTURED_GRID\n";
  const auto values = [&](const std::vector<int>& ints) {
    for (const int v : ints) {
      if (binary) {
        char bytes[4];
        // Legacy binary files store numbers with the high byte first, whatever the machine uses.
        ruvoVTKLegacyMeshTypes::ToBigEndian(static_cast<std::int32_t>(v), bytes);
        text.append(bytes, 4);
      } else {
        text += std::to_string(v) + " ";
      }
    }
    text += "\n";
  };
  text += "POINTS 8 float\n";
  for (int p = 0; p < 8; ++p) {
    for (int a = 0; a < 3; ++a) {
      // Points 0 to 2 are the unit points of the axes and the others lie at the origin. Eight
      // points are enough for ids from 0 to 7; their positions play no part.
      const float v = static_cast<float>(p == a ? 1 : 0);
      if (binary) {
        char bytes[4];
        ruvoVTKLegacyMeshTypes::ToBigEndian(v, bytes);
        text.append(bytes, 4);
      } else {
        text += std::to_string(static_cast<int>(v)) + " ";
      }
    }
  }
  text += "\nCELLS " + std::to_string(cells) + " " + std::to_string(entries.size()) + "\n";
  values(entries);
  text += "CELL_TYPES " + std::to_string(cells) + "\n";
  values(std::vector<int>(static_cast<std::size_t>(cells), VTK_TETRA));
  return text;
}

// A cell whose count runs into the entries of the cells after it, or past
// the list: refused in every version and encoding, at every thread count
// and block size, with the reason of the cell list.
TEST_F(ruvoVTKLegacyMeshTest, CellsClaimingMoreEntriesThanTheListLeavesAreRefused)
{
  // A count of 1999 followed by 1999 ids makes 2000 entries, all of which the first cell takes.
  // The ids stay below 8, so the fault lies in the count and not in a point.
  std::vector<int> all(1, 1999);
  for (int i = 0; i < 1999; ++i) {
    all.push_back(i % 8);
  }
  // In the second case the cells take 1 + 4 and 1 + 9 of 15 entries, so nothing is left for the
  // third. In the next one 7 ids are claimed where 4 remain, which is a cut cell. A count of 11
  // exceeds the whole list of 10 and has a reason of its own.
  const struct
  {
    const char* Name;
    int Cells;
    std::vector<int> Entries;
    const char* Reason;
  } cases[] = {
    { "the first cell claims all but one entry",
      1000,
      all,
      "CELLS (line 8): 1000 cells declared, the list of 2000 entries holds 1" },
    { "a middle cell takes the entries of the cell after it",
      3,
      { 4, 0, 1, 2, 3, 9, 0, 1, 2, 3, 4, 5, 6, 7, 0 },
      "3 cells declared, the list of 15 entries holds 2" },
    { "the last cell runs past the list",
      2,
      { 4, 0, 1, 2, 3, 7, 0, 1, 2, 3 },
      "2 cells declared, the list of 10 entries holds 2 and a cut cell" },
    { "a count beyond the whole list",
      2,
      { 4, 0, 1, 2, 3, 11, 0, 1, 2, 3 },
      "cell 1 has 11 points" },
  };
  const std::string path = Path("cells.vtk");
  for (const auto& c : cases) {
    for (const char* version : { "1.0", "2.0", "3.0", "4.0", "4.1", "4.2" }) {
      for (const bool binary : { false, true }) {
        SCOPED_TRACE(std::string(c.Name) + ", version " + version +
                     (binary ? " binary" : " ASCII"));
        const std::string text = CellListFile(version, binary, c.Cells, c.Entries);
        for (const auto& s : kReadSettings) {
          SCOPED_TRACE(std::to_string(s.Threads) + " threads, block " +
                       std::to_string(s.BlockSize));
          ThreadsScope threads(s.Threads);
          // The refusal must not depend on whether a grid is wanted: checking and building give
          // the same status and reason.
          for (const bool build : { false, true }) {
            const ruvoVTKLegacyReader::Result r =
              ruvoVTKLegacyReader::Read(text.data(), text.size(), build, s.BlockSize);
            EXPECT_EQ(1, r.Status);
            EXPECT_NE(std::string::npos, r.Reason.find(c.Reason)) << r.Reason;
            EXPECT_EQ(nullptr, r.Grid.Get());
          }
        }
        ASSERT_TRUE(WriteText(path, text));
        // The same text then goes through the importer, which must fail, produce no node and bring
        // the reader's reason into the log.
        for (const int threads : { 1, 4 }) {
          ThreadsScope scope(threads);
          ruvoOpImporterVTK op("VTKImporter");
          op.SetTestMode(true);
          op.SetInput(m_Root.GetPointer());
          op.SetFileName(path.c_str());
          ruvoTestLog log;
          // Whatever the failing import prints is captured and dropped, to keep it out of the
          // test's own output.
          testing::internal::CaptureStdout();
          EXPECT_EQ(1, op.Import());
          testing::internal::GetCapturedStdout();
          EXPECT_EQ(nullptr, op.GetOutput());
          EXPECT_TRUE(log.Contains(c.Reason)) << log.Text();
        }
      }
    }
  }
}

// Every cut of a file VTK wrote, with point and cell data, is refused or
// read, with the same verdict whether the grid is built or only checked; a
// grid built of a cut is VTK's grid of it.
TEST_F(ruvoVTKLegacyMeshTest, EveryCutOfAFileIsRefusedOrReadAsByVTK)
{
  // A grid of 27 points and 9 cells with METADATA blocks: small enough to try each length of its
  // file, yet with point data and cell data.
  vtkSmartPointer<vtkUnstructuredGrid> grid = Grids()[2].Make();
  for (const int version : { 42, 51 }) {
    for (const bool binary : { false, true }) {
      SCOPED_TRACE(std::to_string(version) + (binary ? " binary" : " ASCII"));
      const std::string full = WriteWithVTK(grid, binary, Path("full.vtk"), version);
      // Starts with the empty text and stops one byte before the full file, so each proper prefix
      // is tried once.
      for (std::size_t size = 0; size < full.size(); ++size) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        vtkSmartPointer<vtkUnstructuredGrid> built;
        for (const auto& s : kReadSettings) {
          ThreadsScope threads(s.Threads);
          const ruvoVTKLegacyReader::Result read =
            ruvoVTKLegacyReader::Read(full.data(), size, true, s.BlockSize);
          const ruvoVTKLegacyReader::Result checked =
            ruvoVTKLegacyReader::Read(full.data(), size, false, s.BlockSize);
          EXPECT_EQ(checked.Status, read.Status);
          EXPECT_EQ(checked.Reason, read.Reason);
          // A reason is given exactly when the status is not 0.
          EXPECT_EQ(read.Status == 0, read.Reason.empty());
          // Overwritten by each setting, so the grid compared below is that of the last one, with
          // 4 threads and blocks of 64 bytes.
          built = read.Grid;
        }
        // A cut can be accepted without a grid, which leaves it to VTK; then there is nothing to
        // compare. The file is written only for cuts that gave a grid.
        if (built != nullptr) {
          ASSERT_TRUE(WriteText(Path("cut.vtk"), full.substr(0, size)));
          ExpectSameGrid(ReadWithVTK(Path("cut.vtk")), built);
        }
      }
    }
  }
}

// A file the fast path leaves to VTK is imported, or refused, as before.
TEST_F(ruvoVTKLegacyMeshTest, ImporterFallsBackToVTKForWhatTheReaderLeaves)
{
  const std::string path = Path("import.vtk");
  // NORMALS: VTK reads the file.
  ASSERT_TRUE(WriteText(path, kTexts[7].Text));
  {
    ruvoOpImporterVTK op("VTKImporter");
    op.SetTestMode(true);
    op.SetInput(m_Root.GetPointer());
    op.SetFileName(path.c_str());
    ASSERT_EQ(0, op.Import());
    ASSERT_NE(nullptr, op.GetOutput());
    vtkUnstructuredGrid* grid =
      vtkUnstructuredGrid::SafeDownCast(op.GetOutput()->GetOutput()->GetVTKData());
    ASSERT_NE(nullptr, grid);
    // The fast path gives no grid for a file with NORMALS, so finding them here shows that VTK's
    // reader did the work.
    EXPECT_NE(nullptr, grid->GetPointData()->GetNormals());
    EXPECT_EQ(1, grid->GetNumberOfCells());
    // Clears the tree before the operation goes out of scope, so that the next import starts from
    // an empty root.
    m_Root->RemoveAllChildren();
  }
  // NORMALS, then data of a sized type: VTK reads the file up to there,
  // and what it reports of its stop is no failure.
  ASSERT_TRUE(WriteText(
    path, std::string(kTexts[7].Text) + "CELL_DATA 1\nFIELD f 1\nm 1 1 vtktypeint32\n7\n"));
  {
    ruvoTestLog log;
    ruvoOpImporterVTK op("VTKImporter");
    op.SetTestMode(true);
    op.SetInput(m_Root.GetPointer());
    op.SetFileName(path.c_str());
    ASSERT_EQ(0, op.Import()) << log.Text();
    vtkUnstructuredGrid* grid =
      vtkUnstructuredGrid::SafeDownCast(op.GetOutput()->GetOutput()->GetVTKData());
    ASSERT_NE(nullptr, grid);
    // The import must equal what VTK alone gives for the file: the normals read before the stop,
    // and no cell data.
    ExpectSameGrid(ReadWithVTK(path), grid);
    EXPECT_NE(nullptr, grid->GetPointData()->GetNormals());
    EXPECT_EQ(0, grid->GetCellData()->GetNumberOfArrays());
    EXPECT_TRUE(log.Contains("VTK reads no data of type 'vtktypeint32'")) << log.Text();
    // The stop at the sized type may appear as a warning but not as an error, since the import
    // succeeded.
    EXPECT_FALSE(log.Contains("Error in:")) << log.Text();
    m_Root->RemoveAllChildren();
  }
  // A point that does not exist: refused before any reader sees it.
  ASSERT_TRUE(WriteText(path, kTexts[4].Text));
  // The cell names point 3, while the three points have the ids 0 to 2, so this import has to fail
  // where the two above succeeded.
  ruvoOpImporterVTK op("VTKImporter");
  op.SetTestMode(true);
  op.SetInput(m_Root.GetPointer());
  op.SetFileName(path.c_str());
  ExpectImportFails(op, "Source\\Operations\\ruvoOpImporterVTK");
}

} // namespace
