#include "ruvoVMESurfaceParametric.h"

#include "qxaMaterial.h"
#include "ruvoDataPipeCustom.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoStorageElement.h"
#include "ruvoTransform.h"
#include "ruvoVMEOutputSurface.h"

#include <vtkCell.h>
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

#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

const char* const kSource = "Source\\VME\\ruvoVMESurfaceParametric";

const char* const kIcon[] = {
  "15 15 90 1",      "  c None",        "! c #282828",     "# c #2A2A2A",     "$ c #2D2D2D",
  "% c #2F2F2F",     "& c #323232",     "' c #343434",     "( c #373737",     ") c #393939",
  "* c #3C3C3C",     "+ c #3E3E3E",     ", c #404040",     "- c #434343",     ". c #454545",
  "/ c #484848",     "0 c #4A4A4A",     "1 c #4D4D4D",     "2 c #4F4F4F",     "3 c #525252",
  "4 c #545454",     "5 c #565656",     "6 c #595959",     "7 c #5B5B5B",     "8 c #5E5E5E",
  "9 c #606060",     ": c #636363",     "; c #656565",     "< c #686868",     "= c #6A6A6A",
  "> c #6C6C6C",     "? c #6F6F6F",     "@ c #717171",     "A c #747474",     "B c #767676",
  "C c #797979",     "D c #7B7B7B",     "E c #7E7E7E",     "F c #808080",     "G c #828282",
  "H c #858585",     "I c #878787",     "J c #8A8A8A",     "K c #8C8C8C",     "L c #8F8F8F",
  "M c #919191",     "N c #949494",     "O c #969696",     "P c #989898",     "Q c #9B9B9B",
  "R c #9D9D9D",     "S c #A0A0A0",     "T c #A2A2A2",     "U c #A5A5A5",     "V c #A7A7A7",
  "W c #A9A9A9",     "X c #ACACAC",     "Y c #AEAEAE",     "Z c #B1B1B1",     "[ c #B3B3B3",
  "] c #B6B6B6",     "^ c #B8B8B8",     "_ c #BBBBBB",     "` c #BDBDBD",     "a c #BFBFBF",
  "b c #C2C2C2",     "c c #C4C4C4",     "d c #C7C7C7",     "e c #C9C9C9",     "f c #CCCCCC",
  "g c #CECECE",     "h c #D1D1D1",     "i c #D3D3D3",     "j c #D5D5D5",     "k c #D8D8D8",
  "l c #DADADA",     "m c #DDDDDD",     "n c #DFDFDF",     "o c #E2E2E2",     "p c #E4E4E4",
  "q c #E7E7E7",     "r c #E9E9E9",     "s c #EBEBEB",     "t c #EEEEEE",     "u c #F0F0F0",
  "v c #F3F3F3",     "w c #F5F5F5",     "x c #F8F8F8",     "y c #FAFAFA",     "z c #FDFDFD",
  "{ c #FFFFFF",     "               ", "     rpkdX     ", "   vyxtoh_SC   ", "  u{zxtng_TH6  ",
  "  xzyuqkd[RG9  ", " pvwurmg`XND7/ ", " mrrplhbZRI?2/ ", " hlljfa[TLC9// ", " `ddb_YSME<1// ",
  " SZZYUQKD<3/// ", "  NPOLGA;3///  ", "  >CC@<70////  ", "   143//////   ", "     /////     ",
  "               "
};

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

bool IsFinite(const double* v, int n)
{
  return std::all_of(v, v + n, [](double x) { return std::isfinite(x); });
}

// Initial values and limits of the resolutions, in Resolution order.
struct ResolutionLimits
{
  double Initial;
  double Min;
  double Max;
};
// Spheres of at most 1024 x 1024 facets, rings of at most a VTK cell's
// size, planes of at most 1024 x 1024 quads.
const ResolutionLimits kResolutionLimits[] = {
  { 10, 3, 1024 },          // sphere phi
  { 10, 3, 1024 },          // sphere theta
  { 20, 3, VTK_CELL_SIZE }, // cone
  { 20, 3, VTK_CELL_SIZE }, // cylinder
  { 2, 1, 1024 },           // plane x
  { 2, 1, 1024 },           // plane y
  { 10, 3, 1024 },          // ellipsoid phi
  { 10, 3, 1024 },          // ellipsoid theta
  { 20, 3, VTK_CELL_SIZE }, // truncated cone
  { 20, 3, VTK_CELL_SIZE }, // elliptic cylinder
};

// A whole resolution within the limits; NaN gives the initial value.
double WholeResolution(ruvoVMESurfaceParametric::Resolution which, double value)
{
  const ResolutionLimits& limits = kResolutionLimits[which];
  if (std::isnan(value)) {
    return limits.Initial;
  }
  return std::clamp(std::round(value), limits.Min, limits.Max);
}

const int kNumberOfResolutions =
  static_cast<int>(sizeof(kResolutionLimits) / sizeof(kResolutionLimits[0]));

} // namespace

// ---------------------------------------------------------------------------
// Stored parameters

struct ruvoVMESurfaceParametric::Parameter
{
  enum Kind
  {
    LENGTH,                // any finite double
    RESOLUTION,            // written as a decimal
    RESOLUTION_AS_INTEGER, // written as an integer
    FLAG,                  // any int
    AXIS,                  // 0, 1 or 2
    POINT                  // three finite doubles
  };
  Kind Type;
  const char* Key;
  double ruvoVMESurfaceParametric::*Value;
  int ruvoVMESurfaceParametric::*Integer;
  double (ruvoVMESurfaceParametric::*Point)[3];
  Resolution Which;
  // Written for older readers only, never read back.
  bool StoreOnly;
};

const std::vector<ruvoVMESurfaceParametric::Parameter>& ruvoVMESurfaceParametric::Parameters()
{
  using S = ruvoVMESurfaceParametric;
  auto length = [](const char* key, double S::*value) {
    return Parameter{ Parameter::LENGTH, key, value, nullptr, nullptr, SPHERE_PHI, false };
  };
  auto resolution = [](const char* key, Resolution which, bool asInteger = false) {
    return Parameter{ asInteger ? Parameter::RESOLUTION_AS_INTEGER : Parameter::RESOLUTION,
                      key,
                      nullptr,
                      nullptr,
                      nullptr,
                      which,
                      false };
  };
  auto flag = [](const char* key, int S::*value) {
    return Parameter{ Parameter::FLAG, key, nullptr, value, nullptr, SPHERE_PHI, false };
  };
  auto axis = [](const char* key, int S::*value, bool storeOnly = false) {
    return Parameter{ Parameter::AXIS, key, nullptr, value, nullptr, SPHERE_PHI, storeOnly };
  };
  auto point = [](const char* key, double(S::*value)[3]) {
    return Parameter{ Parameter::POINT, key, nullptr, nullptr, value, SPHERE_PHI, false };
  };
  // Document order.
  static const std::vector<Parameter> parameters = {
    length("ShereRadius", &S::m_SphereRadius),
    resolution("SpherePhiRes", SPHERE_PHI),
    resolution("SphereThetaRes", SPHERE_THETA),
    length("ConeHieght", &S::m_ConeHeight),
    length("ConeRadius", &S::m_ConeRadius),
    flag("ConeCapping", &S::m_ConeCapping),
    resolution("ConeRes", CONE),
    axis("ConeOrientationAxis", &S::m_ConeOrientationAxis),
    length("CylinderHeight", &S::m_CylinderHeight),
    length("CylinderRadius", &S::m_CylinderRadius),
    resolution("CylinderRes", CYLINDER),
    axis("CylinderOrientationAxis", &S::m_CylinderOrientationAxis),
    length("CubeXLength", &S::m_CubeXLength),
    length("CubeYLength", &S::m_CubeYLength),
    length("CubeZLength", &S::m_CubeZLength),
    resolution("PlaneXRes", PLANE_X),
    resolution("PlaneYRes", PLANE_Y),
    point("PlaneOrigin", &S::m_PlaneOrigin),
    point("PlanePoint1", &S::m_PlanePoint1),
    point("PlanePoint2", &S::m_PlanePoint2),
    length("EllipsoidXLenght", &S::m_EllipsoidXLength),
    length("EllipsoidYLenght", &S::m_EllipsoidYLength),
    length("EllipsoidZLenght", &S::m_EllipsoidZLength),
    resolution("EllipsoidTheRes", ELLIPSOID_THETA),
    resolution("EllipsoidPhiRes", ELLIPSOID_PHI),
    // Documents of older writers hold the cylinder's orientation under the
    // ellipsoid's name and never the ellipsoid's own: the copy is still
    // written for their readers, and the ellipsoid has a key of its own.
    axis("EllipsoidOrientationAxis", &S::m_CylinderOrientationAxis, true),
    axis("EllipsoidOrientation", &S::m_EllipsoidOrientationAxis),
    length("TruncatedConeHeight", &S::m_TruncatedConeHeight),
    length("TruncatedConeUpperDiameter", &S::m_TruncatedConeUpperDiameter),
    length("TruncatedConeLowerDiameter", &S::m_TruncatedConeLowerDiameter),
    resolution("TruncatedConeRes", TRUNCATED_CONE, true),
    flag("TruncatedConeCapping", &S::m_TruncatedConeCapping),
    axis("TruncatedConeOrientationAxis", &S::m_TruncatedConeOrientationAxis),
    length("EllipticCylinderHeight", &S::m_EllipticCylinderHeight),
    length("EllipticCylinderR1", &S::m_EllipticCylinderR1),
    length("EllipticCylinderR2", &S::m_EllipticCylinderR2),
    resolution("EllipticCylinderRes", ELLIPTIC_CYLINDER, true),
    flag("EllipticCylinderCapping", &S::m_EllipticCylinderCapping),
    axis("EllipticCylinderOrientationAxis", &S::m_EllipticCylinderOrientationAxis),
  };
  return parameters;
}

// ---------------------------------------------------------------------------
// Construction

ruvoVMESurfaceParametric::ruvoVMESurfaceParametric()
{
  m_Transform = ruvoTransform::New();
  m_Transform->Register(this);

  ruvoVMEOutputSurface* output = ruvoVMEOutputSurface::New();
  output->SetTransform(m_Transform);
  SetOutput(output);

  if (GetAttribute("MaterialAttributes") == nullptr) {
    SetAttribute("MaterialAttributes", qxaMaterial::New());
  }

  m_Surface = vtkPolyData::New();
  ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::New();
  pipe->SetInput(m_Surface);
  SetDataPipe(pipe);
}

ruvoVMESurfaceParametric::~ruvoVMESurfaceParametric()
{
  // The panel goes first: its widgets are bound to this node's members.
  DeleteGui();
  SetOutput(nullptr);
  m_Transform->UnRegister(this);
  m_Transform = nullptr;
  m_Surface->Delete();
  m_Surface = nullptr;
}

const char* const* ruvoVMESurfaceParametric::GetIcon()
{
  return kIcon;
}

void ruvoVMESurfaceParametric::GetResolutionRange(Resolution which, double& min, double& max)
{
  min = kResolutionLimits[which].Min;
  max = kResolutionLimits[which].Max;
}

// ---------------------------------------------------------------------------
// Parameters

double& ruvoVMESurfaceParametric::ResolutionValue(Resolution which)
{
  switch (which) {
    case SPHERE_PHI:
      return m_SpherePhiRes;
    case SPHERE_THETA:
      return m_SphereThetaRes;
    case CONE:
      return m_ConeRes;
    case CYLINDER:
      return m_CylinderRes;
    case PLANE_X:
      return m_PlaneXRes;
    case PLANE_Y:
      return m_PlaneYRes;
    case ELLIPSOID_PHI:
      return m_EllipsoidPhiRes;
    case ELLIPSOID_THETA:
      return m_EllipsoidThetaRes;
    case TRUNCATED_CONE:
      return m_TruncatedConeRes;
    case ELLIPTIC_CYLINDER:
    default:
      return m_EllipticCylinderRes;
  }
}

int ruvoVMESurfaceParametric::WholeResolutionOf(Resolution which)
{
  return static_cast<int>(WholeResolution(which, ResolutionValue(which)));
}

void ruvoVMESurfaceParametric::SetResolution(Resolution which, double value)
{
  if (std::isnan(value)) {
    return;
  }
  double& held = ResolutionValue(which);
  const double whole = WholeResolution(which, value);
  if (held != whole) {
    held = whole;
    Modified();
  }
}

void ruvoVMESurfaceParametric::ClampResolutions()
{
  for (int i = 0; i < kNumberOfResolutions; ++i) {
    const Resolution which = static_cast<Resolution>(i);
    double& held = ResolutionValue(which);
    held = WholeResolution(which, held);
  }
}

void ruvoVMESurfaceParametric::SetLength(double& member, double value)
{
  if (std::isfinite(value) && member != value) {
    member = value;
    Modified();
  }
}

void ruvoVMESurfaceParametric::SetFlag(int& member, int value)
{
  if (member != value) {
    member = value;
    Modified();
  }
}

void ruvoVMESurfaceParametric::SetAxis(int& member, int axis)
{
  if (axis >= 0 && axis <= 2 && member != axis) {
    member = axis;
    Modified();
  }
}

void ruvoVMESurfaceParametric::SetPoint(double* member, const double point[3])
{
  if (point == nullptr || !IsFinite(point, 3) || std::equal(point, point + 3, member)) {
    return;
  }
  std::copy(point, point + 3, member);
  Modified();
}

void ruvoVMESurfaceParametric::SetGeometryType(int type)
{
  SetFlag(m_GeometryType, type);
}

void ruvoVMESurfaceParametric::SetSphereRadius(double radius)
{
  SetLength(m_SphereRadius, radius);
}
void ruvoVMESurfaceParametric::SetSpherePhiRes(double res)
{
  SetResolution(SPHERE_PHI, res);
}
void ruvoVMESurfaceParametric::SetSphereThetaRes(double res)
{
  SetResolution(SPHERE_THETA, res);
}

void ruvoVMESurfaceParametric::SetConeHeight(double height)
{
  SetLength(m_ConeHeight, height);
}
void ruvoVMESurfaceParametric::SetConeRadius(double radius)
{
  SetLength(m_ConeRadius, radius);
}
void ruvoVMESurfaceParametric::SetConeCapping(int capping)
{
  SetFlag(m_ConeCapping, capping);
}
void ruvoVMESurfaceParametric::SetConeRes(double res)
{
  SetResolution(CONE, res);
}
void ruvoVMESurfaceParametric::SetConeOrientationAxis(int axis)
{
  SetAxis(m_ConeOrientationAxis, axis);
}

void ruvoVMESurfaceParametric::SetCylinderHeight(double height)
{
  SetLength(m_CylinderHeight, height);
}
void ruvoVMESurfaceParametric::SetCylinderRadius(double radius)
{
  SetLength(m_CylinderRadius, radius);
}
void ruvoVMESurfaceParametric::SetCylinderRes(double res)
{
  SetResolution(CYLINDER, res);
}
void ruvoVMESurfaceParametric::SetCylinderOrientationAxis(int axis)
{
  SetAxis(m_CylinderOrientationAxis, axis);
}

void ruvoVMESurfaceParametric::SetCubeXLength(double length)
{
  SetLength(m_CubeXLength, length);
}
void ruvoVMESurfaceParametric::SetCubeYLength(double length)
{
  SetLength(m_CubeYLength, length);
}
void ruvoVMESurfaceParametric::SetCubeZLength(double length)
{
  SetLength(m_CubeZLength, length);
}

void ruvoVMESurfaceParametric::SetPlaneXRes(double res)
{
  SetResolution(PLANE_X, res);
}
void ruvoVMESurfaceParametric::SetPlaneYRes(double res)
{
  SetResolution(PLANE_Y, res);
}
void ruvoVMESurfaceParametric::SetPlaneOrigin(const double origin[3])
{
  SetPoint(m_PlaneOrigin, origin);
}
void ruvoVMESurfaceParametric::SetPlanePoint1(const double point[3])
{
  SetPoint(m_PlanePoint1, point);
}
void ruvoVMESurfaceParametric::SetPlanePoint2(const double point[3])
{
  SetPoint(m_PlanePoint2, point);
}

void ruvoVMESurfaceParametric::SetEllipsoidXLength(double length)
{
  SetLength(m_EllipsoidXLength, length);
}
void ruvoVMESurfaceParametric::SetEllipsoidYLength(double length)
{
  SetLength(m_EllipsoidYLength, length);
}
void ruvoVMESurfaceParametric::SetEllipsoidZLength(double length)
{
  SetLength(m_EllipsoidZLength, length);
}
void ruvoVMESurfaceParametric::SetEllipsoidPhiRes(double res)
{
  SetResolution(ELLIPSOID_PHI, res);
}
void ruvoVMESurfaceParametric::SetEllipsoidThetaRes(double res)
{
  SetResolution(ELLIPSOID_THETA, res);
}
void ruvoVMESurfaceParametric::SetEllipsoidOrientationAxis(int axis)
{
  SetAxis(m_EllipsoidOrientationAxis, axis);
}

void ruvoVMESurfaceParametric::SetTruncatedConeHeight(double height)
{
  SetLength(m_TruncatedConeHeight, height);
}
void ruvoVMESurfaceParametric::SetTruncatedConeUpperDiameter(double diameter)
{
  SetLength(m_TruncatedConeUpperDiameter, diameter);
}
void ruvoVMESurfaceParametric::SetTruncatedConeLowerDiameter(double diameter)
{
  SetLength(m_TruncatedConeLowerDiameter, diameter);
}
void ruvoVMESurfaceParametric::SetTruncatedConeRes(double res)
{
  SetResolution(TRUNCATED_CONE, res);
}
void ruvoVMESurfaceParametric::SetTruncatedConeCapping(int capping)
{
  SetFlag(m_TruncatedConeCapping, capping);
}
void ruvoVMESurfaceParametric::SetTruncatedConeOrientationAxis(int axis)
{
  SetAxis(m_TruncatedConeOrientationAxis, axis);
}

void ruvoVMESurfaceParametric::SetEllipticCylinderHeight(double height)
{
  SetLength(m_EllipticCylinderHeight, height);
}
void ruvoVMESurfaceParametric::SetEllipticCylinderR1(double r1)
{
  SetLength(m_EllipticCylinderR1, r1);
}
void ruvoVMESurfaceParametric::SetEllipticCylinderR2(double r2)
{
  SetLength(m_EllipticCylinderR2, r2);
}
void ruvoVMESurfaceParametric::SetEllipticCylinderRes(double res)
{
  SetResolution(ELLIPTIC_CYLINDER, res);
}
void ruvoVMESurfaceParametric::SetEllipticCylinderCapping(int capping)
{
  SetFlag(m_EllipticCylinderCapping, capping);
}
void ruvoVMESurfaceParametric::SetEllipticCylinderOrientationAxis(int axis)
{
  SetAxis(m_EllipticCylinderOrientationAxis, axis);
}

// ---------------------------------------------------------------------------
// Node operations

void ruvoVMESurfaceParametric::SetMatrix(const ruvoMatrix& matrix)
{
  m_Transform->SetMatrix(matrix);
  if (m_Output != nullptr) {
    m_Output->GetAbsMatrix();
  }
  Modified();
}

void ruvoVMESurfaceParametric::GetLocalTimeStamps(std::vector<double>& timeStamps)
{
  timeStamps.clear();
  timeStamps.push_back(m_Transform->GetMatrix()->GetTimeStamp());
}

ruvoString ruvoVMESurfaceParametric::GetVisualPipe()
{
  return ruvoString("ruvoPipeSurface");
}

int ruvoVMESurfaceParametric::DeepCopy(ruvoVME* source)
{
  ruvoVMESurfaceParametric* other = ruvoVMESurfaceParametric::SafeDownCast(source);
  if (other == nullptr) {
    return RefuseCopy(source, kSource, __LINE__);
  }
  if (ruvoVME::DeepCopy(source) != 0) {
    return 1;
  }
  if (other != this) {
    m_Transform->SetMatrix(*other->m_Transform->GetMatrix());
    m_GeometryType = other->m_GeometryType;
    for (const Parameter& p : Parameters()) {
      switch (p.Type) {
        case Parameter::LENGTH:
          this->*p.Value = other->*p.Value;
          break;
        case Parameter::RESOLUTION:
        case Parameter::RESOLUTION_AS_INTEGER:
          ResolutionValue(p.Which) = other->ResolutionValue(p.Which);
          break;
        case Parameter::FLAG:
        case Parameter::AXIS:
          this->*p.Integer = other->*p.Integer;
          break;
        case Parameter::POINT:
          std::copy(other->*p.Point, other->*p.Point + 3, this->*p.Point);
          break;
      }
    }
  }
  if (ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::SafeDownCast(GetDataPipe())) {
    pipe->SetInput(m_Surface);
  }
  Modified();
  InternalUpdate();
  return 0;
}

bool ruvoVMESurfaceParametric::Equals(ruvoVME* other)
{
  ruvoVMESurfaceParametric* node = ruvoVMESurfaceParametric::SafeDownCast(other);
  if (node == nullptr || !ruvoVME::Equals(other)) {
    return false;
  }
  if (!m_Transform->GetMatrix()->Equals(node->m_Transform->GetMatrix()) ||
      m_GeometryType != node->m_GeometryType) {
    return false;
  }
  for (const Parameter& p : Parameters()) {
    bool same = true;
    switch (p.Type) {
      case Parameter::LENGTH:
        same = this->*p.Value == node->*p.Value;
        break;
      case Parameter::RESOLUTION:
      case Parameter::RESOLUTION_AS_INTEGER:
        same = ResolutionValue(p.Which) == node->ResolutionValue(p.Which);
        break;
      case Parameter::FLAG:
      case Parameter::AXIS:
        same = this->*p.Integer == node->*p.Integer;
        break;
      case Parameter::POINT:
        same = std::equal(this->*p.Point, this->*p.Point + 3, node->*p.Point);
        break;
    }
    if (!same) {
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Persistence

int ruvoVMESurfaceParametric::InternalStore(ruvoStorageElement* parent)
{
  if (ruvoVME::InternalStore(parent) != 0) {
    return 1;
  }
  if (parent->StoreMatrix("Transform", m_Transform->GetMatrix()) != 0 ||
      parent->StoreInteger("Geometry", m_GeometryType) != 0) {
    return 1;
  }
  for (const Parameter& p : Parameters()) {
    int result = 0;
    switch (p.Type) {
      case Parameter::LENGTH:
        result = parent->StoreDouble(p.Key, this->*p.Value);
        break;
      case Parameter::RESOLUTION:
        result = parent->StoreDouble(p.Key, ResolutionValue(p.Which));
        break;
      case Parameter::RESOLUTION_AS_INTEGER:
        result = parent->StoreInteger(p.Key, WholeResolutionOf(p.Which));
        break;
      case Parameter::FLAG:
      case Parameter::AXIS:
        result = parent->StoreInteger(p.Key, this->*p.Integer);
        break;
      case Parameter::POINT:
        result = parent->StoreVectorN(p.Key, this->*p.Point, 3);
        break;
    }
    if (result != 0) {
      return 1;
    }
  }
  return 0;
}

int ruvoVMESurfaceParametric::InternalRestore(ruvoStorageElement* node)
{
  if (ruvoVME::InternalRestore(node) != 0) {
    return 1;
  }
  ruvoMatrix pose;
  if (node->RestoreMatrix("Transform", &pose) != 0) {
    return 1;
  }
  m_Transform->SetMatrix(pose);

  // A key that is missing leaves its parameter as it was, without a word;
  // a value that does not fit (a NaN, an orientation other than 0 to 2,
  // a number outside the int range) is not taken either.
  int integer = 0;
  if (node->FindNestedElement("Geometry") != nullptr &&
      node->RestoreInteger("Geometry", integer) == 0) {
    m_GeometryType = integer;
  }
  for (const Parameter& p : Parameters()) {
    if (p.StoreOnly || node->FindNestedElement(p.Key) == nullptr) {
      continue;
    }
    double value = 0;
    switch (p.Type) {
      case Parameter::LENGTH:
        if (node->RestoreDouble(p.Key, value) == 0) {
          SetLength(this->*p.Value, value);
        }
        break;
      case Parameter::RESOLUTION:
      case Parameter::RESOLUTION_AS_INTEGER:
        if (node->RestoreDouble(p.Key, value) == 0) {
          SetResolution(p.Which, value);
        }
        break;
      case Parameter::FLAG:
        if (node->RestoreInteger(p.Key, integer) == 0) {
          SetFlag(this->*p.Integer, integer);
        }
        break;
      case Parameter::AXIS:
        if (node->RestoreInteger(p.Key, integer) == 0) {
          SetAxis(this->*p.Integer, integer);
        }
        break;
      case Parameter::POINT: {
        double point[3];
        std::copy(this->*p.Point, this->*p.Point + 3, point);
        if (node->RestoreVectorN(p.Key, point, 3) == 0) {
          SetPoint(this->*p.Point, point);
        }
        break;
      }
    }
  }
  Modified();
  return 0;
}

// ---------------------------------------------------------------------------
// Surface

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

// ---------------------------------------------------------------------------
// Panel

ruvoGUI* ruvoVMESurfaceParametric::GetShapePanel(int shape) const
{
  if (m_Gui == nullptr || shape < 0 || shape >= NUMBER_OF_GEOMETRIES) {
    return nullptr;
  }
  return m_ShapeGui[shape];
}

ruvoGUI* ruvoVMESurfaceParametric::CreateGui()
{
  ruvoGUI* gui = ruvoVME::CreateGui();
  std::fill(std::begin(m_ShapeGui), std::end(m_ShapeGui), nullptr);

  const wxString shapes[NUMBER_OF_GEOMETRIES] = { "Sphere",         "Cone",
                                                  "Cylinder",       "Cube",
                                                  "Plane",          "Ellipsoid",
                                                  "Truncated Cone", "Elliptic Cylinder" };
  gui->Combo(ID_GEOMETRY_TYPE, "", &m_GeometryType, NUMBER_OF_GEOMETRIES, shapes);
  gui->Divider(0);

  const wxString axes[3] = { _("X axis"), _("Y axis"), _("Z axis") };
  const double lo = -1e299;
  const double hi = 1e299;
  const double pointLimit = static_cast<double>(1e38f);
  auto number = [&](ruvoGUI* panel, int id, const char* label, double* value) {
    panel->Double(id, ruvoString(wxGetTranslation(label)), value, lo, hi, -1, "");
  };
  auto orientation = [&](ruvoGUI* panel, int id, int* value) {
    panel->Radio(id, "Orientation", value, 3, axes, 1, "");
  };
  auto cap = [&](ruvoGUI* panel, int id, int* value) { panel->Bool(id, "Cap", value, false, ""); };

  for (ruvoGUI*& panel : m_ShapeGui) {
    panel = new ruvoGUI(this);
  }

  ruvoGUI* sphere = m_ShapeGui[PARAMETRIC_SPHERE];
  number(sphere, ID_SPHERE_PANEL, "Radius", &m_SphereRadius);
  number(sphere, ID_SPHERE_PANEL, "Phi res", &m_SpherePhiRes);
  number(sphere, ID_SPHERE_PANEL, "Theta res", &m_SphereThetaRes);

  ruvoGUI* cone = m_ShapeGui[PARAMETRIC_CONE];
  number(cone, ID_CONE_PANEL, "Height", &m_ConeHeight);
  number(cone, ID_CONE_PANEL, "Radius", &m_ConeRadius);
  number(cone, ID_CONE_PANEL, "Resolution", &m_ConeRes);
  cap(cone, ID_CONE_PANEL, &m_ConeCapping);
  orientation(cone, ID_CONE_PANEL, &m_ConeOrientationAxis);

  ruvoGUI* cylinder = m_ShapeGui[PARAMETRIC_CYLINDER];
  number(cylinder, ID_CYLINDER_PANEL, "Height", &m_CylinderHeight);
  number(cylinder, ID_CYLINDER_PANEL, "Radius", &m_CylinderRadius);
  number(cylinder, ID_CYLINDER_PANEL, "Resolution", &m_CylinderRes);
  orientation(cylinder, ID_CYLINDER_PANEL, &m_CylinderOrientationAxis);

  ruvoGUI* cube = m_ShapeGui[PARAMETRIC_CUBE];
  number(cube, ID_CUBE_PANEL, "X Length", &m_CubeXLength);
  number(cube, ID_CUBE_PANEL, "Y Length", &m_CubeYLength);
  number(cube, ID_CUBE_PANEL, "Z Length", &m_CubeZLength);

  ruvoGUI* plane = m_ShapeGui[PARAMETRIC_PLANE];
  number(plane, ID_PLANE_PANEL, "X Res", &m_PlaneXRes);
  number(plane, ID_PLANE_PANEL, "Y Res", &m_PlaneYRes);
  plane->Vector(ID_PLANE_PANEL, _("Origin"), m_PlaneOrigin, -pointLimit, pointLimit, -1, "");
  plane->Vector(ID_PLANE_PANEL, _("Point 1"), m_PlanePoint1, -pointLimit, pointLimit, -1, "");
  plane->Vector(ID_PLANE_PANEL, _("Point 2"), m_PlanePoint2, -pointLimit, pointLimit, -1, "");

  ruvoGUI* ellipsoid = m_ShapeGui[PARAMETRIC_ELLIPSOID];
  number(ellipsoid, ID_ELLIPSOID_PANEL, "X Length", &m_EllipsoidXLength);
  number(ellipsoid, ID_ELLIPSOID_PANEL, "Y Length", &m_EllipsoidYLength);
  number(ellipsoid, ID_ELLIPSOID_PANEL, "Z Length", &m_EllipsoidZLength);
  number(ellipsoid, ID_ELLIPSOID_PANEL, "Phi res", &m_EllipsoidPhiRes);
  number(ellipsoid, ID_ELLIPSOID_PANEL, "Theta res", &m_EllipsoidThetaRes);
  orientation(ellipsoid, ID_ELLIPSOID_PANEL, &m_EllipsoidOrientationAxis);

  ruvoGUI* truncated = m_ShapeGui[PARAMETRIC_TRUNCATED_CONE];
  number(truncated, ID_TRUNCATED_CONE_PANEL, "Height", &m_TruncatedConeHeight);
  number(truncated, ID_TRUNCATED_CONE_PANEL, "Up Radius", &m_TruncatedConeUpperDiameter);
  number(truncated, ID_TRUNCATED_CONE_PANEL, "Dw Radius", &m_TruncatedConeLowerDiameter);
  number(truncated, ID_TRUNCATED_CONE_PANEL, "Resolution", &m_TruncatedConeRes);
  cap(truncated, ID_TRUNCATED_CONE_PANEL, &m_TruncatedConeCapping);
  orientation(truncated, ID_TRUNCATED_CONE_PANEL, &m_TruncatedConeOrientationAxis);

  ruvoGUI* elliptic = m_ShapeGui[PARAMETRIC_ELLIPTIC_CYLINDER];
  number(elliptic, ID_ELLIPTIC_CYLINDER_PANEL, "Height", &m_EllipticCylinderHeight);
  number(elliptic, ID_ELLIPTIC_CYLINDER_PANEL, "R1", &m_EllipticCylinderR1);
  number(elliptic, ID_ELLIPTIC_CYLINDER_PANEL, "R2", &m_EllipticCylinderR2);
  number(elliptic, ID_ELLIPTIC_CYLINDER_PANEL, "Resolution", &m_EllipticCylinderRes);
  cap(elliptic, ID_ELLIPTIC_CYLINDER_PANEL, &m_EllipticCylinderCapping);
  orientation(elliptic, ID_ELLIPTIC_CYLINDER_PANEL, &m_EllipticCylinderOrientationAxis);

  for (ruvoGUI* panel : m_ShapeGui) {
    gui->AddGui(panel, 0, wxEXPAND, 0);
  }
  // Blank rows even out the sub-panels' heights.
  const int blankRows[NUMBER_OF_GEOMETRIES] = { 7, 2, 3, 7, 5, 1, 1, 1 };
  for (int i = 0; i < NUMBER_OF_GEOMETRIES; ++i) {
    for (int row = 0; row < blankRows[i]; ++row) {
      m_ShapeGui[i]->Label(ruvoString(" "), true, false);
    }
    m_ShapeGui[i]->FitGui();
    m_ShapeGui[i]->Update();
  }

  ShowShapePanel(m_GeometryType);
  gui->Divider(0);
  return gui;
}

void ruvoVMESurfaceParametric::ShowShapePanel(int shape)
{
  if (m_Gui == nullptr) {
    return;
  }
  for (int i = 0; i < NUMBER_OF_GEOMETRIES; ++i) {
    if (m_ShapeGui[i] != nullptr) {
      m_ShapeGui[i]->Enable(ID_SPHERE_PANEL + i, i == shape);
    }
  }
  for (int i = 0; i < NUMBER_OF_GEOMETRIES; ++i) {
    if (m_ShapeGui[i] != nullptr) {
      m_ShapeGui[i]->Show(i == shape);
    }
  }
  for (ruvoGUI* panel : m_ShapeGui) {
    if (panel != nullptr) {
      panel->FitGui();
    }
  }
  m_Gui->FitGui();
  m_Gui->Update();
}

void ruvoVMESurfaceParametric::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (e != nullptr && m_Gui != nullptr) {
    const int id = e->GetId();
    const int shape = id - ID_SPHERE_PANEL;
    const bool fromShapePanel = shape >= 0 && shape < NUMBER_OF_GEOMETRIES &&
                                e->GetSender() == static_cast<void*>(m_ShapeGui[shape]);
    const bool fromChooser = id == ID_GEOMETRY_TYPE && e->GetSender() == static_cast<void*>(m_Gui);
    if (fromShapePanel || fromChooser) {
      if (fromShapePanel) {
        // The entries take any number: resolutions become whole again.
        ClampResolutions();
        m_ShapeGui[shape]->Update();
      } else {
        ShowShapePanel(m_GeometryType);
      }
      Modified();
      InternalUpdate();
      e->SetId(CAMERA_UPDATE);
      ForwardUpEvent(e);
      return;
    }
  }
  ruvoVME::OnEvent(event);
}
