#ifndef ruvoVMEProbeTestSupport_h
#define ruvoVMEProbeTestSupport_h

// Volumes with known values, small surfaces and poses shared by the tests
// of the nodes that put a volume's values onto a surface.

#include "ruvoMatrix.h"
#include "ruvoVMEStorage.h"
#include "ruvoVMESurface.h"
#include "ruvoVMEVolumeGray.h"

#include <gtest/gtest.h>

#include <vtkDoubleArray.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPlaneSource.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkSphereSource.h>

#include <cmath>
#include <string>
#include <vector>

namespace probeTest {

// The ramp 1 + 2x + 3y + 5z (+ offset) over [-10, 10]^3 of the volume's frame.
inline double Ramp(const double p[3])
{
  return 1.0 + 2.0 * p[0] + 3.0 * p[1] + 5.0 * p[2];
}
// Positions are looked up to 1/50 of a voxel: 2/50 along each axis.
const double kRampTolerance = (2.0 + 3.0 + 5.0) * 2.0 / 50.0 + 1e-6;

inline vtkSmartPointer<vtkImageData> RampImage(double offset = 0.0)
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(11, 11, 11);
  image->SetOrigin(-10, -10, -10);
  image->SetSpacing(2, 2, 2);
  vtkNew<vtkDoubleArray> scalars;
  scalars->SetNumberOfTuples(11 * 11 * 11);
  for (vtkIdType n = 0; n < scalars->GetNumberOfTuples(); ++n) {
    double p[3];
    image->GetPoint(n, p);
    scalars->SetValue(n, Ramp(p) + offset);
  }
  image->GetPointData()->SetScalars(scalars);
  return image;
}

// Value slope x along the volume's x over [0, 20] x [-2, 2] x [-2, 2].
inline vtkSmartPointer<vtkImageData> WallImage(double slope)
{
  auto image = vtkSmartPointer<vtkImageData>::New();
  image->SetDimensions(21, 5, 5);
  image->SetOrigin(0, -2, -2);
  vtkNew<vtkDoubleArray> scalars;
  scalars->SetNumberOfTuples(21 * 25);
  for (vtkIdType n = 0; n < scalars->GetNumberOfTuples(); ++n) {
    double p[3];
    image->GetPoint(n, p);
    scalars->SetValue(n, slope * p[0]);
  }
  image->GetPointData()->SetScalars(scalars);
  return image;
}

inline vtkSmartPointer<vtkPolyData> Sphere(double radius)
{
  vtkNew<vtkSphereSource> source;
  source->SetRadius(radius);
  source->SetThetaResolution(8);
  source->SetPhiResolution(6);
  source->Update();
  return source->GetOutput();
}

// A 2 x 2 square in the yz plane at x = 0 whose faces point along +x.
inline vtkSmartPointer<vtkPolyData> Square()
{
  vtkNew<vtkPlaneSource> source;
  source->SetOrigin(0, -1, -1);
  source->SetPoint1(0, 1, -1);
  source->SetPoint2(0, -1, 1);
  source->SetResolution(2, 2);
  source->Update();
  vtkSmartPointer<vtkPolyData> square = source->GetOutput();
  square->GetPointData()->SetNormals(nullptr);
  return square;
}

// A pose: a turn of `degrees` about z, then a move.
inline ruvoMatrix Pose(double x, double y, double z, double degrees = 0.0)
{
  ruvoMatrix m;
  const double a = degrees * std::acos(-1.0) / 180.0;
  double* e = m.GetElements();
  e[0] = std::cos(a);
  e[1] = -std::sin(a);
  e[4] = std::sin(a);
  e[5] = std::cos(a);
  e[3] = x;
  e[7] = y;
  e[11] = z;
  m.Modified();
  return m;
}

// `p` carried by the matrix of 16 row-major elements.
inline void Apply(const double* e, const double p[3], double out[3])
{
  for (int r = 0; r < 3; ++r) {
    out[r] = e[4 * r] * p[0] + e[4 * r + 1] * p[1] + e[4 * r + 2] * p[2] + e[4 * r + 3];
  }
}

// Documents, volumes and surfaces for a test's tree; the storages go with
// the test.
class TreeFixture : public ::testing::Test
{
protected:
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
  ruvoVMEVolumeGray* AddVolume(ruvoVME* parent, const char* name, vtkImageData* data)
  {
    ruvoVMEVolumeGray* volume = ruvoVMEVolumeGray::New();
    volume->SetName(name);
    EXPECT_EQ(0, volume->SetData(data, 0, 0));
    EXPECT_EQ(0, parent->AddChild(volume));
    return volume;
  }
  ruvoVMESurface* AddSurface(ruvoVME* parent, const char* name, vtkPolyData* data)
  {
    ruvoVMESurface* surface = ruvoVMESurface::New();
    surface->SetName(name);
    EXPECT_EQ(0, surface->SetData(data, 0));
    EXPECT_EQ(0, parent->AddChild(surface));
    return surface;
  }

  std::vector<ruvoVMEStorage*> m_Storages;
};
} // namespace probeTest

#endif
