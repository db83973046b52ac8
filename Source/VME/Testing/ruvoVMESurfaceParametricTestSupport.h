#ifndef ruvoVMESurfaceParametricTestSupport_h
#define ruvoVMESurfaceParametricTestSupport_h

// The node, its surface and its fixture, shared by the tests of the
// parametric surface.

#include "ruvoVMESurfaceParametric.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "qxaMaterialTestSupport.h"
#include "ruvoAutoPointer.h"
#include "ruvoVMEOutput.h"

#include <gtest/gtest.h>

#include <vtkCell.h>
#include <vtkIdList.h>
#include <vtkPolyData.h>

namespace parametricTest {

using Node = ruvoVMESurfaceParametric;

inline void RegisterParametricClasses()
{
  ruvoTestRegisterStorageClasses();
  qxaTestRegisterMaterials();
}

// The surface as the output hands it out.
inline vtkPolyData* Surface(Node* node)
{
  return vtkPolyData::SafeDownCast(node->GetOutput()->GetVTKData());
}

// Every cell's point ids lie in the point list.
inline ::testing::AssertionResult IdsInRange(vtkPolyData* data)
{
  const vtkIdType points = data->GetNumberOfPoints();
  for (vtkIdType c = 0; c < data->GetNumberOfCells(); ++c) {
    vtkIdList* ids = data->GetCell(c)->GetPointIds();
    for (vtkIdType i = 0; i < ids->GetNumberOfIds(); ++i) {
      if (ids->GetId(i) < 0 || ids->GetId(i) >= points) {
        return ::testing::AssertionFailure()
               << "cell " << c << " refers to point " << ids->GetId(i) << " of " << points;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

const double kExact = 1e-9;

class VMESurfaceParametric : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterParametricClasses();
    m_Node = Node::New();
  }

  ruvoAutoPointer<Node> m_Node;
  ruvoTestFolder m_Folder;
};

} // namespace parametricTest

#endif
