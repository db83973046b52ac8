#ifndef qxaMeter_h
#define qxaMeter_h

#include "ruvoAttribute.h"

// Settings of a meter node, attached under "MeterAttributes": what is
// measured, absolute or relative measure, the threshold event and a few
// display values that only the meters' visual pipes read. The meters read
// and write the fields directly.
class qxaMeter : public ruvoAttribute
{
public:
  ruvoObjectMacro(qxaMeter, ruvoAttribute);

  // The name and every field of another meter attribute (anything else:
  // the name only).
  void DeepCopy(const ruvoAttribute* other) override;
  // Same class and name and every field exactly equal (doubles by ==).
  bool Equals(const ruvoAttribute* other) const;

  // The threshold preparation every meter update starts with:
  // ThresholdEvent takes GenerateEvent, DeltaPercent is truncated toward
  // zero; returns (DeltaPercent / 100 + 1) * InitMeasure.
  double PrepareThreshold();

  // "Name", then the fields; 1 when the name cannot be written.
  int InternalStore(ruvoStorageElement* element) override;
  // 1 (nothing read) without "Name"; a missing field keeps its value.
  int InternalRestore(ruvoStorageElement* element) override;

  int m_MeterMode = 0;
  int m_ColorMode = 0;
  int m_Representation = 0;
  int m_Capping = 0;
  int m_MeasureType = 0;
  int m_GenerateEvent = 0;
  int m_ThresholdEvent = 0;
  double m_InitMeasure = 0.0;
  double m_DeltaPercent = 10.0;
  double m_TubeRadius = 1.0;
  double m_DistanceRange[2] = { 0.0, 1.0 };
  int m_LabelVisibility = 1;

protected:
  qxaMeter();
  ~qxaMeter() override = default;
};

#endif
