#ifndef ruvoVector_h
#define ruvoVector_h

#include "ruvoBase.h"

#include <memory>
#include <vector>

// The framework's small vector: owns a heap-allocated standard vector. The
// tree iterator keeps its index stack in one.
template<class T>
class ruvoVector : public ruvoBase
{
public:
  ruvoVector()
    : m_Vector(std::make_unique<std::vector<T>>())
  {
  }
  virtual ~ruvoVector() = default;

  const char* GetTypeName() const override { return "ruvoVector"; }

  // Appends and returns the index of the new element (the old size).
  int Push(const T& value)
  {
    m_Vector->push_back(value);
    return static_cast<int>(m_Vector->size()) - 1;
  }
  // Copies the last element out and removes it; false when empty.
  bool Pop(T& value)
  {
    if (m_Vector->empty()) {
      return false;
    }
    value = m_Vector->back();
    m_Vector->pop_back();
    return true;
  }

  int GetNumberOfItems() const { return static_cast<int>(m_Vector->size()); }
  bool IsEmpty() const { return m_Vector->empty(); }
  void RemoveAllItems() { m_Vector->clear(); }
  // Element i; i must be in 0..GetNumberOfItems()-1.
  const T& operator[](int i) const { return (*m_Vector)[static_cast<std::size_t>(i)]; }
  T& operator[](int i) { return (*m_Vector)[static_cast<std::size_t>(i)]; }

  ruvoVector(const ruvoVector&) = delete;
  ruvoVector& operator=(const ruvoVector&) = delete;

private:
  std::unique_ptr<std::vector<T>> m_Vector;
};

#endif
