/*
 * Builds the node's settings panel and turns edits in it into a new surface. CreateGui binds
 * widgets straight to the parameter members, so an edit bypasses the setters and OnEvent has to do
 * the clamping, the Modified call and the rebuild afterwards. The shape order links everything: a
 * shape's index selects its entry in m_ShapeGui, and added to ID_SPHERE_PANEL it gives the id
 * shared by that shape's fields. ShowShapePanel uses this link to enable one sub-panel, and
 * OnEvent reverses it to find the shape that was edited.
 */
#include "ruvoVMESurfaceParametric.h"

#include "ruvoEvent.h"
#include "ruvoGUI.h"
#include "ruvoIds.h"

#include <wx/intl.h>

#include <algorithm>
#include <iterator>

// Tests m_Gui before the array because the sub-panels belong to the node's panel, so an entry
// means nothing without it.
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
  // The array does not own the sub-panels, so pointers from an earlier panel are dropped here, not
  // deleted.
  std::fill(std::begin(m_ShapeGui), std::end(m_ShapeGui), nullptr);

  const wxString shapes[NUMBER_OF_GEOMETRIES] = { "Sphere",         "Cone",
                                                  "Cylinder",       "Cube",
                                                  "Plane",          "Ellipsoid",
                                                  "Truncated Cone", "Elliptic Cylinder" };
  gui->Combo(ID_GEOMETRY_TYPE, "", &m_GeometryType, NUMBER_OF_GEOMETRIES, shapes);
  gui->Divider(0);

  const wxString axes[3] = { _("X axis"), _("Y axis"), _("Z axis") };
  // These bounds leave the entries practically unlimited, resolutions included; OnEvent brings
  // resolutions back into range after a commit.
  const double lo = -1e299;
  const double hi = 1e299;
  // The float nearest 1e38, widened to double, so the limit itself fits in single precision.
  const double pointLimit = static_cast<double>(1e38f);
  auto number = [&](ruvoGUI* panel, int id, const char* label, double* value) {
    panel->Double(id, ruvoString(wxGetTranslation(label)), value, lo, hi, -1, "");
  };
  auto orientation = [&](ruvoGUI* panel, int id, int* value) {
    panel->Radio(id, "Orientation", value, 3, axes, 1, "");
  };
  auto cap = [&](ruvoGUI* panel, int id, int* value) { panel->Bool(id, "Cap", value, false, ""); };

  // Iterates by reference so that the new pointers land in m_ShapeGui. The node is passed to each
  // sub-panel, and OnEvent recognises their events by sender.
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
  // Filler rows go in after the real fields and before FitGui, so that they count in the fitted
  // height.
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

// Exactly one sub-panel stays visible for a shape in 0..7. For shape 4 only the fields with
// ID_SPHERE_PANEL + 4, which is ID_PLANE_PANEL, are enabled; for -1 no index matches and all eight
// are hidden.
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
  // Sub-panels are fitted before the enclosing panel, whose layout depends on which of them are
  // shown and how large they are.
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
    // The id gives the shape index: ID_CUBE_PANEL yields 3, which is PARAMETRIC_CUBE.
    // ID_GEOMETRY_TYPE yields 8, just out of range, so the chooser is never taken for a sub-panel.
    const int shape = id - ID_SPHERE_PANEL;
    // The range test must come first, as it guards the array index. The sender must match as well
    // as the id, so an event with the same id from elsewhere goes to the base class.
    const bool fromShapePanel = shape >= 0 && shape < NUMBER_OF_GEOMETRIES &&
                                e->GetSender() == static_cast<void*>(m_ShapeGui[shape]);
    const bool fromChooser = id == ID_GEOMETRY_TYPE && e->GetSender() == static_cast<void*>(m_Gui);
    if (fromShapePanel || fromChooser) {
      if (fromShapePanel) {
        // The entries take any number: resolutions become whole again.
        ClampResolutions();
        // Refreshes the fields after clamping, so that they show the values the surface is built
        // with.
        m_ShapeGui[shape]->Update();
      } else {
        ShowShapePanel(m_GeometryType);
      }
      Modified();
      // Rebuilt at once, before the event goes up, so that whoever handles CAMERA_UPDATE finds the
      // new surface.
      InternalUpdate();
      // The incoming event is reused with a new id, so the caller sees CAMERA_UPDATE in it on
      // return. The base handler is skipped for it.
      e->SetId(CAMERA_UPDATE);
      ForwardUpEvent(e);
      return;
    }
  }
  ruvoVME::OnEvent(event);
}
