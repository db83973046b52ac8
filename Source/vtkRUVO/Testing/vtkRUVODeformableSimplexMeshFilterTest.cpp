/*
 * Checks a stent deployment filter on shapes whose results can be worked out by hand: a
 * simplex-mesh tube of radius 1 inside a cylindrical wall of radius 2 on the same z axis. The
 * helpers build both shapes, Deployment wires them into a filter that is ready to run, and each
 * test changes some settings, usually calls Update, and reads back the output mesh, moved count,
 * partner table or history. Expected values rely on the numbering ring * Columns + column. The
 * filter keeps its history and wall lookups between updates, so tests that update one filter
 * repeatedly depend on the order of their runs.
 */
#include "vtkRUVODeformableSimplexMeshFilter.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkDoubleArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {
using Filter = vtkRUVOStentDeploymentFilter;
using Mesh = vtkRUVOStentMesh;

// Even, so that the up/down alternation in MakeTube also holds across the seam between the last
// column and column 0.
constexpr int Columns = 16;
constexpr double Pi = 3.14159265358979323846;

// A tube of rings around the z axis as a simplex mesh: every point has its two
// ring neighbours and one axial neighbour, ordered so that the normals point
// outwards.
Mesh::Pointer MakeTube(int rings, double radius, double spacing)
{
  auto mesh = Mesh::New();
  auto id = [](int r, int c) {
    // The column wraps round the ring: id(r, -1) is the ring's column 15 and id(r, 16) its column
    // 0. Adding Columns first keeps the remainder from going negative.
    return static_cast<Mesh::PointIdentifier>(r * Columns + (c + Columns) % Columns);
  };
  for (int r = 0; r < rings; ++r) {
    for (int c = 0; c < Columns; ++c) {
      const double angle = 2.0 * Pi * c / Columns;
      Mesh::PointType p;
      p[0] = radius * std::cos(angle);
      p[1] = radius * std::sin(angle);
      p[2] = spacing * r;
      mesh->SetPoint(id(r, c), p);
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int c = 0; c < Columns; ++c) {
      // On inner rings the axial links pair up: point (1, 1) links up to (2, 1), which links back
      // down. The end rings have a neighbour on one side only, so they override the alternation,
      // and some of their links are not returned. At least two rings are needed, or ring 0 would
      // name points that do not exist.
      bool up = (r + c) % 2 == 0;
      if (r == 0) {
        up = true;
      } else if (r == rings - 1) {
        up = false;
      }
      auto* geometry = new itk::SimplexMeshGeometry;
      const auto axial = id(up ? r + 1 : r - 1, c);
      // Going from an upper to a lower axial neighbour mirrors the triangle of neighbours;
      // swapping the two ring neighbours restores its winding.
      geometry->neighborIndices[0] = up ? id(r, c - 1) : id(r, c + 1);
      geometry->neighborIndices[1] = up ? id(r, c + 1) : id(r, c - 1);
      geometry->neighborIndices[2] = axial;
      // The geometry holds its own copy of the position, so code that moves a point later has to
      // update both.
      geometry->pos = mesh->GetPoint(id(r, c));
      mesh->SetGeometryData(id(r, c), geometry);
    }
  }
  return mesh;
}

// The vessel wall: a dense cylinder of points with normals pointing inwards.
vtkSmartPointer<vtkPolyData> MakeVessel(double radius, double length)
{
  vtkNew<vtkPoints> points;
  vtkNew<vtkDoubleArray> normals;
  normals->SetNumberOfComponents(3);
  // A multiple of Columns: tube column c has wall points at exactly its angle, at index 8 * c. The
  // distance from tube to wall is then the plain difference of the radii.
  const int around = 128;
  // The wall runs one unit past both ends of the tube, and its step divides the ring spacing of
  // 0.5, so each ring has a row of wall points at its height, up to rounding.
  for (double z = -1.0; z <= length + 1.0; z += 0.05) {
    for (int c = 0; c < around; ++c) {
      const double angle = 2.0 * Pi * c / around;
      points->InsertNextPoint(radius * std::cos(angle), radius * std::sin(angle), z);
      normals->InsertNextTuple3(-std::cos(angle), -std::sin(angle), 0.0);
    }
  }
  auto surface = vtkSmartPointer<vtkPolyData>::New();
  surface->SetPoints(points);
  surface->GetPointData()->SetNormals(normals);
  return surface;
}

double Radius(const Mesh::PointType& p)
{
  return std::hypot(p[0], p[1]);
}

// One two-point cell per pair. The ids are not checked here, which lets tests pass ids outside the
// mesh.
vtkSmartPointer<vtkCellArray> Pairs(const std::vector<std::pair<vtkIdType, vtkIdType>>& pairs)
{
  auto cells = vtkSmartPointer<vtkCellArray>::New();
  for (const auto& [a, b] : pairs) {
    const vtkIdType ids[2] = { a, b };
    cells->InsertNextCell(2, ids);
  }
  return cells;
}

// A filter on a tube of radius 1 inside a vessel of radius 2, the whole stent
// behind the front, pushing outwards.
struct Deployment
{
  // 6 rings of 16 points give 96 points from z = 0 to z = 2.5, the length handed to MakeVessel.
  Mesh::Pointer Input = MakeTube(6, 1.0, 0.5);
  vtkSmartPointer<vtkPolyData> Vessel = MakeVessel(2.0, 2.5);
  Filter::Pointer Deployer = Filter::New();

  Deployment()
  {
    Deployer->SetInput(Input);
    Deployer->SetVesselSurface(Vessel);
    // Two positions are the least the filter accepts, as IncompleteSetupIsRefused shows with one.
    Deployer->GetDeploymentFront().CenterLinePositions = { 0.0, 1.0 };
    Deployer->GetDeploymentFront().Start = 100.0;
    Deployer->SetBeta(0.05);
    Deployer->SetIterations(10);
  }
};
} // namespace

// The stent opens outwards step by step, never shrinks, reaches the wall and
// stays there instead of passing it.
TEST(DeformableSimplexMeshFilterTest, TubeOpensToTheWallAndStops)
{
  Deployment d;
  const auto count = d.Input->GetNumberOfPoints();
  std::vector<double> previous(count, 1.0);
  Mesh::Pointer current = d.Input;
  for (int run = 0; run < 12; ++run) {
    // A new filter for each run, fed with the previous output, so the opening continues through
    // the mesh alone: 12 runs of 5 iterations.
    Filter::Pointer deployer = Filter::New();
    deployer->SetInput(current);
    deployer->SetVesselSurface(d.Vessel);
    deployer->GetDeploymentFront().CenterLinePositions = { 0.0, 1.0 };
    deployer->GetDeploymentFront().Start = 100.0;
    deployer->SetBeta(0.05);
    deployer->SetIterations(5);
    ASSERT_NO_THROW(deployer->Update());
    Mesh::Pointer output = deployer->GetOutput();
    // Detaches the mesh from its filter, which goes out of scope at the end of this pass, so that
    // it can serve as a plain input to the next one.
    output->DisconnectPipeline();
    ASSERT_EQ(output->GetNumberOfPoints(), count);
    for (Mesh::PointIdentifier i = 0; i < count; ++i) {
      const double r = Radius(output->GetPoint(i));
      ASSERT_TRUE(std::isfinite(r));
      // The small slack absorbs rounding. Comparing with the previous run rather than the start
      // catches a point that opens and then falls back.
      EXPECT_GE(r, previous[i] - 1e-9) << "point " << i << " run " << run;
      EXPECT_LE(r, 2.0 + 0.01) << "point " << i << " run " << run;
      previous[i] = r;
    }
    current = output;
  }
  for (Mesh::PointIdentifier i = 0; i < count; ++i) {
    EXPECT_NEAR(previous[i], 2.0, 0.05) << "point " << i;
  }
}

// The input mesh keeps its points and geometry; the output carries the moves.
TEST(DeformableSimplexMeshFilterTest, InputMeshIsUnchanged)
{
  Deployment d;
  std::vector<Mesh::PointType> points;
  std::vector<Mesh::PointType> positions;
  for (Mesh::PointIdentifier i = 0; i < d.Input->GetNumberOfPoints(); ++i) {
    points.push_back(d.Input->GetPoint(i));
    positions.push_back(d.Input->GetGeometryData()->GetElement(i)->pos);
  }
  const auto* pointData = d.Input->GetPointData();
  // Point data may be absent. Both the container's address and its size are compared later, to
  // notice a replaced container as well as a grown one.
  const size_t dataSize = pointData ? pointData->Size() : 0;
  d.Deployer->SetIterations(12); // passes a reference-metric update
  ASSERT_NO_THROW(d.Deployer->Update());
  for (Mesh::PointIdentifier i = 0; i < d.Input->GetNumberOfPoints(); ++i) {
    EXPECT_EQ(d.Input->GetPoint(i), points[i]);
    EXPECT_EQ(d.Input->GetGeometryData()->GetElement(i)->pos, positions[i]);
    // Shows that the run really moved the points; otherwise the unchanged input would prove
    // nothing.
    EXPECT_GT(Radius(d.Deployer->GetOutput()->GetPoint(i)), 1.1);
  }
  EXPECT_EQ(d.Input->GetPointData(), pointData);
  EXPECT_EQ(pointData ? pointData->Size() : 0, dataSize);
  EXPECT_GT(d.Deployer->GetOutput()->GetPointData()->Size(), 0u);

  // A second run starts from the same input and gives the same output.
  const auto first = d.Deployer->GetOutput()->GetPoint(7);
  // Without this the pipeline would regard the output as up to date and skip the run, and the
  // comparison would hold trivially.
  d.Deployer->Modified();
  ASSERT_NO_THROW(d.Deployer->Update());
  EXPECT_EQ(d.Deployer->GetOutput()->GetPoint(7), first);
}

// A point ahead of the front holds its partners, partner 0 included.
TEST(DeformableSimplexMeshFilterTest, PartnerZeroIsHeldLikeAnyOther)
{
  Deployment d;
  ASSERT_EQ(d.Deployer->BuildPartnerTable(Pairs({ { 1, 0 } }), nullptr), 0);
  // Each point has three slots, and -1 marks a free one. Id 0 is therefore a real partner and must
  // not be read as empty.
  EXPECT_EQ(d.Deployer->GetPartnerTable()[3 * 1 + 0], 0);
  std::vector<int> segments(d.Input->GetNumberOfPoints(), -1);
  // Point 0 keeps segment -1 and lies behind the front, so it would move on its own; only its
  // partnership with point 1 holds it.
  segments[1] = 1; // front coordinate 1
  d.Deployer->SetSegmentTable(segments);
  d.Deployer->GetDeploymentFront().Start = 0.5; // F = 0.5, others at -1
  ASSERT_NO_THROW(d.Deployer->Update());
  Mesh* out = d.Deployer->GetOutput();
  EXPECT_EQ(out->GetPoint(0), d.Input->GetPoint(0));
  EXPECT_EQ(out->GetPoint(1), d.Input->GetPoint(1));
  // Point 2 is a mesh neighbour of point 1, and point 16 of point 0, yet both move: holding
  // follows the partner table, not the mesh.
  EXPECT_GT(Radius(out->GetPoint(2)), 1.1);
  EXPECT_GT(Radius(out->GetPoint(Columns)), 1.1);
}

// A partner on the point itself has no direction: the springs add nothing and
// nothing turns into NaN.
TEST(DeformableSimplexMeshFilterTest, ZeroSpringLengthGivesNoNaN)
{
  Deployment d;
  ASSERT_EQ(d.Deployer->BuildPartnerTable(Pairs({ { 3, 3 } }), Pairs({ { 0, 0 } })), 0);
  // Set after the table is built, because building it sets rest lengths too. A rest length other
  // than 0 makes a spring of length 0 differ from its rest state, which is the case under test.
  d.Deployer->SetStrutRestLength(0.5);
  d.Deployer->SetLinkRestLength(0.5);
  ASSERT_NO_THROW(d.Deployer->Update());
  // The same setup without partners is the reference for springs that add nothing.
  Deployment plain;
  ASSERT_NO_THROW(plain.Deployer->Update());
  for (Mesh::PointIdentifier i = 0; i < d.Input->GetNumberOfPoints(); ++i) {
    const auto p = d.Deployer->GetOutput()->GetPoint(i);
    const auto q = plain.Deployer->GetOutput()->GetPoint(i);
    for (int a = 0; a < 3; ++a) {
      ASSERT_TRUE(std::isfinite(p[a]));
      EXPECT_NEAR(p[a], q[a], 1e-12) << "point " << i;
    }
  }
  for (double dist : d.Deployer->GetDeploymentHistory().Distances[0]) {
    EXPECT_TRUE(std::isfinite(dist));
  }
}

// Struts enter two partners per point, links one; the rest lengths are the
// built lengths.
TEST(DeformableSimplexMeshFilterTest, PartnerTableAndRestLengths)
{
  Deployment d;
  ASSERT_EQ(d.Deployer->BuildPartnerTable(Pairs({ { 0, 1 }, { 1, 2 }, { 1, 3 }, { 1, 0 } }),
                                          Pairs({ { 0, Columns }, { 5, Columns } })),
            0);
  const auto& t = d.Deployer->GetPartnerTable();
  ASSERT_EQ(t.size(), static_cast<size_t>(3 * d.Input->GetNumberOfPoints()));
  // Slots 0 and 1 hold struts, slot 2 the link. Point 1 takes 0 and 2 and has no room for 3,
  // though 3 still lists 1. The repeated pair 1-0 does not fill a second slot of point 0. Point 16
  // keeps its first link, 0, while point 5 still lists 16.
  const int expected[][3] = { { 1, -1, Columns }, { 0, 2, -1 },   { 1, -1, -1 },
                              { 1, -1, -1 },      { -1, -1, -1 }, { -1, -1, Columns } };
  for (int p = 0; p < 6; ++p) {
    for (int s = 0; s < 3; ++s) {
      EXPECT_EQ(t[3 * p + s], expected[p][s]) << "point " << p << " slot " << s;
    }
  }
  EXPECT_EQ(t[3 * Columns + 2], 0);
  const double chord = 2.0 * std::sin(Pi / Columns);
  const double skip = 2.0 * std::sin(2.0 * Pi / Columns);
  // The mean covers all four pairs, including the repeated one and the one that found no slot at
  // point 1: three chords of about 0.390 and one of 0.765 across two columns give about 0.484.
  EXPECT_NEAR(d.Deployer->GetStrutRestLength(), (3 * chord + skip) / 4.0, 1e-12);
  // Point 5 is on ring 0 and point 16 is column 0 of ring 1: five columns apart and 0.5 in height,
  // about 1.736.
  const double diagonal = std::hypot(0.5, 2.0 * std::sin(5.0 * Pi / Columns));
  EXPECT_NEAR(d.Deployer->GetLinkRestLength(), (0.5 + diagonal) / 2.0, 1e-12);

  // Cells naming points the mesh does not have are refused and keep the table.
  const vtkIdType outside = d.Input->GetNumberOfPoints();
  EXPECT_EQ(d.Deployer->BuildPartnerTable(Pairs({ { 0, outside } }), nullptr), 1);
  EXPECT_EQ(d.Deployer->BuildPartnerTable(nullptr, Pairs({ { -1, 2 } })), 1);
  EXPECT_EQ(d.Deployer->GetPartnerTable()[0], 1);
}

// Covers the two sides of the front test: where the front is at a step, and which coordinate a
// centre-line segment has.
TEST(DeformableSimplexMeshFilterTest, FrontSchedule)
{
  Deployment d;
  auto& front = d.Deployer->GetDeploymentFront();
  front.Start = 0.0;
  front.Speed = 1.0;
  front.PauseStart = 10;
  front.PauseLength = 5;
  front.PausePosition = 7;
  // Steps 10 to 14 are the pause and give PausePosition. Afterwards the pause is taken off the
  // step count: step 15 gives 15 - 5 = 10. The unknown modes 3 and -1 give -10000, far behind the
  // points.
  const struct
  {
    int Mode;
    int Step;
    double Expected;
  } cases[] = { { 0, 3, 3.0 },   { 1, 9, 9.0 },   { 1, 10, 7.0 },     { 2, 14, 7.0 },
                { 1, 15, 10.0 }, { 2, 20, 15.0 }, { 3, 5, -10000.0 }, { -1, 0, -10000.0 } };
  for (const auto& c : cases) {
    front.Mode = c.Mode;
    d.Deployer->SetDeploymentStep(c.Step);
    EXPECT_EQ(d.Deployer->ComputeFrontPosition(), c.Expected)
      << "mode " << c.Mode << " step " << c.Step;
  }

  front.CenterLinePositions = { 2.0, 3.0, 5.0 };
  // Inside the list the coordinate is the stored position. Outside it the spacing at that end is
  // continued: segment -1 gives 2 - 1 = 1, and segment 5 gives 5 + 3 * 2 = 11.
  const struct
  {
    int Segment;
    double Expected;
  } coordinates[] = { { -1, 1.0 }, { -3, -1.0 }, { 0, 2.0 }, { 2, 5.0 }, { 3, 7.0 }, { 5, 11.0 } };
  for (const auto& c : coordinates) {
    EXPECT_EQ(d.Deployer->ComputeFrontCoordinate(c.Segment), c.Expected) << "segment " << c.Segment;
  }
}

// Only points behind the front move; a front standing still holds them all
// while the history still grows.
TEST(DeformableSimplexMeshFilterTest, FrontHoldsPointsAheadOfIt)
{
  Deployment d;
  const auto count = d.Input->GetNumberOfPoints();
  std::vector<int> segments(count);
  for (Mesh::PointIdentifier i = 0; i < count; ++i) {
    segments[i] = static_cast<int>(i / Columns); // ring index
  }
  d.Deployer->SetSegmentTable(segments);
  d.Deployer->GetDeploymentFront().CenterLinePositions = { 0.0, 1.0, 2.0, 3.0, 4.0, 5.0 };
  d.Deployer->GetDeploymentFront().Start = 0.0;
  d.Deployer->SetDeploymentStep(3); // rings 0 to 2 behind the front
  d.Deployer->SetIterations(1);
  ASSERT_NO_THROW(d.Deployer->Update());
  for (Mesh::PointIdentifier i = 0; i < count; ++i) {
    const bool behind = i / Columns < 3;
    // Comparing the two truth values checks both directions: points behind the front moved, and
    // the others stayed.
    EXPECT_EQ(Radius(d.Deployer->GetOutput()->GetPoint(i)) > 1.0 + 1e-9, behind) << "point " << i;
  }
  EXPECT_EQ(d.Deployer->GetMovedCount(), 3 * Columns);
  const auto& history = d.Deployer->GetDeploymentHistory();
  // The history is indexed by deployment step, so a first run at step 3 leaves empty entries for
  // steps 0 to 2.
  ASSERT_EQ(history.Distances.size(), 4u);
  ASSERT_EQ(history.Flags.size(), 4u);
  for (int s = 0; s < 3; ++s) {
    EXPECT_TRUE(history.Distances[s].empty());
  }
  EXPECT_EQ(history.Distances[3].size(), static_cast<size_t>(count));
  EXPECT_EQ(history.Flags[3].size(), static_cast<size_t>(count));

  // An unknown mode puts the front at -10000, which holds every point.
  d.Deployer->GetDeploymentFront().Mode = 7;
  d.Deployer->Modified();
  ASSERT_NO_THROW(d.Deployer->Update());
  EXPECT_EQ(d.Deployer->GetMovedCount(), 0);
  // The second run has the same step, so its 96 distances are appended to the first 96 instead of
  // replacing them.
  EXPECT_EQ(d.Deployer->GetDeploymentHistory().Distances[3].size(), static_cast<size_t>(2 * count));
}

// Settings that leave the displacement without its tables are refused before
// the run.
TEST(DeformableSimplexMeshFilterTest, IncompleteSetupIsRefused)
{
  const struct
  {
    const char* Name;
    std::function<void(Deployment&)> Break;
  } cases[] = {
    { "no vessel", [](Deployment& d) { d.Deployer->SetVesselSurface(nullptr); } },
    { "vessel without normals",
      [](Deployment& d) {
        d.Vessel->GetPointData()->SetNormals(nullptr);
        d.Deployer->SetVesselSurface(d.Vessel);
      } },
    { "empty vessel",
      [](Deployment& d) { d.Deployer->SetVesselSurface(vtkSmartPointer<vtkPolyData>::New()); } },
    { "one centre-line position",
      [](Deployment& d) { d.Deployer->GetDeploymentFront().CenterLinePositions = { 0.0 }; } },
    { "short segment table",
      [](Deployment& d) {
        d.Deployer->SetSegmentTable({ -1, -1 });
      } },
    { "partner table of another mesh",
      [](Deployment& d) {
        ASSERT_EQ(d.Deployer->BuildPartnerTable(Pairs({ { 0, 1 } }), nullptr), 0);
        // The table was built for 96 points, and the new mesh has 48.
        d.Deployer->SetInput(MakeTube(3, 1.0, 0.5));
      } },
  };
  for (const auto& c : cases) {
    // A fresh setup per case keeps one broken setting from causing the next case's exception.
    Deployment d;
    c.Break(d);
    EXPECT_THROW(d.Deployer->Update(), itk::ExceptionObject) << c.Name;
  }
}

// The nearest wall points are looked up on every fifth deployment step and
// reused in between: a stent shifted along the vessel keeps its old wall
// points until the next lookup.
TEST(DeformableSimplexMeshFilterTest, NearestWallPointsRefreshEveryFifthStep)
{
  Deployment d;
  d.Deployer->SetIterations(1);
  d.Deployer->SetBeta(0.0);
  d.Deployer->SetAlpha(0.0);
  ASSERT_NO_THROW(d.Deployer->Update());

  // The same size as the first tube, so the wall points remembered per point still match by index.
  Mesh::Pointer shifted = MakeTube(6, 1.0, 0.5);
  for (Mesh::PointIdentifier i = 0; i < shifted->GetNumberOfPoints(); ++i) {
    auto p = shifted->GetPoint(i);
    p[2] += 0.5;
    shifted->SetPoint(i, p);
    shifted->GetGeometryData()->GetElement(i)->pos = p;
  }
  d.Deployer->SetInput(shifted);
  // The order matters, since all runs share one filter. Steps 1 and 4 still use the wall points
  // found at step 0, now 0.5 away along z and 1 radially, about 1.118. Step 5 looks them up again,
  // and step 6 reuses that result.
  const struct
  {
    int Step;
    double Distance;
  } steps[] = { { 1, std::hypot(1.0, 0.5) }, { 4, std::hypot(1.0, 0.5) }, { 5, 1.0 }, { 6, 1.0 } };
  for (const auto& s : steps) {
    d.Deployer->SetDeploymentStep(s.Step);
    ASSERT_NO_THROW(d.Deployer->Update());
    const auto& distances = d.Deployer->GetDeploymentHistory().Distances;
    ASSERT_EQ(distances.size(), static_cast<size_t>(s.Step + 1));
    ASSERT_EQ(distances[s.Step].size(), static_cast<size_t>(shifted->GetNumberOfPoints()));
    for (double distance : distances[s.Step]) {
      EXPECT_NEAR(distance, s.Distance, 1e-6) << "step " << s.Step; // the wall is stored in floats
    }
  }
  // The entry for step 0 survives the later runs.
  EXPECT_NEAR(d.Deployer->GetDeploymentHistory().Distances[0][0], 1.0, 1e-6);
}

// Only points inside the wall by more than the tolerance move.
TEST(DeformableSimplexMeshFilterTest, WallTestWithTolerance)
{
  // At radius 1.5 the gap to the wall is 0.5: a tolerance of 0.4 lets the points move, 0.6 holds
  // them. Radii beyond 2 are already outside the wall.
  const struct
  {
    double Radius;
    double Tolerance;
    bool Moves;
  } cases[] = { { 1.0, 0.0, true },
                { 1.5, 0.4, true },
                { 1.5, 0.6, false },
                { 2.5, 0.0, false },
                { 3.0, 0.0, false } };
  for (const auto& c : cases) {
    Deployment d;
    d.Input = MakeTube(6, c.Radius, 0.5);
    // The constructor handed the filter the old tube, so replacing Input alone would not reach it.
    d.Deployer->SetInput(d.Input);
    d.Deployer->SetPenetrationTolerance(c.Tolerance);
    d.Deployer->SetIterations(1);
    ASSERT_NO_THROW(d.Deployer->Update());
    // All points share one radius, so either all 96 move or none does.
    const int expected = c.Moves ? static_cast<int>(d.Input->GetNumberOfPoints()) : 0;
    EXPECT_EQ(d.Deployer->GetMovedCount(), expected)
      << "radius " << c.Radius << " tolerance " << c.Tolerance;
    for (int flag : d.Deployer->GetDeploymentHistory().Flags[0]) {
      EXPECT_EQ(flag, c.Moves ? 1 : 0);
    }
  }
}
