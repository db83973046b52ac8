#include "ruvoVMESurfaceParametric.h"

#include <vtkCellArray.h>
#include <vtkConeSource.h>
#include <vtkCubeSource.h>
#include <vtkCylinderSource.h>
#include <vtkMath.h>
#include <vtkNew.h>
#include <vtkPlaneSource.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSphereSource.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>
#include <vtkTriangleFilter.h>

#include <cmath>
#include <vector>

namespace {

// A rotation in degrees about an axis; a zero angle is none.
struct Rotation
{
  double Angle;
  double X;
  double Y;
  double Z;
};

// The rotation of orientation value 0, 1 or 2 (none for other values).
Rotation RotationOf(const Rotation (&table)[3], int axis)
{
  if (axis < 0 || axis > 2) {
    return { 0, 0, 0, 1 };
  }
  return table[axis];
}

const Rotation kConeRotations[3] = { { 0, 0, 0, 1 }, { 90, 0, 0, 1 }, { -90, 0, 1, 0 } };
const Rotation kCylinderRotations[3] = { { 90, 0, 0, 1 }, { 0, 0, 0, 1 }, { -90, 1, 0, 0 } };
const Rotation kEllipsoidRotations[3] = { { 0, 0, 0, 1 }, { 90, 0, 0, 1 }, { -90, 0, 1, 0 } };
// The hand-built shapes stand along z; "Y axis" turns them onto -y and
// "Z axis" onto -x.
const Rotation kBuiltRotations[3] = { { 0, 0, 0, 1 }, { 90, 1, 0, 0 }, { -90, 0, 1, 0 } };

// The poly data rotated (then, point by point, first scaled by `scale`).
vtkSmartPointer<vtkPolyData> Transformed(vtkPolyData* input,
                                         const Rotation& rotation,
                                         const double* scale = nullptr)
{
  vtkNew<vtkTransform> transform;
  if (rotation.Angle != 0) {
    transform->RotateWXYZ(rotation.Angle, rotation.X, rotation.Y, rotation.Z);
  }
  if (scale != nullptr) {
    transform->Scale(scale[0], scale[1], scale[2]);
  }
  transform->Update();
  vtkNew<vtkTransformPolyDataFilter> filter;
  filter->SetTransform(transform);
  filter->SetInputData(input);
  filter->Update();
  auto result = vtkSmartPointer<vtkPolyData>::New();
  result->ShallowCopy(filter->GetOutput());
  return result;
}

vtkSmartPointer<vtkPolyData> CopyOf(vtkPolyData* output)
{
  auto result = vtkSmartPointer<vtkPolyData>::New();
  result->ShallowCopy(output);
  return result;
}

} // namespace

void ruvoVMESurfaceParametric::InternalPreUpdate()
{
  ruvoVME::InternalInitialize();
}

void ruvoVMESurfaceParametric::InternalUpdate()
{
  vtkSmartPointer<vtkPolyData> shape;
  switch (m_GeometryType) {
    case PARAMETRIC_SPHERE:
      shape = BuildSphere();
      break;
    case PARAMETRIC_CONE:
      shape = BuildCone();
      break;
    case PARAMETRIC_CYLINDER:
      shape = BuildCylinder();
      break;
    case PARAMETRIC_CUBE:
      shape = BuildCube();
      break;
    case PARAMETRIC_PLANE:
      shape = BuildPlane();
      break;
    case PARAMETRIC_ELLIPSOID:
      shape = BuildEllipsoid();
      break;
    case PARAMETRIC_TRUNCATED_CONE:
      shape = BuildTruncatedCone();
      break;
    case PARAMETRIC_ELLIPTIC_CYLINDER:
      shape = BuildEllipticCylinder();
      break;
    default:
      return; // the surface keeps its last content
  }
  m_Surface->DeepCopy(shape);
}

vtkSmartPointer<vtkPolyData> ruvoVMESurfaceParametric::BuildSphere()
{
  vtkNew<vtkSphereSource> sphere;
  sphere->SetRadius(m_SphereRadius);
  sphere->SetPhiResolution(WholeResolutionOf(SPHERE_PHI));
  sphere->SetThetaResolution(WholeResolutionOf(SPHERE_THETA));
  sphere->Update();
  return CopyOf(sphere->GetOutput());
}

vtkSmartPointer<vtkPolyData> ruvoVMESurfaceParametric::BuildCone()
{
  vtkNew<vtkConeSource> cone;
  cone->SetHeight(m_ConeHeight);
  cone->SetRadius(m_ConeRadius);
  cone->SetCapping(m_ConeCapping > 0);
  cone->SetResolution(WholeResolutionOf(CONE));
  cone->Update();
  return Transformed(cone->GetOutput(), RotationOf(kConeRotations, m_ConeOrientationAxis));
}

vtkSmartPointer<vtkPolyData> ruvoVMESurfaceParametric::BuildCylinder()
{
  vtkNew<vtkCylinderSource> cylinder;
  cylinder->SetHeight(m_CylinderHeight);
  cylinder->SetRadius(m_CylinderRadius);
  cylinder->SetResolution(WholeResolutionOf(CYLINDER));
  cylinder->Update();
  return Transformed(cylinder->GetOutput(),
                     RotationOf(kCylinderRotations, m_CylinderOrientationAxis));
}

vtkSmartPointer<vtkPolyData> ruvoVMESurfaceParametric::BuildCube()
{
  // The Y length spans z and the Z length spans y.
  vtkNew<vtkCubeSource> cube;
  cube->SetXLength(m_CubeXLength);
  cube->SetYLength(m_CubeZLength);
  cube->SetZLength(m_CubeYLength);
  cube->Update();
  return CopyOf(cube->GetOutput());
}

vtkSmartPointer<vtkPolyData> ruvoVMESurfaceParametric::BuildPlane()
{
  vtkNew<vtkPlaneSource> plane;
  plane->SetXResolution(WholeResolutionOf(PLANE_X));
  plane->SetYResolution(WholeResolutionOf(PLANE_Y));
  plane->SetOrigin(m_PlaneOrigin);
  plane->SetPoint1(m_PlanePoint1);
  plane->SetPoint2(m_PlanePoint2);
  plane->Update();
  vtkNew<vtkTriangleFilter> triangles;
  triangles->SetInputConnection(plane->GetOutputPort());
  triangles->Update();
  return CopyOf(triangles->GetOutput());
}

vtkSmartPointer<vtkPolyData> ruvoVMESurfaceParametric::BuildEllipsoid()
{
  // A unit sphere scaled by the three semi-axes, so that no length is
  // divided by another: a zero length flattens the ellipsoid.
  vtkNew<vtkSphereSource> sphere;
  sphere->SetRadius(1.0);
  sphere->SetPhiResolution(WholeResolutionOf(ELLIPSOID_PHI));
  sphere->SetThetaResolution(WholeResolutionOf(ELLIPSOID_THETA));
  sphere->Update();
  const double scale[3] = { m_EllipsoidXLength, m_EllipsoidYLength, m_EllipsoidZLength };
  return Transformed(
    sphere->GetOutput(), RotationOf(kEllipsoidRotations, m_EllipsoidOrientationAxis), scale);
}

vtkSmartPointer<vtkPolyData> ruvoVMESurfaceParametric::BuildEllipticCylinder()
{
  // Two rings of n points, counter-clockwise seen from +z, at -H/2 and +H/2;
  // the side triangles and both caps face outwards.
  const int n = WholeResolutionOf(ELLIPTIC_CYLINDER);
  const double h = m_EllipticCylinderHeight / 2;
  vtkNew<vtkPoints> points;
  points->SetNumberOfPoints(2 * n);
  for (int ring = 0; ring < 2; ++ring) {
    for (int i = 0; i < n; ++i) {
      const double a = 2 * vtkMath::Pi() * i / n;
      points->SetPoint(ring * n + i,
                       m_EllipticCylinderR1 * std::cos(a),
                       m_EllipticCylinderR2 * std::sin(a),
                       ring == 0 ? -h : h);
    }
  }
  vtkNew<vtkCellArray> polys;
  for (int k = 0; k < n; ++k) {
    const vtkIdType next = (k + 1) % n;
    const vtkIdType first[3] = { k, n + next, n + k };
    const vtkIdType second[3] = { k, next, n + next };
    polys->InsertNextCell(3, first);
    polys->InsertNextCell(3, second);
  }
  if (m_EllipticCylinderCapping > 0) {
    std::vector<vtkIdType> cap(n);
    for (int i = 0; i < n; ++i) {
      cap[i] = n - 1 - i; // bottom backwards: facing -z
    }
    polys->InsertNextCell(n, cap.data());
    for (int i = 0; i < n; ++i) {
      cap[i] = n + i; // top forwards: facing +z
    }
    polys->InsertNextCell(n, cap.data());
  }
  vtkNew<vtkPolyData> shape;
  shape->SetPoints(points);
  shape->SetPolys(polys);
  return Transformed(shape, RotationOf(kBuiltRotations, m_EllipticCylinderOrientationAxis));
}

vtkSmartPointer<vtkPolyData> ruvoVMESurfaceParametric::BuildTruncatedCone()
{
  // Ring 0 at z = 0 with half the upper diameter, ring 1 at z = H with half
  // the lower one, both clockwise seen from +z; the side triangles and both
  // caps face outwards.
  const int n = WholeResolutionOf(TRUNCATED_CONE);
  const double radius[2] = { m_TruncatedConeUpperDiameter / 2, m_TruncatedConeLowerDiameter / 2 };
  const double z[2] = { 0, m_TruncatedConeHeight };
  vtkNew<vtkPoints> points;
  points->SetNumberOfPoints(2 * n);
  for (int ring = 0; ring < 2; ++ring) {
    for (int i = 0; i < n; ++i) {
      const double a = 2 * vtkMath::Pi() * i / n;
      points->SetPoint(
        ring * n + i, radius[ring] * std::sin(a), radius[ring] * std::cos(a), z[ring]);
    }
  }
  vtkNew<vtkCellArray> polys;
  for (int k = 0; k < n; ++k) {
    const vtkIdType next = (k + 1) % n;
    const vtkIdType first[3] = { n + k, n + next, k };
    const vtkIdType second[3] = { n + next, next, k };
    polys->InsertNextCell(3, first);
    polys->InsertNextCell(3, second);
  }
  if (m_TruncatedConeCapping > 0) {
    std::vector<vtkIdType> cap(n);
    for (int i = 0; i < n; ++i) {
      cap[i] = i; // bottom forwards: facing -z
    }
    polys->InsertNextCell(n, cap.data());
    for (int i = 0; i < n; ++i) {
      cap[i] = 2 * n - 1 - i; // top backwards: facing +z
    }
    polys->InsertNextCell(n, cap.data());
  }
  vtkNew<vtkPolyData> shape;
  shape->SetPoints(points);
  shape->SetPolys(polys);
  return Transformed(shape, RotationOf(kBuiltRotations, m_TruncatedConeOrientationAxis));
}
