#ifndef ruvoVMEMeter_h
#define ruvoVMEMeter_h

#include "ruvoVME.h"

#include <vtkSmartPointer.h>

#include <memory>

class qxaMeter;
class ruvoGUIDialogPreview;
class ruvoTransform;
class ruvoVMEVolumeGray;
class vtkAppendPolyData;
class vtkDataSet;
class vtkLineSource;
class vtkPolyData;
class vtkXYPlotActor;

// Measures between linked nodes, in world coordinates: the distance from
// "StartVME" to "EndVME1" (point distance), from "StartVME" to the segment
// "EndVME1"-"EndVME2" (line distance), or the angle at "StartVME" between
// the directions to "EndVME1" and "EndVME2" (line angle). The settings live
// in the node's "MeterAttributes" (qxaMeter), looked up on every use. The
// node's data is a small polyline in its own frame drawing what was
// measured. A measure that cannot be made gives a distance of -1 (an angle
// of 0). In point-distance mode the values of a linked gray volume along
// the segment can be plotted in a preview dialog.
class ruvoVMEMeter : public ruvoVME
{
public:
  ruvoObjectMacro(ruvoVMEMeter, ruvoVME);

  enum METER_MODE
  {
    POINT_DISTANCE = 0,
    LINE_DISTANCE,
    LINE_ANGLE
  };

  // Owner IDs of the meter panel's widgets.
  enum METER_WIDGET_ID
  {
    ID_START_METER_LINK = ID_LAST,
    ID_END1_METER_LINK,
    ID_END2_METER_LINK,
    ID_PLOTTED_VME_LINK,
    ID_METER_MODE,
    ID_PLOT_PROFILE
  };

  // Sent to the observers when the measure reaches the threshold.
  static int LENGTH_THRESHOLD_EVENT;

  // At most this many intervals along the profile line.
  static constexpr int MAX_PROFILE_RESOLUTION = 4096;

  static const char* const* GetIcon();

  double GetDistance() const { return m_Distance; }
  double GetAngle() const { return m_Angle; }
  // Absolute positions of the linked nodes at the last update.
  const double* GetStartPoint() const { return m_StartPoint; }
  const double* GetEndPoint() const { return m_EndPoint; }
  const double* GetEndPoint2() const { return m_EndPoint2; }

  // The "MeterAttributes" attribute, made and attached when missing.
  qxaMeter* GetMeterAttributes();
  int GetMeterMode();
  int GetMeasureType();

  // Sets the named link.
  void LinkMeterNode(const char* name, ruvoVME* node);

  // Shows (non-zero) or hides the profile dialog; nothing while the dialog
  // has not been made.
  void ShowProfile(int show);
  // Samples the plotted volume along the measured segment (in the volume's
  // own frame) into the plot; nothing without a plotted gray volume or a
  // valid distance.
  void RefreshProfile();
  // The samples of the last profile (null before one).
  vtkDataSet* GetProfileData() const;
  // The sampling line of the profile.
  vtkLineSource* GetProbeLine() const;
  vtkXYPlotActor* GetPlotActor() const;
  ruvoGUIDialogPreview* GetProfileDialog() const { return m_ProfileDialog.get(); }
  ruvoVMEVolumeGray* GetPlottedVolume() const { return m_PlottedVolume; }
  int GetPlotProfile() const { return m_PlotProfile; }
  // The names shown beside the link buttons.
  const char* GetStartName() const { return m_StartName.GetCStr(); }
  const char* GetEnd1Name() const { return m_End1Name.GetCStr(); }
  const char* GetEnd2Name() const { return m_End2Name.GetCStr(); }
  const char* GetProbedName() const { return m_ProbedName.GetCStr(); }

  // The node's polyline drawing (owned).
  vtkPolyData* GetPolylineData() const;

  void Print(std::ostream& os, const int indent = 0) const override;
  // The node copy, then the pose and the drawing of another meter; 1 (with
  // an error) for another type.
  int DeepCopy(ruvoVME* source) override;
  // The node comparison, the meter settings, equal poses and the same four
  // linked nodes.
  bool Equals(ruvoVME* other) override;
  void SetMatrix(const ruvoMatrix& matrix) override;
  void GetLocalTimeStamps(std::vector<double>& timeStamps) override;
  ruvoString GetVisualPipe() override;
  ruvoGUI* CreateGui() override;
  void OnEvent(ruvoEventBase* event) override;

  // The node, then the pose as "Transform".
  int InternalStore(ruvoStorageElement* parent) override;
  // The node, then "Transform" (1 when missing).
  int InternalRestore(ruvoStorageElement* node) override;

protected:
  ruvoVMEMeter();
  ~ruvoVMEMeter() override;

  int InternalInitialize() override;
  void InternalPreUpdate() override;
  // The measuring update.
  void InternalUpdate() override;

  // Link names and the plotted volume from the links.
  void RefreshLinkNames();
  // Absolute position of a linked node; false when the link is missing.
  bool GetLinkedPosition(const char* link, double position[3]);
  // The profile dialog with its plot, hidden.
  void CreateProfileDialog();
  // Sends VME_CHOOSE up the tree; the chosen node or null.
  ruvoVME* ChooseNode(bool (*accept)(ruvoVME*));
  void EnableModeWidgets();

  double m_Distance = -1.0;
  double m_Angle = 0.0;
  double m_StartPoint[3] = { 0, 0, 0 };
  double m_EndPoint[3] = { 0, 0, 0 };
  double m_EndPoint2[3] = { 0, 0, 0 };

  ruvoTransform* m_Transform = nullptr;
  ruvoTransform* m_InverseTransform = nullptr;
  vtkSmartPointer<vtkLineSource> m_FirstSegment;
  vtkSmartPointer<vtkLineSource> m_SecondSegment;
  vtkSmartPointer<vtkAppendPolyData> m_Join;
  vtkSmartPointer<vtkPolyData> m_OutputData;

  ruvoString m_StartName;
  ruvoString m_End1Name;
  ruvoString m_End2Name;
  ruvoString m_ProbedName;

  vtkSmartPointer<vtkLineSource> m_ProbeLine;
  vtkSmartPointer<vtkXYPlotActor> m_PlotActor;
  vtkSmartPointer<vtkDataSet> m_ProfileData;
  std::unique_ptr<ruvoGUIDialogPreview> m_ProfileDialog;
  int m_PlotProfile = 0;
  ruvoVMEVolumeGray* m_PlottedVolume = nullptr;
};

#endif
