#ifndef ruvoVMESlicerTestSupport_h
#define ruvoVMESlicerTestSupport_h

// The ramp volume, the geometry the slicer tests compute on their own and
// the fixture (a document with the volume and a slicer under a group),
// shared by the slicer node tests.

#include "ruvoVMESlicer.h"

#include "../../IO/Testing/ruvoIOTestSupport.h"
#include "ruvoMatrix.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMEOutputSurface.h"
#include "ruvoVMERoot.h"
#include "ruvoVMEStorage.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkIdList.h>
#include <vtkImageData.h>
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
#include <sstream>
#include <string>
#include <vector>

namespace slicerTest {

using Vec3 = std::array<double, 3>;

inline void RegisterSlicerClasses()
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

inline vtkSmartPointer<vtkMatrix4x4> MatrixOf(const PoseSpec& p)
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

inline ruvoMatrix Pose(const PoseSpec& p)
{
  ruvoMatrix pose;
  const vtkSmartPointer<vtkMatrix4x4> m = MatrixOf(p);
  for (int i = 0; i < 16; ++i) {
    pose.GetElements()[i] = m->GetElement(i / 4, i % 4);
  }
  pose.Modified();
  return pose;
}

inline Vec3 Apply(vtkMatrix4x4* m, const Vec3& p)
{
  const double in[4] = { p[0], p[1], p[2], 1 };
  double out[4];
  m->MultiplyPoint(in, out);
  return { out[0], out[1], out[2] };
}

inline Vec3 Column(vtkMatrix4x4* m, int c)
{
  return { m->GetElement(0, c), m->GetElement(1, c), m->GetElement(2, c) };
}

inline Vec3 Normalized(Vec3 v)
{
  vtkMath::Normalize(v.data());
  return v;
}

inline double Distance(const Vec3& a, const Vec3& b)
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
inline double Ramp(const Vec3& p)
{
  return 2.0 * p[0] + 4.0 * p[1] - 2.0 * p[2] + 40.0;
}

// The ramp volume with scalars of `type` and `components` components;
// component c holds (c + 1) times the ramp.
inline vtkSmartPointer<vtkImageData> RampVolume(int type = VTK_FLOAT,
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
inline std::vector<Vec3> CutOfBox(const Box& box, const Vec3& o, const Vec3& n)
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

inline Polygon ReadPolygon(vtkPolyData* poly)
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
inline ::testing::AssertionResult SamePoints(const std::vector<Vec3>& actual,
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
inline double SampleTexture(vtkImageData* image, double s, double t)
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

inline std::vector<double> Values(vtkDataSet* data)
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

} // namespace slicerTest

#endif
