/*
 * Copies, compares, saves and reloads a handful of plain integers that describe a window layout.
 * InternalStore and InternalRestore each run the base class part first and then handle the same
 * eight keys, so a key changed in one has to change in the other. Values pass through without a
 * range check, and no window is touched here.
 */
#include "qxaApplicationLayout.h"

#include "ruvoStorageElement.h"

#include <algorithm>

qxaApplicationLayout::qxaApplicationLayout()
{
  m_Name = "ApplicationLayout";
}

qxaApplicationLayout::~qxaApplicationLayout() = default;

void qxaApplicationLayout::DeepCopy(const ruvoAttribute* other)
{
  ruvoAttribute::DeepCopy(other);
  const qxaApplicationLayout* layout = qxaApplicationLayout::SafeDownCast(other);
  // The base copy has already run, so an attribute of another class still hands over its base
  // part. Leaving on self-copy also keeps std::copy from being given a destination inside its own
  // source range, which the standard does not allow.
  if (layout == nullptr || layout == this) {
    return;
  }
  m_AppMaximized = layout->m_AppMaximized;
  std::copy(layout->m_AppPosition, layout->m_AppPosition + 2, m_AppPosition);
  std::copy(layout->m_AppSize, layout->m_AppSize + 2, m_AppSize);
  m_SideBarVisible = layout->m_SideBarVisible;
  m_ToolBarVisible = layout->m_ToolBarVisible;
  m_LogBarVisible = layout->m_LogBarVisible;
  std::copy(layout->m_ChooserPosition, layout->m_ChooserPosition + 2, m_ChooserPosition);
  std::copy(layout->m_ChooserSize, layout->m_ChooserSize + 2, m_ChooserSize);
}

bool qxaApplicationLayout::Equals(const ruvoAttribute* other) const
{
  return ruvoAttribute::Equals(other);
}

int qxaApplicationLayout::InternalStore(ruvoStorageElement* element)
{
  // Any nonzero result of the base part becomes 1, and no layout key is written after it.
  if (ruvoAttribute::InternalStore(element) != 0) {
    return 1;
  }
  element->StoreInteger("APPLICATION_MAXIMIZED", m_AppMaximized);
  element->StoreVectorN("APPLICATION_SIZE", m_AppSize, 2);
  element->StoreVectorN("APPLICATION_POSITION", m_AppPosition, 2);
  element->StoreInteger("TOOLBAR_VISIBILITY", m_ToolBarVisible);
  element->StoreInteger("SIDEBAR_VISIBILITY", m_SideBarVisible);
  element->StoreInteger("LOGBAR_VISIBILITY", m_LogBarVisible);
  element->StoreVectorN("VME_CHOOSER_POSITION", m_ChooserPosition, 2);
  element->StoreVectorN("VME_CHOOSER_SIZE", m_ChooserSize, 2);
  return 0;
}

int qxaApplicationLayout::InternalRestore(ruvoStorageElement* element)
{
  if (ruvoAttribute::InternalRestore(element) != 0) {
    return 1;
  }
  // An element holding only APPLICATION_SIZE 1024, 768 gives a new object that size, while the
  // chooser stays at its default 550 by 450.
  element->RestoreInteger("APPLICATION_MAXIMIZED", m_AppMaximized);
  element->RestoreVectorN("APPLICATION_SIZE", m_AppSize, 2);
  element->RestoreVectorN("APPLICATION_POSITION", m_AppPosition, 2);
  element->RestoreInteger("TOOLBAR_VISIBILITY", m_ToolBarVisible);
  element->RestoreInteger("SIDEBAR_VISIBILITY", m_SideBarVisible);
  element->RestoreInteger("LOGBAR_VISIBILITY", m_LogBarVisible);
  element->RestoreVectorN("VME_CHOOSER_POSITION", m_ChooserPosition, 2);
  element->RestoreVectorN("VME_CHOOSER_SIZE", m_ChooserSize, 2);
  return 0;
}
