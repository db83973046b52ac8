#ifndef ruvoTestGUI_h
#define ruvoTestGUI_h

#include "ruvoTextMode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/control.h>
#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

// Starts the widget toolkit once per test process (needs a display: the test
// command runs the suite under Xvfb). Call from SetUpTestSuite or a test.
inline bool ruvoTestStartGUI()
{
  static bool started = [] {
    static int argc = 1;
    static char name[] = "QuorvelTests";
    static char* argv[] = { name, nullptr };
    // GTK keeps its settings (the file dialog's) in memory, not in dconf,
    // whose client needs a session bus and leaks when it has none.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
      // Said here, as the toolkit itself tells nothing: usually the X server
      // refused the connection.
      const char* display = std::getenv("DISPLAY");
      std::fprintf(stderr,
                   "The widget toolkit could not start on display \"%s\".\n",
                   display != nullptr ? display : "");
      return false;
    }
    wxTheApp->SetAppName("Quorvel");
    wxTheApp->CallOnInit();
    // The GUI log target would open a modal box on flush: log to stderr.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    ruvoSetGUIStarted(true);
    return true;
  }();
  return started;
}

// Makes every wx assertion fail the running test.
inline void ruvoTestFailOnWxAssertions()
{
  wxSetAssertHandler([](const wxString& file,
                        int line,
                        const wxString& func,
                        const wxString& cond,
                        const wxString& msg) {
    ADD_FAILURE() << "wx assertion " << file.utf8_string() << ":" << line << " "
                  << func.utf8_string() << ": " << cond.utf8_string() << " " << msg.utf8_string();
  });
}

// Runs `action` from the event loop once the next modal loop is running,
// e.g. to close a dialog that the code under test opens.
inline void ruvoTestCallFromEventLoop(std::function<void()> action, int delayMs = 50)
{
  struct OneShot : wxTimer
  {
    std::function<void()> Action;
    void Notify() override
    {
      auto a = std::move(Action);
      delete this;
      a();
    }
  };
  OneShot* t = new OneShot;
  t->Action = std::move(action);
  t->StartOnce(delayMs);
}

// Pumps pending events without blocking.
inline void ruvoTestYield()
{
  if (wxTheApp) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
  }
}

// Types `text` into an entry and presses Return, as a user commits it.
inline void ruvoTestCommitText(wxTextCtrl* entry, const char* text)
{
  entry->ChangeValue(wxString::FromUTF8(text));
  wxKeyEvent enter(wxEVT_CHAR);
  enter.m_keyCode = WXK_RETURN;
  enter.SetEventObject(entry);
  entry->GetEventHandler()->ProcessEvent(enter);
}

// Takes the keyboard focus away from a window, as a user leaving an entry
// does (a bound entry then corrects and stores its text).
inline void ruvoTestLeaveFocus(wxWindow* window)
{
  wxFocusEvent leave(wxEVT_KILL_FOCUS, window->GetId());
  leave.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(leave);
}

// Every window of kind T below `window`, depth first in creation order.
template<class T>
std::vector<T*> ruvoTestFindWidgets(wxWindow* window)
{
  std::vector<T*> found;
  for (wxWindow* child : window->GetChildren()) {
    if (T* widget = dynamic_cast<T*>(child)) {
      found.push_back(widget);
    }
    for (T* inner : ruvoTestFindWidgets<T>(child)) {
      found.push_back(inner);
    }
  }
  return found;
}

// True when a control below `window` has the label `text`.
inline bool ruvoTestShowsLabel(wxWindow* window, const std::string& text)
{
  for (wxControl* control : ruvoTestFindWidgets<wxControl>(window)) {
    if (control->GetLabel().utf8_string() == text) {
      return true;
    }
  }
  return false;
}

#endif
