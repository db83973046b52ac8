/*
 * Builds and copies the plain record; the copy shares the data target, and a null source changes
 * nothing.
 */
#include "ruvoEventBase.h"

ruvoEventBase::ruvoEventBase(void* sender, int id, void* data, int channel)
  : m_Sender(sender)
  , m_Data(data)
  , m_Id(id)
  , m_Channel(channel)
{
}

void ruvoEventBase::DeepCopy(const ruvoEventBase* other)
{
  if (other == nullptr) {
    return;
  }
  m_Sender = other->m_Sender;
  m_Data = other->m_Data;
  m_Id = other->m_Id;
}
