#ifndef ruvoEventInteraction_h
#define ruvoEventInteraction_h

#include "ruvoAutoPointer.h"
#include "ruvoEventBase.h"

class ruvoMatrix;

// The event of one mouse or device input: the button (0 left, 1 middle,
// 2 right), the modifier bits (0 shift, 1 control, 2 alt), a 2-D position in
// display coordinates (origin at the view's lower-left pixel, y upward) and
// an optional pose. The event holds one reference to its pose.
class ruvoEventInteraction : public ruvoEventBase
{
public:
  ruvoObjectMacro(ruvoEventInteraction, ruvoEventBase);

  // Sender null, id -1, no data, channel MCH_UP, every field at its default.
  ruvoEventInteraction();
  ~ruvoEventInteraction() override;

  // Copies nothing unless `other` is an interaction event; then the base
  // fields (not the channel), button, pose, position and modifiers.
  void DeepCopy(const ruvoEventBase* other) override;

  // Button index.
  void SetButton(int button) { m_Button = button; }
  int GetButton() const { return m_Button; }

  // One modifier bit (0 shift, 1 control, 2 alt), or the whole set.
  void SetModifier(int index, bool on);
  bool GetModifier(int index) const;
  void SetModifiers(int modifiers) { m_Modifiers = modifiers; }
  int GetModifiers() const { return m_Modifiers; }

  // The 2-D position; storing one sets the position flag.
  void Set2DPosition(double x, double y);
  void Get2DPosition(double position[2]) const;
  double GetX() const { return m_X; }
  double GetY() const { return m_Y; }
  bool GetXYFlag() const { return m_XYFlag; }

  // The pose carried by the event (a reference is taken; null clears it).
  void SetMatrix(ruvoMatrix* matrix);
  ruvoMatrix* GetMatrix() const { return m_Matrix.GetPointer(); }

protected:
  int m_Button = 0;
  int m_Modifiers = 0;
  double m_X = 0.0;
  double m_Y = 0.0;
  bool m_XYFlag = false;
  ruvoAutoPointer<ruvoMatrix> m_Matrix;
};

#endif
