/*
 * Checks the sampling of the four element shapes against hand-computed points, weights and sums.
 * Helpers build an element from a list of node positions, and the functions passed to the
 * integration either record the points in a shared global list or give a known field. The
 * expectations rest on a few identities: a constant field of 1 makes the value sum equal the
 * weight sum, and an affine shape makes the mean of a linear field its centre value. The later
 * tests require the paired and the batched sampling to repeat the plain integration bit for bit.
 * The shared list and counter must be reset before each measured call.
 */
#include "Element.h"
#include "Hexa.h"
#include "Tetra.h"
#include "Tetra10.h"
#include "Wedge.h"

#include <gtest/gtest.h>

#include <vtkCellType.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {
// Records every sample point the element passes to the function.
std::vector<std::array<double, 3>> g_Points;

// Returning 1 makes the weighted value sum equal the plain weight sum, so one call checks points
// and both sums.
double Record(const double p[3])
{
  g_Points.push_back({ p[0], p[1], p[2] });
  return 1.0;
}

double Linear(const double p[3])
{
  return 1.0 + 2.0 * p[0] - 3.0 * p[1] + 0.5 * p[2];
}

// Takes over `e` and gives it a new node for each position, with the list index as node id. The
// order of `nodes` therefore fixes the shape's orientation and the sign of its weights.
std::unique_ptr<Element> Make(Element* e, const std::vector<std::array<double, 3>>& nodes)
{
  for (size_t k = 0; k < nodes.size(); ++k) {
    auto* n = new ElementNode;
    n->id = int64_t(k);
    n->x = nodes[k][0];
    n->y = nodes[k][1];
    n->z = nodes[k][2];
    EXPECT_EQ(e->SetNode(int(k), n), 0);
  }
  return std::unique_ptr<Element>(e);
}

// The four corners at z = 0 go round the square, and nodes 4 to 7 repeat them at z = 1.
const std::vector<std::array<double, 3>> kUnitCube = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 },
                                                       { 0, 1, 0 }, { 0, 0, 1 }, { 1, 0, 1 },
                                                       { 1, 1, 1 }, { 0, 1, 1 } };
const std::vector<std::array<double, 3>> kUnitTetra = { { 0, 0, 0 },
                                                        { 1, 0, 0 },
                                                        { 0, 1, 0 },
                                                        { 0, 0, 1 } };
// Nodes 0 to 2 are the triangle at z = 0, and 3 to 5 the same triangle at z = 1.
const std::vector<std::array<double, 3>> kPrism = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 },
                                                    { 0, 0, 1 }, { 1, 0, 1 }, { 0, 1, 1 } };

// Tetra10 with its mid-edge nodes at the midpoints of edges 0-1, 1-2, 2-0, 0-3, 1-3, 2-3.
std::vector<std::array<double, 3>> StraightTetra10(const std::vector<std::array<double, 3>>& c)
{
  // The corners stay first as nodes 0 to 3 and the midpoints follow as 4 to 9. On the unit tetra
  // node 4 is (0.5, 0, 0) and node 5 is (0.5, 0.5, 0).
  std::vector<std::array<double, 3>> n = c;
  const int edges[6][2] = { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 0, 3 }, { 1, 3 }, { 2, 3 } };
  for (const auto& e : edges) {
    n.push_back({ (c[e[0]][0] + c[e[1]][0]) / 2,
                  (c[e[0]][1] + c[e[1]][1]) / 2,
                  (c[e[0]][2] + c[e[1]][2]) / 2 });
  }
  return n;
}

struct IntegrationCase
{
  const char* name;
  int kind; // 0 Hexa, 1 Tetra, 2 Tetra10, 3 Wedge
  std::vector<std::array<double, 3>> nodes;
  int steps;
  // The code Integrate must return: 0 for success, 1 when there are too few steps for the shape.
  int result;
  size_t points;
  double sumWeights;
  std::vector<std::array<double, 3>> firstPoints; // expected first points, in loop order
};

// The caller owns the result; any kind other than 0, 1 or 2 gives a Wedge.
Element* NewKind(int kind)
{
  switch (kind) {
    case 0:
      return new Hexa;
    case 1:
      return new Tetra;
    case 2:
      return new Tetra10;
    default:
      return new Wedge;
  }
}
} // namespace

TEST(Element, IntegrationPointsAndWeightsMatchHandComputedTable)
{
  // A box of 2 x 3 x 4, so each weight is its volume, 24, and the eight points of N=2 sum to 192.
  // The first point lies at a quarter of each edge: (0.5, 0.75, 1.0).
  const std::vector<std::array<double, 3>> scaledCube = { { 0, 0, 0 }, { 2, 0, 0 }, { 2, 3, 0 },
                                                          { 0, 3, 0 }, { 0, 0, 4 }, { 2, 0, 4 },
                                                          { 2, 3, 4 }, { 0, 3, 4 } };
  // Points sit at (i + 0.5) / N along each direction, so N=4 gives 0.125, 0.375, 0.625 and 0.875.
  // The cube keeps all N x N x N. The tetra shapes keep those whose three coordinates sum to less
  // than 1, which leaves 10 for N=4 and 4 for N=3. The wedge applies that limit to two coordinates
  // and takes all N layers: 6 x 4 = 24. With N=1 the tetra's sum is 1.5 and the wedge's is 1, so
  // neither has a point.
  const IntegrationCase cases[] = {
    { "cube N=2",
      0,
      kUnitCube,
      2,
      0,
      8,
      8.0,
      { { 0.25, 0.25, 0.25 },
        { 0.75, 0.25, 0.25 },
        { 0.25, 0.75, 0.25 },
        { 0.75, 0.75, 0.25 },
        { 0.25, 0.25, 0.75 } } },
    { "cube N=1", 0, kUnitCube, 1, 0, 1, 1.0, { { 0.5, 0.5, 0.5 } } },
    { "scaled cube N=2", 0, scaledCube, 2, 0, 8, 8 * 24.0, { { 0.5, 0.75, 1.0 } } },
    { "cube N=0", 0, kUnitCube, 0, 1, 0, 0.0, {} },
    { "tetra N=2", 1, kUnitTetra, 2, 0, 1, 1.0, { { 0.25, 0.25, 0.25 } } },
    { "tetra N=4",
      1,
      kUnitTetra,
      4,
      0,
      10,
      10.0,
      { { 0.125, 0.125, 0.125 },
        { 0.375, 0.125, 0.125 },
        { 0.625, 0.125, 0.125 },
        { 0.125, 0.375, 0.125 } } },
    { "tetra N=3", 1, kUnitTetra, 3, 0, 4, 4.0, {} },
    { "tetra N=1", 1, kUnitTetra, 1, 1, 0, 0.0, {} },
    { "tetra10 N=2", 2, StraightTetra10(kUnitTetra), 2, 0, 1, 1.0, { { 0.25, 0.25, 0.25 } } },
    { "tetra10 N=4", 2, StraightTetra10(kUnitTetra), 4, 0, 10, 10.0, { { 0.125, 0.125, 0.125 } } },
    { "tetra10 N=1", 2, StraightTetra10(kUnitTetra), 1, 1, 0, 0.0, {} },
    // Wedge: t outer, s middle, r inner; s moves along node 1 (x), r along node 2 (y).
    { "prism N=4",
      3,
      kPrism,
      4,
      0,
      24,
      24.0,
      { { 0.125, 0.125, 0.125 },
        { 0.125, 0.375, 0.125 },
        { 0.125, 0.625, 0.125 },
        { 0.375, 0.125, 0.125 } } },
    { "prism N=2", 3, kPrism, 2, 0, 2, 2.0, { { 0.25, 0.25, 0.25 }, { 0.25, 0.25, 0.75 } } },
    { "prism N=1", 3, kPrism, 1, 1, 0, 0.0, {} },
  };
  for (const IntegrationCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = Make(NewKind(c.kind), c.nodes);
    g_Points.clear();
    // Starting at -1 shows that a refused call also sets both sums, since those rows expect 0.
    double sv = -1, sw = -1;
    EXPECT_EQ(e->Integrate(Record, c.steps, sv, sw), c.result);
    // Stops the test on a wrong count, because the loop below indexes the recorded points.
    ASSERT_EQ(g_Points.size(), c.points);
    EXPECT_EQ(e->GetNumberOfSamplePoints(c.steps), int64_t(c.points));
    EXPECT_NEAR(sw, c.sumWeights, 1e-9);
    EXPECT_NEAR(sv, c.sumWeights, 1e-9); // the function is 1 everywhere
    for (size_t i = 0; i < c.firstPoints.size(); ++i) {
      for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(g_Points[i][a], c.firstPoints[i][a], 1e-12) << "point " << i;
      }
    }
  }
}

TEST(Element, WeightedMeanOfLinearFieldIsItsCentroidValueOnParallelepipedHexa)
{
  // A sheared box: the map is affine, so the mean of a linear field is its centre value.
  const double ex[3] = { 2, 0.5, 0 }, ey[3] = { 0.3, 1.5, 0.2 }, ez[3] = { 0.1, -0.4, 3 };
  std::vector<std::array<double, 3>> nodes;
  const int corner[8][3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 },
                             { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } };
  for (const auto& c : corner) {
    nodes.push_back({ 5 + c[0] * ex[0] + c[1] * ey[0] + c[2] * ez[0],
                      -2 + c[0] * ex[1] + c[1] * ey[1] + c[2] * ez[1],
                      1 + c[0] * ex[2] + c[1] * ey[2] + c[2] * ez[2] });
  }
  auto e = Make(new Hexa, nodes);
  // Half of each edge vector from the origin corner: (6.2, -1.2, 2.6), where the linear field is 1
  // + 12.4 + 3.6 + 1.3 = 18.3.
  const double centre[3] = { 5 + (ex[0] + ey[0] + ez[0]) / 2,
                             -2 + (ex[1] + ey[1] + ez[1]) / 2,
                             1 + (ex[2] + ey[2] + ez[2]) / 2 };
  // The sample points lie symmetrically about the centre for every step count, so even a single
  // point gives the exact mean.
  for (int steps : { 1, 2, 3, 5 }) {
    double sv, sw;
    ASSERT_EQ(e->Integrate(Linear, steps, sv, sw), 0);
    // Dividing by the weight sum removes both the number of points and the volume.
    EXPECT_NEAR(sv / sw, Linear(centre), 1e-9) << steps;
  }
}

// With its middle nodes at the edge midpoints the ten-node shape describes the same straight-sided
// tetra, so points, weights and means must agree with the four-node one.
TEST(Element, StraightTetra10MatchesTetraOfItsCorners)
{
  const std::vector<std::array<double, 3>> corners = {
    { 1, 2, 3 }, { 4, 2.5, 3.2 }, { 1.5, 5, 2.8 }, { 2, 2.2, 7 }
  };
  auto t4 = Make(new Tetra, corners);
  auto t10 = Make(new Tetra10, StraightTetra10(corners));
  // Starts at 2, the fewest steps that give a tetra a point.
  for (int steps : { 2, 3, 4, 6 }) {
    SCOPED_TRACE(steps);
    g_Points.clear();
    double sv4, sw4, sv10, sw10;
    ASSERT_EQ(t4->Integrate(Record, steps, sv4, sw4), 0);
    // Copied before the list is cleared for the second element.
    auto p4 = g_Points;
    g_Points.clear();
    ASSERT_EQ(t10->Integrate(Record, steps, sv10, sw10), 0);
    ASSERT_EQ(p4.size(), g_Points.size());
    for (size_t i = 0; i < p4.size(); ++i) {
      for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(p4[i][a], g_Points[i][a], 1e-12);
      }
    }
    EXPECT_NEAR(sw4, sw10, 1e-9);
    ASSERT_EQ(t4->Integrate(Linear, steps, sv4, sw4), 0);
    ASSERT_EQ(t10->Integrate(Linear, steps, sv10, sw10), 0);
    EXPECT_NEAR(sv4 / sw4, sv10 / sw10, 1e-9);
  }
}

TEST(Element, InvertedNodeOrderNegatesWeightsButKeepsTheMean)
{
  std::vector<std::array<double, 3>> swapped = kUnitTetra;
  // Exchanging two nodes reverses the orientation, which turns the ten weights of 1 into -1.
  std::swap(swapped[1], swapped[2]);
  auto a = Make(new Tetra, kUnitTetra);
  auto b = Make(new Tetra, swapped);
  double sva, swa, svb, swb;
  ASSERT_EQ(a->Integrate(Linear, 4, sva, swa), 0);
  ASSERT_EQ(b->Integrate(Linear, 4, svb, swb), 0);
  EXPECT_NEAR(swa, 10.0, 1e-12);
  EXPECT_NEAR(swb, -10.0, 1e-12);
  // The sign is in both the value sum and the weight sum, so it cancels in the mean.
  EXPECT_NEAR(sva / swa, svb / swb, 1e-12);

  // A mirrored prism: every weight is -1.
  std::vector<std::array<double, 3>> mirrored = kPrism;
  for (auto& p : mirrored) {
    p[2] = -p[2];
  }
  auto w = Make(new Wedge, mirrored);
  double sv, sw;
  ASSERT_EQ(w->Integrate(Record, 4, sv, sw), 0);
  EXPECT_NEAR(sw, -24.0, 1e-12);
}

TEST(Element, SetNodeRejectsIndicesOutsideTheNodeList)
{
  Tetra t;
  auto* n = new ElementNode;
  // A refused node stays with the caller, so the same one can be offered again at index 3 below.
  EXPECT_EQ(t.SetNode(4, n), 1);
  EXPECT_EQ(t.SetNode(-1, n), 1);
  EXPECT_EQ(t.GetNode(4), nullptr);
  EXPECT_EQ(t.SetNode(3, n), 0); // the element now owns it
  EXPECT_EQ(t.GetNode(3), n);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(t.SetNode(k, new ElementNode), 0);
  }
  EXPECT_EQ(t.GetNumberOfNodes(), 4);
}

TEST(Element, KindsFollowTheVtkCellTypeAndUnsupportedTypesAreRefused)
{
  struct Case
  {
    int type;
    int nodes;
    int code;
    int minSteps;
  };
  // A row with 0 nodes is a type that must be refused. The quadratic hexahedron and wedge use only
  // 8 and 6 nodes, the same as their linear forms, while the quadratic tetra uses all 10.
  const Case cases[] = {
    { VTK_TETRA, 4, 5, 2 },
    { VTK_QUADRATIC_TETRA, 10, 5, 2 },
    { VTK_HEXAHEDRON, 8, 8, 1 },
    { VTK_QUADRATIC_HEXAHEDRON, 8, 8, 1 },
    { VTK_WEDGE, 6, 7, 2 },
    { VTK_QUADRATIC_WEDGE, 6, 7, 2 },
    { VTK_VOXEL, 0, 0, 0 },
    { VTK_PYRAMID, 0, 0, 0 },
    { VTK_TRIANGLE, 0, 0, 0 },
    { VTK_POLYHEDRON, 0, 0, 0 },
    { VTK_TRIQUADRATIC_HEXAHEDRON, 0, 0, 0 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Starts at -1 so that the 0 expected for a refused type must have been written by the call.
    int used = -1;
    std::unique_ptr<Element> e(Element::NewForCellType(c.type, &used));
    EXPECT_EQ(used, c.nodes);
    EXPECT_EQ(Element::MinimumStepsForCellType(c.type), c.minSteps);
    if (c.nodes == 0) {
      EXPECT_EQ(e, nullptr);
      continue;
    }
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetNumberOfNodes(), c.nodes);
    EXPECT_EQ(e->GetElementKindCode(), c.code);
    // One step below the minimum gives no points and the minimum gives some, which pins the limit
    // from both sides.
    EXPECT_EQ(e->GetNumberOfSamplePoints(c.minSteps - 1), 0);
    EXPECT_GT(e->GetNumberOfSamplePoints(c.minSteps), 0);
    for (int k = 0; k < c.nodes; ++k) {
      e->SetNode(k, new ElementNode);
    }
  }
}

namespace {
// Counts visits to the paired function; it is set to 0 before each measured call.
int g_PairCalls = 0;

// Two fields at once, each also on its own below.
double Wavy(const double p[3])
{
  return std::sin(3 * p[0]) * std::cos(2 * p[1]) + p[2] * p[2];
}

void LinearAndWavy(const double p[3], double& first, double& second)
{
  ++g_PairCalls;
  first = Linear(p);
  second = Wavy(p);
}
} // namespace

TEST(Element, IntegratePairGivesEachFunctionsOwnSumsFromOneVisitPerPoint)
{
  // Distorted shapes, so that the weights differ from point to point.
  std::vector<std::array<double, 3>> hexa = kUnitCube;
  // Moving single corners makes the hexahedron's map no longer affine. The wedge and the ten-node
  // tetra get one moved node each for the same reason; the four-node tetra keeps constant weights.
  hexa[6] = { 1.4, 1.2, 1.7 };
  hexa[3] = { -0.2, 0.9, 0.1 };
  std::vector<std::array<double, 3>> wedge = kPrism;
  wedge[4] = { 1.3, 0.2, 1.1 };
  std::vector<std::array<double, 3>> tetra10 = StraightTetra10(kUnitTetra);
  tetra10[5] = { 0.6, 0.55, 0.1 };
  struct Case
  {
    const char* name;
    std::unique_ptr<Element> element;
  };
  Case cases[] = {
    { "tetra", Make(new Tetra, { { 1, 2, 3 }, { 4, 2.5, 3.2 }, { 1.5, 5, 2.8 }, { 2, 2.2, 7 } }) },
    { "tetra10", Make(new Tetra10, tetra10) },
    { "hexa", Make(new Hexa, hexa) },
    { "wedge", Make(new Wedge, wedge) },
  };
  for (Case& c : cases) {
    // The step count 0 is refused by every shape and 1 by all but the hexahedron, so refusals are
    // compared as well.
    for (int steps : { 0, 1, 2, 3, 5, 10 }) {
      SCOPED_TRACE(std::string(c.name) + " steps " + std::to_string(steps));
      double sv1 = -1, sw1 = -1, sv2 = -1, sw2 = -1;
      const int r1 = c.element->Integrate(Linear, steps, sv1, sw1);
      const int r2 = c.element->Integrate(Wavy, steps, sv2, sw2);
      double first = -1, second = -1, weights = -1;
      g_PairCalls = 0;
      const int r = c.element->IntegratePair(LinearAndWavy, steps, first, second, weights);
      EXPECT_EQ(r, r1);
      EXPECT_EQ(r, r2);
      // Bit for bit: the mapping's results must not move.
      EXPECT_EQ(first, sv1);
      EXPECT_EQ(second, sv2);
      EXPECT_EQ(weights, sw1);
      // One call per point, not one per field; a refused call must not reach the function.
      EXPECT_EQ(g_PairCalls, r == 0 ? c.element->GetNumberOfSamplePoints(steps) : 0);
    }
  }
  double first = -1, second = -1, weights = -1;
  // A null function is refused with code 1 and the three sums are cleared.
  EXPECT_EQ(cases[0].element->IntegratePair(nullptr, 4, first, second, weights), 1);
  EXPECT_EQ(first, 0.0);
  EXPECT_EQ(second, 0.0);
  EXPECT_EQ(weights, 0.0);
}

namespace {
// Sums Wavy x weight over the points it is handed, and records the points and
// the size of each run.
struct RecordingSink : ElementSampleSink
{
  std::vector<std::array<double, 3>> points;
  std::vector<std::size_t> runs;
  double sum = 0.0;
  // `p` holds n points as x, y, z triples and `w` their n weights. Adding in the order received
  // matters, because the sum is compared exactly.
  void Take(const double* p, const double* w, std::size_t n) override
  {
    runs.push_back(n);
    for (std::size_t q = 0; q < n; ++q) {
      points.push_back({ p[3 * q], p[3 * q + 1], p[3 * q + 2] });
      sum += Wavy(p + 3 * q) * w[q];
    }
  }
};

// Lets one integration give both the point list and the sum that the sink is compared with.
double RecordWavy(const double p[3])
{
  Record(p);
  return Wavy(p);
}
} // namespace

TEST(Element, SampleHandsOverIntegratesPointsAndWeightsInOrderAndInRuns)
{
  std::vector<std::array<double, 3>> hexa = kUnitCube;
  hexa[6] = { 1.4, 1.2, 1.7 };
  std::vector<std::array<double, 3>> wedge = kPrism;
  wedge[4] = { 1.3, 0.2, 1.1 };
  std::vector<std::array<double, 3>> tetra10 = StraightTetra10(kUnitTetra);
  tetra10[5] = { 0.6, 0.55, 0.1 };
  struct Case
  {
    const char* name;
    std::unique_ptr<Element> element;
  };
  Case cases[] = {
    { "tetra", Make(new Tetra, { { 1, 2, 3 }, { 4, 2.5, 3.2 }, { 1.5, 5, 2.8 }, { 2, 2.2, 7 } }) },
    { "tetra10", Make(new Tetra10, tetra10) },
    { "hexa", Make(new Hexa, hexa) },
    { "wedge", Make(new Wedge, wedge) },
  };
  for (Case& c : cases) {
    // Up to more than one run of points (hexa 7 and tetra 12 exceed 256).
    for (int steps : { 0, 1, 2, 3, 7, 12 }) {
      SCOPED_TRACE(std::string(c.name) + " steps " + std::to_string(steps));
      g_Points.clear();
      double sv = -1, sw = -1;
      const int r = c.element->Integrate(RecordWavy, steps, sv, sw);
      RecordingSink sink;
      double sumWeights = -1;
      EXPECT_EQ(c.element->Sample(steps, sink, sumWeights), r);
      // Bit for bit: the mapping takes its sums this way.
      EXPECT_EQ(sink.sum, sv);
      EXPECT_EQ(sumWeights, sw);
      EXPECT_EQ(sink.points, g_Points);
      EXPECT_EQ(int64_t(sink.points.size()),
                r == 0 ? c.element->GetNumberOfSamplePoints(steps) : 0);
      // Each run but the last must be full. The hexahedron with 7 steps has 343 points, handed
      // over as 256 and 87; the tetra with 12 has 286, as 256 and 30.
      for (std::size_t k = 0; k < sink.runs.size(); ++k) {
        EXPECT_GT(sink.runs[k], 0u);
        EXPECT_LE(sink.runs[k], 256u);
        if (k + 1 < sink.runs.size()) {
          EXPECT_EQ(sink.runs[k], 256u);
        }
      }
    }
  }
}
