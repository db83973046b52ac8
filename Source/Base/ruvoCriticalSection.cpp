/*
 * Wraps a recursive mutex from a non-throwing allocation, so each successful lock needs its own
 * Unlock on the same thread.
 */
#include "ruvoCriticalSection.h"

#include <new>

ruvoCriticalSection::ruvoCriticalSection()
  : m_Section(new (std::nothrow) std::recursive_mutex)
{
}

ruvoCriticalSection::~ruvoCriticalSection() = default;

void ruvoCriticalSection::Lock()
{
  if (m_Section) {
    m_Section->lock();
  }
}

void ruvoCriticalSection::Unlock()
{
  if (m_Section) {
    m_Section->unlock();
  }
}
