/*
 * Turns line cells into vertices, edges and branches that refer to each other by index, and checks
 * that these references agree. The copy validates its input first, then fills the branches and
 * edges from the cells and finally derives the vertex lists from the edges. The check goes from
 * each list on its own, through totals, to the cross references, and this last stage relies on the
 * list lengths tested first. Copying does not run the check, so a caller that needs a consistent
 * graph calls SelfCheck afterwards.
 */
#include "ruvoPolylineGraphModel.h"

#include "ruvoLog.h"

#include <vtkCellArray.h>
#include <vtkIdList.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <algorithm>

namespace {

using IdType = ruvoPolylineGraphModel::IdType;

long long L(IdType value)
{
  return static_cast<long long>(value);
}

// First pair of positions (i < j) holding the same value; false when none.
bool FindRepeat(const std::vector<IdType>& list, size_t& first, size_t& second)
{
  // Compares pairs, so the cost grows with the square of the list length; no sorted copy is needed
  // and the positions can be reported.
  for (size_t i = 0; i < list.size(); ++i) {
    for (size_t j = i + 1; j < list.size(); ++j) {
      if (list[i] == list[j]) {
        first = i;
        second = j;
        return true;
      }
    }
  }
  return false;
}

bool Contains(const std::vector<IdType>& list, IdType value)
{
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool IsValid(IdType index, size_t size)
{
  return index >= 0 && static_cast<size_t>(index) < size;
}

// Direction is ignored: an edge stored as (3, 7) also joins 7 and 3.
bool Joins(const ruvoPolylineGraphModel::Edge& edge, IdType a, IdType b)
{
  return (edge.VertexIds[0] == a && edge.VertexIds[1] == b) ||
         (edge.VertexIds[0] == b && edge.VertexIds[1] == a);
}

vtkIdType CellCount(vtkCellArray* cells)
{
  return cells != nullptr ? cells->GetNumberOfCells() : 0;
}

} // namespace

bool ruvoPolylineGraphModel::Vertex::SelfCheck() const
{
  // Equal lengths come first since entry i of both lists describes one edge. The repeat test on
  // VertexIds means two edges between the same pair of vertices fail, and an edge from a vertex to
  // itself, which the copy lists twice there, fails as a repeated edge.
  if (EdgeIds.size() != VertexIds.size()) {
    ruvoLogMessage(
      "mismatched list sizes in vertex %lld %lld", L(EdgeIds.size()), L(VertexIds.size()));
    return false;
  }
  size_t first = 0, second = 0;
  if (FindRepeat(EdgeIds, first, second)) {
    ruvoLogMessage(
      "repeated edge %lld at %lld and %lld on vertex", L(EdgeIds[first]), L(first), L(second));
    return false;
  }
  if (FindRepeat(VertexIds, first, second)) {
    ruvoLogMessage(
      "repeated vertex %lld at %lld and %lld on vertex", L(VertexIds[first]), L(first), L(second));
    return false;
  }
  return true;
}

void ruvoPolylineGraphModel::Clear()
{
  m_Vertices.clear();
  m_Edges.clear();
  m_Branches.clear();
}

int ruvoPolylineGraphModel::CopyFromPolydata(vtkPolyData* polydata)
{
  if (polydata == nullptr) {
    ruvoLogMessage("Input data is not polyline");
    return 1;
  }
  vtkCellArray* lines = polydata->GetLines();
  const vtkIdType lineCount = CellCount(lines);
  const vtkIdType cellCount = polydata->GetNumberOfCells();
  // The poly data's cell count covers verts, lines, polygons and strips, so it equals the line
  // count only when there are no others.
  if (cellCount != lineCount) {
    ruvoLogMessage("Input data is not polyline");
    return 1;
  }
  vtkPoints* points = polydata->GetPoints();
  if (points == nullptr && cellCount != 0) {
    ruvoLogMessage("Polyline graph: the data has cells but no points");
    return 1;
  }
  const vtkIdType pointCount = points != nullptr ? points->GetNumberOfPoints() : 0;

  // Check every cell before anything is sized by it.
  IdType edgeCount = 0;
  auto ids = vtkSmartPointer<vtkIdList>::New();
  for (vtkIdType j = 0; j < lineCount; ++j) {
    lines->GetCellAtId(j, ids);
    const vtkIdType n = ids->GetNumberOfIds();
    if (n < 1) {
      ruvoLogMessage("Polyline graph: line cell %lld has no points", L(j));
      return 1;
    }
    for (vtkIdType k = 0; k < n; ++k) {
      if (!IsValid(ids->GetId(k), static_cast<size_t>(pointCount))) {
        ruvoLogMessage(
          "Polyline graph: point id %lld of line cell %lld out of range", L(ids->GetId(k)), L(j));
        return 1;
      }
    }
    // A cell of n points gives n - 1 edges, so cells of 3 and 1 points add 2 and 0; the one-point
    // cell becomes a branch without edges.
    edgeCount += n - 1;
  }

  // No error return follows, so a refused input leaves the model untouched. The assign calls also
  // discard old adjacency lists, which the appends below would otherwise extend.
  m_Vertices.assign(static_cast<size_t>(pointCount), Vertex());
  m_Branches.assign(static_cast<size_t>(lineCount), Branch());
  m_Edges.assign(static_cast<size_t>(edgeCount), Edge());
  for (vtkIdType j = 0; j < pointCount; ++j) {
    points->GetPoint(j, m_Vertices[static_cast<size_t>(j)].Coords);
  }
  // The index e runs on across cells, so a branch owns consecutive edges. Cells {0, 1, 2} and {2,
  // 3} give edges (0, 1), (1, 2), (2, 3): branch 0 holds edges 0 and 1, branch 1 holds edge 2.
  IdType e = 0;
  for (vtkIdType j = 0; j < lineCount; ++j) {
    lines->GetCellAtId(j, ids);
    Branch& branch = m_Branches[static_cast<size_t>(j)];
    const vtkIdType n = ids->GetNumberOfIds();
    for (vtkIdType k = 0; k < n; ++k) {
      branch.VertexIds.push_back(ids->GetId(k));
    }
    for (vtkIdType k = 0; k + 1 < n; ++k, ++e) {
      branch.EdgeIds.push_back(e);
      Edge& edge = m_Edges[static_cast<size_t>(e)];
      edge.VertexIds[0] = ids->GetId(k);
      edge.VertexIds[1] = ids->GetId(k + 1);
      edge.BranchId = j;
    }
  }
  // Each edge is entered at both ends with the opposite vertex, keeping the two lists parallel. In
  // the example vertex 2 gets edges 1 and 2 with neighbours 1 and 3.
  for (size_t k = 0; k < m_Edges.size(); ++k) {
    const IdType a = m_Edges[k].VertexIds[0], b = m_Edges[k].VertexIds[1];
    m_Vertices[static_cast<size_t>(a)].EdgeIds.push_back(static_cast<IdType>(k));
    m_Vertices[static_cast<size_t>(a)].VertexIds.push_back(b);
    m_Vertices[static_cast<size_t>(b)].EdgeIds.push_back(static_cast<IdType>(k));
    m_Vertices[static_cast<size_t>(b)].VertexIds.push_back(a);
  }
  return 0;
}

bool ruvoPolylineGraphModel::SelfCheck() const
{
  for (size_t k = 0; k < m_Vertices.size(); ++k) {
    if (!m_Vertices[k].SelfCheck()) {
      ruvoLogMessage("graph self-check error: vertex %lld failed self check", L(k));
      return false;
    }
  }
  for (size_t k = 0; k < m_Edges.size(); ++k) {
    const Edge& edge = m_Edges[k];
    if (edge.VertexIds[0] == UndefinedId || edge.VertexIds[1] == UndefinedId) {
      ruvoLogMessage("undefined vertex or vertices %lld %lld on edge",
                     L(edge.VertexIds[0]),
                     L(edge.VertexIds[1]));
      ruvoLogMessage("graph self-check error: edge %lld failed self check", L(k));
      return false;
    }
  }
  for (size_t k = 0; k < m_Branches.size(); ++k) {
    const Branch& branch = m_Branches[k];
    bool ok = true;
    size_t first = 0, second = 0;
    // A branch of v vertices needs v - 1 edges; one with neither vertices nor edges passes.
    if (branch.VertexIds.empty()) {
      if (!branch.EdgeIds.empty()) {
        ruvoLogMessage("empty branch contains %lld edges", L(branch.EdgeIds.size()));
        ok = false;
      }
    } else if (branch.VertexIds.size() != branch.EdgeIds.size() + 1) {
      ruvoLogMessage("mismatched list lengths in branch: %lld vertices %lld edges",
                     L(branch.VertexIds.size()),
                     L(branch.EdgeIds.size()));
      ok = false;
    }
    if (ok && FindRepeat(branch.EdgeIds, first, second)) {
      ruvoLogMessage("duplicate edge %lld found in branch at %lld and %lld",
                     L(branch.EdgeIds[first]),
                     L(first),
                     L(second));
      ok = false;
    }
    if (!ok) {
      ruvoLogMessage("graph self-check error: branch %lld failed self check", L(k));
      return false;
    }
  }

  // Each edge adds one to the degree of both ends; the two-cell example has degrees 1, 2, 2, 1,
  // which sum to 6 for 3 edges.
  IdType degrees = 0;
  for (const Vertex& vertex : m_Vertices) {
    degrees += vertex.GetDegree();
  }
  if (degrees != 2 * static_cast<IdType>(m_Edges.size())) {
    ruvoLogMessage("graph self check error: sum of degrees %lld != 2 * no. of edges %lld",
                   L(degrees),
                   L(m_Edges.size()));
    return false;
  }
  // Edges without a branch are allowed. Equal totals do not prove matching members, which
  // CheckLinks tests.
  IdType inBranches = 0, withBranch = 0;
  for (const Branch& branch : m_Branches) {
    inBranches += static_cast<IdType>(branch.EdgeIds.size());
  }
  for (const Edge& edge : m_Edges) {
    withBranch += edge.BranchId != UndefinedId ? 1 : 0;
  }
  if (inBranches != withBranch) {
    ruvoLogMessage(
      "graph self check error: no. of edges in branches %lld != no. of branches in edges %lld",
      L(inBranches),
      L(withBranch));
    return false;
  }
  return CheckLinks();
}

// Runs last in SelfCheck because it indexes paired lists by one position, which needs the lengths
// verified there. Indices are range-checked before they are used as subscripts, and the last loop
// relies on the edge ranges tested in the loop before.
bool ruvoPolylineGraphModel::CheckLinks() const
{
  for (size_t k = 0; k < m_Vertices.size(); ++k) {
    const Vertex& vertex = m_Vertices[k];
    for (size_t i = 0; i < vertex.EdgeIds.size(); ++i) {
      const IdType e = vertex.EdgeIds[i], w = vertex.VertexIds[i];
      if (!IsValid(e, m_Edges.size()) || !IsValid(w, m_Vertices.size())) {
        ruvoLogMessage("graph self check error: edge index %lld or vertex index %lld on vertex "
                       "%lld out of range",
                       L(e),
                       L(w),
                       L(k));
        return false;
      }
      if (!Joins(m_Edges[static_cast<size_t>(e)], static_cast<IdType>(k), w)) {
        ruvoLogMessage(
          "graph self check error: edge %lld is not vertex pair %lld %lld from vertex %lld",
          L(e),
          L(k),
          L(w),
          L(k));
        return false;
      }
    }
  }
  for (size_t k = 0; k < m_Edges.size(); ++k) {
    const Edge& edge = m_Edges[k];
    for (const IdType v : edge.VertexIds) {
      if (!IsValid(v, m_Vertices.size())) {
        ruvoLogMessage(
          "graph self check error: vertex index %lld out of range in edge %lld", L(v), L(k));
        return false;
      }
      if (!Contains(m_Vertices[static_cast<size_t>(v)].EdgeIds, static_cast<IdType>(k))) {
        ruvoLogMessage(
          "graph self check error: vertex %lld does not contain edge %lld", L(v), L(k));
        return false;
      }
      const IdType b = edge.BranchId;
      // The continue goes on to the edge's other end, not to the next edge, so both vertices are
      // checked even without a branch.
      if (b == UndefinedId) {
        continue;
      }
      if (!IsValid(b, m_Branches.size())) {
        ruvoLogMessage(
          "graph self check error: branch index %lld out of range in edge %lld", L(b), L(k));
        return false;
      }
      if (!Contains(m_Branches[static_cast<size_t>(b)].EdgeIds, static_cast<IdType>(k))) {
        ruvoLogMessage(
          "graph self check error: branch %lld does not contain edge %lld", L(b), L(k));
        return false;
      }
    }
  }
  for (size_t k = 0; k < m_Branches.size(); ++k) {
    const Branch& branch = m_Branches[k];
    for (const IdType e : branch.EdgeIds) {
      if (!IsValid(e, m_Edges.size())) {
        ruvoLogMessage(
          "graph self check error: edge index %lld out of range in branch %lld", L(e), L(k));
        return false;
      }
      // With the test above for the reverse direction, an edge sits in exactly the branch it names
      // and in no other.
      if (m_Edges[static_cast<size_t>(e)].BranchId != static_cast<IdType>(k)) {
        ruvoLogMessage(
          "graph self check error: edge %lld does not point back at branch %lld", L(e), L(k));
        return false;
      }
    }
    for (const IdType v : branch.VertexIds) {
      if (!IsValid(v, m_Vertices.size())) {
        ruvoLogMessage(
          "graph self check error: vertex index %lld out of range in branch %lld", L(v), L(k));
        return false;
      }
    }
  }
  for (size_t k = 0; k < m_Branches.size(); ++k) {
    const Branch& branch = m_Branches[k];
    // A branch of 3 vertices runs i = 0 and 1, matching its 2 edges; a branch with fewer than 2
    // vertices is skipped.
    for (size_t i = 0; i + 1 < branch.VertexIds.size(); ++i) {
      const IdType u = branch.VertexIds[i], v = branch.VertexIds[i + 1], e = branch.EdgeIds[i];
      if (!Joins(m_Edges[static_cast<size_t>(e)], u, v)) {
        ruvoLogMessage(
          "graph self check error: edge %lld in branch %lld does not join vertices %lld and %lld",
          L(e),
          L(k),
          L(u),
          L(v));
        return false;
      }
    }
  }
  return true;
}
