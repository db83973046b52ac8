#include "ruvoNullLogicManager.h"

ruvoNullLogicManager* ruvoNullLogicManager::GetInstance()
{
  // Never destroyed, so clients may still call it during static clean-up.
  static ruvoNullLogicManager* instance = new ruvoNullLogicManager;
  return instance;
}
