/*
 * Checks a spatial search tree for 3D points against a plain scan over the same points. The
 * parameterised test fills a tree and a flat array side by side, with the array index travelling
 * through the tree as the data pointer, then compares nearest distance, returned index and bounds.
 * The later tests cover exact ties on a lattice, box distances and refused arguments. The calls
 * follow one order: create, insert, query, free the result, and free the tree last.
 */
#include "vtkRUVOPointTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {
// Points times Duplicates gives the number stored, so { 50, 3, 2.0 } puts 150 entries into the
// tree at 50 places.
struct TreeCase
{
  int Points;
  int Duplicates; // copies of each point inserted
  double Extent;  // coordinates drawn from [-Extent, Extent]
};

class PointTreeNearestTest : public ::testing::TestWithParam<TreeCase>
{};

double Distance2(const double* a, const double* b)
{
  double s = 0.0;
  for (int i = 0; i < 3; ++i) {
    s += (a[i] - b[i]) * (a[i] - b[i]);
  }
  return s;
}
} // namespace

// The tree answers what a brute-force scan answers, for queries inside and far
// outside the cloud and on the stored points themselves.
TEST_P(PointTreeNearestTest, MatchesBruteForce)
{
  const TreeCase c = GetParam();
  // The seed depends on the case alone, so a failing cloud comes back on the next run of the same
  // build.
  std::mt19937 random(1234u + static_cast<unsigned>(c.Points));
  std::uniform_real_distribution<double> coordinate(-c.Extent, c.Extent);

  PointTree* tree = PointTreeCreate(3);
  ASSERT_NE(tree, nullptr);
  std::vector<double> points;
  for (int i = 0; i < c.Points; ++i) {
    const double p[3] = { coordinate(random), coordinate(random), coordinate(random) };
    for (int k = 0; k < c.Duplicates; ++k) {
      points.insert(points.end(), p, p + 3);
      // The index of the copy just appended: after the first insert the array holds 3 values, and
      // 3 / 3 - 1 = 0. That first id travels as a null pointer, so null data from the tree does
      // not mean that nothing was found.
      const auto id = static_cast<std::intptr_t>(points.size() / 3 - 1);
      ASSERT_EQ(PointTreeInsert(tree, p, reinterpret_cast<void*>(id)), 0);
    }
  }
  const int stored = static_cast<int>(points.size() / 3);

  // An empty tree has no nearest point. Returning here also keeps the bounds check below from
  // reading points[a] in an empty array.
  if (stored == 0) {
    EXPECT_EQ(PointTreeNearest3(tree, 0.0, 0.0, 0.0), nullptr);
    PointTreeFree(tree);
    return;
  }

  std::vector<std::vector<double>> queries;
  for (int i = 0; i < 200; ++i) {
    // Every fourth query may lie up to five extents out on an axis, the others up to 1.2, so some
    // just leave the cloud as well.
    const double scale = i % 4 == 0 ? 5.0 : 1.2;
    queries.push_back(
      { coordinate(random) * scale, coordinate(random) * scale, coordinate(random) * scale });
  }
  // The step keeps this to about twenty queries: 1000 stored points give a step of 51 and 20
  // queries, while 17 points give a step of 1 and use them all.
  for (int i = 0; i < stored; i += 1 + stored / 20) {
    queries.push_back({ points[3 * i], points[3 * i + 1], points[3 * i + 2] });
  }

  for (const auto& q : queries) {
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < stored; ++i) {
      best = std::min(best, Distance2(&points[3 * i], q.data()));
    }
    PointTreeResult* result = PointTreeNearest3(tree, q[0], q[1], q[2]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Size, 1);
    // The current item is expected to carry -1 instead of a real distance, which is why the
    // distance is computed from the returned position below.
    EXPECT_EQ(result->Current->DistanceSquared, -1.0);
    double found[3];
    const auto id = reinterpret_cast<std::intptr_t>(PointTreeResultItem(result, found));
    ASSERT_GE(id, 0);
    ASSERT_LT(id, stored);
    // Exact equality holds because both sides run Distance2 on the same stored doubles. Distances
    // are compared, not ids, since any copy of a duplicated point is a right answer.
    EXPECT_EQ(Distance2(found, q.data()), best);
    // Position and data must come from the same entry.
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(found[a], points[3 * id + a]);
    }
    PointTreeResultFree(result);
  }

  // The bounds are the smallest box holding every stored point.
  for (int a = 0; a < 3; ++a) {
    double lo = points[a], hi = points[a];
    for (int i = 0; i < stored; ++i) {
      lo = std::min(lo, points[3 * i + a]);
      hi = std::max(hi, points[3 * i + a]);
    }
    EXPECT_EQ(tree->Bounds->Min[a], lo);
    EXPECT_EQ(tree->Bounds->Max[a], hi);
  }
  PointTreeFree(tree);
}

// The rows include an empty tree, a single point, and one point stored four times. With an extent
// of 1e-9 the squared distances are near 1e-18, where a fixed tolerance in the search would show
// up as a wrong neighbour.
INSTANTIATE_TEST_SUITE_P(Clouds,
                         PointTreeNearestTest,
                         ::testing::Values(TreeCase{ 0, 1, 1.0 },
                                           TreeCase{ 1, 1, 1.0 },
                                           TreeCase{ 2, 1, 1.0 },
                                           TreeCase{ 1, 4, 1.0 },
                                           TreeCase{ 17, 1, 10.0 },
                                           TreeCase{ 50, 3, 2.0 },
                                           TreeCase{ 1000, 1, 100.0 },
                                           TreeCase{ 300, 1, 1e-9 }));

// Grid points give exact ties: the search must still land on a point at the
// least distance, and a lattice of equal coordinates on every axis must not
// send equal keys down the wrong side.
TEST(PointTreeTest, GridWithTies)
{
  PointTree* tree = PointTreeCreate(3);
  std::vector<double> points;
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 5; ++y)
      for (int z = 0; z < 5; ++z) {
        const double p[3] = { double(x), double(y), double(z) };
        points.insert(points.end(), p, p + 3);
        ASSERT_EQ(PointTreeInsert(tree, p, nullptr), 0);
      }
  // Steps of 0.5 and 1.25 are exact in binary, so the loops do reach 4.5 and the ties are true
  // ties. The query (0.5, 0.5, 2) is 0.5 in squared distance from four lattice points.
  for (double x = -0.5; x <= 4.5; x += 0.5)
    for (double y = -0.5; y <= 4.5; y += 0.5)
      for (double z = -0.5; z <= 4.5; z += 1.25) {
        const double q[3] = { x, y, z };
        double best = std::numeric_limits<double>::max();
        for (size_t i = 0; i < points.size() / 3; ++i) {
          best = std::min(best, Distance2(&points[3 * i], q));
        }
        PointTreeResult* result = PointTreeNearest(tree, q);
        ASSERT_NE(result, nullptr);
        double found[3];
        // A null position is allowed. The data is null because the points were inserted with null,
        // and reading the item does not use it up: the next call still gets the position.
        EXPECT_EQ(PointTreeResultItem(result, nullptr), nullptr);
        PointTreeResultItem(result, found);
        EXPECT_EQ(Distance2(found, q), best) << x << " " << y << " " << z;
        PointTreeResultFree(result);
      }
  PointTreeFree(tree);
}

TEST(PointTreeTest, BoxDistanceAndRefusals)
{
  const double min[3] = { 0.0, 0.0, 0.0 };
  const double max[3] = { 1.0, 2.0, 3.0 };
  PointTreeBox* box = PointTreeBoxCreate(3, min, max);
  ASSERT_NE(box, nullptr);
  // Expected values are the squared overshoots added per axis: (2, 4, 1) passes the maximum by 1
  // and 2, so 1 + 4 = 5. Points inside or on a corner give 0.
  const struct
  {
    double P[3];
    double Expected;
  } cases[] = { { { 0.5, 1.0, 1.0 }, 0.0 },
                { { -1.0, 1.0, 1.0 }, 1.0 },
                { { 2.0, 4.0, 1.0 }, 5.0 },
                { { -1.0, -1.0, 5.0 }, 6.0 },
                { { 1.0, 2.0, 3.0 }, 0.0 } };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(PointTreeBoxDistanceSquared(box, c.P), c.Expected);
  }
  PointTreeBoxFree(box);

  EXPECT_EQ(PointTreeCreate(0), nullptr);
  EXPECT_EQ(PointTreeNearest(nullptr, min), nullptr);
  EXPECT_EQ(PointTreeResultItem(nullptr, nullptr), nullptr);
  PointTree* tree2 = PointTreeCreate(2);
  EXPECT_EQ(PointTreeNearest3(tree2, 0, 0, 0), nullptr); // not a 3D tree
  // Insert reports refusal as 1 and success as 0.
  EXPECT_EQ(PointTreeInsert(nullptr, min, nullptr), 1);
  PointTreeFree(tree2);
}
