/*
 * Tests a stent mesh builder by its results. Each test sets parameters on its own Builder, in some
 * cases hands it a centre line, runs one of the three build methods (standard, overlapping crowns,
 * type 2) and then reads back centre points, mesh, strut pairs and links. Setters come before the
 * build, which returns 0 on success and 1 on refusal. ExpectClosedMesh and the ring helpers hold
 * the checks shared by the designs. Many expected numbers follow from a crown length of 2.2 and a
 * link length of 0.8.
 */
#include "ruvoStentMeshBuilder.h"

#include "vtkCellArray.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>

namespace {
using Builder = ruvoStentMeshBuilder;
using Mesh = Builder::StentMeshType;
constexpr double kPi = 3.14159265358979323846;

// The point starts at the origin so that the returned coordinates are defined whatever GetPoint
// does with the id.
std::array<double, 3> MeshPoint(const Builder& b, int id)
{
  Mesh::PointType p;
  p.Fill(0.0);
  b.GetStentMesh()->GetPoint(id, &p);
  return { p[0], p[1], p[2] };
}

double Dist(const double* a, const double* b)
{
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// The slot order is kept, since the default-stent test compares whole triples and not just sets of
// neighbours.
std::array<unsigned long, 3> Neighbours(const Builder& b, int id)
{
  auto* g = b.GetStentMesh()->GetGeometryData()->GetElement(id);
  return { static_cast<unsigned long>(g->neighborIndices[0]),
           static_cast<unsigned long>(g->neighborIndices[1]),
           static_cast<unsigned long>(g->neighborIndices[2]) };
}

// Every point has three distinct neighbours that name it back, and the line
// cells are exactly those neighbour relations.
void ExpectClosedMesh(const Builder& b)
{
  Mesh* mesh = b.GetStentMesh();
  const unsigned long np = mesh->GetNumberOfPoints();
  ASSERT_GT(np, 0u);
  std::set<std::pair<unsigned long, unsigned long>> edges;
  for (auto it = mesh->GetCells()->Begin(); it != mesh->GetCells()->End(); ++it) {
    auto* cell = it.Value();
    // Cells with more than two points, such as the five-point ones counted by PolygonCount, are no
    // edges and are left out.
    if (cell->GetNumberOfPoints() != 2) {
      continue;
    }
    const auto* ids = cell->GetPointIds();
    const unsigned long a = ids[0], c = ids[1];
    // Storing the smaller id first makes a-c and c-a the same edge, so a line cell repeated in the
    // other direction is reported too.
    EXPECT_TRUE(edges.insert({ std::min(a, c), std::max(a, c) }).second)
      << "duplicate edge " << a << "-" << c;
  }
  // Three neighbours per point, with each edge shared by two points, give np * 3 / 2 edges: 736
  // points need 1104. Together with the lookup of every neighbour pair below, this count rules out
  // surplus edges.
  EXPECT_EQ(edges.size(), np * 3 / 2);
  for (unsigned long p = 0; p < np; ++p) {
    const auto nb = Neighbours(b, static_cast<int>(p));
    for (int s = 0; s < 3; ++s) {
      // This has to be an ASSERT, because the id is used below to fetch the neighbour's own slots.
      ASSERT_LT(nb[s], np) << "point " << p << " slot " << s;
      EXPECT_NE(nb[s], p);
      // Comparing each slot with the next one, modulo 3, covers all three pairs.
      EXPECT_NE(nb[s], nb[(s + 1) % 3]) << "point " << p;
      const auto back = Neighbours(b, static_cast<int>(nb[s]));
      EXPECT_TRUE(back[0] == p || back[1] == p || back[2] == p)
        << "point " << p << " is not a neighbour of " << nb[s];
      EXPECT_EQ(edges.count({ std::min(p, nb[s]), std::max(p, nb[s]) }), 1u)
        << "no edge " << p << "-" << nb[s];
    }
  }
}

// Ring of a point in the standard numbering.
int RingOf(const Builder& b, int id)
{
  // The two end rings have n points and come first in the numbering; the rings between them have
  // 2n points each. With 16 struts and 24 centre points, id 5 is on ring 0, id 20 on ring 23, id
  // 32 on ring 1 and id 735 on ring 22.
  const int n = b.GetNumberOfStruts();
  if (id < n) {
    return 0;
  }
  if (id < 2 * n) {
    return b.GetNumberOfCenterPoints() - 1;
  }
  return id / (2 * n);
}

// Only the distance to the ring's centre point is tested, which must be half the diameter; the
// tilt of the ring is not. ringOf supplies the numbering, so the check itself is tied to no
// design.
void ExpectPointsOnRings(const Builder& b, const std::function<int(int)>& ringOf)
{
  const int np = static_cast<int>(b.GetStentMesh()->GetNumberOfPoints());
  for (int id = 0; id < np; ++id) {
    const auto p = MeshPoint(b, id);
    ASSERT_NEAR(Dist(p.data(), b.GetCenterPoint(ringOf(id))), b.GetDiameter() * 0.5, 1e-9)
      << "point " << id;
  }
}

vtkNew<vtkPolyData> MakePolyline(int count, const std::function<std::array<double, 3>(int)>& at)
{
  vtkNew<vtkPoints> points;
  vtkNew<vtkCellArray> lines;
  // The cell is opened with its final size, so exactly count ids must follow. All points form one
  // single polyline cell.
  lines->InsertNextCell(count);
  for (int i = 0; i < count; ++i) {
    const auto p = at(i);
    lines->InsertCellPoint(points->InsertNextPoint(p.data()));
  }
  vtkNew<vtkPolyData> poly;
  poly->SetPoints(points);
  poly->SetLines(lines);
  return poly;
}

TEST(ruvoStentMeshBuilder, DefaultStraightStentHasTheDesignedCountsAndNumbering)
{
  Builder b;
  testing::internal::CaptureStdout();
  ASSERT_EQ(b.BuildStent(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  EXPECT_EQ(b.GetNumberOfCrowns(), 10);
  EXPECT_EQ(b.GetNumberOfBands(), 12);
  ASSERT_EQ(b.GetNumberOfCenterPoints(), 24);
  // Centre points come in pairs: a crown of 2.2, then a gap of 0.8. Starting at -3.0 puts points 0
  // and 1 before the origin and point 2 at x = 0, where the first real crown begins.
  double x = -3.0;
  for (int j = 0; j < 24; ++j) {
    EXPECT_NEAR(b.GetCenterPoint(j)[0], x, 1e-12) << j;
    EXPECT_EQ(b.GetCenterPoint(j)[1], 0.0);
    EXPECT_EQ(b.GetCenterPoint(j)[2], 0.0);
    x += (j % 2 == 0) ? 2.2 : 0.8;
  }
  // 22 inner rings of 32 points and two end rings of 16 make 736. The 1104 cells equal the edge
  // count, so this design has nothing but line cells.
  EXPECT_EQ(b.GetStentMesh()->GetNumberOfPoints(), 736u);
  EXPECT_EQ(b.GetStentMesh()->GetNumberOfCells(), 1104u);
  ASSERT_EQ(b.GetPointSegmentIndex().size(), 736u);
  // Without a centre line there is no segment to name, so every point has index -1.
  for (int s : b.GetPointSegmentIndex()) {
    EXPECT_EQ(s, -1);
  }
  using N3 = std::array<unsigned long, 3>;
  // Each point has two neighbours on its own ring and one on another. Point 0 connects to 32, the
  // first column of ring 1, and point 16, the first of the last ring, to 704 = 22 * 32. On ring 1,
  // odd column 33 goes forward to 65 and even column 34 back to 1.
  EXPECT_EQ(Neighbours(b, 0), (N3{ 15, 1, 32 }));
  EXPECT_EQ(Neighbours(b, 15), (N3{ 14, 0, 62 }));
  EXPECT_EQ(Neighbours(b, 16), (N3{ 704, 17, 31 }));
  EXPECT_EQ(Neighbours(b, 33), (N3{ 32, 34, 65 }));
  EXPECT_EQ(Neighbours(b, 34), (N3{ 1, 35, 33 }));
  ExpectClosedMesh(b);
  ExpectPointsOnRings(b, [&](int id) { return RingOf(b, id); });

  // Ten crowns with 32 struts each give 320.
  EXPECT_EQ(b.GetStrutPairs().size(), 320u);
  const auto& links = b.GetLinks();
  ASSERT_EQ(links.size(), 36u);
  // Nine gaps between ten crowns hold four links each. The first row joins ring 3 to ring 4 (97 =
  // 3 * 32 + 1, 129 = 4 * 32 + 1), and its links stand 32 / 4 = 8 columns apart. The second row
  // starts on ring 5 at column 6.
  const Builder::PointPair row1[] = { { 97, 129 }, { 105, 137 }, { 113, 145 }, { 121, 153 } };
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(links[k], row1[k]);
  }
  EXPECT_EQ(links[4], (Builder::PointPair{ 166, 198 }));

  // A second build replaces everything instead of adding to it.
  ASSERT_EQ(b.BuildStent(), 0);
  EXPECT_EQ(b.GetStentMesh()->GetNumberOfPoints(), 736u);
  EXPECT_EQ(b.GetStentMesh()->GetNumberOfCells(), 1104u);
  EXPECT_EQ(b.GetStrutPairs().size(), 320u);
  EXPECT_EQ(b.GetLinks().size(), 36u);
  ExpectClosedMesh(b);
}

TEST(ruvoStentMeshBuilder, StrutAngleIsInDegrees)
{
  Builder b;
  b.SetStrutAngle(60.0);
  // The strut length uses half the angle in radians: 60 degrees gives pi / 6, and 2.2 * 0.99 /
  // 0.866 is about 2.515.
  EXPECT_DOUBLE_EQ(b.GetStrutLength(), 2.2 * 0.99 / std::cos(kPi / 6));
  b.SetCrownLength(3.0);
  EXPECT_DOUBLE_EQ(b.ComputeStrutLength(), 3.0 * 0.99 / std::cos(kPi / 6));
  // The build must arrive at the same length as the explicit ComputeStrutLength call.
  ASSERT_EQ(b.BuildStent(), 0);
  EXPECT_DOUBLE_EQ(b.GetStrutLength(), 3.0 * 0.99 / std::cos(kPi / 6));
}

TEST(ruvoStentMeshBuilder, LinkGapAndCrownCountFollowTheParameters)
{
  Builder b;
  b.SetDLength(30.0);
  ASSERT_EQ(b.BuildStent(), 0);
  // One crown needs 2.2 and each further one 3.0 including its gap: (30 - 2.2) / 3.0 is 9.27, so
  // nine more fit after the first.
  EXPECT_EQ(b.GetNumberOfCrowns(), 10);
  b.SetIdLinkConnection(3);
  // A straight link of this kind reaches across two crowns and the gap, so the gap is 0.8 - 2 *
  // 2.2 = -3.6. A negative gap means that the crowns overlap along the axis.
  EXPECT_NEAR(b.ComputeLinkGap(), -3.6, 1e-12);
  b.SetLinkOrientation(1);
  EXPECT_DOUBLE_EQ(b.ComputeLinkGap(), 0.8);

  EXPECT_EQ(Builder().IsOverlappingCrownDesign(), 0);
  Builder inPhase;
  inPhase.SetIdStentConfig(0);
  EXPECT_EQ(inPhase.IsOverlappingCrownDesign(), 1);
  inPhase.SetLinkOrientation(-1);
  EXPECT_EQ(inPhase.IsOverlappingCrownDesign(), 1);
  inPhase.SetLinkOrientation(2);
  EXPECT_EQ(inPhase.IsOverlappingCrownDesign(), 0);
}

// Every supported link rule on a straight stent: one row of links per crown
// gap, each from the stated ring to the stated ring; straight links span
// exactly the link length, struts exactly one crown.
TEST(ruvoStentMeshBuilder, LinkRulesGiveRowsOfTheRightLength)
{
  struct Case
  {
    // The offsets count rings from 2 * r for link row r: 0 and 1 are the two ends of crown r, 2
    // and 3 those of the next crown. columnShift is the step around the ring from the first to the
    // second end of a link.
    int config, connection, orientation, fromOffset, toOffset, columnShift;
  };
  const Case cases[] = {
    { 1, 2, 0, 1, 2, 0 },  { 1, 3, 0, 0, 3, 0 },  { 1, 0, 1, 1, 3, 1 }, { 1, 0, 2, 1, 3, -1 },
    { 1, 1, 1, 0, 2, 1 },  { 1, 1, 2, 0, 2, -1 }, { 0, 0, 0, 1, 3, 0 }, { 0, 1, 0, 0, 2, 0 },
    { 0, 2, 1, 1, 2, -1 }, { 0, 2, 2, 1, 2, 1 },  { 0, 3, 1, 0, 3, 1 }, { 0, 3, 2, 0, 3, -1 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "config " << c.config << " connection " << c.connection
                                    << " orientation " << c.orientation);
    Builder b;
    b.SetIdStentConfig(c.config);
    b.SetIdLinkConnection(c.connection);
    b.SetLinkOrientation(c.orientation);
    b.SetCrownLength(2.2);
    // With straight links of connection 3 the gap is the link length minus two crowns. Length 5.0
    // gives 5.0 - 4.4 = 0.6, while 0.8 would give -3.6 and a crown period below zero, which the
    // builder refuses.
    b.SetLinkLength(c.orientation == 0 && c.connection == 3 ? 5.0 : 0.8);
    b.SetNumberOfStruts(12);
    b.SetNumberOfLinks(3);
    b.SetDLength(25.0);
    ASSERT_EQ(b.BuildStent(), 0);
    const int N = b.GetNumberOfCrowns();
    ASSERT_GE(N, 2);
    ExpectClosedMesh(b);
    const auto& links = b.GetLinks();
    ASSERT_EQ(links.size(), static_cast<size_t>((N - 1) * 3));
    // Points per inner ring, twice the 12 struts. Dividing an id by it gives the ring and the
    // remainder gives the column.
    const int t = 24;
    for (size_t i = 0; i < links.size(); ++i) {
      // Three links per row, with rows counted from 1: links 0 to 2 belong to row 1.
      const int r = static_cast<int>(i / 3) + 1;
      EXPECT_EQ(links[i].first / t, 2 * r + c.fromOffset) << i;
      EXPECT_EQ(links[i].second / t, 2 * r + c.toOffset) << i;
      const int shift = links[i].second % t - links[i].first % t;
      // Both sides are brought into 0..23 because a link may cross the seam: from column 23 to
      // column 0 the raw difference is -23, which becomes 1. An expected shift of -1 becomes 23.
      EXPECT_EQ((shift + t) % t, (c.columnShift + t) % t) << i;
      // In these cases orientation 0 means no column shift, so only those links run parallel to
      // the axis and can be measured along x.
      if (c.orientation == 0) {
        const double dx = MeshPoint(b, links[i].second)[0] - MeshPoint(b, links[i].first)[0];
        EXPECT_NEAR(dx, b.GetLinkLength(), 1e-9) << i;
      }
    }
    for (const auto& strut : b.GetStrutPairs()) {
      const double dx = std::fabs(MeshPoint(b, strut.second)[0] - MeshPoint(b, strut.first)[0]);
      EXPECT_NEAR(dx, 2.2, 1e-9);
    }
    EXPECT_EQ(b.GetStrutPairs().size(), static_cast<size_t>(N * 12 * 2));
  }
}

TEST(ruvoStentMeshBuilder, UnsupportedLinkRuleBuildsNoLinksAndPrintsNothing)
{
  Builder b;
  b.SetIdStentConfig(0);
  b.SetIdLinkConnection(2);
  b.SetLinkOrientation(0);
  b.SetCrownLength(0.6); // not longer than the link: the standard design
  testing::internal::CaptureStdout();
  EXPECT_EQ(b.BuildStent(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // A combination without a link rule is not an error: the build succeeds and makes its struts,
  // and only the link list stays empty.
  EXPECT_TRUE(b.GetLinks().empty());
  EXPECT_FALSE(b.GetStrutPairs().empty());
}

TEST(ruvoStentMeshBuilder, LinkAlignmentTurnsTheRowStart)
{
  Builder b;
  b.SetLinkAlignment(0);
  b.SetNumberOfStruts(12);
  // Rows hold four links by default, so links 8 to 11 form the third row, and its first end lies
  // on ring 2 * 3 + 1 = 7.
  ASSERT_EQ(b.BuildStent(), 0);
  // Row 3 (links 8..11) starts at column (1 - 1 - 1) mod 24 = 23 of ring 7.
  EXPECT_EQ(b.GetLinks()[8].first, 24 * 7 + 23);
}

TEST(ruvoStentMeshBuilder, OverlappingCrownsInterleave)
{
  Builder b;
  b.SetIdStentConfig(0);
  b.SetIdLinkConnection(0);
  b.SetLinkOrientation(0);
  b.SetStentType(1);
  ASSERT_EQ(b.IsOverlappingCrownDesign(), 1);
  ASSERT_EQ(b.BuildOverlappingCrownStent(), 0);
  const int N = b.GetNumberOfCrowns();
  const int K = b.GetNumberOfCenterPoints();
  ASSERT_EQ(K, 2 * (N + 2 + 2));
  // A crown of 2.2 is two link lengths plus 0.6, so the steps alternate between 0.6 and 0.8 - 0.6
  // = 0.2. The first crown therefore spans from point 0 to point 5, with rings of other crowns
  // lying between.
  const double expected[] = { 0, 0.6, 0.8, 1.4, 1.6, 2.2 };
  for (int j = 0; j < 6; ++j) {
    EXPECT_NEAR(b.GetCenterPoint(j)[0], expected[j], 1e-12);
  }
  ExpectClosedMesh(b);
  EXPECT_EQ(b.GetStrutPairs().size(), static_cast<size_t>(N * 32));
  for (const auto& strut : b.GetStrutPairs()) {
    const double dx = MeshPoint(b, strut.second)[0] - MeshPoint(b, strut.first)[0];
    EXPECT_NEAR(dx, 2.2, 1e-9);
  }
  // Column step 16 of 32: each row holds two distinct links, each twice.
  const auto& links = b.GetLinks();
  ASSERT_EQ(links.size(), static_cast<size_t>((N - 1) * 4));
  for (size_t row = 0; row < links.size(); row += 4) {
    EXPECT_EQ(links[row], links[row + 2]);
    EXPECT_EQ(links[row + 1], links[row + 3]);
    EXPECT_NE(links[row], links[row + 1]);
    const double dx = MeshPoint(b, links[row].second)[0] - MeshPoint(b, links[row].first)[0];
    EXPECT_NEAR(dx, 0.8, 1e-9);
  }
}

TEST(ruvoStentMeshBuilder, CenterLineFileGoesOnlyWhereTheCallerSays)
{
  const std::string dir = [] {
    // mkdtemp replaces the X characters in place, so the name has to be a writable array and not a
    // string literal.
    char name[] = "/tmp/stentbuilderXXXXXX";
    return std::string(mkdtemp(name));
  }();
  const auto cwd = std::filesystem::current_path();
  // The test moves into the empty directory so that a file written under a relative name would
  // show up in it.
  std::filesystem::current_path(dir);
  Builder b;
  b.SetIdStentConfig(0);
  b.SetIdLinkConnection(0);
  ASSERT_EQ(b.BuildOverlappingCrownStent(), 0);
  // No file name has been set yet, so the build must not have written anything.
  EXPECT_TRUE(std::filesystem::is_empty(dir));

  const std::string path = dir + "/centre.csv";
  b.SetCenterLineFileName(path);
  ASSERT_EQ(b.BuildOverlappingCrownStent(), 0);
  std::ifstream in(path);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    // rfind with start position 0 tests for a prefix: row n must begin with "n, ", counting from 0
    // without gaps.
    EXPECT_EQ(line.rfind(std::to_string(count) + ", ", 0), 0u) << line;
    ++count;
  }
  EXPECT_EQ(count, b.GetNumberOfCenterPoints());
  // Only the file itself: no temporary left behind.
  EXPECT_EQ(
    std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
    1);

  // A centre-line file that cannot be written does not fail the build, which still returns 0.
  b.SetCenterLineFileName(dir + "/missing/centre.csv");
  EXPECT_EQ(b.BuildOverlappingCrownStent(), 0);
  // The old working directory is restored before the temporary one is deleted.
  std::filesystem::current_path(cwd);
  std::filesystem::remove_all(dir);
}

// Centre lines: a straight one along +z, a helix and a circle arc, finely
// sampled. The centre points follow the line at the designed spacings and
// every ring is a closed circle of the stent's radius around its centre.
TEST(ruvoStentMeshBuilder, CurvedCenterLinesCarryTheRings)
{
  struct Case
  {
    const char* name;
    int stentType;
    int config;
    int connection;
    std::function<std::array<double, 3>(int)> at;
    double tolerance; // how far a chord may leave the curve
  };
  const Case cases[] = {
    { "straight",
      0,
      1,
      2,
      [](int i) {
        return std::array<double, 3>{ 0, 0, 0.5 * i };
      },
      1e-9 },
    { "helix",
      0,
      1,
      2,
      [](int i) {
        const double a = 0.02 * i;
        return std::array<double, 3>{ 8 * std::cos(a), 8 * std::sin(a), 1.5 * a };
      },
      0.05 },
    { "arc",
      0,
      1,
      2,
      [](int i) {
        const double a = 0.01 * i;
        return std::array<double, 3>{ 20 * std::cos(a), 20 * std::sin(a), 0 };
      },
      0.05 },
    { "arc, crowns overlapping axially",
      0,
      1,
      1,
      [](int i) {
        const double a = 0.01 * i;
        return std::array<double, 3>{ 0, 20 * std::cos(a), 20 * std::sin(a) };
      },
      0.05 },
    { "arc overlapping",
      1,
      0,
      0,
      [](int i) {
        const double a = 0.01 * i;
        return std::array<double, 3>{ 20 * std::cos(a), 0, 20 * std::sin(a) };
      },
      0.05 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b;
    b.SetStentType(c.stentType);
    b.SetIdStentConfig(c.config);
    b.SetIdLinkConnection(c.connection);
    b.SetDiameter(3.0);
    b.SetDLength(20.0);
    auto line = MakePolyline(400, c.at);
    ASSERT_EQ(b.SetCenterLine(line), 0);
    const bool overlapping = b.IsOverlappingCrownDesign();
    ASSERT_EQ(overlapping ? b.BuildOverlappingCrownStent() : b.BuildStent(), 0);
    const int K = b.GetNumberOfCenterPoints();
    const int N = b.GetNumberOfCrowns();
    const double C = 2.2, L = 0.8;
    const double g = b.ComputeLinkGap();
    // What remains of a crown after two link lengths: 2.2 - 1.6 = 0.6. In the overlapping design
    // it alternates with 0.8 - 0.6 = 0.2 as the ring spacing.
    const double r = C - 2 * L;
    // For length 20 the overlapping design fits floor(19.8 / 0.8) = 24 crowns. The standard one
    // with a gap of 0.8 fits floor(17.8 / 3.0) + 1 = 6.
    if (overlapping) {
      EXPECT_EQ(N, static_cast<int>(std::floor((20.0 - (L - r)) / L)));
    } else {
      EXPECT_EQ(N, static_cast<int>(std::floor((20.0 - C) / (C + g))) + 1);
    }
    auto p0 = c.at(0);
    // Points 0 and 1 lie before the line; point 2 sits on its first vertex.
    EXPECT_NEAR(Dist(b.GetCenterPoint(2), p0.data()), 0.0, 1e-12);
    for (int j = 1; j < K; ++j) {
      const double step = overlapping ? ((j % 2) ? r : L - r) : ((j % 2) ? C : g);
      // Spacing is measured as a straight distance, also on curved lines. The absolute value is
      // needed because the gap can be negative.
      EXPECT_NEAR(Dist(b.GetCenterPoint(j), b.GetCenterPoint(j - 1)), std::fabs(step), 1e-9) << j;
    }
    // Centre points from 2 on lie on the curve (within the chord sagitta).
    for (int j = 2; j < K; ++j) {
      // The search visits vertices only, not the segments between them. A centre point halfway
      // between vertices 0.5 apart is 0.25 from both, which the 0.26 below allows for.
      double best = 1e300;
      for (int i = 0; i < 400; ++i) {
        best = std::min(best, Dist(b.GetCenterPoint(j), c.at(i).data()));
      }
      EXPECT_LT(best, c.tolerance + 0.26) << j; // vertices are at most 0.5 apart
    }
    ExpectClosedMesh(b);
    ExpectPointsOnRings(b, [&](int id) { return RingOf(b, id); });
    // Segment indices: -1 for the rings before the line, then never falling.
    const auto& seg = b.GetPointSegmentIndex();
    ASSERT_EQ(seg.size(), b.GetStentMesh()->GetNumberOfPoints());
    EXPECT_EQ(seg[0], -1);
    int last = -1;
    // One point per ring is enough here: ring * 2n is the first id of an inner ring. The last ring
    // is numbered from n and is compared after the loop.
    for (int ring = 1; ring <= K - 2; ++ring) {
      const int s = seg[ring * 2 * b.GetNumberOfStruts()];
      EXPECT_GE(s, last) << ring;
      EXPECT_LT(s, 400);
      last = s;
    }
    EXPECT_GE(seg[b.GetNumberOfStruts()], last);
    EXPECT_GT(last, 0);
  }
}

// A centre line set under one design and built under another is laid out
// for the design that is built (never read past the sampled points).
TEST(ruvoStentMeshBuilder, EveryBuildSamplesTheCenterLineForItsOwnDesign)
{
  auto line = MakePolyline(300, [](int i) {
    const double a = 0.01 * i;
    return std::array<double, 3>{ 20 * std::cos(a), 20 * std::sin(a), 0 };
  });
  Builder b;
  b.SetDLength(15.0);
  ASSERT_EQ(b.SetCenterLine(line), 0);
  const int standardK = b.GetNumberOfCenterPoints();

  b.SetStentType(2);
  ASSERT_EQ(b.BuildStentType2(), 0);
  // Type 2 fits floor(15 / 2.2) = 6 crowns and needs 18 centre points, more than were laid out
  // when the line was set. Points kept from that earlier layout would not be enough.
  EXPECT_EQ(b.GetNumberOfCenterPoints(), 2 * b.GetNumberOfCrowns() + 6);
  EXPECT_GT(b.GetNumberOfCenterPoints(), standardK);
  ExpectClosedMesh(b);

  b.SetStentType(0);
  b.SetIdStentConfig(0);
  b.SetIdLinkConnection(0);
  ASSERT_EQ(b.BuildOverlappingCrownStent(), 0);
  // The overlapping design needs still more: floor(14.8 / 0.8) = 18 crowns and 44 centre points.
  EXPECT_EQ(b.GetNumberOfCenterPoints(), 2 * (b.GetNumberOfCrowns() + 2 + 2));
  for (int j = 1; j < b.GetNumberOfCenterPoints(); ++j) {
    EXPECT_NEAR(Dist(b.GetCenterPoint(j), b.GetCenterPoint(j - 1)), j % 2 ? 0.6 : 0.2, 1e-9);
  }
  ExpectClosedMesh(b);
  ExpectPointsOnRings(b, [&](int id) { return RingOf(b, id); });
}

TEST(ruvoStentMeshBuilder, ShortCenterLineIsExtendedAlongItsLastSegment)
{
  Builder b;
  b.SetDLength(20.0);
  // The line is only 2 long, from y = 0 to y = 2, for a stent of length 20, so nearly all centre
  // points lie beyond its end.
  auto line = MakePolyline(3, [](int i) { return std::array<double, 3>{ 0, 1.0 * i, 0 }; });
  ASSERT_EQ(b.SetCenterLine(line), 0);
  ASSERT_EQ(b.BuildStent(), 0);
  const int K = b.GetNumberOfCenterPoints();
  for (int j = 0; j < K; ++j) {
    EXPECT_NEAR(b.GetCenterPoint(j)[0], 0.0, 1e-12);
    EXPECT_NEAR(b.GetCenterPoint(j)[2], 0.0, 1e-12);
    EXPECT_TRUE(std::isfinite(b.GetCenterPoint(j)[1]));
  }
  // From point 2 on, steps of 2.2 and 0.8 alternate, and the integer division counts the full
  // pairs of 3.0. A stent of six crowns has 16 centre points, hence 13 steps: 6 * 3.0 + 2.2 =
  // 20.2.
  EXPECT_NEAR(b.GetCenterPoint(K - 1)[1] - b.GetCenterPoint(2)[1],
              (K - 3) / 2 * 3.0 + ((K - 3) % 2) * 2.2,
              1e-9);
  ExpectClosedMesh(b);
}

TEST(ruvoStentMeshBuilder, BadCenterLinesAreRefusedAndTheOldOneKept)
{
  Builder b;
  auto good = MakePolyline(100, [](int i) { return std::array<double, 3>{ 0, 0, 0.5 * i }; });
  ASSERT_EQ(b.SetCenterLine(good), 0);
  // Point 5 is a probe for the accepted line: 2.2 + 0.8 + 2.2 puts it at z = 5.2. A refused line
  // must leave it exactly equal, hence no tolerance.
  const double z = b.GetCenterPoint(5)[2];

  vtkNew<vtkPolyData> noLines;
  vtkNew<vtkPoints> pts;
  pts->InsertNextPoint(0, 0, 0);
  pts->InsertNextPoint(1, 0, 0);
  noLines->SetPoints(pts);
  auto onePoint = MakePolyline(1, [](int) { return std::array<double, 3>{ 1, 2, 3 }; });
  // The first two vertices coincide, which makes a segment of length zero without a direction.
  auto repeated = MakePolyline(5, [](int i) {
    return std::array<double, 3>{ 0, 0, i < 2 ? 0.0 : 1.0 * i };
  });
  auto nan = MakePolyline(5, [](int i) {
    return std::array<double, 3>{ i == 3 ? std::nan("") : 0, 0, 1.0 * i };
  });
  for (vtkPolyData* bad : { noLines.GetPointer(),
                            onePoint.GetPointer(),
                            repeated.GetPointer(),
                            nan.GetPointer(),
                            static_cast<vtkPolyData*>(nullptr) }) {
    EXPECT_EQ(b.SetCenterLine(bad), 1);
    EXPECT_EQ(b.GetCenterPoint(5)[2], z);
  }
  // The build samples the line again, so this shows that the good line itself was kept and not
  // just its centre points.
  ASSERT_EQ(b.BuildStent(), 0);
  EXPECT_EQ(b.GetCenterPoint(5)[2], z);
}

// Parameter sets that must be refused before anything is built: the
// previous stent stays as it was.
TEST(ruvoStentMeshBuilder, HostileParametersAreRefusedAndThePreviousStentKept)
{
  struct Case
  {
    const char* name;
    int design; // 0 standard, 1 overlapping, 2 type 2
    std::function<void(Builder&)> set;
  };
  const double nan = std::nan("");
  const Case cases[] = {
    { "no links", 0, [](Builder& b) { b.SetNumberOfLinks(0); } },
    { "negative links", 0, [](Builder& b) { b.SetNumberOfLinks(-3); } },
    { "one strut", 0, [](Builder& b) { b.SetNumberOfStruts(1); } },
    { "no struts", 0, [](Builder& b) { b.SetNumberOfStruts(0); } },
    { "zero diameter", 0, [](Builder& b) { b.SetDiameter(0); } },
    { "negative diameter", 0, [](Builder& b) { b.SetDiameter(-2); } },
    { "NaN diameter", 0, [nan](Builder& b) { b.SetDiameter(nan); } },
    { "zero crown", 0, [](Builder& b) { b.SetCrownLength(0); } },
    { "negative crown", 0, [](Builder& b) { b.SetCrownLength(-1); } },
    { "negative link", 0, [](Builder& b) { b.SetLinkLength(-0.1); } },
    { "NaN stent length", 0, [nan](Builder& b) { b.SetDLength(nan); } },
    { "shorter than a crown", 0, [](Builder& b) { b.SetDLength(1.0); } },
    { "zero period",
      0,
      [](Builder& b) {
        // The crown count divides by crown plus gap. This case brings that sum to 0; the next one
        // makes it negative, 2.2 - 3.6 = -1.4.
        b.SetIdLinkConnection(0);
        b.SetLinkLength(0);
        b.SetDLength(10);
      } },
    { "negative period",
      0,
      [](Builder& b) {
        b.SetIdLinkConnection(3);
        b.SetDLength(10);
      } },
    { "straight angle", 0, [](Builder& b) { b.SetStrutAngle(180); } },
    { "negative angle", 0, [](Builder& b) { b.SetStrutAngle(-10); } },
    { "NaN angle", 0, [nan](Builder& b) { b.SetStrutAngle(nan); } },
    { "unknown orientation", 0, [](Builder& b) { b.SetLinkOrientation(5); } },
    { "unknown connection", 0, [](Builder& b) { b.SetIdLinkConnection(7); } },
    { "unknown config", 0, [](Builder& b) { b.SetIdStentConfig(-1); } },
    { "too many points", 0, [](Builder& b) { b.SetDLength(1e12); } },
    { "crown a multiple of the link",
      1,
      [](Builder& b) {
        b.SetIdStentConfig(0);
        // 1.6 is exactly two links of 0.8, so no remainder is left and neighbouring rings would
        // fall on the same place.
        b.SetCrownLength(1.6);
      } },
    { "overlapping, stent too short",
      1,
      [](Builder& b) {
        b.SetIdStentConfig(0);
        // floor((0.5 - 0.2) / 0.8) is 0, so not a single crown fits.
        b.SetDLength(0.5);
      } },
    { "overlapping, crown not longer",
      1,
      [](Builder& b) {
        b.SetIdStentConfig(0);
        b.SetCrownLength(0.5);
      } },
    { "overlapping, no links",
      1,
      [](Builder& b) {
        b.SetIdStentConfig(0);
        b.SetNumberOfLinks(0);
      } },
    { "type 2, ten struts", 2, [](Builder& b) { b.SetNumberOfStruts(10); } },
    { "type 2, four crowns", 2, [](Builder& b) { b.SetDLength(2.2 * 4.5); } },
    { "type 2, no link", 2, [](Builder& b) { b.SetLinkLength(0); } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b;
    b.SetStentType(c.design == 2 ? 2 : 0);
    b.SetIdLinkConnection(c.design == 1 ? 0 : 2);
    // The same call serves for the valid build and the refused one. For the overlapping design it
    // sets config 0 each time, so that the valid build before c.set already has it.
    auto build = [&] {
      return c.design == 0   ? b.BuildStent()
             : c.design == 1 ? (b.SetIdStentConfig(0), b.BuildOverlappingCrownStent())
                             : b.BuildStentType2();
    };
    ASSERT_EQ(build(), 0);
    const auto points = b.GetStentMesh()->GetNumberOfPoints();
    const auto cells = b.GetStentMesh()->GetNumberOfCells();
    // Plain auto copies the lists. References would follow the builder and compare it with itself
    // after the second build.
    const auto struts = b.GetStrutPairs();
    const auto links = b.GetLinks();
    const int crowns = b.GetNumberOfCrowns();
    const double first = b.GetCenterPoint(0)[0];

    c.set(b);
    testing::internal::CaptureStdout();
    EXPECT_EQ(build(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(b.GetStentMesh()->GetNumberOfPoints(), points);
    EXPECT_EQ(b.GetStentMesh()->GetNumberOfCells(), cells);
    EXPECT_EQ(b.GetStrutPairs(), struts);
    EXPECT_EQ(b.GetLinks(), links);
    EXPECT_EQ(b.GetNumberOfCrowns(), crowns);
    EXPECT_EQ(b.GetCenterPoint(0)[0], first);
  }
}
int PolygonCount(const Builder& b)
{
  int count = 0;
  for (auto it = b.GetStentMesh()->GetCells()->Begin(); it != b.GetStentMesh()->GetCells()->End();
       ++it) {
    // The comparison yields 0 or 1, so the sum counts the five-point cells.
    count += it.Value()->GetNumberOfPoints() == 5;
  }
  return count;
}

// The type-2 design on a straight line: fixed numbering, fixed columns of
// the links between the end crowns, coils rising one crown per turn.
TEST(ruvoStentMeshBuilder, Type2LayoutHasItsFixedColumns)
{
  Builder b;
  b.SetStentType(2);
  testing::internal::CaptureStdout();
  ASSERT_EQ(b.BuildStentType2(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(b.GetNumberOfCrowns(), 10);
  const int K = b.GetNumberOfCenterPoints();
  ASSERT_EQ(K, 26);
  // Nine steps for ten points, which is why the loop below guards the last one. From point 6 on
  // the steps are 1.4 and 0.8, together one crown of 2.2 for every two rings.
  const double steps[] = { 2.2, 0.8, 2.2, 0.8, 2.2, 0.8, 1.4, 0.8, 1.4 };
  double x = -1.9;
  for (int j = 0; j < 10; ++j) {
    EXPECT_NEAR(b.GetCenterPoint(j)[0], x, 1e-12) << j;
    if (j < 9) {
      x += steps[j];
    }
  }
  EXPECT_NEAR(b.GetCenterPoint(K - 1)[0] - b.GetCenterPoint(K - 2)[0], 2.2, 1e-12);
  EXPECT_NEAR(b.GetCenterPoint(K - 3)[0] - b.GetCenterPoint(K - 4)[0], 2.2, 1e-12);
  const auto np = b.GetStentMesh()->GetNumberOfPoints();
  // 738 is (26 - 3) * 32 + 2; the two extra points belong to the rings with 33 points.
  ASSERT_EQ(np, 738u);
  EXPECT_EQ(b.GetPointSegmentIndex().size(), 738u);
  ExpectClosedMesh(b);
  EXPECT_EQ(PolygonCount(b), 16);

  // Which ring a range of ids lies on, read from the points' x: flat rings
  // sit at their centre, coil rings rise by one crown per turn.
  const double a = static_cast<double>(3.14159265358979323846f / 16.0f);
  struct Range
  {
    int ring, first, count;
    bool coil;
  };
  // Rings 17 and 18 have 33 points, so from id 577 on a ring no longer starts at ring * 32. Ring
  // 21 follows ring 18 directly at id 610: centre points 19 and 20 carry no mesh points.
  const Range ranges[] = { { 0, 0, 16, false },   { K - 1, 16, 16, false }, { 1, 32, 32, false },
                           { 4, 128, 32, false }, { 5, 160, 32, true },     { 16, 512, 32, true },
                           { 17, 544, 33, true }, { 18, 577, 33, true },    { 21, 610, 32, false },
                           { 24, 706, 32, false } };
  for (const Range& r : ranges) {
    for (int c = 0; c < r.count; ++c) {
      // A full turn of 32 columns climbs one crown, so column 16 is 1.1 above the ring's centre
      // point.
      const double rise = r.coil ? c * a * 2.2 / kPi * 0.5 : 0.0;
      ASSERT_NEAR(MeshPoint(b, r.first + c)[0], b.GetCenterPoint(r.ring)[0] + rise, 1e-9)
        << "ring " << r.ring << " id " << r.first + c;
    }
  }
  const auto& links = b.GetLinks();
  const Builder::PointPair fixed[] = { { 97, 129 },  { 105, 137 }, { 113, 145 }, { 121, 153 },
                                       { 162, 194 }, { 170, 202 }, { 179, 210 }, { 187, 218 } };
  ASSERT_GE(links.size(), 8u);
  // The list starts with the coil links, here from ring 7 to ring 8 and one column back. The eight
  // fixed links between the end crowns come last and are therefore compared from the end.
  EXPECT_EQ(links.front(), (Builder::PointPair{ 225, 256 }));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(links[links.size() - 8 + i], fixed[i]);
  }
  // The end-crown zig-zag: the ninth pair of the transition comes twice.
  const int r0 = 18 * 32, r1 = 19 * 32;
  EXPECT_EQ(std::count(b.GetStrutPairs().begin(),
                       b.GetStrutPairs().end(),
                       Builder::PointPair{ r0 + 17, r1 + 19 }),
            2);
  for (const auto& pair : b.GetStrutPairs()) {
    ASSERT_GE(pair.first, 0);
    ASSERT_LT(pair.first, 738);
    ASSERT_GE(pair.second, 0);
    ASSERT_LT(pair.second, 738);
    EXPECT_NE(pair.first, pair.second);
  }
  for (const auto& link : links) {
    ASSERT_LT(link.first, 738);
    ASSERT_LT(link.second, 738);
  }

  // The sizes are copied before the second build because links refers to the builder's own list.
  const size_t struts = b.GetStrutPairs().size();
  const size_t linkCount = links.size();
  ASSERT_EQ(b.BuildStentType2(), 0);
  EXPECT_EQ(b.GetStrutPairs().size(), struts);
  EXPECT_EQ(b.GetLinks().size(), linkCount);
  EXPECT_EQ(b.GetStentMesh()->GetNumberOfPoints(), 738u);
  ExpectClosedMesh(b);
  EXPECT_EQ(PolygonCount(b), 16);
}

// Type 2 over several strut counts and lengths, straight and along a helix:
// the mesh stays closed and every point finite.
TEST(ruvoStentMeshBuilder, Type2StaysClosedAcrossSizesAndCenterLines)
{
  struct Case
  {
    int struts;
    double length;
    bool helix;
  };
  // Eleven struts and length 11.0, which gives five crowns, lie just above the ten struts and four
  // crowns that type 2 refuses.
  const Case cases[] = { { 11, 11.0, false },
                         { 12, 15.0, false },
                         { 13, 30.0, true },
                         { 16, 25.0, true },
                         { 20, 40.0, false } };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.struts << " struts, length " << c.length << (c.helix ? " helix" : ""));
    Builder b;
    b.SetStentType(2);
    b.SetNumberOfStruts(c.struts);
    b.SetDLength(c.length);
    b.SetDiameter(2.5);
    if (c.helix) {
      auto line = MakePolyline(600, [](int i) {
        const double a = 0.02 * i;
        return std::array<double, 3>{ 8 * std::cos(a), 8 * std::sin(a), 1.5 * a };
      });
      ASSERT_EQ(b.SetCenterLine(line), 0);
    }
    ASSERT_EQ(b.BuildStentType2(), 0);
    const int N = static_cast<int>(std::floor(c.length / 2.2));
    EXPECT_EQ(b.GetNumberOfCrowns(), N);
    const int K = 2 * N + 6;
    ASSERT_EQ(b.GetNumberOfCenterPoints(), K);
    // For 12 struts and length 15 there are 6 crowns and 18 centre points, hence 15 * 24 + 2 = 362
    // points.
    const unsigned long np = (K - 3) * 2 * c.struts + 2;
    ASSERT_EQ(b.GetStentMesh()->GetNumberOfPoints(), np);
    ExpectClosedMesh(b);
    for (unsigned long p = 0; p < np; ++p) {
      const auto q = MeshPoint(b, static_cast<int>(p));
      ASSERT_TRUE(std::isfinite(q[0]) && std::isfinite(q[1]) && std::isfinite(q[2]));
    }
    for (const auto& link : b.GetLinks()) {
      ASSERT_GE(link.first, 0);
      ASSERT_LT(link.first, static_cast<int>(np));
      ASSERT_GE(link.second, 0);
      ASSERT_LT(link.second, static_cast<int>(np));
    }
    for (const auto& pair : b.GetStrutPairs()) {
      ASSERT_GE(pair.first, 0);
      ASSERT_LT(pair.first, static_cast<int>(np));
      ASSERT_LT(pair.second, static_cast<int>(np));
    }
    const auto& seg = b.GetPointSegmentIndex();
    ASSERT_EQ(seg.size(), np);
    if (c.helix) {
      EXPECT_EQ(seg[0], -1);
      EXPECT_GT(seg[b.GetNumberOfStruts()], 0); // the last ring is on the line
    }
  }
}
} // namespace
