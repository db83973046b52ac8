// The VTK legacy importer: which data-object type each kind of file becomes,
// its name, tag and place in the tree, the values and geometry it carries,
// and the failures (missing, truncated and non-monotonic files).

#include "ruvoOpImporterVTK.h"

#include "ruvoAutoPointer.h"
#include "ruvoEventBase.h"
#include "ruvoIds.h"
#include "ruvoImporterTestSupport.h"
#include "ruvoMeshTestSupport.h"
#include "ruvoObserver.h"
#include "ruvoTagArray.h"
#include "ruvoTestLog.h"
#include "ruvoTextMode.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMELandmarkCloud.h"
#include "ruvoVMEOutput.h"
#include "ruvoVMERoot.h"

#include <gtest/gtest.h>

#include <vtkCell.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkDataSetWriter.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkIdList.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkRectilinearGrid.h>
#include <vtkShortArray.h>
#include <vtkSmartPointer.h>
#include <vtkStructuredGrid.h>
#include <vtkTetra.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>
#include <vtkUnstructuredGridReader.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The three coefficients differ, so a swapped axis or a misplaced point changes the value. The
// function is linear: at the image origin (-1, 2, 3) it gives -10 + 40 + 90 + 100 = 220. The tests
// recompute it from the imported coordinates instead of keeping a list of expected values.
double Field(double x, double y, double z)
{
  return 10.0 * x + 20.0 * y + 30.0 * z + 100.0;
}

// Two triangles that share the edge from point 0 to point 1. The data set holds polygons only,
// without lines or vertices, which is what the surface case needs.
vtkSmartPointer<vtkPolyData> Triangles()
{
  auto poly = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> points;
  points->InsertNextPoint(0, 0, 0);
  points->InsertNextPoint(1, 0, 0);
  points->InsertNextPoint(0, 1, 0);
  points->InsertNextPoint(0, 0, 1);
  vtkNew<vtkCellArray> polys;
  const vtkIdType a[3] = { 0, 1, 2 };
  const vtkIdType b[3] = { 0, 1, 3 };
  polys->InsertNextCell(3, a);
  polys->InsertNextCell(3, b);
  poly->SetPoints(points);
  poly->SetPolys(polys);
  return poly;
}

// Vertex cells only, one per point, which is what leads the importer to a landmark cloud. Point i
// lies at (i, 2i, -i), so the three coordinates of a point can be told apart; point 2 is (2, 4,
// -2).
vtkSmartPointer<vtkPolyData> Points(int count)
{
  auto poly = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> points;
  vtkNew<vtkCellArray> verts;
  for (vtkIdType i = 0; i < count; ++i) {
    points->InsertNextPoint(i, 2.0 * i, -1.0 * i);
    verts->InsertNextCell(1, &i);
  }
  poly->SetPoints(points);
  poly->SetVerts(verts);
  return poly;
}

// One polyline cell through (0, 0, 0), (1, 1, 0) and (2, 4, 0): three points but a single cell,
// with no polygons beside it.
vtkSmartPointer<vtkPolyData> Line()
{
  auto poly = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> points;
  vtkNew<vtkCellArray> lines;
  const vtkIdType ids[3] = { 0, 1, 2 };
  for (int i = 0; i < 3; ++i) {
    points->InsertNextPoint(i, i * i, 0);
  }
  lines->InsertNextCell(3, ids);
  poly->SetPoints(points);
  poly->SetLines(lines);
  return poly;
}

// The analytic field on an anisotropic grid, as shorts (or RGB bytes).
vtkSmartPointer<vtkImageData> Image(int nz, int components = 1)
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  // With nz = 1 the data set is a single slice and with more it is a volume; the type test relies
  // on that difference. The three spacings differ so that exchanged axes show.
  image->SetDimensions(4, 3, nz);
  image->SetSpacing(0.5, 0.75, 1.25);
  image->SetOrigin(-1.0, 2.0, 3.0);
  vtkSmartPointer<vtkDataArray> scalars;
  if (components == 1) {
    scalars = vtkSmartPointer<vtkShortArray>::New();
  } else {
    scalars = vtkSmartPointer<vtkUnsignedCharArray>::New();
  }
  scalars->SetName("density");
  scalars->SetNumberOfComponents(components);
  // SetComponent writes into existing storage and does not grow it, so the tuples have to be
  // allocated before the loop.
  scalars->SetNumberOfTuples(image->GetNumberOfPoints());
  for (vtkIdType p = 0; p < image->GetNumberOfPoints(); ++p) {
    double x[3];
    image->GetPoint(p, x);
    for (int c = 0; c < components; ++c) {
      // Storing into shorts drops the fraction. One step in z adds 30 * 1.25 = 37.5, so the point
      // above the origin has 257.5 and is stored as 257. The colour bytes count up with point and
      // component instead.
      scalars->SetComponent(p, c, components == 1 ? Field(x[0], x[1], x[2]) : (p + c) % 256);
    }
  }
  image->GetPointData()->SetScalars(scalars);
  return image;
}

// The values keep the order given, so a descending or zigzag axis reaches the grid, and then the
// file, as it was written in the test.
vtkSmartPointer<vtkDoubleArray> Axis(std::vector<double> values)
{
  auto axis = vtkSmartPointer<vtkDoubleArray>::New();
  for (double v : values) {
    axis->InsertNextValue(v);
  }
  return axis;
}

// The field on a rectilinear grid with the given axes, with a matching
// point array and a cell array holding the cell centre's field value.
vtkSmartPointer<vtkRectilinearGrid> Rectilinear(std::vector<double> x,
                                                std::vector<double> y,
                                                std::vector<double> z)
{
  auto grid = vtkSmartPointer<vtkRectilinearGrid>::New();
  // The dimensions have to equal the lengths of the three axes, because the grid derives its point
  // and cell counts from them.
  grid->SetDimensions(
    static_cast<int>(x.size()), static_cast<int>(y.size()), static_cast<int>(z.size()));
  grid->SetXCoordinates(Axis(x));
  grid->SetYCoordinates(Axis(y));
  grid->SetZCoordinates(Axis(z));
  vtkNew<vtkFloatArray> scalars;
  scalars->SetName("HU");
  for (vtkIdType p = 0; p < grid->GetNumberOfPoints(); ++p) {
    double point[3];
    grid->GetPoint(p, point);
    // Values are appended in the order of the point ids, x running fastest, so tuple p belongs to
    // point p without any index arithmetic.
    scalars->InsertNextValue(static_cast<float>(Field(point[0], point[1], point[2])));
  }
  grid->GetPointData()->SetScalars(scalars);
  vtkNew<vtkDoubleArray> cells;
  cells->SetName("centre");
  int dims[3];
  grid->GetDimensions(dims);
  // There is one cell fewer than points along each axis, and the loops run with x fastest to match
  // VTK's cell ids. Axes of 4, 3 and 2 values give 24 points and 3 * 2 * 1 = 6 cells.
  for (int k = 0; k < dims[2] - 1; ++k) {
    for (int j = 0; j < dims[1] - 1; ++j) {
      for (int i = 0; i < dims[0] - 1; ++i) {
        // The value belongs to the middle of the cell. For x from 4 to 2.5, y from 0 to 1 and z
        // from 5 to 2 the centre is (3.25, 0.5, 3.5), which gives 32.5 + 10 + 105 + 100 = 247.5.
        cells->InsertNextValue(
          Field(0.5 * (x[i] + x[i + 1]), 0.5 * (y[j] + y[j + 1]), 0.5 * (z[k] + z[k + 1])));
      }
    }
  }
  // Added as a plain named array and not as active scalars, so the tests have to fetch it by its
  // name.
  grid->GetCellData()->AddArray(cells);
  return grid;
}

// Eight points and one cell, sheared by 0.1 in x for each step in y. The points are therefore not
// those of an axis-aligned grid, and the type test expects the generic node for it.
vtkSmartPointer<vtkStructuredGrid> Structured()
{
  auto grid = vtkSmartPointer<vtkStructuredGrid>::New();
  grid->SetDimensions(2, 2, 2);
  vtkNew<vtkPoints> points;
  for (int k = 0; k < 2; ++k) {
    for (int j = 0; j < 2; ++j) {
      for (int i = 0; i < 2; ++i) {
        points->InsertNextPoint(i + 0.1 * j, j, k);
      }
    }
  }
  grid->SetPoints(points);
  return grid;
}

// The smallest solid mesh: one tetrahedron on the origin and the three unit points.
vtkSmartPointer<vtkUnstructuredGrid> Tetra()
{
  auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  vtkNew<vtkPoints> points;
  points->InsertNextPoint(0, 0, 0);
  points->InsertNextPoint(1, 0, 0);
  points->InsertNextPoint(0, 1, 0);
  points->InsertNextPoint(0, 0, 1);
  grid->SetPoints(points);
  const vtkIdType ids[4] = { 0, 1, 2, 3 };
  grid->InsertNextCell(VTK_TETRA, 4, ids);
  return grid;
}

using ImporterPointer = ruvoImporterTestPointer<ruvoOpImporterVTK>;

// Keeps only the ids, in the order of arrival, so a test can ask for the number of events or for
// the last one without holding on to an event.
struct Listener : ruvoObserver
{
  void OnEvent(ruvoEventBase* event) override { ids.push_back(event->GetId()); }
  std::vector<int> ids;
};

// The base fixture supplies the root node, the file paths and the failure check; this class adds
// the writing of a data set and an importer wired to the listener.
class ruvoOpImporterVTKTest : public ruvoImporterTestFixture
{
protected:
  ruvoOpImporterVTKTest()
    : ruvoImporterTestFixture("vtkimport")
  {
  }

  // Written by VTK's own legacy writer.
  std::string Write(const std::string& name, vtkDataSet* data, bool binary = true)
  {
    // Returns the path of the written file, so that a call can be passed straight to Importer.
    return WriteWith<vtkDataSetWriter>(name, data, binary);
  }

  // Gives an operation that is set up but not yet run; the test decides between Import, which
  // returns a status, and OpRun, which reports through the listener.
  ImporterPointer Importer(const std::string& path)
  {
    ImporterPointer op(new ruvoOpImporterVTK());
    op->SetTestMode(true);
    op->SetListener(&m_Listener);
    op->SetInput(m_Root.GetPointer());
    op->SetFileName(path.c_str());
    return op;
  }

  // Shared by the importers of one test, so ids pile up until the test clears them. As a member of
  // the fixture it outlives the importers that are local to a test body.
  Listener m_Listener;
};

} // namespace

// Runs each kind of data set through both encodings and compares type, parent, name, nature tag
// and the point and cell counts with the source.
TEST_F(ruvoOpImporterVTKTest, EachDataSetKindBecomesTheFirstTypeThatAcceptsIt)
{
  struct Case
  {
    const char* file;
    // A factory and not a finished data set, so that the binary and the ASCII run each start from
    // a newly built source.
    std::function<vtkSmartPointer<vtkDataSet>()> make;
    const char* type;
  };
  // Some rows differ in one property only: Image(1) and Image(5) in the number of slices, Image(5)
  // and Image(5, 3) in the number of components. The rectilinear grid has uneven x steps (0, 1,
  // 3), so it is no image in disguise.
  const Case cases[] = {
    { "surface.vtk", [] { return vtkSmartPointer<vtkDataSet>(Triangles()); }, "ruvoVMESurface" },
    { "line.vtk", [] { return vtkSmartPointer<vtkDataSet>(Line()); }, "ruvoVMEPolyline" },
    { "slice.vtk", [] { return vtkSmartPointer<vtkDataSet>(Image(1)); }, "ruvoVMEImage" },
    { "volume.vtk", [] { return vtkSmartPointer<vtkDataSet>(Image(5)); }, "ruvoVMEVolumeGray" },
    { "colour.vtk", [] { return vtkSmartPointer<vtkDataSet>(Image(5, 3)); }, "ruvoVMEVolumeRGB" },
    { "grid.vtk",
      [] {
        return vtkSmartPointer<vtkDataSet>(Rectilinear({ 0, 1, 3 }, { 0, 2 }, { 1, 2 }));
      },
      "ruvoVMEVolumeGray" },
    { "mesh.vtk", [] { return vtkSmartPointer<vtkDataSet>(Tetra()); }, "ruvoVMEMesh" },
    { "structured.vtk",
      [] { return vtkSmartPointer<vtkDataSet>(Structured()); },
      "ruvoVMEGeneric" },
  };
  for (const bool binary : { true, false }) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.file) + (binary ? " binary" : " ASCII"));
      vtkSmartPointer<vtkDataSet> source = c.make();
      const std::string path = Write(c.file, source, binary);
      ImporterPointer op = Importer(path);
      ASSERT_EQ(0, op->Import());
      ruvoVME* node = op->GetOutput();
      ASSERT_NE(nullptr, node);
      EXPECT_STREQ(c.type, node->GetTypeName());
      EXPECT_EQ(m_Root.GetPointer(), node->GetParent());
      // The node is named after the file without its extension: "surface.vtk" becomes "surface".
      EXPECT_EQ(std::filesystem::path(c.file).stem().string(), node->GetName());
      const ruvoTagItem* nature = node->GetTagArray()->GetTag("VME_NATURE");
      ASSERT_NE(nullptr, nature);
      EXPECT_STREQ("NATURAL", nature->GetValue(0));
      // The output is brought up to date before its data set is asked for.
      node->GetOutput()->Update();
      vtkDataSet* data = node->GetOutput()->GetVTKData();
      ASSERT_NE(nullptr, data);
      EXPECT_EQ(source->GetNumberOfPoints(), data->GetNumberOfPoints());
      EXPECT_EQ(source->GetNumberOfCells(), data->GetNumberOfCells());
      // Detaches the node, so that the next case does not find the results of earlier ones under
      // the same root.
      m_Root->RemoveChild(node);
    }
  }
}

// Checks the imported volume against geometry and values, and that a plain Import sends the
// listener exactly one event.
TEST_F(ruvoOpImporterVTKTest, VolumeKeepsGeometryAndTheFieldAndTheReaderIsAnnounced)
{
  vtkSmartPointer<vtkImageData> source = Image(5);
  ImporterPointer op = Importer(Write("ct.vtk", source));
  ASSERT_EQ(0, op->Import());
  ASSERT_EQ(1u, m_Listener.ids.size());
  EXPECT_EQ(PROGRESSBAR_BIND, m_Listener.ids[0]);

  // The first GetOutput gives the node the operation made, the second that node's output object,
  // which holds the VTK data.
  vtkImageData* image = vtkImageData::SafeDownCast(op->GetOutput()->GetOutput()->GetVTKData());
  ASSERT_NE(nullptr, image);
  int dims[3];
  image->GetDimensions(dims);
  EXPECT_EQ(4, dims[0]);
  EXPECT_EQ(3, dims[1]);
  EXPECT_EQ(5, dims[2]);
  double spacing[3], origin[3];
  image->GetSpacing(spacing);
  image->GetOrigin(origin);
  EXPECT_DOUBLE_EQ(0.75, spacing[1]);
  EXPECT_DOUBLE_EQ(1.25, spacing[2]);
  EXPECT_DOUBLE_EQ(-1.0, origin[0]);
  EXPECT_DOUBLE_EQ(3.0, origin[2]);
  vtkDataArray* scalars = image->GetPointData()->GetScalars();
  ASSERT_NE(nullptr, scalars);
  EXPECT_EQ(VTK_SHORT, scalars->GetDataType());
  // The expected value is computed from the position the imported image reports. A wrong origin,
  // spacing or axis order therefore fails here as well as wrong scalars.
  for (vtkIdType p = 0; p < image->GetNumberOfPoints(); ++p) {
    double x[3];
    image->GetPoint(p, x);
    // Stored as shorts.
    ASSERT_EQ(static_cast<short>(Field(x[0], x[1], x[2])), scalars->GetTuple1(p)) << "point " << p;
  }
}

// The cloud has to show its landmarks as child nodes, hence the same count of 3 for landmarks and
// for children.
TEST_F(ruvoOpImporterVTKTest, PointOnlyPolyDataBecomesAnOpenedLandmarkCloud)
{
  ImporterPointer op = Importer(Write("marks.vtk", Points(3)));
  ASSERT_EQ(0, op->Import());
  ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::SafeDownCast(op->GetOutput());
  ASSERT_NE(nullptr, cloud);
  EXPECT_EQ(3, cloud->GetNumberOfLandmarks());
  EXPECT_EQ(3, cloud->GetNumberOfChildren());
  double position[3];
  // The last point is the telling one: its coordinates 2, 4 and -2 all differ, while point 0 is
  // zero throughout.
  ASSERT_EQ(1, cloud->GetLandmarkPosition(2, position));
  EXPECT_DOUBLE_EQ(2.0, position[0]);
  EXPECT_DOUBLE_EQ(4.0, position[1]);
  EXPECT_DOUBLE_EQ(-2.0, position[2]);
}

TEST_F(ruvoOpImporterVTKTest, UnstructuredGridIsTheOneMeshChildAfterTheCommit)
{
  // Made before the importer, so that it covers both the import and the commit.
  ruvoTestLog log;
  ImporterPointer op = Importer(Write("femur.vtk", Tetra()));
  ASSERT_EQ(0, op->Import());
  op->OpDo();
  ASSERT_EQ(1, m_Root->GetNumberOfChildren());
  EXPECT_STREQ("ruvoVMEMesh", m_Root->GetChild(0)->GetTypeName());
  // The candidates that refuse it on the way log nothing.
  EXPECT_FALSE(log.Contains("Trying to set the wrong type")) << log.Text();
  // Destroying the operation is part of the test: the mesh must stay usable through the tree
  // alone.
  op.reset();
  // The refused candidates go with the operation; the mesh stays in the tree.
  ASSERT_EQ(1, m_Root->GetNumberOfChildren());
  EXPECT_EQ(4, m_Root->GetChild(0)->GetOutput()->GetVTKData()->GetNumberOfPoints());
}

// The x and z axes descend while y already ascends, so the importer has to turn two axes and leave
// one alone. Point and cell values must move along with their coordinates.
TEST_F(ruvoOpImporterVTKTest, DescendingRectilinearAxesAreReorderedWithTheirValues)
{
  vtkSmartPointer<vtkRectilinearGrid> source =
    Rectilinear({ 4.0, 2.5, 1.0, 0.0 }, { 0.0, 1.0, 3.0 }, { 5.0, 2.0 });
  ImporterPointer op = Importer(Write("flipped.vtk", source));
  ASSERT_EQ(0, op->Import());
  ASSERT_STREQ("ruvoVMEVolumeGray", op->GetOutput()->GetTypeName());
  vtkRectilinearGrid* grid =
    vtkRectilinearGrid::SafeDownCast(op->GetOutput()->GetOutput()->GetVTKData());
  ASSERT_NE(nullptr, grid);
  const double expectedX[4] = { 0.0, 1.0, 2.5, 4.0 };
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(expectedX[i], grid->GetXCoordinates()->GetComponent(i, 0));
  }
  EXPECT_DOUBLE_EQ(2.0, grid->GetZCoordinates()->GetComponent(0, 0));
  EXPECT_DOUBLE_EQ(5.0, grid->GetZCoordinates()->GetComponent(1, 0));
  vtkDataArray* scalars = grid->GetPointData()->GetScalars();
  ASSERT_NE(nullptr, scalars);
  EXPECT_STREQ("HU", scalars->GetName());
  // After the reordering point 0 is (0, 0, 2) with the value 160. In the source this was point 15,
  // at x index 3 and z index 1, so values left in file order would fail at once.
  for (vtkIdType p = 0; p < grid->GetNumberOfPoints(); ++p) {
    double x[3];
    grid->GetPoint(p, x);
    ASSERT_FLOAT_EQ(static_cast<float>(Field(x[0], x[1], x[2])), scalars->GetTuple1(p))
      << "point " << p;
  }
  vtkDataArray* centres = grid->GetCellData()->GetArray("centre");
  ASSERT_NE(nullptr, centres);
  // Cells move differently from points. The first cell now spans x 0 to 1, y 0 to 1 and z 2 to 5
  // and must hold 220; in the source it was cell 2 of its row.
  for (vtkIdType c = 0; c < grid->GetNumberOfCells(); ++c) {
    double bounds[6];
    grid->GetCellBounds(c, bounds);
    ASSERT_DOUBLE_EQ(Field(0.5 * (bounds[0] + bounds[1]),
                           0.5 * (bounds[2] + bounds[3]),
                           0.5 * (bounds[4] + bounds[5])),
                     centres->GetTuple1(c))
      << "cell " << c;
  }
}

TEST_F(ruvoOpImporterVTKTest, UnreadableFilesFailWithoutANode)
{
  // Non-monotonic rectilinear axis, truncated binary volume, text that is
  // not a VTK file, a missing file and no file name at all.
  const std::string zigzag = Write("zigzag.vtk", Rectilinear({ 0, 2, 1 }, { 0, 1 }, { 0, 1 }));
  const std::string whole = Write("whole.vtk", Image(5));
  const std::string truncated = Path("truncated.vtk");
  {
    // The inner block closes both streams at its end, so the shortened file is complete on disk
    // before the importer opens it.
    std::ifstream in(whole, std::ios::binary);
    // The parentheses around the first iterator keep the line from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(truncated, std::ios::binary);
    // The volume's 60 shorts take 120 bytes in binary form, so a file 40 bytes shorter has a full
    // header but not all of its values.
    out << bytes.substr(0, bytes.size() - 40);
  }
  const std::string garbage = Path("garbage.vtk");
  // The temporary stream closes at the end of the statement, which puts the text on disk.
  std::ofstream(garbage) << "not a VTK file\n";

  for (const std::string& path :
       { zigzag, truncated, garbage, Path("missing.vtk"), std::string() }) {
    SCOPED_TRACE(path);
    ImporterPointer op = Importer(path);
    const std::string printed = ExpectImportFails(*op, "Source\\Operations\\ruvoOpImporterVTK");
    // Only these two files are asked for this message. For the other three the test requires the
    // failure but says nothing about this text.
    if (path == zigzag || path == truncated) {
      // The file was recognised but gave no usable data set.
      EXPECT_NE(std::string::npos, printed.find("-----ERROR-----\nError reading VTK file."));
    }
  }
}

// Covers the path through OpRun, where the outcome arrives as an event and not as a return value,
// and then the copy of an operation.
TEST_F(ruvoOpImporterVTKTest, InteractiveRunReportsItsResultToTheListener)
{
  ImporterPointer ok = Importer(Write("surface.vtk", Triangles()));
  ok->OpRun();
  ASSERT_FALSE(m_Listener.ids.empty());
  // Only the last event counts, since others such as the binding of the progress bar can come
  // before it.
  EXPECT_EQ(OP_RUN_OK, m_Listener.ids.back());

  // Without this the OP_RUN_OK of the first run would still be in the list and satisfy the check
  // that some event arrived.
  m_Listener.ids.clear();
  testing::internal::CaptureStdout();
  ImporterPointer failed = Importer(Path("missing.vtk"));
  failed->OpRun();
  testing::internal::GetCapturedStdout();
  ASSERT_FALSE(m_Listener.ids.empty());
  EXPECT_EQ(OP_RUN_CANCEL, m_Listener.ids.back());

  // Copy returns a pointer to a base type, hence the cast; the test pointer takes the new
  // operation over. The original is still alive, so the two file names can be compared.
  ImporterPointer copy(static_cast<ruvoOpImporterVTK*>(ok->Copy()));
  EXPECT_STREQ("VTKImporter", copy->GetLabel());
  EXPECT_STREQ(ok->GetFileName(), copy->GetFileName());
}

// Goes through all four combinations of file version and encoding, which store the same cell in
// different layouts.
TEST_F(ruvoOpImporterVTKTest, MeshesOfBothVersionsAndEncodingsImportWithTheirData)
{
  vtkSmartPointer<vtkUnstructuredGrid> grid = Tetra();
  vtkNew<vtkFloatArray> density;
  density->SetName("density");
  for (int p = 0; p < 4; ++p) {
    // The values 0, 1.5, 3 and 4.5 are exact in binary floating point, so the check below can
    // compare without a tolerance.
    density->InsertNextValue(1.5f * p);
  }
  grid->GetPointData()->SetScalars(density);
  // Version 4.2 lists each cell as its point count followed by its ids; version 5.1 writes
  // separate offsets and connectivity arrays.
  for (int version : { 42, 51 }) {
    for (bool binary : { false, true }) {
      const std::string name = "mesh" + std::to_string(version) + (binary ? "b" : "a") + ".vtk";
      SCOPED_TRACE(name);
      vtkNew<vtkDataSetWriter> writer;
      writer->SetInputData(grid);
      writer->SetFileVersion(version);
      writer->SetFileName(Path(name).c_str());
      // ASCII is the writer's default, so only the binary case has to be set.
      if (binary) {
        writer->SetFileTypeToBinary();
      }
      ASSERT_EQ(1, writer->Write());
      ImporterPointer op = Importer(Path(name));
      ASSERT_EQ(0, op->Import());
      auto* read = vtkUnstructuredGrid::SafeDownCast(op->GetOutput()->GetOutput()->GetVTKData());
      ASSERT_NE(nullptr, read);
      ASSERT_EQ(4, read->GetNumberOfPoints());
      ASSERT_EQ(1, read->GetNumberOfCells());
      EXPECT_EQ(VTK_TETRA, read->GetCellType(0));
      vtkDataArray* values = read->GetPointData()->GetArray("density");
      ASSERT_NE(nullptr, values);
      EXPECT_EQ(4.5, values->GetComponent(3, 0));
      // Takes the node out of the tree before the next combination is imported under the same
      // root.
      op->GetOutput()->ReparentTo(nullptr);
    }
  }
}

TEST_F(ruvoOpImporterVTKTest, FilesWhoseStructureLiesAreRefusedBeforeVTKReadsThem)
{
  // Each would make VTK's legacy reader read past its buffers, allocate
  // without bound or build cells on missing points.
  const std::string mesh = "# vtk DataFile Version 4.2\nmesh\nASCII\nDATASET UNSTRUCTURED_GRID\n"
                           "POINTS 4 float\n0 0 0 1 0 0 0 1 0 0 0 1\n";
  // Declares two offsets, that is one cell, and four connectivity entries. The 16 bytes a case
  // appends are two big-endian 64-bit offsets, 0 and 7, and the second points past the four
  // entries.
  const std::string mesh51 = "# vtk DataFile Version 5.1\nmesh\nBINARY\nDATASET UNSTRUCTURED_GRID\n"
                             "POINTS 0 float\nCELLS 2 4\nOFFSETS vtktypeint64\n";
  // Each text breaks one promise: point 57 of 4, a negative id, a count of 200 in a list of 5,
  // three types for one cell, two billion entries with none following. The image declares 2000 *
  // 2000 * 2000 doubles, 64 GB, and carries a few bytes.
  const struct
  {
    const char* Name;
    std::string Text;
  } cases[] = {
    { "outside.vtk", mesh + "CELLS 1 5\n4 0 1 2 57\nCELL_TYPES 1\n10\n" },
    { "negative.vtk", mesh + "CELLS 1 5\n4 0 -1 2 3\nCELL_TYPES 1\n10\n" },
    { "overrun.vtk", mesh + "CELLS 1 5\n200 0 1 2 3\nCELL_TYPES 1\n10\n" },
    { "types.vtk", mesh + "CELLS 1 5\n4 0 1 2 3\nCELL_TYPES 3\n10 10 10\n" },
    { "huge.vtk", mesh + "CELLS 2000000000 2000000000\n" },
    { "offsets.vtk", mesh51 + std::string(15, '\0') + "\x07" + "\n" },
    { "image.vtk",
      "# vtk DataFile Version 4.2\ni\nBINARY\nDATASET STRUCTURED_POINTS\n"
      "DIMENSIONS 2000 2000 2000\nPOINT_DATA 8000000000\n"
      "SCALARS s double\nLOOKUP_TABLE default\n\x01\x02\n" },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Binary mode keeps the bytes as written on platforms that would otherwise translate line
    // feeds.
    std::ofstream(Path(c.Name), std::ios::binary) << c.Text;
    ImporterPointer op = Importer(Path(c.Name));
    ruvoTestLog log;
    const std::string printed = ExpectImportFails(*op, "Source\\Operations\\ruvoOpImporterVTK");
    EXPECT_NE(std::string::npos, printed.find("-----ERROR-----\nError reading VTK file."));
  }
}

// gmsh writes the mesh of a volume without physical groups with the
// vertices, edges and faces beside the tetrahedra. The mesh keeps the
// tetrahedra, with their cell data, in their order and on their points,
// and each type left out is named once with its count, as the solver
// readers name theirs; a grid without solids stays as it is.
TEST_F(ruvoOpImporterVTKTest, CellsThatAreNoSolidsBesideSolidsAreSkippedWithOneWarningPerType)
{
  const std::string cube = ruvoMeshTest::ReadText(ruvoMeshTest::TestDataDir() + "/VTK/cube.vtk");
  // Stops here if the test data cannot be read, before the cases are built on an empty text.
  ASSERT_FALSE(cube.empty());
  // Cell data numbering the cells, and meshio's field of sized integers
  // that VTK does not read.
  std::string ids = "CELL_DATA 68\nSCALARS Id int 1\nLOOKUP_TABLE default\n";
  std::string ex = "FIELD FieldData 1\nEX 2 68 double\n";
  // Every cell gets values that name it: cell 44 has Id 45 and EX (144, -44). A value that ends up
  // on another cell is then recognised.
  for (int c = 0; c < 68; ++c) {
    ids += std::to_string(c + 1) + "\n";
    ex += std::to_string(100 + c) + " " + std::to_string(-c) + "\n";
  }
  std::string meshio = "FIELD FieldData 1\ngmsh:physical 1 68 vtktypeint32\n";
  for (int c = 0; c < 68; ++c) {
    meshio += "1\n";
  }
  struct Case
  {
    const char* Name;
    std::string Text;
    // Tells whether the grid must carry the Id and EX arrays, and no others, after the import.
    bool WithIds;
    // Tells whether the file has an array of a sized type, which costs one more warning than the
    // three for the skipped cell types.
    bool LeftOut;
  };
  // The sized field stands last in the third case because the reading stops there; Id and EX come
  // before it and must survive.
  const Case cases[] = {
    { "gmsh's file", cube, false, false },
    { "with cell data", cube + ids + ex, true, false },
    { "with meshio's sized field after the cell data", cube + ids + ex + meshio, true, true },
    { "meshio's binary file of the same mesh",
      ruvoMeshTest::ReadText(ruvoMeshTest::TestDataDir() + "/VTK/cube_meshio.vtk"),
      false,
      true },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Path("cube.vtk");
    ASSERT_TRUE(ruvoMeshTest::WriteText(path, c.Text));
    // VTK's own reading of the same file serves as the reference, with all 68 cells still in it.
    vtkNew<vtkUnstructuredGridReader> vtk;
    vtk->SetFileName(path.c_str());
    // The switch is global to VTK, so its old state is kept and put back after the one read that
    // may complain about the sized type.
    const vtkTypeBool display = vtkObject::GetGlobalWarningDisplay();
    vtkObject::GlobalWarningDisplayOff();
    vtk->Update();
    vtkObject::SetGlobalWarningDisplay(display);
    vtkUnstructuredGrid* all = vtk->GetOutput();
    ASSERT_EQ(68, all->GetNumberOfCells());

    // Created after the reference reading, so the warnings counted below stem from the import
    // alone.
    ruvoTestLog log;
    ImporterPointer op = Importer(path);
    ASSERT_EQ(0, op->Import()) << log.Text();
    vtkUnstructuredGrid* grid =
      vtkUnstructuredGrid::SafeDownCast(op->GetOutput()->GetOutput()->GetVTKData());
    ASSERT_NE(nullptr, grid);
    const std::string skipped = "VTK file " + path + ": cell type ";
    // The three counts add up to 8 + 12 + 24 = 44 cells, which leaves 24 of the 68.
    for (const char* type : { "1 (vtkVertex) is not a three-dimensional solid type; its 8 cells",
                              "3 (vtkLine) is not a three-dimensional solid type; its 12 cells",
                              "5 (vtkTriangle) is not a three-dimensional solid type; its 24 "
                              "cells" }) {
      EXPECT_TRUE(log.Contains(skipped + type + " are skipped\n")) << log.Text();
    }
    EXPECT_EQ(c.LeftOut, log.Contains("VTK reads no data of type 'vtktypeint32'")) << log.Text();
    int warnings = 0;
    // Counts the warnings by their heading; each search starts one character after the last hit,
    // so it moves on and ends at npos.
    for (size_t at = log.Text().find("Warning in:"); at != std::string::npos;
         at = log.Text().find("Warning in:", at + 1)) {
      ++warnings;
    }
    EXPECT_EQ(c.LeftOut ? 4 : 3, warnings) << log.Text();
    EXPECT_FALSE(log.Contains("Error in:")) << log.Text();

    // The tetrahedra, cells 44 to 67 of the file, on the same points.
    ASSERT_EQ(24, grid->GetNumberOfCells());
    // Points are neither dropped nor renumbered when cells are skipped, so the ids of the
    // tetrahedra can be compared directly with the reference.
    ASSERT_EQ(all->GetNumberOfPoints(), grid->GetNumberOfPoints());
    for (vtkIdType p = 0; p < grid->GetNumberOfPoints(); ++p) {
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(all->GetPoint(p)[i], grid->GetPoint(p)[i]);
      }
    }
    // Cell k of the mesh is cell 44 + k of the file. Type, point ids in their order and cell data
    // are all compared through this shift.
    for (vtkIdType k = 0; k < 24; ++k) {
      const vtkIdType c44 = 44 + k;
      ASSERT_EQ(VTK_TETRA, all->GetCellType(c44));
      EXPECT_EQ(VTK_TETRA, grid->GetCellType(k));
      vtkNew<vtkIdList> want;
      vtkNew<vtkIdList> got;
      all->GetCellPoints(c44, want);
      grid->GetCellPoints(k, got);
      ASSERT_EQ(4, got->GetNumberOfIds());
      for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(want->GetId(n), got->GetId(n));
      }
      if (c.WithIds) {
        EXPECT_EQ(c44 + 1, grid->GetCellData()->GetArray("Id")->GetTuple1(k));
        EXPECT_EQ(100 + c44, grid->GetCellData()->GetArray("EX")->GetComponent(k, 0));
        EXPECT_EQ(-c44, grid->GetCellData()->GetArray("EX")->GetComponent(k, 1));
      }
    }
    // The sized field must not turn up as a third array, nor as a first one in the case without Id
    // and EX.
    EXPECT_EQ(c.WithIds ? 2 : 0, grid->GetCellData()->GetNumberOfArrays());
    if (c.WithIds) {
      // The active scalars have to stay marked as such when the cell data are reduced to the
      // remaining cells.
      ASSERT_NE(nullptr, grid->GetCellData()->GetScalars());
      EXPECT_STREQ("Id", grid->GetCellData()->GetScalars()->GetName());
    }
    // Empties the tree for the next case, and after the last one for the import of the triangles
    // below.
    m_Root->RemoveAllChildren();
  }

  // The triangles alone: no solid, nothing is skipped.
  vtkNew<vtkUnstructuredGridReader> vtk;
  const std::string path = Path("cube.vtk");
  // Written anew because the last case left a different text under this path.
  ASSERT_TRUE(ruvoMeshTest::WriteText(path, cube));
  vtk->SetFileName(path.c_str());
  vtk->Update();
  // Takes over the full point set but only the 24 triangles, so this grid has cells and not one
  // solid among them.
  vtkNew<vtkUnstructuredGrid> faces;
  faces->SetPoints(vtk->GetOutput()->GetPoints());
  for (vtkIdType c = 0; c < vtk->GetOutput()->GetNumberOfCells(); ++c) {
    if (vtk->GetOutput()->GetCellType(c) == VTK_TRIANGLE) {
      faces->InsertNextCell(VTK_TRIANGLE, vtk->GetOutput()->GetCell(c)->GetPointIds());
    }
  }
  ruvoTestLog log;
  ImporterPointer op = Importer(Write("faces.vtk", faces));
  ASSERT_EQ(0, op->Import()) << log.Text();
  vtkUnstructuredGrid* grid =
    vtkUnstructuredGrid::SafeDownCast(op->GetOutput()->GetOutput()->GetVTKData());
  ASSERT_NE(nullptr, grid);
  EXPECT_EQ(24, grid->GetNumberOfCells());
  EXPECT_FALSE(log.Contains("Warning in:")) << log.Text();
}
