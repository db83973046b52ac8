#ifndef ruvoTagItem_h
#define ruvoTagItem_h

#include "ruvoStorable.h"
#include "ruvoString.h"
#include "ruvoUtility.h"

#include <ostream>
#include <vector>

class ruvoStorageElement;

// Tag types; other values may be stored but nothing produces them.
enum RUVO_TAG_TYPES
{
  RUVO_MISSING_TAG = 0,
  RUVO_NUMERIC_TAG = 1,
  RUVO_STRING_TAG = 2
};

// One tag: a name, a type and a list of text components (numbers are held
// as "%.16g" text in the C locale). A value type: tag arrays keep copies and
// callers build items on the stack. Stored as attributes "Name", "Mult"
// (component count) and "Type" ("MIS", "NUM", "STR", "UNK") with a nested
// "TItem" element of one "TC" text per component.
class ruvoTagItem
  : public ruvoUtility
  , public ruvoStorable
{
public:
  ruvoTagItem();
  // One component holding `value`, of the given type.
  ruvoTagItem(const char* name, const char* value, int type);
  // One numeric component.
  ruvoTagItem(const char* name, double value);
  // `count` numeric components.
  ruvoTagItem(const char* name, const double* values, int count);
  ruvoTagItem(const ruvoTagItem& other);
  ruvoTagItem& operator=(const ruvoTagItem& other);
  virtual ~ruvoTagItem();

  // Back to an empty name, MISSING, no components.
  void Initialize();

  void SetName(const char* name) { m_Name = name; }
  const char* GetName() const { return m_Name.GetCStr(); }

  // RUVO_MISSING_TAG, RUVO_NUMERIC_TAG, RUVO_STRING_TAG (or a stored other).
  int GetType() const { return m_Type; }
  void SetType(int type) { m_Type = type; }

  int GetNumberOfComponents() const { return static_cast<int>(m_Components.size()); }
  // Grows (with empty texts) or shrinks to n components.
  void SetNumberOfComponents(int n);

  // Set component i, growing to i + 1 components when needed. A text makes
  // the tag STRING, a number makes it NUMERIC.
  void SetValue(const char* value, int i = 0);
  void SetValue(const ruvoString& value, int i = 0) { SetValue(value.GetCStr(), i); }
  void SetValue(double value, int i = 0);
  void SetComponent(double value, int i = 0) { SetValue(value, i); }
  // Exactly n numeric components; n == 0 leaves the type alone.
  void SetComponents(const double* values, int n);

  // Component i; null / 0 outside 0..count-1. The number is read like
  // atof, in the C locale.
  const char* GetValue(int i = 0) const;
  double GetValueAsDouble(int i = 0) const;
  // ("c0","c1",...) or the empty text when there is no component.
  void GetValueAsSingleString(ruvoString& text) const;
  // Removes component i; later ones move down.
  void RemoveValue(int i);

  void DeepCopy(const ruvoTagItem* other);
  // Same name, type, count and component texts (empty equals missing).
  bool Equals(const ruvoTagItem* other) const;
  bool operator==(const ruvoTagItem& other) const { return Equals(&other); }
  bool operator!=(const ruvoTagItem& other) const { return !Equals(&other); }

  virtual void Print(std::ostream& os, const int indent = 0) const;

  int InternalStore(ruvoStorageElement* element) override;
  int InternalRestore(ruvoStorageElement* element) override;

protected:
  ruvoString m_Name;
  int m_Type = RUVO_MISSING_TAG;
  std::vector<ruvoString> m_Components;
};

#endif
