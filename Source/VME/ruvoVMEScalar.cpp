/*
 * Keeps doubles by time in a scalar vector that the node creates and deletes itself, and shows
 * them through an output made on first request. A change of time and the step before an update
 * both end in UpdateRepresentation, which has that output rebuild its picture. The time queries
 * join the vector's times with those of the base class. Copying, comparing, storing and restoring
 * run the base class first and touch the values only if it succeeds.
 */
#include "ruvoVMEScalar.h"

#include "ruvoScalarVector.h"
#include "ruvoStorageElement.h"
#include "ruvoVMEOutputScalar.h"

#include <algorithm>

namespace {

const char* const kIcon[] = {
  "15 15 3 1",       "  c None",        "o c #1E3C78",     "+ c #C83232",     "               ",
  " o             ", " o        +    ", " o       + +   ", " o  +   +   +  ", " o + + +     + ",
  " o+   +       +", " o             ", " o             ", " o             ", " o             ",
  " o             ", " ooooooooooooo ", "               ", "               "
};

} // namespace

ruvoVMEScalar::ruvoVMEScalar()
{
  m_ScalarVector = ruvoScalarVector::New();
}

ruvoVMEScalar::~ruvoVMEScalar()
{
  // The output is released while the vector still exists, so nothing that runs during the release
  // meets a deleted vector.
  SetOutput(nullptr);
  m_ScalarVector->Delete();
  m_ScalarVector = nullptr;
}

const char* const* ruvoVMEScalar::GetIcon()
{
  return kIcon;
}

int ruvoVMEScalar::SetData(double value, double t)
{
  // The vector takes the time first, the reverse of this method's own argument order.
  m_ScalarVector->SetScalar(t, value);
  Modified();
  return 0;
}

ruvoVMEOutput* ruvoVMEScalar::GetOutput()
{
  if (m_Output == nullptr) {
    SetOutput(ruvoVMEOutputScalar::New());
  }
  return m_Output;
}

ruvoString ruvoVMEScalar::GetVisualPipe()
{
  return ruvoString("ruvoPipeScalar");
}

void ruvoVMEScalar::UpdateRepresentation()
{
  if (ruvoVMEOutputScalar* output = ruvoVMEOutputScalar::SafeDownCast(GetOutput())) {
    output->UpdateVTKRepresentation();
  }
}

void ruvoVMEScalar::SetTimeStamp(double t)
{
  // Clamping before the comparison makes -2 at time 0 count as no change, so no rebuild follows.
  t = std::max(t, 0.0);
  if (t == GetTimeStamp()) {
    return;
  }
  ruvoVMEGenericAbstract::SetTimeStamp(t);
  UpdateRepresentation();
}

void ruvoVMEScalar::InternalPreUpdate()
{
  UpdateRepresentation();
}

void ruvoVMEScalar::GetDataTimeStamps(std::vector<double>& timeStamps)
{
  m_ScalarVector->GetTimeStamps(timeStamps);
}

void ruvoVMEScalar::GetLocalTimeStamps(std::vector<double>& timeStamps)
{
  std::vector<double> values;
  m_ScalarVector->GetTimeStamps(values);
  std::vector<double> base;
  ruvoVMEGenericAbstract::GetLocalTimeStamps(base);
  MergeTimeStamps(values, base, timeStamps);
}

void ruvoVMEScalar::GetLocalTimeBounds(double timeBounds[2])
{
  ruvoVMEGenericAbstract::GetLocalTimeBounds(timeBounds);
  std::vector<double> times;
  m_ScalarVector->GetTimeStamps(times);
  // The first and last entries serve as minimum and maximum, which relies on ascending times. A
  // negative bound from the base class means unset: values at 2 and 7 turn -1..-1 into 2..7, and
  // 0..5 into 0..7.
  const double t0 = std::max(times.empty() ? -1.0 : times.front(), 0.0);
  const double t1 = std::max(times.empty() ? -1.0 : times.back(), 0.0);
  if (timeBounds[0] > t0 || timeBounds[0] < 0) {
    timeBounds[0] = t0;
  }
  if (t1 > timeBounds[1] || timeBounds[1] < 0) {
    timeBounds[1] = t1;
  }
}

bool ruvoVMEScalar::IsAnimated()
{
  return ruvoVMEGenericAbstract::IsAnimated() || m_ScalarVector->GetNumberOfItems() > 1;
}

int ruvoVMEScalar::DeepCopy(ruvoVME* other)
{
  if (ruvoVMEGenericAbstract::DeepCopy(other) != 0) {
    return 1;
  }
  ruvoVMEScalar* source = ruvoVMEScalar::SafeDownCast(other);
  // Copying a node onto itself must stop here, because the removal below would empty the very list
  // being read.
  if (source == nullptr || source == this || source->m_ScalarVector == nullptr) {
    return 0;
  }
  m_ScalarVector->RemoveAllItems();
  for (auto it = source->m_ScalarVector->Begin(); it != source->m_ScalarVector->End(); ++it) {
    m_ScalarVector->AppendScalar(it->first, it->second);
  }
  m_ScalarVector->Modified();
  return 0;
}

bool ruvoVMEScalar::Equals(ruvoVME* other)
{
  if (!ruvoVMEGenericAbstract::Equals(other)) {
    return false;
  }
  ruvoVMEScalar* node = ruvoVMEScalar::SafeDownCast(other);
  // Equal counts are a precondition of the std::equal call below, which reads as many items from
  // the other vector as this one holds.
  if (node == nullptr || node->m_ScalarVector == nullptr ||
      node->m_ScalarVector->GetNumberOfItems() != m_ScalarVector->GetNumberOfItems()) {
    return false;
  }
  return std::equal(m_ScalarVector->Begin(),
                    m_ScalarVector->End(),
                    node->m_ScalarVector->Begin(),
                    [](const auto& a, const auto& b) { return a.second == b.second; });
}

int ruvoVMEScalar::InternalStore(ruvoStorageElement* parent)
{
  if (ruvoVMEGenericAbstract::InternalStore(parent) != 0) {
    return 1;
  }
  ruvoStorageElement* child = parent->AppendChild("ScalarVector");
  if (child == nullptr || m_ScalarVector->Store(child) != 0) {
    return 1;
  }
  return 0;
}

int ruvoVMEScalar::InternalRestore(ruvoStorageElement* node)
{
  if (ruvoVMEGenericAbstract::InternalRestore(node) != 0) {
    return 1;
  }
  ruvoStorageElement* child = node->FindNestedElement("ScalarVector");
  // A node stored without this element restores successfully and keeps the values it has.
  if (child == nullptr) {
    return 0;
  }
  // Restoring twice gives the values once.
  m_ScalarVector->RemoveAllItems();
  return m_ScalarVector->Restore(child);
}
