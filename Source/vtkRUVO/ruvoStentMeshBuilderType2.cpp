// The type-2 design of ruvoStentMeshBuilder: its point numbering, its ring
// mesh (three ring crowns at each end, two interleaved coils between them),
// its strut pairs and its links.
#include "ruvoStentMeshBuilder.h"

#include "ruvoStentRing.h"

#include "itkPolygonCell.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {
using ruvoStentRing::kPi;
using ruvoStentRing::Wrap;
} // namespace

// Ids are packed: ring 0 takes 0 .. n-1 and ring K-1 takes n .. t-1, so ring 1 starts at t. Rings
// K-7 and K-6 own no ids; asking for them returns an id that belongs to another ring.
int ruvoStentMeshBuilder::Type2PointId(int ring, int column) const
{
  const int n = NumberOfStruts;
  const int t = 2 * n;
  const int K = static_cast<int>(CenterPoints.size());
  if (ring == 0) {
    return Wrap(column, n);
  }
  if (ring == K - 1) {
    return n + Wrap(column, n);
  }
  if (ring == K - 9 || ring == K - 8) {
    // Open ends of the coils: columns 0 .. t, no wrapping.
    return ring * t + column + (ring == K - 8 ? 1 : 0);
  }
  // Two rings without points and two extra coil ends give the -2 and +2: ring K-5 starts at
  // (K-7)*t + 2, right after column t of ring K-8.
  if (ring >= K - 5) {
    return (ring - 2) * t + 2 + Wrap(column, t);
  }
  return ring * t + Wrap(column, t);
}

void ruvoStentMeshBuilder::BuildRingMeshType2()
{
  ClearMesh();
  const int n = NumberOfStruts;
  const int t = 2 * n;
  const int K = static_cast<int>(CenterPoints.size());
  const double C = CrownLength;
  const int numberOfPoints = (K - 3) * t + 2;
  auto id = [this](int ring, int column) { return Type2PointId(ring, column); };
  auto hasRing = [K](int k) { return k != K - 7 && k != K - 6; };
  auto columnsOf = [&](int k) {
    return k == 0 || k == K - 1 ? n : (k == K - 9 || k == K - 8 ? t + 1 : t);
  };
  auto isHelix = [K](int k) { return k >= 5 && k <= K - 8; };

  // One frame per ring: even rings from the raw axis to the next centre,
  // odd rings from the same axis normalised.
  std::vector<std::array<double, 9>> frames(K);
  // Carried from one ring to the next, so the number of centre points must be even: the last ring
  // is then odd and reuses the axis instead of reading past the last centre.
  double axis[3] = { 1.0, 0.0, 0.0 };
  for (int k = 0; k < K; ++k) {
    if (k % 2 == 0) {
      for (int a = 0; a < 3; ++a) {
        axis[a] = CenterPoints[k + 1][a] - CenterPoints[k][a];
      }
    }
    ComputeRingFrame(axis, frames[k].data(), frames[k].data() + 3);
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (length > 0.0) {
      for (double& v : axis) {
        v /= length;
      }
    }
    std::copy(axis, axis + 3, frames[k].data() + 6);
  }

  std::vector<int> ringOfPoint(numberOfPoints, -1);
  std::vector<int> columnOfPoint(numberOfPoints, -1);
  // Positions are gathered by id first, because ring K-1 is computed last but has low ids; the
  // points then enter the mesh in id order.
  std::vector<std::array<double, 3>> positions(numberOfPoints);
  const double a =
    static_cast<double>(static_cast<float>(3.14159265358979323846f) / static_cast<float>(n));
  for (int k = 0; k < K; ++k) {
    if (!hasRing(k)) {
      continue;
    }
    const double* c = CenterPoints[k].data();
    const double* e1 = frames[k].data();
    const double* e2 = e1 + 3;
    const double* w = e1 + 6;
    for (int j = 0; j < columnsOf(k); ++j) {
      double angle = -j * a;
      double rise = 0.0;
      if (k == 0 || k == K - 1) {
        angle = -2.0 * j * a;
      } else if (isHelix(k)) {
        // Amounts to j * C / t, so a coil climbs one crown length per turn: with 16 struts, column
        // 16 is raised by C/2 and the open end, column 32, by C.
        rise = j * a * C / kPi * 0.5;
      }
      const int p = id(k, j);
      for (int d = 0; d < 3; ++d) {
        positions[p][d] = c[d] + e1[d] * std::cos(angle) + e2[d] * std::sin(angle) + w[d] * rise;
      }
      ringOfPoint[p] = k;
      columnOfPoint[p] = j;
    }
  }
  for (int p = 0; p < numberOfPoints; ++p) {
    AddMeshPoint(p, positions[p].data());
  }
  StentMesh->SetCellsAllocationMethod(
    itk::MeshEnums::MeshClassCellsAllocationMethod::CellsAllocatedDynamicallyCellByCell);

  // Records both ends of every edge, so that the neighbour pass below can find each point's third
  // partner.
  std::vector<std::vector<int>> partners(numberOfPoints);
  auto edge = [&](int p, int q) {
    StentMesh->AddEdge(p, q);
    partners[p].push_back(q);
    partners[q].push_back(p);
  };
  auto loop = [&](int k) {
    const int m = columnsOf(k);
    for (int j = 0; j < m; ++j) {
      edge(id(k, j), id(k, (j + 1) % m));
    }
  };
  loop(0);
  // Takes the even columns of ring 1; its odd columns are joined to ring 2 further down, which
  // leaves each point with exactly three edges.
  for (int m = 0; m < n; ++m) {
    edge(id(0, m), id(1, 2 * m));
  }
  loop(K - 1);
  for (int m = 0; m < n; ++m) {
    edge(id(K - 2, 2 * m), id(K - 1, m));
  }
  for (int k = 1; k <= 4; ++k) {
    loop(k);
  }
  for (int k = K - 5; k <= K - 2; ++k) {
    loop(k);
  }
  for (int k = 5; k <= K - 8; ++k) {
    if (k <= K - 10) {
      for (int j = 0; j <= t - 2; ++j) {
        edge(id(k, j), id(k, j + 1));
      }
      // A coil continues two rings further on, as odd and even rings belong to different coils.
      edge(id(k, t - 1), id(k + 2, 0));
    } else if (k >= K - 9) {
      for (int j = 0; j < t; ++j) {
        edge(id(k, j), id(k, j + 1));
      }
    }
  }
  for (int k = 1; k <= K - 3; ++k) {
    if (k == K - 7 || k == K - 6) {
      continue;
    }
    // Ring K-8 skips the two empty rings and joins ring K-5. Its column t serves column 0 there,
    // because its own column 0 is already tied to the open end of the other coil.
    if (k == K - 8) {
      edge(id(K - 8, 0), id(K - 9, t));
      for (int j = 2; j <= t - 2; j += 2) {
        edge(id(K - 8, j), id(K - 5, j));
      }
      edge(id(K - 8, t), id(K - 5, 0));
      edge(id(K - 9, t), id(K - 8, t));
      continue;
    }
    // Ties the starting points of the two coils together, since neither has a preceding coil
    // point.
    if (k == 5) {
      edge(id(5, 0), id(6, 0));
    }
    for (int j = k % 2; j < t; j += 2) {
      edge(id(k, j), id(k + 1, j));
    }
  }

  // Ring loop or coil chain neighbours; the junctions pick theirs by hand.
  auto chain = [&](int k, int j, int& previous, int& next) {
    const int m = columnsOf(k);
    if (!isHelix(k)) {
      previous = id(k, (j + m - 1) % m);
      next = id(k, (j + 1) % m);
      return;
    }
    previous = j > 0 ? id(k, j - 1) : (k >= 7 ? id(k - 2, t - 1) : -1);
    next = j + 1 < m ? id(k, j + 1) : (k <= K - 10 ? id(k + 2, 0) : -1);
  };
  for (int p = 0; p < numberOfPoints; ++p) {
    const int k = ringOfPoint[p];
    const int j = columnOfPoint[p];
    int previous = -1;
    int next = -1;
    chain(k, j, previous, next);
    // The four coil ends have no chain neighbour on one side (-1 from chain); the edge between the
    // two starts or the two open ends fills that place.
    if (k == 5 && j == 0) {
      previous = id(6, 0);
    } else if (k == 6 && j == 0) {
      previous = id(5, 0);
    } else if (k == K - 9 && j == t) {
      next = id(K - 8, t);
    } else if (k == K - 8 && j == t) {
      next = id(K - 9, t);
    }
    // Whatever partner is not in the chain is the link to another ring. A point lacking one would
    // leave -1 here and index out of range below, so any change to the edges must keep three per
    // point.
    int vertical = -1;
    for (int q : partners[p]) {
      if (q != previous && q != next) {
        vertical = q;
      }
    }
    // The neighbour order is reversed depending on whether the third partner lies on a higher or a
    // lower ring.
    if (ringOfPoint[vertical] > k) {
      StentMesh->AddNeighbor(p, previous);
      StentMesh->AddNeighbor(p, next);
      StentMesh->AddNeighbor(p, vertical);
    } else {
      StentMesh->AddNeighbor(p, vertical);
      StentMesh->AddNeighbor(p, next);
      StentMesh->AddNeighbor(p, previous);
    }
  }

  // Faces that close the mesh between ring 0 and ring 1.
  using PolygonType = itk::PolygonCell<StentMeshType::CellType>;
  // Each face takes two points of ring 0 and three of ring 1. With n = 8 the first is 0, 1, 18,
  // 17, 16 and the last wraps to 7, 0, 16, 31, 30.
  for (int g = 0; g < n; ++g) {
    const int ids[5] = { g,
                         (g + 1) % n,
                         g + 1 < n ? t + 2 * g + 2 : t,
                         g + 1 < n ? t + 2 * g + 1 : 2 * t - 1,
                         g + 1 < n ? t + 2 * g : 2 * t - 2 };
    StentMeshType::CellAutoPointer cell;
    cell.TakeOwnership(new PolygonType);
    for (int i = 0; i < 5; ++i) {
      cell->SetPointId(i, ids[i]);
    }
    StentMesh->AddFace(cell);
  }
  FillPointSegmentIndex(ringOfPoint, CenterSegments);
}

void ruvoStentMeshBuilder::BuildStrutPairsType2()
{
  StrutPairs.clear();
  const int n = NumberOfStruts;
  const int t = 2 * n;
  const int K = static_cast<int>(CenterPoints.size());
  auto id = [this](int ring, int column) { return Type2PointId(ring, column); };
  auto v = [this](int apex, int foot1, int foot2) {
    StrutPairs.emplace_back(foot1, apex);
    StrutPairs.emplace_back(foot2, apex);
  };
  // For the last i, column 2 * i + 2 equals t and wraps to 0, closing the crown; this holds only
  // for closed rings.
  auto upward = [&](int lower, int upper) {
    for (int i = 0; i < n; ++i) {
      v(id(upper, 2 * i + 1), id(lower, 2 * i), id(lower, 2 * i + 2));
    }
  };
  upward(2, 3);
  // The crown between ring 4 and the first coil turn is made in three parts. With n = 16, eight
  // narrow Vs cover feet 1 to 17, three wide ones 17 to 29, and the last V goes from 29 through
  // apex 31 back to foot 1.
  for (int i = 0; i < 8; ++i) {
    v(id(5, 2 + 2 * i), id(4, 1 + 2 * i), id(4, 3 + 2 * i));
  }
  const int q = (n - 8) / 2;
  for (int i = 0; i <= q - 2; ++i) {
    v(id(5, 19 + 4 * i), id(4, 17 + 4 * i), id(4, 21 + 4 * i));
  }
  const int o = q > 1 ? 4 * q + 13 : 17;
  v(id(5, o + 2), id(4, o), id(4, 1));
  for (int j = 6; j < K - 8; j += 2) {
    for (int i = 0; i <= n - 2; ++i) {
      v(id(j + 1, 2 * i + 1), id(j, 2 * i), id(j, 2 * i + 2));
    }
    // The last V of a turn has its second foot on the next turn of the even coil, so it cannot
    // come from the loop above.
    StrutPairs.emplace_back(id(j, t - 2), id(j + 1, t - 1));
    StrutPairs.emplace_back(id(j + 2, 0), id(j + 1, t - 1));
  }
  // Raw ids: r0 + 1 is column 0 of ring K-8 and r1 + 2 is column 0 of ring K-5. The five wide Vs
  // have feet at columns 4i and 4i + 4 and their apex at 4i + 1; the second pair is stored apex
  // first.
  const int r0 = (K - 8) * t;
  const int r1 = (K - 7) * t;
  for (int i = 0; i < 5; ++i) {
    StrutPairs.emplace_back(r0 + 1 + 4 * i, r1 + 3 + 4 * i);
    StrutPairs.emplace_back(r1 + 3 + 4 * i, r0 + 5 + 4 * i);
  }
  // Narrow Vs run from foot column 4q to the open end, column t. With n = 18, q is 5, so they
  // start at column 20, where the wide ones stop, and end at 36.
  if (4 * q + 1 < t) {
    for (int i = 0; i <= n - 2 * q - 1; ++i) {
      const int p = r1 + 4 * q + 3 + 2 * i;
      StrutPairs.emplace_back(p - t - 2, p);
      StrutPairs.emplace_back(p - t, p);
    }
  }
  upward(K - 4, K - 3);
}

void ruvoStentMeshBuilder::BuildLinksType2()
{
  Links.clear();
  const int t = 2 * NumberOfStruts;
  const int K = static_cast<int>(CenterPoints.size());
  long long p = 7LL * t + 1;
  // Tracks the column of p. With t = 32, p visits columns 1, 11, 21 and 31 of ring 7, each linked
  // one column back on ring 8; then s wraps to 9 and the extra t in the step moves p to ring 9,
  // staying on the odd coil.
  long long s = 1;
  while (p < static_cast<long long>(K - 9) * t - 2) {
    Links.emplace_back(static_cast<int>(p), static_cast<int>(s != 0 ? p + t - 1 : p - 1));
    s += 10;
    if (s > t) {
      s %= t;
      p += t + 10;
    } else {
      p += 10;
    }
  }
  int c = 1;
  for (int i = 0; i < 4; ++i) {
    Links.emplace_back(3 * t + c, 4 * t + c);
    c = Wrap(i == 0 ? 9 : c + 8, t);
  }
  Links.emplace_back(5 * t + 2, 6 * t + 2);
  c = Wrap(10, t);
  Links.emplace_back(5 * t + c, 6 * t + c);
  // The ring 5 end is shifted by one column because the wide Vs there have odd apexes: with n = 16
  // these links start at columns 19 and 27, the two before at 2 and 10.
  for (int i = 0; i < 2; ++i) {
    c = Wrap(c + 8, t);
    Links.emplace_back(5 * t + 1 + c, 6 * t + c);
  }
}
