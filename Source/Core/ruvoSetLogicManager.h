#ifndef ruvoSetLogicManager_h
#define ruvoSetLogicManager_h

class ruvoAbsLogicManager;

// The process-wide logic manager. The application stores it once, before
// framework objects ask for it; a later store replaces the pointer without
// deleting the earlier manager. ruvoGetLogicManager answers null until the
// first store.
void ruvoSetLogicManager(ruvoAbsLogicManager* manager);
ruvoAbsLogicManager* ruvoGetLogicManager();

#endif
