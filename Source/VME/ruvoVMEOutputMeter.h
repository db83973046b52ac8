#ifndef ruvoVMEOutputMeter_h
#define ruvoVMEOutputMeter_h

#include "ruvoVMEOutputPolyline.h"

// Output of a meter node: its polyline drawing, and the measured distance
// (point and line distance) or angle (line angle) as texts.
class ruvoVMEOutputMeter : public ruvoVMEOutputPolyline
{
public:
  ruvoObjectMacro(ruvoVMEOutputMeter, ruvoVMEOutputPolyline);

  // The node's update, then the texts.
  void Update() override;
  // The output's base panel with "Distance:" and "Angle:".
  ruvoGUI* CreateGui() override;

  // The texts from the node's last measure, by its mode: the distance in
  // modes 0 and 1, the angle in mode 2, the other one empty; the panel is
  // refreshed. Does not update the node.
  void UpdateTexts();

  const char* GetDistanceText() const { return m_Distance.GetCStr(); }
  const char* GetAngleText() const { return m_Angle.GetCStr(); }

protected:
  ruvoVMEOutputMeter() = default;
  ~ruvoVMEOutputMeter() override = default;

  ruvoString m_Distance;
  ruvoString m_Angle;
};

#endif
