#ifndef ruvoVMELandmark_h
#define ruvoVMELandmark_h

#include "ruvoVMEGenericAbstract.h"

class ruvoMatrix;
class vtkPolyData;

// One landmark of a landmark cloud: a child node with its own name (unique
// in its cloud), its position over time (its poses) and its visibility over
// time, carried by the pose: visible when element (0, 0) of the local pose
// at that time is not 0. Hiding zeroes the three rotation diagonal
// elements, showing sets them to 1. It holds no data items; its custom data
// pipe serves a one-point poly data drawn at its pose. It owns that poly
// data and its ruvoVMEOutputPointSet; its material is its cloud's when the
// cloud has one.
class ruvoVMELandmark : public ruvoVMEGenericAbstract
{
public:
  ruvoObjectMacro(ruvoVMELandmark, ruvoVMEGenericAbstract);

  // Owner IDs of the landmark panel's widgets.
  enum LANDMARK_WIDGET_ID
  {
    ID_LM_ABS_POSE = MINID + 4
  };

  // The type's 15x15 XPM picture.
  static const char* const* GetIcon();

  // A name already used in the parent cloud is refused with a warning box
  // and the old name is kept.
  void SetName(const char* name) override;
  void Print(std::ostream& os, const int indent = 0) const override;
  int DeepCopy(ruvoVME* source) override;
  bool Equals(ruvoVME* other) override;
  void SetTimeStamp(double t) override;
  // Moves the landmark and, inside a cloud, the cloud's point at the
  // current time.
  void SetAbsMatrix(const ruvoMatrix& matrix) override;
  using ruvoVMEGenericAbstract::SetAbsMatrix;
  // A cloud without a landmark of this name; no parent as the base says;
  // nothing else.
  bool CanReparentTo(ruvoVME* parent) override;
  // "ruvoPipeLandmarkCloud".
  ruvoString GetVisualPipe() override;
  ruvoGUI* CreateGui() override;

  // Keeps only the pose's translation and gives it the landmark's
  // visibility at the pose's time, then stores it.
  virtual void SetLandmarkMatrix(ruvoMatrix& matrix);

  // Visibility at t (negative: the current time).
  bool GetLandmarkVisibility(double t = -1);
  int SetLandmarkVisibility(bool visible, double t = -1);
  // Absolute position at t (negative: the current time).
  void GetPoint(double& x, double& y, double& z, double t = -1);
  void GetPoint(double xyz[3], double t = -1);
  // Pose at t (negative: now) to that position with no rotation.
  void SetPoint(const double xyz[3], double t = -1);
  void SetPoint(double x, double y, double z, double t = -1);

  // The one-point poly data the landmark draws (owned).
  vtkPolyData* GetPolyData() const { return m_Polydata; }

protected:
  ruvoVMELandmark();
  ~ruvoVMELandmark() override;

  int InternalInitialize() override;
  // Writes the current visibility into the poly data's point scalar.
  void InternalPreUpdate() override;
  // Refreshes the position texts.
  void InternalUpdate() override;

  void UpdatePositionTexts();

  vtkPolyData* m_Polydata = nullptr;
  ruvoString m_Position[3];
};

#endif
