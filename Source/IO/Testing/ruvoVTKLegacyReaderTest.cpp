// The one reading of legacy VTK files: the kind it tells, the grid it
// builds only for unstructured grids of the common subset, and verdicts and
// reasons that are the same whether it builds or only checks, whatever the
// thread count and the block size, also for faults deep inside long runs of
// values that the worker threads scan.

#include "ruvoVTKLegacyReader.h"
#include "ruvoThreads.h"
#include "ruvoThreadsScope.h"
#include "ruvoVTKLegacyTestSupport.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkIntArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkRectilinearGrid.h>
#include <vtkSmartPointer.h>
#include <vtkStructuredGrid.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using ruvoVTKLegacyTest::Written;
using ThreadsScope = ruvoThreadsScope;

// Thread counts and block sizes (bytes) the reading runs with.
const struct
{
  int Threads;
  // Sizes of 1 and 7 bytes make boundaries fall within or right beside numbers such as 40000,
  // where a value could be split, lost or counted twice. The larger sizes leave many values in one
  // block.
  std::size_t BlockSize;
} kSettings[] = { { 1, ruvoVTKLegacyReader::kDefaultBlockSize },
                  { 8, ruvoVTKLegacyReader::kDefaultBlockSize },
                  { 8, 1 },
                  { 3, 7 },
                  { 4, 64 },
                  { 2, 4096 } };

// Must run after the geometry is in place, since the number of values comes from the number of
// points. Halves are exact in a float, so the values themselves bring in no rounding.
void AddScalars(vtkDataSet* data)
{
  vtkNew<vtkFloatArray> values;
  values->SetName("values");
  for (vtkIdType i = 0; i < data->GetNumberOfPoints(); ++i) {
    values->InsertNextValue(0.5f * static_cast<float>(i));
  }
  data->GetPointData()->SetScalars(values);
}

// 300 cells of one common type, each using four consecutive points; the last names 299 to 302,
// well within the 400 points. The 1200 ids make a run long enough to span many small blocks.
vtkSmartPointer<vtkDataSet> Tetrahedra()
{
  auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  vtkNew<vtkPoints> points;
  for (int i = 0; i < 400; ++i) {
    points->InsertNextPoint(i, 0.5 * i, (i * i) % 7);
  }
  grid->SetPoints(points);
  for (vtkIdType c = 0; c < 300; ++c) {
    const vtkIdType ids[4] = { c, c + 1, c + 2, c + 3 };
    grid->InsertNextCell(VTK_TETRA, 4, ids);
  }
  AddScalars(grid);
  return grid;
}

// Also an unstructured grid, but of VTK_POLYGON cells, which the reading accepts without building
// a grid. The loop bound keeps c + 4 a valid id, giving 296 cells of which the last ends at point
// 299.
vtkSmartPointer<vtkDataSet> Polygons()
{
  auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  vtkNew<vtkPoints> points;
  for (int i = 0; i < 300; ++i) {
    points->InsertNextPoint(i, i % 2, 0.0);
  }
  grid->SetPoints(points);
  for (vtkIdType c = 0; c + 4 < 300; ++c) {
    const vtkIdType ids[5] = { c, c + 1, c + 2, c + 3, c + 4 };
    grid->InsertNextCell(VTK_POLYGON, 5, ids);
  }
  return grid;
}

// 298 triangles, each sharing two points with the next; the bound keeps c + 2 below 300.
vtkSmartPointer<vtkDataSet> Surface()
{
  auto poly = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> points;
  for (int i = 0; i < 300; ++i) {
    points->InsertNextPoint(i, i % 3, 0.0);
  }
  poly->SetPoints(points);
  vtkNew<vtkCellArray> polys;
  for (vtkIdType c = 0; c + 2 < 300; ++c) {
    const vtkIdType ids[3] = { c, c + 1, c + 2 };
    polys->InsertNextCell(3, ids);
  }
  poly->SetPolys(polys);
  AddScalars(poly);
  return poly;
}

// The dimensions give 10 x 8 x 6 = 480 points, and AddScalars() makes one value for each.
vtkSmartPointer<vtkDataSet> Image()
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(10, 8, 6);
  image->SetSpacing(0.5, 1.0, 2.0);
  AddScalars(image);
  return image;
}

// 10 x 6 x 5 is the 300 points of the loop, with x fastest: i = 75 becomes (5, 1, 1).
vtkSmartPointer<vtkDataSet> StructuredGrid()
{
  auto grid = vtkSmartPointer<vtkStructuredGrid>::New();
  grid->SetDimensions(10, 6, 5);
  vtkNew<vtkPoints> points;
  for (int i = 0; i < 300; ++i) {
    points->InsertNextPoint(i % 10, (i / 10) % 6, i / 60);
  }
  grid->SetPoints(points);
  AddScalars(grid);
  return grid;
}

// Only the x axis is long, so its coordinates form a run of 300 values while y and z have two and
// one. The scalars cover 600 points.
vtkSmartPointer<vtkDataSet> RectilinearGrid()
{
  auto grid = vtkSmartPointer<vtkRectilinearGrid>::New();
  grid->SetDimensions(300, 2, 1);
  vtkNew<vtkFloatArray> x;
  for (int i = 0; i < 300; ++i) {
    x->InsertNextValue(static_cast<float>(i));
  }
  vtkNew<vtkFloatArray> y;
  y->InsertNextValue(0.0f);
  y->InsertNextValue(1.0f);
  vtkNew<vtkFloatArray> z;
  z->InsertNextValue(0.0f);
  grid->SetXCoordinates(x);
  grid->SetYCoordinates(y);
  grid->SetZCoordinates(z);
  AddScalars(grid);
  return grid;
}

// `count` values from `value(i)`, ten to a line.
std::string Values(int count, const std::function<std::string(int)>& value)
{
  std::string text;
  for (int i = 0; i < count; ++i) {
    // Ten values to a line make positions easy to work out: value i stands i / 10 lines below the
    // first. The final line end adds an empty line when count is a multiple of ten, which shifts
    // the sections after it by one.
    text += value(i) + (i % 10 == 9 ? "\n" : " ");
  }
  return text + "\n";
}

std::string Number(int i)
{
  // Stays within 0 to 99, which is valid as a short, a coordinate and a point id alike, so only
  // the planted entries can be at fault.
  return std::to_string(i % 100);
}

// The line the reading ends on when it runs to the end of `text`.
std::string LastLine(const std::string& text)
{
  return std::to_string(1 + std::count(text.begin(), text.end(), '\n'));
}

const std::string kImage = "# vtk DataFile Version 4.2\ni\nASCII\nDATASET STRUCTURED_POINTS\n"
                           "DIMENSIONS 10 10 10\nSPACING 1 1 1\nORIGIN 0 0 0\nPOINT_DATA 1000\n"
                           "SCALARS s short 1\nLOOKUP_TABLE default\n";
const std::string kSurface = "# vtk DataFile Version 5.1\ns\nASCII\nDATASET POLYDATA\n"
                             "POINTS 300 float\n" +
                             Values(900, Number) + "POLYGONS 401 1200\nOFFSETS vtktypeint64\n" +
                             Values(401, [](int i) { return std::to_string(3 * i); }) +
                             "CONNECTIVITY vtktypeint64\n";
// Every fifth entry is the count 4 and the others are ids: i = 7 gives 7 / 5 + 7 % 5 = 3, the
// second id of cell 1. The largest id is 299 + 4 = 303, below the 400 points. The cell types are
// left to the case.
const std::string kGrid =
  "# vtk DataFile Version 4.2\ng\nASCII\nDATASET UNSTRUCTURED_GRID\n"
  "POINTS 400 float\n" +
  Values(1200, Number) + "CELLS 300 1500\n" +
  Values(1500,
         [](int i) { return i % 5 == 0 ? std::string("4") : std::to_string(i / 5 + i % 5); }) +
  "CELL_TYPES 300\n";

} // namespace

TEST(ruvoVTKLegacyReader, EveryKindIsToldAndOnlyUnstructuredGridsOfTheSubsetAreBuilt)
{
  const struct
  {
    const char* Name;
    std::function<vtkSmartPointer<vtkDataSet>()> Make;
    // The numbers agree with VTK's own type constants, from 0 for poly data to 4 for unstructured
    // grids.
    int Kind;
    bool Built;
  } kinds[] = { { "tetrahedra", Tetrahedra, 4, true },
                { "polygons", Polygons, 4, false },
                { "surface", Surface, 0, false },
                { "image", Image, 1, false },
                { "structured grid", StructuredGrid, 2, false },
                { "rectilinear grid", RectilinearGrid, 3, false } };
  for (const auto& k : kinds) {
    vtkSmartPointer<vtkDataSet> data = k.Make();
    for (const int version : { 42, 51 }) {
      for (const bool binary : { false, true }) {
        SCOPED_TRACE(std::string(k.Name) + " " + std::to_string(version) +
                     (binary ? " binary" : " ASCII"));
        // Written once per version and encoding, so all thread and block settings read the same
        // bytes.
        const std::string text = Written(data, version, binary);
        for (const auto& s : kSettings) {
          SCOPED_TRACE(std::to_string(s.Threads) + " threads, block " +
                       std::to_string(s.BlockSize));
          // A named local lasts to the end of the loop body and so spans both reads; an unnamed
          // temporary would be gone at the semicolon.
          ThreadsScope threads(s.Threads);
          for (const bool build : { false, true }) {
            const ruvoVTKLegacyReader::Result r =
              ruvoVTKLegacyReader::Read(text.data(), text.size(), build, s.BlockSize);
            EXPECT_EQ(0, r.Status) << r.Reason;
            EXPECT_EQ(k.Kind, r.Kind);
            // A missing grid is no failure: the status is 0 also for polygons with build set. A
            // grid is expected only if it was asked for and the data is in the subset.
            EXPECT_EQ(build && k.Built, r.Grid != nullptr);
            if (r.Grid != nullptr) {
              EXPECT_EQ(data->GetNumberOfCells(), r.Grid->GetNumberOfCells());
              EXPECT_EQ(data->GetNumberOfPoints(), r.Grid->GetNumberOfPoints());
            }
          }
        }
      }
    }
  }
}

TEST(ruvoVTKLegacyReader, FaultsInLongRunsAreTheFirstInFileOrderAtEverySetting)
{
  const std::string badValue =
    kImage + Values(1000, [](int i) { return i == 777 ? std::string("7x7") : Number(i); });
  // Two faults, far apart. A thread working on a later block may meet value 900 before another
  // reaches value 500, yet the reason must name 500.
  const std::string outOfRange = kImage + Values(1000, [](int i) {
                                   return i == 500 || i == 900 ? std::string("40000") : Number(i);
                                 });
  const std::string shortData = kImage + Values(999, Number);
  const std::string negativeId =
    kSurface + Values(1200, [](int i) { return i == 999 ? std::string("-1") : Number(i); });
  // Offset 300 becomes 3 * 300 - 4 = 896, just below the 897 before it. The text ends after the
  // offsets, so this fault has to be reported ahead of the absent connectivity.
  const std::string offsetBack =
    "# vtk DataFile Version 5.1\ns\nASCII\nDATASET POLYDATA\nPOINTS 300 float\n" +
    Values(900, Number) + "POLYGONS 401 1200\nOFFSETS vtktypeint64\n" +
    Values(401, [](int i) { return std::to_string(i == 300 ? 3 * i - 4 : 3 * i); });
  // Entry 1000 is the count of cell 250, as each cell takes four entries. Changing it to 2 puts
  // the rest out of step: entry 1003, the id 2, would be taken for the next count, so later cells
  // look wrong too and the first must win.
  const std::string shortCell =
    "# vtk DataFile Version 4.2\ns\nASCII\nDATASET POLYDATA\n"
    "POINTS 300 float\n" +
    Values(900, Number) + "POLYGONS 300 1200\n" + Values(1200, [](int i) {
      return i % 4 == 0 ? std::string(i == 1000 ? "2" : "3") : std::to_string(i % 7);
    });
  const std::string badType =
    kGrid + Values(300, [](int i) { return std::string(i == 233 ? "200" : "10"); });
  const std::string badEntry =
    "# vtk DataFile Version 4.2\ng\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS 400 float\n" +
    Values(1200, Number) + "CELLS 300 1500\n" + Values(1500, [](int i) {
      return i == 1234 ? std::string("1.5") : i % 5 == 0 ? std::string("4") : Number(i);
    });
  const struct
  {
    const char* Name;
    std::string Text;
    std::string Reason;
  } cases[] = {
    { "a value that is not a number",
      badValue,
      "legacy VTK file, POINT_DATA SCALARS (line 88): value 777 '7x7' is not a short value" },
    { "values beyond the type",
      outOfRange,
      "legacy VTK file, POINT_DATA SCALARS (line 61): value 500 '40000' is not a short value" },
    { "values stopping short",
      shortData,
      "legacy VTK file, POINT_DATA SCALARS (line " + LastLine(shortData) +
        "): the data stops short: 1000 values declared, 999 found" },
    { "a connectivity entry naming a negative point",
      negativeId,
      "legacy VTK file, POLYGONS CONNECTIVITY (line 240): connectivity entry 999 names point -1" },
    { "an offset going back",
      offsetBack,
      "legacy VTK file, POLYGONS OFFSETS (line 129): offset 300 (896) is out of order, beyond the "
      "connectivity size 1200 or makes a cell of too few points" },
    { "a polygon of two points",
      shortCell,
      "legacy VTK file, POLYGONS (line 198): cell 250 has 2 points" },
    { "an unsupported cell type",
      badType,
      "legacy VTK file, CELL_TYPES (line 303): cell 233 has the unsupported type 200" },
    { "a cell list entry that is not an integer",
      badEntry,
      "legacy VTK file, CELLS (line 251): the cell list entry '1.5' is not an integer from "
      "-2147483648 to 2147483647" },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto& s : kSettings) {
      SCOPED_TRACE(std::to_string(s.Threads) + " threads, block " + std::to_string(s.BlockSize));
      ThreadsScope threads(s.Threads);
      for (const bool build : { false, true }) {
        const ruvoVTKLegacyReader::Result r =
          ruvoVTKLegacyReader::Read(c.Text.data(), c.Text.size(), build, s.BlockSize);
        EXPECT_EQ(1, r.Status);
        // The whole text is compared, so a line, index or value that changes with the threads, the
        // blocks or the build flag fails the test.
        EXPECT_EQ(c.Reason, r.Reason);
        // A refused file yields no grid even when one was asked for, so a caller is never handed a
        // partly filled one.
        EXPECT_EQ(nullptr, r.Grid.Get());
      }
    }
  }
}
