// The graph built from line cells, and its self-check against hand-made
// faults, one rule at a time.
#include "ruvoPolylineGraphModel.h"

#include "ruvoTestLog.h"
#include "ruvoVMEDataTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Ids = std::vector<ruvoPolylineGraphModel::IdType>;
using Cells = std::vector<std::vector<vtkIdType>>;

// One input and what must come of it. Each inner list of `lines` or `polys` is one cell given as
// point ids; `built` says whether CopyFromPolydata accepts the data, `passes` is the SelfCheck
// result, and `messages` are texts the log must contain.
struct BuildCase
{
  const char* name;
  int points;
  Cells lines;
  Cells polys;
  bool built;
  bool passes;
  std::vector<std::string> messages;
};

const BuildCase kBuildCases[] = {
  { "NoPointsNoCells", 0, {}, {}, true, true, {} },
  { "OneLine", 3, { { 0, 1, 2 } }, {}, true, true, {} },
  { "TwoLinesMeetingAtAPoint", 4, { { 0, 1, 2 }, { 2, 3 } }, {}, true, true, {} },
  { "SegmentInTwoLines",
    3,
    { { 0, 1 }, { 0, 1, 2 } },
    {},
    true,
    false,
    { "repeated vertex 1 at 0 and 1 on vertex",
      "graph self-check error: vertex 0 failed self check" } },
  { "SegmentFromAPointToItself",
    5,
    { { 4, 4 } },
    {},
    true,
    false,
    { "repeated edge 0 at 0 and 1 on vertex",
      "graph self-check error: vertex 4 failed self check" } },
  { "SinglePointLine", 2, { { 1 } }, {}, true, true, {} },
  { "ClosedTriangle", 3, { { 0, 1, 2, 0 } }, {}, true, true, {} },
  { "TriangleCell", 3, {}, { { 0, 1, 2 } }, false, true, { "Input data is not polyline" } },
  { "LineAndTriangle",
    3,
    { { 0, 1 } },
    { { 0, 1, 2 } },
    false,
    true,
    { "Input data is not polyline" } },
  { "PointIdOutOfRange", 2, { { 0, 2 } }, {}, false, true, { "out of range" } },
  { "NegativePointId", 2, { { 0, -1 } }, {}, false, true, { "out of range" } },
  { "LineWithoutPoints", 2, { { 0, 1 }, {} }, {}, false, true, { "has no points" } },
};

class PolylineGraphModelBuild : public ::testing::TestWithParam<BuildCase>
{};

TEST_P(PolylineGraphModelBuild, BuildsAndChecksAsExpected)
{
  const BuildCase& c = GetParam();
  // The empty second argument is the vertex cells, so a row describes only lines and polygons.
  auto data = ruvoTestData::Poly(c.points, {}, c.lines, c.polys);
  // Made before the build, so that refusals logged by CopyFromPolydata and errors logged by
  // SelfCheck are both found in it.
  ruvoTestLog log;
  ruvoPolylineGraphModel model;
  // CopyFromPolydata returns 0 on success and 1 when it refuses the data.
  EXPECT_EQ(c.built ? 0 : 1, model.CopyFromPolydata(data));
  if (!c.built) {
    // Nothing is built from refused data.
    EXPECT_TRUE(model.GetVertices().empty());
    EXPECT_TRUE(model.GetEdges().empty());
    EXPECT_TRUE(model.GetBranches().empty());
  }
  EXPECT_EQ(c.passes, model.SelfCheck()) << log.Text();
  // Contains looks for a part of the log, so a row may give just the telling words, such as "out
  // of range".
  for (const std::string& message : c.messages) {
    EXPECT_TRUE(log.Contains(message)) << "missing \"" << message << "\" in:\n" << log.Text();
  }
  // An empty list is a claim of its own: valid input must build and check without logging a thing.
  if (c.messages.empty()) {
    EXPECT_EQ("", log.Text());
  }
}

INSTANTIATE_TEST_SUITE_P(Graphs,
                         PolylineGraphModelBuild,
                         ::testing::ValuesIn(kBuildCases),
                         [](const ::testing::TestParamInfo<BuildCase>& info) {
                           // GoogleTest makes this part of the test name, so each row's name must
                           // be unique and hold no spaces or punctuation.
                           return info.param.name;
                         });

TEST(PolylineGraphModel, BuildKeepsCellOrderJunctionsAndCoordinates)
{
  // Edges are numbered through the cells in order: 0 (0,1) and 1 (1,2) from the first line, 2
  // (3,2) and 3 (2,4) from the second. Point 2 is in the middle of the second line and at the end
  // of the first, which makes it the junction.
  auto data = ruvoTestData::Poly(5, {}, { { 0, 1, 2 }, { 3, 2, 4 } });
  ruvoPolylineGraphModel model;
  // These are assertions because the code below indexes into the three lists and would read past
  // their ends if a size were wrong.
  ASSERT_EQ(0, model.CopyFromPolydata(data));
  ASSERT_EQ(5u, model.GetVertices().size());
  ASSERT_EQ(4u, model.GetEdges().size());
  ASSERT_EQ(2u, model.GetBranches().size());

  const auto& b1 = model.GetBranches()[1];
  EXPECT_EQ("****", b1.Name);
  EXPECT_EQ((Ids{ 3, 2, 4 }), b1.VertexIds);
  EXPECT_EQ((Ids{ 2, 3 }), b1.EdgeIds);
  const auto& e2 = model.GetEdges()[2];
  // The ends keep the order of the cell, 3 before 2, although the edge is not directed.
  EXPECT_EQ(3, e2.VertexIds[0]);
  EXPECT_EQ(2, e2.VertexIds[1]);
  EXPECT_EQ(1, e2.BranchId);
  EXPECT_FALSE(e2.Directed);
  EXPECT_EQ(1.0, e2.Weight);

  // Vertex 2 joins both branches: edges in index order, other ends alongside.
  const auto& v2 = model.GetVertices()[2];
  EXPECT_EQ((Ids{ 1, 2, 3 }), v2.EdgeIds);
  EXPECT_EQ((Ids{ 1, 3, 4 }), v2.VertexIds);
  EXPECT_EQ(1, model.GetVertices()[0].GetDegree());
  // Poly places point i at y = 0.5 * i * i, so point 2 has y = 2 and point 4 has y = 8.
  EXPECT_EQ(2.0, v2.Coords[1]);
  EXPECT_EQ(8.0, model.GetVertices()[4].Coords[1]);
  EXPECT_TRUE(model.SelfCheck());

  model.Clear();
  EXPECT_TRUE(model.GetVertices().empty() && model.GetEdges().empty() &&
              model.GetBranches().empty());
}

// One way to break a valid graph: `spoil` edits the model in place through its non-const getters,
// and `messages` are the lines SelfCheck must then log.
struct FaultCase
{
  const char* name;
  std::function<void(ruvoPolylineGraphModel&)> spoil;
  std::vector<std::string> messages;
};

// Faults applied to the graph of the lines 0-1-2 and the single point 3.
const std::vector<FaultCase>& FaultCases()
{
  using M = ruvoPolylineGraphModel;
  // The valid graph has edges 0 (0,1) and 1 (1,2) in branch 0, while branch 1 holds only vertex 3.
  // That lone point serves two cases: branch 1 is in range but lists no edge, and vertex 3 is in
  // range but not joined to vertex 1. Each fault is chosen to get past the rules checked earlier
  // and be caught by the one it is meant for.
  static const std::vector<FaultCase> cases = {
    { "VertexListsOfDifferentLengths",
      [](M& m) { m.GetVertices()[1].VertexIds.push_back(0); },
      { "mismatched list sizes in vertex 2 3",
        "graph self-check error: vertex 1 failed self check" } },
    { "EdgeWithUndefinedVertex",
      [](M& m) { m.GetEdges()[1].VertexIds[1] = M::UndefinedId; },
      { "undefined vertex or vertices 1 9223372036854775807 on edge",
        "graph self-check error: edge 1 failed self check" } },
    { "EmptyBranchWithEdges",
      [](M& m) { m.GetBranches()[0].VertexIds.clear(); },
      { "empty branch contains 2 edges", "graph self-check error: branch 0 failed self check" } },
    { "BranchWithTooFewVertices",
      [](M& m) { m.GetBranches()[0].VertexIds.pop_back(); },
      { "mismatched list lengths in branch: 2 vertices 2 edges",
        "graph self-check error: branch 0 failed self check" } },
    { "BranchListingAnEdgeTwice",
      [](M& m) { m.GetBranches()[0].EdgeIds[1] = 0; },
      { "duplicate edge 0 found in branch at 0 and 1",
        "graph self-check error: branch 0 failed self check" } },
    { "DegreesNotTwiceTheEdges",
      [](M& m) {
        // Both lists grow together and without repeats, so vertex 0 passes its own check. The
        // degrees then add up to 2 + 2 + 1 + 0 = 5, where two edges require 4.
        m.GetVertices()[0].EdgeIds.push_back(1);
        m.GetVertices()[0].VertexIds.push_back(2);
      },
      { "graph self check error: sum of degrees 5 != 2 * no. of edges 2" } },
    { "EdgeOutsideEveryBranch",
      [](M& m) { m.GetEdges()[1].BranchId = M::UndefinedId; },
      { "graph self check error: no. of edges in branches 2 != no. of branches in edges 1" } },
    { "VertexListsAMissingEdge",
      [](M& m) { m.GetVertices()[0].EdgeIds[0] = 7; },
      { "graph self check error: edge index 7 or vertex index 1 on vertex 0 out of range" } },
    { "VertexListsTheWrongOtherEnd",
      [](M& m) { m.GetVertices()[0].VertexIds[0] = 2; },
      { "graph self check error: edge 0 is not vertex pair 0 2 from vertex 0" } },
    { "EdgeInAMissingBranch",
      [](M& m) { m.GetEdges()[1].BranchId = 5; },
      { "graph self check error: branch index 5 out of range in edge 1" } },
    { "EdgeInABranchThatDoesNotListIt",
      [](M& m) { m.GetEdges()[1].BranchId = 1; },
      { "graph self check error: branch 1 does not contain edge 1" } },
    { "BranchThroughAMissingVertex",
      [](M& m) { m.GetBranches()[0].VertexIds[2] = 9; },
      { "graph self check error: vertex index 9 out of range in branch 0" } },
    { "BranchEdgeNotJoiningItsVertices",
      [](M& m) { m.GetBranches()[0].VertexIds[2] = 3; },
      { "graph self check error: edge 1 in branch 0 does not join vertices 1 and 3" } },
  };
  return cases;
}

TEST(PolylineGraphModel, SelfCheckReportsTheFirstBrokenRule)
{
  auto data = ruvoTestData::Poly(4, {}, { { 0, 1, 2 }, { 3 } });
  for (const FaultCase& c : FaultCases()) {
    SCOPED_TRACE(c.name);
    ruvoPolylineGraphModel model;
    // Each fault gets a fresh graph that must pass first, so a later failure can only come from
    // the fault.
    ASSERT_EQ(0, model.CopyFromPolydata(data));
    ASSERT_TRUE(model.SelfCheck());
    c.spoil(model);
    // Made after the clean check and the fault, so the line count below covers the failing check
    // alone.
    ruvoTestLog log;
    EXPECT_FALSE(model.SelfCheck());
    for (const std::string& message : c.messages) {
      EXPECT_TRUE(log.Contains(message)) << "missing \"" << message << "\" in:\n" << log.Text();
    }
    // The check stops at the first failure: one rule's messages only.
    EXPECT_EQ(c.messages.size(),
              static_cast<size_t>(std::count(log.Text().begin(), log.Text().end(), '\n')))
      << log.Text();
  }
}

} // namespace
