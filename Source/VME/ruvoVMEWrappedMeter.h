#ifndef ruvoVMEWrappedMeter_h
#define ruvoVMEWrappedMeter_h

#include "ruvoVME.h"

#include <vtkSmartPointer.h>

#include <array>
#include <vector>

class qxaMeter;
class ruvoTransform;
class vtkAppendPolyData;
class vtkClipPolyData;
class vtkCutter;
class vtkLineSource;
class vtkOBBTree;
class vtkPlane;
class vtkPlaneSource;
class vtkPoints;
class vtkPolyData;
class wxListBox;

// Measures the length of a path from the node linked as "StartVME" to the
// node linked as "EndVME1". In the manual mode the path is a polyline through
// an ordered list of middle points (each a linked node, named as its link;
// for a landmark cloud the landmark of that name). In the automated modes
// the path runs straight to a linked parametric surface ("WrappedVME"),
// along the surface's cross-section and straight on to the end. The node's
// data is the path as line poly data in its own frame; a path that cannot be
// made gives a distance of -1. The manual mode shares the distance meter's
// settings in the node's "MeterAttributes" (qxaMeter). The node owns its VTK
// objects, transforms, segment lines and middle points; the list box belongs
// to the panel.
class ruvoVMEWrappedMeter : public ruvoVME
{
public:
  ruvoObjectMacro(ruvoVMEWrappedMeter, ruvoVME);

  enum WRAP_MODE
  {
    MANUAL_WRAP = 0,
    AUTOMATED_WRAP,
    AUTOMATED_WRAP_BY_AXES
  };

  // Owner IDs of the panel's widgets.
  enum WRAPPED_METER_WIDGET_ID
  {
    ID_START_METER_LINK = ID_LAST,
    ID_END1_METER_LINK,
    ID_WRAPPED_METER_LINK,
    ID_WRAP_MODE,
    ID_WRAP_SIDE,
    ID_LISTBOX,
    ID_ADD_POINT,
    ID_REMOVE_POINT,
    ID_UP,
    ID_DOWN
  };

  // Sent to the observers when a manual path reaches the threshold.
  static int LENGTH_THRESHOLD_EVENT;

  // Steps a tangent search takes at most before the path is given up.
  static constexpr int MAX_TANGENT_STEPS = 2000;

  // The generic node's picture.
  static const char* const* GetIcon();

  double GetDistance() const { return m_Distance; }
  double GetAngle() const { return 0.0; }
  const double* GetStartPoint() const { return m_StartPoint; }
  const double* GetEndPoint() const { return m_EndPoint; }
  const double* GetWrappedCenter() const { return m_WrappedCenter; }
  // Where the automated path meets and leaves the surface (node frame);
  // zero when it is not wrapped.
  const double* GetFirstTangentPoint() const { return m_FirstTangentPoint; }
  const double* GetLastTangentPoint() const { return m_LastTangentPoint; }

  // The wrap mode (0 manual, 1 automated, 2 automated by the surface's
  // axes; any other value computes nothing), the side of mode 1 and the
  // stored-only reverse flag.
  int GetWrapMode() const { return m_WrapMode; }
  void SetWrapMode(int mode);
  int GetWrapSide() const { return m_WrapSide; }
  void SetWrapSide(int side);
  int GetWrapReverse() const { return m_WrapReverse; }
  void SetWrapReverse(int reverse);

  // The middle points of the last manual update, absolute; null outside the
  // list.
  double* GetMiddlePoint(int i);
  int GetNumberOfMiddlePoints() const { return static_cast<int>(m_MiddlePoints.size()); }
  // The node linked under the i-th middle-point name; null when none.
  ruvoVME* GetMiddlePointNode(int i);
  const std::vector<ruvoString>& GetMiddlePointNames() const { return m_MiddlePointNames; }
  // The stored form of the middle-point list (node Ids, a landmark index
  // after each landmark cloud).
  const std::vector<int>& GetOrderMiddlePointVme() const { return m_OrderMiddlePointVme; }

  // Links `node` under `name`; a name that is not reserved also becomes
  // the last middle point.
  void SetMeterLink(const char* name, ruvoVME* node);
  // Removes the link; a name that is not reserved leaves the middle points.
  void RemoveMeterLink(const char* name);
  // Whether every middle-point link resolves and matches the names list.
  bool CheckMiddlePointLinks();
  // The names list again from the stored order.
  void RebuildMiddlePointNames();
  // RebuildMiddlePointNames when the names list is empty (a restored meter).
  void NamesFromOrderWhenEmpty();
  // Whether `name` is one of the four link names of the meter itself.
  static bool IsReservedName(const char* name);

  // The "MeterAttributes" attribute, made and attached when missing.
  qxaMeter* GetMeterAttributes();
  int GetMeterMode();

  // The names shown beside the link buttons.
  const char* GetStartName() const { return m_StartVmeName.GetCStr(); }
  const char* GetEnd1Name() const { return m_EndVme1Name.GetCStr(); }
  const char* GetWrappedName() const { return m_WrappedVmeName.GetCStr(); }

  // The node's path (owned).
  vtkPolyData* GetPolylineData() const;

  void Print(std::ostream& os, const int indent = 0) const override;
  // The node copy, then the pose, the links, the modes, the names and the
  // order of another wrapped meter; 1 (with an error) for another type.
  int DeepCopy(ruvoVME* source) override;
  // The node comparison, equal poses, the same linked nodes (start, ends,
  // wrapped and middle points), modes, names and order.
  bool Equals(ruvoVME* other) override;
  void SetMatrix(const ruvoMatrix& matrix) override;
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override;
  ruvoString GetVisualPipe() override;
  ruvoGUI* CreateGui() override;
  void OnEvent(ruvoEventBase* event) override;

  int InternalStore(ruvoStorageElement* parent) override;
  // 1 when "Transform" is missing; other missing keys keep their values.
  int InternalRestore(ruvoStorageElement* node) override;

protected:
  ruvoVMEWrappedMeter();
  ~ruvoVMEWrappedMeter() override;

  int InternalInitialize() override;
  void InternalPreUpdate() override;
  void InternalUpdate() override;

  void InternalUpdateManual();
  void InternalUpdateAutomated();
  void InternalUpdateAutomatedByAxes();
  // Both automated modes; `byAxes` picks mode 2's choices.
  void UpdateAutomated(bool byAxes);
  // The first line from s to e as the whole path.
  void UpdateStraightLine(const double s[3], const double e[3]);
  // Sweeps a ray from p around the surface towards q's side until the last
  // ray that hits it; false when no tangent is found within the step cap.
  bool FindTangent(const double p[3],
                   const double c[3],
                   const double q[3],
                   bool first,
                   bool byAxes,
                   const double y[3],
                   const double z[3],
                   vtkOBBTree* tree,
                   vtkPoints* found);
  // Hands the path geometry to the data pipe's data set.
  void PublishPath();
  // Absolute position of a linked node; false when the node has no output.
  bool GetAbsPosition(ruvoVME* node, double position[3]);
  void RefreshLinkNames();
  void EnableManualWidgets(bool enable);
  void EnableModeWidgets();
  // Sends VME_CHOOSE up the tree; the chosen node or null.
  ruvoVME* ChooseNode(const char* title, bool (*accept)(ruvoVME*));
  void AddMiddlePoint(ruvoVME* node);
  // The panel refreshed from its variables, the list's selection kept.
  void RefreshPanel();
  // The middle-point names from the list box, in order.
  void NamesFromListBox();
  void ShowMessage(const char* text);

  double m_Distance = -1.0;
  double m_StartPoint[3] = { 0, 0, 0 };
  double m_EndPoint[3] = { 0, 0, 0 };
  double m_WrappedCenter[3] = { 0, 0, 0 };
  double m_FirstTangentPoint[3] = { 0, 0, 0 };
  double m_LastTangentPoint[3] = { 0, 0, 0 };

  ruvoTransform* m_Transform = nullptr;
  vtkSmartPointer<vtkLineSource> m_LineSource;
  vtkSmartPointer<vtkLineSource> m_LineSource2;
  vtkSmartPointer<vtkAppendPolyData> m_Goniometer;
  ruvoTransform* m_TmpTransform = nullptr;
  std::vector<vtkSmartPointer<vtkLineSource>> m_LineSourceList;
  std::vector<std::array<double, 3>> m_MiddlePoints;
  std::vector<int> m_OrderMiddlePointVme;
  std::vector<ruvoString> m_MiddlePointNames;
  int m_StoredOrderCount = 0;
  ruvoString m_StartVmeName;
  ruvoString m_EndVme1Name;
  ruvoString m_WrappedVmeName;
  vtkSmartPointer<vtkPlaneSource> m_PlaneSource;
  vtkSmartPointer<vtkPlane> m_PlaneCutter;
  vtkSmartPointer<vtkCutter> m_Cutter;
  vtkSmartPointer<vtkPlane> m_PlaneClip;
  vtkSmartPointer<vtkClipPolyData> m_Clip;
  wxListBox* m_ListBox = nullptr;
  int m_WrapMode = MANUAL_WRAP;
  int m_WrapSide = 0;
  int m_WrapReverse = 0;

  // What the data pipe hands out: the path of the last update.
  vtkSmartPointer<vtkPolyData> m_OutputData;
};

#endif
