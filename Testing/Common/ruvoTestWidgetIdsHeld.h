#ifndef ruvoTestWidgetIdsHeld_h
#define ruvoTestWidgetIdsHeld_h

#include "ruvoGUI.h"
#include "ruvoTestDialogRecorder.h"

// Holds every free widget id of the process while it lives, so that panels
// built meanwhile get none; the ids are given back when it goes. The error
// box that running out opens is recorded, not shown.
class ruvoTestWidgetIdsHeld
{
public:
  ruvoTestWidgetIdsHeld()
    : m_Panel(new ruvoGUI(nullptr))
  {
    while (m_Panel->GetWidgetId(0) != -1) {
    }
  }
  ~ruvoTestWidgetIdsHeld() { delete m_Panel; }
  ruvoTestWidgetIdsHeld(const ruvoTestWidgetIdsHeld&) = delete;
  ruvoTestWidgetIdsHeld& operator=(const ruvoTestWidgetIdsHeld&) = delete;

  ruvoTestDialogRecorder Boxes;

private:
  ruvoGUI* m_Panel;
};

#endif
