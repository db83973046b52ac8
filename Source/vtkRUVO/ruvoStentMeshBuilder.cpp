/*
 * Turns stent dimensions into a tubular ITK simplex mesh and into lists of point pairs for the
 * struts and links. A build first checks the parameters and settles the crown count, then lays out
 * ring centres, straight or along a centre line, and only then places the points and pairs them
 * up. Mesh, struts and links share one numbering: a point's id is 2n * ring + column for n struts,
 * so a change to the ring layout must be made in all of them. Lengths along the axis come from the
 * steps between ring centres, which the pairing code relies on when it picks rings. Functions that
 * can fail return 1 and those that succeed return 0.
 */
#include "ruvoStentMeshBuilder.h"

#include "ruvoLog.h"
#include "ruvoStentRing.h"
#include "ruvoTemporaryPaths.h"
#include "vtkRUVOMatrixVectorMath.h"

#include "itkLineCell.h"
#include "itkSimplexMeshGeometry.h"
#include "vtkCellArray.h"
#include "vtkIdList.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"

#include <cerrno>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {
using ruvoStentRing::kPi;
using ruvoStentRing::Wrap;
// Far more than any stent has; keeps every id inside 32 bits.
constexpr long long kMaxPoints = 10000000;

double Distance(const double a[3], const double b[3])
{
  const double d[3] = { a[0] - b[0], a[1] - b[1], a[2] - b[2] };
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

bool IsFinite(double v)
{
  return std::isfinite(v);
}

const char* const kSource = "Source\\vtkRUVO\\ruvoStentMeshBuilder";

// Returns the failure code so that a check can log and leave in one statement. The logged line is
// the one in here, so the reason text is what tells the checks apart.
int Refuse(const char* reason)
{
  ruvoLogError(kSource, __LINE__, (std::string("Stent parameters refused: ") + reason).c_str());
  return 1;
}
} // namespace

ruvoStentMeshBuilder::ruvoStentMeshBuilder()
  : StentMesh(StentMeshType::New())
{
}

ruvoStentMeshBuilder::~ruvoStentMeshBuilder()
{
  // The mesh holds the per-point geometry as raw pointers, which ClearMesh deletes.
  ClearMesh();
}

void ruvoStentMeshBuilder::SetStrutAngle(double degrees)
{
  StrutAngle = degrees;
  ComputeStrutLength();
}

// Takes the strut as the slanted side of a V whose half angle is measured from the stent axis,
// with 99% of the crown length as its axial part. Crown length 10 and angle 60 give 9.9 /
// cos(30°), about 11.43. CheckParameters limits the angle to below 180 degrees before a build,
// which keeps the cosine above zero.
double ruvoStentMeshBuilder::ComputeStrutLength()
{
  const double halfAngle = StrutAngle * kPi / 180.0 * 0.5;
  StrutLength = CrownLength * 0.99 / std::cos(halfAngle);
  return StrutLength;
}

// Gives the axial distance from the end of one crown to the start of the next. For straight links
// it is chosen so that the rings picked in BuildLinks lie one link length apart: connection 2
// spans just the gap, 3 spans the gap and two crowns, 0 and 1 span the gap and one crown. With
// crown 4 and link 10 the gaps are 10, 2 and 6. A negative result means that neighbouring crowns
// reach into each other.
double ruvoStentMeshBuilder::ComputeLinkGap() const
{
  if (LinkOrientation != 0) {
    return LinkLength;
  }
  switch (IdLinkConnection) {
    case 2:
      return LinkLength;
    case 3:
      return LinkLength - 2.0 * CrownLength;
    default:
      return LinkLength - CrownLength;
  }
}

int ruvoStentMeshBuilder::IsOverlappingCrownDesign() const
{
  return IdStentConfig == 0 && CrownLength > LinkLength &&
         (LinkOrientation == 0 || LinkOrientation == -1);
}

// Checks everything a build depends on and works out the crown count, without changing the
// builder. The count is written to crowns only on success. A DLength above 0 decides the count;
// otherwise NumberOfCrowns is used.
int ruvoStentMeshBuilder::CheckParameters(int design, int* crowns) const
{
  const int n = NumberOfStruts;
  const double C = CrownLength;
  const double L = LinkLength;
  // Each limit is paired with a finite test because comparisons with NaN are false and would let
  // it through.
  if (!IsFinite(Diameter) || Diameter <= 0.0) {
    return Refuse("the diameter must be greater than 0");
  }
  if (!IsFinite(C) || C <= 0.0) {
    return Refuse("the crown length must be greater than 0");
  }
  if (!IsFinite(L) || L < 0.0) {
    return Refuse("the link length must not be negative");
  }
  if (!IsFinite(DLength)) {
    return Refuse("the stent length is not a number");
  }
  if (!IsFinite(StrutAngle) || StrutAngle < 0.0 || StrutAngle >= 180.0) {
    return Refuse("the strut angle must lie in [0, 180) degrees");
  }
  if (n < 2) {
    return Refuse("a crown needs at least two struts");
  }
  if (NumberOfLinks < 1) {
    return Refuse("at least one link is needed between two crowns");
  }
  if (IdLinkConnection < 0 || IdLinkConnection > 3 || IdStentConfig < 0 || IdStentConfig > 1 ||
      LinkOrientation < -1 || LinkOrientation > 2) {
    return Refuse("unknown link connection, stent configuration or link orientation");
  }

  int N = NumberOfCrowns;
  long long rings = 0;
  if (design == STANDARD) {
    const double period = C + ComputeLinkGap();
    if (DLength > 0.0) {
      if (period <= 0.0) {
        return Refuse("crown length plus link gap must be greater than 0");
      }
      // N crowns take N * C plus N - 1 gaps. For length 50, crown 4 and gap 6 this is floor(46 /
      // 10) + 1 = 5 crowns, 44 long; a sixth would need 54.
      const double crownsReal = std::floor((DLength - C) / period) + 1.0;
      // The negated comparison also catches NaN, and the upper limit comes before the cast because
      // converting a double outside the range of int is undefined.
      if (!(crownsReal >= 1.0) || crownsReal > kMaxPoints) {
        return Refuse("the stent length gives no crown");
      }
      N = static_cast<int>(crownsReal);
    }
    // One less than the number of ring centres LayOutCenterPoints makes, because the two end rings
    // have n points each and together count as one full ring.
    rings = 2LL * N + 4 - 1;
  } else if (design == OVERLAPPING) {
    if (L <= 0.0 || C <= L) {
      return Refuse("overlapping crowns need a crown longer than a link of positive length");
    }
    if (LinkOrientation != 0 && LinkOrientation != -1) {
      return Refuse("overlapping crowns need straight links");
    }
    // Splits the crown into x whole link lengths and a rest r: crown 10 and link 4 give x = 2 and
    // r = 2.
    const double x = std::floor(C / L);
    const double r = C - x * L;
    // r becomes the step between the two rings of a band. At zero the rings would coincide and
    // ComputeRingFrame would have no direction to work from, so crown 8 with link 4 is refused.
    // The tolerance scales with the crown length.
    if (!(r > 1e-9 * C) || x > kMaxPoints) {
      return Refuse("the crown length must not be a multiple of the link length");
    }
    if (DLength > 0.0) {
      // Each further crown adds one link length. Length 30 with link 4 and r = 2 gives floor((30 -
      // 2) / 4) = 7.
      const double crownsReal = std::floor((DLength - (L - r)) / L);
      if (!(crownsReal >= 1.0) || crownsReal > kMaxPoints) {
        return Refuse("the stent length gives no crown");
      }
      N = static_cast<int>(crownsReal);
    }
    rings = 2LL * (N + static_cast<long long>(x) + 2) - 1;
  } else {
    if (n < 11) {
      return Refuse("type 2 needs at least 11 struts per crown");
    }
    if (L <= 0.0 || C <= L) {
      return Refuse("type 2 needs a crown longer than a link of positive length");
    }
    if (DLength > 0.0) {
      const double crownsReal = std::floor(DLength / C);
      if (!(crownsReal >= 1.0) || crownsReal > kMaxPoints) {
        return Refuse("the stent length gives no crown");
      }
      N = static_cast<int>(crownsReal);
    }
    if (N < 5) {
      return Refuse("type 2 needs at least 5 crowns");
    }
    rings = 2LL * N + 6 - 3;
  }
  // Reached with a count below 1 when NumberOfCrowns itself is used, since the counts derived from
  // a length are checked above.
  if (N < 1) {
    return Refuse("the stent has no crown");
  }
  // The builders keep point ids in int, so the size is checked here before anything is allocated.
  if (rings * 2LL * n + 2 > kMaxPoints) {
    return Refuse("the stent would have too many points");
  }
  *crowns = N;
  return 0;
}

// Strings the points of all line cells together in cell order and lays out the ring centres at
// once, without building a mesh. The points are gathered in a local list, so a refused line or
// refused parameters leave the stored line and centres as they were. NumberOfCrowns is not updated
// here; Build does that.
int ruvoStentMeshBuilder::SetCenterLine(vtkPolyData* polyData)
{
  if (!polyData || !polyData->GetLines() || polyData->GetNumberOfLines() == 0 ||
      !polyData->GetPoints()) {
    ruvoLogError(kSource, __LINE__, "The centre line has no lines");
    return 1;
  }
  std::vector<Point3> collected;
  vtkNew<vtkIdList> ids;
  vtkCellArray* lines = polyData->GetLines();
  const vtkIdType numberOfPoints = polyData->GetNumberOfPoints();
  for (vtkIdType cell = 0; cell < lines->GetNumberOfCells(); ++cell) {
    lines->GetCellAtId(cell, ids);
    for (vtkIdType i = 0; i < ids->GetNumberOfIds(); ++i) {
      const vtkIdType id = ids->GetId(i);
      // Cells can hold ids beyond the point array, and reading such a point would run outside it.
      if (id < 0 || id >= numberOfPoints) {
        ruvoLogError(kSource, __LINE__, "The centre line refers to a missing point");
        return 1;
      }
      Point3 p;
      polyData->GetPoint(id, p.data());
      if (!IsFinite(p[0]) || !IsFinite(p[1]) || !IsFinite(p[2])) {
        ruvoLogError(kSource, __LINE__, "The centre line has a point that is not a number");
        return 1;
      }
      collected.push_back(p);
    }
  }
  // The first two points give the direction in which the stent is extended before the line's
  // start; LayOutCenterPoints divides by their distance.
  if (collected.size() < 2 || Distance(collected[0].data(), collected[1].data()) <= 0.0) {
    ruvoLogError(kSource, __LINE__, "The centre line needs two distinct first points");
    return 1;
  }
  // Type 1 falls back to the standard layout when its dimensions do not make the crowns overlap.
  const int design = StentType == 2
                       ? TYPE2
                       : (StentType == 1 && IsOverlappingCrownDesign() ? OVERLAPPING : STANDARD);
  int N = 0;
  if (CheckParameters(design, &N)) {
    return 1;
  }
  CenterLinePoints.swap(collected);
  LayOutCenterPoints(design, N, CenterPoints, CenterSegments);
  return 0;
}

// Drops the line only; the ring centres laid out from it stay until the next layout, which is then
// straight.
void ruvoStentMeshBuilder::ClearCenterLine()
{
  CenterLinePoints.clear();
}

// Turns the design into a list of steps between ring centres, then places the centres along +x or
// along the stored line. Rings come in pairs, 2k and 2k + 1, and each pair is a band with a frame
// of its own in BuildRingMesh.
void ruvoStentMeshBuilder::LayOutCenterPoints(int design,
                                              int N,
                                              std::vector<Point3>& points,
                                              std::vector<int>& segments) const
{
  const double C = CrownLength;
  const double L = LinkLength;
  const double g = ComputeLinkGap();
  // The standard design allows a link length of 0, so the division is guarded; x and r matter to
  // the overlapping design only.
  const double x = std::floor(L > 0.0 ? C / L : 0.0);
  const double r = C - x * L;
  int K = 0;
  // steps[j]: distance from centre point j-1 to centre point j (j >= 1).
  std::vector<double> steps;
  if (design == STANDARD) {
    // N crowns and one extra band at each end, which BuildStrutPairs leaves without struts.
    K = 2 * N + 4;
    steps.resize(K);
    for (int j = 1; j < K; ++j) {
      // Odd steps cross a crown and even steps the gap to the next one.
      steps[j] = (j % 2) ? C : g;
    }
  } else if (design == OVERLAPPING) {
    K = 2 * (N + static_cast<int>(x) + 2);
    steps.resize(K);
    for (int j = 1; j < K; ++j) {
      // Two steps make one link length, the shift between overlapping crowns. A crown spans x + 1
      // steps of r and x of L - r, which add up to C: for crown 10 and link 4 that is 3 * 2 + 2 *
      // 2 = 10.
      steps[j] = (j % 2) ? r : L - r;
    }
  } else {
    K = 2 * N + 6;
    steps.resize(K);
    for (int j = 1; j < K; ++j) {
      const int i = j - 1;
      // Three bands at each end are a full crown long. Between them the steps alternate between L
      // and C - L, so two of them advance by one crown length. With N = 5, K is 16, i = 0, 2, 4,
      // 10, 12 and 14 give C, and 6 and 8 give C - L.
      if (i == 0 || i == 2 || i == 4 || i == K - 6 || i == K - 4 || i == K - 2) {
        steps[j] = C;
      } else {
        steps[j] = (i % 2) ? L : C - L;
      }
    }
  }

  points.assign(K, Point3{ 0.0, 0.0, 0.0 });
  segments.assign(K, -1);
  if (CenterLinePoints.empty()) {
    // Straight default along +x.
    points[0][0] = design == STANDARD      ? -(steps[1] + steps[2])
                   : design == OVERLAPPING ? 0.0
                                           : -(C * 0.5 + L);
    // In the standard design point 2, where the first crown with struts begins, lands on x = 0:
    // crown 4 and gap 6 give -10, -6, 0, 4 and so on.
    for (int j = 1; j < K; ++j) {
      points[j][0] = points[j - 1][0] + steps[j];
    }
    return;
  }
  const Point3& p0 = CenterLinePoints[0];
  const Point3& p1 = CenterLinePoints[1];
  // Points backwards, from the second line point to the first, so that the leading rings can be
  // set before the start of the line.
  double u[3] = { p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2] };
  const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  for (double& c : u) {
    c /= length;
  }
  Point3 first[3];
  // Centre 2 falls on the first line point; centres 1 and 0 lie one and two steps before it.
  const double back[3] = { steps[1] + steps[2], steps[2], 0.0 };
  for (int i = 0; i < 3; ++i) {
    for (int a = 0; a < 3; ++a) {
      first[i][a] = p0[a] + back[i] * u[a];
    }
  }
  SampleCenterLine(first, steps, design == OVERLAPPING, points, segments);
}

// Walks along the line so that each new centre lies at straight distance steps[j] from the
// previous one, measured through space and not along the line. Each step intersects a sphere
// around the previous centre with a line segment. segments[j] records the index of the vertex that
// ends the segment used, and stays -1 for the two centres before the line.
void ruvoStentMeshBuilder::SampleCenterLine(const Point3 first[3],
                                            const std::vector<double>& steps,
                                            bool fromPreviousVertex,
                                            std::vector<Point3>& points,
                                            std::vector<int>& segments) const
{
  const std::vector<Point3>& V = CenterLinePoints;
  const size_t count = V.size();
  const int K = static_cast<int>(points.size());
  vtkNew<vtkRUVOMatrixVectorMath> math;
  math->Homogeneous = false;
  for (int i = 0; i < 3; ++i) {
    points[i] = first[i];
  }
  segments[0] = segments[1] = -1;
  segments[2] = 0;
  // Direction of travel, for steps that cannot be placed on the line.
  double direction[3] = { -(first[0][0] - first[2][0]),
                          -(first[0][1] - first[2][1]),
                          -(first[0][2] - first[2][2]) };
  // The first and third centres can coincide when the first two steps cancel out; the first
  // segment of the line then gives the direction.
  if (math->NormalizeVector(direction) <= 0.0) {
    for (int a = 0; a < 3; ++a) {
      direction[a] = V[1][a] - V[0][a];
    }
    math->NormalizeVector(direction);
  }
  // k is the vertex ahead of the current centre. It only grows, so vertices already passed are not
  // searched again.
  size_t k = 1;
  for (int j = 3; j < K; ++j) {
    const double s = steps[j];
    const double* q = points[j - 1].data();
    double* out = points[j].data();
    bool placed = false;
    if (s > 0.0) {
      bool advanced = false;
      // Vertices within reach of the step are passed over, as the sphere can only leave the line
      // beyond them.
      while (k < count && Distance(q, V[k].data()) <= s) {
        ++k;
        advanced = true;
      }
      if (k < count) {
        // After passing a vertex the segment starts at that vertex. Otherwise the previous centre
        // is itself the start, unless the overlapping design asks for the whole segment from its
        // first vertex.
        const double* S = (advanced || fromPreviousVertex) ? V[k - 1].data() : q;
        double d1[3], d2[3];
        math->SubtractVectors(S, q, d1);
        math->SubtractVectors(V[k].data(), S, d2);
        const double a = math->DotProduct(d2, d2);
        const double b = 2.0 * math->DotProduct(d1, d2);
        const double c = math->DotProduct(d1, d1);
        // Solves |S + t * (V[k] - S) - q| = s for t. With S = q, a vertex 10 away and a step of 4,
        // a is 100, b and c are 0, the root of disc is 80 and t = 80 / 200 = 0.4, which is 4 along
        // the segment.
        const double disc = b * b - 4.0 * a * (c - s * s);
        // A segment without length or one the sphere misses has no solution; the centre is then
        // placed along the current direction below.
        if (a > 0.0 && disc >= 0.0) {
          const double t1 = (-b - std::sqrt(disc)) / (2.0 * a);
          const double t2 = (std::sqrt(disc) - b) / (2.0 * a);
          // The larger root is the crossing in the forward direction; a root of exactly 0 would
          // put the centre on the start of the segment and is passed over for the other one.
          const double t = t1 == 0.0 ? t2 : (t2 == 0.0 ? t1 : std::max(t1, t2));
          if (t != 0.0) {
            double scaled[3];
            math->MultiplyVectorByScalar(1.0 - t, S, scaled);
            math->AddMultipleOfVector(scaled, t, V[k].data(), out);
            placed = true;
            double dir[3];
            math->SubtractVectors(V[k].data(), S, dir);
            if (math->NormalizeVector(dir) > 0.0) {
              math->CopyVector(dir, direction);
            }
          }
        }
        segments[j] = static_cast<int>(k);
      } else {
        // Past the last vertex: go on along the last segment of the line.
        for (size_t e = count - 1; e > 0; --e) {
          double dir[3];
          math->SubtractVectors(V[e].data(), V[e - 1].data(), dir);
          if (math->NormalizeVector(dir) > 0.0) {
            math->CopyVector(dir, direction);
            break;
          }
        }
        segments[j] = static_cast<int>(count - 1);
      }
    } else {
      // A step of zero or less, as with a negative link gap, stays with the segment of the
      // previous centre and keeps k.
      segments[j] = segments[j - 1];
    }
    if (!placed) {
      // Zero or negative steps, and steps beyond the line's end, follow the
      // current direction of travel.
      math->AddMultipleOfVector(q, s, direction, out);
    }
  }
}

// Writes one "index, x, y, z" row per ring centre. The text goes to a temporary file that is
// renamed over the target once complete, so a reader finds either the old file or the whole new
// one. An empty file name means no file is wanted and counts as success.
int ruvoStentMeshBuilder::WriteCenterLineFile() const
{
  if (CenterLineFileName.empty()) {
    return 0;
  }
  std::ostringstream text;
  // The classic locale keeps the decimal point a point; a decimal comma would merge with the
  // separators.
  text.imbue(std::locale::classic());
  for (size_t j = 0; j < CenterPoints.size(); ++j) {
    text << j << ", " << CenterPoints[j][0] << ", " << CenterPoints[j][1] << ", "
         << CenterPoints[j][2] << "\n";
  }
  const std::string& path = CenterLineFileName;
  const std::string::size_type slash = path.find_last_of('/');
  // The temporary file must share the target's folder because rename cannot cross file systems.
  // "a.txt" gives ".", "/a.txt" gives "/" and "out/a.txt" gives "out".
  const std::string folder =
    slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string pattern = folder + "/.stentcentreline-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ruvoTemporaryPaths::MakeFile(name.data(), 0666);
  if (fd < 0) {
    return 1;
  }
  const std::string bytes = text.str();
  bool ok = true;
  for (size_t written = 0; ok && written < bytes.size();) {
    // write may take only part of the bytes or be interrupted by a signal, so the loop goes on
    // from what was written.
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    ok = n > 0;
    written += ok ? static_cast<size_t>(n) : 0;
  }
  // ok stands last so that fsync and close run even after a failed write and the descriptor is
  // released.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(name.data(), path.c_str()) == 0) {
    // After the rename the temporary name no longer exists, so it is taken off the register
    // without an unlink.
    ruvoTemporaryPaths::Unregister(name.data());
    return 0;
  }
  ::unlink(name.data());
  ruvoTemporaryPaths::Unregister(name.data());
  return 1;
}

int ruvoStentMeshBuilder::BuildStent()
{
  return Build(STANDARD);
}

int ruvoStentMeshBuilder::BuildOverlappingCrownStent()
{
  return Build(OVERLAPPING);
}

int ruvoStentMeshBuilder::BuildStentType2()
{
  return Build(TYPE2);
}

// Runs the steps in the order they depend on each other: the count, the centres, the mesh, then
// the pairs. Refused parameters return before anything is changed, so an earlier mesh and its
// pairs survive.
int ruvoStentMeshBuilder::Build(int design)
{
  int N = 0;
  if (CheckParameters(design, &N)) {
    return 1;
  }
  // The strut and link builders read the count from this member, so it must hold the derived value
  // before they run.
  NumberOfCrowns = N;
  LayOutCenterPoints(design, N, CenterPoints, CenterSegments);
  // The crown length may have changed since the angle was set.
  ComputeStrutLength();
  if (design == STANDARD) {
    NumberOfBands = N + 2;
    BuildRingMesh();
    BuildStrutPairs();
    BuildLinks();
  } else if (design == OVERLAPPING) {
    NumberOfBands = static_cast<int>(CenterPoints.size() / 2);
    WriteCenterLineFile();
    BuildRingMesh();
    BuildOverlappingStrutPairs();
    BuildOverlappingLinks();
  } else {
    NumberOfBands = N + 2;
    BuildRingMeshType2();
    BuildStrutPairsType2();
    BuildLinksType2();
  }
  return 0;
}

// Frees the geometry objects made by AddMeshPoint before the mesh is emptied; after Initialize
// their pointers would be lost.
void ruvoStentMeshBuilder::ClearMesh()
{
  auto geometry = StentMesh->GetGeometryData();
  if (geometry) {
    for (auto it = geometry->Begin(); it != geometry->End(); ++it) {
      delete it->Value();
    }
    // Emptying the container keeps the deleted pointers from being reached again.
    geometry->Initialize();
  }
  StentMesh->Initialize();
  // Cell ids of the next mesh start at 0 again.
  StentMesh->SetLastCellId(0);
}

// Makes two vectors of length R that are at right angles to d and to each other, so that centre +
// e1 * cos + e2 * sin runs round the ring. d need not have unit length but must not be zero. For d
// = (4, 0, 0) and R = 1.5, e1 is (0, 0, 1.5) and e2 is (0, -1.5, 0).
void ruvoStentMeshBuilder::ComputeRingFrame(const double d[3], double e1[3], double e2[3]) const
{
  const double R = Diameter * 0.5;
  const double alongZX[3] = { -d[2], 0.0, d[0] };
  const double alongYX[3] = { d[1], -d[0], 0.0 };
  // Near the y axis the z-x vector shrinks towards zero, so the y-x one takes over. The limit
  // applies to d as given, not to its unit vector.
  const bool useYX = std::fabs(d[2]) + std::fabs(d[0]) < 0.05;
  const double* chosen = useYX ? alongYX : alongZX;
  double length = std::sqrt(chosen[0] * chosen[0] + chosen[1] * chosen[1] + chosen[2] * chosen[2]);
  // A short d along z is below the limit as well but has no y-x part: (0, 0, 0.01) gives zero
  // there, and the z-x vector is used after all.
  if (length <= 0.0) {
    chosen = useYX ? alongZX : alongYX;
    length = std::sqrt(chosen[0] * chosen[0] + chosen[1] * chosen[1] + chosen[2] * chosen[2]);
  }
  for (int a = 0; a < 3; ++a) {
    e1[a] = chosen[a] / length * R;
  }
  const double c[3] = { d[1] * e1[2] - d[2] * e1[1],
                        d[2] * e1[0] - d[0] * e1[2],
                        d[0] * e1[1] - d[1] * e1[0] };
  const double cl = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  for (int a = 0; a < 3; ++a) {
    e2[a] = c[a] / cl * R;
  }
}

// Gives the point its own geometry record, owned by this class until ClearMesh. Points must be
// added before AddNeighbor is called for them, as the neighbours are kept in that record.
void ruvoStentMeshBuilder::AddMeshPoint(int id, const double p[3])
{
  StentMeshType::PointType point;
  point[0] = p[0];
  point[1] = p[1];
  point[2] = p[2];
  StentMesh->SetPoint(id, point);
  StentMesh->SetGeometryData(id, new itk::SimplexMeshGeometry());
}

// Each mesh point takes over the line segment of its ring's centre; a straight stent has no line,
// and its points stay at -1.
void ruvoStentMeshBuilder::FillPointSegmentIndex(const std::vector<int>& ringOfPoint,
                                                 const std::vector<int>& centreSegments)
{
  PointSegmentIndex.assign(ringOfPoint.size(), -1);
  if (CenterLinePoints.empty()) {
    return;
  }
  for (size_t id = 0; id < ringOfPoint.size(); ++id) {
    PointSegmentIndex[id] = centreSegments[ringOfPoint[id]];
  }
}

void ruvoStentMeshBuilder::BuildRingMesh()
{
  ClearMesh();
  const int n = NumberOfStruts;
  const int t = 2 * n;
  const int K = static_cast<int>(CenterPoints.size());
  // K - 2 full rings of 2n points and two end rings of n. For n = 6 and K = 14 that is 144 + 12 =
  // 156, the same as 13 * 12.
  const int numberOfPoints = (K - 1) * t;
  // Valid for rings 1 to K - 2 only. Ids below t belong to the end rings: 0 to n - 1 to the first
  // and n to 2n - 1 to the last. Wrapping makes the last column a neighbour of column 0.
  auto id = [t](int ring, int column) { return t * ring + Wrap(column, t); };

  std::vector<int> ringOfPoint(numberOfPoints);
  // Both rings of a band share one frame, so a column has the same angle on either and the band is
  // not twisted.
  std::vector<std::array<double, 6>> frames(K / 2);
  for (int j = 0; j < K / 2; ++j) {
    const double* a = CenterPoints[2 * j].data();
    const double* b = CenterPoints[2 * j + 1].data();
    const double d[3] = { b[0] - a[0], b[1] - a[1], b[2] - a[2] };
    ComputeRingFrame(d, frames[j].data(), frames[j].data() + 3);
  }
  auto place = [&](int pointId, int ring, double angle) {
    const double* c = CenterPoints[ring].data();
    const double* e1 = frames[ring / 2].data();
    const double* e2 = e1 + 3;
    const double p[3] = { c[0] + e1[0] * std::cos(angle) + e2[0] * std::sin(angle),
                          c[1] + e1[1] * std::cos(angle) + e2[1] * std::sin(angle),
                          c[2] + e1[2] * std::cos(angle) + e2[2] * std::sin(angle) };
    AddMeshPoint(pointId, p);
    ringOfPoint[pointId] = ring;
  };
  const double step = kPi / n;
  for (int m = 0; m < n; ++m) {
    // End ring point m sits at the angle of column 2m; with n = 6 the columns are 30 degrees apart
    // and the end points 60.
    place(m, 0, m * step * 2);
  }
  for (int m = 0; m < n; ++m) {
    place(n + m, K - 1, m * step * 2);
  }
  for (int k = 1; k <= K - 2; ++k) {
    for (int c = 0; c < t; ++c) {
      place(id(k, c), k, c * step);
    }
  }
  StentMesh->SetCellsAllocationMethod(
    itk::MeshEnums::MeshClassCellsAllocationMethod::CellsAllocatedDynamicallyCellByCell);

  for (int m = 0; m < n; ++m) {
    StentMesh->AddEdge(m, (m + 1) % n);
  }
  for (int m = 0; m < n; ++m) {
    StentMesh->AddEdge(m, id(1, 2 * m));
  }
  for (int k = 1; k <= K - 2; ++k) {
    for (int c = 0; c < t; ++c) {
      StentMesh->AddEdge(id(k, c), id(k, c + 1));
    }
  }
  // Odd rings connect upwards at odd columns and even rings, below, at even columns. This gives
  // each point exactly three neighbours, as a simplex mesh needs.
  for (int k = 1; k < K - 2; k += 2) {
    for (int c = 1; c < t; c += 2) {
      StentMesh->AddEdge(id(k, c), id(k + 1, c));
    }
  }
  for (int k = 2; k < K - 2; k += 2) {
    for (int c = 0; c < t; c += 2) {
      StentMesh->AddEdge(id(k, c), id(k + 1, c));
    }
  }
  for (int m = 0; m < n; ++m) {
    StentMesh->AddEdge(n + m, n + (m + 1) % n);
  }
  for (int m = 0; m < n; ++m) {
    StentMesh->AddEdge(id(K - 2, 2 * m), n + m);
  }

  // The order of the three neighbours matters for the orientation of the surface. With columns
  // running right and rings running up, left-right-up and down-right-left turn the same way round,
  // and the end rings follow the same two patterns.
  for (int m = 0; m < n; ++m) {
    StentMesh->AddNeighbor(m, (m + n - 1) % n);
    StentMesh->AddNeighbor(m, (m + 1) % n);
    StentMesh->AddNeighbor(m, id(1, 2 * m));
  }
  for (int m = 0; m < n; ++m) {
    StentMesh->AddNeighbor(n + m, id(K - 2, 2 * m));
    StentMesh->AddNeighbor(n + m, n + (m + 1) % n);
    StentMesh->AddNeighbor(n + m, n + (m + n - 1) % n);
  }
  for (int k = 1; k <= K - 2; ++k) {
    for (int c = 0; c < t; ++c) {
      const int p = id(k, c);
      if (c % 2 == k % 2) {
        // K is even, so the last full ring connects upwards at even columns, and column c meets
        // end ring point c / 2.
        const int up = k == K - 2 ? n + c / 2 : id(k + 1, c);
        StentMesh->AddNeighbor(p, id(k, c - 1));
        StentMesh->AddNeighbor(p, id(k, c + 1));
        StentMesh->AddNeighbor(p, up);
      } else {
        // On ring 1 the columns that connect downwards are the even ones, so c / 2 is the matching
        // point of the first end ring.
        const int down = k == 1 ? c / 2 : id(k - 1, c);
        StentMesh->AddNeighbor(p, down);
        StentMesh->AddNeighbor(p, id(k, c + 1));
        StentMesh->AddNeighbor(p, id(k, c - 1));
      }
    }
  }
  FillPointSegmentIndex(ringOfPoint, CenterSegments);
}

namespace {
// n V's between a lower and an upper ring of 2n columns; upward V's have
// their apex on the upper ring.
void AddVs(std::vector<ruvoStentMeshBuilder::PointPair>& pairs,
           int n,
           int lower,
           int upper,
           bool upward)
{
  const int t = 2 * n;
  auto id = [t](int ring, int column) { return t * ring + Wrap(column, t); };
  for (int i = 0; i < n; ++i) {
    if (upward) {
      pairs.emplace_back(id(lower, 2 * i), id(upper, 2 * i + 1));
      // For the last V column 2i + 2 equals t and wraps to 0, which closes the crown: with n = 6
      // and i = 5 the feet are columns 10 and 0, the apex 11.
      pairs.emplace_back(id(lower, 2 * i + 2), id(upper, 2 * i + 1));
    } else {
      pairs.emplace_back(id(lower, 2 * i + 1), id(upper, 2 * i));
      pairs.emplace_back(id(lower, 2 * i + 1), id(upper, 2 * i + 2));
    }
  }
}
} // namespace

// Crown k lies between rings 2k and 2k + 1. Odd crowns point upwards in either configuration; even
// ones do so in configuration 0 and are mirrored in configuration 1. The odd crowns come first in
// the list, so the pairs are not in order along the stent.
void ruvoStentMeshBuilder::BuildStrutPairs()
{
  StrutPairs.clear();
  const int n = NumberOfStruts;
  const int N = NumberOfCrowns;
  for (int k = 1; k <= N; k += 2) {
    AddVs(StrutPairs, n, 2 * k, 2 * k + 1, true);
  }
  if (IdStentConfig != 0 && IdStentConfig != 1) {
    return;
  }
  for (int k = 2; k <= N; k += 2) {
    AddVs(StrutPairs, n, 2 * k, 2 * k + 1, IdStentConfig == 0);
  }
}

void ruvoStentMeshBuilder::BuildOverlappingStrutPairs()
{
  StrutPairs.clear();
  const int x = static_cast<int>(std::floor(CrownLength / LinkLength));
  for (int i = 0; i < NumberOfCrowns; ++i) {
    // A crown starts one band after the previous one and reaches across 2x + 1 steps. With x = 2
    // crown 0 runs from ring 2 to 7 and crown 1 from ring 4 to 9.
    AddVs(StrutPairs, NumberOfStruts, 2 * i + 2, 2 * i + 2 * x + 3, true);
  }
}

// Joins crown r to crown r + 1 with NumberOfLinks pairs per row. The settings select which ends of
// the crowns are joined, and each row is turned against the one before by LinkAlignment. Ring
// choices must agree with ComputeLinkGap, or straight links would no longer have the link length.
void ruvoStentMeshBuilder::BuildLinks()
{
  Links.clear();
  const int n = NumberOfStruts;
  const int t = 2 * n;
  const int N = NumberOfCrowns;
  if (N <= 1) {
    return;
  }
  // Ring offsets 0 and 1 are the start and end of crown r, 2 and 3 those of crown r + 1. So 1 to 2
  // spans the gap alone and 0 to 3 both crowns as well.
  struct Row
  {
    int fromOffset; // from-ring 2r + fromOffset
    int toOffset;   // to-ring 2r + toOffset
    int start;      // g_1
    int offset1;    // offset for orientation 1
    int offset2;    // offset for orientation 2
  };
  const bool outOfPhase = IdStentConfig == 1;
  const int o = LinkOrientation;
  const int c = IdLinkConnection;
  Row row{};
  bool found = true;
  if (outOfPhase && c == 2 && o == 0)
    row = { 1, 2, 1, 0, 0 };
  else if (outOfPhase && c == 3 && o == 0)
    row = { 0, 3, 0, 0, 0 };
  else if (outOfPhase && c == 0 && (o == 1 || o == 2))
    row = { 1, 3, 1, 1, -1 };
  else if (outOfPhase && c == 1 && (o == 1 || o == 2))
    row = { 0, 2, 0, 1, -1 };
  else if (!outOfPhase && c == 0 && o == 0)
    row = { 1, 3, 1, 0, 0 };
  else if (!outOfPhase && c == 1 && o == 0)
    row = { 0, 2, 0, 0, 0 };
  else if (!outOfPhase && c == 2 && (o == 1 || o == 2))
    row = { 1, 2, 1, -1, 1 };
  else if (!outOfPhase && c == 3 && (o == 1 || o == 2))
    row = { 0, 3, 0, 1, -1 };
  else
    found = false;
  if (!found) {
    ruvoLogWarning(kSource, __LINE__, "Please check link settings: this combination has no links");
    return;
  }
  // Mirrored crowns have their tips on odd and even columns in turn, so the shift per row must be
  // odd there; otherwise an even shift keeps to columns of the same kind.
  const long long rowStep = outOfPhase ? 2LL * LinkAlignment - 1 : 2LL * LinkAlignment;
  const int offset = o == 1 ? row.offset1 : (o == 2 ? row.offset2 : 0);
  // Links are spread in whole struts of two columns: n = 6 with 3 links gives s = 4 and columns 1,
  // 5 and 9 for a start of 1. The division drops any remainder.
  const int s = 2 * (n / NumberOfLinks);
  long long g = row.start;
  for (int r = 1; r <= N - 1; ++r) {
    const int from = 2 * r + row.fromOffset;
    const int to = 2 * r + row.toOffset;
    for (int k = 0; k < NumberOfLinks; ++k) {
      const int column = Wrap(g + static_cast<long long>(k) * s, t);
      // An offset of -1 at column 0 would be negative; adding t first keeps it in range before
      // wrapping.
      Links.emplace_back(t * from + column, t * to + Wrap(column + offset + t, t));
    }
    g = Wrap(g + rowStep, t);
  }
}

// Joins the same end of neighbouring crowns, two rings apart and so one link length apart.
// Connection 0 joins the upper ends and 1 the lower ends; other connections leave the list empty.
void ruvoStentMeshBuilder::BuildOverlappingLinks()
{
  Links.clear();
  if (LinkOrientation != 0 && LinkOrientation != -1) {
    return;
  }
  const int n = NumberOfStruts;
  const int t = 2 * n;
  const int N = NumberOfCrowns;
  const int x = static_cast<int>(std::floor(CrownLength / LinkLength));
  // Twice the spacing of BuildLinks. With n = 6 and 3 links s is 8, and a start of 3 gives columns
  // 3, 11 and, wrapped from 19, 7.
  const int s = 4 * (n / NumberOfLinks);
  if (IdLinkConnection == 0) {
    for (int i = 0; i <= N - 2; ++i) {
      // The upper ring of crown i, as set by BuildOverlappingStrutPairs.
      const int from = 2 * x + 2 * i + 3;
      // V tips lie on odd columns, so the rows alternate between two odd starts.
      const int start = i % 2 == 0 ? 3 : 1;
      for (int k = 0; k < NumberOfLinks; ++k) {
        const int column = Wrap(start + static_cast<long long>(k) * s, t);
        Links.emplace_back(t * from + column, t * (from + 2) + column);
      }
    }
  } else if (IdLinkConnection == 1) {
    long long g = 0;
    for (int r = 1; r <= N - 1; ++r) {
      for (int k = 0; k < NumberOfLinks; ++k) {
        const int column = Wrap(g + static_cast<long long>(k) * s, t);
        Links.emplace_back(t * 2 * r + column, t * (2 * r + 2) + column);
      }
      // An even shift keeps the links on the even columns, where the lower ends of the V's are.
      g = Wrap(g + 2LL * LinkAlignment, t);
    }
  }
}
