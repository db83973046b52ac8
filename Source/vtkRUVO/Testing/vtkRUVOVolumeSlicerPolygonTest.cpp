#include "vtkRUVOVolumeSlicer.h"

#include "vtkRUVOTestErrorCatcher.h"
#include "vtkRUVOVolumeSlicerTestSupport.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkIdList.h>
#include <vtkImageData.h>
#include <vtkMath.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <cmath>
#include <string>
#include <vector>

using namespace sliceTest;

namespace {
// A cube 0 .. 8 with a ramp.
const Geometry kCube = { { 9, 9, 9 }, { 0, 0, 0 }, { 1, 1, 1 } };

double Ramp(const Vec3& p)
{
  return 2.0 * p[0] + 6.0 * p[1] + 3.0 * p[2];
}

// The plane n . p = c with two perpendicular in-plane axes whose cross
// product is n.
Plane PlaneOf(Vec3 n, double c)
{
  vtkMath::Normalize(n.data());
  Vec3 origin;
  for (int a = 0; a < 3; ++a) {
    origin[a] = c * n[a] / vtkMath::Dot(n.data(), n.data());
  }
  // Normalised n: origin = c n.
  Vec3 helper = std::fabs(n[0]) < 0.9 ? Vec3{ 1, 0, 0 } : Vec3{ 0, 1, 0 };
  Vec3 y, x;
  vtkMath::Cross(n.data(), helper.data(), y.data());
  vtkMath::Normalize(y.data());
  vtkMath::Cross(y.data(), n.data(), x.data());
  return { origin, x, y };
}

struct Polygon
{
  std::vector<Vec3> Points;   // in output point order
  std::vector<vtkIdType> Ids; // the polygon's vertex order
  std::vector<std::array<double, 2>> TCoords;
};

Polygon ReadPolygon(vtkPolyData* poly)
{
  Polygon result;
  if (poly->GetPoints() != nullptr) {
    for (vtkIdType i = 0; i < poly->GetNumberOfPoints(); ++i) {
      Vec3 p;
      poly->GetPoint(i, p.data());
      result.Points.push_back(p);
    }
  }
  vtkDataArray* tcoords = poly->GetPointData()->GetTCoords();
  if (tcoords != nullptr) {
    for (vtkIdType i = 0; i < tcoords->GetNumberOfTuples(); ++i) {
      result.TCoords.push_back({ tcoords->GetComponent(i, 0), tcoords->GetComponent(i, 1) });
    }
  }
  if (poly->GetNumberOfPolys() > 0) {
    vtkNew<vtkIdList> ids;
    poly->GetPolys()->InitTraversal();
    poly->GetPolys()->GetNextCell(ids);
    for (vtkIdType i = 0; i < ids->GetNumberOfIds(); ++i) {
      result.Ids.push_back(ids->GetId(i));
    }
  }
  return result;
}

// A texture slicer and a polygon slicer on the same plane, the texture
// connected as the polygon slicer's input 1.
struct SlicerPair
{
  SlicerPair(vtkDataSet* volume, const Plane& plane, int size = 64)
  {
    Texture = MakeOutput(size, size);
    TextureSlicer->SetOutput(Texture);
    TextureSlicer->SetInputData(volume);
    SetPlane(TextureSlicer, plane);
    PolygonSlicer->SetOutput(Output);
    PolygonSlicer->SetInputData(volume);
    PolygonSlicer->SetTextureConnection(TextureSlicer->GetOutputPort());
    SetPlane(PolygonSlicer, plane);
  }
  vtkSmartPointer<vtkImageData> Texture;
  vtkNew<vtkPolyData> Output;
  vtkNew<vtkRUVOVolumeSlicer> TextureSlicer;
  vtkNew<vtkRUVOVolumeSlicer> PolygonSlicer;
};

// Exterior angles of the polygon about n: each turn and their sum.
void ExpectConvexAndSimple(const std::vector<Vec3>& vertices, const float normal[3])
{
  const size_t n = vertices.size();
  const double nn[3] = { normal[0], normal[1], normal[2] };
  double turning = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const Vec3& a = vertices[i];
    const Vec3& b = vertices[(i + 1) % n];
    const Vec3& c = vertices[(i + 2) % n];
    double e1[3], e2[3], cross[3];
    for (int k = 0; k < 3; ++k) {
      e1[k] = b[k] - a[k];
      e2[k] = c[k] - b[k];
    }
    vtkMath::Cross(e1, e2, cross);
    // Clockwise about the normal: every turn is negative.
    EXPECT_LT(vtkMath::Dot(cross, nn), -1e-6) << "turn at vertex " << (i + 1) % n;
    turning += std::atan2(vtkMath::Norm(cross), vtkMath::Dot(e1, e2));
  }
  // A simple convex polygon turns once; a self-crossing one more often.
  EXPECT_NEAR(turning, 2.0 * vtkMath::Pi(), 1e-6);
}
} // namespace

// The cut through the box's middle perpendicular to z: the four vertical
// edges in edge order, the polygon visiting them as 0, 1, 3, 2.
TEST(vtkRUVOVolumeSlicerPolygon, AxisAlignedCutHasTheFourEdgePointsInOrder)
{
  auto volume = MakeImage(kCube, VTK_SHORT, Ramp);
  SlicerPair pair(volume, { { 4, 4, 4 }, { 1, 0, 0 }, { 0, 1, 0 } });
  pair.PolygonSlicer->Update();
  const Polygon polygon = ReadPolygon(pair.Output);
  const std::vector<Vec3> expected = { { 0, 0, 4 }, { 0, 8, 4 }, { 8, 0, 4 }, { 8, 8, 4 } };
  ASSERT_EQ(polygon.Points.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(polygon.Points[i][a], expected[i][a], 1e-6);
    }
  }
  EXPECT_EQ(polygon.Ids, (std::vector<vtkIdType>{ 0, 1, 3, 2 }));
}

TEST(vtkRUVOVolumeSlicerPolygon, CutPolygonsHaveOneVertexPerCornerAndNeverCrossThemselves)
{
  struct CutCase
  {
    const char* Name;
    Vec3 Normal;
    double C;
    size_t Vertices;
    Geometry Box = kCube;
  };
  // Boxes of other proportions: 8 x 8 x 1, a CT's 256 x 256 x 150 and a
  // rod 10 x 1 x 1. Their cuts have obtuse corners, where ordering by the
  // sine of the angle from one vertex crosses the polygon over itself.
  const Geometry flat = { { 9, 9, 2 }, { 0, 0, 0 }, { 1, 1, 1 } };
  const Geometry ct = { { 3, 3, 2 }, { 0, 0, 0 }, { 128, 128, 150 } };
  const Geometry rod = { { 11, 2, 2 }, { 0, 0, 0 }, { 1, 1, 1 } };
  const CutCase cases[] = {
    { "corner cut off", { 1, 1, 1 }, 2, 3 },
    { "through three corners", { 1, 1, 1 }, 8, 3 },
    { "rectangle through two vertical edges", { 1, 1, 0 }, 8, 4 },
    { "quadrilateral", { 1, 2, 3 }, 16, 4 },
    { "pentagon", { 1, 2, 3 }, 20, 5 },
    { "another pentagon", { 1, 1, 2 }, 12, 5 },
    { "hexagon", { 1, 1, 1 }, 12, 6 },
    { "on a face", { 0, 0, 1 }, 8, 4 },
    { "tangent at a corner", { 1, 1, 1 }, 0, 0 },
    { "tangent along an edge", { 1, 1, 0 }, 0, 0 },
    { "beside the box", { 0, 0, 1 }, 9, 0 },
    { "beside the box, oblique", { 1, 2, 3 }, 49, 0 },
    { "pentagon of a flat box", { 0.273, -0.7548, -0.5964 }, -3.8575, 5, flat },
    { "hexagon of a CT box", { 0.7022, -0.491, 0.5156 }, 55.1009, 6, ct },
    { "quadrilateral of a rod", { -0.5429, 0.5668, -0.6196 }, -0.7875, 4, rod },
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto volume = MakeImage(c.Box, VTK_SHORT, Ramp);
    double bounds[6];
    volume->GetBounds(bounds);
    const Plane plane = PlaneOf(c.Normal, c.C / vtkMath::Norm(c.Normal.data()));
    SlicerPair pair(volume, plane);
    pair.PolygonSlicer->Update();
    const Polygon polygon = ReadPolygon(pair.Output);
    ASSERT_EQ(polygon.Ids.size(), c.Vertices);
    if (c.Vertices == 0) {
      EXPECT_EQ(pair.Output->GetNumberOfPolys(), 0);
      continue;
    }
    ASSERT_EQ(polygon.Points.size(), c.Vertices);
    std::vector<Vec3> vertices;
    for (vtkIdType id : polygon.Ids) {
      vertices.push_back(polygon.Points[id]);
    }
    Vec3 n = c.Normal;
    vtkMath::Normalize(n.data());
    const double tolerance = 1e-5 * (bounds[1] + bounds[3] + bounds[5]);
    for (const Vec3& p : vertices) {
      // On the plane and on the box's surface.
      EXPECT_NEAR(
        vtkMath::Dot(p.data(), n.data()), c.C / vtkMath::Norm(c.Normal.data()), tolerance);
      bool onFace = false;
      for (int a = 0; a < 3; ++a) {
        EXPECT_GE(p[a], bounds[2 * a] - tolerance);
        EXPECT_LE(p[a], bounds[2 * a + 1] + tolerance);
        onFace = onFace || std::fabs(p[a] - bounds[2 * a]) < tolerance ||
                 std::fabs(p[a] - bounds[2 * a + 1]) < tolerance;
      }
      EXPECT_TRUE(onFace);
    }
    ExpectConvexAndSimple(vertices, pair.PolygonSlicer->GetGlobalPlaneAxisZ());
  }
}

// Each vertex's texture coordinates point at the texture pixel sampled at
// that vertex: pixel i holds the value at i x spacing from the texture's
// origin and covers texture coordinates (i .. i + 1) / size.
TEST(vtkRUVOVolumeSlicerPolygon, TextureCoordinatesPointAtThePixelSampledAtEachVertex)
{
  auto volume = MakeImage(kCube, VTK_FLOAT, Ramp);
  const Plane planes[] = {
    PlaneOf({ 1, 2, 3 }, 20 / std::sqrt(14.0)),
    PlaneOf({ 1, 1, 1 }, 12 / std::sqrt(3.0)),
    { { 4, 4, 4 }, { 1, 0, 0 }, { 0, 1, 0 } },
  };
  for (const Plane& plane : planes) {
    const int size = 64;
    SlicerPair pair(volume, plane, size);
    // Updating the polygon runs the texture slicer first.
    pair.PolygonSlicer->Update();
    ASSERT_NE(pair.Texture->GetPointData()->GetScalars(), nullptr);
    const Polygon polygon = ReadPolygon(pair.Output);
    ASSERT_GE(polygon.Points.size(), 3u);
    ASSERT_EQ(polygon.TCoords.size(), polygon.Points.size());
    const double* origin = pair.Texture->GetOrigin();
    const double* spacing = pair.Texture->GetSpacing();
    const float* x = pair.TextureSlicer->GetGlobalPlaneAxisX();
    const float* y = pair.TextureSlicer->GetGlobalPlaneAxisY();
    vtkDataArray* pixels = pair.Texture->GetPointData()->GetScalars();
    const size_t count = polygon.Points.size();
    Vec3 centre = { 0, 0, 0 };
    std::array<double, 2> centreTC = { 0, 0 };
    for (size_t v = 0; v < count; ++v) {
      const double pi = polygon.TCoords[v][0] * size - 0.5;
      const double pj = polygon.TCoords[v][1] * size - 0.5;
      for (int a = 0; a < 3; ++a) {
        const double at = origin[a] + pi * spacing[0] * x[a] + pj * spacing[1] * y[a];
        EXPECT_NEAR(at, polygon.Points[v][a], 1e-4) << "vertex " << v;
        centre[a] += polygon.Points[v][a] / count;
      }
      centreTC[0] += polygon.TCoords[v][0] / count;
      centreTC[1] += polygon.TCoords[v][1] / count;
    }
    // Inside the polygon (the centre and half way to each vertex) the
    // nearest pixel holds about the value there: texture coordinates are
    // affine in the plane.
    const double gradient = std::sqrt(4.0 + 36.0 + 9.0);
    for (size_t v = 0; v <= count; ++v) {
      Vec3 p = centre;
      std::array<double, 2> tc = centreTC;
      if (v < count) {
        for (int a = 0; a < 3; ++a) {
          p[a] = 0.5 * (centre[a] + polygon.Points[v][a]);
        }
        tc = { 0.5 * (centreTC[0] + polygon.TCoords[v][0]),
               0.5 * (centreTC[1] + polygon.TCoords[v][1]) };
      }
      const int i = static_cast<int>(std::floor(tc[0] * size));
      const int j = static_cast<int>(std::floor(tc[1] * size));
      ASSERT_GE(i, 0);
      ASSERT_LT(i, size);
      ASSERT_GE(j, 0);
      ASSERT_LT(j, size);
      EXPECT_NEAR(
        pixels->GetComponent(vtkIdType(j) * size + i, 0), Ramp(p), gradient * spacing[0] * 0.75)
        << "point " << v;
    }
  }
}

TEST(vtkRUVOVolumeSlicerPolygon, TextureGivenAsDataIsMeasuredFromItsFirstPixel)
{
  auto volume = MakeImage(kCube, VTK_SHORT, Ramp);
  vtkNew<vtkImageData> texture;
  texture->SetExtent(0, 15, 0, 15, 0, 0);
  texture->SetSpacing(0.5, 0.5, 1.0);
  texture->SetOrigin(0.0, 0.0, 4.0);
  vtkNew<vtkPolyData> output;
  vtkNew<vtkRUVOVolumeSlicer> slicer;
  slicer->SetOutput(output);
  slicer->SetInputData(volume);
  slicer->SetTexture(texture);
  SetPlane(slicer, { { 4, 4, 4 }, { 1, 0, 0 }, { 0, 1, 0 } });
  slicer->Update();
  const Polygon polygon = ReadPolygon(output);
  ASSERT_EQ(polygon.TCoords.size(), 4u);
  // (0, 0, 4) is the first pixel's sample; (8, 8, 4) lies 16 pixels on.
  EXPECT_NEAR(polygon.TCoords[0][0], 0.5 / 16, 1e-9);
  EXPECT_NEAR(polygon.TCoords[0][1], 0.5 / 16, 1e-9);
  EXPECT_NEAR(polygon.TCoords[3][0], 16.5 / 16, 1e-9);
  EXPECT_NEAR(polygon.TCoords[3][1], 16.5 / 16, 1e-9);
  EXPECT_EQ(slicer->GetGlobalPlaneOrigin()[2], 4.0);
}

TEST(vtkRUVOVolumeSlicerPolygon, MissingTextureIsReportedAndLeavesNoPolygon)
{
  auto volume = MakeImage(kCube, VTK_SHORT, Ramp);
  vtkNew<vtkPolyData> output;
  vtkNew<vtkRUVOVolumeSlicer> slicer;
  slicer->SetOutput(output);
  slicer->SetInputData(volume);
  SetPlane(slicer, { { 4, 4, 4 }, { 1, 0, 0 }, { 0, 1, 0 } });
  vtkRUVOTestErrorCatcher errors(slicer);
  slicer->Update();
  EXPECT_NE(errors.Text.find("No texture specified"), std::string::npos);
  EXPECT_EQ(output->GetNumberOfPolys(), 0);

  // A texture that is not image data is no texture either.
  vtkRUVOTestErrorCatcher again(slicer);
  vtkNew<vtkPolyData> notAnImage;
  slicer->SetInputData(1, notAnImage);
  slicer->Update();
  EXPECT_NE(again.Text.find("No texture specified"), std::string::npos);
  EXPECT_EQ(output->GetNumberOfPolys(), 0);
}
