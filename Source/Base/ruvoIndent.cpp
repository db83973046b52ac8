/*
 * Deepens an indent level and writes it as blanks, both bounded by MaxLevel.
 */
#include "ruvoIndent.h"

#include <algorithm>

ruvoIndent ruvoIndent::GetNextIndent() const
{
  return ruvoIndent(std::min(m_Level + 1, MaxLevel));
}

std::ostream& operator<<(std::ostream& os, const ruvoIndent& indent)
{
  static const char spaces[] = "                                        "; // 40
  // Level 3 writes 6 blanks, -1 writes none and 25 writes 40.
  const int level = std::clamp(indent.m_Level, 0, ruvoIndent::MaxLevel);
  os.write(spaces, 2 * level);
  return os;
}
