/*
 * Builds poly data from a source polyline, lengthened or cut to a range, and from a stent mesh
 * builder's points, struts, links and cells. The stent and edge functions first copy the mesh
 * points so that mesh ids serve directly as VTK point ids, then add line cells that refer to them.
 * Struts go in before links, and ComputeRanks numbers the cells by relying on that order. Results
 * are gathered in local objects, and the target is written only once no failure can follow.
 */
#include "ruvoStentPolyData.h"

#include "ruvoStentMeshBuilder.h"
#include "vtkRUVOMatrixVectorMath.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkIntArray.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace {
using StentMesh = ruvoStentMeshBuilder::StentMeshType;

// Far more points than an extended centre line needs.
constexpr double kMaxExtendedPoints = 10000000.0;

void SetSingleLine(vtkPolyData* target, vtkPoints* points)
{
  vtkNew<vtkCellArray> line;
  const vtkIdType n = points->GetNumberOfPoints();
  // Passing only a count opens the cell; exactly n InsertCellPoint calls must follow to complete
  // it.
  line->InsertNextCell(n);
  for (vtkIdType i = 0; i < n; ++i) {
    line->InsertCellPoint(i);
  }
  target->SetPoints(points);
  target->SetLines(line);
}

// The mesh points at their ids, the gaps filled with the first point; 1
// for a mesh without points.
int MeshPoints(const StentMesh* mesh, vtkPoints* points)
{
  const auto* container = mesh != nullptr ? mesh->GetPoints() : nullptr;
  if (container == nullptr || container->Size() == 0) {
    return 1;
  }
  // Ids may have gaps, so the size comes from the highest id and not from Size(): ids 0, 2 and 5
  // need six places, and 1, 3 and 4 are filled in the last loop.
  vtkIdType count = 0;
  for (auto it = container->Begin(); it != container->End(); ++it) {
    count = std::max(count, static_cast<vtkIdType>(it.Index()) + 1);
  }
  const auto first = container->Begin().Value();
  // The type is set before the size, because changing it replaces the coordinate array.
  points->SetDataTypeToDouble();
  points->SetNumberOfPoints(count);
  std::vector<char> filled(static_cast<size_t>(count), 0);
  for (auto it = container->Begin(); it != container->End(); ++it) {
    const auto& p = it.Value();
    points->SetPoint(static_cast<vtkIdType>(it.Index()), p[0], p[1], p[2]);
    filled[it.Index()] = 1;
  }
  for (vtkIdType i = 0; i < count; ++i) {
    if (!filled[static_cast<size_t>(i)]) {
      points->SetPoint(i, first[0], first[1], first[2]);
    }
  }
  return 0;
}

bool IsPoint(vtkPoints* points, int id)
{
  return id >= 0 && id < points->GetNumberOfPoints();
}
} // namespace

int ruvoStentPolyData::ExtendPolyline(vtkPolyData* source, vtkPolyData* target, double factor)
{
  if (source == nullptr || target == nullptr || source == target) {
    return 1;
  }
  const vtkIdType n = source->GetNumberOfPoints();
  // Written as a negation so that a NaN factor also ends in the plain copy.
  if (!(factor > 1.0) || n < 2) {
    target->DeepCopy(source);
    return 0;
  }
  // Rounds to the nearest count: 10 points with factor 1.25 give 12.5 + 0.5 = 13. With factor 1.04
  // the count stays 10, and the result is just the source points in one line.
  const double wanted = std::floor(static_cast<double>(n) * factor + 0.5);
  // An infinite factor is refused here too, before the cast to an integer, which would be
  // undefined for such a value.
  if (!(wanted <= kMaxExtendedPoints)) {
    return 1;
  }
  const auto m = static_cast<vtkIdType>(wanted);
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  points->SetNumberOfPoints(m);
  for (vtkIdType i = 0; i < n; ++i) {
    points->SetPoint(i, source->GetPoint(i));
  }
  vtkNew<vtkRUVOMatrixVectorMath> math;
  math->Homogeneous = false;
  // Each new point is computed from the three before it, extrapolated ones included, so the loop
  // must run in ascending order. On one axis, 0, 1, 4 gives step 3 and bend 0 - 2 + 4 = 2, hence
  // 9, and then 16.
  for (vtkIdType i = n; i < m; ++i) {
    double p1[3], p2[3], p3[3];
    points->GetPoint(i - 1, p3);
    points->GetPoint(i - 2, p2);
    if (i >= 3) {
      points->GetPoint(i - 3, p1);
    } else {
      // Two points only: no curvature to continue, a straight step.
      math->MultiplyVectorByScalar(2.0, p2, p1);
      // P1 = 2 P2 - P3 makes the bend term zero. Only i = 2 comes here; later points find three
      // evenly spaced ones and go on straight.
      math->SubtractVectors(p1, p3, p1);
    }
    // P3 + (P3 - P2) + (P3 - 2 P2 + P1).
    double step[3], bend[3], next[3];
    math->SubtractVectors(p3, p2, step);
    math->AddMultipleOfVector(p1, -2.0, p2, bend);
    math->AddVectors(bend, p3, bend);
    math->AddVectors(p3, step, next);
    math->AddVectors(next, bend, next);
    points->SetPoint(i, next);
  }
  target->Initialize();
  SetSingleLine(target, points);
  return 0;
}

int ruvoStentPolyData::ExtractPolylineRange(vtkPolyData* source,
                                            vtkPolyData* target,
                                            int first,
                                            int last)
{
  if (source == nullptr || target == nullptr || source == target) {
    return 1;
  }
  target->Initialize();
  const vtkIdType n = source->GetNumberOfPoints();
  const vtkIdType from = std::max<vtkIdType>(first, 0);
  // With 4 points, a range of -2 to 5 becomes 0 to 3. An empty source makes this -1, which the
  // next test catches along with a reversed range.
  const vtkIdType to = std::min<vtkIdType>(last, n - 1);
  if (to - from + 1 < 2) {
    return 0;
  }
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  points->SetNumberOfPoints(to - from + 1);
  for (vtkIdType i = from; i <= to; ++i) {
    points->SetPoint(i - from, source->GetPoint(i));
  }
  SetSingleLine(target, points);
  return 0;
}

int ruvoStentPolyData::BuildStentPolyData(const ruvoStentMeshBuilder& builder,
                                          const RankLayout& layout,
                                          bool overlapping,
                                          vtkPolyData* target)
{
  if (target == nullptr) {
    return 1;
  }
  vtkNew<vtkPoints> points;
  if (MeshPoints(builder.GetStentMesh(), points)) {
    return 1;
  }
  // Every id is checked before anything is built, so the GetPoint calls below stay in range and a
  // bad pair leaves the target as it was.
  const auto& struts = builder.GetStrutPairs();
  const auto& links = builder.GetLinks();
  for (const auto& pairs : { &struts, &links }) {
    for (const auto& [a, b] : *pairs) {
      if (!IsPoint(points, a) || !IsPoint(points, b)) {
        return 1;
      }
    }
  }

  vtkNew<vtkCellArray> lines;
  // Five is the longest cell made below, a strut polyline with a link at its end.
  lines->AllocateEstimate(static_cast<vtkIdType>(struts.size() + links.size()), 5);
  if (!overlapping) {
    for (const auto& [a, b] : struts) {
      const vtkIdType line[2] = { a, b };
      lines->InsertNextCell(2, line);
    }
  } else {
    std::unordered_set<int> linkEnds;
    for (const auto& link : links) {
      linkEnds.insert(link.second);
    }
    vtkNew<vtkRUVOMatrixVectorMath> math;
    math->Homogeneous = false;
    size_t g = 0;
    // Comparing g + 1 with the size, rather than g with size - 1, avoids unsigned wrap-around for
    // an empty list.
    for (; g + 1 < struts.size(); g += 2) {
      const int a0 = struts[g].first;
      const int b0 = struts[g].second;
      const int a1 = struts[g + 1].first;
      const int b1 = struts[g + 1].second;
      double A[3], B[3], C[3], D[3];
      points->GetPoint(a0, A);
      points->GetPoint(b0, B);
      points->GetPoint(a1, C);
      points->GetPoint(b1, D);
      double m1[3], m2[3], u[3], v[3];
      math->MidPoint(A, B, m1);
      math->MidPoint(C, D, m2);
      // u points from the first strut's midpoint to the second's, v the opposite way.
      math->SubtractVectors(m2, m1, u);
      math->SubtractVectors(m1, m2, v);
      if (math->NormalizeVector(u) > 0.0) {
        math->NormalizeVector(v);
      } else {
        // Coinciding midpoints give no direction, so the offset points below fall onto the points
        // they start from.
        u[0] = u[1] = u[2] = v[0] = v[1] = v[2] = 0.0;
      }
      double p[3];
      const vtkIdType idM1 = points->InsertNextPoint(m1);
      // The offset is 0.2 in the units of the points, since v has length one, and leads away from
      // the other strut: midpoints at x = 0 and x = 1 give -0.2 and 1.2.
      math->AddMultipleOfVector(m1, 0.2, v, p);
      const vtkIdType idM1V = points->InsertNextPoint(p);
      const vtkIdType idM2 = points->InsertNextPoint(m2);
      math->AddMultipleOfVector(m2, 0.2, u, p);
      const vtkIdType idM2U = points->InsertNextPoint(p);
      // When a link ends at b0, each polyline gets one more point beside b0 before its own last
      // point.
      if (linkEnds.count(b0) != 0) {
        math->AddMultipleOfVector(B, 0.2, u, p);
        const vtkIdType idBU = points->InsertNextPoint(p);
        math->AddMultipleOfVector(B, 0.2, v, p);
        const vtkIdType idBV = points->InsertNextPoint(p);
        // Each strut still gives exactly one cell, in strut order, so cell index equals strut
        // index in both designs.
        const vtkIdType first[5] = { a0, idM1V, idM1, idBV, b0 };
        const vtkIdType second[5] = { a1, idM2U, idM2, idBU, b1 };
        lines->InsertNextCell(5, first);
        lines->InsertNextCell(5, second);
      } else {
        const vtkIdType first[4] = { a0, idM1V, idM1, b0 };
        const vtkIdType second[4] = { a1, idM2U, idM2, b1 };
        lines->InsertNextCell(4, first);
        lines->InsertNextCell(4, second);
      }
    }
    // An odd last strut has no partner to form a V with and is drawn straight.
    if (g < struts.size()) {
      const vtkIdType line[2] = { struts[g].first, struts[g].second };
      lines->InsertNextCell(2, line);
    }
  }
  // The first link has cell index struts.size(), which is where ComputeRanks expects it when the
  // layout matches the builder.
  for (const auto& [a, b] : links) {
    const vtkIdType line[2] = { a, b };
    lines->InsertNextCell(2, line);
  }
  lines->Squeeze();

  target->Initialize();
  target->SetPoints(points);
  target->SetLines(lines);
  // Needs the lines in place, because the size of the rank array is the target's cell count.
  ComputeRanks(target, layout, overlapping);
  target->Modified();
  return 0;
}

void ruvoStentPolyData::ComputeRanks(vtkPolyData* data, const RankLayout& layout, bool overlapping)
{
  const vtkIdType size = data->GetNumberOfCells();
  vtkNew<vtkIntArray> ranks;
  ranks->SetName("Rank");
  ranks->SetNumberOfComponents(1);
  ranks->SetNumberOfTuples(size);
  ranks->FillValue(-1);
  // Negative layout numbers count as zero, and long long keeps the products from overflowing int.
  const long long crownLines = 2LL * std::max(layout.NumberOfStruts, 0);
  const long long linksPerGap = std::max(layout.NumberOfLinks, 0);
  const int crowns = std::max(layout.NumberOfCrowns, 0);
  int rank = 0;
  long long j = 0;
  long long l = static_cast<long long>(crowns) * crownLines;
  for (int c = 0; c < crowns && (j < size || l < size); ++c) {
    for (long long k = 0; k < crownLines && j < size; ++k, ++j) {
      ranks->SetValue(static_cast<vtkIdType>(j), rank++);
    }
    const bool linked = overlapping ? c != 0 : c != crowns - 1;
    if (linked) {
      for (long long k = 0; k < linksPerGap && l < size; ++k, ++l) {
        ranks->SetValue(static_cast<vtkIdType>(l), rank++);
      }
    }
  }
  data->GetCellData()->RemoveArray("Rank");
  data->GetCellData()->AddArray(ranks);
}

int ruvoStentPolyData::BuildMeshEdges(const ruvoStentMeshBuilder& builder, vtkPolyData* target)
{
  if (target == nullptr) {
    return 1;
  }
  const StentMesh* mesh = builder.GetStentMesh();
  vtkNew<vtkPoints> points;
  if (MeshPoints(mesh, points)) {
    return 1;
  }
  vtkNew<vtkCellArray> lines;
  if (const auto* cells = mesh->GetCells()) {
    for (auto it = cells->Begin(); it != cells->End(); ++it) {
      const auto* cell = it.Value();
      // Cells of other sizes are left out, so a line's index can differ from its mesh cell id.
      if (cell == nullptr || cell->GetNumberOfPoints() != 2) {
        continue;
      }
      const auto* ids = cell->PointIdsBegin();
      const vtkIdType line[2] = { static_cast<vtkIdType>(ids[0]), static_cast<vtkIdType>(ids[1]) };
      // A cell with an id outside the points is dropped, whereas BuildStentPolyData fails on such
      // a pair.
      if (IsPoint(points, static_cast<int>(line[0])) &&
          IsPoint(points, static_cast<int>(line[1]))) {
        lines->InsertNextCell(2, line);
      }
    }
  }
  target->Initialize();
  target->SetPoints(points);
  target->SetLines(lines);
  target->Modified();
  return 0;
}
