#include "ruvoServiceClient.h"

#include "ruvoNullLogicManager.h"

ruvoAbsLogicManager* ruvoServiceClient::GetLogicManager()
{
  if (m_LogicManager == nullptr) {
    m_LogicManager = ruvoGetLogicManager();
  }
  if (m_LogicManager == nullptr) {
    // Not cached: the application may still set its manager.
    return ruvoNullLogicManager::GetInstance();
  }
  return m_LogicManager;
}
