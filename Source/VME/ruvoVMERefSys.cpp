/*
 * Draws a reference system as three coloured arrows and places it either freely or from linked
 * landmarks. The constructor builds the arrows once in BuildAxes; afterwards their size changes
 * through a single scale transform, and the scaled result reaches the output through the data
 * pipe. The pose is kept apart from this geometry, in m_Transform, which the output is given.
 * InternalUpdate derives the pose from the links according to the modality: one landmark gives a
 * position, three give a full frame, and the free modality leaves it alone. The panel is bound to
 * the members, and OnEvent applies what it changed.
 */
#include "ruvoVMERefSys.h"

#include "qxaMaterial.h"
#include "ruvoAbsLogicManager.h"
#include "ruvoDataPipeCustom.h"
#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoIndent.h"
#include "ruvoLog.h"
#include "ruvoMatrix.h"
#include "ruvoStorageElement.h"
#include "ruvoTransform.h"
#include "ruvoVMELandmark.h"
#include "ruvoVMEOutputSurface.h"

#include <vtkAppendPolyData.h>
#include <vtkArrowSource.h>
#include <vtkMath.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>
#include <vtkUnsignedCharArray.h>

#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <string>

namespace {

const char* const kSource = "Source\\VME\\ruvoVMERefSys";
const char* const kOriginLink = "OriginVME";
const char* const kPoint1Link = "Point1VME";
const char* const kPoint2Link = "Point2VME";
const char* const kMaterialName = "MaterialAttributes";

// This is an XPM picture: the first string declares 15 by 15 pixels, 4 colours and one character
// per pixel. The colour lines and the rows after it must keep to those counts.
const char* const kIcon[] = {
  "15 15 4 1",       "  c None",        "r c #D02020",     "g c #20A020",     "b c #2040D0",
  "               ", " g             ", "ggg            ", " g             ", " g             ",
  " g             ", " g         b   ", " g       bb    ", " g     bb      ", " g   bb        ",
  " g bb          ", " gb            ", " rrrrrrrrrrrr  ", "            r  ", "               "
};

double Length(const double v[3])
{
  return std::sqrt(vtkMath::Dot(v, v));
}

// v divided by its length, unless that is exactly 0.
void Normalised(double v[3])
{
  // A zero vector stays zero instead of becoming NaN, so a caller that needs a direction must rule
  // that case out first. For example, (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
  const double length = Length(v);
  if (length != 0) {
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
  }
}

} // namespace

ruvoVMERefSys::ruvoVMERefSys()
{
  m_Transform = ruvoTransform::New();
  m_Transform->Register(this);

  ruvoVMEOutputSurface* output = ruvoVMEOutputSurface::New();
  output->SetTransform(m_Transform);
  SetOutput(output);

  // The pipe is set before BuildAxes runs, because the last step there hands the finished axes to
  // the bound pipe.
  SetDataPipe(ruvoDataPipeCustom::New());
  SetDependsOnLinkedNode(true);

  BuildAxes();
}

ruvoVMERefSys::~ruvoVMERefSys()
{
  // The panel goes first: its widgets are bound to this node's members.
  DeleteGui();
  // The arrows and filters were made with New, so they are given up with Delete. Their transforms
  // were local to BuildAxes and have lived on through the filters' references, which
  // SetTransform(nullptr) releases.
  for (int i = 0; i < 3; ++i) {
    m_ArrowFilter[i]->SetTransform(nullptr);
    m_ArrowFilter[i]->Delete();
    m_Arrow[i]->Delete();
  }
  m_ScaleFilter->SetTransform(nullptr);
  m_ScaleFilter->Delete();
  m_Append->Delete();
  m_Transform->UnRegister(this);
  m_Transform = nullptr;
  SetOutput(nullptr);
}

const char* const* ruvoVMERefSys::GetIcon()
{
  return kIcon;
}

bool ruvoVMERefSys::AcceptLandmark(ruvoVME* node)
{
  return node != nullptr && node->IsA(typeid(ruvoVMELandmark));
}

// ---------------------------------------------------------------------------
// Axes

void ruvoVMERefSys::BuildAxes()
{
  // The x arrow as it is, the y arrow turned onto +y, the z one onto +z.
  const double rotations[3][4] = { { 0, 0, 0, 1 }, { 90, 0, 0, 1 }, { -90, 0, 1, 0 } };
  for (int i = 0; i < 3; ++i) {
    m_Arrow[i] = vtkArrowSource::New();
    // The original tip radius is read before it is changed, as both new radii derive from it. With
    // VTK's default of 0.1 the shaft gets 0.02 and the tip 0.05.
    const double tipRadius = m_Arrow[i]->GetTipRadius();
    m_Arrow[i]->SetShaftRadius(tipRadius / 5);
    m_Arrow[i]->SetTipResolution(40);
    m_Arrow[i]->SetTipRadius(tipRadius / 2);
    m_Arrow[i]->Update();

    vtkNew<vtkTransform> transform;
    transform->PostMultiply();
    // The angles are in degrees and the VTK arrow points along +x: 90 about z takes (1, 0, 0) to
    // (0, 1, 0), and -90 about y takes it to (0, 0, 1). The x arrow passes through its filter with
    // the identity, so that all three can be appended alike.
    if (rotations[i][0] != 0) {
      transform->RotateWXYZ(rotations[i][0], rotations[i][1], rotations[i][2], rotations[i][3]);
    }
    m_ArrowFilter[i] = vtkTransformPolyDataFilter::New();
    m_ArrowFilter[i]->SetInputConnection(m_Arrow[i]->GetOutputPort());
    m_ArrowFilter[i]->SetTransform(transform);
    m_ArrowFilter[i]->Update();
  }

  // The arrows are built with the same settings and so have the same number of points: one count
  // serves all three. Arrow `axis` takes the tuples from axis * n up to, but not including, (axis
  // + 1) * n; with n = 200 the y arrow has 200 to 399. This holds because the filters are appended
  // below in the same order, x, y, z.
  const vtkIdType n = m_ArrowFilter[0]->GetOutput()->GetNumberOfPoints();
  vtkNew<vtkUnsignedCharArray> colours;
  colours->SetName("AXES");
  colours->SetNumberOfComponents(3);
  colours->SetNumberOfTuples(3 * n);
  for (int axis = 0; axis < 3; ++axis) {
    unsigned char colour[3] = { 0, 0, 0 };
    // The axis index picks the colour channel, which makes x red, y green and z blue, as in the
    // icon.
    colour[axis] = 255;
    for (vtkIdType i = 0; i < n; ++i) {
      colours->SetTypedTuple(axis * n + i, colour);
    }
  }

  m_Append = vtkAppendPolyData::New();
  for (vtkTransformPolyDataFilter* filter : m_ArrowFilter) {
    m_Append->AddInputConnection(filter->GetOutputPort());
  }
  m_Append->Update();

  vtkNew<vtkTransform> scale;
  scale->Scale(m_ScaleFactor, m_ScaleFactor, m_ScaleFactor);

  // The axes as a data set of their own, so that only the scale follows.
  vtkNew<vtkPolyData> axes;
  axes->DeepCopy(m_Append->GetOutput());
  axes->GetPointData()->SetScalars(colours);
  m_ScaleFilter = vtkTransformPolyDataFilter::New();
  m_ScaleFilter->SetInputData(axes);
  m_ScaleFilter->SetTransform(scale);
  m_ScaleFilter->Update();
  // The pipe is given the filter's output object. That object stays the same when the filter runs
  // again, so SetScaleFactor need not set the input anew.
  if (ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::SafeDownCast(GetDataPipe())) {
    pipe->SetInput(m_ScaleFilter->GetOutput());
  }
}

void ruvoVMERefSys::SetScaleFactor(double scale)
{
  // A NaN or infinite factor would leave the points without usable coordinates, so the transform
  // keeps the last finite one.
  if (!std::isfinite(scale)) {
    return;
  }
  m_ScaleFactor = scale;
  if (m_Gui != nullptr) {
    m_Gui->Update();
  }
  vtkTransform* transform = vtkTransform::SafeDownCast(m_ScaleFilter->GetTransform());
  // Scale multiplies onto what the transform already holds, so it is reset first: going from 2 to
  // 3 must give 3, not 6. The cast above relies on BuildAxes having installed a vtkTransform.
  transform->Identity();
  transform->Scale(scale, scale, scale);
  transform->Update();
  m_ScaleFilter->Update();
  ruvoEvent camera(this, CAMERA_UPDATE);
  ForwardUpEvent(&camera);
  Modified();
}

// ---------------------------------------------------------------------------
// Frame

ruvoMatrix ruvoVMERefSys::ComputeFrameMatrix(const double origin[3],
                                             const double point1[3],
                                             const double point2[3])
{
  // The x axis points from the origin to point 1, z is normal to the plane of the three points,
  // and y completes a right-handed frame. With origin (0, 0, 0), point 1 (2, 0, 0) and point 2 (1,
  // 1, 0) this gives x (1, 0, 0), z (0, 0, 1) and y (0, 1, 0). Point 2 thus only fixes the side on
  // which +y lies. The points must span a plane, which WhyNoPlane tests; otherwise z and y come
  // out as zero or as rounding noise.
  double x[3];
  double v[3];
  vtkMath::Subtract(point1, origin, x);
  vtkMath::Subtract(point2, origin, v);
  Normalised(x);
  Normalised(v);
  double z[3];
  vtkMath::Cross(x, v, z);
  Normalised(z);
  double y[3];
  // No normalising is needed here, since z and x are already unit vectors at right angles.
  vtkMath::Cross(z, x, y);

  ruvoMatrix frame;
  double* e = frame.GetElements();
  for (int row = 0; row < 3; ++row) {
    // The elements are stored row by row, so the axes form the first three columns and the origin
    // lands in elements 3, 7 and 11.
    e[4 * row + 0] = x[row];
    e[4 * row + 1] = y[row];
    e[4 * row + 2] = z[row];
    e[4 * row + 3] = origin[row];
  }
  // The elements were written through a raw pointer, so the matrix has to be told that it changed.
  frame.Modified();
  frame.SetTimeStamp(0);
  return frame;
}

const char* ruvoVMERefSys::WhyNoPlane(const double origin[3],
                                      const double point1[3],
                                      const double point2[3])
{
  double x[3];
  double v[3];
  double w[3];
  vtkMath::Subtract(point1, origin, x);
  vtkMath::Subtract(point2, origin, v);
  vtkMath::Subtract(point2, point1, w);
  const double sides[3] = { Length(x), Length(v), Length(w) };
  const double longest = *std::max_element(sides, sides + 3);
  const double shortest = *std::min_element(sides, sides + 3);
  // Distances and angles relative to the triangle's size, so that the test
  // holds for millimetres and metres alike.
  const double tolerance = 1e-9;
  // With a longest side of 1000 the shortest must exceed 0.000001. The test is a negated "greater
  // than" so that three identical points (0 > 0 is false) and NaN distances are caught as well.
  if (!(shortest > tolerance * longest)) {
    return "coincident";
  }
  double normal[3];
  vtkMath::Cross(x, v, normal);
  // The length of the cross product is the product of the two sides and the sine of the angle
  // between them, so this asks for a sine above 1e-9. The points (0, 0, 0), (1, 0, 0) and (2, 0,
  // 0) pass the distance test but give 0 here.
  if (!(Length(normal) > tolerance * sides[0] * sides[1])) {
    return "collinear";
  }
  return nullptr;
}

void ruvoVMERefSys::LogVector(const double v[3], const char* label)
{
  std::ostringstream text;
  // The classic locale keeps a point as the decimal sign, whatever the language of the
  // application.
  text.imbue(std::locale::classic());
  if (label != nullptr) {
    text << label << "\n";
  }
  text << "Vector components: [" << v[0] << " , " << v[1] << " , " << v[2] << " ]\n";
  text << "Vector module: " << Length(v) << "\n";
  // The text is passed as an argument and not as the format, so a percent sign in it is printed as
  // it is.
  ruvoLogMessage("%s", text.str().c_str());
}

int ruvoVMERefSys::AbsolutePosition(ruvoVME* landmark, const char* label, double position[3])
{
  ruvoVMEOutput* output = landmark->GetOutput();
  if (output == nullptr) {
    return 1;
  }
  // The landmark's output is brought up to date before its pose is read, or the frame could be
  // built from an earlier position. The orientation is fetched only because the call returns both.
  output->Update();
  double orientation[3];
  output->GetAbsPose(position, orientation, -1);
  if (label != nullptr) {
    LogVector(position, label);
  }
  return 0;
}

void ruvoVMERefSys::PlaceAt(const ruvoMatrix& pose)
{
  // Only a change moves the node: a pose set again while the data is
  // brought up to date would keep the node out of date.
  ruvoMatrix current(*GetOutput()->GetAbsMatrix());
  // The target takes over the current time stamp, so that a difference in time alone does not
  // count as a move.
  ruvoMatrix target(pose);
  target.SetTimeStamp(current.GetTimeStamp());
  if (!current.Equals(&target)) {
    SetAbsMatrix(pose, -1);
  }
}

void ruvoVMERefSys::InternalUpdate()
{
  ruvoLogMessage("Entering InternalUpdate for: %s VME\n", GetName());
  ruvoVME* point1 = GetLink(kPoint1Link);
  ruvoVME* point2 = GetLink(kPoint2Link);
  ruvoVME* origin = GetLink(kOriginLink);

  // A modality whose links are incomplete matches neither branch, so the node keeps its pose, as
  // it does in the free modality.
  if (m_Modality == REFSYS_PLANE && origin != nullptr && point1 != nullptr && point2 != nullptr) {
    double o[3];
    double p1[3];
    double p2[3];
    if (AbsolutePosition(origin, "originABSPosition abs position", o) != 0 ||
        AbsolutePosition(point1, "point1ABSPosition abs position", p1) != 0 ||
        AbsolutePosition(point2, "point2ABSPosition abs position", p2) != 0) {
      return;
    }
    // This test comes before ComputeFrameMatrix, which would turn such points into a matrix with
    // degenerate axes. The returned word is fitted into the warning below.
    if (const char* why = WhyNoPlane(o, p1, p2)) {
      std::string message = "The reference system ";
      message += GetName();
      message += " keeps its pose: its origin, point 1 and point 2 are ";
      message += why;
      message += " and span no plane.";
      ruvoLogWarning(kSource, __LINE__, message.c_str());
      return;
    }
    PlaceAt(ComputeFrameMatrix(o, p1, p2));
  } else if (m_Modality == REFSYS_ORIGIN && origin != nullptr) {
    double o[3];
    if (AbsolutePosition(origin, nullptr, o) != 0) {
      return;
    }
    // The translation starts from a fresh matrix instead of the current pose, so an orientation
    // the node had before is not carried over.
    ruvoMatrix translation;
    ruvoTransform::SetPosition(translation, o);
    translation.Modified();
    PlaceAt(translation);
  }
}

// ---------------------------------------------------------------------------
// Settings and links

void ruvoVMERefSys::SetModality(int modality)
{
  if (modality < REFSYS_FREE || modality > REFSYS_PLANE) {
    return;
  }
  m_Modality = modality;
  ApplyModality();
  Modified();
}

// The links that the modality needs become mandatory, the others optional, and the buttons follow
// suit. Nothing is moved or marked as modified here: SetModality calls Modified afterwards, and
// OnEvent runs InternalUpdate and informs the logic manager.
void ruvoVMERefSys::ApplyModality()
{
  switch (m_Modality) {
    case REFSYS_FREE:
      MakeLinkOptional(kOriginLink);
      MakeLinkOptional(kPoint1Link);
      MakeLinkOptional(kPoint2Link);
      EnableButtons(false, false, false);
      break;
    case REFSYS_ORIGIN:
      MakeLinkMandatory(kOriginLink);
      MakeLinkOptional(kPoint1Link);
      MakeLinkOptional(kPoint2Link);
      EnableButtons(true, false, false);
      break;
    case REFSYS_PLANE:
      MakeLinkMandatory(kOriginLink);
      MakeLinkMandatory(kPoint1Link);
      MakeLinkMandatory(kPoint2Link);
      EnableButtons(true, true, true);
      break;
    default:
      break;
  }
}

void ruvoVMERefSys::SetOriginLink(ruvoVME* landmark)
{
  // The node is taken as given; the landmark test is made in OnEvent, so other callers must pass a
  // landmark themselves.
  SetMandatoryLink(kOriginLink, landmark);
  Modified();
}

void ruvoVMERefSys::SetPoint1Link(ruvoVME* landmark)
{
  SetMandatoryLink(kPoint1Link, landmark);
  Modified();
}

void ruvoVMERefSys::SetPoint2Link(ruvoVME* landmark)
{
  SetMandatoryLink(kPoint2Link, landmark);
  Modified();
}

// ---------------------------------------------------------------------------
// Node operations

int ruvoVMERefSys::InternalInitialize()
{
  if (ruvoVME::InternalInitialize() != 0) {
    return 1;
  }
  // A material that is already attached is reused, and the output is given the same object, so
  // both refer to one set of attributes.
  qxaMaterial* material = qxaMaterial::SafeDownCast(GetAttribute(kMaterialName));
  if (material == nullptr) {
    material = qxaMaterial::New();
    SetAttribute(kMaterialName, material);
  }
  if (ruvoVMEOutputSurface* output = ruvoVMEOutputSurface::SafeDownCast(GetOutput())) {
    output->SetMaterial(material);
  }
  return 0;
}

void ruvoVMERefSys::Print(std::ostream& os, const int indent) const
{
  ruvoVME::Print(os, indent);
  m_Transform->GetMatrix()->Print(os, ruvoIndent(indent).GetNextIndent());
}

void ruvoVMERefSys::SetMatrix(const ruvoMatrix& matrix)
{
  m_Transform->SetMatrix(matrix);
  Modified();
}

void ruvoVMERefSys::GetLocalTimeStamps(std::vector<double>& timeStamps)
{
  // The node holds one pose in m_Transform and no series over time, so the list comes back empty.
  timeStamps.clear();
}

ruvoString ruvoVMERefSys::GetVisualPipe()
{
  return ruvoString("ruvoPipeRefSys");
}

int ruvoVMERefSys::DeepCopy(ruvoVME* source)
{
  ruvoVMERefSys* other = ruvoVMERefSys::SafeDownCast(source);
  // The type is tested before the base copy, so a refused source leaves this node unchanged.
  if (other == nullptr) {
    return RefuseCopy(source, kSource, __LINE__);
  }
  if (ruvoVME::DeepCopy(source) != 0) {
    return 1;
  }
  if (other == this) {
    return 0;
  }
  m_Transform->SetMatrix(*other->m_Transform->GetMatrix());
  // The setter is used instead of an assignment, because this node's own scale transform and
  // filter must run again with the new factor.
  SetScaleFactor(other->m_ScaleFactor);
  // The node copy gave this node a copy of the other's pipe: it serves
  // this node's axes.
  if (ruvoDataPipeCustom* pipe = ruvoDataPipeCustom::SafeDownCast(GetDataPipe())) {
    pipe->SetInput(m_ScaleFilter->GetOutput());
  }
  return 0;
}

bool ruvoVMERefSys::Equals(ruvoVME* other)
{
  ruvoVMERefSys* node = ruvoVMERefSys::SafeDownCast(other);
  if (node == nullptr || !ruvoVME::Equals(other)) {
    return false;
  }
  return m_Transform->GetMatrix()->Equals(node->m_Transform->GetMatrix()) &&
         m_ScaleFactor == node->m_ScaleFactor;
}

// ---------------------------------------------------------------------------
// Persistence

int ruvoVMERefSys::InternalStore(ruvoStorageElement* parent)
{
  // The chain stops at the first write that fails, so the keys after it are not written.
  if (ruvoVME::InternalStore(parent) != 0 ||
      parent->StoreMatrix("Transform", m_Transform->GetMatrix()) != 0 ||
      parent->StoreDouble("ScaleFactor", m_ScaleFactor) != 0 ||
      parent->StoreInteger("Modality", m_Modality) != 0) {
    return 1;
  }
  return 0;
}

int ruvoVMERefSys::InternalRestore(ruvoStorageElement* node)
{
  if (ruvoVME::InternalRestore(node) != 0) {
    return 1;
  }
  ruvoMatrix pose;
  if (node->FindNestedElement("Transform") == nullptr ||
      node->RestoreMatrix("Transform", &pose) != 0) {
    return 1;
  }
  m_Transform->SetMatrix(pose);
  // The value starts as the factor already held, so a missing key leaves the size as it is. It is
  // read into a local because SetScaleFactor must also update the transform.
  double scale = m_ScaleFactor;
  if (node->FindNestedElement("ScaleFactor") != nullptr) {
    node->RestoreDouble("ScaleFactor", scale);
  }
  int modality = m_Modality;
  // The order of the conditions matters: the range is tested only after the value has been read. A
  // missing, unreadable or out-of-range modality keeps the one held.
  if (node->FindNestedElement("Modality") != nullptr &&
      node->RestoreInteger("Modality", modality) == 0 && modality >= REFSYS_FREE &&
      modality <= REFSYS_PLANE) {
    m_Modality = modality;
  }
  // A scale that is not a number keeps the one held.
  SetScaleFactor(scale);
  Modified();
  return 0;
}

// ---------------------------------------------------------------------------
// Panel

void ruvoVMERefSys::RefreshNames()
{
  const ruvoString none(_("None"));
  ruvoVME* origin = GetLink(kOriginLink);
  ruvoVME* point1 = GetLink(kPoint1Link);
  ruvoVME* point2 = GetLink(kPoint2Link);
  m_OriginName = origin != nullptr ? ruvoString(origin->GetName()) : none;
  m_Point1Name = point1 != nullptr ? ruvoString(point1->GetName()) : none;
  m_Point2Name = point2 != nullptr ? ruvoString(point2->GetName()) : none;
}

void ruvoVMERefSys::EnableButtons(bool origin, bool point1, bool point2)
{
  // ApplyModality also runs without a panel, when SetModality is called from code; there are then
  // no buttons to switch.
  if (m_Gui == nullptr) {
    return;
  }
  m_Gui->Enable(ID_ORIGIN, origin);
  m_Gui->Enable(ID_POINT1, point1);
  m_Gui->Enable(ID_POINT2, point2);
}

ruvoGUI* ruvoVMERefSys::CreateGui()
{
  ruvoGUI* gui = ruvoVME::CreateGui();
  if (gui == nullptr) {
    return nullptr;
  }
  gui->Divider(0);
  gui->Double(ID_SCALE_FACTOR, _("Scale"), &m_ScaleFactor, -1e299, 1e299, -1, "");
  gui->Divider(0);
  // The choices stand in the order of the modalities free, origin, plane, and the radio box is
  // bound to m_Modality, so the two orders must stay the same.
  const wxString choices[3] = { _("Normal (free to move)"), _("Select Origin"), _("Select Plane") };
  gui->Radio(ID_MODALITY, "", &m_Modality, 3, choices, 1, "");
  RefreshNames();
  gui->Button(ID_ORIGIN,
              &m_OriginName,
              _("Origin"),
              _("Select the vme origin ABS position for the reference system"));
  gui->Button(ID_POINT1, &m_Point1Name, _("Point 1"), _("Select the Point 1"));
  gui->Button(ID_POINT2, &m_Point2Name, _("Point 2"), _("Select the Point 2"));
  EnableButtons(GetLink(kOriginLink) != nullptr,
                GetLink(kPoint1Link) != nullptr,
                GetLink(kPoint2Link) != nullptr);
  gui->Update();
  return gui;
}

void ruvoVMERefSys::OnEvent(ruvoEventBase* event)
{
  ruvoEvent* e = ruvoEvent::SafeDownCast(event);
  if (e != nullptr && m_Gui != nullptr && e->GetSender() == static_cast<void*>(m_Gui)) {
    const int id = e->GetId();
    switch (id) {
      case ID_SCALE_FACTOR:
        // The field has already written the member; the setter then carries the value on to the
        // transform, the filter and the camera.
        SetScaleFactor(m_ScaleFactor);
        return;
      case ID_ORIGIN:
      case ID_POINT1:
      case ID_POINT2: {
        ruvoString title(_("Choose vme"));
        ruvoEvent choose(this, VME_CHOOSE, &title);
        choose.SetNodeAccept(&ruvoVMERefSys::AcceptLandmark);
        ForwardUpEvent(&choose);
        ruvoVME* chosen = choose.GetVme();
        // The answer is tested again although the event carried the same filter, because it comes
        // from a handler elsewhere in the tree.
        if (chosen != nullptr && AcceptLandmark(chosen)) {
          const char* link =
            id == ID_ORIGIN ? kOriginLink : (id == ID_POINT1 ? kPoint1Link : kPoint2Link);
          SetMandatoryLink(link, chosen);
          Modified();
          RefreshNames();
          // The pose is computed at once, so the node moves to the new landmark without waiting
          // for the next update.
          InternalUpdate();
          if (m_Gui != nullptr) {
            m_Gui->Update();
          }
        }
        return;
      }
      case ID_MODALITY:
        // The radio box has already written m_Modality, so only its effects remain: first the
        // links and buttons, then the pose, and finally the notice to the logic manager and the
        // redraw, which need the new pose.
        ApplyModality();
        InternalUpdate();
        GetLogicManager()->VmeModified(this);
        GetLogicManager()->CameraUpdate();
        if (m_Gui != nullptr) {
          m_Gui->Update();
        }
        return;
      default:
        break;
    }
  }
  // Panel events handled above have returned by now, so the base class gets events from other
  // senders and panel ids not known here.
  ruvoVME::OnEvent(event);
}
