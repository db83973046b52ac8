/*
 * Stores and copies the payload of an input event: button, modifier bits, position and pose.
 * Modifiers share one integer, and the position flag tells a stored (0, 0) from no position at
 * all.
 */
#include "ruvoEventInteraction.h"

#include "ruvoMatrix.h"

ruvoEventInteraction::ruvoEventInteraction()
  : ruvoEventBase(nullptr, -1, nullptr, MCH_UP)
{
}

ruvoEventInteraction::~ruvoEventInteraction() = default;

void ruvoEventInteraction::DeepCopy(const ruvoEventBase* other)
{
  const ruvoEventInteraction* source = ruvoEventInteraction::SafeDownCast(other);
  if (source == nullptr) {
    return;
  }
  ruvoEventBase::DeepCopy(other);
  m_Button = source->m_Button;
  // The new pose is registered before the old one is released, so a copy
  // between two events sharing a pose keeps it alive.
  m_Matrix.Set(source->m_Matrix.GetPointer());
  m_XYFlag = source->m_XYFlag;
  m_X = source->m_X;
  m_Y = source->m_Y;
  m_Modifiers = source->m_Modifiers;
}

// Changes one bit and keeps the others: from 1, switching bit 1 on gives 3, and switching bit 0
// off then gives 2.
void ruvoEventInteraction::SetModifier(int index, bool on)
{
  // Index 31 is refused because it would shift into the sign bit of a 32-bit int.
  if (index < 0 || index > 30) {
    return;
  }
  if (on) {
    m_Modifiers |= 1 << index;
  } else {
    m_Modifiers &= ~(1 << index);
  }
}

bool ruvoEventInteraction::GetModifier(int index) const
{
  return index >= 0 && index <= 30 && (m_Modifiers & (1 << index)) != 0;
}

void ruvoEventInteraction::Set2DPosition(double x, double y)
{
  m_X = x;
  m_Y = y;
  m_XYFlag = true;
}

void ruvoEventInteraction::Get2DPosition(double position[2]) const
{
  position[0] = m_X;
  position[1] = m_Y;
}

void ruvoEventInteraction::SetMatrix(ruvoMatrix* matrix)
{
  m_Matrix.Set(matrix);
}
