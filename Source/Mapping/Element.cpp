/*
 * Holds what the element kinds share: node storage, the checks that open an integration, the
 * determinant and the tetrahedron grid count, along with the choice of a kind for a VTK cell type.
 * An element from NewForCellType starts with empty slots; all must be filled through SetNode
 * before integrating, since GetNodeCoordinates reads each node without a null test.
 */
#include "Element.h"

#include "Hexa.h"
#include "Tetra.h"
#include "Tetra10.h"
#include "Wedge.h"

#include <vtkCellType.h>

#include <cstddef>

Element::Element(int numberOfNodes)
  : m_NumberOfNodes(numberOfNodes > 0 ? numberOfNodes : 0)
  , m_Nodes(static_cast<std::size_t>(m_NumberOfNodes))
{
}

Element::~Element() = default;

int Element::SetNode(int index, ElementNode* node)
{
  if (index < 0 || index >= m_NumberOfNodes) {
    // On this path the caller still owns the node.
    return 1;
  }
  // Resetting a unique_ptr to the pointer it already holds would delete the node and leave the
  // slot dangling.
  if (m_Nodes[index].get() != node) {
    m_Nodes[index].reset(node);
  }
  return 0;
}

ElementNode* Element::GetNode(int index) const
{
  if (index < 0 || index >= m_NumberOfNodes) {
    return nullptr;
  }
  return m_Nodes[index].get();
}

int Element::GetNumberOfNodes() const
{
  return m_NumberOfNodes;
}

int Element::StartIntegration(ElementFunction function,
                              int steps,
                              int minimumSteps,
                              double& sumValues,
                              double& sumWeights)
{
  // Cleared before the check, so a refused call also leaves zero sums.
  sumValues = 0.0;
  sumWeights = 0.0;
  return steps < minimumSteps || function == nullptr ? 1 : 0;
}

int Element::StartIntegration(ElementPairFunction function,
                              int steps,
                              int minimumSteps,
                              double& sumFirst,
                              double& sumSecond,
                              double& sumWeights)
{
  sumFirst = 0.0;
  sumSecond = 0.0;
  sumWeights = 0.0;
  return steps < minimumSteps || function == nullptr ? 1 : 0;
}

void Element::GetNodeCoordinates(double (*X)[3]) const
{
  for (int k = 0; k < m_NumberOfNodes; ++k) {
    const ElementNode* n = m_Nodes[k].get();
    X[k][0] = n->x;
    X[k][1] = n->y;
    X[k][2] = n->z;
  }
}

double Element::Determinant(const double a[3], const double b[3], const double c[3])
{
  return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
         a[2] * (b[0] * c[1] - b[1] * c[0]);
}

int64_t Element::GetNumberOfTetraSamplePoints(int steps)
{
  // Matches the loops of ForEachTetraSample: 4 steps give 3 * 4 * 5 / 6 = 10 points, in layers of
  // 6, 3 and 1. The cast comes first so that the product is formed in 64 bits.
  return steps < 1 ? 0 : int64_t(steps - 1) * steps * (steps + 1) / 6;
}

// The caller owns the returned element.
Element* Element::NewForCellType(int vtkCellType, int* nodesUsed)
{
  Element* e = nullptr;
  switch (vtkCellType) {
    case VTK_TETRA:
      e = new Tetra;
      break;
    case VTK_QUADRATIC_TETRA:
      e = new Tetra10;
      break;
    case VTK_HEXAHEDRON:
    // The quadratic cell shares the linear kind, which takes its 8 corner points; VTK lists these
    // before the mid-edge points.
    case VTK_QUADRATIC_HEXAHEDRON:
      e = new Hexa;
      break;
    case VTK_WEDGE:
    case VTK_QUADRATIC_WEDGE:
      e = new Wedge;
      break;
    default:
      break;
  }
  if (nodesUsed != nullptr) {
    *nodesUsed = e != nullptr ? e->GetNumberOfNodes() : 0;
  }
  return e;
}

int Element::MinimumStepsForCellType(int vtkCellType)
{
  switch (vtkCellType) {
    case VTK_HEXAHEDRON:
    case VTK_QUADRATIC_HEXAHEDRON:
      return 1;
    case VTK_TETRA:
    case VTK_QUADRATIC_TETRA:
    case VTK_WEDGE:
    case VTK_QUADRATIC_WEDGE:
      // One step leaves the tetrahedron grid empty: 0 * 1 * 2 / 6 = 0.
      return 2;
    default:
      return 0;
  }
}
