#ifndef ruvoTestEventRecorder_h
#define ruvoTestEventRecorder_h

// Test helpers of the widget tests: an observer that records what reaches
// it, the GUI start with widget-library assertions turned into test
// failures, and the events a user's click, toggle or choice sends.

#include "ruvoEvent.h"
#include "ruvoObserver.h"
#include "ruvoTestGUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/debug.h>
#include <wx/event.h>
#include <wx/log.h>
#include <wx/window.h>

struct ruvoTestRecordedEvent
{
  void* Sender;
  int Id;
  int Arg;
  bool Bool;
  bool IsRuvoEvent;
};

class ruvoTestEventRecorder : public ruvoObserver
{
public:
  void OnEvent(ruvoEventBase* event) override
  {
    ruvoEvent* e = ruvoEvent::SafeDownCast(event);
    Events.push_back({ event->GetSender(),
                       event->GetId(),
                       e ? e->GetArg() : 0,
                       e ? e->GetBool() : false,
                       e != nullptr });
  }

  std::vector<int> Ids() const
  {
    std::vector<int> ids;
    for (const ruvoTestRecordedEvent& e : Events) {
      ids.push_back(e.Id);
    }
    return ids;
  }

  std::vector<ruvoTestRecordedEvent> Events;
};

// Starts the GUI; a widget-library assertion fails the running test, and
// the log goes to standard error (the GUI log would open message boxes).
inline bool ruvoTestStartWidgets()
{
  if (!ruvoTestStartGUI()) {
    return false;
  }
  static bool logToStderr = [] {
    delete wxLog::SetActiveTarget(new wxLogStderr);
    return true;
  }();
  (void)logToStderr;
  ruvoTestFailOnWxAssertions();
  return true;
}

// Sends a command event of `type` from `window`, as the native control does.
inline bool ruvoTestSendCommand(wxWindow* window, wxEventType type, int intValue = 0)
{
  wxCommandEvent e(type, window->GetId());
  e.SetEventObject(window);
  e.SetInt(intValue);
  return window->GetEventHandler()->ProcessEvent(e);
}

#endif
