// The mesh data object: the data it takes, its array accessors, its
// material and the configuration it reads back from its tags.

#include "ruvoVMEMesh.h"

#include "qxaMaterial.h"
#include "ruvoAutoPointer.h"
#include "ruvoLutPresets.h"
#include "ruvoTagArray.h"
#include "ruvoTestLog.h"
#include "ruvoVMEDataTestSupport.h"
#include "ruvoVMEOutputMesh.h"
#include "ruvoVMERoot.h"

#include <gtest/gtest.h>

#include <vtkCellData.h>
#include <vtkDoubleArray.h>
#include <vtkIntArray.h>
#include <vtkLookupTable.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkTetra.h>
#include <vtkUnstructuredGrid.h>

#include <string>

namespace {

// One tetrahedron over four points.
vtkSmartPointer<vtkUnstructuredGrid> Tetra()
{
  auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
  vtkNew<vtkPoints> points;
  points->InsertNextPoint(0, 0, 0);
  points->InsertNextPoint(1, 0, 0);
  points->InsertNextPoint(0, 1, 0);
  points->InsertNextPoint(0, 0, 1);
  grid->SetPoints(points);
  vtkIdType ids[4] = { 0, 1, 2, 3 };
  grid->InsertNextCell(VTK_TETRA, 4, ids);
  return grid;
}

template<class ArrayType>
void AddArray(vtkDataSetAttributes* data, const char* name, double value)
{
  vtkNew<ArrayType> array;
  array->SetName(name);
  array->InsertNextValue(value);
  data->AddArray(array);
}

// A record with the configuration's members, as the application has it.
struct Record
{
  double rhoIntercept = 0, rhoSlope = 1;
  int rhoCalibrationCorrectionIsActive = 0, rhoCalibrationCorrectionType = 0;
  double rhoQCT1 = 0, rhoQCT2 = 0, a_CalibrationCorrection = 0, b_CalibrationCorrection = 1;
  double a_RhoQCTLessThanRhoQCT1 = 0, b_RhoQCTLessThanRhoQCT1 = 1;
  double a_RhoQCTBetweenRhoQCT1AndRhoQCT2 = 0, b_RhoQCTBetweenRhoQCT1AndRhoQCT2 = 1;
  double a_RhoQCTBiggerThanRhoQCT2 = 0, b_RhoQCTBiggerThanRhoQCT2 = 1;
  int rhoWetConversionIsActive = 0;
  double a_rhoWet = 1;
  int densityIntervalsNumber = 0;
  double rho1 = 0, rho2 = 0, a_OneInterval = 0, b_OneInterval = 1, c_OneInterval = 1;
  double a_RhoLessThanRho1 = 0, b_RhoLessThanRho1 = 1, c_RhoLessThanRho1 = 1;
  double a_RhoBetweenRho1andRho2 = 0, b_RhoBetweenRho1andRho2 = 1, c_RhoBetweenRho1andRho2 = 1;
  double a_RhoBiggerThanRho2 = 0, b_RhoBiggerThanRho2 = 1, c_RhoBiggerThanRho2 = 1;
  double minElasticity = 0.000001, maxElasticity = 1000000;
  int m_IntegrationSteps = 4, m_YoungModuleCalculationModality = 0, m_DensityOutput = 0;
  double m_PoissonRatio = 0.3;
  int m_ElasticityBoundsOnInteg = 0;
};

} // namespace

TEST(ruvoVMEMesh, SetDataTakesOnlyUnstructuredGridsAndKeepsTheCounts)
{
  ruvoAutoPointer<ruvoVMEMesh> mesh = ruvoVMEMesh::New();
  EXPECT_STREQ("ruvoVMEMesh", mesh->GetTypeName());
  EXPECT_STREQ("ruvoPipeMesh", mesh->GetVisualPipe().GetCStr());
  EXPECT_NE(nullptr, ruvoVMEOutputMesh::SafeDownCast(mesh->GetOutput()));
  EXPECT_STREQ("0", mesh->GetNumberOfElements().GetCStr());

  auto grid = Tetra();
  ASSERT_EQ(0, mesh->SetData(grid.Get(), 0.0));
  EXPECT_STREQ("1", mesh->GetNumberOfElements().GetCStr());
  EXPECT_STREQ("4", mesh->GetNumberOfNodes().GetCStr());
  ASSERT_NE(nullptr, mesh->GetUnstructuredGridData());
  EXPECT_EQ(1, mesh->GetUnstructuredGridData()->GetNumberOfCells());

  // The grid form refuses and leaves the counts.
  {
    ruvoTestLog log;
    EXPECT_EQ(1, mesh->SetData(static_cast<vtkUnstructuredGrid*>(nullptr), 1.0));
    EXPECT_TRUE(log.Contains("Source\\VME\\ruvoVMEMesh"));
    EXPECT_TRUE(log.Contains("Trying to set the wrong type of data inside a VME Mesh :NULL\n"));
    EXPECT_STREQ("1", mesh->GetNumberOfElements().GetCStr());
  }
  // The generic form refuses, resets the counts and keeps the data.
  struct Refused
  {
    vtkSmartPointer<vtkDataObject> data;
    const char* name;
  };
  const Refused refused[] = { { ruvoTestData::Poly(3, {}, {}, { { 0, 1, 2 } }), "vtkPolyData" },
                              { ruvoTestData::Image(2, 2, 2), "vtkImageData" },
                              { nullptr, "NULL" } };
  for (const Refused& c : refused) {
    ASSERT_EQ(0, mesh->SetData(static_cast<vtkDataObject*>(grid.Get()), 0.0));
    ASSERT_STREQ("1", mesh->GetNumberOfElements().GetCStr());
    ruvoTestLog log;
    EXPECT_EQ(1, mesh->SetData(c.data.Get(), 0.0)) << c.name;
    EXPECT_TRUE(log.Contains(std::string("inside a VME Mesh :") + c.name + "\n")) << log.Text();
    EXPECT_STREQ("0", mesh->GetNumberOfElements().GetCStr()) << c.name;
    EXPECT_STREQ("0", mesh->GetNumberOfNodes().GetCStr()) << c.name;
    ASSERT_NE(nullptr, mesh->GetUnstructuredGridData()) << c.name;
  }
}

TEST(ruvoVMEMesh, ArrayAccessorsTakeIntegerArraysAndFallBackToOlderNames)
{
  ruvoAutoPointer<ruvoVMEMesh> mesh = ruvoVMEMesh::New();
  EXPECT_EQ(nullptr, mesh->GetNodesIDArray());
  EXPECT_EQ(nullptr, mesh->GetElementsIDArray());
  EXPECT_EQ(nullptr, mesh->GetElementsTypeArray());
  EXPECT_EQ(nullptr, mesh->GetElementsRealArray());
  EXPECT_EQ(nullptr, ruvoVMEMesh::GetNodesIDArrayFromGrid(nullptr));

  // New names that are not integer arrays are passed over.
  auto grid = Tetra();
  AddArray<vtkDoubleArray>(grid->GetCellData(), "Id", 1);
  AddArray<vtkIntArray>(grid->GetCellData(), "ANSYS_ELEMENT_ID", 11);
  AddArray<vtkIntArray>(grid->GetCellData(), "Type", 2);
  AddArray<vtkIntArray>(grid->GetCellData(), "ANSYS_ELEMENT_TYPE", 22);
  AddArray<vtkIntArray>(grid->GetCellData(), "ANSYS_ELEMENT_REAL", 33);
  AddArray<vtkIntArray>(grid->GetPointData(), "id", 44);
  ASSERT_EQ(0, mesh->SetData(grid.Get(), 0.0));

  ASSERT_NE(nullptr, mesh->GetElementsIDArray());
  EXPECT_EQ(11, mesh->GetElementsIDArray()->GetValue(0));
  ASSERT_NE(nullptr, mesh->GetElementsTypeArray());
  EXPECT_EQ(2, mesh->GetElementsTypeArray()->GetValue(0));
  ASSERT_NE(nullptr, mesh->GetElementsRealArray());
  EXPECT_EQ(33, mesh->GetElementsRealArray()->GetValue(0));
  ASSERT_NE(nullptr, mesh->GetNodesIDArray());
  EXPECT_EQ(44, mesh->GetNodesIDArray()->GetValue(0));

  auto bare = Tetra();
  AddArray<vtkDoubleArray>(bare->GetCellData(), "Id", 1);
  AddArray<vtkIntArray>(bare->GetPointData(), "Id", 5);
  AddArray<vtkIntArray>(bare->GetPointData(), "id", 6);
  EXPECT_EQ(nullptr, ruvoVMEMesh::GetElementsIDArrayFromGrid(bare));
  ASSERT_NE(nullptr, ruvoVMEMesh::GetNodesIDArrayFromGrid(bare));
  EXPECT_EQ(5, ruvoVMEMesh::GetNodesIDArrayFromGrid(bare)->GetValue(0));
}

TEST(ruvoVMEMesh, JoiningATreeGivesAPlainMaterialWithTheGrayTable)
{
  ruvoAutoPointer<ruvoVMERoot> root = ruvoVMERoot::New();
  root->Initialize();
  ruvoVMEMesh* mesh = ruvoVMEMesh::New();
  mesh->SetData(Tetra().Get(), 0.0);
  root->AddChild(mesh);

  auto* material = qxaMaterial::SafeDownCast(mesh->GetAttribute("MaterialAttributes"));
  ASSERT_NE(nullptr, material);
  EXPECT_EQ(material, mesh->GetMaterial());
  EXPECT_EQ(qxaMaterial::MATERIAL_PLAIN_COLOR, material->m_MaterialType);
  EXPECT_EQ(material, ruvoVMEOutputMesh::SafeDownCast(mesh->GetOutput())->GetMaterial());

  ASSERT_GE(ruvoLutPresetNumber("gray"), 0);
  vtkNew<vtkLookupTable> gray;
  ruvoLutPreset(ruvoLutPresetNumber("gray"), gray);
  vtkLookupTable* lut = material->m_ColorLut;
  ASSERT_NE(nullptr, lut);
  ASSERT_EQ(gray->GetNumberOfTableValues(), lut->GetNumberOfTableValues());
  for (vtkIdType i = 0; i < lut->GetNumberOfTableValues(); ++i) {
    double a[4], b[4];
    lut->GetTableValue(i, a);
    gray->GetTableValue(i, b);
    for (int c = 0; c < 4; ++c) {
      ASSERT_DOUBLE_EQ(b[c], a[c]) << "entry " << i;
    }
  }
}

TEST(ruvoVMEMesh, ConfigurationTagsAreReadOnlyUnderTheFlagTag)
{
  ruvoAutoPointer<ruvoVMEMesh> mesh = ruvoVMEMesh::New();
  Record record;
  record.rhoSlope = 7;
  EXPECT_FALSE(ruvoVMEMesh::LoadConfigurationTags(nullptr, record));
  EXPECT_EQ(-1.0, ruvoVMEMesh::GetConfigurationTag(mesh, "rhoSlope"));

  ruvoTagArray* tags = mesh->GetTagArray();
  tags->SetTag("qvlConf_rhoSlope", 2.5);
  tags->SetTag("qvlConf_m_IntegrationSteps", 5.9);
  tags->SetTag("qvlConf_m_DensityOutput", -1.7);
  tags->SetTag("qvlConf_m_PoissonRatio", 0.3);
  EXPECT_FALSE(ruvoVMEMesh::LoadConfigurationTags(mesh, record));
  EXPECT_EQ(7, record.rhoSlope);
  EXPECT_EQ(2.5, ruvoVMEMesh::GetConfigurationTag(mesh, "rhoSlope"));

  tags->SetTag("QVL_CONFIG_TAG", "true", RUVO_MISSING_TAG);
  ASSERT_TRUE(ruvoVMEMesh::LoadConfigurationTags(mesh, record));
  EXPECT_EQ(2.5, record.rhoSlope);
  EXPECT_EQ(5, record.m_IntegrationSteps);
  EXPECT_EQ(-1, record.m_DensityOutput);
  EXPECT_EQ(0.3, record.m_PoissonRatio);
  // Missing tags read as -1.
  EXPECT_EQ(-1.0, record.rhoIntercept);
  EXPECT_EQ(-1, record.m_ElasticityBoundsOnInteg);
  EXPECT_EQ(-1.0, record.c_RhoBiggerThanRho2);
}
