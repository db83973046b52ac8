#ifndef qxaLutStorage_h
#define qxaLutStorage_h

#include "ruvoStorageElement.h"

#include <vtkLookupTable.h>

#include <string>

// Storage of the indexed values the material attributes share: runs of
// doubles under "<key>0", "<key>1", ... and lookup-table entries under
// "LUT_VALUE_<i>" (RGBA).
namespace qxaLutStorage {

inline std::string IndexedKey(const char* prefix, int index)
{
  return prefix + std::to_string(index);
}

inline void StoreDoubles(ruvoStorageElement* element, const char* key, const double* values, int n)
{
  for (int i = 0; i < n; ++i) {
    element->StoreDouble(IndexedKey(key, i).c_str(), values[i]);
  }
}

inline void RestoreDoubles(ruvoStorageElement* element, const char* key, double* values, int n)
{
  for (int i = 0; i < n; ++i) {
    element->RestoreDouble(IndexedKey(key, i).c_str(), values[i]);
  }
}

// The first `count` entries of the table, as far as the table has them.
inline void StoreTableValues(ruvoStorageElement* element, vtkLookupTable* lut, int count)
{
  const int entries = static_cast<int>(lut->GetNumberOfTableValues());
  for (int i = 0; i < count && i < entries; ++i) {
    double rgba[4];
    lut->GetTableValue(i, rgba);
    element->StoreVectorN(IndexedKey("LUT_VALUE_", i).c_str(), rgba, 4);
  }
}

// Entries 0 .. count-1 read back; an entry missing from the element keeps
// the table's value. The table must already hold `count` entries.
inline void RestoreTableValues(ruvoStorageElement* element, vtkLookupTable* lut, int count)
{
  for (int i = 0; i < count; ++i) {
    double rgba[4];
    lut->GetTableValue(i, rgba);
    element->RestoreVectorN(IndexedKey("LUT_VALUE_", i).c_str(), rgba, 4);
    lut->SetTableValue(i, rgba);
  }
}

} // namespace qxaLutStorage

#endif
