/*
 * Detaches a node from its tree by giving it no parent.
 */
#include "appCLILogic.h"

#include "ruvoVME.h"

void appCLILogic::VmeRemove(ruvoVME* node)
{
  // A null node is ignored.
  if (node != nullptr) {
    node->ReparentTo(nullptr);
  }
}
