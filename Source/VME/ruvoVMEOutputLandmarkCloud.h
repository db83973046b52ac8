#ifndef ruvoVMEOutputLandmarkCloud_h
#define ruvoVMEOutputLandmarkCloud_h

#include "ruvoVMEOutputPointSet.h"

// Output of landmark clouds: a point-set output whose count is the cloud's
// number of landmarks.
class ruvoVMEOutputLandmarkCloud : public ruvoVMEOutputPointSet
{
public:
  ruvoObjectMacro(ruvoVMEOutputLandmarkCloud, ruvoVMEOutputPointSet);

  // The node's update, then the number of landmarks.
  void Update() override;
  ruvoGUI* CreateGui() override;

  const ruvoString& GetNumberOfLandmarks() const { return m_NumLandmarks; }

protected:
  ruvoVMEOutputLandmarkCloud();
  ~ruvoVMEOutputLandmarkCloud() override = default;

  // The landmark count of the node, as text.
  void UpdateNumberOfLandmarks();

  ruvoString m_NumLandmarks;
};

#endif
