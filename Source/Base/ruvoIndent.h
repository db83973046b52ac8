#ifndef ruvoIndent_h
#define ruvoIndent_h

#include "ruvoBase.h"

#include <ostream>

// Print indentation: a level, written as two spaces per level, clamped to
// 0..20 levels. Every Print takes one.
class ruvoIndent : public ruvoBase
{
public:
  static constexpr int MaxLevel = 20;

  ruvoIndent(int level = 0)
    : m_Level(level)
  {
  }

  const char* GetTypeName() const override { return "ruvoIndent"; }

  // One level deeper, never beyond MaxLevel.
  ruvoIndent GetNextIndent() const;

  int GetLevel() const { return m_Level; }
  operator int() const { return m_Level; }

  friend std::ostream& operator<<(std::ostream& os, const ruvoIndent& indent);

private:
  int m_Level;
};

#endif
