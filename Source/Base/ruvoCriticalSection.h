#ifndef ruvoCriticalSection_h
#define ruvoCriticalSection_h

#include <memory>
#include <mutex>

// Owner of one re-entrant lock. Lock and Unlock do nothing when the lock
// could not be made.
class ruvoCriticalSection
{
public:
  ruvoCriticalSection();
  ~ruvoCriticalSection();

  void Lock();
  void Unlock();

  ruvoCriticalSection(const ruvoCriticalSection&) = delete;
  ruvoCriticalSection& operator=(const ruvoCriticalSection&) = delete;

private:
  std::unique_ptr<std::recursive_mutex> m_Section;
};

// Holds a critical section for the lifetime of a scope.
class ruvoCriticalSectionGuard
{
public:
  explicit ruvoCriticalSectionGuard(ruvoCriticalSection& section)
    : m_Section(section)
  {
    m_Section.Lock();
  }
  ~ruvoCriticalSectionGuard() { m_Section.Unlock(); }

  ruvoCriticalSectionGuard(const ruvoCriticalSectionGuard&) = delete;
  ruvoCriticalSectionGuard& operator=(const ruvoCriticalSectionGuard&) = delete;

private:
  ruvoCriticalSection& m_Section;
};

#endif
