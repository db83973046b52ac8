/*
 * Holds one process-wide pointer in an atomic, so concurrent stores and loads never tear.
 */
#include "ruvoSetLogicManager.h"

#include <atomic>

namespace {
std::atomic<ruvoAbsLogicManager*> g_LogicManager{ nullptr };
}

void ruvoSetLogicManager(ruvoAbsLogicManager* manager)
{
  g_LogicManager.store(manager);
}

ruvoAbsLogicManager* ruvoGetLogicManager()
{
  return g_LogicManager.load();
}
