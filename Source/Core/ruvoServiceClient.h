#ifndef ruvoServiceClient_h
#define ruvoServiceClient_h

#include "ruvoSetLogicManager.h"

class ruvoAbsLogicManager;

// The part of operations, nodes and dialogs that reaches the application's
// logic manager. The process-wide manager is fetched on first use and
// cached; while none is set, GetLogicManager answers a shared manager that
// does nothing (ruvoNullLogicManager) without caching it, so a manager set
// later is still found. The manager is never owned.
class ruvoServiceClient
{
public:
  ruvoServiceClient() = default;

  // Never null.
  ruvoAbsLogicManager* GetLogicManager();

protected:
  ruvoAbsLogicManager* m_LogicManager = nullptr;
};

#endif
