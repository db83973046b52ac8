// Slicer nodes without a GUI: the cut of a ramp volume follows the poses of
// the node, its parent and the volume (texture values, polygon in the
// node's frame, texture coordinates), the slice keeps the volume's type,
// the material, links that change or go, copy and compare, and round trips
// through storage documents on disk, hostile ones included.
#include "ruvoVMESlicer.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "qxaMaterial.h"
#include "qxaVolumeMaterial.h"
#include "ruvoAutoPointer.h"
#include "ruvoDataPipeCustom.h"
#include "ruvoMatrix.h"
#include "ruvoTestLog.h"
#include "ruvoTransform.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMEItemVTK.h"
#include "ruvoVMEOutputSurface.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"
#include "ruvoVMESurface.h"
#include "ruvoVMEVolumeGray.h"
#include "ruvoVMEVolumeRGB.h"
#include "vtkRUVOVolumeSlicer.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkIdList.h>
#include <vtkImageData.h>
#include <vtkLookupTable.h>
#include <vtkMath.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkTransform.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Vec3 = std::array<double, 3>;

void RegisterSlicerClasses()
{
  ruvoTestRegisterStorageClasses();
}

// ---------------------------------------------------------------------------
// Geometry the tests compute on their own

// A pose: translation, then a rotation of Angle degrees about Axis, then a
// uniform scale.
struct PoseSpec
{
  Vec3 Translation;
  double Angle;
  Vec3 Axis;
  double Scale;
};

const PoseSpec kIdentity = { { 0, 0, 0 }, 0, { 0, 0, 1 }, 1 };

vtkSmartPointer<vtkMatrix4x4> MatrixOf(const PoseSpec& p)
{
  vtkNew<vtkTransform> t;
  t->Translate(p.Translation.data());
  if (p.Angle != 0) {
    t->RotateWXYZ(p.Angle, p.Axis.data());
  }
  t->Scale(p.Scale, p.Scale, p.Scale);
  auto m = vtkSmartPointer<vtkMatrix4x4>::New();
  m->DeepCopy(t->GetMatrix());
  return m;
}

ruvoMatrix Pose(const PoseSpec& p)
{
  ruvoMatrix pose;
  const vtkSmartPointer<vtkMatrix4x4> m = MatrixOf(p);
  for (int i = 0; i < 16; ++i) {
    pose.GetElements()[i] = m->GetElement(i / 4, i % 4);
  }
  pose.Modified();
  return pose;
}

Vec3 Apply(vtkMatrix4x4* m, const Vec3& p)
{
  const double in[4] = { p[0], p[1], p[2], 1 };
  double out[4];
  m->MultiplyPoint(in, out);
  return { out[0], out[1], out[2] };
}

Vec3 Column(vtkMatrix4x4* m, int c)
{
  return { m->GetElement(0, c), m->GetElement(1, c), m->GetElement(2, c) };
}

Vec3 Normalized(Vec3 v)
{
  vtkMath::Normalize(v.data());
  return v;
}

double Distance(const Vec3& a, const Vec3& b)
{
  return std::sqrt(vtkMath::Distance2BetweenPoints(a.data(), b.data()));
}

// A box and a linear ramp over it: the volume every slicing test cuts.
struct Box
{
  Vec3 Min;
  Vec3 Max;
  bool Contains(const Vec3& p, double margin) const
  {
    for (int a = 0; a < 3; ++a) {
      if (p[a] < Min[a] + margin || p[a] > Max[a] - margin) {
        return false;
      }
    }
    return true;
  }
};

// 17 x 13 x 13 samples 0.5 apart, first sample (-2, -1, -3).
const Box kBox = { { -2, -1, -3 }, { 6, 5, 3 } };
const int kDims[3] = { 17, 13, 13 };
const double kSpacing[3] = { 0.5, 0.5, 0.5 };

// Whole numbers from 26 to 78 at the samples, so that every scalar type
// holds them exactly.
double Ramp(const Vec3& p)
{
  return 2.0 * p[0] + 4.0 * p[1] - 2.0 * p[2] + 40.0;
}

// The ramp volume with scalars of `type` and `components` components;
// component c holds (c + 1) times the ramp.
vtkSmartPointer<vtkImageData> RampVolume(int type = VTK_FLOAT,
                                         int components = 1,
                                         double (*field)(const Vec3&) = Ramp)
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(kDims[0], kDims[1], kDims[2]);
  image->SetOrigin(kBox.Min.data());
  image->SetSpacing(kSpacing[0], kSpacing[1], kSpacing[2]);
  vtkSmartPointer<vtkDataArray> scalars;
  scalars.TakeReference(vtkDataArray::CreateDataArray(type));
  scalars->SetName("density");
  scalars->SetNumberOfComponents(components);
  scalars->SetNumberOfTuples(vtkIdType(kDims[0]) * kDims[1] * kDims[2]);
  vtkIdType n = 0;
  for (int k = 0; k < kDims[2]; ++k) {
    for (int j = 0; j < kDims[1]; ++j) {
      for (int i = 0; i < kDims[0]; ++i, ++n) {
        const Vec3 p = { kBox.Min[0] + i * kSpacing[0],
                         kBox.Min[1] + j * kSpacing[1],
                         kBox.Min[2] + k * kSpacing[2] };
        for (int c = 0; c < components; ++c) {
          scalars->SetComponent(n, c, (c + 1) * field(p));
        }
      }
    }
  }
  image->GetPointData()->SetScalars(scalars);
  return image;
}

// Where the plane through `o` with normal `n` cuts the box's twelve edges
// (each corner on the plane once).
std::vector<Vec3> CutOfBox(const Box& box, const Vec3& o, const Vec3& n)
{
  std::vector<Vec3> points;
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(n[k]) < 1e-12) {
      continue;
    }
    const int a = (k + 1) % 3;
    const int b = (k + 2) % 3;
    for (int e = 0; e < 4; ++e) {
      Vec3 p;
      p[a] = e / 2 == 0 ? box.Min[a] : box.Max[a];
      p[b] = e % 2 == 0 ? box.Min[b] : box.Max[b];
      p[k] = o[k] + (n[a] * (o[a] - p[a]) + n[b] * (o[b] - p[b])) / n[k];
      if (p[k] < box.Min[k] - 1e-9 || p[k] > box.Max[k] + 1e-9) {
        continue;
      }
      const bool known = std::any_of(
        points.begin(), points.end(), [&](const Vec3& q) { return Distance(p, q) < 1e-7; });
      if (!known) {
        points.push_back(p);
      }
    }
  }
  return points;
}

struct Polygon
{
  std::vector<Vec3> Points;
  std::vector<std::array<double, 2>> TCoords;
  std::vector<vtkIdType> Ids;
};

Polygon ReadPolygon(vtkPolyData* poly)
{
  Polygon result;
  for (vtkIdType i = 0; poly != nullptr && i < poly->GetNumberOfPoints(); ++i) {
    Vec3 p;
    poly->GetPoint(i, p.data());
    result.Points.push_back(p);
  }
  vtkDataArray* tcoords = poly != nullptr ? poly->GetPointData()->GetTCoords() : nullptr;
  for (vtkIdType i = 0; tcoords != nullptr && i < tcoords->GetNumberOfTuples(); ++i) {
    result.TCoords.push_back({ tcoords->GetComponent(i, 0), tcoords->GetComponent(i, 1) });
  }
  if (poly != nullptr && poly->GetNumberOfPolys() == 1) {
    vtkNew<vtkIdList> ids;
    poly->GetPolys()->InitTraversal();
    poly->GetPolys()->GetNextCell(ids);
    for (vtkIdType i = 0; i < ids->GetNumberOfIds(); ++i) {
      result.Ids.push_back(ids->GetId(i));
    }
  }
  return result;
}

// Whether two point sets agree, in any order.
::testing::AssertionResult SamePoints(const std::vector<Vec3>& actual,
                                      const std::vector<Vec3>& expected,
                                      double tolerance)
{
  std::ostringstream text;
  for (const Vec3& p : actual) {
    text << " (" << p[0] << " " << p[1] << " " << p[2] << ")";
  }
  text << " vs";
  for (const Vec3& p : expected) {
    text << " (" << p[0] << " " << p[1] << " " << p[2] << ")";
  }
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure() << "counts differ:" << text.str();
  }
  for (const Vec3& p : expected) {
    const bool found = std::any_of(
      actual.begin(), actual.end(), [&](const Vec3& q) { return Distance(p, q) < tolerance; });
    if (!found) {
      return ::testing::AssertionFailure() << "missing point:" << text.str();
    }
  }
  return ::testing::AssertionSuccess();
}

// Bilinear sample of component 0 of a one-slice image at texture
// coordinates (s, t): coordinate (i + 0.5) / size is the centre of pixel i.
double SampleTexture(vtkImageData* image, double s, double t)
{
  const int* ext = image->GetExtent();
  const int nx = ext[1] - ext[0] + 1;
  const int ny = ext[3] - ext[2] + 1;
  const double x = s * nx - 0.5;
  const double y = t * ny - 0.5;
  const int i = std::clamp(static_cast<int>(std::floor(x)), 0, nx - 2);
  const int j = std::clamp(static_cast<int>(std::floor(y)), 0, ny - 2);
  const double fx = x - i;
  const double fy = y - j;
  vtkDataArray* values = image->GetPointData()->GetScalars();
  auto at = [&](int a, int b) { return values->GetComponent(vtkIdType(b) * nx + a, 0); };
  return (1 - fx) * (1 - fy) * at(i, j) + fx * (1 - fy) * at(i + 1, j) +
         (1 - fx) * fy * at(i, j + 1) + fx * fy * at(i + 1, j + 1);
}

std::vector<double> Values(vtkDataSet* data)
{
  std::vector<double> values;
  vtkDataArray* scalars = data != nullptr ? data->GetPointData()->GetScalars() : nullptr;
  for (vtkIdType i = 0; scalars != nullptr && i < scalars->GetNumberOfTuples(); ++i) {
    values.push_back(scalars->GetComponent(i, 0));
  }
  return values;
}

// ---------------------------------------------------------------------------
// Fixture: a document with a ramp volume and a slicer under a group

class VMESlicer : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterSlicerClasses();
    m_Storage = NewStorage(m_Folder.File("slicer.kdx"));
    ruvoVMERoot* root = m_Storage->GetRoot();
    m_Volume = ruvoVMEVolumeGray::New();
    m_Volume->SetName("ct");
    ASSERT_EQ(0, m_Volume->SetData(RampVolume(), 0));
    ASSERT_EQ(0, root->AddChild(m_Volume));
    m_Group = ruvoVMEGroup::New();
    m_Group->SetName("frame");
    ASSERT_EQ(0, root->AddChild(m_Group));
    m_Slicer = ruvoVMESlicer::New();
    m_Slicer->SetName("cut");
    ASSERT_EQ(0, m_Group->AddChild(m_Slicer));
    m_Slicer->SetLink("SlicedVME", m_Volume);
  }
  void TearDown() override
  {
    for (ruvoVMEStorage* storage : m_Storages) {
      storage->Delete();
    }
  }

  ruvoVMEStorage* NewStorage(const std::string& path)
  {
    ruvoVMEStorage* storage = ruvoVMEStorage::New();
    storage->SetURL(path.c_str());
    m_Storages.push_back(storage);
    return storage;
  }

  // The slicer's pose in the volume's frame, from the test's own poses.
  static vtkSmartPointer<vtkMatrix4x4> SliceMatrix(const PoseSpec& parent,
                                                   const PoseSpec& slicer,
                                                   const PoseSpec& volume)
  {
    auto world = vtkSmartPointer<vtkMatrix4x4>::New();
    vtkMatrix4x4::Multiply4x4(MatrixOf(parent), MatrixOf(slicer), world);
    vtkNew<vtkMatrix4x4> inverse;
    vtkMatrix4x4::Invert(MatrixOf(volume), inverse);
    auto s = vtkSmartPointer<vtkMatrix4x4>::New();
    vtkMatrix4x4::Multiply4x4(inverse, world, s);
    return s;
  }

  // Checks the slicer's output against the cut of the ramp by the plane
  // that `s` (node frame to volume frame) puts there; `field` gives the
  // expected value, `tolerance` how close the texture must come.
  void ExpectCut(ruvoVMESlicer* slicer,
                 vtkMatrix4x4* s,
                 double (*field)(const Vec3&) = Ramp,
                 double tolerance = 0.02)
  {
    const Vec3 origin = Apply(s, { 0, 0, 0 });
    Vec3 x = Column(s, 0);
    Vec3 y = Column(s, 1);
    Vec3 n;
    vtkMath::Cross(x.data(), y.data(), n.data());
    x = Normalized(x);
    n = Normalized(n);
    vtkMath::Cross(n.data(), x.data(), y.data());
    const std::vector<Vec3> cut = CutOfBox(kBox, origin, n);

    vtkPolyData* surface = vtkPolyData::SafeDownCast(slicer->GetOutput()->GetVTKData());
    ASSERT_NE(nullptr, surface);
    const Polygon polygon = ReadPolygon(surface);
    vtkImageData* texture = ruvoVMEOutputSurface::SafeDownCast(slicer->GetOutput())->GetTexture();
    ASSERT_NE(nullptr, texture);
    const int* ext = texture->GetExtent();
    ASSERT_EQ(511, ext[1] - ext[0]);
    ASSERT_EQ(511, ext[3] - ext[2]);
    const std::vector<double> values = Values(texture);
    ASSERT_EQ(512u * 512u, values.size());

    if (cut.size() < 3) {
      EXPECT_EQ(0, surface->GetNumberOfPolys());
      EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](double v) { return v == 0; }));
      return;
    }

    // The polygon lies in the node's XY plane and, in the volume's frame,
    // where the plane cuts the box.
    ASSERT_EQ(cut.size(), polygon.Points.size());
    ASSERT_EQ(cut.size(), polygon.Ids.size());
    std::vector<Vec3> inVolume;
    for (const Vec3& p : polygon.Points) {
      EXPECT_NEAR(0.0, p[2], 1e-4);
      inVolume.push_back(Apply(s, p));
    }
    EXPECT_TRUE(SamePoints(inVolume, cut, 1e-3));

    // Pixel (i, j) lies at origin + i sx X + j sy Y: on the plane, the
    // ramp's value inside the box and 0 outside it.
    const double* first = texture->GetOrigin();
    const double* spacing = texture->GetSpacing();
    const Vec3 o = { first[0], first[1], first[2] };
    EXPECT_NEAR(
      0.0, vtkMath::Dot(n.data(), o.data()) - vtkMath::Dot(n.data(), origin.data()), 1e-4);
    int inside = 0;
    int wrong = 0;
    for (int j = 0; j < 512; ++j) {
      for (int i = 0; i < 512; ++i) {
        Vec3 p;
        for (int a = 0; a < 3; ++a) {
          p[a] = o[a] + i * spacing[0] * x[a] + j * spacing[1] * y[a];
        }
        const double value = values[std::size_t(j) * 512 + i];
        if (kBox.Contains(p, 1e-3)) {
          ++inside;
          wrong += std::fabs(value - field(p)) > tolerance ? 1 : 0;
        } else if (!kBox.Contains(p, -1e-3)) {
          wrong += value != 0 ? 1 : 0;
        }
      }
    }
    EXPECT_EQ(0, wrong);
    EXPECT_GT(inside, 512 * 512 / 5);

    // The texture coordinates put the image onto the polygon: at the
    // vertices' mean the texture holds the ramp's value there.
    ASSERT_EQ(polygon.Points.size(), polygon.TCoords.size());
    Vec3 mean = { 0, 0, 0 };
    double ts = 0;
    double tt = 0;
    for (std::size_t v = 0; v < polygon.Points.size(); ++v) {
      for (int a = 0; a < 3; ++a) {
        mean[a] += inVolume[v][a] / inVolume.size();
      }
      ts += polygon.TCoords[v][0] / polygon.TCoords.size();
      tt += polygon.TCoords[v][1] / polygon.TCoords.size();
    }
    EXPECT_NEAR(field(mean), SampleTexture(texture, ts, tt), tolerance);
  }

  ruvoTestFolder m_Folder;
  ruvoVMEStorage* m_Storage = nullptr;
  std::vector<ruvoVMEStorage*> m_Storages;
  ruvoVMEVolumeGray* m_Volume = nullptr;
  ruvoVMEGroup* m_Group = nullptr;
  ruvoVMESlicer* m_Slicer = nullptr;
};

// ---------------------------------------------------------------------------
// Slicing

TEST_F(VMESlicer, PosesMoveTheCut)
{
  struct Case
  {
    const char* Name;
    PoseSpec Parent;
    PoseSpec Slicer;
    PoseSpec Volume;
  };
  const Case cases[] = {
    { "identity: the volume's z = 0", kIdentity, kIdentity, kIdentity },
    { "slicer raised", kIdentity, { { 0, 0, 1.2 }, 0, { 0, 0, 1 }, 1 }, kIdentity },
    { "slicer upright", kIdentity, { { 0, 2, 0 }, 90, { 1, 0, 0 }, 1 }, kIdentity },
    { "slicer oblique", kIdentity, { { 1, 2, 0.5 }, 35, { 1, 2, 0.5 }, 1 }, kIdentity },
    { "slicer steep", kIdentity, { { 2, 2, 0 }, 70, { 1, -1, 0.2 }, 1 }, kIdentity },
    { "parent moved and turned",
      { { 0.5, -0.5, 1 }, 20, { 0, 0, 1 }, 1 },
      { { 1, 1, 0 }, 30, { 0, 1, 0 }, 1 },
      kIdentity },
    { "parent scaled", { { 0, 0, 0.5 }, 10, { 1, 0, 0 }, 2 }, kIdentity, kIdentity },
    { "volume posed",
      kIdentity,
      { { 4, 2, 0 }, 90, { 0, 1, 0 }, 1 },
      { { 5, 0, 0 }, 90, { 0, 0, 1 }, 1 } },
    { "all posed",
      { { -1, 0, 2 }, 15, { 1, 1, 0 }, 1 },
      { { 2, 1, -1 }, 40, { 0.3, 1, 0 }, 1 },
      { { 0, 3, 1 }, -25, { 0, 1, 1 }, 1 } },
    { "plane misses the volume", kIdentity, { { 0, 0, 10 }, 0, { 0, 0, 1 }, 1 }, kIdentity },
    { "back to identity", kIdentity, kIdentity, kIdentity },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    m_Group->SetMatrix(Pose(c.Parent));
    m_Slicer->SetMatrix(Pose(c.Slicer));
    m_Volume->SetMatrix(Pose(c.Volume));
    ExpectCut(m_Slicer, SliceMatrix(c.Parent, c.Slicer, c.Volume));
  }
}

TEST_F(VMESlicer, MovingTheVolumesParentMovesTheCut)
{
  ruvoVMEGroup* holder = ruvoVMEGroup::New();
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(holder));
  ASSERT_EQ(0, m_Volume->ReparentTo(holder));
  ASSERT_EQ(m_Volume, m_Slicer->GetLink("SlicedVME"));
  const PoseSpec poses[] = {
    kIdentity,
    { { 0, 0, 1 }, 0, { 0, 0, 1 }, 1 },
    { { 1, 0, 0 }, 30, { 1, 0, 0 }, 1 },
  };
  for (const PoseSpec& pose : poses) {
    holder->SetMatrix(Pose(pose));
    ExpectCut(m_Slicer, SliceMatrix(kIdentity, kIdentity, pose));
  }
}

TEST_F(VMESlicer, FiltersGetThePlaneInTheVolumesFrame)
{
  struct Case
  {
    const char* Name;
    PoseSpec Volume;
    Vec3 AxisX;
  };
  const Case cases[] = {
    { "identity", kIdentity, { 1, 0, 0 } },
    { "volume turned about z", { { 0, 0, 0 }, 90, { 0, 0, 1 }, 1 }, { 0, -1, 0 } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    m_Volume->SetMatrix(Pose(c.Volume));
    m_Slicer->GetOutput()->GetVTKData();
    for (vtkRUVOVolumeSlicer* filter :
         { m_Slicer->GetPolygonSlicer(), m_Slicer->GetTextureSlicer() }) {
      double origin[3];
      float x[3];
      filter->GetPlaneOrigin(origin);
      filter->GetPlaneAxisX(x);
      for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(0.0, origin[a], 1e-12);
        EXPECT_NEAR(c.AxisX[a], x[a], 1e-6);
      }
      // The filter turns the Y axis it was handed back to the pose's.
      const float* y = filter->GetPlaneAxisY();
      vtkNew<vtkMatrix4x4> inverse;
      vtkMatrix4x4::Invert(MatrixOf(c.Volume), inverse);
      const Vec3 expected = Column(inverse, 1);
      for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(expected[a], y[a], 1e-6);
      }
    }
  }
}

TEST_F(VMESlicer, SliceKeepsTheVolumesTypeAndComponents)
{
  struct Case
  {
    int Type;
    int Components;
    double Tolerance; // integer slices round to the nearest value
  };
  const Case cases[] = {
    { VTK_FLOAT, 1, 0.02 },         { VTK_DOUBLE, 1, 0.02 }, { VTK_SHORT, 1, 0.55 },
    { VTK_UNSIGNED_CHAR, 1, 0.55 }, { VTK_INT, 1, 0.55 },    { VTK_UNSIGNED_CHAR, 3, 0.55 },
  };
  const PoseSpec oblique = { { 1, 2, 0.5 }, 35, { 1, 2, 0.5 }, 1 };
  m_Slicer->SetMatrix(Pose(oblique));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Type) + " x " + std::to_string(c.Components));
    ruvoVME* volume = nullptr;
    if (c.Components == 1) {
      ASSERT_EQ(0, m_Volume->SetData(RampVolume(c.Type), 0));
      volume = m_Volume;
    } else {
      ruvoVMEVolumeRGB* rgb = ruvoVMEVolumeRGB::New();
      ASSERT_EQ(0, rgb->SetData(RampVolume(c.Type, c.Components), 0));
      ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(rgb));
      m_Slicer->SetLink("SlicedVME", rgb);
      volume = rgb;
    }
    ExpectCut(m_Slicer, SliceMatrix(kIdentity, oblique, kIdentity), Ramp, c.Tolerance);
    vtkImageData* texture = ruvoVMEOutputSurface::SafeDownCast(m_Slicer->GetOutput())->GetTexture();
    vtkDataArray* scalars = texture->GetPointData()->GetScalars();
    EXPECT_EQ(c.Type, scalars->GetDataType());
    EXPECT_EQ(c.Components, scalars->GetNumberOfComponents());
    EXPECT_EQ(m_Slicer->GetTextureImage(), m_Slicer->GetMaterial()->m_TextureImage);
    // Component c holds (c + 1) times the ramp, as in the volume.
    for (vtkIdType t = 0; t < scalars->GetNumberOfTuples(); t += 997) {
      for (int k = 1; k < c.Components; ++k) {
        EXPECT_NEAR((k + 1) * scalars->GetComponent(t, 0), scalars->GetComponent(t, k), 2.1);
      }
    }
    EXPECT_STREQ(volume->GetName(), m_Slicer->GetVolumeName());
  }
}

// A second field for volumes that change.
double OtherRamp(const Vec3& p)
{
  return -3.0 * p[0] + 1.0 * p[1] + 5.0 * p[2] + 60.0;
}

TEST_F(VMESlicer, ANewSlicerShowsNothingAndCarriesATextureMaterial)
{
  ruvoAutoPointer<ruvoVMESlicer> fresh = ruvoVMESlicer::New();
  EXPECT_STREQ("ruvoVMESlicer", fresh->GetTypeName());
  EXPECT_TRUE(fresh->IsA("ruvoVME"));
  EXPECT_STREQ("ruvoPipeSurfaceTextured", fresh->GetVisualPipe().GetCStr());
  EXPECT_NE(nullptr, ruvoVMESlicer::GetIcon());
  EXPECT_FALSE(fresh->IsDataAvailable());
  EXPECT_FALSE(fresh->IsAnimated());
  std::vector<double> stamps = { 1.0 };
  fresh->GetLocalTimeStamps(stamps);
  EXPECT_TRUE(stamps.empty());
  EXPECT_EQ(512, fresh->GetTextureResolution());

  fresh->GetOutput()->Update();
  EXPECT_STREQ("none", fresh->GetVolumeName());
  vtkPolyData* surface = vtkPolyData::SafeDownCast(fresh->GetOutput()->GetVTKData());
  ASSERT_NE(nullptr, surface);
  EXPECT_EQ(0, surface->GetNumberOfPoints());

  ruvoVMEOutputSurface* output = ruvoVMEOutputSurface::SafeDownCast(fresh->GetOutput());
  ASSERT_NE(nullptr, output);
  qxaMaterial* material = fresh->GetMaterial();
  EXPECT_EQ(material, fresh->GetAttribute("MaterialAttributes"));
  EXPECT_EQ(material, output->GetMaterial());
  EXPECT_EQ(qxaMaterial::MATERIAL_TEXTURE, material->m_MaterialType);
  EXPECT_EQ(0, material->m_TextureMappingMode);
  EXPECT_EQ(fresh->GetTextureImage(), material->m_TextureImage);
  EXPECT_EQ(-1, material->m_TextureID);
  EXPECT_NE(nullptr, output->GetTexture());
  // The "gray" preset: 128 opaque greys, entry i at i / 128 (kept in bytes).
  ASSERT_EQ(128, material->m_ColorLut->GetNumberOfTableValues());
  for (int i = 0; i < 128; i += 9) {
    double rgba[4];
    material->m_ColorLut->GetTableValue(i, rgba);
    EXPECT_NEAR(i / 128.0, rgba[0], 0.5 / 255) << i;
    EXPECT_NEAR(rgba[0], rgba[2], 1e-6) << i;
    EXPECT_EQ(1.0, rgba[3]) << i;
  }

  std::ostringstream printout;
  fresh->SetMatrix(Pose({ { 7.25, 0, 0 }, 0, { 0, 0, 1 }, 1 }));
  fresh->Print(printout);
  EXPECT_NE(std::string::npos, printout.str().find("Transform:")) << printout.str();
  EXPECT_NE(std::string::npos, printout.str().find("7.25")) << printout.str();
}

TEST_F(VMESlicer, MaterialRangeComesFromTheGrayVolumesTableOrTheSlice)
{
  // A gray volume: its colour table's range, whatever the slice holds.
  m_Volume->GetMaterial()->m_ColorLut->SetTableRange(-100, 900);
  m_Slicer->GetOutput()->GetVTKData();
  qxaMaterial* material = m_Slicer->GetMaterial();
  EXPECT_EQ(-100, material->m_TableRange[0]);
  EXPECT_EQ(900, material->m_TableRange[1]);
  EXPECT_EQ(-100, material->m_ColorLut->GetTableRange()[0]);
  EXPECT_EQ(900, material->m_ColorLut->GetTableRange()[1]);
  // The table keeps its grey entries through the update.
  double rgba[4];
  material->m_ColorLut->GetTableValue(64, rgba);
  EXPECT_NEAR(0.5, rgba[0], 0.5 / 255);
  EXPECT_NEAR(0.5, rgba[1], 0.5 / 255);

  // Another volume: the range of the slice itself (0 outside the box, the
  // ramp's values on the plane).
  ruvoVMEVolumeRGB* rgb = ruvoVMEVolumeRGB::New();
  ASSERT_EQ(0, rgb->SetData(RampVolume(VTK_FLOAT, 3), 0));
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(rgb));
  m_Slicer->SetLink("SlicedVME", rgb);
  m_Slicer->GetOutput()->GetVTKData();
  const std::vector<double> values = Values(m_Slicer->GetTextureImage());
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(*std::min_element(values.begin(), values.end()), material->m_TableRange[0]);
  EXPECT_EQ(*std::max_element(values.begin(), values.end()), material->m_TableRange[1]);
  EXPECT_EQ(0, material->m_TableRange[0]);
  EXPECT_NEAR(Ramp({ 6, 5, 0 }), material->m_TableRange[1], 0.1);
}

TEST_F(VMESlicer, AMaterialMadeForAGrayVolumeCopiesItsColourTable)
{
  vtkLookupTable* volumeTable = m_Volume->GetMaterial()->m_ColorLut;
  volumeTable->SetNumberOfTableValues(3);
  volumeTable->SetTableValue(0, 1, 0, 0, 1);
  volumeTable->SetTableValue(1, 0, 1, 0, 0.5);
  volumeTable->SetTableValue(2, 0, 0, 1, 1);
  volumeTable->SetTableRange(10, 20);
  m_Slicer->RemoveAttribute("MaterialAttributes");
  qxaMaterial* material = m_Slicer->GetMaterial();
  EXPECT_EQ(material, ruvoVMEOutputSurface::SafeDownCast(m_Slicer->GetOutput())->GetMaterial());
  // The copy survives the material's own rebuilds at every update.
  m_Slicer->GetOutput()->GetVTKData();
  material->UpdateProp();
  ASSERT_EQ(3, material->m_ColorLut->GetNumberOfTableValues());
  for (int i = 0; i < 3; ++i) {
    double mine[4];
    double theirs[4];
    material->m_ColorLut->GetTableValue(i, mine);
    volumeTable->GetTableValue(i, theirs);
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(theirs[c], mine[c]) << i << " " << c;
    }
  }
  EXPECT_EQ(10, material->m_TableRange[0]);
  EXPECT_EQ(20, material->m_TableRange[1]);
}

TEST_F(VMESlicer, ChangedLinksReslice)
{
  const PoseSpec oblique = { { 1, 2, 0.5 }, 35, { 1, 2, 0.5 }, 1 };
  m_Slicer->SetMatrix(Pose(oblique));
  const auto s = SliceMatrix(kIdentity, oblique, kIdentity);
  ExpectCut(m_Slicer, s);
  EXPECT_TRUE(m_Slicer->IsDataAvailable());
  EXPECT_STREQ("ct", m_Slicer->GetVolumeName());

  // New data in the linked volume.
  ASSERT_EQ(0, m_Volume->SetData(RampVolume(VTK_FLOAT, 1, OtherRamp), 0));
  ExpectCut(m_Slicer, s, OtherRamp);

  // Another volume linked.
  ruvoVMEVolumeGray* other = ruvoVMEVolumeGray::New();
  other->SetName("second");
  ASSERT_EQ(0, other->SetData(RampVolume(), 0));
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(other));
  m_Slicer->SetLink("SlicedVME", other);
  ExpectCut(m_Slicer, s);
  EXPECT_STREQ("second", m_Slicer->GetVolumeName());

  // Nodes that give nothing to slice: the output keeps its last contents.
  const Polygon before =
    ReadPolygon(vtkPolyData::SafeDownCast(m_Slicer->GetOutput()->GetVTKData()));
  ASSERT_FALSE(before.Points.empty());
  const std::vector<double> texture = Values(m_Slicer->GetTextureImage());
  ruvoVMEVolumeGray* empty = ruvoVMEVolumeGray::New();
  empty->SetName("empty");
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(empty));
  ruvoVMESurface* surface = ruvoVMESurface::New();
  surface->SetName("skin");
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(surface));
  struct Case
  {
    const char* Name;
    ruvoVME* Link;
    const char* Shown;
  };
  ruvoVMESlicer* partner = ruvoVMESlicer::New();
  partner->SetName("partner");
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(partner));
  partner->SetLink("SlicedVME", m_Slicer);
  const Case cases[] = {
    { "a volume without data", empty, "empty" },
    // Its output has no scalars: the name stays as it was.
    { "a slicer that slices this one", partner, nullptr },
    { "a surface without data", surface, "skin" },
    { "the slicer itself", m_Slicer, "cut" },
    { "no link", nullptr, "none" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    m_Slicer->SetMatrix(Pose({ { 0, 1, 0 }, 10, { 1, 0, 0 }, 1 }));
    m_Slicer->SetLink("SlicedVME", c.Link);
    const Polygon after =
      ReadPolygon(vtkPolyData::SafeDownCast(m_Slicer->GetOutput()->GetVTKData()));
    EXPECT_TRUE(SamePoints(after.Points, before.Points, 1e-9));
    EXPECT_EQ(texture, Values(m_Slicer->GetTextureImage()));
    if (c.Shown != nullptr) {
      EXPECT_STREQ(c.Shown, m_Slicer->GetVolumeName());
    }
    EXPECT_FALSE(m_Slicer->IsDataAvailable() && c.Link == m_Slicer);
  }
  EXPECT_FALSE(m_Slicer->IsDataAvailable());
}

TEST_F(VMESlicer, ParentlessSlicerIsPlacedByItsOwnPose)
{
  ruvoAutoPointer<ruvoVMESlicer> loose = ruvoVMESlicer::New();
  const PoseSpec pose = { { 1, 0, 0.5 }, 30, { 0, 1, 0 }, 1 };
  const PoseSpec volumePose = { { 0, 0, 1 }, 0, { 0, 0, 1 }, 1 };
  loose->SetMatrix(Pose(pose));
  m_Volume->SetMatrix(Pose(volumePose));
  loose->SetLink("SlicedVME", m_Volume);
  ASSERT_EQ(nullptr, loose->GetParent());
  ExpectCut(loose, SliceMatrix(kIdentity, pose, volumePose));
}

TEST_F(VMESlicer, PosesThatGiveNoPlaneKeepTheLastSlice)
{
  m_Slicer->GetOutput()->GetVTKData();
  const Polygon before =
    ReadPolygon(vtkPolyData::SafeDownCast(m_Slicer->GetOutput()->GetVTKData()));
  ASSERT_EQ(4u, before.Points.size());
  const std::vector<double> texture = Values(m_Slicer->GetTextureImage());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case
  {
    const char* Name;
    int Element;
    double Value;
  };
  const Case cases[] = {
    { "NaN translation", 3, nan }, { "NaN rotation", 5, nan }, { "infinite offset", 11, inf },
    { "huge scale", 0, 1e308 },    { "flat pose", 10, 0.0 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ruvoMatrix pose = Pose({ { 0, 0, 0.5 }, 0, { 0, 0, 1 }, 1 });
    if (c.Element == 10) {
      // Every column in the XY plane: a pose that cannot be undone.
      pose.GetElements()[8] = pose.GetElements()[9] = pose.GetElements()[10] = 0.0;
    } else {
      pose.GetElements()[c.Element] = c.Value;
    }
    pose.Modified();
    m_Slicer->SetMatrix(pose);
    const Polygon after =
      ReadPolygon(vtkPolyData::SafeDownCast(m_Slicer->GetOutput()->GetVTKData()));
    EXPECT_TRUE(SamePoints(after.Points, before.Points, 1e-9));
    EXPECT_EQ(texture, Values(m_Slicer->GetTextureImage()));
  }
  // A usable pose again slices again.
  const PoseSpec raised = { { 0, 0, 1 }, 0, { 0, 0, 1 }, 1 };
  m_Slicer->SetMatrix(Pose(raised));
  ExpectCut(m_Slicer, SliceMatrix(kIdentity, raised, kIdentity));
}

// ---------------------------------------------------------------------------
// Copy, compare and storage

TEST_F(VMESlicer, CopySlicesTheSameVolumeWithItsOwnFilters)
{
  const PoseSpec oblique = { { 1, 2, 0.5 }, 35, { 1, 2, 0.5 }, 1 };
  m_Slicer->SetMatrix(Pose(oblique));
  m_Slicer->GetOutput()->GetVTKData();

  ruvoVMESlicer* copy = ruvoVMESlicer::New();
  ASSERT_EQ(0, m_Group->AddChild(copy));
  EXPECT_FALSE(copy->Equals(m_Slicer));
  ASSERT_EQ(0, copy->DeepCopy(m_Slicer));
  EXPECT_TRUE(copy->Equals(m_Slicer));
  EXPECT_TRUE(m_Slicer->Equals(copy));
  EXPECT_STREQ("cut", copy->GetName());
  EXPECT_STREQ("ct", copy->GetVolumeName());
  EXPECT_EQ(m_Volume, copy->GetLink("SlicedVME"));
  // The copy's link is mandatory: the volume knows it.
  EXPECT_EQ(ruvoVME::MANDATORY_LINK, copy->GetLinks().at("SlicedVME").m_Type);
  const ruvoVME::BackLinksList& back = m_Volume->GetBackLinks();
  EXPECT_NE(back.end(),
            std::find(back.begin(),
                      back.end(),
                      std::make_pair(std::string("SlicedVME"), static_cast<ruvoVME*>(copy))));

  // Its output comes from its own filters, pipe and material.
  ExpectCut(copy, SliceMatrix(kIdentity, oblique, kIdentity));
  EXPECT_NE(m_Slicer->GetOutput()->GetVTKData(), copy->GetOutput()->GetVTKData());
  qxaMaterial* material = copy->GetMaterial();
  EXPECT_NE(m_Slicer->GetMaterial(), material);
  EXPECT_EQ(copy->GetTextureImage(), material->m_TextureImage);
  EXPECT_EQ(material, ruvoVMEOutputSurface::SafeDownCast(copy->GetOutput())->GetMaterial());
  ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::SafeDownCast(copy->GetDataPipe());
  ASSERT_NE(nullptr, pipe);
  EXPECT_EQ(1, pipe->GetDependOnAbsPose());
  // Moving the copy moves its cut only.
  const PoseSpec raised = { { 0, 0, 1 }, 0, { 0, 0, 1 }, 1 };
  copy->SetMatrix(Pose(raised));
  ExpectCut(copy, SliceMatrix(kIdentity, raised, kIdentity));
  ExpectCut(m_Slicer, SliceMatrix(kIdentity, oblique, kIdentity));
  EXPECT_FALSE(copy->Equals(m_Slicer));
  copy->SetMatrix(Pose(oblique));
  EXPECT_TRUE(copy->Equals(m_Slicer));

  // Another volume, or none, makes another slicer.
  ruvoVMEVolumeGray* other = ruvoVMEVolumeGray::New();
  other->SetName("ct");
  ASSERT_EQ(0, other->SetData(RampVolume(), 0));
  ASSERT_EQ(0, m_Storage->GetRoot()->AddChild(other));
  copy->SetLink("SlicedVME", other);
  EXPECT_FALSE(copy->Equals(m_Slicer));
  copy->SetLink("SlicedVME", nullptr);
  EXPECT_FALSE(copy->Equals(m_Slicer));
  EXPECT_FALSE(m_Slicer->Equals(copy));
}

TEST_F(VMESlicer, SlicersCompareByTheirLinksBeforeAnyUpdate)
{
  m_Slicer->GetOutput()->GetVTKData();
  ASSERT_STREQ("ct", m_Slicer->GetVolumeName());
  ruvoVMESlicer* twin = ruvoVMESlicer::New();
  twin->SetName("cut");
  ASSERT_EQ(0, m_Group->AddChild(twin));
  twin->SetLink("SlicedVME", m_Volume);
  EXPECT_TRUE(twin->Equals(m_Slicer));
  EXPECT_TRUE(m_Slicer->Equals(twin));
  twin->SetLink("SlicedVME", nullptr);
  EXPECT_FALSE(twin->Equals(m_Slicer));
}

TEST_F(VMESlicer, CopyFromAnotherTypeFailsAndChangesNothing)
{
  const PoseSpec pose = { { 0, 0, 1 }, 0, { 0, 0, 1 }, 1 };
  m_Slicer->SetMatrix(Pose(pose));
  m_Slicer->GetOutput()->GetVTKData();
  ruvoAutoPointer<ruvoVMESlicer> reference = ruvoVMESlicer::New();
  ASSERT_EQ(0, reference->DeepCopy(m_Slicer));
  ruvoAutoPointer<ruvoVMEVolumeGray> gray = ruvoVMEVolumeGray::New();
  gray->SetName("other");
  ruvoAutoPointer<ruvoVMEGroup> group = ruvoVMEGroup::New();
  for (ruvoVME* source : { static_cast<ruvoVME*>(gray.GetPointer()),
                           static_cast<ruvoVME*>(group.GetPointer()),
                           static_cast<ruvoVME*>(nullptr) }) {
    ruvoTestLog log;
    EXPECT_EQ(1, m_Slicer->DeepCopy(source));
    EXPECT_TRUE(log.Contains("Cannot copy VME of type")) << log.Text();
    EXPECT_FALSE(m_Slicer->CanCopy(source));
    EXPECT_TRUE(reference->Equals(m_Slicer));
    EXPECT_STREQ("cut", m_Slicer->GetName());
    EXPECT_EQ(m_Volume, m_Slicer->GetLink("SlicedVME"));
    EXPECT_FALSE(m_Slicer->Equals(source));
  }
  ExpectCut(m_Slicer, SliceMatrix(kIdentity, pose, kIdentity));
  EXPECT_EQ(0, m_Slicer->DeepCopy(m_Slicer));
  ExpectCut(m_Slicer, SliceMatrix(kIdentity, pose, kIdentity));
}

TEST_F(VMESlicer, RoundTripRestoredTwice)
{
  const std::string path = m_Folder.File("slicer.kdx");
  const PoseSpec parent = { { 0.5, -0.5, 1 }, 20, { 0, 0, 1 }, 1 };
  const PoseSpec pose = { { 1, 1, 0 }, 30, { 0, 1, 0 }, 1 };
  m_Group->SetMatrix(Pose(parent));
  m_Slicer->SetMatrix(Pose(pose));
  m_Slicer->GetOutput()->GetVTKData();
  ASSERT_EQ(0, m_Storage->Store());

  ruvoVMEStorage* loaded = NewStorage(path);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(0, loaded->Restore());
    ruvoVMERoot* root = loaded->GetRoot();
    ASSERT_EQ(2, root->GetNumberOfChildren());
    ruvoVME* group = root->GetChild(1);
    ASSERT_EQ(1, group->GetNumberOfChildren());
    ruvoVMESlicer* restored = ruvoVMESlicer::SafeDownCast(group->GetChild(0));
    ASSERT_NE(nullptr, restored);
    EXPECT_EQ(root->GetChild(0), restored->GetLink("SlicedVME"));
    EXPECT_STREQ("ct", restored->GetVolumeName());
    EXPECT_TRUE(
      restored->GetTransform()->GetMatrix()->Equals(m_Slicer->GetTransform()->GetMatrix()));
    EXPECT_TRUE(restored->Equals(m_Slicer));
    EXPECT_TRUE(m_Slicer->Equals(restored));
    ExpectCut(restored, SliceMatrix(parent, pose, kIdentity));

    // The restored material shows the restored slice with the grey table.
    qxaMaterial* material = restored->GetMaterial();
    EXPECT_EQ(material, restored->GetAttribute("MaterialAttributes"));
    EXPECT_EQ(material, ruvoVMEOutputSurface::SafeDownCast(restored->GetOutput())->GetMaterial());
    EXPECT_EQ(qxaMaterial::MATERIAL_TEXTURE, material->m_MaterialType);
    EXPECT_EQ(restored->GetTextureImage(), material->m_TextureImage);
    ASSERT_EQ(128, material->m_ColorLut->GetNumberOfTableValues());
    for (int i : { 0, 64, 127 }) {
      double mine[4];
      double theirs[4];
      material->m_ColorLut->GetTableValue(i, mine);
      m_Slicer->GetMaterial()->m_ColorLut->GetTableValue(i, theirs);
      for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(theirs[c], mine[c]) << i << " " << c;
      }
    }
  }
}

TEST_F(VMESlicer, HostileDocumentsAreRefusedOrReadSafely)
{
  const std::string path = m_Folder.File("slicer.kdx");
  m_Slicer->SetMatrix(Pose({ { 0, 0, 0.5 }, 0, { 0, 0, 1 }, 1 }));
  m_Slicer->GetOutput()->GetVTKData();
  ASSERT_EQ(0, m_Storage->Store());
  const std::string text = ruvoTestReadFile(path);
  const std::size_t node = text.find("Type=\"ruvoVMESlicer\"");
  ASSERT_NE(std::string::npos, node);
  const std::size_t open = text.find("<Transform", node);
  const std::size_t body = text.find(">", open) + 1;
  const std::size_t close = text.find("</Transform>", open);
  ASSERT_NE(std::string::npos, close);
  const std::string link = "<Link Name=\"SlicedVME\" NodeId=\"1\"";
  ASSERT_NE(std::string::npos, text.find(link, node));

  auto replaced = [&](const std::string& what, const std::string& with) {
    std::string hostile = text;
    const std::size_t at = hostile.find(what, node);
    EXPECT_NE(std::string::npos, at) << what;
    if (at != std::string::npos) {
      hostile.replace(at, what.size(), with);
    }
    return hostile;
  };
  const std::string pose = text.substr(body, close - body);
  struct Case
  {
    const char* Name;
    std::string Document;
    bool Restored;
    bool Linked;
    const char* Log; // expected in the log, or null
  };
  const Case cases[] = {
    { "no pose",
      text.substr(0, open) + text.substr(close + std::string("</Transform>").size()),
      false,
      false,
      "Parse Error while parsing <" },
    { "a pose of too few numbers", replaced(pose, "1 0 0 0 0 1"), false, false, nullptr },
    { "a pose of NaN",
      replaced(pose, "nan nan nan nan 0 1 0 0 0 0 1 0 0 0 0 1"),
      true,
      true,
      nullptr },
    { "a flat pose", replaced(pose, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1"), true, true, nullptr },
    { "a link to a missing node",
      replaced(link, "<Link Name=\"SlicedVME\" NodeId=\"99\""),
      true,
      false,
      nullptr },
    { "a link to the slicer itself",
      replaced(link, "<Link Name=\"SlicedVME\" NodeId=\"3\""),
      true,
      true,
      nullptr },
    { "a link to its parent group",
      replaced(link, "<Link Name=\"SlicedVME\" NodeId=\"2\""),
      true,
      true,
      nullptr },
    { "a material of another class",
      replaced("<Item Type=\"qxaMaterial\">", "<Item Type=\"qxaVolumeMaterial\">"),
      true,
      true,
      nullptr },
  };
  int count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string hostilePath = m_Folder.File("hostile" + std::to_string(count++) + ".kdx");
    ruvoTestWriteFile(hostilePath, c.Document);
    ruvoVMEStorage* loaded = NewStorage(hostilePath);
    ruvoTestLog log;
    if (!c.Restored) {
      EXPECT_NE(0, loaded->Restore());
      if (c.Log != nullptr) {
        EXPECT_TRUE(log.Contains(c.Log)) << log.Text();
      }
      continue;
    }
    ASSERT_EQ(0, loaded->Restore());
    ruvoVMERoot* root = loaded->GetRoot();
    ASSERT_EQ(2, root->GetNumberOfChildren());
    ruvoVMESlicer* restored = ruvoVMESlicer::SafeDownCast(root->GetChild(1)->GetChild(0));
    ASSERT_NE(nullptr, restored);
    EXPECT_EQ(c.Linked, restored->GetLink("SlicedVME") != nullptr);
    // Whatever it holds, the restored slicer updates, and slices only
    // a volume through a usable plane.
    vtkPolyData* surface = vtkPolyData::SafeDownCast(restored->GetOutput()->GetVTKData());
    ASSERT_NE(nullptr, surface);
    const bool slices = restored->GetLink("SlicedVME") == root->GetChild(0) &&
                        std::string(c.Name).find("pose") == std::string::npos;
    EXPECT_EQ(slices ? 4 : 0, surface->GetNumberOfPoints());
    qxaMaterial* material = restored->GetMaterial();
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(material, restored->GetAttribute("MaterialAttributes"));
    EXPECT_EQ(material, ruvoVMEOutputSurface::SafeDownCast(restored->GetOutput())->GetMaterial());
    EXPECT_EQ(restored->GetTextureImage(), material->m_TextureImage);
    ruvoGUI* none = nullptr;
    EXPECT_EQ(none, restored->GetGuiIfAny());
  }
}

} // namespace
