/*
 * Gives the mapping tests a small setting whose answers can be worked out by hand, with short ways
 * to feed it and read it back. SetUp builds the tree and the operation; SetMesh then fills the
 * mesh and hands it to the operation together with the HU volume, after which a test sets the
 * configuration and runs the operation. Result and CellValue read the operation's output, so they
 * belong after a successful run. TearDown stops and deletes the operation before it releases the
 * tree whose nodes the operation points to.
 */
#ifndef appOpQuorvelTestSupport_h
#define appOpQuorvelTestSupport_h

// The three-interval law and the fixture (a gray volume and a mesh under
// one root, and the operation) shared by the mapping operation's tests.

#include "appOpQuorvel.h"

#include "ruvoVMEMesh.h"
#include "ruvoVMEOutputMesh.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkImageData.h>
#include <vtkIntArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkUnstructuredGrid.h>

namespace quorvelTest {

// Every b is 0 and each interval has its own a, so the three intervals can be told apart by that
// one coefficient.
inline QuorvelConfiguration ThreeIntervalLaw()
{
  QuorvelConfiguration c;
  c.densityIntervalsNumber = 1;
  c.rho1 = 1;
  c.rho2 = 2;
  c.a_RhoLessThanRho1 = 100;
  c.b_RhoLessThanRho1 = 0;
  c.a_RhoBetweenRho1andRho2 = 200;
  c.b_RhoBetweenRho1andRho2 = 0;
  c.a_RhoBiggerThanRho2 = 300;
  c.b_RhoBiggerThanRho2 = 0;
  return c;
}

// A tree with a gray volume (HU = 10 x on a 4 x 4 x 4 grid of spacing 1) and a
// mesh, both under one root.
class QuorvelMapping : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Root = ruvoVMERoot::New();
    // The fixture's own reference, given back by UnRegister in TearDown.
    m_Root->Register(nullptr);

    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetDimensions(4, 4, 4);
    image->SetOrigin(0, 0, 0);
    image->SetSpacing(1, 1, 1);
    auto values = vtkSmartPointer<vtkDoubleArray>::New();
    values->SetName("HU");
    values->SetNumberOfTuples(64);
    // x runs fastest, as VTK orders image points: i = 2, j = 1, k = 3 lands at index 54 and gets
    // 20.
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
          values->SetValue((k * 4 + j) * 4 + i, 10.0 * i);
    image->GetPointData()->SetScalars(values);
    m_Volume = ruvoVMEVolumeGray::New();
    ASSERT_EQ(0, m_Volume->SetData(image, 0));
    ASSERT_EQ(0, m_Root->AddChild(m_Volume));

    m_Mesh = ruvoVMEMesh::New();
    m_Mesh->SetName("Femur");
    ASSERT_EQ(0, m_Root->AddChild(m_Mesh));

    m_Op = appOpQuorvel::New();
    m_Op->SetTestMode(true);
  }
  void TearDown() override
  {
    m_Op->OpStop(OP_RUN_CANCEL);
    m_Op->Delete();
    m_Root->UnRegister(nullptr);
  }

  // A hexahedron [x0, x0+1] x [0,1] x [0,1], plus optionally another cell.
  void SetMesh(double x0, int extraType = -1, bool withEX = false)
  {
    // The volume spans 0 to 3 on each axis, so an x0 below 0 or above 2 puts part of the
    // hexahedron outside it.
    auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    const double corners[8][3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 },
                                   { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } };
    for (const auto& c : corners)
      points->InsertNextPoint(c[0] + x0, c[1], c[2]);
    grid->SetPoints(points);
    vtkIdType hexa[8] = { 0, 1, 2, 3, 4, 5, 6, 7 };
    grid->InsertNextCell(VTK_HEXAHEDRON, 8, hexa);
    // Only VTK_PYRAMID adds a cell, on the hexahedron's bottom face with point 4 as apex; other
    // values are ignored.
    if (extraType == VTK_PYRAMID) {
      vtkIdType pyramid[5] = { 0, 1, 2, 3, 4 };
      grid->InsertNextCell(VTK_PYRAMID, 5, pyramid);
    }
    // Element numbers from 41.
    auto ids = vtkSmartPointer<vtkIntArray>::New();
    ids->SetName("Id");
    for (vtkIdType i = 0; i < grid->GetNumberOfCells(); ++i) {
      ids->InsertNextValue(static_cast<int>(41 + i));
    }
    grid->GetCellData()->AddArray(ids);
    if (withEX) {
      auto ex = vtkSmartPointer<vtkDoubleArray>::New();
      ex->SetName("EX");
      ex->SetNumberOfTuples(grid->GetNumberOfCells());
      // A recognisable old value: a cell that still reads -7 after a run was not overwritten.
      ex->Fill(-7);
      grid->GetCellData()->AddArray(ex);
    }
    ASSERT_EQ(0, m_Mesh->SetData(grid, 0));
    m_Op->SetInput(m_Mesh);
    m_Op->m_HUSource = m_Volume;
  }

  vtkUnstructuredGrid* Result()
  {
    auto* mesh = ruvoVMEMesh::SafeDownCast(m_Op->GetOutput());
    if (mesh == nullptr)
      return nullptr;
    auto* out = ruvoVMEOutputMesh::SafeDownCast(mesh->GetOutput());
    // The output must be brought up to date before its grid is fetched.
    out->Update();
    return out->GetUnstructuredGridData();
  }

  double CellValue(const char* name, vtkIdType cell = 0)
  {
    vtkDataArray* a = Result()->GetCellData()->GetArray(name);
    // A missing array yields -12345, which makes a comparison fail visibly.
    return a != nullptr ? a->GetTuple1(cell) : -12345;
  }

  ruvoVMERoot* m_Root = nullptr;
  ruvoVMEVolumeGray* m_Volume = nullptr;
  ruvoVMEMesh* m_Mesh = nullptr;
  appOpQuorvel* m_Op = nullptr;
};

} // namespace quorvelTest

#endif
