#ifndef ruvoVMERefSys_h
#define ruvoVMERefSys_h

#include "ruvoVME.h"

class ruvoTransform;
class vtkAppendPolyData;
class vtkArrowSource;
class vtkTransformPolyDataFilter;

// A reference system: three arrows of unit length along the node's own x,
// y and z axes (point scalars "AXES": red, green, blue), scaled by
// ScaleFactor. Its pose is placed by Modality: 0 freely (SetMatrix, restore),
// 1 at the absolute position of the landmark linked as "OriginVME" (no
// rotation), 2 in the plane of the landmarks "OriginVME", "Point1VME" and
// "Point2VME": x from the origin towards point 1, y in the plane on point
// 2's side, z their normal. Three landmarks that do not span a plane
// (coincident or collinear) keep the pose as it was, with a log line that
// says why.
//
// Ownership: the node owns the arrow sources, their transform filters, the
// append and scale filters (the scale filter's output is input 0 of its
// custom data pipe) and holds one reference on its pose transform; the
// material is a node attribute. Linked landmarks are not owned.
class ruvoVMERefSys : public ruvoVME
{
public:
  ruvoObjectMacro(ruvoVMERefSys, ruvoVME);

  // Owner ids of the panel.
  enum REFSYS_WIDGET_ID
  {
    ID_SCALE_FACTOR = ID_LAST,
    ID_MODALITY,
    ID_ORIGIN,
    ID_POINT1,
    ID_POINT2
  };

  // The values of Modality.
  enum MODALITY
  {
    REFSYS_FREE = 0,
    REFSYS_ORIGIN,
    REFSYS_PLANE
  };

  ~ruvoVMERefSys() override;

  // The type's 15x15 XPM picture.
  static const char* const* GetIcon();

  // True for landmarks, the only nodes the three links take.
  static bool AcceptLandmark(ruvoVME* node);

  // The pose of the plane through three points: columns x = (p1 - o)
  // normalised, z = x cross (p2 - o) normalised, y = z cross x, translation
  // o; time stamp 0. A zero vector is not normalised, so three points that
  // span no plane give zero columns.
  static ruvoMatrix ComputeFrameMatrix(const double origin[3],
                                       const double point1[3],
                                       const double point2[3]);
  // Why three points span no plane ("coincident", "collinear"), or null
  // when they do.
  static const char* WhyNoPlane(const double origin[3],
                                const double point1[3],
                                const double point2[3]);
  // Logs the label (when given), the components and the length of v.
  static void LogVector(const double v[3], const char* label = nullptr);

  // The arrows' size: the scale filter takes it, the panel shows it and
  // CAMERA_UPDATE goes up the tree; Modified. A value that is not finite
  // is ignored.
  double GetScaleFactor() const { return m_ScaleFactor; }
  void SetScaleFactor(double scale);
  // REFSYS_FREE, REFSYS_ORIGIN or REFSYS_PLANE (other values are ignored),
  // with the link kinds the panel's choice gives. The pose follows at the
  // next update.
  int GetModality() const { return m_Modality; }
  void SetModality(int modality);

  // The three landmarks (mandatory links; null removes one); Modified.
  void SetOriginLink(ruvoVME* landmark);
  void SetPoint1Link(ruvoVME* landmark);
  void SetPoint2Link(ruvoVME* landmark);
  ruvoVME* GetOriginLink() { return GetLink("OriginVME"); }
  ruvoVME* GetPoint1Link() { return GetLink("Point1VME"); }
  ruvoVME* GetPoint2Link() { return GetLink("Point2VME"); }

  // The node's pose (never null).
  ruvoTransform* GetTransform() const { return m_Transform; }

  // The node's print, then the pose one level deeper.
  void Print(std::ostream& os, const int indent = 0) const override;
  // The node copy (links included), the pose and the scale; the copy keeps
  // its own Modality. 1 (logged, nothing changed) when the source is not a
  // reference system.
  int DeepCopy(ruvoVME* source) override;
  // The node comparison, equal poses and exactly equal scales (Modality
  // does not count).
  bool Equals(ruvoVME* other) override;
  // The pose takes a copy of the matrix; Modified.
  void SetMatrix(const ruvoMatrix& matrix) override;
  // None: the node is static.
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override;
  // "ruvoPipeRefSys".
  ruvoString GetVisualPipe() override;

  // The node panel, "Scale", the Modality choice and the three landmark
  // buttons.
  ruvoGUI* CreateGui() override;
  // "Scale" sets the scale; a landmark button asks up the tree for a
  // landmark (VME_CHOOSE with AcceptLandmark) and links the answer; the
  // Modality choice makes the links it needs mandatory, enables their
  // buttons and places the pose. Everything else goes to the node's base
  // handling.
  void OnEvent(ruvoEventBase* event) override;

  // The node keys, then "Transform", "ScaleFactor" and "Modality".
  int InternalStore(ruvoStorageElement* parent) override;
  // 1 when the node keys or "Transform" cannot be read; a missing or
  // unfitting "ScaleFactor" or "Modality" keeps its value.
  int InternalRestore(ruvoStorageElement* node) override;

  // Places the pose by Modality and the linked landmarks.
  void InternalUpdate() override;

protected:
  ruvoVMERefSys();

  // Attaches the material when missing and hands it to the output.
  int InternalInitialize() override;

  // The arrows, their colours and the scale, into the data pipe.
  void BuildAxes();
  // The landmark's absolute position now, logged under `label`; 1 without
  // an output.
  int AbsolutePosition(ruvoVME* landmark, const char* label, double position[3]);
  // The absolute pose becomes `pose`, unless it is that already.
  void PlaceAt(const ruvoMatrix& pose);
  // Makes the links that Modality uses mandatory, the others optional, and
  // enables their buttons only.
  void ApplyModality();
  void EnableButtons(bool origin, bool point1, bool point2);
  // The button's name from its link: the node's name or "None".
  void RefreshNames();

  ruvoString m_Point1Name;
  ruvoString m_Point2Name;
  ruvoString m_OriginName;
  vtkArrowSource* m_Arrow[3] = {};
  vtkTransformPolyDataFilter* m_ArrowFilter[3] = {};
  vtkTransformPolyDataFilter* m_ScaleFilter = nullptr;
  vtkAppendPolyData* m_Append = nullptr;
  double m_ScaleFactor = 1.0;
  int m_Modality = REFSYS_FREE;
  ruvoTransform* m_Transform = nullptr;
};

#endif
