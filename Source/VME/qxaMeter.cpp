/*
 * Holds the settings of a meter and turns its start measure and percentage into a threshold.
 * DeepCopy, Equals, InternalStore and InternalRestore each go through the whole set of fields, so
 * a new field has to be added to all four. Restoring asks for each child before reading it, which
 * lets an element without some of the fields load quietly. PrepareThreshold is the one
 * calculation, and it changes the fields it works from.
 */
#include "qxaMeter.h"

#include "ruvoStorageElement.h"

#include <cmath>

namespace {

// Reads an optional child: a missing one leaves the value and warns nothing.
void RestoreOptional(ruvoStorageElement* element, const char* name, int& value)
{
  if (element->FindNestedElement(name) != nullptr) {
    element->RestoreInteger(name, value);
  }
}

// The type of the field selects the overload, and with it RestoreInteger or RestoreDouble. A field
// of another type, such as float, does not bind to either reference and will not compile.
void RestoreOptional(ruvoStorageElement* element, const char* name, double& value)
{
  if (element->FindNestedElement(name) != nullptr) {
    element->RestoreDouble(name, value);
  }
}

} // namespace

qxaMeter::qxaMeter()
{
  m_Name = "MeterAttributes";
}

void qxaMeter::DeepCopy(const ruvoAttribute* other)
{
  ruvoAttribute::DeepCopy(other);
  // The cast follows the base copy, so an attribute of another class has handed over its base part
  // before the return.
  const qxaMeter* meter = qxaMeter::SafeDownCast(other);
  if (meter == nullptr || meter == this) {
    return;
  }
  m_MeterMode = meter->m_MeterMode;
  m_ColorMode = meter->m_ColorMode;
  m_Representation = meter->m_Representation;
  m_Capping = meter->m_Capping;
  m_MeasureType = meter->m_MeasureType;
  m_GenerateEvent = meter->m_GenerateEvent;
  m_ThresholdEvent = meter->m_ThresholdEvent;
  m_InitMeasure = meter->m_InitMeasure;
  m_DeltaPercent = meter->m_DeltaPercent;
  m_TubeRadius = meter->m_TubeRadius;
  m_DistanceRange[0] = meter->m_DistanceRange[0];
  m_DistanceRange[1] = meter->m_DistanceRange[1];
  m_LabelVisibility = meter->m_LabelVisibility;
}

bool qxaMeter::Equals(const ruvoAttribute* other) const
{
  const qxaMeter* meter = qxaMeter::SafeDownCast(other);
  if (meter == nullptr || !ruvoAttribute::Equals(other)) {
    return false;
  }
  // A field holding NaN makes the result false, even when a meter is compared with itself.
  return m_MeterMode == meter->m_MeterMode && m_ColorMode == meter->m_ColorMode &&
         m_Representation == meter->m_Representation && m_Capping == meter->m_Capping &&
         m_MeasureType == meter->m_MeasureType && m_GenerateEvent == meter->m_GenerateEvent &&
         m_ThresholdEvent == meter->m_ThresholdEvent && m_InitMeasure == meter->m_InitMeasure &&
         m_DeltaPercent == meter->m_DeltaPercent && m_TubeRadius == meter->m_TubeRadius &&
         m_DistanceRange[0] == meter->m_DistanceRange[0] &&
         m_DistanceRange[1] == meter->m_DistanceRange[1] &&
         m_LabelVisibility == meter->m_LabelVisibility;
}

double qxaMeter::PrepareThreshold()
{
  m_ThresholdEvent = m_GenerateEvent;
  // The truncated value stays in the field and is what a later store writes. A second call
  // therefore returns the same result as long as the fields are not changed in between.
  m_DeltaPercent = std::trunc(m_DeltaPercent);
  // With DeltaPercent 10.7 and InitMeasure 50 the percentage becomes 10 and the result 55; with
  // -25.9 it becomes -25 and the result 37.5. An InitMeasure of 0 gives 0 for every finite
  // percentage.
  return (m_DeltaPercent / 100.0 + 1.0) * m_InitMeasure;
}

int qxaMeter::InternalStore(ruvoStorageElement* element)
{
  if (ruvoAttribute::InternalStore(element) != 0) {
    return 1;
  }
  element->StoreInteger("MeterMode", m_MeterMode);
  element->StoreInteger("ColorMode", m_ColorMode);
  element->StoreInteger("Representation", m_Representation);
  element->StoreInteger("Capping", m_Capping);
  element->StoreInteger("MeasureType", m_MeasureType);
  element->StoreInteger("GenerateEvent", m_GenerateEvent);
  element->StoreDouble("DeltaPercent", m_DeltaPercent);
  element->StoreInteger("ThresholdEvent", m_ThresholdEvent);
  element->StoreInteger("LabelVisibility", m_LabelVisibility);
  element->StoreDouble("InitMeasure", m_InitMeasure);
  element->StoreDouble("TubeRadius", m_TubeRadius);
  // Both ends go under one key as a vector, unlike the materials, which give each number of a
  // range its own key.
  element->StoreVectorN("DistanceRange", m_DistanceRange, 2);
  return 0;
}

int qxaMeter::InternalRestore(ruvoStorageElement* element)
{
  // The name is looked for first, so without it the base restore is not even called.
  if (element->FindNestedElement("Name") == nullptr ||
      ruvoAttribute::InternalRestore(element) != 0) {
    return 1;
  }
  RestoreOptional(element, "MeterMode", m_MeterMode);
  RestoreOptional(element, "ColorMode", m_ColorMode);
  RestoreOptional(element, "Representation", m_Representation);
  RestoreOptional(element, "Capping", m_Capping);
  RestoreOptional(element, "MeasureType", m_MeasureType);
  RestoreOptional(element, "GenerateEvent", m_GenerateEvent);
  RestoreOptional(element, "DeltaPercent", m_DeltaPercent);
  RestoreOptional(element, "ThresholdEvent", m_ThresholdEvent);
  RestoreOptional(element, "LabelVisibility", m_LabelVisibility);
  RestoreOptional(element, "InitMeasure", m_InitMeasure);
  RestoreOptional(element, "TubeRadius", m_TubeRadius);
  if (element->FindNestedElement("DistanceRange") != nullptr) {
    // Read into a copy and taken over only on success, so a failed read cannot leave one new end
    // beside one old one.
    double range[2] = { m_DistanceRange[0], m_DistanceRange[1] };
    if (element->RestoreVectorN("DistanceRange", range, 2) == 0) {
      m_DistanceRange[0] = range[0];
      m_DistanceRange[1] = range[1];
    }
  }
  return 0;
}
