/*
 * Frees a heap object once its holders are gone, and logs misuse instead of throwing.
 */
#include "ruvoReferenceCounted.h"

#include "ruvoLog.h"

namespace {
const char* const kSource = "Source\\Base\\ruvoReferenceCounted";
}

ruvoReferenceCounted::~ruvoReferenceCounted()
{
  // UnRegister zeroes the count before deleting, so this catches destruction by another route.
  if (m_ReferenceCount > 0) {
    ruvoLogError(kSource, 52, "Trying to delete object with non-zero reference count.");
  }
}

void ruvoReferenceCounted::Register(void* /*owner*/)
{
  if (!m_HeapFlag) {
    ruvoLogError(kSource, 72, "Trying to Register a non-dynamically allocated object.");
    return;
  }
  ++m_ReferenceCount;
}

void ruvoReferenceCounted::UnRegister(void* /*owner*/)
{
  if (!m_HeapFlag) {
    ruvoLogError(kSource, 91, "Trying to UnRegister a non-dynamically allocated object.");
    return;
  }
  // Releasing a new object nobody took goes from 0 to -1, hence <= rather than ==.
  if (--m_ReferenceCount <= 0) {
    m_ReferenceCount = 0;
    delete this;
  }
}
