#ifndef ruvoVMESurfaceParametric_h
#define ruvoVMESurfaceParametric_h

#include "ruvoVME.h"

#include <vtkSmartPointer.h>

#include <vector>

class ruvoGUI;
class ruvoTransform;
class vtkPolyData;

// A node whose surface is generated from a few numbers: one of eight shapes
// (sphere, cone, cylinder, cube, plane, ellipsoid, truncated cone, elliptic
// cylinder), placed in the parent's frame by the node's own pose. The node
// keeps the parameters of every shape at once, so switching the shape loses
// nothing. The surface is rebuilt whenever the output is brought up to date
// and whenever a field of the settings panel is committed.
//
// Resolutions are whole numbers in a range that every shape can build
// (GetResolutionRange); values from the setters, a document or the panel
// are rounded and clamped into it, and a NaN keeps the value held.
// Orientations take 0, 1 or 2 ("X axis", "Y axis", "Z axis"); a capping
// flag is on when greater than 0.
//
// Ownership: the node holds one reference on its pose transform, owns the
// surface poly data (input 0 of its custom data pipe) and hands its output
// and data pipe to ruvoVME; the material is a node attribute. The shape
// sub-panels belong to the node's panel.
class ruvoVMESurfaceParametric : public ruvoVME
{
public:
  ruvoObjectMacro(ruvoVMESurfaceParametric, ruvoVME);

  // Shapes, in chooser order: the values of the geometry type.
  enum GeometryType
  {
    PARAMETRIC_SPHERE = 0,
    PARAMETRIC_CONE,
    PARAMETRIC_CYLINDER,
    PARAMETRIC_CUBE,
    PARAMETRIC_PLANE,
    PARAMETRIC_ELLIPSOID,
    PARAMETRIC_TRUNCATED_CONE,
    PARAMETRIC_ELLIPTIC_CYLINDER,
    NUMBER_OF_GEOMETRIES
  };

  // Owner ids of the panel: one per shape sub-panel (every field of a
  // sub-panel reports its shape's id), then the shape chooser.
  enum PARAMETRIC_WIDGET_ID
  {
    ID_SPHERE_PANEL = ruvoVME::ID_LAST + 1,
    ID_CONE_PANEL,
    ID_CYLINDER_PANEL,
    ID_CUBE_PANEL,
    ID_PLANE_PANEL,
    ID_ELLIPSOID_PANEL,
    ID_TRUNCATED_CONE_PANEL,
    ID_ELLIPTIC_CYLINDER_PANEL,
    ID_GEOMETRY_TYPE
  };

  // The parameters that are resolutions.
  enum Resolution
  {
    SPHERE_PHI,
    SPHERE_THETA,
    CONE,
    CYLINDER,
    PLANE_X,
    PLANE_Y,
    ELLIPSOID_PHI,
    ELLIPSOID_THETA,
    TRUNCATED_CONE,
    ELLIPTIC_CYLINDER
  };
  // The whole numbers a resolution is clamped to.
  static void GetResolutionRange(Resolution which, double& min, double& max);

  ~ruvoVMESurfaceParametric() override;

  // The type's 15x15 XPM picture.
  static const char* const* GetIcon();

  // Parameter accessors; a setter that changes a value marks the node
  // modified. The geometry type accepts any int (outside 0..7 the surface
  // keeps its last content).
  int GetGeometryType() const { return m_GeometryType; }
  void SetGeometryType(int type);

  double GetSphereRadius() const { return m_SphereRadius; }
  void SetSphereRadius(double radius);
  double GetSpherePhiRes() const { return m_SpherePhiRes; }
  void SetSpherePhiRes(double res);
  double GetSphereThetaRes() const { return m_SphereThetaRes; }
  void SetSphereThetaRes(double res);

  double GetConeHeight() const { return m_ConeHeight; }
  void SetConeHeight(double height);
  double GetConeRadius() const { return m_ConeRadius; }
  void SetConeRadius(double radius);
  int GetConeCapping() const { return m_ConeCapping; }
  void SetConeCapping(int capping);
  double GetConeRes() const { return m_ConeRes; }
  void SetConeRes(double res);
  int GetConeOrientationAxis() const { return m_ConeOrientationAxis; }
  void SetConeOrientationAxis(int axis);

  double GetCylinderHeight() const { return m_CylinderHeight; }
  void SetCylinderHeight(double height);
  double GetCylinderRadius() const { return m_CylinderRadius; }
  void SetCylinderRadius(double radius);
  double GetCylinderRes() const { return m_CylinderRes; }
  void SetCylinderRes(double res);
  int GetCylinderOrientationAxis() const { return m_CylinderOrientationAxis; }
  void SetCylinderOrientationAxis(int axis);

  double GetCubeXLength() const { return m_CubeXLength; }
  void SetCubeXLength(double length);
  double GetCubeYLength() const { return m_CubeYLength; }
  void SetCubeYLength(double length);
  double GetCubeZLength() const { return m_CubeZLength; }
  void SetCubeZLength(double length);

  double GetPlaneXRes() const { return m_PlaneXRes; }
  void SetPlaneXRes(double res);
  double GetPlaneYRes() const { return m_PlaneYRes; }
  void SetPlaneYRes(double res);
  const double* GetPlaneOrigin() const { return m_PlaneOrigin; }
  void SetPlaneOrigin(const double origin[3]);
  const double* GetPlanePoint1() const { return m_PlanePoint1; }
  void SetPlanePoint1(const double point[3]);
  const double* GetPlanePoint2() const { return m_PlanePoint2; }
  void SetPlanePoint2(const double point[3]);

  double GetEllipsoidXLength() const { return m_EllipsoidXLength; }
  void SetEllipsoidXLength(double length);
  double GetEllipsoidYLength() const { return m_EllipsoidYLength; }
  void SetEllipsoidYLength(double length);
  double GetEllipsoidZLength() const { return m_EllipsoidZLength; }
  void SetEllipsoidZLength(double length);
  double GetEllipsoidPhiRes() const { return m_EllipsoidPhiRes; }
  void SetEllipsoidPhiRes(double res);
  double GetEllipsoidThetaRes() const { return m_EllipsoidThetaRes; }
  void SetEllipsoidThetaRes(double res);
  int GetEllipsoidOrientationAxis() const { return m_EllipsoidOrientationAxis; }
  void SetEllipsoidOrientationAxis(int axis);

  // The truncated cone's sizes are diameters: the upper one at z = 0, the
  // lower one at z = height.
  double GetTruncatedConeHeight() const { return m_TruncatedConeHeight; }
  void SetTruncatedConeHeight(double height);
  double GetTruncatedConeUpperDiameter() const { return m_TruncatedConeUpperDiameter; }
  void SetTruncatedConeUpperDiameter(double diameter);
  double GetTruncatedConeLowerDiameter() const { return m_TruncatedConeLowerDiameter; }
  void SetTruncatedConeLowerDiameter(double diameter);
  double GetTruncatedConeRes() const { return m_TruncatedConeRes; }
  void SetTruncatedConeRes(double res);
  int GetTruncatedConeCapping() const { return m_TruncatedConeCapping; }
  void SetTruncatedConeCapping(int capping);
  int GetTruncatedConeOrientationAxis() const { return m_TruncatedConeOrientationAxis; }
  void SetTruncatedConeOrientationAxis(int axis);

  double GetEllipticCylinderHeight() const { return m_EllipticCylinderHeight; }
  void SetEllipticCylinderHeight(double height);
  double GetEllipticCylinderR1() const { return m_EllipticCylinderR1; }
  void SetEllipticCylinderR1(double r1);
  double GetEllipticCylinderR2() const { return m_EllipticCylinderR2; }
  void SetEllipticCylinderR2(double r2);
  double GetEllipticCylinderRes() const { return m_EllipticCylinderRes; }
  void SetEllipticCylinderRes(double res);
  int GetEllipticCylinderCapping() const { return m_EllipticCylinderCapping; }
  void SetEllipticCylinderCapping(int capping);
  int GetEllipticCylinderOrientationAxis() const { return m_EllipticCylinderOrientationAxis; }
  void SetEllipticCylinderOrientationAxis(int axis);

  // The node's pose (never null) and the generated surface (owned; empty
  // until the first update).
  ruvoTransform* GetTransform() const { return m_Transform; }
  vtkPolyData* GetSurface() const { return m_Surface; }

  // The pose takes a copy of the matrix; Modified.
  void SetMatrix(const ruvoMatrix& matrix) override;
  // One entry: the pose's time stamp.
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override;
  // "ruvoPipeSurface".
  ruvoString GetVisualPipe() override;

  // The node copy, the pose and every shape's parameters, then a rebuild;
  // 1 (logged, nothing changed) when the source is not a parametric
  // surface or the node copy fails.
  int DeepCopy(ruvoVME* source) override;
  // The node comparison, equal poses, geometry types and every parameter
  // of all eight shapes exactly equal.
  bool Equals(ruvoVME* other) override;

  // The node keys, then "Transform", "Geometry" and every shape's keys.
  // "EllipsoidOrientationAxis" repeats the cylinder's orientation, as
  // older readers expect; the ellipsoid's is "EllipsoidOrientation".
  int InternalStore(ruvoStorageElement* parent) override;
  // 1 when the node keys or "Transform" cannot be read; other keys that
  // are missing or unreadable leave their parameter as it was.
  int InternalRestore(ruvoStorageElement* node) override;

  // The base panel, the shape chooser and one sub-panel per shape, of which
  // only the current shape's is shown and enabled.
  ruvoGUI* CreateGui() override;
  // The sub-panel of a shape; null without a panel or out of range.
  ruvoGUI* GetShapePanel(int shape) const;
  // Shows and enables the sub-panel of `shape` only (none outside 0..7);
  // nothing without a panel.
  void ShowShapePanel(int shape);

  // Committed sub-panel fields and the shape chooser rebuild the surface,
  // mark the node modified and send CAMERA_UPDATE up the tree; everything
  // else goes to the node's base handling.
  void OnEvent(ruvoEventBase* event) override;

protected:
  ruvoVMESurfaceParametric();

  void InternalPreUpdate() override;
  // Rebuilds the surface of the current shape.
  void InternalUpdate() override;

  // The shape builders: a new poly data of the shape.
  vtkSmartPointer<vtkPolyData> BuildSphere();
  vtkSmartPointer<vtkPolyData> BuildCone();
  vtkSmartPointer<vtkPolyData> BuildCylinder();
  vtkSmartPointer<vtkPolyData> BuildCube();
  vtkSmartPointer<vtkPolyData> BuildPlane();
  vtkSmartPointer<vtkPolyData> BuildEllipsoid();
  vtkSmartPointer<vtkPolyData> BuildTruncatedCone();
  vtkSmartPointer<vtkPolyData> BuildEllipticCylinder();

  // Rounds and clamps every resolution held (a NaN becomes the initial
  // value), e.g. after the panel wrote into them.
  void ClampResolutions();

  ruvoTransform* m_Transform = nullptr;
  vtkPolyData* m_Surface = nullptr;
  ruvoGUI* m_ShapeGui[NUMBER_OF_GEOMETRIES] = {};

  int m_GeometryType = PARAMETRIC_SPHERE;

  double m_SphereRadius = 2.0;
  double m_SpherePhiRes = 10;
  double m_SphereThetaRes = 10;

  double m_ConeHeight = 5.0;
  double m_ConeRadius = 2.0;
  int m_ConeCapping = 0;
  double m_ConeRes = 20;
  int m_ConeOrientationAxis = 0;

  double m_CylinderHeight = 5.0;
  double m_CylinderRadius = 2.0;
  double m_CylinderRes = 20;
  int m_CylinderOrientationAxis = 1;

  double m_CubeXLength = 2.0;
  double m_CubeYLength = 2.0;
  double m_CubeZLength = 2.0;

  double m_PlaneXRes = 2;
  double m_PlaneYRes = 2;
  double m_PlaneOrigin[3] = { 0, 0, 0 };
  double m_PlanePoint1[3] = { 2, 0, 0 };
  double m_PlanePoint2[3] = { 0, 3, 0 };

  double m_EllipsoidXLength = 1.0;
  double m_EllipsoidYLength = 2.0;
  double m_EllipsoidZLength = 3.0;
  double m_EllipsoidPhiRes = 10;
  double m_EllipsoidThetaRes = 10;
  int m_EllipsoidOrientationAxis = 0;

  double m_TruncatedConeHeight = 5.0;
  double m_TruncatedConeUpperDiameter = 4.0;
  double m_TruncatedConeLowerDiameter = 3.0;
  double m_TruncatedConeRes = 20;
  int m_TruncatedConeCapping = 0;
  int m_TruncatedConeOrientationAxis = 0;

  double m_EllipticCylinderHeight = 5.0;
  double m_EllipticCylinderR1 = 5.0;
  double m_EllipticCylinderR2 = 3.0;
  double m_EllipticCylinderRes = 20;
  int m_EllipticCylinderCapping = 0;
  int m_EllipticCylinderOrientationAxis = 0;

private:
  // One stored parameter: its key, what it holds and where.
  struct Parameter;
  static const std::vector<Parameter>& Parameters();
  double& ResolutionValue(Resolution which);
  // The held resolution as the whole number the shapes are built with.
  int WholeResolutionOf(Resolution which);
  void SetResolution(Resolution which, double value);
  void SetLength(double& member, double value);
  void SetFlag(int& member, int value);
  void SetAxis(int& member, int axis);
  void SetPoint(double* member, const double point[3]);
};

#endif
