/*
 * Keeps a landmark's position and visibility together in its time-stamped 4x4 poses: the
 * translation is the position, and the rotation diagonal, 1 or 0, is the visibility. The setters
 * rewrite a pose; InternalPreUpdate then copies the current visibility into the scalar of the
 * one-point poly data that feeds the data pipe, and InternalUpdate refreshes the position texts. A
 * parent cloud, when there is one, is asked about duplicate names, lends its material, and is told
 * of a move made through SetAbsMatrix so that its own copy of the point follows.
 */
#include "ruvoVMELandmark.h"

#include "qxaMaterial.h"
#include "ruvoDataPipeCustom.h"
#include "ruvoGUI.h"
#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoVMELandmarkCloud.h"
#include "ruvoVMEOutputPointSet.h"

#include <vtkBitArray.h>
#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// XPM text: the first string gives 15 columns, 15 rows, 3 colours and 1 character per pixel, the
// next three map a character to a colour, and the pixel rows follow. The counts must stay in step
// with the strings.
static const char* const kIcon[] = {
  "15 15 3 1",       "  c None",        "o c #D09020",     "+ c #FFF0C0",     "               ",
  "               ", "      ooo      ", "    ooooooo    ", "   oo++ooooo   ", "   o++++oooo   ",
  "  oo++++ooooo  ", "  ooo++oooooo  ", "  ooooooooooo  ", "   ooooooooo   ", "   ooooooooo   ",
  "    ooooooo    ", "      ooo      ", "               ", "               "
};

// "%f" prints six decimals, so "x: " and 1.5 give "x: 1.500000". snprintf cuts the text at 63
// characters, which a very large value can reach, and still terminates it.
ruvoString PositionText(const char* prefix, double value)
{
  char text[64];
  std::snprintf(text, sizeof(text), "%s%f", prefix, value);
  return ruvoString(text);
}

} // namespace

// The poly data holds its own references to the points, cells and scalars, so the vtkNew handles
// may go out of scope here. Its single point sits at the origin because the pose places the
// landmark, and its visibility bit starts at 1.
ruvoVMELandmark::ruvoVMELandmark()
{
  m_Polydata = vtkPolyData::New();
  vtkNew<vtkPoints> points;
  points->InsertNextPoint(0.0, 0.0, 0.0);
  m_Polydata->SetPoints(points);
  vtkNew<vtkCellArray> verts;
  m_Polydata->SetVerts(verts);
  vtkNew<vtkBitArray> visibility;
  visibility->SetNumberOfComponents(1);
  visibility->Allocate(1, 1000);
  visibility->InsertNextValue(1);
  m_Polydata->GetPointData()->SetScalars(visibility);

  ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::New();
  pipe->SetDependOnAbsPose(1);
  SetDataPipe(pipe);
  pipe->SetInput(m_Polydata);

  SetOutput(ruvoVMEOutputPointSet::New());
  for (ruvoString& text : m_Position) {
    text = "0.0";
  }
}

ruvoVMELandmark::~ruvoVMELandmark()
{
  // Gives up the reference that New returned in the constructor; VTK frees the object once no
  // other holder is left.
  m_Polydata->Delete();
  m_Polydata = nullptr;
}

const char* const* ruvoVMELandmark::GetIcon()
{
  return kIcon;
}

ruvoString ruvoVMELandmark::GetVisualPipe()
{
  return ruvoString("ruvoPipeLandmarkCloud");
}

// ---------------------------------------------------------------------------
// Position and visibility

bool ruvoVMELandmark::GetLandmarkVisibility(double t)
{
  ruvoMatrix pose;
  GetOutput()->GetMatrix(pose, t);
  return pose.GetElements()[0] != 0;
}

int ruvoVMELandmark::SetLandmarkVisibility(bool visible, double t)
{
  // An unchanged visibility returns before anything is stored, so asking for the present state
  // adds no pose at t.
  if (GetLandmarkVisibility(t) == visible) {
    return 0;
  }
  ruvoMatrix pose;
  GetOutput()->GetMatrix(pose, t);
  double* e = pose.GetElements();
  // Elements 0, 5 and 10 are the diagonal of the row-major matrix. The translation in 3, 7 and 11
  // is left alone, so a hidden landmark keeps its position.
  e[0] = e[5] = e[10] = visible ? 1.0 : 0.0;
  // The pose carries its own time, so a negative t has to become the current time before it is
  // stored.
  pose.SetTimeStamp(t < 0 ? GetTimeStamp() : t);
  pose.Modified();
  ruvoVMEGenericAbstract::SetMatrix(pose);
  return 0;
}

void ruvoVMELandmark::SetLandmarkMatrix(ruvoMatrix& matrix)
{
  // The visibility is taken from the poses already stored, not from the matrix passed in, whose
  // rotation is overwritten below. The caller's matrix is changed in place.
  const double visibility = GetLandmarkVisibility(matrix.GetTimeStamp()) ? 1.0 : 0.0;
  double* e = matrix.GetElements();
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      e[row * 4 + column] = row == column ? visibility : 0.0;
    }
  }
  e[12] = e[13] = e[14] = 0.0;
  e[15] = 1.0;
  matrix.Modified();
  SetMatrix(matrix);
}

void ruvoVMELandmark::GetPoint(double& x, double& y, double& z, double t)
{
  // The absolute matrix includes the poses of the parents, whereas SetPoint writes the landmark's
  // own pose.
  ruvoMatrix pose;
  GetOutput()->GetAbsMatrix(pose, t);
  const double* e = pose.GetElements();
  x = e[3];
  y = e[7];
  z = e[11];
}

void ruvoVMELandmark::GetPoint(double xyz[3], double t)
{
  GetPoint(xyz[0], xyz[1], xyz[2], t);
}

void ruvoVMELandmark::SetPoint(const double xyz[3], double t)
{
  // A pose without rotation has ones on its diagonal, so this also makes the landmark visible at
  // t. Code that wants it hidden must set the visibility afterwards, as the cloud's Open does.
  SetPose(xyz[0], xyz[1], xyz[2], 0.0, 0.0, 0.0, t);
}

void ruvoVMELandmark::SetPoint(double x, double y, double z, double t)
{
  SetPose(x, y, z, 0.0, 0.0, 0.0, t);
}

// ---------------------------------------------------------------------------
// Node operations

void ruvoVMELandmark::SetName(const char* name)
{
  const std::string current = GetName();
  ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::SafeDownCast(m_Parent);
  // The landmark is itself among those FindLandmarkIndex searches, so giving it the name it
  // already has must be let through first or it would collide with itself.
  if (name != nullptr && current != name && cloud != nullptr &&
      cloud->FindLandmarkIndex(name) != -1) {
    ruvoShowWarningMessage("%s",
                           "There is already a landmatk with this name in the cloud\n"
                           "Old name will be restored");
    ruvoVMEGenericAbstract::SetName(current.c_str());
    return;
  }
  ruvoVMEGenericAbstract::SetName(name);
}

bool ruvoVMELandmark::CanReparentTo(ruvoVME* parent)
{
  if (parent == nullptr) {
    return ruvoVMEGenericAbstract::CanReparentTo(parent);
  }
  ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::SafeDownCast(parent);
  // A landmark already in this cloud is refused too, because the search then finds its own name.
  return cloud != nullptr && cloud->FindLandmarkIndex(GetName()) == -1;
}

void ruvoVMELandmark::SetAbsMatrix(const ruvoMatrix& matrix)
{
  ruvoVMEGenericAbstract::SetAbsMatrix(matrix);
  ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::SafeDownCast(m_Parent);
  if (cloud == nullptr) {
    return;
  }
  ruvoMatrix pose;
  // The matrix passed in is absolute but the cloud keeps its points relative to itself, so the
  // local pose is read back after the base class has stored the move.
  GetOutput()->GetMatrix(pose, -1);
  const double* e = pose.GetElements();
  cloud->SetLandmark(cloud->GetLandmarkIndex(this), e[3], e[7], e[11], GetTimeStamp());
}

void ruvoVMELandmark::SetTimeStamp(double t)
{
  ruvoVMEGenericAbstract::SetTimeStamp(t);
  // The output is brought to the new time before the texts read the position from it.
  GetOutput()->Update();
  UpdatePositionTexts();
}

int ruvoVMELandmark::DeepCopy(ruvoVME* source)
{
  if (Superclass::DeepCopy(source) != 0) {
    return 1;
  }
  ruvoVMELandmark* landmark = SafeDownCast(source);
  if (landmark == nullptr) {
    return 1;
  }
  if (ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::SafeDownCast(m_Parent)) {
    ruvoVMELandmarkCloud* sourceCloud = ruvoVMELandmarkCloud::SafeDownCast(landmark->GetParent());
    cloud->SetRadius(sourceCloud != nullptr ? sourceCloud->GetRadius() : -1);
    cloud->SetSphereResolution(sourceCloud != nullptr ? sourceCloud->GetSphereResolution() : -1);
  }
  const bool visible = landmark->GetLandmarkVisibility(-1);
  // Rewriting the pose is needed only when the current visibilities differ after the base copy.
  if (visible != GetLandmarkVisibility(-1)) {
    SetLandmarkVisibility(visible, -1);
  }
  if (ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::SafeDownCast(GetDataPipe())) {
    pipe->SetInput(m_Polydata);
    m_Polydata->Modified();
  }
  return 0;
}

bool ruvoVMELandmark::Equals(ruvoVME* other)
{
  ruvoVMELandmark* landmark = SafeDownCast(other);
  if (landmark == nullptr || !Superclass::Equals(other)) {
    return false;
  }
  ruvoVMELandmarkCloud* cloud = ruvoVMELandmarkCloud::SafeDownCast(m_Parent);
  ruvoVMELandmarkCloud* otherCloud = ruvoVMELandmarkCloud::SafeDownCast(landmark->GetParent());
  // Without a cloud both values become -1, so two landmarks outside clouds can be equal, while one
  // outside differs from one whose cloud has a normal radius.
  const double radius = cloud != nullptr ? cloud->GetRadius() : -1;
  const double otherRadius = otherCloud != nullptr ? otherCloud->GetRadius() : -1;
  const int resolution = cloud != nullptr ? cloud->GetSphereResolution() : -1;
  const int otherResolution = otherCloud != nullptr ? otherCloud->GetSphereResolution() : -1;
  return radius == otherRadius && resolution == otherResolution &&
         GetLandmarkVisibility(-1) == landmark->GetLandmarkVisibility(-1);
}

void ruvoVMELandmark::Print(std::ostream& os, const int indent) const
{
  Superclass::Print(os, indent);
  // The accessors used here are not const, though printing changes no landmark data.
  ruvoVMELandmark* self = const_cast<ruvoVMELandmark*>(this);
  ruvoMatrix pose;
  self->GetOutput()->GetMatrix(pose, -1);
  const double* e = pose.GetElements();
  os << ruvoIndent(indent) << "Current Landmark State: (" << e[3] << ", " << e[7] << ", " << e[11]
     << ") Visibility = " << (self->GetLandmarkVisibility(-1) ? 1 : 0) << "\n";
}

int ruvoVMELandmark::InternalInitialize()
{
  if (ruvoVME::InternalInitialize() != 0) {
    return 1;
  }
  // The parent's material comes first so that landmarks of a cloud share one; next comes the
  // landmark's own, and a new one is made when neither exists.
  qxaMaterial* material = nullptr;
  if (m_Parent != nullptr) {
    material = qxaMaterial::SafeDownCast(m_Parent->GetAttribute("MaterialAttributes"));
  }
  if (material == nullptr) {
    material = qxaMaterial::SafeDownCast(GetAttribute("MaterialAttributes"));
  }
  if (material == nullptr) {
    material = qxaMaterial::New();
    SetAttribute("MaterialAttributes", material);
  }
  if (ruvoVMEOutputPointSet* output = ruvoVMEOutputPointSet::SafeDownCast(GetOutput())) {
    output->SetMaterial(material);
  }
  return 0;
}

void ruvoVMELandmark::InternalPreUpdate()
{
  vtkBitArray* visibility = vtkBitArray::SafeDownCast(m_Polydata->GetPointData()->GetScalars());
  if (visibility != nullptr) {
    visibility->InsertValue(0, GetLandmarkVisibility(-1) ? 1 : 0);
    // Writing a value does not change a VTK array's modification time, so the array and then the
    // poly data are marked by hand for the pipeline to notice.
    visibility->Modified();
  }
  m_Polydata->Modified();
}

void ruvoVMELandmark::InternalUpdate()
{
  UpdatePositionTexts();
}

void ruvoVMELandmark::UpdatePositionTexts()
{
  double xyz[3];
  GetPoint(xyz, -1);
  m_Position[0] = PositionText("x: ", xyz[0]);
  m_Position[1] = PositionText("y: ", xyz[1]);
  m_Position[2] = PositionText("z: ", xyz[2]);
  // There is no panel until one has been created, yet the texts are refreshed on updates and time
  // changes regardless.
  if (m_Gui != nullptr) {
    m_Gui->Update();
  }
}

ruvoGUI* ruvoVMELandmark::CreateGui()
{
  ruvoGUI* gui = ruvoVME::CreateGui();
  gui->Label(ruvoString("Abs pose:"), true);
  double xyz[3];
  GetPoint(xyz, -1);
  for (int i = 0; i < 3; ++i) {
    m_Position[i] = PositionText("", xyz[i]);
  }
  gui->Label(ruvoString("x:"), &m_Position[0]);
  gui->Label(ruvoString("y:"), &m_Position[1]);
  gui->Label(ruvoString("z:"), &m_Position[2]);
  gui->Divider(0);
  return gui;
}
