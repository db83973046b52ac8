#ifndef ruvoVMEOutputWrappedMeter_h
#define ruvoVMEOutputWrappedMeter_h

#include "ruvoVMEOutputPolyline.h"

#include <vector>

// Output of a wrapped meter node: its path, and the measured distance, the
// angle and the first and last points of the path as texts (the tangent
// points in the automated modes, the first and last middle point in the
// manual mode).
class ruvoVMEOutputWrappedMeter : public ruvoVMEOutputPolyline
{
public:
  ruvoObjectMacro(ruvoVMEOutputWrappedMeter, ruvoVMEOutputPolyline);

  // The node's update, then the texts by the meter mode.
  void Update() override;
  // The output's base panel with "Distance:", "First mp:", "Last mp:" and
  // "Angle:".
  ruvoGUI* CreateGui() override;

  const char* GetDistanceText() const { return m_Distance.GetCStr(); }
  const char* GetAngleText() const { return m_Angle.GetCStr(); }
  const char* GetFirstPointText() const { return m_MiddlePoints[0].GetCStr(); }
  const char* GetLastPointText() const { return m_MiddlePoints[1].GetCStr(); }

protected:
  ruvoVMEOutputWrappedMeter();
  ~ruvoVMEOutputWrappedMeter() override = default;

  // The first and last point texts from the node.
  void WritePoints();

  ruvoString m_Distance;
  ruvoString m_Angle;
  std::vector<ruvoString> m_MiddlePoints;
};

#endif
