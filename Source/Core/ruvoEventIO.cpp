/*
 * Copies the request part of a tree event and filters its root answer through a checked cast.
 */
#include "ruvoEventIO.h"

#include "ruvoVMERoot.h"

ruvoEventIO::ruvoEventIO(void* sender, int id, int itemId, void* data, int channel)
  : ruvoEventBase(sender, id, data, channel)
  , m_ItemId(itemId)
{
}

void ruvoEventIO::DeepCopy(const ruvoEventIO* other)
{
  if (other == nullptr) {
    return;
  }
  // This record's own storage and root stay as they were.
  ruvoEventBase::DeepCopy(other);
  m_ItemId = other->m_ItemId;
}

void ruvoEventIO::SetRoot(ruvoObject* node)
{
  m_Root = ruvoVMERoot::SafeDownCast(node);
}
