// The mapping operation's element loop on a lattice of some thousand
// elements: the same results on any number of threads, on 16-bit and float
// volumes and on a rectilinear grid.
#include "appOpQuorvel.h"

#include "appOpQuorvelTestSupport.h"
#include "ruvoTestLog.h"
#include "ruvoThreads.h"

#include <vtkFloatArray.h>
#include <vtkRectilinearGrid.h>
#include <vtkShortArray.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace quorvelTest;

namespace {
// Cubes of side 3 on a 14^3 lattice from -2, alternately one hexahedron and
// five tetrahedra, over a 40^3 volume: the last layers reach outside it.
vtkSmartPointer<vtkUnstructuredGrid> CubeLattice(int firstId)
{
  auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  auto points = vtkSmartPointer<vtkPoints>::New();
  const int n = 14;
  // Must match the insertion order below, a fastest and c slowest, with 15 points per axis:
  // point(1, 2, 3) is 706.
  auto point = [n](int a, int b, int c) { return vtkIdType((c * (n + 1) + b) * (n + 1) + a); };
  for (int c = 0; c <= n; ++c)
    for (int b = 0; b <= n; ++b)
      for (int a = 0; a <= n; ++a)
        points->InsertNextPoint(3.0 * a - 2, 3.0 * b - 2, 3.0 * c - 2);
  grid->SetPoints(points);
  // Four tetrahedra cut off corners 0, 2, 5 and 7; the last one, 1-3-4-6, fills the middle.
  const int tetras[5][4] = {
    { 0, 1, 3, 4 }, { 1, 2, 3, 6 }, { 1, 4, 5, 6 }, { 3, 4, 6, 7 }, { 1, 3, 4, 6 }
  };
  for (int c = 0; c < n; ++c)
    for (int b = 0; b < n; ++b)
      for (int a = 0; a < n; ++a) {
        const vtkIdType v[8] = { point(a, b, c),
                                 point(a + 1, b, c),
                                 point(a + 1, b + 1, c),
                                 point(a, b + 1, c),
                                 point(a, b, c + 1),
                                 point(a + 1, b, c + 1),
                                 point(a + 1, b + 1, c + 1),
                                 point(a, b + 1, c + 1) };
        // The parity alternates like a chessboard, so half of the 2744 cubes give one cell and
        // half give five: 1372 * 6 = 8232 cells.
        if ((a + b + c) % 2 == 0) {
          grid->InsertNextCell(VTK_HEXAHEDRON, 8, v);
          continue;
        }
        for (const auto& t : tetras) {
          const vtkIdType tv[4] = { v[t[0]], v[t[1]], v[t[2]], v[t[3]] };
          grid->InsertNextCell(VTK_TETRA, 4, tv);
        }
      }
  auto ids = vtkSmartPointer<vtkIntArray>::New();
  ids->SetName("Id");
  for (vtkIdType i = 0; i < grid->GetNumberOfCells(); ++i)
    ids->InsertNextValue(static_cast<int>(firstId + i));
  grid->GetCellData()->AddArray(ids);
  return grid;
}

// A 40^3 CT with values from -200 to 1799, as 16-bit integers or floats.
template<class Array>
vtkSmartPointer<vtkImageData> PatternVolume()
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(40, 40, 40);
  auto values = vtkSmartPointer<Array>::New();
  values->SetName("HU");
  values->SetNumberOfTuples(40 * 40 * 40);
  // The second term shifts the pattern from row to row; v = 40 gives 1480 + 11 - 200 = 1291. The
  // values are whole numbers that both short and float hold exactly, which lets the two volumes be
  // compared bit for bit.
  for (int v = 0; v < 40 * 40 * 40; ++v)
    values->SetValue(v,
                     static_cast<typename Array::ValueType>((v * 37 + v / 40 * 11) % 2000 - 200));
  image->GetPointData()->SetScalars(values);
  return image;
}

// The same values on a rectilinear grid whose spacing grows along each axis.
vtkSmartPointer<vtkRectilinearGrid> PatternGrid()
{
  auto grid = vtkSmartPointer<vtkRectilinearGrid>::New();
  grid->SetDimensions(40, 40, 40);
  vtkSmartPointer<vtkDoubleArray> axes[3];
  for (auto& axis : axes) {
    axis = vtkSmartPointer<vtkDoubleArray>::New();
    // The steps grow from 1.01 to 1.77 and the axis ends at 54.21, so here the lattice leaves the
    // grid only on its low side, at -2.
    for (int i = 0; i < 40; ++i)
      axis->InsertNextValue(i + 0.01 * i * i);
  }
  grid->SetXCoordinates(axes[0]);
  grid->SetYCoordinates(axes[1]);
  grid->SetZCoordinates(axes[2]);
  // The grid takes its own reference to the array, which therefore outlives the temporary image.
  grid->GetPointData()->SetScalars(PatternVolume<vtkFloatArray>()->GetPointData()->GetScalars());
  return grid;
}

// Everything one run can be observed by, copied out so that runs can be compared after the
// operation has moved on. The arrays hold EX, NUXY and DENS in that order and stay empty when the
// run fails.
struct MappingRun
{
  int rc = 0;
  std::vector<double> arrays[3];
  std::string error;
  std::string log;
  std::string printed;
  int64_t outside = 0;
};
} // namespace

// The element loop gives the same bits, counts, messages and printed progress
// whatever the number of threads; the law tabulated for a 16-bit volume gives
// what it gives on the same values stored as floats.
TEST_F(QuorvelMapping, ElementLoopGivesTheSameResultsOnAnyNumberOfThreads)
{
  const int firstId = 1001;
  // The lattice takes the place of the fixture's single hexahedron, so the input and the HU source
  // are set here as SetMesh would do.
  ASSERT_EQ(0, m_Mesh->SetData(CubeLattice(firstId), 0));
  m_Op->SetInput(m_Mesh);
  m_Op->m_HUSource = m_Volume;
  vtkIdType cells = 0;
  {
    auto* in = ruvoVMEOutputMesh::SafeDownCast(m_Mesh->GetOutput());
    in->Update();
    cells = in->GetUnstructuredGridData()->GetNumberOfCells();
  }
  ASSERT_GT(cells, 5000);

  QuorvelConfiguration law = ThreeIntervalLaw();
  law.rhoSlope = 0.001;
  law.rhoIntercept = 0.05;
  law.rho1 = 0.3;
  law.rho2 = 1.1;
  law.b_RhoLessThanRho1 = 900;
  law.c_RhoLessThanRho1 = 1.3;
  law.b_RhoBetweenRho1andRho2 = 5000;
  law.c_RhoBetweenRho1andRho2 = 2.1;
  law.b_RhoBiggerThanRho2 = 7000;
  law.c_RhoBiggerThanRho2 = 1.7;
  law.m_IntegrationSteps = 4;

  // One complete run. The law is assigned afresh before the modality, since assigning it
  // afterwards would overwrite the modality.
  auto run = [&](vtkDataSet* image, int modality, int threads) {
    MappingRun r;
    // EXPECT, because the ASSERT macros return without a value and this lambda returns a
    // MappingRun.
    EXPECT_EQ(0, m_Volume->SetData(image, 0));
    m_Op->GetConfiguration() = law;
    m_Op->GetConfiguration().m_YoungModuleCalculationModality = modality;
    ruvoThreads::SetCountForTesting(threads);
    ruvoTestLog log;
    // Capturing has to be ended by GetCapturedStdout before the next run starts another capture.
    testing::internal::CaptureStdout();
    r.rc = m_Op->Execute();
    r.printed = testing::internal::GetCapturedStdout();
    // The count is a global setting, so it is put back before anything else runs.
    ruvoThreads::SetCountForTesting(0);
    r.log = log.Text();
    r.error = m_Op->GetErrorMessage();
    r.outside = m_Op->GetNumberOfElementsOutsideVolume();
    // The values are copied before OpStop cancels the operation, while its output can still be
    // read.
    if (r.rc == 0) {
      const char* names[3] = { "EX", "NUXY", "DENS" };
      for (int a = 0; a < 3; ++a) {
        vtkDataArray* values = Result()->GetCellData()->GetArray(names[a]);
        for (vtkIdType i = 0; values != nullptr && i < values->GetNumberOfTuples(); ++i)
          r.arrays[a].push_back(values->GetTuple1(i));
      }
      m_Op->OpStop(OP_RUN_CANCEL);
    }
    return r;
  };
  auto expectSame = [](const MappingRun& a, const MappingRun& b) {
    EXPECT_EQ(a.rc, b.rc);
    for (int k = 0; k < 3; ++k) {
      // Sizes first, so the loop never reads past the shorter array. memcmp compares bits: it
      // tells 0.0 from -0.0 and accepts identical NaNs, which == would not.
      ASSERT_EQ(a.arrays[k].size(), b.arrays[k].size());
      for (std::size_t i = 0; i < a.arrays[k].size(); ++i)
        ASSERT_EQ(0, std::memcmp(&a.arrays[k][i], &b.arrays[k][i], sizeof(double)))
          << "array " << k << " cell " << i;
    }
    EXPECT_EQ(a.error, b.error);
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(a.printed, b.printed);
    EXPECT_EQ(a.outside, b.outside);
  };

  auto shorts = PatternVolume<vtkShortArray>();
  auto floats = PatternVolume<vtkFloatArray>();
  // NaN strictly inside the hexahedra of lattice cubes (7, 9, 10) and, later
  // in cell order, (5, 1, 12): only those elements sample them.
  auto broken = PatternVolume<vtkFloatArray>();
  const int nanCubes[2][3] = { { 7, 9, 10 }, { 5, 1, 12 } };
  // The cube that comes first in cell order, whose element the error has to name.
  const int(&cube)[3] = nanCubes[0];
  for (const auto& c : nanCubes) {
    // Cube c spans 3c - 2 to 3c + 1, so 3c - 1 lies inside: cube (7, 9, 10) gives voxel (20, 26,
    // 29). Both cubes have an even index sum and so are single hexahedra.
    const int voxel[3] = { 3 * c[0] - 1, 3 * c[1] - 1, 3 * c[2] - 1 };
    vtkFloatArray::SafeDownCast(broken->GetPointData()->GetScalars())
      ->SetValue((voxel[2] * 40 + voxel[1]) * 40 + voxel[0],
                 std::numeric_limits<float>::quiet_NaN());
  }
  // Cells before that cube: five per odd cube, one per even one.
  const int before = (cube[2] * 14 + cube[1]) * 14 + cube[0];
  int failing = 0;
  // Undoes the cube numbering and adds up the cells. Cube (7, 9, 10) has 2093 cubes before it,
  // holding 5880 + 378 + 23 = 6281 cells, and that count is also its zero-based cell index.
  for (int k = 0; k < before; ++k) {
    const int a = k % 14, b = k / 14 % 14, c = k / 196;
    failing += (a + b + c) % 2 == 0 ? 1 : 5;
  }

  for (int modality : { 0, 1 }) {
    SCOPED_TRACE(modality == 0 ? "HU modality" : "E modality");
    const MappingRun one = run(shorts, modality, 1);
    ASSERT_EQ(0, one.rc) << one.log;
    // Some elements but not all must lie outside, so that both cases are exercised.
    EXPECT_GT(one.outside, 0);
    EXPECT_LT(one.outside, cells);
    // Guards against a missing EX array, which would leave empty vectors that compare as equal.
    ASSERT_EQ(std::size_t(cells), one.arrays[0].size());
    expectSame(one, run(shorts, modality, 8));
    // Changes the storage type and the thread count at once against the single-threaded 16-bit
    // run.
    expectSame(one, run(floats, modality, 8));
    expectSame(run(floats, modality, 1), run(floats, modality, 3));
    auto grid = PatternGrid();
    const MappingRun onGrid = run(grid, modality, 1);
    ASSERT_EQ(0, onGrid.rc) << onGrid.log;
    expectSame(onGrid, run(grid, modality, 8));

    const MappingRun failed = run(broken, modality, 1);
    EXPECT_EQ(1, failed.rc);
    // Cell 6281 carries Id 7282. With several threads the later NaN cube may be reached first, yet
    // the message must still name this one.
    const std::string element =
      "element Id " + std::to_string(firstId + failing) + " (cell " + std::to_string(failing) + ")";
    EXPECT_NE(std::string::npos, failed.error.find(element)) << failed.error;
    // The arrays are empty here, so this compares the return code, error, log, printed text and
    // outside count.
    expectSame(failed, run(broken, modality, 8));
  }
}
