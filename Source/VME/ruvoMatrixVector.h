#ifndef ruvoMatrixVector_h
#define ruvoMatrixVector_h

#include "ruvoMatrix.h"
#include "ruvoStorable.h"
#include "ruvoTimeMap.h"

// The pose history of a data object: a time map of poses that stores itself
// as "NumberOfItems" and one "Matrix" element per entry in time order. Made
// with New and deleted by its owner (not reference counted).
class ruvoMatrixVector
  : public ruvoTimeMap<ruvoMatrix>
  , public ruvoStorable
{
public:
  ruvoObjectMacro(ruvoMatrixVector, ruvoTimeMap<ruvoMatrix>);

  ~ruvoMatrixVector() override = default;

  // Inserts a copy (elements and time stamp) of the matrix, replacing an
  // entry at exactly its time; the caller keeps its matrix.
  void SetMatrix(const ruvoMatrix& matrix);
  void SetMatrix(const ruvoMatrix* matrix)
  {
    if (matrix != nullptr) {
      SetMatrix(*matrix);
    }
  }

  // Store: "NumberOfItems" then the entries (1 at the first failed entry).
  // Restore adds to the entries already present: 1 when "NumberOfItems" is
  // missing or an entry cannot be read; a count that differs from the
  // "Matrix" elements found is a warning only.
  int InternalStore(ruvoStorageElement* element) override;
  int InternalRestore(ruvoStorageElement* element) override;

protected:
  ruvoMatrixVector() = default;
};

#endif
