/*
 * Writes and reads a history of plain numbers as (time, value) pairs. A double carries no time
 * stamp of its own, so the key is stored as the first component and read back from there.
 * Restoring does not clear the map first.
 */
#include "ruvoScalarVector.h"

#include "ruvoLog.h"
#include "ruvoStorageElement.h"

int ruvoScalarVector::InternalStore(ruvoStorageElement* element)
{
  if (element == nullptr) {
    return 1;
  }
  element->SetAttributeAsInteger("NumberOfItems", GetNumberOfItems());
  for (const auto& entry : m_TimeMap) {
    const double pair[2] = { entry.first, entry.second };
    if (element->StoreVectorN("Scalar", pair, 2) != 0) {
      return 1;
    }
  }
  return 0;
}

int ruvoScalarVector::InternalRestore(ruvoStorageElement* element)
{
  if (element == nullptr) {
    return 1;
  }
  int count = 0;
  if (!element->GetAttributeAsInteger("NumberOfItems", count)) {
    return 1;
  }
  std::vector<ruvoStorageElement*> scalars;
  element->GetNestedElementsByName("Scalar", scalars);
  if (static_cast<long>(scalars.size()) != static_cast<long>(count)) {
    ruvoLogWarning(
      "Source\\VME\\ruvoScalarVector",
      85,
      "Restore I/O error: found wrong number of scalar value in restored ScalarVector.");
  }
  for (ruvoStorageElement* child : scalars) {
    double pair[2] = { 0.0, 0.0 };
    if (child->RestoreVectorN(pair, 2) != 0) {
      return 1;
    }
    // An entry already at this exact time keeps its value.
    AppendItem(pair[0], pair[1]);
  }
  return 0;
}
