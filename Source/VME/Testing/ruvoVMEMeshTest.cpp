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
  // Every call builds a new grid, so the arrays one test adds to it cannot show up in another.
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

// Adds a named array holding a single value, which covers the one cell. On point data it is
// shorter than the four points, so tests may read only index 0. The data set takes its own
// reference, so the local one can go at the end.
template<class ArrayType>
void AddArray(vtkDataSetAttributes* data, const char* name, double value)
{
  vtkNew<ArrayType> array;
  array->SetName(name);
  array->InsertNextValue(value);
  data->AddArray(array);
}

} // namespace

TEST(ruvoVMEMesh, SetDataTakesOnlyUnstructuredGridsAndKeepsTheCounts)
{
  ruvoAutoPointer<ruvoVMEMesh> mesh = ruvoVMEMesh::New();
  EXPECT_STREQ("ruvoVMEMesh", mesh->GetTypeName());
  EXPECT_STREQ("ruvoPipeMesh", mesh->GetVisualPipe().GetCStr());
  EXPECT_NE(nullptr, ruvoVMEOutputMesh::SafeDownCast(mesh->GetOutput()));
  // The counts are kept as text and read "0" before any data has been set.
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
    // The cast picks the overload that takes a grid; a bare nullptr would fit both pointer
    // overloads and not compile.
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
    // Valid data is set again in each pass, through the generic form, so that the fall of the
    // counts from "1" to "0" can be seen for every refused type.
    ASSERT_EQ(0, mesh->SetData(static_cast<vtkDataObject*>(grid.Get()), 0.0));
    ASSERT_STREQ("1", mesh->GetNumberOfElements().GetCStr());
    ruvoTestLog log;
    EXPECT_EQ(1, mesh->SetData(c.data.Get(), 0.0)) << c.name;
    // The newline in the expected text pins the class name to the end of the message.
    EXPECT_TRUE(log.Contains(std::string("inside a VME Mesh :") + c.name + "\n")) << log.Text();
    EXPECT_STREQ("0", mesh->GetNumberOfElements().GetCStr()) << c.name;
    EXPECT_STREQ("0", mesh->GetNumberOfNodes().GetCStr()) << c.name;
    // The former grid is still there although both counts read "0", so after a refusal the counts
    // do not describe the data held.
    ASSERT_NE(nullptr, mesh->GetUnstructuredGridData()) << c.name;
  }
}

TEST(ruvoVMEMesh, ArrayAccessorsTakeIntegerArraysAndFallBackToOlderNames)
{
  ruvoAutoPointer<ruvoVMEMesh> mesh = ruvoVMEMesh::New();
  // A mesh without data answers with null instead of failing, and so does the static form when it
  // is given no grid.
  EXPECT_EQ(nullptr, mesh->GetNodesIDArray());
  EXPECT_EQ(nullptr, mesh->GetElementsIDArray());
  EXPECT_EQ(nullptr, mesh->GetElementsTypeArray());
  EXPECT_EQ(nullptr, mesh->GetElementsRealArray());
  EXPECT_EQ(nullptr, ruvoVMEMesh::GetNodesIDArrayFromGrid(nullptr));

  // New names that are not integer arrays are passed over.
  auto grid = Tetra();
  // For each array this decides which name wins. "Id" holds doubles and is skipped, so the element
  // IDs come from the older name (11); "Type" is an integer array and beats its older name (2, not
  // 22); the real constants exist only under the older name (33); the node IDs are found under the
  // lower-case "id" (44).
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

  // Here no older element name exists to fall back on, so the double "Id" leaves null. Both node
  // names hold integers, and "Id" (5) is preferred to "id" (6).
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
  // A raw pointer, because the test leaves the mesh to the tree after AddChild() and never deletes
  // it itself.
  ruvoVMEMesh* mesh = ruvoVMEMesh::New();
  mesh->SetData(Tetra().Get(), 0.0);
  root->AddChild(mesh);

  auto* material = qxaMaterial::SafeDownCast(mesh->GetAttribute("MaterialAttributes"));
  ASSERT_NE(nullptr, material);
  // The attribute, the mesh and its output must hand out the very same object, so a change made
  // through one of them is seen through the others.
  EXPECT_EQ(material, mesh->GetMaterial());
  EXPECT_EQ(qxaMaterial::MATERIAL_PLAIN_COLOR, material->m_MaterialType);
  EXPECT_EQ(material, ruvoVMEOutputMesh::SafeDownCast(mesh->GetOutput())->GetMaterial());

  // A negative number would mean that the preset is unknown, so this is asserted before the number
  // is used.
  ASSERT_GE(ruvoLutPresetNumber("gray"), 0);
  vtkNew<vtkLookupTable> gray;
  ruvoLutPreset(ruvoLutPresetNumber("gray"), gray);
  vtkLookupTable* lut = material->m_ColorLut;
  ASSERT_NE(nullptr, lut);
  // The loop reads both tables with one index, so their sizes have to agree first.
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

TEST(ruvoVMEMesh, ConfigurationTagIsTheTagsNumberOrMinusOne)
{
  ruvoAutoPointer<ruvoVMEMesh> mesh = ruvoVMEMesh::New();
  // A missing tag reads as -1, so a member whose stored value is -1 cannot be told from one that
  // was never stored.
  EXPECT_EQ(-1.0, ruvoVMEMesh::GetConfigurationTag(mesh, "rhoSlope"));

  ruvoTagArray* tags = mesh->GetTagArray();
  // The tag carries the prefix "qvlConf_", while the reader is given the bare member name and adds
  // the prefix itself.
  tags->SetTag("qvlConf_rhoSlope", 2.5);
  EXPECT_EQ(2.5, ruvoVMEMesh::GetConfigurationTag(mesh, "rhoSlope"));
}
