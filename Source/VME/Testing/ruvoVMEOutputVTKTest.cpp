/*
 * Checks what VME outputs report about the data of the node they belong to: getters that give null
 * for data of another class, texts such as counts, bounds and lengths, and the materials and
 * textures an output refers to. The fixture builds a generic node, attaches the output under test
 * and stores a dataset at time 0; tests then read the output, which looks the data up through the
 * node. Texts are refreshed by Update or CreateGui, so a test that changes the data calls one of
 * them before comparing strings again. Outputs without a node and the landmark cloud, which brings
 * its own output, are tested outside the fixture.
 */
#include "qxaMaterial.h"
#include "qxaVolumeMaterial.h"
#include "ruvoDataVector.h"
#include "ruvoTestGUI.h"
#include "ruvoVMEGeneric.h"
#include "ruvoVMELandmarkCloud.h"
#include "ruvoVMEOutputImage.h"
#include "ruvoVMEOutputLandmarkCloud.h"
#include "ruvoVMEOutputMesh.h"
#include "ruvoVMEOutputPointSet.h"
#include "ruvoVMEOutputPolyline.h"
#include "ruvoVMEOutputPolylineEditor.h"
#include "ruvoVMEOutputSurface.h"
#include "ruvoVMEOutputSurfaceEditor.h"
#include "ruvoVMEOutputVolume.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkRectilinearGrid.h>
#include <vtkSmartPointer.h>
#include <vtkUnstructuredGrid.h>

#include <string>

namespace {
// A generic node holding `data` at time 0 behind the given output.
class ruvoOutputFixture : public ::testing::Test
{
protected:
  void TearDown() override
  {
    // Node is null when a test has already released it, as the typed getter test does, so the
    // release must be conditional to avoid a second one.
    if (Node != nullptr) {
      Node->UnRegister(nullptr);
    }
  }
  // Takes the one reference that TearDown gives back. A second call within a test must come after
  // the earlier node is released, because Node is simply overwritten. The returned output belongs
  // to the node and must not be deleted by the test. Null data leaves the node empty, for tests of
  // missing data.
  template<class Output>
  Output* Make(vtkDataSet* data)
  {
    Node = ruvoVMEGeneric::New();
    Node->Register(nullptr);
    Output* output = Output::New();
    Node->SetOutput(output);
    if (data != nullptr) {
      Node->SetData(data, 0, ruvoVMEGeneric::VME_REFERENCE_DATA);
    }
    return output;
  }

  ruvoVMEGeneric* Node = nullptr;
};

// Each inner list must hold at least three values, since x, y and z are read by index with no
// length check.
vtkSmartPointer<vtkPoints> MakePoints(std::initializer_list<std::initializer_list<double>> list)
{
  auto points = vtkSmartPointer<vtkPoints>::New();
  for (const auto& p : list) {
    const double* v = p.begin();
    points->InsertNextPoint(v[0], v[1], v[2]);
  }
  return points;
}

// An image whose bounds are exactly the given six values (two points per
// axis with extent, one point along an axis of zero extent).
vtkSmartPointer<vtkImageData> MakeImage(const double b[6])
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  int dims[3];
  double spacing[3];
  // Bounds of 0 to 4, 0 to 3 and 0 to 0 give dimensions 2, 2, 1 and spacing 4, 3, 1. On the flat
  // axis the spacing of 1 adds no extent, because a single point has no neighbour to be spaced
  // from.
  for (int i = 0; i < 3; ++i) {
    const double extent = b[2 * i + 1] - b[2 * i];
    dims[i] = extent > 0 ? 2 : 1;
    spacing[i] = extent > 0 ? extent : 1;
  }
  image->SetDimensions(dims);
  image->SetSpacing(spacing);
  image->SetOrigin(b[0], b[2], b[4]);
  // The allocation is sized from the dimensions, so these must be set first. The loop below then
  // numbers the points, giving 0 to 7 for a full box.
  image->AllocateScalars(VTK_FLOAT, 1);
  auto* scalars = static_cast<float*>(image->GetScalarPointer());
  for (vtkIdType i = 0; i < image->GetNumberOfPoints(); ++i) {
    scalars[i] = static_cast<float>(i);
  }
  return image;
}
} // namespace

TEST_F(ruvoOutputFixture, MeshOutputAnswersOnlyForUnstructuredGrids)
{
  vtkNew<vtkPolyData> poly;
  poly->SetPoints(MakePoints({ { 0, 0, 0 }, { 1, 0, 0 } }));
  // Polygonal data still comes through the general getter, but the typed getter refuses it and
  // both counts read 0 even though the dataset has two points.
  ruvoVMEOutputMesh* output = Make<ruvoVMEOutputMesh>(poly);
  EXPECT_EQ(output->GetUnstructuredGridData(), nullptr);
  EXPECT_NE(output->GetVTKData(), nullptr);
  output->Update();
  EXPECT_STREQ(output->GetNumberOfCells().GetCStr(), "0");
  EXPECT_STREQ(output->GetNumberOfPoints().GetCStr(), "0");

  vtkNew<vtkUnstructuredGrid> grid;
  grid->SetPoints(MakePoints({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } }));
  const vtkIdType tetra[4] = { 0, 1, 2, 3 };
  grid->InsertNextCell(VTK_TETRA, 4, tetra);
  // This replaces the dataset at time 0 on the same node. The output finds the new grid without
  // being attached again, but its texts need the second Update below.
  Node->SetData(grid, 0, ruvoVMEGeneric::VME_REFERENCE_DATA);
  vtkUnstructuredGrid* result = output->GetUnstructuredGridData();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetNumberOfCells(), 1);
  output->Update();
  EXPECT_STREQ(output->GetNumberOfCells().GetCStr(), "1");
  EXPECT_STREQ(output->GetNumberOfPoints().GetCStr(), "4");

  EXPECT_EQ(ruvoVMEOutputMesh::SafeDownCast(output), output);
  EXPECT_TRUE(output->IsA("ruvoVMEOutputVTK"));
}

TEST_F(ruvoOutputFixture, VolumeOutputGivesEachGridKindAndItsTexts)
{
  // Dimensions of 3, 4 and 2 make 24 points, so the coordinate arrays must have 3, 4 and 2 entries
  // and the scalar array 24.
  vtkNew<vtkRectilinearGrid> grid;
  grid->SetDimensions(3, 4, 2);
  vtkNew<vtkDoubleArray> x, y, z;
  for (double v : { 0.0, 1.0, 5.0 }) {
    x->InsertNextValue(v);
  }
  for (double v : { 0.0, 1.0, 2.0, 3.0 }) {
    y->InsertNextValue(v);
  }
  for (double v : { 0.0, 0.5 }) {
    z->InsertNextValue(v);
  }
  grid->SetXCoordinates(x);
  grid->SetYCoordinates(y);
  grid->SetZCoordinates(z);
  vtkNew<vtkFloatArray> scalars;
  for (int i = 0; i < 24; ++i) {
    // The remainders run from 0 to 6 and the entry at index 5 is lowered to -2.5, so the expected
    // range is -2.5 to 6, with the minimum away from the first entry.
    scalars->InsertNextValue(i == 5 ? -2.5f : static_cast<float>(i % 7));
  }
  grid->GetPointData()->SetScalars(scalars);

  ruvoVMEOutputVolume* output = Make<ruvoVMEOutputVolume>(grid);
  EXPECT_EQ(output->GetStructuredData(), nullptr);
  EXPECT_EQ(output->GetUnstructuredData(), nullptr);
  ASSERT_NE(output->GetRectilinearData(), nullptr);
  EXPECT_EQ(output->GetRectilinearData()->GetNumberOfPoints(), 24);

  output->Update();
  EXPECT_STREQ(output->GetVTKDataTypeAsString().GetCStr(), "vtkRectilinearGrid");
  EXPECT_STREQ(output->GetDimensionsText().GetCStr(), "[3, 4, 2]");
  // Range values keep two decimals and are padded to a common width, whereas the bounds texts drop
  // trailing zeros.
  EXPECT_STREQ(output->GetScalarRangeText().GetCStr(), "min:  -2.50 max:   6.00");
  EXPECT_STREQ(output->GetXBoundsText().GetCStr(), " xmin: 0   xmax: 5");

  const double b[6] = { 0, 1, 0, 1, 0, 1 };
  // The temporary smart pointer lets go at the end of this statement, so the checks below rely on
  // the node holding its own reference to the image.
  Node->SetData(MakeImage(b), 0, ruvoVMEGeneric::VME_REFERENCE_DATA);
  EXPECT_NE(output->GetStructuredData(), nullptr);
  EXPECT_EQ(output->GetRectilinearData(), nullptr);
}

TEST_F(ruvoOutputFixture, VolumeBoundsTextsRoundToTwoDecimals)
{
  // The upper z bound of 0.125 is exact in binary and so a true tie at two decimals. The expected
  // 0.13 pins rounding away from zero, where rounding half to even would give 0.12. The lower x
  // bound of -1.006 becomes -1.01.
  const double b[6] = { -1.006, 2.5, 0, 10, 0, 0.125 };
  ruvoVMEOutputVolume* output = Make<ruvoVMEOutputVolume>(MakeImage(b));
  output->Update();
  EXPECT_STREQ(output->GetXBoundsText().GetCStr(), " xmin: -1.01   xmax: 2.5");
  EXPECT_STREQ(output->GetYBoundsText().GetCStr(), " ymin: 0   ymax: 10");
  EXPECT_STREQ(output->GetZBoundsText().GetCStr(), " zmin: 0   zmax: 0.13");
  EXPECT_STREQ(output->GetDimensionsText().GetCStr(), "[2, 2, 2]");
}

TEST_F(ruvoOutputFixture, VolumeMaterialFallsBackToTheNodeAttribute)
{
  ruvoVMEOutputVolume* output = Make<ruvoVMEOutputVolume>(nullptr);
  EXPECT_EQ(output->GetMaterial(), nullptr);

  // Another class under the name does not count.
  Node->SetAttribute("VolumeMaterialAttributes", qxaMaterial::New());
  EXPECT_EQ(output->GetMaterial(), nullptr);

  qxaVolumeMaterial* attribute = qxaVolumeMaterial::New();
  // Setting an attribute under the same name replaces the plain material, and the output now
  // accepts it because the class fits.
  Node->SetAttribute("VolumeMaterialAttributes", attribute);
  EXPECT_EQ(output->GetMaterial(), attribute);

  qxaVolumeMaterial* own = qxaVolumeMaterial::New();
  // The test's own reference keeps this material alive while the output takes it and drops it
  // again, until the matching UnRegister.
  own->Register(nullptr);
  output->SetMaterial(own);
  EXPECT_EQ(output->GetMaterial(), own);
  // A material set on the output wins over the node's attribute; clearing it brings the attribute
  // back into use.
  output->SetMaterial(nullptr);
  own->UnRegister(nullptr);
  EXPECT_EQ(output->GetMaterial(), attribute);
}

TEST_F(ruvoOutputFixture, ImageSizeIsWidthByHeight)
{
  // The width of 12.346 rounds to 12.35, while the whole height prints as 7 without decimals. The
  // flat z axis has no part in the size text.
  const double b[6] = { 0, 12.346, 0, 7, 0, 0 };
  ruvoVMEOutputImage* output = Make<ruvoVMEOutputImage>(MakeImage(b));
  ASSERT_NE(output->GetImageData(), nullptr);
  output->Update();
  EXPECT_STREQ(output->GetSizeText().GetCStr(), "12.35 x 7");
  EXPECT_STREQ(output->GetXBoundsText().GetCStr(), " xmin: 0   xmax: 12.35");
  EXPECT_STREQ(output->GetZBoundsText().GetCStr(), " zmin: 0   zmax: 0");
}

TEST_F(ruvoOutputFixture, TextsKeepTheirValuesWhenTheDataGoes)
{
  const double b[6] = { 0, 4, 0, 3, 0, 0 };
  ruvoVMEOutputImage* output = Make<ruvoVMEOutputImage>(MakeImage(b));
  output->Update();
  // With the data vector emptied, Update finds no dataset and must leave the earlier text in place
  // instead of blanking it.
  Node->GetDataVector()->RemoveAllItems();
  output->Update();
  EXPECT_STREQ(output->GetSizeText().GetCStr(), "4 x 3");
}

TEST_F(ruvoOutputFixture, PolylineLengthSumsTheSegments)
{
  vtkNew<vtkPolyData> line;
  // The segments measure 5 (a 3-4-5 triangle) and 12 (straight along z), which add up to 17.
  line->SetPoints(MakePoints({ { 0, 0, 0 }, { 3, 4, 0 }, { 3, 4, 12 } }));
  ruvoVMEOutputPolyline* output = Make<ruvoVMEOutputPolyline>(line);
  EXPECT_EQ(output->GetPolylineData()->GetNumberOfPoints(), 3);
  output->Update();
  EXPECT_STREQ(output->GetLengthText().GetCStr(), "17.00");
  EXPECT_STREQ(output->GetNumberOfPoints().GetCStr(), "3");
}

TEST_F(ruvoOutputFixture, PointSetCountsVertexCells)
{
  vtkNew<vtkPolyData> cloud;
  vtkNew<vtkPoints> points;
  // Ten points but only four vertex cells: the expected text of 4 shows that cells are counted,
  // not stored points.
  for (int i = 0; i < 10; ++i) {
    points->InsertNextPoint(i, 0, 0);
  }
  cloud->SetPoints(points);
  vtkNew<vtkCellArray> verts;
  for (vtkIdType i = 0; i < 4; ++i) {
    verts->InsertNextCell(1, &i);
  }
  cloud->SetVerts(verts);
  ruvoVMEOutputPointSet* output = Make<ruvoVMEOutputPointSet>(cloud);
  output->Update();
  EXPECT_STREQ(output->GetNumberOfPoints().GetCStr(), "4");
}

TEST_F(ruvoOutputFixture, SurfaceHandsOutItsDataAndHoldsItsTexture)
{
  vtkNew<vtkPolyData> surface;
  surface->SetPoints(MakePoints({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 } }));
  vtkNew<vtkCellArray> polys;
  const vtkIdType a[3] = { 0, 1, 2 };
  const vtkIdType c[3] = { 1, 3, 2 };
  polys->InsertNextCell(3, a);
  polys->InsertNextCell(3, c);
  surface->SetPolys(polys);
  ruvoVMEOutputSurface* output = Make<ruvoVMEOutputSurface>(surface);
  ASSERT_NE(output->GetSurfaceData(), nullptr);
  output->Update();
  EXPECT_STREQ(output->GetNumberOfTriangles().GetCStr(), "2");

  EXPECT_EQ(output->GetTexture(), nullptr);
  vtkNew<vtkImageData> texture;
  // Counts are compared with this starting value, so the test depends only on the changes: one
  // more reference after the first set, and no further one when the same texture is set again.
  const int before = texture->GetReferenceCount();
  output->SetTexture(texture);
  EXPECT_EQ(output->GetTexture(), texture.GetPointer());
  EXPECT_EQ(texture->GetReferenceCount(), before + 1);
  output->SetTexture(texture);
  EXPECT_EQ(texture->GetReferenceCount(), before + 1);
  // The node deletes its output, which lets go of the texture.
  Node->SetOutput(nullptr);
  EXPECT_EQ(texture->GetReferenceCount(), before);
}

TEST_F(ruvoOutputFixture, OutputsHandOnTheNodesDataWhateverItsClass)
{
  vtkNew<vtkUnstructuredGrid> grid;
  grid->SetPoints(MakePoints({ { 0, 0, 0 } }));
  ruvoVMEOutputSurface* output = Make<ruvoVMEOutputSurface>(grid);
  ASSERT_NE(output->GetVTKData(), nullptr);
  // The general getter does not filter by class, so even a surface output passes on an
  // unstructured grid.
  EXPECT_TRUE(output->GetVTKData()->IsA("vtkUnstructuredGrid"));
  EXPECT_EQ(output->GetVTKData()->GetNumberOfPoints(), 1);
}

TEST_F(ruvoOutputFixture, TypedGettersGiveNothingForDataOfAnotherClass)
{
  // A stored document can give a surface node an unstructured grid.
  vtkNew<vtkUnstructuredGrid> grid;
  grid->SetPoints(MakePoints({ { 0, 0, 0 } }));
  vtkNew<vtkPolyData> poly;
  poly->SetPoints(MakePoints({ { 0, 0, 0 } }));
  // Takes an output and a pointer to its typed getter, so one body serves outputs whose getters
  // differ in name and return type. The typed getter must give null, and Update must cope with the
  // foreign class and leave the data reachable through the general getter.
  auto check = [this](auto* output, auto typed, const char* dataClass) {
    SCOPED_TRACE(output->GetTypeName());
    EXPECT_EQ(nullptr, (output->*typed)());
    output->Update();
    ASSERT_NE(output->GetVTKData(), nullptr);
    EXPECT_TRUE(output->GetVTKData()->IsA(dataClass));
    // Releasing the node here lets the next Make start afresh, and clearing the pointer stops
    // TearDown from releasing it again. The output must not be used after this point.
    Node->UnRegister(nullptr);
    Node = nullptr;
  };
  check(
    Make<ruvoVMEOutputSurface>(grid), &ruvoVMEOutputSurface::GetSurfaceData, "vtkUnstructuredGrid");
  check(Make<ruvoVMEOutputPointSet>(grid),
        &ruvoVMEOutputPointSet::GetPointSetData,
        "vtkUnstructuredGrid");
  check(Make<ruvoVMEOutputPolyline>(grid),
        &ruvoVMEOutputPolyline::GetPolylineData,
        "vtkUnstructuredGrid");
  check(Make<ruvoVMEOutputPolylineEditor>(grid),
        &ruvoVMEOutputPolylineEditor::GetPolylineData,
        "vtkUnstructuredGrid");
  check(Make<ruvoVMEOutputImage>(poly), &ruvoVMEOutputImage::GetImageData, "vtkPolyData");
}

TEST(ruvoVMEOutputVTK, OutputsWithoutNodeGiveNoData)
{
  ruvoVMEOutputMesh* mesh = ruvoVMEOutputMesh::New();
  ruvoVMEOutputVolume* volume = ruvoVMEOutputVolume::New();
  ruvoVMEOutputPolylineEditor* editor = ruvoVMEOutputPolylineEditor::New();
  ruvoVMEOutputSurfaceEditor* surfaceEditor = ruvoVMEOutputSurfaceEditor::New();
  EXPECT_EQ(mesh->GetUnstructuredGridData(), nullptr);
  EXPECT_EQ(volume->GetStructuredData(), nullptr);
  EXPECT_EQ(editor->GetPolylineData(), nullptr);
  EXPECT_EQ(surfaceEditor->GetSurfaceData(), nullptr);
  EXPECT_TRUE(surfaceEditor->IsA("ruvoVMEOutputSurface"));
  EXPECT_STREQ(surfaceEditor->GetTypeName(), "ruvoVMEOutputSurfaceEditor");
  // No node has taken over these outputs, so the test deletes them itself.
  mesh->Delete();
  volume->Delete();
  editor->Delete();
  surfaceEditor->Delete();
}

TEST(ruvoVMEOutputVTK, LandmarkCloudOutputCountsLandmarks)
{
  ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::New();
  cloud->Register(nullptr);
  ruvoVMEOutputLandmarkCloud* output = ruvoVMEOutputLandmarkCloud::SafeDownCast(cloud->GetOutput());
  ASSERT_NE(output, nullptr);
  output->Update();
  EXPECT_STREQ(output->GetNumberOfLandmarks().GetCStr(), "0");
  // The count text follows the cloud only after another Update.
  cloud->SetNumberOfLandmarks(3);
  output->Update();
  EXPECT_STREQ(output->GetNumberOfLandmarks().GetCStr(), "3");
  cloud->UnRegister(nullptr);
}

TEST_F(ruvoOutputFixture, PanelsShowDashesForTheTypeOfMissingData)
{
  ASSERT_TRUE(ruvoTestStartGUI());
  ruvoVMEOutputVolume* output = Make<ruvoVMEOutputVolume>(nullptr);
  ASSERT_NE(output->CreateGui(), nullptr);
  EXPECT_STREQ(output->GetVTKDataTypeAsString().GetCStr(), "--");

  vtkNew<vtkPolyData> line;
  line->SetPoints(MakePoints({ { 0, 0, 0 }, { 1, 0, 0 } }));
  // Replacing the output makes the node delete the volume output, so the earlier pointer is dead
  // from here on.
  Node->SetOutput(ruvoVMEOutputPolyline::New());
  auto* polyline = ruvoVMEOutputPolyline::SafeDownCast(Node->GetOutput());
  ASSERT_NE(polyline->CreateGui(), nullptr);
  EXPECT_STREQ(polyline->GetVTKDataTypeAsString().GetCStr(), "--");
  Node->SetData(line, 0, ruvoVMEGeneric::VME_REFERENCE_DATA);
  // CreateGui is called again without an Update, so it must refresh the texts itself: the type
  // changes from dashes to the class name, and the single unit segment gives 1.00.
  polyline->CreateGui();
  EXPECT_STREQ(polyline->GetVTKDataTypeAsString().GetCStr(), "vtkPolyData");
  EXPECT_STREQ(polyline->GetLengthText().GetCStr(), "1.00");
}
