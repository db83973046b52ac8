#ifndef qxaApplicationLayout_h
#define qxaApplicationLayout_h

#include "ruvoAttribute.h"

// The layout of the application window kept in a document: maximised flag,
// size and position, which bars show, and the data-object chooser's place.
// It only holds and stores the numbers.
class qxaApplicationLayout : public ruvoAttribute
{
public:
  ruvoObjectMacro(qxaApplicationLayout, ruvoAttribute);

  qxaApplicationLayout();
  ~qxaApplicationLayout() override;

  // The name and every layout value of another layout (anything else:
  // the name only).
  void DeepCopy(const ruvoAttribute* other) override;
  // Same class and name; the layout values are not compared.
  virtual bool Equals(const ruvoAttribute* other) const;

  int m_AppMaximized = 0;
  int m_AppPosition[2] = { 0, 0 };
  int m_AppSize[2] = { 800, 600 };
  int m_SideBarVisible = 1;
  int m_ToolBarVisible = 1;
  int m_LogBarVisible = 1;
  int m_ChooserPosition[2] = { 0, 0 };
  int m_ChooserSize[2] = { 550, 450 };

  // "Name", then the layout keys; a missing key leaves its value as it is.
  int InternalStore(ruvoStorageElement* element) override;
  int InternalRestore(ruvoStorageElement* element) override;
};

#endif
