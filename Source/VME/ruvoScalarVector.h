#ifndef ruvoScalarVector_h
#define ruvoScalarVector_h

#include "ruvoStorable.h"
#include "ruvoTimeMapScalar.h"

// A history of plain numbers (the values of a scalar data object): a time
// map of doubles that stores itself as "NumberOfItems" and one "Scalar"
// element (time, value) per entry in time order. Made with New and deleted
// by its owner (not reference counted).
class ruvoScalarVector
  : public ruvoTimeMapScalar<double>
  , public ruvoStorable
{
public:
  ruvoObjectMacro(ruvoScalarVector, ruvoTimeMapScalar<double>);

  ~ruvoScalarVector() override = default;

  // Sets the value at t, adding an entry when there is none.
  void SetScalar(double t, double value) { InsertItem(t, value); }
  // Adds (t, value) unless an entry is at exactly t.
  void AppendScalar(double t, double value) { AppendItem(t, value); }
  // The value the lookup rule selects for t; `fallback` when empty.
  double GetScalar(double t, double fallback = -1e299)
  {
    double value = fallback;
    GetItemBefore(t, value);
    return value;
  }

  // Store: "NumberOfItems" then the entries (1 at the first failed entry).
  // Restore adds to the entries already present: 1 when "NumberOfItems" is
  // missing or an entry cannot be read; a count that differs from the
  // "Scalar" elements found is a warning only.
  int InternalStore(ruvoStorageElement* element) override;
  int InternalRestore(ruvoStorageElement* element) override;

protected:
  ruvoScalarVector() = default;
};

#endif
