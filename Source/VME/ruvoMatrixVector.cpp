/*
 * Adds poses to the time map by copy and moves the whole map to and from a storage element. Both
 * directions share the "Matrix" element name; no time is written here beside a matrix, so a
 * restored entry is keyed by the time stamp its matrix carries after reading.
 */
#include "ruvoMatrixVector.h"

#include "ruvoAutoPointer.h"
#include "ruvoLog.h"
#include "ruvoStorageElement.h"

void ruvoMatrixVector::SetMatrix(const ruvoMatrix& matrix)
{
  ruvoMatrix* copy = ruvoMatrix::New();
  copy->DeepCopy(&matrix);
  InsertItem(copy);
}

int ruvoMatrixVector::InternalStore(ruvoStorageElement* element)
{
  if (element == nullptr) {
    return 1;
  }
  element->SetAttributeAsInteger("NumberOfItems", GetNumberOfItems());
  for (auto& entry : m_TimeMap) {
    if (element->StoreMatrix("Matrix", entry.second) != 0) {
      return 1;
    }
  }
  return 0;
}

int ruvoMatrixVector::InternalRestore(ruvoStorageElement* element)
{
  if (element == nullptr) {
    return 1;
  }
  int count = 0;
  if (!element->GetAttributeAsInteger("NumberOfItems", count)) {
    return 1;
  }
  std::vector<ruvoStorageElement*> matrices;
  element->GetNestedElementsByName("Matrix", matrices);
  if (static_cast<long>(matrices.size()) != static_cast<long>(count)) {
    ruvoLogWarning("Source\\VME\\ruvoMatrixVector",
                   100,
                   "Restore I/O error: found wrong number of matrices in restored MatrixVector.");
  }
  for (ruvoStorageElement* child : matrices) {
    ruvoAutoPointer<ruvoMatrix> matrix = ruvoMatrix::New();
    if (child->RestoreMatrix(matrix) != 0) {
      return 1;
    }
    // A matrix whose time is already in the map is dropped and the older entry stays.
    AppendItem(matrix);
  }
  return 0;
}
