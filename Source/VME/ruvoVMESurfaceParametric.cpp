/*
 * Holds the parameters of several parametric shapes, from sphere to elliptic cylinder, together
 * with a geometry type and a pose, and feeds one poly data through a custom data pipe. The public
 * setters go through a few shared helpers that drop unfit values and call Modified only on a real
 * change. Copying, comparing, storing and restoring walk the single table returned by
 * Parameters(), so a parameter listed there takes part in all four. The geometry type and the pose
 * are not in that table and are handled separately in each of them.
 */
#include "ruvoVMESurfaceParametric.h"

#include "qxaMaterial.h"
#include "ruvoDataPipeCustom.h"
#include "ruvoMatrix.h"
#include "ruvoStorageElement.h"
#include "ruvoTransform.h"
#include "ruvoVMEOutputSurface.h"

#include <vtkCell.h>
#include <vtkPolyData.h>

#include <algorithm>
#include <cmath>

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

bool IsFinite(const double* v, int n)
{
  // Infinities fail this test as well as NaN.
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
  // The table is indexed without a check, so its rows must stay in step with the Resolution
  // values.
  const ResolutionLimits& limits = kResolutionLimits[which];
  if (std::isnan(value)) {
    return limits.Initial;
  }
  // Rounds before clamping, halves away from zero: for the sphere 12.5 gives 13, 2.4 rounds to 2
  // and is raised to 3, and infinity ends at 1024.
  return std::clamp(std::round(value), limits.Min, limits.Max);
}

// Taken from the table itself, so that a row added there is also covered by ClampResolutions.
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
  // Selects which of the following fields is meaningful: Value for LENGTH, Integer for FLAG and
  // AXIS, Point for POINT, and Which for the two resolution kinds. The pointers that do not apply
  // are null, so code walking the table must switch on Type before using one.
  Kind Type;
  const char* Key;
  // A pointer to member and not an address, so one shared table serves every node: this->*p.Value
  // and other->*p.Value reach the same parameter in two nodes.
  double ruvoVMESurfaceParametric::*Value;
  int ruvoVMESurfaceParametric::*Integer;
  double (ruvoVMESurfaceParametric::*Point)[3];
  // Resolutions are named by enumerator and reached through ResolutionValue. The other kinds carry
  // SPHERE_PHI here only as a filler.
  Resolution Which;
  // Written for older readers only, never read back.
  bool StoreOnly;
};

// Built once, on the first call, and shared by all nodes. The key strings are the stored format,
// so they must be kept letter by letter, "ShereRadius" and "ConeHieght" included: under a changed
// key, InternalRestore would not find the value in existing documents and would leave the
// parameter as it was.
const std::vector<ruvoVMESurfaceParametric::Parameter>& ruvoVMESurfaceParametric::Parameters()
{
  using S = ruvoVMESurfaceParametric;
  auto length = [](const char* key, double S::*value) {
    return Parameter{ Parameter::LENGTH, key, value, nullptr, nullptr, SPHERE_PHI, false };
  };
  // Both resolution kinds are held as doubles; asInteger changes only how InternalStore writes the
  // value.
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
  // A store-only entry is written by InternalStore and skipped by InternalRestore.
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
  // Paired with the UnRegister in the destructor.
  m_Transform->Register(this);

  ruvoVMEOutputSurface* output = ruvoVMEOutputSurface::New();
  // The output gets the very transform that SetMatrix changes later, so a new pose needs no second
  // hand-over.
  output->SetTransform(m_Transform);
  SetOutput(output);

  // An attribute that already exists is kept; a default material is made only when there is none.
  if (GetAttribute("MaterialAttributes") == nullptr) {
    SetAttribute("MaterialAttributes", qxaMaterial::New());
  }

  // The reference from New belongs to the node until the destructor calls Delete. The pipe is
  // given this same object, so it has to exist before the pipe is set up.
  m_Surface = vtkPolyData::New();
  ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::New();
  pipe->SetInput(m_Surface);
  SetDataPipe(pipe);
}

ruvoVMESurfaceParametric::~ruvoVMESurfaceParametric()
{
  // The panel goes first: its widgets are bound to this node's members.
  DeleteGui();
  // The output was given the transform at construction, so it is dropped before the node lets go
  // of its own reference to it.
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

// Reads the table that WholeResolution clamps with, so the reported range is exactly the one
// SetResolution enforces. The index is not checked.
void ruvoVMESurfaceParametric::GetResolutionRange(Resolution which, double& min, double& max)
{
  min = kResolutionLimits[which].Min;
  max = kResolutionLimits[which].Max;
}

// ---------------------------------------------------------------------------
// Parameters

double& ruvoVMESurfaceParametric::ResolutionValue(Resolution which)
{
  // Returns a reference to the member, so callers can write through it as well as read. Such a
  // write bypasses both the limits and Modified; SetResolution and ClampResolutions apply the
  // limits themselves.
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
    // The default shares the last case so that every path returns a valid reference.
    default:
      return m_EllipticCylinderRes;
  }
}

// Gives the usable whole number without changing the member: a held 12.6 is returned as 13 and
// stays 12.6. The cast cannot overflow, because the value has already been brought within the
// limits.
int ruvoVMESurfaceParametric::WholeResolutionOf(Resolution which)
{
  return static_cast<int>(WholeResolution(which, ResolutionValue(which)));
}

void ruvoVMESurfaceParametric::SetResolution(Resolution which, double value)
{
  // NaN is ignored and the held value stays. WholeResolution alone would turn it into the initial
  // value, and a bad input would then reset the resolution.
  if (std::isnan(value)) {
    return;
  }
  double& held = ResolutionValue(which);
  const double whole = WholeResolution(which, value);
  // Compares after rounding and clamping, so setting 10.3 over a held 10 changes nothing and does
  // not mark the node modified.
  if (held != whole) {
    held = whole;
    Modified();
  }
}

// Brings the members themselves to whole values within the limits, for values that came in without
// SetResolution, as the panel's widgets are bound to the members. A held NaN becomes the initial
// value. Modified is not called, so a caller that needs the node marked must do that itself.
void ruvoVMESurfaceParametric::ClampResolutions()
{
  for (int i = 0; i < kNumberOfResolutions; ++i) {
    const Resolution which = static_cast<Resolution>(i);
    double& held = ResolutionValue(which);
    held = WholeResolution(which, held);
  }
}

// Accepts any finite number, zero and negative ones included; NaN and infinities are dropped
// silently and the old value stays.
void ruvoVMESurfaceParametric::SetLength(double& member, double value)
{
  if (std::isfinite(value) && member != value) {
    member = value;
    Modified();
  }
}

// Takes any int without a range check. Only a different value marks the node modified.
void ruvoVMESurfaceParametric::SetFlag(int& member, int value)
{
  if (member != value) {
    member = value;
    Modified();
  }
}

// An axis outside 0 to 2 is ignored without a message, so the member keeps its last valid value.
void ruvoVMESurfaceParametric::SetAxis(int& member, int axis)
{
  if (axis >= 0 && axis <= 2 && member != axis) {
    member = axis;
    Modified();
  }
}

void ruvoVMESurfaceParametric::SetPoint(double* member, const double point[3])
{
  // The null test must come first, as the other two read the point. One non-finite coordinate
  // rejects the whole point, so no partly updated point is ever left behind. Passing the member
  // itself ends here too, because it equals itself.
  if (point == nullptr || !IsFinite(point, 3) || std::equal(point, point + 3, member)) {
    return;
  }
  std::copy(point, point + 3, member);
  Modified();
}

void ruvoVMESurfaceParametric::SetGeometryType(int type)
{
  // Goes through the flag helper, so the type is not checked against a list of shapes.
  SetFlag(m_GeometryType, type);
}

// This setter and those that follow only pair a member or a resolution with its helper. Checks and
// change marking belong in the helpers, so that each kind of parameter behaves alike.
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
// The upper limit differs from the sphere's: it is VTK_CELL_SIZE and not 1024.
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

// Planes go down to a single division: 0.2 rounds to 0 and is then raised to 1, where the other
// shapes stop at 3.
void ruvoVMESurfaceParametric::SetPlaneXRes(double res)
{
  SetResolution(PLANE_X, res);
}
void ruvoVMESurfaceParametric::SetPlaneYRes(double res)
{
  SetResolution(PLANE_Y, res);
}
// The three plane points are set independently; nothing here checks how they lie relative to each
// other.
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
// Held as a double like the other resolutions, although it is written to documents as an integer.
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
  // The matrix goes into the transform that the output was given at construction.
  m_Transform->SetMatrix(matrix);
  if (m_Output != nullptr) {
    m_Output->GetAbsMatrix();
  }
  // Unlike the parameter setters, this marks the node modified even when the matrix is the same as
  // before.
  Modified();
}

void ruvoVMESurfaceParametric::GetLocalTimeStamps(std::vector<double>& timeStamps)
{
  // The list is replaced, not extended, and ends with exactly one entry: the time stamp of the
  // transform's matrix.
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
    return RefuseCopy(source, kSource, 581);
  }
  // Runs before any parameter is touched, so when the base copy fails, this node's own pose and
  // parameters are still the old ones.
  if (ruvoVME::DeepCopy(source) != 0) {
    return 1;
  }
  // Copying a node onto itself skips the assignments, but the steps after this block still run.
  if (other != this) {
    // Copies the matrix and not the transform pointer, so the two nodes can be moved independently
    // afterwards.
    m_Transform->SetMatrix(*other->m_Transform->GetMatrix());
    m_GeometryType = other->m_GeometryType;
    for (const Parameter& p : Parameters()) {
      switch (p.Type) {
        case Parameter::LENGTH:
          // Assigns directly, without the setters' checks, so the copy holds exactly what the
          // source holds. One Modified after the loop stands in for the one each setter would
          // send.
          this->*p.Value = other->*p.Value;
          break;
        case Parameter::RESOLUTION:
        case Parameter::RESOLUTION_AS_INTEGER:
          ResolutionValue(p.Which) = other->ResolutionValue(p.Which);
          break;
        case Parameter::FLAG:
        case Parameter::AXIS:
          // The store-only entry names the cylinder's axis a second time, which merely repeats the
          // same assignment.
          this->*p.Integer = other->*p.Integer;
          break;
        case Parameter::POINT:
          std::copy(other->*p.Point, other->*p.Point + 3, this->*p.Point);
          break;
      }
    }
  }
  if (ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::SafeDownCast(GetDataPipe())) {
    // After the base copy the pipe is pointed at this node's own poly data, so that it does not
    // read from the source's.
    pipe->SetInput(m_Surface);
  }
  Modified();
  // Brings the node up to date at once, so the caller does not get a copy that still has the
  // surface of the earlier parameters.
  InternalUpdate();
  return 0;
}

bool ruvoVMESurfaceParametric::Equals(ruvoVME* other)
{
  ruvoVMESurfaceParametric* node = ruvoVMESurfaceParametric::SafeDownCast(other);
  // The cast is tested first, so a null or a node of another type gives false before the base
  // comparison runs.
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
        // Lengths, like the resolutions and points below, are compared exactly, without a
        // tolerance.
        same = this->*p.Value == node->*p.Value;
        break;
      case Parameter::RESOLUTION:
      case Parameter::RESOLUTION_AS_INTEGER:
        // Compares the held values and not the whole ones: 10.4 and 10 count as different although
        // WholeResolutionOf gives 10 for both.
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
  // Both keys are written ahead of the table. InternalRestore insists on "Transform" but can do
  // without "Geometry".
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
        // Writes the held value unrounded, where the next case writes the whole one: a held 20.6
        // is stored as 20.6 for the cone but as 21 for the truncated cone.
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
    // The first failure ends the store; what was written up to then is not taken back here.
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
  // Read into a local matrix, so a failed read leaves the node's pose unchanged. The pose is the
  // one value of this class whose absence makes the restore fail.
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
    // Assigned without SetFlag; the Modified at the end covers this change.
    m_GeometryType = integer;
  }
  for (const Parameter& p : Parameters()) {
    // Reading a store-only key would put the copy into the cylinder's axis, over the value just
    // read from "CylinderOrientationAxis". The lookup comes before the typed read, so a missing
    // key never reaches it.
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
      // Both kinds are read as a double, whichever way they were written, and SetResolution then
      // rounds and clamps: a sphere resolution stored as 5000 comes back as 1024.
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
        // Starts from the current coordinates and reads into a local array, so a read that fails
        // midway cannot leave the member half changed. SetPoint then takes or rejects the three
        // values together.
        std::copy(this->*p.Point, this->*p.Point + 3, point);
        if (node->RestoreVectorN(p.Key, point, 3) == 0) {
          SetPoint(this->*p.Point, point);
        }
        break;
      }
    }
  }
  // Called even if no value differed, because the pose and the geometry type were set without
  // marking the node through a setter.
  Modified();
  return 0;
}
