// Parametric surfaces: each shape's geometry for its parameters (hostile
// resolutions included), outward faces of the closed shapes, pose, and
// the settings panel under the display.
#include "ruvoVMESurfaceParametricTestSupport.h"

#include "../../Widgets/Testing/ruvoTestEventRecorder.h"
#include "ruvoDataPipeCustom.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoMatrix.h"
#include "ruvoTestLog.h"
#include "ruvoTransform.h"
#include "ruvoVMEGroup.h"
#include "ruvoVMEOutputSurface.h"

#include <vtkPoints.h>
#include <vtkPolygon.h>

#include <wx/combobox.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace parametricTest;

// Number of polygons of more than four points: the caps of round shapes.
int CountCaps(vtkPolyData* data)
{
  // Sides are triangles or quads, so more than four points means a cap. This counts properly from
  // resolution 5 upwards, since a cap of 3 or 4 points looks like a side.
  int caps = 0;
  for (vtkIdType c = 0; c < data->GetNumberOfCells(); ++c) {
    caps += data->GetCell(c)->GetNumberOfPoints() > 4 ? 1 : 0;
  }
  return caps;
}

// ---------------------------------------------------------------------------
// Shapes

struct ShapeCase
{
  // One row of the table: how to set up a new node and what its surface must then look like.
  // Anything setUp leaves alone keeps its initial value.
  const char* name;
  std::function<void(Node*)> setUp;
  // In VTK's order: minimum and maximum of x, then of y, then of z.
  double bounds[6];
  // Round shapes need a loose one because their facets stay inside the true surface: a sphere of
  // radius 2 with 10 x 10 points reaches only about 1.87 along y.
  double tolerance; // of the bounds
  vtkIdType points;
  vtkIdType cells;
  int caps;
};

// Counts follow from the resolutions. For the sphere at 10 x 10, 8 rings of 10 points and 2 poles
// give 82 points; 2 fans of 10 triangles and 7 bands of 20 give 160 cells.
const ShapeCase kShapes[] = {
  { "default sphere", [](Node*) {}, { -2, 2, -2, 2, -2, 2 }, 0.15, 82, 160, 0 },
  { "cone along x",
    [](Node* n) { n->SetGeometryType(Node::PARAMETRIC_CONE); },
    { -2.5, 2.5, -2, 2, -2, 2 },
    kExact,
    22,
    20,
    0 },
  { "capped cone along y",
    [](Node* n) {
      // A height of 5 centred on the origin gives 2.5 either way along the chosen axis. The cap
      // adds one cell to the 20 sides, and the capped cone has 21 points where the open one has
      // 22.
      n->SetGeometryType(Node::PARAMETRIC_CONE);
      n->SetConeCapping(1);
      n->SetConeOrientationAxis(1);
    },
    { -2, 2, -2.5, 2.5, -2, 2 },
    kExact,
    21,
    21,
    1 },
  { "cone along z, apex on the axis",
    [](Node* n) {
      n->SetGeometryType(Node::PARAMETRIC_CONE);
      n->SetConeOrientationAxis(2);
    },
    { -2, 2, -2, 2, -2.5, 2.5 },
    kExact,
    22,
    20,
    0 },
  { "cylinder along y",
    [](Node* n) { n->SetGeometryType(Node::PARAMETRIC_CYLINDER); },
    { -2, 2, -2.5, 2.5, -2, 2 },
    kExact,
    80,
    22,
    2 },
  { "cylinder along x",
    [](Node* n) {
      // Turning must leave the counts alone: at resolution 20 there are 4 x 20 = 80 points, and 20
      // sides plus 2 caps make 22 cells.
      n->SetGeometryType(Node::PARAMETRIC_CYLINDER);
      n->SetCylinderOrientationAxis(0);
    },
    { -2.5, 2.5, -2, 2, -2, 2 },
    kExact,
    80,
    22,
    2 },
  { "cylinder along z",
    [](Node* n) {
      // Six sides make the section a hexagon with corners on the x axis: it reaches 2 along x but
      // only 2 sin 60 = 1.732 along y.
      n->SetGeometryType(Node::PARAMETRIC_CYLINDER);
      n->SetCylinderOrientationAxis(2);
      n->SetCylinderRes(6);
    },
    { -2, 2, -std::sqrt(3.0), std::sqrt(3.0), -2.5, 2.5 },
    1e-6,
    24,
    8,
    2 },
  { "cube 1 x 2 x 3: the Y length spans z",
    [](Node* n) {
      // Three different lengths show which axis each one lands on: 2 gives z from -1 to 1 and 3
      // gives y from -1.5 to 1.5. The 24 points are 4 for each of the 6 faces.
      n->SetGeometryType(Node::PARAMETRIC_CUBE);
      n->SetCubeXLength(1);
      n->SetCubeYLength(2);
      n->SetCubeZLength(3);
    },
    { -0.5, 0.5, -1.5, 1.5, -1, 1 },
    kExact,
    24,
    6,
    0 },
  { "plane 2 x 2 in triangles",
    [](Node* n) { n->SetGeometryType(Node::PARAMETRIC_PLANE); },
    { 0, 2, 0, 3, 0, 0 },
    kExact,
    9,
    8,
    0 },
  { "plane 3 x 1 moved",
    [](Node* n) {
      // Point 1 lies 3 from the origin along z and point 2 lies 1 along x. With 3 x 1 divisions
      // that is 4 x 2 = 8 points and 3 quads cut into 6 triangles.
      n->SetGeometryType(Node::PARAMETRIC_PLANE);
      n->SetPlaneXRes(3);
      n->SetPlaneYRes(1);
      const double origin[3] = { 1, 1, 1 };
      const double p1[3] = { 1, 1, 4 };
      const double p2[3] = { 2, 1, 1 };
      n->SetPlaneOrigin(origin);
      n->SetPlanePoint1(p1);
      n->SetPlanePoint2(p2);
    },
    { 1, 2, 1, 1, 1, 4 },
    kExact,
    8,
    6,
    0 },
  { "ellipsoid 1, 2, 3",
    [](Node* n) { n->SetGeometryType(Node::PARAMETRIC_ELLIPSOID); },
    { -1, 1, -2, 2, -3, 3 },
    0.15,
    82,
    160,
    0 },
  { "ellipsoid with its X semi-axis along y",
    [](Node* n) {
      // Orientation 1 exchanges the x and y extents, while z keeps its 3.
      n->SetGeometryType(Node::PARAMETRIC_ELLIPSOID);
      n->SetEllipsoidOrientationAxis(1);
    },
    { -2, 2, -1, 1, -3, 3 },
    0.15,
    82,
    160,
    0 },
  { "ellipsoid with its X semi-axis along z",
    [](Node* n) {
      // Orientation 2 exchanges x and z, and y keeps its 2.
      n->SetGeometryType(Node::PARAMETRIC_ELLIPSOID);
      n->SetEllipsoidOrientationAxis(2);
    },
    { -3, 3, -2, 2, -1, 1 },
    0.15,
    82,
    160,
    0 },
  { "ellipsoid of Y length 0 is flat, not infinite",
    [](Node* n) {
      // A zero length must give y of exactly 0 while points and cells stay at their usual counts;
      // nothing is dropped for being flat.
      n->SetGeometryType(Node::PARAMETRIC_ELLIPSOID);
      n->SetEllipsoidYLength(0);
    },
    { -1, 1, 0, 0, -3, 3 },
    0.15,
    82,
    160,
    0 },
  { "truncated cone along z from 0 to H",
    [](Node* n) { n->SetGeometryType(Node::PARAMETRIC_TRUNCATED_CONE); },
    { -2, 2, -2, 2, 0, 5 },
    kExact,
    40,
    40,
    0 },
  { "capped truncated cone turned onto -y",
    [](Node* n) {
      // The shape stands on its base instead of being centred, so turning z onto -y moves the
      // range 0 to 5 to -5 to 0. The caps add 2 cells to the 40 side triangles.
      n->SetGeometryType(Node::PARAMETRIC_TRUNCATED_CONE);
      n->SetTruncatedConeCapping(1);
      n->SetTruncatedConeOrientationAxis(1);
    },
    { -2, 2, -5, 0, -2, 2 },
    kExact,
    40,
    42,
    2 },
  { "truncated cone turned onto -x, 4.5 high",
    [](Node* n) {
      // The setters take diameters: the larger, 8, gives the 4 either way along y and z.
      n->SetGeometryType(Node::PARAMETRIC_TRUNCATED_CONE);
      n->SetTruncatedConeOrientationAxis(2);
      n->SetTruncatedConeHeight(4.5);
      n->SetTruncatedConeUpperDiameter(4);
      n->SetTruncatedConeLowerDiameter(8);
    },
    { -4.5, 0, -4, 4, -4, 4 },
    kExact,
    40,
    40,
    0 },
  { "elliptic cylinder along z",
    [](Node* n) { n->SetGeometryType(Node::PARAMETRIC_ELLIPTIC_CYLINDER); },
    { -5, 5, -3, 3, -2.5, 2.5 },
    kExact,
    40,
    40,
    0 },
  { "capped elliptic cylinder turned onto -x",
    [](Node* n) {
      // The turn carries the semi-axis of 5 from x to z and the height to x. At resolution 8 two
      // rings make 16 points, and 16 side triangles plus 2 caps make 18 cells.
      n->SetGeometryType(Node::PARAMETRIC_ELLIPTIC_CYLINDER);
      n->SetEllipticCylinderCapping(1);
      n->SetEllipticCylinderOrientationAxis(2);
      n->SetEllipticCylinderRes(8);
    },
    { -2.5, 2.5, -3, 3, -5, 5 },
    kExact,
    16,
    18,
    2 },
};

TEST_F(VMESurfaceParametric, TypeIconAndOutput)
{
  EXPECT_STREQ("ruvoVMESurfaceParametric", m_Node->GetTypeName());
  EXPECT_STREQ("ruvoVMESurfaceParametric", Node::GetStaticTypeName());
  EXPECT_TRUE(m_Node->GetHeapFlag());
  EXPECT_TRUE(m_Node->IsA("ruvoVME"));
  EXPECT_FALSE(m_Node->IsA("ruvoVMEGeneric"));
  ruvoAutoPointer<ruvoVMEGroup> group = ruvoVMEGroup::New();
  EXPECT_EQ(nullptr, Node::SafeDownCast(group.GetPointer()));
  // NewObjectInstance must hand out the node's own class, not a base. The auto pointer takes the
  // new object over.
  ruvoAutoPointer<ruvoVME> sibling = ruvoVME::SafeDownCast(m_Node->NewObjectInstance());
  ASSERT_NE(nullptr, Node::SafeDownCast(sibling.GetPointer()));
  EXPECT_STREQ("ruvoPipeSurface", m_Node->GetVisualPipe().GetCStr());
  EXPECT_NE(nullptr, ruvoVMEOutputSurface::SafeDownCast(m_Node->GetOutput()));
  EXPECT_NE(nullptr, qxaMaterial::SafeDownCast(m_Node->GetAttribute("MaterialAttributes")));
  EXPECT_NE(nullptr, ruvoDataPipeCustom::SafeDownCast(m_Node->GetDataPipe()));

  // 15 x 15 pixels in transparency and 89 greys, one character each.
  const char* const* icon = Node::GetIcon();
  // The XPM header gives width, height, number of colours and characters for each pixel. The
  // checks below take their index ranges from it.
  ASSERT_STREQ("15 15 90 1", icon[0]);
  EXPECT_STREQ("  c None", icon[1]);
  std::set<char> codes;
  for (int i = 1; i <= 90; ++i) {
    unsigned r = 0, g = 0, b = 0;
    // Entry 1 is the transparent colour and has no number to parse.
    if (i > 1) {
      // The first four characters are the code, a space, the letter c and another space, so the
      // colour begins at offset 4.
      ASSERT_EQ(3, std::sscanf(icon[i] + 4, "#%02X%02X%02X", &r, &g, &b)) << icon[i];
      EXPECT_TRUE(r == g && g == b) << icon[i];
    }
    codes.insert(icon[i][0]);
  }
  // A set drops repeats, so 90 entries prove that no two colours share a code.
  EXPECT_EQ(90u, codes.size());
  for (int row = 0; row < 15; ++row) {
    // Pixel rows start at 91, after the header and the 90 colour lines.
    const std::string pixels = icon[91 + row];
    ASSERT_EQ(15u, pixels.size());
    for (char c : pixels) {
      EXPECT_EQ(1u, codes.count(c)) << row;
    }
  }
}

TEST_F(VMESurfaceParametric, SurfaceIsEmptyUntilTheFirstUpdate)
{
  EXPECT_EQ(0, m_Node->GetSurface()->GetNumberOfPoints());
  ASSERT_NE(nullptr, Surface(m_Node));
  EXPECT_EQ(82, m_Node->GetSurface()->GetNumberOfPoints());
  // Filled beforehand to show that the call replaces the content instead of appending. A node with
  // no pose set reports the single time 0.
  std::vector<double> times{ 4, 5 };
  m_Node->GetLocalTimeStamps(times);
  EXPECT_EQ(std::vector<double>{ 0.0 }, times);
}

TEST_F(VMESurfaceParametric, EachShapeHasItsBoundsAndCounts)
{
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(c.name);
    // A new node for every row, because a setUp changes only what it names and would inherit the
    // rest from the row before.
    ruvoAutoPointer<Node> node = Node::New();
    c.setUp(node);
    vtkPolyData* data = Surface(node);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(c.points, data->GetNumberOfPoints());
    EXPECT_EQ(c.cells, data->GetNumberOfCells());
    // Equal to the number of cells, so the surface holds polygons only, without loose lines,
    // vertices or strips.
    EXPECT_EQ(c.cells, data->GetNumberOfPolys());
    EXPECT_EQ(c.caps, CountCaps(data));
    EXPECT_TRUE(IdsInRange(data));
    double bounds[6];
    data->GetBounds(bounds);
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(c.bounds[i], bounds[i], c.tolerance) << i;
    }
  }
}

// Checks where rings begin and in which order they are stored, which bounds and counts cannot
// show: a ring started elsewhere has the same totals.
TEST_F(VMESurfaceParametric, HandBuiltShapesStartWhereTheirRingsDo)
{
  m_Node->SetGeometryType(Node::PARAMETRIC_TRUNCATED_CONE);
  vtkPolyData* data = Surface(m_Node);
  double p[3];
  // The first ring lies at z 0 and begins on the +y side with radius 2.
  data->GetPoint(0, p);
  EXPECT_NEAR(0, p[0], kExact);
  EXPECT_NEAR(2, p[1], kExact);
  EXPECT_NEAR(0, p[2], kExact);
  // With a resolution of 20 the second ring begins at index 20, at the height of 5 with radius
  // 1.5.
  data->GetPoint(20, p);
  EXPECT_NEAR(1.5, p[1], kExact);
  EXPECT_NEAR(5, p[2], kExact);

  m_Node->SetGeometryType(Node::PARAMETRIC_ELLIPTIC_CYLINDER);
  data = Surface(m_Node);
  // Unlike the truncated cone, this ring begins on the +x side, and the shape is centred, so it
  // lies at -2.5.
  data->GetPoint(0, p);
  EXPECT_NEAR(5, p[0], kExact);
  EXPECT_NEAR(0, p[1], kExact);
  EXPECT_NEAR(-2.5, p[2], kExact);
  // Index 5 of 20 is a quarter turn on, which lands on the y semi-axis of 3.
  data->GetPoint(5, p);
  EXPECT_NEAR(0, p[0], kExact);
  EXPECT_NEAR(3, p[1], kExact);
}

// Resolutions are whole numbers within their range whatever is set; a NaN
// keeps the value held. Each shape then builds a surface whose cells only
// refer to its own points.
TEST_F(VMESurfaceParametric, HostileResolutionsAreRoundedAndClamped)
{
  // Describes one resolution through its setter and getter, so the same values can be run against
  // all of them.
  struct Kind
  {
    const char* name;
    // The shape that uses this resolution; it has to be selected, or the point count would not
    // depend on the value.
    int geometry;
    Node::Resolution which;
    std::function<void(Node*, double)> set;
    // Returns double so that a fraction still held by the node would show up in the comparison.
    std::function<double(Node*)> get;
    // Gives the expected count, with the shape's other resolution at its initial value.
    std::function<vtkIdType(double)> points; // for the whole resolution
  };
  // Two rings, and no extra points since these shapes are uncapped here.
  const auto ring = [](double r) { return static_cast<vtkIdType>(2 * r); };
  // Used for the theta resolutions, with phi at its initial 10: 8 rings of r points and the 2
  // poles.
  const auto sphere = [](double r) { return static_cast<vtkIdType>((10 - 2) * r + 2); };
  const Kind kinds[] = {
    { "sphere phi",
      Node::PARAMETRIC_SPHERE,
      Node::SPHERE_PHI,
      [](Node* n, double v) { n->SetSpherePhiRes(v); },
      [](Node* n) { return n->GetSpherePhiRes(); },
      [](double r) { return static_cast<vtkIdType>((r - 2) * 10 + 2); } },
    { "sphere theta",
      Node::PARAMETRIC_SPHERE,
      Node::SPHERE_THETA,
      [](Node* n, double v) { n->SetSphereThetaRes(v); },
      [](Node* n) { return n->GetSphereThetaRes(); },
      sphere },
    { "cone",
      Node::PARAMETRIC_CONE,
      Node::CONE,
      [](Node* n, double v) { n->SetConeRes(v); },
      [](Node* n) { return n->GetConeRes(); },
      [](double r) { return static_cast<vtkIdType>(r + 2); } },
    { "cylinder",
      Node::PARAMETRIC_CYLINDER,
      Node::CYLINDER,
      [](Node* n, double v) { n->SetCylinderRes(v); },
      [](Node* n) { return n->GetCylinderRes(); },
      [](double r) { return static_cast<vtkIdType>(4 * r); } },
    { "plane x",
      Node::PARAMETRIC_PLANE,
      Node::PLANE_X,
      [](Node* n, double v) { n->SetPlaneXRes(v); },
      [](Node* n) { return n->GetPlaneXRes(); },
      [](double r) { return static_cast<vtkIdType>(3 * (r + 1)); } },
    { "plane y",
      Node::PARAMETRIC_PLANE,
      Node::PLANE_Y,
      [](Node* n, double v) { n->SetPlaneYRes(v); },
      [](Node* n) { return n->GetPlaneYRes(); },
      [](double r) { return static_cast<vtkIdType>(3 * (r + 1)); } },
    { "ellipsoid phi",
      Node::PARAMETRIC_ELLIPSOID,
      Node::ELLIPSOID_PHI,
      [](Node* n, double v) { n->SetEllipsoidPhiRes(v); },
      [](Node* n) { return n->GetEllipsoidPhiRes(); },
      [](double r) { return static_cast<vtkIdType>((r - 2) * 10 + 2); } },
    { "ellipsoid theta",
      Node::PARAMETRIC_ELLIPSOID,
      Node::ELLIPSOID_THETA,
      [](Node* n, double v) { n->SetEllipsoidThetaRes(v); },
      [](Node* n) { return n->GetEllipsoidThetaRes(); },
      sphere },
    { "truncated cone",
      Node::PARAMETRIC_TRUNCATED_CONE,
      Node::TRUNCATED_CONE,
      [](Node* n, double v) { n->SetTruncatedConeRes(v); },
      [](Node* n) { return n->GetTruncatedConeRes(); },
      ring },
    { "elliptic cylinder",
      Node::PARAMETRIC_ELLIPTIC_CYLINDER,
      Node::ELLIPTIC_CYLINDER,
      [](Node* n, double v) { n->SetEllipticCylinderRes(v); },
      [](Node* n) { return n->GetEllipticCylinderRes(); },
      ring },
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const Kind& kind : kinds) {
    double min = 0, max = 0;
    // Asked for rather than written down, since the smallest usable number is not the same for all
    // shapes. The two checks bound what the value table below relies on.
    Node::GetResolutionRange(kind.which, min, max);
    EXPECT_GE(min, 1) << kind.name;
    EXPECT_LE(max, 1024) << kind.name;
    // (value set, value held)
    const std::pair<double, double> values[] = {
      { 0, min },    { -4, min },  { 4.5, 5 },    { 6.49, 6 }, { 7, 7 },
      { 1e12, max }, { inf, max }, { -inf, min }, { nan, -1 }, { 2.5, std::max(min, 3.0) },
    };
    // An expected -1 marks the NaN row, where the old value must stay. Halves round up, so 4.5
    // gives 5 and 2.5 gives 3, while 6.49 gives 6.
    for (const auto& [value, expected] : values) {
      SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(value));
      ruvoAutoPointer<Node> node = Node::New();
      node->SetGeometryType(kind.geometry);
      // Read before the setter runs, as NaN has no fixed result and must leave exactly this
      // number.
      const double before = kind.get(node);
      kind.set(node, value);
      const double held = expected < 0 ? before : expected;
      EXPECT_EQ(held, kind.get(node));
      vtkPolyData* data = Surface(node);
      ASSERT_NE(nullptr, data);
      // Follows the held value, not the one passed in: a cylinder set to 6.49 holds 6 and has 4 x
      // 6 = 24 points.
      EXPECT_EQ(kind.points(held), data->GetNumberOfPoints());
      EXPECT_TRUE(IdsInRange(data));
    }
  }
}

// ---------------------------------------------------------------------------
// Closed shapes face outwards

// The normal of a planar cell (Newell's method).
void CellNormal(vtkPolyData* data, vtkIdType cell, double normal[3])
{
  // GetCell hands back an object the data set reuses, so it is valid only until the next GetCell
  // on the same data.
  vtkCell* c = data->GetCell(cell);
  vtkPolygon::ComputeNormal(c->GetPoints(), normal);
}

// Sum over the faces of the signed tetrahedra from the origin: the enclosed
// volume when every face faces outwards.
double SignedVolume(vtkPolyData* data)
{
  // Each polygon is split into a fan from its first point and each triangle adds a sixth of its
  // triple product: (1,0,0), (0,1,0), (0,0,1) gives 1/6. For a closed surface the position of the
  // origin does not matter, as the excess cancels out.
  double volume = 0;
  for (vtkIdType c = 0; c < data->GetNumberOfCells(); ++c) {
    vtkIdList* ids = data->GetCell(c)->GetPointIds();
    double p0[3];
    data->GetPoint(ids->GetId(0), p0);
    // The bound leaves room for i + 1: a triangle gives one tetrahedron and a 20-point cap gives
    // 18.
    for (vtkIdType i = 1; i + 1 < ids->GetNumberOfIds(); ++i) {
      double p1[3], p2[3];
      data->GetPoint(ids->GetId(i), p1);
      data->GetPoint(ids->GetId(i + 1), p2);
      volume += (p0[0] * (p1[1] * p2[2] - p1[2] * p2[1]) - p0[1] * (p1[0] * p2[2] - p1[2] * p2[0]) +
                 p0[2] * (p1[0] * p2[1] - p1[1] * p2[0])) /
                6;
    }
  }
  return volume;
}

// Checks the winding in two ways: face by face against the centre, which finds a single turned
// cell, and by the enclosed volume, which also finds gaps or wrong sizes where the exact value is
// known.
TEST_F(VMESurfaceParametric, ClosedShapesFaceOutwards)
{
  const double pi = std::acos(-1.0);
  // Area of a regular n-gon of circumradius r (the rings of 20 points).
  const auto ngon = [pi](double r) { return 20 / 2.0 * r * r * std::sin(2 * pi / 20); };
  struct ClosedCase
  {
    const char* name;
    std::function<void(Node*)> setUp;
    double volume; // 0: only its sign is checked
  };
  const double bottom = ngon(2), top = ngon(1.5);
  // The frustum formula h / 3 (A + B + sqrt(A B)) with areas of about 12.36 and 6.95 and a height
  // of 5 gives about 47.64.
  const double frustum = 5 / 3.0 * (bottom + top + std::sqrt(bottom * top));
  const ClosedCase cases[] = {
    { "sphere", [](Node*) {}, 0 },
    { "capped cone",
      [](Node* n) {
        n->SetGeometryType(Node::PARAMETRIC_CONE);
        // An open cone encloses nothing, so capping has to be on for every shape that can be built
        // without caps.
        n->SetConeCapping(1);
        n->SetConeOrientationAxis(2);
      },
      0 },
    { "cylinder", [](Node* n) { n->SetGeometryType(Node::PARAMETRIC_CYLINDER); }, 0 },
    { "cube", [](Node* n) { n->SetGeometryType(Node::PARAMETRIC_CUBE); }, 8 },
    { "ellipsoid",
      [](Node* n) {
        n->SetGeometryType(Node::PARAMETRIC_ELLIPSOID);
        n->SetEllipsoidOrientationAxis(2);
      },
      0 },
    { "capped truncated cone",
      [](Node* n) {
        n->SetGeometryType(Node::PARAMETRIC_TRUNCATED_CONE);
        n->SetTruncatedConeCapping(1);
      },
      frustum },
    { "capped truncated cone turned onto -x",
      [](Node* n) {
        // Turning must not alter the volume or its sign; a mirroring in place of a rotation would
        // turn all faces inwards.
        n->SetGeometryType(Node::PARAMETRIC_TRUNCATED_CONE);
        n->SetTruncatedConeCapping(1);
        n->SetTruncatedConeOrientationAxis(2);
      },
      frustum },
    { "capped elliptic cylinder",
      [](Node* n) {
        // Semi-axes 5 and 3 scale the unit polygon's 3.09 by 15, and the height of 5 brings the
        // volume to about 231.8.
        n->SetGeometryType(Node::PARAMETRIC_ELLIPTIC_CYLINDER);
        n->SetEllipticCylinderCapping(1);
      },
      // The inscribed 20-gon of the ellipse, an affine image of the circle's.
      5 * ngon(1) * 5 * 3 },
    { "capped elliptic cylinder turned onto -y",
      [](Node* n) {
        n->SetGeometryType(Node::PARAMETRIC_ELLIPTIC_CYLINDER);
        n->SetEllipticCylinderCapping(1);
        n->SetEllipticCylinderOrientationAxis(1);
      },
      5 * ngon(1) * 5 * 3 },
  };
  for (const ClosedCase& c : cases) {
    SCOPED_TRACE(c.name);
    ruvoAutoPointer<Node> node = Node::New();
    c.setUp(node);
    vtkPolyData* data = Surface(node);
    ASSERT_NE(nullptr, data);
    // The shapes are convex: every face points away from the centre.
    double centre[3];
    // The middle of the bounding box, which lies inside each of these convex shapes even where
    // they do not surround the origin.
    data->GetCenter(centre);
    for (vtkIdType cell = 0; cell < data->GetNumberOfCells(); ++cell) {
      double normal[3];
      // Has to come before ids is fetched, since it calls GetCell itself and would refill the cell
      // that ids belongs to.
      CellNormal(data, cell, normal);
      double faceCentre[3] = { 0, 0, 0 };
      vtkIdList* ids = data->GetCell(cell)->GetPointIds();
      for (vtkIdType i = 0; i < ids->GetNumberOfIds(); ++i) {
        double p[3];
        data->GetPoint(ids->GetId(i), p);
        for (int k = 0; k < 3; ++k) {
          // Averages the corners, which gives a point in the plane of the face.
          faceCentre[k] += p[k] / ids->GetNumberOfIds();
        }
      }
      double outward = 0;
      for (int k = 0; k < 3; ++k) {
        // Positive when the normal and the direction from centre to face agree, that is, when the
        // face is wound outwards.
        outward += normal[k] * (faceCentre[k] - centre[k]);
      }
      EXPECT_GT(outward, 0) << "cell " << cell << " of " << ids->GetNumberOfIds() << " points";
    }
    const double volume = SignedVolume(data);
    EXPECT_GT(volume, 0);
    if (c.volume != 0) {
      // The margin grows with the size, about 4.8e-5 for the frustum of 47.64.
      EXPECT_NEAR(c.volume, volume, 1e-6 * c.volume); // points in single precision
    }
  }
}

// ---------------------------------------------------------------------------
// Pose

TEST_F(VMESurfaceParametric, PoseMovesTheOutputAndGivesTheTimeStamp)
{
  ruvoMatrix pose;
  // Elements 3 and 7 are the last entries of the first two rows, the shifts along x and y.
  pose.GetElements()[3] = 10;
  pose.GetElements()[7] = -1;
  pose.Modified();
  // The stamp differs from the default 0, so the list read back below must come from the pose.
  pose.SetTimeStamp(2.5);
  const vtkMTimeType before = m_Node->GetMTime();
  m_Node->SetMatrix(pose);
  // A new pose counts as a change of the node, so whatever follows it knows to update.
  EXPECT_GT(m_Node->GetMTime(), before);
  EXPECT_TRUE(m_Node->GetTransform()->GetMatrix()->Equals(&pose));
  std::vector<double> times;
  m_Node->GetLocalTimeStamps(times);
  EXPECT_EQ(std::vector<double>{ 2.5 }, times);

  // Requests the data first, so the bounds read next belong to a built surface.
  m_Node->GetOutput()->GetVTKData();
  double bounds[6];
  m_Node->GetOutput()->GetVMEBounds(bounds);
  // The sphere of radius 2 around (10, -1) spans 8 to 12 in x and -3 to 1 in y. The y margin is
  // wider because the facets fall further short there.
  EXPECT_NEAR(8, bounds[0], 0.1);
  EXPECT_NEAR(12, bounds[1], 0.1);
  EXPECT_NEAR(-3, bounds[2], 0.15);
  EXPECT_NEAR(1, bounds[3], 0.15);
  // The surface itself stays in the node's frame.
  Surface(m_Node)->GetBounds(bounds);
  EXPECT_NEAR(-2, bounds[0], 0.1);
}

// ---------------------------------------------------------------------------
// Panel

// A parent that records the ids of the events that climb to it.
class ruvoTestRecordingGroup : public ruvoVMEGroup
{
public:
  ruvoObjectMacro(ruvoTestRecordingGroup, ruvoVMEGroup);
  void OnEvent(ruvoEventBase* event) override
  {
    // Upward events are recorded and end here. Those on other channels go on to the group, so the
    // tree keeps working as usual.
    if (event != nullptr && event->GetChannel() == MCH_UP) {
      Ids.push_back(event->GetId());
      return;
    }
    ruvoVMEGroup::OnEvent(event);
  }
  int Count(int id) const { return static_cast<int>(std::count(Ids.begin(), Ids.end(), id)); }
  std::vector<int> Ids;

protected:
  ruvoTestRecordingGroup() = default;
};

// The windows of one kind on a panel, in creation order.
template<class T>
std::vector<T*> Widgets(wxWindow* panel)
{
  std::vector<T*> found;
  // Looks at direct children only, so entries inside a shape's sub-panel are not found through the
  // panel that holds it.
  for (wxWindow* child : panel->GetChildren()) {
    if (T* widget = dynamic_cast<T*>(child)) {
      found.push_back(widget);
    }
  }
  return found;
}

// Puts the node under a recording parent and opens its settings panel. Tests act through the
// widgets and look at the node, the sub-panels and the events the parent received.
class VMESurfaceParametricPanel : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The widget system has to run before a panel can be created.
    ASSERT_TRUE(ruvoTestStartWidgets());
    m_Log = std::make_unique<ruvoTestLog>();
    m_Parent = ruvoTestRecordingGroup::New();
    m_Node = Node::New();
    // The parent comes before the panel, so events the panel causes already have somewhere to
    // climb to.
    ASSERT_EQ(0, m_Parent->AddChild(m_Node));
    ASSERT_NE(nullptr, m_Node->GetGui());
    auto combos = Widgets<wxComboBox>(m_Node->GetGui());
    // One combo box among the direct children, so the first one found is surely the shape chooser.
    ASSERT_EQ(1u, combos.size());
    m_Chooser = combos[0];
  }
  void TearDown() override
  {
    // The node pointer is cleared before the parent lets go of the tree. The yield then handles
    // pending window events while m_Log still exists.
    m_Node = nullptr;
    m_Parent = nullptr;
    ruvoTestYield();
  }

  void Choose(int shape)
  {
    // SetSelection changes the display without sending an event, so the command is sent by hand to
    // mimic a user's choice.
    m_Chooser->SetSelection(shape);
    ruvoTestSendCommand(m_Chooser, wxEVT_COMBOBOX, shape);
  }
  // Which sub-panels are shown, and whether each one's first entry is
  // enabled.
  void ExpectOnlyShown(int shape)
  {
    // Goes through all shapes, so a second panel left open is noticed too. Passing -1 matches no
    // index and demands that every panel is hidden and disabled.
    for (int i = 0; i < Node::NUMBER_OF_GEOMETRIES; ++i) {
      ruvoGUI* panel = m_Node->GetShapePanel(i);
      ASSERT_NE(nullptr, panel) << i;
      EXPECT_EQ(i == shape, panel->IsShown()) << i;
      auto entries = Widgets<wxTextCtrl>(panel);
      ASSERT_FALSE(entries.empty()) << i;
      EXPECT_EQ(i == shape, entries[0]->IsEnabled()) << i;
    }
  }

  std::unique_ptr<ruvoTestLog> m_Log;
  ruvoAutoPointer<ruvoTestRecordingGroup> m_Parent;
  // A plain pointer: the parent keeps the node alive, and it must not be used once m_Parent is
  // released.
  Node* m_Node = nullptr;
  wxComboBox* m_Chooser = nullptr;
};

TEST_F(VMESurfaceParametricPanel, ANewNodeShowsTheSphereOnly)
{
  EXPECT_EQ(0, m_Chooser->GetSelection());
  ASSERT_EQ(8u, m_Chooser->GetCount());
  EXPECT_EQ("Elliptic Cylinder", m_Chooser->GetString(7));
  ExpectOnlyShown(Node::PARAMETRIC_SPHERE);
  auto entries = Widgets<wxTextCtrl>(m_Node->GetShapePanel(Node::PARAMETRIC_SPHERE));
  ASSERT_EQ(3u, entries.size());
  EXPECT_EQ("2", entries[0]->GetValue());
  EXPECT_EQ("10", entries[1]->GetValue());
  EXPECT_EQ("10", entries[2]->GetValue());
  // Shape numbers end at 7, and one past the end gives null instead of a panel.
  EXPECT_EQ(nullptr, m_Node->GetShapePanel(8));

  // An unknown shape (from a document) shows no sub-panel at all.
  m_Node->ShowShapePanel(8);
  ExpectOnlyShown(-1);
}

TEST_F(VMESurfaceParametricPanel, ChoosingAShapeShowsItsPanelAndRebuilds)
{
  const vtkMTimeType before = m_Node->GetMTime();
  Choose(Node::PARAMETRIC_ELLIPTIC_CYLINDER);
  EXPECT_EQ(Node::PARAMETRIC_ELLIPTIC_CYLINDER, m_Node->GetGeometryType());
  ExpectOnlyShown(Node::PARAMETRIC_ELLIPTIC_CYLINDER);
  auto panel = m_Node->GetShapePanel(Node::PARAMETRIC_ELLIPTIC_CYLINDER);
  EXPECT_EQ(4u, Widgets<wxTextCtrl>(panel).size());
  EXPECT_EQ(1u, Widgets<wxRadioBox>(panel).size());
  // Read straight from the node without asking the output, so the choice itself must have rebuilt
  // the surface: 2 rings of 20 points.
  EXPECT_EQ(40, m_Node->GetSurface()->GetNumberOfPoints());
  EXPECT_EQ(40, m_Node->GetSurface()->GetNumberOfPolys());
  EXPECT_GT(m_Node->GetMTime(), before);
  // Exactly one refresh for each choice; a second would redraw the view for nothing.
  EXPECT_EQ(1, m_Parent->Count(CAMERA_UPDATE));
}

TEST_F(VMESurfaceParametricPanel, ACommittedFieldRebuildsAndMarksTheNodeModified)
{
  Choose(Node::PARAMETRIC_CONE);
  ExpectOnlyShown(Node::PARAMETRIC_CONE);
  // A node that follows this one, as a wrapped meter does.
  ruvoVMEGroup* dependant = ruvoVMEGroup::New();
  ASSERT_EQ(0, m_Parent->AddChild(dependant));
  dependant->SetLink("WrappedVME", m_Node);
  // The link alone only names the node; this flag makes the group's own modification time take the
  // linked node into account.
  dependant->SetDependsOnLinkedNode(true);
  // Choosing the cone has already sent events, and the exact comparison below must see only those
  // of the commit.
  m_Parent->Ids.clear();
  // Builds the cone before the times are read, so a later rise comes from the commit and not from
  // a first update.
  EXPECT_EQ(22, Surface(m_Node)->GetNumberOfPoints());
  const vtkMTimeType before = m_Node->GetMTime();
  const vtkMTimeType dependantBefore = dependant->GetMTime();

  auto entries = Widgets<wxTextCtrl>(m_Node->GetShapePanel(Node::PARAMETRIC_CONE));
  ASSERT_EQ(3u, entries.size());
  // The entries are height, radius and resolution, in this order.
  ruvoTestCommitText(entries[0], "7");
  EXPECT_EQ(7, m_Node->GetConeHeight());
  double bounds[6];
  // Taken from the surface without an update: a height of 7 reaches 3.5 either way along x.
  m_Node->GetSurface()->GetBounds(bounds);
  EXPECT_NEAR(-3.5, bounds[0], kExact);
  EXPECT_NEAR(3.5, bounds[1], kExact);
  // The whole list is compared, so an extra event of any other id would fail as well.
  EXPECT_EQ(std::vector<int>{ CAMERA_UPDATE }, m_Parent->Ids);
  // Dependants see the change: the node is newer and the output follows.
  EXPECT_GT(m_Node->GetMTime(), before);
  EXPECT_GT(dependant->GetMTime(), dependantBefore);
  Surface(m_Node)->GetBounds(bounds);
  EXPECT_NEAR(3.5, bounds[1], kExact);

  // A fractional resolution becomes whole, in the node and in the entry.
  ruvoTestCommitText(entries[2], "7.6");
  EXPECT_EQ(8, m_Node->GetConeRes());
  EXPECT_EQ("8", entries[2]->GetValue());
  // The rebuilt cone follows the rounded value: 8 + 2 points.
  EXPECT_EQ(10, Surface(m_Node)->GetNumberOfPoints());
  // Typed values go through the same limits as the setter, so -3 ends at the minimum of 3.
  ruvoTestCommitText(entries[2], "-3");
  EXPECT_EQ(3, m_Node->GetConeRes());
  EXPECT_TRUE(IdsInRange(Surface(m_Node)));
}

TEST_F(VMESurfaceParametricPanel, TruncatedConeFieldsHoldDiameters)
{
  Choose(Node::PARAMETRIC_TRUNCATED_CONE);
  auto entries = Widgets<wxTextCtrl>(m_Node->GetShapePanel(Node::PARAMETRIC_TRUNCATED_CONE));
  // Height, the two diameters and the resolution; the height is left at 5, which the last check
  // relies on.
  ASSERT_EQ(4u, entries.size());
  ruvoTestCommitText(entries[1], "4"); // "Up Radius"
  ruvoTestCommitText(entries[2], "6"); // "Dw Radius"
  vtkPolyData* data = Surface(m_Node);
  double p[3];
  // The "Up Radius" entry shapes the first ring, the one at z 0, and its 4 is halved to a radius
  // of 2.
  data->GetPoint(0, p);
  EXPECT_NEAR(2, p[1], kExact);
  // Index 20 starts the second ring, at the full height, with 6 halved to 3.
  data->GetPoint(20, p);
  EXPECT_NEAR(3, p[1], kExact);
  EXPECT_NEAR(5, p[2], kExact); // "X axis" keeps the axis along z
}

TEST_F(VMESurfaceParametricPanel, OtherEventsGetTheNodesBaseHandling)
{
  // The base panel's name field.
  auto entries = Widgets<wxTextCtrl>(m_Node->GetGui());
  ASSERT_FALSE(entries.empty());
  ruvoTestCommitText(entries[0], "renamed");
  EXPECT_STREQ("renamed", m_Node->GetName());
  // Renaming leaves the shape alone, so no view refresh may be sent for it.
  EXPECT_EQ(0, m_Parent->Count(CAMERA_UPDATE));

  // A shape id that does not come from its sub-panel is not a field change.
  const vtkMTimeType before = m_Node->GetMTime();
  // The id is one the node knows, but the sender is null. The node must look at both, or a passing
  // event with the same number would trigger a rebuild.
  ruvoEvent foreign(nullptr, Node::ID_CONE_PANEL);
  m_Node->OnEvent(&foreign);
  EXPECT_EQ(before, m_Node->GetMTime());
  EXPECT_EQ(0, m_Parent->Count(CAMERA_UPDATE));
}

} // namespace
